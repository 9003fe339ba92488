#include "platform/d3d/GlIndexCache.h"

#include <algorithm>
#include <cstring>

GlIndexCache::~GlIndexCache()
{
    for (auto &entry : lists_)
        glDeleteBuffers(1, &entry.second.list.buffer);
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

void GlIndexCache::Fill(Stored &stored, const WORD *indices, DWORD count)
{
    stored.copy.assign(indices, indices + count);
    IndexRange(indices, count, &stored.list.lowest, &stored.list.highest);
    glBindBuffer(GL_COPY_WRITE_BUFFER, stored.list.buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(count) * sizeof(WORD), indices, GL_STATIC_DRAW);
}

const GlIndexCache::List *GlIndexCache::Find(const WORD *indices, DWORD count)
{
    Key key{indices, count};
    auto found = lists_.find(key);
    if (found != lists_.end()) {
        Stored &stored = found->second;
        if (std::memcmp(stored.copy.data(), indices, static_cast<size_t>(count) * sizeof(WORD)) != 0)
            Fill(stored, indices, count);
        return &stored.list;
    }
    if (lists_.size() >= kMaxLists)
        return nullptr;
    Stored &stored = lists_[key];
    glGenBuffers(1, &stored.list.buffer);
    Fill(stored, indices, count);
    return &stored.list;
}
