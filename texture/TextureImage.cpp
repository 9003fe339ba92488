#include "texture/TextureImage.h"

#include "base/FatalError.h"
#include "platform/jpeg/Ijl.h"
#include "texture/TextureManager.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"

#include <cstddef>
#include <cstdio>

namespace {

[[noreturn]] void FatalErrorWithName(const char *format, const char *name)
{
    char text[1024];
    std::snprintf(text, sizeof text, format, name);
    FatalError(text);
}

// The JPEG library's record for one image, freed whatever happens.
class JpegRecord {
public:
    JpegRecord() { ijlInit(&properties); }
    ~JpegRecord() { ijlFree(&properties); }
    JpegRecord(const JpegRecord &) = delete;
    JpegRecord &operator=(const JpegRecord &) = delete;

    JPEG_CORE_PROPERTIES properties;
};

// Reads the open file whole into CacheBuffer2; its size, or 0 when nothing
// could be read. A file that does not fit the buffer ends the process.
uint32_t ReadWholeFile(DiskFile &file, uint32_t size, const char *name)
{
    if (size > kCacheBufferSize)
        FatalErrorWithName("The Texture File Is Too Large To Be Loaded %s", name);
    if (size == 0 || DiskRead(TheFileAccess.CacheBuffer2, size, 1, file) == 0)
        return 0;
    return size;
}

// A plain file on disk; 0 when it cannot be opened or read, which ends on
// the caller's "Can't Load JPeG" path.
uint32_t ReadPlainFile(const char *name)
{
    DiskFile file{};
    if (!DiskOpen(name, "rb", file))
        return 0;
    int32_t size = -1;
    if (DiskSeek(file, 0, SEEK_END) == 0)
        size = DiskTell(file);
    uint32_t read = 0;
    if (size > 0 && DiskSeek(file, 0, SEEK_SET) == 0)
        read = ReadWholeFile(file, static_cast<uint32_t>(size), name);
    DiskClose(file);
    return read;
}

// A stored member of the open archive, read in place.
uint32_t ReadArchiveMember(const char *name)
{
    DiskFile file{};
    if (!DiskOpen(name, "rb", file))
        FatalErrorWithName("Can't Open Texture From Virtual Disk %s", name);
    uint32_t size = ReadWholeFile(file, file.entry->unpackedSize, name);
    if (size == 0)
        FatalErrorWithName("Can't Read Texture From Virtual Disk %s", name);
    DiskClose(file);
    return size;
}

// The file's bytes in CacheBuffer2, by the engine's access mode; their count.
uint32_t ReadImageFile(const char *name)
{
    if (TheFileAccess.Mode == PlainFiles)
        return ReadPlainFile(name);
    if (!TheFileAccess.Disk.opened || (TheFileAccess.Mode != ArchiveDirect && TheFileAccess.Mode != ArchiveCached))
        FatalError("You Did Not Define Any Source");
    if (TheFileAccess.Mode == ArchiveDirect)
        return ReadArchiveMember(name);

    // Cached members would need a caching buffer, and the loader takes both:
    // the member is read in place instead, with no cached file open.
    if (TheFileAccess.CacheBuffer1Busy != 0 || TheFileAccess.CacheBuffer2Busy != 0)
        FatalError("There're Some DisClosed Files Which Use Caching Buffors");
    TheFileAccess.Mode = ArchiveDirect;
    uint32_t size = ReadArchiveMember(name);
    TheFileAccess.Mode = ArchiveCached;
    return size;
}

IDirectDrawSurface7 *ScratchSurfaceOfSide(uint32_t side)
{
    for (int i = 0; i < kScratchSurfaces; ++i)
        if (kScratchSides[i] == side)
            return TheTextureManager.scratch[i];
    return nullptr;
}

// Rows of blue, green, red bytes (rowBytes apart) into 32-bit pixels (pitch
// bytes apart); the fourth byte of every pixel keeps its value.
void ConvertRows(const uint8_t *decoded, uint32_t rowBytes, uint8_t *pixels, LONG pitch, uint32_t width,
                 uint32_t height)
{
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *from = decoded + static_cast<size_t>(y) * rowBytes;
        uint8_t *to = pixels + static_cast<ptrdiff_t>(y) * pitch;
        for (uint32_t x = 0; x < width; ++x, from += 3, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
}

bool CopyIntoScratch(IDirectDrawSurface7 *scratch, uint32_t rowBytes, uint32_t width, uint32_t height)
{
    DDSURFACEDESC2 &desc = TheTextureManager.scratchDesc;
    desc.dwSize = sizeof desc;
    if (FAILED(scratch->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)))
        return false;
    // Four bytes a pixel are written: only into a 32-bit surface.
    bool writable = desc.lpSurface != nullptr && desc.ddpfPixelFormat.dwRGBBitCount == 32;
    if (writable)
        ConvertRows(TheFileAccess.CacheBuffer1, rowBytes, static_cast<uint8_t *>(desc.lpSurface), desc.lPitch, width,
                    height);
    scratch->Unlock(nullptr);
    return writable;
}

} // namespace

IDirectDrawSurface7 *ReadTextureImage(const char *name, uint32_t &width, uint32_t &height)
{
    uint32_t fileSize = ReadImageFile(name);
    JpegRecord jpeg;
    JPEG_CORE_PROPERTIES &properties = jpeg.properties;
    properties.JPGBytes = TheFileAccess.CacheBuffer2;
    properties.JPGSizeBytes = fileSize;
    if (fileSize == 0 || ijlRead(&properties, IJL_JBUFF_READPARAMS) < 0)
        return nullptr;

    uint32_t imageWidth = properties.JPGWidth;
    if (imageWidth > kLargestImageSide)
        return nullptr;
    width = imageWidth;
    uint32_t imageHeight = properties.JPGHeight;
    if (imageHeight > kLargestImageSide)
        return nullptr;
    height = imageHeight;
    if (imageWidth < imageHeight)
        return nullptr;
    IDirectDrawSurface7 *scratch = ScratchSurfaceOfSide(imageWidth);
    if (scratch == nullptr)
        return nullptr;

    uint32_t rowBytes = (imageWidth * 3 + 3) & ~3u;
    if (rowBytes * imageHeight > kDecodedImageRoom)
        return nullptr;
    properties.DIBWidth = static_cast<int>(imageWidth);
    properties.DIBHeight = static_cast<int>(imageHeight);
    properties.DIBPadBytes = rowBytes - imageWidth * 3;
    properties.DIBChannels = 3;
    properties.DIBColor = IJL_BGR;
    properties.DIBBytes = TheFileAccess.CacheBuffer1;
    if (ijlRead(&properties, IJL_JBUFF_READWHOLEIMAGE) < 0)
        return nullptr;
    return CopyIntoScratch(scratch, rowBytes, imageWidth, imageHeight) ? scratch : nullptr;
}
