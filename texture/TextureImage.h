// Image loading: one JPEG file, from disk or from the archive, decoded and
// converted into the texture manager's scratch surface of its width.
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstdint>

// Widths an image may have (the sides of the scratch surfaces); its height
// may be anything up to its width.
constexpr uint32_t kLargestImageSide = 512;

// Reads the image called name into the scratch surface of its width and
// returns that surface, or null when the image is too large, of a width
// without a scratch surface, taller than wide, or cannot be decoded. width
// is written once the image width is known to be at most 512, height once
// the height is. Problems with the file's source (the archive member cannot
// be opened or read, is too large, a cached file is open, no source is set)
// end the process with their own messages.
//
// The file's bytes go to CacheBuffer2 and the decoded image to CacheBuffer1
// and the StagingBuffer behind it; no cached file may be open meanwhile.
IDirectDrawSurface7 *ReadTextureImage(const char *name, uint32_t &width, uint32_t &height);
