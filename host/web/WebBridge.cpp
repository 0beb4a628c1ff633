/*
 * Shows the game's dialogs and share sheet through functions of the web page and passes the
 * results back with send(). The page answers later: a dialog's callback waits in pending_ under
 * its id until dialogAnswered() is called, and a share holds sharing_ until shareDone(). In
 * scripted runs the dialogs go to DesktopBridge instead.
 */
#include "host/web/WebBridge.h"

#include <emscripten.h>

#include "engine/core/Log.h"
#include "engine/platform/OpenUrl.h"

void WebBridge::ask(const std::string& title, const std::string& message, const std::string& first,
                    const std::string& second, Answer answer) {
    const int id = nextDialog_++;
    // Stored before the page is called, so that even an answer given during the call finds it.
    pending_[id] = std::move(answer);
    EM_ASM(
        {
            Module.ombDialog($0, UTF8ToString($1), UTF8ToString($2), UTF8ToString($3),
                             UTF8ToString($4));
        },
        id, title.c_str(), message.c_str(), first.c_str(), second.c_str());
}

void WebBridge::dialogAnswered(int id, int choice) {
    auto it = pending_.find(id);
    if (it == pending_.end()) {
        return;
    }
    // Taken out of the map before it runs: the callback may open another dialog, and a second
    // answer to the same id finds nothing and is ignored.
    Answer answer = std::move(it->second);
    pending_.erase(it);
    answer(choice);
}

void WebBridge::showUserConsentDialog(const std::string& title, const std::string& message,
                                      const std::string& yes, const std::string& no) {
    if (scripted_) {
        DesktopBridge::showUserConsentDialog(title, message, yes, no);
        return;
    }
    ask(title, message, yes, no, [this](int choice) {
        if (choice < 0) {
            engine::log("WebBridge: the consent dialog was closed without an answer");
            return;
        }
        // Choice 0 is the first button, which is `yes` here.
        send("UserConsent", choice == 0 ? "1" : "0");
    });
}

void WebBridge::showAlert(const std::string& tag, const std::string& title,
                          const std::string& message, const std::string& cancel,
                          const std::string& accept, const std::string& link) {
    if (scripted_) {
        DesktopBridge::showAlert(tag, title, message, cancel, accept, link);
        return;
    }
    // `accept` goes first, so choice 0 means accepted. The tag and link are captured by copy, as
    // the answer can come after this call has returned.
    ask(title, message, accept, cancel, [this, tag, link](int choice) {
        if (choice != 0) {
            return;  // a cancelled alert sends nothing back
        }
        if (!link.empty()) {
            engine::OpenUrl::open(link);
        }
        send(tag, "1");
    });
}

void WebBridge::showGameShare() {
    if (sharing_) {
        return;  // the page is still on the last one
    }
    sharing_ = true;
    const std::string picture = sharePicturePath();
    EM_ASM({ Module.ombShare(UTF8ToString($0), UTF8ToString($1)); }, shareMessage().c_str(),
           picture.c_str());
}

void WebBridge::shareDone(bool shared) {
    if (!sharing_) {
        return;
    }
    // Cleared before sending, so that whatever receives the result can start a new share.
    sharing_ = false;
    send("GameShare", shared ? "1" : "0");
}
