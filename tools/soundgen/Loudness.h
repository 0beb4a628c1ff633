#pragma once

#include <vector>

namespace soundgen {

// Levels in dBFS. Loudness is a gated RMS over 50 ms blocks, unweighted: blocks quieter than
// -70 dBFS are ignored, then blocks more than 10 dB below the mean of the rest, and the
// loudness is the mean power of the blocks that remain (a full-scale sine reads -3 dBFS).
// The gate keeps the silence at the end of a short effect from pulling its reading down,
// so effects and music of any length compare fairly. Peak is the largest sample magnitude.
struct Levels {
    double loudness = -1000.0;
    double peak = -1000.0;
};

Levels measure(const std::vector<float>& samples, int sampleRate);

struct NormaliseResult {
    Levels levels;         // after the gain
    double gain = 0.0;     // dB applied
    bool limited = false;  // the peak ceiling, not the loudness target, set the gain
};

// Scales the samples so that their loudness reads `targetDb`, unless that would push the peak
// above `ceilingDb`; then the peak sits at the ceiling and the sound stays quieter than the
// target (reported through `limited`). Silence is left alone.
NormaliseResult normalise(std::vector<float>& samples, int sampleRate, double targetDb,
                          double ceilingDb);

}  // namespace soundgen
