#pragma once

#include <string>

#include "tools/soundgen/Song.h"

namespace soundgen {

// Where and why a sound source could not be read.
struct SourceError {
    int line = 0;  // 1-based; 0 when the fault is not on one line
    std::string message;
};

// Reads the text of one sound source (the language is described in sound/README.md) into a
// Song named `soundName`. On a fault returns false and fills `error` with the first fault
// found; `out` is then left in an unspecified state.
bool parseSource(const std::string& text, const std::string& soundName, Song& out,
                 SourceError& error);

// "bgm_home line 12: unknown note "H4"" (or without the line when it is 0).
std::string describe(const std::string& soundName, const SourceError& error);

// MIDI note number of a note name such as "C4", "F#3" or "Bb5" (C4 = 60); false if the text
// is not a note name.
bool parseNoteName(const std::string& text, double& midi);

}  // namespace soundgen
