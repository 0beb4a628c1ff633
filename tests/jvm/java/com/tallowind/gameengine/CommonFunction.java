package com.tallowind.gameengine;

import java.util.ArrayList;
import java.util.List;

// Test double of the app's Java part: records every call the native side makes, answers with
// values the test sets, and sends the results that the real part sends later (share outcome,
// consent answer, alert acceptance) through the native common callback from a Java thread.
public class CommonFunction {
    private static final CommonFunction instance = new CommonFunction();
    private static final List<String> calls = new ArrayList<>();

    // Answers, set by the test through JNI.
    public static boolean available = true;
    public static boolean throwing = false;
    public static boolean chinaRelease = false;
    public static boolean tablet = true;
    public static String packageName = "com.tallowind.onemorebite";
    public static String packageVersion = "1.2.3";
    public static String osVersion = "14";
    public static String modelName = "Pixel \u00e9\ud83c\udf59";
    public static String adid = "38400000-8cf0-11bd-b23e-10b96e40000d";
    public static String countryCode = "JP";
    public static String savedData = "{\"ANOTHER_FOOD_LEFT\":\"lKudQnekv1o=\"}";
    public static String shareResult = "1";
    public static String consentAnswer = "1";
    public static String alertAnswer = "1";
    public static boolean nullStrings = false;

    public static CommonFunction getInstance() {
        return available ? instance : null;
    }

    // The native entry that the bridge registers.
    public static native void onCommonCallback(String command, String value);

    public static synchronized String[] takeCalls() {
        String[] out = calls.toArray(new String[0]);
        calls.clear();
        return out;
    }

    // Sends one message from a new Java thread and waits until it was delivered.
    public static void sendFromJavaThread(String command, String value) throws InterruptedException {
        Thread thread = new Thread(() -> onCommonCallback(command, value), "java-part");
        thread.start();
        thread.join();
    }

    private static synchronized void record(String call) {
        calls.add(call);
        if (throwing) {
            throw new IllegalStateException("the Java part failed: " + call);
        }
    }

    private static String text(String value) {
        return nullStrings ? null : value;
    }

    private static void later(String command, String value) {
        Thread thread = new Thread(() -> onCommonCallback(command, value), "java-part");
        thread.start();
        try {
            thread.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    public void initLoadingIndicator() { record("initLoadingIndicator()"); }
    public void initGameShare() { record("initGameShare()"); }

    public void setGameShareInfo(String text, String link, String hashtag, String image) {
        record("setGameShareInfo(" + text + "|" + link + "|" + hashtag + "|" + image + ")");
    }

    public void showGameShare() {
        record("showGameShare()");
        later("GameShare", shareResult);
    }

    public void setCommonCallback(boolean registered) { record("setCommonCallback(" + registered + ")"); }
    public void setDeepLinkSource(String source) { record("setDeepLinkSource(" + source + ")"); }
    public void setDeepLinkCampaign(String campaign) { record("setDeepLinkCampaign(" + campaign + ")"); }

    public boolean isChinaRelease() { record("isChinaRelease()"); return chinaRelease; }
    public boolean isTablet() { record("isTablet()"); return tablet; }
    public String getPackageName() { record("getPackageName()"); return text(packageName); }
    public String getPackageVersion() { record("getPackageVersion()"); return text(packageVersion); }
    public String getOSVersion() { record("getOSVersion()"); return text(osVersion); }
    public String getModelName() { record("getModelName()"); return text(modelName); }
    public String getADID() { record("getADID()"); return text(adid); }
    public String getCountryCode() { record("getCountryCode()"); return text(countryCode); }

    public boolean isAppInstalled(String scheme) {
        record("isAppInstalled(" + scheme + ")");
        return scheme.startsWith("installed");
    }

    public void initUserConsent() { record("initUserConsent()"); }
    public void setUserConsent(boolean granted) { record("setUserConsent(" + granted + ")"); }

    public void showUserConsentDialog(String title, String message, String yes, String no) {
        record("showUserConsentDialog(" + title + "|" + message + "|" + yes + "|" + no + ")");
        later("UserConsent", consentAnswer);
    }

    public void showAlert(String tag, String title, String message, String cancel, String accept, String link) {
        record("showAlert(" + tag + "|" + title + "|" + message + "|" + cancel + "|" + accept + "|" + link + ")");
        later(tag, alertAnswer);
    }

    public void scheduleNotification(String text, String identifier, int delay, int reserved, boolean repeats,
                                     int interval) {
        record("scheduleNotification(" + text + "|" + identifier + "|" + delay + "|" + reserved + "|" + repeats
               + "|" + interval + ")");
    }

    public void cancelAllNotifications() { record("cancelAllNotifications()"); }
    public String getSavedDataJsonString() { record("getSavedDataJsonString()"); return text(savedData); }
}
