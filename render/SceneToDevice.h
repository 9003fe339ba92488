// What the scene update computed, sent to the device at the start of a
// render pass: the blended vertices of morphing objects, the light records
// and the active camera's view and projection.
#pragma once

#include "scene/Scene.h"

void SendSceneToDevice(Scene &scene);
