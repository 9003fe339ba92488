/*
 * Keeps a track's keys sorted by position, at most one per position, and turns them into placed_
 * for evaluation. SetKey, DeleteKey and ClearKeys change keys_ only, while Place rebuilds placed_
 * from keys_ and a time base, so Place must follow any edit before ValueAt sees it.
 */
#include "sync/Track.h"

#include "sync/Evaluate.h"

#include <algorithm>

namespace {

bool Before(const SyncKey &key, const RowPosition &position)
{
    return key.position < position;
}

} // namespace

bool IsTrackName(std::string_view name)
{
    // Bytes 0x80 and above pass the check below, so multi-byte UTF-8 names are accepted.
    if (name.empty() || name.size() > kMostTrackNameBytes || name.front() == ' ' || name.back() == ' ')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::string_view Track::Group() const
{
    const size_t colon = name_.rfind(':');
    return colon == std::string::npos ? std::string_view() : std::string_view(name_).substr(0, colon);
}

void Track::SetKey(const SyncKey &key)
{
    forgotten_ = false;
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key.position, Before);
    if (at != keys_.end() && at->position == key.position)
        *at = key;
    else
        keys_.insert(at, key);
}

bool Track::DeleteKey(const RowPosition &position)
{
    auto at = std::lower_bound(keys_.begin(), keys_.end(), position, Before);
    if (at == keys_.end() || at->position != position)
        return false;
    keys_.erase(at);
    return true;
}

void Track::ClearKeys()
{
    keys_.clear();
}

void Track::Forget()
{
    keys_.clear();
    placed_.clear();
    unreachable_ = 0;
    forgotten_ = true;
}

void Track::Place(const TimeBase &timeBase)
{
    placed_.clear();
    unreachable_ = 0;
    for (const SyncKey &key : keys_) {
        const int32_t playedRow = timeBase.IndexOf(key.position);
        // A key the time base never plays is counted and left out, not placed at any row.
        if (playedRow == kUnreachable) {
            ++unreachable_;
            continue;
        }
        placed_.push_back({playedRow, key.value, key.type, key.tension, key.continuity, key.bias});
    }
    // Play order can differ from position order, so placed keys are sorted by played row for the
    // evaluator.
    std::sort(placed_.begin(), placed_.end(),
              [](const PlacedKey &a, const PlacedKey &b) { return a.playedRow < b.playedRow; });
    // The remembered segment may point past the new placed_, so evaluation starts again from the
    // first.
    segment_ = 0;
}

float Track::ValueAt(double playedRow) const
{
    return EvaluatePlacedKeys(placed_.data(), placed_.size(), playedRow, segment_);
}
