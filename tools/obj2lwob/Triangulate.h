// Splits a polygon into triangles: a fan for a convex polygon, ear clipping
// for a concave one.
#pragma once

#include "tools/obj2lwob/ObjModel.h"

#include <array>
#include <vector>

// Corners of one triangle, as indices into the polygon's corners; every
// triangle keeps the polygon's direction of turning.
using CornerTriangle = std::array<int, 3>;

// The polygon's corners.size() - 2 triangles. A polygon that is not simple
// (degenerate or crossing itself) still gives that many triangles, covering
// it as well as they can.
std::vector<CornerTriangle> Triangulate(const std::vector<Point3> &corners);
