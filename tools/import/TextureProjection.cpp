#include "tools/import/TextureProjection.h"

#include "scene/TextureMapping.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// The engine's constants (scene/TextureMapping.cpp); its own Heading,
// HeadingPitch and Frac measure the angles, so that a fit reproduces the
// engine's mapping exactly.
constexpr float kInverseTwoPi = 0.15915494f;
constexpr float kInversePi = 0.31830987f;

// At most this many points steer the search for a centre; the result is
// measured over all of them.
constexpr size_t kSearchPoints = 600;
// A fit this close (root mean square) is exact but for rounding: the
// search stops there.
constexpr double kExactFit = 1e-4;

float Over(float value, float size)
{
    return size == 0.0f ? 0.0f : value / size;
}

float &Component(Point3 &point, int index)
{
    return index == 0 ? point.x : index == 1 ? point.y : point.z;
}

double Component(const ImportVec3 &point, int index)
{
    return index == 0 ? point.x : index == 1 ? point.y : point.z;
}

double Reduced(double difference)
{
    return difference - std::round(difference);
}

struct Box {
    double low[3], high[3];
    double Center(int i) const { return 0.5 * (low[i] + high[i]); }
    double Extent(int i) const { return high[i] - low[i]; }
};

Box Bounds(const std::vector<ImportVec3> &points)
{
    Box box;
    for (int i = 0; i < 3; ++i) {
        box.low[i] = std::numeric_limits<double>::infinity();
        box.high[i] = -std::numeric_limits<double>::infinity();
    }
    for (const ImportVec3 &p : points)
        for (int i = 0; i < 3; ++i) {
            box.low[i] = std::min(box.low[i], Component(p, i));
            box.high[i] = std::max(box.high[i], Component(p, i));
        }
    if (points.empty())
        for (int i = 0; i < 3; ++i)
            box.low[i] = box.high[i] = 0.0;
    return box;
}

// Sum of squared (reduced) differences over the points.
double SquaredError(const ProjectionFit &fit, const std::vector<ImportVec3> &points, const std::vector<ImportVec2> &uvs)
{
    double sum = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const ImportVec2 made = ProjectPoint(fit, points[i]);
        const double du = Reduced(static_cast<double>(made.u) - uvs[i].u);
        const double dv = Reduced(static_cast<double>(made.v) - uvs[i].v);
        sum += du * du + dv * dv;
    }
    return sum;
}

// Least squares y = slope x + offset.
struct Line {
    double slope, offset;
};

Line Regress(const std::vector<ImportVec3> &points, int component, const std::vector<double> &values)
{
    const size_t n = points.size();
    double meanX = 0.0, meanY = 0.0;
    for (size_t i = 0; i < n; ++i) {
        meanX += Component(points[i], component);
        meanY += values[i];
    }
    meanX /= static_cast<double>(n);
    meanY /= static_cast<double>(n);
    double sxx = 0.0, sxy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = Component(points[i], component) - meanX;
        sxx += dx * dx;
        sxy += dx * (values[i] - meanY);
    }
    const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
    return {slope, meanY - slope * meanX};
}

// A slope this close to 0 is taken as a very large texture size.
double SafeSlope(double slope)
{
    constexpr double kSmallest = 1e-9;
    if (std::fabs(slope) >= kSmallest)
        return slope;
    return slope < 0.0 ? -kSmallest : kSmallest;
}

// The coordinate u = (p - c) / s + 0.5 fitted: its size and centre.
void FitIncreasing(ProjectionFit &fit, int component, const Line &line)
{
    const double size = 1.0 / SafeSlope(line.slope);
    Component(fit.size, component) = static_cast<float>(size);
    Component(fit.center, component) = static_cast<float>((0.5 - line.offset) * size);
}

// The coordinate v = 0.5 - (p - c) / s fitted.
void FitDecreasing(ProjectionFit &fit, int component, const Line &line)
{
    const double size = -1.0 / SafeSlope(line.slope);
    Component(fit.size, component) = static_cast<float>(size);
    Component(fit.center, component) = static_cast<float>((line.offset - 0.5) * size);
}

std::vector<double> Us(const std::vector<ImportVec2> &uvs)
{
    std::vector<double> values;
    for (const ImportVec2 &uv : uvs)
        values.push_back(uv.u);
    return values;
}

std::vector<double> Vs(const std::vector<ImportVec2> &uvs)
{
    std::vector<double> values;
    for (const ImportVec2 &uv : uvs)
        values.push_back(uv.v);
    return values;
}

int AxisIndex(MapAxis axis)
{
    return axis == MapAxis::X ? 0 : axis == MapAxis::Y ? 1 : 2;
}

// Nelder-Mead minimisation from start with the given first steps.
std::vector<double> Minimize(const std::function<double(const std::vector<double> &)> &cost, std::vector<double> start,
                             const std::vector<double> &steps, int iterations)
{
    const size_t n = start.size();
    std::vector<std::vector<double>> simplex{start};
    for (size_t i = 0; i < n; ++i) {
        std::vector<double> vertex = start;
        vertex[i] += steps[i];
        simplex.push_back(vertex);
    }
    std::vector<double> costs;
    for (const auto &vertex : simplex)
        costs.push_back(cost(vertex));
    for (int iteration = 0; iteration < iterations; ++iteration) {
        std::vector<size_t> order(n + 1);
        for (size_t i = 0; i <= n; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return costs[a] < costs[b]; });
        const size_t best = order[0], worst = order[n], second = order[n - 1];
        std::vector<double> centroid(n, 0.0);
        for (size_t i = 0; i < n; ++i)
            for (size_t d = 0; d < n; ++d)
                centroid[d] += simplex[order[i]][d] / static_cast<double>(n);
        auto along = [&](double factor) {
            std::vector<double> point(n);
            for (size_t d = 0; d < n; ++d)
                point[d] = centroid[d] + factor * (simplex[worst][d] - centroid[d]);
            return point;
        };
        const std::vector<double> reflected = along(-1.0);
        const double reflectedCost = cost(reflected);
        if (reflectedCost < costs[best]) {
            const std::vector<double> expanded = along(-2.0);
            const double expandedCost = cost(expanded);
            if (expandedCost < reflectedCost) {
                simplex[worst] = expanded;
                costs[worst] = expandedCost;
            } else {
                simplex[worst] = reflected;
                costs[worst] = reflectedCost;
            }
            continue;
        }
        if (reflectedCost < costs[second]) {
            simplex[worst] = reflected;
            costs[worst] = reflectedCost;
            continue;
        }
        const std::vector<double> contracted = along(0.5);
        const double contractedCost = cost(contracted);
        if (contractedCost < costs[worst]) {
            simplex[worst] = contracted;
            costs[worst] = contractedCost;
            continue;
        }
        for (size_t i = 0; i <= n; ++i) {
            if (i == best)
                continue;
            for (size_t d = 0; d < n; ++d)
                simplex[i][d] = simplex[best][d] + 0.5 * (simplex[i][d] - simplex[best][d]);
            costs[i] = cost(simplex[i]);
        }
    }
    size_t best = 0;
    for (size_t i = 1; i <= n; ++i)
        if (costs[i] < costs[best])
            best = i;
    return simplex[best];
}

ProjectionFit FitPlanar(MapAxis axis, const std::vector<ImportVec3> &points, const std::vector<ImportVec2> &uvs,
                        const Box &box)
{
    ProjectionFit fit;
    fit.kind = MapKind::Planar;
    fit.axis = axis;
    fit.center = {static_cast<float>(box.Center(0)), static_cast<float>(box.Center(1)),
                  static_cast<float>(box.Center(2))};
    // Which coordinate each of u and v follows (scene/TextureMapping.cpp).
    const int uComponent = axis == MapAxis::X ? 2 : 0;
    const int vComponent = axis == MapAxis::Y ? 2 : 1;
    FitIncreasing(fit, uComponent, Regress(points, uComponent, Us(uvs)));
    FitDecreasing(fit, vComponent, Regress(points, vComponent, Vs(uvs)));
    return fit;
}

// Every other point up to kSearchPoints of them.
void Subsample(const std::vector<ImportVec3> &points, const std::vector<ImportVec2> &uvs,
               std::vector<ImportVec3> &somePoints, std::vector<ImportVec2> &someUvs)
{
    const size_t stride = std::max<size_t>(1, points.size() / kSearchPoints);
    for (size_t i = 0; i < points.size(); i += stride) {
        somePoints.push_back(points[i]);
        someUvs.push_back(uvs[i]);
    }
}

// Cylindrical and spherical maps: the centre searched (two coordinates
// across the axis for a cylinder, three for a sphere) for each repeat count
// around the axis, the cylinder's height fitted along the axis.
ProjectionFit FitRound(MapKind kind, MapAxis axis, const std::vector<ImportVec3> &points,
                       const std::vector<ImportVec2> &uvs, const Box &box)
{
    std::vector<ImportVec3> somePoints;
    std::vector<ImportVec2> someUvs;
    Subsample(points, uvs, somePoints, someUvs);
    const int along = AxisIndex(axis);
    std::vector<int> searched;
    for (int i = 0; i < 3; ++i)
        if (kind == MapKind::Spherical || i != along)
            searched.push_back(i);
    double largest = 0.0;
    for (int i = 0; i < 3; ++i)
        largest = std::max(largest, box.Extent(i));
    if (largest == 0.0)
        largest = 1.0;

    ProjectionFit base;
    base.kind = kind;
    base.axis = axis;
    base.center = {static_cast<float>(box.Center(0)), static_cast<float>(box.Center(1)),
                   static_cast<float>(box.Center(2))};
    if (kind == MapKind::Cylindrical)
        FitDecreasing(base, along, Regress(points, along, Vs(uvs)));

    ProjectionFit best;
    double bestCost = std::numeric_limits<double>::infinity();
    const int repeats = kind == MapKind::Cylindrical ? 4 : 2;
    for (int repeat = 1; repeat <= repeats; ++repeat) {
        ProjectionFit fit = base;
        fit.wrapWidth = static_cast<float>(repeat);
        auto placed = [&](const std::vector<double> &center) {
            ProjectionFit moved = fit;
            for (size_t i = 0; i < searched.size(); ++i)
                Component(moved.center, searched[i]) = static_cast<float>(center[i]);
            return moved;
        };
        std::vector<double> start, steps;
        for (int i : searched) {
            start.push_back(box.Center(i));
            steps.push_back(0.1 * std::max(box.Extent(i), 1e-3 * largest));
        }
        auto cost = [&](const std::vector<double> &center) { return SquaredError(placed(center), somePoints, someUvs); };
        std::vector<double> center = Minimize(cost, start, steps, 120);
        // A second start from where the first ended, with fresh steps,
        // leaves a collapsed simplex behind.
        center = Minimize(cost, center, steps, 80);
        const double found = cost(center);
        if (found < bestCost) {
            bestCost = found;
            best = placed(center);
        }
        if (std::sqrt(bestCost / static_cast<double>(somePoints.size())) < kExactFit)
            break;
    }
    return best;
}

} // namespace

ImportVec2 ProjectPoint(const ProjectionFit &fit, const ImportVec3 &point)
{
    const float x = point.x - fit.center.x;
    const float y = point.y - fit.center.y;
    const float z = point.z - fit.center.z;
    const Point3 &size = fit.size;
    switch (fit.kind) {
    case MapKind::Planar:
        switch (fit.axis) {
        case MapAxis::X:
            return {Over(z, size.z) + 0.5f, 0.5f - Over(y, size.y)};
        case MapAxis::Y:
            return {Over(x, size.x) + 0.5f, 0.5f - Over(z, size.z)};
        default:
            return {Over(x, size.x) + 0.5f, 0.5f - Over(y, size.y)};
        }
    case MapKind::Cylindrical: {
        float heading, t;
        switch (fit.axis) {
        case MapAxis::X:
            heading = Heading(z, -y);
            t = 0.5f - Over(x, size.x);
            break;
        case MapAxis::Y:
            heading = Heading(-x, z);
            t = 0.5f - Over(y, size.y);
            break;
        default:
            heading = Heading(-x, -y);
            t = 0.5f - Over(z, size.z);
            break;
        }
        float u = 1.0f - heading * kInverseTwoPi;
        if (fit.wrapWidth != 1.0f)
            u = Frac(u) * fit.wrapWidth;
        return {u, t};
    }
    case MapKind::Spherical:
    default: {
        HeadingAndPitch angles;
        switch (fit.axis) {
        case MapAxis::X:
            angles = HeadingPitch(z, x, -y);
            break;
        case MapAxis::Y:
            angles = HeadingPitch(-x, y, z);
            break;
        default:
            angles = HeadingPitch(-x, z, -y);
            break;
        }
        float u = 1.0f - angles.heading * kInverseTwoPi;
        float v = 0.5f - angles.pitch * kInversePi;
        if (fit.wrapWidth != 1.0f)
            u = Frac(u) * fit.wrapWidth;
        if (fit.wrapHeight != 1.0f)
            v = Frac(v) * fit.wrapHeight;
        return {Frac(u), Frac(v)};
    }
    }
}

void MeasureProjection(ProjectionFit &fit, const std::vector<ImportVec3> &points, const std::vector<ImportVec2> &uvs)
{
    double sum = 0.0, worst = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const ImportVec2 made = ProjectPoint(fit, points[i]);
        const double du = Reduced(static_cast<double>(made.u) - uvs[i].u);
        const double dv = Reduced(static_cast<double>(made.v) - uvs[i].v);
        const double squared = du * du + dv * dv;
        sum += squared;
        worst = std::max(worst, std::sqrt(squared));
    }
    fit.rmsError = points.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(points.size()));
    fit.maxError = worst;
}

ProjectionFit FitProjection(MapKind kind, MapAxis axis, const std::vector<ImportVec3> &points,
                            const std::vector<ImportVec2> &uvs)
{
    const Box box = Bounds(points);
    ProjectionFit fit;
    if (points.empty() || uvs.size() != points.size()) {
        fit.kind = kind;
        fit.axis = axis;
        return fit;
    }
    fit = kind == MapKind::Planar ? FitPlanar(axis, points, uvs, box) : FitRound(kind, axis, points, uvs, box);
    MeasureProjection(fit, points, uvs);
    return fit;
}

ProjectionFit FitProjection(const std::vector<ImportVec3> &points, const std::vector<ImportVec2> &uvs)
{
    ProjectionFit best;
    if (points.empty() || uvs.size() != points.size())
        return best;
    bool first = true;
    for (MapKind kind : {MapKind::Planar, MapKind::Cylindrical, MapKind::Spherical}) {
        for (MapAxis axis : {MapAxis::Z, MapAxis::Y, MapAxis::X}) {
            ProjectionFit fit = FitProjection(kind, axis, points, uvs);
            // The simpler projection (tried first) keeps its place unless
            // another is clearly closer.
            if (first || fit.rmsError < best.rmsError - 1e-6) {
                best = fit;
                first = false;
            }
            if (best.rmsError < kExactFit)
                return best;
        }
    }
    return best;
}

ProjectionFit BoundingBoxProjection(const std::vector<ImportVec3> &points)
{
    const Box box = Bounds(points);
    ProjectionFit fit;
    fit.kind = MapKind::Planar;
    int thinnest = 2;
    for (int i = 0; i < 3; ++i)
        if (box.Extent(i) < box.Extent(thinnest))
            thinnest = i;
    fit.axis = thinnest == 0 ? MapAxis::X : thinnest == 1 ? MapAxis::Y : MapAxis::Z;
    for (int i = 0; i < 3; ++i) {
        Component(fit.center, i) = static_cast<float>(box.Center(i));
        Component(fit.size, i) = box.Extent(i) > 0.0 ? static_cast<float>(box.Extent(i)) : 1.0f;
    }
    return fit;
}

const char *MapKindName(MapKind kind)
{
    switch (kind) {
    case MapKind::Cylindrical:
        return "cylindrical";
    case MapKind::Spherical:
        return "spherical";
    default:
        return "planar";
    }
}

const char *MapAxisName(MapAxis axis)
{
    return axis == MapAxis::X ? "x" : axis == MapAxis::Y ? "y" : "z";
}
