/*
 * Implements the header's row-vector matrix arithmetic. Loaders fill a matrix from nothing.
 * Builders make a temporary transform and fold it in with MatrixMultiply. BuildProjection and
 * BuildCameraView combine these into the matrices the device takes. MatrixMultiply rewrites a row
 * by row, so its b must be separate storage; MatrixProduct goes through a temporary for callers
 * whose output is also an input. No function keeps state between calls.
 */
#include "math/Matrix.h"

#include "platform/d3d/D3D7.h"

#include <cmath>


// Both types are sixteen floats, so a member added to Matrix4 stops the build instead of shifting
// what the device reads.
static_assert(sizeof(Matrix4) == sizeof(D3DMATRIX), "a Matrix4 is handed to the device as is");

void MatrixLoadIdentity(Matrix4 &matrix)
{
    // Zeroing first leaves every off-diagonal element 0, so only the four diagonal ones need
    // setting.
    MatrixLoadZero(matrix);
    matrix.m[0] = 1.0f;
    matrix.m[5] = 1.0f;
    matrix.m[10] = 1.0f;
    matrix.m[15] = 1.0f;
}

void MatrixLoadZero(Matrix4 &matrix)
{
    for (float &element : matrix.m)
        element = 0.0f;
}

void MatrixCopy(Matrix4 &destination, const Matrix4 &source)
{
    for (int i = 0; i < 16; ++i)
        destination.m[i] = source.m[i];
}

// Row r of a is saved in a0..a3 before it is written, so each row can be replaced in place. Every
// column of b is read for every row, which is why b may not share a's storage. With an identity a,
// row r becomes row r of b.
void MatrixMultiply(Matrix4 &a, const Matrix4 &b)
{
    for (int r = 0; r < 4; ++r) {
        const float a0 = a.m[4 * r + 0];
        const float a1 = a.m[4 * r + 1];
        const float a2 = a.m[4 * r + 2];
        const float a3 = a.m[4 * r + 3];
        for (int c = 0; c < 4; ++c)
            a.m[4 * r + c] = a0 * b.m[c] + a1 * b.m[4 + c] + a2 * b.m[8 + c] + a3 * b.m[12 + c];
    }
}

Matrix4 &MatrixProduct(Matrix4 &out, const Matrix4 &a, const Matrix4 &b)
{
    // The temporary lets out be the same object as a or b; copying a straight into an aliased out
    // would overwrite b before the multiply reads it.
    Matrix4 product;
    MatrixCopy(product, a);
    MatrixMultiply(product, b);
    MatrixCopy(out, product);
    return out;
}

void MatrixLoadTranslation(Matrix4 &matrix, float x, float y, float z)
{
    MatrixLoadIdentity(matrix);
    matrix.m[12] = x;
    matrix.m[13] = y;
    matrix.m[14] = z;
}

void MatrixLoadScale(Matrix4 &matrix, float sx, float sy, float sz)
{
    MatrixLoadIdentity(matrix);
    matrix.m[0] = sx;
    matrix.m[5] = sy;
    matrix.m[10] = sz;
}

void MatrixLoadRotationZ(Matrix4 &matrix, float radians)
{
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    MatrixLoadIdentity(matrix);
    // Row 0 is (c, s) and row 1 is (-s, c), so at 90 degrees the row vector (1, 0, 0) maps to (0,
    // 1, 0).
    matrix.m[0] = c;
    matrix.m[1] = s;
    matrix.m[4] = -s;
    matrix.m[5] = c;
}

void MatrixTranslate(Matrix4 &matrix, float x, float y, float z)
{
    Matrix4 translation;
    MatrixLoadTranslation(translation, x, y, z);
    MatrixMultiply(matrix, translation);
}

void MatrixRotateX(Matrix4 &matrix, float radians)
{
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    Matrix4 rotation;
    MatrixLoadIdentity(rotation);
    // Row 1 becomes (0, c, s) and row 2 becomes (0, -s, c); the x axis stays fixed.
    rotation.m[5] = c;
    rotation.m[6] = s;
    rotation.m[9] = -s;
    rotation.m[10] = c;
    MatrixMultiply(matrix, rotation);
}

void MatrixRotateY(Matrix4 &matrix, float radians)
{
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    Matrix4 rotation;
    MatrixLoadIdentity(rotation);
    // Row 0 becomes (c, 0, -s) and row 2 becomes (s, 0, c), so at 90 degrees (1, 0, 0) maps to (0,
    // 0, -1).
    rotation.m[0] = c;
    rotation.m[2] = -s;
    rotation.m[8] = s;
    rotation.m[10] = c;
    MatrixMultiply(matrix, rotation);
}

void MatrixRotateZ(Matrix4 &matrix, float radians)
{
    Matrix4 rotation;
    MatrixLoadRotationZ(rotation, radians);
    MatrixMultiply(matrix, rotation);
}

void MatrixInvertAffine(Matrix4 &matrix)
{
    float *m = matrix.m;
    const float r00 = m[0], r01 = m[1], r02 = m[2];
    const float r10 = m[4], r11 = m[5], r12 = m[6];
    const float r20 = m[8], r21 = m[9], r22 = m[10];

    // These are the cofactors of the first row, so the determinant is a first-row expansion of the
    // 3x3 block.
    const float c00 = r11 * r22 - r21 * r12;
    const float c01 = r10 * r22 - r20 * r12;
    const float c02 = r10 * r21 - r20 * r11;
    const float determinant = r00 * c00 - r01 * c01 + r02 * c02;
    // Only an exact zero is refused. A nearly singular block still inverts, into very large
    // elements.
    if (determinant == 0.0f)
        return;
    const float q = 1.0f / determinant;

    // The transposed cofactor matrix, scaled by the reciprocal determinant.
    const float b00 = q * c00;
    const float b01 = -q * (r01 * r22 - r21 * r02);
    const float b02 = q * (r01 * r12 - r02 * r11);
    const float b10 = -q * c01;
    const float b11 = q * (r00 * r22 - r20 * r02);
    const float b12 = -q * (r00 * r12 - r10 * r02);
    const float b20 = q * c02;
    const float b21 = -q * (r00 * r21 - r20 * r01);
    const float b22 = q * (r00 * r11 - r10 * r01);

    // The new translation is -t times the inverted 3x3 block. A pure translation by (2, 3, 4) has
    // determinant 1 and an identity block, so it inverts to a translation by (-2, -3, -4).
    const float tx = m[12], ty = m[13], tz = m[14];
    m[0] = b00, m[1] = b01, m[2] = b02, m[3] = 0.0f;
    m[4] = b10, m[5] = b11, m[6] = b12, m[7] = 0.0f;
    m[8] = b20, m[9] = b21, m[10] = b22, m[11] = 0.0f;
    m[12] = -(tx * b00 + ty * b10 + tz * b20);
    m[13] = -(tx * b01 + ty * b11 + tz * b21);
    m[14] = -(tx * b02 + ty * b12 + tz * b22);
    m[15] = 1.0f;
}

// Column 3 is ignored and nothing is divided by w, so this is only right for matrices without
// perspective.
Vector3 TransformPoint(const Vector3 &p, const Matrix4 &matrix)
{
    const float *m = matrix.m;
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
            p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

// This keeps w' for a caller that divides by it; under BuildProjection's matrix w' equals the
// input z.
Vector4 TransformPoint4(const Vector3 &p, const Matrix4 &matrix)
{
    const float *m = matrix.m;
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
            p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14],
            p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15]};
}

HermiteWeights HermiteBasis(float t)
{
    const float three = 3.0f;
    const float t2 = t * t;
    const float t3 = t * t2;
    // s is 3t^2 - 2t^3, which makes h1 + h2 = 1. At t = 0.5 the weights are (0.5, 0.5, 0.125,
    // -0.125); at t = 0 they are (1, 0, 0, 0).
    const float s = three * t2 - 2.0f * t3;
    return {1.0f - s, s, t3 - 2.0f * t2 + t, t3 - t2};
}

Matrix4 BuildProjection(float zoom, float nearPlane, float farPlane, float aspect)
{
    Matrix4 projection;
    MatrixLoadZero(projection);
    // m[11] = 1 copies view z into w. After the divide, depth z maps to f(z - near)/z. With near 1
    // and far 101, f = 1.01: z = 1 gives 0 and z = 101 gives 1. Equal planes divide by zero.
    const float f = farPlane / (farPlane - nearPlane);
    projection.m[0] = zoom * aspect;
    projection.m[5] = zoom;
    projection.m[10] = f;
    projection.m[11] = 1.0f;
    projection.m[14] = -f * nearPlane;
    return projection;
}

CameraView BuildCameraView(const Vector3 &eye, const Vector3 &target, float bankDegrees)
{
    const float dx = target.x - eye.x;
    const float dy = target.y - eye.y;
    const float dz = target.z - eye.z;
    // The minus makes heading 0 when the target lies along +Z (dx = 0, dz > 0). With bank 0 the
    // rotation is then the identity, and the view is only the translation by -eye.
    const float heading = -std::atan2(dx, dz);
    const float length = std::sqrt(dz * dz + dy * dy + dx * dx);
    // A zero length would divide by zero in asin; pitch 0 together with atan2(0, 0) = 0 gives the
    // +Z look the header promises.
    const float pitch = length == 0.0f ? 0.0f : std::asin(dy / length);
    const float roll = bankDegrees * DegToRad;

    const float sh = std::sin(heading), ch = std::cos(heading);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    const float sr = std::sin(roll), cr = std::cos(roll);

    Matrix4 rotation;
    MatrixLoadIdentity(rotation);
    float *r = rotation.m;
    r[0] = sr * sp * sh + cr * ch;
    r[1] = cr * sp * sh - sr * ch;
    r[2] = -cp * sh;
    r[4] = sr * cp;
    r[5] = cr * cp;
    r[6] = sp;
    r[8] = cr * sh - sr * sp * ch;
    r[9] = -cr * sp * ch - sr * sh;
    r[10] = cp * ch;

    CameraView camera;
    MatrixLoadTranslation(camera.view, -eye.x, -eye.y, -eye.z);
    // This is translation by -eye, then rotation: points are moved so the eye is at the origin
    // before being turned.
    MatrixMultiply(camera.view, rotation);
    camera.inverseRotation = rotation;
    // The rotation has no translation, so MatrixInvertAffine inverts it alone. Its determinant is
    // 1, so the singular early return does not occur.
    MatrixInvertAffine(camera.inverseRotation);
    return camera;
}
