// Loading the sprite atlases the splash scene preloads, as the game does at start: the plist
// files parsed, the PNG pages decoded into textures and the frames put into the frame cache.
// Counters: frames, texture bytes held in memory (RGBA) and bytes of the atlases on disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "game/shell/SplashScene.h"

namespace {

namespace fs = std::filesystem;

// The generated assets next to this program: build/bin/../assets.
std::string assetRoot() {
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "assets").string();
}

// The pages the start loads in Japanese on a 640 x 960 phone.
std::vector<std::string> atlases() {
    return SplashScene::atlasFiles("ja/");
}

void BM_LoadAllAtlases(benchmark::State& state) {
    auto& files = engine::FileUtils::getInstance();
    files.setAssetRoot(assetRoot());
    files.setSearchPaths({""});
    auto& frames = engine::SpriteFrameCache::getInstance();
    auto& textures = engine::TextureCache::getInstance();
    const std::vector<std::string> names = atlases();
    size_t frameCount = 0;
    double textureBytes = 0, diskBytes = 0;
    for (auto _ : state) {
        frames.removeSpriteFrames();
        textures.removeAllTextures();
        frameCount = 0;
        for (const auto& n : names)
            frameCount += frames.addSpriteFramesWithFile(n);
    }
    for (const auto& n : names) {
        std::string png = n.substr(0, n.size() - 6) + ".png";
        if (auto t = textures.getTextureForKey(files.fullPathForFilename(png))) {
            textureBytes += 4.0 * t->getPixelsWide() * t->getPixelsHigh();
        }
        std::error_code ec;
        diskBytes += static_cast<double>(fs::file_size(files.fullPathForFilename(n), ec));
        diskBytes += static_cast<double>(fs::file_size(files.fullPathForFilename(png), ec));
    }
    if (frameCount == 0)
        state.SkipWithError("no atlas loaded: build the artworks first");
    state.counters["frames"] = static_cast<double>(frameCount);
    state.counters["texture_MiB"] = textureBytes / (1024 * 1024);
    state.counters["disk_MiB"] = diskBytes / (1024 * 1024);
}
BENCHMARK(BM_LoadAllAtlases)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
