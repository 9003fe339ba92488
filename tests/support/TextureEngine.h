// The engine record as the texture manager finds it after start-up, on a
// device the test brings (a fake driver's or the headless OpenGL one): the
// display objects, the texture format X8R8G8B8, a chosen-device record, the
// caching block, and image files installed under one access mode. The
// texture manager is started, and on destruction every texture it holds is
// released and the record, the tables and the current directory are put back.
#pragma once

#include "display/DisplayState.h"
#include "display/DriverRecord.h"
#include "support/SceneFixtures.h"

#include <cstdint>
#include <vector>

class TextureEngine {
public:
    TextureEngine(IDirectDraw7 *directDraw, IDirect3DDevice7 *device, DataAccess access,
                  const std::vector<DataFile> &files = {}, Packing packing = Packing::Stored);
    ~TextureEngine();
    TextureEngine(const TextureEngine &) = delete;
    TextureEngine &operator=(const TextureEngine &) = delete;

    // The chosen device as enumeration recorded it (TheDisplay.Driver); its
    // description is the device's own.
    DriverRecord driver{};

    const TempDir &folder() const { return data_.folder(); }

private:
    SceneData data_;
    uint8_t *ownBlock_ = nullptr; // the caching block, when the access mode did not make one
};

// The pixel format of every texture.
DDPIXELFORMAT TextureFormatX8R8G8B8();
// The bytes of a 32-bit surface row by row, four a pixel, as they lie in memory.
std::vector<uint8_t> SurfaceBytes(IDirectDrawSurface7 *surface);
// Fills every byte of a 32-bit surface with value.
void FillSurface(IDirectDrawSurface7 *surface, uint8_t value);
