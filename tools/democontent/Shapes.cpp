/*
 * Builds shapes into a Mesh. Most shapes go through AddGrid, which samples a position function
 * over a (u, v) grid and adds two triangles per cell. Each triangle is oriented by an outward
 * function through Mesh::AddFacing. Flat-faced shapes use AddQuad or place points directly. KnotAt
 * supplies the centre line and the cross-section axes for the torus knot's tube. Every function
 * appends to the mesh, under surface numbers the caller has already added.
 */
#include "tools/democontent/Shapes.h"

#include "tools/democontent/PixelFont.h"

#include <cmath>

namespace democontent {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;

// A grid of points from position(u, v), u and v from 0 to 1, with two
// triangles per cell facing outward(u, v). A wrapped direction shares its
// first and last line of points, so that normals run smoothly over the seam.
template <typename Position, typename Outward>
void AddGrid(Mesh &mesh, int16_t surface, int columns, int rows, bool wrapU, bool wrapV, Position position,
             Outward outward)
{
    // A wrapped direction gets columns points instead of columns + 1, and index() wraps with a
    // modulo. With 4 wrapped columns, cell 3 joins point column 3 to point column 0.
    const int pointColumns = wrapU ? columns : columns + 1;
    const int pointRows = wrapV ? rows : rows + 1;
    const auto base = static_cast<int32_t>(mesh.points.size());
    for (int r = 0; r < pointRows; ++r)
        for (int c = 0; c < pointColumns; ++c)
            mesh.AddPoint(position(float(c) / float(columns), float(r) / float(rows)));
    auto index = [&](int c, int r) { return base + (r % pointRows) * pointColumns + (c % pointColumns); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Orientation is judged at the cell's centre, not at its corners.
            Vec3 out = outward((float(c) + 0.5f) / float(columns), (float(r) + 0.5f) / float(rows));
            // Both triangles share the diagonal from (c, r) to (c + 1, r + 1).
            mesh.AddFacing(index(c, r), index(c, r + 1), index(c + 1, r + 1), surface, out);
            mesh.AddFacing(index(c, r), index(c + 1, r + 1), index(c + 1, r), surface, out);
        }
}

// The four corners are new points, shared with no neighbour, and the quad is split along the a–c
// diagonal.
void AddQuad(Mesh &mesh, int16_t surface, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward)
{
    int32_t ia = mesh.AddPoint(a), ib = mesh.AddPoint(b), ic = mesh.AddPoint(c), id = mesh.AddPoint(d);
    mesh.AddFacing(ia, ib, ic, surface, outward);
    mesh.AddFacing(ia, ic, id, surface, outward);
}

// v = 0 is the south pole (y = -radius) and v = 1 the north pole. At v = 0 and v = 1 every column
// lands on the same point, so grid rows touching a pole contain degenerate triangles.
Vec3 OnSphere(float u, float v, float radius)
{
    float longitude = kTwoPi * u;
    float latitude = -kPi / 2 + kPi * v;
    return Vec3{std::cos(latitude) * std::cos(longitude), std::sin(latitude), std::cos(latitude) * std::sin(longitude)} *
           radius;
}

struct KnotFrame {
    Vec3 centre, normal, binormal;
};

// The knot's centre line at t (0 to 1) and two unit vectors across it,
// the first pointing away from the core circle the knot winds around.
KnotFrame KnotAt(int p, int q, float radius, float t)
{
    // r runs from 1 to 3, and scaling by radius / 3 keeps the curve between radius / 3 and radius
    // from the y axis. It winds p times around that axis and q times around its core.
    auto curve = [&](float s) {
        float angle = kTwoPi * s;
        float r = std::cos(float(q) * angle) + 2.0f;
        return Vec3{r * std::cos(float(p) * angle), -std::sin(float(q) * angle), r * std::sin(float(p) * angle)} *
               (radius / 3.0f);
    };
    Vec3 centre = curve(t);
    // A central difference with step 1e-4 gives the direction of travel.
    Vec3 tangent = Normalized(curve(t + 1e-4f) - curve(t - 1e-4f));
    float angle = kTwoPi * t * float(p);
    // The core point is on the circle of radius 2 * radius / 3, at the same angle as the centre.
    // Removing the tangent part of centre - core leaves a normal across the tube.
    Vec3 core = Vec3{std::cos(angle), 0, std::sin(angle)} * (2.0f * radius / 3.0f);
    Vec3 away = centre - core;
    Vec3 normal = Normalized(away - tangent * Dot(away, tangent));
    return {centre, normal, Cross(tangent, normal)};
}

} // namespace

// Rings run around the y axis and sides around the tube. Both directions wrap, and the outward
// direction is the unit offset from the tube's centre circle.
void AddTorus(Mesh &mesh, int16_t surface, float major, float minor, int rings, int sides)
{
    auto direction = [](float u, float v) {
        float ring = kTwoPi * u, side = kTwoPi * v;
        return Vec3{std::cos(ring) * std::cos(side), std::sin(side), std::sin(ring) * std::cos(side)};
    };
    auto position = [&](float u, float v) {
        float ring = kTwoPi * u;
        return Vec3{std::cos(ring) * major, 0, std::sin(ring) * major} + direction(u, v) * minor;
    };
    AddGrid(mesh, surface, rings, sides, true, true, position, direction);
}

void AddTorusKnot(Mesh &mesh, int16_t surface, int p, int q, float radius, float tube, int segments, int sides)
{
    auto direction = [&](float u, float v) {
        KnotFrame frame = KnotAt(p, q, radius, u);
        float side = kTwoPi * v;
        return frame.normal * std::cos(side) + frame.binormal * std::sin(side);
    };
    // Each call evaluates KnotAt once here and again inside direction, three curve samples each
    // time.
    auto position = [&](float u, float v) { return KnotAt(p, q, radius, u).centre + direction(u, v) * tube; };
    AddGrid(mesh, surface, segments, sides, true, true, position, direction);
}

// A flat sheet in the XZ plane, centred on the origin and facing +y.
void AddSheet(Mesh &mesh, int16_t surface, int columns, int rows, float width, float depth)
{
    auto position = [&](float u, float v) { return Vec3{(u - 0.5f) * width, 0, (v - 0.5f) * depth}; };
    AddGrid(mesh, surface, columns, rows, false, false, position, [](float, float) { return Vec3{0, 1, 0}; });
}

void AddBall(Mesh &mesh, int16_t surface, int columns, int rows, float radius)
{
    auto position = [&](float u, float v) { return OnSphere(u, v, radius); };
    // The position doubles as the outward direction, because it points radially from the origin.
    AddGrid(mesh, surface, columns, rows, false, false, position, position);
}

// The triangles face the sphere's centre, for viewing from inside. Triangles in grid rows from
// capFromRow upwards are moved to the cap surface. With 8 columns there are 16 triangles per row,
// so capFromRow 6 re-labels every triangle from first + 96 on.
void AddDome(Mesh &mesh, int16_t band, int16_t cap, int columns, int rows, float radius, int capFromRow)
{
    auto position = [&](float u, float v) { return OnSphere(u, v, radius); };
    auto inward = [&](float u, float v) { return OnSphere(u, v, -1.0f); };
    const size_t first = mesh.triangles.size();
    AddGrid(mesh, band, columns, rows, false, false, position, inward);
    // The grid's triangles come row by row, two a cell.
    for (size_t t = first; t < mesh.triangles.size(); ++t)
        if ((t - first) / (2 * static_cast<size_t>(columns)) >= static_cast<size_t>(capFromRow))
            mesh.triangles[t].surface = cap;
}

// A ring in the XY plane, one grid row deep, wrapped around and facing -z.
void AddDisc(Mesh &mesh, int16_t surface, float inner, float outer, int segments)
{
    auto position = [&](float u, float v) {
        float angle = kTwoPi * u, radius = inner + (outer - inner) * v;
        return Vec3{std::cos(angle) * radius, std::sin(angle) * radius, 0};
    };
    AddGrid(mesh, surface, segments, 1, true, false, position, [](float, float) { return Vec3{0, 0, -1}; });
}

// A flat panel in the XY plane, centred on the origin and facing -z.
void AddPanel(Mesh &mesh, int16_t surface, float width, float height, int columns, int rows)
{
    auto position = [&](float u, float v) { return Vec3{(u - 0.5f) * width, (v - 0.5f) * height, 0}; };
    AddGrid(mesh, surface, columns, rows, false, false, position, [](float, float) { return Vec3{0, 0, -1}; });
}

// Each of the eight faces gets its own three points, so no face shares points with its neighbours.
// Each face is oriented by its centroid, which lies outward from the origin.
void AddOctahedron(Mesh &mesh, int16_t surface, float radius, float height)
{
    const Vec3 top{0, height, 0}, bottom{0, -height, 0};
    const Vec3 around[4] = {{radius, 0, 0}, {0, 0, radius}, {-radius, 0, 0}, {0, 0, -radius}};
    for (int i = 0; i < 4; ++i) {
        Vec3 a = around[i], b = around[(i + 1) % 4];
        for (Vec3 tip : {top, bottom}) {
            int32_t ia = mesh.AddPoint(a), ib = mesh.AddPoint(b), it = mesh.AddPoint(tip);
            mesh.AddFacing(ia, ib, it, surface, (a + b + tip) * (1.0f / 3.0f));
        }
    }
}

// Every set font pixel becomes a box. The front face (at z0, facing -z) and the back face (at z1,
// facing +z) use the face surface. A side wall is added only where the neighbouring pixel is
// unset, so walls between adjacent set pixels are never built. The text is centred on the origin
// in x and y.
void AddBlockText(Mesh &mesh, int16_t face, int16_t side, const std::string &text, float cell, float depth)
{
    const float left = -0.5f * float(TextColumns(text)) * cell;
    const float top = 0.5f * float(kGlyphRows) * cell;
    const float z0 = -0.5f * depth, z1 = 0.5f * depth;
    for (size_t i = 0; i < text.size(); ++i) {
        auto set = [&](int column, int row) { return GlyphPixel(text[i], column, row); };
        for (int row = 0; row < kGlyphRows; ++row)
            for (int column = 0; column < kGlyphColumns; ++column) {
                if (!set(column, row))
                    continue;
                // Character i starts kGlyphAdvance cells further right. Row 0 is the top, so y1
                // for row 0 equals top.
                float x0 = left + float(int(i) * kGlyphAdvance + column) * cell, x1 = x0 + cell;
                float y1 = top - float(row) * cell, y0 = y1 - cell;
                AddQuad(mesh, face, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1});
                AddQuad(mesh, face, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
                if (!set(column - 1, row))
                    AddQuad(mesh, side, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0});
                if (!set(column + 1, row))
                    AddQuad(mesh, side, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
                // Row - 1 lies above, so this wall sits at y1 and faces +y.
                if (!set(column, row - 1))
                    AddQuad(mesh, side, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0});
                if (!set(column, row + 1))
                    AddQuad(mesh, side, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
            }
    }
}

} // namespace democontent
