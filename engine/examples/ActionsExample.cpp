// Actions on the stepped clock: a star that appears at exactly one second (fade-out over 0,
// delay, fade-in over 0) and then bobs for ever, and three balls crossing the screen with the
// same move eased in, out and in-out, so the curves can be compared side by side.
#include "engine/examples/ExampleAtlas.h"
#include "engine/examples/Examples.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Action.h"

namespace engine::examples {

namespace {

// The star's caption spells this time out as text, so change both together.
constexpr float kAppearSeconds = 1.0f;
constexpr float kBobSeconds = 0.5f;
constexpr float kCrossSeconds = 2.0f;
// Shared by all three rows, so that only the kind of easing differs between them.
constexpr float kEaseRate = 2.5f;

class ActionsExample : public ExampleScene {
public:
    ActionsExample() : ExampleScene("Actions and easing") {
        // Has to come first: both build methods create sprites by frame names that this call
        // registers.
        loadExampleAtlas();
        buildTimedStar();
        buildEasedBalls();
    }

private:
    void buildTimedStar() {
        const Vec2 o = origin();
        const Size s = visibleSize();
        auto star = Sprite::createWithSpriteFrameName("example/star.png");
        star->setScale(2.0f);
        star->setPosition(o.x + s.width - 150, o.y + 150);
        // The fade-out over 0 hides the star at once; without it the star would show during the
        // delay.
        star->runAction(Sequence::create(FadeOut::create(0), DelayTime::create(kAppearSeconds),
                                         FadeIn::create(0)));
        // A separate action rather than a step of the fade sequence, so it does not wait for the
        // delay. Up 20 and down 20 cancel out, and each round of 0.5 + 0.5 = 1 second ends at the
        // starting height.
        star->runAction(RepeatForever::create(Sequence::create(
            MoveBy::create(kBobSeconds, Vec2(0, 20)), MoveBy::create(kBobSeconds, Vec2(0, -20)))));
        addChild(std::move(star), 3, "exampleAppear");

        auto caption = makeLabel("appears at 1 s", 20, Color4B(80, 80, 80, 255));
        caption->setPosition(o.x + s.width - 150, o.y + 60);
        addChild(std::move(caption), 3, "exampleAppearCaption");
    }

    void buildEasedBalls() {
        struct Row {
            const char* name;
            const char* caption;
            // A plain function pointer is enough because the lambdas capture nothing; kEaseRate is
            // a constant at namespace scope.
            std::unique_ptr<FiniteTimeAction> (*ease)(std::unique_ptr<FiniteTimeAction>);
        };
        const Row rows[] = {
            {"exampleEaseIn", "EaseIn",
             [](std::unique_ptr<FiniteTimeAction> a) -> std::unique_ptr<FiniteTimeAction> {
                 return EaseIn::create(std::move(a), kEaseRate);
             }},
            {"exampleEaseOut", "EaseOut",
             [](std::unique_ptr<FiniteTimeAction> a) -> std::unique_ptr<FiniteTimeAction> {
                 return EaseOut::create(std::move(a), kEaseRate);
             }},
            {"exampleEaseInOut", "EaseInOut",
             [](std::unique_ptr<FiniteTimeAction> a) -> std::unique_ptr<FiniteTimeAction> {
                 return EaseInOut::create(std::move(a), kEaseRate);
             }},
        };
        const float left = origin().x + 170;
        // The path ends 80 units short of the right edge, as 170 + width - 250 = width - 80.
        const float distance = visibleSize().width - 250;
        float y = top() - 200;
        for (const Row& row : rows) {
            auto caption = makeLabel(row.caption, 22, Color4B(60, 60, 60, 255));
            // Anchored at its right edge, each caption ends 30 units before the ball's start,
            // however long its text.
            caption->setAnchorPoint(Vec2(1.0f, 0.5f));
            caption->setPosition(left - 30, y);
            addChild(std::move(caption), 1);

            auto ball = Sprite::createWithSpriteFrameName("example/blink_1.png");
            ball->setPosition(left, y);
            // Each direction needs a move of its own, since the easing takes ownership of the
            // action it wraps. The two distances cancel, so a round of 2 + 2 = 4 seconds ends at
            // the start and the ball does not drift.
            ball->runAction(RepeatForever::create(
                Sequence::create(row.ease(MoveBy::create(kCrossSeconds, Vec2(distance, 0))),
                                 row.ease(MoveBy::create(kCrossSeconds, Vec2(-distance, 0))))));
            addChild(std::move(ball), 2, row.name);
            y -= 90;
        }
    }
};

}  // namespace

std::unique_ptr<Scene> createActionsExample() {
    return std::make_unique<ActionsExample>();
}

}  // namespace engine::examples
