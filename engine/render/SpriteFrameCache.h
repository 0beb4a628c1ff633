#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Types.h"

namespace engine {

struct SpriteFrame;
class Texture;

// Sprite frames by name, read from plist atlases as atlas packers write them (formats 0 to 3:
// frame / textureRect, offset / spriteOffset, rotated / textureRotated, sourceSize /
// spriteSourceSize, sourceColorRect, aliases). The texture is the plist's own
// "textureFileName" next to it, else the plist's name with ".png". Bad files log one line and
// add nothing. Main thread only.
class SpriteFrameCache {
public:
    static SpriteFrameCache& getInstance();

    // Returns how many frames were added (0 on failure, logged).
    size_t addSpriteFramesWithFile(const std::string& plist);
    size_t addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    // Several atlases at once: their pictures are decoded in parallel (see
    // TextureCache::preload) while this thread parses them, and then does `whileWaiting` (when
    // given) until it returns false; then the frames of each are added. The number of frames
    // added.
    size_t addSpriteFramesWithFiles(const std::vector<std::string>& plists,
                                    const std::function<bool()>& whileWaiting = nullptr);
    // Starts loading the pictures of these atlases now (TextureCache::prefetch), under the names
    // addSpriteFramesWithFiles will ask for them by; their texts are kept for it.
    void prefetchPictures(const std::vector<std::string>& plists);
    // From the plist text and a texture already loaded.
    size_t addSpriteFramesWithContent(const std::string& plistText,
                                      std::shared_ptr<Texture> texture,
                                      const std::string& source = "");
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    void addSpriteFrame(std::shared_ptr<SpriteFrame> frame, const std::string& name);

    // Null (logged once per name) when missing.
    std::shared_ptr<SpriteFrame> getSpriteFrameByName(const std::string& name) const;
    bool hasSpriteFrame(const std::string& name) const;
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    // The same, and the pictures of those frames leave the texture cache: they are freed as soon
    // as no sprite shows them any more (one on screen keeps its own until it goes).
    void releaseSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrames();
    size_t getSpriteFrameCount() const { return frames_.size(); }

private:
    struct Atlas;
    // Where the atlas named by atlas.plist is; false (logged) when nowhere.
    bool findAtlas(Atlas& atlas) const;
    // Reads and parses the atlas found and names the picture of its frames (the one it names, or
    // the one beside it); false (logged) when it is broken.
    static bool readAtlas(Atlas& atlas);
    // The same of the text already read into it.
    static bool parseAtlas(Atlas& atlas);
    size_t addFrames(const Atlas& atlas, const std::shared_ptr<Texture>& texture);
    std::map<std::string, std::shared_ptr<SpriteFrame>> frames_;
    std::map<std::string, std::vector<std::string>> framesByFile_;
    mutable std::set<std::string> reportedMissing_;
    std::map<std::string, std::string> readAhead_;  // atlas texts read by prefetchPictures
};

}  // namespace engine
