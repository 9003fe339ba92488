// What a VeltraSyncHost handle of VeltraSync.h points to: the host's
// session. Tests and the live link's tests reach the session through it.
#pragma once

#include "sync/Session.h"

#include <memory>

struct VeltraSyncHost {
    std::unique_ptr<SyncSession> session;
};
