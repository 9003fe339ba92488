// The keyframe blocks inside a scene file's node blocks: nine-channel
// motions after "ObjectMotion", "LightMotion" and "CameraMotion", and
// one-channel envelopes after "LgtIntensity", "LightRange", "ZoomFactor"
// and "Metamorph". Each reader starts at the keyword line in the reader's
// buffer and returns 0 or a scene result code.
#pragma once

#include "scene/Scene.h"
#include "scene/SceneReader.h"

#include <cstdint>

int8_t ReadObjectMotion(SceneReader &reader, ObjectNode &object);
int8_t ReadNullMotion(SceneReader &reader, NullNode &node);
int8_t ReadLightMotion(SceneReader &reader, LightNode &light);
// Creates the camera node, appended to the scene, once its motion's header
// has been accepted.
int8_t ReadCameraMotion(SceneReader &reader, Scene &scene, CameraNode *&camera);

// A parameter that is either one number on the keyword line or an envelope
// block ending with its "EndBehavior" line.
int8_t ReadEnvelope(SceneReader &reader, Envelope &envelope);
// The object's morph envelope and its "MorphTarget" reference.
int8_t ReadMorph(SceneReader &reader, ObjectNode &object);

// A track's end behaviour as a scene line gives it: kept in 16 bits, and a
// repeat of a single key is a hold.
void SetEndBehavior(Motion &motion, int32_t value);
