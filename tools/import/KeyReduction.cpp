/*
 * Finds the fewest samples to keep as keys so that straight lines between them reproduce every
 * sample. ReduceKeys returns only sample 0 for constant channels. Otherwise it starts at sample 0
 * and repeatedly asks LongestSegment for the furthest reachable end, until the last sample becomes
 * a key. LinearFitError evaluates that piecewise-linear curve at every sample.
 * MakeRotationsContinuous compares each pose with the already rewritten one before it, so its
 * changes chain forward from the first pose.
 */
#include "tools/import/KeyReduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool Constant(const std::vector<std::vector<double>> &samples, const std::vector<double> &tolerances)
{
    for (size_t c = 0; c < samples.size(); ++c)
        for (double value : samples[c])
            if (std::fabs(value - samples[c][0]) > tolerances[c])
                return false;
    return true;
}

// The furthest sample the segment from start can end at: the admissible
// slopes of every channel narrow with every sample passed; a segment ends
// at j when its own slope lies within them.
size_t LongestSegment(const std::vector<std::vector<double>> &samples, const std::vector<double> &tolerances,
                      size_t start)
{
    const size_t count = samples[0].size();
    const size_t channels = samples.size();
    std::vector<double> low(channels, -std::numeric_limits<double>::infinity());
    std::vector<double> high(channels, std::numeric_limits<double>::infinity());
    // The next sample is always reachable, so the result exceeds start and ReduceKeys advances.
    size_t furthest = start + 1;
    for (size_t j = start + 1; j < count; ++j) {
        const double span = static_cast<double>(j - start);
        bool fits = true;
        for (size_t c = 0; c < channels && fits; ++c) {
            // j is tested before its own tolerance narrows the cone, because an end key takes its
            // sample exactly. For samples 0, 1, 2, 5 with tolerance 0.1, j = 2 fits with the cone
            // at [0.95, 1.05]. At j = 3 the slope 1.67 does not fit, and the cone closes, so 2 is
            // returned.
            const double slope = (samples[c][j] - samples[c][start]) / span;
            fits = slope >= low[c] && slope <= high[c];
        }
        if (fits)
            furthest = j;
        bool open = true;
        for (size_t c = 0; c < channels; ++c) {
            const double base = samples[c][start];
            low[c] = std::max(low[c], (samples[c][j] - tolerances[c] - base) / span);
            high[c] = std::min(high[c], (samples[c][j] + tolerances[c] - base) / span);
            if (low[c] > high[c])
                open = false;
        }
        if (!open)
            break;
    }
    return furthest;
}

double Nearest(double angle, double previous)
{
    // For angle 350 and previous 10, round(-0.944) is -1, giving -10.
    return angle + 360.0 * std::round((previous - angle) / 360.0);
}

} // namespace

std::vector<size_t> ReduceKeys(const std::vector<std::vector<double>> &samples, const std::vector<double> &tolerances)
{
    if (samples.empty() || samples[0].empty())
        return {};
    const size_t count = samples[0].size();
    if (count == 1 || Constant(samples, tolerances))
        return {0};
    std::vector<size_t> keys{0};
    size_t start = 0;
    // Ends once sample count - 1 is a key, since LongestSegment never passes it.
    while (start < count - 1) {
        start = LongestSegment(samples, tolerances, start);
        keys.push_back(start);
    }
    return keys;
}

double LinearFitError(const std::vector<double> &samples, const std::vector<size_t> &keys)
{
    double worst = 0.0;
    if (keys.empty())
        return worst;
    for (size_t i = 0; i < samples.size(); ++i) {
        double value;
        // Outside the first and last keys, the curve holds the end value.
        if (keys.size() == 1 || i <= keys.front()) {
            value = samples[keys.front()];
        } else if (i >= keys.back()) {
            value = samples[keys.back()];
        } else {
            size_t k = 0;
            while (keys[k + 1] < i)
                ++k;
            const double t = static_cast<double>(i - keys[k]) / static_cast<double>(keys[k + 1] - keys[k]);
            value = samples[keys[k]] + t * (samples[keys[k + 1]] - samples[keys[k]]);
        }
        worst = std::max(worst, std::fabs(value - samples[i]));
    }
    return worst;
}

void MakeRotationsContinuous(std::vector<ImportPose> &poses)
{
    for (size_t i = 1; i < poses.size(); ++i) {
        const ImportPose &before = poses[i - 1];
        ImportPose &pose = poses[i];
        const double candidates[2][3] = {
            {pose.heading, pose.pitch, pose.bank},
            {pose.heading + 180.0, 180.0 - pose.pitch, pose.bank + 180.0},
        };
        const double previous[3] = {before.heading, before.pitch, before.bank};
        double best[3] = {};
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const auto &candidate : candidates) {
            double angles[3];
            double distance = 0.0;
            for (int a = 0; a < 3; ++a) {
                angles[a] = Nearest(candidate[a], previous[a]);
                distance += std::fabs(angles[a] - previous[a]);
            }
            // The given triple wins a tie.
            if (distance < bestDistance - 1e-9) {
                bestDistance = distance;
                std::copy(angles, angles + 3, best);
            }
        }
        pose.heading = static_cast<float>(best[0]);
        pose.pitch = static_cast<float>(best[1]);
        pose.bank = static_cast<float>(best[2]);
    }
}
