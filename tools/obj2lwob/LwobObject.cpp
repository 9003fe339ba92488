/*
 * Writes an LwobObject in the IFF-style LWOB layout with every value big-endian. Each chunk body
 * is first built in its own BigEndian buffer, so its length is known before the identifier and
 * length are written ahead of it. WriteLwob builds the PNTS, SRFS and POLS bodies and one SURF
 * body per surface, then puts them in an LWOB form. That form is wrapped in a FORM chunk whose
 * length covers everything after its own header.
 */
#include "tools/obj2lwob/LwobObject.h"

#include <cstring>

namespace {

// Big-endian values appended to a byte string.
class BigEndian {
public:
    void U1(uint8_t value) { bytes_.push_back(value); }
    void U2(uint16_t value)
    {
        U1(static_cast<uint8_t>(value >> 8));
        U1(static_cast<uint8_t>(value));
    }
    void U4(uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            U1(static_cast<uint8_t>(value >> shift));
    }
    void F4(float value)
    {
        uint32_t bits;
        // The float's four bytes are copied into an integer so they can be written high byte first
        // like any U4.
        std::memcpy(&bits, &value, sizeof bits);
        U4(bits);
    }
    void Point(const Point3 &point)
    {
        F4(point.x);
        F4(point.y);
        F4(point.z);
    }
    // Exactly four bytes, with no terminator.
    void Id(const char *id) { bytes_.insert(bytes_.end(), id, id + 4); }
    // Zero-terminated and padded with a zero byte to an even length.
    void PaddedName(const std::string &name)
    {
        bytes_.insert(bytes_.end(), name.begin(), name.end());
        U1(0);
        // Name plus terminator is odd when the name's length is even: "Wood" writes 4 + 1 + 1 = 6
        // bytes, and "Metal" writes 5 + 1 = 6.
        if (name.size() % 2 == 0)
            U1(0);
    }
    void Append(const std::vector<uint8_t> &bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
    // An identifier, a 32-bit length and the data.
    void Chunk(const char *id, const BigEndian &data)
    {
        Id(id);
        // The length counts only the data, not the eight header bytes.
        U4(static_cast<uint32_t>(data.bytes_.size()));
        Append(data.bytes_);
    }
    // An identifier, a 16-bit length and the data, inside a SURF chunk.
    void SubChunk(const char *id, const BigEndian &data)
    {
        Id(id);
        // The length has 16 bits, so a sub-chunk body must stay below 65536 bytes.
        U2(static_cast<uint16_t>(data.bytes_.size()));
        Append(data.bytes_);
    }
    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

const char *TextureType(MapKind kind)
{
    switch (kind) {
    case MapKind::Cylindrical:
        return "Cylindrical Image Map";
    case MapKind::Spherical:
        return "Spherical Image Map";
    default:
        return "Planar Image Map";
    }
}

// The texture flag word's projection axis: X 1, Y 2, Z 4.
uint16_t AxisFlag(MapAxis axis)
{
    return axis == MapAxis::X ? 1 : axis == MapAxis::Y ? 2 : 4;
}

// LightWave's smoothing bit; the engine shades a surface smoothly whenever
// its flag word is not 0.
constexpr uint16_t kSmoothingFlag = 0x0004;

void WriteImageMap(BigEndian &surf, const ImageMap &map)
{
    BigEndian type, image, flags, size, center;
    type.PaddedName(TextureType(map.kind));
    surf.SubChunk("CTEX", type);
    image.PaddedName(map.image);
    surf.SubChunk("TIMG", image);
    flags.U2(AxisFlag(map.axis));
    surf.SubChunk("TFLG", flags);
    size.Point(map.size);
    surf.SubChunk("TSIZ", size);
    center.Point(map.center);
    surf.SubChunk("TCTR", center);
    // Planar maps end here; cylindrical and spherical maps add their wrap counts.
    if (map.kind == MapKind::Planar)
        return;
    BigEndian wrapWidth, wrapHeight;
    wrapWidth.F4(map.wrapWidth);
    surf.SubChunk("TFP0", wrapWidth);
    wrapHeight.F4(map.wrapHeight);
    surf.SubChunk("TFP1", wrapHeight);
}

BigEndian SurfaceChunk(const LwobSurface &surface)
{
    BigEndian surf, color, flag;
    surf.PaddedName(surface.name);
    for (uint8_t channel : surface.color)
        color.U1(channel);
    // COLR is four bytes: the three channels and a zero.
    color.U1(0);
    surf.SubChunk("COLR", color);
    // The smoothing bit is combined with any further bits set in surface.flags.
    flag.U2(static_cast<uint16_t>((surface.smooth ? kSmoothingFlag : 0) | surface.flags));
    surf.SubChunk("FLAG", flag);
    if (surface.map)
        WriteImageMap(surf, *surface.map);
    return surf;
}

} // namespace

std::vector<uint8_t> WriteLwob(const LwobObject &object)
{
    BigEndian points, names, polygons, form;
    for (const Point3 &point : object.points)
        points.Point(point);
    for (const LwobSurface &surface : object.surfaces)
        names.PaddedName(surface.name);
    for (const LwobTriangle &triangle : object.triangles) {
        // Each polygon record is five words: corner count 3, three point indices and the 1-based
        // surface number.
        polygons.U2(3);
        polygons.U2(triangle.a);
        polygons.U2(triangle.b);
        polygons.U2(triangle.c);
        polygons.U2(triangle.surface);
    }
    // The LWOB form type comes first in the FORM body, ahead of the chunks.
    form.Id("LWOB");
    form.Chunk("PNTS", points);
    form.Chunk("SRFS", names);
    form.Chunk("POLS", polygons);
    for (const LwobSurface &surface : object.surfaces)
        form.Chunk("SURF", SurfaceChunk(surface));

    BigEndian file;
    file.Chunk("FORM", form);
    return file.bytes();
}
