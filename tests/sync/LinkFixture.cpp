/*
 * Scaffolding for live-link tests: it opens host sessions and the editor's listening end, writes
 * sync files on a fixed beat grid, and polls any number of ends through RunUntil until a condition
 * holds. EventLog turns each editor callback into one text line that tests look up with Has.
 * RawMessage and RawHello build frames byte by byte, little-endian, with a four-byte length in
 * front. RawPeer drives one socket directly: it connects out, or listens and accepts lazily inside
 * Poll, and it accumulates every received byte so that Messages can re-decode all of them on each
 * call.
 */
#include "LinkFixture.h"

#include "sync/link/MessageReader.h"
#include "sync/link/MessageWriter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <thread>

// Every failure check here uses EXPECT rather than ASSERT, so a failed open reports
// outcome.messages and still returns, and the caller can get a null session.
std::unique_ptr<SyncSession> OpenHost(const std::string &path, uint16_t port)
{
    SessionSettings settings;
    settings.mode = SyncMode::Edit;
    settings.fileName = path;
    settings.musicName = "beat.mp3";
    settings.stream = true;
    settings.grid = BeatGrid{120.0, 4, 4, 0.0};
    settings.editorPort = port;
    OpenOutcome outcome;
    std::unique_ptr<SyncSession> session = SyncSession::Open(settings, outcome);
    EXPECT_NE(session, nullptr) << outcome.messages;
    return session;
}

void WriteGridFile(const std::string &path, const std::string &track, const std::vector<SyncKey> &keys)
{
    SyncDocument document;
    document.music = {MusicKind::Stream, "beat.mp3", 0, 0.0};
    document.timeBase = TimeBase::ForGrid(BeatGrid{120.0, 4, 4, 0.0});
    // FindOrAdd yields an index, and At turns that index into the track the keys are written to.
    Track &written = document.tracks.At(document.tracks.FindOrAdd(track, document.timeBase));
    for (const SyncKey &key : keys)
        written.SetKey(key);
    const WriteOutcome outcome = WriteSyncFile(path, document);
    EXPECT_TRUE(outcome.ok) << outcome.error;
}

std::unique_ptr<EditorLink> ListenForHosts()
{
    EditorLinkSettings settings;
    // Port 0 lets the system choose a free port.
    settings.port = 0;
    std::string error;
    std::unique_ptr<EditorLink> editor = EditorLink::Listen(settings, error);
    EXPECT_NE(editor, nullptr) << error;
    return editor;
}

// Each round runs update before done, so a condition is always checked against fresh state.
bool RunUntil(const std::function<void()> &update, const std::function<bool()> &done)
{
    // Far more than any of it takes, even on a loaded machine: only a link
    // that never gets there runs into it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        update();
        if (done())
            return true;
        // The one-millisecond sleep keeps the loop from spinning a core while the ends wait on
        // sockets.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// ------------------------------------------------------------------ EventLog

namespace {

// A host appears in every log line as its numeric id, for example "1".
std::string HostText(const LinkedHost &host)
{
    return std::to_string(host.Id());
}

} // namespace

void EventLog::Joined(LinkedHost &host)
{
    lines.push_back("joined " + HostText(host));
}

void EventLog::Left(LinkedHost &host, std::string_view why)
{
    lines.push_back("left " + HostText(host) + " " + std::string(why));
}

void EventLog::TrackAnnounced(LinkedHost &host, uint32_t track)
{
    // Indexes the host's track list directly, so track must already be a valid index when the
    // editor's end reports it.
    const HostTrack &announced = host.Tracks()[track];
    lines.push_back("track " + HostText(host) + " " + std::to_string(track) + " " + announced.name +
                    (announced.asked ? " asked" : " unasked"));
}

void EventLog::KeysAnnounced(LinkedHost &host, uint32_t track)
{
    lines.push_back("keys " + HostText(host) + " " + std::to_string(track));
}

void EventLog::Announced(LinkedHost &host)
{
    lines.push_back("announced " + HostText(host));
}

void EventLog::PositionReported(LinkedHost &host)
{
    std::ostringstream line;
    // Uses a stream rather than std::to_string so that a fractional row prints short, as in
    // "position 1 12.5 playing".
    line << "position " << HostText(host) << " " << host.PlayedRow() << (host.Paused() ? " paused" : " playing");
    lines.push_back(line.str());
}

void EventLog::Saved(LinkedHost &host, bool ok, std::string_view message)
{
    lines.push_back("saved " + HostText(host) + (ok ? " ok " : " failed ") + std::string(message));
}

// Only an exact match of a whole line counts.
bool EventLog::Has(const std::string &line) const
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---------------------------------------------------------------- RawMessage

RawMessage &RawMessage::U8(uint8_t value)
{
    bytes_.push_back(value);
    return *this;
}

RawMessage &RawMessage::U16(uint16_t value)
{
    // The low byte goes first: U16(0x1234) appends 0x34 and then 0x12.
    return U8(uint8_t(value)).U8(uint8_t(value >> 8));
}

RawMessage &RawMessage::U32(uint32_t value)
{
    // The low half goes first, so U32(34) appends 34, 0, 0, 0.
    return U16(uint16_t(value)).U16(uint16_t(value >> 16));
}

RawMessage &RawMessage::F32(float value)
{
    uint32_t bits;
    // Copies the IEEE bit pattern, so 1.5f, which is 0x3FC00000, is written as 00 00 C0 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

RawMessage &RawMessage::F64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The low 32 bits go first, which keeps the whole double little-endian.
    return U32(uint32_t(bits)).U32(uint32_t(bits >> 32));
}

RawMessage &RawMessage::Text(const std::string &text)
{
    // The prefix counts bytes, not characters.
    U16(uint16_t(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

RawMessage &RawMessage::Key(const RowPosition &position, float value, uint8_t type, float tension, float continuity,
                            float bias)
{
    // The field order is order, row, pass, value, type, tension, continuity, bias, and the three
    // shape floats are written whatever the type.
    return U32(position.order).U32(position.row).U32(position.pass).F32(value).U8(type).F32(tension).F32(continuity).F32(
        bias);
}

std::vector<uint8_t> RawMessage::Framed() const
{
    // The length covers the type byte as well as the fields: a set key with 33 bytes of fields is
    // framed with a length of 34.
    return FramedAs(uint32_t(bytes_.size()));
}

std::vector<uint8_t> RawMessage::FramedAs(uint32_t length) const
{
    // RawMessage(0) puts a dummy type byte in front, and the erase below removes it, leaving only
    // the four length bytes.
    std::vector<uint8_t> framed = RawMessage(0).U32(length).bytes_;
    framed.erase(framed.begin());
    framed.insert(framed.end(), bytes_.begin(), bytes_.end());
    return framed;
}

// After the role, every field is fixed except rowCount, and the text is empty, written as a zero
// length.
std::vector<uint8_t> RawHello(uint16_t version, LinkRole role, uint32_t rowCount)
{
    return RawMessage(uint8_t(MessageType::Hello))
        .U8('V')
        .U8('S')
        .U8('Y')
        .U8('N')
        .U16(version)
        .U8(uint8_t(role))
        .U32(kLinkCapabilities)
        .U8(uint8_t(MusicKind::Stream))
        .U32(0)
        .U32(rowCount)
        .F64(0.0)
        .Text("")
        .Framed();
}

// ------------------------------------------------------------------- RawPeer

RawPeer::~RawPeer()
{
    CloseSocket(socket_);
    CloseSocket(listener_);
}

std::unique_ptr<RawPeer> RawPeer::ConnectTo(uint16_t port)
{
    auto peer = std::make_unique<RawPeer>();
    peer->port_ = port;
    std::string error;
    EXPECT_TRUE(StartConnect("127.0.0.1", port, peer->socket_, error)) << error;
    ConnectState state = ConnectState::Pending;
    // The no-op update only waits; the lambda stores each progress result so that the check below
    // sees the final state and not Pending.
    EXPECT_TRUE(RunUntil([] {}, [&] { return (state = ConnectProgress(peer->socket_, error)) != ConnectState::Pending; }));
    EXPECT_EQ(state, ConnectState::Connected) << error;
    return peer;
}

std::unique_ptr<RawPeer> RawPeer::ListenForOneHost()
{
    auto peer = std::make_unique<RawPeer>();
    std::string error;
    // Port 0 asks for a free port, and ListenOn stores the one it got in port_.
    EXPECT_TRUE(ListenOn("127.0.0.1", 0, peer->listener_, peer->port_, error)) << error;
    return peer;
}

void RawPeer::Send(const std::vector<uint8_t> &bytes)
{
    size_t sent = 0;
    std::string error;
    // Loopback takes a test's few messages at once; a full buffer is waited out.
    while (sent < bytes.size()) {
        size_t count = 0;
        const Transfer transfer = SendSome(socket_, bytes.data() + sent, bytes.size() - sent, count, error);
        // A would-block result is retried at once; any other result that moves nothing abandons
        // the remaining bytes without a report.
        if (transfer == Transfer::Moved)
            sent += count;
        else if (transfer != Transfer::WouldBlock)
            return;
    }
}

void RawPeer::ShrinkReceiveBuffer()
{
    const int bytes = 4096;
    // This needs a socket: for a listening peer, call it only after Poll has accepted the host.
    // The setsockopt result is ignored.
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void RawPeer::Poll()
{
    // The single host is accepted on the first poll that finds it waiting; once socket_ is set,
    // this step is skipped.
    if (socket_ == kNoSocket && listener_ != kNoSocket) {
        std::string peer;
        socket_ = AcceptPeer(listener_, peer);
    }
    // Once the link is seen closed, nothing more is read.
    if (socket_ == kNoSocket || closed_)
        return;
    uint8_t buffer[4096];
    size_t count = 0;
    std::string error;
    // Reads until the socket would block, so a single poll drains everything that has arrived.
    for (;;) {
        const Transfer transfer = ReceiveSome(socket_, buffer, sizeof buffer, count, error);
        if (transfer == Transfer::Moved) {
            received_.insert(received_.end(), buffer, buffer + count);
            continue;
        }
        // Any result other than data or would-block, whether the peer closed or an error, marks
        // the link closed for good.
        closed_ = transfer != Transfer::WouldBlock;
        return;
    }
}

std::vector<LinkMessage> RawPeer::Messages(LinkRole as) const
{
    std::vector<LinkMessage> messages;
    // Decodes from the first received byte on every call, so earlier messages come back again.
    std::span<const uint8_t> rest(received_);
    std::span<const uint8_t> body;
    size_t used = 0;
    std::string error;
    // Stops at the first frame that is not whole, so a partial message at the end is left for a
    // later call.
    while (ReadFrame(rest, body, used, error) == FrameRead::Whole) {
        LinkMessage message;
        EXPECT_TRUE(DecodeMessage(body, as, message, error)) << error;
        messages.push_back(message);
        rest = rest.subspan(used);
    }
    return messages;
}

std::vector<std::string> LinesOf(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // Splits on line ends; a trailing line end adds no empty line, and empty text gives no lines.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}
