// The engine's own transform arithmetic: row vectors, row-major 4x4 matrices
// laid out exactly as the device's matrix record, left-handed space, single
// precision throughout. Every operation works on caller storage; none
// allocates.
#pragma once

#include <cstdint>

struct Vector3 {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

// m[4 * r + c] is row r, column c; translation lives in m[12], m[13], m[14].
struct Matrix4 {
    float m[16];
};

// The four cubic Hermite weights at one parameter value.
struct HermiteWeights {
    float h1, h2, h3, h4;
};

// A camera's view matrix and the inverse of its rotation (the camera's
// orientation), which turns billboards towards the viewer.
struct CameraView {
    Matrix4 view;
    Matrix4 inverseRotation;
};

// Degrees to radians; every conversion in the engine uses this one factor.
constexpr float DegToRad = 0.017453292f;

void MatrixLoadIdentity(Matrix4 &matrix);
void MatrixLoadZero(Matrix4 &matrix);
void MatrixCopy(Matrix4 &destination, const Matrix4 &source);
// a = a x b, row by row; b must not be the same storage as a.
void MatrixMultiply(Matrix4 &a, const Matrix4 &b);
// out = a x b, formed in a temporary, so out may alias a or b.
Matrix4 &MatrixProduct(Matrix4 &out, const Matrix4 &a, const Matrix4 &b);

void MatrixLoadTranslation(Matrix4 &matrix, float x, float y, float z);
void MatrixLoadScale(Matrix4 &matrix, float sx, float sy, float sz);
void MatrixLoadRotationZ(Matrix4 &matrix, float radians);

// Post-multiplying builders: matrix = matrix x transform, so a sequence of
// calls applies its transforms to a row vector in call order.
void MatrixTranslate(Matrix4 &matrix, float x, float y, float z);
void MatrixRotateX(Matrix4 &matrix, float radians);
void MatrixRotateY(Matrix4 &matrix, float radians);
void MatrixRotateZ(Matrix4 &matrix, float radians);

// Inverts, in place, a matrix whose fourth column is (0, 0, 0, 1). A singular
// matrix (determinant 0) has no inverse and is left unchanged.
void MatrixInvertAffine(Matrix4 &matrix);

// The row vector (x, y, z, 1) times the matrix: (x', y', z') and with w'.
Vector3 TransformPoint(const Vector3 &point, const Matrix4 &matrix);
Vector4 TransformPoint4(const Vector3 &point, const Matrix4 &matrix);

HermiteWeights HermiteBasis(float t);

// Perspective with the zoom as vertical scale and aspect = height / width.
Matrix4 BuildProjection(float zoom, float nearPlane, float farPlane, float aspect);

// View matrix of a camera at eye looking at target, rolled by bank degrees.
// A target on the eye gives no direction: the camera then looks along +Z.
CameraView BuildCameraView(const Vector3 &eye, const Vector3 &target, float bankDegrees);
