/*
 * Converts mono float samples to the bytes of a 16-bit PCM WAV file and back, entirely in memory.
 * The encoder writes a fixed 44-byte header and then the samples; the decoder walks the chunks in
 * file order and stops at the first "data" chunk. Both build numbers from single bytes, low byte
 * first, so the host's byte order doesn't matter.
 */
#include "tools/soundgen/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace soundgen {
namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// Byte by byte: GCC 12 mistakes a four-byte range insert here for an overflow.
void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

uint32_t get16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
    return get16(p) | (get16(p + 2) << 16);
}

}  // namespace

std::vector<uint8_t> encodeWav(const std::vector<float>& samples, int sampleRate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // Counts everything after this field: 100 samples give 200 data bytes, 236 here and a 244-byte
    // file.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, static_cast<uint32_t>(sampleRate));
    put32(out, static_cast<uint32_t>(sampleRate) * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : samples) {
        // Clamping first makes loud samples saturate instead of wrapping in the 16-bit cast: 1.5
        // becomes 32767.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
    }
    return out;
}

bool decodeWav(const std::vector<uint8_t>& bytes, WavData& out) {
    out = WavData{};
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        uint32_t size = get32(chunk + 4);
        // The loop condition guarantees pos + 8 fits, so this subtraction can't wrap below zero.
        if (size > bytes.size() - pos - 8) {
            return false;
        }
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            if (get16(body) != 1) {
                return false;
            }
            out.channels = static_cast<int>(get16(body + 2));
            out.sampleRate = static_cast<int>(get32(body + 4));
            out.bitsPerSample = static_cast<int>(get16(body + 14));
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The sample layout comes from "fmt ", so that chunk has to precede the data.
            if (!haveFormat || out.bitsPerSample != 16 || out.channels < 1) {
                return false;
            }
            // Stepping by whole frames reads only the first channel; in stereo, 10 bytes yield 2
            // frames and the last 2 bytes are dropped.
            size_t frame = 2 * static_cast<size_t>(out.channels);
            size_t frames = size / frame;
            out.samples.resize(frames);
            for (size_t i = 0; i < frames; ++i) {
                int16_t v = static_cast<int16_t>(get16(body + i * frame));
                out.samples[i] = static_cast<float>(v) / 32767.0f;
            }
            return true;
        }
        // Chunks are padded to even length: a size of 5 advances 14 bytes.
        pos += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace soundgen
