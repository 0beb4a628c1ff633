#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/artgen/Renderer.h"

namespace artgen {

// One sprite frame of an atlas page, in the terms of the plist atlas format: where its
// trimmed pixels lie in the page (`x`, `y`, `w`, `h`, with w and h of the upright picture),
// whether they are stored turned 90 degrees clockwise, and where they sat in the picture.
struct Frame {
    std::vector<std::string> names;  // the frame name and any aliases sharing the pixels
    int x = 0, y = 0, w = 0, h = 0;
    bool rotated = false;
    int sourceW = 0, sourceH = 0;  // the picture's full size
    int trimX = 0, trimY = 0;      // top-left of the kept pixels inside the picture
};

// A packed page: its pixels (straight RGBA) and its frames.
struct AtlasPage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::vector<Frame> frames;
};

// A picture to pack, with the names it answers to.
struct PackInput {
    std::vector<std::string> names;
    const Image* image = nullptr;
    bool trim = true;
};

// Packs pictures into one page (at most 4096 x 4096) as small as the packer can make it:
// borders with nothing visible are cut off, any picture may be stored turned, every frame
// gets a one-pixel repeated edge so filtering never picks up a neighbour, and the page is cut
// to the frames (any width and height). False with a message when they do not fit.
bool packAtlas(const std::vector<PackInput>& inputs, AtlasPage& page, std::string& error);

// The plist text (format 2) of a packed page whose texture file is `textureFile`.
std::string plistText(const AtlasPage& page, const std::string& textureFile);

// Reads a plist atlas back: its frames (one name each), texture file name and page size.
bool readPlist(const std::string& path, std::vector<Frame>& frames, std::string& textureFile,
               int& width, int& height, std::string& error);

// The upright picture of a frame cut from page pixels (straight RGBA), at its source size.
std::vector<uint8_t> extractFrame(const uint8_t* page, int pageW, int pageH, const Frame& f);

// PNG files, straight RGBA.
bool writePng(const std::string& path, const uint8_t* rgba, int w, int h, std::string& error);
bool readPng(const std::string& path, std::vector<uint8_t>& rgba, int& w, int& h,
             std::string& error);

}  // namespace artgen
