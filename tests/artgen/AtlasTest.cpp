#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/artgen/Atlas.h"

using namespace artgen;

namespace {

// A picture with a transparent border of `border` pixels around a pattern that makes every
// pixel different, so a frame cut from the wrong place or turned the wrong way shows.
Image patterned(int w, int h, int border) {
    Image img(w, h);
    for (int y = border; y < h - border; ++y) {
        for (int x = border; x < w - border; ++x) {
            float* p = img.at(x, y);
            p[0] = (x * 7 % 256) / 255.0f;
            p[1] = (y * 13 % 256) / 255.0f;
            p[2] = ((x + y) % 2) ? 1.0f : 0.0f;
            p[3] = 1;
        }
    }
    return img;
}

}  // namespace

// Frames go into the page trimmed (and a tall one turned) and come back out pixel for pixel,
// through the plist text the engine reads.
TEST(Atlas, FramesRoundTripThroughThePlist) {
    std::vector<Image> images = {patterned(40, 30, 5), patterned(10, 300, 0), patterned(16, 16, 8),
                                 patterned(64, 48, 3), patterned(300, 10, 0)};
    std::vector<PackInput> inputs;
    for (size_t i = 0; i < images.size(); ++i) {
        PackInput in;
        in.image = &images[i];
        in.names = {"pic" + std::to_string(i) + ".png"};
        if (i == 0)
            in.names.push_back("zh/pic0.png");
        inputs.push_back(in);
    }
    inputs[3].trim = false;
    AtlasPage page;
    std::string error;
    ASSERT_TRUE(packAtlas(inputs, page, error)) << error;

    auto dir = std::filesystem::temp_directory_path() / "artgen_atlas_test";
    std::filesystem::create_directories(dir);
    std::string plist = (dir / "T.plist").string();
    std::ofstream(plist) << plistText(page, "T.png");
    ASSERT_TRUE(
        writePng((dir / "T.png").string(), page.rgba.data(), page.width, page.height, error));

    std::vector<Frame> frames;
    std::string tex;
    int pw = 0, ph = 0;
    ASSERT_TRUE(readPlist(plist, frames, tex, pw, ph, error)) << error;
    EXPECT_EQ(tex, "T.png");
    EXPECT_EQ(pw, page.width);
    EXPECT_EQ(ph, page.height);
    ASSERT_EQ(frames.size(), 6u);  // five pictures and one alias

    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(readPng((dir / "T.png").string(), pixels, w, h, error)) << error;
    bool anyRotated = false;
    for (const auto& f : frames) {
        int idx = f.names[0] == "zh/pic0.png" ? 0 : f.names[0][3] - '0';
        const Image& src = images[idx];
        EXPECT_EQ(f.sourceW, src.width) << f.names[0];
        EXPECT_EQ(f.sourceH, src.height) << f.names[0];
        int sw = f.rotated ? f.h : f.w, sh = f.rotated ? f.w : f.h;
        EXPECT_GE(f.x, 0);
        EXPECT_GE(f.y, 0);
        EXPECT_LE(f.x + sw, pw) << f.names[0] << " leaves its page";
        EXPECT_LE(f.y + sh, ph) << f.names[0] << " leaves its page";
        anyRotated = anyRotated || f.rotated;
        EXPECT_EQ(extractFrame(pixels.data(), w, h, f), src.toRgba8()) << f.names[0];
    }
    EXPECT_TRUE(anyRotated) << "the 10x300 picture packs better turned beside the 300x10 one";

    // Trimming: the 5-pixel border is gone and the offset says where the rest sat.
    std::string text = plistText(page, "T.png");
    auto at = text.find("<key>pic0.png</key>");
    ASSERT_NE(at, std::string::npos);
    std::string entry = text.substr(at, text.find("</dict>", at) - at);
    EXPECT_NE(entry.find("<string>{0,0}</string>"), std::string::npos) << entry;
    EXPECT_NE(entry.find("{{5,5},{30,20}}"), std::string::npos) << entry;
    EXPECT_NE(entry.find("<key>sourceSize</key>\n\t\t\t<string>{40,30}</string>"),
              std::string::npos)
        << entry;
    std::filesystem::remove_all(dir);
}

TEST(Atlas, TransparentAndOversizedPictures) {
    Image empty(16, 16);
    Image huge(3000, 3000);
    huge.at(0, 0)[3] = 1;
    huge.at(2999, 2999)[3] = 1;
    AtlasPage page;
    std::string error;
    PackInput e;
    e.image = &empty;
    e.names = {"none.png"};
    ASSERT_TRUE(packAtlas({e}, page, error)) << error;
    ASSERT_EQ(page.frames.size(), 1u);
    EXPECT_EQ(page.frames[0].w, 16);  // a fully transparent picture keeps its size
    EXPECT_EQ(page.frames[0].sourceW, 16);

    PackInput a, b;
    a.image = b.image = &huge;
    a.names = {"a.png"};
    b.names = {"b.png"};
    EXPECT_FALSE(packAtlas({a, b}, page, error));
    EXPECT_NE(error.find("do not fit"), std::string::npos) << error;
}

// Many pictures of mixed shapes: no two frames (with their repeated edge) share a pixel, each
// comes back exactly, and the page wastes little beyond the frames themselves.
TEST(Atlas, MixedPicturesPackTightlyWithoutOverlap) {
    std::vector<Image> images;
    const int shapes[][2] = {{640, 96},  {300, 190}, {86, 86}, {140, 140}, {40, 300},
                             {520, 100}, {128, 62},  {16, 16}, {220, 72},  {96, 400}};
    for (int copy = 0; copy < 4; ++copy) {
        for (const auto& s : shapes)
            images.push_back(patterned(s[0] + copy * 3, s[1] + copy, 0));
    }
    std::vector<PackInput> inputs;
    long long framesArea = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        PackInput in;
        in.image = &images[i];
        in.names = {"p" + std::to_string(i) + ".png"};
        inputs.push_back(in);
        framesArea += static_cast<long long>(images[i].width + 2) * (images[i].height + 2);
    }
    AtlasPage page;
    std::string error;
    ASSERT_TRUE(packAtlas(inputs, page, error)) << error;
    ASSERT_EQ(page.frames.size(), images.size());
    std::vector<int> owner(static_cast<size_t>(page.width) * page.height, -1);
    for (size_t k = 0; k < page.frames.size(); ++k) {
        const Frame& f = page.frames[k];
        int sw = f.rotated ? f.h : f.w, sh = f.rotated ? f.w : f.h;
        for (int y = f.y - 1; y <= f.y + sh; ++y) {
            for (int x = f.x - 1; x <= f.x + sw; ++x) {
                if (x < 0 || y < 0 || x >= page.width || y >= page.height)
                    continue;
                int& o = owner[static_cast<size_t>(y) * page.width + x];
                ASSERT_EQ(o, -1) << f.names[0] << " overlaps " << page.frames[o].names[0];
                o = static_cast<int>(k);
            }
        }
        size_t idx = std::stoul(f.names[0].substr(1));
        EXPECT_EQ(extractFrame(page.rgba.data(), page.width, page.height, f), images[idx].toRgba8())
            << f.names[0];
    }
    EXPECT_LE(static_cast<double>(page.width) * page.height, framesArea * 1.12)
        << page.width << "x" << page.height;
}

// The engine hands SDL each upright frame's edges as edge / page size in floats, and SDL's
// software renderer multiplies back and truncates: every edge must come back whole, or the
// frame is drawn a pixel shifted or squeezed. Many odd sizes give many edges to get wrong.
TEST(Atlas, EveryFrameEdgeSurvivesTheTextureCoordinates) {
    std::vector<Image> images;
    for (int i = 0; i < 160; ++i)
        images.push_back(patterned(5 + (i * 37) % 61, 5 + (i * 53) % 47, 0));
    std::vector<PackInput> inputs;
    for (size_t i = 0; i < images.size(); ++i) {
        PackInput in;
        in.image = &images[i];
        in.names = {"p" + std::to_string(i) + ".png"};
        inputs.push_back(in);
    }
    AtlasPage page;
    std::string error;
    ASSERT_TRUE(packAtlas(inputs, page, error)) << error;
    auto back = [](int edge, int side) {
        volatile float u = static_cast<float>(edge) / static_cast<float>(side);
        volatile float p = u * static_cast<float>(side);
        return static_cast<int>(p);
    };
    int upright = 0;
    for (const Frame& f : page.frames) {
        if (f.rotated)
            continue;
        ++upright;
        EXPECT_EQ(back(f.x, page.width), f.x) << f.names[0] << " in " << page.width;
        EXPECT_EQ(back(f.x + f.w, page.width), f.x + f.w) << f.names[0] << " in " << page.width;
        EXPECT_EQ(back(f.y, page.height), f.y) << f.names[0] << " in " << page.height;
        EXPECT_EQ(back(f.y + f.h, page.height), f.y + f.h) << f.names[0] << " in " << page.height;
    }
    EXPECT_GT(upright, 40);
}
