#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Parts of the assets that may come after the game has started: the web page loads what the
// first screens show before the game runs and fetches the rest (named packs) in the
// background. The host says which packs are on hand and shows its own loading screen while
// the game waits for one; with no host answer (the desktop, the tests) every pack is. Main
// thread only.
class AssetPacks {
public:
    // Answers whether a pack is on hand; the host also fetches a pack asked about before the
    // others it has still to fetch. Null restores "every pack".
    using Source = std::function<bool(const std::string& pack)>;
    static void setSource(Source source);
    static bool ready(const std::vector<std::string>& packs);

    // Told true when the game starts waiting for packs, false when it stops.
    using WaitListener = std::function<void(bool waiting)>;
    static void setWaitListener(WaitListener listener);
    static void setWaiting(bool waiting);
};

}  // namespace engine
