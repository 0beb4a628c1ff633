#include "engine/render/Texture.h"

namespace engine {

Texture::Texture(Image image, std::string path)
    : image_(std::move(image)), path_(std::move(path)) {}

Texture::~Texture() = default;

}  // namespace engine
