/*
 * Checks the row-vector matrix helpers. Elements are stored as 16 floats with translation in 12 to
 * 14, products are row times column, and post-multiplied transforms apply in call order. Rotations
 * turn the axes the way Direct3D does, and the affine inverse leaves a singular matrix untouched.
 * Hermite weights, the projection and the camera view builder are checked at worked points. Many
 * comparisons are exact, so they also fix the order in which the implementation rounds.
 */
#include "math/Matrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

// The float nearest pi/2, whose cosine is not exactly 0; that is why m[0] is compared to 0 within
// 1e-7.
constexpr float kHalfPi = 1.5707964f;

Matrix4 Identity()
{
    Matrix4 m;
    MatrixLoadIdentity(m);
    return m;
}

// A matrix with no zero and no repeated element, to catch index mistakes.
Matrix4 Sample()
{
    Matrix4 m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = static_cast<float>(i * i) * 0.25f + 1.0f;
    return m;
}

// Tolerance 0 demands equal values; the default 1e-6 allows single-precision rounding.
void ExpectMatrixNear(const Matrix4 &actual, const Matrix4 &expected, float tolerance = 1e-6f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

void ExpectPointNear(const Vector3 &actual, const Vector3 &expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(Matrix, DegToRadIsTheSinglePrecisionFactor)
{
    // Pins the exact bits, so any change in how the factor is computed or rounded fails this test.
    EXPECT_EQ(std::bit_cast<uint32_t>(DegToRad), 0x3C8EFA35u);
}

// Each loader starts from Sample, so any element left unwritten would show up. For a 90-degree
// turn about z, m[1] is 1 and m[4] is -1.
TEST(Matrix, LoadersFillTheWholeMatrix)
{
    Matrix4 m = Sample();
    MatrixLoadZero(m);
    for (float element : m.m)
        EXPECT_EQ(element, 0.0f);

    m = Sample();
    MatrixLoadTranslation(m, 1.0f, 2.0f, 3.0f);
    Matrix4 expected = Identity();
    expected.m[12] = 1.0f, expected.m[13] = 2.0f, expected.m[14] = 3.0f;
    ExpectMatrixNear(m, expected, 0.0f);

    MatrixLoadRotationZ(m, kHalfPi);
    EXPECT_NEAR(m.m[0], 0.0f, 1e-7f);
    EXPECT_EQ(m.m[1], 1.0f);
    EXPECT_EQ(m.m[4], -1.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(Matrix, ProductIsRowTimesColumnAndMayAliasEitherOperand)
{
    const Matrix4 a = Sample();
    Matrix4 b;
    for (int i = 0; i < 16; ++i)
        b.m[i] = static_cast<float>(16 - i);

    // Built with the same order of additions as the product, so the results below can be compared
    // exactly.
    Matrix4 expected;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            expected.m[4 * r + c] = a.m[4 * r] * b.m[c] + a.m[4 * r + 1] * b.m[4 + c] +
                                    a.m[4 * r + 2] * b.m[8 + c] + a.m[4 * r + 3] * b.m[12 + c];

    Matrix4 out;
    EXPECT_EQ(&MatrixProduct(out, a, b), &out);
    ExpectMatrixNear(out, expected, 0.0f);

    // Passing the output as the left or the right operand must still give the full product, which
    // requires all operands to be read before any output element is written.
    Matrix4 left = a;
    MatrixProduct(left, left, b);
    ExpectMatrixNear(left, expected, 0.0f);

    Matrix4 right = b;
    MatrixProduct(right, a, right);
    ExpectMatrixNear(right, expected, 0.0f);

    Matrix4 inPlace = a;
    // MatrixMultiply(m, b) replaces m with m times b.
    MatrixMultiply(inPlace, b);
    ExpectMatrixNear(inPlace, expected, 0.0f);
}

TEST(Matrix, ProductRoundsEachProductBeforeAdding)
{
    // (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24 rounds to 1 + 2^-11 in single
    // precision; adding -(1 + 2^-11) then gives exactly 0. A fused
    // multiply-add would keep the 2^-24.
    const float a = 1.0f + std::ldexp(1.0f, -12);
    // out[0] is row 0 of left times column 0 of right, which is a * a + -(1 + 2^-11) * 1.
    Matrix4 left;
    MatrixLoadZero(left);
    left.m[0] = a;
    left.m[1] = -(1.0f + std::ldexp(1.0f, -11));
    Matrix4 right;
    MatrixLoadZero(right);
    right.m[0] = a;
    right.m[4] = 1.0f;
    Matrix4 out;
    MatrixProduct(out, left, right);
    EXPECT_EQ(out.m[0], 0.0f);
}

TEST(Matrix, RotationByZeroLeavesTheMatrixUnchanged)
{
    Matrix4 m = Sample();
    MatrixRotateX(m, 0.0f);
    ExpectMatrixNear(m, Sample(), 0.0f);
}

// Each 90-degree turn maps one axis onto the next: z takes x to y, x takes y to z and y takes z to
// x.
TEST(Matrix, RotationsTurnTheAxesAsDirect3DDoes)
{
    struct Case {
        void (*rotate)(Matrix4 &, float);
        Vector3 from, to;
    };
    const Case cases[] = {
        {MatrixRotateZ, {1, 0, 0}, {0, 1, 0}},
        {MatrixRotateX, {0, 1, 0}, {0, 0, 1}},
        {MatrixRotateY, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        Matrix4 m = Identity();
        c.rotate(m, kHalfPi);
        ExpectPointNear(TransformPoint(c.from, m), c.to);
    }
}

// The scale runs first and the translation second: (1, 1, 1) becomes (2, 3, 4) and then (3, 4, 5),
// exactly.
TEST(Matrix, PostMultipliedTransformsApplyInCallOrder)
{
    Matrix4 m;
    MatrixLoadScale(m, 2.0f, 3.0f, 4.0f);
    MatrixTranslate(m, 1.0f, 1.0f, 1.0f);
    ExpectPointNear(TransformPoint({1, 1, 1}, m), {3, 4, 5}, 0.0f);
}

// w is the fourth column dotted with (x, y, z, 1). x, y and z equal TransformPoint's even though
// Sample's w is not 1, so TransformPoint does no divide by w.
TEST(Matrix, TransformPoint4GivesTheFourthColumn)
{
    const Matrix4 m = Sample();
    const Vector4 p = TransformPoint4({1.0f, 2.0f, 3.0f}, m);
    EXPECT_EQ(p.w, 1.0f * m.m[3] + 2.0f * m.m[7] + 3.0f * m.m[11] + m.m[15]);
    const Vector3 q = TransformPoint({1.0f, 2.0f, 3.0f}, m);
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    EXPECT_EQ(p.z, q.z);
}

// For a pure rotation, the upper 3x3 of the inverse is the transpose, the translation and fourth
// column stay 0, and m[15] stays 1.
TEST(Matrix, AffineInverseOfARotationIsItsTranspose)
{
    Matrix4 rotation = Identity();
    MatrixRotateY(rotation, 0.7f);
    MatrixRotateX(rotation, -0.3f);
    Matrix4 inverse = rotation;
    MatrixInvertAffine(inverse);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(inverse.m[4 * r + c], rotation.m[4 * c + r], 1e-6f);
    for (int i : {12, 13, 14, 3, 7, 11})
        EXPECT_EQ(inverse.m[i], 0.0f);
    EXPECT_EQ(inverse.m[15], 1.0f);
}

// A pure translation inverts exactly. A scale, rotation and translation round trip returns p
// within 1e-5.
TEST(Matrix, AffineInverseUndoesTheTransform)
{
    Matrix4 translation;
    MatrixLoadTranslation(translation, 1.0f, 2.0f, 3.0f);
    MatrixInvertAffine(translation);
    Matrix4 expected;
    MatrixLoadTranslation(expected, -1.0f, -2.0f, -3.0f);
    ExpectMatrixNear(translation, expected, 0.0f);

    Matrix4 m;
    MatrixLoadScale(m, 2.0f, 0.5f, 4.0f);
    MatrixRotateZ(m, 0.4f);
    MatrixTranslate(m, 5.0f, -6.0f, 7.0f);
    Matrix4 inverse = m;
    MatrixInvertAffine(inverse);
    const Vector3 p = {0.25f, -1.5f, 3.0f};
    ExpectPointNear(TransformPoint(TransformPoint(p, m), inverse), p, 1e-5f);
}

// The zero y scale makes the matrix singular, so the call must leave every element as it was.
TEST(Matrix, SingularMatrixIsLeftUnchanged)
{
    Matrix4 m;
    MatrixLoadScale(m, 1.0f, 0.0f, 1.0f);
    MatrixTranslate(m, 1.0f, 2.0f, 3.0f);
    const Matrix4 before = m;
    MatrixInvertAffine(m);
    ExpectMatrixNear(m, before, 0.0f);
}

// The weights follow the cubic Hermite basis. At t = 0.5, 2t^3 - 3t^2 + 1 = 0.5, t^3 - 2t^2 + t =
// 0.125 and t^3 - t^2 = -0.125.
TEST(Matrix, HermiteWeightsAtTheEndsAndTheMiddle)
{
    struct Case {
        float t;
        HermiteWeights expected;
    };
    for (const Case &c : {Case{0.0f, {1, 0, 0, 0}}, Case{1.0f, {0, 1, 0, 0}},
                          Case{0.5f, {0.5f, 0.5f, 0.125f, -0.125f}}}) {
        const HermiteWeights h = HermiteBasis(c.t);
        EXPECT_EQ(h.h1, c.expected.h1) << c.t;
        EXPECT_EQ(h.h2, c.expected.h2) << c.t;
        EXPECT_EQ(h.h3, c.expected.h3) << c.t;
        EXPECT_EQ(h.h4, c.expected.h4) << c.t;
    }
}

// With both leading arguments at 1, m[0] takes the aspect 0.75. m[10] is 10000/9999 and m[14] is
// its negative; both are compared exactly.
TEST(Matrix, ProjectionUsesZoomAsVerticalScale)
{
    const Matrix4 p = BuildProjection(1.0f, 1.0f, 10000.0f, 0.75f);
    const float f = 10000.0f / 9999.0f;
    Matrix4 expected;
    MatrixLoadZero(expected);
    expected.m[0] = 0.75f;
    expected.m[5] = 1.0f;
    expected.m[10] = f;
    expected.m[11] = 1.0f;
    expected.m[14] = -f;
    ExpectMatrixNear(p, expected, 0.0f);
}

TEST(Matrix, CameraLookingDownZHasNoRotation)
{
    // The eye is at the origin looking along +z with no bank, so the view and its inverse rotation
    // are both identity.
    const CameraView camera = BuildCameraView({0, 0, 0}, {0, 0, 10}, 0.0f);
    ExpectMatrixNear(camera.view, Identity());
    ExpectMatrixNear(camera.inverseRotation, Identity());
}

// The target must land on the view axis at its distance from the eye. In the second case the
// difference is (-5, 4, 8), so z is sqrt(25 + 16 + 64).
TEST(Matrix, CameraTurnsItsTargetOntoTheViewAxis)
{
    const CameraView camera = BuildCameraView({0, 0, 0}, {10, 0, 0}, 0.0f);
    ExpectPointNear(TransformPoint({10, 0, 0}, camera.view), {0, 0, 10}, 1e-5f);

    const Vector3 eye = {1, 2, 3};
    const Vector3 target = {-4, 6, 11};
    const CameraView moved = BuildCameraView(eye, target, 30.0f);
    const Vector3 seen = TransformPoint(target, moved.view);
    EXPECT_NEAR(seen.x, 0.0f, 1e-5f);
    EXPECT_NEAR(seen.y, 0.0f, 1e-5f);
    EXPECT_NEAR(seen.z, std::sqrt(25.0f + 16.0f + 64.0f), 1e-5f);
}

// With the eye at the origin the view has no translation, so view times inverseRotation is
// identity.
TEST(Matrix, CameraViewComesWithTheInverseOfItsRotation)
{
    const CameraView camera = BuildCameraView({0, 0, 0}, {3, -2, 5}, 20.0f);
    Matrix4 product;
    MatrixProduct(product, camera.view, camera.inverseRotation);
    ExpectMatrixNear(product, Identity(), 1e-6f);
}

TEST(Matrix, CameraBankRollsAboutTheViewAxis)
{
    // Bank 90 with the target straight ahead along z isolates the roll.
    const CameraView camera = BuildCameraView({0, 0, 0}, {0, 0, 1}, 90.0f);
    // Rolled by +90 degrees, the world's up axis appears along view +x.
    ExpectPointNear(TransformPoint({0, 1, 0}, camera.view), {1, 0, 0}, 1e-6f);
}

TEST(Matrix, CameraWithTargetOnTheEyeLooksAlongZ)
{
    // With the target on the eye there is no direction to turn to, so the view is only the
    // translation by minus the eye. Every element must stay finite.
    const CameraView camera = BuildCameraView({1, 2, 3}, {1, 2, 3}, 0.0f);
    Matrix4 expected;
    MatrixLoadTranslation(expected, -1.0f, -2.0f, -3.0f);
    ExpectMatrixNear(camera.view, expected);
    for (float element : camera.view.m)
        EXPECT_TRUE(std::isfinite(element));
}
