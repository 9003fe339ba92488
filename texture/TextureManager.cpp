/*
 * Keeps the texture and material tables. A load first looks for an entry whose name begins with
 * the requested one. Otherwise it decodes the image into a scratch surface and has D3DX make a
 * device texture from it in the first free entry. ResetTextures rebuilds the scratch surfaces
 * before clearing the tables, and the render target sits in the table by reference and is never
 * released here. Materials 0 and 1 are remade on every reset, so allocated materials start at
 * index 2. A failure to find room, read an image or create a texture ends the process.
 */
#include "texture/TextureManager.h"

#include "base/FatalError.h"
#include "display/DisplayState.h"
#include "display/DriverRecord.h"
#include "texture/TextureImage.h"

#include <cstdlib>
#include <cstring>

TextureManager TheTextureManager;
BuiltInTextures TheBuiltInTextures;

namespace {

constexpr D3DCOLORVALUE kBlack = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr D3DCOLORVALUE kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

void TakeMaterial(int index, const D3DCOLORVALUE &diffuse, const D3DCOLORVALUE &ambient)
{
    MaterialEntry &entry = TheTextureManager.materials[index];
    entry.used = 1;
    // The whole material is zeroed first, so specular, emissive and power stay 0 and only diffuse
    // and ambient are set.
    entry.material = {};
    entry.material.dcvDiffuse = diffuse;
    entry.material.dcvAmbient = ambient;
}

void ResetMaterials()
{
    // Clearing marks every material free before the two fixed ones are taken again; pointers
    // handed out earlier still point into the table but now see zeroes or a later material.
    std::memset(TheTextureManager.materials, 0, sizeof TheTextureManager.materials);
    TakeMaterial(kDefaultMaterial, kBlack, kWhite);
    TakeMaterial(kWhiteMaterial, kWhite, kWhite);
}

// Releases every texture the table holds and forgets every entry. The render
// target is only borrowed: its display start-up made it and keeps it.
void ForgetTextures()
{
    for (TextureEntry &entry : TheTextureManager.entries) {
        // Comparing with the current render target keeps the borrowed surface from being released;
        // freeing a null name does nothing.
        if (entry.surface != nullptr && entry.surface != TheDisplay.RenderTarget)
            entry.surface->Release();
        std::free(entry.name);
    }
    // Zeroing afterwards leaves every name null and used 0, which FindTexture and TakeFreeEntry
    // read as free.
    std::memset(TheTextureManager.entries, 0, sizeof TheTextureManager.entries);
}

void ReleaseScratchSurfaces()
{
    for (IDirectDrawSurface7 *&surface : TheTextureManager.scratch) {
        if (surface != nullptr)
            surface->Release();
        // Set to null even when nothing was held, so a failed creation below leaves null rather
        // than a released pointer.
        surface = nullptr;
    }
}

// Square system-memory surfaces in the texture format. One that cannot be
// made stays null, and images of its width then fail to load.
void CreateScratchSurfaces()
{
    IDirectDraw7 *directDraw = TheDisplay.DirectDraw;
    if (directDraw == nullptr)
        return;
    DDSURFACEDESC2 &desc = TheTextureManager.scratchDesc;
    for (int i = 0; i < kScratchSurfaces; ++i) {
        // desc is the manager's scratchDesc, rebuilt for each side; after the loop it holds the
        // description made for side 16.
        desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwWidth = kScratchSides[i];
        desc.dwHeight = kScratchSides[i];
        desc.ddpfPixelFormat = TheDisplay.TextureFormat;
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
        if (FAILED(directDraw->CreateSurface(&desc, &TheTextureManager.scratch[i], nullptr)))
            TheTextureManager.scratch[i] = nullptr;
    }
}

// The first entry whose name begins with name, or -1.
int FindTexture(const char *name)
{
    size_t length = std::strlen(name);
    for (int i = 0; i < kTextureEntries; ++i) {
        const char *stored = TheTextureManager.entries[i].name;
        // Only the first strlen(name) characters are compared, so a shorter request matches a
        // longer stored name: asking for "Rend" finds "Render". Entry 0 is never filled, so it
        // never matches.
        if (stored != nullptr && std::strncmp(stored, name, length) == 0)
            return i;
    }
    return -1;
}

// The first free entry from 1 on; entry 0 stands for "no texture".
int TakeFreeEntry()
{
    for (int i = 1; i < kTextureEntries; ++i)
        if (TheTextureManager.entries[i].used == 0)
            return i;
    // Reached when entries 1 to 255 are all taken.
    FatalError("There's Not Enuff Texture Entries");
}

int16_t LoadTextureEntry(const char *name, bool mipmaps)
{
    // A name already loaded, or a prefix of one, returns the existing handle without reading the
    // file again, and the mipmap choice of that first load stays.
    int found = FindTexture(name);
    if (found >= 0)
        return static_cast<int16_t>(found);
    int index = TakeFreeEntry();

    uint32_t imageWidth = 0, imageHeight = 0;
    // imageWidth and imageHeight come back as the image size, which may be smaller than the square
    // scratch surface returned.
    IDirectDrawSurface7 *image = ReadTextureImage(name, imageWidth, imageHeight);
    if (image == nullptr) {
        ShowNotice("Can't Load JPeG");
        FatalError(name);
    }

    TextureEntry &entry = TheTextureManager.entries[index];
    // For mipmaps the flags carry the number of doublings from the device's minimum texture width
    // up to the image width; a minimum of 16 and a 256-wide image give 4.
    DWORD flags = mipmaps ? MipmapDoublingCount(TheDisplay.Driver->DeviceDesc.dwMinTextureWidth, imageWidth)
                          : D3DX_TEXTURE_NOMIPMAP;
    DWORD width = imageWidth, height = imageHeight;
    D3DX_SURFACEFORMAT format = D3DX_SF_X8R8G8B8;
    // flags, width, height and format are passed by address so D3DX can fit them to the device;
    // the fitted size is what the entry records.
    if (FAILED(D3DXCreateTexture(TheDisplay.Device, &flags, &width, &height, &format, nullptr, &entry.surface, nullptr)))
        FatalError("D3DX: Can't Create Texture Surface");
    // The source rectangle covers only the decoded image, not the whole square scratch surface:
    // 0,0 to 256,128 for a 256 by 128 image.
    RECT source = {0, 0, static_cast<LONG>(imageWidth), static_cast<LONG>(imageHeight)};
    if (FAILED(D3DXLoadTextureFromSurface(TheDisplay.Device, entry.surface, D3DX_DEFAULT, image, &source, nullptr,
                                          CopyFilter(TheDisplay.Texturing))))
        FatalError("D3DX: Can't Copy Surfaces");

    entry.used = 1;
    entry.depth = TheDisplay.TextureFormat.dwRGBBitCount;
    entry.width = width;
    entry.height = height;
    // The copy is freed by ForgetTextures.
    entry.name = strdup(name);
    return static_cast<int16_t>(index);
}

} // namespace

bool TexturingMakesMipmaps(uint8_t texturing)
{
    // Settings 0 and 3 make mipmaps; 1 and 2 do not.
    return texturing == 0 || texturing == 3;
}

D3DX_FILTERTYPE CopyFilter(uint8_t texturing)
{
    // Only setting 2 copies with linear filtering; every other value uses point sampling.
    return texturing == 2 ? D3DX_FT_LINEAR : D3DX_FT_POINT;
}

DWORD MipmapDoublingCount(DWORD minimumWidth, DWORD imageWidth)
{
    // The 64-bit width cannot wrap while doubling, so the loop ends for any DWORD image width. A
    // minimum of 0 counts as 1, and a 512-wide image then needs 9 doublings.
    uint64_t width = minimumWidth != 0 ? minimumWidth : 1;
    DWORD count = 0;
    for (; width < imageWidth; width *= 2)
        ++count;
    return count;
}

void InitTextures()
{
    // D3DX is started only here; later resets do not start it again.
    D3DXInitialize();
    ResetTextures();
}

void ResetTextures()
{
    // Old scratch surfaces are released before new ones are made, and textures are forgotten while
    // TheDisplay.RenderTarget still names the surface to spare.
    ReleaseScratchSurfaces();
    CreateScratchSurfaces();
    ForgetTextures();
    ResetMaterials();
    if (TheDisplay.Device != nullptr)
        TheDisplay.Device->SetMaterial(WhiteMaterial());
}

int16_t LoadTexture(const char *name)
{
    return LoadTextureEntry(name, TexturingMakesMipmaps(TheDisplay.Texturing));
}

int16_t LoadTextureNoMipmaps(const char *name)
{
    return LoadTextureEntry(name, false);
}

void RegisterRenderTexture()
{
    int index = TakeFreeEntry();
    TextureEntry &entry = TheTextureManager.entries[index];
    entry.used = 1;
    // The entry holds the render target itself with no added reference, and its size is fixed at
    // 512 by 512 rather than read from the surface.
    entry.surface = TheDisplay.RenderTarget;
    entry.depth = TheDisplay.TextureFormat.dwRGBBitCount;
    entry.width = 512;
    entry.height = 512;
    entry.name = strdup("Render");
    TheBuiltInTextures.RenderTexture = static_cast<int16_t>(index);
}

D3DMATERIAL7 *AllocateMaterial(float r, float g, float b, float a)
{
    for (int i = 0; i < kMaterialEntries; ++i) {
        // The first free entry is chosen; after a reset that is index 2, as 0 and 1 are taken.
        if (TheTextureManager.materials[i].used == 0) {
            TakeMaterial(i, {r, g, b, a}, {r, g, b, a});
            return &TheTextureManager.materials[i].material;
        }
    }
    FatalError("There's Not Enuff Material Entries");
}

D3DMATERIAL7 *WhiteMaterial()
{
    return &TheTextureManager.materials[kWhiteMaterial].material;
}
