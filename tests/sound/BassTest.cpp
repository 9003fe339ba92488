/*
 * Drives the sound library's public calls on the "No sound" device: the device list, Init and
 * Free, volume, and module and MP3 playback, with positions read back after time is advanced.
 * Module positions hold the order in the low 16 bits and the row in the high 16. Stream positions
 * count 4 bytes per frame at the stream's own rate, for mono and stereo files alike. Most tests
 * use the SilentDeviceTest fixture for dir_, Path and AdvanceMilliseconds; the first few run
 * without it to check behaviour before BASS_Init.
 */
#include "SoundTestSupport.h"
#include "support/TempDir.h"

#include <cstring>
#include <vector>

namespace {

uint16_t OrderOf(DWORD position) { return static_cast<uint16_t>(position & 0xFFFF); }
uint16_t RowOf(DWORD position) { return static_cast<uint16_t>(position >> 16); }

// The module placed between other bytes, as an archive member is.
struct Member {
    std::string path;
    DWORD offset;
    DWORD length;
};

// Puts 1000 filler bytes before the data and 777 after, so a load must honour the offset and
// length instead of reading the whole file.
Member WriteMember(const TempDir &dir, const std::vector<uint8_t> &bytes)
{
    std::string archive(1000, '\x5A');
    archive.append(bytes.begin(), bytes.end());
    archive.append(777, '\xA5');
    std::string path = dir.file("archive.bin");
    WriteFile(path, archive);
    return {path, 1000, static_cast<DWORD>(bytes.size())};
}

} // namespace

TEST(Bass, VersionIs0_8)
{
    EXPECT_EQ(BASS_GetVersion(), 0x00080000u);
}

TEST(Bass, HeadlessDeviceListIsNoSoundAlone)
{
    char *name = nullptr;
    ASSERT_TRUE(BASS_GetDeviceDescription(0, &name));
    EXPECT_STREQ(name, "No sound");
    char *again = nullptr;
    BASS_GetDeviceDescription(0, &again);
    EXPECT_EQ(again, name) << "the text stays where it is";
    EXPECT_FALSE(BASS_GetDeviceDescription(1, &name));
    EXPECT_FALSE(BASS_GetDeviceDescription(-1, &name));
    EXPECT_FALSE(BASS_GetDeviceDescription(0, nullptr));
}

TEST(Bass, CallsBeforeInitFail)
{
    // Before Init the volume reads 0xFFFFFFFF, the same value BASS_ChannelGetPosition gives for an
    // unknown handle.
    EXPECT_EQ(BASS_GetVolume(), 0xFFFFFFFFu);
    EXPECT_FALSE(BASS_SetVolume(50));
    EXPECT_FALSE(BASS_Start());
    EXPECT_FALSE(BASS_Stop());
    EXPECT_FALSE(BASS_Free());
    std::string path = FixturePath("tone-44k-stereo.mp3");
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, path.data(), 0, 0, BASS_MP3_SETPOS), 0u);
    EXPECT_EQ(BASS_ChannelGetPosition(1), 0xFFFFFFFFu);
}

TEST(Bass, InitRefusesUnknownDevicesBadRatesAndASecondStart)
{
    // Only device 0, and -1 for the default, are accepted, and a zero rate is refused; after a
    // successful Init a second Init fails until BASS_Free.
    EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr));
    EXPECT_FALSE(BASS_Init(-2, 44100, 0, nullptr));
    EXPECT_FALSE(BASS_Init(0, 0, 0, nullptr));
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr)) << "the default output is \"No sound\" when headless";
    EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr));
    EXPECT_TRUE(BASS_Free());
}

TEST_F(SilentDeviceTest, VolumeStartsAt100AndStaysWithin0To100)
{
    EXPECT_EQ(BASS_GetVolume(), 100u);
    EXPECT_TRUE(BASS_SetVolume(0));
    EXPECT_TRUE(BASS_SetVolume(80));
    EXPECT_FALSE(BASS_SetVolume(101));
    EXPECT_FALSE(BASS_SetVolume(80u - 90u)) << "a volume computed below 0 wraps and is refused";
    // Both refused calls leave the volume at the 80 set before them.
    EXPECT_EQ(BASS_GetVolume(), 80u);
}

TEST_F(SilentDeviceTest, ModuleOrderAndRowAdvanceInRealTime)
{
    Member member = WriteMember(dir_, MakeTestModule(3));
    HMUSIC music = BASS_MusicLoad(FALSE, Path(member.path), member.offset, member.length, BASS_MUSIC_RAMP);
    ASSERT_NE(music, 0u);
    EXPECT_EQ(BASS_ChannelGetPosition(music), 0u) << "loaded, not playing";
    AdvanceMilliseconds(500);
    EXPECT_EQ(BASS_ChannelGetPosition(music), 0u) << "nothing moves before play";

    ASSERT_TRUE(BASS_MusicPlay(music));
    // At 0.12 s per row, 1260 ms is 10.5 rows, so the position reads order 0, row 10.
    AdvanceMilliseconds(1260); // 10.5 rows of 0.12 s
    DWORD position = BASS_ChannelGetPosition(music);
    EXPECT_EQ(OrderOf(position), 0);
    EXPECT_EQ(RowOf(position), 10);

    // 8000 ms is 66.7 rows; with 64 rows in an order that is order 1, row 2.
    AdvanceMilliseconds(8000 - 1260); // 66.7 rows in all: order 1, row 2
    position = BASS_ChannelGetPosition(music);
    EXPECT_EQ(OrderOf(position), 1);
    EXPECT_EQ(RowOf(position), 2);
    EXPECT_TRUE(BASS_MusicFree(music));
    EXPECT_EQ(BASS_ChannelGetPosition(music), 0xFFFFFFFFu);
}

TEST_F(SilentDeviceTest, StopHoldsEveryPositionUntilStart)
{
    std::vector<uint8_t> module = MakeTestModule(2);
    HMUSIC music = BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 0);
    ASSERT_NE(music, 0u);
    BASS_MusicPlay(music);
    // 660 ms is 5.5 rows; BASS_Stop holds row 5 however long the clock runs, and after BASS_Start
    // another 600 ms adds 5 rows, reaching 10.5, row 10.
    AdvanceMilliseconds(660); // 5.5 rows
    EXPECT_EQ(RowOf(BASS_ChannelGetPosition(music)), 5);
    ASSERT_TRUE(BASS_Stop());
    AdvanceMilliseconds(3000);
    EXPECT_EQ(RowOf(BASS_ChannelGetPosition(music)), 5);
    ASSERT_TRUE(BASS_Start());
    AdvanceMilliseconds(600);
    EXPECT_EQ(RowOf(BASS_ChannelGetPosition(music)), 10);
}

TEST_F(SilentDeviceTest, StreamPositionIsDecodedBytesAtTheStreamsOwnRate)
{
    struct Case {
        const char *file;
        DWORD bytesPerSecond;
    };
    for (Case c : {Case{"tone-44k-stereo.mp3", 44100 * 4}, Case{"tone-22k-mono.mp3", 22050 * 4}}) {
        SCOPED_TRACE(c.file);
        std::string path = FixturePath(c.file);
        HSTREAM stream = BASS_StreamCreateFile(FALSE, Path(path), 0, 0, BASS_MP3_SETPOS);
        ASSERT_NE(stream, 0u);
        ASSERT_TRUE(BASS_StreamPlay(stream, FALSE, 0));
        AdvanceMilliseconds(500);
        // Half a second is half the bytes per second: 88200 at 44.1 kHz and 44100 for the 22.05
        // kHz file.
        EXPECT_EQ(BASS_ChannelGetPosition(stream), c.bytesPerSecond / 2);
        EXPECT_TRUE(BASS_StreamFree(stream));
    }
}

TEST_F(SilentDeviceTest, SetPositionMovesTheStreamInTheSameUnit)
{
    std::vector<uint8_t> mp3 = ReadFile(FixturePath("tone-44k-stereo.mp3"));
    Member member = WriteMember(dir_, mp3);
    HSTREAM stream = BASS_StreamCreateFile(FALSE, Path(member.path), member.offset, member.length, BASS_MP3_SETPOS);
    ASSERT_NE(stream, 0u);
    BASS_StreamPlay(stream, FALSE, 0);
    AdvanceMilliseconds(250);
    // Setting uses the same byte unit: 4 * 44100 is one second in, and 500 ms later the position
    // has moved on by another 4 * 22050.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 4 * 44100));
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 4u * 44100);
    AdvanceMilliseconds(500);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 4u * 44100 + 4 * 22050);
    EXPECT_TRUE(BASS_ChannelSetPosition(stream, 0));
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 0u);
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, 4 * 44100 * 60)) << "past the end of a 2 s stream";
    EXPECT_FALSE(BASS_ChannelSetPosition(stream + 1000, 0));
}

TEST_F(SilentDeviceTest, StreamStopsAtItsEndAndFlushRestartsIt)
{
    std::string path = FixturePath("tone-22k-mono.mp3");
    HSTREAM stream = BASS_StreamCreateFile(FALSE, Path(path), 0, 0, BASS_MP3_SETPOS);
    ASSERT_NE(stream, 0u);
    BASS_StreamPlay(stream, FALSE, 0);
    AdvanceMilliseconds(5000);
    // The stream halts at its end, so a further second leaves the position where it was.
    DWORD end = BASS_ChannelGetPosition(stream);
    EXPECT_GE(end, 22050u * 4) << "one second of sound";
    EXPECT_LE(end, (22050u + 2 * 1152) * 4) << "and the encoder's padding at most";
    AdvanceMilliseconds(1000);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), end);
    // Passing TRUE as the second argument starts again from the beginning, so 100 ms later the
    // position is 2205 frames of 4 bytes.
    BASS_StreamPlay(stream, TRUE, 0);
    AdvanceMilliseconds(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 2205u * 4);
}

TEST_F(SilentDeviceTest, ModuleAndStreamPlayTogether)
{
    std::vector<uint8_t> module = MakeTestModule(2);
    HMUSIC music = BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 0);
    std::string path = FixturePath("tone-44k-stereo.mp3");
    HSTREAM stream = BASS_StreamCreateFile(FALSE, Path(path), 0, 0, BASS_MP3_SETPOS);
    ASSERT_NE(music, 0u);
    ASSERT_NE(stream, 0u);
    EXPECT_NE(music, stream);
    BASS_MusicPlay(music);
    BASS_StreamPlay(stream, FALSE, 0);
    AdvanceMilliseconds(1260);
    EXPECT_EQ(RowOf(BASS_ChannelGetPosition(music)), 10);
    // The 1260 ms at 44.1 kHz is 55566 frames for the stream, counted alongside the module's row
    // 10.
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 4u * 55566);
    EXPECT_FALSE(BASS_MusicFree(stream)) << "a stream is not a module";
    EXPECT_FALSE(BASS_StreamFree(music));
    EXPECT_FALSE(BASS_MusicPlay(stream));
}

TEST_F(SilentDeviceTest, LoadsFailWithAZeroHandle)
{
    std::vector<uint8_t> module = MakeTestModule(1);
    Member member = WriteMember(dir_, module);
    std::string missing = dir_.file("missing.mod");
    std::string garbage = dir_.file("garbage.bin");
    WriteFile(garbage, std::string(5000, '\x37'));
    std::string mp3 = FixturePath("tone-44k-stereo.mp3");

    EXPECT_EQ(BASS_MusicLoad(FALSE, Path(missing), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_MusicLoad(FALSE, nullptr, 0, 0, 0), 0u);
    // The member ends 777 bytes before the file does, so a length 778 longer runs one byte past
    // the end.
    EXPECT_EQ(BASS_MusicLoad(FALSE, Path(member.path), member.offset, member.length + 778, 0), 0u)
        << "a range past the end of the file";
    // An offset of 1 << 30 lies far past the end of the file.
    EXPECT_EQ(BASS_MusicLoad(FALSE, Path(member.path), 1u << 30, 0, 0), 0u);
    EXPECT_EQ(BASS_MusicLoad(FALSE, Path(member.path), member.offset, 600, 0), 0u) << "a cut module";
    EXPECT_EQ(BASS_MusicLoad(FALSE, Path(garbage), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_MusicLoad(FALSE, Path(mp3), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_MusicLoad(TRUE, module.data(), 0, 0, 0), 0u) << "memory needs a length";

    EXPECT_EQ(BASS_StreamCreateFile(FALSE, Path(missing), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, Path(garbage), 0, 0, 0), 0u);
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, Path(member.path), member.offset, member.length, 0), 0u)
        << "a module is no MP3";
}

TEST_F(SilentDeviceTest, FreeInvalidatesEveryHandle)
{
    std::vector<uint8_t> module = MakeTestModule(1);
    HMUSIC music = BASS_MusicLoad(TRUE, module.data(), 0, static_cast<DWORD>(module.size()), 0);
    ASSERT_NE(music, 0u);
    // After BASS_Free, handles made before it no longer answer to position or free calls.
    EXPECT_TRUE(BASS_Free());
    EXPECT_EQ(BASS_ChannelGetPosition(music), 0xFFFFFFFFu);
    EXPECT_FALSE(BASS_MusicFree(music));
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr)) << "the library starts again after BASS_Free";
}
