/*
 * Carries the game's service calls into Java over JNI and Java's messages back to a stored
 * handler. Outgoing operations build a Call, which gets the thread's environment, opens a local
 * reference frame and resolves object and method; they then invoke the method, clear any exception
 * and let the Call's destructor drop the frame. Incoming messages enter through
 * onCommonCallbackNative, which shares a mutex-guarded handler with setCommonCallback. Strings are
 * converted through UTF-16 in both directions. JNI_OnLoad must run first, since it creates the
 * bridge with the VM pointer that the rest depends on.
 */
#include "game/platform/jni/JniBridge.h"

#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/AppDelegate.h"

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_6;
// Number of local references a frame is guaranteed to hold. The most demanding call here,
// showAlert, needs the Java object plus six strings.
constexpr jint kLocalFrameCapacity = 16;
constexpr char16_t kReplacement = 0xFFFD;
constexpr char kStringSignature[] = "(Ljava/lang/String;)V";

// The handler of the common callback, shared by the native entry (Java's thread) and
// setCommonCallback (main thread).
std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

CommonCallback& storedHandler() {
    static CommonCallback handler;
    return handler;
}

// Copies the handler under the lock but runs it after the lock is released. The mutex is not
// recursive, so a handler that itself called setCommonCallback would otherwise deadlock, and a
// slow handler would block the main thread there. An empty handler drops the message before its
// strings are converted.
void JNICALL onCommonCallbackNative(JNIEnv* env, jobject /*classOrObject*/, jstring command,
                                    jstring value) {
    CommonCallback handler;
    {
        std::lock_guard<std::mutex> lock(handlerMutex());
        handler = storedHandler();
    }
    if (!handler)
        return;
    handler(JniBridge::toUtf8(env, command), JniBridge::toUtf8(env, value));
}

// Detaches a thread that the bridge attached, when that thread ends.
struct ThreadAttachment {
    // Set only by env() after it attached the thread itself. It stays null on threads that Java
    // already owns, so those are not detached here.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm)
            vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment attachment;

// Returns whether an exception was pending. Most JNI functions must not be called while one is, so
// each lookup or call that can throw is followed by this before the next one.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck())
        return false;
    env->ExceptionClear();
    return true;
}

}  // namespace

// One call into the Java object: a local frame (released when the call ends), the object from
// the static getInstance and the method looked up on it.
class JniBridge::Call {
public:
    // Resolves in stages and stops at the first failure. env_ stays set once the frame is pushed,
    // even if a later lookup fails, because the destructor uses it to decide whether a frame must
    // be popped.
    Call(JniBridge& bridge, const char* name, const char* signature) : env_(bridge.env()) {
        if (!env_ || env_->PushLocalFrame(kLocalFrameCapacity) != JNI_OK) {
            if (env_)
                clearException(env_);
            // No frame was pushed, so env_ is cleared to keep the destructor from popping one that
            // belongs to a caller.
            env_ = nullptr;
            return;
        }
        jclass cls = bridge.javaClass(env_);
        if (!cls)
            return;
        jmethodID getInstance = env_->GetStaticMethodID(cls, "getInstance", kGetInstanceSignature);
        if (!getInstance) {
            clearException(env_);
            return;
        }
        object_ = env_->CallStaticObjectMethod(cls, getInstance);
        if (clearException(env_) || !object_) {
            object_ = nullptr;
            return;
        }
        method_ = env_->GetMethodID(cls, name, signature);
        if (!method_)
            clearException(env_);
    }
    // Popping the frame frees the object, the argument strings and a returned string together, so
    // none of them may be used after the Call goes out of scope.
    ~Call() {
        if (env_)
            env_->PopLocalFrame(nullptr);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The method is looked up last, so a non-null method_ implies that the environment, class and
    // object are valid too.
    explicit operator bool() const { return method_ != nullptr; }
    JNIEnv* env() const { return env_; }
    jobject object() const { return object_; }
    jmethodID method() const { return method_; }
    jstring text(const std::string& utf8) const { return newJavaString(env_, utf8); }
    // True when the Java method threw (the exception is cleared).
    bool threw() const { return clearException(env_); }

private:
    JNIEnv* env_;
    jobject object_ = nullptr;
    jmethodID method_ = nullptr;
};

JniBridge::JniBridge(JavaVM* vm) : vm_(vm) {
    if (JNIEnv* e = env())
        javaClass(e);
}

JniBridge::~JniBridge() {
    if (!class_)
        return;
    if (JNIEnv* e = env())
        e->DeleteGlobalRef(class_);
}

// Gives the JNIEnv of the current thread, which must not be carried over to another thread. A
// thread the VM already knows gets its existing one, a detached thread is attached, and any other
// status yields null, which callers treat as an unreachable Java part.
JNIEnv* JniBridge::env() {
    if (!vm_)
        return nullptr;
    JNIEnv* result = nullptr;
    const jint status = vm_->GetEnv(reinterpret_cast<void**>(&result), kJniVersion);
    if (status == JNI_OK)
        return result;
    if (status != JNI_EDETACHED)
        return nullptr;
    if (vm_->AttachCurrentThread(reinterpret_cast<void**>(&result), nullptr) != JNI_OK)
        return nullptr;
    attachment.vm = vm_;
    return result;
}

jclass JniBridge::javaClass(JNIEnv* e) {
    if (class_)
        return class_;
    jclass local = e->FindClass(kClassName);
    if (!local) {
        clearException(e);
        return nullptr;
    }
    // The local reference from FindClass is valid only in the current frame or native call, so the
    // cached class has to be a global one. The destructor deletes it.
    class_ = static_cast<jclass>(e->NewGlobalRef(local));
    e->DeleteLocalRef(local);
    return class_;
}

void JniBridge::callVoid(const char* name) {
    Call call(*this, name, "()V");
    if (!call)
        return;
    call.env()->CallVoidMethod(call.object(), call.method());
    call.threw();
}

bool JniBridge::callBool(const char* name) {
    Call call(*this, name, "()Z");
    if (!call)
        return false;
    const jboolean result = call.env()->CallBooleanMethod(call.object(), call.method());
    // threw() must come first: it clears the exception even when the result is ignored, and after
    // a throw the returned value means nothing.
    return !call.threw() && result == JNI_TRUE;
}

std::string JniBridge::callString(const char* name) {
    Call call(*this, name, "()Ljava/lang/String;");
    if (!call)
        return {};
    jobject result = call.env()->CallObjectMethod(call.object(), call.method());
    if (call.threw() || !result)
        return {};
    // The text is copied out while call is still alive, since result is a local reference in its
    // frame.
    return toUtf8(call.env(), static_cast<jstring>(result));
}

void JniBridge::callStringSetter(const char* name, const std::string& value) {
    Call call(*this, name, kStringSignature);
    if (!call)
        return;
    call.env()->CallVoidMethod(call.object(), call.method(), call.text(value));
    call.threw();
}

void JniBridge::initLoadingIndicator() {
    callVoid("initLoadingIndicator");
}
void JniBridge::initGameShare() {
    callVoid("initGameShare");
}

void JniBridge::setGameShareInfo(const std::string& text, const std::string& link,
                                 const std::string& hashtag, const std::string& imagePath) {
    Call call(*this, "setGameShareInfo",
              "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    if (!call)
        return;
    call.env()->CallVoidMethod(call.object(), call.method(), call.text(text), call.text(link),
                               call.text(hashtag), call.text(imagePath));
    call.threw();
}

void JniBridge::showGameShare() {
    callVoid("showGameShare");
}

void JniBridge::setCommonCallback(CommonCallback handler) {
    {
        // Stored before the native entry is registered, so a message that arrives right after
        // registration already finds the new handler.
        std::lock_guard<std::mutex> lock(handlerMutex());
        storedHandler() = std::move(handler);
    }
    JNIEnv* e = env();
    if (!e)
        return;
    bool registered = false;
    if (jclass cls = javaClass(e)) {
        const JNINativeMethod entry = {const_cast<char*>("onCommonCallback"),
                                       const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)V"),
                                       reinterpret_cast<void*>(&onCommonCallbackNative)};
        registered = e->RegisterNatives(cls, &entry, 1) == JNI_OK;
        // A failed registration can leave an exception pending, for example when the class
        // declares no such native method. It has to be cleared before the Call below uses JNI
        // again.
        if (clearException(e))
            registered = false;
    }
    if (!registered)
        engine::log("JniBridge: cannot register onCommonCallback");
    // Java is told about a failure as well as a success, so this runs with false when registration
    // did not work.
    Call call(*this, "setCommonCallback", "(Z)V");
    if (!call)
        return;
    call.env()->CallVoidMethod(call.object(), call.method(), registered ? JNI_TRUE : JNI_FALSE);
    call.threw();
}

void JniBridge::setDeepLinkSource(const std::string& source) {
    callStringSetter("setDeepLinkSource", source);
}
void JniBridge::setDeepLinkCampaign(const std::string& campaign) {
    callStringSetter("setDeepLinkCampaign", campaign);
}
bool JniBridge::isChinaRelease() {
    return callBool("isChinaRelease");
}
bool JniBridge::isTablet() {
    return callBool("isTablet");
}
std::string JniBridge::getPackageName() {
    return callString("getPackageName");
}
std::string JniBridge::getPackageVersion() {
    return callString("getPackageVersion");
}
std::string JniBridge::getOSVersion() {
    return callString("getOSVersion");
}
std::string JniBridge::getModelName() {
    return callString("getModelName");
}
std::string JniBridge::getADID() {
    return callString("getADID");
}
std::string JniBridge::getCountryCode() {
    return callString("getCountryCode");
}

bool JniBridge::isAppInstalled(const std::string& urlScheme) {
    Call call(*this, "isAppInstalled", "(Ljava/lang/String;)Z");
    if (!call)
        return false;
    const jboolean result =
        call.env()->CallBooleanMethod(call.object(), call.method(), call.text(urlScheme));
    return !call.threw() && result == JNI_TRUE;
}

void JniBridge::initUserConsent() {
    callVoid("initUserConsent");
}

void JniBridge::setUserConsent(bool granted) {
    Call call(*this, "setUserConsent", "(Z)V");
    if (!call)
        return;
    call.env()->CallVoidMethod(call.object(), call.method(), granted ? JNI_TRUE : JNI_FALSE);
    call.threw();
}

void JniBridge::showUserConsentDialog(const std::string& title, const std::string& message,
                                      const std::string& yes, const std::string& no) {
    Call call(*this, "showUserConsentDialog",
              "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    if (!call)
        return;
    call.env()->CallVoidMethod(call.object(), call.method(), call.text(title), call.text(message),
                               call.text(yes), call.text(no));
    call.threw();
}

void JniBridge::showAlert(const std::string& tag, const std::string& title,
                          const std::string& message, const std::string& cancel,
                          const std::string& accept, const std::string& link) {
    Call call(*this, "showAlert",
              "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
              "String;Ljava/lang/String;)V");
    if (!call)
        return;
    call.env()->CallVoidMethod(call.object(), call.method(), call.text(tag), call.text(title),
                               call.text(message), call.text(cancel), call.text(accept),
                               call.text(link));
    call.threw();
}

void JniBridge::scheduleNotification(const std::string& text, const std::string& identifier,
                                     int delayMinutes, int reserved, bool repeats,
                                     int intervalMinutes) {
    // The signature fixes the order and types of the variadic arguments below, which the compiler
    // cannot check against it. IIZI stands for delay, reserved, repeats and interval, so a change
    // here must be made in both places and in the Java method.
    Call call(*this, "scheduleNotification", "(Ljava/lang/String;Ljava/lang/String;IIZI)V");
    if (!call)
        return;
    call.env()->CallVoidMethod(call.object(), call.method(), call.text(text), call.text(identifier),
                               static_cast<jint>(delayMinutes), static_cast<jint>(reserved),
                               repeats ? JNI_TRUE : JNI_FALSE, static_cast<jint>(intervalMinutes));
    call.threw();
}

void JniBridge::cancelAllNotifications() {
    callVoid("cancelAllNotifications");
}
std::string JniBridge::getSavedDataJsonString() {
    return callString("getSavedDataJsonString");
}

// Decodes one sequence per round: the lead byte gives the top bits and the number of continuation
// bytes, each of which adds six bits. For E2 82 AC the lead gives 2, then 0x82, then 0x20AC, the
// euro sign.
std::u16string JniBridge::utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        char32_t cp = 0;
        size_t extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
        } else {
            // Reached by a stray continuation byte, by C0 and C1, which could only start overlong
            // forms, and by F5 and above, which would exceed U+10FFFF. Only this one byte is
            // skipped.
            out += kReplacement;
            ++i;
            continue;
        }
        // j ends as the number of bytes accepted, lead included. On an error the input advances by
        // j, so the byte that broke the sequence is read again as a new lead: E2 82 41 gives one
        // replacement and then "A".
        size_t j = 1;
        for (; j <= extra && i + j < n && (s[i + j] & 0xC0) == 0x80; ++j)
            cp = (cp << 6) | (s[i + j] & 0x3F);
        // Truncated, overlong, surrogate or out-of-range sequences become one replacement.
        const bool complete = j == extra + 1;
        // Two-byte overlong forms need no test because leads below C2 were rejected above. E0 80
        // 80 is caught here, as it decodes to 0.
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (!complete || overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            out += kReplacement;
            i += j;
            continue;
        }
        // Characters above U+FFFF need a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += extra + 1;
    }
    return out;
}

std::string JniBridge::utf16ToUtf8(const std::u16string& utf16) {
    std::string out;
    // Three bytes per unit is the upper bound: a single unit needs at most three, and a surrogate
    // pair needs four for its two units.
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // Joins a high surrogate with the low one after it and skips the second unit: D83D DE00
        // becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate without its partner falls to the
        // next branch.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        engine::appendUtf8(out, cp);
    }
    return out;
}

// NewString takes UTF-16 with an explicit length, so embedded zero characters survive.
// NewStringUTF would expect the JVM's modified UTF-8, which encodes zero and characters above
// U+FFFF differently.
jstring JniBridge::newJavaString(JNIEnv* env, const std::string& utf8) {
    const std::u16string utf16 = utf8ToUtf16(utf8);
    return env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                          static_cast<jsize>(utf16.size()));
}

std::string JniBridge::toUtf8(JNIEnv* env, jstring text) {
    if (!text)
        return {};
    const jsize length = env->GetStringLength(text);
    std::u16string utf16(static_cast<size_t>(length), u'\0');
    // Copies into our own buffer, so there are no string characters to release afterwards,
    // whichever way the function returns.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(utf16.data()));
    if (clearException(env))
        return {};
    return utf16ToUtf8(utf16);
}

// The VM runs this while loading the library, so the bridge's constructor looks up the Java class
// on the loading thread. CommonFunction takes ownership of the bridge, and the returned value
// tells the VM which JNI version the library needs.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    CommonFunction::getInstance()->setBridge(std::make_unique<JniBridge>(vm));
    return kJniVersion;
}

extern "C" JNIEXPORT void JNICALL omb_android_app_init(JNIEnv* /*env*/) {
    AppDelegate::start();
}
