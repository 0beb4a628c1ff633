// The desktop decoder's pixels of picture files, for the web test to compare with what the
// browser decodes from the page's WebP copies. For each file named: a line "WIDTH HEIGHT
// BYTES", then that many bytes of RGBA, rows top to bottom ("0 0 0" for a file that does not
// decode, said on stderr).
//
//     picture_pixels FILE...
#include <cstdio>
#include <string>

#include "engine/render/Image.h"

int main(int argc, char** argv) {
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        engine::Image image;
        if (!image.initWithImageFile(argv[i])) {
            std::fprintf(stderr, "picture_pixels: cannot decode %s\n", argv[i]);
            std::printf("0 0 0\n");
            ++failed;
            continue;
        }
        std::printf("%d %d %zu\n", image.getWidth(), image.getHeight(), image.getDataLen());
        std::fwrite(image.getData(), 1, image.getDataLen(), stdout);
    }
    return failed == 0 ? 0 : 1;
}
