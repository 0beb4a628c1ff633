// Encoded pictures as the texture cache decodes them: the declared size first, then the pixels.
#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "fuzz/FuzzTarget.h"

OMB_FUZZ_TARGET(png_header) {
    static const bool quiet = (engine::setLogSink([](const std::string&) {}), true);
    (void)quiet;
    int width = 0;
    int height = 0;
    engine::Image::declaredSize(data, size, width, height);
    engine::Image image;
    if (image.initWithImageData(data, size)) {
        image.getPixel(image.getWidth() - 1, image.getHeight() - 1);
    }
}
