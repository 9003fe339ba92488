// Image loading: a JPEG from a plain file or from the archive (read in place
// or, in cached mode, in place too), decoded into the scratch surface of its
// width, with every message of its sources and the refusals of its sizes.
#include "TextureTestSupport.h"
#include "texture/TextureImage.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"

#include <gtest/gtest.h>

namespace {

// This marker shows whether ReadTextureImage wrote the width or height at all.
constexpr uint32_t kUnset = 0xDEADBEEF;

std::vector<DataFile> WithPadding(DataFile file, size_t size)
{
    file.data.resize(size, 0); // decoders stop at the end-of-image marker
    return {file};
}

class ImageLoading : public FakeTextureTest {
protected:
    // The outputs are reset before each read, so a size left by an earlier read cannot pass as one
    // this read reported.
    IDirectDrawSurface7 *Read(const char *name)
    {
        width_ = height_ = kUnset;
        return ReadTextureImage(name, width_, height_);
    }
    // Returns the scratch surface with that side. It is nullptr when no side matches or when that
    // surface could not be made.
    IDirectDrawSurface7 *Scratch(uint32_t side) const
    {
        for (int i = 0; i < kScratchSurfaces; ++i)
            if (kScratchSides[i] == side)
                return TheTextureManager.scratch[i];
        return nullptr;
    }

    uint32_t width_ = kUnset;
    uint32_t height_ = kUnset;
};

class ImageLoadingInEveryMode : public ImageLoading, public testing::WithParamInterface<DataAccess> {};
// Plain files have no archive, so the archive-only failures run in direct and cached mode alone.
class ImageLoadingFromTheArchive : public ImageLoading, public testing::WithParamInterface<DataAccess> {};

std::string ModeName(const testing::TestParamInfo<DataAccess> &info)
{
    return AccessName(info.param);
}

} // namespace

TEST_P(ImageLoadingInEveryMode, DecodesIntoTheScratchSurfaceOfItsWidthAndKeepsTheMode)
{
    Start(GetParam(), {Jpeg("wood.jpg", 64, 32)});
    // Reading an image must leave the access mode as it was and both cache buffers free.
    int32_t mode = TheFileAccess.Mode;
    IDirectDrawSurface7 *surface = Read("wood.jpg");
    // A 64 by 32 image goes to the 64 surface, because the surface is chosen by width.
    EXPECT_EQ(surface, Scratch(64));
    EXPECT_EQ(width_, 64u);
    EXPECT_EQ(height_, 32u);
    EXPECT_EQ(TheFileAccess.Mode, mode);
    EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 0u);
    EXPECT_EQ(TheFileAccess.CacheBuffer2Busy, 0u);
}

TEST_P(ImageLoadingInEveryMode, AFileAsLargeAsTheFileBufferLoadsAndOneByteMoreIsRefused)
{
    // A file of exactly kCacheBufferSize bytes loads. One byte more ends the process with code 1
    // and names the file.
    Start(GetParam(), {WithPadding(Jpeg("fits.jpg"), kCacheBufferSize)[0],
                       WithPadding(Jpeg("big.jpg"), kCacheBufferSize + 1)[0]});
    EXPECT_EQ(Read("fits.jpg"), Scratch(16));
    EXPECT_EXIT(Read("big.jpg"), testing::ExitedWithCode(1),
                "Error: " + Literal("The Texture File Is Too Large To Be Loaded big.jpg"));
}

TEST_P(ImageLoadingInEveryMode, DamagedFilesAreRefusedWithoutReadingOutsideTheirBytes)
{
    std::vector<uint8_t> jpeg = MakeJpeg(64, 64, JpegKind::Baseline, 10, 20, 30);
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    std::vector<uint8_t> header(jpeg.begin(), jpeg.begin() + 20);
    std::string text = "this is not a JPEG image at all";
    Start(GetParam(), {{"text.jpg", {text.begin(), text.end()}},
                       {"cut.jpg", cut},
                       {"header.jpg", header},
                       {"cmyk.jpg", MakeJpeg(32, 32, JpegKind::Cmyk, 10, 20, 30)}});
    // A text file, a JPEG cut in half, its first 20 bytes alone and a CMYK JPEG each give nullptr
    // rather than ending the process.
    for (const char *name : {"text.jpg", "cut.jpg", "header.jpg", "cmyk.jpg"})
        EXPECT_EQ(Read(name), nullptr) << name;
}

TEST_P(ImageLoadingInEveryMode, GrayAndProgressiveImagesLoad)
{
    Start(GetParam(), {{"gray.jpg", MakeJpeg(32, 32, JpegKind::Grayscale, 90, 90, 90)},
                       {"progressive.jpg", MakeJpeg(128, 128, JpegKind::Progressive, 10, 200, 30)}});
    EXPECT_EQ(Read("gray.jpg"), Scratch(32));
    EXPECT_EQ(Read("progressive.jpg"), Scratch(128));
}

INSTANTIATE_TEST_SUITE_P(Modes, ImageLoadingInEveryMode,
                         testing::Values(DataAccess::PlainFiles, DataAccess::ArchiveDirect, DataAccess::ArchiveCached),
                         ModeName);

TEST_F(ImageLoading, SizesThatFitAScratchSurfaceAreAcceptedOthersRefused)
{
    struct Case {
        int width, height;
        uint32_t scratch; // 0: refused
        uint32_t reportedWidth, reportedHeight;
    };
    // Accepted widths are scratch sides, and heights up to the width. 1024 by 512 reports nothing,
    // 512 by 1024 reports only its width, and the other refusals (taller than wide, or a width
    // that is not a side) report both.
    const Case cases[] = {
        {512, 512, 512, 512, 512},       {512, 256, 512, 512, 256},     {256, 1, 256, 256, 1},
        {16, 16, 16, 16, 16},            {256, 512, 0, 256, 512},       {1024, 512, 0, kUnset, kUnset},
        {512, 1024, 0, 512, kUnset},     {300, 200, 0, 300, 200},       {8, 8, 0, 8, 8},
    };
    std::vector<DataFile> files;
    for (const Case &c : cases)
        files.push_back(Jpeg(std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg", c.width, c.height));
    Start(DataAccess::PlainFiles, files);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(files[i].name);
        // A scratch value of 0 means the read must return nullptr.
        EXPECT_EQ(Read(files[i].name.c_str()), c.scratch != 0 ? Scratch(c.scratch) : nullptr);
        EXPECT_EQ(width_, c.reportedWidth);
        EXPECT_EQ(height_, c.reportedHeight);
    }
}

TEST_F(ImageLoading, PixelsArriveAsBlueGreenRedWithTheFourthByteKept)
{
    DataFile orange{"orange.jpg", MakeJpeg(256, 256, JpegKind::Baseline, 255, 128, 0)};
    Start(DataAccess::PlainFiles, {orange});
    // The surface is filled first so that the fourth byte of each pixel shows whether the loader
    // wrote it.
    FillSurface(Scratch(256), 0x5A);
    ASSERT_EQ(Read("orange.jpg"), Scratch(256));

    int width = 0, height = 0;
    std::vector<uint8_t> rgb = DecodeRgb(orange.data, width, height);
    EXPECT_NEAR(rgb[0], 255, 2);
    EXPECT_NEAR(rgb[1], 128, 2);
    EXPECT_NEAR(rgb[2], 0, 2);
    std::vector<uint8_t> bytes = SurfaceBytes(Scratch(256));
    for (size_t pixel = 0; pixel < 256u * 256u; ++pixel) {
        const uint8_t *written = &bytes[pixel * 4];
        const uint8_t *decoded = &rgb[pixel * 3];
        // The surface holds blue, green, red, then the untouched fourth byte, so byte 0 is the
        // decoded third channel.
        ASSERT_EQ(written[0], decoded[2]) << pixel;
        ASSERT_EQ(written[1], decoded[1]) << pixel;
        ASSERT_EQ(written[2], decoded[0]) << pixel;
        ASSERT_EQ(written[3], 0x5A) << pixel;
    }
}

TEST_F(ImageLoading, AWideImageFillsTheTopRowsAndLeavesTheRestAsItWas)
{
    Start(DataAccess::PlainFiles, {{"wide.jpg", MakeJpeg(256, 128, JpegKind::Baseline, 0, 0, 255)}});
    FillSurface(Scratch(256), 0x11);
    // A 256 by 128 image in the 256 surface fills only rows 0 to 127. The check samples column 100
    // of every row: above that, blue; below, the 0x11 fill.
    ASSERT_EQ(Read("wide.jpg"), Scratch(256));
    std::vector<uint8_t> bytes = SurfaceBytes(Scratch(256));
    const size_t rowBytes = 256 * 4;
    for (size_t y = 0; y < 256; ++y) {
        const uint8_t *pixel = &bytes[y * rowBytes + 100 * 4];
        if (y < 128)
            EXPECT_GT(pixel[0], 0xF0) << "row " << y; // blue
        else
            EXPECT_EQ(pixel[0], 0x11) << "row " << y;
    }
}

TEST_F(ImageLoading, AMissingOrEmptyPlainFileLoadsNothing)
{
    Start(DataAccess::PlainFiles, {{"empty.jpg", {}}});
    // In plain-file mode a missing or empty file returns nullptr instead of ending the process,
    // and no width is reported.
    EXPECT_EQ(Read("missing.jpg"), nullptr);
    EXPECT_EQ(Read("empty.jpg"), nullptr);
    EXPECT_EQ(width_, kUnset);
}

TEST_P(ImageLoadingFromTheArchive, MembersThatCannotBeReadEndTheProcessNamingThem)
{
    Start(GetParam(), {{"empty.jpg", {}}, Jpeg("stone.jpg")});
    EXPECT_EXIT(Read("missing.jpg"), testing::ExitedWithCode(1),
                "Error: " + Literal("Can't Open Texture From Virtual Disk missing.jpg"));
    EXPECT_EXIT(Read("empty.jpg"), testing::ExitedWithCode(1),
                "Error: " + Literal("Can't Read Texture From Virtual Disk empty.jpg"));
    // An archive member is found by the start of its name, so "stone" finds stone.jpg.
    EXPECT_EQ(Read("stone"), Scratch(16)); // archive names are found by prefix
}

TEST_P(ImageLoadingFromTheArchive, ACompressedMemberCannotBeReadInPlace)
{
    // A compressed member fails at opening, with the same message as a missing one.
    Start(GetParam(), {Jpeg("packed.jpg")}, Packing::Compressed);
    EXPECT_EXIT(Read("packed.jpg"), testing::ExitedWithCode(1),
                "Error: " + Literal("Can't Open Texture From Virtual Disk packed.jpg"));
}

TEST_P(ImageLoadingFromTheArchive, WithoutAnOpenArchiveThereIsNoSource)
{
    Start(GetParam(), {Jpeg("stone.jpg")});
    // With the archive closed, both archive modes end the process with the no-source message.
    CloseVirtualDisk();
    EXPECT_EXIT(Read("stone.jpg"), testing::ExitedWithCode(1), "Error: You Did Not Define Any Source");
}

INSTANTIATE_TEST_SUITE_P(Modes, ImageLoadingFromTheArchive,
                         testing::Values(DataAccess::ArchiveDirect, DataAccess::ArchiveCached), ModeName);

TEST_F(ImageLoading, AnUnknownAccessModeIsNoSource)
{
    Start(DataAccess::ArchiveDirect, {Jpeg("stone.jpg")});
    // Mode 3 is none of the access modes, so it is treated like a closed archive.
    TheFileAccess.Mode = 3;
    EXPECT_EXIT(Read("stone.jpg"), testing::ExitedWithCode(1), "Error: You Did Not Define Any Source");
}

TEST_F(ImageLoading, CachedModeRefusesWhileACachedFileIsOpenAndIsCachedAgainAfterALoad)
{
    Start(DataAccess::ArchiveCached, {TextFile("scene.lws", "LWSC\r\n1\r\n"), Jpeg("stone.jpg")});
    DiskFile scene{};
    // While this cached file is open, a texture read ends the process. After DiskClose the same
    // read succeeds and the mode is still ArchiveCached.
    ASSERT_TRUE(DiskOpen("scene.lws", "rt", scene));
    EXPECT_EXIT(Read("stone.jpg"), testing::ExitedWithCode(1),
                "Error: There're Some DisClosed Files Which Use Caching Buffors");
    DiskClose(scene);
    EXPECT_EQ(Read("stone.jpg"), Scratch(16));
    EXPECT_EQ(TheFileAccess.Mode, ArchiveCached);
}

TEST_F(ImageLoading, AScratchSurfaceThatCouldNotBeMadeOrLockedLoadsNothing)
{
    // The second surface creation fails, leaving no 256 surface, so a 256-wide image loads
    // nothing. A failed lock then makes the 64-wide read fail too.
    graphics_.Fail(FakeStep::CreateSystemMemorySurface, 2); // the 256 side
    Start(DataAccess::PlainFiles, {Jpeg("a.jpg", 256, 256), Jpeg("b.jpg", 64, 64)});
    EXPECT_EQ(Scratch(256), nullptr);
    EXPECT_EQ(Read("a.jpg"), nullptr);
    graphics_.Fail(FakeStep::LockSurface);
    EXPECT_EQ(Read("b.jpg"), nullptr);
}
