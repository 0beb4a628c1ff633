#include "engine/render/TextureCache.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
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

namespace {

// The most workers the loads use, and the cores from which loads started ahead leave one to
// this thread.
constexpr size_t kMostWorkers = 8;
constexpr size_t kCoresToShare = 4;

}  // namespace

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

// Pictures loading straight into the renderer's memory. A picture's memory is made on a worker
// (the system's clearing of fresh pages costs more than decoding it), its texture around that
// memory on the main thread, and a worker then decodes into it; the main thread caches it. The
// jobs stay until no load is under way.
struct TextureCache::Loads {
    struct Job {
        size_t index = 0;  // the order it was started in: larger pictures first in each start
        std::string name;
        std::string path;
        std::shared_ptr<Texture> texture;
        size_t memoryBytes = 0;
        void* memory = nullptr;  // made ahead by a worker, for the texture
        uint8_t* pixels = nullptr;
        size_t pitch = 0;
        std::vector<uint64_t> mask;
        bool ok = false;
        bool refused = false;  // its data cannot hold the size it declares
        bool settled = false;  // cached, or failed (left for the other way)
    };
    // Work for a worker: memory to make for a job, or its picture to decode into its texture.
    struct Task {
        Job* job;
        bool decode;
    };

    explicit Loads(Renderer* r) : renderer(r) {}
    ~Loads() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closed = true;
        }
        queuedOne.notify_all();
        for (std::thread& t : threads) {
            t.join();
        }
        for (Job& job : jobs) {
            std::free(job.memory);
        }
    }
    Loads(const Loads&) = delete;
    Loads& operator=(const Loads&) = delete;

    static void decode(Job& job) {
        const int w = job.texture->getPixelsWide(), h = job.texture->getPixelsHigh();
        MappedFile file(job.path);
        job.ok = Image::decodeInto(file.data(), file.size(), job.pixels, w, h, job.pitch);
        if (job.ok) {
            // Made here rather than on the main thread, which makes textures meanwhile.
            Texture::alphaMaskOf(job.pixels, w, h, job.pitch, job.mask);
        }
    }
    // No memory is made for a picture before its data is seen to hold it: a file may declare
    // far more pixels than it has.
    static bool provable(Job& job) {
        MappedFile file(job.path);
        job.refused = !Image::dataCanHoldDeclaredSize(file.data(), file.size());
        return !job.refused;
    }
    static void makeMemory(Job& job) {
        if (!provable(job)) {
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
    }
    void work() {
        for (;;) {
            Task task{};
            {
                std::unique_lock<std::mutex> lock(mutex);
                queuedOne.wait(lock, [&] { return !queued.empty() || closed; });
                if (queued.empty()) {
                    return;
                }
                task = queued.front();
                queued.pop_front();
            }
            if (task.decode) {
                decode(*task.job);
            } else {
                makeMemory(*task.job);
            }
            std::lock_guard<std::mutex> lock(mutex);
            finished.push_back(task);
            finishedOne.notify_one();
        }
    }
    // Main thread: hands a task to the workers.
    void hand(Task task) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (task.decode) {
                // Decoding goes before the memory of the others, and after the decoding of
                // larger pictures only (those started earlier): the largest, decoded longest,
                // must not wait behind smaller ones whose memory came later.
                auto at = std::find_if(queued.begin(), queued.end(), [&](const Task& other) {
                    return !other.decode || other.job->index > task.job->index;
                });
                queued.insert(at, task);
            } else {
                queued.push_back(task);
            }
        }
        ++pending;
        queuedOne.notify_one();
    }
    // The texture of a picture, in the memory a worker made for it where it did; false when the
    // renderer has none for it.
    bool begin(Job& job) {
        job.pixels = renderer->beginDirectUpload(*job.texture, job.pitch, job.memory);
        job.memory = nullptr;
        return job.pixels != nullptr;
    }
    // The picture decoded (or not) into its texture: cached when it was.
    void finish(Job& job, std::map<std::string, std::shared_ptr<Texture>>& textures) {
        renderer->finishDirectUpload(*job.texture, job.ok);
        if (job.ok) {
            job.texture->setAlphaMask(std::move(job.mask));
            textures[job.name] = job.texture;
        }
        job.texture.reset();
        job.settled = true;
    }
    void addWorkers(size_t wanted) {
        while (threads.size() < wanted) {
            threads.emplace_back([this] { work(); });
        }
    }
    bool allSettled() const {
        return std::all_of(jobs.begin(), jobs.end(), [](const Job& job) { return job.settled; });
    }

    Renderer* renderer;
    std::deque<Job> jobs;  // a job stays where it is while more are added
    std::map<std::string, Job*> byName;
    std::mutex mutex;
    std::condition_variable queuedOne, finishedOne;
    std::deque<Task> queued, finished;
    size_t pending = 0;  // tasks handed to the workers and not taken back (main thread)
    bool closed = false;
    std::vector<std::thread> threads;
};

TextureCache::~TextureCache() {
    finishLoads();
}

void TextureCache::setRenderer(Renderer* renderer) {
    if (loads_ && loads_->renderer != renderer) {
        finishLoads();
    }
    renderer_ = renderer;
}

void TextureCache::startLoads(const std::vector<std::string>& names,
                              const std::vector<std::string>& paths, bool ahead) {
    if (renderer_ == nullptr) {
        return;
    }
    if (!loads_) {
        loads_ = std::make_unique<Loads>(renderer_);
    }
    Loads& loads = *loads_;
    std::vector<Loads::Job*> started;
    for (size_t i = 0; i < names.size(); ++i) {
        int w = 0, h = 0;
        if (loads.byName.count(names[i]) != 0 || !Image::declaredSizeOfFile(paths[i], w, h)) {
            continue;
        }
        Loads::Job& job = loads.jobs.emplace_back();
        job.index = loads.jobs.size() - 1;
        job.name = names[i];
        job.path = paths[i];
        job.texture = Texture::createHeldByRenderer(w, h, names[i]);
        // Made here, so that the mask the texture keeps is not left on a worker's heap; its
        // pages are written only once the picture is decoded.
        job.mask.reserve((static_cast<size_t>(w) * h + 63) / 64);
        job.memoryBytes = renderer_->directUploadBytes(w, h);
        loads.byName[job.name] = &job;
        started.push_back(&job);
    }
    size_t unsettled = 0;
    for (const Loads::Job& job : loads.jobs) {
        unsettled += job.settled ? 0 : 1;
    }
    // Started ahead, the loads leave one core of four or more to this thread, which has the
    // process's start to get through meanwhile and was then the slower of the two (the first
    // frame measured 10% sooner on 4 and on 8 cores); on fewer, the decoding was the slower,
    // and once this thread waits for them they have every core.
    const size_t cores = usableCores();
    const size_t most = ahead && cores >= kCoresToShare ? cores - 1 : kMostWorkers;
    loads.addWorkers(helperThreads(unsettled, std::min(most, kMostWorkers)));
    const bool workers = !loads.threads.empty();
    for (Loads::Job* job : started) {
        if (workers && job->memoryBytes != 0) {
            loads.hand({job, false});
            continue;
        }
        // Small pictures' memory is made where the renderer puts it, on this thread.
        if (!Loads::provable(*job) || !loads.begin(*job)) {
            job->settled = true;
            continue;
        }
        if (workers) {
            loads.hand({job, true});
        } else {
            Loads::decode(*job);
            loads.finish(*job, textures_);
        }
    }
}

bool TextureCache::takeFinished() {
    if (!loads_) {
        return false;
    }
    Loads& loads = *loads_;
    std::deque<Loads::Task> done;
    {
        std::lock_guard<std::mutex> lock(loads.mutex);
        done.swap(loads.finished);
    }
    for (const Loads::Task& task : done) {
        --loads.pending;
        Loads::Job& job = *task.job;
        if (!task.decode) {
            // Its memory is ready: the texture is made, and its decoding handed on.
            if (job.refused || !loads.begin(job)) {
                job.settled = true;
            } else {
                loads.hand({&job, true});
            }
        } else {
            loads.finish(job, textures_);  // one that failed is decoded again the other way
        }
    }
    return !done.empty();
}

std::vector<size_t> TextureCache::waitForLoads(const std::vector<std::string>& names,
                                               SideWork& side) {
    auto jobOf = [&](const std::string& name) -> Loads::Job* {
        if (!loads_) {
            return nullptr;
        }
        auto it = loads_->byName.find(name);
        return it != loads_->byName.end() ? it->second : nullptr;
    };
    auto allDone = [&] {
        return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            const Loads::Job* job = jobOf(name);
            return job == nullptr || job->settled;
        });
    };
    ++waiting_;
    while (!allDone()) {
        if (takeFinished()) {
            continue;
        }
        std::unique_lock<std::mutex> lock(loads_->mutex);
        side.until(lock, loads_->finishedOne, [&] { return !loads_->finished.empty(); });
    }
    --waiting_;
    std::vector<size_t> left;
    for (size_t i = 0; i < names.size(); ++i) {
        if (textures_.count(names[i]) == 0) {
            left.push_back(i);
        }
    }
    // Once nothing is under way, the workers stop and the jobs go (not under a wait that the
    // side work of this one came from).
    if (loads_ && waiting_ == 0 && loads_->pending == 0 && loads_->allSettled()) {
        loads_.reset();
    }
    return left;
}

void TextureCache::continueLoads() {
    while (takeFinished()) {
    }
}

void TextureCache::finishLoads() {
    if (!loads_) {
        return;
    }
    while (loads_->pending > 0 || !loads_->allSettled()) {
        if (takeFinished()) {
            continue;
        }
        std::unique_lock<std::mutex> lock(loads_->mutex);
        loads_->finishedOne.wait(lock, [&] { return !loads_->finished.empty(); });
    }
    loads_.reset();
}

namespace {

// The names not cached yet, once each, with their paths, largest file first: the last to finish
// is then a small one, and while pictures wait for their upload the ones held are fewer. Those
// not found are logged and left out.
void picturesToLoad(const std::vector<std::string>& names,
                    const std::map<std::string, std::shared_ptr<Texture>>& cached,
                    std::vector<std::string>& todo, std::vector<std::string>& paths) {
    std::vector<std::string> wanted;
    for (const std::string& name : names) {
        if (!name.empty() && cached.count(name) == 0 &&
            std::find(wanted.begin(), wanted.end(), name) == wanted.end()) {
            wanted.push_back(name);
        }
    }
    // Paths are looked up here; the workers only read and decode.
    std::vector<std::pair<uintmax_t, size_t>> bySize;
    std::vector<std::string> found;
    for (size_t i = 0; i < wanted.size(); ++i) {
        found.push_back(FileUtils::getInstance().fullPathForFilename(wanted[i]));
        std::error_code ec;
        const uintmax_t bytes = found[i].empty() ? 0 : std::filesystem::file_size(found[i], ec);
        bySize.push_back({ec ? 0 : bytes, i});
    }
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [bytes, i] : bySize) {
        if (found[i].empty()) {
            log("TextureCache: file not found: %s", wanted[i].c_str());
            continue;
        }
        todo.push_back(std::move(wanted[i]));
        paths.push_back(std::move(found[i]));
    }
}

}  // namespace

void TextureCache::prefetch(const std::vector<std::string>& names) {
    if (renderer_ == nullptr || helperThreads(names.size(), kMostWorkers) == 0) {
        return;
    }
    std::vector<std::string> todo, paths;
    picturesToLoad(names, textures_, todo, paths);
    Image::prepareForDecodingThreads();
    startLoads(todo, paths, true);
}

size_t TextureCache::preload(const std::vector<std::string>& names,
                             const std::function<bool()>& whileWaiting) {
    std::vector<std::string> todo, paths;
    picturesToLoad(names, textures_, todo, paths);
    if (!todo.empty()) {
        Image::prepareForDecodingThreads();
        SideWork side{whileWaiting, static_cast<bool>(whileWaiting)};
        startLoads(todo, paths, false);
        std::vector<size_t> left = waitForLoads(todo, side);

        std::vector<std::string> leftNames, leftPaths;
        for (size_t i : left) {
            leftNames.push_back(std::move(todo[i]));
            leftPaths.push_back(std::move(paths[i]));
        }
        preloadAsImages(leftNames, leftPaths, side);
    }
    size_t cached = 0;
    for (const std::string& name : names) {
        cached += textures_.count(name);
    }
    return cached;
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
    finishLoads();
    textures_.clear();
}

}  // namespace engine
