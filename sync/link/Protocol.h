// The live link's messages, as the host (HostLink) and the editor
// (EditorLink) exchange them over one TCP connection. docs/sync.md gives the
// bytes of each.
//
// Every message is a 32-bit length, then that many bytes: a type byte and the
// type's fields. All numbers are little-endian: unsigned integers of 8, 16 and
// 32 bits, floats and doubles as their IEEE 754 bits. A text is a 16-bit byte
// count and that many bytes of UTF-8, without a terminator.
//
// Both ends send a hello as their first message and nothing else until the
// other's hello has arrived; a peer whose hello has another protocol version
// is told so in both programs and the connection closes.
#pragma once

#include "sync/Key.h"
#include "sync/TimeBase.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The hello's first bytes: "VSYN".
constexpr uint8_t kLinkMagic[4] = {'V', 'S', 'Y', 'N'};
// Raised whenever a message changes its bytes or its meaning.
constexpr uint16_t kLinkVersion = 1;

enum class LinkRole : uint8_t { Host = 1, Editor = 2 };

// What each end may do, one bit each in the hello; a feature is used when
// both ends set its bit. Bits this version does not know are ignored.
constexpr uint32_t kLinkSendsKeys = 1u << 0;     // the host sends each track's keys after its name
constexpr uint32_t kLinkSendsPosition = 1u << 1; // the host reports its position while it changes
constexpr uint32_t kLinkCapabilities = kLinkSendsKeys | kLinkSendsPosition;

enum class MessageType : uint8_t {
    Hello = 0x01, // both ways, first
    // The editor to the host.
    SetKey = 0x10,
    DeleteKey = 0x11,
    Seek = 0x12,
    Pause = 0x13,
    ForgetTrack = 0x14,
    Save = 0x15,
    // The host to the editor.
    Track = 0x20,
    Keys = 0x21,
    Position = 0x22,
    Saved = 0x23,
    Announced = 0x24,
};

// What a peer may send at most; more closes its connection.
constexpr uint32_t kMostMessageBytes = 65536; // a message's type and fields, its length excluded
constexpr uint32_t kMostKeysPerMessage = 1024;
constexpr uint32_t kMostTextBytes = 1024;     // a music name, a save's message
constexpr size_t kMostQueuedBytes = 1u << 20; // unsent bytes to one peer before it counts as not reading
// How long a peer may take to send its hello once connected; a silent one
// (another kind of server, a stuck program) is closed.
constexpr std::chrono::seconds kGreetingTime(2);
// What the editor keeps of one host.
constexpr uint32_t kMostHostTracks = 65536;
constexpr uint32_t kMostHostKeys = 1u << 20;

// The bytes of a key on the wire: order, row, pass (3 x 4), value (4), type
// (1), tension, continuity, bias (3 x 4).
constexpr size_t kKeyBytes = 29;
// Of the length prefix.
constexpr size_t kLengthBytes = 4;

// The music an end plays, in its hello: a module's played rows or a beat
// grid's rows (kMostGridRows). A count of 0 means no music is open.
struct MusicSummary {
    MusicKind kind = MusicKind::Module;
    uint32_t orderCount = 0;
    uint32_t rowCount = 0;
    double seconds = 0.0;
    std::string name;
};

// A decoded message. Its texts (but the hello's music name) and keys point
// into the bytes it was decoded from and last as long as they do. A hello
// with another version holds only its version.
struct HelloMessage {
    uint16_t version = kLinkVersion;
    LinkRole role = LinkRole::Host;
    uint32_t capabilities = 0;
    MusicSummary music;
};
struct SetKeyMessage {
    uint32_t track = 0;
    SyncKey key;
};
struct DeleteKeyMessage {
    uint32_t track = 0;
    RowPosition position;
};
struct SeekMessage {
    uint32_t playedRow = 0;
};
struct PauseMessage {
    bool paused = false;
};
struct ForgetTrackMessage {
    uint32_t track = 0;
};
struct SaveMessage {};
// A track: new (the next id) or, named again, now asked for.
struct TrackMessage {
    uint32_t track = 0;
    bool asked = false; // the host asked for it by name, not only its file holds it
    std::string_view name;
};
// Keys of one track, in increasing position; KeyAt decodes one of them.
struct KeysMessage {
    uint32_t track = 0;
    std::span<const uint8_t> keys; // count * kKeyBytes
    size_t Count() const { return keys.size() / kKeyBytes; }
    SyncKey KeyAt(size_t index) const;
};
struct PositionMessage {
    double playedRow = 0.0;
    bool paused = false;
};
struct SavedMessage {
    bool ok = false;
    std::string_view message;
};
// Every track up to trackCount is announced, with its keys.
struct AnnouncedMessage {
    uint32_t trackCount = 0;
};

using LinkMessage = std::variant<HelloMessage, SetKeyMessage, DeleteKeyMessage, SeekMessage, PauseMessage,
                                 ForgetTrackMessage, SaveMessage, TrackMessage, KeysMessage, PositionMessage,
                                 SavedMessage, AnnouncedMessage>;

// The message's name in lines about it ("set key").
const char *MessageName(MessageType type);
MessageType TypeOf(const LinkMessage &message);
