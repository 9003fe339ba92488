// Index lists drawn again and again (the engine's surfaces pass the same
// arrays every frame) kept in static OpenGL buffers. A list is known by its
// address and length and checked against a copy on every use, so a list that
// changed, or new data at an old address, is uploaded again; nothing is
// trusted that was not compared. At most kMaxLists lists are kept. A new
// list that finds the cache full drops the lists no draw has used since the
// frame began: lists of freed meshes (a scene freed and another loaded) would
// otherwise stay for the life of the display, holding their buffers and
// copies, and every later list would be streamed. Only when every kept list
// was drawn in this frame does the new one stream its indices instead.
//
// No buffer is deleted while the cache lives: a dropped list's buffer is
// emptied and given to a later list. A buffer name the cache hands out thus
// names the same OpenGL object all along, which lets a vertex array skip
// binding the index buffer it already holds by that name.
//
// A lookup runs once per draw: the lists live in one flat table probed from
// a multiplicative hash of the address, and their copies side by side in one
// array, so a draw touches a slot, its copy and the caller's indices.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GlIndexCache {
public:
    static constexpr size_t kMaxLists = 4096;

    struct List {
        GLuint buffer;
        WORD lowest;
        WORD highest;
    };

    ~GlIndexCache();
    // The buffer holding count indices equal to those at indices; null when
    // the cache is full of lists drawn in this frame and the list is not in it.
    const List *Find(const WORD *indices, DWORD count);
    // A new frame begins (the device's BeginScene).
    void NextFrame() { ++frame_; }
    size_t ListCount() const { return lists_; }

private:
    static constexpr int kSlotBits = 13; // twice kMaxLists slots: probes stay short
    static constexpr size_t kSlots = size_t{1} << kSlotBits;
    static_assert(kSlots >= 2 * kMaxLists);

    struct Slot {
        const WORD *indices = nullptr; // null: an empty slot
        DWORD count = 0;
        List list{};
        size_t copy = 0; // where the list's copy starts in copies_
        uint32_t frame = 0; // the frame that last drew it
    };

    Slot &Lookup(const WORD *indices, DWORD count);
    void Fill(Slot &slot, const WORD *indices);
    const List *Add(Slot &slot, const WORD *indices, DWORD count);
    // Drops the lists not drawn in this frame; false when there were none
    // (or when this frame has dropped already).
    bool DropListsOfEarlierFrames();
    // Empties a dropped list's buffer and keeps it for the next new list.
    void Recycle(GLuint buffer);

    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
    std::vector<WORD> copies_;
    std::vector<GLuint> spareBuffers_; // emptied buffers of dropped lists
    size_t lists_ = 0;
    uint32_t frame_ = 0;
    uint32_t dropFrame_ = UINT32_MAX; // the frame that last looked for lists to drop
};

// The lowest and highest of count indices.
void IndexRange(const WORD *indices, DWORD count, WORD *lowest, WORD *highest);
