// Object-space bounding boxes of meshes, made once when a scene is loaded.
#pragma once

#include "scene/Scene.h"

// Fills the eight corners of the object's axis-aligned box: corner i takes
// x from the maximum when bit 0 of i is set, y when bit 1 is, z when bit 2
// is. An object without vertices ends the process.
void ComputeBounds(ObjectNode &object);

// Widens the box of a morphing object to hold its morph target's points as
// well, so that the blended shape, which lies between the two, is never
// culled while it is in view.
void IncludeMorphTarget(ObjectNode &object);
