/*
 * Stands in for the phone's Java side on the desktop: it shows dialogs, copies and saves what the
 * player shares, reports device facts and keeps notifications in a JSON file. Results go back
 * through send, which queues them on a worker that calls the registered handler. Dialogs and the
 * clipboard first look for a recorded answer of their kind; without one the real action runs and
 * its outcome is noted. Each notification change reads the whole file, edits it in memory and
 * writes it back.
 */
#include "host/DesktopBridge.h"

#include <SDL.h>
#include <sys/utsname.h>
#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "GameSettings.h"
#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/OpenUrl.h"
#include "engine/store/UserStore.h"
#include "game/foundation/LocaleManager.h"
#include "host/DesktopWorker.h"

namespace fs = std::filesystem;

namespace {

// A frame whose long side is less than 1.5 times its short side is tablet-shaped (4:3, 16:10
// is not); phones are 3:2 or longer.
constexpr float kTabletRatio = 1.5f;
// How many of the latest cancellations notifications.json keeps.
constexpr rapidjson::SizeType kKeptCancellations = 20;
// The pictures folder as the player knows it, for a note when none could be found.
const char* kPicturesFallback = "~/Pictures";

// An empty path stays empty, so "no folder" is never turned into the root folder "/".
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// A missing or unreadable file gives an empty string, because getline then leaves the line empty;
// callers take that as "not known".
std::string readFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// Replaces the file whole (FileUtils::writeFileAtomically): a full disk keeps the old one.
bool writeText(const fs::path& path, const std::string& text) {
    // An error from making the folder is ignored here, since the write that follows fails too and
    // logs its reason.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string reason;
    if (!engine::FileUtils::writeFileAtomically(path.string(), text, &reason)) {
        engine::log("DesktopBridge: cannot write %s: %s", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

}  // namespace

DesktopBridge::DesktopBridge(Options options)
    : options_(std::move(options)), worker_(std::make_unique<DesktopWorker>()) {
    // Paths are built by plain concatenation (see notificationsPath), so the slash is settled once
    // here.
    options_.dataDir = withSlash(options_.dataDir);
}

// Queued tasks hold this object's address and use its handler and mutex, so the worker has to end
// while those members still exist.
DesktopBridge::~DesktopBridge() {
    // The worker delivers what is queued before it stops.
    worker_.reset();
}

// The command and value are captured as copies, because the caller's strings may be gone when the
// worker gets to the task.
void DesktopBridge::send(const std::string& command, const std::string& value) {
    worker_->post([this, command, value] {
        CommonCallback handler;
        {
            // The handler is copied under the lock and called outside it: a handler that calls
            // setCommonCallback would otherwise deadlock on this non-recursive mutex. The handler
            // in place at delivery is the one used, not the one at the time of send; with none set
            // the message is dropped.
            std::lock_guard<std::mutex> lock(handlerMutex_);
            handler = handler_;
        }
        if (handler)
            handler(command, value);
    });
}

void DesktopBridge::waitForCallbacks() {
    worker_->waitIdle();
}

void DesktopBridge::setCommonCallback(CommonCallback handler) {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    handler_ = std::move(handler);
}

// Takes the oldest recorded answer of this kind and removes it, so answers are used up in order.
// An unknown kind or an emptied queue gives nullopt, and the caller then performs the real action.
std::optional<std::string> DesktopBridge::recordedAnswer(const std::string& kind) {
    auto it = recordedAnswers_.find(kind);
    if (it == recordedAnswers_.end() || it->second.empty()) {
        return std::nullopt;
    }
    std::string value = it->second.front();
    it->second.pop_front();
    return value;
}

// Returns 0 for the first button, 1 for the second, or kDismissed or kNoDialog. A replayed answer
// is not noted again; a live one is, including the two special values, so a replay takes the same
// branch.
int DesktopBridge::ask(const std::string& title, const std::string& message,
                       const std::string& first, const std::string& second) {
    if (std::optional<std::string> recorded = recordedAnswer("dialog")) {
        return std::atoi(recorded->c_str());
    }
    const int answer = askNow(title, message, first, second);
    noteAnswer("dialog", std::to_string(answer));
    return answer;
}

int DesktopBridge::askNow(const std::string& title, const std::string& message,
                          const std::string& first, const std::string& second) {
    // An installed dialog function comes before the options, so it answers even when dialogs are
    // switched off.
    if (dialog_)
        return dialog_(title, message, first, second);
    if (!options_.dialogs || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return kNoDialog;
    // The button ids are the return values callers compare with. The structures only borrow the
    // texts' pointers, which is enough because the arguments outlive the blocking call below.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, second.c_str()},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, first.c_str()},
    };
    // A note with no second choice has its one button answer both Enter and Esc.
    const SDL_MessageBoxButtonData single[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
         first.c_str()},
    };
    const bool one = second.empty();
    const SDL_MessageBoxData data = {
        SDL_MESSAGEBOX_INFORMATION, parentWindow_, title.c_str(), message.c_str(), one ? 1 : 2,
        one ? single : buttons,     nullptr};
    // Starts at -1, the id SDL also reports when the box is closed without a button.
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        engine::log("DesktopBridge: cannot show a dialog (%s)", SDL_GetError());
        return kNoDialog;
    }
    // Closing the box's window answers nothing.
    return pressed < 0 ? kDismissed : pressed;
}

// --- Sharing -----------------------------------------------------------------------------------

void DesktopBridge::setGameShareInfo(const std::string& text, const std::string& link,
                                     const std::string& hashtag, const std::string& imagePath) {
    shareText_ = text;
    shareLink_ = link;
    shareHashtag_ = hashtag;
    shareImage_ = imagePath;
}

namespace {

// XDG_PICTURES_DIR="$HOME/Pictures" from user-dirs.dirs, with $HOME expanded; empty if absent.
std::string picturesFromUserDirs(const std::string& home) {
    // Only an absolute XDG_CONFIG_HOME counts; unset, empty or relative falls back to ".config" in
    // the home folder.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string path =
        (config != nullptr && *config == '/') ? std::string(config) : home + "/.config";
    std::ifstream in(path + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_PICTURES_DIR=";
    while (std::getline(in, line)) {
        // The key must start the line, so a line commented out with "#" does not match.
        if (line.compare(0, key.size(), key) != 0) {
            continue;
        }
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // The five characters of "$HOME" are swapped for the home folder: with home "/home/u",
        // "$HOME/Pictures" becomes "/home/u/Pictures".
        if (value.compare(0, 5, "$HOME") == 0) {
            value = home + value.substr(5);
        }
        // The first matching line decides. A relative path is refused with an empty result, which
        // makes picturesDirectory use its own default.
        return value.empty() || value[0] != '/' ? std::string() : value;
    }
    return {};
}

// The share's picture among the user's pictures: "onemorebite-YYYYMMDD-HHMMSS.png", or with
// "-2", "-3" … when that name is taken. Nothing already there is replaced, be it an earlier
// share or a link planted under the name; false (with the reason) when it cannot be written.
constexpr int kSharedNameTries = 100;

// On return, saved holds the last name tried, also after a failure; it is a real file only when
// the result is true.
bool saveSharedPicture(const std::string& bytes, const std::string& folder, fs::path& saved,
                       std::string& reason) {
    std::tm t = engine::Clock::current().localNow();
    char stem[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions; the zero padding keeps
    // names in time order when sorted.
    std::snprintf(stem, sizeof stem, "onemorebite-%04d%02d%02d-%02d%02d%02d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // The first try has no suffix, the second adds "-2" and the last "-100".
    for (int n = 1; n <= kSharedNameTries; ++n) {
        const std::string name =
            std::string(stem) + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".png";
        saved = fs::path(folder) / name;
        if (engine::FileUtils::createFileAtomically(saved.string(), bytes, &reason)) {
            return true;
        }
        // Only a taken name is worth another number. Other errors, such as a folder without write
        // permission, would meet the next name as well, so they end the search.
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

#ifndef __EMSCRIPTEN__
extern "C" char** environ;

// Runs `argv` with `text` on its standard input; true when it read it all and succeeded.
bool pipeTo(const std::vector<const char*>& argv, const std::string& text) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // The child must not keep the pipe's write end: as long as it held one, its own standard input
    // would never reach the end.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // The clipboard programs leave a server running, so their output goes to /dev/null and does
    // not hold on to the game's own streams.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const char* a : argv) {
        args.push_back(const_cast<char*>(a));
    }
    // The argument list has to end in a null pointer; that is how the spawned program's arguments
    // are counted.
    args.push_back(nullptr);
    pid_t pid = 0;
    // The program is looked up in PATH. A missing one shows either as an error here or as a
    // failing exit status below; both make the result false.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (spawned != 0) {
        ::close(fds[1]);
        return false;
    }
    // A program that quits early must not take the game down with SIGPIPE.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    // The signal's disposition belongs to the whole process, so the earlier one is kept in before
    // and put back after the writing. While it is ignored, a write to a closed pipe fails with
    // EPIPE and ends the loop.
    sigaction(SIGPIPE, &ignore, &before);
    bool written = true;
    for (size_t done = 0; done < text.size();) {
        // A write may take only part of the text, as a pipe holds a limited amount; done moves on
        // by what was accepted and the rest is sent in the next round.
        const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fds[1]);
    sigaction(SIGPIPE, &before, nullptr);
    int status = 0;
    // The write end is closed before this wait, so the program sees the end of its input and can
    // finish; waiting first could block both sides for good. Waiting also reaps the child, which
    // would otherwise stay as a zombie.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace

bool handToClipboardProgram(const std::string& text) {
#ifdef __EMSCRIPTEN__
    (void)text;
    return false;
#else
    // Each of these forks a server of its own that keeps the selection after it returns: the
    // text is there while the game's note is open (SDL answers the desktop only between
    // frames) and after the game has quit (SDL takes its selection with it).
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    // Under Wayland an X11 display is often set as well, so a failed wl-copy still goes on to the
    // X11 programs.
    if (wayland != nullptr && *wayland != '\0' && pipeTo({"wl-copy"}, text)) {
        return true;
    }
    if (x11 != nullptr && *x11 != '\0') {
        // xsel runs only when xclip is missing or fails.
        return pipeTo({"xclip", "-selection", "clipboard", "-in"}, text) ||
               pipeTo({"xsel", "--clipboard", "--input"}, text);
    }
    return false;
#endif
}

// Looks in order at the option, the environment variable, the user's user-dirs.dirs and finally
// "Pictures" in the home folder. The result ends in a slash, or is empty when no absolute home
// folder is known. The folder need not exist yet.
std::string DesktopBridge::picturesDirectory() const {
    if (!options_.picturesDir.empty()) {
        return withSlash(options_.picturesDir);
    }
    const char* xdg = std::getenv("XDG_PICTURES_DIR");
    if (xdg != nullptr && *xdg == '/') {
        return withSlash(xdg);
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') {
        return {};
    }
    std::string fromConfig = picturesFromUserDirs(home);
    return withSlash(fromConfig.empty() ? std::string(home) + "/Pictures" : fromConfig);
}

// Text, link and hashtag go on lines of their own; an empty link or hashtag adds no line.
std::string DesktopBridge::shareMessage() const {
    std::string text = shareText_;
    if (!shareLink_.empty())
        text += "\n" + shareLink_;
    if (!shareHashtag_.empty())
        text += "\n" + shareHashtag_;
    return text;
}

std::string DesktopBridge::sharePicturePath() const {
    // The picture is a file the game wrote (a screen capture) or an asset.
    std::string source = shareImage_;
    // A relative name is tried in the writable folder first, so a fresh capture wins over an asset
    // of the same name. Absolute and empty names pass through unchanged.
    if (!source.empty() && !engine::FileUtils::isAbsolutePath(source)) {
        const std::string written = engine::FileUtils::getInstance().getWritablePath() + source;
        std::error_code ec;
        source = fs::exists(written, ec)
                     ? written
                     : engine::FileUtils::getInstance().fullPathForFilename(source);
    }
    return source;
}

// Runs in a fixed order: copy the text, save the picture, tell the player, then report.
// "GameShare" is sent once on either way out, with "1" only if both the copy and the picture
// succeeded.
void DesktopBridge::showGameShare() {
    const std::string text = shareMessage();
    // Copied before the note opens, so the text can be pasted while it shows.
    bool copied = false;
    // A replayed answer only sets the result; the real clipboard is left untouched.
    if (std::optional<std::string> recorded = recordedAnswer("clipboard")) {
        copied = *recorded == "1";
    } else {
        if (clipboard_) {
            copied = clipboard_(text);
        } else if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            // The outside programs come first because their copy outlives the game; SDL's
            // clipboard is the fallback when none of them works.
            copied = handToClipboardProgram(text) || SDL_SetClipboardText(text.c_str()) == 0;
        }
        noteAnswer("clipboard", copied ? "1" : "0");
    }
    // Without the clipboard the share ends here: no picture is written and no note is shown.
    if (!copied) {
        engine::log("DesktopBridge: nothing shared: the clipboard is not available");
        send("GameShare", "0");
        return;
    }

    const std::string source = sharePicturePath();
    std::error_code ec;
    const std::string folder = picturesDirectory();
    fs::path target;
    bool saved = false;
    if (source.empty() || !fs::is_regular_file(source, ec)) {
        engine::log("DesktopBridge: share picture %s not found", shareImage_.c_str());
    } else if (folder.empty()) {
        engine::log("DesktopBridge: no pictures folder to save the share picture in");
    } else {
        fs::create_directories(folder, ec);
        const std::string bytes = engine::FileUtils::getInstance().getStringFromFile(source);
        // Set beforehand for the case that the file gives no bytes: the save is then skipped and
        // nothing else would fill in a reason.
        std::string reason = "cannot read " + source;
        saved = !bytes.empty() && saveSharedPicture(bytes, folder, target, reason);
        // The text beside the picture, under the same name: still there when the clipboard
        // has long been emptied.
        if (saved) {
            // The extension is swapped on the name actually used, so "-2.png" gets "-2.txt". If
            // this text file fails, it is only logged and the share still counts as done.
            fs::path note = target;
            note.replace_extension(".txt");
            std::string why;
            if (!engine::FileUtils::createFileAtomically(note.string(), text + "\n", &why)) {
                engine::log("DesktopBridge: cannot save the share text beside the picture (%s)",
                            why.c_str());
            }
        }
        if (!saved) {
            engine::log("DesktopBridge: cannot save the share picture in %s (%s)", folder.c_str(),
                        reason.c_str());
        }
    }
    // The player pressed share: what became of it is told either way, not only logged.
    std::string note = saved ? LocaleManager::getInstance()->getString(
                                   "TEXT_SHARE_DESKTOP_DONE",
                                   "The text is on the clipboard and the picture is in %s.")
                             : LocaleManager::getInstance()->getString(
                                   "TEXT_SHARE_DESKTOP_FAILED",
                                   "The picture could not be saved in %s, so nothing was shared.");
    // The translated text is searched for "%s" rather than used as a format string, so a
    // translation without it is shown as it stands and other percent signs do no harm.
    std::string::size_type at = note.find("%s");
    if (at != std::string::npos) {
        std::string shownFolder = folder.empty() ? std::string(kPicturesFallback) : folder;
        // The trailing slash is dropped for display only; a lone "/" keeps it, as the name would
        // otherwise vanish.
        if (shownFolder.size() > 1 && shownFolder.back() == '/') {
            shownFolder.pop_back();
        }
        note.replace(at, 2, saved ? target.string() : shownFolder);
    }
    // The empty second text makes this a box with one button. Its answer is not needed, and the
    // result is sent only after the box is closed.
    ask(LocaleManager::getInstance()->getString("TEXT_APP_NAME", "One More Bite"), note, "OK", "");
    send("GameShare", saved ? "1" : "0");
}

// --- Device facts --------------------------------------------------------------------------------

void DesktopBridge::setDeepLinkSource(const std::string& source) {
    deepLinkSource_ = source;
}
void DesktopBridge::setDeepLinkCampaign(const std::string& campaign) {
    deepLinkCampaign_ = campaign;
}
bool DesktopBridge::isChinaRelease() {
    return OMB_CHINA_RELEASE;
}

// An explicit option or the device's own answer settles it; otherwise the frame's shape does,
// whichever way it is turned: 1024 by 768 gives 1.33 and is a tablet, 1920 by 1080 gives 1.78 and
// is not. The short side is at least 1 to avoid dividing by zero.
bool DesktopBridge::isTablet() {
    if (options_.tablet || engine::Device::isTablet())
        return true;
    const float longSide = static_cast<float>(std::max(options_.frameWidth, options_.frameHeight));
    const float shortSide =
        static_cast<float>(std::max(1, std::min(options_.frameWidth, options_.frameHeight)));
    return longSide / shortSide < kTabletRatio;
}

std::string DesktopBridge::getPackageName() {
    return OMB_PACKAGE_NAME;
}
std::string DesktopBridge::getPackageVersion() {
    return options_.packageVersion;
}

std::string DesktopBridge::getOSVersion() {
    utsname system{};
    if (uname(&system) != 0)
        return {};
    return std::string(system.sysname) + " " + system.release;
}

std::string DesktopBridge::getModelName() {
    // Linux offers the machine's product name here. Where the file is missing or blank, the
    // processor type from uname is used, for example "x86_64".
    const std::string product = readFirstLine("/sys/devices/virtual/dmi/id/product_name");
    if (!product.empty())
        return product;
    utsname system{};
    return uname(&system) == 0 ? std::string(system.machine) : std::string();
}

std::string DesktopBridge::getCountryCode() {
    return engine::Device::getCountryCode();
}

// No app of the phone is installed on the desktop.
bool DesktopBridge::isAppInstalled(const std::string&) {
    return false;
}

// --- Consent and alerts
// ----------------------------------------------------------------------------

void DesktopBridge::setUserConsent(bool granted) {
    consent_ = granted;
}

// A button sends "1" or "0". Closing the box sends nothing, so the question stays open. Where no
// dialog can be shown, the headless option answers instead, and an empty option also sends
// nothing.
void DesktopBridge::showUserConsentDialog(const std::string& title, const std::string& message,
                                          const std::string& yes, const std::string& no) {
    const int pressed = ask(title, message, yes, no);
    if (pressed == kDismissed) {
        engine::log("DesktopBridge: the consent dialog was closed without an answer");
        return;
    }
    if (pressed == kNoDialog) {
        if (options_.headlessConsent.empty()) {
            engine::log("DesktopBridge: the consent question is left unanswered");
            return;
        }
        engine::log("DesktopBridge: consent answered %s without a dialog",
                    options_.headlessConsent.c_str());
        send("UserConsent", options_.headlessConsent);
        return;
    }
    send("UserConsent", pressed == 0 ? "1" : "0");
}

void DesktopBridge::showAlert(const std::string& tag, const std::string& title,
                              const std::string& message, const std::string& cancel,
                              const std::string& accept, const std::string& link) {
    const int pressed = ask(title, message, accept, cancel);
    // accept was passed as the first button, so 0 means accepted; without a dialog the option
    // decides.
    const bool accepted = pressed == kNoDialog ? options_.headlessAlertAccept : pressed == 0;
    if (!accepted)
        return;  // a cancelled alert sends nothing back
    // The link is opened before the answer is queued, and its outcome does not change the answer.
    if (!link.empty())
        engine::OpenUrl::open(link);
    send(tag, "1");
}

// --- Notifications
// ---------------------------------------------------------------------------------

std::string DesktopBridge::notificationsPath() const {
    return options_.dataDir + "notifications.json";
}

namespace {

// Returns an object that has both arrays whatever the file held, so callers may index "scheduled"
// and "cancelled" without checking. A missing, broken or wrongly shaped file starts empty; other
// members of a readable one are kept.
rapidjson::Document readNotifications(const std::string& path) {
    rapidjson::Document document;
    std::string json;
    std::string reason;
    if (!engine::FileUtils::readSideFile(path, engine::FileUtils::kLargestSideFile, json, reason) &&
        !reason.empty()) {
        engine::log("DesktopBridge: cannot read %s (%s); starting it afresh", path.c_str(),
                    reason.c_str());
    }
    if (json.empty() || !engine::parseJson(document, json) || !document.IsObject()) {
        document.SetObject();
    }
    auto& a = document.GetAllocator();
    if (!document.HasMember("scheduled") || !document["scheduled"].IsArray()) {
        // A member of the wrong type has to go first: AddMember does not look for duplicates, and
        // a later lookup would find the old one.
        document.RemoveMember("scheduled");
        document.AddMember("scheduled", rapidjson::Value(rapidjson::kArrayType), a);
    }
    if (!document.HasMember("cancelled") || !document["cancelled"].IsArray()) {
        document.RemoveMember("cancelled");
        document.AddMember("cancelled", rapidjson::Value(rapidjson::kArrayType), a);
    }
    return document;
}

void writeNotifications(const std::string& path, const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    writeText(path, std::string(buffer.GetString(), buffer.GetSize()) + "\n");
}

}  // namespace

// Only records the request with its times in the file; nothing here sets a timer or shows the
// text.
void DesktopBridge::scheduleNotification(const std::string& text, const std::string& identifier,
                                         int delayMinutes, int reserved, bool repeats,
                                         int intervalMinutes) {
    rapidjson::Document document = readNotifications(notificationsPath());
    auto& a = document.GetAllocator();
    rapidjson::Value& scheduled = document["scheduled"];
    // One notification per identifier: a new one replaces the old.
    for (auto it = scheduled.Begin(); it != scheduled.End();) {
        // The member is checked before it is read, since RapidJSON's operator[] asserts on a
        // missing name. Entries without an identifier are left alone.
        if (it->IsObject() && it->HasMember("identifier") &&
            (*it)["identifier"] == identifier.c_str()) {
            // Erase returns the element that moved into the gap, so the iterator advances only in
            // the other branch; advancing here too would skip one.
            it = scheduled.Erase(it);
        } else {
            ++it;
        }
    }
    const int64_t now = engine::Clock::current().nowSeconds();
    rapidjson::Value entry(rapidjson::kObjectType);
    // Passing the allocator copies the text into the document instead of keeping a pointer to the
    // caller's string.
    entry.AddMember("identifier", rapidjson::Value(identifier.c_str(), a), a);
    entry.AddMember("text", rapidjson::Value(text.c_str(), a), a);
    entry.AddMember("delayMinutes", delayMinutes, a);
    entry.AddMember("reserved", reserved, a);
    entry.AddMember("repeats", repeats, a);
    entry.AddMember("intervalMinutes", intervalMinutes, a);
    entry.AddMember("scheduledAt", now, a);
    // The delay is widened to 64 bits before it is multiplied, so a large one cannot overflow an
    // int. A delay of 90 minutes at second 1000 gives 6400.
    entry.AddMember("firesAt", now + int64_t{delayMinutes} * 60, a);
    scheduled.PushBack(entry, a);
    writeNotifications(notificationsPath(), document);
}

void DesktopBridge::cancelAllNotifications() {
    rapidjson::Document document = readNotifications(notificationsPath());
    auto& a = document.GetAllocator();
    document["scheduled"].Clear();
    // The time of this cancellation goes at the end, which keeps the list oldest first; the
    // trimming below relies on that.
    document["cancelled"].PushBack(engine::Clock::current().nowSeconds(), a);
    // Only the latest cancellations are of interest; the older ones go in one erase, however
    // many a file holds.
    rapidjson::Value& cancelled = document["cancelled"];
    // With 21 entries the first one is erased, with 20 none. The check is needed because a shorter
    // list would put the end of the erased range before its beginning.
    if (cancelled.Size() > kKeptCancellations)
        cancelled.Erase(cancelled.Begin(), cancelled.End() - kKeptCancellations);
    writeNotifications(notificationsPath(), document);
}

std::string DesktopBridge::getSavedDataJsonString() {
    return engine::UserStore::shared().dumpJson();
}
