/*
 * Connects the demo out to the editor through a state machine (Waiting, Connecting, Greeting,
 * Linked) that Update advances once per frame without blocking. On any failure StartOver closes
 * the socket and schedules the next attempt. Once connected it sends its hello. After the editor's
 * hello, Apply carries out editor requests on the SyncSession, and each Update queues track
 * announcements, asked-flag changes and position reports before flushing. Announce walks the
 * tracks in id order across frames, with announcing_, nameSent_, keysSent_ and lastKeySent_ as its
 * cursor and the queued bytes as a throttle. StartOver is the only path back to Waiting.
 */
#include "sync/link/HostLink.h"

#include "sync/Session.h"
#include "sync/link/MessageWriter.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::chrono::milliseconds kRetryInterval(500);
// An editor that turned the host away for its version is asked less often.
constexpr std::chrono::seconds kRefusedRetryInterval(5);
// Tracks are announced while fewer bytes than this wait to be sent, so that
// a large file goes out over a few frames instead of filling the buffer.
constexpr size_t kAnnounceBelowBytes = 64 * 1024;

std::string PeerText(const std::string &address, uint16_t port)
{
    const bool ipv6 = address.find(':') != std::string::npos;
    return (ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

std::string PositionText(const RowPosition &position)
{
    return std::to_string(position.order) + ":" + std::to_string(position.row) + " pass " +
           std::to_string(position.pass);
}

// Goes into the hello so the editor can compare music; the row count is narrowed to uint32_t.
MusicSummary SummaryOf(const SyncDocument &document)
{
    return {document.music.kind, document.music.orderCount, uint32_t(document.timeBase.RowCount()),
            document.music.seconds, document.music.name};
}

} // namespace

std::unique_ptr<LiveLink> StartLiveLink(const LinkSettings &settings, SyncSession &session)
{
    return std::make_unique<HostLink>(settings, session);
}

// nextAttempt_ starts at now, so the first Update connects at once.
HostLink::HostLink(const LinkSettings &settings, SyncSession &session)
    : settings_(settings), session_(session), editor_("the editor at " + PeerText(settings.address, settings.port)),
      nextAttempt_(Clock::now())
{
}

void HostLink::Update()
{
    // One step per Update, though Connect can run on into CheckConnect and Exchange within the
    // same call.
    switch (stage_) {
    case Stage::Waiting:
        if (Clock::now() >= nextAttempt_)
            Connect();
        break;
    case Stage::Connecting:
        CheckConnect();
        break;
    case Stage::Greeting:
    case Stage::Linked:
        Exchange();
        break;
    }
}

void HostLink::Connect()
{
    SocketHandle socket = kNoSocket;
    // On failure to start connecting, NotReached retries after kRetryInterval.
    if (!StartConnect(settings_.address, settings_.port, socket, receiveError_)) {
        NotReached();
        return;
    }
    connection_.Attach(socket);
    stage_ = Stage::Connecting;
    // greetBy_ is set only here, so kGreetingTime covers both the connect and the editor's hello,
    // counted from this moment.
    greetBy_ = Clock::now() + kGreetingTime;
    CheckConnect();
}

void HostLink::CheckConnect()
{
    switch (ConnectProgress(connection_.Socket(), receiveError_)) {
    case ConnectState::Pending:
        if (Clock::now() > greetBy_) {
            receiveError_ = "no answer within " + std::to_string(kGreetingTime.count()) + " s";
            NotReached();
        }
        return;
    case ConnectState::Failed:
        NotReached();
        return;
    case ConnectState::Connected:
        break;
    }
    // The hello is queued only after the connect succeeds; Exchange flushes it in the same call
    // and reads anything already arrived.
    AppendHello(connection_.Out(), {kLinkVersion, LinkRole::Host, kLinkCapabilities, SummaryOf(session_.Document())});
    stage_ = Stage::Greeting;
    Exchange();
}

void HostLink::Exchange()
{
    const Connection::Receipt receipt = connection_.Receive(receiveError_);
    Connection::Next next;
    // Messages are drained before the receipt is checked, so a final message that came before a
    // close is still applied.
    while ((next = connection_.NextMessage(LinkRole::Host, message_, messageError_)) == Connection::Next::Message)
        if (!Handle(message_))
            return;
    if (next == Connection::Next::Bad) {
        Refuse(messageError_);
        return;
    }
    // An editor lost after linking is retried with no wait; one lost before its hello is retried
    // after kRetryInterval.
    if (receipt == Connection::Receipt::Closed) {
        // Gone after a link was made: perhaps restarting, so it is asked again at once.
        const bool wasLinked = stage_ == Stage::Linked;
        StartOver(editor_ + (wasLinked ? " went away" : " closed the connection before its hello"),
                  wasLinked ? Clock::duration::zero() : Clock::duration(kRetryInterval));
        return;
    }
    if (stage_ == Stage::Greeting && Clock::now() > greetBy_) {
        StartOver(editor_ + " sent no hello within " + std::to_string(kGreetingTime.count()) + " s; link closed",
                  kRetryInterval);
        return;
    }
    // Announcements run only once linked: first asked flags for tracks already named, then further
    // tracks and keys, then the position.
    if (stage_ == Stage::Linked) {
        AnnounceAsked();
        Announce();
        ReportPosition();
    }
    // The check comes after this frame's messages are appended and before the flush.
    if (connection_.Queued() > kMostQueuedBytes) {
        StartOver(editor_ + " has not read " + std::to_string(connection_.Queued()) + " bytes; link closed",
                  kRetryInterval);
        return;
    }
    if (!connection_.Flush(receiveError_))
        StartOver("the link to " + editor_ + " failed (" + receiveError_ + ")", kRetryInterval);
}

bool HostLink::Handle(const LinkMessage &message)
{
    const auto *hello = std::get_if<HelloMessage>(&message);
    // While greeting only a hello is taken; once linked, a second hello is refused.
    if (stage_ == Stage::Greeting) {
        if (hello != nullptr)
            return Greet(*hello);
        Refuse(std::string(MessageName(TypeOf(message))) + " before the hello");
        return false;
    }
    if (hello != nullptr) {
        Refuse("a second hello");
        return false;
    }
    return Apply(message);
}

bool HostLink::Greet(const HelloMessage &hello)
{
    // An editor on another version is retried only every kRefusedRetryInterval.
    if (hello.version != kLinkVersion) {
        StartOver(editor_ + " speaks protocol version " + std::to_string(hello.version) + ", this demo version " +
                      std::to_string(kLinkVersion) + ": not linked (update the older of the two)",
                  kRefusedRetryInterval);
        return false;
    }
    agreed_ = hello.capabilities & kLinkCapabilities;
    stage_ = Stage::Linked;
    // Every new link announces all tracks again from id 0. rowSent_ of -1 makes a position at row
    // 0 differ from the last sent, so it is reported. lastLine_ is cleared so lines from an
    // earlier link print again.
    announcing_ = 0;
    nameSent_ = keysSent_ = announcedAll_ = false;
    askedSent_.clear();
    rowSent_ = -1.0;
    lastLine_.clear();
    Tell("sync link: linked to " + editor_);
    const uint32_t rows = uint32_t(session_.Document().timeBase.RowCount());
    // The warning appears only when the editor has music open (a nonzero row count) and the kind
    // or the row count differs.
    if (hello.music.rowCount != 0 && (hello.music.kind != session_.Document().music.kind || hello.music.rowCount != rows))
        Tell("sync link: " + editor_ + " has other music open (" + std::to_string(hello.music.rowCount) +
             " played rows, this demo " + std::to_string(rows) + "): positions may not match");
    return true;
}

bool HostLink::KnowsTrack(uint32_t track, MessageType type)
{
    // On an unknown id this has already refused the editor through StartOver, so callers just
    // return false.
    const size_t count = session_.Document().tracks.Count();
    if (track < count)
        return true;
    Refuse(std::string(MessageName(type)) + ": no track " + std::to_string(track) + ", this demo has " +
           std::to_string(count));
    return false;
}

bool HostLink::Apply(const LinkMessage &message)
{
    if (const auto *setKey = std::get_if<SetKeyMessage>(&message)) {
        if (!KnowsTrack(setKey->track, MessageType::SetKey))
            return false;
        // A key the session rejects is taken as one that does not fit the demo's music, and the
        // link is closed.
        if (session_.SetKey(setKey->track, setKey->key))
            return true;
        Refuse("set key: a key at " + PositionText(setKey->key.position) + " does not fit this demo's music");
        return false;
    }
    if (const auto *deleteKey = std::get_if<DeleteKeyMessage>(&message)) {
        if (!KnowsTrack(deleteKey->track, MessageType::DeleteKey))
            return false;
        session_.DeleteKey(deleteKey->track, deleteKey->position);
        return true;
    }
    if (const auto *seek = std::get_if<SeekMessage>(&message)) {
        const int32_t rows = session_.Document().timeBase.RowCount();
        // Compared as int64 before narrowing: with 100 rows, 99 is accepted and 100 is refused,
        // and 3000000000 is refused instead of turning negative as an int32.
        if (int64_t(seek->playedRow) >= rows) {
            Refuse("seek: played row " + std::to_string(seek->playedRow) + " is past this demo's " +
                   std::to_string(rows) + " played rows");
            return false;
        }
        session_.Seek(int32_t(seek->playedRow));
        return true;
    }
    if (const auto *pause = std::get_if<PauseMessage>(&message)) {
        session_.SetPaused(pause->paused);
        return true;
    }
    if (const auto *forget = std::get_if<ForgetTrackMessage>(&message)) {
        if (!KnowsTrack(forget->track, MessageType::ForgetTrack))
            return false;
        session_.ForgetTrack(forget->track);
        return true;
    }
    // What is left is a save; the answer names the file written, or says
    // why it was not.
    const WriteOutcome saved = session_.Save();
    // A failed save is printed here as well; the editor gets an answer either way.
    if (!saved.ok)
        Tell("sync link: " + saved.error);
    AppendSaved(connection_.Out(), saved.ok, saved.ok ? session_.Settings().fileName : saved.error);
    return true;
}

void HostLink::Announce()
{
    const TrackStore &tracks = session_.Document().tracks;
    std::vector<uint8_t> &out = connection_.Out();
    // Runs while tracks remain and fewer than kAnnounceBelowBytes bytes are queued. Each track
    // sends its name once, then its keys in chunks of at most kMostKeysPerMessage; continue stays
    // on the same track until no keys are left. A track holding two and a half chunks of keys goes
    // out as three Keys messages, possibly spread over several frames.
    while (announcing_ < tracks.Count() && connection_.Queued() < kAnnounceBelowBytes) {
        const Track &track = tracks.At(announcing_);
        if (!nameSent_) {
            AppendTrack(out, announcing_, track.Asked(), track.Name());
            // Names go out in id order, so the index into askedSent_ is the track id, and
            // AnnounceAsked sees only tracks already named.
            askedSent_.push_back(track.Asked());
            nameSent_ = true;
            keysSent_ = false;
        }
        // The keys after the last sent, so that keys the editor changes
        // meanwhile neither repeat nor go missing.
        const std::vector<SyncKey> &keys = track.Keys();
        // upper_bound gives the first key strictly after lastKeySent_, which relies on Keys being
        // sorted by position.
        const auto first = keysSent_ ? std::upper_bound(keys.begin(), keys.end(), lastKeySent_,
                                                        [](const RowPosition &position, const SyncKey &key) {
                                                            return position < key.position;
                                                        })
                                     : keys.begin();
        if ((agreed_ & kLinkSendsKeys) != 0 && first != keys.end()) {
            const size_t count = std::min<size_t>(size_t(keys.end() - first), kMostKeysPerMessage);
            AppendKeys(out, announcing_, std::span<const SyncKey>(&*first, count));
            // Remembers the last position sent so the next chunk starts after it.
            lastKeySent_ = first[std::ptrdiff_t(count) - 1].position;
            keysSent_ = true;
            continue;
        }
        ++announcing_;
        nameSent_ = false;
        // announcedAll_ is cleared whenever a track finishes, so tracks added later lead to a
        // fresh Announced with the new count.
        announcedAll_ = false;
    }
    // Announced goes once per complete pass and carries the track count, which the editor checks
    // against the tracks it received.
    if (announcing_ == tracks.Count() && !announcedAll_) {
        AppendAnnounced(out, announcing_);
        announcedAll_ = true;
    }
}

void HostLink::AnnounceAsked()
{
    const TrackStore &tracks = session_.Document().tracks;
    for (uint32_t id = 0; id < askedSent_.size(); ++id)
        if (!askedSent_[id] && tracks.At(id).Asked()) {
            AppendTrack(connection_.Out(), id, true, tracks.At(id).Name());
            askedSent_[id] = true;
        }
}

void HostLink::ReportPosition()
{
    const double row = session_.PlayedRow();
    const bool paused = session_.Paused();
    // A position goes out only when the editor agreed to take one and the row or the pause state
    // changed since the last report.
    if ((agreed_ & kLinkSendsPosition) == 0 || (row == rowSent_ && paused == pausedSent_))
        return;
    AppendPosition(connection_.Out(), row, paused);
    rowSent_ = row;
    pausedSent_ = paused;
}

void HostLink::NotReached()
{
    StartOver("no editor at " + PeerText(settings_.address, settings_.port) + " (" + receiveError_ + ")",
              kRetryInterval);
}

void HostLink::Refuse(const std::string &why)
{
    StartOver(editor_ + " sent a bad message (" + why + "); link closed", kRetryInterval);
}

void HostLink::StartOver(const std::string &why, Clock::duration wait)
{
    connection_.Close();
    stage_ = Stage::Waiting;
    nextAttempt_ = Clock::now() + wait;
    Tell("sync link: " + why + "; the demo plays on and tries again");
}

void HostLink::Tell(const std::string &line)
{
    // A line equal to the one just printed is skipped, so an editor that stays unreachable is
    // reported once rather than on every retry.
    if (line == lastLine_)
        return;
    lastLine_ = line;
    if (!session_.Settings().quiet)
        std::fprintf(stderr, "%s\n", line.c_str());
}
