/*
 * Polls DataManager every frame for unsaved data, retries the save at intervals and keeps the
 * director's notification node in step with the result. update decides whether data is still
 * unsaved, and show turns that into a band that is made, reused or hidden. The retry clock
 * sinceRetry is shared by install, which resets it, and update, which advances it.
 */
#include "game/shell/SaveNotice.h"

#include <memory>

#include "engine/platform/View.h"
#include "engine/render/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "game/foundation/DataManager.h"
#include "game/foundation/LocaleManager.h"
#include "game/shell/Game.h"

namespace {

constexpr const char* kScheduleKey = "saveNotice";
constexpr float kFontSize = 20;
constexpr float kMargin = 10;
constexpr float kTextWidth = 560;
constexpr engine::Color4B kBand{40, 30, 30, 220};

// Seconds since the last retry; the target of the scheduled check.
float sinceRetry = 0.0f;

// A band across the bottom of the usable area with the text, in the language now played:
// below every scene's buttons, where it hides nothing the player needs.
std::unique_ptr<engine::Node> makeNotice(int language) {
    engine::Director& director = engine::Director::getInstance();
    engine::Vec2 origin = director.getVisibleOrigin();
    engine::Size visible = director.getVisibleSize();
    // With a view at hand, its safe area replaces the director's visible area, for the band's
    // width as well as its position.
    if (const engine::View* view = director.getView()) {
        const engine::Rect safe = view->getSafeAreaRect();
        origin = safe.origin;
        visible = safe.size;
    }
    auto text = engine::Label::createWithTTF(
        LocalizedString(SaveNotice::kTextKey), Game::getInstance()->fontFile, kFontSize,
        engine::Size(kTextWidth, 0), engine::TextHAlignment::CENTER);
    text->setName("saveNoticeText");
    text->setTextColor(engine::Color4B::WHITE);
    // The band is sized after the wrapped text, with a margin above and below: text 48 high gives
    // a band of 68.
    const float height = text->getContentSize().height + 2 * kMargin;
    auto band = engine::LayerColor::create(kBand, visible.width, height);
    band->setName(SaveNotice::kNodeName);
    // The tag records the language of the text; show compares it to know when the band is out of
    // date.
    band->setTag(language);
    band->setPosition(origin);
    text->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    text->setPosition(engine::Vec2(visible.width / 2, height / 2));
    band->addChild(std::move(text));
    return band;
}

void show(bool unsaved) {
    engine::Director& director = engine::Director::getInstance();
    engine::Node* notice = director.getNotificationNode();
    if (!unsaved) {
        if (notice != nullptr && notice->isVisible()) {
            notice->setVisible(false);
        }
        return;
    }
    const int language = LocaleManager::getInstance()->getLanguage();
    // A missing node, one with another name or one in another language is replaced by a new band;
    // otherwise the existing band is reused, so the label is not laid out again each frame.
    if (notice == nullptr || notice->getName() != SaveNotice::kNodeName ||
        notice->getTag() != language) {
        director.setNotificationNode(makeNotice(language));
        return;
    }
    if (!notice->isVisible()) {
        notice->setVisible(true);
    }
}

}  // namespace

void SaveNotice::install() {
    sinceRetry = 0.0f;
    engine::Director::getInstance().getScheduler()->schedule(update, &sinceRetry, 0.0f, false,
                                                             kScheduleKey);
}

void SaveNotice::uninstall() {
    // The key and the target address must be the same pair that install passed, since together
    // they identify the entry.
    engine::Director::getInstance().getScheduler()->unschedule(kScheduleKey, &sinceRetry);
}

void SaveNotice::update(float dt) {
    DataManager* data = DataManager::getInstance();
    bool unsaved = data->hasUnsavedData();
    if (unsaved) {
        sinceRetry += dt;
        // At 60 frames a second a retry falls due after about 120 frames. The band does not wait
        // for it: show runs in the first frame that finds unsaved data.
        if (sinceRetry >= kRetrySeconds) {
            sinceRetry = 0.0f;
            // A retry that works hides the band in this same frame.
            unsaved = !data->retrySaving();
        }
    } else {
        // A later failure thus starts with a full interval before its first retry.
        sinceRetry = 0.0f;
    }
    show(unsaved);
}

bool SaveNotice::isShowing() {
    const engine::Node* notice = engine::Director::getInstance().getNotificationNode();
    return notice != nullptr && notice->getName() == kNodeName && notice->isVisible();
}
