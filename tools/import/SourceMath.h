// The reader's own arithmetic, in double precision: 4x4 matrices in
// assimp's convention (column vectors, m[row][column], translation in the
// fourth column) and quaternions for sampling rotations. The engine's
// single-precision row-vector math (math/Matrix.h) is only the target the
// poses are decomposed for; the reader composes in double so that folding
// FBX's pivot chains and decomposing lose nothing worth mentioning.
#pragma once

#include <cmath>

struct SourceVec3 {
    double x = 0, y = 0, z = 0;
};

struct SourceQuat {
    double w = 1, x = 0, y = 0, z = 0;
};

struct SourceMat4 {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

inline SourceMat4 operator*(const SourceMat4 &a, const SourceMat4 &b)
{
    SourceMat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[r][k] * b.m[k][c];
            out.m[r][c] = sum;
        }
    return out;
}

// The point p (w = 1) through the matrix.
inline SourceVec3 TransformPoint(const SourceMat4 &a, const SourceVec3 &p)
{
    return {a.m[0][0] * p.x + a.m[0][1] * p.y + a.m[0][2] * p.z + a.m[0][3],
            a.m[1][0] * p.x + a.m[1][1] * p.y + a.m[1][2] * p.z + a.m[1][3],
            a.m[2][0] * p.x + a.m[2][1] * p.y + a.m[2][2] * p.z + a.m[2][3]};
}

inline SourceQuat Normalized(const SourceQuat &q)
{
    const double length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (length <= 0)
        return {};
    return {q.w / length, q.x / length, q.y / length, q.z / length};
}

// Spherical interpolation along the shorter arc, as assimp's and glTF's
// viewers do.
inline SourceQuat Slerp(const SourceQuat &a, SourceQuat b, double t)
{
    double cosine = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    if (cosine < 0) {
        cosine = -cosine;
        b = {-b.w, -b.x, -b.y, -b.z};
    }
    double wa, wb;
    if (cosine > 0.9999) {
        wa = 1 - t;
        wb = t;
    } else {
        const double omega = std::acos(cosine);
        const double sine = std::sin(omega);
        wa = std::sin((1 - t) * omega) / sine;
        wb = std::sin(t * omega) / sine;
    }
    return Normalized({wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z});
}

// translation x rotation x scale, the TRS order of glTF and assimp.
inline SourceMat4 ComposeTrs(const SourceVec3 &t, const SourceQuat &rotation, const SourceVec3 &s)
{
    const SourceQuat q = Normalized(rotation);
    const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    const double r[3][3] = {{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
                            {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
                            {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}};
    SourceMat4 out;
    const double scale[3] = {s.x, s.y, s.z};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            out.m[row][column] = r[row][column] * scale[column];
    out.m[0][3] = t.x;
    out.m[1][3] = t.y;
    out.m[2][3] = t.z;
    return out;
}

// Right-handed to left-handed by mirroring z: M' = Z M Z with Z = diag(1, 1, -1, 1).
inline SourceMat4 MirrorZ(const SourceMat4 &a)
{
    SourceMat4 out = a;
    for (int i = 0; i < 4; ++i) {
        if (i != 2) {
            out.m[2][i] = -out.m[2][i];
            out.m[i][2] = -out.m[i][2];
        }
    }
    return out;
}

inline double Determinant3(const SourceMat4 &a)
{
    const auto &m = a.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The inverse of an affine matrix (last row 0 0 0 1); a singular one gives identity.
inline SourceMat4 InverseAffine(const SourceMat4 &a)
{
    const auto &m = a.m;
    const double det = Determinant3(a);
    SourceMat4 out;
    if (std::fabs(det) < 1e-300)
        return out;
    const double inv = 1.0 / det;
    out.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inv;
    out.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    out.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    out.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * inv;
    out.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    out.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    out.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inv;
    out.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    out.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    for (int r = 0; r < 3; ++r)
        out.m[r][3] = -(out.m[r][0] * m[0][3] + out.m[r][1] * m[1][3] + out.m[r][2] * m[2][3]);
    return out;
}
