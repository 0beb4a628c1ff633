// The cloud backup of the store: the whole local store copied to the game-services SDK's
// saved games as one JSON document, and restored from there.
#include <rapidjson/document.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "GameSettings.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "game/foundation/DataEncryptor.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/GameRandom.h"
#include "game/foundation/LocaleManager.h"
#include "game/foundation/TimeManager.h"
#include "game/platform/CommonFunction.h"
#include "game/shell/Game.h"
#include "game/shell/GameServicesSdk.h"

namespace {

constexpr char kCloudDocumentName[] = "CloudDataJsonString";
constexpr char kLastCloudSaveTimeKey[] = "KEY_LAST_CLOUD_SAVE_TIME";
constexpr char kCloudCodeKey[] = "KEY_CLOUD_CODE";
constexpr int kCloudCodeRange = 1000000;  // codes 0..999999

constexpr char kErrorParseFailed[] = "TEXT_CLOUDSAVE_ERROR_PARSE_FAILED";
constexpr char kErrorNoSavedData[] = "TEXT_CLOUDSAVE_ERROR_NO_SAVED_DATA";
constexpr char kErrorCodeNotMatch[] = "TEXT_CLOUDSAVE_ERROR_CODE_NOT_MATCH";
constexpr char kErrorConnectFailed[] = "TEXT_CLOUDSAVE_ERROR_CONNECT_FAILED";

enum CloudState : int { kIdle = 0, kLoading = 1, kSaving = 2 };
enum LoadOutcome : int {
    kNothingApplied = 0,
    kApplied = 1,
    kCodeNotMatch = 2,  // a document made under another code: refused
    kNoSavedData = 3,
};

std::string errorText(const char* key) {
    return LocaleManager::getInstance()->getString(key, "");
}

// The code a document was saved under: the leading decimal digits of its protected
// "KEY_CLOUD_CODE", or -1 when it has none that could be a code.
int documentCode(const rapidjson::Value& document) {
    const auto member = document.FindMember(kCloudCodeKey);
    if (member == document.MemberEnd() || !member->value.IsString())
        return -1;
    const std::string plain = DataEncryptor::getInstance()->decrypt(
        std::string(member->value.GetString(), member->value.GetStringLength()), OMB_STORE_KEY);
    const char* begin = plain.c_str();
    char* end = nullptr;
    errno = 0;
    const long long code = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || code < 0 || code > INT_MAX)
        return -1;
    return static_cast<int>(code);
}

}  // namespace

void DataManager::saveDataCloud(const std::string& key, const std::string& value) {
    GameServicesSdk::getInstance()->saveGame(key, value);
}

void DataManager::saveToCloud() {
    int idle = kIdle;
    if (!cloudState_.compare_exchange_strong(idle, kSaving))
        return;
    if (CommonFunction::getInstance()->isChinaRelease()) {
        // No game services in this build: the save could never report back.
        onCloudSaved(false, errorText(kErrorConnectFailed));
        return;
    }
    TimeManager* time = TimeManager::getInstance();
    time->setTimeUpdateListener(this);
    time->updateTime(TimeState::Update);
}

void DataManager::loadFromCloud(int code) {
    int idle = kIdle;
    if (!cloudState_.compare_exchange_strong(idle, kLoading))
        return;
    cloudCode_ = code;
    cloudLoadOutcome_ = kNothingApplied;
    if (CommonFunction::getInstance()->isChinaRelease()) {
        onCloudLoaded(false, errorText(kErrorConnectFailed));
        return;
    }
    TimeManager* time = TimeManager::getInstance();
    time->setTimeUpdateListener(this);
    time->updateTime(TimeState::Update);
}

void DataManager::onTimeUpdated(const SmartTime& time) {
    TimeManager* manager = TimeManager::getInstance();
    if (manager->getTimeUpdateListener() == this)
        manager->setTimeUpdateListener(nullptr);

    if (cloudState_ == kLoading) {
        Game::getInstance()->loadFromCloud();
        return;
    }
    if (cloudState_ != kSaving)
        return;

    saveData(kLastCloudSaveTimeKey, std::to_string(time.timestamp), true);
    const int code = GameRandom::nextBelow(kCloudCodeRange);
    cloudCode_ = code;
    saveData(kCloudCodeKey, std::to_string(code), true);

    const std::string json = CommonFunction::getInstance()->getSavedDataJsonString();
    rapidjson::Document document;
    // Only an object of store entries can be restored later; anything else is no backup.
    if (!engine::parseJson(document, json) || !document.IsObject()) {
        onCloudSaved(false, errorText(kErrorParseFailed));
        return;
    }
    saveDataCloud(kCloudDocumentName, json);
}

void DataManager::onTimeUpdateFailed() {
    TimeManager* manager = TimeManager::getInstance();
    if (manager->getTimeUpdateListener() == this)
        manager->setTimeUpdateListener(nullptr);
    const std::string text = errorText(kErrorConnectFailed);
    if (cloudState_ == kSaving) {
        cloudState_ = kIdle;
        onCloudSaved(false, text);
    } else if (cloudState_ == kLoading) {
        cloudState_ = kIdle;
        onCloudLoaded(false, text);
    }
}

void DataManager::onCloudData(const std::string& name, const std::string& data) {
    if (name != kCloudDocumentName)
        return;
    // A saved game that arrives while no load was asked for is not applied: restoring
    // overwrites the player's progress, so it happens only on the player's request.
    if (cloudState_ != kLoading) {
        engine::log("DataManager: saved game \"%s\" arrived with no load asked for; ignored",
                    name.c_str());
        return;
    }
    rapidjson::Document document;
    if (!engine::parseJson(document, data) || !document.IsObject()) {
        cloudLoadOutcome_ = kNoSavedData;
        return;
    }
    const auto saveTime = document.FindMember(kLastCloudSaveTimeKey);
    if (saveTime == document.MemberEnd() || !saveTime->value.IsString()) {
        cloudLoadOutcome_ = kNoSavedData;
        return;
    }
    // Every save writes its code; a document without a readable one is not a save of ours.
    const int code = documentCode(document);
    if (code < 0) {
        cloudLoadOutcome_ = kNoSavedData;
        return;
    }
    // The player asked for the save made under one code; another device's save (or another
    // save of this one) is refused, not applied.
    if (code != cloudCode_) {
        cloudLoadOutcome_ = kCodeNotMatch;
        return;
    }
    // The whole save is restored or nothing of it.
    Transaction restore(*this);
    for (const auto& member : document.GetObject()) {
        if (!member.value.IsString())
            continue;
        saveDataLocal(std::string(member.name.GetString(), member.name.GetStringLength()),
                      std::string(member.value.GetString(), member.value.GetStringLength()), false);
    }
    cloudCode_ = code;
    cloudLoadOutcome_ = kApplied;
}

void DataManager::onCloudSaved(bool success, const std::string& error) {
    cloudState_ = kIdle;
    const int code = cloudCode_;
    // The listener is looked up when the task runs, on the main thread.
    engine::MainThreadQueue::shared().post([this, success, error, code] {
        DataStorageListener* listener = getDataStorageListener();
        if (listener == nullptr)
            return;
        if (success)
            listener->onStorageSaved(true, std::to_string(code));
        else
            listener->onStorageSaved(false, error);
    });
}

void DataManager::onCloudLoaded(bool success, const std::string& error) {
    cloudState_ = kIdle;
    const int code = cloudCode_;
    const int outcome = cloudLoadOutcome_;
    engine::MainThreadQueue::shared().post([this, success, error, code, outcome] {
        DataStorageListener* listener = getDataStorageListener();
        if (listener == nullptr)
            return;
        if (!success)
            listener->onStorageLoaded(false, error);
        else if (outcome == kApplied)
            listener->onStorageLoaded(true, std::to_string(code));
        else if (outcome == kCodeNotMatch)
            listener->onStorageLoaded(false, errorText(kErrorCodeNotMatch));
        else
            listener->onStorageLoaded(false, errorText(kErrorNoSavedData));
    });
}
