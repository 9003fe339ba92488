// Shapes the demo's objects are made of. Every shape puts its triangles on
// one surface given by number (the caller adds the surfaces), faces
// outward, and keeps within the engine's loader limits for the sizes used.
// Coordinates are LightWave's: x right, y up, z away from the viewer.
#pragma once

#include "tools/democontent/Mesh.h"

#include <string>

namespace democontent {

// A ring tube around the y axis: major radius to the tube's centre line,
// minor radius of the tube.
void AddTorus(Mesh &mesh, int16_t surface, float major, float minor, int rings, int sides);

// A tube along the (p, q) torus knot, which winds p times around the y
// axis and q times through the hole.
void AddTorusKnot(Mesh &mesh, int16_t surface, int p, int q, float radius, float tube, int segments, int sides);

// A flat sheet in the xz plane at height 0, facing up, of (columns + 1) x
// (rows + 1) points in row order.
void AddSheet(Mesh &mesh, int16_t surface, int columns, int rows, float width, float depth);

// A sphere with the sheet's point order: column c goes round the y axis,
// row r from the south pole to the north pole, so that sheet and ball morph
// into each other point by point.
void AddBall(Mesh &mesh, int16_t surface, int columns, int rows, float radius);

// A sphere seen from inside (faces turned inward), for a sky: its rows from
// the south pole up to capFromRow on the surface band, the rest on cap.
void AddDome(Mesh &mesh, int16_t band, int16_t cap, int columns, int rows, float radius, int capFromRow);

// A flat ring in the xy plane between two radii, facing -z.
void AddDisc(Mesh &mesh, int16_t surface, float inner, float outer, int segments);

// A flat rectangle in the xy plane centred on the origin, facing -z, split
// into columns x rows quads.
void AddPanel(Mesh &mesh, int16_t surface, float width, float height, int columns, int rows);

// Eight triangles round the origin: a gem with points at +-radius on x and
// z and +-height on y.
void AddOctahedron(Mesh &mesh, int16_t surface, float radius, float height);

// Text of the pixel font built from boxes of side cell, depth deep, centred
// on the origin: the front and back faces go to face, the sides to side.
// Faces between two set pixels are left out.
void AddBlockText(Mesh &mesh, int16_t face, int16_t side, const std::string &text, float cell, float depth);

} // namespace democontent
