#pragma once

#include <vector>

#include "tools/soundgen/Song.h"

namespace soundgen {

// Renders a parsed song into mono samples (nominally -1..1, not yet normalised) at the given
// sample rate. Each instrument plays into its own bus, which then runs through the
// instrument's filters and echo before the buses are mixed. A loop is exactly `length` beats
// long and its tail (releases, echoes) is folded back onto its start so that the file repeats
// without a seam; any other sound lasts until its last note has died away.
std::vector<float> render(const Song& song, int sampleRate);

// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
double midiToHz(double midi);

}  // namespace soundgen
