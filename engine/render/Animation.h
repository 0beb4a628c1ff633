#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

struct SpriteFrame;

// Frames shown one after another, each for `delayPerUnit` seconds; played by Animate.
class Animation {
public:
    static std::shared_ptr<Animation> createWithSpriteFrames(
        std::vector<std::shared_ptr<SpriteFrame>> frames, float delayPerUnit);
    // Frames by name from the sprite frame cache; missing names are skipped (logged).
    static std::shared_ptr<Animation> createWithSpriteFrameNames(
        const std::vector<std::string>& names, float delayPerUnit);

    const std::vector<std::shared_ptr<SpriteFrame>>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delayPerUnit_; }
    float getDuration() const { return delayPerUnit_ * static_cast<float>(frames_.size()); }
    // Puts the first frame back when the animation stops.
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }

private:
    std::vector<std::shared_ptr<SpriteFrame>> frames_;
    float delayPerUnit_ = 0.1f;
    bool restoreOriginalFrame_ = false;
};

}  // namespace engine
