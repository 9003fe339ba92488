/*
 * Finds the byte offsets of a flexible vertex format by walking its members in their fixed order,
 * with each present member taking the next offset. For example, XYZ | DIFFUSE | TEX1 gives diffuse
 * at 12, the first texture set at 16 and a stride of 24.
 */
#include "platform/d3d/VertexFormat.h"

namespace {

// Any bit outside these, such as blend weights or texture coordinate size bits, makes the format
// rejected.
constexpr DWORD kKnownBits = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_RESERVED1 |
                             D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;

} // namespace

bool DescribeVertexFormat(DWORD fvf, VertexLayout *layout)
{
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    int texCoordSets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if ((fvf & ~kKnownBits) != 0 || texCoordSets > 2)
        return false;
    if (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW)
        return false;

    VertexLayout result{};
    result.pretransformed = position == D3DFVF_XYZRHW;
    // The position takes 12 bytes (x, y, z), or 16 bytes when rhw follows.
    int offset = result.pretransformed ? 16 : 12;
    auto take = [&offset](bool present, int size) {
        if (!present)
            return -1;
        int at = offset;
        offset += size;
        return at;
    };
    result.normalOffset = take((fvf & D3DFVF_NORMAL) != 0, 12);
    // The reserved word takes its 4 bytes, but its offset is not kept.
    take((fvf & D3DFVF_RESERVED1) != 0, 4);
    result.diffuseOffset = take((fvf & D3DFVF_DIFFUSE) != 0, 4);
    result.specularOffset = take((fvf & D3DFVF_SPECULAR) != 0, 4);
    result.texCoordOffset[0] = take(texCoordSets >= 1, 8);
    result.texCoordOffset[1] = take(texCoordSets >= 2, 8);
    result.texCoordSets = texCoordSets;
    result.stride = static_cast<DWORD>(offset);
    *layout = result;
    return true;
}
