/*
 * Writes LightWave object bytes. A BigEndian builder appends big-endian numbers, four-character
 * ids and padded names. Chunk and SubChunk add an id and a length (32-bit or 16-bit), then the
 * payload. Each payload is built in its own builder first, so its size is known before its header
 * is written. EncodeLwob puts PNTS, SRFS, POLS and the SURF chunks from SurfaceChunkData into a
 * body, then wraps the body in FORM.
 */
#include "tools/democontent/LwobEncoder.h"

#include <cstring>

namespace democontent {
namespace {

class BigEndian {
public:
    BigEndian &U1(uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    BigEndian &U2(uint16_t value) { return U1(static_cast<uint8_t>(value >> 8)).U1(static_cast<uint8_t>(value)); }
    BigEndian &U4(uint32_t value) { return U2(static_cast<uint16_t>(value >> 16)).U2(static_cast<uint16_t>(value)); }
    // Copies the float's IEEE bits and writes them as one big-endian 32-bit word.
    BigEndian &F4(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return U4(bits);
    }
    BigEndian &Id(const char *id)
    {
        bytes.insert(bytes.end(), id, id + 4);
        return *this;
    }
    // Zero-terminated, padded with one more zero to an even length.
    BigEndian &Name(const std::string &name)
    {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        if ((name.size() + 1) % 2 != 0)
            bytes.push_back(0);
        return *this;
    }
    // The length counts only the payload, not the id and length fields.
    BigEndian &Chunk(const char *id, const Bytes &data)
    {
        Id(id).U4(static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }
    BigEndian &SubChunk(const char *id, const Bytes &data)
    {
        Id(id).U2(static_cast<uint16_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }

    Bytes bytes;
};

// Planar, and any value not listed, fall through to "Planar Image Map".
const char *TextureType(Projection projection)
{
    switch (projection) {
    case Projection::Cylindrical:
        return "Cylindrical Image Map";
    case Projection::Spherical:
        return "Spherical Image Map";
    case Projection::Planar:
        break;
    }
    return "Planar Image Map";
}

void WriteImageMap(BigEndian &out, const char *blockId, const ImageMap &map)
{
    // The block's id (CTEX or LTEX) holds the projection name, and the TIMG, TFLG, TSIZ, TCTR,
    // TFP0 and TFP1 sub-chunks follow it. The image name is prefixed with "Images/".
    out.SubChunk(blockId, BigEndian().Name(TextureType(map.projection)).bytes);
    out.SubChunk("TIMG", BigEndian().Name("Images/" + map.image).bytes);
    out.SubChunk("TFLG", BigEndian().U2(map.flags).bytes);
    out.SubChunk("TSIZ", BigEndian().F4(map.size.x).F4(map.size.y).F4(map.size.z).bytes);
    out.SubChunk("TCTR", BigEndian().F4(map.center.x).F4(map.center.y).F4(map.center.z).bytes);
    out.SubChunk("TFP0", BigEndian().F4(map.wrapWidth).bytes);
    out.SubChunk("TFP1", BigEndian().F4(map.wrapHeight).bytes);
}

Bytes SurfaceChunkData(const SurfaceStyle &style)
{
    BigEndian out;
    out.Name(style.name);
    // The colour is three bytes followed by a zero byte.
    out.SubChunk("COLR", BigEndian().U1(style.red).U1(style.green).U1(style.blue).U1(0).bytes);
    out.SubChunk("FLAG", BigEndian().U2(style.flags).bytes);
    if (style.colorMap)
        WriteImageMap(out, "CTEX", *style.colorMap);
    if (style.luminosityMap)
        WriteImageMap(out, "LTEX", *style.luminosityMap);
    // TOPC is written only when the opacity differs from exactly 1.
    if (style.textureOpacity != 1.0f)
        out.SubChunk("TOPC", BigEndian().F4(style.textureOpacity).bytes);
    return out.bytes;
}

} // namespace

Bytes EncodeLwob(const Mesh &mesh)
{
    BigEndian points;
    for (Vec3 p : mesh.points)
        points.F4(p.x).F4(p.y).F4(p.z);
    BigEndian names;
    for (const SurfaceStyle &style : mesh.surfaces)
        names.Name(style.name);
    BigEndian polygons;
    for (const Triangle &t : mesh.triangles) {
        // Each polygon is a vertex count of 3, three 16-bit point indices and its 1-based surface
        // number. Wider indices lose their high bits, so the point count must fit.
        polygons.U2(3);
        for (int32_t index : {t.a, t.b, t.c})
            polygons.U2(static_cast<uint16_t>(index));
        polygons.U2(static_cast<uint16_t>(t.surface));
    }

    BigEndian body;
    body.Id("LWOB");
    body.Chunk("PNTS", points.bytes).Chunk("SRFS", names.bytes).Chunk("POLS", polygons.bytes);
    for (const SurfaceStyle &style : mesh.surfaces)
        body.Chunk("SURF", SurfaceChunkData(style));
    // The FORM length includes the "LWOB" id at the start of the body.
    return BigEndian().Chunk("FORM", body.bytes).bytes;
}

} // namespace democontent
