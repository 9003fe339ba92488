// The index cache of the OpenGL driver across frames: lists of freed meshes
// make room for new ones once the cache is full, lists drawn in this frame
// are never dropped, a list dropped and met again is uploaded afresh, and a
// buffer name it hands out keeps naming the same buffer.
#include "platform/d3d/GlApi.h"
#include "platform/d3d/GlIndexCache.h"
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

constexpr DWORD kCount = 3;
constexpr size_t kFull = GlIndexCache::kMaxLists;

class IndexCache : public testing::Test {
protected:
    HeadlessDevice gpu{8, 8}; // the OpenGL context the buffers belong to
    GlIndexCache cache;
    // Room for one list more than the cache holds, each list at an address
    // of its own and with indices of its own.
    std::vector<WORD> pool = [] {
        std::vector<WORD> indices((kFull + 1) * kCount);
        std::iota(indices.begin(), indices.end(), WORD{0});
        return indices;
    }();

    const WORD *ListAt(size_t number) const { return pool.data() + number * kCount; }
    void FillCache()
    {
        for (size_t i = 0; i < kFull; ++i)
            ASSERT_NE(cache.Find(ListAt(i), kCount), nullptr) << "list " << i;
    }
    // The indices the list's buffer holds.
    static std::vector<WORD> BufferIndices(const GlIndexCache::List &list)
    {
        // Mapped for reading: OpenGL ES has no glGetBufferSubData.
        glBindBuffer(GL_COPY_READ_BUFFER, list.buffer);
        const auto *mapped = static_cast<const WORD *>(
            glMapBufferRange(GL_COPY_READ_BUFFER, 0, kCount * sizeof(WORD), GL_MAP_READ_BIT));
        std::vector<WORD> held(mapped, mapped + kCount);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
        return held;
    }
};

} // namespace

TEST_F(IndexCache, AFullCacheOfThisFramesListsStreamsANewOne)
{
    FillCache();
    EXPECT_EQ(cache.Find(ListAt(kFull), kCount), nullptr);
    EXPECT_EQ(cache.ListCount(), kFull);
    EXPECT_NE(cache.Find(ListAt(0), kCount), nullptr) << "the kept lists still draw from their buffers";
}

TEST_F(IndexCache, AFullCacheDropsTheListsOfEarlierFramesForANewOne)
{
    FillCache();
    cache.NextFrame();
    ASSERT_NE(cache.Find(ListAt(7), kCount), nullptr);
    const GlIndexCache::List *added = cache.Find(ListAt(kFull), kCount);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(cache.ListCount(), 2u) << "the list drawn in this frame and the new one";
    EXPECT_EQ(BufferIndices(*added), std::vector<WORD>(ListAt(kFull), ListAt(kFull) + kCount));
    const GlIndexCache::List *kept = cache.Find(ListAt(7), kCount);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(BufferIndices(*kept), std::vector<WORD>(ListAt(7), ListAt(7) + kCount));
}

TEST_F(IndexCache, ADroppedListMetAgainIsUploadedAfresh)
{
    FillCache();
    cache.NextFrame();
    ASSERT_NE(cache.Find(ListAt(kFull), kCount), nullptr); // drops every list of the first frame
    pool[1] = 999; // new data at the dropped list's address
    const GlIndexCache::List *again = cache.Find(ListAt(0), kCount);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(BufferIndices(*again), (std::vector<WORD>{0, 999, 2}));
    EXPECT_EQ(again->lowest, 0);
    EXPECT_EQ(again->highest, 999);
}

// Vertex arrays keep their index buffer bound by name: a name must never
// come back for another OpenGL object, as a deleted and generated again
// buffer could.
TEST_F(IndexCache, ADroppedListsBufferLivesOnForTheNextNewList)
{
    FillCache();
    const GLuint dropped = cache.Find(ListAt(0), kCount)->buffer;
    cache.NextFrame();
    const GlIndexCache::List *added = cache.Find(ListAt(kFull), kCount);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(glIsBuffer(dropped), GL_TRUE);
    std::vector<GLuint> names;
    for (size_t i = 0; i < kFull; ++i)
        if (const GlIndexCache::List *list = cache.Find(ListAt(i), kCount))
            names.push_back(list->buffer);
    names.push_back(added->buffer);
    EXPECT_NE(std::find(names.begin(), names.end(), dropped), names.end()) << "the dropped buffer is given out again";
    EXPECT_EQ(BufferIndices(*cache.Find(ListAt(0), kCount)), std::vector<WORD>(ListAt(0), ListAt(0) + kCount));
}
