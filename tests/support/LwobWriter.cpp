/*
 * Builds LightWave object bytes. ByteWriter appends big-endian values and returns itself so calls
 * can be chained. Chunk and SubChunk put an identifier and a length in front of data. The chunk
 * helpers encode points, names, polygons and surfaces, and LwobFile wraps the chunks in a FORM
 * header.
 */
#include "support/LwobWriter.h"

#include <cstring>

ByteWriter &ByteWriter::U1(uint8_t value)
{
    bytes_.push_back(value);
    return *this;
}

ByteWriter &ByteWriter::I2(int16_t value)
{
    // The value is reinterpreted as its two's-complement bit pattern, so -1 is written as FF FF.
    return U2(static_cast<uint16_t>(value));
}

ByteWriter &ByteWriter::U2(uint16_t value)
{
    // The high byte goes first: 0x1234 is written as 12 34.
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    bytes_.push_back(static_cast<uint8_t>(value));
    return *this;
}

ByteWriter &ByteWriter::U4(uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes_.push_back(static_cast<uint8_t>(value >> shift));
    return *this;
}

ByteWriter &ByteWriter::F4(float value)
{
    uint32_t bits;
    // memcpy copies the float's bit pattern unchanged, and U4 then writes it big-endian.
    std::memcpy(&bits, &value, sizeof bits);
    return U4(bits);
}

ByteWriter &ByteWriter::Id(const char *id)
{
    // Exactly four bytes are copied and no terminator is added, so id must have at least four
    // characters.
    bytes_.insert(bytes_.end(), id, id + 4);
    return *this;
}

ByteWriter &ByteWriter::PaddedName(const std::string &name)
{
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back(0);
    // The name and its terminator are padded to an even length. "Default" takes 7+1=8 bytes and
    // gets no pad, while "ab" takes 3 bytes and gets one extra zero.
    if ((name.size() + 1) % 2 != 0)
        bytes_.push_back(0);
    return *this;
}

ByteWriter &ByteWriter::Append(const Bytes &bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes Chunk(const char *id, const Bytes &data)
{
    // The 32-bit length counts only the data, not the 8 bytes of identifier and length.
    return ByteWriter().Id(id).U4(static_cast<uint32_t>(data.size())).Append(data).bytes();
}

Bytes SubChunk(const char *id, const Bytes &data)
{
    // Sub-chunks carry a 16-bit length that counts only the data, so their header is 6 bytes.
    return ByteWriter().Id(id).U2(static_cast<uint16_t>(data.size())).Append(data).bytes();
}

Bytes PointsChunk(const std::vector<LwobPoint> &points)
{
    ByteWriter data;
    for (const LwobPoint &p : points)
        data.F4(p.x).F4(p.y).F4(p.z);
    return Chunk("PNTS", data.bytes());
}

Bytes SurfaceNamesChunk(const std::vector<std::string> &names)
{
    ByteWriter data;
    for (const std::string &name : names)
        data.PaddedName(name);
    return Chunk("SRFS", data.bytes());
}

Bytes PolygonsChunk(const std::vector<LwobPolygon> &polygons)
{
    ByteWriter data;
    for (const LwobPolygon &polygon : polygons) {
        // Each polygon record is its vertex count, then the indices, then the surface number, all
        // 16-bit.
        data.I2(static_cast<int16_t>(polygon.vertices.size()));
        for (int16_t index : polygon.vertices)
            data.I2(index);
        data.I2(polygon.surface);
    }
    return Chunk("POLS", data.bytes());
}

Bytes SurfaceChunk(const std::string &name, std::initializer_list<Bytes> subChunks)
{
    ByteWriter data;
    data.PaddedName(name);
    for (const Bytes &subChunk : subChunks)
        data.Append(subChunk);
    return Chunk("SURF", data.bytes());
}

Bytes ColorSubChunk(uint8_t red, uint8_t green, uint8_t blue)
{
    // The colour takes four bytes, with the last one always 0.
    return SubChunk("COLR", ByteWriter().U1(red).U1(green).U1(blue).U1(0).bytes());
}

Bytes WordSubChunk(const char *id, uint16_t value)
{
    return SubChunk(id, ByteWriter().U2(value).bytes());
}

Bytes FloatSubChunk(const char *id, float value)
{
    return SubChunk(id, ByteWriter().F4(value).bytes());
}

Bytes VectorSubChunk(const char *id, float x, float y, float z)
{
    return SubChunk(id, ByteWriter().F4(x).F4(y).F4(z).bytes());
}

Bytes NameSubChunk(const char *id, const std::string &name)
{
    return SubChunk(id, ByteWriter().PaddedName(name).bytes());
}

Bytes LwobFile(std::initializer_list<Bytes> chunks)
{
    return LwobFile(std::vector<Bytes>(chunks));
}

Bytes LwobFile(const std::vector<Bytes> &chunks)
{
    ByteWriter body;
    body.Id("LWOB");
    for (const Bytes &chunk : chunks)
        body.Append(chunk);
    // The FORM size counts the "LWOB" identifier and every chunk, but not the 8 bytes of "FORM"
    // and the size itself.
    return ByteWriter().Id("FORM").U4(static_cast<uint32_t>(body.bytes().size())).Append(body.bytes()).bytes();
}

Bytes SquareObject()
{
    // Surface number 1 in both polygons refers to the first name in SRFS, "Default". The two
    // triangles share the diagonal from point 0 to point 2.
    return LwobFile({
        PointsChunk({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
        SurfaceNamesChunk({"Default"}),
        PolygonsChunk({{{0, 1, 2}, 1}, {{0, 2, 3}, 1}}),
        SurfaceChunk("Default", {ColorSubChunk(200, 200, 200), WordSubChunk("FLAG", 4)}),
    });
}
