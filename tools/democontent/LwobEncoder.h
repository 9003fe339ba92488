// Writes a mesh as a LightWave object file ("FORM" / "LWOB"): PNTS, SRFS,
// POLS and one SURF chunk per surface, big-endian, every polygon a triangle.
#pragma once

#include "tools/democontent/Mesh.h"

#include <cstdint>
#include <vector>

namespace democontent {

using Bytes = std::vector<uint8_t>;

// The mesh must pass LoaderLimitProblem.
Bytes EncodeLwob(const Mesh &mesh);

} // namespace democontent
