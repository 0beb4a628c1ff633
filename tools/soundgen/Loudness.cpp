/*
 * Works on mean power per block and converts to decibels only for gating and for the result. An
 * empty buffer or one that never passes the gate reads kFloorDb, which normalise takes as silence
 * and leaves unscaled. Otherwise normalise measures once, scales in place, and gets the new levels
 * by adding the gain.
 */
#include "tools/soundgen/Loudness.h"

#include <algorithm>
#include <cmath>

namespace soundgen {
namespace {

constexpr double kBlockSeconds = 0.05;
constexpr double kAbsoluteGateDb = -70.0;
constexpr double kRelativeGateDb = -10.0;
constexpr double kFloorDb = -1000.0;

double toDb(double power) {
    return power > 0.0 ? 10.0 * std::log10(power) : kFloorDb;
}

double meanAbove(const std::vector<double>& blocks, double gateDb) {
    double sum = 0.0;
    size_t n = 0;
    for (double p : blocks) {
        if (toDb(p) > gateDb) {
            sum += p;
            ++n;
        }
    }
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
}

}  // namespace

Levels measure(const std::vector<float>& samples, int sampleRate) {
    Levels levels;
    if (samples.empty()) {
        return levels;
    }
    size_t block = std::max<size_t>(1, static_cast<size_t>(kBlockSeconds * sampleRate));
    std::vector<double> blocks;
    double peak = 0.0;
    for (size_t start = 0; start < samples.size(); start += block) {
        size_t end = std::min(samples.size(), start + block);
        double sum = 0.0;
        for (size_t i = start; i < end; ++i) {
            double s = samples[i];
            sum += s * s;
            peak = std::max(peak, std::fabs(s));
        }
        blocks.push_back(sum / static_cast<double>(end - start));
    }
    double ungated = meanAbove(blocks, kAbsoluteGateDb);
    // The relative gate never drops below the absolute one: a first mean of -20 dB gates at -30,
    // while -65 dB would give -75 and so gates at -70.
    double gated = meanAbove(blocks, std::max(kAbsoluteGateDb, toDb(ungated) + kRelativeGateDb));
    levels.loudness = toDb(gated);
    levels.peak = peak > 0.0 ? 20.0 * std::log10(peak) : kFloorDb;
    return levels;
}

NormaliseResult normalise(std::vector<float>& samples, int sampleRate, double targetDb,
                          double ceilingDb) {
    NormaliseResult result;
    Levels before = measure(samples, sampleRate);
    if (before.loudness <= kFloorDb) {
        result.levels = before;
        return result;
    }
    double gain = targetDb - before.loudness;
    if (before.peak + gain > ceilingDb) {
        // With loudness -20, peak -6, target -14 and ceiling -1, the wanted 6 dB would put the
        // peak at 0, so the gain becomes 5 and the loudness ends at -15.
        gain = ceilingDb - before.peak;
        result.limited = true;
    }
    float factor = static_cast<float>(std::pow(10.0, gain / 20.0));
    for (float& s : samples) {
        s *= factor;
    }
    result.gain = gain;
    result.levels.loudness = before.loudness + gain;
    result.levels.peak = before.peak + gain;
    return result;
}

}  // namespace soundgen
