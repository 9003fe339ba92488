// The seam where edit mode's live link to the editor plugs in. The core never
// opens a socket: an edit-mode session starts the link through
// StartLiveLink and calls its Update once per host frame; the link reads the
// editor's messages and changes the session through its editing calls
// (SetKey, DeleteKey, ForgetTrack, Seek, SetPaused, Save), and reports the
// tracks the host uses (the session's track store, ids from 0) and the
// position (PlayedRow) back.
//
// Natively the link lives in sync/link/; where there are no sockets (the web
// build), or until sync/link/ holds it, sync/nolink/ starts none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SyncSession;

// The editor's port unless the host gives another.
constexpr uint16_t kDefaultEditorPort = 7831;

struct LinkSettings {
    std::string address = "127.0.0.1"; // loopback unless the host says otherwise
    uint16_t port = kDefaultEditorPort;
};

class LiveLink {
public:
    virtual ~LiveLink() = default;
    // Once per host frame: connects (or reconnects) when the editor is there,
    // applies what it sent, sends what changed. Never blocks, never ends the
    // process; a broken connection is closed with one line on standard error
    // and tried again later.
    virtual void Update() = 0;
};

// The link of an edit-mode session, which outlives it; null where the build
// has none.
std::unique_ptr<LiveLink> StartLiveLink(const LinkSettings &settings, SyncSession &session);
