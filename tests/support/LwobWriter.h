// Builds LightWave object files ("FORM" / "LWOB") for tests: big-endian
// values, chunks, padded names and whole files, correct or broken on purpose.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Big-endian values appended to a byte string.
class ByteWriter {
public:
    ByteWriter &U1(uint8_t value);
    ByteWriter &I2(int16_t value);
    ByteWriter &U2(uint16_t value);
    ByteWriter &U4(uint32_t value);
    ByteWriter &F4(float value);
    ByteWriter &Id(const char *id); // four characters
    // A zero-terminated name padded with one zero byte to an even length.
    ByteWriter &PaddedName(const std::string &name);
    ByteWriter &Append(const Bytes &bytes);
    const Bytes &bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

struct LwobPoint {
    float x, y, z;
};

// A polygon record: its vertex indices and its 1-based surface number.
struct LwobPolygon {
    std::vector<int16_t> vertices;
    int16_t surface;
};

// An identifier, a 32-bit length and the data.
Bytes Chunk(const char *id, const Bytes &data);
// An identifier, a 16-bit length and the data (inside a SURF chunk).
Bytes SubChunk(const char *id, const Bytes &data);

Bytes PointsChunk(const std::vector<LwobPoint> &points);
Bytes SurfaceNamesChunk(const std::vector<std::string> &names);
Bytes PolygonsChunk(const std::vector<LwobPolygon> &polygons);
// A SURF chunk: the padded surface name, then the sub-chunks.
Bytes SurfaceChunk(const std::string &name, std::initializer_list<Bytes> subChunks);

// Sub-chunks of a surface description.
Bytes ColorSubChunk(uint8_t red, uint8_t green, uint8_t blue);
Bytes WordSubChunk(const char *id, uint16_t value);          // FLAG, TFLG
Bytes FloatSubChunk(const char *id, float value);            // TOPC, TFP0, TFP1
Bytes VectorSubChunk(const char *id, float x, float y, float z); // TSIZ, TCTR
Bytes NameSubChunk(const char *id, const std::string &name);  // TIMG, CTEX, LTEX, ...

// "FORM", the form size (the file length minus 8), "LWOB", then the chunks.
Bytes LwobFile(std::initializer_list<Bytes> chunks);
Bytes LwobFile(const std::vector<Bytes> &chunks);

// A small valid object: a unit square in the XY plane as two triangles on
// one surface named "Default".
Bytes SquareObject();
