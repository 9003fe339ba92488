#include "platform/d3d/GlIndexCache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

GlIndexCache::~GlIndexCache()
{
    for (const Slot &slot : slots_)
        if (slot.indices != nullptr)
            glDeleteBuffers(1, &slot.list.buffer);
}

void IndexRange(const WORD *indices, DWORD count, WORD *lowest, WORD *highest)
{
    // Two plain reductions, which the compiler turns into vector code.
    WORD low = 0xFFFF;
    WORD high = 0;
    for (DWORD i = 0; i < count; ++i)
        low = std::min(low, indices[i]);
    for (DWORD i = 0; i < count; ++i)
        high = std::max(high, indices[i]);
    *lowest = low;
    *highest = high;
}

GlIndexCache::Slot &GlIndexCache::Lookup(const WORD *indices, DWORD count)
{
    const uint64_t key = reinterpret_cast<uintptr_t>(indices) ^ (static_cast<uint64_t>(count) << 48);
    size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    // Never full (at most half the slots are taken), so an empty slot ends every probe.
    while (slots_[at].indices != nullptr && (slots_[at].indices != indices || slots_[at].count != count))
        at = (at + 1) & (kSlots - 1);
    return slots_[at];
}

void GlIndexCache::Fill(Slot &slot, const WORD *indices)
{
    std::memcpy(copies_.data() + slot.copy, indices, static_cast<size_t>(slot.count) * sizeof(WORD));
    IndexRange(indices, slot.count, &slot.list.lowest, &slot.list.highest);
    glBindBuffer(GL_COPY_WRITE_BUFFER, slot.list.buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(slot.count) * sizeof(WORD), indices, GL_STATIC_DRAW);
}

const GlIndexCache::List *GlIndexCache::Find(const WORD *indices, DWORD count)
{
    Slot &slot = Lookup(indices, count);
    if (slot.indices != nullptr) {
        if (std::memcmp(copies_.data() + slot.copy, indices, static_cast<size_t>(count) * sizeof(WORD)) != 0)
            Fill(slot, indices);
        return &slot.list;
    }
    if (lists_ >= kMaxLists)
        return nullptr;
    ++lists_;
    slot.indices = indices;
    slot.count = count;
    slot.copy = copies_.size();
    copies_.resize(copies_.size() + count);
    glGenBuffers(1, &slot.list.buffer);
    Fill(slot, indices);
    return &slot.list;
}
