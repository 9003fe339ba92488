#include "tools/import/MotionPose.h"

#include "tools/import/SceneMatrix.h"

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double RadToDeg = 180.0 / Pi;
// Below this cosine of the pitch, heading and bank are one degree of
// freedom: the matrix cannot tell them apart within 1e-4 of its scale.
constexpr double GimbalCosine = 1e-4;

double Wrap(double angle)
{
    return angle - 2 * Pi * std::floor((angle + Pi) / (2 * Pi));
}

// angle moved by whole turns to lie within half a turn of reference.
double Unwrap(double angle, double reference)
{
    return reference + Wrap(angle - reference);
}

struct Euler {
    double heading, pitch, bank;
};

// Pitch and bank of rotation R (row-vector form, R = Rz(b) Rx(p) Ry(h)) once
// its heading is chosen: Q = R x Ry(-h) = Rz(b) x Rx(p), whose first column
// is (cos b, -sin b, 0) whatever the pitch. Exact when h is R's heading; at
// gimbal lock any h is (the error is cos(pitch) x sin(h - true h)).
Euler WithHeading(const double r[3][3], double heading)
{
    const double ch = std::cos(heading), sh = std::sin(heading);
    double q[3][3];
    for (int i = 0; i < 3; ++i) {
        q[i][0] = r[i][0] * ch - r[i][2] * sh;
        q[i][1] = r[i][1];
        q[i][2] = r[i][0] * sh + r[i][2] * ch;
    }
    const double bank = std::atan2(-q[1][0], q[0][0]);
    const double cb = std::cos(bank), sb = std::sin(bank);
    // Rows: (cb, sb cp, sb sp), (-sb, cb cp, cb sp), (0, -sp, cp).
    const double cp = q[2][2] + cb * q[1][1] + sb * q[0][1];
    const double sp = -q[2][1] + cb * q[1][2] + sb * q[0][2];
    return {heading, std::atan2(sp, cp), bank};
}

Euler UnwrapAll(const Euler &e, const double previous[3])
{
    return {Unwrap(e.heading, previous[0]), Unwrap(e.pitch, previous[1]), Unwrap(e.bank, previous[2])};
}

double Distance(const Euler &e, const double previous[3])
{
    const double dh = e.heading - previous[0], dp = e.pitch - previous[1], db = e.bank - previous[2];
    return dh * dh + dp * dp + db * db;
}

// The best Euler angles of rotation r next to previous (unwrapped radians).
// first: there is no previous frame; previous is then zero and only the
// principal solution (pitch within +-90) is taken.
Euler Decompose(const double r[3][3], const double previous[3], bool first)
{
    const double cosPitch = std::hypot(r[2][0], r[2][2]);
    Euler candidates[3];
    int count = 0;
    if (cosPitch >= GimbalCosine) {
        const double heading = std::atan2(r[2][0], r[2][2]);
        candidates[count++] = WithHeading(r, heading);
        if (!first) // the same rotation with pitch beyond 90 degrees
            candidates[count++] = WithHeading(r, heading + Pi);
    } else {
        // Gimbal lock: row 0 is (cos c, 0, -sin c) with c = h - b at pitch
        // +90 and c = h + b at pitch -90. Share the change of c between
        // heading and bank so the pair moves least.
        const double c = std::atan2(-r[0][2], r[0][0]);
        const bool up = -r[2][1] > 0; // sin(pitch) = -r21
        const double sign = up ? -1.0 : 1.0;
        const double before = previous[0] + sign * previous[2];
        const double change = Wrap(c - before);
        candidates[count++] = WithHeading(r, previous[0] + change / 2);
        if (!first)
            candidates[count++] = WithHeading(r, previous[0] + change / 2 + Pi);
    }
    Euler best{};
    double bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const Euler e = UnwrapAll(candidates[i], previous);
        const double d = Distance(e, previous);
        if (i == 0 || d < bestDistance) {
            best = e;
            bestDistance = d;
        }
    }
    return best;
}

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

ImportPose MotionPoseTrack::Next(const SourceMat4 &local)
{
    // The row-vector matrix's rows are the column form's columns: row i is
    // scale i times row i of the rotation.
    double rows[3][3];
    double scale[3];
    double largest = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            rows[i][j] = local.m[j][i];
        scale[i] = std::sqrt(Dot(rows[i], rows[i]));
        largest = std::fmax(largest, scale[i]);
    }
    const double tiny = std::fmax(largest * 1e-9, 1e-30);
    int degenerate = 0;
    for (int i = 0; i < 3; ++i)
        degenerate += scale[i] <= tiny ? 1 : 0;

    double r[3][3];
    if (degenerate >= 2) {
        // Nothing left to read a rotation from: keep the previous one and
        // read each axis' (signed) scale along it.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                r[i][j] = previousRotation_[i][j];
            scale[i] = Dot(rows[i], r[i]);
        }
    } else {
        for (int i = 0; i < 3; ++i)
            if (scale[i] > tiny)
                for (int j = 0; j < 3; ++j)
                    r[i][j] = rows[i][j] / scale[i];
        if (degenerate == 1) {
            const int k = scale[0] <= tiny ? 0 : (scale[1] <= tiny ? 1 : 2);
            Cross(r[(k + 1) % 3], r[(k + 2) % 3], r[k]);
            const double length = std::sqrt(Dot(r[k], r[k]));
            for (int j = 0; j < 3; ++j)
                r[k][j] /= length;
            scale[k] = 0;
        }
        if (std::fabs(Dot(r[0], r[1])) > 1e-4 || std::fabs(Dot(r[0], r[2])) > 1e-4 ||
            std::fabs(Dot(r[1], r[2])) > 1e-4)
            lostShear_ = true;
    }

    const double zero[3] = {0, 0, 0};
    const double *previous = havePrevious_ ? previous_ : zero;
    double determinant = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                         r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    Euler euler{};
    if (determinant < 0) {
        // A mirror: one scale axis takes the sign. The first time, the axis
        // that leaves the rotation closest to the previous frame (or to no
        // rotation); afterwards always that one.
        int axis = mirrorAxis_;
        double best = 0;
        for (int k = 0; k < 3; ++k) {
            if (mirrorAxis_ >= 0 && k != mirrorAxis_)
                continue;
            double flipped[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    flipped[i][j] = i == k ? -r[i][j] : r[i][j];
            const Euler e = Decompose(flipped, previous, !havePrevious_);
            const double d = Distance(e, previous);
            if (mirrorAxis_ >= 0 || axis < 0 || d < best) {
                axis = k;
                best = d;
                euler = e;
            }
        }
        mirrorAxis_ = axis;
        for (int j = 0; j < 3; ++j)
            r[axis][j] = -r[axis][j];
        scale[axis] = -scale[axis];
    } else {
        euler = Decompose(r, previous, !havePrevious_);
    }

    havePrevious_ = true;
    previous_[0] = euler.heading;
    previous_[1] = euler.pitch;
    previous_[2] = euler.bank;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            previousRotation_[i][j] = r[i][j];

    ImportPose pose;
    pose.position = {static_cast<float>(local.m[0][3]), static_cast<float>(local.m[1][3]),
                     static_cast<float>(local.m[2][3])};
    pose.heading = static_cast<float>(euler.heading * RadToDeg);
    pose.pitch = static_cast<float>(euler.pitch * RadToDeg);
    pose.bank = static_cast<float>(euler.bank * RadToDeg);
    pose.scale = {static_cast<float>(scale[0]), static_cast<float>(scale[1]), static_cast<float>(scale[2])};
    return pose;
}

SourceMat4 MotionPoseMatrix(const ImportPose &pose)
{
    // The scene writer's matrix, in this side's column-vector layout.
    const SceneMatrix rows = ScenePoseMatrix(pose);
    SourceMat4 out;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            out.m[column][row] = rows.m[4 * row + column];
    return out;
}
