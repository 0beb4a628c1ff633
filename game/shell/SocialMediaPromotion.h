#pragma once

#include <cstdint>

namespace engine {
class UserStore;
}
class CommonFunction;
class DataManager;

// The social-media promotion: an alert asking the player to follow the game's page, offered
// at most three times when the app comes back to the foreground, at growing intervals (one
// day after the clock starts, then two more days, then three). Accepting it ends the
// promotion (the Java part sends "SocialMedia" back and the context stores the count 3). All
// its state lives in two stored keys; earlier versions kept them as plain integer entries of
// the platform store, which are moved over when met. Main thread (foreground handling).
class SocialMediaPromotion {
public:
    static constexpr const char* kShowCountKey = "KEY_SOCIAL_MEDIA_PROMOTION_SHOW_COUNT";
    static constexpr const char* kTimeKey = "KEY_SOCIAL_MEDIA_PROMOTION_TIME";
    static constexpr const char* kAlertTag = "SocialMedia";
    static constexpr int kMaxAlerts = 3;
    static constexpr int64_t kDaySeconds = 86400;

    // One foreground: starts the clock, or shows the next alert when its interval has passed.
    // `now` is Unix time in seconds. True when an alert was shown.
    static bool run(DataManager& data, engine::UserStore& store, CommonFunction& bridge,
                    int64_t now);

private:
    // A stored value that does not read (-1): the legacy plain integer entry of the key,
    // deleted and stored again in the current form.
    static long long moveLegacyEntry(DataManager& data, engine::UserStore& store, const char* key);
};
