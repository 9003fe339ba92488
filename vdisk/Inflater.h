// Inflating archive members: the result of zlib's uncompress, from one
// decompressor that lives as long as the engine, so that opening a compressed
// member allocates nothing.
#pragma once

#include <cstdint>

// Inflates the zlib stream (header, deflate data, Adler-32) at source into
// destination, writing at most room bytes; produced receives the bytes
// written. True when the whole stream was inflated and checked; false for
// corrupt or truncated data and for a stream that needs more room.
bool InflateZlibStream(const uint8_t *source, uint32_t sourceLength, uint8_t *destination,
                       uint32_t room, uint32_t &produced);
