/*
 * Converts between 4x4 scene matrices in row-vector form (rows 0 to 2 the scaled local axes, m[12]
 * to m[14] the translation) and poses of position, heading, pitch and bank in degrees, and scale.
 * ScenePoseMatrix composes scale x Rz(bank) x Rx(pitch) x Ry(heading) plus translation. Decompose
 * works the other way: it takes row lengths as scales, divides them out, reads the angles through
 * Angles, and rebuilds the matrix with ScenePoseMatrix. Residual compares that rebuilt matrix with
 * the input, so callers learn how much the pose could not hold.
 */
#include "tools/import/SceneMatrix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979323846;

double Length(const double *row)
{
    return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
}

// Heading, pitch and bank of a rotation whose rows are the local axes.
void Angles(const double r[3][3], ImportPose &pose)
{
    // Clamped because rounding can push the element just past plus or minus 1, where asin would
    // give NaN.
    const double pitch = std::asin(std::clamp(-r[2][1], -1.0, 1.0));
    double heading, bank;
    // Below 1e-7 the pitch is within about 1e-7 radians of plus or minus 90 degrees, where heading
    // and bank turn about the same axis and r fixes only their combination.
    if (std::cos(pitch) > 1e-7) {
        heading = std::atan2(r[2][0], r[2][2]);
        bank = std::atan2(r[0][1], r[1][1]);
    } else {
        // Looking straight up or down: the bank is taken as 0.
        bank = 0.0;
        // With bank 0 the x row is (cos h, 0, -sin h), so heading comes from its first and third
        // elements.
        heading = std::atan2(-r[0][2], r[0][0]);
    }
    pose.heading = static_cast<float>(heading * kDegrees);
    pose.pitch = static_cast<float>(pitch * kDegrees);
    pose.bank = static_cast<float>(bank * kDegrees);
}

double Residual(const SceneMatrix &matrix, const ImportPose &pose, bool withScale)
{
    const SceneMatrix rebuilt = ScenePoseMatrix(pose);
    // The largest row length, so that with scale the differences are measured relative to the
    // matrix's size; a matrix whose three rows are all zero gives a residual of 0.
    double scale = 0.0;
    for (int row = 0; row < 3; ++row)
        scale = std::max(scale, Length(&matrix.m[4 * row]));
    if (scale == 0.0)
        return 0.0;
    double worst = 0.0;
    for (int row = 0; row < 3; ++row) {
        // For an orientation alone the matrix's rows are normalised before the comparison, because
        // the pose's scale is not taken from the matrix then.
        const double rowScale = withScale ? 1.0 : Length(&matrix.m[4 * row]);
        for (int column = 0; column < 3; ++column) {
            const double expected = rowScale == 0.0 ? 0.0 : matrix.m[4 * row + column] / rowScale;
            const double difference = std::fabs(rebuilt.m[4 * row + column] - expected);
            worst = std::max(worst, withScale ? difference / scale : difference);
        }
    }
    return worst;
}

ImportPose Decompose(const SceneMatrix &matrix, double &residual, bool withScale)
{
    ImportPose pose;
    pose.position = {static_cast<float>(matrix.m[12]), static_cast<float>(matrix.m[13]),
                     static_cast<float>(matrix.m[14])};
    // Rows 0 to 2 are the local x, y and z axes times their scales; their lengths give the scale
    // magnitudes, and the determinant's sign tells whether they form a mirrored frame.
    const double *rows[3] = {&matrix.m[0], &matrix.m[4], &matrix.m[8]};
    double scale[3] = {Length(rows[0]), Length(rows[1]), Length(rows[2])};
    const double determinant = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                               rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                               rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
    // A mirroring matrix: all three scales negative for a node; for an
    // orientation alone the x axis turned round, keeping the directions a
    // camera or light looks along and up.
    if (determinant < 0.0) {
        // Negating all three scales flips the determinant's sign, because (-1)^3 = -1; a mirrored
        // row scale of (2, 2, 2) becomes (-2, -2, -2), and dividing by it leaves r with a positive
        // determinant.
        if (withScale)
            for (double &s : scale)
                s = -s;
        else
            scale[0] = -scale[0];
    }
    double r[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r[row][column] = scale[row] == 0.0 ? (row == column ? 1.0 : 0.0) : rows[row][column] / scale[row];
    Angles(r, pose);
    if (withScale)
        pose.scale = {static_cast<float>(scale[0]), static_cast<float>(scale[1]), static_cast<float>(scale[2])};
    // Rebuilding the matrix from the pose and comparing it with the input measures what the pose
    // could not hold, such as shear.
    residual = Residual(matrix, pose, withScale);
    return pose;
}

} // namespace

SceneMatrix SceneIdentity()
{
    SceneMatrix matrix{};
    matrix.m[0] = matrix.m[5] = matrix.m[10] = matrix.m[15] = 1.0;
    return matrix;
}

// Row-vector convention: a point transformed by the product goes through a first, then through b.
SceneMatrix SceneProduct(const SceneMatrix &a, const SceneMatrix &b)
{
    SceneMatrix out{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[4 * row + k] * b.m[4 * k + column];
            out.m[4 * row + column] = sum;
        }
    return out;
}

SceneMatrix ScenePoseMatrix(const ImportPose &pose)
{
    const double radians = 1.0 / kDegrees;
    const double sb = std::sin(pose.bank * radians), cb = std::cos(pose.bank * radians);
    const double sp = std::sin(pose.pitch * radians), cp = std::cos(pose.pitch * radians);
    const double sh = std::sin(pose.heading * radians), ch = std::cos(pose.heading * radians);
    // This is S x Rz(bank) in row form. The loop turns each row by pitch about x and then by
    // heading about y, which gives scale x Rz(bank) x Rx(pitch) x Ry(heading).
    const double scaledBank[3][3] = {{pose.scale.x * cb, pose.scale.x * sb, 0.0},
                                     {-pose.scale.y * sb, pose.scale.y * cb, 0.0},
                                     {0.0, 0.0, pose.scale.z}};
    SceneMatrix matrix{};
    for (int row = 0; row < 3; ++row) {
        const double x = scaledBank[row][0];
        const double y = scaledBank[row][1] * cp - scaledBank[row][2] * sp;
        const double z = scaledBank[row][1] * sp + scaledBank[row][2] * cp;
        matrix.m[4 * row + 0] = x * ch + z * sh;
        matrix.m[4 * row + 1] = y;
        matrix.m[4 * row + 2] = z * ch - x * sh;
        matrix.m[4 * row + 3] = 0.0;
    }
    matrix.m[12] = pose.position.x;
    matrix.m[13] = pose.position.y;
    matrix.m[14] = pose.position.z;
    matrix.m[15] = 1.0;
    return matrix;
}

ImportVec3 SceneTransformPoint(const SceneMatrix &matrix, const ImportVec3 &point)
{
    const double *m = matrix.m;
    // The point is a row vector with an implied fourth component of 1, so m[12] to m[14] add the
    // translation.
    return {static_cast<float>(point.x * m[0] + point.y * m[4] + point.z * m[8] + m[12]),
            static_cast<float>(point.x * m[1] + point.y * m[5] + point.z * m[9] + m[13]),
            static_cast<float>(point.x * m[2] + point.y * m[6] + point.z * m[10] + m[14])};
}

double SceneLargestScale(const SceneMatrix &matrix)
{
    // The longest of the three axis rows is the largest scale factor; the translation row plays no
    // part.
    return std::max({Length(&matrix.m[0]), Length(&matrix.m[4]), Length(&matrix.m[8])});
}

ImportPose DecomposeMatrix(const SceneMatrix &matrix, double &residual)
{
    return Decompose(matrix, residual, true);
}

ImportPose DecomposeOrientation(const SceneMatrix &matrix, double &residual)
{
    return Decompose(matrix, residual, false);
}
