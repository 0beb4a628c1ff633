/*
 * Plays decoded sounds on SDL_mixer channels. load() decodes a file into a chunk; play() and
 * seek() hand a voice to startVoice(), which finds a channel and plays the whole chunk or a tail
 * of it. Two callbacks can run on the mixer's thread: countBytes() adds up what has been mixed,
 * which position() turns into seconds, and onChannelFinished() queues the ids of ended voices for
 * update(). The id stored in each channel says which voice owns it and is changed atomically, so
 * clearing it before a halt keeps a deliberate stop from being reported.
 */
#include "engine/audio/SdlAudioBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/MixerLibrary.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr int kFrequency = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr int kInitialChannels = 32;

std::atomic<SdlAudioBackend*> gActive{nullptr};
// SDL_mixer, found by the first create(); nothing calls it before.
const MixerLibrary* gMixer = nullptr;

const MixerLibrary& mixer() {
    return *gMixer;
}

int mixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::create() {
    // The finish callback gets a channel number and no pointer, so it finds the object through
    // gActive, and only one backend can be open at a time.
    if (gActive.load() != nullptr) {
        engine::log("AudioEngine: the SDL_mixer backend is already open");
        return nullptr;
    }
    std::string why;
    gMixer = MixerLibrary::shared(why);
    if (gMixer == nullptr) {
        engine::log("AudioEngine: no SDL_mixer (%s); sounds stay silent", why.c_str());
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::log("AudioEngine: no audio (%s); sounds stay silent", SDL_GetError());
        return nullptr;
    }
    mixer().Init(MIX_INIT_OGG);
    if (mixer().OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kOutputChannels, kBufferFrames) != 0) {
        engine::log("AudioEngine: cannot open the audio device (%s); sounds stay silent",
                    SDL_GetError());
        mixer().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The device may open with other settings than those asked for, and decoded chunks are in the
    // device's format, so byte counts are converted with the queried values. For 16-bit stereo a
    // frame is 2 * 2 = 4 bytes.
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    mixer().QuerySpec(&frequency, &format, &channels);
    int bytesPerFrame = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
    std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend(frequency, bytesPerFrame));
    backend->allocatedChannels_ = mixer().AllocateChannels(kInitialChannels);
    gActive = backend.get();
    mixer().ChannelFinished(&SdlAudioBackend::onChannelFinished);
    return backend;
}

SdlAudioBackend::SdlAudioBackend(int frequency, int bytesPerFrame)
    : frequency_(frequency), bytesPerFrame_(bytesPerFrame) {}

SdlAudioBackend::~SdlAudioBackend() {
    // With the ids cleared first, the halt below reports no ends. The halt must also come before
    // the chunks are freed, since playing channels read their samples.
    for (auto& channel : channels_) {
        channel.id = -1;
    }
    mixer().HaltChannel(-1);
    mixer().ChannelFinished(nullptr);
    for (auto& [id, voice] : voices_) {
        if (voice.segment != nullptr) {
            mixer().FreeChunk(voice.segment);
        }
    }
    voices_.clear();
    for (auto& [path, chunk] : chunks_) {
        mixer().FreeChunk(chunk);
    }
    chunks_.clear();
    mixer().CloseAudio();
    mixer().Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gActive = nullptr;
}

bool SdlAudioBackend::load(const std::string& fullPath) {
    if (chunks_.count(fullPath) != 0) {
        return true;
    }
    std::vector<uint8_t> data = FileUtils::getInstance().getDataFromFile(fullPath);
    if (data.empty()) {
        return false;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    Mix_Chunk* chunk = rw != nullptr ? mixer().LoadWAV_RW(rw, 1) : nullptr;
    if (chunk == nullptr) {
        engine::log("AudioEngine: cannot decode %s: %s", fullPath.c_str(), SDL_GetError());
        return false;
    }
    chunks_[fullPath] = chunk;
    return true;
}

void SdlAudioBackend::unload(const std::string& fullPath) {
    auto it = chunks_.find(fullPath);
    if (it == chunks_.end()) {
        return;
    }
    // Voices go first: their channels read this chunk's samples, and a tail points into them.
    for (auto v = voices_.begin(); v != voices_.end();) {
        if (v->second.path == fullPath) {
            silence(v->first, v->second);
            v = voices_.erase(v);
        } else {
            ++v;
        }
    }
    mixer().FreeChunk(it->second);
    chunks_.erase(it);
}

void SdlAudioBackend::unloadAll() {
    while (!chunks_.empty()) {
        // unload() receives a reference to the key of the entry it erases, so it must not use
        // fullPath after the erase.
        unload(chunks_.begin()->first);
    }
}

float SdlAudioBackend::duration(const std::string& fullPath) const {
    auto it = chunks_.find(fullPath);
    if (it == chunks_.end()) {
        return -1.0f;
    }
    return static_cast<float>(static_cast<double>(it->second->alen) / bytesPerFrame_ / frequency_);
}

int SdlAudioBackend::freeChannel() {
    for (int channel = 0; channel < allocatedChannels_; ++channel) {
        // The id test matters when a sound has run out but its finish callback has not yet taken
        // the id: a voice started then could be reported as ended by that late callback.
        if (channels_[channel].id.load() < 0 && mixer().Playing(channel) == 0) {
            return channel;
        }
    }
    if (allocatedChannels_ >= kMaxChannels) {
        return -1;
    }
    int first = allocatedChannels_;
    allocatedChannels_ = mixer().AllocateChannels(std::min(allocatedChannels_ * 2, kMaxChannels));
    return allocatedChannels_ > first ? first : -1;
}

bool SdlAudioBackend::startVoice(int id, Voice& voice, uint32_t offset) {
    Mix_Chunk* chunk = chunks_.at(voice.path);
    int channel = freeChannel();
    if (channel < 0) {
        engine::log("AudioEngine: all %d channels are busy", kMaxChannels);
        return false;
    }
    Mix_Chunk* played = chunk;
    if (offset > 0) {
        // A tail of the decoded samples; freeing it leaves the samples to the whole chunk.
        voice.segment = mixer().QuickLoad_RAW(chunk->abuf + offset, chunk->alen - offset);
        played = voice.segment;
    }
    voice.channel = channel;
    voice.startOffset = offset;
    ChannelState& state = channels_[channel];
    // The count and id are in place before PlayChannel(), because mixing, and even the end of a
    // short sound, may come before that call returns to this thread.
    state.bytes = 0;
    state.id = id;
    mixer().UnregisterAllEffects(channel);
    mixer().RegisterEffect(channel, &SdlAudioBackend::countBytes, nullptr, &state);
    mixer().Volume(channel, mixVolume(voice.volume));
    // A tail plays once; if the voice loops, update() starts the whole sound looping after.
    int loops = voice.loop && offset == 0 ? -1 : 0;
    if (mixer().PlayChannel(channel, played, loops) < 0) {
        engine::log("AudioEngine: cannot play %s: %s", voice.path.c_str(), SDL_GetError());
        silence(id, voice);
        return false;
    }
    // Reached with paused set when a paused voice is moved by seek() or setLoop(), which must
    // leave it paused.
    if (voice.paused) {
        mixer().Pause(channel);
    }
    return true;
}

int SdlAudioBackend::ownChannel(int id, const Voice& voice) const {
    if (voice.channel >= 0 && channels_[voice.channel].id.load() == id) {
        return voice.channel;
    }
    return -1;  // ended, and the channel may already play another voice
}

// Stops the voice's channel without reporting an end, and drops its tail.
void SdlAudioBackend::silence(int id, Voice& voice) {
    int expected = id;
    // The exchange succeeds only if the channel still carries this id. If the voice has ended
    // meanwhile, the channel holds -1 or another voice's id, and halting it could cut off the
    // wrong sound.
    if (voice.channel >= 0 && channels_[voice.channel].id.compare_exchange_strong(expected, -1)) {
        mixer().HaltChannel(voice.channel);
    }
    voice.channel = -1;
    if (voice.segment != nullptr) {
        mixer().FreeChunk(voice.segment);
        voice.segment = nullptr;
    }
}

bool SdlAudioBackend::play(int id, const std::string& fullPath, bool loop, float volume) {
    if (chunks_.count(fullPath) == 0) {
        return false;
    }
    Voice voice;
    voice.path = fullPath;
    voice.loop = loop;
    voice.volume = volume;
    if (!startVoice(id, voice, 0)) {
        return false;
    }
    // The sound may already have ended here; its id then waits in ended_ until update() runs on
    // this same thread, so the voice is found there.
    voices_[id] = voice;
    return true;
}

void SdlAudioBackend::stop(int id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) {
        silence(id, it->second);
        voices_.erase(it);
    }
}

void SdlAudioBackend::pause(int id) {
    auto it = voices_.find(id);
    if (it != voices_.end() && !it->second.paused) {
        it->second.paused = true;
        if (int channel = ownChannel(id, it->second); channel >= 0) {
            mixer().Pause(channel);
        }
    }
}

void SdlAudioBackend::resume(int id) {
    auto it = voices_.find(id);
    if (it != voices_.end() && it->second.paused) {
        it->second.paused = false;
        if (int channel = ownChannel(id, it->second); channel >= 0) {
            mixer().Resume(channel);
        }
    }
}

void SdlAudioBackend::setVolume(int id, float volume) {
    auto it = voices_.find(id);
    if (it != voices_.end()) {
        it->second.volume = volume;
        if (int channel = ownChannel(id, it->second); channel >= 0) {
            mixer().Volume(channel, mixVolume(volume));
        }
    }
}

void SdlAudioBackend::setLoop(int id, bool loop) {
    auto it = voices_.find(id);
    if (it == voices_.end() || it->second.loop == loop) {
        return;
    }
    // The mixer cannot change the loop count of a playing channel: carry on from here.
    float at = position(id);
    it->second.loop = loop;
    if (!seek(id, at)) {
        it->second.loop = !loop;
    }
}

float SdlAudioBackend::position(int id) const {
    auto it = voices_.find(id);
    if (it == voices_.end()) {
        return -1.0f;
    }
    const Voice& voice = it->second;
    uint32_t length = chunks_.at(voice.path)->alen;
    uint64_t bytes = length;  // ended, not yet reported
    if (int channel = ownChannel(id, voice); channel >= 0) {
        bytes = voice.startOffset + channels_[channel].bytes.load();
    }
    // The count runs on over the passes of a loop: 441000 bytes mixed of a looping sound of 176400
    // gives 88200, or 0.5 seconds at 4 bytes a frame and 44100 Hz. A tail does not loop, so its
    // position stops at the length.
    if (length > 0) {
        bytes = voice.loop && voice.segment == nullptr ? bytes % length
                                                       : std::min<uint64_t>(bytes, length);
    }
    return static_cast<float>(static_cast<double>(bytes) / bytesPerFrame_ / frequency_);
}

bool SdlAudioBackend::seek(int id, float seconds) {
    auto it = voices_.find(id);
    if (it == voices_.end() || seconds < 0.0f) {
        return false;
    }
    Voice& voice = it->second;
    uint32_t length = chunks_.at(voice.path)->alen;
    // Rounding down to whole frames keeps the offset from splitting a sample: 0.5 seconds at 44100
    // Hz is 22050 frames, or 88200 bytes at 4 a frame. An offset at or past the end is refused
    // before the voice is touched.
    uint64_t frame = static_cast<uint64_t>(static_cast<double>(seconds) * frequency_);
    uint64_t offset = frame * static_cast<uint64_t>(bytesPerFrame_);
    if (offset >= length) {
        return false;
    }
    silence(id, voice);
    if (!startVoice(id, voice, static_cast<uint32_t>(offset))) {
        voices_.erase(it);
        return false;
    }
    return true;
}

void SdlAudioBackend::update(float, std::vector<int>& ended) {
    std::vector<int> finished;
    {
        // The mutex is held only for the swap. The mixer can call onChannelFinished() with its own
        // lock held, so waiting for that lock here with endedMutex_ taken could deadlock.
        std::lock_guard<std::mutex> lock(endedMutex_);
        finished.swap(ended_);
    }
    for (int id : finished) {
        auto it = voices_.find(id);
        // Stopped or unloaded after it ended but before this call.
        if (it == voices_.end()) {
            continue;
        }
        Voice& voice = it->second;
        voice.channel = -1;
        bool loopAfterTail = voice.loop && voice.segment != nullptr;
        if (voice.segment != nullptr) {
            mixer().FreeChunk(voice.segment);
            voice.segment = nullptr;
        }
        // The tail of a looping voice has played out: the whole sound now starts with endless
        // looping, and no end is reported. If that start fails, the voice ends like any other.
        if (loopAfterTail && startVoice(id, voice, 0)) {
            continue;
        }
        voices_.erase(it);
        ended.push_back(id);
    }
}

// Mixer thread (or inside Mix_HaltChannel): a channel stopped. Voices stopped on purpose
// have cleared their channel's id first, so only real ends are reported.
void SdlAudioBackend::onChannelFinished(int channel) {
    SdlAudioBackend* self = gActive.load();
    if (self == nullptr || channel < 0 || channel >= kMaxChannels) {
        return;
    }
    // Taking the id and freeing the channel is one step, so this exchange and the one in silence()
    // cannot both claim the same voice.
    int id = self->channels_[channel].id.exchange(-1);
    if (id >= 0) {
        std::lock_guard<std::mutex> lock(self->endedMutex_);
        self->ended_.push_back(id);
    }
}

// Leaves the samples as they are and only counts them. A paused channel is not mixed, so its
// count, and with it position(), stands still.
void SdlAudioBackend::countBytes(int, void*, int length, void* state) {
    static_cast<ChannelState*>(state)->bytes += static_cast<uint64_t>(length);
}

}  // namespace engine
