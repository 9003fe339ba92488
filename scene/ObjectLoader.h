// The object loader: reads a LightWave object file into an object node's
// mesh (vertices, triangles, surfaces with their index lists, face and vertex
// normals).
#pragma once

#include "scene/Scene.h"

#include <cstdint>

// Loads the named object file into the node and returns a result code of
// scene/ObjectFile.h, which is also left in the node's loadError. A polygon
// that is not a triangle ends the process with the file's name as the
// message.
int8_t LoadObjectFile(ObjectNode &node, const char *fileName);
