/*
 * Follows a sound from source text to samples to WAV bytes at 22050 Hz: the text is parsed into a
 * Song, rendered to floats, then measured, normalised or encoded. Expected values are worked out
 * from tempo, envelope and gain, not compared with stored recordings. parse() and sineSource()
 * build the small songs, and rms() turns a stretch of output into one comparable level. The last
 * test reads the .snd files of the source tree instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/soundgen/Loudness.h"
#include "tools/soundgen/SourceParser.h"
#include "tools/soundgen/Synth.h"
#include "tools/soundgen/Wav.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value. After a
// fault the test therefore goes on with whatever the parser left in song.
soundgen::Song parse(const std::string& text) {
    soundgen::Song song;
    soundgen::SourceError error;
    EXPECT_TRUE(soundgen::parseSource(text, "test", song, error))
        << soundgen::describe("test", error);
    return song;
}

// settings must be empty or end in a newline, as the instrument line follows directly. envelope
// holds attack, decay, sustain level and release, the times in seconds.
std::string sineSource(const std::string& settings, const std::string& notes,
                       const std::string& envelope = "0.01 0.1 0.8 0.1") {
    return settings + "instrument s\n  wave sine\n  envelope " + envelope +
           "\n  gain 0.5\nend\npattern p\n  " + notes + "\nend\ntrack s: p\n";
}

// Covers from up to but not including to, which must be greater or the division is by zero. A
// steady sine of amplitude 0.5 gives 0.5 / sqrt(2), about 0.354.
double rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        sum += double(s[i]) * s[i];
    }
    return std::sqrt(sum / double(to - from));
}

TEST(Render, LoopIsExactlyItsLengthAndWrapsItsTail) {
    // 8 beats at 120 bpm = 4 s. The last note's release runs past the end and must come back
    // at the start, so the loop repeats without a gap.
    soundgen::Song song =
        parse(sineSource("tempo 120\nlength 8\nloop on\n", "r:7 A4:1", "0.01 0.1 0.8 0.5"));
    std::vector<float> out = soundgen::render(song, kRate);
    ASSERT_EQ(out.size(), size_t(4 * kRate));
    EXPECT_GT(rms(out, 0, kRate / 20), 0.01);     // the wrapped release
    // The note starts at beat 7, which is 3.5 s, and the wrapped release is over by 0.5 s, so the
    // stretch from 1 s to 3 s must be silent.
    EXPECT_LT(rms(out, kRate, 3 * kRate), 1e-6);  // nothing plays in the middle
    // The last quarter second lies in the sustain: 0.8 * 0.5 / sqrt(2) is about 0.28, well above
    // the bound.
    EXPECT_GT(rms(out, out.size() - kRate / 4, out.size()), 0.1);

    // Without a given length the loop is as long as its longest track.
    soundgen::Song open = parse(sineSource("tempo 60\nloop on\n", "A4:3 r:2"));
    // Three beats of note and two of rest at 60 bpm make 5 s, so a closing rest counts towards the
    // length.
    EXPECT_EQ(soundgen::render(open, kRate).size(), size_t(5 * kRate));
}

TEST(Render, OneShotEndsWhenItsTailHasDiedAway) {
    soundgen::Song song = parse(sineSource("tempo 120\n", "A4:1", "0.01 0.1 0.8 0.1"));
    std::vector<float> out = soundgen::render(song, kRate);
    // Held 0.5 s, released over 0.1 s.
    EXPECT_GT(out.size(), size_t(0.55 * kRate));
    EXPECT_LE(out.size(), size_t(0.6 * kRate) + 2);
    EXPECT_FLOAT_EQ(out.back(), 0.0f);

    // A given length cuts a one-shot.
    soundgen::Song cut = parse(sineSource("tempo 120\nlength 0.5\n", "A4:4"));
    // Half a beat at 120 bpm is 0.25 s or 5512.5 samples, which lround takes to 5513. The note
    // alone would last 2 s.
    EXPECT_EQ(soundgen::render(cut, kRate).size(), size_t(std::lround(0.25 * kRate)));
}

TEST(Render, PitchFollowsTheNote) {
    // A held A4 sine crosses zero upwards 440 times a second.
    soundgen::Song song = parse(sineSource("tempo 60\n", "A4:2", "0.01 0 1 0.05"));
    std::vector<float> out = soundgen::render(song, kRate);
    int rising = 0;
    // Counts over one second from 0.5 s to 1.5 s, inside the held note and clear of attack and
    // release, so the count equals the frequency. It starts one sample late because the test looks
    // back at i - 1.
    for (size_t i = kRate / 2 + 1; i < size_t(kRate + kRate / 2); ++i) {
        if (out[i - 1] < 0.0f && out[i] >= 0.0f) {
            ++rising;
        }
    }
    EXPECT_NEAR(rising, 440, 1);
    // Note 60 lies nine semitones below A4 (69): 440 * 2^(-9/12) = 261.6256.
    EXPECT_NEAR(soundgen::midiToHz(60), 261.6256, 1e-3);
}

TEST(Render, EnvelopeShapesTheNote) {
    // Attack to full, decay to the sustain level, release to nothing.
    soundgen::Song song = parse(sineSource("tempo 60\n", "A4:2", "0.2 0.1 0.25 0.2"));
    std::vector<float> out = soundgen::render(song, kRate);
    double peakSine = 0.5 / std::sqrt(2.0);              // gain 0.5 sine at full envelope
    EXPECT_LT(rms(out, 0, kRate / 50), 0.1 * peakSine);  // attack
    // The sustain lasts from 0.3 s, after attack and decay, to the end of the two beats at 2 s.
    // The window keeps clear of both ends.
    EXPECT_NEAR(rms(out, size_t(1.0 * kRate), size_t(1.9 * kRate)), 0.25 * peakSine, 0.01);
    // The release runs from 2.0 s to 2.2 s, so this hears only its last quarter.
    EXPECT_LT(rms(out, size_t(2.15 * kRate), out.size()), 0.05 * peakSine);
}

TEST(Render, SameSourceRendersTheSameAndTheSeedMatters) {
    std::string text =
        "seed 3\ninstrument n\n  wave noise\n  envelope 0.01 0.2 0 0.1\nend\n"
        "pattern p\n  C4\nend\ntrack n: p\n";
    std::vector<float> a = soundgen::render(parse(text), kRate);
    std::vector<float> b = soundgen::render(parse(text), kRate);
    EXPECT_EQ(a, b);
    std::string other = text;
    other.replace(other.find("seed 3"), 6, "seed 4");
    EXPECT_NE(a, soundgen::render(parse(other), kRate));
}

TEST(Loudness, ReadsGatedRms) {
    std::vector<float> sine(kRate);
    for (int i = 0; i < kRate; ++i) {
        // 441 Hz gives exactly 50 samples a cycle. The crest falls halfway between two samples, so
        // the peak reads about -0.017 dB, which the tolerance of 0.03 below allows for.
        sine[i] = float(std::sin(2 * kPi * 441.0 * i / kRate));
    }
    soundgen::Levels full = soundgen::measure(sine, kRate);
    EXPECT_NEAR(full.loudness, -3.01, 0.05);
    EXPECT_NEAR(full.peak, 0.0, 0.03);

    // Trailing silence does not make a short effect read quieter.
    std::vector<float> padded = sine;
    // A plain RMS over all 4 s would drop by 10 * log10(4), about 6 dB; the gate has to leave the
    // silence out.
    padded.resize(4 * kRate, 0.0f);
    EXPECT_NEAR(soundgen::measure(padded, kRate).loudness, full.loudness, 0.05);

    // Silence and empty input must both give a very low level. A NaN would fail these comparisons.
    EXPECT_LE(soundgen::measure(std::vector<float>(kRate, 0.0f), kRate).loudness, -999.0);
    EXPECT_LE(soundgen::measure({}, kRate).loudness, -999.0);
}

TEST(Loudness, NormaliseHitsTheTargetUnderTheCeiling) {
    soundgen::Song song = parse(sineSource("tempo 120\n", "C4:1 E4 G4+C5:2"));
    std::vector<float> out = soundgen::render(song, kRate);
    // normalise() changes the samples in place, so the second case needs its own unscaled copy.
    std::vector<float> copy = out;

    soundgen::NormaliseResult r = soundgen::normalise(out, kRate, -18.0, -1.0);
    EXPECT_FALSE(r.limited);
    soundgen::Levels after = soundgen::measure(out, kRate);
    EXPECT_NEAR(after.loudness, -18.0, 0.01);
    // The returned levels describe the samples after the gain, not before it.
    EXPECT_NEAR(r.levels.loudness, after.loudness, 0.01);

    // A target the peaks cannot reach stops at the ceiling and says so.
    r = soundgen::normalise(copy, kRate, -1.0, -3.0);
    EXPECT_TRUE(r.limited);
    after = soundgen::measure(copy, kRate);
    EXPECT_NEAR(after.peak, -3.0, 0.01);
    EXPECT_LT(after.loudness, -1.0);

    std::vector<float> silence(100, 0.0f);
    // Silence has no level to raise. An infinite gain would turn the zeros into NaN and fail the
    // comparison.
    r = soundgen::normalise(silence, kRate, -18.0, -1.0);
    EXPECT_EQ(silence, std::vector<float>(100, 0.0f));
}

TEST(Wav, RoundTripsAndClamps) {
    std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -3.0f};
    std::vector<uint8_t> bytes = soundgen::encodeWav(samples, 22050);
    // A 44-byte header, then two bytes for each mono sample.
    ASSERT_EQ(bytes.size(), 44u + 2 * samples.size());
    soundgen::WavData wav;
    ASSERT_TRUE(soundgen::decodeWav(bytes, wav));
    EXPECT_EQ(wav.sampleRate, 22050);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bitsPerSample, 16);
    ASSERT_EQ(wav.samples.size(), samples.size());
    // The last two inputs, 2 and -3, come back as full scale. The tolerance of 1e-4 is wider than
    // one 16-bit step, about 3e-5.
    const float expected[] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.0f, -1.0f};
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_NEAR(wav.samples[i], expected[i], 1e-4) << i;
    }

    // Thirty bytes end inside the header, so decoding has to fail before any sample is reached.
    std::vector<uint8_t> broken(bytes.begin(), bytes.begin() + 30);
    EXPECT_FALSE(soundgen::decodeWav(broken, wav));
    EXPECT_FALSE(soundgen::decodeWav({'R', 'I', 'F', 'F'}, wav));
}

// The game's own sources: each parses; the three music loops run at least 20 s.
TEST(ShippedSounds, ParseAndLoopsAreLongEnough) {
    int loops = 0;
    int effects = 0;
    for (const auto& entry : std::filesystem::directory_iterator(OMB_SOURCE_DIR "/sound")) {
        if (entry.path().extension() != ".snd") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string name = entry.path().stem().string();
        soundgen::Song song;
        soundgen::SourceError error;
        ASSERT_TRUE(soundgen::parseSource(text.str(), name, song, error))
            << soundgen::describe(name, error);
        if (song.loop) {
            ++loops;
            // length counts beats: at 120 bpm a loop needs 40 of them to last 20 s.
            EXPECT_GE(song.length * song.secondsPerBeat(), 20.0) << name;
        } else {
            ++effects;
        }
    }
    // Adding or removing a .snd file means changing these counts too.
    EXPECT_EQ(loops, 3);
    EXPECT_EQ(effects, 8);
}

}  // namespace
