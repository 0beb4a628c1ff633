// WebP pictures, which the engine never decodes itself: their size comes from the header, the
// pixels from the host's decoder (a web page's browser), and a WebP stands in for a missing PNG
// of the same name only where the host has such a decoder.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

// Appends the lowest `count` bytes of the value, least significant first, and drops the bits above
// them: 69999 (0x1116F) in 3 bytes comes out as 6F 11 01.
void putLittleEndian(std::string& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A WebP file of one chunk: its kind ("VP8L", "VP8X", "VP8 ") and the first bytes of its body.
std::string webp(const char* kind, const std::string& body) {
    std::string chunk = kind;
    // The chunk's length counts its body alone, not the eight bytes of kind and length before it.
    putLittleEndian(chunk, static_cast<uint32_t>(body.size()), 4);
    chunk += body;
    std::string file = "RIFF";
    // The RIFF length leaves out its own first eight bytes but counts the "WEBP" tag, hence the 4
    // on top of the chunk.
    putLittleEndian(file, static_cast<uint32_t>(chunk.size() + 4), 4);
    return file + "WEBP" + chunk;
}

// The sides are stored less one in 14 bits each, width lowest, then the alpha bit at 28. For 5 x 3
// that is 4 | 2 << 14 | 1 << 28. Each side must be 1 to 16384, or its bits run into the next
// field. The zero bytes after the header are filler, no real picture, so only the header can be
// read.
std::string lossless(uint32_t width, uint32_t height) {
    std::string body(1, '\x2F');
    putLittleEndian(body, (width - 1) | ((height - 1) << 14) | (1u << 28), 4);
    return webp("VP8L", body + std::string(8, '\0'));
}

// One flags byte (alpha set) and three reserved ones come before the sides, each stored less one
// in 24 bits. That makes room for sides the 14 bits of the lossless header cannot hold.
std::string extended(uint32_t width, uint32_t height) {
    std::string body = std::string(1, '\x10') + std::string(3, '\0');
    putLittleEndian(body, width - 1, 3);
    putLittleEndian(body, height - 1, 3);
    return webp("VP8X", body);
}

// The lowest bit of the first byte is clear for a key frame, so 0x50 is one and 0x51 is not. The
// start code and sides are written either way, which leaves that bit as the sole difference
// between the two cases.
std::string lossy(uint32_t width, uint32_t height, bool keyFrame = true) {
    std::string body = std::string(1, keyFrame ? '\x50' : '\x51') + std::string(2, '\0');
    body += "\x9D\x01\x2A";
    // Here the sides are stored as they are, not less one as in the other two kinds.
    putLittleEndian(body, width, 2);
    putLittleEndian(body, height, 2);
    return webp("VP8 ", body);
}

// The host's decoder in these tests: what it was asked, and a pattern of the asked size.
struct Requests {
    std::vector<std::string> paths;
    // Holds the row pitch of the latest request only, while `paths` gathers them all.
    size_t pitch = 0;
    bool fail = false;
};
Requests gRequests;

uint8_t patternAt(int x, int y, int channel) {
    return static_cast<uint8_t>((x * 7 + y * 13 + channel * 61) & 0xFF);
}

// Notes the request before it looks at `fail`, so a decode that fails is counted too.
bool patternDecoder(const std::string& path, uint8_t* out, int width, int height, size_t pitch) {
    gRequests.paths.push_back(path);
    gRequests.pitch = pitch;
    if (gRequests.fail) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                // Rows start `pitch` bytes apart, with four bytes a pixel within a row.
                out[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4 + c] =
                    patternAt(x, y, c);
            }
        }
    }
    return true;
}

class HostDecodedPictureTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() /
               ("omb-host-pictures-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "pics");
        FileUtils::getInstance().setAssetRoot(dir_.string() + "/");
        // The record is global, so it is emptied here for each test to count its own requests.
        gRequests = Requests();
    }
    void TearDown() override {
        // The decoder is set for the whole process: left in place, it would let later tests read
        // WebP files.
        Image::setHostDecoder(nullptr);
        TextureCache::getInstance().removeAllTextures();
        std::filesystem::remove_all(dir_);
        EngineTest::TearDown();
    }
    // The folder in `name` must exist already; SetUp makes only "pics". The stream is a temporary,
    // closed at the end of its statement, so the file is complete when the path is returned.
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream((dir_ / name).string(), std::ios::binary) << bytes;
        return (dir_ / name).string();
    }

    std::filesystem::path dir_;
};

TEST(WebpHeaderTest, TheSizeComesFromTheFirstChunk) {
    struct Case {
        const char* what;
        std::string file;
        bool known;
        int width, height;
    };
    std::string badSignature = lossless(10, 10);
    // Byte 20 is the first of the body: 12 bytes of RIFF header and 8 of chunk header come before
    // it.
    badSignature[20] = '\x2E';
    const Case cases[] = {
        {"lossless", lossless(663, 1124), true, 663, 1124},
        {"lossless, largest sides", lossless(16384, 16384), true, 16384, 16384},
        {"extended (24-bit sides)", extended(70000, 3), true, 70000, 3},
        {"lossy key frame", lossy(640, 480), true, 640, 480},
        {"lossy frame that is not a key frame", lossy(640, 480, false), false, 0, 0},
        {"lossless without its signature byte", badSignature, false, 0, 0},
        {"an unknown first chunk", webp("VP8Q", std::string(10, '\0')), false, 0, 0},
        {"cut inside the header", lossless(5, 5).substr(0, 24), false, 0, 0},
        {"RIFF of another kind", "RIFF\x20\0\0\0WAVEfmt " + std::string(20, '\0'), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither -1 is an expected answer, so the zeros wanted for an unknown size prove that the
        // call sets both sides even when it returns false.
        int width = -1, height = -1;
        const auto* data = reinterpret_cast<const uint8_t*>(c.file.data());
        EXPECT_EQ(Image::declaredSize(data, c.file.size(), width, height), c.known);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST_F(HostDecodedPictureTest, WithoutAHostDecoderAWebpIsNeitherReadNorFoundForAPng) {
    write("pics/atlas.webp", lossless(4, 3));
    Image image;
    EXPECT_FALSE(image.initWithImageFile("pics/atlas.webp"));
    EXPECT_TRUE(image.isEmpty());
    EXPECT_TRUE(logged("no decoder here for the WebP picture"));
    EXPECT_EQ(Image::fileOfPicture("pics/atlas.png"), "");
    EXPECT_EQ(TextureCache::getInstance().addImage("pics/atlas.png"), nullptr);
    // Nor does the engine's own decoder take it for a JPEG or anything else.
    const std::string bytes = lossless(4, 3);
    std::vector<uint8_t> out(4 * 3 * 4);
    EXPECT_FALSE(Image::decodeInto(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   out.data(), 4, 3, 16));
}

TEST_F(HostDecodedPictureTest, TheHostDecodesTheWebpThatStandsInForAMissingPng) {
    Image::setHostDecoder(patternDecoder);
    const std::string path = write("pics/atlas.webp", lossless(5, 3));
    EXPECT_EQ(Image::fileOfPicture("pics/atlas.png"), path);
    // Only a PNG's name finds a WebP: a JPEG's does not.
    EXPECT_EQ(Image::fileOfPicture("pics/atlas.jpg"), "");

    // Through both ways textures load: one by one, and a scene's preload.
    std::shared_ptr<Texture> one = TextureCache::getInstance().addImage("pics/atlas.png");
    ASSERT_NE(one, nullptr);
    // With the cache emptied, the preload has to load the picture again; `one` keeps its own
    // texture alive for the comparison below.
    TextureCache::getInstance().removeAllTextures();
    EXPECT_EQ(TextureCache::getInstance().preload({"pics/atlas.png"}), 1u);
    std::shared_ptr<Texture> preloaded =
        TextureCache::getInstance().getTextureForKey("pics/atlas.png");
    ASSERT_NE(preloaded, nullptr);
    for (const auto& texture : {one, preloaded}) {
        EXPECT_EQ(texture->getPixelsWide(), 5);
        EXPECT_EQ(texture->getPixelsHigh(), 3);
        const Image& pixels = texture->pixels();
        ASSERT_FALSE(pixels.isEmpty());
        // The last pixel of the picture, with red in the top byte and alpha in the lowest: 54,
        // 115, 176, 237, or 0x3673B0ED. Four different values show up swapped channels or a
        // changed alpha, and a wrong pitch would shift the pixel.
        const uint32_t expected = (uint32_t{patternAt(4, 2, 0)} << 24) |
                                  (uint32_t{patternAt(4, 2, 1)} << 16) |
                                  (uint32_t{patternAt(4, 2, 2)} << 8) | patternAt(4, 2, 3);
        EXPECT_EQ(pixels.getPixel(4, 2), expected);
    }
    ASSERT_FALSE(gRequests.paths.empty());
    for (const std::string& asked : gRequests.paths) {
        EXPECT_EQ(asked, path);
    }
    EXPECT_EQ(gRequests.pitch, 5u * 4);
}

TEST_F(HostDecodedPictureTest, APngThatIsThereWinsOverTheWebp) {
    Image::setHostDecoder(patternDecoder);
    Image red(2, 2);
    red.fill(255, 0, 0, 255);
    ASSERT_TRUE(red.saveToFile((dir_ / "pics/atlas.png").string()));
    write("pics/atlas.webp", lossless(5, 3));
    std::shared_ptr<Texture> texture = TextureCache::getInstance().addImage("pics/atlas.png");
    ASSERT_NE(texture, nullptr);
    // The PNG is 2 wide and the WebP 5, so the width tells which file was loaded.
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_TRUE(gRequests.paths.empty());
}

TEST_F(HostDecodedPictureTest, AFailedOrRefusedWebpLeavesNoTextureAndSaysWhich) {
    Image::setHostDecoder(patternDecoder);
    write("pics/failing.webp", lossless(5, 3));
    // The sides fit the 24-bit fields, so the header is sound and the size itself is what gets
    // refused.
    write("pics/huge.webp", extended(20000, 20000));
    // Twenty bytes end just after the chunk header, with nothing of the body left.
    write("pics/broken.webp", lossless(5, 3).substr(0, 20));
    gRequests.fail = true;
    TextureCache& cache = TextureCache::getInstance();
    EXPECT_EQ(cache.addImage("pics/failing.png"), nullptr);
    EXPECT_TRUE(logged("the host could not decode"));
    EXPECT_EQ(gRequests.paths.size(), 1u);
    // The decoder would succeed from here on, so the failures below come from the engine's own
    // checks.
    gRequests.fail = false;
    // Beyond the limits: refused before any memory is made or the host is asked.
    EXPECT_EQ(cache.preload({"pics/huge.png", "pics/broken.png"}), 0u);
    EXPECT_EQ(cache.addImage("pics/huge.png"), nullptr);
    EXPECT_TRUE(logged("more than an image may have"));
    EXPECT_EQ(cache.addImage("pics/broken.png"), nullptr);
    EXPECT_TRUE(logged("not a readable image"));
    // Still the one request from the failing picture: neither of the other two reached the
    // decoder.
    EXPECT_EQ(gRequests.paths.size(), 1u);
    EXPECT_EQ(cache.getTextureCount(), 0u);
}

}  // namespace
