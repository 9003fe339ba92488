// The editor's end of the live link: listens (on the loopback address unless
// told otherwise), takes up to kMostHosts hosts at once, greets each, keeps
// what each says (the tracks it uses with their keys, its position, whether
// it is paused) and sends each the editor's requests. The editor calls
// Update once per frame; nothing blocks.
//
// A host that sends a bad message, sends no hello in kGreetingTime, stops
// reading or speaks another protocol version is closed with one line on standard error (unless quiet); the
// other hosts stay linked. Requests are queued at once and sent by the next
// Update.
#pragma once

#include "sync/LiveLink.h"
#include "sync/TrackStore.h"
#include "sync/link/Connection.h"
#include "sync/link/Protocol.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Hosts linked at once; more are turned away.
constexpr size_t kMostHosts = 16;

struct EditorLinkSettings {
    std::string address = "127.0.0.1"; // another address only when the user asks for it
    uint16_t port = kDefaultEditorPort; // 0: any free port (Port() says which)
    MusicSummary music;                 // what the editor has open, told to each host
    bool quiet = false;                 // no lines on standard error
};

// A track as a host announced it: its name, whether the host asked for it
// (the demo uses it) or only its file holds it, and, when the host sends keys,
// the keys it holds, kept up to date with the requests sent to it since.
struct HostTrack {
    std::string name;
    bool asked = false;
    std::vector<SyncKey> keys; // by position
};

class LinkedHost {
public:
    LinkedHost(uint32_t id, std::string peer, SocketHandle socket);

    // Counts from 1 in the order hosts connect; never reused while the link lives.
    uint32_t Id() const { return id_; }
    // "127.0.0.1:50312"
    const std::string &Peer() const { return peer_; }
    // After the host's hello: only then does the host count and take requests.
    bool Greeted() const { return greeted_; }
    const MusicSummary &Music() const { return music_; }
    // The capabilities both ends have (kLinkSends...).
    uint32_t Capabilities() const { return agreed_; }

    // The host's tracks by id, as announced so far.
    const std::vector<HostTrack> &Tracks() const { return tracks_; }
    // True once the host has announced every track it uses with its keys,
    // until it names another.
    bool Announced() const { return announced_; }
    // The id of the track of that name, or kNoTrack.
    uint32_t FindTrack(std::string_view name) const;
    // Its position reported last, in played rows, and whether it is paused.
    double PlayedRow() const { return playedRow_; }
    bool Paused() const { return paused_; }

    // Requests. A key must be one the sync file can hold (its position in
    // range for the host's music, a finite value, the spline's shape from -1
    // to 1 on a TCB key); a host closes the link on one that is not. False,
    // with nothing sent, before the greeting or for an unknown track.
    bool SetKey(uint32_t track, const SyncKey &key);
    bool DeleteKey(uint32_t track, const RowPosition &position);
    bool ForgetTrack(uint32_t track);
    bool Seek(uint32_t playedRow);
    bool SetPaused(bool paused);
    // The host writes its sync file and answers (EditorLinkEvents::Saved).
    bool Save();

private:
    friend class EditorLink;

    bool Sendable(uint32_t track) const { return greeted_ && track < tracks_.size(); }
    void SetMirroredKey(HostTrack &track, const SyncKey &key);

    uint32_t id_;
    std::string peer_;
    Connection connection_;
    bool greeted_ = false;
    std::chrono::steady_clock::time_point greetBy_; // its hello is due
    bool closing_ = false;
    MusicSummary music_;
    uint32_t agreed_ = 0;
    std::vector<HostTrack> tracks_;
    bool announced_ = false;
    std::map<std::string, uint32_t, std::less<>> byName_;
    size_t keyCount_ = 0;
    double playedRow_ = 0.0;
    bool paused_ = false;
};

// What Update tells the editor about its hosts. Each call comes once the
// host's record holds what it says.
class EditorLinkEvents {
public:
    virtual ~EditorLinkEvents() = default;
    virtual void Joined(LinkedHost &) {}
    // A host that joined is about to leave the list; why is the line's reason.
    virtual void Left(LinkedHost &, std::string_view /*why*/) {}
    // A track is new, or the host has asked for one it announced as only its
    // file's.
    virtual void TrackAnnounced(LinkedHost &, uint32_t /*track*/) {}
    virtual void KeysAnnounced(LinkedHost &, uint32_t /*track*/) {}
    // The host has announced every track it uses so far, with their keys.
    virtual void Announced(LinkedHost &) {}
    virtual void PositionReported(LinkedHost &) {}
    // The answer to Save: ok and the file written, or why nothing was.
    virtual void Saved(LinkedHost &, bool /*ok*/, std::string_view /*message*/) {}
};

class EditorLink {
public:
    // Listens as the settings say; null with the reason in error.
    static std::unique_ptr<EditorLink> Listen(const EditorLinkSettings &settings, std::string &error);
    ~EditorLink();
    EditorLink(const EditorLink &) = delete;
    EditorLink &operator=(const EditorLink &) = delete;

    uint16_t Port() const { return port_; }

    // Takes new hosts, reads and applies what each sent, sends what is queued.
    void Update(EditorLinkEvents &events);

    // Every host, greeted or not yet, in the order they connected.
    const std::vector<std::unique_ptr<LinkedHost>> &Hosts() const { return hosts_; }
    size_t GreetedCount() const;

    // The request to every greeted host that has the track of that name (by
    // its own id there); the number of hosts it went to.
    size_t SetKey(std::string_view track, const SyncKey &key);
    size_t DeleteKey(std::string_view track, const RowPosition &position);
    size_t ForgetTrack(std::string_view track);
    // To every greeted host.
    void Seek(uint32_t playedRow);
    void SetPaused(bool paused);

private:
    EditorLink(const EditorLinkSettings &settings, SocketHandle listener, uint16_t port);

    void AcceptHosts();
    void Exchange(LinkedHost &host, EditorLinkEvents &events);
    // False when the message closed the host's link.
    bool Handle(LinkedHost &host, const LinkMessage &message, EditorLinkEvents &events);
    bool Greet(LinkedHost &host, const HelloMessage &hello, EditorLinkEvents &events);
    bool AddTrack(LinkedHost &host, const TrackMessage &track, EditorLinkEvents &events);
    bool AddKeys(LinkedHost &host, const KeysMessage &keys, EditorLinkEvents &events);
    bool TakeAnnounced(LinkedHost &host, const AnnouncedMessage &announced, EditorLinkEvents &events);
    bool TakePosition(LinkedHost &host, const PositionMessage &position, EditorLinkEvents &events);
    // Closes the host's link over a message it should not have sent.
    void Refuse(LinkedHost &host, const std::string &why, EditorLinkEvents &events);
    void Close(LinkedHost &host, const std::string &why, EditorLinkEvents &events);
    void Tell(const std::string &line) const;
    template <typename Request>
    size_t ToHostsWith(std::string_view track, Request request);

    EditorLinkSettings settings_;
    SocketHandle listener_;
    uint16_t port_;
    uint32_t nextId_ = 1;
    std::vector<std::unique_ptr<LinkedHost>> hosts_;
    LinkMessage message_;
    std::string receiveError_;
    std::string messageError_;
};
