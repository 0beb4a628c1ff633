// A sprite atlas's property list, read against an 64 x 64 texture.
#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture.h"
#include "fuzz/FuzzTarget.h"

OMB_FUZZ_TARGET(plist_atlas) {
    // One texture serves all inputs: the initialiser runs on the first call only and silences the
    // log before building it.
    static std::shared_ptr<engine::Texture> texture = [] {
        engine::setLogSink([](const std::string&) {});
        return std::make_shared<engine::Texture>(engine::Image(64, 64), "fuzz.png");
    }();
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    cache.addSpriteFramesWithContent(fuzz::text(data, size), texture, "fuzz.plist");
    // The cache is a singleton, so this input's frames are dropped before the next input is read.
    cache.removeSpriteFrames();
}
