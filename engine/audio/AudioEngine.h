#pragma once

#include <functional>
#include <string>

namespace engine {

class AudioBackend;

// The audio player: plays sound files by asset name, each playback known by the id play2d
// returns. Any number of sounds play at once, music included. A backend does the work:
// SDL2_mixer by default (falling back to the null backend when there is no audio device),
// or the null backend, which keeps ids, states, positions and lengths on a clock stepped
// by update(). Main thread only; finish callbacks run on the main thread, from update(),
// which the director calls every frame.
class AudioEngine {
public:
    enum class AudioState { ERROR = -1, INITIALIZING, PLAYING, PAUSED };
    using FinishCallback = std::function<void(int audioId, const std::string& file)>;

    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0f;

    // Backend choice: headless runs and tests call useNullBackend() before any sound; each
    // switch stops every sound and empties the cache.
    static void useNullBackend();
    static void useDefaultBackend();
    // Opens the sound library of the default backend ahead of the first sound, on any thread
    // (the host's start does it on the side).
    static void openSoundLibrary();
    // "null" or "sdl_mixer"; starts the backend if none runs yet.
    static const char* backendName();

    // Decodes and caches a file so that its first play starts without delay; false, with
    // one log line, when it cannot be read.
    static bool preload(const std::string& file);
    // Starts a sound; INVALID_AUDIO_ID when the file cannot be read (logged once per file
    // until it is uncached). Volume is clamped to [0, 1].
    static int play2d(const std::string& file, bool loop = false, float volume = 1.0f);

    static void stop(int audioId);
    static void stopAll();
    static void pause(int audioId);
    static void pauseAll();
    static void resume(int audioId);
    static void resumeAll();

    static void setLoop(int audioId, bool loop);
    static bool isLoop(int audioId);
    static void setVolume(int audioId, float volume);
    // The volume of a playback; 0 for an unknown id.
    static float getVolume(int audioId);
    // Seconds into the sound (within the current pass of a loop); TIME_UNKNOWN for an
    // unknown id.
    static bool setCurrentTime(int audioId, float seconds);
    static float getCurrentTime(int audioId);
    static float getDuration(int audioId);
    // PLAYING or PAUSED while the playback exists; ERROR once it stopped or ended, and for
    // ids never given out.
    static AudioState getState(int audioId);
    static int getPlayingAudioCount();

    // Called once when the playback ends by itself (not when stopped); a looping sound
    // never ends.
    static void setFinishCallback(int audioId, FinishCallback callback);
    // Told of every playback that starts (its file as asked for and whether it loops), so a
    // tool or a test can list what a screen played; an empty function stops the telling.
    using PlayObserver = std::function<void(const std::string& file, bool loop)>;
    static void setPlayObserver(PlayObserver observer);

    // Cache release: playbacks of the file are stopped first.
    static void uncache(const std::string& file);
    static void uncacheAll();

    // Once per frame on the main thread: steps the null backend's clock by dt seconds and
    // runs the finish callbacks of playbacks that ended.
    static void update(float dt);

    // Shuts the player down: every sound stopped, the cache emptied, the device closed.
    // A later call starts it again.
    static void end();
};

}  // namespace engine
