/*
 * Turns the model read from an OBJ source into an LWOB object in fixed stages. First, faces lose
 * repeated corners and are grouped by material, and each group is checked against the engine's
 * triangle limit. Next, each group numbers its own points in one run across the object, and the
 * points are written in that numbering with z negated. Surface names are then cut and checked for
 * clashes, and the surfaces are emitted so that a longer name comes before any name that begins
 * it. Point numbers follow grouping order, but triangle surface numbers follow the emitted order.
 * What the engine cannot take throws ConversionError; lesser problems become warnings.
 */
#include "tools/obj2lwob/Converter.h"

#include "tools/obj2lwob/ObjSource.h"
#include "tools/obj2lwob/ShortName.h"
#include "tools/obj2lwob/Triangulate.h"

#include <algorithm>
#include <map>
#include <strings.h>

namespace {

// The faces of one material: one surface of the object.
struct SurfaceFaces {
    int32_t material; // index into ObjModel::materials
    std::string name; // the material's
    std::vector<ObjFace> faces = {};
    // Counted as corners minus two per face, so a pentagon adds 3; this lets the limit be checked
    // before any triangulation runs.
    size_t triangleCount = 0;
    // Filled together with pointIndices by NumberPoints: positions keeps first-seen order, which
    // is the order the points are appended to the object.
    std::vector<int32_t> positions = {};           // the surface's points, by position index
    std::map<int32_t, uint16_t> pointIndices = {}; // position index -> point index
};

// Repeated corners next to each other add nothing; a face needs three
// corners that differ from their neighbours.
bool DropRepeatedCorners(ObjFace &face)
{
    std::vector<int32_t> &corners = face.corners;
    // std::unique only removes neighbouring duplicates: corners 4 4 7 9 become 4 7 9, while a
    // split repeat such as 4 7 4 9 stays.
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    // A polygon wraps round, so its last corner neighbours its first: 4 7 9 4 becomes 4 7 9. The
    // size guard keeps a face of one repeated index from being emptied.
    while (corners.size() > 1 && corners.front() == corners.back())
        corners.pop_back();
    // The face is changed in place, so later stages see only the kept corners.
    return corners.size() >= 3;
}

std::vector<SurfaceFaces> GroupFaces(ObjModel &model, std::vector<std::string> &warnings)
{
    std::vector<SurfaceFaces> groups;
    size_t dropped = 0;
    for (ObjFace &face : model.faces) {
        if (!DropRepeatedCorners(face)) {
            ++dropped;
            continue;
        }
        // Groups keep the order in which their material first appears among the kept faces.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const SurfaceFaces &g) { return g.material == face.material; });
        if (group == groups.end())
            group = groups.insert(groups.end(), SurfaceFaces{face.material, model.materials[face.material].name});
        group->triangleCount += face.corners.size() - 2;
        // Moving empties the model's face; from here on, faces are read only through the groups.
        group->faces.push_back(std::move(face));
    }
    if (dropped > 0)
        warnings.push_back(std::to_string(dropped) + " face(s) with fewer than three different corners skipped");
    return groups;
}

void CheckTriangleCounts(const std::vector<SurfaceFaces> &groups)
{
    // This also catches a file whose every face was dropped for repeated corners.
    if (groups.empty())
        throw ConversionError("the OBJ file holds no faces; the engine needs at least one triangle");
    for (const SurfaceFaces &group : groups)
        if (group.triangleCount > kMaxTrianglesPerSurface)
            throw ConversionError("material '" + group.name + "' makes " + std::to_string(group.triangleCount) +
                                  " triangles; the engine takes at most " + std::to_string(kMaxTrianglesPerSurface) +
                                  " on one surface: give its faces several materials or split the model");
}

// Every surface gets its own points, numbered across the object.
void NumberPoints(std::vector<SurfaceFaces> &groups)
{
    size_t total = 0;
    for (SurfaceFaces &group : groups) {
        for (const ObjFace &face : group.faces) {
            for (int32_t position : face.corners) {
                // A position shared by faces of one surface gets one point, but a position shared
                // by two surfaces gets a point in each, which keeps smoothing and texture from
                // crossing surfaces.
                if (group.pointIndices.count(position) != 0)
                    continue;
                // Checked before incrementing, so numbers run from 0 to kMaxPointsPerObject - 1
                // and fit uint16_t: with the limit 16384, the largest is 16383.
                if (total == kMaxPointsPerObject)
                    throw ConversionError("the object needs more than " + std::to_string(kMaxPointsPerObject) +
                                          " points (one per vertex and surface); the engine takes at most " +
                                          std::to_string(kMaxPointsPerObject) + ": split the model into several objects");
                // Numbers run on from group to group in group order, so ConvertObj can append each
                // group's positions in turn and put point n at object.points[n].
                group.pointIndices[position] = static_cast<uint16_t>(total++);
                group.positions.push_back(position);
            }
        }
    }
}

// Surface names as the engine keeps them (at most 79 characters), which
// must tell the surfaces apart.
std::vector<std::string> SurfaceNames(const std::vector<SurfaceFaces> &groups, std::vector<std::string> &warnings)
{
    std::vector<std::string> names;
    for (const SurfaceFaces &group : groups) {
        // substr with a count keeps names shorter than the limit whole.
        std::string name = group.name.substr(0, kMaxSurfaceNameCharacters);
        if (name.size() < group.name.size())
            warnings.push_back("material name '" + group.name + "' cut to " +
                               std::to_string(kMaxSurfaceNameCharacters) + " characters");
        // Checked after cutting, so two names that differ only after the 79th character clash.
        if (std::find(names.begin(), names.end(), name) != names.end())
            throw ConversionError("two material names begin with the same " + std::to_string(kMaxSurfaceNameCharacters) +
                                  " characters ('" + name + "'); the engine cannot tell their surfaces apart");
        // names[i] belongs to groups[i]; SurfaceOrder and ConvertObj rely on that pairing.
        names.push_back(name);
    }
    return names;
}

bool IsProperPrefix(const std::string &prefix, const std::string &name)
{
    return prefix.size() < name.size() && name.compare(0, prefix.size(), prefix) == 0;
}

// The order of the surfaces in the file. The engine gives a surface
// description to the last surface whose name begins with the described name,
// so a name must come after every longer name it begins: "MetalDark" before
// "Metal". Otherwise the order of first use stays.
std::vector<size_t> SurfaceOrder(const std::vector<std::string> &names)
{
    std::vector<size_t> order;
    for (size_t i = 0; i < names.size(); ++i) {
        // Each name goes before the first placed name that is a proper prefix of it, otherwise at
        // the end. With names Metal, Wood, MetalDark: Metal gives [0], Wood gives [0, 1], and
        // MetalDark finds Metal and goes before it, giving [2, 0, 1].
        auto place = std::find_if(order.begin(), order.end(),
                                  [&](size_t placed) { return IsProperPrefix(names[placed], names[i]); });
        // Equal names cannot reach here because SurfaceNames rejects them.
        order.insert(place, i);
    }
    return order;
}

// OBJ is right-handed, LightWave left-handed: z changes sign.
Point3 ToLightWave(const Point3 &p)
{
    return {p.x, p.y, -p.z};
}

void AddTriangles(const ObjModel &model, const SurfaceFaces &group, uint16_t surfaceNumber, LwobObject &object)
{
    // One buffer is reused for all faces and cleared for each.
    std::vector<Point3> corners;
    for (const ObjFace &face : group.faces) {
        corners.clear();
        for (int32_t position : face.corners)
            corners.push_back(model.positions[position]);
        // Triangulate gets the OBJ positions before z is negated; its triangles hold indices into
        // the face's corners, which the lambda maps to the surface's point numbers.
        for (const CornerTriangle &t : Triangulate(corners)) {
            // at() cannot miss here, since NumberPoints numbered every corner of every face in the
            // group.
            const auto point = [&](int corner) { return group.pointIndices.at(face.corners[corner]); };
            // Negating z mirrors the object, which turns every polygon's corners
            // round; their order is turned back so that it faces where it did.
            object.triangles.push_back({point(t[0]), point(t[2]), point(t[1]), surfaceNumber});
        }
    }
}

bool EndsWith(const std::string &name, const char *ending)
{
    const size_t length = std::char_traits<char>::length(ending);
    // strcasecmp makes the test ignore case, so photo.JPG passes; the length check keeps the
    // pointer inside the string.
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, ending) == 0;
}

// The file name at the end of an image path, which may be a Windows one.
std::string FileNameOf(const std::string &path)
{
    // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // kept.
    return path.substr(path.find_last_of("/\\") + 1);
}

void CheckImageName(const std::string &image, std::vector<std::string> &warnings)
{
    // Both checks only warn; the surface keeps the image either way.
    if (!IsShortFileName(image))
        warnings.push_back("image '" + image + "' has no 8.3 name, which the engine needs to find it: rename it, " +
                           "for example to '" + SuggestShortFileName(image, "jpg") + "', and the map_Kd line with it");
    if (!EndsWith(image, ".jpg") && !EndsWith(image, ".jpeg"))
        warnings.push_back("image '" + image + "' does not look like a JPEG file, the only kind the engine loads");
}

// The texture covers the surface's bounding box.
ImageMap MapOf(const LwobObject &object, const SurfaceFaces &group, const ConvertOptions &options,
               const std::string &image)
{
    // positions is never empty: every group holds a face with at least three corners. The points
    // read are the converted ones, so ConvertObj must append them before building surfaces.
    Point3 low = object.points[group.pointIndices.at(group.positions[0])];
    Point3 high = low;
    for (int32_t position : group.positions) {
        const Point3 &p = object.points[group.pointIndices.at(position)];
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    ImageMap map;
    map.kind = options.map;
    // Without an axis option, planar maps project along Z and cylindrical or spherical maps along
    // Y.
    map.axis = options.axis.value_or(options.map == MapKind::Planar ? MapAxis::Z : MapAxis::Y);
    // Box extent and midpoint: x from -1 to 3 gives size 4 and centre 1. A flat surface gets size
    // 0 along its flat axis.
    map.size = {high.x - low.x, high.y - low.y, high.z - low.z};
    map.center = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    map.image = image;
    return map;
}

LwobSurface SurfaceOf(const ObjModel &model, const LwobObject &object, const SurfaceFaces &group,
                      const std::string &name, const ConvertOptions &options, std::vector<std::string> &warnings)
{
    const Material &material = model.materials[group.material];
    LwobSurface surface;
    surface.name = name;
    // Smoothing is a per-surface flag, so one smooth face makes the whole surface smooth.
    surface.smooth = std::any_of(group.faces.begin(), group.faces.end(), [](const ObjFace &f) { return f.smooth; });
    std::copy(std::begin(material.color), std::end(material.color), surface.color);
    if (!material.image.empty()) {
        const std::string image = FileNameOf(material.image);
        CheckImageName(image, warnings);
        surface.map = MapOf(object, group, options, image);
    }
    return surface;
}

} // namespace

Conversion ConvertObj(const std::string &objPath, const ConvertOptions &options)
{
    ObjModel model = ReadObjSource(objPath);
    Conversion conversion;
    conversion.warnings = model.warnings;
    // GroupFaces moves the faces out of model; positions and materials stay there for later
    // stages.
    std::vector<SurfaceFaces> groups = GroupFaces(model, conversion.warnings);
    CheckTriangleCounts(groups);
    NumberPoints(groups);

    LwobObject &object = conversion.object;
    // Points are appended in the group order NumberPoints used, so object.points[pointIndices[p]]
    // holds position p.
    for (const SurfaceFaces &group : groups)
        for (int32_t position : group.positions)
            object.points.push_back(ToLightWave(model.positions[position]));

    // SurfaceOf reads object.points for the map box, so the points loop above must run first.
    const std::vector<std::string> names = SurfaceNames(groups, conversion.warnings);
    const std::vector<size_t> order = SurfaceOrder(names);
    for (size_t place = 0; place < order.size(); ++place) {
        const SurfaceFaces &group = groups[order[place]];
        object.surfaces.push_back(SurfaceOf(model, object, group, names[order[place]], options, conversion.warnings));
        // Surface numbers are 1-based places in the emitted order, which matches the surface's
        // SRFS name and SURF chunk.
        AddTriangles(model, group, static_cast<uint16_t>(place + 1), object);
    }
    return conversion;
}
