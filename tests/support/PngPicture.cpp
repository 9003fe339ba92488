/*
 * Decodes a PNG file into packed 8-bit RGB with libpng's simplified API, returning an empty
 * picture if either read step fails.
 */
#include "support/PngPicture.h"

#include <png.h>

Picture ReadPng(const std::string &path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return picture;
    // Asking for RGB gives 3 bytes per pixel, the layout Picture::At assumes.
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0)
        return {};
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}
