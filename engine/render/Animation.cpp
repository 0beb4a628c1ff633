/*
 * Builds animations from sprite frames, given directly or looked up by name in the shared frame
 * cache. Names that yield no frame are skipped, so an animation can hold fewer frames than were
 * asked for, or none.
 */
#include "engine/render/Animation.h"

#include "engine/core/Log.h"
#include "engine/render/SpriteFrameCache.h"

namespace engine {

std::shared_ptr<Animation> Animation::createWithSpriteFrames(
    std::vector<std::shared_ptr<SpriteFrame>> frames, float delayPerUnit) {
    auto animation = std::make_shared<Animation>();
    for (auto& f : frames) {
        if (f) {
            animation->frames_.push_back(std::move(f));
        }
    }
    // A negative delay becomes zero.
    animation->delayPerUnit_ = delayPerUnit > 0 ? delayPerUnit : 0.0f;
    return animation;
}

std::shared_ptr<Animation> Animation::createWithSpriteFrameNames(
    const std::vector<std::string>& names, float delayPerUnit) {
    std::vector<std::shared_ptr<SpriteFrame>> frames;
    for (const auto& name : names) {
        if (auto frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name)) {
            frames.push_back(frame);
        }
    }
    return createWithSpriteFrames(std::move(frames), delayPerUnit);
}

}  // namespace engine
