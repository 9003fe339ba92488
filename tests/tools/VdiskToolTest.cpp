// The vdisk program, run as a user runs it.
#include "display/DisplayState.h"
#include "interface/Engine.h"
#include "support/EngineState.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "tools/vdisk/ArchiveWriter.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>

namespace {

// Copies each char of the text into one byte, so tests can write text files and compare member
// contents as byte vectors.
std::vector<uint8_t> Bytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

class VdiskTool : public testing::Test {
protected:
    ProgramRun Vdisk(std::vector<std::string> arguments)
    {
        // Puts the program's path in front as the first argument, the way a shell would, then runs
        // it to the end; the returned run holds its exit status and both output streams.
        arguments.insert(arguments.begin(), VDISK_PROGRAM);
        return RunProgram(arguments);
    }

    std::string File(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        const std::string path = work_.file(name);
        // Parent folders are created first, so nested names like one/a.txt work; the pack names
        // each member by the last part of the path, as the duplicate-name case shows.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, bytes);
        return path;
    }

    // The archive's members as the engine's reader sees them: name -> storage.
    std::vector<std::pair<std::string, uint16_t>> Directory(const std::string &archive)
    {
        // OpenVirtualDisk fills the global TheFileAccess.Disk, so the whole read happens inside
        // the guard's lifetime.
        EngineStateGuard guard;
        std::vector<std::pair<std::string, uint16_t>> members;
        // An archive that fails to open gives an empty list, which no expected list of members
        // matches.
        if (OpenVirtualDisk(archive.c_str())) {
            for (uint32_t i = 0; i < TheFileAccess.Disk.entryCount; ++i) {
                const VirtualDiskEntry &entry = TheFileAccess.Disk.entries[i];
                // storage is 1 for members written compressed and 0 for stored ones, as the
                // --store and --compress cases show.
                members.emplace_back(entry.name, entry.storage);
            }
        }
        // Called whether or not the open succeeded.
        CloseVirtualDisk();
        return members;
    }

    TempDir work_;
};

using Members = std::vector<std::pair<std::string, uint16_t>>;

std::string SceneText()
{
    // An 11-byte header and 400 identical 63-byte CRLF blocks make 25211 bytes of very repetitive
    // text, so the automatic choice compresses it and its packed size is smaller.
    std::string text = "LWSC\r\n1\r\n\r\n";
    for (int i = 0; i < 400; ++i)
        text += "LoadObject Objects\\cube.lwo\r\nObjectMotion (unnamed)\r\n  9\r\n  1\r\n";
    return text;
}

std::vector<uint8_t> Noise(size_t length)
{
    std::vector<uint8_t> bytes(length);
    uint32_t state = 12345;
    for (uint8_t &byte : bytes) {
        // A fixed seed and a linear congruential step, keeping only the top byte of each state,
        // give the same hard-to-compress bytes on every run.
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

} // namespace

TEST_F(VdiskTool, PacksWithStorageChosenPerFileAndTheEngineReadsIt)
{
    const std::string scene = File("data/scene.lws", Bytes(SceneText()));
    const std::string archive = work_.file("demo.vdk");
    // Every file but the scene is 900 bytes. FLARE.JPG and tune.xm are runs of one letter that
    // would shrink, yet they stay stored, while the same kind of run in cube.lwo is compressed, so
    // for those kinds the choice goes by file name; noise.bin is stored too.
    const ProgramRun run =
        Vdisk({"pack", archive, scene, File("FLARE.JPG", Bytes(std::string(900, 'j'))),
               File("tune.xm", Bytes(std::string(900, 'x'))), File("noise.bin", Noise(900)),
               File("cube.lwo", Bytes(std::string(900, 'c')))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Members keep the command line's order and take the last part of each path as their name, so
    // data/scene.lws becomes scene.lws.
    EXPECT_EQ(Directory(archive), (Members{{"scene.lws", 1},
                                           {"FLARE.JPG", 0},
                                           {"tune.xm", 0},
                                           {"noise.bin", 0},
                                           {"cube.lwo", 1}}));

    EngineStateGuard guard;
    // Reads the scene back through the engine itself in its cached mode, the way a program using
    // the archive would.
    StartFileAccess(ArchiveCached);
    ASSERT_TRUE(OpenVirtualDisk(archive.c_str()));
    DiskFile file{};
    // Opened in text mode, yet the comparison below expects the \r\n endings unchanged, byte for
    // byte.
    ASSERT_TRUE(DiskOpen("scene.lws", "rt", file));
    // file.size is the unpacked length, 25211 here, so one read of that many bytes must return the
    // whole scene.
    std::string read(file.size, '\0');
    EXPECT_EQ(DiskRead(read.data(), 1, read.size(), file), read.size());
    EXPECT_EQ(read, SceneText());
    DiskClose(file);
    CloseVirtualDisk();
    // The cached mode's buffer in TheFileAccess is freed by hand after the disk is closed.
    std::free(TheFileAccess.CacheBuffer1);
}

TEST_F(VdiskTool, StorageOptionsApplyToTheFilesAfterThem)
{
    const std::string archive = work_.file("demo.vdk");
    // An option holds for every file after it until the next option: a.lws gets the automatic
    // choice, b.lws is stored though it would shrink, c.bin's noise is compressed anyway, and
    // --auto brings d.lws back to compressed.
    const ProgramRun run =
        Vdisk({"pack", archive, File("a.lws", Bytes(SceneText())), "--store",
               File("b.lws", Bytes(SceneText())), "--compress", File("c.bin", Noise(100)), "--auto",
               File("d.lws", Bytes(SceneText()))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Directory(archive),
              (Members{{"a.lws", 1}, {"b.lws", 0}, {"c.bin", 1}, {"d.lws", 1}}));
}

TEST_F(VdiskTool, WarnsAboutMembersTheEngineCannotLoad)
{
    struct Case {
        std::vector<std::string> files;
        const char *warning; // null: no warning
    };
    // Each case packs on its own. The fourth shows that a lookup by name finds the first member
    // whose name begins with it. The last shows that .jpg and .mp3 members of the size that warns
    // for big.lwo draw no warning.
    const Case cases[] = {
        {{File("big.lwo", Noise(600000))}, "big.lwo holds 600000 bytes"},
        {{"--compress", File("noise.lwo", Noise(524288))}, "noise.lwo compresses to"},
        {{"--compress", File("flare.jpg", Bytes("jpeg"))}, "flare.jpg is compressed"},
        {{File("cube.lwo", Bytes("1")), File("cube", Bytes("2"))},
         "cube cannot be found by its own name: the earlier member cube.lwo begins with it"},
        {{File("big.jpg", Noise(600000)), File("big.mp3", Noise(600000))}, nullptr},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments = {"pack", work_.file("warn.vdk")};
        arguments.insert(arguments.end(), c.files.begin(), c.files.end());
        const ProgramRun run = Vdisk(arguments);
        // A warning never stops the pack, so the status stays 0.
        EXPECT_EQ(run.status, 0) << run.err;
        // Every warning starts with "vdisk: warning: "; a case with no warning needs stderr to be
        // empty.
        if (c.warning)
            EXPECT_NE(run.err.find(std::string("vdisk: warning: ") + c.warning), std::string::npos)
                << run.err;
        else
            EXPECT_EQ(run.err, "");
    }
}

TEST_F(VdiskTool, PackRefusesWhatTheArchiveCannotHold)
{
    const std::string archive = work_.file("refused.vdk");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char *message;
    };
    // Status 2 marks command-line mistakes and status 1 files the archive cannot take or read; 44
    // 'n's pass the 43-character limit, and two paths with the same last part clash because
    // members are named by it.
    const Case cases[] = {
        {{File(std::string(44, 'n'), Bytes("x"))}, 1, "is longer than 43 characters"},
        {{File("one/a.txt", Bytes("1")), File("two/a.txt", Bytes("2"))},
         1,
         "two files are named a.txt"},
        {{work_.file("missing.txt")}, 1, "cannot read"},
        {{work_.path()}, 1, "cannot read"},
        {{"--fast", File("a.txt", Bytes("1"))}, 2, "unknown option --fast"},
        {{}, 2, "pack needs at least one file"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments = {"pack", archive};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = Vdisk(arguments);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // No refused pack leaves an archive behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(archive)) << c.message;
    }
    // Packing into a folder that does not exist fails with status 1.
    EXPECT_EQ(Vdisk({"pack", work_.file("missing/a.vdk"), File("a.txt", Bytes("1"))}).status, 1);
}

TEST_F(VdiskTool, ListsEveryMember)
{
    const std::string archive = work_.file("demo.vdk");
    // WriteArchive builds the archive directly with each member's compress flag, without the
    // program's automatic choice.
    ASSERT_TRUE(WriteArchive(archive, {{"scene.lws", Bytes(SceneText()), true},
                                       {"flare.jpg", Bytes("jpeg"), false},
                                       {"bad\x1b[2Jname", Bytes("x"), false}}));
    const ProgramRun run = Vdisk({"list", archive});
    ASSERT_EQ(run.status, 0) << run.err;
    // One line per member after the heading: name, storage, size, stored bytes, offset.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(run.out);
    // Splits each line on whitespace, so column widths do not matter; this works only while no
    // printed name holds a space.
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        rows.emplace_back(std::istream_iterator<std::string>(fields),
                          std::istream_iterator<std::string>());
    }
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"name", "storage", "size", "stored", "offset"}));
    ASSERT_EQ(rows[1].size(), 5u);
    EXPECT_EQ(rows[1][0], "scene.lws");
    EXPECT_EQ(rows[1][1], "compressed");
    EXPECT_EQ(rows[1][2], std::to_string(SceneText().size()));
    // The first member's data starts at offset 8 and the next one right after its stored bytes, so
    // flare.jpg sits at 8 plus the scene's packed size.
    EXPECT_EQ(rows[1][4], "8");
    const uint32_t packed = uint32_t(std::stoul(rows[1][3]));
    EXPECT_LT(packed, SceneText().size());
    EXPECT_EQ(rows[2], (std::vector<std::string>{"flare.jpg", "stored", "4", "4",
                                                 std::to_string(8 + packed)}));
    // The escape byte in the third name is printed as '?', and no raw 0x1b byte reaches the
    // output.
    EXPECT_NE(run.out.find("bad?[2Jname"), std::string::npos);
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

TEST_F(VdiskTool, RefusesToListWhatIsNotAnArchive)
{
    // A missing file gets the same message as a file that is not an archive.
    const ProgramRun missing = Vdisk({"list", work_.file("missing.vdk")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("is not a virtual disk, or it is truncated"), std::string::npos);
    std::vector<uint8_t> truncated = BuildArchive({{"a.txt", Bytes("abc"), false}});
    // Dropping only the last byte is enough for list to refuse the file.
    truncated.pop_back();
    EXPECT_EQ(Vdisk({"list", File("cut.vdk", truncated)}).status, 1);
    // Wrong argument counts and an unknown command exit with 2, unlike the 1 for a bad archive.
    EXPECT_EQ(Vdisk({"list"}).status, 2);
    EXPECT_EQ(Vdisk({"list", "a.vdk", "extra"}).status, 2);
    EXPECT_EQ(Vdisk({"unpack", "a.vdk"}).status, 2);
}

TEST_F(VdiskTool, ExtractsEveryMemberOrTheOnesTheEngineWouldFind)
{
    const std::string archive = work_.file("demo.vdk");
    const std::vector<uint8_t> noise = Noise(70000);
    // Two members are named scene.lws: the first is compressed, the second stored with other text.
    ASSERT_TRUE(WriteArchive(archive, {{"scene.lws", Bytes(SceneText()), true},
                                       {"noise.bin", noise, false},
                                       {"empty.txt", {}, true},
                                       {"scene.lws", Bytes("shadowed"), false}}));
    const std::string all = work_.file("all");
    const ProgramRun run = Vdisk({"extract", archive, "-C", all});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(all + "/scene.lws"), Bytes(SceneText()));
    EXPECT_EQ(ReadFile(all + "/noise.bin"), noise);
    // A compressed empty member comes out as an empty file.
    EXPECT_EQ(ReadFile(all + "/empty.txt"), std::vector<uint8_t>{});
    // The first scene.lws is written out and the later one is skipped with a message, matching the
    // engine, which finds the first match.
    EXPECT_NE(run.err.find("skipping a second member named scene.lws"), std::string::npos);

    const std::string some = work_.file("some");
    // A name given on the command line picks members by prefix, so "scene" extracts scene.lws and
    // leaves noise.bin out.
    ASSERT_EQ(Vdisk({"extract", archive, "scene", "-C", some}).status, 0);
    EXPECT_EQ(ReadFile(some + "/scene.lws"), Bytes(SceneText()));
    EXPECT_FALSE(std::filesystem::exists(some + "/noise.bin"));

    // noise matches but nothing does not; the run fails without writing even noise.bin, so every
    // name is checked before anything is written.
    const ProgramRun missing =
        Vdisk({"extract", archive, "noise", "nothing", "-C", work_.file("none")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no member matches nothing"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work_.file("none/noise.bin")));
    // -C with no folder after it is a usage error.
    EXPECT_EQ(Vdisk({"extract", archive, "-C"}).status, 2);
}

TEST_F(VdiskTool, ExtractNeverWritesOutsideTheFolder)
{
    const std::string folder = work_.file("out");
    // Names with a folder part under either kind of slash, the dot names and the empty name are
    // each refused.
    for (const char *name : {"../evil.txt", "sub/evil.txt", "..", ".", "", "back\\slash.txt"}) {
        const std::string archive = work_.file("evil.vdk");
        ASSERT_TRUE(WriteArchive(
            archive, {{"good.txt", Bytes("good"), false}, {name, Bytes("evil"), false}}));
        const ProgramRun run = Vdisk({"extract", archive, "-C", folder});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find("not a plain file name"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(work_.file("evil.txt"))) << name;
        // good.txt comes first in the archive and is still not written, so every name is checked
        // before extraction starts.
        EXPECT_FALSE(std::filesystem::exists(folder + "/good.txt")) << name;
    }
}

TEST_F(VdiskTool, ExtractDoesNotWriteThroughALinkInTheFolder)
{
    const std::string outside = File("outside.txt", Bytes("keep"));
    const std::string folder = work_.file("out");
    std::filesystem::create_directories(folder);
    // A link in the output folder, named like the member, points at a file outside that folder.
    std::filesystem::create_symlink(outside, folder + "/victim.txt");
    const std::string archive = work_.file("link.vdk");
    ASSERT_TRUE(WriteArchive(archive, {{"victim.txt", Bytes("overwritten"), false}}));
    const ProgramRun run = Vdisk({"extract", archive, "-C", folder});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    // The run fails with "cannot write", and the file behind the link keeps its content.
    EXPECT_EQ(ReadFile(outside), Bytes("keep"));
}

TEST_F(VdiskTool, ExtractReportsADamagedMember)
{
    std::vector<uint8_t> bytes = BuildArchive({{"scene.lws", Bytes(SceneText()), true}});
    // The only member is compressed and starts at offset 8, as the list test shows, so these flips
    // land 20 and 21 bytes into its packed data.
    bytes[8 + 20] ^= 0xFF;
    bytes[8 + 21] ^= 0xFF;
    const ProgramRun run = Vdisk({"extract", File("bad.vdk", bytes), "-C", work_.file("out")});
    // The damaged member is reported by name with status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("the member scene.lws is damaged"), std::string::npos) << run.err;
}
