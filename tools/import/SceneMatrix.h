// Transform arithmetic of the scene writer, in double precision and in the
// engine's conventions (math/Matrix.h): row vectors, row-major matrices,
// translation in the last row; a node's world matrix is its local matrix
// times its parent's world matrix.
#pragma once

#include "tools/import/ImportModel.h"

struct SceneMatrix {
    double m[16];
};

SceneMatrix SceneIdentity();
// a x b.
SceneMatrix SceneProduct(const SceneMatrix &a, const SceneMatrix &b);
// The local matrix of a pose as the engine builds it (scene/SceneUpdate.cpp):
// scale, bank about z, pitch about x, heading about y, then translation.
SceneMatrix ScenePoseMatrix(const ImportPose &pose);
// The row vector (x, y, z, 1) times the matrix.
ImportVec3 SceneTransformPoint(const SceneMatrix &matrix, const ImportVec3 &point);
// The largest length of the first three rows: how much the matrix can
// stretch a distance.
double SceneLargestScale(const SceneMatrix &matrix);

// A pose whose matrix is the given one: scale from the row lengths (all
// three negative for a mirroring matrix), then heading, pitch and bank of
// the rotation left. residual is the largest element difference between
// the pose's matrix and the given one, relative to the largest scale (0
// unless the matrix shears).
ImportPose DecomposeMatrix(const SceneMatrix &matrix, double &residual);
// The same with the scale left at 1: the orientation alone, for cameras and
// lights.
ImportPose DecomposeOrientation(const SceneMatrix &matrix, double &residual);
