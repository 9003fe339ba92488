// Vertex buffers of loaded objects: positions, normals and one or two sets
// of texture coordinates, made once when a scene is loaded.
#pragma once

#include "scene/Scene.h"

// Creates and fills the object's vertex buffer; optimised for the device
// unless the object morphs (its buffer is rewritten every frame). False when
// creating, locking or unlocking fails.
bool CreateMeshBuffer(ObjectNode &object);

// Loads the scene file (scene/SceneLoader.h) and gives every object its
// vertex buffer; a buffer that cannot be made ends the process with "Can't
// Create Vertex Buffer".
void LoadSceneForDrawing(void **handle, const char *fileName);
