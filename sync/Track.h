// A named float track: its keys in file order, and the same keys placed on
// the played-row axis for evaluation.
#pragma once

#include "sync/Key.h"
#include "sync/TimeBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A key on the played-row axis, as the evaluator reads it.
struct PlacedKey {
    int32_t playedRow = 0;
    float value = 0.0f;
    KeyType type = KeyType::Step;
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
};

// The longest track name, in bytes.
constexpr size_t kMostTrackNameBytes = 200;

// True for 1 to kMostTrackNameBytes bytes of printable text (no control
// characters) that neither start nor end with a space.
bool IsTrackName(std::string_view name);

class Track {
public:
    explicit Track(std::string name) : name_(std::move(name)) {}

    const std::string &Name() const { return name_; }
    // The text before the name's last colon; empty without one.
    std::string_view Group() const;

    // Keys in file order (by position), at most one per position.
    const std::vector<SyncKey> &Keys() const { return keys_; }
    // Adds the key, replacing one at the same position (a forgotten track is
    // remembered). The track must be placed again before it is evaluated.
    void SetKey(const SyncKey &key);
    // False when no key sits there.
    bool DeleteKey(const RowPosition &position);
    void ClearKeys();
    // A forgotten track has no keys and is left out of the file until it is
    // asked for again.
    void Forget();
    void Remember() { forgotten_ = false; }
    bool Forgotten() const { return forgotten_; }
    // The host asked for the track by name (it uses it), rather than only
    // its file holding it; the live link tells the editor which.
    void MarkAsked() { asked_ = true; }
    bool Asked() const { return asked_; }

    // Places the keys on the time base's axis; keys it never plays are left
    // out of evaluation and counted.
    void Place(const TimeBase &timeBase);
    size_t UnreachableCount() const { return unreachable_; }
    const std::vector<PlacedKey> &Placed() const { return placed_; }

    // The value at a fractional played row (sync/Evaluate.h). Allocates
    // nothing; remembers the segment it found to start there next time.
    float ValueAt(double playedRow) const;

private:
    std::string name_;
    std::vector<SyncKey> keys_;
    std::vector<PlacedKey> placed_;
    size_t unreachable_ = 0;
    bool forgotten_ = false;
    bool asked_ = false;
    mutable size_t segment_ = 0;
};
