// A node's local matrices, frame after frame, as LightWave poses: position,
// heading, pitch, bank (degrees) and scale, in the order the engine composes
// them (scene/SceneUpdate.cpp's BuildLocalMatrix, row vectors):
//   local = scale x Rz(bank) x Rx(pitch) x Ry(heading) x translation.
// Angles are unwrapped against the previous frame (no channel moves by more
// than 180 degrees from one frame to the next); at gimbal lock (pitch +-90)
// heading and bank split their one free sum so as to stay closest to the
// previous frame; a mirroring matrix puts its sign into one scale axis, the
// same one for the whole track.
#pragma once

#include "tools/import/ImportModel.h"
#include "tools/import/SourceMath.h"

class MotionPoseTrack {
public:
    // The pose of the next frame. local: the node's local matrix in
    // left-handed space (already mirrored), column-vector form (SourceMat4).
    ImportPose Next(const SourceMat4 &local);

    // True once a frame's matrix had shear, which a pose cannot hold.
    bool lostShear() const { return lostShear_; }

private:
    bool havePrevious_ = false;
    double previous_[3] = {0, 0, 0}; // heading, pitch, bank in radians, unwrapped
    double previousRotation_[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    int mirrorAxis_ = -1;            // the scale axis that carries a mirror, once one was met
    bool lostShear_ = false;
};

// The engine's local matrix of a pose, in double precision and the reader's
// column-vector form: the matrix BuildLocalMatrix builds, transposed.
SourceMat4 MotionPoseMatrix(const ImportPose &pose);
