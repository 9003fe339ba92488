/*
 * Loads an object file in one forward pass over its chunks, after checking the FORM header against
 * the file's length. Point, surface-name and polygon chunks fill the node's vertex, surface and
 * triangle tables. Polygons must follow both of the others, and each table may be read only once.
 * Surface-name and polygon chunks are each read twice: first to count, then, after seeking back,
 * to fill a table allocated at that count. Stored triangles are then linked to their vertices,
 * face and vertex normals are computed, and each surface gets its list of vertex indices.
 */
#include "scene/ObjectLoader.h"

#include "base/FatalError.h"
#include "scene/ObjectFile.h"
#include "scene/ScopedDiskFile.h"
#include "scene/SurfaceReader.h"
#include "vdisk/FileAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>


namespace {

// State shared by the chunk readers during one load: the node being filled, the open file, the
// file's total length and the name it was opened under.
struct ObjectReader {
    ObjectNode &node;
    DiskFile &file;
    int32_t length;       // of the whole file
    const char *fileName; // as opened
};

// The name a polygon that is not a triangle is reported under: the matched
// member's own name when reading from the archive in place.
std::string ReportedName(const ObjectReader &reader)
{
    const VirtualDiskEntry *entry = reader.file.entry;
    if (TheFileAccess.Mode == ArchiveDirect && entry != nullptr)
        return std::string(entry->name, strnlen(entry->name, sizeof entry->name));
    return reader.fileName;
}

template <typename T>
std::unique_ptr<T[]> AllocateArray(int32_t count)
{
    // The trailing () value-initialises the elements, and nothrow new gives null on failure, which
    // callers turn into kObjectNoMemory.
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(count)]());
}

uint16_t LoadU16(const uint8_t *bytes)
{
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

float LoadF32(const uint8_t *bytes)
{
    // Uses the same byte order and bit copy as ReadF4, but reads from bytes already in memory.
    const uint32_t bits = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                          static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Reads a chunk's data in blocks through a small buffer of its own, never
// past the chunk's end, so that no chunk needs room of its own size.
class ChunkStream {
public:
    ChunkStream(DiskFile &file, uint32_t length) : file_(file), unread_(length) {}

    // The next size bytes (at most the buffer's size): 0, kObjectBadFormat
    // when the chunk ends first, or kObjectReadError.
    int8_t Take(size_t size, const uint8_t *&bytes)
    {
        // Refills only when fewer than size bytes remain buffered. For example, with 12-byte
        // points, 341 takes use 4092 bytes, so the 342nd take finds 4 bytes left and refills
        // first.
        if (end_ - begin_ < size)
            if (int8_t result = Refill(size))
                return result;
        bytes = buffer_ + begin_;
        begin_ += size;
        return kObjectLoaded;
    }

    // The chunk is finished only when the buffer is drained and no byte of the chunk is left in
    // the file.
    bool AtEnd() const { return begin_ == end_ && unread_ == 0; }

private:
    int8_t Refill(size_t size)
    {
        // Leftover bytes move to the front so that a record split across two reads stays
        // contiguous. The free space is then filled, but never beyond the chunk's unread bytes. If
        // fewer than size bytes are available after that, the chunk ended mid-record.
        std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        const size_t wanted = std::min<size_t>(sizeof buffer_ - end_, unread_);
        if (wanted > 0) {
            if (DiskRead(buffer_ + end_, wanted, 1, file_) == 0)
                return kObjectReadError;
            end_ += wanted;
            unread_ -= static_cast<uint32_t>(wanted);
        }
        return end_ >= size ? kObjectLoaded : kObjectBadFormat;
    }

    DiskFile &file_;
    uint32_t unread_;
    uint8_t buffer_[4096];
    size_t begin_ = 0;
    size_t end_ = 0;
};

// ---------------------------------------------------------------- points

int8_t ReadPoints(ObjectReader &reader, uint32_t chunkLength)
{
    ObjectNode &node = reader.node;
    // A second points chunk makes the file a bad one.
    if (node.vertices != nullptr)
        return kObjectBadFormat;
    const int32_t length = static_cast<int32_t>(chunkLength);
    if (length < 12)
        return kObjectZeroLength;
    // Each point is three 4-byte floats, so a 36-byte chunk gives 3 points; bytes after the last
    // whole point are never read as a point.
    const int32_t count = length / 12;
    if (count > kMaxObjectVertices)
        return kObjectTooManyVertices;

    node.vertices = AllocateArray<MeshVertex>(count);
    if (node.vertices == nullptr)
        return kObjectNoMemory;
    node.vertexCount = count;

    // The stream is bounded to the whole points, so it never reads the trailing bytes.
    ChunkStream points(reader.file, static_cast<uint32_t>(count) * 12);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t *point;
        if (int8_t result = points.Take(12, point))
            return result;
        node.vertices[i].position = {LoadF32(point), LoadF32(point + 4), LoadF32(point + 8)};
    }
    // An odd length has one byte beyond the last whole point.
    return length % 2 != 0 ? SkipBytes(reader.file, 1) : kObjectLoaded;
}

// ---------------------------------------------------------------- surface names

int8_t CountSurfaceNames(DiskFile &file, int32_t length, int32_t &count)
{
    count = 0;
    std::string name;
    for (int32_t remaining = length; remaining > 0;) {
        if (int8_t result = ReadPaddedName(file, name, remaining))
            return result;
        // surfaceCount is an int16_t, so a count past its maximum is refused before it could wrap.
        if (++count > std::numeric_limits<int16_t>::max())
            return kObjectBadFormat;
    }
    return kObjectLoaded;
}

int8_t ReadSurfaceNames(ObjectReader &reader, uint32_t chunkLength)
{
    ObjectNode &node = reader.node;
    if (node.surfaces != nullptr)
        return kObjectBadFormat;
    if (chunkLength == 0)
        return kObjectZeroLength;
    const int32_t length = static_cast<int32_t>(chunkLength);
    // The start position is remembered so the second pass can reread the same names.
    const int32_t start = DiskTell(reader.file);

    // First pass counts, so that the table is allocated once at its size.
    int32_t count;
    if (int8_t result = CountSurfaceNames(reader.file, length, count))
        return result;
    node.surfaces = AllocateArray<Surface>(count);
    if (node.surfaces == nullptr)
        return kObjectNoMemory;
    node.surfaceCount = static_cast<int16_t>(count);
    if (DiskSeek(reader.file, start, SEEK_SET) != 0)
        return kObjectSeekError;

    std::string name;
    int32_t remaining = length;
    for (int32_t i = 0; i < count; ++i) {
        if (int8_t result = ReadPaddedName(reader.file, name, remaining))
            return result;
        if (name.size() > kMaxSurfaceNameLength)
            name.resize(kMaxSurfaceNameLength);
        // Surface i takes the i-th name, so a 1-based surface number in a polygon record indexes
        // this table at number - 1.
        node.surfaces[i].name = name;
    }
    return kObjectLoaded;
}

// ---------------------------------------------------------------- polygons

struct PolygonRecord {
    int16_t a, b, c;
    int16_t surface;
};

// One polygon record; anything but a triangle ends the process. A record
// that runs past the end of its chunk makes the file a bad one.
int8_t ReadPolygon(const ObjectReader &reader, ChunkStream &stream, PolygonRecord &polygon)
{
    const uint8_t *bytes;
    if (int8_t result = stream.Take(2, bytes))
        return result;
    // The first field is the vertex count, and FatalError receives the file's reported name as its
    // message.
    if (static_cast<int16_t>(LoadU16(bytes)) != 3)
        FatalError(ReportedName(reader).c_str());
    if (int8_t result = stream.Take(8, bytes))
        return result;
    // Three vertex indices follow, then the surface number, each a big-endian 16-bit value.
    polygon = {static_cast<int16_t>(LoadU16(bytes)), static_cast<int16_t>(LoadU16(bytes + 2)),
               static_cast<int16_t>(LoadU16(bytes + 4)), static_cast<int16_t>(LoadU16(bytes + 6))};
    return kObjectLoaded;
}

bool IsVertexIndex(const ObjectNode &node, int16_t index)
{
    return index >= 0 && index < node.vertexCount;
}

int8_t CountTriangles(const ObjectReader &reader, uint32_t length, int32_t &count)
{
    count = 0;
    ChunkStream stream(reader.file, length);
    PolygonRecord polygon;
    // Counting reads records until the chunk is used up; a record cut short by the chunk's end
    // gives kObjectBadFormat.
    while (!stream.AtEnd()) {
        if (int8_t result = ReadPolygon(reader, stream, polygon))
            return result;
        ++count;
    }
    return kObjectLoaded;
}

int8_t StoreTriangles(const ObjectReader &reader, uint32_t length)
{
    ObjectNode &node = reader.node;
    ChunkStream stream(reader.file, length);
    PolygonRecord record;
    // A fresh stream over the same chunk reads exactly the counted records.
    for (int32_t i = 0; i < node.polygonCount; ++i) {
        if (int8_t result = ReadPolygon(reader, stream, record))
            return result;
        // Indices are checked against the vertex table here, so that LinkTriangles can index it
        // and the later uint16_t casts keep the values.
        if (!IsVertexIndex(node, record.a) || !IsVertexIndex(node, record.b) || !IsVertexIndex(node, record.c))
            return kObjectBadFormat;
        MeshPolygon &polygon = node.polygons[i];
        polygon.a = record.a;
        polygon.b = record.b;
        polygon.c = record.c;
        polygon.surface = record.surface;
    }
    return kObjectLoaded;
}

// Links each triangle to its vertices; a vertex takes the surface of the
// first triangle that uses it.
int8_t LinkTriangles(ObjectNode &node)
{
    for (int32_t i = 0; i < node.polygonCount; ++i) {
        MeshPolygon &polygon = node.polygons[i];
        // The pointers are set before the surface test, so a zero surface stops the load with this
        // triangle already linked.
        polygon.pointA = &node.vertices[polygon.a];
        polygon.pointB = &node.vertices[polygon.b];
        polygon.pointC = &node.vertices[polygon.c];
        if (polygon.surface == 0)
            return kObjectZeroSurface;
        for (MeshVertex *vertex : {polygon.pointA, polygon.pointB, polygon.pointC})
            if (vertex->surface == 0)
                vertex->surface = polygon.surface;
    }
    return kObjectLoaded;
}

Vector3 FaceNormal(const MeshPolygon &polygon)
{
    const Vector3 &a = polygon.pointA->position;
    const Vector3 &b = polygon.pointB->position;
    const Vector3 &c = polygon.pointC->position;
    const Vector3 e1 = {a.x - b.x, a.y - b.y, a.z - b.z};
    const Vector3 e2 = {a.x - c.x, a.y - c.y, a.z - c.z};
    // Cross product of a-b and a-c. For example, a=(0,0,0), b=(1,0,0) and c=(0,1,0) give
    // e1=(-1,0,0), e2=(0,-1,0) and n=(0,0,1).
    Vector3 n = {e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A degenerate triangle has length 0 and keeps its zero normal instead of being divided by
    // zero.
    if (length != 0.0f) {
        const float scale = 1.0f / length;
        n = {n.x * scale, n.y * scale, n.z * scale};
    }
    return n;
}

void AddToVertex(MeshVertex &vertex, const Vector3 &normal)
{
    vertex.normal = {vertex.normal.x + normal.x, vertex.normal.y + normal.y, vertex.normal.z + normal.z};
    // The count saturates: beyond it only the normal's direction matters.
    if (vertex.useCount < std::numeric_limits<int16_t>::max())
        ++vertex.useCount;
}

void ComputeNormals(ObjectNode &node)
{
    for (int32_t i = 0; i < node.polygonCount; ++i)
        node.polygons[i].normal = FaceNormal(node.polygons[i]);
    // Sums and use counts restart from zero, so a second call does not add to earlier results.
    for (int32_t i = 0; i < node.vertexCount; ++i) {
        node.vertices[i].normal = {0.0f, 0.0f, 0.0f};
        node.vertices[i].useCount = 0;
    }
    for (int32_t i = 0; i < node.polygonCount; ++i) {
        const MeshPolygon &polygon = node.polygons[i];
        AddToVertex(*polygon.pointA, polygon.normal);
        AddToVertex(*polygon.pointB, polygon.normal);
        AddToVertex(*polygon.pointC, polygon.normal);
    }
    for (int32_t i = 0; i < node.vertexCount; ++i) {
        MeshVertex &vertex = node.vertices[i];
        if (vertex.useCount <= 0)
            continue;
        // Example: faces with normals (0,0,1) and (1,0,0) sum to (1,0,1). Divided by 2 this is
        // (0.5,0,0.5), and after normalising it is about (0.707,0,0.707). A vertex used by no
        // triangle keeps its zero normal.
        const float average = 1.0f / static_cast<float>(vertex.useCount);
        Vector3 &n = vertex.normal;
        n = {n.x * average, n.y * average, n.z * average};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length != 0.0f) {
            const float scale = 1.0f / length;
            n = {n.x * scale, n.y * scale, n.z * scale};
        }
    }
}

// One index list per surface: a, b, c of each of its triangles, in triangle
// order. Triangles whose surface number names no surface are in no list.
int8_t BuildIndexLists(ObjectNode &node)
{
    std::unique_ptr<int32_t[]> counts = AllocateArray<int32_t>(node.surfaceCount);
    if (counts == nullptr)
        return kObjectNoMemory;
    for (int32_t i = 0; i < node.polygonCount; ++i) {
        const int16_t surface = node.polygons[i].surface;
        // Surface numbers are 1-based, while counts is indexed from 0.
        if (surface >= 1 && surface <= node.surfaceCount)
            ++counts[surface - 1];
    }
    for (int16_t s = 0; s < node.surfaceCount; ++s) {
        // The cap is checked before three times the count is narrowed into the int16_t indexCount.
        if (counts[s] > kMaxSurfaceTriangles)
            return kObjectSurfaceTooLarge;
        Surface &surface = node.surfaces[s];
        surface.indexCount = static_cast<int16_t>(3 * counts[s]);
        // A surface with no triangles keeps a null index list and an indexCount of 0.
        if (counts[s] == 0)
            continue;
        surface.indices = AllocateArray<uint16_t>(surface.indexCount);
        if (surface.indices == nullptr)
            return kObjectNoMemory;
        counts[s] = 0; // from here on: indices written so far
    }
    for (int32_t i = 0; i < node.polygonCount; ++i) {
        const MeshPolygon &polygon = node.polygons[i];
        if (polygon.surface < 1 || polygon.surface > node.surfaceCount)
            continue;
        int32_t &written = counts[polygon.surface - 1];
        uint16_t *indices = node.surfaces[polygon.surface - 1].indices.get();
        // written cannot pass indexCount, because this pass sees exactly the triangles counted in
        // the first one.
        indices[written++] = static_cast<uint16_t>(polygon.a);
        indices[written++] = static_cast<uint16_t>(polygon.b);
        indices[written++] = static_cast<uint16_t>(polygon.c);
    }
    return kObjectLoaded;
}

int8_t ReadPolygons(ObjectReader &reader, uint32_t chunkLength)
{
    ObjectNode &node = reader.node;
    // Indices and surface numbers refer to the points and names before them.
    if (node.vertices == nullptr || node.surfaces == nullptr || node.polygons != nullptr)
        return kObjectBadFormat;

    // Two passes: the first counts the triangles so that the table is
    // allocated once at its size, the second, after seeking back, fills it.
    const int32_t start = DiskTell(reader.file);
    int32_t count;
    if (int8_t result = CountTriangles(reader, chunkLength, count))
        return result;
    if (DiskSeek(reader.file, start, SEEK_SET) != 0)
        return kObjectSeekError;
    if (count == 0)
        return kObjectNoTriangles;
    node.polygons = AllocateArray<MeshPolygon>(count);
    if (node.polygons == nullptr)
        return kObjectNoMemory;
    node.polygonCount = count;

    // The order matters: indices are validated while storing, linking needs valid indices, normals
    // need the vertex pointers, and index lists need each triangle's surface.
    if (int8_t result = StoreTriangles(reader, chunkLength))
        return result;
    if (int8_t result = LinkTriangles(node))
        return result;
    ComputeNormals(node);
    return BuildIndexLists(node);
}

// ---------------------------------------------------------------- file

// A chunk whose length runs past the end of the file is read like any
// other: the read that meets the end delivers nothing (code 5), a name cut
// off by it gives code 2, and a skip past it ends the file.
int8_t ReadChunk(ObjectReader &reader, const ChunkId &id)
{
    uint32_t length;
    if (int8_t result = ReadU4(reader.file, length))
        return result;
    // The length is read before dispatch, so each reader starts at the chunk's first data byte.
    if (id.Is("PNTS"))
        return ReadPoints(reader, length);
    if (id.Is("SRFS"))
        return ReadSurfaceNames(reader, length);
    if (id.Is("POLS"))
        return ReadPolygons(reader, length);
    if (id.Is("SURF"))
        return ReadSurface(reader.node, reader.file, length);
    return SkipBytes(reader.file, length); // CRVS, PCHS
}

// An identifier outside this list stops the load with kObjectUnknownChunk instead of being
// skipped.
bool IsKnownChunk(const ChunkId &id)
{
    for (const char *known : {"PNTS", "SRFS", "POLS", "CRVS", "PCHS", "SURF"})
        if (id.Is(known))
            return true;
    return false;
}

int8_t ReadHeader(ObjectReader &reader)
{
    ChunkId id;
    uint32_t formSize;
    if (int8_t result = ReadId(reader.file, id))
        return result;
    if (!id.Is("FORM"))
        return kObjectBadFormat;
    if (int8_t result = ReadU4(reader.file, formSize))
        return result;
    // The FORM size counts everything after its own 8-byte header, so a 1000-byte file needs a
    // size of 992. Widening to 64 bits keeps the + 8 from wrapping.
    if (static_cast<int64_t>(formSize) + 8 != reader.length)
        return kObjectBadFormat;
    if (int8_t result = ReadId(reader.file, id))
        return result;
    return id.Is("LWOB") ? kObjectLoaded : kObjectBadFormat;
}

int8_t ReadObject(ObjectNode &node, const char *fileName)
{
    ScopedDiskFile scoped;
    if (!scoped.Open(fileName, "rb"))
        return kObjectNoFile;
    DiskFile &file = scoped.file();
    // The file's length comes from seeking to its end; it bounds the chunk loop and is checked
    // against the FORM size.
    if (DiskSeek(file, 0, SEEK_END) != 0)
        return kObjectSeekError;
    const int32_t length = DiskTell(file);
    if (length < 0)
        return kObjectSeekError;
    // An empty file counts as a bad format, not a read error.
    if (length == 0)
        return kObjectBadFormat;
    if (DiskSeek(file, 0, SEEK_SET) != 0)
        return kObjectSeekError;

    ObjectReader reader{node, file, length, fileName};
    if (int8_t result = ReadHeader(reader))
        return result;
    for (;;) {
        const int32_t position = DiskTell(file);
        if (position < 0)
            return kObjectSeekError;
        // Stopping at or past the file's length lets a final chunk skipped beyond the end finish
        // the load normally.
        if (position >= length)
            return kObjectLoaded;
        ChunkId id;
        if (int8_t result = ReadId(file, id))
            return result;
        if (!IsKnownChunk(id))
            return kObjectUnknownChunk;
        if (int8_t result = ReadChunk(reader, id))
            return result;
    }
}

} // namespace

int8_t LoadObjectFile(ObjectNode &node, const char *fileName)
{
    // The code is kept in the node, so it stays available after the call returns.
    node.loadError = ReadObject(node, fileName);
    return node.loadError;
}
