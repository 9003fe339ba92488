// Vertex buffers of loaded objects: positions, normals and one or two sets
// of texture coordinates, made once when a scene is loaded.
#pragma once

#include "scene/Scene.h"

// Creates and fills the object's vertex buffer; optimised for the device
// unless the object morphs (its buffer is rewritten every frame). False when
// creating, locking or unlocking fails.
bool CreateMeshBuffer(ObjectNode &object);
