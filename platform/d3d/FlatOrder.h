// Flat shading colours a primitive with one of its vertices: with desktop
// OpenGL's first-vertex convention, which the device sets, the first vertex
// of a list's or strip's triangle and the second of a fan's. OpenGL ES
// always takes the last vertex, so an ES build draws flat primitives as a
// list of separate triangles (or lines) with the vertices of each turned
// round until that vertex comes last. Triangles keep their winding; lines
// are drawn from their other end.
#pragma once

#include "platform/d3d/D3D7.h"

#include <cstdint>

// How many indices FlatOrderIndices writes for count vertices (or indices)
// drawn as type: three per whole triangle, two per whole line, one per point.
DWORD FlatOrderCount(D3DPRIMITIVETYPE type, DWORD count);

// Writes the list of FlatOrderCount(type, count) indices. Vertex k of the
// primitives is base + indices[k], or base + k when indices is null.
void FlatOrderIndices(D3DPRIMITIVETYPE type, const WORD *indices, DWORD count, uint32_t base, uint32_t *out);
