// The host's end of the live link, the LiveLink an edit-mode session runs:
// connects to the editor, greets it, applies its requests to the session
// (keys, position, pause, forgetting a track, saving), announces the
// session's tracks with their keys and reports the position while it moves.
//
// A link that cannot be made is tried again every half second, and one that
// is lost at once and then every half second; meanwhile the session keeps
// the values it has. An editor of another protocol version is tried again
// every five seconds, and one that does not answer and send its hello within
// kGreetingTime of connecting is left.
// Each failure is one line on standard error (unless the session is quiet),
// said once until a link is made again.
#pragma once

#include "sync/LiveLink.h"
#include "sync/link/Connection.h"

#include <chrono>
#include <cstdint>
#include <string>

class HostLink final : public LiveLink {
public:
    HostLink(const LinkSettings &settings, SyncSession &session);
    void Update() override;

private:
    using Clock = std::chrono::steady_clock;
    enum class Stage { Waiting, Connecting, Greeting, Linked };

    void Connect();
    void CheckConnect();
    void Exchange();
    // False when the message closed the link.
    bool Handle(const LinkMessage &message);
    bool Greet(const HelloMessage &hello);
    bool Apply(const LinkMessage &message);
    bool KnowsTrack(uint32_t track, MessageType type);
    void Announce();
    // Tracks announced as only the file's that the host has asked for since.
    void AnnounceAsked();
    void ReportPosition();
    // Connecting failed for the reason in receiveError_.
    void NotReached();
    // Closes the link over a message the editor should not have sent.
    void Refuse(const std::string &why);
    void StartOver(const std::string &why, Clock::duration wait);
    void Tell(const std::string &line);

    LinkSettings settings_;
    SyncSession &session_;
    std::string editor_; // "the editor at 127.0.0.1:7831", for lines
    Stage stage_ = Stage::Waiting;
    Clock::time_point nextAttempt_;
    Clock::time_point greetBy_; // the connection and the editor's hello are due
    Connection connection_;
    uint32_t agreed_ = 0; // the capabilities both ends have

    // The track being announced, whether its name went out, and the last of
    // its keys sent.
    uint32_t announcing_ = 0;
    bool announcedAll_ = false; // the tracks so far, told by an announced message
    bool nameSent_ = false;
    bool keysSent_ = false;
    RowPosition lastKeySent_;
    // Whether each track announced was asked for, as the editor heard it.
    std::vector<bool> askedSent_;

    double rowSent_ = -1.0;
    bool pausedSent_ = false;

    LinkMessage message_;
    std::string receiveError_;
    std::string messageError_;
    std::string lastLine_;
};
