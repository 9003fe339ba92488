/*
 * Moves Rocket tracks into a sync document by converting each key's Rocket row to seconds and then
 * to the played row that starts nearest that time. ImportRocketTracks finds or adds a document
 * track for each Rocket track name and stops at the first name the track list refuses. Tracks
 * handled before that refusal are already changed in the document. ImportTrack clears the track,
 * sets at most one key per played row, and places the track against the document's time base once
 * its keys are in. Warnings from every track collect in the caller's one vector.
 */
#include "tools/sync-tool/RocketImport.h"

#include <cmath>
#include <map>

namespace {

// Rocket numbers 1 to 3 give Linear, Smooth and Ramp; 0 and any other number give Step.
KeyType TypeOf(uint32_t interpolation)
{
    switch (interpolation) {
    case 1:
        return KeyType::Linear;
    case 2:
        return KeyType::Smooth;
    case 3:
        return KeyType::Ramp;
    default:
        return KeyType::Step;
    }
}

// The played row whose start is nearest the time, or kUnreachable at or
// past the music's end.
int32_t NearestPlayedRow(const TimeBase &timeBase, double seconds)
{
    const double playedRow = timeBase.PlayedRowAt(seconds);
    const int32_t count = timeBase.RowCount();
    if (playedRow >= count)
        return kUnreachable;
    // Rounds half up: played row 4.5 gives 5 and 4.49 gives 4. The clamp covers a value just under
    // count that rounds up to it, e.g. count 100 and 99.6 round to 100, which becomes 99.
    const auto nearest = int32_t(std::floor(playedRow + 0.5));
    return nearest < count ? nearest : count - 1;
}

void ImportTrack(const RocketTrack &rocket, const RocketGrid &grid, SyncDocument &document, Track &track,
                 std::vector<std::string> &warnings)
{
    const TimeBase &timeBase = document.timeBase;
    // Seconds per Rocket row. At 120 beats a minute and 4 rows a beat this is 60 / 480 = 0.125 s,
    // so with offset 0, Rocket row 8 falls at 1 s.
    const double rowSeconds = 60.0 / (grid.beatsPerMinute * grid.rowsPerBeat);
    std::map<int32_t, uint32_t> rocketRowOf; // played row -> the Rocket row keyed there
    // Clearing first means a track of a name the document already has is replaced, not merged.
    track.ClearKeys();
    for (const RocketKey &key : rocket.keys) {
        const double seconds = grid.offsetSeconds + key.row * rowSeconds;
        const int32_t playedRow = NearestPlayedRow(timeBase, seconds);
        const std::string where = rocket.name + " row " + std::to_string(key.row);
        if (playedRow == kUnreachable) {
            warnings.push_back(where + " (" + std::to_string(seconds) + " s) is past the music's end: left out");
            continue;
        }
        // try_emplace inserts only for a played row not yet taken; on a collision `taken` points
        // at the Rocket row already there.
        const auto [taken, fresh] = rocketRowOf.try_emplace(playedRow, key.row);
        if (!fresh) {
            warnings.push_back(where + " falls on " + timeBase.Label(timeBase.PositionOf(playedRow)) +
                               " as row " + std::to_string(taken->second) + " does: the later row is kept");
            // The larger Rocket row wins whatever the file order is. An earlier row met after a
            // later one is skipped. A later row takes over the map entry, and its key is set at
            // the same position.
            if (key.row < taken->second)
                continue;
            taken->second = key.row;
        }
        track.SetKey({timeBase.PositionOf(playedRow), key.value, TypeOf(key.interpolation)});
    }
    // Placement runs once, after all of the track's keys are set.
    track.Place(timeBase);
}

} // namespace

bool ImportRocketTracks(const std::vector<RocketTrack> &tracks, const RocketGrid &grid, SyncDocument &document,
                        std::vector<std::string> &warnings, std::string &error)
{
    for (const RocketTrack &rocket : tracks) {
        const uint32_t id = document.tracks.FindOrAdd(rocket.name, document.timeBase);
        // FindOrAdd answers kNoTrack for a name it will not keep. The caller then writes nothing,
        // because the document was only changed in memory.
        if (id == kNoTrack) {
            error = "the track name \"" + rocket.name + "\" is not one a sync file keeps (1 to " +
                    std::to_string(kMostTrackNameBytes) + " printable bytes without spaces at its ends)";
            return false;
        }
        ImportTrack(rocket, grid, document, document.tracks.At(id), warnings);
    }
    return true;
}
