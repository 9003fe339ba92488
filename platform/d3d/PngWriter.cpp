/*
 * Writes a buffer of 4-byte RGBA pixels to a PNG file through libpng. WritePng opens the file,
 * builds the table of row pointers and hands everything to WriteRows, which alone sets the error
 * jump point. Once the file has opened, WritePng always destroys the libpng structures and closes
 * the file. It returns true only when both the writing and the closing succeed.
 */
#include "platform/d3d/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace {

// Everything libpng may jump over on an error lives outside WriteRows.
bool WriteRows(png_structp png, png_infop info, FILE *file, int width, int height,
               const std::vector<png_bytep> &rows)
{
    // When libpng reports an error it jumps back here with a non-zero value, so the function
    // returns false and WritePng still does the cleanup.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Level 1 favours speed over file size.
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // PNG_FILLER_AFTER tells libpng that each input pixel carries a fourth byte after R, G and B,
    // which it strips, so 4-byte rows give a 3-byte RGB file.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool WritePng(const char *path, int width, int height, const uint8_t *rgba)
{
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info != nullptr) {
        std::vector<png_bytep> rows(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4);
        written = WriteRows(png, info, file, width, height, rows);
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // A failed fclose also counts as failure, because buffered data may not have reached the file.
    return std::fclose(file) == 0 && written;
}
