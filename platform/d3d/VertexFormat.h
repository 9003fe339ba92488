// Layout of a flexible vertex format: where each member of a vertex lies and
// how long a vertex is. Only the members this layer draws are known: an
// untransformed or pre-transformed position, a normal, the reserved word of
// D3DLVERTEX, diffuse and specular colours and up to two sets of 2-D texture
// coordinates.
#pragma once

#include "platform/d3d/D3D7.h"

struct VertexLayout {
    DWORD stride;          // bytes per vertex
    bool pretransformed;   // x, y, z, rhw in render-target pixels
    int normalOffset;      // -1 when absent
    int diffuseOffset;
    int specularOffset;
    int texCoordOffset[2]; // -1 when the set is absent
    int texCoordSets;
};

// Fills layout for fvf; false for a format outside the known members (blend
// weights, more than two coordinate sets, coordinates that are not 2-D, no
// position).
bool DescribeVertexFormat(DWORD fvf, VertexLayout *layout);
