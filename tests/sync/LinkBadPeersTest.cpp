// Peers that break the protocol: a fake editor sending bad messages to a real
// host session, a fake host sending bad messages to the editor's end while a
// real host stays linked beside it, peers of another protocol version, and
// the limits on hosts and on unread bytes. Each bad message closes that one
// connection with one line on standard error; the rest goes on.
#include "LinkFixture.h"

#include "SyncTestSupport.h"
#include "sync/link/MessageWriter.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using testing::MatchesRegex;

namespace {

// A quiet NaN, used for values, tensions and positions that are not numbers.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One protocol breach: a label, the whole framed bytes sent as they are, and the reason the
// closing line must quote in its parentheses.
struct BadMessage {
    const char *what;
    std::vector<uint8_t> bytes;
    std::string reason; // as the line gives it
};

// Starts a raw message with the type's byte; the builder calls after it add the body.
RawMessage Typed(MessageType type)
{
    return RawMessage(uint8_t(type));
}

// Sent by an editor to a host with one track (id 0) on a beat grid, after
// the hello.
std::vector<BadMessage> BadMessagesToAHost()
{
    // Order 0, row 4, pass 1: the third field is the pass, which must be 1 to 255.
    const RowPosition row4{0, 4, 1};
    // Builds a set-key message for track 0 at row4 with continuity 0; the cases below use type 1,
    // which the host reports as linear, and type 4, whose tension is range-checked.
    auto setKey = [&](float value, uint8_t type, float tension = 0.0f, float bias = 0.0f) {
        return Typed(MessageType::SetKey).U32(0).Key(row4, value, type, tension, 0.0f, bias).Framed();
    };
    // FramedAs writes the given length instead of the body's, so 0 and 65537 probe just outside
    // the allowed 1 to 65536. A NaN tension fails the range check and prints as nan; kMostGridRows
    // is one past the last played row, 16777215; a hello must open with VSYN, here it opens with
    // HTTP.
    return {
        {"a length of 0", Typed(MessageType::Pause).U8(0).FramedAs(0), "a message of 0 bytes (1 to 65536 allowed)"},
        {"oversized", Typed(MessageType::Pause).U8(0).FramedAs(65537), "a message of 65537 bytes (1 to 65536 allowed)"},
        {"an unknown type", RawMessage(0x7F).Framed(), "unknown message type 0x7f"},
        {"a host's message", Typed(MessageType::Track).U32(0).U8(1).Text("fade").Framed(),
         "track (0x20) is not a message an editor sends"},
        {"truncated", Typed(MessageType::SetKey).U32(0).U32(0).U32(4).Framed(), "set key: the message ends early"},
        {"a byte too many", Typed(MessageType::Pause).U8(1).U8(0).Framed(), "pause: 1 byte more than it holds"},
        {"no such track", Typed(MessageType::SetKey).U32(9).Key(row4, 1.0f, 1).Framed(),
         "set key: no track 9, this demo has 1"},
        {"no such track to forget", Typed(MessageType::ForgetTrack).U32(1).Framed(),
         "forget track: no track 1, this demo has 1"},
        {"a value that is not a number", setKey(kNaN, 1), "set key: the value is not a finite number"},
        {"an infinite value", setKey(INFINITY, 1), "set key: the value is not a finite number"},
        {"tension past 1", setKey(1.0f, 4, 1.5f), "set key: tension 1.5 is outside -1 to 1"},
        {"a tension that is not a number", setKey(1.0f, 4, kNaN), "set key: tension nan is outside -1 to 1"},
        {"a shape on a linear key", setKey(1.0f, 1, 0.0f, 0.5f),
         "set key: bias 0.5 on a linear key (only tcb keys have one)"},
        {"an unknown key type", setKey(1.0f, 9), "set key: key type 9 is outside 0 to 4"},
        {"pass 0", Typed(MessageType::SetKey).U32(0).Key({0, 4, 0}, 1.0f, 1).Framed(),
         "set key: pass 0 is outside 1 to 255"},
        {"an order past 16 bits", Typed(MessageType::DeleteKey).U32(0).U32(70000).U32(0).U32(1).Framed(),
         "delete key: order 70000 is outside 0 to 65535"},
        {"a module's position on a grid", Typed(MessageType::SetKey).U32(0).Key({3, 0, 1}, 1.0f, 1).Framed(),
         "set key: a key at 3:0 pass 1 does not fit this demo's music"},
        {"a seek past every row", Typed(MessageType::Seek).U32(kMostGridRows).Framed(),
         "seek: played row 16777216 is outside 0 to 16777215"},
        {"pause neither 0 nor 1", Typed(MessageType::Pause).U8(2).Framed(), "pause: paused 2 is neither 0 nor 1"},
        {"a second hello", RawHello(kLinkVersion, LinkRole::Editor), "a second hello"},
        {"a hello from a host", RawHello(kLinkVersion, LinkRole::Host), "hello: the peer is a host too"},
        {"not a sync link peer", Typed(MessageType::Hello).U8('H').U8('T').U8('T').U8('P').Framed(),
         "hello: not a sync link peer: its hello does not start with VSYN"},
    };
}

// Sent by a host to the editor after its hello (of a grid of 64 rows).
std::vector<BadMessage> BadMessagesToTheEditor()
{
    // A track message naming id 0 fade, with asked set to 1.
    const std::vector<uint8_t> fade = Typed(MessageType::Track).U32(0).U8(1).Text("fade").Framed();
    std::vector<uint8_t> outOfOrder = fade;
    // renamed is fade followed by the same id 0 named other; outOfOrder is fade followed by a keys
    // message whose rows go 5 then 2.
    std::vector<uint8_t> renamed = fade;
    const std::vector<uint8_t> other = Typed(MessageType::Track).U32(0).U8(1).Text("other").Framed();
    renamed.insert(renamed.end(), other.begin(), other.end());
    const std::vector<uint8_t> keys = Typed(MessageType::Keys)
                                          .U32(0)
                                          .U16(2)
                                          .Key({0, 5, 1}, 1.0f, 1)
                                          .Key({0, 2, 1}, 1.0f, 1)
                                          .Framed();
    outOfOrder.insert(outOfOrder.end(), keys.begin(), keys.end());
    // The fake host's hello gave 64 played rows, so 64.5 is past them; track ids must come in turn
    // from 0, a keys message holds at most 1024 keys, and Announced cannot count more tracks than
    // were named. The escape sequence in a name is refused as a control character.
    return {
        {"a length of 0", Typed(MessageType::Save).FramedAs(0), "a message of 0 bytes (1 to 65536 allowed)"},
        {"oversized", Typed(MessageType::Save).FramedAs(1u << 31), "a message of 2147483648 bytes (1 to 65536 allowed)"},
        {"an unknown type", RawMessage(0x00).Framed(), "unknown message type 0x00"},
        {"an editor's message", Typed(MessageType::Save).Framed(), "save (0x15) is not a message a host sends"},
        {"truncated", Typed(MessageType::Keys).U32(0).U16(2).Key({0, 1, 1}, 1.0f, 1).Framed(),
         "keys: the message ends early"},
        {"too many keys", Typed(MessageType::Keys).U32(0).U16(1025).Framed(), "keys: key count 1025 is outside 0 to 1024"},
        {"a track out of turn", Typed(MessageType::Track).U32(3).U8(1).Text("fade").Framed(),
         "track: no track 3: the next is 0"},
        {"a track named again otherwise", renamed, "track: track 0 is named fade already"},
        {"asked neither 0 nor 1", Typed(MessageType::Track).U32(0).U8(2).Text("fade").Framed(),
         "track: asked 2 is neither 0 nor 1"},
        {"a name with a control character", Typed(MessageType::Track).U32(0).U8(1).Text("fa\x1b[2Jde").Framed(),
         "track: the name is not a track name (1 to 200 printable bytes, no space at either end)"},
        {"keys of no track", Typed(MessageType::Keys).U32(4).U16(0).Framed(), "keys: no track 4, the host named 0"},
        {"keys out of order", outOfOrder, "keys: key 1 is not after the one before it"},
        {"a position that is not a number", Typed(MessageType::Position).F64(double(kNaN)).U8(0).Framed(),
         "position: the played row is not a finite number"},
        {"a position past the music", Typed(MessageType::Position).F64(64.5).U8(0).Framed(),
         "position: played row 64.5 is past its 64 played rows"},
        {"a negative position", Typed(MessageType::Position).F64(-1.0).U8(0).Framed(),
         "position: played row -1 is outside 0 to 16777216"},
        {"tracks announced that were not named", Typed(MessageType::Announced).U32(3).Framed(),
         "announced: 3 tracks, the host named 0"},
        {"a second hello", RawHello(kLinkVersion, LinkRole::Host, 64), "a second hello"},
    };
}

// Each test gets a temporary folder for demo.sync and a log of editor events, which must stay
// empty when a host is only turned away.
class LinkBadPeers : public ::testing::Test {
protected:
    TempDir folder;
    EventLog events;
};

} // namespace

TEST_F(LinkBadPeers, ABadMessageClosesTheHostsLinkWithOneLineAndTheDemoGoesOn)
{
    for (const BadMessage &bad : BadMessagesToAHost()) {
        SCOPED_TRACE(bad.what);
        auto editor = RawPeer::ListenForOneHost();
        auto host = OpenHost(folder.file("demo.sync"), editor->Port());
        const uint32_t fade = host->GetTrack("fade");
        // A step key of 3 at row 0 lets the end check that the host keeps its data once the link
        // is gone.
        host->SetKey(fade, GridKey(0, 3.0f, KeyType::Step));
        // One round: the host works its link and the raw editor reads what arrived; RunUntil
        // repeats rounds and returns whether its condition came true.
        auto update = [&] {
            host->Update();
            editor->Poll();
        };
        // Capture starts before linking so the linked line is caught too.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(RunUntil(update, [&] { return editor->Connected(); }));
        editor->Send(RawHello(kLinkVersion, LinkRole::Editor));
        // Linked once the host announces its track.
        ASSERT_TRUE(RunUntil(update, [&] { return editor->Messages(LinkRole::Editor).size() >= 2; }));
        editor->Send(bad.bytes);
        // The result is kept and asserted only after standard error is taken back, so a failed
        // wait cannot leave it captured.
        const bool closed = RunUntil(update, [&] { return editor->Closed(); });
        const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
        ASSERT_TRUE(closed);

        const std::string editorText = "the editor at 127.0.0.1:" + std::to_string(editor->Port());
        // Exactly two lines: the link made, then the bad message with its reason.
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "sync link: linked to " + editorText,
                             "sync link: " + editorText + " sent a bad message (" + bad.reason +
                                 "); link closed; the demo plays on and tries again"}));
        // The host still has the value its own key gave.
        EXPECT_EQ(host->Value(fade), 3.0f);
    }
}

TEST_F(LinkBadPeers, AMessageBeforeTheHelloClosesTheHostsLink)
{
    auto editor = RawPeer::ListenForOneHost();
    auto host = OpenHost(folder.file("demo.sync"), editor->Port());
    auto update = [&] {
        host->Update();
        editor->Poll();
    };
    testing::internal::CaptureStderr();
    ASSERT_TRUE(RunUntil(update, [&] { return editor->Connected(); }));
    // Save is a message an editor may send, yet before the hello it closes the link.
    editor->Send(Typed(MessageType::Save).Framed());
    const bool closed = RunUntil(update, [&] { return editor->Closed(); });
    const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(closed);
    EXPECT_THAT(lines, testing::ElementsAre("sync link: the editor at 127.0.0.1:" + std::to_string(editor->Port()) +
                                            " sent a bad message (save before the hello); link closed; the demo "
                                            "plays on and tries again"));
}

TEST_F(LinkBadPeers, ABadMessageClosesOnlyThatHostAtTheEditor)
{
    // A real editor end this time, with a real host linked first and kept throughout.
    std::unique_ptr<EditorLink> editor = ListenForHosts();
    ASSERT_NE(editor, nullptr);
    auto host = OpenHost(folder.file("demo.sync"), editor->Port());
    host->GetTrack("fade");
    auto updateAll = [&] {
        editor->Update(events);
        host->Update();
    };
    ASSERT_TRUE(RunUntil(updateAll, [&] { return editor->GreetedCount() == 1; }));
    // The real host's id, to check it survives every fake.
    const uint32_t realHost = editor->Hosts()[0]->Id();

    for (const BadMessage &bad : BadMessagesToTheEditor()) {
        SCOPED_TRACE(bad.what);
        // A new fake host per case; its hello of 64 rows makes it the second greeted host.
        auto fake = RawPeer::ConnectTo(editor->Port());
        auto update = [&] {
            updateAll();
            fake->Poll();
        };
        testing::internal::CaptureStderr();
        fake->Send(RawHello(kLinkVersion, LinkRole::Host, 64));
        ASSERT_TRUE(RunUntil(update, [&] { return editor->GreetedCount() == 2; }));
        fake->Send(bad.bytes);
        const bool closed = RunUntil(update, [&] { return fake->Closed(); });
        const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
        ASSERT_TRUE(closed);

        // A regex: the dots are escaped and the fake's port is not known in advance.
        const std::string hostText = "sync link: the host at 127\\.0\\.0\\.1:[0-9]+ ";
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_THAT(lines[0], MatchesRegex(hostText + "linked"));
        // Only the part from " sent " on is compared, past the unknown port.
        EXPECT_EQ(lines[1].substr(lines[1].find(" sent ")),
                  " sent a bad message (" + bad.reason + "); its link is closed");
        // Only the fake is dropped; the real host keeps its id and still takes a key sent to fade,
        // SetKey returning 1.
        ASSERT_EQ(editor->Hosts().size(), 1u);
        EXPECT_EQ(editor->Hosts()[0]->Id(), realHost);
        EXPECT_EQ(editor->SetKey("fade", GridKey(1, 1.0f, KeyType::Step)), 1u);
    }
}

TEST_F(LinkBadPeers, AHostOfAnotherVersionIsTurnedAwayAndToldTheEditorsVersion)
{
    std::unique_ptr<EditorLink> editor = ListenForHosts();
    ASSERT_NE(editor, nullptr);
    auto fake = RawPeer::ConnectTo(editor->Port());
    testing::internal::CaptureStderr();
    // A hello one version higher than the editor's.
    fake->Send(RawHello(kLinkVersion + 1, LinkRole::Host));
    const bool closed = RunUntil(
        [&] {
            editor->Update(events);
            fake->Poll();
        },
        [&] { return fake->Closed(); });
    const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(closed);

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], MatchesRegex("sync link: the host at 127\\.0\\.0\\.1:[0-9]+ speaks protocol version 2, "
                                       "this editor version 1: turned away \\(update the older of the two\\)"));
    // Before closing, the editor answers with its own hello carrying kLinkVersion.
    const std::vector<LinkMessage> heard = fake->Messages(LinkRole::Host);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(std::get<HelloMessage>(heard[0]).version, kLinkVersion);
    EXPECT_TRUE(editor->Hosts().empty());
    // A host turned away is never listed and raises no editor event.
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(LinkBadPeers, AnEditorOfAnotherVersionIsToldTheHostsVersionAndNotLinked)
{
    auto editor = RawPeer::ListenForOneHost();
    auto host = OpenHost(folder.file("demo.sync"), editor->Port());
    auto update = [&] {
        host->Update();
        editor->Poll();
    };
    testing::internal::CaptureStderr();
    ASSERT_TRUE(RunUntil(update, [&] { return editor->Connected(); }));
    // An editor one version ahead; the host answers with its own version, closes, and plays on.
    editor->Send(RawHello(kLinkVersion + 1, LinkRole::Editor));
    const bool closed = RunUntil(update, [&] { return editor->Closed(); });
    const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(closed);

    EXPECT_THAT(lines, testing::ElementsAre("sync link: the editor at 127.0.0.1:" + std::to_string(editor->Port()) +
                                            " speaks protocol version 2, this demo version 1: not linked (update "
                                            "the older of the two); the demo plays on and tries again"));
    const std::vector<LinkMessage> heard = editor->Messages(LinkRole::Editor);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(std::get<HelloMessage>(heard[0]).version, kLinkVersion);
}

TEST_F(LinkBadPeers, HostsPastTheLimitAreTurnedAway)
{
    std::unique_ptr<EditorLink> editor = ListenForHosts();
    ASSERT_NE(editor, nullptr);
    std::vector<std::unique_ptr<RawPeer>> peers;
    // Fill the editor with kMostHosts greeted hosts; the message below shows that limit as 16.
    for (size_t i = 0; i < kMostHosts; ++i) {
        peers.push_back(RawPeer::ConnectTo(editor->Port()));
        peers.back()->Send(RawHello(kLinkVersion, LinkRole::Host));
    }
    ASSERT_TRUE(RunUntil([&] { editor->Update(events); }, [&] { return editor->GreetedCount() == kMostHosts; }));

    // The late peer sends nothing: it is turned away on connecting, without any hello.
    auto late = RawPeer::ConnectTo(editor->Port());
    testing::internal::CaptureStderr();
    const bool closed = RunUntil(
        [&] {
            editor->Update(events);
            late->Poll();
        },
        [&] { return late->Closed(); });
    const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(closed);
    EXPECT_THAT(lines, testing::ElementsAre(MatchesRegex(
                           "sync link: a host at 127\\.0\\.0\\.1:[0-9]+ is turned away: 16 hosts are linked already")));
    // The hosts already linked are kept.
    EXPECT_EQ(editor->Hosts().size(), kMostHosts);
}

TEST_F(LinkBadPeers, AHostThatStopsReadingIsClosedOnceAMebibyteWaits)
{
    std::unique_ptr<EditorLink> editor = ListenForHosts();
    ASSERT_NE(editor, nullptr);
    auto fake = RawPeer::ConnectTo(editor->Port());
    // A small receive buffer and no reads make the unsent bytes pile up at the editor.
    fake->ShrinkReceiveBuffer();
    fake->Send(RawHello(kLinkVersion, LinkRole::Host));
    fake->Send(Typed(MessageType::Track).U32(0).U8(1).Text("fade").Framed());
    ASSERT_TRUE(RunUntil([&] { editor->Update(events); },
                         [&] { return editor->GreetedCount() == 1 && editor->Hosts()[0]->Tracks().size() == 1; }));

    // The fake host reads nothing: the system's buffers fill, then the link's.
    LinkedHost &host = *editor->Hosts()[0];
    testing::internal::CaptureStderr();
    const bool closed = RunUntil(
        [&] {
            // A thousand key messages a round, faster than anything drains them.
            for (int round = 0; round < 1000; ++round)
                host.SetKey(0, GridKey(1, 1.0f, KeyType::Step));
            editor->Update(events);
        },
        [&] { return editor->Hosts().empty(); });
    // The wait ends when the editor drops the host, after one line giving the unread byte count.
    const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(closed);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], MatchesRegex("sync link: the host at 127\\.0\\.0\\.1:[0-9]+ has not read [0-9]+ bytes; "
                                       "its link is closed"));
}

TEST(LinkAddresses, OnlyNumericAddressesAreTaken)
{
    EditorLinkSettings settings;
    // A host name, not a numeric address: Listen refuses it, returns null and fills error.
    settings.address = "localhost";
    std::string error;
    EXPECT_EQ(EditorLink::Listen(settings, error), nullptr);
    EXPECT_EQ(error, "localhost is not a numeric IPv4 or IPv6 address");
}

TEST_F(LinkBadPeers, ASilentPeerIsLeftAfterTheGreetingTimeAtEitherEnd)
{
    std::unique_ptr<EditorLink> editor = ListenForHosts();
    ASSERT_NE(editor, nullptr);
    // One peer at each end that connects and never sends a hello.
    auto silentHost = RawPeer::ConnectTo(editor->Port());
    auto silentEditor = RawPeer::ListenForOneHost();
    auto host = OpenHost(folder.file("demo.sync"), silentEditor->Port());
    testing::internal::CaptureStderr();
    const bool closed = RunUntil(
        [&] {
            editor->Update(events);
            host->Update();
            silentHost->Poll();
            silentEditor->Poll();
        },
        [&] { return silentHost->Closed() && silentEditor->Closed(); });
    // Both must be closed; each side's 2 s greeting limit produces one line.
    const std::vector<std::string> lines = LinesOf(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(closed);
    // The two lines may come in either order, so they are matched as a set.
    EXPECT_THAT(lines, testing::UnorderedElementsAre(
                           MatchesRegex("sync link: the host at 127\\.0\\.0\\.1:[0-9]+ sent no hello within 2 s; its "
                                        "link is closed"),
                           "sync link: the editor at 127.0.0.1:" + std::to_string(silentEditor->Port()) +
                               " sent no hello within 2 s; link closed; the demo plays on and tries again"));
}
