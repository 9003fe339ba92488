// GNU Rocket's tracks moved onto a sync document's played rows. Rocket keys
// sit on rows of one fixed grid; a Rocket row is at offset + row * 60 /
// (beatsPerMinute * rowsPerBeat) seconds of the music, and its key goes to
// the played row that starts nearest that time. Rocket's interpolations map
// onto the key types of the same names (step, linear, smooth, ramp).
#pragma once

#include "sync/Document.h"
#include "tools/sync-tool/RocketReader.h"

#include <string>
#include <vector>

struct RocketGrid {
    double beatsPerMinute = 0.0;
    double rowsPerBeat = 0.0;
    double offsetSeconds = 0.0;
};

// Puts the tracks into the document: a track of a name the document has
// already loses its keys first. Warnings (one a line) name the keys left
// out: past the music's end, or on a played row another key of the track
// took already (the later Rocket row is kept). False with the reason when a
// track's name is not one a sync file keeps.
bool ImportRocketTracks(const std::vector<RocketTrack> &tracks, const RocketGrid &grid, SyncDocument &document,
                        std::vector<std::string> &warnings, std::string &error);
