#include "host/LaunchScreen.h"

#include <algorithm>
#include <memory>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transition.h"
#include "game/shell/ConsentScene.h"
#include "game/shell/SplashScene.h"

namespace launch_screen {

namespace {

// The picture's own size: its middle 640 x 960 is the design, the rest covers wider and
// taller frames.
constexpr float kPictureWidth = 800.0f;
constexpr float kPictureHeight = 1440.0f;

bool gettingReady(engine::Scene* scene) {
    return scene != nullptr && (dynamic_cast<SplashScene*>(scene) != nullptr ||
                                dynamic_cast<ConsentScene*>(scene) != nullptr);
}

void onFrame(float) {
    engine::Director& director = engine::Director::getInstance();
    engine::Scene* scene = director.getRunningScene();
    // The change to the next scene veils the blank splash, and the picture under it, before the
    // new scene clears: the picture goes when the change is over.
    if (director.getBackdrop() != nullptr && !gettingReady(scene) &&
        dynamic_cast<engine::TransitionScene*>(scene) == nullptr) {
        director.setBackdrop(nullptr);
        engine::TextureCache::getInstance().removeTextureForKey(kPicture);
    }
}

}  // namespace

void install() {
    engine::Director& director = engine::Director::getInstance();
    if (!gettingReady(director.getRunningScene())) {
        return;  // a scene of its own asked for (--scene): it is on screen at once
    }
    std::unique_ptr<engine::Sprite> picture = engine::Sprite::create(kPicture);
    if (picture == nullptr) {
        engine::log(
            "LaunchScreen: cannot load %s; the window stays plain until the game is "
            "ready",
            kPicture);
        return;
    }
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    picture->setScale(
        std::max({1.0f, visible.width / kPictureWidth, visible.height / kPictureHeight}));
    picture->setPosition(engine::Vec2(origin.x + visible.width / 2, origin.y + visible.height / 2));
    director.setBackdrop(std::move(picture));
    // The listener outlives the picture (the director's list is not changed from inside a
    // frame listener); it does nothing once the picture is gone.
    director.addFrameListener(onFrame);
}

}  // namespace launch_screen
