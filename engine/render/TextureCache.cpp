#include "engine/render/TextureCache.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/WorkerThreads.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MappedFile.h"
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
    if (renderer_ != nullptr) {
        renderer_->prepare(*texture);
    }
    textures_[name] = texture;
    return texture;
}

size_t TextureCache::preload(const std::vector<std::string>& names,
                             const std::function<bool()>& whileWaiting) {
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
        // The largest files first: the last to finish is then a small one, and while pictures
        // wait for their upload the ones held are fewer.
        std::vector<std::pair<uintmax_t, size_t>> bySize;
        for (size_t i = 0; i < todo.size(); ++i) {
            std::error_code ec;
            const uintmax_t bytes = paths[i].empty() ? 0 : std::filesystem::file_size(paths[i], ec);
            bySize.push_back({ec ? 0 : bytes, i});
        }
        std::stable_sort(bySize.begin(), bySize.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::string> sortedTodo, sortedPaths;
        for (const auto& [bytes, i] : bySize) {
            if (paths[i].empty()) {
                log("TextureCache: file not found: %s", todo[i].c_str());
                continue;
            }
            sortedTodo.push_back(std::move(todo[i]));
            sortedPaths.push_back(std::move(paths[i]));
        }
        Image::prepareForDecodingThreads();
        SideWork side{whileWaiting, static_cast<bool>(whileWaiting)};
        std::vector<size_t> left = preloadIntoRenderer(sortedTodo, sortedPaths, side);
        std::vector<std::string> leftNames, leftPaths;
        for (size_t i : left) {
            leftNames.push_back(std::move(sortedTodo[i]));
            leftPaths.push_back(std::move(sortedPaths[i]));
        }
        preloadAsImages(leftNames, leftPaths, side);
    }
    size_t cached = 0;
    for (const std::string& name : names) {
        cached += textures_.count(name);
    }
    return cached;
}

std::vector<size_t> TextureCache::preloadIntoRenderer(const std::vector<std::string>& names,
                                                      const std::vector<std::string>& paths,
                                                      SideWork& side) {
    struct Job {
        std::shared_ptr<Texture> texture;
        size_t memoryBytes = 0;
        void* memory = nullptr;  // made ahead by a worker, for the texture
        uint8_t* pixels = nullptr;
        size_t pitch = 0;
        std::vector<uint64_t> mask;
        bool ok = false;
        bool refused = false;  // its data cannot hold the size it declares
    };
    std::vector<Job> jobs(names.size());
    auto decode = [&](Job& job, const std::string& path) {
        const int w = job.texture->getPixelsWide(), h = job.texture->getPixelsHigh();
        MappedFile file(path);
        job.ok = Image::decodeInto(file.data(), file.size(), job.pixels, w, h, job.pitch);
        if (job.ok) {
            // Made here rather than on the main thread, which makes textures meanwhile.
            Texture::alphaMaskOf(job.pixels, w, h, job.pitch, job.mask);
        }
    };
    // No memory is made for a picture before its data is seen to hold it: a file may declare
    // far more pixels than it has.
    auto provable = [](Job& job, const std::string& path) {
        MappedFile file(path);
        job.refused = !Image::dataCanHoldDeclaredSize(file.data(), file.size());
        return !job.refused;
    };
    auto makeMemory = [&](Job& job, const std::string& path) {
        if (!provable(job, path)) {
            return;
        }
        // One write a page is enough: what costs is the system handing the page over. No large
        // pages are asked for: in a virtual machine that hands free memory back to its host, a
        // fresh large page is backed again at several times the cost of as many small ones (a
        // start's 48 MiB, cold: 60-100 ms against 14-17).
        auto* bytes = static_cast<uint8_t*>(std::malloc(job.memoryBytes));
        for (size_t at = 0; bytes != nullptr && at < job.memoryBytes; at += 4096) {
            bytes[at] = 0;
        }
        job.memory = bytes;
    };
    // Work for the workers: memory to make for a texture (its index), or a picture to decode
    // into its texture (its index, or'ed with kDecode).
    constexpr size_t kDecode = size_t{1} << (sizeof(size_t) * 8 - 1);
    std::mutex mutex;
    std::condition_variable queuedOne, finishedOne;
    std::deque<size_t> queued, finished;
    bool closed = false;
    std::vector<std::thread> threads;
    const size_t workers = renderer_ != nullptr ? helperThreads(names.size(), 8) : 0;
    for (size_t t = 0; t < workers; ++t) {
        threads.emplace_back([&] {
            for (;;) {
                size_t task = 0;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    queuedOne.wait(lock, [&] { return !queued.empty() || closed; });
                    if (queued.empty()) {
                        return;
                    }
                    task = queued.front();
                    queued.pop_front();
                }
                const size_t i = task & ~kDecode;
                if ((task & kDecode) != 0) {
                    decode(jobs[i], paths[i]);
                } else {
                    makeMemory(jobs[i], paths[i]);
                }
                std::lock_guard<std::mutex> lock(mutex);
                finished.push_back(task);
                finishedOne.notify_one();
            }
        });
    }
    // The texture of a picture, in memory made ahead where a worker made it; false when the
    // renderer has none for it.
    auto begin = [&](size_t i) {
        Job& job = jobs[i];
        job.pixels = renderer_->beginDirectUpload(*job.texture, job.pitch, job.memory);
        job.memory = nullptr;
        return job.pixels != nullptr;
    };
    auto finish = [&](size_t i) {
        Job& job = jobs[i];
        renderer_->finishDirectUpload(*job.texture, job.ok);
        if (job.ok) {
            job.texture->setAlphaMask(std::move(job.mask));
            textures_[names[i]] = job.texture;
        }
        job.texture.reset();
    };
    std::vector<size_t> left;
    size_t pending = 0;  // tasks handed to the workers and not finished yet
    for (size_t i = 0; i < names.size(); ++i) {
        int w = 0, h = 0;
        Job& job = jobs[i];
        if (renderer_ == nullptr || !Image::declaredSizeOfFile(paths[i], w, h)) {
            left.push_back(i);
            continue;
        }
        job.texture = Texture::createHeldByRenderer(w, h, names[i]);
        // Made here, so that the mask the texture keeps is not left on a worker's heap; its
        // pages are written only once the picture is decoded.
        job.mask.reserve((static_cast<size_t>(w) * h + 63) / 64);
        job.memoryBytes = renderer_->directUploadBytes(w, h);
        if (workers == 0 || job.memoryBytes == 0) {
            if (!provable(job, paths[i]) || !begin(i)) {
                left.push_back(i);
                continue;
            }
            if (workers == 0) {
                decode(job, paths[i]);
                const bool ok = job.ok;
                finish(i);
                if (!ok) {
                    left.push_back(i);
                }
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex);
            queued.push_back(i | kDecode);
        } else {
            std::lock_guard<std::mutex> lock(mutex);
            queued.push_back(i);
        }
        ++pending;
        queuedOne.notify_one();
    }
    while (pending > 0) {
        size_t task = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            side.until(lock, finishedOne, [&] { return !finished.empty(); });
            task = finished.front();
            finished.pop_front();
        }
        --pending;
        const size_t i = task & ~kDecode;
        if ((task & kDecode) == 0) {
            // Its memory is ready: the texture is made, and decoding it goes before the memory
            // of the others, and after the decoding of larger pictures only (those with a lower
            // index): the largest, decoded longest, must not wait behind smaller ones whose
            // memory came later.
            if (jobs[i].refused || !begin(i)) {
                left.push_back(i);
                continue;
            }
            std::lock_guard<std::mutex> lock(mutex);
            auto at = std::find_if(queued.begin(), queued.end(), [&](size_t other) {
                return (other & kDecode) == 0 || (other & ~kDecode) > i;
            });
            queued.insert(at, i | kDecode);
            ++pending;
            queuedOne.notify_one();
            continue;
        }
        const bool ok = jobs[i].ok;
        finish(i);
        if (!ok) {
            left.push_back(i);  // decoded again the other way, which says what is wrong
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
    }
    queuedOne.notify_all();
    for (std::thread& t : threads) {
        t.join();
    }
    std::sort(left.begin(), left.end());
    return left;
}

void TextureCache::preloadAsImages(const std::vector<std::string>& names,
                                   const std::vector<std::string>& paths, SideWork& side) {
    // Fewer here: each worker's picture waits in memory beside the renderer's copy.
    const size_t workers = helperThreads(names.size(), 4);
    if (workers == 0) {
        // Each picture is decoded, then uploaded, in turn.
        for (size_t i = 0; i < names.size(); ++i) {
            Image image;
            if (image.initWithImageFile(paths[i])) {
                adopt(names[i], std::move(image));
            }
        }
        return;
    }
    std::vector<Image> images(names.size());
    std::vector<std::vector<uint64_t>> masks(names.size());
    std::vector<char> decoded(names.size(), 0);
    std::mutex mutex;
    std::condition_variable ready;  // a picture is decoded
    std::condition_variable room;   // one was uploaded: a worker may decode the next
    std::deque<size_t> finished;
    size_t next = 0;
    size_t waiting = 0;  // decoded, not uploaded yet
    // At most this many decoded pictures wait for the upload at any time, so that memory
    // stays near one picture per worker.
    const size_t maxWaiting = workers;
    auto work = [&] {
        for (;;) {
            size_t i = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                room.wait(lock, [&] { return waiting < maxWaiting || next >= names.size(); });
                if (next >= names.size()) {
                    return;
                }
                i = next++;
                ++waiting;
            }
            bool ok = images[i].initWithImageFile(paths[i]);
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
    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers; ++w) {
        threads.emplace_back(work);
    }
    for (size_t done = 0; done < names.size(); ++done) {
        size_t i = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            side.until(lock, ready, [&] { return !finished.empty(); });
            i = finished.front();
            finished.pop_front();
        }
        if (decoded[i] != 0) {
            adopt(names[i], std::move(images[i]), std::move(masks[i]));
        }
        images[i] = Image();
        {
            std::lock_guard<std::mutex> lock(mutex);
            --waiting;
        }
        room.notify_one();
    }
    for (std::thread& t : threads) {
        t.join();
    }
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
        if (it->second.use_count() == 1) {
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& name) {
    textures_.erase(name);
}

void TextureCache::removeTexture(const Texture* texture) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.get() == texture) {
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

}  // namespace engine
