// The OBJ to LWOB converter: OBJ and MTL files written here are read through
// assimp, converted, and the result is loaded with the engine's object loader.
#include "scene/ObjectFile.h"
#include "scene/ObjectLoader.h"
#include "scene/TextureMapping.h"
#include "support/ProgramRun.h"
#include "support/SceneFixtures.h"
#include "support/TempDir.h"
#include "tools/obj2lwob/Converter.h"
#include "tools/obj2lwob/ShortName.h"
#include "tools/obj2lwob/Triangulate.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

// A cube from -1 to 1: the +z and -z faces (counter-clockwise seen from
// outside, as OBJ has it) are "Wood", the four sides "Red". Corners mix the
// index forms.
const char *kCubeObj = R"(# cube
mtllib cube.mtl
o Cube
v -1 -1  1
v  1 -1  1
v  1  1  1
v -1  1  1
v -1 -1 -1
v  1 -1 -1
v  1  1 -1
v -1  1 -1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
s off
usemtl Wood
f 1/1/1 2/2/1 3/3/1 4/4/1
f 6/1 5/2 8/3 7/4
usemtl Red
f 2//1 6//1 7//1 3//1
f 5 1 4 8
f 4 3 7 8
f -4 -3 -7 -8
)";

// Wood's texture line carries an option and a folder before the image, while the engine is
// expected to see only "wood.jpg". Red has no texture.
const char *kCubeMtl = R"(newmtl Wood
Kd 0.8 0.8 0.8
map_Kd -s 1 1 1 textures/wood.jpg

newmtl Red
Ka 0 0 0
Kd 1 0 0
)";

// Writes OBJ and MTL text into a temporary folder, converts it, and optionally loads the result
// through the engine's object loader.
class Obj2Lwob : public testing::Test {
protected:
    std::string Write(const std::string &name, const std::string &text)
    {
        // Returns the full path, so the result can be passed straight to ConvertObj.
        WriteFile(work_.file(name), text);
        return work_.file(name);
    }

    Conversion Convert(const std::string &obj, const std::string &mtl = "", const ConvertOptions &options = {})
    {
        // The material file is always named model.mtl and the OBJ file model.obj, which is why
        // expected messages begin with "model.obj:".
        if (!mtl.empty())
            Write("model.mtl", mtl);
        return ConvertObj(Write("model.obj", obj), options);
    }

    // The conversion's file, loaded by the engine.
    void Load(const Conversion &conversion, ObjectNode &node)
    {
        // The converted object is installed as object.lwo for this call only. An ASSERT failure
        // here returns only from Load, so the calling test carries on with whatever the node
        // holds.
        SceneData data(DataAccess::PlainFiles, {{"object.lwo", WriteLwob(conversion.object)}});
        ASSERT_EQ(LoadObjectFile(node, "object.lwo"), kObjectLoaded);
    }

    std::string ErrorOf(const std::string &obj, const std::string &mtl = "")
    {
        try {
            // A successful conversion returns "no error", which none of the expected messages
            // contain.
            Convert(obj, mtl);
        } catch (const ConversionError &error) {
            return error.what();
        }
        return "no error";
    }

    const Surface *FindSurface(const ObjectNode &node, const std::string &name)
    {
        // Looks for an exact name in the loaded node and gives null when no surface has it.
        for (int i = 0; i < node.surfaceCount; ++i)
            if (node.surfaces[i].name == name)
                return &node.surfaces[i];
        return nullptr;
    }

    TempDir work_;
};

float Dot(const Vector3 &a, const Vector3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 Centroid(const MeshPolygon &polygon)
{
    // For the cube's faces, each triangle's centroid points outward, which the normal check below
    // relies on.
    const Vector3 &a = polygon.pointA->position, &b = polygon.pointB->position, &c = polygon.pointC->position;
    return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
}

// A strip of triangles (i, i+1, i+2) over count points on one material.
std::string Strip(int first, int count, const std::string &material)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "v " + std::to_string(i) + " " + std::to_string(i % 2) + " 0\n";
    text += "usemtl " + material + "\n";
    // Points lie on x = 0 to count - 1 with y alternating 0 and 1. Faces count from first + 1,
    // because OBJ indices start at 1 and run across all earlier strips. count points give count -
    // 2 triangles; for example, Strip(8192, 8192, "B") makes faces from 8193 up to 16384.
    for (int i = 0; i + 2 < count; ++i)
        text += "f " + std::to_string(first + i + 1) + " " + std::to_string(first + i + 2) + " " +
                std::to_string(first + i + 3) + "\n";
    return text;
}

} // namespace

TEST_F(Obj2Lwob, CubeWithTwoMaterialsLoadsInTheEngine)
{
    Write("cube.mtl", kCubeMtl);
    // The cube's material file is named cube.mtl, so it is written by hand rather than through
    // Convert.
    const Conversion conversion = ConvertObj(Write("cube.obj", kCubeObj), {});
    EXPECT_TRUE(conversion.warnings.empty());
    ObjectNode node;
    Load(conversion, node);

    // The six quads make two triangles each.
    EXPECT_EQ(node.polygonCount, 12);
    // Each surface has points of its own: 8 for the two Wood faces, 8 for Red.
    EXPECT_EQ(node.vertexCount, 16);
    ASSERT_EQ(node.surfaceCount, 2);
    const Surface *wood = FindSurface(node, "Wood");
    const Surface *red = FindSurface(node, "Red");
    ASSERT_TRUE(wood != nullptr && red != nullptr);
    // Wood's two faces give 4 triangles and 12 indices, and Red's four faces give 8 triangles and
    // 24 indices.
    EXPECT_EQ(wood->indexCount, 3 * 4);
    EXPECT_EQ(red->indexCount, 3 * 8);
    EXPECT_FLOAT_EQ(red->color[0], 1.0f);
    EXPECT_FLOAT_EQ(red->color[1], 0.0f);
    EXPECT_NEAR(wood->color[0], 0.8f, 0.002f);
    EXPECT_EQ(red->imageName, "");
    // The option and the folder in map_Kd are dropped and only the image's own name is kept.
    EXPECT_EQ(wood->imageName, "wood.jpg");
    EXPECT_EQ(wood->map.kind, kPlanarMap);
    EXPECT_EQ(wood->map.mapFlags, 4); // z axis
    // The map's size is the extent of the Wood points, from -1 to 1 along x and z, so 2 each,
    // centred on y 0.
    EXPECT_FLOAT_EQ(wood->map.size.x, 2.0f);
    EXPECT_FLOAT_EQ(wood->map.size.z, 2.0f);
    EXPECT_FLOAT_EQ(wood->map.center.y, 0.0f);
    // "s off" and the shared single normal leave the surface flat.
    EXPECT_EQ(wood->smooth, 0);

    // Every triangle faces out of the cube, as its face did in the OBJ file.
    for (int i = 0; i < node.polygonCount; ++i)
        EXPECT_GT(Dot(node.polygons[i].normal, Centroid(node.polygons[i])), 0.5f) << "triangle " << i;
}

TEST_F(Obj2Lwob, ZChangesSignAndTrianglesFaceTheWayTheirFacesDid)
{
    // Counter-clockwise seen from +z: the face looks towards +z in OBJ and
    // towards -z in the engine's left-handed space, where z is negated.
    const Conversion conversion = Convert("v 0 0 1\nv 1 0 1\nv 0 1 1\nf 1 2 3\n");
    ObjectNode node;
    Load(conversion, node);
    ASSERT_EQ(node.vertexCount, 3);
    // Vertex 1 is (1, 0, 1) in the file, so its z becomes -1.
    EXPECT_FLOAT_EQ(node.vertices[1].position.x, 1.0f);
    EXPECT_FLOAT_EQ(node.vertices[1].position.z, -1.0f);
    EXPECT_FLOAT_EQ(node.polygons[0].normal.z, -1.0f);
    // Faces without a usemtl line end up on a surface named "Default".
    EXPECT_EQ(node.surfaces[0].name, "Default");
}

TEST_F(Obj2Lwob, EveryCornerFormGivesTheSameTriangle)
{
    const std::string header = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
    // The forms cover bare, texture-only, normal-only and full corners, negative relative indices,
    // and a trailing slash.
    for (const char *face : {"f 1 2 3", "f 1/1 2/2 3/3", "f 1//1 2//1 3//1", "f 1/1/1 2/2/1 3/3/1", "f -3 -2 -1",
                             "f -3/-3/-1 -2/-2/-1 -1/-1/-1", "f 1/1/ 2/2/ 3/3/"}) {
        SCOPED_TRACE(face);
        const LwobObject object = Convert(header + face + "\n").object;
        ASSERT_EQ(object.triangles.size(), 1u);
        const LwobTriangle &t = object.triangles[0];
        EXPECT_EQ(object.points[t.a].x, 0.0f);
        EXPECT_EQ(object.points[t.b].y, 1.0f); // the corners turned round: 1, 3, 2
        EXPECT_EQ(object.points[t.c].x, 1.0f);
    }
}

TEST_F(Obj2Lwob, ConvexPolygonsAreFans)
{
    const std::vector<Point3> pentagon = {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 3, 0}, {-1, 1, 0}};
    const std::vector<CornerTriangle> triangles = Triangulate(pentagon);
    // A convex polygon is cut into a fan from corner 0, in order.
    EXPECT_EQ(triangles, (std::vector<CornerTriangle>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
}

// Twice the area of the triangle projected onto the plane whose normal is
// the given axis; positive when it turns counter-clockwise seen from it.
double Turn(const std::vector<Point3> &p, const CornerTriangle &t, int axis)
{
    // Axis 1 projects onto (z, x) and any other axis onto (x, y), the orders in which a turn is
    // counter-clockwise seen from the positive axis. For example, corners (0,0), (1,0), (0,1) give
    // 1 * 1 - 0 * 0 = 1.
    const auto u = [&](int i) { return axis == 1 ? p[i].z : p[i].x; };
    const auto v = [&](int i) { return axis == 1 ? p[i].x : p[i].y; };
    return (u(t[1]) - u(t[0])) * (v(t[2]) - v(t[0])) - (v(t[1]) - v(t[0])) * (u(t[2]) - u(t[0]));
}

TEST(Triangulate, ConcavePolygonsAreCutIntoEarsThatCoverThemOnce)
{
    struct Case {
        const char *name;
        std::vector<Point3> corners;
        int axis; // 2: seen from +z, 1: seen from +y
        double turn;   // twice the polygon's area, signed as it turns
    };
    // The C is a 3 by 3 square less a 2 by 1 notch, with area 7, so 14. The chevron has area 4,
    // clockwise in the (z, x) projection, so -8. The shape with a straight corner is a 2 by 2
    // square less a triangle of area 1, so 6.
    const std::vector<Case> cases = {
        // A "C" starting at a corner that cannot see the whole polygon.
        {"C in xy", {{3, 1, 0}, {1, 1, 0}, {1, 2, 0}, {3, 2, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0}, {3, 0, 0}}, 2, 14},
        // A chevron in the xz plane, turning clockwise seen from +y.
        {"chevron in xz", {{0, 0, 0}, {2, 0, 1}, {4, 0, 0}, {2, 0, 3}}, 1, -8},
        // Three corners in a line along the bottom edge.
        {"with a straight corner", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 1, 0}, {0, 2, 0}}, 2, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CornerTriangle> triangles = Triangulate(c.corners);
        // A polygon with n corners must give exactly n - 2 triangles.
        ASSERT_EQ(triangles.size(), c.corners.size() - 2);
        double sum = 0;
        for (const CornerTriangle &t : triangles) {
            const double turn = Turn(c.corners, t, c.axis);
            // Each ear must turn the same way as the polygon, or be flat, and the turns must add
            // up to the polygon's doubled area.
            EXPECT_GE(turn * c.turn, 0) << t[0] << " " << t[1] << " " << t[2];
            sum += turn;
        }
        EXPECT_NEAR(sum, c.turn, 1e-9);
    }
}

TEST(Triangulate, CombOfManyCornersIsCoveredOnce)
{
    // 300 teeth one unit wide and ten high on a bar one unit high.
    std::vector<Point3> comb = {{0, 0, 0}, {600, 0, 0}, {600, 1, 0}, {599, 1, 0}};
    // Tooth 0's last corner would fall at x = -1 and is skipped, leaving 4 + 300 * 4 - 1 = 1203
    // corners.
    for (int tooth = 299; tooth >= 0; --tooth) {
        const float x = static_cast<float>(2 * tooth);
        for (Point3 corner : {Point3{x + 1, 11, 0}, Point3{x, 11, 0}, Point3{x, 1, 0}, Point3{x - 1, 1, 0}})
            if (corner.x >= 0)
                comb.push_back(corner);
    }
    const std::vector<CornerTriangle> triangles = Triangulate(comb);
    ASSERT_EQ(triangles.size(), comb.size() - 2);
    double sum = 0;
    for (const CornerTriangle &t : triangles) {
        EXPECT_GE(Turn(comb, t, 2), 0);
        sum += Turn(comb, t, 2);
    }
    // The bar covers 600 by 1 and the teeth 300 times 1 by 10, so the doubled area is 2 * 3600.
    EXPECT_NEAR(sum, 2 * (600.0 + 300 * 10), 1e-6);
}

TEST(Triangulate, SelfCrossingPolygonStillGivesAllItsTriangles)
{
    const std::vector<Point3> bowtie = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {1, 3, 0}};
    // Only the triangle count is checked for the crossing shape, as its ears cannot all turn the
    // same way.
    EXPECT_EQ(Triangulate(bowtie).size(), 3u);
}

TEST_F(Obj2Lwob, ConcaveFacesAreCoveredOnceFacingTheirWay)
{
    // A square with a notch cut into its top edge, seen from +z: assimp's
    // own triangulation covers the notch and turns a triangle round.
    const std::string obj = "v 0 0 0\nv 4 0 0\nv 4 4 0\nv 3 4 0\nv 2 2 0\nv 1 4 0\nv 0 4 0\nf 1 2 3 4 5 6 7\n";
    ObjectNode node;
    Load(Convert(obj), node);
    // Seven corners give five triangles.
    ASSERT_EQ(node.polygonCount, 5);
    float area = 0;
    for (int i = 0; i < node.polygonCount; ++i) {
        const MeshPolygon &p = node.polygons[i];
        const Vector3 &a = p.pointA->position, &b = p.pointB->position, &c = p.pointC->position;
        // The shape is a 4 by 4 square less the notch triangle (1,4), (2,2), (3,4) of area 2, so
        // 14.
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        // The face looks towards +z in the file, so every triangle faces -z after z is negated.
        EXPECT_FLOAT_EQ(p.normal.z, -1.0f) << "triangle " << i;
    }
    EXPECT_FLOAT_EQ(area, 14.0f);
}

TEST_F(Obj2Lwob, RefusalsSayWhatIsWrong)
{
    const std::string three = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        std::string obj, message;
    };
    // The "v 1 2 x" case expects index 4 to be out of range, so that line adds no point. A face
    // such as "f 1 1 2" with a repeated corner counts as no face. Two material names sharing their
    // first 79 characters are refused.
    const std::vector<Case> cases = {
        // In assimp's words, after the file's name.
        {three + "f 1 2 4\n", "model.obj: OBJ: vertex index out of range"},
        {three + "f 1 2 -4\n", "model.obj: OBJ: vertex index out of range"},
        {three + "f 0 1 2\n", "model.obj: OBJ: Invalid face index"},
        {"v 1 2 x\n" + three + "f 1 2 4\n", "model.obj: OBJ: vertex index out of range"},
        {"", "model.obj: OBJ-file is too small"},
        // The converter's own.
        {"v 1 2 nan\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "model.obj: a face has a corner whose position is not a finite"},
        {"v inf 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "not a finite number"},
        {three, "the OBJ file holds no faces; the engine needs at least one triangle"},
        {three + "l 1 2 3\n", "the OBJ file holds no faces"},
        {three + "f 1 1 2\n", "the OBJ file holds no faces"},
        {three + "usemtl " + std::string(79, 'm') + "A\nf 1 2 3\nusemtl " + std::string(79, 'm') + "B\nf 1 3 2\n",
         "two material names begin with the same 79 characters"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.obj);
        EXPECT_THAT(ErrorOf(c.obj), HasSubstr(c.message));
    }
}

TEST_F(Obj2Lwob, PointLimitIsTheEngines)
{
    // Two surfaces of 8,192 points each: 16,384 in all, the most the engine takes.
    const std::string two = Strip(0, 8192, "A") + Strip(8192, 8192, "B");
    ObjectNode node;
    Load(Convert(two), node);
    EXPECT_EQ(node.vertexCount, 16384);
    EXPECT_THAT(ErrorOf(two + Strip(16384, 3, "C")),
                HasSubstr("more than 16384 points (one per vertex and surface); the engine takes at most 16384"));
}

TEST_F(Obj2Lwob, TriangleLimitPerSurfaceIsTheEngines)
{
    ObjectNode node;
    // 10,924 points make 10,922 triangles, 32,766 indices. One point more makes 10,923 triangles
    // and is refused.
    Load(Convert(Strip(0, 10924, "Big")), node);
    EXPECT_EQ(node.surfaces[0].indexCount, 3 * 10922);
    EXPECT_THAT(ErrorOf(Strip(0, 10925, "Big")),
                HasSubstr("material 'Big' makes 10923 triangles; the engine takes at most 10922 on one surface"));
}

TEST_F(Obj2Lwob, NamesThatBeginOtherNamesKeepTheirOwnDescriptions)
{
    // The engine gives a description to the last surface whose name begins
    // with the described name; "Metal" must therefore follow "MetalDark".
    const char *obj = "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                      "usemtl Metal\nf 1 2 3\nusemtl MetalDark\nf 1 3 2\nusemtl Me\nf 2 1 3\n";
    const char *mtl = "newmtl Me\nKd 0 0 1\nnewmtl Metal\nKd 1 0 0\nnewmtl MetalDark\nKd 0 1 0\n";
    ObjectNode node;
    Load(Convert(obj, mtl), node);
    ASSERT_EQ(node.surfaceCount, 3);
    // "Me" begins both other names, so it must come after them too. The test pins only the first
    // position and checks each colour by exact name.
    EXPECT_EQ(node.surfaces[0].name, "MetalDark");
    EXPECT_FLOAT_EQ(FindSurface(node, "Metal")->color[0], 1.0f);
    EXPECT_FLOAT_EQ(FindSurface(node, "MetalDark")->color[1], 1.0f);
    EXPECT_FLOAT_EQ(FindSurface(node, "Me")->color[2], 1.0f);
    // "Me" keeps its one triangle, 3 indices, and its blue colour.
    EXPECT_EQ(FindSurface(node, "Me")->indexCount, 3);
}

TEST_F(Obj2Lwob, FacesWhoseCornersHaveTheirOwnNormalsMakeSmoothSurfaces)
{
    // Exporters give every corner of a flat-shaded face its one normal, and
    // the corners of a smooth-shaded face normals of their own. assimp does
    // not read smoothing groups ("s"): a face without normals is flat.
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvn 0 0.6 0.8\n"
                            "usemtl Flat\ns off\nf 1//1 2//1 3//1\n"
                            "usemtl Round\ns 1\nf 1//1 3//2 2//1\nf 1//1 2//1 3//1\n"
                            "usemtl Bare\ns 1\nf 2 1 3\n";
    ObjectNode node;
    Load(Convert(obj), node);
    // Every corner of the Flat face shares normal 1, so the surface stays flat.
    EXPECT_EQ(FindSurface(node, "Flat")->smooth, 0);
    // One Round face gives a corner its own normal, which is enough to make the whole surface
    // smooth.
    EXPECT_EQ(FindSurface(node, "Round")->smooth, 1);
    // Bare's face has no normals and stays flat despite "s 1".
    EXPECT_EQ(FindSurface(node, "Bare")->smooth, 0);
}

TEST_F(Obj2Lwob, SurfacesComeInOrderOfFirstUseNotOfTheMaterialFile)
{
    const std::string obj = "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\no Part\n"
                            "usemtl Brass\nf 1 2 3\nusemtl Zinc\nf 2 4 3\nusemtl Brass\nf 1 3 2\n"
                            "o Other\nusemtl Zinc\nf 1 2 4\nusemtl Tin\nf 4 2 1\n";
    const std::string mtl = "newmtl Tin\nKd 0 0 1\nnewmtl Zinc\nKd 0 1 0\nnewmtl Brass\nKd 1 0 0\n";
    const LwobObject object = Convert(obj, mtl).object;
    ASSERT_EQ(object.surfaces.size(), 3u);
    // Brass is used first, in object Part, so it comes first although the material file lists it
    // last.
    EXPECT_EQ(object.surfaces[0].name, "Brass");
    EXPECT_EQ(object.surfaces[1].name, "Zinc");
    EXPECT_EQ(object.surfaces[2].name, "Tin");
    // The material file's colour channel of 1 becomes 255 in the LWOB surface.
    EXPECT_EQ(object.surfaces[0].color[0], 255);
    EXPECT_EQ(object.surfaces[1].color[1], 255);
    std::vector<int> trianglesPerSurface(3);
    for (const LwobTriangle &t : object.triangles)
        ++trianglesPerSurface.at(t.surface - 1);
    // Brass and Zinc each get two triangles across both objects, and Tin gets one.
    EXPECT_EQ(trianglesPerSurface, (std::vector<int>{2, 2, 1}));
}

TEST_F(Obj2Lwob, MapKindAndAxisComeFromTheOptions)
{
    const std::string obj = "mtllib model.mtl\nv 0 0 0\nv 2 0 0\nv 0 4 -6\nusemtl T\nf 1 2 3\n";
    // A Windows path with a space in its folder still yields "tex.jpg".
    const std::string mtl = "newmtl T\nmap_Kd C:\\My Pics\\tex.jpg\n";
    struct Case {
        ConvertOptions options;
        int16_t kind;
        uint16_t flags;
    };
    // Axis X gives flag 1 and Z gives 4. The planar default matches Z, and the cylindrical default
    // gives 2.
    const std::vector<Case> cases = {
        {{MapKind::Planar, {}}, kPlanarMap, 4},
        {{MapKind::Planar, MapAxis::X}, kPlanarMap, 1},
        {{MapKind::Cylindrical, {}}, kCylindricalMap, 2},
        {{MapKind::Spherical, MapAxis::Z}, kSphericalMap, 4},
    };
    for (const Case &c : cases) {
        ObjectNode node;
        Load(Convert(obj, mtl, c.options), node);
        const Surface &surface = node.surfaces[0];
        EXPECT_EQ(surface.imageName, "tex.jpg");
        EXPECT_EQ(surface.map.kind, c.kind);
        EXPECT_EQ(surface.map.mapFlags, c.flags);
        // The points span 0 to 4 in y and 0 to 6 in z once negated, so the sizes are 4 and 6 and
        // the z centre is 3.
        EXPECT_FLOAT_EQ(surface.map.size.y, 4.0f);
        EXPECT_FLOAT_EQ(surface.map.size.z, 6.0f);
        EXPECT_FLOAT_EQ(surface.map.center.z, 3.0f); // z negated
        // The engine's own mapping spreads the image over the points: a
        // cylinder or sphere needs its repeat counts for that.
        GenerateTextureCoordinates(node);
        float low = node.vertices[0].u, high = low;
        for (int i = 1; i < node.vertexCount; ++i) {
            low = std::min(low, node.vertices[i].u);
            high = std::max(high, node.vertices[i].u);
        }
        // The image must spread across the points: the u values must differ by more than 0.01.
        EXPECT_GT(high - low, 0.01f) << "map kind " << c.kind;
    }
}

TEST_F(Obj2Lwob, WarningsForWhatTheEngineWillNotFind)
{
    // assimp reads the whole mtllib line as one name and, not finding it,
    // the material file named after the OBJ file.
    const std::string obj = "mtllib missing.mtl\no Thing\nv 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n"
                            "usemtl Lost\nf 1 2 3\nusemtl Photo\nf 1 3 2\nf 1 1 1\n";
    // The image's name has a space and a .png extension, and each gives a warning of its own.
    const std::string mtl = "newmtl Photo\nmap_Kd textures/Holiday Photo.png\n";
    const std::vector<std::string> warnings = Convert(obj, mtl).warnings;
    // The two "l" lines are counted as skipped lines, and "f 1 1 1" as a face with too few
    // different corners. The suggested name is "Holiday Photo" without its space, cut to 8
    // characters.
    const std::vector<std::string> expected = {
        "material file 'missing.mtl' not found",
        "material file 'model.mtl', named after the OBJ file, read instead",
        "material 'Lost' is in no material file; its surface is grey",
        "2 point(s) and line(s) skipped",
        "1 face(s) with fewer than three different corners skipped",
        "image 'Holiday Photo.png' has no 8.3 name, which the engine needs to find it: rename it, for example to "
        "'HolidayP.png'",
        "image 'Holiday Photo.png' does not look like a JPEG file",
    };
    // The count must match exactly, so an unexpected extra warning fails the test.
    ASSERT_EQ(warnings.size(), expected.size()) << testing::PrintToString(warnings);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_THAT(warnings[i], HasSubstr(expected[i]));
}

TEST(ShortFileName, EightThreeNamesAndSuggestions)
{
    struct Case {
        const char *name;
        bool shortName;
        const char *suggestion;
    };
    // Suggestions drop spaces and signs, cut the base to 8 characters, keep only the part before
    // the first dot, use "object" for an empty base, and put "lwo" as the extension. For example,
    // "ship.v2.lwo" becomes "ship.lwo".
    const std::vector<Case> cases = {
        {"ship.lwo", true, "ship.lwo"},       {"SHIP1234.LWO", true, "SHIP1234.LWO"},
        {"ship", true, "ship.lwo"},           {"a-b_c.l", true, "a-b_c.l"},
        {"spaceship.lwo", false, "spaceshi.lwo"}, {"my ship.lwo", false, "myship.lwo"},
        {"ship.lwob", false, "ship.lwo"},     {"ship.v2.lwo", false, "ship.lwo"},
        {"(x).lwo", false, "x.lwo"},          {".lwo", false, "object.lwo"},
        {"ship.", false, "ship.lwo"},         {"ship!.lwo", false, "ship.lwo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsShortFileName(c.name), c.shortName);
        // Suggestions are checked only for names that are not short, so those given for the short
        // cases are not exercised.
        if (!c.shortName) {
            EXPECT_EQ(SuggestShortFileName(c.name, "lwo"), c.suggestion);
        }
    }
}

// ---------------------------------------------------------------- the program

class Obj2LwobProgram : public Obj2Lwob {
protected:
    ProgramRun Run(std::vector<std::string> arguments)
    {
        // The program's path goes first, as argv[0]. The work folder goes to RunProgram, so the
        // relative paths in these tests name files in work_.
        arguments.insert(arguments.begin(), OBJ2LWOB_PROGRAM);
        return RunProgram(arguments, {work_.path(), {}});
    }
};

TEST_F(Obj2LwobProgram, HelpSaysThatLwobCarriesNoTextureCoordinates)
{
    const ProgramRun run = Run({"--help"});
    // Help exits with status 0 and writes to standard output.
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, HasSubstr("LWOB objects carry no texture coordinates"));
    EXPECT_THAT(run.out, HasSubstr("--map planar|cylindrical|spherical"));
}

TEST_F(Obj2LwobProgram, ConvertsIntoAFileTheEngineLoads)
{
    // The material file is found beside the OBJ file, wherever the program runs.
    std::filesystem::create_directory(work_.file("models"));
    Write("models/cube.mtl", kCubeMtl);
    Write("models/cube.obj", kCubeObj);
    // With no output name given, the result goes beside the input, with the extension changed to
    // .lwo.
    const ProgramRun run = Run({"--map", "spherical", "models/cube.obj"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The counts match the cube's conversion in the first test: 16 points, 12 triangles, 2
    // surfaces.
    EXPECT_EQ(run.out, "models/cube.lwo: 16 points, 12 triangles, 2 surfaces\n");
    EXPECT_EQ(run.err, "");

    ObjectNode node;
    // The file the program wrote is read back and loaded by the engine.
    SceneData data(DataAccess::PlainFiles, {{"cube.lwo", ReadFile(work_.file("models/cube.lwo"))}});
    ASSERT_EQ(LoadObjectFile(node, "cube.lwo"), kObjectLoaded);
    EXPECT_EQ(FindSurface(node, "Wood")->map.kind, kSphericalMap);
    EXPECT_FLOAT_EQ(FindSurface(node, "Red")->color[0], 1.0f);
}

TEST_F(Obj2LwobProgram, RefusalsExitWithStatusOneAndWriteNothing)
{
    Write("cube.mtl", kCubeMtl);
    Write("cube.obj", kCubeObj);
    Write("bad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n");
    Write("spaceship.obj", kCubeObj);
    Write("cube.dae", kCubeObj);
    struct Case {
        std::vector<std::string> arguments;
        const char *message;
        const char *unwritten;
    };
    // spaceship.obj with no output name would default to "spaceship.lwo", which is not 8.3.
    // cube.dae holds the cube's OBJ text yet is refused, so that refusal does not come from the
    // contents.
    const std::vector<Case> cases = {
        {{"cube.obj", "big spaceship.lwo"},
         "'big spaceship.lwo' is not an 8.3 name, which the engine needs to load an object; try 'bigspace.lwo'",
         "big spaceship.lwo"},
        {{"spaceship.obj"}, "try 'spaceshi.lwo'", "spaceship.lwo"},
        {{"bad.obj", "bad.lwo"}, "bad.obj: OBJ: vertex index out of range", "bad.lwo"},
        {{"none.obj", "none.lwo"}, "none.obj: cannot open the file", "none.lwo"},
        {{"cube.dae", "cube.lwo"}, "cube.dae: not a Wavefront OBJ file", "cube.lwo"},
    };
    for (const Case &c : cases) {
        const ProgramRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // A refused run must leave no output file behind.
        EXPECT_FALSE(std::filesystem::exists(work_.file(c.unwritten)));
    }
    // Usage errors exit with status 2: no arguments, an unknown map kind, --axis without a value,
    // and three file names.
    for (const std::vector<std::string> &usage :
         std::vector<std::vector<std::string>>{{}, {"--map", "cubic", "cube.obj"}, {"--axis"}, {"a", "b", "c"}})
        EXPECT_EQ(Run(usage).status, 2);
}
