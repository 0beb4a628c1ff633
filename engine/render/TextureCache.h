#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Image;
class Renderer;
class Texture;

// Textures loaded from image files, by asset name. A texture stays cached while anything uses
// it; `removeUnusedTextures` drops the ones only the cache still holds. With a renderer set, a
// loaded picture is uploaded at once and its pixels freed (its alpha mask stays for outlines).
// Pictures may start loading on worker threads ahead of the call that needs them (`prefetch`).
// Main thread only (the workers touch only the loads' own memory and files).
class TextureCache {
public:
    static TextureCache& getInstance();
    ~TextureCache();

    // The cached texture or a fresh load; null (logged) when the file is missing or broken.
    std::shared_ptr<Texture> addImage(const std::string& name);
    // Loads the pictures not cached yet, decoded in parallel on worker threads: straight into
    // the renderer's memory where it has such (its textures made on this thread first), else
    // each into an Image uploaded on this thread as soon as it is decoded. The number now
    // cached of those named. While this thread waits for the workers it runs `whileWaiting`
    // (when given) again and again until it returns false: other work of the caller's.
    size_t preload(const std::vector<std::string>& names,
                   const std::function<bool()>& whileWaiting = nullptr);
    // Starts loading these pictures on worker threads and returns at once, so that they decode
    // while this thread does other work (the process's start): a later preload of them takes
    // them as they come, and each is cached as soon as it is loaded. Only where the renderer
    // takes pictures straight into its memory and the process has more than one core; elsewhere
    // the preload loads them. The memory of a picture is made ahead, but its texture only on
    // this thread: `continueLoads` makes those ready, so that their decoding begins.
    void prefetch(const std::vector<std::string>& names);
    void continueLoads();
    // Waits until every picture started is loaded (or has failed) and stops the workers. Not
    // from the side work of a preload.
    void finishLoads();
    // Where pictures are uploaded as they load (the director sets its renderer); may be null.
    // The loads under way finish first on the renderer they began on.
    void setRenderer(Renderer* renderer);
    // Bytes held for the cached pictures: in memory here, and their renderer copies (RGBA).
    size_t memoryBytes() const;
    size_t pixelBytes() const;
    std::shared_ptr<Texture> getTextureForKey(const std::string& name) const;
    void removeUnusedTextures();
    void removeTextureForKey(const std::string& name);
    // Drops this texture from the cache, under whatever name it is cached.
    void removeTexture(const Texture* texture);
    void removeAllTextures();
    size_t getTextureCount() const { return textures_.size(); }

private:
    // The caller's work that the main thread does while it waits for the workers.
    struct SideWork {
        const std::function<bool()>& work;
        bool more;
        // Waits on `cv` until `done`, doing the side work meanwhile (unlocked).
        template <typename Predicate>
        void until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   Predicate done) {
            while (!done()) {
                if (more) {
                    lock.unlock();
                    more = work();
                    lock.lock();
                } else {
                    cv.wait(lock, done);
                }
            }
        }
    };
    // Pictures loading straight into the renderer's memory (TextureCache.cpp).
    struct Loads;
    // Starts the loads of these pictures (their paths found) not under way yet; `ahead` when
    // this thread has other work to do meanwhile (a prefetch).
    void startLoads(const std::vector<std::string>& names, const std::vector<std::string>& paths,
                    bool ahead);
    // Takes what the workers finished: memory made becomes a texture to decode into, a picture
    // decoded is cached. True when anything was finished.
    bool takeFinished();
    // Waits for the loads of these names, doing the side work meanwhile; those that failed or
    // never started this way (in order), for preloadAsImages.
    std::vector<size_t> waitForLoads(const std::vector<std::string>& names, SideWork& side);
    void preloadAsImages(const std::vector<std::string>& names,
                         const std::vector<std::string>& paths, SideWork& side);
    std::shared_ptr<Texture> adopt(const std::string& name, Image image,
                                   std::vector<uint64_t> mask = {});

    std::map<std::string, std::shared_ptr<Texture>> textures_;
    Renderer* renderer_ = nullptr;
    std::unique_ptr<Loads> loads_;
    int waiting_ = 0;  // waits for loads under way, one inside another's side work
};

}  // namespace engine
