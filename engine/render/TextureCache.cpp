/*
 * Hands out one shared texture per name, decoding a picture the first time it is asked for.
 * addImage does this for a single picture on the calling thread; preload decodes several, on
 * worker threads where it can, while the calling thread takes the finished ones and stores them.
 * Both end in adopt, which creates the texture, gives it to the renderer if there is one and
 * enters it in textures_. That map has no lock, so the workers never touch it.
 */
#include "engine/render/TextureCache.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

TextureCache& TextureCache::getInstance() {
    static TextureCache* cache = new TextureCache();
    return *cache;
}

std::shared_ptr<Texture> TextureCache::addImage(const std::string& name) {
    if (name.empty()) {
        log("TextureCache: empty image name");
        return nullptr;
    }
    auto it = textures_.find(name);
    if (it != textures_.end()) {
        return it->second;
    }
    Image image;
    // A failure is not remembered: the next call with this name tries to decode again.
    if (!image.initWithImageFile(name)) {
        return nullptr;
    }
    return adopt(name, std::move(image));
}

std::shared_ptr<Texture> TextureCache::adopt(const std::string& name, Image image,
                                             std::vector<uint64_t> mask) {
    auto texture = std::make_shared<Texture>(std::move(image), name);
    if (!mask.empty()) {
        texture->setAlphaMask(std::move(mask));
    }
    // The renderer keeps its own copy; ours goes once it is made (outlines keep the alpha mask).
    texture->setReleaseAfterUpload(true);
    // The mask and the release flag are set before this, because uploaded() reads both when it
    // lets the pixels go.
    if (renderer_ != nullptr) {
        renderer_->prepare(*texture);
    }
    textures_[name] = texture;
    return texture;
}

size_t TextureCache::preload(const std::vector<std::string>& names) {
    std::vector<std::string> todo;
    for (const std::string& name : names) {
        if (!name.empty() && textures_.count(name) == 0 &&
            std::find(todo.begin(), todo.end(), name) == todo.end()) {
            todo.push_back(name);
        }
    }
    if (!todo.empty()) {
        // Paths are looked up here; the workers only read and decode.
        std::vector<std::string> paths;
        for (const std::string& name : todo) {
            paths.push_back(FileUtils::getInstance().fullPathForFilename(name));
        }
        // The largest files first: while a picture is uploaded it is held twice, and the
        // pictures held then are fewer the earlier it comes, so the peak stays lower.
        {
            std::vector<std::pair<uintmax_t, size_t>> bySize;
            for (size_t i = 0; i < todo.size(); ++i) {
                std::error_code ec;
                const uintmax_t bytes =
                    paths[i].empty() ? 0 : std::filesystem::file_size(paths[i], ec);
                bySize.push_back({ec ? 0 : bytes, i});
            }
            std::stable_sort(bySize.begin(), bySize.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            std::vector<std::string> sortedTodo, sortedPaths;
            for (const auto& [bytes, i] : bySize) {
                sortedTodo.push_back(std::move(todo[i]));
                sortedPaths.push_back(std::move(paths[i]));
            }
            todo = std::move(sortedTodo);
            paths = std::move(sortedPaths);
        }
        std::vector<Image> images(todo.size());
        std::vector<std::vector<uint64_t>> masks(todo.size());
        // char rather than bool: vector<bool> packs its bits, and the loop below reads one flag
        // while a worker may be writing another.
        std::vector<char> decoded(todo.size(), 0);
        std::mutex mutex;
        std::condition_variable ready;  // a picture is decoded
        std::condition_variable room;   // one was uploaded: a worker may decode the next
        std::deque<size_t> finished;
        size_t next = 0;
        size_t waiting = 0;  // decoded, not uploaded yet
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
        const unsigned cores = 1;  // no threads in this build
#else
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
#endif
        const size_t workers = std::min<size_t>({todo.size(), cores, 4});
        if (workers <= 1) {
            // One core: each picture is decoded, then uploaded, in turn.
            for (size_t i = 0; i < todo.size(); ++i) {
                Image image;
                if (!paths[i].empty() && image.initWithImageFile(paths[i])) {
                    adopt(todo[i], std::move(image));
                } else if (paths[i].empty()) {
                    log("TextureCache: file not found: %s", todo[i].c_str());
                }
            }
            todo.clear();
        }
        // At most this many decoded pictures wait for the upload at any time, so that memory
        // stays near one picture per worker.
        const size_t maxWaiting = workers;
        auto work = [&] {
            for (;;) {
                size_t i = 0;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // A worker waits for room or for the end of the list; without the second test
                    // it could sleep on when no picture is left.
                    room.wait(lock, [&] { return waiting < maxWaiting || next >= todo.size(); });
                    if (next >= todo.size()) {
                        return;
                    }
                    i = next++;
                    // Counted at the claim, not after the decode, so pictures still being decoded
                    // use up room too: with four workers at most four are between claim and
                    // upload.
                    ++waiting;
                }
                bool ok = !paths[i].empty() && images[i].initWithImageFile(paths[i]);
                if (ok) {
                    // Made here rather than on the main thread, which uploads meanwhile.
                    masks[i] = Texture::alphaMaskOf(images[i]);
                }
                std::lock_guard<std::mutex> lock(mutex);
                decoded[i] = ok ? 1 : 0;
                finished.push_back(i);
                ready.notify_one();
            }
        };
        Image::prepareForDecodingThreads();
        std::vector<std::thread> threads;
        for (size_t w = 0; w < workers && !todo.empty(); ++w) {
            threads.emplace_back(work);
        }
        for (size_t done = 0; done < todo.size(); ++done) {
            size_t i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                ready.wait(lock, [&] { return !finished.empty(); });
                i = finished.front();
                finished.pop_front();
            }
            // The index came through the mutex after the worker was done with it, so its slots can
            // be used here without the lock.
            if (decoded[i] != 0) {
                adopt(todo[i], std::move(images[i]), std::move(masks[i]));
            } else if (paths[i].empty()) {
                log("TextureCache: file not found: %s", todo[i].c_str());
            }
            images[i] = Image();
            {
                std::lock_guard<std::mutex> lock(mutex);
                --waiting;
            }
            room.notify_one();
        }
        // The workers use this block's locals by reference, so they must end before those go.
        for (std::thread& t : threads) {
            t.join();
        }
    }
    size_t cached = 0;
    for (const std::string& name : names) {
        // Names cached before the call count too, and a name listed twice counts twice.
        cached += textures_.count(name);
    }
    return cached;
}

size_t TextureCache::memoryBytes() const {
    size_t total = 0;
    for (const auto& [name, texture] : textures_) {
        total += texture->memoryBytes();
    }
    return total;
}

size_t TextureCache::pixelBytes() const {
    size_t total = 0;
    for (const auto& [name, texture] : textures_) {
        // Four bytes a pixel, whether or not the pixels are still in memory: 1024 by 1024 gives
        // 4194304.
        total += static_cast<size_t>(texture->getPixelsWide()) * texture->getPixelsHigh() * 4;
    }
    return total;
}

std::shared_ptr<Texture> TextureCache::getTextureForKey(const std::string& name) const {
    auto it = textures_.find(name);
    return it != textures_.end() ? it->second : nullptr;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // One owner means the cache alone holds it. A sprite frame holds its texture too, so
        // frames have to be dropped first.
        if (it->second.use_count() == 1) {
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& name) {
    // Holders keep their texture; a later addImage of this name decodes a second one.
    textures_.erase(name);
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

}  // namespace engine
