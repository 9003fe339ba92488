// Images as the engine loads them (docs/formats.md, "Images"): JPEG files
// with unique 8.3 names, each side a power of two from 16 to 512 pixels and
// no taller than wide, at most 524,288 bytes.
#pragma once

#include "tools/import/ImportModel.h"
#include "tools/import/WrittenFile.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kSmallestImageSide = 16;
constexpr int kLargestImageSide = 512;
constexpr int kImageQuality = 90;
// The largest file the engine reads (its caching buffer).
constexpr size_t kLargestImageFile = 524288;

struct ImageSize {
    int width, height;
};

// The size an image of the given size is written at: each side the power of
// two nearest to it (on a logarithmic scale) from 16 to 512, then the
// height cut to the width when it is larger.
ImageSize TextureSize(int width, int height);

// RGB rows resampled to another size: box filtering (the average of the
// covered source area) along a side that shrinks, bilinear along a side
// that grows.
std::vector<uint8_t> ResizeImage(const std::vector<uint8_t> &rgb, int width, int height, int newWidth, int newHeight);

// The 8.3 name each image of the scene is written under, in order: its
// source name's stem and ".jpg", unique without regard to case; an empty
// name for an image without pixels, which is not written.
std::vector<std::string> ImageFileNames(const ImportScene &scene);

// Appends one JPEG file per image (TurboJPEG, quality 90, lowered in steps
// when the file would exceed 524,288 bytes) and returns the names as
// ImageFileNames gives them, empty for an image that could not be written. Warns of images without pixels, of alpha
// channels dropped, of images made smaller or cut to their width, and of
// quality lowered.
std::vector<std::string> WriteImages(const ImportScene &scene, std::vector<WrittenFile> &files,
                                     std::vector<std::string> &warnings);
