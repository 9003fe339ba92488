#include "tools/democontent/DemoObjects.h"

#include "tools/democontent/Shapes.h"

#include <cctype>

namespace democontent {
namespace {

ImageMap Map(Projection projection, uint16_t flags, Vec3 size, const std::string &image)
{
    ImageMap map;
    map.projection = projection;
    map.flags = flags;
    map.size = size;
    map.image = image;
    return map;
}

SurfaceStyle Colored(const std::string &name, uint8_t red, uint8_t green, uint8_t blue, uint16_t flags)
{
    SurfaceStyle style;
    style.name = name;
    style.red = red;
    style.green = green;
    style.blue = blue;
    style.flags = flags;
    return style;
}

SurfaceStyle Textured(const std::string &name, uint16_t flags, const ImageMap &map)
{
    SurfaceStyle style = Colored(name, 255, 255, 255, flags);
    style.colorMap = map;
    return style;
}

// The centre piece of the opening: a knot with a plasma the host scrolls
// through the texture matrix, and a chrome sheen added on the second stage.
Mesh Knot()
{
    SurfaceStyle style = Textured("Knot", kSmooth, Map(Projection::Planar, kAxisZ, {40, 40, 40}, "plasma.jpg"));
    style.luminosityMap = Map(Projection::Spherical, kAxisY, {1, 1, 1}, "chrome.jpg");
    Mesh mesh;
    AddTorusKnot(mesh, mesh.AddSurface(style), 2, 3, 30, 5, 256, 16);
    return mesh;
}

// A thin golden hoop, parented to the knot in the scenes.
Mesh Hoop()
{
    Mesh mesh;
    AddTorus(mesh, mesh.AddSurface(Colored("Gold", 255, 190, 90, kSmooth)), 48, 1.6f, 64, 10);
    return mesh;
}

// Glowing rings added onto the picture: drawn after everything else,
// unlit, from both sides.
Mesh GlowRings()
{
    Mesh mesh;
    int16_t glow = mesh.AddSurface(Textured("Glow", kAdditive | kNoLighting | kDoubleSided,
                                            Map(Projection::Planar, kAxisZ | kBlended, {150, 150, 1}, "rings.jpg")));
    AddDisc(mesh, glow, 40, 75, 64);
    return mesh;
}

Mesh Sky()
{
    // Two projections without a seam (the engine's cylindrical and
    // spherical ones jump a whole turn of the image at one side, where the
    // mipmaps would blur a stripe): up to 22.5 degrees above the horizon a
    // picture that only changes from top to bottom, projected along x, so
    // that only the height picks the colour; above, the cap seen from
    // straight above, the zenith at the image's centre, with stars.
    Mesh mesh;
    int16_t band = mesh.AddSurface(Textured("Dusk", kSmooth | kNoLighting,
                                            Map(Projection::Planar, kAxisX, {1, 8000, 8000}, "dusk.jpg")));
    int16_t cap = mesh.AddSurface(Textured("Sky", kSmooth | kNoLighting,
                                           Map(Projection::Planar, kAxisY, {8000, 1, 8000}, "sky.jpg")));
    AddDome(mesh, band, cap, 96, 48, 4000, 30);
    return mesh;
}

Mesh Floor()
{
    Mesh mesh;
    AddSheet(mesh, mesh.AddSurface(Textured("Tiles", kSmooth, Map(Projection::Planar, kAxisY, {100, 1, 100},
                                                                  "checker.jpg"))),
             32, 32, 1600, 1600);
    return mesh;
}

constexpr int kSheetCells = 48;

// The morphing pair: a flat sheet of glowing grid lines that curls up into
// a ball. The ball is only the morph's goal and is never drawn itself.
Mesh Sheet()
{
    Mesh mesh;
    AddSheet(mesh, mesh.AddSurface(Textured("Skin", kSmooth | kDoubleSided,
                                            Map(Projection::Planar, kAxisY, {160, 1, 160}, "grid.jpg"))),
             kSheetCells, kSheetCells, 160, 160);
    return mesh;
}

Mesh Ball()
{
    Mesh mesh;
    AddBall(mesh, mesh.AddSurface(Colored("Hidden", 255, 255, 255, kSmooth | 0x0002)), kSheetCells, kSheetCells, 45);
    return mesh;
}

// Translucent gems: textured, see-through, drawn in the blended pass.
Mesh Gem()
{
    SurfaceStyle style = Textured("Gem", kSmooth | kDoubleSided,
                                  Map(Projection::Planar, kAxisY | kBlended, {14, 1, 14}, "plasma.jpg"));
    style.textureOpacity = 0.6f;
    Mesh mesh;
    AddOctahedron(mesh, mesh.AddSurface(style), 7, 11);
    return mesh;
}

Mesh Letter(char letter)
{
    Mesh mesh;
    int16_t face = mesh.AddSurface(Textured("Face", 0, Map(Projection::Planar, kAxisX, {1, 30, 1}, "metal.jpg")));
    int16_t side = mesh.AddSurface(Colored("Side", 255, 90, 40, 0));
    AddBlockText(mesh, face, side, std::string(1, letter), 4, 6);
    return mesh;
}

Mesh DxSeven()
{
    Mesh mesh;
    int16_t face = mesh.AddSurface(Colored("DxFace", 90, 220, 255, 0));
    int16_t side = mesh.AddSurface(Colored("DxSide", 40, 80, 200, 0));
    AddBlockText(mesh, face, side, "DX7", 2.5f, 4);
    return mesh;
}

// A picture frame whose screen shows the texture the host renders into;
// until it does, the plasma.
Mesh Screen()
{
    Mesh mesh;
    int16_t screen = mesh.AddSurface(
        Textured("Screen", kNoLighting | kDoubleSided, Map(Projection::Planar, kAxisZ, {64, 48, 1}, "plasma.jpg")));
    int16_t frame = mesh.AddSurface(Colored("Frame", 60, 60, 80, kSmooth | kDoubleSided));
    AddPanel(mesh, screen, 64, 48, 1, 1);
    Mesh border;
    AddPanel(border, 1, 70, 54, 1, 1);
    mesh.Append(border, {0, 0, 0.5f}, frame);
    return mesh;
}

} // namespace

std::vector<NamedMesh> DemoObjects()
{
    std::vector<NamedMesh> objects = {
        {"knot.lwo", Knot()},   {"hoop.lwo", Hoop()},   {"rings.lwo", GlowRings()}, {"sky.lwo", Sky()},
        {"floor.lwo", Floor()}, {"sheet.lwo", Sheet()}, {"ball.lwo", Ball()},       {"gem.lwo", Gem()},
        {"dx7.lwo", DxSeven()}, {"screen.lwo", Screen()},
    };
    for (const char *letter = kLogoLetters; *letter != '\0'; ++letter)
        objects.push_back({std::string("ltr_") + char(std::tolower(static_cast<unsigned char>(*letter))) + ".lwo",
                           Letter(*letter)});
    return objects;
}

} // namespace democontent
