#include "engine/audio/AudioFileInfo.h"

#include <cstring>

namespace engine {

namespace {

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t le64(const uint8_t* p) {
    return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32;
}

bool startsWith(const std::vector<uint8_t>& data, size_t at, const char* tag) {
    size_t n = std::strlen(tag);
    return at + n <= data.size() && std::memcmp(data.data() + at, tag, n) == 0;
}

// Fixed part of an Ogg page header, before the segment table.
constexpr size_t kOggHeaderSize = 27;

}  // namespace

std::optional<double> AudioFileInfo::durationSeconds(const std::vector<uint8_t>& data) {
    if (startsWith(data, 0, "RIFF")) {
        return wavDurationSeconds(data);
    }
    if (startsWith(data, 0, "OggS")) {
        return oggVorbisDurationSeconds(data);
    }
    return std::nullopt;
}

std::optional<double> AudioFileInfo::wavDurationSeconds(const std::vector<uint8_t>& data) {
    if (data.size() < 12 || !startsWith(data, 0, "RIFF") || !startsWith(data, 8, "WAVE")) {
        return std::nullopt;
    }
    uint32_t byteRate = 0;
    size_t at = 12;
    while (at + 8 <= data.size()) {
        uint32_t size = le32(data.data() + at + 4);
        size_t body = at + 8;
        size_t available = data.size() - body;
        if (startsWith(data, at, "fmt ") && size >= 16 && available >= 16) {
            byteRate = le32(data.data() + body + 8);
        } else if (startsWith(data, at, "data")) {
            if (byteRate == 0) {
                return std::nullopt;
            }
            // Files written while streaming may leave the size unset or too large.
            size_t bytes = size < available ? size : available;
            return static_cast<double>(bytes) / byteRate;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

std::optional<double> AudioFileInfo::oggVorbisDurationSeconds(const std::vector<uint8_t>& data) {
    // The first page holds the identification header: 0x01 "vorbis", version, channels, rate.
    if (data.size() < kOggHeaderSize || !startsWith(data, 0, "OggS")) {
        return std::nullopt;
    }
    uint32_t serial = le32(data.data() + 14);
    size_t segments = data[26];
    size_t packet = kOggHeaderSize + segments;
    if (packet + 16 > data.size() || data[packet] != 0x01 ||
        !startsWith(data, packet + 1, "vorbis")) {
        return std::nullopt;
    }
    uint32_t rate = le32(data.data() + packet + 12);
    if (rate == 0) {
        return std::nullopt;
    }
    // The last page of the stream carries the number of samples in its granule position; a
    // page on which no packet ends has -1 there and an earlier page is taken instead.
    for (size_t at = data.size() - kOggHeaderSize + 1; at-- > 0;) {
        if (data[at] != 'O' || !startsWith(data, at, "OggS") ||
            le32(data.data() + at + 14) != serial) {
            continue;
        }
        uint64_t granule = le64(data.data() + at + 6);
        if (granule == ~0ULL) {
            continue;
        }
        return static_cast<double>(granule) / rate;
    }
    return std::nullopt;
}

}  // namespace engine
