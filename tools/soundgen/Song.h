#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

// What a sound source describes once parsed: instruments (an oscillator with its envelope,
// filters and effects), patterns of notes, and tracks that play patterns one after another on
// an instrument. The renderer turns a Song into samples; nothing here knows about files.

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// Attack, decay and release in seconds; sustain as a level 0..1.
struct Envelope {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.7;
    double release = 0.1;
};

struct Filter {
    enum class Kind { Lowpass, Highpass, Bandpass };
    Kind kind = Kind::Lowpass;
    double cutoff = 1000.0;  // Hz
    double q = 0.707;
};

// An extra sine partial at a multiple of the note's frequency (bells, music boxes, organs).
struct Partial {
    double ratio = 2.0;
    double level = 0.5;
};

struct Instrument {
    std::string name;
    int line = 0;
    Wave wave = Wave::Sine;
    double pulseWidth = 0.5;  // square waves only
    Envelope envelope;
    double gain = 0.5;
    double gate = 1.0;  // part of a note's length held before its release
    std::vector<Filter> filters;
    double vibratoRate = 0.0;     // Hz
    double vibratoDepth = 0.0;    // semitones
    double sweepSemitones = 0.0;  // the pitch starts this far off and settles on the note
    double sweepTime = 0.0;       // seconds
    double detuneCents = 0.0;     // a second oscillator this far above, for width
    std::vector<Partial> partials;
    double echoTime = 0.0;  // seconds; 0 means no echo
    double echoFeedback = 0.0;
    double echoMix = 0.0;
};

struct Note {
    double start = 0.0;           // beats from the start of its pattern
    double length = 1.0;          // beats
    std::vector<double> pitches;  // MIDI note numbers (69 = A4 = 440 Hz)
    bool glide = false;           // the single pitch slides to glideTo over the note
    double glideTo = 0.0;
    double velocity = 1.0;
    int line = 0;
};

struct Pattern {
    std::string name;
    int line = 0;
    double length = 0.0;  // beats, rests included
    std::vector<Note> notes;
};

struct Track {
    int instrument = -1;        // index into Song::instruments
    double start = 0.0;         // beats
    std::vector<int> patterns;  // indexes into Song::patterns, played in order
    int line = 0;
};

struct Song {
    std::string name;
    double tempo = 120.0;  // beats per minute
    double length = 0.0;   // beats; 0 means "until the last note has died away"
    bool loop = false;     // a loop's tail wraps round to its start so it repeats seamlessly
    uint32_t seed = 1;
    std::vector<Instrument> instruments;
    std::vector<Pattern> patterns;
    std::vector<Track> tracks;

    double secondsPerBeat() const { return 60.0 / tempo; }
};

}  // namespace soundgen
