#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "game/platform/Bridge.h"

class DesktopWorker;
struct SDL_Window;

// The desktop's answers to the phone's Java part. Device facts come from the command line,
// the window and the system; sharing copies the text with its link to the clipboard and saves
// the picture into the user's pictures folder, and succeeds only when both worked; the consent
// dialog and alerts are native message boxes (answered by fixed choices when there is no display);
// notifications are kept in "notifications.json" in the data directory. Results come back through
// the common callback from a worker thread, as the Java part's do. Created and called on the main
// thread.
class DesktopBridge : public Bridge {
public:
    struct Options {
        std::string dataDir;   // where the bridge writes its files
        bool tablet = false;   // --tablet
        int frameWidth = 640;  // the window, for the tablet shape
        int frameHeight = 960;
        bool dialogs = true;         // show message boxes (false: headless)
        std::string packageVersion;  // the build's version text
        // The consent answer without dialogs: "1" yes, "0" no, empty leaves it unanswered.
        std::string headlessConsent = "1";
        bool headlessAlertAccept = false;  // the alert answer without dialogs
        std::string picturesDir;           // where shared pictures go; empty: XDG's
    };

    explicit DesktopBridge(Options options);
    ~DesktopBridge() override;

    void initLoadingIndicator() override {}
    void initGameShare() override {}
    void setGameShareInfo(const std::string& text, const std::string& link,
                          const std::string& hashtag, const std::string& imagePath) override;
    void showGameShare() override;
    void setCommonCallback(CommonCallback handler) override;
    void setDeepLinkSource(const std::string& source) override;
    void setDeepLinkCampaign(const std::string& campaign) override;
    bool isChinaRelease() override;
    bool isTablet() override;
    std::string getPackageName() override;
    std::string getPackageVersion() override;
    std::string getOSVersion() override;
    std::string getModelName() override;
    std::string getADID() override { return {}; }
    std::string getCountryCode() override;
    bool isAppInstalled(const std::string& urlScheme) override;
    void initUserConsent() override {}
    void setUserConsent(bool granted) override;
    void showUserConsentDialog(const std::string& title, const std::string& message,
                               const std::string& yes, const std::string& no) override;
    void showAlert(const std::string& tag, const std::string& title, const std::string& message,
                   const std::string& cancel, const std::string& accept,
                   const std::string& link) override;
    void scheduleNotification(const std::string& text, const std::string& identifier,
                              int delayMinutes, int reserved, bool repeats,
                              int intervalMinutes) override;
    void cancelAllNotifications() override;
    std::string getSavedDataJsonString() override;

    // What the desktop knows beyond the Java part's contract.
    bool getUserConsent() const { return consent_; }
    const std::string& getDeepLinkSource() const { return deepLinkSource_; }
    const std::string& getDeepLinkCampaign() const { return deepLinkCampaign_; }
    std::string notificationsPath() const;
    // The folder shared pictures are saved in: Options::picturesDir, else the user's XDG
    // pictures folder ($XDG_PICTURES_DIR, user-dirs.dirs, ~/Pictures).
    std::string picturesDirectory() const;
    // The clipboard the share text goes to; true when it took the text. Replaceable so tests
    // can see what was copied or make it fail (the default is SDL's, which needs a window).
    // The default gives the text to the desktop's clipboard program (wl-copy, xclip or xsel,
    // see handToClipboardProgram), else to SDL's clipboard.
    using Clipboard = std::function<bool(const std::string& text)>;
    void setClipboard(Clipboard clipboard) { clipboard_ = std::move(clipboard); }
    // Replays: every answer a dialog or the clipboard gave ("dialog" with the button pressed,
    // "clipboard" with 1 or 0) is told to `recorder`; answers given here are used, in order,
    // instead of asking again, so a replay's shares and dialogs answer as the session's did.
    using AnswerRecorder = std::function<void(const std::string& kind, const std::string& value)>;
    void setAnswerRecorder(AnswerRecorder recorder) { answerRecorder_ = std::move(recorder); }
    void setRecordedAnswers(std::map<std::string, std::deque<std::string>> answers) {
        recordedAnswers_ = std::move(answers);
    }
    // Blocks until every callback sent so far has been delivered (tests).
    void waitForCallbacks();

    // Shows a message box; returns the index of the button pressed, kNoDialog when none could
    // be shown, or kDismissed when it was closed without an answer. Replaceable so tests can
    // answer.
    static constexpr int kNoDialog = -1;
    static constexpr int kDismissed = -2;
    using Dialog = std::function<int(const std::string& title, const std::string& message,
                                     const std::string& first, const std::string& second)>;
    void setDialog(Dialog dialog) { dialog_ = std::move(dialog); }
    // The game's window, which the message boxes are modal to (none: they stand alone).
    void setParentWindow(SDL_Window* window) { parentWindow_ = window; }

protected:
    // Hands a result to the game's common callback, from the worker as the Java part does.
    void send(const std::string& command, const std::string& value);
    // What a share sends: the text with its link and hashtag, each on a line of its own.
    std::string shareMessage() const;
    // The file of the share picture (one the game wrote, else an asset); empty when none.
    std::string sharePicturePath() const;

private:
    int ask(const std::string& title, const std::string& message, const std::string& first,
            const std::string& second);
    // The dialog itself, as ask shows it when a replay has no answer for it.
    int askNow(const std::string& title, const std::string& message, const std::string& first,
               const std::string& second);

    Options options_;
    std::unique_ptr<DesktopWorker> worker_;
    std::mutex handlerMutex_;
    CommonCallback handler_;
    Dialog dialog_;
    Clipboard clipboard_;
    AnswerRecorder answerRecorder_;
    std::map<std::string, std::deque<std::string>> recordedAnswers_;
    // The next recorded answer of `kind`, if a replay has one left.
    std::optional<std::string> recordedAnswer(const std::string& kind);
    void noteAnswer(const std::string& kind, const std::string& value) const {
        if (answerRecorder_) {
            answerRecorder_(kind, value);
        }
    }
    SDL_Window* parentWindow_ = nullptr;
    std::string shareText_, shareLink_, shareHashtag_, shareImage_;
    std::string deepLinkSource_, deepLinkCampaign_;
    bool consent_ = false;
};

// Gives `text` to the desktop's clipboard program (wl-copy under Wayland, else xclip or xsel
// under X11), which keeps serving it by itself, also after the game has quit. False when none
// is installed or none took it.
bool handToClipboardProgram(const std::string& text);
