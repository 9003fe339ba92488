/*
 * Reads the finished frame back from OpenGL's back buffer as tightly packed RGBA and hands it to
 * libpng's simplified writer, which stores it upright.
 */
#include "tools/sync/Screenshot.h"

#include <GL/gl.h>
#include <png.h>

#include <vector>

bool SaveFramePng(int width, int height, const std::string &path)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    // Alignment 1 makes each row exactly width*4 bytes, so the rows match both the buffer's size
    // and the stride given to libpng.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // OpenGL's rows run from the bottom up: a negative stride says so.
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), -width * 4, nullptr) != 0;
}
