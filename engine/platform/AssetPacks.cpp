#include "engine/platform/AssetPacks.h"

#include <utility>

namespace engine {

namespace {

AssetPacks::Source& source() {
    static AssetPacks::Source s;
    return s;
}

AssetPacks::WaitListener& waitListener() {
    static AssetPacks::WaitListener l;
    return l;
}

}  // namespace

void AssetPacks::setSource(Source s) {
    source() = std::move(s);
}

bool AssetPacks::ready(const std::vector<std::string>& packs) {
    if (!source()) {
        return true;
    }
    bool all = true;
    // Every pack is asked about, so that the host hears of each one wanted now.
    for (const std::string& pack : packs) {
        all = source()(pack) && all;
    }
    return all;
}

void AssetPacks::setWaitListener(WaitListener listener) {
    waitListener() = std::move(listener);
}

void AssetPacks::setWaiting(bool waiting) {
    if (waitListener()) {
        waitListener()(waiting);
    }
}

}  // namespace engine
