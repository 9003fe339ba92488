/*
 * Parses an OBJ file statement by statement into an ObjModel. An ObjParser carries the state
 * statements depend on: counts of texture coordinates and normals so far, plus the current
 * material and smoothing, which each face copies when read. Positions are kept, but texture
 * coordinates and normals are only counted so that corner references can be checked. usemtl
 * numbers materials in order of first use, mtllib reads MTL files beside the OBJ file, and each
 * unknown keyword is warned about once. Indices are resolved as they are read, so a face may refer
 * only to elements defined above it.
 */
#include "tools/obj2lwob/ObjReader.h"

#include "tools/obj2lwob/TextLines.h"

#include <filesystem>
#include <set>

namespace {

// Reading state: counts of the elements defined so far (negative indices
// count back from them) and the material and smoothing faces take.
struct ObjParser {
    StatementReader &reader;
    ObjModel &model;
    // Only counted, since vt and vn values are not kept.
    long textureCoordinates = 0;
    long normals = 0;
    // Stays -1 until the first usemtl, and faces read before it carry -1.
    int32_t material = -1;
    bool smooth = false;
    // Keywords already warned about, so each gets one warning however often it appears.
    std::set<std::string> skippedKeywords = {};
};

std::vector<double> Numbers(const ObjParser &parser, const Statement &statement, size_t least, size_t most,
                            const char *what)
{
    std::vector<double> values;
    for (const std::string &word : statement.words) {
        double value;
        if (!ParseNumber(word, value))
            parser.reader.Fail(statement, "'" + word + "' is not a number");
        values.push_back(value);
    }
    // The count is checked after every word has parsed; "v" accepts three to seven numbers, of
    // which only the first three are kept.
    if (values.size() < least || values.size() > most)
        parser.reader.Fail(statement, what);
    return values;
}

// A 1-based index, or a negative one counting back from the last element
// defined, turned into a 0-based index below count.
long ResolveIndex(const ObjParser &parser, const Statement &statement, const std::string &word, long count,
                  const char *element)
{
    long index;
    if (!ParseInteger(word, index))
        parser.reader.Fail(statement, "'" + word + "' is not a " + element + " index");
    if (index == 0)
        parser.reader.Fail(statement, std::string(element) + " index 0 is not valid: indices start at 1");
    // With 10 elements: 3 gives 2, -1 gives 9, and both -11 (resolving to -1) and 11 (resolving to
    // 10) are rejected.
    const long resolved = index > 0 ? index - 1 : count + index;
    if (resolved < 0 || resolved >= count)
        parser.reader.Fail(statement, "the face refers to " + std::string(element) + " " + word + ", but " +
                                          std::to_string(count) + " are defined before it");
    return resolved;
}

// One corner: v, v/vt, v//vn or v/vt/vn. Texture coordinates and normals
// are checked but not kept: the engine makes its own.
int32_t ReadCorner(const ObjParser &parser, const Statement &statement, const std::string &word)
{
    // Splitting on each slash: "1//3" gives "1", "" and "3", where the empty middle means no
    // texture coordinate; "1/" gives "1" and "".
    std::vector<std::string> parts(1);
    for (char c : word) {
        if (c == '/')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    // A leading slash leaves the vertex part empty, and more than two slashes give too many parts.
    if (parts.size() > 3 || parts[0].empty())
        parser.reader.Fail(statement, "face corner '" + word + "' is not of the form v, v/vt, v//vn or v/vt/vn");
    const long position = ResolveIndex(parser, statement, parts[0], static_cast<long>(parser.model.positions.size()),
                                       "vertex");
    if (parts.size() > 1 && !parts[1].empty())
        ResolveIndex(parser, statement, parts[1], parser.textureCoordinates, "texture coordinate");
    if (parts.size() > 2 && !parts[2].empty())
        ResolveIndex(parser, statement, parts[2], parser.normals, "normal");
    return static_cast<int32_t>(position);
}

void ReadFace(ObjParser &parser, const Statement &statement)
{
    if (statement.words.size() < 3)
        parser.reader.Fail(statement, "a face needs at least three corners");
    ObjFace face;
    face.line = statement.line;
    // The material and smoothing in force when the face is read; later usemtl or s lines do not
    // change it.
    face.material = parser.material;
    face.smooth = parser.smooth;
    for (const std::string &word : statement.words)
        face.corners.push_back(ReadCorner(parser, statement, word));
    parser.model.faces.push_back(std::move(face));
}

void UseMaterial(ObjParser &parser, const Statement &statement)
{
    if (statement.rest.empty())
        parser.reader.Fail(statement, "usemtl needs a material name");
    std::vector<std::string> &names = parser.model.materialNames;
    // A repeated name gets back its first index, and a new name is appended, so indices follow
    // first use.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == statement.rest) {
            parser.material = static_cast<int32_t>(i);
            return;
        }
    }
    names.push_back(statement.rest);
    parser.material = static_cast<int32_t>(names.size() - 1);
}

void SetSmoothing(ObjParser &parser, const Statement &statement)
{
    long group = 0;
    if (statement.words.size() != 1 ||
        (statement.words[0] != "off" && !ParseInteger(statement.words[0], group)))
        parser.reader.Fail(statement, "s needs a smoothing group number or off");
    // "s 0" and "s off" both turn smoothing off; any other group number turns it on.
    parser.smooth = statement.words[0] != "off" && group != 0;
}

// "mtllib" names one or more MTL files beside the OBJ file; a name with
// blanks is tried whole first.
void ReadMaterialLibraries(ObjParser &parser, const Statement &statement)
{
    if (statement.rest.empty())
        parser.reader.Fail(statement, "mtllib needs a file name");
    const std::filesystem::path folder = std::filesystem::path(parser.reader.path()).parent_path();
    // The whole text is tried first, so "mtllib my mats.mtl" reads one file if it exists;
    // otherwise each word is taken as a separate file name.
    std::vector<std::string> names = {statement.rest};
    if (!std::filesystem::exists(folder / statement.rest))
        names = statement.words;
    for (const std::string &name : names) {
        const std::filesystem::path path = folder / name;
        if (std::filesystem::exists(path))
            ReadMtlFile(path.string(), parser.model);
        else
            parser.model.warnings.push_back(parser.reader.path() + ":" + std::to_string(statement.line) +
                                            ": material file '" + name +
                                            "' not found; its materials get the default grey");
    }
}

void SkipStatement(ObjParser &parser, const Statement &statement)
{
    // insert reports true only the first time a keyword is seen.
    if (parser.skippedKeywords.insert(statement.keyword).second)
        parser.model.warnings.push_back(parser.reader.path() + ":" + std::to_string(statement.line) +
                                        ": '" + statement.keyword + "' statements are skipped");
}

void ReadStatement(ObjParser &parser, const Statement &statement)
{
    const std::string &keyword = statement.keyword;
    if (keyword == "v") {
        const std::vector<double> xyz = Numbers(parser, statement, 3, 7, "a vertex needs three numbers: x y z");
        parser.model.positions.push_back(
            {static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])});
    } else if (keyword == "vt") {
        Numbers(parser, statement, 1, 3, "a texture coordinate needs one to three numbers: u v w");
        ++parser.textureCoordinates;
    } else if (keyword == "vn") {
        Numbers(parser, statement, 3, 3, "a normal needs three numbers: x y z");
        ++parser.normals;
    } else if (keyword == "f") {
        ReadFace(parser, statement);
    } else if (keyword == "usemtl") {
        UseMaterial(parser, statement);
    } else if (keyword == "s") {
        SetSmoothing(parser, statement);
    } else if (keyword == "mtllib") {
        ReadMaterialLibraries(parser, statement);
    } else if (keyword != "o" && keyword != "g") {
        SkipStatement(parser, statement);
    }
}

} // namespace

ObjModel ReadObjFile(const std::string &path)
{
    ObjModel model;
    StatementReader reader(path);
    ObjParser parser{reader, model};
    Statement statement;
    while (reader.Next(statement))
        ReadStatement(parser, statement);
    return model;
}
