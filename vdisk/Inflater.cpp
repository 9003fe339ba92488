/*
 * Inflates archive members with one zlib decompressor that is set up once and reset for each later
 * member. Its memory comes from a fixed static arena through a bump allocator whose free does
 * nothing. The state and window are carved out on first use and stay for the rest of the run.
 */
#include "vdisk/Inflater.h"

#include <cstddef>
#include <zlib.h>

namespace {

// Room for the decompressor's state and its 32 KiB window, handed out once.
constexpr size_t kArenaSize = 64 * 1024;
alignas(std::max_align_t) unsigned char arena[kArenaSize];
size_t arenaUsed;

voidpf ArenaAlloc(voidpf, uInt items, uInt size)
{
    constexpr size_t kAlign = alignof(std::max_align_t);
    // Rounds each request up to the alignment: with an alignment of 16, a 7201-byte request takes
    // 7216 bytes, so every later block stays aligned.
    const size_t bytes = (size_t(items) * size + kAlign - 1) / kAlign * kAlign;
    if (bytes > kArenaSize - arenaUsed)
        return Z_NULL;
    void *block = arena + arenaUsed;
    arenaUsed += bytes;
    return block;
}

// The decompressor is never ended, so nothing is ever given back.
void ArenaFree(voidpf, voidpf) {}

z_stream inflater;
bool inflaterReady;

bool PrepareInflater()
{
    if (inflaterReady)
        return inflateReset(&inflater) == Z_OK;
    inflater.zalloc = ArenaAlloc;
    inflater.zfree = ArenaFree;
    inflater.opaque = Z_NULL;
    inflater.next_in = Z_NULL;
    inflater.avail_in = 0;
    inflaterReady = inflateInit(&inflater) == Z_OK;
    return inflaterReady;
}

} // namespace

bool InflateZlibStream(const uint8_t *source, uint32_t sourceLength, uint8_t *destination,
                       uint32_t room, uint32_t &produced)
{
    produced = 0;
    if (!PrepareInflater())
        return false;
    inflater.next_in = const_cast<Bytef *>(source);
    inflater.avail_in = sourceLength;
    inflater.next_out = destination;
    inflater.avail_out = room;
    const int result = inflate(&inflater, Z_FINISH);
    // Counted even on failure, so produced shows how far a corrupt or oversized stream got.
    produced = room - inflater.avail_out;
    return result == Z_STREAM_END;
}
