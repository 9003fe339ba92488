/*
 * Tests the JPEG reader that fills a JPEG_CORE_PROPERTIES record. ijlInit prepares the record, and
 * a READPARAMS read fills the image size, channels and colour from memory or a file. A
 * READWHOLEIMAGE read then decodes into the caller's DIB, and ijlFree releases the record.
 * Synthetic images from MakeJpeg check colour order, direction, row padding and guard bytes, and
 * each failure must give a negative code. Real sample files are decoded when present and skipped
 * otherwise.
 */
#include "platform/jpeg/Ijl.h"
#include "support/JpegWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Fill value for DIB memory; tests check it survives wherever the decoder must not write.
constexpr uint8_t kGuard = 0xC5;

// A record initialised for one in-memory JPEG; freed at the end.
class Record {
public:
    // The record keeps its own copy of the JPEG bytes, so JPGBytes points into memory that lives
    // as long as the record. The buffer fields are set only after ijlInit.
    explicit Record(std::vector<uint8_t> jpeg) : jpeg_(std::move(jpeg))
    {
        EXPECT_EQ(ijlInit(&p), IJL_OK);
        p.JPGBytes = jpeg_.data();
        p.JPGSizeBytes = static_cast<DWORD>(jpeg_.size());
    }
    ~Record() { ijlFree(&p); }

    // Points the record at a DIB of width x height rows with pad bytes,
    // surrounded by guard bytes that must stay untouched.
    void UseDib(int width, int height, DWORD pad, DWORD channels = 3, IJL_COLOR color = IJL_BGR)
    {
        // The row stride is width * channels + pad, e.g. 17 * 3 + 1 = 52 bytes. 64 extra guard
        // bytes follow the last row.
        pitch = static_cast<size_t>(width) * channels + pad;
        memory.assign(pitch * height + 64, kGuard);
        p.DIBBytes = memory.data();
        p.DIBWidth = width;
        p.DIBHeight = height;
        p.DIBPadBytes = pad;
        p.DIBChannels = channels;
        p.DIBColor = color;
    }

    // Finds pixel x,y through the stride, so it works for any pad and channel count.
    const uint8_t *Pixel(int x, int y) const { return &memory[y * pitch + x * p.DIBChannels]; }

    // Public so that tests can set or clear fields directly to provoke errors.
    JPEG_CORE_PROPERTIES p{};
    std::vector<uint8_t> memory;
    size_t pitch = 0;

private:
    std::vector<uint8_t> jpeg_;
};

// Compares consecutive bytes of one pixel with the expected list within a tolerance, since a lossy
// JPEG rarely reproduces a colour exactly.
void ExpectNear(const uint8_t *pixel, std::initializer_list<int> expected, int tolerance = 4)
{
    int i = 0;
    for (int value : expected)
        EXPECT_NEAR(pixel[i++], value, tolerance) << "byte " << i - 1;
}

} // namespace

TEST(Ijl, ReadsParametersFromMemoryAndFromAFile)
{
    // MakeJpeg's colour arguments are red, green and blue, as the BGR results below show.
    std::vector<uint8_t> jpeg = MakeJpeg(96, 40, JpegKind::Baseline, 10, 20, 30);
    Record record(jpeg);
    ASSERT_EQ(ijlRead(&record.p, IJL_JBUFF_READPARAMS), IJL_OK);
    EXPECT_EQ(record.p.JPGWidth, 96u);
    EXPECT_EQ(record.p.JPGHeight, 40u);
    EXPECT_EQ(record.p.JPGChannels, 3u);

    TempDir dir;
    std::string path = dir.file("picture.jpg");
    // The same bytes written to a temporary file exercise the JFILE modes.
    WriteFile(path, jpeg);
    JPEG_CORE_PROPERTIES fromFile{};
    ASSERT_EQ(ijlInit(&fromFile), IJL_OK);
    fromFile.JPGFile = path.c_str();
    EXPECT_EQ(ijlRead(&fromFile, IJL_JFILE_READPARAMS), IJL_OK);
    EXPECT_EQ(fromFile.JPGWidth, 96u);
    EXPECT_EQ(fromFile.JPGHeight, 40u);
    // Pad, channels and colour keep the values ijlInit gave them, and the first pixel is expected
    // in blue, green, red order.
    std::vector<uint8_t> dib(96 * 3 * 40);
    fromFile.DIBBytes = dib.data();
    fromFile.DIBWidth = 96;
    fromFile.DIBHeight = 40;
    EXPECT_EQ(ijlRead(&fromFile, IJL_JFILE_READWHOLEIMAGE), IJL_OK);
    ExpectNear(&dib[0], {30, 20, 10});
    EXPECT_EQ(ijlFree(&fromFile), IJL_OK);
}

TEST(Ijl, DecodesBlueGreenRedRowsTopDown)
{
    Record record(MakeJpeg(64, 32, JpegKind::Baseline, 255, 128, 0));
    ASSERT_EQ(ijlRead(&record.p, IJL_JBUFF_READPARAMS), IJL_OK);
    record.UseDib(64, 32, 0);
    ASSERT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
    // Red 255, green 128, blue 0 arrives in a BGR DIB as 0, 128, 255, at the first pixel and the
    // last alike.
    ExpectNear(record.Pixel(0, 0), {0, 128, 255});
    ExpectNear(record.Pixel(63, 31), {0, 128, 255});

    Record rgb(MakeJpeg(16, 16, JpegKind::Baseline, 255, 128, 0));
    ijlRead(&rgb.p, IJL_JBUFF_READPARAMS);
    // With IJL_RGB the same image keeps red first.
    rgb.UseDib(16, 16, 0, 3, IJL_RGB);
    ASSERT_EQ(ijlRead(&rgb.p, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
    ExpectNear(rgb.Pixel(5, 5), {255, 128, 0});
}

TEST(Ijl, LeftToRightRampKeepsItsDirection)
{
    // The ramp must leave byte 2 (red in BGR) dark at the left and bright at the right, so columns
    // are not mirrored.
    Record record(MakeJpeg(128, 16, JpegKind::Baseline, 0, 0, 0, true));
    ijlRead(&record.p, IJL_JBUFF_READPARAMS);
    record.UseDib(128, 16, 0);
    ASSERT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
    EXPECT_LT(record.Pixel(2, 8)[2], 20);
    EXPECT_GT(record.Pixel(125, 8)[2], 235);
}

// Every kind and an odd size: the image lands in place and nothing outside
// width x channels of each row (pad bytes, the guard after the DIB) changes.
TEST(Ijl, EveryKindDecodesWithinItsRowsAndLeavesPadBytesAlone)
{
    struct Case {
        JpegKind kind;
        int width, height;
        DWORD pad;
    };
    // Odd widths and heights, a progressive image, a grayscale image and one large unpadded image;
    // the pads of 1 to 3 bytes sit between rows.
    for (Case c : {Case{JpegKind::Baseline, 17, 9, 1}, Case{JpegKind::Progressive, 33, 31, 3},
                   Case{JpegKind::Grayscale, 15, 15, 2}, Case{JpegKind::Baseline, 512, 512, 0}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << c.width << "x" << c.height);
        Record record(MakeJpeg(c.width, c.height, c.kind, 200, 100, 50));
        ASSERT_EQ(ijlRead(&record.p, IJL_JBUFF_READPARAMS), IJL_OK);
        ASSERT_EQ(record.p.JPGWidth, static_cast<DWORD>(c.width));
        record.UseDib(c.width, c.height, c.pad);
        ASSERT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
        if (c.kind == JpegKind::Grayscale) {
            // A grayscale image decoded into a three-channel DIB is checked by equal bytes rather
            // than by colour.
            const uint8_t *pixel = record.Pixel(c.width / 2, c.height / 2);
            EXPECT_EQ(pixel[0], pixel[1]) << "grayscale expands to equal blue, green and red";
            EXPECT_EQ(pixel[1], pixel[2]);
        } else {
            // 200, 100, 50 given as red, green, blue lands as 50, 100, 200, with a wider tolerance
            // for this corner pixel.
            ExpectNear(record.Pixel(c.width - 1, c.height - 1), {50, 100, 200}, 6);
        }
        // Each row's pad bytes start right after width * 3 image bytes.
        for (int y = 0; y < c.height; ++y)
            for (DWORD i = 0; i < c.pad; ++i)
                EXPECT_EQ(record.memory[y * record.pitch + c.width * 3 + i], kGuard) << "pad of row " << y;
        // The 64 bytes past the DIB's last row must all still hold the guard.
        for (size_t i = record.pitch * c.height; i < record.memory.size(); ++i)
            ASSERT_EQ(record.memory[i], kGuard) << "past the DIB at " << i;
    }
}

TEST(Ijl, LargerDibTakesTheImageTopLeft)
{
    Record record(MakeJpeg(16, 8, JpegKind::Baseline, 0, 255, 0));
    ijlRead(&record.p, IJL_JBUFF_READPARAMS);
    record.UseDib(32, 32, 0);
    ASSERT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
    // A 16x8 image in a 32x32 DIB fills only columns 0 to 15 of rows 0 to 7, so column 16 and row
    // 8 keep the guard.
    ExpectNear(record.Pixel(15, 7), {0, 255, 0});
    EXPECT_EQ(record.Pixel(16, 0)[0], kGuard);
    EXPECT_EQ(record.Pixel(0, 8)[0], kGuard);
}

TEST(Ijl, OneChannelGrayDib)
{
    Record record(MakeJpeg(16, 16, JpegKind::Grayscale, 90, 90, 90));
    ijlRead(&record.p, IJL_JBUFF_READPARAMS);
    EXPECT_EQ(record.p.JPGChannels, 1u);
    EXPECT_EQ(record.p.JPGColor, IJL_G);
    // With one channel and IJL_G, each pixel is a single gray byte.
    record.UseDib(16, 16, 0, 1, IJL_G);
    ASSERT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_OK);
    EXPECT_NEAR(record.Pixel(3, 3)[0], 90, 3);
}

TEST(Ijl, EveryFailureIsNegative)
{
    std::vector<uint8_t> good = MakeJpeg(64, 64, JpegKind::Baseline, 1, 2, 3, true);
    std::vector<uint8_t> noisy = MakeJpeg(256, 256, JpegKind::Baseline, 1, 2, 3, true);
    // Dropping the last 200 bytes leaves the header readable but cuts off scan data.
    std::vector<uint8_t> truncated(noisy.begin(), noisy.end() - 200);
    std::vector<uint8_t> corrupt = noisy;
    for (size_t i = corrupt.size() - 400; i < corrupt.size() - 2; i += 7)
        corrupt[i] = 0xFF; // markers where entropy-coded data should be
    std::vector<uint8_t> notJpeg(500, 0x42);

    // Both damaged streams read their parameters, then fail the full decode with a negative code,
    // and must still not write past the DIB.
    for (auto *bytes : {&truncated, &corrupt}) {
        Record record(*bytes);
        ASSERT_EQ(ijlRead(&record.p, IJL_JBUFF_READPARAMS), IJL_OK) << "the header is intact";
        record.UseDib(256, 256, 0);
        EXPECT_LT(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), 0);
        for (size_t i = record.pitch * 256; i < record.memory.size(); ++i)
            ASSERT_EQ(record.memory[i], kGuard);
    }
    {
        Record record(notJpeg);
        // Bytes with no JPEG structure fail already at the parameter read.
        EXPECT_EQ(ijlRead(&record.p, IJL_JBUFF_READPARAMS), IJL_BAD_DATA);
    }
    {
        Record record(good);
        // A zero size and a null buffer are both reported as no data.
        record.p.JPGSizeBytes = 0;
        EXPECT_EQ(ijlRead(&record.p, IJL_JBUFF_READPARAMS), IJL_NO_DATA);
        record.p.JPGSizeBytes = static_cast<DWORD>(good.size());
        record.p.JPGBytes = nullptr;
        EXPECT_EQ(ijlRead(&record.p, IJL_JBUFF_READPARAMS), IJL_NO_DATA);
    }
    {
        Record record(good);
        ijlRead(&record.p, IJL_JBUFF_READPARAMS);
        // Width 63 or height 63 is one short of the 64x64 image. Padding does not make up the
        // width: 63 * 3 + 3 = 192 bytes per row is still too small.
        record.UseDib(63, 64, 3);
        EXPECT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_DIB_TOO_SMALL);
        record.UseDib(64, 63, 3);
        EXPECT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_DIB_TOO_SMALL);
        // Four channels and a null DIB pointer are both unsupported DIBs, and a mode value of 3
        // forced in by cast is a bad argument.
        record.UseDib(64, 64, 0, 4, IJL_BGR);
        EXPECT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_UNSUPPORTED_DIB);
        record.UseDib(64, 64, 0);
        record.p.DIBBytes = nullptr;
        EXPECT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_UNSUPPORTED_DIB);
        EXPECT_EQ(ijlRead(&record.p, static_cast<IJLIOTYPE>(3)), IJL_BAD_ARGUMENT);
    }
    {
        // A CMYK image reads its header but cannot be decoded into a BGR DIB.
        Record record(MakeJpeg(16, 16, JpegKind::Cmyk, 1, 2, 3));
        EXPECT_EQ(ijlRead(&record.p, IJL_JBUFF_READPARAMS), IJL_OK);
        record.UseDib(16, 16, 0);
        EXPECT_EQ(ijlRead(&record.p, IJL_JBUFF_READWHOLEIMAGE), IJL_UNSUPPORTED_COLOR);
    }
    JPEG_CORE_PROPERTIES missing{};
    ASSERT_EQ(ijlInit(&missing), IJL_OK);
    missing.JPGFile = "/nonexistent/veltra/picture.jpg";
    // A missing file fails both file modes, and so does a null file name.
    EXPECT_EQ(ijlRead(&missing, IJL_JFILE_READPARAMS), IJL_FILE_ERROR);
    EXPECT_EQ(ijlRead(&missing, IJL_JFILE_READWHOLEIMAGE), IJL_FILE_ERROR);
    missing.JPGFile = nullptr;
    EXPECT_EQ(ijlRead(&missing, IJL_JFILE_READPARAMS), IJL_FILE_ERROR);
    ijlFree(&missing);
    // After ijlFree the record counts as uninitialised, and a null record is a bad argument.
    EXPECT_EQ(ijlRead(&missing, IJL_JBUFF_READPARAMS), IJL_NOT_INITIALISED);
    EXPECT_EQ(ijlRead(nullptr, IJL_JBUFF_READPARAMS), IJL_BAD_ARGUMENT);
}

// Replaces each non-alphanumeric character with an underscore so the file name can serve as a test
// name, e.g. earth.jpg becomes earth_jpg.
std::string SampleTestName(std::string file)
{
    for (char &c : file)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return file;
}

class RealJpegTest : public testing::TestWithParam<std::tuple<const char *, int, int>> {};

TEST_P(RealJpegTest, DecodesToItsSize)
{
    auto [name, width, height] = GetParam();
    std::string path = std::string(VELTRA_SAMPLES_DIR) + "/jpg/" + name;
    // Samples are optional: a missing file skips the case instead of failing it.
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no sample " << path;
    JPEG_CORE_PROPERTIES p{};
    ASSERT_EQ(ijlInit(&p), IJL_OK);
    p.JPGFile = path.c_str();
    ASSERT_EQ(ijlRead(&p, IJL_JFILE_READPARAMS), IJL_OK);
    EXPECT_EQ(p.JPGWidth, static_cast<DWORD>(width));
    EXPECT_EQ(p.JPGHeight, static_cast<DWORD>(height));
    // The buffer has three bytes per pixel and no pad, matching the DIB defaults relied on
    // earlier.
    std::vector<uint8_t> dib(static_cast<size_t>(width) * height * 3);
    p.DIBBytes = dib.data();
    p.DIBWidth = width;
    p.DIBHeight = height;
    EXPECT_EQ(ijlRead(&p, IJL_JFILE_READWHOLEIMAGE), IJL_OK);
    ijlFree(&p);
}

// Each tuple is a file name with its expected width and height, and the last argument builds each
// case's name from the file name.
INSTANTIATE_TEST_SUITE_P(Samples, RealJpegTest,
                         testing::Values(std::make_tuple("earth.jpg", 256, 256), std::make_tuple("stone.jpg", 256, 256),
                                         std::make_tuple("red.jpg", 32, 32), std::make_tuple("IMAGE2.jpg", 800, 608)),
                         [](const auto &info) { return SampleTestName(std::get<0>(info.param)); });
