// The real modules and MP3s of the shared samples, played by the players as a
// demo plays them: from plain files and in place from an archive.
#include "MusicTestSupport.h"

#include <filesystem>

namespace {

// Where one sample lies: a folder under VELTRA_SAMPLES_DIR and a file name, joined into a path in
// SetUp.
struct Sample {
    const char *folder;
    const char *name;
};

// Turns the file name into a test name by replacing every character that is not a letter or digit
// with an underscore, so area1-game2.mod becomes area1_game2_mod.
std::string SampleName(const testing::TestParamInfo<Sample> &info)
{
    std::string name = info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class SampleMusic : public MusicTest, public testing::WithParamInterface<Sample> {
protected:
    void SetUp() override
    {
        MusicTest::SetUp();
        std::string path = std::string(VELTRA_SAMPLES_DIR) + "/" + GetParam().folder + "/" + GetParam().name;
        // A sample missing from disk skips the test instead of failing it.
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "no sample " << path;
        // Installed under its own file name, which the tests then pass to the loaders.
        file_ = {GetParam().name, ReadFile(path)};
    }
    DataFile file_;
};

class SampleModule : public SampleMusic {};
class SampleMp3 : public SampleMusic {};

} // namespace

TEST_P(SampleModule, PlaysFromAFileAndFromTheArchive)
{
    for (DataAccess access : {DataAccess::PlainFiles, DataAccess::ArchiveDirect}) {
        SCOPED_TRACE(AccessName(access));
        Install(access, {Module("first.mod"), file_});
        Host().LoadMod(Text(file_.name));
        Host().PlayMod();
        AdvanceMilliseconds(20000);
        // The row goes in the upper 16 bits and the order in the lower, so a move of either makes
        // it nonzero: row 3 of order 1 gives 0x30001.
        uint32_t position = uint32_t(Host().GetModRow()) << 16 | Host().GetModOrder();
        EXPECT_NE(position, 0u) << "20 s of music moved the order or the row";
        EXPECT_NE(position, BASS_POSITION_ERROR);
        Host().StopMod();
    }
}

TEST_P(SampleMp3, PlaysFromAFileAndFromTheArchive)
{
    for (DataAccess access : {DataAccess::PlainFiles, DataAccess::ArchiveCached}) {
        SCOPED_TRACE(AccessName(access));
        Install(access, {Mp3("first.mp3"), file_});
        Host().LoadMp3(Text(file_.name));
        Host().PlayMp3();
        AdvanceMilliseconds(100);
        // 100 ms at 44,100 frames a second of four-byte stereo frames is 4410 frames, which is
        // 17,640 bytes.
        EXPECT_EQ(Host().GetMp3Pos(), 4u * 4410) << "44.1 kHz stereo";
        // Seeking to byte 4000 is read back exactly because the test's clock does not advance
        // between the two calls.
        EXPECT_EQ(Host().SetNewMp3Pos(4 * 1000), 1);
        EXPECT_EQ(Host().GetMp3Pos(), 4u * 1000);
        Host().StopMp3();
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleModule,
                         testing::Values(Sample{"music", "tecnoballz.mod"}, Sample{"music", "area1-game2.mod"},
                                         Sample{"music", "satisfy.xm"}, Sample{"music", "ritam.s3m"},
                                         Sample{"music", "pingus-1.it"}),
                         SampleName);
INSTANTIATE_TEST_SUITE_P(Samples, SampleMp3,
                         testing::Values(Sample{"mp3", "sound2.mp3"}, Sample{"mp3", "silence-44-s.mp3"}), SampleName);
