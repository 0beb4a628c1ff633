#pragma once

#include <functional>
#include <map>
#include <string>

#include "host/DesktopBridge.h"

// The page's answers to the phone's Java part: the desktop's, but every question and note is
// the page's own dialog (page.js), answered later, since a page must never wait; and sharing
// goes through the browser (the share sheet with the picture where it can share files, else
// the text to the clipboard and the picture as a download), the page saying what it did.
class WebBridge : public DesktopBridge {
public:
    // A scripted run (`scripted`) has nobody to answer: its questions take the desktop's
    // fixed answers (--consent-answer), as a headless desktop run does; pass options with
    // `dialogs` off for it.
    WebBridge(Options options, bool scripted)
        : DesktopBridge(std::move(options)), scripted_(scripted) {}

    void showGameShare() override;
    void showUserConsentDialog(const std::string& title, const std::string& message,
                               const std::string& yes, const std::string& no) override;
    void showAlert(const std::string& tag, const std::string& title, const std::string& message,
                   const std::string& cancel, const std::string& accept,
                   const std::string& link) override;

    // The page's answer to dialog `id`: the index of the choice (0 the first), or -1 when it
    // was closed without one. An unknown id is ignored.
    void dialogAnswered(int id, int choice);
    // The page's word on the share it was asked for: whether anything was shared.
    void shareDone(bool shared);

private:
    using Answer = std::function<void(int choice)>;
    void ask(const std::string& title, const std::string& message, const std::string& first,
             const std::string& second, Answer answer);

    int nextDialog_ = 1;
    std::map<int, Answer> pending_;
    bool scripted_ = false;
    bool sharing_ = false;
};
