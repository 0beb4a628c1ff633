package com.tallowind.gameengine;

// An older Java part that lacks most methods (and the native callback entry): the native side
// must answer false, 0 or empty for every missing method and still reach the ones present.
public class CommonFunction {
    private static final CommonFunction instance = new CommonFunction();
    public static int calls = 0;

    public static CommonFunction getInstance() {
        return instance;
    }

    public boolean isTablet() { calls++; return true; }
    public String getCountryCode() { calls++; return "DE"; }
    // Same name as the contract's method, wrong signature: must not be called.
    public void setUserConsent(int granted) { calls++; }
    public void setCommonCallback(boolean registered) { calls += registered ? 100 : 10; }
}
