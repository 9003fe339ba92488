/*
 * Accepts hosts on a listening socket, greets each with the editor's hello, then reads, checks and
 * records what each host sends into its LinkedHost, reporting to the editor through
 * EditorLinkEvents. Update works in a fixed order: AcceptHosts, then Exchange for each host, then
 * removal of every host marked closing. Exchange drains each whole message through Handle, which
 * dispatches by message type; any check that fails goes through Refuse and Close, which only mark
 * the host, so the list is not changed while it is being walked. Requests by track name go through
 * ToHostsWith, which looks up each host's own id; each request is appended to that host's output
 * buffer and leaves on the next Flush.
 */
#include "sync/link/EditorLink.h"

#include "sync/link/MessageWriter.h"

#include <algorithm>
#include <cstdio>

namespace {

// Comparator for lower_bound over keys kept sorted by position: it is true while the key lies
// before the position, so lower_bound stops at the first key at or after it.
bool KeyBefore(const SyncKey &key, const RowPosition &position)
{
    return key.position < position;
}

// %g gives at most six significant digits and drops trailing zeros, so 12.5 prints as "12.5" and
// 12.0 as "12".
std::string RowText(double playedRow)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", playedRow);
    return text;
}

} // namespace

// ---------------------------------------------------------------- LinkedHost

LinkedHost::LinkedHost(uint32_t id, std::string peer, SocketHandle socket)
    : id_(id), peer_(std::move(peer)), greetBy_(std::chrono::steady_clock::now() + kGreetingTime)
{
    // The buffers start empty.
    connection_.Attach(socket);
}

uint32_t LinkedHost::FindTrack(std::string_view name) const
{
    // byName_ is ordered with std::less<>, so find takes the string_view directly without building
    // a std::string.
    const auto found = byName_.find(name);
    return found == byName_.end() ? kNoTrack : found->second;
}

void LinkedHost::SetMirroredKey(HostTrack &track, const SyncKey &key)
{
    // The binary search needs track.keys sorted by position. A key at a position already held
    // replaces the old one, so keyCount_ counts distinct positions. With keys at rows 2 and 5,
    // setting row 5 replaces that key and the count stays 2; setting row 3 inserts between them
    // and the count becomes 3.
    const auto at = std::lower_bound(track.keys.begin(), track.keys.end(), key.position, KeyBefore);
    if (at != track.keys.end() && at->position == key.position) {
        *at = key;
        return;
    }
    track.keys.insert(at, key);
    ++keyCount_;
}

bool LinkedHost::SetKey(uint32_t track, const SyncKey &key)
{
    if (!Sendable(track))
        return false;
    // The request is queued first. The mirror is updated only when the host sends keys; without
    // kLinkSendsKeys, AddKeys refuses keys, so a track's keys stay empty.
    AppendSetKey(connection_.Out(), track, key);
    if ((agreed_ & kLinkSendsKeys) != 0)
        SetMirroredKey(tracks_[track], key);
    return true;
}

bool LinkedHost::DeleteKey(uint32_t track, const RowPosition &position)
{
    if (!Sendable(track))
        return false;
    AppendDeleteKey(connection_.Out(), track, position);
    // The request is sent either way; the mirrored key is erased only when one sits at exactly
    // that position.
    std::vector<SyncKey> &keys = tracks_[track].keys;
    const auto at = std::lower_bound(keys.begin(), keys.end(), position, KeyBefore);
    if (at != keys.end() && at->position == position) {
        keys.erase(at);
        --keyCount_;
    }
    return true;
}

bool LinkedHost::ForgetTrack(uint32_t track)
{
    if (!Sendable(track))
        return false;
    AppendForgetTrack(connection_.Out(), track);
    // keyCount_ drops by this track's keys before they are cleared, so it stays the sum over all
    // tracks. The track's name stays in tracks_ and byName_.
    keyCount_ -= tracks_[track].keys.size();
    tracks_[track].keys.clear();
    return true;
}

// Seek, SetPaused and Save need only the greeting, not a track; the return value says whether the
// request was queued.
bool LinkedHost::Seek(uint32_t playedRow)
{
    if (greeted_)
        AppendSeek(connection_.Out(), playedRow);
    return greeted_;
}

bool LinkedHost::SetPaused(bool paused)
{
    if (greeted_)
        AppendPause(connection_.Out(), paused);
    return greeted_;
}

bool LinkedHost::Save()
{
    if (greeted_)
        AppendSave(connection_.Out());
    return greeted_;
}

// ---------------------------------------------------------------- EditorLink

std::unique_ptr<EditorLink> EditorLink::Listen(const EditorLinkSettings &settings, std::string &error)
{
    SocketHandle listener = kNoSocket;
    uint16_t port = 0;
    // When settings.port is 0, ListenOn reports the port it actually bound.
    if (!ListenOn(settings.address, settings.port, listener, port, error))
        return nullptr;
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<EditorLink>(new EditorLink(settings, listener, port));
}

EditorLink::EditorLink(const EditorLinkSettings &settings, SocketHandle listener, uint16_t port)
    : settings_(settings), listener_(listener), port_(port)
{
    // AcceptHosts never lets hosts_ grow past kMostHosts, so after this reserve the vector does
    // not reallocate.
    hosts_.reserve(kMostHosts);
}

EditorLink::~EditorLink()
{
    CloseSocket(listener_);
}

size_t EditorLink::GreetedCount() const
{
    // hosts_ also holds hosts that have not sent a hello yet; only greeted ones are counted.
    return size_t(std::count_if(hosts_.begin(), hosts_.end(), [](const auto &host) { return host->Greeted(); }));
}

void EditorLink::Update(EditorLinkEvents &events)
{
    // New hosts are accepted first so they are exchanged in this same Update. The erase waits
    // until after the loop because Close only sets closing_. A closed host is removed before
    // Update returns, after its Left event.
    AcceptHosts();
    for (const std::unique_ptr<LinkedHost> &host : hosts_)
        Exchange(*host, events);
    std::erase_if(hosts_, [](const auto &host) { return host->closing_; });
}

void EditorLink::AcceptHosts()
{
    std::string peer;
    SocketHandle socket;
    // Takes every waiting peer until AcceptPeer returns kNoSocket. A peer beyond kMostHosts is
    // closed at once and never enters the list, so it raises no events.
    while ((socket = AcceptPeer(listener_, peer)) != kNoSocket) {
        if (hosts_.size() >= kMostHosts) {
            Tell("sync link: a host at " + peer + " is turned away: " + std::to_string(kMostHosts) +
                 " hosts are linked already");
            CloseSocket(socket);
            continue;
        }
        hosts_.push_back(std::make_unique<LinkedHost>(nextId_++, peer, socket));
        // Sent at once, so that a host turned away for its version has read
        // the editor's version first.
        Connection &connection = hosts_.back()->connection_;
        AppendHello(connection.Out(), {kLinkVersion, LinkRole::Editor, kLinkCapabilities, settings_.music});
        // The result is not checked here; the same Update goes on to Exchange with this host.
        connection.Flush(receiveError_);
    }
}

void EditorLink::Exchange(LinkedHost &host, EditorLinkEvents &events)
{
    Connection &connection = host.connection_;
    // Messages are drained before the receipt is looked at, so messages that arrived before the
    // peer closed are still applied.
    const Connection::Receipt receipt = connection.Receive(receiveError_);
    Connection::Next next;
    // The loop ends on None or Bad, or returns at once when Handle has closed the host, so the
    // closed connection is not touched again.
    while ((next = connection.NextMessage(LinkRole::Editor, message_, messageError_)) == Connection::Next::Message)
        if (!Handle(host, message_, events))
            return;
    // Exactly one reason closes a host, checked in this order: bad message, closed connection,
    // missed hello deadline, too much unsent output, failed flush. Flush runs only when none of
    // the earlier checks fired.
    if (next == Connection::Next::Bad)
        Refuse(host, messageError_, events);
    else if (receipt == Connection::Receipt::Closed)
        Close(host, host.greeted_ ? "went away" : "closed the connection before its hello", events);
    else if (!host.greeted_ && std::chrono::steady_clock::now() > host.greetBy_)
        Close(host, "sent no hello within " + std::to_string(kGreetingTime.count()) + " s; its link is closed", events);
    else if (connection.Queued() > kMostQueuedBytes)
        Close(host, "has not read " + std::to_string(connection.Queued()) + " bytes; its link is closed", events);
    else if (!connection.Flush(receiveError_))
        Close(host, "lost its link (" + receiveError_ + ")", events);
}

bool EditorLink::Handle(LinkedHost &host, const LinkMessage &message, EditorLinkEvents &events)
{
    // Before the greeting only a hello is taken; after it, a second hello is refused. Any message
    // not matched below is read as a SavedMessage.
    const auto *hello = std::get_if<HelloMessage>(&message);
    if (!host.greeted_) {
        if (hello != nullptr)
            return Greet(host, *hello, events);
        Refuse(host, std::string(MessageName(TypeOf(message))) + " before the hello", events);
        return false;
    }
    if (hello != nullptr) {
        Refuse(host, "a second hello", events);
        return false;
    }
    if (const auto *track = std::get_if<TrackMessage>(&message))
        return AddTrack(host, *track, events);
    if (const auto *keys = std::get_if<KeysMessage>(&message))
        return AddKeys(host, *keys, events);
    if (const auto *position = std::get_if<PositionMessage>(&message))
        return TakePosition(host, *position, events);
    if (const auto *announced = std::get_if<AnnouncedMessage>(&message))
        return TakeAnnounced(host, *announced, events);
    const auto &saved = std::get<SavedMessage>(message);
    events.Saved(host, saved.ok, saved.message);
    return true;
}

bool EditorLink::Greet(LinkedHost &host, const HelloMessage &hello, EditorLinkEvents &events)
{
    // The version must match exactly. Because greeted_ is still false, Close fires no Left event
    // for this host.
    if (hello.version != kLinkVersion) {
        Close(host,
              "speaks protocol version " + std::to_string(hello.version) + ", this editor version " +
                  std::to_string(kLinkVersion) + ": turned away (update the older of the two)",
              events);
        return false;
    }
    host.greeted_ = true;
    // agreed_ keeps only the capability bits both ends have; a host with 0b011 and an editor with
    // 0b110 agree on 0b010.
    host.agreed_ = hello.capabilities & kLinkCapabilities;
    host.music_ = hello.music;
    Tell("sync link: the host at " + host.peer_ + " linked");
    events.Joined(host);
    return true;
}

bool EditorLink::AddTrack(LinkedHost &host, const TrackMessage &track, EditorLinkEvents &events)
{
    const size_t next = host.tracks_.size();
    // Announcing the same id with the same name again only updates asked, which is how a host says
    // it now asks for a track it first announced as only its file's. announced_ is left as it was.
    if (track.track < next && host.tracks_[track.track].name == track.name) {
        host.tracks_[track.track].asked = track.asked;
        events.TrackAnnounced(host, track.track);
        return true;
    }
    std::string why;
    // Ids must arrive in order 0, 1, 2 and so on. With three tracks held, id 3 is accepted; id 5
    // gets "no track 5: the next is 3"; id 1 under a different name is refused.
    if (track.track < next)
        why = "track " + std::to_string(track.track) + " is named " + host.tracks_[track.track].name + " already";
    else if (track.track != next)
        why = "no track " + std::to_string(track.track) + ": the next is " + std::to_string(next);
    else if (next == kMostHostTracks)
        why = "more than " + std::to_string(kMostHostTracks) + " tracks";
    else if (host.FindTrack(track.name) != kNoTrack)
        why = "the name of track " + std::to_string(host.FindTrack(track.name)) + " again";
    if (!why.empty()) {
        Refuse(host, "track: " + why, events);
        return false;
    }
    // A new track clears announced_ until the host sends Announced again.
    host.tracks_.push_back({std::string(track.name), track.asked, {}});
    host.announced_ = false;
    host.byName_.emplace(track.name, track.track);
    events.TrackAnnounced(host, track.track);
    return true;
}

bool EditorLink::AddKeys(LinkedHost &host, const KeysMessage &keys, EditorLinkEvents &events)
{
    std::string why;
    // The limit is checked against keyCount_ plus the whole message, even though keys that replace
    // existing positions add nothing. Two below the limit, a message of three keys is refused even
    // if one of them replaces a key.
    if ((host.agreed_ & kLinkSendsKeys) == 0)
        why = "keys the editor did not ask for";
    else if (keys.track >= host.tracks_.size())
        why = "no track " + std::to_string(keys.track) + ", the host named " + std::to_string(host.tracks_.size());
    else if (host.keyCount_ + keys.Count() > kMostHostKeys)
        why = "more than " + std::to_string(kMostHostKeys) + " keys in all";
    if (!why.empty()) {
        Refuse(host, "keys: " + why, events);
        return false;
    }
    HostTrack &track = host.tracks_[keys.track];
    for (size_t i = 0; i < keys.Count(); ++i)
        host.SetMirroredKey(track, keys.KeyAt(i));
    events.KeysAnnounced(host, keys.track);
    return true;
}

bool EditorLink::TakeAnnounced(LinkedHost &host, const AnnouncedMessage &announced, EditorLinkEvents &events)
{
    // The count must equal the number of tracks received so far.
    if (announced.trackCount != host.tracks_.size()) {
        Refuse(host,
               "announced: " + std::to_string(announced.trackCount) + " tracks, the host named " +
                   std::to_string(host.tracks_.size()),
               events);
        return false;
    }
    host.announced_ = true;
    events.Announced(host);
    return true;
}

bool EditorLink::TakePosition(LinkedHost &host, const PositionMessage &position, EditorLinkEvents &events)
{
    std::string why;
    // A row equal to rowCount passes: with 256 played rows, 256.0 is accepted and 256.5 is
    // refused.
    if ((host.agreed_ & kLinkSendsPosition) == 0)
        why = "a position the editor did not ask for";
    else if (position.playedRow > double(host.music_.rowCount))
        why = "played row " + RowText(position.playedRow) + " is past its " + std::to_string(host.music_.rowCount) +
              " played rows";
    if (!why.empty()) {
        Refuse(host, "position: " + why, events);
        return false;
    }
    host.playedRow_ = position.playedRow;
    host.paused_ = position.paused;
    events.PositionReported(host);
    return true;
}

void EditorLink::Refuse(LinkedHost &host, const std::string &why, EditorLinkEvents &events)
{
    Close(host, "sent a bad message (" + why + "); its link is closed", events);
}

void EditorLink::Close(LinkedHost &host, const std::string &why, EditorLinkEvents &events)
{
    // Left fires only for greeted hosts, matching Joined, which fires only on greeting. The socket
    // is closed at once, but the host stays in hosts_ until Update's erase.
    Tell("sync link: the host at " + host.peer_ + " " + why);
    if (host.greeted_)
        events.Left(host, why);
    host.connection_.Close();
    host.closing_ = true;
}

void EditorLink::Tell(const std::string &line) const
{
    // Every line is printed unless quiet; repeated lines are not suppressed.
    if (!settings_.quiet)
        std::fprintf(stderr, "%s\n", line.c_str());
}

template <typename Request>
size_t EditorLink::ToHostsWith(std::string_view track, Request request)
{
    // Ids differ from host to host, so each host is searched by name. Only hosts whose request
    // returned true are counted, that is, greeted hosts that have the track.
    size_t reached = 0;
    for (const std::unique_ptr<LinkedHost> &host : hosts_) {
        const uint32_t id = host->FindTrack(track);
        if (id != kNoTrack && request(*host, id))
            ++reached;
    }
    return reached;
}

size_t EditorLink::SetKey(std::string_view track, const SyncKey &key)
{
    return ToHostsWith(track, [&](LinkedHost &host, uint32_t id) { return host.SetKey(id, key); });
}

size_t EditorLink::DeleteKey(std::string_view track, const RowPosition &position)
{
    return ToHostsWith(track, [&](LinkedHost &host, uint32_t id) { return host.DeleteKey(id, position); });
}

size_t EditorLink::ForgetTrack(std::string_view track)
{
    return ToHostsWith(track, [&](LinkedHost &host, uint32_t id) { return host.ForgetTrack(id); });
}

// Goes to every host in the list; LinkedHost::Seek drops it for one not yet greeted.
void EditorLink::Seek(uint32_t playedRow)
{
    for (const std::unique_ptr<LinkedHost> &host : hosts_)
        host->Seek(playedRow);
}

void EditorLink::SetPaused(bool paused)
{
    for (const std::unique_ptr<LinkedHost> &host : hosts_)
        host->SetPaused(paused);
}
