// The surface reader: one "SURF" chunk of an object file into the surface
// whose name it gives.
#pragma once

#include "scene/Scene.h"
#include "vdisk/DiskFile.h"

#include <cstdint>

// Reads a SURF chunk of chunkLength bytes (the file is positioned after its
// length) into the last surface of the node whose name begins with the
// chunk's name. Returns a result code of scene/ObjectFile.h.
int8_t ReadSurface(ObjectNode &node, DiskFile &file, uint32_t chunkLength);
