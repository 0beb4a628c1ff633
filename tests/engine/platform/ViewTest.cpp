/*
 * Checks how View maps a frame in pixels onto a 640 by 960 design area, and how Device turns
 * language tags into the codes the game uses. The View tests set the frame size first and then the
 * design resolution, and read sizes, safe area and conversions from the result. The Device tests
 * work on static settings, where one call's result depends on the calls before it, so their order
 * matters.
 */
#include <cmath>

#include "engine/platform/Device.h"
#include "engine/platform/View.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

// The frame is in pixels, the visible area in design units.
struct FrameCase {
    const char* name;
    Size frame;
    ResolutionPolicy policy;
    Size visible;
};

class ViewMetricsTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ViewMetricsTest, PolicyAndVisibleArea) {
    const FrameCase& c = GetParam();
    View view;
    view.setFrameSize(c.frame.width, c.frame.height);
    // The side that needs the smaller scale is fixed and the other shows more than the design. For
    // 1080x1920 the scales are 1.6875 and 2, so the width stays 640 and the height is 1920 /
    // 1.6875 = 1138. For 1536x2048 they are 2.4 and 2.13, so the height stays 960 and the width is
    // 720.
    ResolutionPolicy policy = View::choosePolicy(c.frame, Size(640, 960));
    EXPECT_EQ(policy, c.policy) << c.name;
    view.setDesignResolutionSize(640, 960, policy);
    EXPECT_EQ(view.getVisibleOrigin(), Vec2::ZERO);
    EXPECT_NEAR(view.getVisibleSize().width, c.visible.width, 1.0) << c.name;
    EXPECT_NEAR(view.getVisibleSize().height, c.visible.height, 1.0) << c.name;
    // The whole frame maps onto the visible area.
    Vec2 topRight = view.convertToDesign(Vec2(c.frame.width, 0));
    // Pixel y runs down and design y runs up, so pixel row 0 is the top of the visible area.
    EXPECT_NEAR(topRight.x, view.getVisibleSize().width, 1.0);
    EXPECT_NEAR(topRight.y, view.getVisibleSize().height, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ViewMetricsTest,
    ::testing::Values(FrameCase{"phone", {1080, 1920}, ResolutionPolicy::FIXED_WIDTH, {640, 1138}},
                      FrameCase{"tall", {1080, 2340}, ResolutionPolicy::FIXED_WIDTH, {640, 1387}},
                      FrameCase{"tablet", {1536, 2048}, ResolutionPolicy::FIXED_HEIGHT, {720, 960}},
                      FrameCase{"design", {640, 960}, ResolutionPolicy::FIXED_WIDTH, {640, 960}},
                      FrameCase{
                          "landscape", {1920, 1080}, ResolutionPolicy::FIXED_HEIGHT, {1707, 960}}));

TEST(ViewTest, SafeAreaIsTheVisibleAreaMinusTheInsets) {
    View view;
    view.setFrameSize(1080, 2340);
    view.setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
    Rect full = view.getSafeAreaRect();
    EXPECT_EQ(full.origin, Vec2::ZERO);
    EXPECT_NEAR(full.size.height, 1387, 1.0);
    // 135 px at the top and 54 at the bottom are 80 and 32 design units at 1.6875 px a unit.
    view.setSafeAreaInsets(135, 54, 0, 0);
    Rect safe = view.getSafeAreaRect();
    // The bottom inset raises the origin, because design y starts at the bottom.
    EXPECT_NEAR(safe.origin.y, 32, 0.01);
    EXPECT_NEAR(safe.getMaxY(), 1387 - 80, 1.0);
}

TEST(ViewTest, PixelsAndDesignUnitsConvertBothWays) {
    View view;
    view.setFrameSize(1280, 1920);
    view.setDesignResolutionSize(640, 960, ResolutionPolicy::FIXED_WIDTH);
    // The scale is 2, so 100 units up from the bottom is 200 pixels up, which is 1720 counted from
    // the top.
    Vec2 px = view.convertToPixel(Vec2(100, 100));
    EXPECT_NEAR(px.x, 200, 1e-3);
    EXPECT_NEAR(px.y, 1920 - 200, 1e-3);
    Vec2 back = view.convertToDesign(px);
    EXPECT_NEAR(back.x, 100, 1e-3);
    EXPECT_NEAR(back.y, 100, 1e-3);
}

TEST(DeviceTest, ChineseOfChinaSingaporeAndMalaysiaIsReportedAsSh) {
    struct Case {
        const char* language;
        const char* region;
        const char* code;
    } cases[] = {{"zh", "CN", "sh"}, {"zh", "SG", "sh"}, {"zh", "MY", "sh"},
                 {"zh", "TW", "zh"}, {"zh", "HK", "zh"}, {"zh", "", "zh"},
                 {"ja", "JP", "ja"}, {"en", "CN", "en"}, {"ZH", "cn", "sh"}};
    // The region matters only together with "zh": "en" with "CN" stays "en", an empty region
    // leaves "zh", and letter case is ignored.
    for (const Case& c : cases) {
        EXPECT_EQ(Device::languageCodeFor(c.language, c.region), c.code)
            << c.language << "-" << c.region;
    }
}

TEST(DeviceTest, HostSettingsAndBadTags) {
    ASSERT_TRUE(Device::setDeviceLanguage("zh-CN"));
    EXPECT_EQ(Device::getLanguageCode(), "sh");
    EXPECT_EQ(Device::getCountryCode(), "CN") << "the region stands in for the country";
    // A country set explicitly takes over from the region, and comes back in upper case.
    ASSERT_TRUE(Device::setCountryCode("de"));
    EXPECT_EQ(Device::getCountryCode(), "DE");
    ASSERT_TRUE(Device::setDeviceLanguage("ja_JP.UTF-8"));
    EXPECT_EQ(Device::getLanguageCode(), "ja");
    for (const char* bad : {"", "x", "japanese", "zh-CHN", "1a"}) {
        EXPECT_FALSE(Device::setDeviceLanguage(bad)) << bad;
    }
    EXPECT_EQ(Device::getLanguageCode(), "ja") << "a bad tag changes nothing";
    EXPECT_FALSE(Device::setCountryCode("DEU"));
    // The settings outlive the test, so they are reset for whatever runs next.
    Device::resetFromEnvironment();
}

}  // namespace
