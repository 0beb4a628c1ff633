/*
 * Runs the desktop bridge against a temporary folder, a clock the tests set and a recorder for
 * opened links, then checks its answers and the files it leaves. A call such as showGameShare
 * reports its outcome as a (command, value) pair to the common callback, which the fixture stores
 * under a mutex. Tests read the pairs through received(), which waits for the callbacks first.
 * Clipboard and dialog answers come from lambdas that a test installs before the call it examines;
 * without them the bridge gives its headless answers. Clock, link recorder, device settings and
 * user store are shared by the process, so a change to them is undone after the test.
 */
#include "host/DesktopBridge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "GameSettings.h"
#include "engine/core/Clock.h"
#include "engine/platform/Device.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/OpenUrl.h"
#include "engine/store/UserStore.h"
#include "tests/support/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string rather than an error, so a missing file
// shows up only where the caller compares the content.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds one bridge together with what its callback writes to. The callback captures the fixture
// itself, so the bridge has to be gone before these members are.
class DesktopBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is static because a new fixture object is made for each test. With the
        // process id it keeps folders apart: process 4242 uses omb-desktop-4242-0, then
        // omb-desktop-4242-1, and a second test process running alongside has another id.
        static int serial = 0;
        dir = fs::temp_directory_path() /
              ("omb-desktop-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::create_directories(dir);
        DesktopBridge::Options options;
        options.dataDir = dir.string();
        options.dialogs = false;
        options.packageVersion = "9.8.7";
        options.picturesDir = (dir / "Pictures").string();
        bridge = std::make_unique<DesktopBridge>(options);
        // The callback may run on a thread of the bridge's, so the lock covers both the list and
        // the counter.
        bridge->setCommonCallback([this](const std::string& command, const std::string& value) {
            std::lock_guard<std::mutex> lock(mutex);
            messages.emplace_back(command, value);
            if (std::this_thread::get_id() == mainThread)
                ++onMainThread;
        });
        // The global clock now points at a member of this fixture, so it must be cleared before
        // the fixture is destroyed.
        engine::Clock::setCurrent(&clock);
        engine::OpenUrl::setRecording(true);
        engine::OpenUrl::clearRecorded();
    }
    void TearDown() override {
        // Members are destroyed in reverse order, which would take away the mutex and the message
        // list before the bridge. Resetting it here lets it end while they still exist.
        bridge.reset();
        engine::OpenUrl::clearRecorded();
        engine::OpenUrl::setRecording(false);
        engine::Clock::setCurrent(nullptr);
        // DeviceFacts overrides the country code for the whole process; this keeps the override
        // from reaching later tests.
        engine::Device::resetFromEnvironment();
        // The error_code overload is used so that a folder that cannot be removed does not throw
        // out of the teardown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Returns a copy of everything reported since SetUp, oldest first; it is not cleared between
    // calls, so a test that makes several requests looks at back(). The wait comes before the lock
    // because a callback needs the same mutex: waiting while holding it would block both sides.
    std::vector<std::pair<std::string, std::string>> received() {
        bridge->waitForCallbacks();
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

    fs::path dir;
    std::unique_ptr<DesktopBridge> bridge;
    engine::TestClock clock;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> messages;
    // Initialised while the fixture is constructed, on the thread that also runs the test body, so
    // it identifies the thread that makes the bridge calls.
    std::thread::id mainThread = std::this_thread::get_id();
    int onMainThread = 0;
};

using Messages = std::vector<std::pair<std::string, std::string>>;

// A share copies the text with its link to the clipboard and saves the picture among the
// user's pictures; only then is it a success (which pays the reward), reported from another
// thread as the phone's Java part does.
TEST_F(DesktopBridgeTest, ShareCopiesTheTextAndSavesThePicture) {
    const fs::path picture = dir / "capture.png";
    std::ofstream(picture, std::ios::binary) << "PNG";
    std::vector<std::string> copied;
    bridge->setClipboard([&](const std::string& text) {
        copied.push_back(text);
        return true;
    });
    // The dialog's text is kept because the note to the player is the only place where the saved
    // path is told. Returning 0 presses the first button.
    std::vector<std::string> notes;
    bridge->setDialog([&](const std::string&, const std::string& message, const std::string&,
                          const std::string&) {
        notes.push_back(message);
        return 0;
    });
    // The picture's name is built from the local time, so fixing it at 24 December 2026, 09:05:07
    // gives the stamp 20261224-090507 expected below.
    clock.setLocal(2026, 12, 24, 9, 5, 7);
    bridge->setGameShareInfo("I survived 12 days", "https://tallowind.example/", "#Tallowind",
                             picture.string());
    bridge->showGameShare();
    // This must come before the look at onMainThread: received() waits for the report, and until
    // then a zero count would prove nothing.
    EXPECT_EQ(received(), (Messages{{"GameShare", "1"}}));
    EXPECT_EQ(onMainThread, 0);
    EXPECT_EQ(copied, std::vector<std::string>{
                          "I survived 12 days\nhttps://tallowind.example/\n#Tallowind"});
    const fs::path saved = dir / "Pictures" / "onemorebite-20261224-090507.png";
    EXPECT_EQ(readAll(saved), "PNG");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(saved.string()), std::string::npos) << notes[0];
}

// Nothing is paid for a share that did not happen: no clipboard, no picture, or a pictures
// folder that cannot be written.
TEST_F(DesktopBridgeTest, ShareFailsWhenTheClipboardOrThePictureFails) {
    const fs::path picture = dir / "capture.png";
    std::ofstream(picture, std::ios::binary) << "PNG";
    // The first case fails at the clipboard with a usable picture; the other three pass the
    // clipboard and fail at the picture. The last puts a plain file where the folder should be,
    // which blocks the folder even for a user whom permission bits would not stop.
    struct Case {
        const char* what;
        bool clipboardWorks;
        std::string image;
        bool picturesFolderIsAFile;
    } cases[] = {
        {"no clipboard", false, picture.string(), false},
        {"missing picture", true, "missing.png", false},
        {"no picture named", true, "", false},
        {"pictures folder not writable", true, picture.string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Clears what the case before may have left, so that no case passes or fails because of an
        // earlier folder or file.
        fs::remove_all(dir / "Pictures", ec);
        if (c.picturesFolderIsAFile) {
            std::ofstream(dir / "Pictures") << "not a folder";
        }
        // Both lambdas refer to variables of this loop pass, so they have to be installed anew in
        // each pass before the share is started.
        bridge->setClipboard([&](const std::string&) { return c.clipboardWorks; });
        std::vector<std::string> notes;
        bridge->setDialog([&](const std::string&, const std::string& message, const std::string&,
                              const std::string&) { return notes.push_back(message), 0; });
        bridge->setGameShareInfo("text", "", "", c.image);
        bridge->showGameShare();
        // Reports pile up over the cases, one for each share, so only the last belongs to this
        // case.
        EXPECT_EQ(received().back(), (std::pair<std::string, std::string>{"GameShare", "0"}));
        // Without a clipboard nothing started; a picture that could not be saved is told to
        // the player, who pressed share and would otherwise see nothing happen.
        if (c.clipboardWorks) {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find((dir / "Pictures").string()), std::string::npos) << notes[0];
            EXPECT_NE(notes[0].find("could not be saved"), std::string::npos) << notes[0];
        } else {
            EXPECT_TRUE(notes.empty());
        }
        fs::remove(dir / "Pictures", ec);
    }
}

// A shared picture never replaces a file already among the user's pictures: an earlier share
// of the same second or a link planted under the name the game will choose.
TEST_F(DesktopBridgeTest, ShareReplacesNoFileAndFollowsNoLink) {
    const fs::path picture = dir / "capture.png";
    std::ofstream(picture, std::ios::binary) << "PNG";
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious";
    fs::create_directories(dir / "Pictures");
    fs::create_symlink(victim, dir / "Pictures" / "onemorebite-20261224-090507.png");
    // This link points at nothing, so a check that follows links would call the name free, and
    // writing through it would create the file "nowhere". The first link covers the other case, a
    // target that exists and could be overwritten.
    fs::create_symlink(dir / "nowhere", dir / "Pictures" / "onemorebite-20261224-090507-2.png");
    bridge->setClipboard([](const std::string&) { return true; });
    bridge->setDialog([](const std::string&, const std::string&, const std::string&,
                         const std::string&) { return 0; });
    clock.setLocal(2026, 12, 24, 9, 5, 7);
    bridge->setGameShareInfo("text", "", "", picture.string());
    // The clock stands still, so both shares start from the same stamp. The plain name and -2 are
    // taken by the links, which leaves -3 for the first share and -4 for the second.
    bridge->showGameShare();
    bridge->showGameShare();
    EXPECT_EQ(received(), (Messages{{"GameShare", "1"}, {"GameShare", "1"}}));
    EXPECT_EQ(readAll(victim), "precious");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(readAll(dir / "Pictures" / "onemorebite-20261224-090507-3.png"), "PNG");
    EXPECT_EQ(readAll(dir / "Pictures" / "onemorebite-20261224-090507-4.png"), "PNG");
}

// The share text goes to the desktop's clipboard program, which keeps it after the game quits,
// and is saved beside the picture under the same name.
TEST_F(DesktopBridgeTest, ShareTextOutlivesTheGame) {
    // A stand-in for xclip that writes what it is given where the test can read it.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path got = dir / "clipboard.txt";
    {
        std::ofstream fake(bin / "xclip");
        // The script exits with 3 unless its arguments are exactly "-selection clipboard -in", and
        // otherwise copies its standard input to the file. The test therefore checks the command
        // line as well as the text.
        fake << "#!/bin/sh\n[ \"$1 $2 $3\" = \"-selection clipboard -in\" ] || exit 3\ncat > '"
             << got.string() << "'\n";
    }
    // The stream went out of scope above, so the script is complete and closed before it is run.
    // It also needs the execute permission to be started as a program.
    fs::permissions(bin / "xclip", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    const char* display = std::getenv("DISPLAY");
    // The value is copied because setenv may invalidate what getenv returned. Afterwards the old
    // pointer is only compared with null, to tell an unset variable from an empty one.
    const std::string savedDisplay = display != nullptr ? display : "";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    setenv("DISPLAY", ":99", 1);
    const bool handed = handToClipboardProgram("I survived 12 days");
    // The environment is put back before the first check, so a failing expectation cannot leave
    // later tests with the changed path or display.
    setenv("PATH", path.c_str(), 1);
    if (display != nullptr) {
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    EXPECT_TRUE(handed);
    // The file is read without waiting, so the program must have taken the whole text by the time
    // the hand-over returned.
    EXPECT_EQ(readAll(got), "I survived 12 days");

    const fs::path picture = dir / "capture.png";
    std::ofstream(picture, std::ios::binary) << "PNG";
    bridge->setClipboard([](const std::string&) { return true; });
    bridge->setDialog([](const std::string&, const std::string&, const std::string&,
                         const std::string&) { return 0; });
    clock.setLocal(2026, 12, 24, 9, 5, 7);
    bridge->setGameShareInfo("I survived 12 days", "https://tallowind.example/", "",
                             picture.string());
    bridge->showGameShare();
    // The text file has the picture's stamp with another ending. The tag is empty here, and the
    // saved text still ends with a newline after the link.
    EXPECT_EQ(readAll(dir / "Pictures" / "onemorebite-20261224-090507.txt"),
              "I survived 12 days\nhttps://tallowind.example/\n");
}

// A recording keeps what the clipboard and the note answered; its replay, headless, gives the
// same answers instead of asking, so the share pays as it did in the window.
TEST_F(DesktopBridgeTest, AReplayedShareAnswersAsTheRecordedOneDid) {
    const fs::path picture = dir / "capture.png";
    std::ofstream(picture, std::ios::binary) << "PNG";
    std::vector<std::string> recorded;
    // Each answer becomes one string, its kind and its value: a working clipboard gives "clipboard
    // 1", the first button of the note gives "dialog 0". The order shows that the clipboard is
    // asked before the note appears.
    bridge->setAnswerRecorder([&](const std::string& kind, const std::string& value) {
        recorded.push_back(kind + " " + value);
    });
    bridge->setClipboard([](const std::string&) { return true; });
    bridge->setDialog([](const std::string&, const std::string&, const std::string&,
                         const std::string&) { return 0; });
    bridge->setGameShareInfo("text", "", "", picture.string());
    bridge->showGameShare();
    EXPECT_EQ(recorded, (std::vector<std::string>{"clipboard 1", "dialog 0"}));

    // The replay: no clipboard and no dialog, only the recorded answers.
    bridge->setAnswerRecorder({});
    // The live clipboard now fails and the live dialog counts its calls, so a success with no
    // dialog counted can only come from the recorded answers.
    bridge->setClipboard([](const std::string&) { return false; });
    int dialogs = 0;
    bridge->setDialog([&](const std::string&, const std::string&, const std::string&,
                          const std::string&) { return ++dialogs, 1; });
    // Each kind has its own list, holding one answer here, which is just enough for a single
    // share.
    bridge->setRecordedAnswers({{"clipboard", {"1"}}, {"dialog", {"0"}}});
    bridge->showGameShare();
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(received(), (Messages{{"GameShare", "1"}, {"GameShare", "1"}}));
    // Answers used up, the bridge asks again.
    bridge->showGameShare();
    // The recorded clipboard answer was spent on the share before, so the failing live clipboard
    // decides and the result turns to "0".
    EXPECT_EQ(received().back(), (std::pair<std::string, std::string>{"GameShare", "0"}));
}

// Without a display (headless) there is no clipboard, so nothing is shared.
TEST_F(DesktopBridgeTest, HeadlessShareSharesNothing) {
    const fs::path picture = dir / "capture.png";
    std::ofstream(picture, std::ios::binary) << "PNG";
    bridge->setGameShareInfo("text", "", "", picture.string());
    bridge->showGameShare();
    EXPECT_EQ(received(), (Messages{{"GameShare", "0"}}));
    // No clipboard is installed in this test, so the bridge's own answer counts. The absent folder
    // shows that a failed clipboard stops the share before the picture is touched.
    EXPECT_FALSE(fs::exists(dir / "Pictures"));
}

// The dialog returns the index of the pressed button, while the report carries consent: button 0
// becomes "1" and button 1 becomes "0". The value -1, meaning that nobody could be asked, counts
// as consent.
TEST_F(DesktopBridgeTest, ConsentDialogAnswers) {
    std::vector<std::string> shown;
    bridge->setDialog([&](const std::string& title, const std::string& message,
                          const std::string& first, const std::string& second) {
        shown.push_back(title + "|" + message + "|" + first + "|" + second);
        // The entry has already been added when the size is compared, so the first dialog sees 1
        // and answers yes, and the second sees 2 and answers no.
        return shown.size() == 1 ? 0 : 1;
    });
    bridge->showUserConsentDialog("Notice", "why\nask", "Yes", "No");
    bridge->showUserConsentDialog("Notice", "again", "Yes", "No");
    EXPECT_EQ(received(), (Messages{{"UserConsent", "1"}, {"UserConsent", "0"}}));
    EXPECT_EQ(shown[0], "Notice|why\nask|Yes|No");

    // Without a display the fixed answer is given.
    bridge->setDialog([](const std::string&, const std::string&, const std::string&,
                         const std::string&) { return -1; });
    bridge->showUserConsentDialog("Notice", "m", "Yes", "No");
    EXPECT_EQ(received().back(), (std::pair<std::string, std::string>{"UserConsent", "1"}));
    bridge->setUserConsent(true);
    EXPECT_TRUE(bridge->getUserConsent());
}

// showAlert takes the cancel label before the accepting one, but the dialog receives the accepting
// label as its first button. With 0 standing for the first button, as in the consent test, the
// first alert is accepted and the second, answered 1, adds neither a message nor a link.
TEST_F(DesktopBridgeTest, AcceptedAlertsOpenTheLinkAndSendTheTag) {
    int answer = 0;
    bridge->setDialog(
        [&](const std::string&, const std::string&, const std::string& accept, const std::string&) {
            EXPECT_EQ(accept, "OK");
            return answer;
        });
    bridge->showAlert("SocialMedia", "One More Bite", "Follow us", "Cancel", "OK",
                      "https://tallowind.example/page");
    answer = 1;
    bridge->showAlert("SocialMedia", "One More Bite", "Follow us", "Cancel", "OK",
                      "https://tallowind.example/page");
    EXPECT_EQ(received(), (Messages{{"SocialMedia", "1"}}));
    EXPECT_EQ(engine::OpenUrl::recorded(),
              std::vector<std::string>{"https://tallowind.example/page"});
}

// Delays and intervals are given in minutes, while the clock and the times in the file are in
// seconds.
TEST_F(DesktopBridgeTest, NotificationsAreRecorded) {
    clock.setSeconds(1000000);
    bridge->scheduleNotification("day 3", "DAY_3", 4320, 0, false, 0);
    bridge->scheduleNotification("daily", "DAILY_2100", 1201, 0, true, 1440);
    // The identifier is the key: this call repeats DAILY_2100 and takes the place of the entry
    // before it, so three calls leave two entries, the second with the newer text.
    bridge->scheduleNotification("daily again", "DAILY_2100", 60, 0, true, 1440);
    rapidjson::Document document;
    const std::string json = readAll(bridge->notificationsPath());
    ASSERT_FALSE(document.Parse(json.c_str()).HasParseError()) << json;
    // This reference points into the document, which is parsed again further down, so it is valid
    // only up to that point; the later checks look the list up afresh.
    const auto& scheduled = document["scheduled"];
    ASSERT_EQ(scheduled.Size(), 2u);
    EXPECT_STREQ(scheduled[0]["identifier"].GetString(), "DAY_3");
    EXPECT_EQ(scheduled[0]["delayMinutes"].GetInt(), 4320);
    EXPECT_FALSE(scheduled[0]["repeats"].GetBool());
    // Now plus the delay: 4320 minutes are 259200 seconds, which gives 1259200.
    EXPECT_EQ(scheduled[0]["firesAt"].GetInt64(), 1000000 + 4320 * 60);
    EXPECT_STREQ(scheduled[1]["text"].GetString(), "daily again");
    EXPECT_EQ(scheduled[1]["intervalMinutes"].GetInt(), 1440);

    // A different time from the one used for scheduling, so the stored cancellation can only be
    // the moment of the cancel call.
    clock.setSeconds(2000000);
    bridge->cancelAllNotifications();
    const std::string after = readAll(bridge->notificationsPath());
    ASSERT_FALSE(document.Parse(after.c_str()).HasParseError());
    EXPECT_EQ(document["scheduled"].Size(), 0u);
    ASSERT_EQ(document["cancelled"].Size(), 1u);
    EXPECT_EQ(document["cancelled"][0].GetInt64(), 2000000);

    // A damaged file is started again rather than trusted.
    std::ofstream(bridge->notificationsPath()) << "{not json";
    bridge->scheduleNotification("day 5", "DAY_5", 7200, 0, false, 0);
    ASSERT_FALSE(document.Parse(readAll(bridge->notificationsPath()).c_str()).HasParseError());
    // Only the new entry is there, since nothing could be carried over from the unreadable text.
    EXPECT_EQ(document["scheduled"].Size(), 1u);
}

// notifications.json is replaced whole: a full disk keeps the last good file and a link
// planted under its name is replaced, not written through.
TEST_F(DesktopBridgeTest, NotificationsFileSurvivesAFullDiskAndALink) {
    bridge->scheduleNotification("day 3", "DAY_3", 4320, 0, false, 0);
    const std::string good = readAll(bridge->notificationsPath());
    {
        // The limit holds for this block only. Sixteen bytes cannot take even one entry, so
        // neither the scheduling nor the cancelling can finish its file, and the text read
        // afterwards must equal the old one byte for byte.
        FileSizeLimit full(16);
        bridge->scheduleNotification("day 5", "DAY_5", 7200, 0, false, 0);
        bridge->cancelAllNotifications();
    }
    EXPECT_EQ(readAll(bridge->notificationsPath()), good);

    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious";
    // The real file has to go first, because a link cannot be created under a name that exists.
    fs::remove(bridge->notificationsPath());
    fs::create_symlink(victim, bridge->notificationsPath());
    bridge->scheduleNotification("day 5", "DAY_5", 7200, 0, false, 0);
    EXPECT_EQ(readAll(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(bridge->notificationsPath()));
    EXPECT_NE(readAll(bridge->notificationsPath()).find("DAY_5"), std::string::npos);

    // Nor is a link to an endless device read: the file starts afresh.
    fs::remove(bridge->notificationsPath());
    fs::create_symlink("/dev/zero", bridge->notificationsPath());
    // Cancelling keeps earlier cancellations and so has to consult the old file; reading this one
    // to its end would never finish.
    bridge->cancelAllNotifications();
    EXPECT_FALSE(fs::is_symlink(bridge->notificationsPath()));
    EXPECT_NE(readAll(bridge->notificationsPath()).find("\"cancelled\""), std::string::npos);
}

// However many cancellations an old file holds, cancelling keeps the latest 20, the new one
// last.
TEST_F(DesktopBridgeTest, CancellingKeepsTheLatestOfHalfAMillion) {
    // The old file holds the numbers 0 to 499999 as cancellation times, so a value also tells its
    // position.
    constexpr int kHeld = 500000;
    std::string json = "{\"scheduled\":[],\"cancelled\":[";
    for (int i = 0; i < kHeld; ++i) {
        json += (i == 0 ? "" : ",") + std::to_string(i);
    }
    json += "]}";
    std::ofstream(bridge->notificationsPath(), std::ios::binary) << json;
    clock.setSeconds(9000000);
    bridge->cancelAllNotifications();
    rapidjson::Document document;
    ASSERT_FALSE(document.Parse(readAll(bridge->notificationsPath()).c_str()).HasParseError());
    const auto& cancelled = document["cancelled"];
    ASSERT_EQ(cancelled.Size(), 20u);
    // Nineteen old times stay beside the new one: 500000 - 19 = 499981 comes first, 499999 is at
    // index 18 and the new time at index 19.
    EXPECT_EQ(cancelled[0].GetInt64(), kHeld - 19);
    EXPECT_EQ(cancelled[18].GetInt64(), kHeld - 1);
    EXPECT_EQ(cancelled[19].GetInt64(), 9000000);
}

TEST_F(DesktopBridgeTest, DeviceFacts) {
    EXPECT_EQ(bridge->getPackageName(), OMB_PACKAGE_NAME);
    EXPECT_EQ(bridge->getPackageVersion(), "9.8.7");
    EXPECT_FALSE(bridge->getOSVersion().empty());
    EXPECT_FALSE(bridge->getModelName().empty());
    EXPECT_EQ(bridge->isChinaRelease(), OMB_CHINA_RELEASE);
    EXPECT_FALSE(bridge->isAppInstalled("twitter://"));
    // This changes a setting of the whole process, not of the bridge; the teardown resets it.
    ASSERT_TRUE(engine::Device::setCountryCode("DE"));
    EXPECT_EQ(bridge->getCountryCode(), "DE");

    struct Case {
        int w, h;
        bool forced, tablet;
    };
    // The shape decides, whichever way the frame is turned: 1536x2048 and 2048x1536 both count as
    // a tablet, while the narrower 640x960 and 1080x1920 do not. The last row has a phone's shape
    // with the option set, and the option wins.
    for (const Case& c : std::vector<Case>{{640, 960, false, false},
                                           {1080, 1920, false, false},
                                           {1536, 2048, false, true},
                                           {2048, 1536, false, true},
                                           {640, 960, true, true}}) {
        DesktopBridge::Options options;
        options.dataDir = dir.string();
        options.frameWidth = c.w;
        options.frameHeight = c.h;
        options.tablet = c.forced;
        // Frame size and the tablet option are given at construction, so each row builds a bridge
        // of its own that lasts for this statement.
        EXPECT_EQ(DesktopBridge(options).isTablet(), c.tablet) << c.w << "x" << c.h;
    }
}

// The store is shared by the whole process, so the key is deleted at the end to keep it out of
// other tests. Looking for the key as well makes sure that the two dumps are not equal merely by
// both being empty.
TEST_F(DesktopBridgeTest, SavedDataIsTheStoreDump) {
    engine::UserStore::shared().setStringForKey("DESKTOP_BRIDGE_TEST", "x");
    EXPECT_EQ(bridge->getSavedDataJsonString(), engine::UserStore::shared().dumpJson());
    EXPECT_NE(bridge->getSavedDataJsonString().find("\"DESKTOP_BRIDGE_TEST\""), std::string::npos);
    engine::UserStore::shared().deleteValueForKey("DESKTOP_BRIDGE_TEST");
}

// No dialog is installed, so the headless answer would produce a report at once. received() still
// waits for outstanding callbacks, so an empty list means that the message was dropped and not
// just late.
TEST_F(DesktopBridgeTest, MessagesWithoutAHandlerAreDropped) {
    bridge->setCommonCallback(nullptr);
    bridge->showUserConsentDialog("t", "m", "y", "n");
    EXPECT_TRUE(received().empty());
}

}  // namespace
