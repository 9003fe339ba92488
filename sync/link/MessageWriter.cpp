/*
 * Appends messages to an output vector through MessageBuilder. The builder writes a zero length
 * and the type byte when constructed, takes the fields in wire order, and patches the real length
 * in Finish, so each Append function builds one message and calls Finish last. Numbers are
 * little-endian and floats are written as their bits. Texts are cut and their control characters
 * replaced, so MessageReader's checks accept them. AppendMessage encodes a decoded LinkMessage
 * again by visiting the alternative it holds.
 */
#include "sync/link/MessageWriter.h"

#include <algorithm>
#include <cstring>

namespace {

// One message being appended: the length is filled in by Finish.
class MessageBuilder {
public:
    // start_ marks where this message begins, so several messages can share one vector and Finish
    // patches only this one's prefix.
    MessageBuilder(std::vector<uint8_t> &out, MessageType type) : out_(out), start_(out.size())
    {
        U32(0);
        U8(uint8_t(type));
    }

    void Finish()
    {
        // The length counts the type byte and the fields but not the prefix: a save, which is the
        // type byte alone, gets length 1. Anything appended after Finish is not counted.
        const uint32_t length = uint32_t(out_.size() - start_ - kLengthBytes);
        for (size_t i = 0; i < kLengthBytes; ++i)
            out_[start_ + i] = uint8_t(length >> (8 * i));
    }

    void U8(uint8_t value) { out_.push_back(value); }
    void U16(uint16_t value) { Little(value, 2); }
    void U32(uint32_t value) { Little(value, 4); }
    void F32(float value)
    {
        // The float's bits are copied unchanged into an integer and written as a 32-bit number.
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        U32(bits);
    }
    void F64(double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Little(bits, 8);
    }

    void Text(std::string_view text)
    {
        const size_t length = KeptLength(text);
        U16(uint16_t(length));
        for (size_t i = 0; i < length; ++i) {
            const auto byte = uint8_t(text[i]);
            // Control bytes are replaced rather than dropped, so the count written in front stays
            // right.
            U8(byte < 0x20 || byte == 0x7F ? uint8_t(' ') : byte);
        }
    }

    void Position(const RowPosition &position)
    {
        U32(position.order);
        U32(position.row);
        U32(position.pass);
    }

    // The spline's shape only for a TCB key: the others carry zeros.
    void Key(const SyncKey &key)
    {
        // Shape floats are zeroed for keys other than TCB because the reader refuses any nonzero
        // shape on them.
        const bool tcb = key.type == KeyType::Tcb;
        Position(key.position);
        F32(key.value);
        U8(uint8_t(key.type));
        F32(tcb ? key.tension : 0.0f);
        F32(tcb ? key.continuity : 0.0f);
        F32(tcb ? key.bias : 0.0f);
    }

private:
    void Little(uint64_t value, size_t bytes)
    {
        for (size_t i = 0; i < bytes; ++i)
            out_.push_back(uint8_t(value >> (8 * i)));
    }

    // At most kMostTextBytes, not ending inside a UTF-8 character.
    static size_t KeptLength(std::string_view text)
    {
        // Only a text that is cut gets trimmed: the cut steps back while the byte at it is a UTF-8
        // continuation byte (10xxxxxx). For example, in 1100 bytes with a two-byte character at
        // 1023 and 1024, the length goes from 1024 to 1023.
        size_t length = std::min<size_t>(text.size(), kMostTextBytes);
        if (length < text.size())
            while (length > 0 && (uint8_t(text[length]) & 0xC0) == 0x80)
                --length;
        return length;
    }

    std::vector<uint8_t> &out_;
    size_t start_;
};

} // namespace

void AppendHello(std::vector<uint8_t> &out, const HelloMessage &hello)
{
    // Fields are written in the order ReadHello reads them; the music name goes through Text, so a
    // long name is cut.
    MessageBuilder message(out, MessageType::Hello);
    for (uint8_t byte : kLinkMagic)
        message.U8(byte);
    message.U16(hello.version);
    message.U8(uint8_t(hello.role));
    message.U32(hello.capabilities);
    message.U8(uint8_t(hello.music.kind));
    message.U32(hello.music.orderCount);
    message.U32(hello.music.rowCount);
    message.F64(hello.music.seconds);
    message.Text(hello.music.name);
    message.Finish();
}

void AppendSetKey(std::vector<uint8_t> &out, uint32_t track, const SyncKey &key)
{
    MessageBuilder message(out, MessageType::SetKey);
    message.U32(track);
    message.Key(key);
    message.Finish();
}

void AppendDeleteKey(std::vector<uint8_t> &out, uint32_t track, const RowPosition &position)
{
    MessageBuilder message(out, MessageType::DeleteKey);
    message.U32(track);
    message.Position(position);
    message.Finish();
}

void AppendSeek(std::vector<uint8_t> &out, uint32_t playedRow)
{
    MessageBuilder message(out, MessageType::Seek);
    message.U32(playedRow);
    message.Finish();
}

void AppendPause(std::vector<uint8_t> &out, bool paused)
{
    MessageBuilder message(out, MessageType::Pause);
    message.U8(paused ? 1 : 0);
    message.Finish();
}

void AppendForgetTrack(std::vector<uint8_t> &out, uint32_t track)
{
    MessageBuilder message(out, MessageType::ForgetTrack);
    message.U32(track);
    message.Finish();
}

void AppendSave(std::vector<uint8_t> &out)
{
    // A temporary builder: the message is the type byte alone.
    MessageBuilder(out, MessageType::Save).Finish();
}

void AppendTrack(std::vector<uint8_t> &out, uint32_t track, bool asked, std::string_view name)
{
    MessageBuilder message(out, MessageType::Track);
    message.U32(track);
    message.U8(asked ? 1 : 0);
    message.Text(name);
    message.Finish();
}

void AppendKeys(std::vector<uint8_t> &out, uint32_t track, std::span<const SyncKey> keys)
{
    MessageBuilder message(out, MessageType::Keys);
    message.U32(track);
    // The count is cast to 16 bits; callers keep to kMostKeysPerMessage keys, which fits and is
    // what the reader accepts.
    message.U16(uint16_t(keys.size()));
    for (const SyncKey &key : keys)
        message.Key(key);
    message.Finish();
}

void AppendPosition(std::vector<uint8_t> &out, double playedRow, bool paused)
{
    MessageBuilder message(out, MessageType::Position);
    message.F64(playedRow);
    message.U8(paused ? 1 : 0);
    message.Finish();
}

void AppendSaved(std::vector<uint8_t> &out, bool ok, std::string_view text)
{
    MessageBuilder message(out, MessageType::Saved);
    message.U8(ok ? 1 : 0);
    message.Text(text);
    message.Finish();
}

void AppendAnnounced(std::vector<uint8_t> &out, uint32_t trackCount)
{
    MessageBuilder message(out, MessageType::Announced);
    message.U32(trackCount);
    message.Finish();
}

void AppendMessage(std::vector<uint8_t> &out, const LinkMessage &message)
{
    struct Writer {
        std::vector<uint8_t> &out;
        void operator()(const HelloMessage &m) { AppendHello(out, m); }
        void operator()(const SetKeyMessage &m) { AppendSetKey(out, m.track, m.key); }
        void operator()(const DeleteKeyMessage &m) { AppendDeleteKey(out, m.track, m.position); }
        void operator()(const SeekMessage &m) { AppendSeek(out, m.playedRow); }
        void operator()(const PauseMessage &m) { AppendPause(out, m.paused); }
        void operator()(const ForgetTrackMessage &m) { AppendForgetTrack(out, m.track); }
        void operator()(const SaveMessage &) { AppendSave(out); }
        void operator()(const TrackMessage &m) { AppendTrack(out, m.track, m.asked, m.name); }
        void operator()(const KeysMessage &m)
        {
            // Each key is decoded back into a SyncKey and written again, so the shape fields are
            // zeroed for non-TCB keys as on any other write.
            std::vector<SyncKey> keys(m.Count());
            for (size_t i = 0; i < keys.size(); ++i)
                keys[i] = m.KeyAt(i);
            AppendKeys(out, m.track, keys);
        }
        void operator()(const PositionMessage &m) { AppendPosition(out, m.playedRow, m.paused); }
        void operator()(const SavedMessage &m) { AppendSaved(out, m.ok, m.message); }
        void operator()(const AnnouncedMessage &m) { AppendAnnounced(out, m.trackCount); }
    };
    // std::visit calls the overload for the alternative held, so a LinkMessage alternative without
    // an overload here would not compile.
    std::visit(Writer{out}, message);
}
