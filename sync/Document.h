// Everything a sync file holds: the music it was made for, its time base and
// its tracks.
#pragma once

#include "sync/TimeBase.h"
#include "sync/TrackStore.h"

#include <cstdint>
#include <string>

// The music a file was made for. A module is known by its name, its order
// count and its length; a stream by its name alone.
struct MusicIdentity {
    MusicKind kind = MusicKind::Module;
    std::string name;       // as the host loads it; may be empty
    uint32_t orderCount = 0; // module only
    double seconds = 0.0;    // module only: its length, to the first repeat

    bool operator==(const MusicIdentity &) const = default;
};

struct SyncDocument {
    MusicIdentity music;
    TimeBase timeBase;
    TrackStore tracks;
};

// How a file's music differs from the music played: empty when it is the
// same, else one line naming what differs ("made for a.xm, 12 orders, 80.0 s;
// playing b.xm, 10 orders, 64.0 s").
std::string MusicDifference(const MusicIdentity &file, const MusicIdentity &played);
