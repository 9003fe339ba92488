// Shared by the live link's tests: host sessions in edit mode on a beat grid,
// the editor's end listening on a free loopback port, a peer that sends raw
// bytes (a fake host or a fake editor), messages built byte by byte, and a
// loop that runs every end's update until something holds.
#pragma once

#include "support/TempDir.h"
#include "sync/Session.h"
#include "sync/link/EditorLink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A host in edit mode on the tests' grid (120 beats a minute, 4 rows a beat),
// its sync file path (a new file unless one is there), linked to the editor
// on port.
std::unique_ptr<SyncSession> OpenHost(const std::string &path, uint16_t port);

// A sync file on the tests' grid holding one track with these keys.
void WriteGridFile(const std::string &path, const std::string &track, const std::vector<SyncKey> &keys);

// The editor's end on a free loopback port.
std::unique_ptr<EditorLink> ListenForHosts();

// Calls update until done holds, at most for a minute; false when it never
// did.
bool RunUntil(const std::function<void()> &update, const std::function<bool()> &done);

// What the editor's end told, one line each ("joined 1", "track 1 0
// camera:fov asked", "track 1 1 old unasked", "keys 1 0", "announced 1",
// "position 1 12.5 playing", "saved 1 ok demo.sync", "left 1 went away").
class EventLog : public EditorLinkEvents {
public:
    void Joined(LinkedHost &host) override;
    void Left(LinkedHost &host, std::string_view why) override;
    void TrackAnnounced(LinkedHost &host, uint32_t track) override;
    void KeysAnnounced(LinkedHost &host, uint32_t track) override;
    void Announced(LinkedHost &host) override;
    void PositionReported(LinkedHost &host) override;
    void Saved(LinkedHost &host, bool ok, std::string_view message) override;

    bool Has(const std::string &line) const;
    std::vector<std::string> lines;
};

// The bytes of one message: a type and its fields, little-endian, with the
// length in front (or a length of one's choosing).
class RawMessage {
public:
    explicit RawMessage(uint8_t type) { bytes_.push_back(type); }
    RawMessage &U8(uint8_t value);
    RawMessage &U16(uint16_t value);
    RawMessage &U32(uint32_t value);
    RawMessage &F32(float value);
    RawMessage &F64(double value);
    RawMessage &Text(const std::string &text);
    RawMessage &Key(const RowPosition &position, float value, uint8_t type, float tension = 0.0f,
                    float continuity = 0.0f, float bias = 0.0f);
    std::vector<uint8_t> Framed() const;
    std::vector<uint8_t> FramedAs(uint32_t length) const;

private:
    std::vector<uint8_t> bytes_;
};

// A hello's bytes, framed, with any version and role.
std::vector<uint8_t> RawHello(uint16_t version, LinkRole role, uint32_t rowCount = 0);

// One end of a connection driven by the test: it connects to an editor (a
// fake host) or accepts one host (a fake editor), sends bytes as given and
// keeps what arrives.
class RawPeer {
public:
    ~RawPeer();
    // Connected to port, or listening on a free port for one host.
    static std::unique_ptr<RawPeer> ConnectTo(uint16_t port);
    static std::unique_ptr<RawPeer> ListenForOneHost();
    uint16_t Port() const { return port_; }

    // Once ListenForOneHost's host connected.
    bool Connected() const { return socket_ != kNoSocket; }
    void Send(const std::vector<uint8_t> &bytes);
    // Keeps the system's receive buffer small, so that a peer that does not
    // read fills it soon.
    void ShrinkReceiveBuffer();
    // Accepts, reads what arrived and notes a close; call between updates.
    void Poll();
    bool Closed() const { return closed_; }
    const std::vector<uint8_t> &Received() const { return received_; }
    // The messages received so far, decoded as an editor or a host would.
    std::vector<LinkMessage> Messages(LinkRole as) const;

private:
    SocketHandle listener_ = kNoSocket;
    SocketHandle socket_ = kNoSocket;
    uint16_t port_ = 0;
    bool closed_ = false;
    std::vector<uint8_t> received_;
};

// The lines written to standard error while a test ran, taken apart.
std::vector<std::string> LinesOf(const std::string &text);
