// Pictures whose header declares far more pixels than their data holds: nothing is made for
// the declared size before the data shows it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/SdlRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "tests/engine/EngineTest.h"

using namespace engine;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void putBigEndian(std::string& bytes, size_t at, uint32_t value) {
    for (int k = 0; k < 4; ++k) {
        bytes[at + k] = static_cast<char>((value >> (24 - 8 * k)) & 0xFF);
    }
}

// The PNG with its header rewritten to declare width x height, its checksum made to match:
// what a lying file looks like to every check but the picture data itself.
std::string declaring(std::string png, uint32_t width, uint32_t height) {
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    putBigEndian(png, 29, static_cast<uint32_t>(crc));
    return png;
}

class LyingPictureTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("omb-lying-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        TextureCache::getInstance().removeAllTextures();
        std::filesystem::remove_all(dir_);
        EngineTest::TearDown();
    }

    // A picture of noise (which compresses hardly at all) or of one colour (which compresses
    // as far as deflate goes), saved as a PNG; its bytes.
    std::string picture(const std::string& name, int width, int height, bool noise) {
        Image image(width, height);
        uint32_t state = 12345;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                state = state * 1103515245u + 12345u;
                const auto v = static_cast<uint8_t>(noise ? state >> 24 : 90);
                image.setPixel(x, y, v, static_cast<uint8_t>(v ^ 0x5A), 40, 255);
            }
        }
        const std::string path = file(name);
        EXPECT_TRUE(image.saveToFile(path));
        return slurp(path);
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }

    std::filesystem::path dir_;
};

TEST_F(LyingPictureTest, DataThatCannotHoldTheDeclaredSizeIsRefusedBeforeDecoding) {
    const std::string small = picture("small.png", 64, 64, true);
    const std::string noise = picture("noise.png", 512, 512, true);
    const std::string plain = picture("plain.png", 2048, 2048, false);
    struct Case {
        const char* name;
        std::string bytes;
        bool holds;
    };
    const Case cases[] = {
        {"a true small picture", small, true},
        {"a true large picture that compresses as far as deflate goes", plain, true},
        {"a small picture declaring 8192 x 8192 (far more than its data could hold)",
         declaring(small, 8192, 8192), false},
        {"a picture of 1 MiB of data declaring 8192 x 8192 (its data could, but does not)",
         declaring(noise, 8192, 8192), false},
        {"a picture declaring a little more than it has", declaring(small, 64, 80), true},
        {"not a picture", std::string("not a picture at all"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(Image::dataCanHoldDeclaredSize(data, c.bytes.size()), c.holds);
    }
    // Refused with a line that says why, and nothing is left behind.
    logLines.clear();
    Image image;
    EXPECT_FALSE(image.initWithImageFile(write("lying.png", declaring(noise, 8192, 8192))));
    EXPECT_TRUE(image.isEmpty());
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("more than its data holds"), std::string::npos) << logLines[0];
    // One that declares only a little more decodes as far as it goes and fails as before.
    EXPECT_FALSE(image.initWithImageFile(write("short.png", declaring(small, 64, 80))));
}

// Every picture of a preload lying, under a limit on the memory the process may have that is
// far below what their declared sizes take: nothing aborts, the lying ones are left out with a
// line each, the true one loads into the renderer's memory.
TEST_F(LyingPictureTest, APreloadOfLyingPicturesStaysWithinALimitFarBelowTheirDeclaredSize) {
    const std::string noise = picture("noise.png", 512, 512, true);
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back(write("lying-" + std::to_string(i) + ".png", declaring(noise, 8192, 8192)));
    }
    names.push_back(write("true.png", noise));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for what the process has now and 192 MiB more: each lying picture declares
        // 256 MiB, six of them 1.5 GiB.
        std::ifstream statm("/proc/self/statm");
        unsigned long pages = 0;
        statm >> pages;
        const rlim_t limit =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
            (rlim_t{192} << 20);
        const rlimit cap{limit, limit};
        if (::setrlimit(RLIMIT_AS, &cap) != 0) {
            std::_Exit(3);
        }
        auto renderer = SdlRenderer::createOffscreen(32, 32);
        if (renderer == nullptr) {
            std::_Exit(4);
        }
        director().setRenderer(renderer.get());
        TextureCache& cache = TextureCache::getInstance();
        const size_t loaded = cache.preload(names);
        const auto texture = cache.getTextureForKey(names.back());
        const bool right = loaded == 1 && texture != nullptr && texture->getPixelsWide() == 512 &&
                           cache.getTextureForKey(names.front()) == nullptr;
        size_t refusals = 0;
        for (const std::string& line : logLines) {
            refusals += line.find("more than its data holds") != std::string::npos;
        }
        std::_Exit(right && refusals == 6 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the preload did not end by itself (signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong result, 3/4: the test could not set up";
}

}  // namespace
