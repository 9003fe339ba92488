// The flat-ordered lists an OpenGL ES build draws flat primitives with: each
// primitive's colouring vertex last, triangles wound as before.
#include "platform/d3d/FlatOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> Order(D3DPRIMITIVETYPE type, DWORD count, uint32_t base, const WORD *indices = nullptr)
{
    std::vector<uint32_t> out(FlatOrderCount(type, count));
    FlatOrderIndices(type, indices, count, base, out.data());
    return out;
}

} // namespace

TEST(FlatOrder, EachPrimitiveEndsWithTheVertexThatColoursIt)
{
    struct Case {
        const char *name;
        D3DPRIMITIVETYPE type;
        DWORD count;
        uint32_t base;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        // (0, 1, 2) and (3, 4, 5); the seventh vertex makes no triangle.
        {"list", D3DPT_TRIANGLELIST, 7, 10, {11, 12, 10, 14, 15, 13}},
        // (0, 1, 2), (1, 0, 3)-wound (1, 2, 3) and (2, 3, 4), coloured by 0, 1 and 2.
        {"strip", D3DPT_TRIANGLESTRIP, 5, 0, {1, 2, 0, 3, 2, 1, 3, 4, 2}},
        // (0, 1, 2), (0, 2, 3), (0, 3, 4), coloured by 1, 2 and 3.
        {"fan", D3DPT_TRIANGLEFAN, 5, 0, {2, 0, 1, 3, 0, 2, 4, 0, 3}},
        {"line list", D3DPT_LINELIST, 5, 0, {1, 0, 3, 2}},
        {"line strip", D3DPT_LINESTRIP, 3, 0, {1, 0, 2, 1}},
        {"points", D3DPT_POINTLIST, 2, 5, {5, 6}},
        {"strip too short", D3DPT_TRIANGLESTRIP, 2, 0, {}},
        {"line strip too short", D3DPT_LINESTRIP, 1, 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Order(c.type, c.count, c.base), c.expected) << c.name;
}

TEST(FlatOrder, IndexedPrimitivesReorderTheirIndices)
{
    const WORD indices[] = {7, 8, 9, 3, 4};
    EXPECT_EQ(Order(D3DPT_TRIANGLELIST, 3, 100, indices), (std::vector<uint32_t>{108, 109, 107}));
    EXPECT_EQ(Order(D3DPT_TRIANGLESTRIP, 5, 0, indices), (std::vector<uint32_t>{8, 9, 7, 3, 9, 8, 3, 4, 9}));
}
