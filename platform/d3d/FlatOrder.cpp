/*
 * Builds the flat-ordered index lists described in FlatOrder.h. FlatOrderCount sizes the output
 * and FlatOrderIndices fills it; both walk the same whole primitives, so the sizes agree. Trailing
 * vertices that make no whole triangle or line are dropped by both.
 */
#include "platform/d3d/FlatOrder.h"

namespace {

// Vertex k of the primitives' sequence.
struct Sequence {
    const WORD *indices;
    uint32_t base;
    // Without indices, vertex k is simply base + k, so a non-indexed draw goes through the same
    // path as an indexed one.
    uint32_t operator[](DWORD k) const { return base + (indices != nullptr ? indices[k] : k); }
};

void Triangle(uint32_t *&out, uint32_t a, uint32_t b, uint32_t last)
{
    *out++ = a;
    *out++ = b;
    *out++ = last;
}

void Line(uint32_t *&out, uint32_t first, uint32_t last)
{
    *out++ = first;
    *out++ = last;
}

} // namespace

DWORD FlatOrderCount(D3DPRIMITIVETYPE type, DWORD count)
{
    switch (type) {
    case D3DPT_TRIANGLELIST:
        return count / 3 * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        // Example: 5 strip or fan vertices make 3 triangles, so 9 indices. The guard gives 0 for
        // fewer than 3 vertices, which also keeps the unsigned count - 2 from wrapping.
        return count >= 3 ? (count - 2) * 3 : 0;
    case D3DPT_LINELIST:
        return count / 2 * 2;
    case D3DPT_LINESTRIP:
        return count >= 2 ? (count - 1) * 2 : 0;
    case D3DPT_POINTLIST:
        return count;
    }
    return 0;
}

void FlatOrderIndices(D3DPRIMITIVETYPE type, const WORD *indices, DWORD count, uint32_t base, uint32_t *out)
{
    const Sequence v{indices, base};
    switch (type) {
    case D3DPT_TRIANGLELIST:
        // (0, 1, 2) turned to (1, 2, 0).
        for (DWORD i = 0; i + 3 <= count; i += 3)
            Triangle(out, v[i + 1], v[i + 2], v[i]);
        return;
    case D3DPT_TRIANGLESTRIP:
        // Triangle i is (i, i + 1, i + 2), every other one wound the other
        // way, (i + 1, i, i + 2); vertex i colours it.
        for (DWORD i = 0; i + 3 <= count; ++i) {
            if (i % 2 == 0)
                Triangle(out, v[i + 1], v[i + 2], v[i]);
            else
                Triangle(out, v[i + 2], v[i + 1], v[i]);
        }
        return;
    case D3DPT_TRIANGLEFAN:
        // Triangle i is (0, i + 1, i + 2); vertex i + 1 colours it.
        for (DWORD i = 0; i + 3 <= count; ++i)
            Triangle(out, v[i + 2], v[0], v[i + 1]);
        return;
    case D3DPT_LINELIST:
        for (DWORD i = 0; i + 2 <= count; i += 2)
            Line(out, v[i + 1], v[i]);
        return;
    case D3DPT_LINESTRIP:
        for (DWORD i = 0; i + 2 <= count; ++i)
            Line(out, v[i + 1], v[i]);
        return;
    case D3DPT_POINTLIST:
        for (DWORD i = 0; i < count; ++i)
            *out++ = v[i];
        return;
    }
}
