#include "tools/import/TextureProjection.h"

#include "scene/TextureMapping.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// At most this many points steer the search for a centre; the result is
// measured over all of them.
constexpr size_t kSearchPoints = 600;
// A fit this close (root mean square) is exact but for rounding: the
// search stops there.
constexpr double kExactFit = 1e-4;
// How far a fit may reach, in the surface's largest extents: its centre from
// the middle of the surface's bounding box, and each size it divides by.
// Coordinates that follow no position along an axis (a cube with the whole
// image on every face) make a least-squares size or a searched centre run
// off towards infinity, where every point gets the same coordinate and the
// texture one smeared colour.
constexpr double kReach = 100.0;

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
    // The largest extent, or 1 for a surface that is a single point.
    double Span() const
    {
        const double largest = std::max({Extent(0), Extent(1), Extent(2)});
        return largest > 0.0 ? largest : 1.0;
    }
    // An extent as a texture size: 1 where the surface is flat.
    double SizeAlong(int i) const { return Extent(i) > 0.0 ? Extent(i) : 1.0; }
};

bool CenterWithinReach(const Point3 &center, const Box &box)
{
    const Point3 &c = center;
    const double reach = kReach * box.Span();
    return std::fabs(c.x - box.Center(0)) <= reach && std::fabs(c.y - box.Center(1)) <= reach &&
           std::fabs(c.z - box.Center(2)) <= reach;
}

bool SizeWithinReach(float size, const Box &box)
{
    return std::fabs(size) <= kReach * box.Span();
}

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

Point3 BoxCenter(const Box &box)
{
    return {static_cast<float>(box.Center(0)), static_cast<float>(box.Center(1)), static_cast<float>(box.Center(2))};
}

// A planar map along the axis laying the image once over the bounding box.
ProjectionFit PlanarOverBox(MapAxis axis, const Box &box)
{
    ProjectionFit fit;
    fit.kind = MapKind::Planar;
    fit.axis = axis;
    fit.center = BoxCenter(box);
    for (int i = 0; i < 3; ++i)
        Component(fit.size, i) = static_cast<float>(box.SizeAlong(i));
    return fit;
}

// The least-squares planar map along the axis, or the one over the bounding
// box where that comes closer or where the least-squares one reaches too far.
// Least squares knows nothing of the texture's repeats: coordinates that
// run 0 to 1 on opposite sides of a box cancel out, while the box's own map
// meets them at every corner.
ProjectionFit FitPlanar(MapAxis axis, const std::vector<ImportVec3> &points, const std::vector<ImportVec2> &uvs,
                        const Box &box)
{
    ProjectionFit overBox = PlanarOverBox(axis, box);
    MeasureProjection(overBox, points, uvs);
    ProjectionFit fit = overBox;
    // Which coordinate each of u and v follows (scene/TextureMapping.cpp).
    const int uComponent = axis == MapAxis::X ? 2 : 0;
    const int vComponent = axis == MapAxis::Y ? 2 : 1;
    FitIncreasing(fit, uComponent, Regress(points, uComponent, Us(uvs)));
    FitDecreasing(fit, vComponent, Regress(points, vComponent, Vs(uvs)));
    if (!SizeWithinReach(Component(fit.size, uComponent), box) ||
        !SizeWithinReach(Component(fit.size, vComponent), box) || !CenterWithinReach(fit.center, box))
        return overBox;
    MeasureProjection(fit, points, uvs);
    return overBox.rmsError < fit.rmsError - 1e-6 ? overBox : fit;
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

// A cylinder's height along its axis: least squares, or the bounding box's
// extent where the coordinates do not follow the axis (the least-squares
// height would reach too far).
void FitHeight(ProjectionFit &fit, int along, const std::vector<ImportVec3> &points, const std::vector<ImportVec2> &uvs,
               const Box &box)
{
    FitDecreasing(fit, along, Regress(points, along, Vs(uvs)));
    if (SizeWithinReach(Component(fit.size, along), box) && CenterWithinReach(fit.center, box))
        return;
    Component(fit.size, along) = static_cast<float>(box.SizeAlong(along));
    Component(fit.center, along) = static_cast<float>(box.Center(along));
}

// Cylindrical and spherical maps, measured: the centre searched (two coordinates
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
    ProjectionFit base;
    base.kind = kind;
    base.axis = axis;
    base.center = BoxCenter(box);
    if (kind == MapKind::Cylindrical)
        FitHeight(base, along, points, uvs, box);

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
            steps.push_back(0.1 * std::max(box.Extent(i), 1e-3 * box.Span()));
        }
        // A centre far off makes every heading alike: the search stays within reach.
        auto cost = [&](const std::vector<double> &center) {
            const ProjectionFit moved = placed(center);
            if (!CenterWithinReach(moved.center, box))
                return std::numeric_limits<double>::infinity();
            return SquaredError(moved, somePoints, someUvs);
        };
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
    MeasureProjection(best, points, uvs);
    return best;
}

} // namespace

TextureMap EngineTextureMap(const ProjectionFit &fit)
{
    TextureMap map;
    map.kind = fit.kind == MapKind::Planar        ? kPlanarMap
               : fit.kind == MapKind::Cylindrical ? kCylindricalMap
                                                  : kSphericalMap;
    map.mapFlags = fit.axis == MapAxis::X ? 1 : fit.axis == MapAxis::Y ? 2 : 4;
    map.size = {fit.size.x, fit.size.y, fit.size.z};
    map.center = {fit.center.x, fit.center.y, fit.center.z};
    map.wrapWidth = fit.wrapWidth;
    map.wrapHeight = fit.wrapHeight;
    return map;
}

ImportVec2 ProjectPoint(const ProjectionFit &fit, const ImportVec3 &point)
{
    TextureCoordinates coordinates{};
    MapPoint(EngineTextureMap(fit), {point.x, point.y, point.z}, MapStage::First, coordinates);
    return {coordinates.u, coordinates.v};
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
    return kind == MapKind::Planar ? FitPlanar(axis, points, uvs, box) : FitRound(kind, axis, points, uvs, box);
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
    int thinnest = 2;
    for (int i = 0; i < 3; ++i)
        if (box.Extent(i) < box.Extent(thinnest))
            thinnest = i;
    return PlanarOverBox(thinnest == 0 ? MapAxis::X : thinnest == 1 ? MapAxis::Y : MapAxis::Z, box);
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
