// Shared by the texture tests: the texture manager started on a fake driver,
// with image files under one access mode, and JPEG helpers.
#pragma once

#include "support/FakeGraphics.h"
#include "support/JpegWriter.h"
#include "support/MessagePatterns.h"
#include "support/TextureEngine.h"
#include "texture/TextureManager.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The decoded pixels of a JPEG as rows of red, green, blue bytes, decoded by
// TurboJPEG itself: what the engine must have put into its surfaces.
inline std::vector<uint8_t> DecodeRgb(const std::vector<uint8_t> &jpeg, int &width, int &height)
{
    tjhandle decoder = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colorspace) != 0)
        throw std::runtime_error("not a JPEG");
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    int result = tjDecompress2(decoder, jpeg.data(), jpeg.size(), rgb.data(), width, 0, height, TJPF_RGB, 0);
    tjDestroy(decoder);
    if (result != 0)
        throw std::runtime_error("cannot decode");
    return rgb;
}

// What an image that cannot be used shows: the notice, then the fatal error
// with the name.
inline std::string CantLoadJpeg(const std::string &name)
{
    return Literal(" : Can't Load JPeG\nError: " + name);
}

// A small image file; files of the same colour are the same bytes.
inline DataFile Jpeg(const std::string &name, int width = 16, int height = 16, uint8_t red = 200, uint8_t green = 100,
                     uint8_t blue = 50)
{
    return {name, MakeJpeg(width, height, JpegKind::Baseline, red, green, blue)};
}

// The texture manager on a fake driver. Start() installs the files and
// starts the manager; the test may change the driver before.
class FakeTextureTest : public testing::Test {
protected:
    void Start(DataAccess access, const std::vector<DataFile> &files = {}, Packing packing = Packing::Stored)
    {
        display_ = graphics_.StartDisplay();
        engine_ = std::make_unique<TextureEngine>(display_.directDraw, display_.device, access, files, packing);
    }
    void TearDown() override { engine_.reset(); }

    const TextureEntry &Entry(int16_t handle) const { return TheTextureManager.entries[handle]; }
    std::string Label(const IUnknown *object) const { return graphics_.LabelOf(object); }
    // The mip levels of a texture the manager made.
    DWORD MipLevels(int16_t handle) const
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        Entry(handle).surface->GetSurfaceDesc(&desc);
        return (desc.ddsCaps.dwCaps & DDSCAPS_MIPMAP) != 0 ? desc.dwMipMapCount : 1;
    }

    FakeGraphics graphics_;
    FakeDisplay display_{};
    std::unique_ptr<TextureEngine> engine_;
};
