// Polygons of OBJ files the tests write, read by the importer, written as
// objects and loaded by the engine: the triangles cover each polygon once
// (their areas add up to its area) and all face the way it faces.
#include "support/TempDir.h"
#include "tools/import/ObjectWriter.h"
#include "tools/import/SourceReader.h"

#include "scene/ObjectFile.h"
#include "scene/ObjectLoader.h"
#include "support/SceneFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Corner {
    float x, y, z;
};

struct PolygonCase {
    const char *name;
    std::vector<Corner> corners; // counter-clockwise seen from the side it faces
    Vector3 facing;              // its normal in the source's space
    float area;
};

// The corners as an OBJ file of one face.
std::string ObjOf(const std::vector<Corner> &corners)
{
    std::string obj, face = "f";
    for (size_t i = 0; i < corners.size(); ++i) {
        const Corner &c = corners[i];
        obj += "v " + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z) + "\n";
        face += " " + std::to_string(i + 1);
    }
    return obj + face + "\n";
}

// A square of side 4 with a notch cut into its top edge down to its middle,
// in the xy plane.
std::vector<Corner> NotchedSquare()
{
    return {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {3, 4, 0}, {2, 2, 0}, {1, 4, 0}, {0, 4, 0}};
}

// The notched square turned into the plane y = 0, facing -y.
std::vector<Corner> NotchedSquareFacingDown()
{
    std::vector<Corner> corners = NotchedSquare();
    for (Corner &c : corners)
        c = {c.x, 0, c.y};
    return corners;
}

// 300 teeth one unit wide and ten high on a bar one unit high, in the xy
// plane: 1,203 corners.
std::vector<Corner> Comb()
{
    std::vector<Corner> corners = {{0, 0, 0}, {600, 0, 0}, {600, 1, 0}, {599, 1, 0}};
    for (int tooth = 299; tooth >= 0; --tooth) {
        const float x = static_cast<float>(2 * tooth);
        for (Corner corner : {Corner{x + 1, 11, 0}, Corner{x, 11, 0}, Corner{x, 1, 0}, Corner{x - 1, 1, 0}})
            if (corner.x >= 0)
                corners.push_back(corner);
    }
    return corners;
}

// The one object the source becomes, loaded by the engine.
std::unique_ptr<ObjectNode> ImportAndLoad(const std::string &path)
{
    ImportScene scene;
    std::string error;
    EXPECT_TRUE(ReadSource(path, ReadOptions(), scene, error)) << error;
    std::vector<WrittenFile> files;
    std::vector<std::string> warnings;
    const std::vector<MeshObjects> objects = WriteObjects(scene, files, warnings);
    if (objects.size() != 1 || objects[0].parts.size() != 1) {
        ADD_FAILURE() << "not one object of one part";
        return nullptr;
    }
    const WrittenFile &file = files.front();
    auto node = std::make_unique<ObjectNode>();
    SceneData data(DataAccess::PlainFiles, {{file.name, file.data}});
    EXPECT_EQ(LoadObjectFile(*node, file.name.c_str()), kObjectLoaded) << file.name;
    return node;
}

float Length(const Vector3 &v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

Vector3 Cross(const Vector3 &a, const Vector3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 Minus(const Vector3 &a, const Vector3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

} // namespace

TEST(SourceReaderPolygons, ConcavePolygonsAreCoveredOnceFacingTheirWay)
{
    const std::vector<PolygonCase> cases = {
        {"notched square", NotchedSquare(), {0, 0, 1}, 14},
        {"notched square facing down", NotchedSquareFacingDown(), {0, -1, 0}, 14},
        {"comb", Comb(), {0, 0, 1}, 600 + 300 * 10},
    };
    TempDir dir;
    for (const PolygonCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("polygon.obj");
        WriteFile(path, ObjOf(c.corners));
        const std::unique_ptr<ObjectNode> object = ImportAndLoad(path);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->polygonCount, static_cast<int>(c.corners.size()) - 2);
        // The mirror into LightWave's space turns the normal's z round.
        const Vector3 facing = {c.facing.x, c.facing.y, -c.facing.z};
        double area = 0;
        for (int i = 0; i < object->polygonCount; ++i) {
            const MeshPolygon &p = object->polygons[i];
            const Vector3 &a = p.pointA->position, &b = p.pointB->position, &d = p.pointC->position;
            area += Length(Cross(Minus(b, a), Minus(d, a))) / 2;
            EXPECT_NEAR(p.normal.x, facing.x, 1e-5) << "triangle " << i;
            EXPECT_NEAR(p.normal.y, facing.y, 1e-5) << "triangle " << i;
            EXPECT_NEAR(p.normal.z, facing.z, 1e-5) << "triangle " << i;
        }
        EXPECT_NEAR(area, c.area, 1e-3);
    }
}
