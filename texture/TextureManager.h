// The texture manager: every texture and every device material the engine
// uses, in two fixed tables that live as long as the library. Textures are
// loaded by file name, turned into device textures with D3DX and shared by
// name; a texture handle is an index into the texture table (0 = none,
// 1 to 255 valid).
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3dx/D3DX.h"

#include <cstdint>

struct Scene;

constexpr int kTextureEntries = 256;
constexpr int kMaterialEntries = 128;
// Sides of the square scratch surfaces an image is decoded into, largest first.
constexpr int kScratchSurfaces = 6;
constexpr DWORD kScratchSides[kScratchSurfaces] = {512, 256, 128, 64, 32, 16};

// Materials every reset makes: the default one (black diffuse, white
// ambient), set for surfaces without a material, and the white one, shared
// by textured surfaces drawn fully opaque.
constexpr int kDefaultMaterial = 0;
constexpr int kWhiteMaterial = 1;

struct TextureEntry {
    uint32_t width;               // after D3DX fitted it to the device
    uint32_t height;
    uint32_t depth;               // bit count of the texture format when filled
    uint32_t used;                // 1 = taken
    char *name;                   // owned; the name it was requested by; null when free
    IDirectDrawSurface7 *surface; // the device texture
};

struct MaterialEntry {
    uint32_t used; // 1 = taken
    D3DMATERIAL7 material;
};

struct TextureManager {
    TextureEntry entries[kTextureEntries];
    MaterialEntry materials[kMaterialEntries];
    DDSURFACEDESC2 scratchDesc;                     // creates and locks the scratch surfaces
    IDirectDrawSurface7 *scratch[kScratchSurfaces]; // system memory, in kScratchSides order
};

extern TextureManager TheTextureManager;

// The handles of the textures start-up registers: the lens flare image and
// the render target as "Render". A reset of the tables does not register
// them again, so they keep their handles.
struct BuiltInTextures {
    int16_t FlareTexture;
    int16_t RenderTexture;
};
extern BuiltInTextures TheBuiltInTextures;

// Starts D3DX, then resets the tables. Called once, after the device exists.
void InitTextures();
// Releases every texture (except the render target, which is only borrowed)
// and the scratch surfaces, makes new scratch surfaces, and leaves the tables
// holding nothing but materials 0 and 1. The white material is set on the
// device, when there is one (the caller tells the draw-state record with
// ForgetDrawState that the device's states are no longer known).
void ResetTextures();

// The handle of the texture whose name begins with name, loading the JPEG
// image when no entry has such a name. LoadTexture makes mipmaps when the
// Texturing setting asks for them; LoadTextureNoMipmaps never does. Every
// failure ends the process.
int16_t LoadTexture(const char *name);
int16_t LoadTextureNoMipmaps(const char *name);

// Puts the render target into the table as "Render" and keeps its handle in
// TheBuiltInTextures.RenderTexture.
void RegisterRenderTexture();

// A new material with diffuse and ambient (r, g, b, a).
D3DMATERIAL7 *AllocateMaterial(float r, float g, float b, float a);
D3DMATERIAL7 *WhiteMaterial();

// Gives every surface of every object of the scene its material and its
// texture handles. Nothing for a null scene.
void LoadTextures(Scene *scene);

// The rules a texture is created by, from the Texturing setting (0 to 3):
// whether LoadTexture makes mipmaps, and the filter the image is copied with.
bool TexturingMakesMipmaps(uint8_t texturing);
D3DX_FILTERTYPE CopyFilter(uint8_t texturing);
// The number of times minimumWidth must be doubled to reach at least
// imageWidth; a minimum of 0 counts as 1. LoadTexture passes it to D3DX as
// the creation flags of a mipmapped texture.
DWORD MipmapDoublingCount(DWORD minimumWidth, DWORD imageWidth);
