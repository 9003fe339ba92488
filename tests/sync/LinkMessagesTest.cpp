// The live link's messages on their own: every type written and read back,
// the bytes of one laid out as docs/sync.md gives them, messages split from
// a stream that arrives a byte at a time, hellos of other versions, and texts
// the writer has to cut.
#include "LinkFixture.h"

#include "sync/link/MessageReader.h"
#include "sync/link/MessageWriter.h"

#include <string>
#include <vector>

namespace {

// One message of each type, written for its receiver.
struct Written {
    // DecodeMessage needs the receiving role, because the same bytes are read differently by a
    // host and by an editor.
    LinkRole receiver;
    std::vector<uint8_t> bytes;
};

// The append runs at once, inside this call, so lambdas that capture local keys by reference stay
// valid.
template <typename Append>
Written Write(LinkRole receiver, Append append)
{
    Written written{receiver, {}};
    append(written.bytes);
    return written;
}

std::vector<Written> OneOfEachType()
{
    // Pass 2 sets this position apart from the passes of 1 used by the other keys.
    const RowPosition at{3, 17, 2};
    // These keys cover every key type, a very large value (1e30f), and a Tcb key whose shape is
    // nonzero.
    const SyncKey keys[] = {{at, 1.5f, KeyType::Step},          {{3, 18, 1}, -2.0f, KeyType::Linear},
                            {{3, 19, 1}, 0.25f, KeyType::Smooth}, {{4, 0, 1}, 1e30f, KeyType::Ramp},
                            {{4, 1, 1}, 7.0f, KeyType::Tcb, 0.5f, -1.0f, 1.0f}};
    using Out = std::vector<uint8_t>;
    const LinkRole host = LinkRole::Host, editor = LinkRole::Editor;
    return {
        Write(host, [](Out &out) {
            // The hello sent to a host is an editor's hello, and the other one goes the opposite
            // way; the two also differ in capabilities and music kind.
            AppendHello(out, {kLinkVersion, LinkRole::Editor, kLinkCapabilities,
                              {MusicKind::Module, 12, 640, 78.08, "demo.xm"}});
        }),
        Write(editor, [](Out &out) {
            // The stream hello carries kMostGridRows, which puts the largest row count through the
            // round trip.
            AppendHello(out, {kLinkVersion, LinkRole::Host, kLinkSendsKeys,
                              {MusicKind::Stream, 0, kMostGridRows, 0.0, "beat.mp3"}});
        }),
        Write(host, [&](Out &out) { AppendSetKey(out, 4, keys[4]); }),
        Write(host, [&](Out &out) { AppendSetKey(out, 0, keys[3]); }),
        Write(host, [&](Out &out) { AppendDeleteKey(out, 2, at); }),
        Write(host, [](Out &out) { AppendSeek(out, 639); }),
        Write(host, [](Out &out) { AppendPause(out, true); }),
        Write(host, [](Out &out) { AppendForgetTrack(out, 5); }),
        Write(host, [](Out &out) { AppendSave(out); }),
        Write(editor, [](Out &out) { AppendTrack(out, 7, true, "camera:fov"); }),
        Write(editor, [](Out &out) { AppendTrack(out, 8, false, "old"); }),
        Write(editor, [&](Out &out) { AppendKeys(out, 9, keys); }),
        Write(editor, [](Out &out) { AppendPosition(out, 12.625, false); }),
        Write(editor, [](Out &out) { AppendSaved(out, false, "demo.sync: the folder cannot be written"); }),
        Write(editor, [](Out &out) { AppendAnnounced(out, 12); }),
    };
}

// Re-encodes a decoded message; comparing the result with the written bytes checks every field at
// once.
std::vector<uint8_t> Encoded(const LinkMessage &message)
{
    std::vector<uint8_t> bytes;
    AppendMessage(bytes, message);
    return bytes;
}

// The one message the bytes hold, decoded; fails the test otherwise.
LinkMessage DecodedWhole(const std::vector<uint8_t> &bytes, LinkRole receiver)
{
    std::span<const uint8_t> body;
    size_t used = 0;
    std::string error;
    LinkMessage message;
    // Because these checks are EXPECT, a bad frame still returns a default message, and the test
    // goes on to report further differences.
    EXPECT_EQ(ReadFrame(bytes, body, used, error), FrameRead::Whole) << error;
    // Requiring every byte to be used rules out trailing bytes that the frame would silently leave
    // behind.
    EXPECT_EQ(used, bytes.size());
    EXPECT_TRUE(DecodeMessage(body, receiver, message, error)) << error;
    return message;
}

} // namespace

TEST(LinkMessages, EveryTypeReadsBackAsWritten)
{
    for (const Written &written : OneOfEachType()) {
        const LinkMessage decoded = DecodedWhole(written.bytes, written.receiver);
        SCOPED_TRACE(MessageName(TypeOf(decoded)));
        // The type byte sits right after the length prefix.
        EXPECT_EQ(uint8_t(TypeOf(decoded)), written.bytes[kLengthBytes]);
        // Every field takes part in the bytes, so equal bytes are equal fields.
        EXPECT_EQ(Encoded(decoded), written.bytes);
    }
}

TEST(LinkMessages, KeysDecodeOneByOne)
{
    const SyncKey keys[] = {{{0, 4, 1}, 2.5f, KeyType::Smooth}, {{0, 9, 1}, -1.0f, KeyType::Tcb, 0.25f, 0.0f, -0.5f}};
    std::vector<uint8_t> bytes;
    AppendKeys(bytes, 3, keys);
    const auto decoded = std::get<KeysMessage>(DecodedWhole(bytes, LinkRole::Editor));
    EXPECT_EQ(decoded.track, 3u);
    // ASSERT here keeps KeyAt(1) from running when fewer keys were decoded.
    ASSERT_EQ(decoded.Count(), 2u);
    EXPECT_EQ(decoded.KeyAt(0), keys[0]);
    EXPECT_EQ(decoded.KeyAt(1), keys[1]);
}

TEST(LinkMessages, SetKeyIsLaidOutLittleEndian)
{
    std::vector<uint8_t> bytes;
    AppendSetKey(bytes, 7, {{2, 16, 1}, 1.5f, KeyType::Tcb, 0.5f, -0.25f, 0.0f});
    // The length is 34: type 1 plus track 4, position 12, value 4, key type 1 and shape 12. The
    // value 1.5 is 0x3FC00000 and -0.25 is 0xBE800000.
    const std::vector<uint8_t> expected = {
        34,   0,    0,    0,    // length: the type and 33 bytes of fields
        0x10,                   // set key
        7,    0,    0,    0,    // track
        2,    0,    0,    0,    // order
        16,   0,    0,    0,    // row
        1,    0,    0,    0,    // pass
        0,    0,    0xC0, 0x3F, // value 1.5
        4,                      // tcb
        0,    0,    0,    0x3F, // tension 0.5
        0,    0,    0x80, 0xBE, // continuity -0.25
        0,    0,    0,    0,    // bias 0
    };
    EXPECT_EQ(bytes, expected);
}

TEST(LinkMessages, OnlyTcbKeysCarryTheirShape)
{
    std::vector<uint8_t> bytes;
    // A linear key is written with shape values of 0.5; reading it back must give zeros.
    AppendSetKey(bytes, 0, {{0, 1, 1}, 1.0f, KeyType::Linear, 0.5f, 0.5f, 0.5f});
    const auto decoded = std::get<SetKeyMessage>(DecodedWhole(bytes, LinkRole::Host));
    EXPECT_EQ(decoded.key.tension, 0.0f);
    EXPECT_EQ(decoded.key.continuity, 0.0f);
    EXPECT_EQ(decoded.key.bias, 0.0f);
}

TEST(LinkMessages, MessagesAreSplitFromBytesArrivingOneAtATime)
{
    std::vector<uint8_t> stream;
    AppendPosition(stream, 3.5, false);
    AppendTrack(stream, 0, true, "fade");
    // The track message takes the length prefix, a type byte, a 4-byte track, a 1-byte flag and a
    // 2-byte text length, plus "fade", which is 4 bytes. Subtracting that leaves the position
    // message's length.
    const size_t firstLength = stream.size() - (kLengthBytes + 1 + 4 + 1 + 2 + 4);

    std::span<const uint8_t> body;
    size_t used = 0;
    std::string error;
    // Every prefix, from zero bytes up to one short of the first message, must report Incomplete.
    for (size_t arrived = 0; arrived < firstLength; ++arrived)
        ASSERT_EQ(ReadFrame(std::span(stream).first(arrived), body, used, error), FrameRead::Incomplete) << arrived;
    ASSERT_EQ(ReadFrame(std::span(stream).first(firstLength), body, used, error), FrameRead::Whole);
    EXPECT_EQ(used, firstLength);
    // The second frame is read from where the first one ended, which is how RawPeer::Messages
    // advances too.
    const std::span<const uint8_t> rest = std::span(stream).subspan(used);
    // The second frame, one byte short, must also wait for more bytes.
    ASSERT_EQ(ReadFrame(rest.first(rest.size() - 1), body, used, error), FrameRead::Incomplete);
    ASSERT_EQ(ReadFrame(rest, body, used, error), FrameRead::Whole);
    LinkMessage message;
    ASSERT_TRUE(DecodeMessage(body, LinkRole::Editor, message, error)) << error;
    EXPECT_EQ(std::get<TrackMessage>(message).name, "fade");
}

TEST(LinkMessages, AHelloOfAnotherVersionIsReadOnlyToItsVersion)
{
    // What follows the version may be anything in another version.
    std::vector<uint8_t> bytes = RawMessage(uint8_t(MessageType::Hello))
                                     .U8('V').U8('S').U8('Y').U8('N')
                                     .U16(2)
                                     .U32(0xFFFFFFFF)
                                     .Framed();
    // Only the version is meant to be read, so decoding succeeds even though the bytes after it do
    // not form this version's fields.
    const auto hello = std::get<HelloMessage>(DecodedWhole(bytes, LinkRole::Host));
    EXPECT_EQ(hello.version, 2);
}

TEST(LinkMessages, TextsAreCutToFitAndKeepNoControlCharacters)
{
    // A line end, then 600 two-byte characters: byte 1024 is the second byte
    // of one, so the cut falls before it.
    std::string text = "\n";
    for (int i = 0; i < 600; ++i)
        text += "\xC3\xA9";
    std::vector<uint8_t> bytes;
    // The text is 1201 bytes, well over the limit, and begins with a control character.
    AppendSaved(bytes, true, text);
    const auto saved = std::get<SavedMessage>(DecodedWhole(bytes, LinkRole::Editor));
    // The text is one byte under the limit, because keeping that byte would split a two-byte
    // character.
    EXPECT_EQ(saved.message.size(), kMostTextBytes - 1);
    // The line end becomes a space rather than being dropped, so the length is unchanged.
    EXPECT_EQ(saved.message.substr(0, 3), " \xC3\xA9");
    // The cut text still ends in a whole two-byte character.
    EXPECT_EQ(saved.message.substr(saved.message.size() - 2), "\xC3\xA9");
}
