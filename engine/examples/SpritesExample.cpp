// Sprites from a plist atlas: a trimmed frame drawn where its untrimmed picture would be, a
// frame stored rotated in the atlas, the same frame flipped, a spinning sprite and a frame
// animation.
#include "engine/examples/ExampleAtlas.h"
#include "engine/examples/Examples.h"
#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Action.h"

namespace engine::examples {

namespace {

constexpr float kRowFromTop = 390;
// Distance between neighbours in a row of five centred on cx: with cx at 480 the sprites stand at
// 280, 380, 480, 580 and 680.
constexpr float kSpacing = 100;
constexpr float kSpinSeconds = 4.0f;
constexpr float kBlinkSeconds = 0.25f;

class SpritesExample : public ExampleScene {
public:
    SpritesExample() : ExampleScene("Sprites and atlases") {
        // The sprites below are created by frame name, so the frames have to be in the cache
        // first.
        loadExampleAtlas();
        const float cx = centerX();
        const float y = top() - kRowFromTop;

        auto apple = Sprite::createWithSpriteFrameName("example/apple.png");
        apple->setPosition(cx - 2 * kSpacing, y);
        addChild(std::move(apple), 1, "exampleApple");

        auto leaf = Sprite::createWithSpriteFrameName("example/leaf.png");
        leaf->setPosition(cx - kSpacing, y);
        leaf->setScale(1.5f);
        addChild(std::move(leaf), 1, "exampleLeaf");

        // A second sprite from the same frame as the leaf beside it; the flip is set on this
        // sprite, and the other keeps its direction.
        auto flipped = Sprite::createWithSpriteFrameName("example/leaf.png");
        flipped->setPosition(cx, y);
        flipped->setScale(1.5f);
        flipped->setFlippedX(true);
        addChild(std::move(flipped), 1, "exampleLeafFlipped");

        auto spinning = Sprite::createWithSpriteFrameName("example/star.png");
        spinning->setPosition(cx + kSpacing, y);
        // RotateBy turns relative to the current angle. A full 360 degrees ends where it began, so
        // the repeats join without a jump.
        spinning->runAction(RepeatForever::create(RotateBy::create(kSpinSeconds, 360.0f)));
        addChild(std::move(spinning), 1, "exampleSpinningStar");

        // Starts on the animation's first frame, so the sprite already shows a fitting picture
        // before the action takes over.
        auto blink = Sprite::createWithSpriteFrameName("example/blink_1.png");
        blink->setPosition(cx + 2 * kSpacing, y);
        blink->runAction(
            RepeatForever::create(Animate::create(Animation::createWithSpriteFrameNames(
                {"example/blink_1.png", "example/blink_2.png"}, kBlinkSeconds))));
        addChild(std::move(blink), 1, "exampleBlink");

        // The words follow the sprites from left to right, so a change in their order belongs here
        // too.
        auto caption = makeLabel("trimmed · rotated · flipped · spinning · animated", 20,
                                 Color4B(80, 80, 80, 255));
        caption->setPosition(cx, y - 70);
        addChild(std::move(caption), 1, "exampleSpritesCaption");
    }
};

}  // namespace

std::unique_ptr<Scene> createSpritesExample() {
    return std::make_unique<SpritesExample>();
}

}  // namespace engine::examples
