/*
 * Draws a small texture atlas in code, hands it to the sprite frame cache and builds one scene
 * that shows labels, sprites, actions, a button, a menu, a scroll view and a key listener
 * together. The atlas has to be in the cache before the scene makes its sprites, because they are
 * looked up by frame name. The constructor places everything once; after that, actions and
 * callbacks change it. Taps from the button and the menu meet in one counter label, which the back
 * key and the timed star also write to.
 */
#include "host/FrameworkDemo.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Animation.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/SceneRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

constexpr const char* kFont = "fonts/JK_Gothic_M.ttf";
constexpr const char* kChineseFont = "fonts/GenYoGothicTW-Medium.ttf";
constexpr float kAppearSeconds = 1.0f;
constexpr int kScrollRows = 12;

// --- The atlas, drawn in code -----------------------------------------------------------------

struct Rgba {
    uint8_t r, g, b, a;
};

// Fills the pixels of a region whose coverage test says so, 4x4 samples a pixel.
template <class Inside>
void paint(Image& image, int x0, int y0, int w, int h, Rgba c, Inside inside) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel both ways, in
                    // coordinates of the region, so a shape test need not know where its region
                    // lies.
                    hits += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f) ? 1 : 0;
                }
            }
            if (hits == 0) {
                continue;
            }
            uint32_t old = image.getPixel(x0 + x, y0 + y);
            // Coverage scales the alpha: an opaque colour with 8 of 16 samples inside gives a =
            // 0.5. Over a pixel of all zeros, a red of 214 is then stored as 107 with alpha 127,
            // so edge colours are already multiplied by their alpha.
            float a = c.a / 255.0f * hits / 16.0f;
            auto mix = [&](int shift, uint8_t v) {
                float o = static_cast<float>((old >> shift) & 0xFF);
                return static_cast<uint8_t>(o * (1 - a) + v * a);
            };
            uint8_t oa = static_cast<uint8_t>(old & 0xFF);
            image.setPixel(x0 + x, y0 + y, mix(24, c.r), mix(16, c.g), mix(8, c.b),
                           static_cast<uint8_t>(std::min(255.0f, oa + a * (255 - oa))));
        }
    }
}

// A five-pointed star around (cx, cy): the allowed radius changes linearly with the angle, from
// outer at a point to inner halfway between two points.
bool inStar(float x, float y, float cx, float cy, float outer, float inner) {
    float angle = std::atan2(y - cy, x - cx);
    float r = std::hypot(x - cx, y - cy);
    // Adding 2.5 pi keeps the angle positive, so fmod cannot return a negative remainder, and aims
    // one point at smaller y. In that direction atan2 gives -90 degrees; plus 450 that is 360, a
    // multiple of the 72-degree sector, so t comes out at about 1.
    float sector = std::fmod(angle + 3.14159265f * 2.5f, 2.0f * 3.14159265f / 5.0f);
    float t = std::abs(sector / (2.0f * 3.14159265f / 5.0f) - 0.5f) * 2.0f;
    return r <= inner + (outer - inner) * t;
}

// A 40 x 24 leaf picture, pixel (px, py) from its top-left.
bool inLeaf(float px, float py) {
    // An ellipse with half axes 19 and 10 whose y term grows to the right, so the leaf is blunt on
    // the left and narrower on the right. At nx = 0.5 ny may reach about 0.79, at nx = -0.5 about
    // 0.97.
    float nx = (px - 20.0f) / 19.0f, ny = (py - 12.0f) / 10.0f;
    return nx * nx + ny * ny * (1.0f + nx * 0.4f) <= 1.0f;
}

// Writes one frame of the plist. w and h are the size of the upright picture even when rotated is
// true: the leaf is entered as 40 x 24 though it fills 24 x 40 in the atlas.
std::string frameEntry(const std::string& name, int x, int y, int w, int h, bool rotated,
                       float offX, float offY, int srcW, int srcH) {
    auto pair = [](float a, float b) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "{%g,%g}", a, b);
        return std::string(buf);
    };
    std::string s = "<key>" + name + "</key><dict>";
    s += "<key>frame</key><string>{" + pair(x, y) + "," + pair(w, h) + "}</string>";
    s += "<key>offset</key><string>" + pair(offX, offY) + "</string>";
    s += std::string("<key>rotated</key>") + (rotated ? "<true/>" : "<false/>");
    s += "<key>sourceColorRect</key><string>{" + pair(0, 0) + "," + pair(w, h) + "}</string>";
    s += "<key>sourceSize</key><string>" + pair(srcW, srcH) + "</string></dict>";
    return s;
}

}  // namespace

void loadFrameworkDemoAtlas() {
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    // One frame stands for the whole atlas, since all of them are added in the single call at the
    // end. Later scenes use the frames already there.
    if (cache.hasSpriteFrame("demo/apple.png")) {
        return;
    }
    Image image(256, 256);
    // apple: a trimmed 56 x 60 region of a 64 x 64 picture, lowered by 2.
    paint(image, 0, 0, 56, 60, {214, 40, 40, 255},
          [](float x, float y) { return std::hypot(x - 28.0f, y - 34.0f) <= 26.0f; });
    paint(image, 0, 0, 56, 60, {70, 150, 40, 255}, [](float x, float y) {
        return std::hypot((x - 36.0f) / 9.0f, (y - 8.0f) / 4.5f) <= 1.0f;
    });
    // leaf: 40 x 24, stored turned 90 degrees clockwise in a 24 x 40 region at (64, 0).
    paint(image, 64, 0, 24, 40, {60, 160, 60, 255},
          [](float x, float y) { return inLeaf(y, 23.999f - x); });
    // star: 48 x 48 at (96, 0).
    paint(image, 96, 0, 48, 48, {250, 200, 20, 255},
          [](float x, float y) { return inStar(x, y, 24.0f, 25.0f, 23.0f, 10.0f); });
    // two blink frames: 32 x 32 at (144, 0) and (176, 0).
    paint(image, 144, 0, 32, 32, {60, 90, 200, 255},
          [](float x, float y) { return std::hypot(x - 16.0f, y - 16.0f) <= 15.0f; });
    paint(image, 176, 0, 32, 32, {200, 90, 200, 255},
          [](float x, float y) { return std::hypot(x - 16.0f, y - 16.0f) <= 9.0f; });
    // buttons: 200 x 64 rounded rectangles at (0, 64) and (0, 128).
    auto rounded = [](float x, float y) {
        // Distance to the inner rectangle, 12 to 188 across and 12 to 52 down; inside it both are
        // 0. Near a corner, (4, 4) gives 64 + 64 = 128 and is kept, while (2, 2) gives 100 + 100 =
        // 200, over 144, and is left out.
        float dx = std::max({12.0f - x, 0.0f, x - 188.0f});
        float dy = std::max({12.0f - y, 0.0f, y - 52.0f});
        return dx * dx + dy * dy <= 144.0f;
    };
    paint(image, 0, 64, 200, 64, {235, 130, 40, 255}, rounded);
    paint(image, 0, 128, 200, 64, {170, 80, 20, 255}, rounded);

    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key>"
        "<dict>";
    // These rectangles repeat the numbers of the paint calls above and must be changed with them.
    // Offsets count y upwards, so -2 is the lowering of the apple.
    plist += frameEntry("demo/apple.png", 0, 0, 56, 60, false, 0, -2, 64, 64);
    // The turned region was filled by reading the leaf at (y, 23.999 - x): its top-left sample
    // (0.125, 0.125) comes from (0.125, 23.874), the leaf's bottom-left, which a clockwise quarter
    // turn puts there. The true here lets the sprite be drawn upright again.
    plist += frameEntry("demo/leaf.png", 64, 0, 40, 24, true, 0, 0, 40, 24);
    plist += frameEntry("demo/star.png", 96, 0, 48, 48, false, 0, 0, 48, 48);
    plist += frameEntry("demo/blink_1.png", 144, 0, 32, 32, false, 0, 0, 32, 32);
    plist += frameEntry("demo/blink_2.png", 176, 0, 32, 32, false, 0, 0, 32, 32);
    plist += frameEntry("demo/button_off.png", 0, 64, 200, 64, false, 0, 0, 200, 64);
    plist += frameEntry("demo/button_on.png", 0, 128, 200, 64, false, 0, 0, 200, 64);
    plist +=
        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict>"
        "</plist>";
    auto texture = std::make_shared<Texture>(std::move(image), "demo-atlas");
    cache.addSpriteFramesWithContent(plist, texture, "framework-demo");
}

namespace {

std::unique_ptr<Label> label(const std::string& text, const char* font, float size,
                             const Color4B& color) {
    auto l = Label::createWithTTF(text, font, size);
    l->setTextColor(color);
    return l;
}

class FrameworkDemoScene : public Scene {
public:
    FrameworkDemoScene() {
        loadFrameworkDemoAtlas();
        Vec2 o = Director::getInstance().getVisibleOrigin();
        Size s = Director::getInstance().getVisibleSize();
        const float cx = o.x + s.width / 2;
        const float top = o.y + s.height;

        // Adding the origin twice covers the margins on both sides of the visible area, and -10
        // puts the layer behind the other children, whose order is 0 or more.
        addChild(
            LayerColor::create(Color4B(250, 240, 220, 255), s.width + o.x * 2, s.height + o.y * 2),
            -10);

        auto title = label("One More Bite: framework demo", kFont, 34, Color4B::BLACK);
        title->setPosition(cx, top - 50);
        addChild(std::move(title), 0, "demoTitle");

        auto japanese = label("今日のごはん：おにぎり", kFont, 32, Color4B(40, 40, 40, 255));
        japanese->setPosition(cx, top - 110);
        addChild(std::move(japanese), 0, "demoJapanese");

        auto chinese = label("今天吃什么？再吃一口！", kChineseFont, 32, Color4B(120, 30, 30, 255));
        chinese->setPosition(cx, top - 160);
        addChild(std::move(chinese), 0, "demoChinese");

        auto emoji = label("🍙 🍣 🍜", kFont, 48, Color4B::BLACK);
        emoji->setPosition(cx, top - 225);
        addChild(std::move(emoji), 0, "demoEmoji");

        // A wrapped, centred paragraph with two letters coloured on their own.
        auto wrapped = Label::createWithTTF(
            "Lines wrap inside the text area; 日本語は どこでも 折り返します。", kFont, 22,
            Size(560, 0), TextHAlignment::CENTER);
        wrapped->setTextColor(Color4B(60, 60, 60, 255));
        wrapped->setPosition(cx, top - 295);
        if (Sprite* letter = wrapped->getLetter(0)) {
            letter->setColor(Color3B::RED);
        }
        addChild(std::move(wrapped), 0, "demoWrapped");

        buildSprites(cx, top - 390);
        buildButtonAndMenu(cx, top - 510);
        buildScrollView(o);
        buildTimedSequence(o, s);

        auto keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this](KeyCode key) {
            if (key == KeyCode::BACK && counter_ != nullptr) {
                counter_->setString("back key");
            }
        };
        Director::getInstance().getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            std::move(keys), this);
    }

private:
    void buildSprites(float cx, float y) {
        auto apple = Sprite::createWithSpriteFrameName("demo/apple.png");
        apple->setPosition(cx - 200, y);
        addChild(std::move(apple), 1, "demoApple");

        auto leaf = Sprite::createWithSpriteFrameName("demo/leaf.png");
        leaf->setPosition(cx - 100, y);
        leaf->setScale(1.5f);
        addChild(std::move(leaf), 1, "demoLeaf");

        auto flipped = Sprite::createWithSpriteFrameName("demo/leaf.png");
        flipped->setPosition(cx, y);
        flipped->setScale(1.5f);
        flipped->setFlippedX(true);
        addChild(std::move(flipped), 1, "demoLeafFlipped");

        auto spinning = Sprite::createWithSpriteFrameName("demo/star.png");
        spinning->setPosition(cx + 100, y);
        spinning->runAction(RepeatForever::create(RotateBy::create(4.0f, 360.0f)));
        addChild(std::move(spinning), 1, "demoSpinningStar");

        auto blink = Sprite::createWithSpriteFrameName("demo/blink_1.png");
        blink->setPosition(cx + 200, y);
        blink->runAction(
            RepeatForever::create(Animate::create(Animation::createWithSpriteFrameNames(
                {"demo/blink_1.png", "demo/blink_2.png"}, 0.25f))));
        addChild(std::move(blink), 1, "demoBlink");
    }

    void buildButtonAndMenu(float cx, float y) {
        auto button = ui::Button::create("demo/button_off.png", "demo/button_on.png", "",
                                         ui::TextureResType::PLIST);
        button->setTitleFontName(kFont);
        button->setTitleFontSize(26);
        button->setTitleText("ボタン / Button");
        button->setPressedActionEnabled(true);
        button->setPosition(Vec2(cx - 120, y));
        button->addClickEventListener([this](Node*) { countTap("button"); });
        addChild(std::move(button), 5, "demoButton");

        auto counter = label("taps: 0", kFont, 26, Color4B(20, 20, 120, 255));
        counter->setPosition(cx - 120, y - 60);
        // addChild takes ownership and hands back the plain pointer kept here. The label has to
        // start as exactly "taps: 0", because buildTimedSequence compares against that text.
        counter_ = addChild(std::move(counter), 5, "demoCounter");

        auto appleItem = MenuItemSprite::create(Sprite::createWithSpriteFrameName("demo/apple.png"),
                                                Sprite::createWithSpriteFrameName("demo/star.png"),
                                                [this](Node*) { countTap("menu apple"); });
        appleItem->setPosition(cx + 130, y);
        appleItem->setName("demoMenuApple");
        auto textItem =
            MenuItemLabel::create(label("メニュー", kFont, 28, Color4B(20, 100, 20, 255)),
                                  [this](Node*) { countTap("menu label"); });
        textItem->setPosition(cx + 230, y);
        textItem->setName("demoMenuLabel");
        auto menu = Menu::create(std::move(appleItem), std::move(textItem));
        menu->setPosition(Vec2::ZERO);
        addChild(std::move(menu), 5, "demoMenu");
    }

    void buildScrollView(const Vec2& o) {
        auto scroll = ui::ScrollView::create();
        scroll->setContentSize(Size(300, 230));
        scroll->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        scroll->setPosition(Vec2(o.x + 20, o.y + 30));
        scroll->setBounceEnabled(true);
        scroll->setScrollBarEnabled(false);
        scroll->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
        scroll->setBackGroundColor(Color3B(255, 255, 255));
        const float rowHeight = 46;
        // 12 rows of 46 make 552 against a view 230 high, so five rows fit at once and 322 units
        // are left to scroll.
        Size inner(300, rowHeight * kScrollRows);
        scroll->setInnerContainerSize(inner);
        auto box = ui::VBox::create(inner);
        for (int i = 1; i <= kScrollRows; ++i) {
            // A row is 40 high and its margins add 3 above and 3 below, which makes up the 46.
            // Changing one of these alone would stop the rows from filling the inner size exactly.
            auto row = ui::HBox::create(Size(280, rowHeight - 6));
            row->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
            row->setBackGroundColor(i % 2 ? Color3B(255, 228, 190) : Color3B(230, 240, 255));
            ui::LinearLayoutParameter p;
            p.setGravity(ui::LinearGravity::CENTER_HORIZONTAL);
            p.setMargin(ui::Margin(0, 3, 0, 3));
            row->setLayoutParameter(p);
            auto text = ui::Text::create("行 " + std::to_string(i) + " / row " + std::to_string(i),
                                         kFont, 22);
            text->setTextColor(Color4B::BLACK);
            ui::LinearLayoutParameter tp;
            tp.setGravity(ui::LinearGravity::CENTER_VERTICAL);
            tp.setMargin(ui::Margin(12, 0, 0, 0));
            text->setLayoutParameter(tp);
            row->addChild(std::move(text));
            box->addChild(std::move(row));
        }
        scroll->addChild(std::move(box));
        scroll->addEventListener([this](Node* sender, ui::ScrollView::EventType type) {
            // The listener is added before the label below exists, so a move reported during the
            // build has to be passed over.
            if (type == ui::ScrollView::EventType::CONTAINER_MOVED && scrollInfo_ != nullptr) {
                auto* view = static_cast<ui::ScrollView*>(sender);
                scrollInfo_->setString(
                    "scroll " +
                    std::to_string(static_cast<int>(view->getScrolledPercentVertical())) + "%");
            }
        });
        addChild(std::move(scroll), 2, "demoScroll");

        auto info = label("scroll 0%", kFont, 20, Color4B(80, 80, 80, 255));
        info->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
        info->setPosition(o.x + 20, o.y + 265);
        scrollInfo_ = addChild(std::move(info), 2, "demoScrollInfo");
    }

    // A star that appears at exactly one second and then bobs.
    void buildTimedSequence(const Vec2& o, const Size& s) {
        auto star = Sprite::createWithSpriteFrameName("demo/star.png");
        star->setScale(2.0f);
        star->setPosition(o.x + s.width - 150, o.y + 150);
        // The zero-length fades act as switches: hidden at the start, shown after the delay. The
        // note is written only while the counter is untouched, so a tap within the first second
        // keeps its "taps: 1 (button)".
        star->runAction(Sequence::create(FadeOut::create(0), DelayTime::create(kAppearSeconds),
                                         FadeIn::create(0), CallFunc::create([this] {
                                             if (counter_ != nullptr &&
                                                 counter_->getString() == "taps: 0") {
                                                 counter_->setString("taps: 0 (star is up)");
                                             }
                                         })));
        // This runs beside the sequence above, so the bob starts while the star is still
        // invisible. Up 20 and down 20 take one second and cancel out, so the star appears near
        // its starting height and does not drift.
        star->runAction(RepeatForever::create(Sequence::create(
            MoveBy::create(0.5f, Vec2(0, 20)), MoveBy::create(0.5f, Vec2(0, -20)))));
        addChild(std::move(star), 3, "demoAppear");

        // The caption is fixed text and has to be changed along with kAppearSeconds.
        auto caption = label("appears at 1 s", kFont, 20, Color4B(80, 80, 80, 255));
        caption->setPosition(o.x + s.width - 150, o.y + 60);
        addChild(std::move(caption), 3, "demoAppearCaption");
    }

    // Shared by the button and both menu items, so the number is a total and the name is the last
    // source: the apple item after one button tap gives "taps: 2 (menu apple)".
    void countTap(const std::string& what) {
        ++taps_;
        if (counter_ != nullptr) {
            counter_->setString("taps: " + std::to_string(taps_) + " (" + what + ")");
        }
        log("framework-demo: %s tapped", what.c_str());
    }

    // Borrowed pointers to labels the scene owns as children, null until the builder that makes
    // each one has added it; the callbacks check for that.
    Label* counter_ = nullptr;
    Label* scrollInfo_ = nullptr;
    int taps_ = 0;
};

}  // namespace

std::unique_ptr<Scene> createFrameworkDemoScene() {
    return std::make_unique<FrameworkDemoScene>();
}

void registerFrameworkDemo() {
    // Stores a function and not a scene, so registering draws no atlas. Each call to the function
    // builds a new scene with its tap count at zero.
    SceneRegistry::getInstance().registerScene("framework-demo",
                                               [] { return createFrameworkDemoScene(); });
}
