/*
 * Decides on each foreground whether the promotion alert is due, from a stored count and a stored
 * time. run moves old entries over first, then checks the limit, the clock and the interval, and
 * saves the new state before showing the alert.
 */
#include "game/shell/SocialMediaPromotion.h"

#include <algorithm>

#include "engine/store/UserStore.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/platform/CommonFunction.h"

long long SocialMediaPromotion::moveLegacyEntry(DataManager& data, engine::UserStore& store,
                                                const char* key) {
    const long long legacy = store.getIntegerForKey(key, 0);
    // With no old entry the result is 0, which run takes as no alerts shown or a clock not
    // started.
    store.deleteValueForKey(key);
    data.saveData(key, legacy, false);
    return legacy;
}

bool SocialMediaPromotion::run(DataManager& data, engine::UserStore& store, CommonFunction& bridge,
                               int64_t now) {
    long long count = data.loadData(kShowCountKey, 0, false);
    if (count == -1) {
        count = moveLegacyEntry(data, store, kShowCountKey);
    }
    if (count >= kMaxAlerts) {
        return false;
    }
    count = std::max(count, 0LL);

    long long last = data.loadData(kTimeKey, 0LL, false);
    if (last == -1) {
        last = moveLegacyEntry(data, store, kTimeKey);
        if (last == 0) {
            data.saveData(kTimeKey, static_cast<long long>(now), false);
            return false;
        }
    }
    // The first foreground only starts the clock; so does a time before 1970 (an edited store:
    // taken as it is, it would only overflow the sum below).
    if (last <= 0) {
        data.saveData(kTimeKey, static_cast<long long>(now), false);
        return false;
    }
    // The wait grows with the count: 86400 seconds at count 0, 172800 at count 1. A clock set back
    // gives a negative difference and no alert.
    if (now - last < (count + 1) * kDaySeconds) {
        return false;
    }

    // Count and time belong together: a new count with the old time would measure the next, longer
    // interval from the wrong moment.
    data.runInTransaction([&] {
        data.saveData(kShowCountKey, static_cast<int>(count + 1), false);
        data.saveData(kTimeKey, static_cast<long long>(now), false);
    });
    bridge.showAlert(kAlertTag, LocalizedString("TEXT_APP_NAME"),
                     LocalizedString("TEXT_SOCIAL_MEDIA_PROMOTION_MESSAGE"),
                     LocalizedString("TEXT_CANCEL"), LocalizedString("TEXT_OK"),
                     LocalizedString("URL_SOCIAL_MEDIA_PROMOTION_PAGE"));
    return true;
}
