// Shared by the sprite tests: the engine drawing on a fake driver's recording
// device, with two small images to texture quads with.
#pragma once

#include "sprite/SpriteSystem.h"
#include "support/JpegWriter.h"
#include "support/ScreenEngine.h"
#include "texture/TextureManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A 16x16 image of one colour.
inline DataFile SolidJpeg(const std::string &name, uint8_t red, uint8_t green, uint8_t blue)
{
    return {name, MakeJpeg(16, 16, JpegKind::Baseline, red, green, blue)};
}

// The engine on a fake 640x480 display with "a.jpg" and "b.jpg" at hand.
class FakeSpriteTest : public FakeScreenTest {
protected:
    std::vector<DataFile> Files() const override
    {
        return {SolidJpeg("a.jpg", 200, 0, 0), SolidJpeg("b.jpg", 0, 200, 0)};
    }

    // The handle of a loaded texture, its surface labelled with its name.
    int16_t Texture(const char *name)
    {
        int16_t handle = LoadTextureNoMipmaps(name);
        graphics.Label(TheTextureManager.entries[handle].surface, name);
        return handle;
    }
};

// The sprite's quads as they lie in memory, to see that a call changed nothing.
inline std::vector<uint8_t> QuadBytes(const Sprite &sprite)
{
    std::vector<uint8_t> bytes(sizeof(SpriteQuad) * sprite.quadCount);
    if (!bytes.empty())
        std::memcpy(bytes.data(), sprite.quads, bytes.size());
    return bytes;
}
