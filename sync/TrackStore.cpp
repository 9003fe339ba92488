/*
 * Owns its tracks through unique_ptr in tracks_, where a track's index is its id. byName_ holds
 * the same ids sorted by name, so Find can binary-search. FindOrAdd appends a track and inserts
 * its id at the sorted place in byName_, keeping both lists in step. Nothing here removes a track,
 * so ids stay valid.
 */
#include "sync/TrackStore.h"

#include <algorithm>

uint32_t TrackStore::Find(std::string_view name) const
{
    auto at = std::lower_bound(byName_.begin(), byName_.end(), name,
                               [this](uint32_t id, std::string_view wanted) { return tracks_[id]->Name() < wanted; });
    return at != byName_.end() && tracks_[*at]->Name() == name ? *at : kNoTrack;
}

uint32_t TrackStore::FindOrAdd(std::string_view name, const TimeBase &timeBase)
{
    const uint32_t found = Find(name);
    if (found != kNoTrack || !IsTrackName(name))
        return found;
    const auto id = uint32_t(tracks_.size());
    tracks_.push_back(std::make_unique<Track>(std::string(name)));
    // A new track is placed at once, so it can be evaluated before the next PlaceAll.
    tracks_.back()->Place(timeBase);
    auto at = std::lower_bound(byName_.begin(), byName_.end(), name,
                               [this](uint32_t other, std::string_view wanted) { return tracks_[other]->Name() < wanted; });
    byName_.insert(at, id);
    return id;
}

void TrackStore::PlaceAll(const TimeBase &timeBase)
{
    for (auto &track : tracks_)
        track->Place(timeBase);
}

size_t TrackStore::UnreachableCount() const
{
    size_t count = 0;
    for (const auto &track : tracks_)
        count += track->UnreachableCount();
    return count;
}
