// veltra-sync as a user runs it, under a virtual X server, driven by its
// test mode's synthetic key and mouse events: keys typed reach the saved
// file, a curve handle dragged changes its key, the window shows the grid
// and the curve, and a demo of another protocol version is told so.
#include "EditorRun.h"
#include "EditorTestSupport.h"
#include "support/ModuleWriter.h"
#include "sync/SyncFile.h"
#include "sync/link/MessageWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

using testing::HasSubstr;

namespace {

// Ports of their own, away from the default, so that tests run side by side.
constexpr uint16_t kTypingPort = 47811;
// A separate port for each test, so an editor from one test never meets another's peer.
constexpr uint16_t kDragPort = 47812;
constexpr uint16_t kScreenPort = 47813;
constexpr uint16_t kVersionPort = 47814;

// Tests that run the editor program under a virtual X server with a script. Every test gets its
// own folder holding tune.mod, and a test is skipped where xvfb-run is missing.
class EditorProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveVirtualDisplay())
            GTEST_SKIP() << "xvfb-run is not installed";
        WriteFile(Music(), MakeTestModule(2)); // two orders of 64 rows, a note every four rows
    }

    std::string Music() const { return folder_.file("tune.mod"); }
    std::string Sync() const { return folder_.file("demo.sync"); }

    // The sync file for tune.mod with these tracks.
    void WriteTracks(const std::vector<TrackSpec> &tracks)
    {
        // The document takes its row timing and music identity from the unrolled module, so the
        // file matches tune.mod when opened with --music.
        const UnrolledModule module = Unrolled(ReadFile(Music()), "tune.mod");
        SyncDocument document = MakeDocument(module.timeBase, tracks);
        document.music = module.identity;
        ASSERT_TRUE(WriteSyncFile(Sync(), document).ok);
    }

    // Writes the script into the folder and returns the editor's arguments: sync file, music, no
    // sound, port and script.
    std::vector<std::string> Arguments(const std::string &script, uint16_t port)
    {
        WriteFile(folder_.file("script.txt"), script);
        return {Sync(), "--music", Music(), "--silent", "--port", std::to_string(port), "--script",
                folder_.file("script.txt")};
    }

    ProgramRun Edit(const std::string &script, uint16_t port)
    {
        return RunProgram(EditorCommand(Arguments(script, port)), {folder_.path(), EditorEnvironment()});
    }

    std::string SyncText() const
    {
        const std::vector<uint8_t> bytes = ReadFile(Sync());
        return {bytes.begin(), bytes.end()};
    }

    TempDir folder_;
};

// The tracks of the saved file without its rows lines.
std::string TracksOf(const std::string &text)
{
    // Cuts everything before the first track line. If there is no track line, find returns npos
    // and substr throws std::out_of_range.
    return text.substr(text.find("track "));
}

} // namespace

// The script adds track fade through the prompt and moves down four rows to set 0.5 at row 4.
// PageDown then moves 16 rows to row 20, where -1 is typed and i changes the key's type. The rows
// land as 0:4 and 0:20 in order 0.
TEST_F(EditorProgram, KeysTypedAppearInTheSavedFile)
{
    const ProgramRun run = Edit("frames 2\n"
                                "key ctrl+n\nframes 3\ntext fade\nframes 2\nkey Return\nframes 2\n"
                                "key Down\nkey Down\nkey Down\nkey Down\ntype 0.5\nkey Return\n"
                                "key PageDown\ntype -1\nkey Return\nkey i\n"
                                "key ctrl+s\nframes 2\nstate\nquit\n",
                                kTypingPort);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TracksOf(SyncText()), "track fade\n  0:4 0.5 linear\n  0:20 -1 smooth\nend\n")
        << "a new key takes the type of the key before it; i made the second smooth; a page is a bar of 16 rows";
    // The state line is printed after the save, so dirty is 0 and the cursor is on the -1 key.
    EXPECT_THAT(run.out, HasSubstr("cursor=20,0 key=-1 linked=0 dirty=0"));
    EXPECT_TRUE(std::filesystem::exists(Sync() + ".view"));
}

// Eight Downs put the cursor on the key at row 8, value 1. The drag moves 0 pixels across and 60
// up, changing only the value.
TEST_F(EditorProgram, ADraggedCurveHandleChangesItsKey)
{
    WriteTracks({{"a", {ModuleKey(0, 0, 0), ModuleKey(0, 8, 1)}}});
    const ProgramRun run = Edit("frames 3\n"
                                "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
                                "frames 3\ndrag-key 0 -60\nframes 2\nstate\nkey ctrl+s\nframes 2\nquit\n",
                                kDragPort);
    ASSERT_EQ(run.status, 0) << run.err;
    SyncDocument saved;
    ASSERT_TRUE(ParseSyncText(SyncText(), "demo.sync", saved).ok);
    const std::vector<SyncKey> &keys = saved.tracks.At(saved.tracks.Find("a")).Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], ModuleKey(0, 0, 0)) << "the other key stays";
    EXPECT_EQ(keys[1].position, (RowPosition{0, 8, 1})) << "dragged up, not along";
    EXPECT_GT(keys[1].value, 1.2f) << "60 pixels up, on a view of about -0.5 to 1.5";
    EXPECT_LT(keys[1].value, 1.6f);
    EXPECT_THAT(run.out, HasSubstr("cursor=8,0 key=1."));
}

TEST_F(EditorProgram, TheWindowShowsTheGridAndTheCurve)
{
    WriteTracks({{"cam:x", {ModuleKey(0, 0, 0, KeyType::Tcb), ModuleKey(0, 12, 4, KeyType::Tcb),
                            ModuleKey(0, 24, -2, KeyType::Tcb), ModuleKey(0, 36, 1, KeyType::Linear)}},
                 {"cam:y", {ModuleKey(0, 4, 1, KeyType::Smooth), ModuleKey(0, 30, 3, KeyType::Step)}},
                 {"fade", {ModuleKey(0, 8, 1, KeyType::Step)}}});
    const std::string shot = folder_.file("window.png");
    // Shift+Right selects both cam tracks, so both curves are drawn in the lower part.
    const ProgramRun run = Edit("frames 3\nkey shift+Right\nframes 3\nshot " + shot + "\nframes 1\nquit\n", kScreenPort);
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture picture = ReadPng(shot);
    ASSERT_EQ(picture.width, 1280u);
    ASSERT_EQ(picture.height, 800u);
    std::set<uint32_t> colours;
    // Packs each RGB pixel into one 24-bit value. The i + 2 bound skips any incomplete final
    // pixel.
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        colours.insert(uint32_t(picture.rgb[i]) << 16 | uint32_t(picture.rgb[i + 1]) << 8 | picture.rgb[i + 2]);
    EXPECT_GT(colours.size(), 20u) << "not blank";
    // The grid fills the upper part: row labels and values as text, the
    // module's notes beside the labels.
    EXPECT_GT(PixelsNear(picture, 0, 60, 80, 480, 150, 156, 170), 300) << "the row labels";
    EXPECT_GT(BrightPixels(picture, 120, 60, 1280, 480), 30) << "the keys' values";
    EXPECT_GT(PixelsNear(picture, 80, 60, 130, 480, 110, 200, 230), 100) << "the notes";
    // The curves of the two selected tracks below it.
    EXPECT_GT(PixelsNear(picture, 0, 500, 1040, 780, 110, 180, 250), 200) << "cam:x's curve";
    EXPECT_GT(PixelsNear(picture, 0, 500, 1040, 780, 240, 150, 90), 200) << "cam:y's curve";
    EXPECT_EQ(PixelsNear(picture, 0, 30, 1280, 480, 110, 180, 250) > 0, true) << "a linear key's mark";
}

TEST_F(EditorProgram, AFileThatCannotBeReadIsRefusedAndLeftAsItIs)
{
    const std::string bad = "veltra-sync 1\nmodule \"tune.mod\" orders 2 seconds 15.36\nrows 0:0-63 0 0.12\ntrack a\n"
                            "  0:0 1 linear\n  0:0 2 linear\nend\n";
    WriteFile(Sync(), bad);
    const ProgramRun run = RunProgram({SYNC_EDITOR_PROGRAM, Sync()}, {folder_.path(), {}});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("demo.sync:6:"));
    EXPECT_THAT(run.err, HasSubstr("never writes over one"));
    EXPECT_EQ(SyncText(), bad);
}

// The editor is started in the background for about six seconds while the test plays a demo host
// that says hello with protocol version 2.
TEST_F(EditorProgram, ADemoOfAnotherProtocolVersionIsToldSoAndTurnedAway)
{
    BackgroundRun editor(EditorCommand(Arguments("wait 6\nquit\n", kVersionPort)), EditorEnvironment());
    // Connects as soon as the editor listens, and says hello as a host of version 2.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kVersionPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int peer = -1;
    bool connected = false;
    // Retries up to 600 times at 100 ms, about a minute, until the editor listens. A socket whose
    // connect failed is closed before the next try.
    for (int attempt = 0; attempt < 600 && !connected; ++attempt) {
        peer = socket(AF_INET, SOCK_STREAM, 0);
        connected = connect(peer, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        if (!connected) {
            close(peer);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(connected) << "the editor listens on its port";
    std::vector<uint8_t> hello;
    AppendHello(hello, {2, LinkRole::Host, kLinkCapabilities, {}});
    ASSERT_EQ(send(peer, hello.data(), hello.size(), 0), ssize_t(hello.size()));
    uint8_t reply[256];
    ssize_t got = 0;
    size_t total = 0;
    // Reads until the editor closes the connection (recv returns 0) or an error occurs (-1),
    // counting the bytes received.
    while ((got = recv(peer, reply, sizeof reply, 0)) > 0)
        total += size_t(got);
    close(peer);
    EXPECT_GT(total, 0u) << "the editor's own hello came first";
    // The editor carries on after turning the peer away and exits normally when its script ends.
    const ProgramRun run = editor.Finish(120);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("speaks protocol version 2, this editor version 1: turned away"));
}
