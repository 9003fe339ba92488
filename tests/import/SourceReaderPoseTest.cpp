// The reader's decomposition of local matrices into LightWave poses
// (tools/import/MotionPose.h): the engine's own matrix builders rebuild
// every matrix, angles never jump between frames, gimbal lock keeps heading
// and bank continuous, and a mirror keeps its sign in one scale axis.
#include "SourceReaderTestHelpers.h"

#include "tools/import/MotionPose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using reader_test::PoseMatrix;

// The column-vector form of the engine's row-vector matrix.
SourceMat4 FromEngine(const Matrix4 &m)
{
    // Element (c, r) of the engine's flat row-major array goes to out.m[r][c]. That transposes the
    // row-vector matrix into the column-vector form SourceMat4 uses.
    SourceMat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m.m[4 * c + r];
    return out;
}

// The largest absolute difference between matching entries; 0 for equal matrices.
double Difference(const SourceMat4 &a, const SourceMat4 &b)
{
    double largest = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::fabs(a.m[r][c] - b.m[r][c]));
    return largest;
}

// Angles are in degrees, as the 90-degree heading test shows.
ImportPose Pose(float h, float p, float b, ImportVec3 scale = {1, 1, 1}, ImportVec3 position = {0, 0, 0})
{
    ImportPose pose;
    pose.position = position;
    pose.heading = h;
    pose.pitch = p;
    pose.bank = b;
    pose.scale = scale;
    return pose;
}

// The largest change in any single angle between two poses, used to catch jumps between
// consecutive frames.
float Step(const ImportPose &a, const ImportPose &b)
{
    return std::max({std::fabs(a.heading - b.heading), std::fabs(a.pitch - b.pitch), std::fabs(a.bank - b.bank)});
}

TEST(SourceReaderPose, ItsMatrixIsTheOneTheEnginesBuildersMake)
{
    // A fixed seed makes the 200 poses the same on every run.
    std::mt19937 random(7);
    // Angles up to 400 in size go past a full turn, and the y scale is always negative, so every
    // pose here is mirrored.
    std::uniform_real_distribution<float> angle(-400, 400), scale(0.2f, 3), offset(-10, 10);
    for (int i = 0; i < 200; ++i) {
        const ImportPose pose = Pose(angle(random), angle(random), angle(random),
                                     {scale(random), -scale(random), scale(random)},
                                     {offset(random), offset(random), offset(random)});
        // The reader's builder must agree with the engine's builder, once the engine's matrix is
        // transposed.
        EXPECT_LT(Difference(MotionPoseMatrix(pose), FromEngine(PoseMatrix(pose))), 1e-4) << i;
    }
}

TEST(SourceReaderPose, EveryMatrixComesBackFromItsPose)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-180, 180), scale(0.2f, 3), offset(-10, 10);
    for (int i = 0; i < 500; ++i) {
        // A fresh track each time: no previous frame to follow.
        MotionPoseTrack track;
        const bool mirrored = i % 3 == 0;
        // Halving the angle keeps pitch within 90 either way. Every third pose is mirrored in x.
        const ImportPose source = Pose(angle(random), angle(random) / 2, angle(random),
                                       {mirrored ? -scale(random) : scale(random), scale(random), scale(random)},
                                       {offset(random), offset(random), offset(random)});
        const SourceMat4 matrix = MotionPoseMatrix(source);
        const ImportPose pose = track.Next(matrix);
        // The decomposition may return different angles, so the test compares only the rebuilt
        // matrix.
        EXPECT_LT(Difference(MotionPoseMatrix(pose), matrix), 1e-5) << i;
        // A mirror shows as a negative product of the three scales.
        EXPECT_EQ(pose.scale.x * pose.scale.y * pose.scale.z < 0, mirrored) << i;
        // These matrices are built from poses, so none of them holds shear.
        EXPECT_FALSE(track.lostShear());
    }
}

TEST(SourceReaderPose, APlainHeadingIsAHeading)
{
    MotionPoseTrack track;
    const ImportPose pose = track.Next(MotionPoseMatrix(Pose(90, 0, 0, {1, 1, 1}, {1, 2, 3})));
    EXPECT_NEAR(pose.heading, 90, 1e-4);
    EXPECT_NEAR(pose.pitch, 0, 1e-4);
    EXPECT_NEAR(pose.bank, 0, 1e-4);
    EXPECT_NEAR(pose.position.z, 3, 1e-6);
}

TEST(SourceReaderPose, ASpinUnwrapsInsteadOfJumping)
{
    MotionPoseTrack track;
    ImportPose previous{};
    for (int f = 0; f <= 72; ++f) {
        // The heading grows by 10 degrees per frame up to 720. The track must report 720, not wrap
        // it back into a principal range.
        const float heading = f * 10.0f; // two whole turns
        const ImportPose pose = track.Next(MotionPoseMatrix(Pose(heading, 0, 0)));
        if (f > 0) {
            // The bound is the 10-degree step plus a little slack.
            EXPECT_LT(Step(previous, pose), 10.5f) << f;
        }
        EXPECT_NEAR(pose.heading, heading, 1e-3) << f;
        previous = pose;
    }
}

TEST(SourceReaderPose, PitchingOverTheTopStaysContinuous)
{
    // A loop about x with heading and bank held: the pitch goes past 90,
    // which a principal decomposition would answer with heading and bank
    // jumping by 180.
    MotionPoseTrack track;
    ImportPose previous{};
    for (int f = 0; f <= 90; ++f) {
        // Pitch runs from -60 at the first frame to 300 at the last, in steps of 4.
        const ImportPose source = Pose(30, f * 4.0f - 60, 20);
        const SourceMat4 matrix = MotionPoseMatrix(source);
        const ImportPose pose = track.Next(matrix);
        EXPECT_LT(Difference(MotionPoseMatrix(pose), matrix), 2e-5) << f;
        if (f > 0) {
            EXPECT_LT(Step(previous, pose), 4.5f) << f;
        }
        previous = pose;
    }
}

TEST(SourceReaderPose, AtGimbalLockHeadingAndBankShareTheChange)
{
    // Pitch exactly 90: only heading - bank shows in the matrix. It turns
    // steadily; the two must follow without a jump.
    for (float pitch : {90.0f, -90.0f}) {
        MotionPoseTrack track;
        ImportPose previous{};
        for (int f = 0; f <= 60; ++f) {
            const SourceMat4 matrix = MotionPoseMatrix(Pose(f * 6.0f, pitch, 10.0f));
            const ImportPose pose = track.Next(matrix);
            EXPECT_LT(Difference(MotionPoseMatrix(pose), matrix), 1e-5) << f;
            if (f > 0) {
                // The bound is the 6-degree step plus slack; a jump would show as 180.
                EXPECT_LT(Step(previous, pose), 6.5f) << pitch << " " << f;
            }
            previous = pose;
        }
    }
}

TEST(SourceReaderPose, ANearMissOfTheLockIsFollowedAsWell)
{
    // Pitch passes 90 within a hundredth of a degree while the heading turns.
    MotionPoseTrack track;
    ImportPose previous{};
    for (int f = 0; f <= 40; ++f) {
        // Pitch is 90.00 at frames 0 and 40 and dips to 89.99 at frame 20. At frame 0, 0.0005 *
        // 400 / 20 adds 0.01 to 89.99.
        const float pitch = 89.99f + 0.0005f * (f - 20) * (f - 20) / 20.0f;
        const SourceMat4 matrix = MotionPoseMatrix(Pose(f * 3.0f, pitch, -f * 2.0f));
        const ImportPose pose = track.Next(matrix);
        EXPECT_LT(Difference(MotionPoseMatrix(pose), matrix), 2e-4) << f;
        if (f > 0) {
            // A looser bound: it rules out only a jump of 180 or more between frames.
            EXPECT_LT(Step(previous, pose), 180.0f) << f;
        }
        previous = pose;
    }
}

TEST(SourceReaderPose, AMirrorKeepsItsSignInOneAxis)
{
    MotionPoseTrack track;
    int axis = -1;
    for (int f = 0; f <= 36; ++f) {
        // A y scale of -2 while the heading turns through a full circle.
        const SourceMat4 matrix = MotionPoseMatrix(Pose(f * 10.0f, 20, 5, {1, -2, 1}));
        const ImportPose pose = track.Next(matrix);
        EXPECT_LT(Difference(MotionPoseMatrix(pose), matrix), 1e-5) << f;
        const float scales[3] = {pose.scale.x, pose.scale.y, pose.scale.z};
        int negative = -1, count = 0;
        for (int i = 0; i < 3; ++i)
            if (scales[i] < 0) {
                negative = i;
                ++count;
            }
        // Exactly one negative scale each frame.
        ASSERT_EQ(count, 1) << f;
        // The first frame fixes the negative axis, and every later frame must keep it.
        if (axis < 0)
            axis = negative;
        EXPECT_EQ(negative, axis) << f;
    }
    EXPECT_EQ(axis, 1); // the axis that needs no extra turn
}

TEST(SourceReaderPose, AVanishingScaleKeepsTheRotation)
{
    MotionPoseTrack track;
    // An unscaled first frame gives the track a rotation to follow.
    track.Next(MotionPoseMatrix(Pose(40, 10, 0)));
    // With x and y scaled to 0, the matrix alone no longer fixes the rotation.
    const SourceMat4 flat = MotionPoseMatrix(Pose(40, 10, 0, {0, 0, 1}));
    const ImportPose pose = track.Next(flat);
    EXPECT_FALSE(std::isnan(pose.heading) || std::isnan(pose.pitch) || std::isnan(pose.bank));
    EXPECT_LT(Difference(MotionPoseMatrix(pose), flat), 1e-5);
    // The heading stays at 40, the value of the previous frame.
    EXPECT_NEAR(pose.heading, 40, 1e-3);
}

TEST(SourceReaderPose, ShearIsReportedAsLost)
{
    MotionPoseTrack track;
    SourceMat4 sheared;
    // Entry (0, 1) is set to 0.5; the rest keeps whatever values SourceMat4 starts with.
    sheared.m[0][1] = 0.5;
    track.Next(sheared);
    EXPECT_TRUE(track.lostShear());
}

} // namespace
