/*
 * Turns a peer's bytes into checked messages in two steps: ReadFrame splits off one
 * length-prefixed body, and DecodeMessage reads the type byte, checks that the sender's role sends
 * that type, and passes the rest to ReadFields, which calls one reader per type. Every reader
 * reads through FieldReader. A read past the end gives zeros and sets a short flag that stays set
 * instead of failing, so each reader skips its range checks once short and DecodeMessage reports
 * the early end in one place. Each check writes one phrase into error, and DecodeMessage puts the
 * message's name in front of it.
 */
#include "sync/link/MessageReader.h"

#include "sync/Track.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The fields of one message, read in order. Reading past the end gives
// zeros and marks the message as ending early.
class FieldReader {
public:
    // Holds a view of the bytes, not a copy, so the bytes must outlive the reader, and every span
    // or text it returns points into them.
    explicit FieldReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // A short read yields 0 for the whole value, not the bytes that were left, because Bytes gives
    // all or nothing.
    uint8_t U8() { return uint8_t(Little(1)); }
    uint16_t U16() { return uint16_t(Little(2)); }
    uint32_t U32() { return uint32_t(Little(4)); }
    // The bits are copied into a float unchanged, so NaN and infinities come through as read and
    // are left to the callers' checks.
    float F32()
    {
        const uint32_t bits = U32();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double F64()
    {
        const uint64_t bits = Little(8);
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // All or nothing: a request longer than what remains returns an empty span, marks the reader
    // short and moves to the end, so every later read is short and gives zeros. For example, with
    // 5 bytes left, Bytes(8) returns nothing and Left() becomes 0.
    std::span<const uint8_t> Bytes(size_t count)
    {
        if (count > Left()) {
            short_ = true;
            offset_ = bytes_.size();
            return {};
        }
        const std::span<const uint8_t> taken = bytes_.subspan(offset_, count);
        offset_ += count;
        return taken;
    }
    // A 16-bit count, then that many bytes; the view has no terminator, and a count beyond what
    // remains gives an empty view and a short reader.
    std::string_view Text()
    {
        const std::span<const uint8_t> text = Bytes(U16());
        return {reinterpret_cast<const char *>(text.data()), text.size()};
    }

    bool Short() const { return short_; }
    // Cannot wrap, since offset_ only grows, and never past bytes_.size().
    size_t Left() const { return bytes_.size() - offset_; }

private:
    // Little-endian: byte i lands at bits 8*i, so the bytes 0x34 0x12 give 0x1234.
    uint64_t Little(size_t count)
    {
        const std::span<const uint8_t> taken = Bytes(count);
        uint64_t value = 0;
        for (size_t i = 0; i < taken.size(); ++i)
            value |= uint64_t(taken[i]) << (8 * i);
        return value;
    }

    std::span<const uint8_t> bytes_;
    size_t offset_ = 0;
    bool short_ = false;
};

std::string Number(double value)
{
    char text[32];
    // %g keeps error lines short: 1.5 prints as 1.5 and 1e30 as 1e+30.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Each check leaves its complaint in error and says whether it held.
bool InRange(uint64_t value, uint64_t least, uint64_t most, const char *what, std::string &error)
{
    // Both bounds are inclusive; callers pass 8-, 16- and 32-bit fields widened to 64 bits, so one
    // check serves all of them.
    if (value >= least && value <= most)
        return true;
    error = std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(least) + " to " +
            std::to_string(most);
    return false;
}

bool IsFinite(double value, const char *what, std::string &error)
{
    if (std::isfinite(value))
        return true;
    error = std::string(what) + " is not a finite number";
    return false;
}

bool IsFlag(uint8_t value, const char *what, std::string &error)
{
    // Callers set their bool from == 1 before this check, so a byte of 2 leaves the bool false and
    // makes the decode fail.
    if (value <= 1)
        return true;
    error = std::string(what) + " " + std::to_string(value) + " is neither 0 nor 1";
    return false;
}

bool IsPrintable(std::string_view text, const char *what, std::string &error)
{
    // Only bytes below 0x20 and DEL are refused; bytes of 0x80 and above pass, so UTF-8 text is
    // accepted without further checks, and the length is judged after the characters.
    for (char c : text)
        if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) {
            error = std::string(what) + " holds a control character";
            return false;
        }
    if (text.size() <= kMostTextBytes)
        return true;
    error = std::string(what) + " of " + std::to_string(text.size()) + " bytes is longer than " +
            std::to_string(kMostTextBytes);
    return false;
}

bool ReadPosition(FieldReader &fields, RowPosition &position, std::string &error)
{
    // All three fields are read before any is checked, so a short message returns true with no
    // complaint and DecodeMessage reports the early end. Order and row run from 0 to one below
    // their limits, while pass runs from 1 to kMostPasses.
    position.order = fields.U32();
    position.row = fields.U32();
    position.pass = fields.U32();
    return fields.Short() || (InRange(position.order, 0, kMostOrders - 1, "order", error) &&
                              InRange(position.row, 0, kMostGridRows - 1, "row", error) &&
                              InRange(position.pass, 1, kMostPasses, "pass", error));
}

// A shape parameter of a key: -1 to 1 on a TCB key, 0 on the others.
bool IsShape(float value, KeyType type, const char *what, std::string &error)
{
    // The key's type is checked first, so a nonzero shape on another key type is reported as such
    // rather than as out of range. NaN fails both comparisons below and is refused.
    if (type != KeyType::Tcb && value != 0.0f) {
        error = std::string(what) + " " + Number(value) + " on a " + KeyTypeName(type) + " key (only tcb keys have one)";
        return false;
    }
    if (value >= -1.0f && value <= 1.0f)
        return true;
    error = std::string(what) + " " + Number(value) + " is outside -1 to 1";
    return false;
}

bool ReadKey(FieldReader &fields, SyncKey &key, std::string &error)
{
    if (!ReadPosition(fields, key.position, error))
        return false;
    // The fields are read in wire order (position, value, type byte, three shape floats), which is
    // the 29 bytes of kKeyBytes.
    key.value = fields.F32();
    const uint8_t type = fields.U8();
    key.tension = fields.F32();
    key.continuity = fields.F32();
    key.bias = fields.F32();
    // When short, the function stops before checking, and key.type is left as it was.
    if (fields.Short())
        return true;
    // Only type bytes from 0 to the value of KeyType::Tcb reach the cast below.
    if (!IsFinite(key.value, "the value", error) || !InRange(type, 0, uint8_t(KeyType::Tcb), "key type", error))
        return false;
    key.type = KeyType(type);
    return IsShape(key.tension, key.type, "tension", error) &&
           IsShape(key.continuity, key.type, "continuity", error) && IsShape(key.bias, key.type, "bias", error);
}

bool ReadHello(FieldReader &fields, LinkRole receiver, HelloMessage &hello, std::string &error)
{
    const std::span<const uint8_t> magic = fields.Bytes(sizeof kLinkMagic);
    // The Short test comes first, so memcmp never compares the empty span that a short read
    // returns.
    if (fields.Short() || std::memcmp(magic.data(), kLinkMagic, sizeof kLinkMagic) != 0) {
        error = "not a sync link peer: its hello does not start with VSYN";
        return false;
    }
    hello.version = fields.U16();
    // A hello of another version stops here with true, its role and later fields unread and left
    // at their defaults; DecodeMessage also accepts the bytes that remain, so the caller can turn
    // the peer away by its version.
    if (fields.Short() || hello.version != kLinkVersion)
        return true;
    const uint8_t role = fields.U8();
    hello.capabilities = fields.U32();
    const uint8_t kind = fields.U8();
    hello.music.orderCount = fields.U32();
    hello.music.rowCount = fields.U32();
    hello.music.seconds = fields.F64();
    const std::string_view name = fields.Text();
    if (fields.Short())
        return true;
    // The expected role is the other one. A peer with the receiver's own role gets a line naming
    // it: a host receiving role 1 is told the peer is a host too. Any other byte is unknown.
    const uint8_t expected = uint8_t(receiver == LinkRole::Host ? LinkRole::Editor : LinkRole::Host);
    if (role != expected) {
        error = role == uint8_t(receiver) ? "the peer is a " + std::string(role == 1 ? "host" : "editor") + " too"
                                          : "role " + std::to_string(role) + " is unknown";
        return false;
    }
    hello.role = LinkRole(role);
    if (!InRange(kind, 0, uint8_t(MusicKind::Stream), "music kind", error))
        return false;
    hello.music.kind = MusicKind(kind);
    // Counts may be 0 (no music open), and they may equal their limits, unlike the positions,
    // whose top bound is excluded.
    if (!InRange(hello.music.orderCount, 0, kMostOrders, "order count", error) ||
        !InRange(hello.music.rowCount, 0, kMostGridRows, "played row count", error))
        return false;
    if (!IsFinite(hello.music.seconds, "the music's length", error) || !IsPrintable(name, "the music's name", error))
        return false;
    hello.music.name = name;
    return true;
}

bool ReadKeys(FieldReader &fields, KeysMessage &keys, std::string &error)
{
    keys.track = fields.U32();
    const uint16_t count = fields.U16();
    // The count is checked before it sizes the span: at most 1024 keys of 29 bytes, which is 29696
    // bytes, well under kMostMessageBytes.
    if (!fields.Short() && !InRange(count, 0, kMostKeysPerMessage, "key count", error))
        return false;
    // If fewer bytes remain, keys is empty and the reader short, so the loop reads nothing and
    // DecodeMessage reports the early end.
    keys.keys = fields.Bytes(count * kKeyBytes);
    // A second reader over only the keys' bytes reads each key in turn, so the reader for the
    // message itself is not advanced by the loop.
    FieldReader each(keys.keys);
    SyncKey key, before;
    for (size_t i = 0; i < keys.Count(); ++i) {
        if (!ReadKey(each, key, error))
            return false;
        // Positions must strictly increase, which also refuses two keys at one position; before is
        // only set from keys that passed their checks.
        if (i > 0 && !(before.position < key.position)) {
            error = "key " + std::to_string(i) + " is not after the one before it";
            return false;
        }
        before = key;
    }
    return true;
}

bool ReadTrack(FieldReader &fields, TrackMessage &track, std::string &error)
{
    track.track = fields.U32();
    const uint8_t asked = fields.U8();
    track.asked = asked == 1;
    track.name = fields.Text();
    if (fields.Short())
        return true;
    if (!IsFlag(asked, "asked", error))
        return false;
    // A track name is judged by IsTrackName, which applies the naming rule named in the error line
    // below, rather than by IsPrintable.
    if (IsTrackName(track.name))
        return true;
    error = "the name is not a track name (1 to " + std::to_string(kMostTrackNameBytes) +
            " printable bytes, no space at either end)";
    return false;
}

// The fields of a message of a known type, checked.
bool ReadFields(MessageType type, FieldReader &fields, LinkRole receiver, LinkMessage &message, std::string &error)
{
    // Each case emplaces its alternative first, so on failure message holds the type being read
    // with its fields partly set.
    switch (type) {
    case MessageType::Hello:
        return ReadHello(fields, receiver, message.emplace<HelloMessage>(), error);
    case MessageType::SetKey: {
        SetKeyMessage &setKey = message.emplace<SetKeyMessage>();
        setKey.track = fields.U32();
        return ReadKey(fields, setKey.key, error);
    }
    case MessageType::DeleteKey: {
        DeleteKeyMessage &deleteKey = message.emplace<DeleteKeyMessage>();
        deleteKey.track = fields.U32();
        return ReadPosition(fields, deleteKey.position, error);
    }
    case MessageType::Seek: {
        SeekMessage &seek = message.emplace<SeekMessage>();
        seek.playedRow = fields.U32();
        // A seek asks for a whole played row below kMostGridRows, while a reported position below
        // is a double that may equal kMostGridRows.
        return fields.Short() || InRange(seek.playedRow, 0, kMostGridRows - 1, "played row", error);
    }
    case MessageType::Pause: {
        const uint8_t paused = fields.U8();
        message.emplace<PauseMessage>().paused = paused == 1;
        return IsFlag(paused, "paused", error);
    }
    case MessageType::ForgetTrack:
        // Any track number is accepted at this stage.
        message.emplace<ForgetTrackMessage>().track = fields.U32();
        return true;
    case MessageType::Save:
        message.emplace<SaveMessage>();
        return true;
    case MessageType::Track:
        return ReadTrack(fields, message.emplace<TrackMessage>(), error);
    case MessageType::Keys:
        return ReadKeys(fields, message.emplace<KeysMessage>(), error);
    case MessageType::Position: {
        PositionMessage &position = message.emplace<PositionMessage>();
        position.playedRow = fields.F64();
        const uint8_t paused = fields.U8();
        position.paused = paused == 1;
        if (fields.Short())
            return true;
        if (!IsFinite(position.playedRow, "the played row", error) || !IsFlag(paused, "paused", error))
            return false;
        // Finiteness is checked first, so NaN never reaches this range test; both 0 and
        // kMostGridRows are allowed.
        if (position.playedRow >= 0.0 && position.playedRow <= double(kMostGridRows))
            return true;
        error = "played row " + Number(position.playedRow) + " is outside 0 to " + std::to_string(kMostGridRows);
        return false;
    }
    case MessageType::Saved: {
        SavedMessage &saved = message.emplace<SavedMessage>();
        const uint8_t ok = fields.U8();
        saved.ok = ok == 1;
        saved.message = fields.Text();
        return fields.Short() || (IsFlag(ok, "ok", error) && IsPrintable(saved.message, "the message", error));
    }
    case MessageType::Announced:
        message.emplace<AnnouncedMessage>().trackCount = fields.U32();
        return true;
    }
    // Reached only for a value named in no case, and then error is left unset; DecodeMessage calls
    // this only after IsKnownType.
    return false;
}

bool IsKnownType(uint8_t type)
{
    // Matches the three groups of codes in MessageType (the hello, the editor's 0x10 to 0x15 and
    // the host's 0x20 to 0x24), so a code in a gap, such as 0x16, is unknown.
    return type == uint8_t(MessageType::Hello) ||
           (type >= uint8_t(MessageType::SetKey) && type <= uint8_t(MessageType::Save)) ||
           (type >= uint8_t(MessageType::Track) && type <= uint8_t(MessageType::Announced));
}

// The role that sends a type other than the hello.
LinkRole SenderOf(MessageType type)
{
    // Codes below Track's are the editor's and the rest are the host's. The hello is sent both
    // ways, so the caller must leave it out.
    return uint8_t(type) < uint8_t(MessageType::Track) ? LinkRole::Editor : LinkRole::Host;
}

std::string TypeText(uint8_t type)
{
    char text[8];
    // Always two hex digits: 7 prints as 0x07.
    std::snprintf(text, sizeof text, "0x%02x", type);
    return text;
}

} // namespace

SyncKey KeysMessage::KeyAt(size_t index) const
{
    // The index must be below Count(). The outcome of ReadKey is not looked at: for a message
    // DecodeMessage accepted, every key was already read and checked.
    FieldReader fields(keys.subspan(index * kKeyBytes, kKeyBytes));
    SyncKey key;
    std::string unused;
    ReadKey(fields, key, unused);
    return key;
}

FrameRead ReadFrame(std::span<const uint8_t> bytes, std::span<const uint8_t> &body, size_t &used, std::string &error)
{
    // Nothing is consumed until Whole. For example, a prefix of 5 followed by 3 bytes is
    // Incomplete; with 5 or more bytes after it, the result is Whole with used set to 9.
    if (bytes.size() < kLengthBytes)
        return FrameRead::Incomplete;
    FieldReader prefix(bytes);
    const uint32_t length = prefix.U32();
    // A bad length is reported as soon as the prefix arrives, without waiting for the body.
    if (length == 0 || length > kMostMessageBytes) {
        error = "a message of " + std::to_string(length) + " bytes (1 to " + std::to_string(kMostMessageBytes) +
                " allowed)";
        return FrameRead::Bad;
    }
    // bytes.size() is at least kLengthBytes here, so the subtraction cannot wrap.
    if (bytes.size() - kLengthBytes < length)
        return FrameRead::Incomplete;
    body = bytes.subspan(kLengthBytes, length);
    used = kLengthBytes + length;
    return FrameRead::Whole;
}

bool DecodeMessage(std::span<const uint8_t> body, LinkRole receiver, LinkMessage &message, std::string &error)
{
    FieldReader fields(body);
    const uint8_t code = fields.U8();
    // An empty body reads as short with code 0 and is reported as unknown type 0x00.
    if (fields.Short() || !IsKnownType(code)) {
        error = "unknown message type " + TypeText(code);
        return false;
    }
    const auto type = MessageType(code);
    const LinkRole sender = receiver == LinkRole::Host ? LinkRole::Editor : LinkRole::Host;
    if (type != MessageType::Hello && SenderOf(type) != sender) {
        error = std::string(MessageName(type)) + " (" + TypeText(code) + ") is not a message " +
                (sender == LinkRole::Host ? "a host" : "an editor") + " sends";
        return false;
    }
    // The readers skip their checks once short, so a truncated message gets the early-end line
    // below rather than a complaint about zero fields.
    if (!ReadFields(type, fields, receiver, message, error)) {
        error = std::string(MessageName(type)) + ": " + error;
        return false;
    }
    if (fields.Short()) {
        error = std::string(MessageName(type)) + ": the message ends early";
        return false;
    }
    const auto *hello = std::get_if<HelloMessage>(&message);
    // Bytes left over are refused, except after a hello of another version, whose rest ReadHello
    // leaves unread.
    if (fields.Left() > 0 && (hello == nullptr || hello->version == kLinkVersion)) {
        error = std::string(MessageName(type)) + ": " + std::to_string(fields.Left()) +
                (fields.Left() == 1 ? " byte" : " bytes") + " more than it holds";
        return false;
    }
    return true;
}
