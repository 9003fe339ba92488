// The module and MP3 players through the exported methods, on the "No sound"
// device: volumes, positions, playing and stopping, loading from plain files
// and in place from the archive, and every message.
#include "MusicTestSupport.h"
#include "vdisk/FileAccess.h"

namespace {

// Runs the archive tests once for each access mode, direct and cached. ModeName turns the
// parameter into the test name's suffix.
class MusicFromTheArchive : public MusicTest, public testing::WithParamInterface<DataAccess> {};

std::string ModeName(const testing::TestParamInfo<DataAccess> &info)
{
    return AccessName(info.param);
}

// The first frame of the 44.1 kHz stereo fixture (48 kbit/s, no padding:
// 156 bytes, 1,152 samples) after an ID3v2 tag of 100,000 bytes, and with
// an ID3v1 tag behind it when asked.
std::vector<uint8_t> OneFrameStream(bool id3v1)
{
    constexpr uint32_t kTagSize = 100000;
    // An ID3v2.3 header: "ID3", version 3.0 and zero flags. The four size bytes carry seven bits
    // each, so 100,000 becomes 0x00, 0x06, 0x0D, 0x20.
    std::vector<uint8_t> stream = {'I', 'D', '3', 3, 0, 0};
    for (int shift : {21, 14, 7, 0})
        stream.push_back(static_cast<uint8_t>(kTagSize >> shift & 0x7F)); // seven bits a byte
    // The tag body is zeros. The frame follows straight after it, so the decoder has to skip all
    // 100,000 bytes to reach the frame.
    stream.resize(stream.size() + kTagSize, 0);
    std::vector<uint8_t> fixture = ReadFile(FixturePath("tone-44k-stereo.mp3"));
    stream.insert(stream.end(), fixture.begin(), fixture.begin() + 156);
    // An ID3v1 tag is 128 bytes: "TAG" followed by 125 zero bytes here.
    if (id3v1) {
        const std::vector<uint8_t> tag = {'T', 'A', 'G'};
        stream.insert(stream.end(), tag.begin(), tag.end());
        stream.resize(stream.size() + 125, 0);
    }
    return stream;
}

} // namespace

// Either player sets the same library volume. Values over 100 come out as 100, as 250 and 101
// show.
TEST_F(MusicTest, VolumeUpSetsAtMost100ForEitherPlayer)
{
    Host().SetModVolumeUp(250);
    EXPECT_EQ(BASS_GetVolume(), 100u);
    Host().SetMp3VolumeUp(30);
    EXPECT_EQ(BASS_GetVolume(), 30u);
    Host().SetMp3VolumeUp(101);
    EXPECT_EQ(BASS_GetVolume(), 100u);
    Host().SetModVolumeUp(0x100000005ul); // a 32-bit volume: 5
    EXPECT_EQ(BASS_GetVolume(), 5u);
}

// 70 and 75 are 80 less 10 and 80 less 5, so Down always subtracts from a start volume of 80,
// whatever Up set before.
TEST_F(MusicTest, VolumeDownIsTheStartVolumeLessTheAmount)
{
    Host().SetModVolumeUp(20);
    Host().SetModVolumeDown(10);
    EXPECT_EQ(BASS_GetVolume(), 70u);
    Host().SetMp3VolumeDown(5);
    EXPECT_EQ(BASS_GetVolume(), 75u);
    Host().SetModVolumeDown(90); // below 0 wraps, and the library keeps its volume
    EXPECT_EQ(BASS_GetVolume(), 75u);
}

TEST_F(MusicTest, WithNothingLoadedTheStreamIsAt0AndTheModuleReadsTheErrorValue)
{
    EXPECT_EQ(Host().GetMp3Pos(), 0u);
    EXPECT_EQ(Host().SetNewMp3Pos(1000), 0);
    // 0xFFFF is what the getters report when there is no module.
    EXPECT_EQ(Host().GetModOrder(), 0xFFFF);
    EXPECT_EQ(Host().GetModRow(), 0xFFFF);
}

TEST_F(MusicTest, AModulePlaysAtTheStartVolumeAndReportsOrderAndRow)
{
    Install(DataAccess::PlainFiles, {Module("song.mod")});
    Host().LoadMod(Text("song.mod"));
    EXPECT_NE(TheModPlayer.handle, 0u);
    // Loading alone does not play, and the player starts with playing at 0.
    EXPECT_EQ(TheModPlayer.playing, 0);
    Host().SetModVolumeUp(30);
    Host().PlayMod();
    EXPECT_EQ(BASS_GetVolume(), kStartVolume);
    EXPECT_EQ(TheModPlayer.playing, 1);
    AdvanceMilliseconds(1260); // 10.5 rows of 0.12 s
    EXPECT_EQ(Host().GetModRow(), 10);
    EXPECT_EQ(Host().GetModOrder(), 0);
    AdvanceMilliseconds(8000 - 1260); // 66.7 rows: order 1, row 2
    // 66 whole rows at 64 rows an order give order 1, row 2. The player's own fields must agree
    // with the getters.
    EXPECT_EQ(Host().GetModOrder(), 1);
    EXPECT_EQ(TheModPlayer.row, 2);
    EXPECT_EQ(Host().GetModRow(), 2);
    EXPECT_EQ(TheModPlayer.order, 1);
}

TEST_F(MusicTest, AStreamPlaysAtTheStartVolumeAndMovesToAPosition)
{
    Install(DataAccess::PlainFiles, {Mp3("tone.mp3")});
    Host().LoadMp3(Text("tone.mp3"));
    Host().SetMp3VolumeUp(10);
    Host().PlayMp3();
    EXPECT_EQ(BASS_GetVolume(), kStartVolume);
    EXPECT_EQ(TheMp3Player.playing, 1);
    AdvanceMilliseconds(500);
    // Positions are in bytes: half a second gives half of kMp3BytesPerSecond. A successful move
    // returns 1, and counting continues from the new place.
    EXPECT_EQ(Host().GetMp3Pos(), kMp3BytesPerSecond / 2);
    EXPECT_EQ(Host().SetNewMp3Pos(kMp3BytesPerSecond), 1);
    AdvanceMilliseconds(250);
    EXPECT_EQ(Host().GetMp3Pos(), kMp3BytesPerSecond + kMp3BytesPerSecond / 4);
    EXPECT_EQ(Host().SetNewMp3Pos(100 * kMp3BytesPerSecond), 0); // past the end of the 2 s tone
}

// StopMod with a module that was loaded but never played frees it and leaves the stream playing.
// After PlayMod, StopMod halts the whole output, so the stream's position stays at half a second.
// StopMp3 then resets the position to 0.
TEST_F(MusicTest, StopWithoutPlayFreesWithoutStoppingTheOutput)
{
    Install(DataAccess::PlainFiles, {Module("song.mod"), Mp3("tone.mp3")});
    Host().LoadMp3(Text("tone.mp3"));
    Host().PlayMp3();
    Host().LoadMod(Text("song.mod"));
    DWORD music = TheModPlayer.handle;
    Host().StopMod();
    EXPECT_FALSE(Alive(music));
    AdvanceMilliseconds(500);
    EXPECT_EQ(Host().GetMp3Pos(), kMp3BytesPerSecond / 2) << "the stream plays on";

    Host().LoadMod(Text("song.mod"));
    Host().PlayMod();
    Host().StopMod(); // stops the whole output
    AdvanceMilliseconds(500);
    EXPECT_EQ(Host().GetMp3Pos(), kMp3BytesPerSecond / 2) << "held until the next play";
    Host().StopMp3();
    EXPECT_EQ(Host().GetMp3Pos(), 0u);
}

// Stopping before anything is loaded, and stopping twice, must leave both handles at 0 and raise
// no error.
TEST_F(MusicTest, AStoppedPlayerHoldsNothingAndStopsAgainHarmlessly)
{
    Install(DataAccess::PlainFiles, {Module("song.mod"), Mp3("tone.mp3")});
    Host().StopMod();
    Host().StopMp3();
    Host().LoadMod(Text("song.mod"));
    Host().LoadMp3(Text("tone.mp3"));
    Host().PlayMod();
    Host().PlayMp3();
    Host().StopMod();
    Host().StopMp3();
    for (const MusicPlayer *player : {&TheModPlayer, &TheMp3Player}) {
        EXPECT_EQ(player->handle, 0u);
        EXPECT_EQ(player->playing, 0);
    }
    Host().StopMod();
    Host().StopMp3();
    EXPECT_EQ(TheModPlayer.handle, 0u);
}

// A new load frees the previous module even while it plays, and the new module starts out not
// playing. For streams the old handle dies and the new one lives.
TEST_F(MusicTest, ALoadReplacesAndFreesWhatThePlayerHeld)
{
    Install(DataAccess::PlainFiles, {Module("one.mod"), Module("two.mod", 2), Mp3("one.mp3"), Mp3("two.mp3")});
    Host().LoadMod(Text("one.mod"));
    Host().PlayMod();
    DWORD first = TheModPlayer.handle;
    Host().LoadMod(Text("two.mod"));
    EXPECT_FALSE(Alive(first)) << "no module plays on out of the host's reach";
    EXPECT_NE(TheModPlayer.handle, first);
    EXPECT_EQ(TheModPlayer.playing, 0);

    Host().LoadMp3(Text("one.mp3"));
    DWORD stream = TheMp3Player.handle;
    Host().LoadMp3(Text("two.mp3"));
    EXPECT_FALSE(Alive(stream));
    EXPECT_TRUE(Alive(TheMp3Player.handle));
}

TEST_F(MusicTest, AStreamOfASingleFrameLoadsAndPlays)
{
    // The decoder confirms a frame by the header of the next one; a stream of
    // one frame has none and must still play, with or without an ID3v1 tag.
    Install(DataAccess::PlainFiles, {{"bare.mp3", OneFrameStream(false)}, {"tagged.mp3", OneFrameStream(true)}});
    for (const char *name : {"bare.mp3", "tagged.mp3"}) {
        Host().LoadMp3(Text(name));
        ASSERT_NE(TheMp3Player.handle, 0u) << name;
        Host().PlayMp3();
        // Four bytes per stereo sample: 441 samples are 1,764 bytes, and the whole frame of 1,152
        // samples is 4,608 bytes, where the position stops.
        AdvanceMilliseconds(10); // 441 samples
        EXPECT_EQ(Host().GetMp3Pos(), 441u * 4) << name;
        AdvanceMilliseconds(100); // past the frame's 1,152 samples: the stream has ended
        EXPECT_EQ(Host().GetMp3Pos(), 1152u * 4) << name;
        Host().StopMp3();
    }
}

// A plain file that is missing, or that is not music, ends the process with status 1 and the
// message shown.
TEST_F(MusicTest, PlainFilesThatDoNotLoadEndTheProcess)
{
    Install(DataAccess::PlainFiles, {TextFile("notes.txt", "not music at all")});
    EXPECT_EXIT(Host().LoadMod(Text("missing.mod")), testing::ExitedWithCode(1), "Error: Can't Load Module");
    EXPECT_EXIT(Host().LoadMod(Text("notes.txt")), testing::ExitedWithCode(1), "Error: Can't Load Module");
    EXPECT_EXIT(Host().LoadMp3(Text("missing.mp3")), testing::ExitedWithCode(1), "Error: Can't Load Mp3");
}

TEST_P(MusicFromTheArchive, ModulesAndStreamsPlayInPlaceFoundByTheBeginningOfTheirName)
{
    // Text files sit before and after the music in the archive, so the name prefixes "abc" and
    // "tone" must still pick the right members.
    Install(GetParam(), {TextFile("scene.lws", "LWSC\r\n1\r\n"), Module("abc.xm"), Mp3("tone.mp3"),
                         TextFile("zzz.txt", "after")});
    Host().LoadMod(Text("abc"));
    Host().PlayMod();
    AdvanceMilliseconds(1260);
    EXPECT_EQ(Host().GetModRow(), 10);
    Host().LoadMp3(Text("tone"));
    Host().PlayMp3();
    AdvanceMilliseconds(500);
    EXPECT_EQ(Host().GetMp3Pos(), kMp3BytesPerSecond / 2);
    EXPECT_EQ(TheFileAccess.CacheBuffer1Busy, 0u) << "the sound library reads the archive file itself";
}

TEST_P(MusicFromTheArchive, AMissingStreamIsQuietAndAMissingModuleEndsTheProcess)
{
    Install(GetParam(), {Mp3("tone.mp3")});
    // A missing MP3 in the archive leaves the current stream loaded and alive, while a missing
    // module ends the process with "Can't Find Module".
    Host().LoadMp3(Text("tone.mp3"));
    DWORD stream = TheMp3Player.handle;
    Host().LoadMp3(Text("missing.mp3"));
    EXPECT_EQ(TheMp3Player.handle, stream) << "the stream held stays";
    EXPECT_TRUE(Alive(stream));
    EXPECT_EXIT(Host().LoadMod(Text("missing.mod")), testing::ExitedWithCode(1), "Error: Can't Find Module");
}

TEST_P(MusicFromTheArchive, CompressedMembersAreRefusedRatherThanPlayedAsTheyAreStored)
{
    // With Packing::Compressed every member is stored compressed, and each loader refuses with its
    // own message and status 1.
    Install(GetParam(), {Module("song.mod"), Mp3("tone.mp3")}, Packing::Compressed);
    EXPECT_EXIT(Host().LoadMod(Text("song.mod")), testing::ExitedWithCode(1),
                "Error: Can't Play A Compressed Module From Virtual Disk");
    EXPECT_EXIT(Host().LoadMp3(Text("tone.mp3")), testing::ExitedWithCode(1),
                "Error: Can't Play A Compressed Mp3 From Virtual Disk");
}

TEST_P(MusicFromTheArchive, EmptyOrDamagedMembersDoNotLoad)
{
    // Zero-length members and a text member named like a module fail the same way as bad plain
    // files. next.mod only sits behind them in the archive.
    Install(GetParam(), {{"empty.mod", {}}, {"empty.mp3", {}}, TextFile("text.mod", "no module"), Module("next.mod")});
    EXPECT_EXIT(Host().LoadMod(Text("empty.mod")), testing::ExitedWithCode(1), "Error: Can't Load Module");
    EXPECT_EXIT(Host().LoadMod(Text("text.mod")), testing::ExitedWithCode(1), "Error: Can't Load Module");
    EXPECT_EXIT(Host().LoadMp3(Text("empty.mp3")), testing::ExitedWithCode(1), "Error: Can't Load Mp3");
}

TEST_P(MusicFromTheArchive, AClosedArchiveHoldsNoMusic)
{
    Install(GetParam(), {Module("song.mod"), Mp3("tone.mp3")});
    // Once the archive is closed, an MP3 load leaves no stream and a module load ends the process
    // as if the module were missing.
    CloseVirtualDisk();
    Host().LoadMp3(Text("tone.mp3"));
    EXPECT_EQ(TheMp3Player.handle, 0u);
    EXPECT_EXIT(Host().LoadMod(Text("song.mod")), testing::ExitedWithCode(1), "Error: Can't Find Module");
}

INSTANTIATE_TEST_SUITE_P(Modes, MusicFromTheArchive,
                         testing::Values(DataAccess::ArchiveDirect, DataAccess::ArchiveCached), ModeName);
