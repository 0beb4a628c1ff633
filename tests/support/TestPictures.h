#pragma once

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "engine/render/Image.h"

// Pictures for the hit-test tests, drawn pixel by pixel: opaque white where `opaque` says so,
// fully transparent elsewhere.
inline engine::Image drawPicture(int width, int height,
                                 const std::function<bool(int x, int yUp)>& opaque) {
    engine::Image image(width, height);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x) {
            bool on = opaque(x, height - 1 - row);
            image.setPixel(x, row, 255, 255, 255, on ? 255 : 0);
        }
    }
    return image;
}

// A disc of radius r centred in a square of side 2r, as a round button's picture.
inline engine::Image drawDisc(int radius) {
    return drawPicture(2 * radius, 2 * radius, [radius](int x, int y) {
        double dx = x + 0.5 - radius, dy = y + 0.5 - radius;
        return dx * dx + dy * dy <= double(radius) * radius;
    });
}

// Writes a picture as a PNG under the temporary directory and returns its full path. Each test
// process gets its own folder: CTest runs the cases in parallel processes, and one writing a
// file while another reads it made the hit tests fail now and then.
inline std::string savePicture(const engine::Image& image, const std::string& name) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("omb_widget_tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / name).string();
    image.saveToFile(path);
    return path;
}
