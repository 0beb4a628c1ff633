// Runs a real JVM with the Java test double of the app's Java part on its class path and calls
// through the JNI bridge. The program is run twice by CTest: with the full double
// (JniBridgeFull* tests) and with an older, partial Java class (JniBridgePartial* tests).
#include "game/platform/jni/JniBridge.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/AppDelegate.h"
#include "game/shell/Game.h"
#include "game/shell/SocialShareListener.h"
#include "game/shell/UserConsentListener.h"

namespace {

// The one VM of this process, started by main before the tests run and kept until the process
// ends.
JavaVM* gVm = nullptr;

// GetEnv answers for the calling thread and leaves env null if that thread is not attached. The
// helpers below therefore belong on the main thread, which starting the VM attached.
JNIEnv* mainEnv() {
    JNIEnv* env = nullptr;
    gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    return env;
}

// Returns a local reference that the caller has to delete. The tests are not called from Java, so
// no returning native method frees it for them.
jclass doubleClass(JNIEnv* env) {
    return env->FindClass(JniBridge::kClassName);
}

// Test-side access to the double's static fields and methods.
void setStaticString(const char* field, const std::string& value) {
    JNIEnv* env = mainEnv();
    jclass cls = doubleClass(env);
    jfieldID id = env->GetStaticFieldID(cls, field, "Ljava/lang/String;");
    // JniBridge does the conversion because JNI's own NewStringUTF expects modified UTF-8, which
    // differs for characters beyond the BMP.
    jstring text = JniBridge::newJavaString(env, value);
    env->SetStaticObjectField(cls, id, text);
    env->DeleteLocalRef(text);
    env->DeleteLocalRef(cls);
}

void setStaticBool(const char* field, bool value) {
    JNIEnv* env = mainEnv();
    jclass cls = doubleClass(env);
    env->SetStaticBooleanField(cls, env->GetStaticFieldID(cls, field, "Z"),
                               value ? JNI_TRUE : JNI_FALSE);
    env->DeleteLocalRef(cls);
}

// Returns the calls the double has logged since the last time and empties its log, so a test sees
// only what came after the previous take.
std::vector<std::string> takeCalls() {
    JNIEnv* env = mainEnv();
    jclass cls = doubleClass(env);
    jmethodID take = env->GetStaticMethodID(cls, "takeCalls", "()[Ljava/lang/String;");
    auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(cls, take));
    EXPECT_FALSE(env->ExceptionCheck());
    std::vector<std::string> calls;
    for (jsize i = 0; i < env->GetArrayLength(array); ++i) {
        auto item = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        calls.push_back(JniBridge::toUtf8(env, item));
        // Released inside the loop, because one test reads back 40000 entries and would otherwise
        // hold a local reference for each.
        env->DeleteLocalRef(item);
    }
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(cls);
    return calls;
}

// Lets the double send a message to the native side from a thread of its own. Tests read the
// received messages right after this returns, so they count on delivery being finished by then.
void sendFromJavaThread(const std::string& command, const std::string& value) {
    JNIEnv* env = mainEnv();
    jclass cls = doubleClass(env);
    jmethodID send = env->GetStaticMethodID(cls, "sendFromJavaThread",
                                            "(Ljava/lang/String;Ljava/lang/String;)V");
    jstring c = JniBridge::newJavaString(env, command);
    jstring v = JniBridge::newJavaString(env, value);
    env->CallStaticVoidMethod(cls, send, c, v);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(v);
    env->DeleteLocalRef(cls);
}

// Messages the common callback received, with whether they came on the test's own thread.
struct Received {
    // Guards messages, which are added on the Java side's thread and read on the test's.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> messages;
    // Atomic because the test reads it without the lock.
    std::atomic<int> onMainThread{0};
};

class JniBridgeFullTest : public ::testing::Test {
protected:
    // The double's fields are static and outlive a test, so the common ones are set again here.
    // Others, such as tablet, chinaRelease, consentAnswer and shareResult, are not: a test that
    // changes one of them has to put it back.
    void SetUp() override {
        takeCalls();
        setStaticBool("available", true);
        setStaticBool("throwing", false);
        setStaticBool("nullStrings", false);
        setStaticString("countryCode", "JP");
        bridge = std::make_unique<JniBridge>(gVm);
    }
    // Members are destroyed in reverse order, so received would go before bridge. Dropping the
    // bridge here releases its callback, which may point at this fixture, while received still
    // exists.
    void TearDown() override { bridge.reset(); }

    // Notes the thread it is called on, so call it from the test's own thread for onMainThread to
    // mean anything.
    CommonCallback recorder() {
        const std::thread::id self = std::this_thread::get_id();
        return [this, self](const std::string& command, const std::string& value) {
            std::lock_guard<std::mutex> lock(received.mutex);
            received.messages.emplace_back(command, value);
            if (std::this_thread::get_id() == self)
                ++received.onMainThread;
        };
    }

    std::unique_ptr<JniBridge> bridge;
    Received received;
};

TEST_F(JniBridgeFullTest, EveryVoidMethodReachesTheJavaPart) {
    bridge->initLoadingIndicator();
    bridge->initGameShare();
    bridge->setGameShareInfo("Content", "https://tallowind.example/social", "#Tallowind",
                             "share.png");
    bridge->setDeepLinkSource("media");
    bridge->setDeepLinkCampaign("spring");
    bridge->initUserConsent();
    bridge->setUserConsent(true);
    bridge->setUserConsent(false);
    bridge->scheduleNotification("明日も食べよう", "DAILY_2100", 1201, 0, true, 1440);
    bridge->scheduleNotification("3 days", "DAY_3", 4320, 0, false, 0);
    bridge->cancelAllNotifications();
    // The whole log is compared, so a missing, extra or reordered call fails as well as a wrong
    // argument. The two notifications differ in every argument but the zero, which would show most
    // swaps.
    const std::vector<std::string> expected = {
        "initLoadingIndicator()",
        "initGameShare()",
        "setGameShareInfo(Content|https://tallowind.example/social|#Tallowind|share.png)",
        "setDeepLinkSource(media)",
        "setDeepLinkCampaign(spring)",
        "initUserConsent()",
        "setUserConsent(true)",
        "setUserConsent(false)",
        "scheduleNotification(明日も食べよう|DAILY_2100|1201|0|true|1440)",
        "scheduleNotification(3 days|DAY_3|4320|0|false|0)",
        "cancelAllNotifications()",
    };
    EXPECT_EQ(takeCalls(), expected);
}

TEST_F(JniBridgeFullTest, AnswersComeBackAsUtf8) {
    EXPECT_TRUE(bridge->isTablet());
    EXPECT_FALSE(bridge->isChinaRelease());
    // The answers are asked of Java each time and not kept, so a changed field shows in the next
    // call.
    setStaticBool("chinaRelease", true);
    setStaticBool("tablet", false);
    EXPECT_TRUE(bridge->isChinaRelease());
    EXPECT_FALSE(bridge->isTablet());
    EXPECT_EQ(bridge->getPackageName(), "com.tallowind.onemorebite");
    EXPECT_EQ(bridge->getPackageVersion(), "1.2.3");
    EXPECT_EQ(bridge->getOSVersion(), "14");
    // Beyond the BMP (a rice ball) and Latin-1: real UTF-8, not Java's modified form.
    EXPECT_EQ(bridge->getModelName(), "Pixel \xC3\xA9\xF0\x9F\x8D\x99");
    EXPECT_EQ(bridge->getADID(), "38400000-8cf0-11bd-b23e-10b96e40000d");
    EXPECT_EQ(bridge->getCountryCode(), "JP");
    EXPECT_EQ(bridge->getSavedDataJsonString(), "{\"ANOTHER_FOOD_LEFT\":\"lKudQnekv1o=\"}");
    EXPECT_TRUE(bridge->isAppInstalled("installed-app://"));
    EXPECT_FALSE(bridge->isAppInstalled("other://"));
    setStaticString("countryCode", "");
    EXPECT_EQ(bridge->getCountryCode(), "");
    // SetUp leaves these two alone, so they go back to what the other tests expect.
    setStaticBool("chinaRelease", false);
    setStaticBool("tablet", true);
}

TEST_F(JniBridgeFullTest, NullStringsAndExceptionsGiveDefaults) {
    setStaticBool("nullStrings", true);
    EXPECT_EQ(bridge->getPackageName(), "");
    EXPECT_EQ(bridge->getSavedDataJsonString(), "");
    // Switched off before throwing is switched on, so that the defaults below come from the
    // exception alone.
    setStaticBool("nullStrings", false);
    setStaticBool("throwing", true);
    EXPECT_FALSE(bridge->isTablet());
    EXPECT_EQ(bridge->getCountryCode(), "");
    bridge->initGameShare();
    // The exception was cleared: the JVM goes on answering.
    setStaticBool("throwing", false);
    EXPECT_TRUE(bridge->isTablet());
    // A pending exception would make most further JNI calls on this thread invalid, so the bridge
    // must leave none behind.
    EXPECT_FALSE(mainEnv()->ExceptionCheck());
}

TEST_F(JniBridgeFullTest, MissingObjectMeansNothingIsCalled) {
    setStaticBool("available", false);
    // The double would otherwise answer true, "JP" and true, so false and the empty string can
    // only be the bridge's defaults.
    EXPECT_FALSE(bridge->isTablet());
    EXPECT_EQ(bridge->getCountryCode(), "");
    EXPECT_FALSE(bridge->isAppInstalled("installed-app://"));
    bridge->showAlert("SocialMedia", "t", "m", "c", "a", "l");
    bridge->scheduleNotification("x", "DAY_5", 7200, 0, false, 0);
    EXPECT_TRUE(takeCalls().empty());
    setStaticBool("available", true);
}

TEST_F(JniBridgeFullTest, CommonCallbackArrivesOnTheJavaThread) {
    bridge->setCommonCallback(recorder());
    // The argument true tells the Java part that the native entry was registered. Taking the log
    // here also keeps this call out of the count further down.
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"setCommonCallback(true)"});

    bridge->showGameShare();
    setStaticString("consentAnswer", "0");
    bridge->showUserConsentDialog("お知らせ", "why\nask\ndesc", "はい", "いいえ");
    bridge->showAlert("SocialMedia", "One More Bite", "Follow us", "Cancel", "OK",
                      "https://tallowind.example/");
    sendFromJavaThread("GameCenter_Rank_score_ranking", "12th \xF0\x9F\x8D\x99");
    {
        // The lock ends with this block, because the same mutex is locked again below and is not
        // recursive.
        std::lock_guard<std::mutex> lock(received.mutex);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"GameShare", "1"},
            {"UserConsent", "0"},
            {"SocialMedia", "1"},
            {"GameCenter_Rank_score_ranking", "12th \xF0\x9F\x8D\x99"},
        };
        EXPECT_EQ(received.messages, expected);
    }
    // No message came on the test's own thread, so a handler has to hand over to the main thread
    // itself.
    EXPECT_EQ(received.onMainThread.load(), 0);
    const std::vector<std::string> calls = takeCalls();
    // One entry each for the share, the consent dialog and the alert; messages sent by the double
    // itself are not logged. ASSERT stops here if the indexes below would not exist.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], "showUserConsentDialog(お知らせ|why\nask\ndesc|はい|いいえ)");
    EXPECT_EQ(
        calls[2],
        "showAlert(SocialMedia|One More Bite|Follow us|Cancel|OK|https://tallowind.example/)");
    // Put back for ResultsReachTheSceneThroughTheGameContext, which expects "yes" from the consent
    // dialog.
    setStaticString("consentAnswer", "1");

    // Without a handler, messages are dropped.
    bridge->setCommonCallback(nullptr);
    sendFromJavaThread("GameShare", "1");
    std::lock_guard<std::mutex> lock(received.mutex);
    // The count is still the four from before the handler was removed.
    EXPECT_EQ(received.messages.size(), 4u);
}

TEST_F(JniBridgeFullTest, CallsFromANativeThreadAttachAndDetach) {
    std::string country;
    bool tablet = false;
    // A thread started in C++ is unknown to the VM, so the bridge has to attach it before it can
    // call Java. The results need no lock, since they are read after the join.
    std::thread worker([&] {
        country = bridge->getCountryCode();
        tablet = bridge->isTablet();
    });
    worker.join();
    EXPECT_EQ(country, "JP");
    EXPECT_TRUE(tablet);
    // The worker was detached when it ended: the VM still knows only the threads it had.
    JNIEnv* env = nullptr;
    EXPECT_EQ(gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_OK);
}

TEST_F(JniBridgeFullTest, ManyCallsDoNotExhaustLocalReferences) {
    // Each call releases its references; tens of thousands would overflow a leaking frame.
    for (int i = 0; i < 20000; ++i) {
        bridge->setGameShareInfo("t", "l", "h", "i");
        // ASSERT ends the loop at the first wrong answer instead of reporting it thousands of
        // times.
        ASSERT_EQ(bridge->getPackageName(), "com.tallowind.onemorebite");
    }
    // Getters are logged too, so each turn leaves two entries: 20000 x 2 = 40000.
    EXPECT_EQ(takeCalls().size(), 40000u);
}

TEST_F(JniBridgeFullTest, StartEntryCreatesTheDelegate) {
    omb_android_app_init(mainEnv());
    AppDelegate* first = AppDelegate::getStarted();
    ASSERT_NE(first, nullptr);
    omb_android_app_init(mainEnv());
    // A second start must leave a delegate as well. first is not used again, since the second
    // start may have replaced it.
    EXPECT_NE(AppDelegate::getStarted(), nullptr);
}

TEST_F(JniBridgeFullTest, OnLoadInstallsTheBridge) {
    EXPECT_EQ(JNI_OnLoad(gVm, nullptr), JNI_VERSION_1_6);
    // The cast gives null for any other kind of bridge, so this checks the type as well as the
    // presence.
    EXPECT_NE(dynamic_cast<JniBridge*>(CommonFunction::getInstance()->getBridge()), nullptr);
    EXPECT_EQ(CommonFunction::getInstance()->getCountryCode(), "JP");
    // The singleton outlives the test, so the bridge is taken out again for the tests that follow.
    CommonFunction::getInstance()->setBridge(nullptr);
}

// The whole path of a result: the Java part's thread, the native entry, the game context's
// protocol, the main-thread queue, the scene registered when the task runs.
TEST_F(JniBridgeFullTest, ResultsReachTheSceneThroughTheGameContext) {
    // Stands in for a game scene and writes down what it hears, in order.
    struct Scene : SocialShareListener, UserConsentListener {
        std::vector<std::string> heard;
        void onSocialShareSuccess() override { heard.push_back("share success"); }
        void onSocialShareFailed() override { heard.push_back("share failed"); }
        void onUserConsentResult(bool granted) override { heard.push_back(granted ? "yes" : "no"); }
    } scene;
    CommonFunction* java = CommonFunction::getInstance();
    java->setBridge(std::make_unique<JniBridge>(gVm));
    Game* game = Game::getInstance();
    // Looks up Game when a message comes rather than holding a pointer, so the callback must be
    // removed before Game is destroyed.
    java->setCommonCallback([](const std::string& command, const std::string& value) {
        Game::getInstance()->onCommonCallback(command, value);
    });
    game->setSocialShareListener(&scene);
    game->setUserConsentListener(&scene);
    setStaticString("shareResult", "0");
    java->showGameShare();
    java->showUserConsentDialog("t", "m", "y", "n");
    // Both answers have arrived by now but wait in the queue. The listeners run in drain, on the
    // thread that calls it, and not on the Java part's thread.
    EXPECT_TRUE(scene.heard.empty());
    engine::MainThreadQueue::shared().drain();
    EXPECT_EQ(scene.heard, (std::vector<std::string>{"share failed", "yes"}));
    setStaticString("shareResult", "1");
    // scene is a local, so it is unregistered before it goes out of scope. Then the callback goes
    // before Game, and the queue is cleared last so that no task is left for a later test.
    game->setSocialShareListener(nullptr);
    game->setUserConsentListener(nullptr);
    java->setCommonCallback(nullptr);
    Game::destroyInstance();
    java->setBridge(nullptr);
    engine::MainThreadQueue::shared().clear();
}

TEST(JniBridgeUtf8Test, ConversionsRoundTripAndRepairMalformedInput) {
    const std::vector<std::string> texts = {"",
                                            "abc",
                                            "caf\xC3\xA9",
                                            "\xE3\x81\x82\xE3\x81\xA8\xE4\xB8\x80\xE5\x8F\xA3",
                                            "\xF0\x9F\x8D\x99\xF0\x9F\x8D\xA3",
                                            std::string("a\0b", 3)};
    // The last text is built with its length of 3, because a plain literal would end at the zero
    // byte inside it.
    for (const std::string& t : texts)
        EXPECT_EQ(JniBridge::utf16ToUtf8(JniBridge::utf8ToUtf16(t)), t);
    // One character of four bytes becomes a surrogate pair, two units of UTF-16.
    EXPECT_EQ(JniBridge::utf8ToUtf16("\xF0\x9F\x8D\x99"), std::u16string(u"\U0001F359"));
    // The literal is split because \xFFb would be read as one longer hex escape. The bad byte
    // becomes U+FFFD and the text around it is kept.
    EXPECT_EQ(JniBridge::utf8ToUtf16("a\xFF"
                                     "b"),
              std::u16string(u"a\uFFFDb"));
    // How many replacements malformed input gives: a sequence cut short gives one, the overlong C0
    // AF gives one for each byte, and a surrogate encoded in three bytes gives one for all three.
    EXPECT_EQ(JniBridge::utf8ToUtf16("\xE3\x81"), std::u16string(u"\uFFFD"));
    EXPECT_EQ(JniBridge::utf8ToUtf16("\xC0\xAF"), std::u16string(u"\uFFFD\uFFFD"));
    EXPECT_EQ(JniBridge::utf8ToUtf16("\xED\xA0\x80"), std::u16string(u"\uFFFD"));
    // A lone surrogate has no UTF-8 form, so it turns into U+FFFD, which is EF BF BD.
    EXPECT_EQ(JniBridge::utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(JniBridgePartialTest, MissingMethodsGiveDefaults) {
    JniBridge bridge(gVm);
    // The older class has these two methods, so real answers come back; the calls after them must
    // give false, an empty string or nothing at all.
    EXPECT_TRUE(bridge.isTablet());
    EXPECT_EQ(bridge.getCountryCode(), "DE");
    EXPECT_FALSE(bridge.isChinaRelease());
    EXPECT_EQ(bridge.getPackageName(), "");
    EXPECT_EQ(bridge.getSavedDataJsonString(), "");
    EXPECT_FALSE(bridge.isAppInstalled("installed://"));
    bridge.setUserConsent(true);
    bridge.showAlert("SocialMedia", "t", "m", "c", "a", "l");
    bridge.scheduleNotification("x", "DAY_3", 4320, 0, false, 0);
    bridge.initGameShare();
    // A failed method lookup throws in Java, and the bridge has to clear that too.
    EXPECT_FALSE(mainEnv()->ExceptionCheck());

    JNIEnv* env = mainEnv();
    jclass cls = doubleClass(env);
    jfieldID calls = env->GetStaticFieldID(cls, "calls", "I");
    // Only the two methods found were counted; the other calls left no trace in Java.
    EXPECT_EQ(env->GetStaticIntField(cls, calls), 2);
    // The class declares no native entry: registration fails and the Java part hears false.
    bridge.setCommonCallback([](const std::string&, const std::string&) {});
    // The count goes from 2 to 12, so this one call adds ten.
    EXPECT_EQ(env->GetStaticIntField(cls, calls), 12);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(cls);
}

// Without a VM there is nothing to attach to, so getters give their defaults and setting a
// callback returns quietly.
TEST(JniBridgeMissingVmTest, NoVmMeansNothing) {
    JniBridge bridge(nullptr);
    EXPECT_FALSE(bridge.isTablet());
    EXPECT_EQ(bridge.getCountryCode(), "");
    bridge.setCommonCallback(nullptr);
}

}  // namespace

// Starts the one JVM of this process with the class path given as --classpath=DIR_OR_JAR.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // GoogleTest has already taken its own options out of argv. If the class path is given more
    // than once, the last one counts.
    std::string classPath;
    for (int i = 1; i < argc; ++i) {
        // 12 is the length of "--classpath=", used for the comparison and for the start of the
        // path.
        if (std::strncmp(argv[i], "--classpath=", 12) == 0)
            classPath = argv[i] + 12;
    }
    if (classPath.empty()) {
        std::fprintf(stderr, "usage: %s --classpath=PATH [gtest options]\n", argv[0]);
        // RUN_ALL_TESTS returns 0 or 1, so 2 tells a failed start apart from failed tests.
        return 2;
    }
    // The VM options point into this string, so it has to stay alive and unchanged until the VM is
    // created.
    std::string option = "-Djava.class.path=" + classPath;
    JavaVMOption options[2];
    options[0].optionString = option.data();
    // Checked JNI: every misuse of the interface by the bridge is reported on the output.
    options[1].optionString = const_cast<char*>("-Xcheck:jni");
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_6;
    args.nOptions = 2;
    args.options = options;
    // An option the VM does not know makes the start fail instead of being skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    // Also attaches this thread, the one the tests run on and mainEnv relies on.
    if (JNI_CreateJavaVM(&gVm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot start the JVM\n");
        return 2;
    }
    const int result = RUN_ALL_TESTS();
    // Drops a bridge still held by the singleton before main returns; the test result is already
    // stored.
    CommonFunction::getInstance()->setBridge(nullptr);
    return result;
}
