/*
 * Drives the static AudioEngine through two backends: a null one, whose clock the tests step by
 * calling update, and SDL's mixer, which runs in real time. Input comes from WAV files that
 * writeWav builds in a temporary directory per test, plus one ogg tone stored beside the sources.
 * The engine, its backend choice and the log sink are process-wide, so the fixtures set them
 * before each test and undo them afterwards. Tests hold a playback by the integer id play2d
 * returned and compare its state, position and callbacks with times worked out from the known file
 * lengths.
 */
#include "engine/audio/AudioEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioFileInfo.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using State = AudioEngine::AudioState;

// Derived from this source file's path as the compiler saw it, so the source tree has to be
// reachable when the tests run.
const std::string kOggTone =
    (fs::path(__FILE__).parent_path() / "data" / "tone-0.75s.ogg").string();

// Low byte first whatever the host's byte order, as RIFF requires: 22050 is 0x5622 and is written
// as 22 56.
void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
// Low half first, which makes all four bytes little-endian: 44100 is written as 44 AC 00 00.
void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// A PCM WAV file of a quiet tone; an odd-sized chunk before the samples when asked, as
// some editors write.
void writeWav(const std::string& path, double seconds, uint32_t rate = 22050, uint16_t channels = 1,
              uint16_t bits = 16, bool extraChunk = false) {
    // The cast drops a partial frame, so a file can be up to one frame shorter than asked; 0.5 s
    // at 22050 Hz gives 11025 frames.
    uint32_t frames = static_cast<uint32_t>(seconds * rate);
    // Bytes per frame over all channels: 2 channels of 16 bits make 4. The byte rate in the header
    // is built from it.
    uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    std::string samples;
    for (uint32_t i = 0; i < frames; ++i) {
        double value = 0.2 * std::sin(2.0 * M_PI * 330.0 * i / rate);
        for (uint16_t c = 0; c < channels; ++c) {
            // WAV stores 8-bit samples unsigned around 128, so the 0.2 peak runs from 102 to 153,
            // while 16-bit samples are signed around 0.
            if (bits == 8) {
                samples += static_cast<char>(static_cast<uint8_t>(128 + value * 127));
            } else {
                // The step through int16_t matters: converting a negative double straight to an
                // unsigned type is undefined. -6553 becomes 58983, the same 16 bits in two's
                // complement.
                put16(samples, static_cast<uint16_t>(static_cast<int16_t>(value * 32767)));
            }
        }
    }
    std::string body = "WAVE";
    body += "fmt ";
    // Size of the six format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put32(body, 16);
    put16(body, 1);
    put16(body, channels);
    put32(body, rate);
    put32(body, rate * blockAlign);
    put16(body, blockAlign);
    put16(body, bits);
    if (extraChunk) {
        body += "LIST";
        // The size says 5 although six bytes follow: RIFF pads odd chunks to an even length and
        // leaves the pad out of the size. A reader that forgets the pad looks for the data chunk
        // one byte too early.
        put32(body, 5);
        body += std::string("abcde") + '\0';
    }
    body += "data";
    put32(body, static_cast<uint32_t>(samples.size()));
    body += samples;
    std::string file = "RIFF";
    // Counts everything after this field, including the WAVE tag, which is why the body is built
    // first. The 0.5 s mono file has 36 + 22050 = 22086 bytes here.
    put32(file, static_cast<uint32_t>(body.size()));
    file += body;
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << file;
}

// A file that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own directory with two known files and the null backend, so positions depend
// on the number of update calls and not on the machine's speed.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "omb-audio-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so it needs a writable buffer; the returned
        // pointer leads into pattern, and dir_ keeps a copy.
        dir_ = mkdtemp(pattern.data());
        // The expected positions below are worked out from these lengths, 0.5 s and 2 s; changing
        // them breaks the arithmetic of the tests.
        writeWav(shortWav(), 0.5);
        writeWav(longWav(), 2.0, 44100, 2);
        setLogSink([this](const std::string& line) { logLines_.push_back(line); });
        AudioEngine::useNullBackend();
    }
    // The engine ends while the sink and the files still exist. The sink captures this fixture, so
    // it has to be gone before the fixture is destroyed.
    void TearDown() override {
        AudioEngine::end();
        setLogSink({});
        fs::remove_all(dir_);
    }
    std::string shortWav() const { return dir_ + "/short.wav"; }
    std::string longWav() const { return dir_ + "/long.wav"; }

    // Steps the null backend's clock in frames of 1/60 s.
    static void advance(double seconds) {
        // Rounds because a product such as seconds * 60 can land just below a whole number, and
        // truncation would then lose a frame. 0.45 s makes 27 frames.
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 60.0)); ++i) {
            AudioEngine::update(1.0f / 60.0f);
        }
    }

    std::string dir_;
    // Lines logged since SetUp, or since the test last cleared them.
    std::vector<std::string> logLines_;
};

TEST_F(AudioTest, LengthsAreReadFromWavAndOggHeaders) {
    struct Case {
        const char* name;
        double seconds;
        uint32_t rate;
        uint16_t channels, bits;
        bool extraChunk;
    };
    const Case cases[] = {
        {"mono 16-bit", 0.5, 22050, 1, 16, false},
        {"stereo 8-bit", 1.25, 44100, 2, 8, false},
        {"odd extra chunk", 0.3, 8000, 1, 16, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One path serves all cases: durationSeconds gets the bytes and not the name, so an
        // earlier case can't influence a later one.
        std::string path = dir_ + "/case.wav";
        writeWav(path, c.seconds, c.rate, c.channels, c.bits, c.extraChunk);
        auto seconds = AudioFileInfo::durationSeconds(bytesOf(path));
        ASSERT_TRUE(seconds.has_value());
        // One frame of tolerance, matching the partial frame writeWav may drop.
        EXPECT_NEAR(*seconds, c.seconds, 1.0 / c.rate);
    }
    auto ogg = AudioFileInfo::durationSeconds(bytesOf(kOggTone));
    ASSERT_TRUE(ogg.has_value());
    EXPECT_NEAR(*ogg, 0.75, 0.001);

    // Empty input, bare signatures with little or nothing behind them and 200 bytes of no audio
    // format must all give an empty optional.
    for (const std::string& junk :
         {std::string(), std::string("RIFF"), std::string("OggS....."), std::string(200, 'x')}) {
        EXPECT_FALSE(
            AudioFileInfo::durationSeconds(std::vector<uint8_t>(junk.begin(), junk.end())));
    }
}

TEST_F(AudioTest, PlaybackStatesFollowPauseResumeAndStop) {
    int id = AudioEngine::play2d(longWav(), false, 0.8f);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_STREQ(AudioEngine::backendName(), "null");
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), 2.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.8f);

    advance(0.5);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.5, 1e-3);
    AudioEngine::pause(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    // Far longer than the 2 s file, so the unchanged position below shows that update doesn't move
    // a paused sound, not even to its end.
    advance(5.0);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.5, 1e-3);
    AudioEngine::resume(id);
    EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    advance(0.25);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 0.75, 1e-3);

    AudioEngine::stop(id);
    // A stopped id is forgotten: it reports the same state as 12345, which was not handed out
    // here, and asking about either logs nothing.
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    EXPECT_EQ(AudioEngine::getCurrentTime(id), AudioEngine::TIME_UNKNOWN);
    EXPECT_EQ(AudioEngine::getDuration(id), AudioEngine::TIME_UNKNOWN);
    EXPECT_EQ(AudioEngine::getState(12345), State::ERROR);
    EXPECT_TRUE(logLines_.empty());
}

TEST_F(AudioTest, FinishCallbackRunsOnceWhenTheClockPassesTheEnd) {
    std::vector<std::pair<int, std::string>> finished;
    int id = AudioEngine::play2d(shortWav());
    AudioEngine::setFinishCallback(id, [&](int audioId, const std::string& file) {
        finished.emplace_back(audioId, file);
        // The playback is already gone when its callback runs, so a callback can't query or
        // control the sound that just ended.
        EXPECT_EQ(AudioEngine::getState(audioId), State::ERROR);
    });
    advance(0.45);
    EXPECT_TRUE(finished.empty());
    // 27 frames left the sound at 0.45 s; six more bring the clock to 0.55 s, past the 0.5 s end.
    advance(0.1);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(id, shortWav()));
    advance(1.0);
    EXPECT_EQ(finished.size(), 1u);

    // Stopped, paused past the end, or looping: no callback.
    int stopped = AudioEngine::play2d(shortWav());
    int paused = AudioEngine::play2d(shortWav());
    int looping = AudioEngine::play2d(shortWav(), true);
    for (int other : {stopped, paused, looping}) {
        AudioEngine::setFinishCallback(other, [&](int audioId, const std::string& file) {
            finished.emplace_back(audioId, file);
        });
    }
    AudioEngine::stop(stopped);
    AudioEngine::pause(paused);
    // The looping sound wraps three times: 1.6 - 3 * 0.5 = 0.1 s. The other two would have
    // finished by now if stopping or pausing still let the clock run.
    advance(1.6);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(AudioEngine::getState(looping), State::PLAYING);
    EXPECT_NEAR(AudioEngine::getCurrentTime(looping), 0.1, 1e-3);
    AudioEngine::resume(paused);
    // The sound was paused at its very start, so it needs its full 0.5 s after resuming before the
    // callback comes.
    advance(0.55);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[1].first, paused);
}

TEST_F(AudioTest, FinishCallbackMayStartTheNextSound) {
    int next = AudioEngine::INVALID_AUDIO_ID;
    int first = AudioEngine::play2d(shortWav());
    // The callback adds a playback while update is still reporting finished ones, so the engine's
    // bookkeeping has to survive being changed from inside a callback.
    AudioEngine::setFinishCallback(
        first, [&](int, const std::string&) { next = AudioEngine::play2d(shortWav()); });
    advance(0.6);
    ASSERT_NE(next, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(next, first);
    EXPECT_EQ(AudioEngine::getState(next), State::PLAYING);
}

TEST_F(AudioTest, TwoTracksCrossFadeWhileEffectsPlay) {
    int oldTrack = AudioEngine::play2d(longWav(), true, 1.0f);
    advance(1.0);
    int newTrack = AudioEngine::play2d(kOggTone, true, 0.0f);
    int effect = AudioEngine::play2d(shortWav());
    // Each step moves both volumes by a tenth in opposite directions, so they add up to 1: step 3
    // gives 0.7 and 0.3. The loop lasts 1 s in all.
    for (int step = 1; step <= 10; ++step) {
        AudioEngine::setVolume(oldTrack, 1.0f - step / 10.0f);
        AudioEngine::setVolume(newTrack, step / 10.0f);
        advance(0.1);
    }
    // A volume of 0 doesn't end a playback: the faded-out track is still one of the two.
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 2);  // the effect ended
    EXPECT_EQ(AudioEngine::getState(effect), State::ERROR);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(oldTrack), 0.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(newTrack), 1.0f);
    EXPECT_NEAR(AudioEngine::getCurrentTime(oldTrack), 0.0, 1e-3);  // wrapped at 2 s
    EXPECT_NEAR(AudioEngine::getCurrentTime(newTrack), 1.0 - 0.75, 1e-3);
    AudioEngine::stop(oldTrack);
    EXPECT_EQ(AudioEngine::getState(newTrack), State::PLAYING);
}

TEST_F(AudioTest, AllAtOnceOperationsReachEveryPlayback) {
    std::vector<int> ids = {AudioEngine::play2d(shortWav()), AudioEngine::play2d(longWav()),
                            AudioEngine::play2d(kOggTone, true)};
    // One sound is paused on its own first. resumeAll below starts it too, so the engine doesn't
    // set individually paused sounds apart from those pauseAll stopped.
    AudioEngine::pause(ids[1]);
    AudioEngine::pauseAll();
    for (int id : ids) {
        EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    }
    AudioEngine::resumeAll();
    for (int id : ids) {
        EXPECT_EQ(AudioEngine::getState(id), State::PLAYING);
    }
    AudioEngine::stopAll();
    for (int id : ids) {
        EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    }
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);
}

TEST_F(AudioTest, VolumeIsClampedAndSeekingMovesTheEnd) {
    int id = AudioEngine::play2d(longWav(), false, 3.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 1.0f);
    AudioEngine::setVolume(id, -1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.0f);
    // An unknown id reads as volume 0, which can't be told from a muted sound.
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(999), 0.0f);

    // Unlike volumes, positions outside the file are refused with false and not clamped.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 2.5f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -1.0f));
    // Leaves 0.25 s to play, so the end falls between the two advances, which reach 0.2 s and 0.3
    // s after the seek.
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 1.75f));
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    advance(0.2);
    EXPECT_FALSE(finished);
    advance(0.1);
    EXPECT_TRUE(finished);
}

TEST_F(AudioTest, UnreadableFilesPlayNothingAndAreLoggedOnce) {
    std::ofstream(dir_ + "/garbage.wav") << "this is not audio at all";
    std::ofstream(dir_ + "/empty.ogg");
    // A missing file, bytes that are no audio, a file of length zero and a directory.
    const std::vector<std::string> files = {dir_ + "/missing.wav", dir_ + "/garbage.wav",
                                            dir_ + "/empty.ogg", dir_};
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        logLines_.clear();
        EXPECT_EQ(AudioEngine::play2d(file), AudioEngine::INVALID_AUDIO_ID);
        EXPECT_EQ(AudioEngine::play2d(file, true), AudioEngine::INVALID_AUDIO_ID);
        EXPECT_FALSE(AudioEngine::preload(file));
        // Three attempts, one line: the failure is remembered per file, so later attempts fail
        // quietly.
        EXPECT_EQ(logLines_.size(), 1u);
    }
    EXPECT_EQ(AudioEngine::getPlayingAudioCount(), 0);

    // Once the file is fixed and uncached, it plays.
    writeWav(dir_ + "/garbage.wav", 0.1);
    // The remembered failure still counts although the file on disk is valid now; uncache is what
    // makes the engine read it again.
    EXPECT_EQ(AudioEngine::play2d(dir_ + "/garbage.wav"), AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::uncache(dir_ + "/garbage.wav");
    EXPECT_NE(AudioEngine::play2d(dir_ + "/garbage.wav"), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioTest, UncacheStopsThePlaybacksOfThatFileOnly) {
    ASSERT_TRUE(AudioEngine::preload(shortWav()));
    int a = AudioEngine::play2d(shortWav(), true);
    int b = AudioEngine::play2d(longWav(), true);
    // Dropping a file's cached data also ends its playbacks, even looping ones, while the sound
    // from the other file goes on.
    AudioEngine::uncache(shortWav());
    EXPECT_EQ(AudioEngine::getState(a), State::ERROR);
    EXPECT_EQ(AudioEngine::getState(b), State::PLAYING);
    AudioEngine::uncacheAll();
    EXPECT_EQ(AudioEngine::getState(b), State::ERROR);
    EXPECT_NE(AudioEngine::play2d(shortWav()), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioTest, EndForgetsEverythingAndTheNextPlayStartsAgain) {
    int id = AudioEngine::play2d(longWav(), true);
    AudioEngine::end();
    EXPECT_EQ(AudioEngine::getState(id), State::ERROR);
    int again = AudioEngine::play2d(longWav(), true);
    EXPECT_NE(again, AudioEngine::INVALID_AUDIO_ID);
    // Ids aren't reused across end, so an id kept from before can't control a newer sound. The
    // choice of the null backend also survives end.
    EXPECT_NE(again, id);
    EXPECT_STREQ(AudioEngine::backendName(), "null");
}

// The real mixer on SDL's dummy driver, which consumes samples in real time without a
// sound card.
class SdlAudioTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // Has to come before the default backend is chosen. The last argument 0 keeps a driver
        // that the environment already names.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        AudioEngine::useDefaultBackend();
        // With any other backend these tests wouldn't exercise the mixer, so they are skipped;
        // TearDown runs even then.
        if (std::string(AudioEngine::backendName()) != "sdl_mixer") {
            GTEST_SKIP() << "no SDL audio driver";
        }
    }
    void TearDown() override {
        // Ends the mixer and puts the null backend back so that the choice doesn't leak into later
        // tests. The base class calls end once more, so a repeated end has to be harmless.
        AudioEngine::end();
        AudioEngine::useNullBackend();
        AudioTest::TearDown();
    }
    // Runs frames in wall-clock time until the condition holds or seconds pass.
    template <typename Condition>
    static bool runFramesUntil(Condition condition, double seconds) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the deadline, so one that already holds returns true
        // without a single update.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            AudioEngine::update(0.005f);
        }
        return true;
    }
};

TEST_F(SdlAudioTest, SoundsDecodeMixTogetherAndReportTheirEndOnTheMainThread) {
    int ogg = AudioEngine::play2d(kOggTone, true, 0.5f);
    int music = AudioEngine::play2d(longWav(), true, 0.5f);
    int effect = AudioEngine::play2d(shortWav());
    ASSERT_NE(ogg, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_NE(music, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_NE(effect, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NEAR(AudioEngine::getDuration(ogg), 0.75, 0.001);
    EXPECT_NEAR(AudioEngine::getDuration(music), 2.0, 0.001);

    std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id callbackThread;
    bool finished = false;
    // Records the thread because SDL mixes on a thread of its own, while the engine has to report
    // the end from update, on the caller's thread.
    AudioEngine::setFinishCallback(effect, [&](int, const std::string&) {
        finished = true;
        callbackThread = std::this_thread::get_id();
    });
    ASSERT_TRUE(runFramesUntil([&] { return finished; }, 5.0));
    EXPECT_EQ(callbackThread, mainThread);
    EXPECT_EQ(AudioEngine::getState(effect), State::ERROR);
    // Both tracks are still sounding, and their positions moved.
    EXPECT_EQ(AudioEngine::getState(ogg), State::PLAYING);
    EXPECT_EQ(AudioEngine::getState(music), State::PLAYING);
    // The effect lasts 0.5 s, so the music has played about as long; 0.3 leaves room for
    // buffering. The 0.75 s ogg may have wrapped, so only its range is checked.
    EXPECT_GT(AudioEngine::getCurrentTime(music), 0.3f);
    EXPECT_GT(AudioEngine::getCurrentTime(ogg), 0.0f);
    EXPECT_LT(AudioEngine::getCurrentTime(ogg), 0.75f);
}

TEST_F(SdlAudioTest, PausedSoundKeepsItsPlaceAndSeekingRestartsFromThere) {
    int id = AudioEngine::play2d(longWav(), false);
    ASSERT_TRUE(runFramesUntil([&] { return AudioEngine::getCurrentTime(id) > 0.1f; }, 5.0));
    AudioEngine::pause(id);
    float at = AudioEngine::getCurrentTime(id);
    // A sound still running would move by about 0.2 s here, well beyond the tolerance of 0.03.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), at, 0.03);

    // Seeking doesn't resume a paused sound. After resume only the last 0.2 s remain, so the
    // callback is due long before the 5 s limit.
    ASSERT_TRUE(AudioEngine::setCurrentTime(id, 1.8f));
    EXPECT_EQ(AudioEngine::getState(id), State::PAUSED);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 1.8, 0.03);
    bool finished = false;
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    AudioEngine::resume(id);
    ASSERT_TRUE(runFramesUntil([&] { return finished; }, 5.0));

    // A looping sound seeked near its end plays the tail, then loops from the start.
    int loop = AudioEngine::play2d(shortWav(), true);
    ASSERT_TRUE(AudioEngine::setCurrentTime(loop, 0.45f));
    bool loopEnded = false;
    AudioEngine::setFinishCallback(loop, [&](int, const std::string&) { loopEnded = true; });
    // From 0.45 s in a 0.5 s file the position can drop below 0.4 only by wrapping. The state
    // check after it rules out a sound that ended instead.
    EXPECT_TRUE(runFramesUntil([&] { return AudioEngine::getCurrentTime(loop) < 0.4f; }, 5.0));
    EXPECT_EQ(AudioEngine::getState(loop), State::PLAYING);
    EXPECT_FALSE(loopEnded);
}

}  // namespace
}  // namespace engine
