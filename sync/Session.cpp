// The host's session once open: tracks by name, the music's position, the
// values there, and the editing calls the live link makes.
#include "sync/Session.h"

#include "sync/LiveLink.h"

#include <VeltraDX7.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool IsShape(float value)
{
    // NaN fails both comparisons, so a NaN spline parameter is refused.
    return value >= -1.0f && value <= 1.0f;
}

// A key the file could hold: a position within the limits of its time
// base's kind, a finite value, the spline's parameters from -1 to 1.
bool IsKeepable(const TimeBase &timeBase, const SyncKey &key)
{
    const RowPosition &at = key.position;
    // Grid keys must sit in order 0 and pass 1; module keys need a pass from 1 to kMostPasses.
    const bool inRange = timeBase.Kind() == MusicKind::Module
                             ? at.order < kMostOrders && at.row < kMostModuleRows && at.pass >= 1 &&
                                   at.pass <= kMostPasses
                             : at.order == 0 && at.pass == 1 && at.row < kMostGridRows;
    return inRange && std::isfinite(key.value) && IsShape(key.tension) && IsShape(key.continuity) &&
           IsShape(key.bias);
}

} // namespace

SyncSession::SyncSession(const SessionSettings &settings, SyncDocument document)
    : settings_(settings), document_(std::move(document))
{
    // Only edit mode starts the link; port 0 means the default.
    if (settings_.mode == SyncMode::Edit)
        link_ = StartLiveLink({settings_.editorAddress, settings_.editorPort != 0 ? settings_.editorPort
                                                                                  : kDefaultEditorPort},
                              *this);
}

SyncSession::~SyncSession() = default;

uint32_t SyncSession::GetTrack(const std::string &name)
{
    TrackStore &tracks = document_.tracks;
    uint32_t id = tracks.Find(name);
    // Find first, so only a track new to the store can cause the play-mode notice; an existing
    // track stays silent.
    if (id == kNoTrack) {
        id = tracks.FindOrAdd(name, document_.timeBase);
        if (id != kNoTrack && settings_.mode == SyncMode::Play && !settings_.quiet)
            std::fprintf(stderr, "%s has no track %s: its value is 0\n", settings_.fileName.c_str(), name.c_str());
    }
    if (id != kNoTrack) {
        tracks.At(id).Remember();
        tracks.At(id).MarkAsked();
    }
    return id;
}

float SyncSession::Value(uint32_t id) const
{
    // An id the store does not contain reads as 0.
    return document_.tracks.Contains(id) ? document_.tracks.At(id).ValueAt(playedRow_) : 0.0f;
}

void SyncSession::SetModuleRow(uint32_t order, uint32_t row, double fraction)
{
    // heardRow_ is passed as the previous position; an unreachable order and row leaves the
    // position as it was.
    const int32_t index = document_.timeBase.FollowModuleRow(order, row, heardRow_);
    if (index == kUnreachable)
        return;
    heardRow_ = index;
    // The fraction is clamped to 0..1, NaN or negative giving 0: row index 12 with 0.25 gives
    // 12.25, with 1.5 gives 13.0.
    playedRow_ = index + (fraction > 0.0 ? std::min(fraction, 1.0) : 0.0);
}

void SyncSession::SetModuleRowAtClock(uint32_t order, uint32_t row, double seconds)
{
    const TimeBase &timeBase = document_.timeBase;
    const int32_t index = timeBase.FollowModuleRow(order, row, heardRow_);
    if (index == kUnreachable)
        return;
    // The clock restarts when the row changes or after a Seek, so heardSince_ is when this row was
    // first reported.
    if (index != heardRow_ || restartClock_) {
        heardRow_ = index;
        heardSince_ = seconds;
        restartClock_ = false;
    }
    // The clock may run past the row's end, but the row's end is the next
    // row's start: the position stays just before it.
    const double length = timeBase.LengthOf(index);
    // Length 0.5 s, heardSince_ 10.0, seconds 10.2 gives 0.4, so index + 0.4; at 10.7 the 1.4 is
    // capped just below index + 1.
    const double fraction = length > 0.0 ? (seconds - heardSince_) / length : 0.0;
    playedRow_ = fraction > 0.0 ? std::min(index + fraction, std::nextafter(index + 1.0, 0.0)) : double(index);
}

void SyncSession::SetTime(double seconds)
{
    playedRow_ = document_.timeBase.PlayedRowAt(seconds);
    // heardRow_ follows the time, clamped to the last row, so the next module-row search starts
    // from here; grids leave it alone.
    const int32_t count = document_.timeBase.RowCount();
    if (document_.timeBase.Kind() == MusicKind::Module && count > 0)
        heardRow_ = std::min(int32_t(playedRow_), count - 1);
}

void SyncSession::Update()
{
    if (link_ != nullptr)
        link_->Update();
}

WriteOutcome SyncSession::Save()
{
    // Play mode never writes: the outcome carries the reason instead.
    if (settings_.mode != SyncMode::Edit)
        return {false, false, settings_.fileName + " is not saved in play mode"};
    return WriteSyncFile(settings_.fileName, document_);
}

bool SyncSession::SetKey(uint32_t track, const SyncKey &key)
{
    if (!document_.tracks.Contains(track) || !IsKeepable(document_.timeBase, key))
        return false;
    Track &changed = document_.tracks.At(track);
    changed.SetKey(key);
    // After any change the track's keys are placed again on the time base, so evaluation sees the
    // edit.
    changed.Place(document_.timeBase);
    return true;
}

bool SyncSession::DeleteKey(uint32_t track, const RowPosition &position)
{
    if (!document_.tracks.Contains(track))
        return false;
    Track &changed = document_.tracks.At(track);
    if (!changed.DeleteKey(position))
        return false;
    changed.Place(document_.timeBase);
    return true;
}

void SyncSession::ForgetTrack(uint32_t track)
{
    if (document_.tracks.Contains(track))
        document_.tracks.At(track).Forget();
}

void SyncSession::Seek(int32_t playedRow)
{
    const TimeBase &timeBase = document_.timeBase;
    // Rows outside the time base are ignored without moving anything.
    if (playedRow < 0 || playedRow >= timeBase.RowCount())
        return;
    const RowPosition position = timeBase.PositionOf(playedRow);
    const bool module = timeBase.Kind() == MusicKind::Module;
    const unsigned int order = module ? position.order : 0;
    const unsigned int row = module ? position.row : 0;
    // The host's seek call is preferred; without it only a module is moved, through the engine.
    if (hostCalls_.seek != nullptr)
        hostCalls_.seek(hostCalls_.context, order, row, timeBase.StartOf(playedRow));
    else if (module)
        VeltraSetModulePosition(uint16_t(order), uint16_t(row));
    playedRow_ = playedRow;
    heardRow_ = playedRow;
    // Makes the next clock reading start this row's clock, even if the row matches.
    restartClock_ = true;
}

void SyncSession::SetPaused(bool paused)
{
    // The paused state is kept even when the host gave no pause call.
    paused_ = paused;
    if (hostCalls_.pause != nullptr)
        hostCalls_.pause(hostCalls_.context, paused ? 1 : 0);
}
