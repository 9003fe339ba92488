#include "tools/obj2lwob/Triangulate.h"

#include <cmath>

namespace {

struct Point2 {
    double x, y;
};

// Twice the signed area of the triangle a, b, c: positive when it turns
// counter-clockwise.
double Turn(const Point2 &a, const Point2 &b, const Point2 &c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The corners seen along the polygon's normal (Newell's method), dropping
// the axis the normal leans on most, and mirrored when needed so that the
// polygon turns counter-clockwise.
std::vector<Point2> Project(const std::vector<Point3> &corners)
{
    double nx = 0, ny = 0, nz = 0;
    const size_t count = corners.size();
    for (size_t i = 0; i < count; ++i) {
        const Point3 &a = corners[i];
        const Point3 &b = corners[(i + 1) % count];
        nx += (static_cast<double>(a.y) - b.y) * (static_cast<double>(a.z) + b.z);
        ny += (static_cast<double>(a.z) - b.z) * (static_cast<double>(a.x) + b.x);
        nz += (static_cast<double>(a.x) - b.x) * (static_cast<double>(a.y) + b.y);
    }
    std::vector<Point2> points;
    points.reserve(count);
    for (const Point3 &p : corners) {
        if (std::fabs(nx) >= std::fabs(ny) && std::fabs(nx) >= std::fabs(nz))
            points.push_back({p.y, nx >= 0 ? p.z : -static_cast<double>(p.z)});
        else if (std::fabs(ny) >= std::fabs(nz))
            points.push_back({p.z, ny >= 0 ? p.x : -static_cast<double>(p.x)});
        else
            points.push_back({p.x, nz >= 0 ? p.y : -static_cast<double>(p.y)});
    }
    return points;
}

bool IsConvex(const std::vector<Point2> &points)
{
    const size_t count = points.size();
    for (size_t i = 0; i < count; ++i)
        if (Turn(points[(i + count - 1) % count], points[i], points[(i + 1) % count]) < 0)
            return false;
    return true;
}

std::vector<CornerTriangle> Fan(int count)
{
    std::vector<CornerTriangle> triangles;
    for (int i = 1; i + 1 < count; ++i)
        triangles.push_back({0, i, i + 1});
    return triangles;
}

bool SamePoint(const Point2 &a, const Point2 &b)
{
    return a.x == b.x && a.y == b.y;
}

// Inside the counter-clockwise triangle a, b, c or on its edges.
bool InTriangle(const Point2 &p, const Point2 &a, const Point2 &b, const Point2 &c)
{
    return Turn(a, b, p) >= 0 && Turn(b, c, p) >= 0 && Turn(c, a, p) >= 0;
}

// The corner at position i of the remaining ones is an ear when it turns
// counter-clockwise and no other remaining corner lies in its triangle.
bool IsEar(const std::vector<Point2> &points, const std::vector<int> &remaining, size_t i)
{
    const size_t count = remaining.size();
    const Point2 &a = points[remaining[(i + count - 1) % count]];
    const Point2 &b = points[remaining[i]];
    const Point2 &c = points[remaining[(i + 1) % count]];
    if (Turn(a, b, c) <= 0)
        return false;
    for (int other : remaining) {
        const Point2 &p = points[other];
        if (SamePoint(p, a) || SamePoint(p, b) || SamePoint(p, c))
            continue;
        if (InTriangle(p, a, b, c))
            return false;
    }
    return true;
}

std::vector<CornerTriangle> ClipEars(const std::vector<Point2> &points)
{
    std::vector<int> remaining;
    for (int i = 0; i < static_cast<int>(points.size()); ++i)
        remaining.push_back(i);
    std::vector<CornerTriangle> triangles;
    // The search for the next ear goes on from the last one, where cutting it
    // made the next candidates, so that a polygon of many corners is not
    // searched from its start every time.
    size_t start = 0;
    while (remaining.size() > 3) {
        const size_t count = remaining.size();
        size_t tried = 0;
        size_t ear = start % count;
        while (tried < count && !IsEar(points, remaining, ear)) {
            ear = (ear + 1) % count;
            ++tried;
        }
        // A polygon that crosses itself may have no ear left: cut any corner
        // so that the work always ends.
        if (tried == count)
            ear = start % count;
        triangles.push_back({remaining[(ear + count - 1) % count], remaining[ear], remaining[(ear + 1) % count]});
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(ear));
        start = ear == 0 ? 0 : ear - 1;
    }
    triangles.push_back({remaining[0], remaining[1], remaining[2]});
    return triangles;
}

} // namespace

std::vector<CornerTriangle> Triangulate(const std::vector<Point3> &corners)
{
    const std::vector<Point2> points = Project(corners);
    if (IsConvex(points))
        return Fan(static_cast<int>(corners.size()));
    return ClipEars(points);
}
