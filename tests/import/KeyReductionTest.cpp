// Key reduction: the fewest samples whose straight segments stay within
// the tolerance of every sample, and rotations made continuous without
// changing any pose's rotation.
#include "tools/import/KeyReduction.h"
#include "tools/import/SceneMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Calls f at 0, 1, …, count - 1; the tests pass captureless lambdas, which convert to the function
// pointer.
std::vector<double> Samples(int count, double (*f)(double))
{
    std::vector<double> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(f(i));
    return samples;
}

// Every sample checked against the straight segments through the kept ones.
void ExpectWithin(const std::vector<std::vector<double>> &samples, const std::vector<size_t> &keys,
                  const std::vector<double> &tolerances)
{
    // ASSERT_FALSE only ends this helper, not the test, so the checks below are skipped when no
    // key is kept.
    ASSERT_FALSE(keys.empty());
    // Every reduction must keep sample 0, or the segments would not reach back to the first frame.
    EXPECT_EQ(keys.front(), 0u);
    for (size_t c = 0; c < samples.size(); ++c)
        EXPECT_LE(LinearFitError(samples[c], keys), tolerances[c] * (1 + 1e-12)) << "channel " << c;
}

// The unequal scale means a rotation triple that differs from the intended rotation changes the
// matrix, so the matrix checks below can catch it.
ImportPose Pose(float heading, float pitch, float bank)
{
    ImportPose pose;
    pose.heading = heading;
    pose.pitch = pitch;
    pose.bank = bank;
    pose.scale = {2, 1, 0.5f};
    return pose;
}

} // namespace

TEST(KeyReduction, StraightLineKeepsItsEnds)
{
    const std::vector<std::vector<double>> samples = {Samples(100, [](double t) { return 3 * t - 7; }),
                                                      Samples(100, [](double t) { return -0.25 * t; })};
    // Both channels are exact straight lines, so no interior sample is needed at a tolerance of
    // 1e-6.
    const std::vector<size_t> keys = ReduceKeys(samples, {1e-6, 1e-6});
    EXPECT_EQ(keys, (std::vector<size_t>{0, 99}));
}

TEST(KeyReduction, ConstantChannelsKeepOneKey)
{
    // The second channel moves by at most 1e-5, well inside 1e-4, so it counts as constant like
    // the first.
    const std::vector<std::vector<double>> samples = {std::vector<double>(50, 4.0),
                                                      Samples(50, [](double t) { return 1 + 1e-5 * std::sin(t); })};
    EXPECT_EQ(ReduceKeys(samples, {1e-4, 1e-4}), (std::vector<size_t>{0}));
    // A single sample is its own only key.
    EXPECT_EQ(ReduceKeys({{5.0}}, {1e-4}), (std::vector<size_t>{0}));
}

TEST(KeyReduction, CornersOfAPiecewiseStraightPathAreTheKeys)
{
    const std::vector<std::vector<double>> samples = {
        Samples(31, [](double t) { return t < 10 ? t : t < 20 ? 10 - 2 * (t - 10) : -10.0 + 0.5 * (t - 20); })};
    EXPECT_EQ(ReduceKeys(samples, {1e-9}), (std::vector<size_t>{0, 10, 20, 30}));
}

TEST(KeyReduction, CurveStaysWithinTheToleranceWithFewerKeys)
{
    const std::vector<std::vector<double>> samples = {Samples(240, [](double t) { return 5 * std::sin(t / 30); }),
                                                      Samples(240, [](double t) { return 90 * std::cos(t / 50); }),
                                                      Samples(240, [](double t) { return 1e-5 * t * t; })};
    // One tolerance per channel, in the channels' own units: the cosine channel spans ±90, so its
    // 0.1 is as tight as the others.
    const std::vector<double> tolerances = {1e-2, 0.1, 1e-4};
    const std::vector<size_t> keys = ReduceKeys(samples, tolerances);
    ExpectWithin(samples, keys, tolerances);
    // The last sample must be kept so the curve ends where the samples end.
    EXPECT_EQ(keys.back(), 239u);
    // The curves are smooth enough that fewer than half of the 240 samples suffice.
    EXPECT_LT(keys.size(), 120u);
    // Looser tolerances need fewer keys.
    EXPECT_LT(ReduceKeys(samples, {1e-1, 1, 1e-3}).size(), keys.size());
}

TEST(KeyReduction, NoisyChannelKeepsEverySampleItMust)
{
    // A fixed seed makes the noise, and so the keys, the same on every run.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<double> channel;
    for (int i = 0; i < 200; ++i)
        channel.push_back(noise(random));
    // Noise spans 2 against a tolerance of 0.3, so many samples must stay; only the bound is
    // checked, not the count.
    const std::vector<size_t> keys = ReduceKeys({channel}, {0.3});
    ExpectWithin({channel}, keys, {0.3});
}

TEST(KeyReduction, AnglesTurnTheShortWayAcrossTheWrap)
{
    // Heading runs 170, 179, -179, -170 and bank runs -175, 179, 172, 165, both crossing ±180
    // once.
    std::vector<ImportPose> poses = {Pose(170, 0, -175), Pose(179, 0, 179), Pose(-179, 0, 172), Pose(-170, 0, 165)};
    MakeRotationsContinuous(poses);
    EXPECT_FLOAT_EQ(poses[1].heading, 179);
    // -179 is 2 degrees from 179 when read as 181, against 358 the other way.
    EXPECT_FLOAT_EQ(poses[2].heading, 181);
    EXPECT_FLOAT_EQ(poses[3].heading, 190);
    // Bank 179 is 6 degrees from -175 when read as -181, against 354 degrees as given.
    EXPECT_FLOAT_EQ(poses[1].bank, -181);
    // From -181, 172 becomes -188, a 7 degree step.
    EXPECT_FLOAT_EQ(poses[2].bank, -188);
}

TEST(KeyReduction, OtherTripleOfTheSameRotationIsChosenWhenNearer)
{
    // Pitch passing 90 degrees, given as the reader's decomposition gives
    // it: pitch back below 90 with heading and bank turned half round.
    std::vector<ImportPose> poses = {Pose(10, 80, 5), Pose(10, 88, 5), Pose(-170, 86, -175), Pose(-170, 80, -175)};
    std::vector<ImportPose> continuous = poses;
    MakeRotationsContinuous(continuous);
    EXPECT_NEAR(continuous[2].pitch, 94, 1e-4);
    EXPECT_NEAR(continuous[3].pitch, 100, 1e-4);
    EXPECT_NEAR(continuous[2].heading, 10, 1e-4);
    EXPECT_NEAR(continuous[3].bank, 5, 1e-4);
    // The continuous poses must give the same matrices as the originals, within 1e-5 per element,
    // for every pose.
    for (size_t i = 0; i < poses.size(); ++i) {
        const SceneMatrix a = ScenePoseMatrix(poses[i]), b = ScenePoseMatrix(continuous[i]);
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(a.m[e], b.m[e], 1e-5) << "pose " << i << " element " << e;
    }
}

TEST(KeyReduction, DecomposedMatricesGiveTheirPoseBack)
{
    // These include pitch near 90, pitch exactly -90 and a heading beyond 180, where the triple
    // read back need not match the one given, so matrices are compared rather than angles.
    for (const ImportPose &pose : {Pose(30, -45, 120), Pose(-170, 89.99f, 3), Pose(0, -90, 0), Pose(250, 10, -30)}) {
        // Starting at 1 makes the check fail unless DecomposeMatrix writes a small residual.
        double residual = 1;
        const SceneMatrix matrix = ScenePoseMatrix(pose);
        const ImportPose back = DecomposeMatrix(matrix, residual);
        EXPECT_LT(residual, 1e-5);
        const SceneMatrix again = ScenePoseMatrix(back);
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(again.m[e], matrix.m[e], 1e-5) << pose.heading << " element " << e;
    }
}
