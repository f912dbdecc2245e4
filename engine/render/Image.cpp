#include "engine/render/Image.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace engine {

std::string WritePng(const Image& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return "cannot write " + path + ": the image is empty or malformed";
    // Our rows are already top first; the flag is global to stb, so set it every time.
    stbi_flip_vertically_on_write(0);
    errno = 0;
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(),
                        image.width * 4)) {
        return "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
    }
    return {};
}

}  // namespace engine
