#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Reads the length of a sound from its file without decoding it: RIFF WAVE (from the data
// size and byte rate) and Ogg Vorbis (from the last page's granule position and the sample
// rate). Used where no audio device decodes the file, such as the null backend.
class AudioFileInfo {
public:
    // Seconds, or nothing when the bytes are not a WAV or Ogg Vorbis file this can read.
    static std::optional<double> durationSeconds(const std::vector<uint8_t>& data);
    static std::optional<double> wavDurationSeconds(const std::vector<uint8_t>& data);
    static std::optional<double> oggVorbisDurationSeconds(const std::vector<uint8_t>& data);
};

}  // namespace engine
