#include "game/shell/VELDA.h"

#include <rapidjson/document.h>

#include "GameSettings.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/store/UserStore.h"
#include "game/foundation/DataEncryptor.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/platform/CommonFunction.h"

namespace {

constexpr char kUserIdKey[] = "device_id";
constexpr char kRequestTag[] = "VELDA";
constexpr char kLoginPath[] = "/velda/post/post_android.php";
constexpr char kUserIdMember[] = "USERID";
constexpr long kStatusOk = 200;
// The answer is a few bytes of JSON; anything this large is not an answer of the service.
constexpr size_t kMaxAnswerBytes = 64 * 1024;

}  // namespace

VELDA* VELDA::getInstance() {
    // Never destroyed: an answer may still be on its way when the process ends.
    static std::shared_ptr<VELDA>* instance = new std::shared_ptr<VELDA>(
        create(DataManager::getInstance(), &engine::UserStore::shared()));
    return instance->get();
}

std::shared_ptr<VELDA> VELDA::create(DataManager* data, engine::UserStore* store) {
    return std::make_shared<VELDA>(data, store);
}

VELDA::VELDA(DataManager* data, engine::UserStore* store)
    : data_(data),
      store_(store),
      serviceAddress_(serviceAddressFor(OMB_USER_SERVICE_HOST)),
      credential_(OMB_USER_SERVICE_CREDENTIAL) {}

std::string VELDA::serviceAddressFor(const std::string& host) {
    return host.empty() ? std::string() : "https://" + host;
}

std::string VELDA::urlEncode(const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

bool VELDA::hasLegacyIntegerEntry() {
    // Earlier versions kept the id as the store's integer entry under the same key. The store
    // converts between types on read (the integer 12 reads as the text "12"), so only the
    // entry's own type tells the two forms apart; the dump carries it as the JSON type.
    if (!store_->hasKey(kUserIdKey))
        return false;
    rapidjson::Document dump;
    if (!engine::parseJson(dump, store_->dumpJson()) || !dump.IsObject())
        return false;
    const auto member = dump.FindMember(kUserIdKey);
    return member != dump.MemberEnd() && member->value.IsNumber();
}

long long VELDA::loadUserId() {
    const bool legacyEntry = hasLegacyIntegerEntry();
    const long long id = data_->loadData(kUserIdKey, 0LL, false);
    if (id != -1 && !legacyEntry)
        return id;
    // Unreadable, or still in the old form: move the old entry over once.
    const long long legacy = legacyEntry ? store_->getIntegerForKey(kUserIdKey, 0) : 0;
    if (legacy == 0)
        return 0;
    DataManager::Transaction move(*data_);
    store_->deleteValueForKey(kUserIdKey);
    data_->saveData(kUserIdKey, legacy, false);
    return legacy;
}

std::string VELDA::buildRequestBody(long long userId) {
    CommonFunction* java = CommonFunction::getInstance();
    const bool japanese = LocaleManager::getDeviceLanguage() == LocaleManager::kJapanese;
    std::string body =
        "pn=" + urlEncode(java->getPackageName()) + "&pv=" + urlEncode(java->getPackageVersion()) +
        "&ov=" + urlEncode(java->getOSVersion()) + "&lang=" + (japanese ? "ja" : "en") +
        "&model=" + urlEncode(java->getModelName()) + "&json=1&fa=" + urlEncode(java->getADID());
    if (userId > 0)
        body += "&id=" + std::to_string(userId);
    return body;
}

void VELDA::logIn() {
    if (inFlight_)
        return;
    if (serviceAddress_.empty()) {
        engine::logVerbose("VELDA: no user service configured; device login skipped");
        return;
    }
    inFlight_ = true;

    engine::HttpRequest request;
    request.setRequestType(engine::HttpRequest::Type::POST);
    request.setUrl(serviceAddress_ + kLoginPath);
    request.setTag(kRequestTag);
    request.addHeader("Content-Type: application/x-www-form-urlencoded");
    if (!credential_.empty())
        request.addHeader("Authorization: Basic " + DataEncryptor::base64Encode(credential_));
    request.setRequestData(buildRequestBody(loadUserId()));
    std::shared_ptr<VELDA> self = shared_from_this();
    request.setResponseCallback(
        [self](const engine::HttpResponse& response) { self->onHttpRequestCompleted(&response); });
    engine::HttpClient::getInstance()->send(std::move(request));
}

void VELDA::onHttpRequestCompleted(const engine::HttpResponse* response) {
    inFlight_ = false;
    if (response == nullptr || !response->isSucceed() || done_ ||
        response->getResponseCode() != kStatusOk) {
        return;
    }
    const std::string& body = response->getResponseData();
    if (body.size() > kMaxAnswerBytes)
        return;
    rapidjson::Document answer;
    if (!engine::parseJson(answer, body) || !answer.IsObject())
        return;
    const auto member = answer.FindMember(kUserIdMember);
    // Only a positive whole number is a user id; any other value is not stored.
    if (member != answer.MemberEnd() && member->value.IsInt64() && member->value.GetInt64() > 0)
        data_->saveData(kUserIdKey, static_cast<long long>(member->value.GetInt64()), false);
    done_ = true;
}
