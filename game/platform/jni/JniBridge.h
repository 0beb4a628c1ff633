#pragma once

#include <jni.h>

#include <string>

#include "game/platform/Bridge.h"

// The phone's bridge: every operation calls the static "getInstance" of the app's Java class
// "com/tallowind/gameengine/CommonFunction", then the instance method of the same name on the
// object it returns. A missing object or method (or a Java exception) makes the operation do
// nothing and answer false, 0 or an empty text. Texts cross as UTF-8 on this side; every local
// reference made by a call is released before it returns. The common callback arrives on the
// Java part's thread through the native "onCommonCallback" that setCommonCallback registers.
// Calls may come from any thread; a native thread is attached to the VM on its first call
// and detached when it ends.
class JniBridge : public Bridge {
public:
    static constexpr const char* kClassName = "com/tallowind/gameengine/CommonFunction";
    static constexpr const char* kGetInstanceSignature =
        "()Lcom/tallowind/gameengine/CommonFunction;";

    // The class is looked up now, on the calling thread (whose class loader sees the app's
    // classes), and again on later calls while it has not been found.
    explicit JniBridge(JavaVM* vm);
    ~JniBridge() override;
    JniBridge(const JniBridge&) = delete;
    JniBridge& operator=(const JniBridge&) = delete;

    void initLoadingIndicator() override;
    void initGameShare() override;
    void setGameShareInfo(const std::string& text, const std::string& link,
                          const std::string& hashtag, const std::string& imagePath) override;
    void showGameShare() override;
    // Stores the handler, registers the native entry on the class and tells the Java part
    // whether that worked.
    void setCommonCallback(CommonCallback handler) override;
    void setDeepLinkSource(const std::string& source) override;
    void setDeepLinkCampaign(const std::string& campaign) override;
    bool isChinaRelease() override;
    bool isTablet() override;
    std::string getPackageName() override;
    std::string getPackageVersion() override;
    std::string getOSVersion() override;
    std::string getModelName() override;
    std::string getADID() override;
    std::string getCountryCode() override;
    bool isAppInstalled(const std::string& urlScheme) override;
    void initUserConsent() override;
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

    // UTF-8 <-> Java strings (through UTF-16, so characters beyond the BMP survive; malformed
    // input becomes U+FFFD). Exposed for the tests.
    static jstring newJavaString(JNIEnv* env, const std::string& utf8);
    static std::string toUtf8(JNIEnv* env, jstring text);
    static std::u16string utf8ToUtf16(const std::string& utf8);
    static std::string utf16ToUtf8(const std::u16string& utf16);

private:
    class Call;
    JNIEnv* env();
    jclass javaClass(JNIEnv* env);
    void callVoid(const char* name);
    bool callBool(const char* name);
    std::string callString(const char* name);
    void callStringSetter(const char* name, const std::string& value);

    JavaVM* vm_;
    jclass class_ = nullptr;  // global reference
};

// The native entry the Java part calls when the library is loaded: installs the JNI bridge.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);
// The start entry the host's framework calls when the process starts: creates the one
// application delegate (replacing any previous one).
extern "C" JNIEXPORT void JNICALL omb_android_app_init(JNIEnv* env);
