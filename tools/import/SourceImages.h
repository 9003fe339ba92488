// Decoding the images a source's materials use: PNG through libpng, JPEG
// through TurboJPEG, from a file's bytes or from the bytes a .glb (or an FBX
// file) embeds. The result is 8-bit RGB, rows top to bottom.
#pragma once

#include "tools/import/ImportModel.h"

#include <cstdint>
#include <string>
#include <vector>

// Decodes PNG or JPEG bytes (told apart by their signatures) into image,
// whose sourceName the caller sets. False, with a message, for any other
// format, a damaged file or one larger than 16,384 pixels a side or 64
// megapixels in all (refused from its header, before any pixel is decoded).
bool SourceDecodeImage(const uint8_t *bytes, size_t size, ImportImage &image, std::string &error);

// Reads the whole file; false when it cannot be opened.
bool SourceReadFile(const std::string &path, std::vector<uint8_t> &bytes);
