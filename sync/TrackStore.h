// The tracks a host holds: found by name, reached by a stable id (the
// handle the host gets and the id the live link names them by).
#pragma once

#include "sync/TimeBase.h"
#include "sync/Track.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

constexpr uint32_t kNoTrack = 0xFFFFFFFF;

class TrackStore {
public:
    // The id of the track of that name, or kNoTrack.
    uint32_t Find(std::string_view name) const;
    // The id of the track of that name, made empty (and placed on the time
    // base) when there is none. kNoTrack for a name IsTrackName refuses.
    uint32_t FindOrAdd(std::string_view name, const TimeBase &timeBase);

    size_t Count() const { return tracks_.size(); }
    // Ids run from 0 to Count() - 1 in the order the tracks were added.
    Track &At(uint32_t id) { return *tracks_[id]; }
    const Track &At(uint32_t id) const { return *tracks_[id]; }
    bool Contains(uint32_t id) const { return id < tracks_.size(); }

    // Ids sorted by track name: the order the file lists tracks in.
    const std::vector<uint32_t> &IdsByName() const { return byName_; }

    // Places every track again, after the time base changed.
    void PlaceAll(const TimeBase &timeBase);
    size_t UnreachableCount() const;

private:
    std::vector<std::unique_ptr<Track>> tracks_;
    // Ids sorted by name, for Find.
    std::vector<uint32_t> byName_;
};
