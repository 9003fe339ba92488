/*
 * Maps positions of the music to played rows and seconds in one of two ways, chosen by kind_. A
 * module keeps its unrolled rows_ with their start times, plus index_, a copy of each (order, row,
 * pass) sorted for binary search, which BuildIndex makes once in ForModule. A stream keeps only a
 * BeatGrid and computes each row from its index. IndexOf and FollowModuleRow look rows up through
 * index_, while PlayedRowAt and SecondsAt convert between seconds and fractional rows through
 * StartOf and LengthOf. Label and ParseLabel write and read a position's text, checked against the
 * kMost limits.
 */
#include "sync/TimeBase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>
#include <utility>

namespace {

// How far ahead of the played row set before a repeated row's later pass is
// still taken as the one the music went on to: a host sets the position at
// least once every few rows, even at a low frame rate.
constexpr int32_t kFollowRows = 32;

// A number of at most 9 digits (no sign) from the front of text, which loses
// it; false when text does not start with a digit.
bool TakeNumber(std::string_view &text, uint32_t &number)
{
    // Counting stops at 10, so a tenth digit marks the number as too long without scanning the
    // rest: "1234567890" gives 10 digits and is refused.
    size_t digits = 0;
    while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 9)
        return false;
    // This cannot fail: the span holds 1 to 9 digits only, at most 999999999, which fits uint32_t.
    std::from_chars(text.data(), text.data() + digits, number);
    text.remove_prefix(digits);
    return true;
}

bool TakeSeparator(std::string_view &text, char separator)
{
    if (text.empty() || text.front() != separator)
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

TimeBase TimeBase::ForModule(std::vector<PlayedRow> rows, double endSeconds)
{
    TimeBase timeBase;
    timeBase.kind_ = MusicKind::Module;
    timeBase.rows_ = std::move(rows);
    timeBase.endSeconds_ = endSeconds;
    // index_ holds indexes into rows_, so it is built only once rows_ is final; any later change
    // to rows_ would need it rebuilt.
    timeBase.BuildIndex();
    return timeBase;
}

TimeBase TimeBase::ForGrid(const BeatGrid &grid)
{
    TimeBase timeBase;
    timeBase.kind_ = MusicKind::Stream;
    // A stream leaves rows_ and index_ empty; every row is computed from the grid.
    timeBase.grid_ = grid;
    return timeBase;
}

void TimeBase::BuildIndex()
{
    index_.clear();
    index_.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        index_.push_back({rows_[i].order, rows_[i].row, rows_[i].pass, int32_t(i)});
    // Sorting by (order, row, pass) puts all passes of one row next to each other, lowest pass
    // first, which FirstEntryOf and the loops in IndexOf and FollowModuleRow rely on.
    std::sort(index_.begin(), index_.end(), [](const IndexEntry &a, const IndexEntry &b) {
        return std::tie(a.order, a.row, a.pass) < std::tie(b.order, b.row, b.pass);
    });
}

const TimeBase::IndexEntry *TimeBase::FirstEntryOf(uint32_t order, uint32_t row) const
{
    // Searching on the (order, row) pair alone lands on the first entry of that row's run, which
    // is its lowest pass.
    auto found = std::lower_bound(index_.begin(), index_.end(), std::make_pair(order, row),
                                  [](const IndexEntry &entry, const std::pair<uint32_t, uint32_t> &wanted) {
                                      return std::make_pair(uint32_t(entry.order), uint32_t(entry.row)) < wanted;
                                  });
    if (found == index_.end() || found->order != order || found->row != row)
        return nullptr;
    return &*found;
}

int32_t TimeBase::RowCount() const
{
    // A grid has no end of its own, so its axis is a fixed kMostGridRows long.
    return kind_ == MusicKind::Module ? int32_t(rows_.size()) : int32_t(kMostGridRows);
}

int32_t TimeBase::IndexOf(const RowPosition &position) const
{
    // A grid has a single order 0 and a single pass, so its row number is its index.
    if (kind_ == MusicKind::Stream)
        return position.order == 0 && position.pass == 1 && position.row < kMostGridRows ? int32_t(position.row)
                                                                                        : kUnreachable;
    const IndexEntry *entry = FirstEntryOf(position.order, position.row);
    if (entry == nullptr)
        return kUnreachable;
    // Walks the run of entries for this order and row until it finds the wanted pass.
    for (const IndexEntry *end = index_.data() + index_.size();
         entry != end && entry->order == position.order && entry->row == position.row; ++entry)
        if (entry->pass == position.pass)
            return entry->index;
    return kUnreachable;
}

RowPosition TimeBase::PositionOf(int32_t index) const
{
    if (kind_ == MusicKind::Stream)
        return {0, uint32_t(index), 1};
    const PlayedRow &row = rows_[size_t(index)];
    return {row.order, row.row, row.pass};
}

double TimeBase::StartOf(int32_t index) const
{
    // For example, at 120 bpm and 4 rows per beat a row lasts 0.125 s, so row 8 starts 1 s after
    // the offset.
    if (kind_ == MusicKind::Stream)
        return grid_.offsetSeconds + index * grid_.RowSeconds();
    return rows_[size_t(index)].start;
}

double TimeBase::LengthOf(int32_t index) const
{
    if (kind_ == MusicKind::Stream)
        return grid_.RowSeconds();
    if (rows_.empty())
        return 0.0;
    // The last row runs to endSeconds_, since there is no next start to end it.
    const double next = size_t(index) + 1 < rows_.size() ? rows_[size_t(index) + 1].start : endSeconds_;
    return next - rows_[size_t(index)].start;
}

double TimeBase::PlayedRowAt(double seconds) const
{
    if (kind_ == MusicKind::Module && rows_.empty())
        return 0.0;
    // Written as a negation so that NaN gives row 0, as any time at or before the first start
    // does.
    if (!(seconds > StartOf(0)))
        return 0.0;
    const double last = RowCount();
    if (kind_ == MusicKind::Stream)
        return std::min((seconds - grid_.offsetSeconds) / grid_.RowSeconds(), last);
    if (seconds >= endSeconds_)
        return last;
    // upper_bound finds the first row starting after seconds, so the one before it is the row
    // playing. Because seconds is past rows_[0].start, index is at least 0.
    auto after = std::upper_bound(rows_.begin(), rows_.end(), seconds,
                                  [](double time, const PlayedRow &row) { return time < row.start; });
    const int32_t index = int32_t(after - rows_.begin()) - 1;
    const double length = LengthOf(index);
    // For example, a row starting at 2.0 s and lasting 0.5 s, read at 2.1 s, gives index + 0.2. A
    // zero-length row gives its start.
    const double fraction = length > 0.0 ? (seconds - rows_[size_t(index)].start) / length : 0.0;
    return index + std::clamp(fraction, 0.0, 1.0);
}

double TimeBase::SecondsAt(double playedRow) const
{
    const int32_t count = RowCount();
    if (count == 0)
        return 0.0;
    // For example, 8.5 on the 0.125 s grid gives row 8's start plus 0.0625 s. The min keeps
    // playedRow == count inside the last row, at its end.
    const double clamped = std::clamp(playedRow, 0.0, double(count));
    const int32_t index = std::min(int32_t(std::floor(clamped)), count - 1);
    return StartOf(index) + (clamped - index) * LengthOf(index);
}

int32_t TimeBase::FollowModuleRow(uint32_t order, uint32_t row, int32_t previous) const
{
    if (kind_ != MusicKind::Module)
        return kUnreachable;
    const IndexEntry *first = FirstEntryOf(order, row);
    if (first == nullptr)
        return kUnreachable;
    // Only a pass from previous up to kFollowRows rows after it counts as continuing. Otherwise
    // playback is taken to have jumped, and the first pass is used.
    if (previous != kUnreachable) {
        for (const IndexEntry *entry = first, *end = index_.data() + index_.size();
             entry != end && entry->order == order && entry->row == row; ++entry)
            if (entry->index >= previous && entry->index <= previous + kFollowRows)
                return entry->index;
    }
    return first->index;
}

std::string TimeBase::Label(const RowPosition &position) const
{
    if (kind_ == MusicKind::Stream) {
        // For example, with 4 rows per beat and 4 beats per bar, row 37 is bar 2, beat 1, row 1,
        // giving "2:1:1".
        const uint32_t rowsPerBar = grid_.rowsPerBeat * grid_.beatsPerBar;
        return std::to_string(position.row / rowsPerBar) + ":" +
               std::to_string(position.row / grid_.rowsPerBeat % grid_.beatsPerBar) + ":" +
               std::to_string(position.row % grid_.rowsPerBeat);
    }
    std::string label = std::to_string(position.order) + ":" + std::to_string(position.row);
    // Pass 1 gets no suffix; ParseLabel's default third = 1 reads it back.
    if (position.pass > 1)
        label += "~" + std::to_string(position.pass);
    return label;
}

TimeBase::LabelRead TimeBase::ParseLabel(std::string_view text, RowPosition &position) const
{
    // third starts at 1, so a module label without "~pass" reads as pass 1.
    uint32_t first = 0, second = 0, third = 1;
    if (!TakeNumber(text, first) || !TakeSeparator(text, ':') || !TakeNumber(text, second))
        return LabelRead::Malformed;
    if (kind_ == MusicKind::Stream) {
        if (!TakeSeparator(text, ':') || !TakeNumber(text, third) || !text.empty())
            return LabelRead::Malformed;
        // Reverses Label: "2:1:1" with 4 and 4 gives (2*4+1)*4+1 = 37. The sum is 64-bit so that a
        // large bar number cannot wrap before the limit check.
        const uint64_t row = (uint64_t(first) * grid_.beatsPerBar + second) * grid_.rowsPerBeat + third;
        if (second >= grid_.beatsPerBar || third >= grid_.rowsPerBeat || row >= kMostGridRows)
            return LabelRead::OutOfRange;
        position = {0, uint32_t(row), 1};
        return LabelRead::Read;
    }
    // A '~' must be followed by a number; without a '~', the text must already be used up.
    if (TakeSeparator(text, '~') && !TakeNumber(text, third))
        return LabelRead::Malformed;
    if (!text.empty())
        return LabelRead::Malformed;
    // Pass 0 is refused, since passes count from 1.
    if (first >= kMostOrders || second >= kMostModuleRows || third < 1 || third > kMostPasses)
        return LabelRead::OutOfRange;
    position = {first, second, third};
    return LabelRead::Read;
}

bool TimeBase::operator==(const TimeBase &other) const
{
    // index_ is left out because it follows from rows_. A grid compares only its grid, and a
    // module only its rows and end.
    if (kind_ != other.kind_)
        return false;
    if (kind_ == MusicKind::Stream)
        return grid_ == other.grid_;
    return rows_ == other.rows_ && endSeconds_ == other.endSeconds_;
}
