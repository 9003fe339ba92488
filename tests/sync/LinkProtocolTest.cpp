// The live link end to end in one process: the editor's end (EditorLink) and
// real host sessions in edit mode on loopback ports of their own. The host
// announces its tracks, keys and position; the editor's requests change the
// session; the host links again after the editor restarts or once it starts;
// two hosts are linked at once.
#include "LinkFixture.h"

#include "SyncTestSupport.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using testing::MatchesRegex;
using testing::UnorderedElementsAre;

namespace {

// Each test gets a fresh editor listening on a loopback port. Hosts opened with Host() dial that
// port and share one sync file in a temporary folder. UpdateAll advances the editor and then every
// host, so both ends make progress on a single thread.
class LinkProtocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = ListenForHosts();
        // This is an ASSERT inside SetUp, so a failed listen stops the test before any host is
        // opened.
        ASSERT_NE(editor, nullptr);
        // The port is remembered so that hosts, and an editor restarted by RestartEditor, use the
        // same one.
        port = editor->Port();
    }

    // An editor again on the port of the first.
    void RestartEditor()
    {
        // The first editor is destroyed before the second is created, so that only one editor
        // holds the port when Listen asks for it.
        editor.reset();
        EditorLinkSettings settings;
        settings.port = port;
        std::string error;
        editor = EditorLink::Listen(settings, error);
        ASSERT_NE(editor, nullptr) << error;
    }

    // The caller owns the returned session, and hosts keeps only a raw pointer for UpdateAll. A
    // test that destroys a host must erase that pointer first, as the two-host test does.
    std::unique_ptr<SyncSession> Host()
    {
        std::unique_ptr<SyncSession> host = OpenHost(file, port);
        hosts.push_back(host.get());
        return host;
    }

    void UpdateAll()
    {
        // The editor's incoming events go to the shared log first, and then each host takes its
        // turn, all in one round.
        editor->Update(events);
        for (SyncSession *host : hosts)
            host->Update();
    }

    bool Run(const std::function<bool()> &done)
    {
        // RunUntil's result is passed back unchanged, so each test can ASSERT on whether the
        // condition was ever reached.
        return RunUntil([this] { UpdateAll(); }, done);
    }

    // The editor's record of its first host, once that host greeted it.
    LinkedHost &Linked(size_t index = 0)
    {
        // This waits until index + 1 hosts have greeted the editor. The failure is only recorded,
        // because the function must still return a reference.
        EXPECT_TRUE(Run([&] { return editor->GreetedCount() > index; }));
        return *editor->Hosts().at(index);
    }

    size_t Count(const std::string &prefix) const
    {
        // rfind(prefix, 0) can only match at position 0, so this counts lines that start with the
        // prefix. For example, Count("position") counts every position report, whatever its row.
        return size_t(std::count_if(events.lines.begin(), events.lines.end(),
                                    [&](const std::string &line) { return line.rfind(prefix, 0) == 0; }));
    }

    // folder is declared before file because file's initializer calls folder.file, and members are
    // initialized in declaration order.
    TempDir folder;
    const std::string file = folder.file("demo.sync");
    std::unique_ptr<EditorLink> editor;
    uint16_t port = 0;
    EventLog events;
    // These pointers do not own the sessions; the unique_ptr returned by Host() does.
    std::vector<SyncSession *> hosts;
};

// What a host's calls received.
struct HostCallLog {
    std::vector<std::string> calls;

    // The callbacks are captureless lambdas, so they can serve as plain function pointers. Each
    // one casts context back to the HostCallLog that built it and appends a line.
    HostCalls Calls()
    {
        HostCalls calls;
        calls.seek = [](void *context, unsigned int order, unsigned int row, double seconds) {
            std::ostringstream line;
            // For example, order 0, row 0 and 4 seconds become "seek 0:0 4 s".
            line << "seek " << order << ":" << row << " " << seconds << " s";
            static_cast<HostCallLog *>(context)->calls.push_back(line.str());
        };
        calls.pause = [](void *context, int paused) {
            static_cast<HostCallLog *>(context)->calls.push_back("pause " + std::to_string(paused));
        };
        calls.context = this;
        return calls;
    }
};

const std::vector<SyncKey> &KeysOf(const SyncSession &host, uint32_t track)
{
    // This returns a reference into the host's own document, not a copy. It reflects later key
    // changes on that host.
    return host.Document().tracks.At(track).Keys();
}

// The editor's line when a host linked ("sync link: the host at 127.0.0.1:50312 linked").
testing::Matcher<std::string> HostLinkedLine()
{
    // The port number differs from run to run, so only its digits are matched.
    return MatchesRegex("sync link: the host at 127\\.0\\.0\\.1:[0-9]+ linked");
}

std::string FileText(const std::string &path)
{
    std::ifstream stream(path);
    // The two istreambuf_iterators copy the whole file. A file that cannot be opened gives an
    // empty string.
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(LinkProtocol, TheHostAnnouncesItsMusicTracksAndKeys)
{
    // The file's track comes first and gets id 0. The tracks the host asks for next become 1
    // ("camera:fov") and 2 ("fade").
    WriteGridFile(file, "old", {GridKey(8, 1.0f, KeyType::Step)}); // a track only the file holds, so far
    auto host = Host();
    const uint32_t fov = host->GetTrack("camera:fov");
    host->GetTrack("fade");
    host->SetKey(fov, GridKey(0, 45.0f, KeyType::Tcb, 0.5f, -0.5f, 0.25f));
    host->SetKey(fov, GridKey(16, 60.0f, KeyType::Linear));

    LinkedHost &linked = Linked();
    ASSERT_TRUE(Run([&] { return linked.Announced(); }));
    EXPECT_EQ(linked.Music().kind, MusicKind::Stream);
    EXPECT_EQ(linked.Music().rowCount, kMostGridRows);
    EXPECT_EQ(linked.Music().name, "beat.mp3");
    EXPECT_EQ(linked.Capabilities(), kLinkCapabilities);
    ASSERT_EQ(linked.Tracks().size(), 3u);
    EXPECT_EQ(linked.Tracks()[fov].keys, KeysOf(*host, fov));
    EXPECT_EQ(linked.Tracks()[0].keys, KeysOf(*host, 0));
    EXPECT_EQ(linked.FindTrack("fade"), 2u);
    EXPECT_EQ(linked.FindTrack("missing"), kNoTrack);
    // The announcement goes in id order, and each track's line is followed by its keys. The file's
    // track counts as "unasked" until the host calls GetTrack for it.
    EXPECT_EQ(std::vector<std::string>(events.lines.begin(), events.lines.begin() + 7),
              (std::vector<std::string>{"joined 1", "track 1 0 old unasked", "keys 1 0", "track 1 1 camera:fov asked",
                                        "keys 1 1", "track 1 2 fade asked", "announced 1"}));

    // A track the host asks for later is announced, and so is the file's
    // track once the host asks for it.
    host->GetTrack("sprites:title");
    // Asking for "old" keeps its id 0 and announces it again, now as asked. "sprites:title" is new
    // and takes id 3, so four tracks are expected.
    host->GetTrack("old");
    ASSERT_TRUE(Run([&] { return linked.Tracks().size() == 4 && linked.Announced(); }));
    EXPECT_EQ(std::vector<std::string>(events.lines.end() - 3, events.lines.end()),
              (std::vector<std::string>{"track 1 0 old asked", "track 1 3 sprites:title asked", "announced 1"}));
    EXPECT_EQ(linked.Tracks()[0].keys, KeysOf(*host, 0));
}

TEST_F(LinkProtocol, ATrackWithManyKeysGoesOutInParts)
{
    std::vector<SyncKey> keys;
    // 3000 keys at 1024 per message take three "keys" messages: 1024 + 1024 + 952.
    for (uint32_t row = 0; row < 3000; ++row)
        keys.push_back(GridKey(row, float(row % 7), KeyType::Smooth));
    WriteGridFile(file, "noise", keys);
    auto host = Host();
    const uint32_t track = host->GetTrack("noise");

    LinkedHost &linked = Linked();
    ASSERT_TRUE(Run([&] { return linked.Announced(); }));
    EXPECT_EQ(linked.Tracks()[0].keys, KeysOf(*host, track));
    EXPECT_EQ(Count("keys 1 0"), 3u); // 1024 keys a message at most
}

TEST_F(LinkProtocol, TheHostReportsItsPositionWhenItChanges)
{
    auto host = Host();
    LinkedHost &linked = Linked();
    host->SetTime(1.0); // rows of 0.125 s
    ASSERT_TRUE(Run([&] { return events.Has("position 1 8 playing"); }));

    // Nothing moves: nothing is sent.
    const size_t reported = Count("position");
    // Twenty rounds with no time or pause change must add no position line.
    for (int round = 0; round < 20; ++round)
        UpdateAll();
    EXPECT_EQ(Count("position"), reported);

    // 1.0625 s / 0.125 s gives row 8.5, so fractional rows are reported as they are.
    host->SetTime(1.0625);
    ASSERT_TRUE(Run([&] { return events.Has("position 1 8.5 playing"); }));
    host->SetPaused(true);
    ASSERT_TRUE(Run([&] { return events.Has("position 1 8.5 paused"); }));
    EXPECT_TRUE(linked.Paused());
    EXPECT_EQ(linked.PlayedRow(), 8.5);
}

TEST_F(LinkProtocol, KeysTheEditorSetsAndDeletesReachTheSession)
{
    auto host = Host();
    const uint32_t fade = host->GetTrack("fade");
    LinkedHost &linked = Linked();
    // The editor can only set keys by name once it has heard of the track.
    ASSERT_TRUE(Run([&] { return linked.Tracks().size() == 1; }));

    const std::vector<SyncKey> keys = {GridKey(0, 0.0f, KeyType::Step),       GridKey(4, 1.0f, KeyType::Linear),
                                       GridKey(8, 2.0f, KeyType::Smooth),     GridKey(12, 3.0f, KeyType::Ramp),
                                       GridKey(16, 4.0f, KeyType::Tcb, 1.0f, -1.0f, 0.5f)};
    // Each SetKey returns the number of linked hosts that have the track, which is one here.
    for (const SyncKey &key : keys)
        EXPECT_EQ(editor->SetKey("fade", key), 1u);
    ASSERT_TRUE(Run([&] { return KeysOf(*host, fade).size() == keys.size(); }));
    EXPECT_EQ(KeysOf(*host, fade), keys);
    EXPECT_EQ(linked.Tracks()[0].keys, keys);
    host->SetTime(0.125 * 6); // halfway from the linear key to the next
    // Row 6 lies between the linear key (row 4, value 1) and the key at row 8 (value 2): 1 + (6 −
    // 4) / (8 − 4) × 1 = 1.5.
    EXPECT_FLOAT_EQ(host->Value(fade), 1.5f);

    // The position {0, 4, 1} names the key at row 4.
    EXPECT_EQ(editor->DeleteKey("fade", {0, 4, 1}), 1u);
    // No host has a track named "nothing", so nobody is reached.
    EXPECT_EQ(editor->SetKey("nothing", keys[0]), 0u);
    ASSERT_TRUE(Run([&] { return KeysOf(*host, fade).size() == keys.size() - 1; }));
    EXPECT_EQ(linked.Tracks()[0].keys, KeysOf(*host, fade));
}

TEST_F(LinkProtocol, SeekAndPauseReachTheHostsCalls)
{
    auto host = Host();
    HostCallLog log;
    host->SetHostCalls(log.Calls());
    Linked();

    // Row 32 at 0.125 s a row is 4 s, which is what the seek call receives. Order and row are 0 in
    // the expected line.
    editor->Seek(32);
    ASSERT_TRUE(Run([&] { return log.calls.size() == 1; }));
    EXPECT_EQ(host->PlayedRow(), 32.0);
    editor->SetPaused(true);
    ASSERT_TRUE(Run([&] { return host->Paused(); }));
    editor->SetPaused(false);
    ASSERT_TRUE(Run([&] { return !host->Paused(); }));
    // The host calls arrive in the order the editor sent them.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"seek 0:0 4 s", "pause 1", "pause 0"}));
    EXPECT_TRUE(events.Has("position 1 32 playing"));
}

TEST_F(LinkProtocol, TheEditorForgetsTracksAndHasTheHostSave)
{
    auto host = Host();
    const uint32_t kept = host->GetTrack("kept");
    const uint32_t dropped = host->GetTrack("dropped");
    host->SetKey(kept, GridKey(2, 5.0f, KeyType::Linear));
    host->SetKey(dropped, GridKey(3, 6.0f, KeyType::Linear));
    LinkedHost &linked = Linked();
    ASSERT_TRUE(Run([&] { return linked.Tracks().size() == 2; }));

    // The editor's copy is emptied at once, before any round runs. The host only marks its track
    // Forgotten after the request arrives.
    EXPECT_EQ(editor->ForgetTrack("dropped"), 1u);
    EXPECT_TRUE(linked.Tracks()[dropped].keys.empty());
    ASSERT_TRUE(Run([&] { return host->Document().tracks.At(dropped).Forgotten(); }));
    EXPECT_TRUE(KeysOf(*host, dropped).empty());

    // Save only sends the request; the outcome comes back later as a "saved" event that names the
    // file.
    ASSERT_TRUE(linked.Save());
    ASSERT_TRUE(Run([&] { return Count("saved") == 1; }));
    EXPECT_TRUE(events.Has("saved 1 ok " + file));
    const std::string text = FileText(file);
    // The saved file keeps "kept" and leaves the forgotten track out entirely.
    EXPECT_NE(text.find("track kept"), std::string::npos) << text;
    EXPECT_EQ(text.find("track dropped"), std::string::npos) << text;
}

TEST_F(LinkProtocol, TwoHostsAreLinkedAtOnceEachByItsOwnIds)
{
    auto first = Host();
    auto second = Host();
    const uint32_t fadeInFirst = first->GetTrack("fade");
    second->GetTrack("other");
    // "fade" is id 0 in the first host but id 1 in the second, because "other" was asked for
    // first. The editor addresses both by name.
    const uint32_t fadeInSecond = second->GetTrack("fade");
    ASSERT_TRUE(Run([&] {
        return editor->GreetedCount() == 2 && editor->Hosts()[0]->Tracks().size() == 1 &&
               editor->Hosts()[1]->Tracks().size() == 2;
    }));

    // The one call reaches both hosts, each under its own id for "fade".
    EXPECT_EQ(editor->SetKey("fade", GridKey(4, 2.0f, KeyType::Step)), 2u);
    first->SetTime(1.0);
    second->SetTime(2.0);
    ASSERT_TRUE(Run([&] { return KeysOf(*first, fadeInFirst).size() == 1 && KeysOf(*second, fadeInSecond).size() == 1; }));
    // 1.0 s and 2.0 s at 0.125 s a row give rows 8 and 16.
    ASSERT_TRUE(Run([&] { return editor->Hosts()[0]->PlayedRow() == 8.0 && editor->Hosts()[1]->PlayedRow() == 16.0; }));

    // One host ends; the other stays linked and still follows the editor.
    const uint32_t firstId = editor->Hosts()[0]->Id();
    // The pointer is erased before the session is destroyed, so UpdateAll never touches a freed
    // host.
    hosts.erase(hosts.begin());
    first.reset();
    ASSERT_TRUE(Run([&] { return editor->Hosts().size() == 1; }));
    EXPECT_TRUE(events.Has("left " + std::to_string(firstId) + " went away"));
    // Only the second host is left, so the count drops to 1.
    EXPECT_EQ(editor->SetKey("fade", GridKey(8, 3.0f, KeyType::Step)), 1u);
    ASSERT_TRUE(Run([&] { return KeysOf(*second, fadeInSecond).size() == 2; }));
}

TEST_F(LinkProtocol, TheHostLinksAgainAfterTheEditorRestarts)
{
    auto host = Host();
    const uint32_t fade = host->GetTrack("fade");
    LinkedHost &linked = Linked();
    ASSERT_TRUE(Run([&] { return linked.Tracks().size() == 1; }));
    editor->SetKey("fade", GridKey(0, 7.0f, KeyType::Step));
    ASSERT_TRUE(Run([&] { return host->Value(fade) == 7.0f; }));

    // Capturing starts after the first link, so only the lines caused by the restart are compared.
    testing::internal::CaptureStderr();
    RestartEditor();
    const bool relinked = Run([&] { return editor->GreetedCount() == 1 && editor->Hosts()[0]->Tracks().size() == 1; });
    const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(relinked);

    // The demo kept its values meanwhile; the new editor hears of its keys.
    EXPECT_EQ(host->Value(fade), 7.0f);
    // The new editor learns the host's keys from the host's fresh announcement.
    EXPECT_EQ(editor->Hosts()[0]->Tracks()[0].keys, KeysOf(*host, fade));
    const std::string editorText = "the editor at 127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "sync link: " + editorText + " went away; the demo plays on and tries again");
    // Which end hears the other's hello first varies.
    EXPECT_THAT(std::vector(lines.begin() + 1, lines.end()),
                UnorderedElementsAre("sync link: linked to " + editorText, HostLinkedLine()));
}

TEST_F(LinkProtocol, AHostStartedFirstWaitsQuietlyAndLinksOnceTheEditorListens)
{
    // The editor is gone before the host opens, so the host's first attempts to connect are
    // refused.
    editor.reset();
    auto host = Host();
    testing::internal::CaptureStderr();
    // Five rounds of host updates without an editor still leave a single "no editor" line, as
    // checked below.
    for (int round = 0; round < 5; ++round)
        host->Update();
    RestartEditor();
    const bool linked = Run([&] { return editor->GreetedCount() == 1; });
    const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(linked);

    const std::string editorText = "127.0.0.1:" + std::to_string(port);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "sync link: no editor at " + editorText +
                            " (Connection refused); the demo plays on and tries again");
    EXPECT_THAT(std::vector(lines.begin() + 1, lines.end()),
                UnorderedElementsAre("sync link: linked to the editor at " + editorText, HostLinkedLine()));
}
