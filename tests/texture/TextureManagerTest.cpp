// The texture manager on a fake driver: its tables after a reset, sharing by
// name, the limits of both tables, what each Texturing setting makes, and the
// releases of a reset.
#include "TextureTestSupport.h"
#include "display/DisplayState.h"
#include "texture/TextureManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using testing::ElementsAre;

namespace {

// Compares with exact float equality, so expected values must be ones stored without rounding,
// such as 0.25, 0.5 or 1.
bool SameColor(const D3DCOLORVALUE &color, float r, float g, float b, float a)
{
    return color.r == r && color.g == g && color.b == b && color.a == a;
}

// Checks diffuse against the given colour, specular and emissive against all zeros, and power
// against 0; ambient must equal the diffuse colour unless an ambient grey is passed. For example,
// IsMaterial(m, 0, 0, 0, 1, 1.0f) wants black diffuse with white ambient. A failure prints both
// the diffuse and ambient channels.
testing::AssertionResult IsMaterial(const D3DMATERIAL7 &material, float r, float g, float b, float a,
                                    float ambient = -1.0f)
{
    bool diffuse = SameColor(material.dcvDiffuse, r, g, b, a);
    // A negative ambient, as in the default -1, means "same as diffuse"; 0 or more means that grey
    // with alpha 1.
    bool ambientOk = ambient < 0.0f ? SameColor(material.dcvAmbient, r, g, b, a)
                                    : SameColor(material.dcvAmbient, ambient, ambient, ambient, 1.0f);
    bool rest = SameColor(material.dcvSpecular, 0, 0, 0, 0) && SameColor(material.dcvEmissive, 0, 0, 0, 0) &&
                material.dvPower == 0.0f;
    if (diffuse && ambientOk && rest)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "diffuse (" << material.dcvDiffuse.r << ", " << material.dcvDiffuse.g
                                       << ", " << material.dcvDiffuse.b << ", " << material.dcvDiffuse.a
                                       << "), ambient (" << material.dcvAmbient.r << ", " << material.dcvAmbient.g
                                       << ", " << material.dcvAmbient.b << ", " << material.dcvAmbient.a << ")";
}

// Counts every table slot whose used field is non-zero, whatever its position. Right after a reset
// this gives 2, the two built-in materials.
int MaterialsInUse()
{
    int count = 0;
    for (const MaterialEntry &entry : TheTextureManager.materials)
        count += entry.used != 0;
    return count;
}

class TextureManagerTest : public FakeTextureTest {
protected:
    // A 512x512 render target, as display start-up makes it.
    IDirectDrawSurface7 *MakeRenderTarget()
    {
        // Unlike the manager's system-memory scratch surfaces, this surface asks for video memory.
        // If creation fails, the EXPECT records the failure and the helper still returns, handing
        // back a null target.
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc.dwWidth = desc.dwHeight = 512;
        desc.ddpfPixelFormat = TextureFormatX8R8G8B8();
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
        IDirectDrawSurface7 *target = nullptr;
        EXPECT_EQ(display_.directDraw->CreateSurface(&desc, &target, nullptr), DD_OK);
        // The caller owns this reference and must Release it, as each test using it does at its
        // end.
        return target;
    }
};

} // namespace

// A reset right after Start must make six scratch surfaces, set the white material once and leave
// every texture slot unused.
TEST_F(TextureManagerTest, AResetMakesTheScratchSurfacesAndTheTwoBuiltInMaterials)
{
    Start(DataAccess::PlainFiles);
    // The fake labels surfaces in creation order, so system1 to system6 also pin the order: 512
    // first, halving down to 16.
    EXPECT_THAT(graphics_.log.Matching("ddraw1.CreateSurface"),
                ElementsAre("ddraw1.CreateSurface(system 512x512) -> system1",
                            "ddraw1.CreateSurface(system 256x256) -> system2",
                            "ddraw1.CreateSurface(system 128x128) -> system3",
                            "ddraw1.CreateSurface(system 64x64) -> system4",
                            "ddraw1.CreateSurface(system 32x32) -> system5",
                            "ddraw1.CreateSurface(system 16x16) -> system6"));
    // Every scratch surface is a 32-bit system-memory texture with red in bits 16 to 23.
    for (IDirectDrawSurface7 *scratch : TheTextureManager.scratch) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        scratch->GetSurfaceDesc(&desc);
        EXPECT_EQ(desc.ddsCaps.dwCaps, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0xFF0000u);
    }

    // Slot 0 holds black diffuse with white ambient, and slot 1 plain white. WhiteMaterial returns
    // the address of slot 1 itself, not a copy.
    EXPECT_TRUE(IsMaterial(TheTextureManager.materials[0].material, 0, 0, 0, 1, 1.0f));
    EXPECT_TRUE(IsMaterial(TheTextureManager.materials[1].material, 1, 1, 1, 1));
    EXPECT_EQ(MaterialsInUse(), 2);
    EXPECT_EQ(WhiteMaterial(), &TheTextureManager.materials[1].material);
    // The reset selects the white material on the device with exactly one SetMaterial call.
    EXPECT_THAT(graphics_.log.Matching("SetMaterial"), ElementsAre(Call::SetMaterial(*WhiteMaterial())));
    for (const TextureEntry &entry : TheTextureManager.entries)
        EXPECT_EQ(entry.used, 0u);
}

TEST_F(TextureManagerTest, StartUpGivesTheFlareHandle1AndTheRenderTargetHandle2)
{
    Start(DataAccess::PlainFiles, {Jpeg("flare.jpg", 128, 128)});
    IDirectDrawSurface7 *target = MakeRenderTarget();
    TheDisplay.RenderTarget = target;
    // The first load takes handle 1, so handles start above slot 0.
    EXPECT_EQ(LoadTextureNoMipmaps("flare.jpg"), 1);
    // Registration takes the next free slot and stores TheDisplay.RenderTarget itself as the
    // entry's surface. Its 512 by 512 size and 32-bit depth come from that target.
    RegisterRenderTexture();
    EXPECT_EQ(TheBuiltInTextures.RenderTexture, 2);
    const TextureEntry &render = Entry(2);
    EXPECT_EQ(render.used, 1u);
    EXPECT_EQ(render.surface, target);
    EXPECT_STREQ(render.name, "Render");
    EXPECT_EQ(render.width, 512u);
    EXPECT_EQ(render.height, 512u);
    EXPECT_EQ(render.depth, 32u);
    // Lookup matches a requested name against the beginning of stored names. "R" begins "Render",
    // so it returns the render texture's handle instead of reading a file named R.
    EXPECT_EQ(LoadTexture("R"), 2); // no earlier name begins with R
    target->Release();
}

TEST_F(TextureManagerTest, TexturesAreSharedByTheBeginningOfTheirNameAndReadOnce)
{
    // wood.jpg is 256 by 128; woodwork.jpg takes the Jpeg default of 16 by 16.
    Start(DataAccess::PlainFiles, {Jpeg("wood.jpg", 256, 128), Jpeg("woodwork.jpg")});
    int16_t wood = LoadTexture("wood.jpg");
    EXPECT_EQ(wood, 1);
    const TextureEntry &entry = Entry(wood);
    EXPECT_EQ(entry.used, 1u);
    EXPECT_STREQ(entry.name, "wood.jpg");
    EXPECT_EQ(entry.width, 256u);
    EXPECT_EQ(entry.height, 128u);
    EXPECT_EQ(entry.depth, 32u);
    EXPECT_EQ(Label(entry.surface), "texture1");

    // Removing the file proves that every later request for it is answered from the table without
    // reading the disk.
    std::filesystem::remove(engine_->folder().file("wood.jpg"));
    EXPECT_EQ(LoadTexture("wood.jpg"), wood);
    // The no-mipmap loader shares the same entry, so a name already loaded with mipmaps returns
    // that handle.
    EXPECT_EQ(LoadTextureNoMipmaps("wood.jpg"), wood);
    EXPECT_EQ(LoadTexture("wood"), wood); // the first name that begins so
    // "woodwork.jpg" does not begin "wood.jpg", so it is read as a new texture in slot 2. "woodw"
    // then begins only "woodwork.jpg".
    EXPECT_EQ(LoadTexture("woodwork.jpg"), 2);
    EXPECT_EQ(LoadTexture("woodw"), 2);
}

TEST_F(TextureManagerTest, TheTableHolds255TexturesAndThenEndsTheProcess)
{
    std::vector<DataFile> files;
    // Makes 255 names, t000.jpg to t254.jpg, each well inside the 16-byte buffer.
    for (int i = 0; i < 255; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "t%03d.jpg", i);
        files.push_back(Jpeg(name));
    }
    Start(DataAccess::PlainFiles, files);
    // The render texture takes slot 1 first, so file i lands at handle i + 2 and 254 files fill
    // handles 2 to 255.
    RegisterRenderTexture();
    for (int i = 0; i < 254; ++i)
        ASSERT_EQ(LoadTexture(files[static_cast<size_t>(i)].name.c_str()), i + 2);
    // A name already in the full table still resolves to its handle.
    EXPECT_EQ(LoadTexture("t000.jpg"), 2);
    // EXPECT_EXIT runs its statement in a child process, so this exit leaves the parent's full
    // table as it was for the next check. A new file and a new render registration both exit with
    // code 1.
    EXPECT_EXIT(LoadTexture("t254.jpg"), testing::ExitedWithCode(1), "Error: There's Not Enuff Texture Entries");
    EXPECT_EXIT(RegisterRenderTexture(), testing::ExitedWithCode(1), "Error: There's Not Enuff Texture Entries");
}

TEST_F(TextureManagerTest, After126MaterialsTheNextEndsTheProcess)
{
    Start(DataAccess::PlainFiles);
    // User materials start at slot 2, after the two built-ins.
    D3DMATERIAL7 *first = AllocateMaterial(0.25f, 0.5f, 0.75f, 0.5f);
    EXPECT_EQ(first, &TheTextureManager.materials[2].material);
    EXPECT_TRUE(IsMaterial(*first, 0.25f, 0.5f, 0.75f, 0.5f));
    // Slots 2 to 127 take 126 materials, so the 127th request exits.
    for (int i = 1; i < 126; ++i)
        ASSERT_EQ(AllocateMaterial(1, 1, 1, 1), &TheTextureManager.materials[i + 2].material);
    EXPECT_EXIT(AllocateMaterial(1, 1, 1, 1), testing::ExitedWithCode(1), "Error: There's Not Enuff Material Entries");
    // A reset frees every user material but keeps the built-ins, so the next allocation reuses
    // slot 2.
    ResetTextures();
    EXPECT_EQ(MaterialsInUse(), 2);
    EXPECT_EQ(AllocateMaterial(1, 1, 1, 1), first);
}

TEST(MipmapDoublingCount, DoublesTheMinimumWidthUntilItReachesTheImageWidth)
{
    struct Case {
        DWORD minimum, width, count;
    };
    // Each count is the number of doublings until the minimum is at least the width, with 0
    // treated as 1. For example, 3 reaches 768 after 8 doublings, the first value not below 512,
    // while 3 times 2^7 is exactly 384, giving 7. A minimum already at or above the width gives 0,
    // including 0x80000000, which could not be doubled within 32 bits.
    const Case cases[] = {{1, 256, 8}, {1, 512, 9}, {0, 256, 8}, {0, 1, 0},  {16, 16, 0},
                          {32, 16, 0}, {8, 512, 6}, {3, 512, 8}, {3, 384, 7}, {0x80000000u, 512, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(MipmapDoublingCount(c.minimum, c.width), c.count) << c.minimum << " " << c.width;
}

TEST_F(TextureManagerTest, TexturingDecidesMipmapsAndTheCopyFilter)
{
    struct Case {
        uint8_t texturing;
        bool mipmaps;
        D3DX_FILTERTYPE filter;
    };
    // Settings 0 and 3 make mipmaps with a point copy, 1 copies by point without mipmaps, and 2
    // copies linearly without mipmaps.
    const Case cases[] = {{0, true, D3DX_FT_POINT},
                          {1, false, D3DX_FT_POINT},
                          {2, false, D3DX_FT_LINEAR},
                          {3, true, D3DX_FT_POINT}};
    Start(DataAccess::PlainFiles, {Jpeg("t0.jpg", 64, 64), Jpeg("t1.jpg", 64, 64), Jpeg("t2.jpg", 64, 64),
                                   Jpeg("t3.jpg", 64, 64), Jpeg("flat.jpg", 64, 64)});
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.texturing));
        EXPECT_EQ(TexturingMakesMipmaps(c.texturing), c.mipmaps);
        EXPECT_EQ(CopyFilter(c.texturing), c.filter);
        TheDisplay.Texturing = c.texturing;
        // Each setting loads its own file, because a repeated name would return the first entry
        // with that entry's mip levels.
        std::string name = "t" + std::to_string(c.texturing) + ".jpg";
        EXPECT_EQ(MipLevels(LoadTexture(name.c_str())), c.mipmaps ? 7u : 1u); // 64 down to 1
    }
    // Setting 0 would make mipmaps, so the single level below comes from LoadTextureNoMipmaps
    // itself.
    TheDisplay.Texturing = 0;
    EXPECT_EQ(MipLevels(LoadTextureNoMipmaps("flat.jpg")), 1u);
}

TEST_F(TextureManagerTest, TheCopyFilterShowsWhenTheDeviceEnlargesAnImage)
{
    // A device minimum of 32 by 32 forces the 16 by 16 image up to 32 by 32, so the copy must
    // enlarge it by two in each direction.
    graphics_.drivers[0].devices[0].desc.dwMinTextureWidth = 32;
    graphics_.drivers[0].devices[0].desc.dwMinTextureHeight = 32;
    DataFile ramp{"ramp.jpg", MakeJpeg(16, 16, JpegKind::Baseline, 0, 0, 0, true)};
    // The same bytes under a second name are needed, because loading "ramp.jpg" again would return
    // the first entry without copying. "ramp2.jpg" does not begin "ramp.jpg", so it is read anew.
    DataFile ramp2{"ramp2.jpg", ramp.data};
    Start(DataAccess::PlainFiles, {ramp, ramp2});
    // Compares the red byte of each even texel in the first row with its right neighbour, 16 pairs
    // in all. With 4 bytes per texel and red in bits 16 to 23 of a little-endian value, red is
    // byte 2; texel x = 6, for example, is read at byte 26.
    auto neighboursDiffer = [&](int16_t handle) {
        EXPECT_EQ(Entry(handle).width, 32u);
        EXPECT_EQ(Entry(handle).height, 32u);
        std::vector<uint8_t> bytes = SurfaceBytes(Entry(handle).surface);
        int differing = 0;
        for (size_t x = 0; x < 32; x += 2)
            differing += bytes[x * 4 + 2] != bytes[(x + 1) * 4 + 2]; // red of texels 2k and 2k + 1
        return differing;
    };
    TheDisplay.Texturing = 1;
    EXPECT_EQ(neighboursDiffer(LoadTexture("ramp.jpg")), 0); // point: every texel doubled
    TheDisplay.Texturing = 2;
    // Linear filtering must leave more than half of the 16 pairs with different values.
    EXPECT_GT(neighboursDiffer(LoadTexture("ramp2.jpg")), 8); // linear: in between
}

TEST_F(TextureManagerTest, AMinimumTextureWidthOf0CountsAs1)
{
    graphics_.drivers[0].devices[0].desc.dwMinTextureWidth = 0;
    Start(DataAccess::PlainFiles, {Jpeg("t.jpg", 32, 32)});
    // The driver description keeps the 0, so treating it as 1 happens inside the manager.
    EXPECT_EQ(engine_->driver.DeviceDesc.dwMinTextureWidth, 0u);
    // A 32 by 32 image then gets six levels, 32 down to 1, as with a minimum of 1.
    EXPECT_EQ(MipLevels(LoadTexture("t.jpg")), 6u);
}

TEST_F(TextureManagerTest, ImagesThatCannotBeLoadedEndTheProcessWithTheirName)
{
    Start(DataAccess::PlainFiles, {Jpeg("odd.jpg", 300, 200)});
    // The message is the "Can't Load JPeG" notice followed by the fatal error with the file's
    // name.
    EXPECT_EXIT(LoadTexture("missing.jpg"), testing::ExitedWithCode(1), CantLoadJpeg("missing.jpg"));
    // odd.jpg exists, but at 300 by 200 it cannot be loaded, and it ends the process with the same
    // message as a missing file.
    EXPECT_EXIT(LoadTextureNoMipmaps("odd.jpg"), testing::ExitedWithCode(1), CantLoadJpeg("odd.jpg"));
}

TEST_F(TextureManagerTest, D3DXFailuresEndTheProcess)
{
    Start(DataAccess::PlainFiles, {Jpeg("t.jpg")});
    // The failure is armed inside the child process, so the parent's fake stays unchanged for the
    // second check.
    EXPECT_EXIT(
        {
            graphics_.Fail(FakeStep::CreateTexture);
            LoadTexture("t.jpg");
        },
        testing::ExitedWithCode(1), "Error: D3DX: Can't Create Texture Surface");
    EXPECT_EXIT(
        {
            graphics_.Fail(FakeStep::LockSurface, 2); // the loader's lock passes, D3DX's reading lock fails
            LoadTexture("t.jpg");
        },
        testing::ExitedWithCode(1), "Error: D3DX: Can't Copy Surfaces");
}

TEST_F(TextureManagerTest, AResetReleasesWhatItForgetsButNotTheRenderTarget)
{
    Start(DataAccess::PlainFiles, {Jpeg("a.jpg"), Jpeg("b.jpg", 32, 32)});
    IDirectDrawSurface7 *target = MakeRenderTarget();
    TheDisplay.RenderTarget = target;
    // Labels are taken before the reset, which clears the entries that point to the surfaces.
    std::vector<std::string> textures = {Label(Entry(LoadTexture("a.jpg")).surface),
                                         Label(Entry(LoadTexture("b.jpg")).surface)};
    RegisterRenderTexture();
    // The live count and the cleared log make the checks below measure only what the reset does.
    int live = graphics_.LiveObjects();
    graphics_.log.Clear();

    ResetTextures();
    for (const std::string &label : textures)
        EXPECT_THAT(graphics_.log.Matching(label), ElementsAre(label + ".Release() -> 0"));
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(graphics_.log.Count("system" + std::to_string(i) + ".Release() -> 0"), 1u) << i;
    // The render target is never released by the reset; the test still owns its reference and
    // releases it at the end.
    EXPECT_EQ(graphics_.log.Count(Label(target)), 0u);
    // Two textures are freed, and the six scratch surfaces released are balanced by six new ones,
    // so the live count falls by exactly 2.
    EXPECT_EQ(graphics_.LiveObjects(), live - 2); // six scratch surfaces made again
    EXPECT_EQ(Entry(1).used, 0u);
    // Slot 3, the render texture, loses its name too, so "Render" no longer resolves.
    EXPECT_EQ(Entry(3).name, nullptr);
    // The table starts over, so a.jpg is read again into slot 1.
    EXPECT_EQ(LoadTexture("a.jpg"), 1);
    target->Release();
}

TEST_F(TextureManagerTest, AResetWhileTheDeviceIsBeingMadeAgainSetsNoMaterial)
{
    Start(DataAccess::PlainFiles);
    graphics_.log.Clear();
    // A null device stands for a device being made again. The reset then sets no material but
    // still rebuilds both built-in materials and the six scratch surfaces.
    TheDisplay.Device = nullptr;
    ResetTextures();
    EXPECT_EQ(graphics_.log.Count("SetMaterial"), 0u);
    EXPECT_EQ(MaterialsInUse(), 2);
    EXPECT_EQ(graphics_.log.Count("ddraw1.CreateSurface(system"), 6u);
}
