#include "platform/d3d/GlIndexCache.h"

#include "platform/d3d/GlStreamBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

GlIndexCache::~GlIndexCache()
{
    for (const Slot &slot : slots_)
        if (slot.indices != nullptr)
            glDeleteBuffers(1, &slot.list.buffer);
    if (!spareBuffers_.empty())
        glDeleteBuffers(static_cast<GLsizei>(spareBuffers_.size()), spareBuffers_.data());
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

void GlIndexCache::Recycle(GLuint buffer)
{
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, 0, nullptr, GL_STATIC_DRAW); // its storage goes, the name stays
    spareBuffers_.push_back(buffer);
}

bool GlIndexCache::DropListsOfEarlierFrames()
{
    // Once a frame is enough: after it every list is of this frame. A frame
    // drawing more lists than the cache holds then streams the rest at the
    // cost of one count, and allocates nothing.
    if (dropFrame_ == frame_)
        return false;
    dropFrame_ = frame_;
    auto ofThisFrame = [&](const Slot &slot) { return slot.indices != nullptr && slot.frame == frame_; };
    if (static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), ofThisFrame)) == lists_)
        return false;
    std::vector<Slot> kept;
    for (const Slot &slot : slots_) {
        if (ofThisFrame(slot))
            kept.push_back(slot);
        else if (slot.indices != nullptr)
            Recycle(slot.list.buffer);
    }
    // Open addressing leaves no holes behind: the kept lists are placed
    // again in an empty table, their copies packed at the front.
    std::vector<WORD> copies;
    std::fill(slots_.begin(), slots_.end(), Slot{});
    for (Slot &slot : kept) {
        auto from = copies_.begin() + static_cast<std::ptrdiff_t>(slot.copy);
        slot.copy = copies.size();
        copies.insert(copies.end(), from, from + slot.count);
        Lookup(slot.indices, slot.count) = slot;
    }
    copies_ = std::move(copies);
    lists_ = kept.size();
    return true;
}

const GlIndexCache::List *GlIndexCache::Find(const WORD *indices, DWORD count)
{
    Slot *slot = &Lookup(indices, count);
    if (slot->indices != nullptr) {
        if (std::memcmp(copies_.data() + slot->copy, indices, static_cast<size_t>(count) * sizeof(WORD)) != 0)
            Fill(*slot, indices);
        slot->frame = frame_;
        return &slot->list;
    }
    if (lists_ >= kMaxLists) {
        if (!DropListsOfEarlierFrames())
            return nullptr;
        slot = &Lookup(indices, count);
    }
    return Add(*slot, indices, count);
}

const GlIndexCache::List *GlIndexCache::Add(Slot &slot, const WORD *indices, DWORD count)
{
    ++lists_;
    slot.indices = indices;
    slot.count = count;
    slot.copy = copies_.size();
    slot.frame = frame_;
    copies_.resize(copies_.size() + count);
    if (spareBuffers_.empty()) {
        glGenBuffers(1, &slot.list.buffer);
        ClaimForIndices(slot.list.buffer);
    } else {
        slot.list.buffer = spareBuffers_.back();
        spareBuffers_.pop_back();
    }
    Fill(slot, indices);
    return &slot.list;
}
