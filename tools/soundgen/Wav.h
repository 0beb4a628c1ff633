#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

// 16-bit PCM mono WAV files: what the game's audio player loads.
std::vector<uint8_t> encodeWav(const std::vector<float>& samples, int sampleRate);

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::vector<float> samples;  // the first channel, -1..1
};

// Reads a 16-bit PCM WAV; false when the bytes are not one.
bool decodeWav(const std::vector<uint8_t>& bytes, WavData& out);

}  // namespace soundgen
