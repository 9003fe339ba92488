// Loading a LightWave scene file ("LWSC") into a Scene: the scene-wide
// settings, a node per object, null, light and camera with their motion and
// envelope blocks, every object's mesh, resolved references, texture
// coordinates, bounding boxes and light records. The device's vertex buffers
// are the renderer's (render/MeshBuffer.h).
#pragma once

#include "scene/Scene.h"

#include <cstdint>

// Reads the file into the scene and resolves its references; returns a
// scene result code (scene/SceneReader.h), which is also kept in the
// scene's errorCode. A failed object load leaves the object loader's code
// in objectErrorCode.
int8_t ParseScene(Scene &scene, const char *fileName);

// Creates a scene, stores it in the handle and loads the file into it, all
// on the processor. On
// failure it shows the scene's message and then the object loader's, each
// in a notice when it has one, and ends the process with exit status 1.
void LoadScene(void **handle, const char *fileName);
