/*
 * Feeds source text to the parser and checks either the Song it builds or the error it reports;
 * nothing is rendered. Well-formed text is checked field by field, with times in beats and pitches
 * as MIDI note numbers. Faulty text runs through a table that pairs it with the expected line and
 * a part of the message. Several tests put kInstrument in front of their own text, which shifts
 * the line numbers of what follows.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/soundgen/SourceParser.h"

using soundgen::Song;
using soundgen::SourceError;

namespace {

// Keep this at four lines: FaultsNameTheLine counts on from it, so one more line would put its
// expected numbers off. Tracks refer to it by the name "lead".
const char* kInstrument =
    "instrument lead\n"
    "  wave square\n"
    "  envelope 0.01 0.1 0.5 0.2\n"
    "end\n";

TEST(SoundSource, ReadsInstrumentsPatternsAndTracks) {
    std::string text = std::string("tempo 90  # comment\nlength 8\nloop on\nseed 4\n") +
                       kInstrument +
                       "pattern a\n"
                       "  C4:1 E4 | F#4+A4:1/2 r Bb3~C5:2@0.5\n"
                       "end\n"
                       "track lead at 2: a*2\n";
    Song song;
    SourceError error;
    ASSERT_TRUE(soundgen::parseSource(text, "demo", song, error)) << error.message;
    EXPECT_EQ(song.name, "demo");
    EXPECT_DOUBLE_EQ(song.tempo, 90.0);
    EXPECT_DOUBLE_EQ(song.length, 8.0);
    EXPECT_TRUE(song.loop);
    EXPECT_EQ(song.seed, 4u);
    ASSERT_EQ(song.instruments.size(), 1u);
    EXPECT_EQ(song.instruments[0].wave, soundgen::Wave::Square);
    EXPECT_DOUBLE_EQ(song.instruments[0].envelope.sustain, 0.5);

    ASSERT_EQ(song.patterns.size(), 1u);
    const soundgen::Pattern& pat = song.patterns[0];
    // C4 E4 (1 beat each, the length carries on), the chord and the rest (1/2), the glide (2).
    EXPECT_DOUBLE_EQ(pat.length, 5.0);
    ASSERT_EQ(pat.notes.size(), 4u);  // the rest takes time but plays nothing
    EXPECT_DOUBLE_EQ(pat.notes[1].start, 1.0);
    EXPECT_DOUBLE_EQ(pat.notes[1].length, 1.0);
    // F#4 is 66 and A4 is 69; the plus sign joins both into one note entry.
    EXPECT_EQ(pat.notes[2].pitches, (std::vector<double>{66, 69}));
    EXPECT_DOUBLE_EQ(pat.notes[2].length, 0.5);
    // The start is the sum of what came before: 1 + 1 + 0.5 + 0.5. The rest has no length of its
    // own and keeps the chord's half beat, while the bar sign takes no time.
    EXPECT_DOUBLE_EQ(pat.notes[3].start, 3.0);
    EXPECT_TRUE(pat.notes[3].glide);
    EXPECT_DOUBLE_EQ(pat.notes[3].pitches[0], 58);
    EXPECT_DOUBLE_EQ(pat.notes[3].glideTo, 72);
    EXPECT_DOUBLE_EQ(pat.notes[3].velocity, 0.5);

    ASSERT_EQ(song.tracks.size(), 1u);
    EXPECT_DOUBLE_EQ(song.tracks[0].start, 2.0);
    // "a*2" is unrolled into two entries, each the index of the pattern in song.patterns.
    EXPECT_EQ(song.tracks[0].patterns, (std::vector<int>{0, 0}));
}

TEST(SoundSource, NoteNames) {
    struct Case {
        const char* text;
        bool ok;
        double midi;
    };
    // The number is 12 * (octave + 1) plus the semitone within the octave, so C4 is 12 * 5 + 0 =
    // 60. A flat keeps the octave of its letter: Cb4 is 59, the same as B3. Lower case letters, a
    // missing octave, a second digit and a negative octave are refused.
    const Case cases[] = {
        {"C4", true, 60},  {"A4", true, 69}, {"C#4", true, 61}, {"Db4", true, 61}, {"B3", true, 59},
        {"Cb4", true, 59}, {"C0", true, 12}, {"G9", true, 127}, {"H4", false, 0},  {"c4", false, 0},
        {"C", false, 0},   {"C#", false, 0}, {"C44", false, 0}, {"C-1", false, 0}};
    for (const Case& c : cases) {
        // No valid name gives -1, so a parser that reports success without setting midi is caught
        // below.
        double midi = -1;
        EXPECT_EQ(soundgen::parseNoteName(c.text, midi), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(midi, c.midi) << c.text;
        }
    }
}

// Each faulty source names the line at fault and says what is wrong.
TEST(SoundSource, FaultsNameTheLine) {
    const std::string header = kInstrument;  // lines 1-4
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"tempo fast\n", 1, "tempo \"fast\" is not a number"},
        {"tempo 1000\n", 1, "tempo 1000 is outside 20..400"},
        {"loop maybe\n", 1, "loop is \"on\" or \"off\""},
        {"volume 3\n", 1, "unknown directive \"volume\""},
        {"instrument a\n  wave organ\nend\n", 2, "unknown wave \"organ\""},
        {"instrument a\n  envelope 0.1 0.1 2 0.1\nend\n", 2, "sustain 2 is outside 0..1"},
        {"instrument a\n  envelope 0.1 0.1\nend\n", 2, "\"envelope\" takes 4 values, not 2"},
        {"instrument a\n  shimmer 3\nend\n", 2, "unknown instrument setting \"shimmer\""},
        {"instrument a\n  wave sine\n", 1, "instrument \"a\" has no \"end\""},
        {header + "pattern p\n  C4 E4\n  G4 H4\nend\ntrack lead: p\n", 7, "unknown note \"H4\""},
        {header + "pattern p\n  C4:0\nend\ntrack lead: p\n", 6, "note length 0 is outside"},
        {header + "pattern p\n  C4@2\nend\ntrack lead: p\n", 6, "velocity 2 is outside 0..1"},
        {header + "pattern p\n  C4\nend\ntrack drums: p\n", 8, "unknown instrument \"drums\""},
        {header + "pattern p\n  C4\nend\ntrack lead: p q\n", 8, "unknown pattern \"q\""},
        {header + "pattern p\n  C4\nend\ntrack lead: p*1.5\n", 8, "must be a whole number"},
        {header + "pattern p\n  C4\nend\ntrack lead p\n", 8, "a track reads"},
        {header + "instrument lead\nend\n", 5, "instrument \"lead\" is defined twice"},
        {header + "pattern p\nend\ntrack lead: p\n", 7, "pattern \"p\" is empty"},
        {header + "end\n", 5, "\"end\" without"},
        {header, 0, "no track plays anything"},
    };
    for (const Case& c : cases) {
        // Fresh objects for each case, so a line or message left from the case before cannot make
        // this one pass.
        Song song;
        SourceError error;
        EXPECT_FALSE(soundgen::parseSource(c.text, "bgm_test", song, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        // Looks for a part of the message only, so the table can hold fragments such as "a track
        // reads".
        EXPECT_NE(error.message.find(c.message), std::string::npos)
            << "got \"" << error.message << "\" for:\n"
            << c.text;
    }
}

TEST(SoundSource, DescribeNamesTheSoundAndLine) {
    EXPECT_EQ(soundgen::describe("bgm_home", SourceError{12, "unknown note \"H4\""}),
              "bgm_home line 12: unknown note \"H4\"");
    EXPECT_EQ(soundgen::describe("sfx_yes", SourceError{0, "no track plays anything"}),
              "sfx_yes: no track plays anything");
}

TEST(SoundSource, HashInsideANoteIsASharp) {
    std::string text =
        std::string(kInstrument) + "pattern p  # a comment\n  F#3 # G4\nend\n" + "track lead: p\n";
    Song song;
    SourceError error;
    ASSERT_TRUE(soundgen::parseSource(text, "t", song, error)) << error.message;
    // The # right after F belongs to the note, while the one after a space starts a comment. G4 is
    // therefore never read, and the one note left is F#3, 12 * 4 + 6 = 54.
    ASSERT_EQ(song.patterns[0].notes.size(), 1u);
    EXPECT_DOUBLE_EQ(song.patterns[0].notes[0].pitches[0], 54);
}

}  // namespace
