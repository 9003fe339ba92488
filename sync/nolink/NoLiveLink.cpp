// Where the build has no sockets (the web), edit mode runs without an
// editor: there is no link to start.
#include "sync/LiveLink.h"

std::unique_ptr<LiveLink> StartLiveLink(const LinkSettings &, SyncSession &)
{
    return nullptr;
}
