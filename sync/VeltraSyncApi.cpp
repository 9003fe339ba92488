// The exported functions of VeltraSync.h: checks of what the host passes,
// then the session's calls.
#include <VeltraSync.h>

#include "sync/HostRecord.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies text into the host's buffer, cut to fit and always terminated.
void CopyText(const std::string &text, char *buffer, size_t capacity)
{
    // A null buffer or zero capacity writes nothing; capacity - 1 below would wrap at 0.
    if (buffer == nullptr || capacity == 0)
        return;
    // For example, capacity 4 and text "abcdef" write "abc" and the terminator.
    const size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

void Report(const std::string &messages, bool quiet, char *buffer, size_t capacity)
{
    // stderr gets the messages in full, newline included; the host's buffer gets them without the
    // final newline.
    if (!quiet)
        std::fputs(messages.c_str(), stderr);
    std::string text = messages;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    CopyText(text, buffer, capacity);
}

// Text the file may quote: no control characters.
bool IsPlainText(const char *text)
{
    // Refuses the same bytes IsTrackName does: those below 0x20, and 0x7F.
    for (; *text != '\0'; ++text)
        if (static_cast<unsigned char>(*text) < 0x20 || *text == 0x7F)
            return false;
    return true;
}

// The mode the settings or, for VELTRA_SYNC_FROM_ENVIRONMENT, VELTRA_SYNC
// name; false with the reason when it names none.
bool ChooseMode(int requested, SyncMode &mode, std::string &error)
{
    if (requested == VELTRA_SYNC_PLAY || requested == VELTRA_SYNC_EDIT) {
        mode = requested == VELTRA_SYNC_EDIT ? SyncMode::Edit : SyncMode::Play;
        return true;
    }
    if (requested != VELTRA_SYNC_FROM_ENVIRONMENT) {
        error = "the mode must be VELTRA_SYNC_FROM_ENVIRONMENT, VELTRA_SYNC_PLAY or VELTRA_SYNC_EDIT";
        return false;
    }
    const char *variable = std::getenv("VELTRA_SYNC");
    const std::string value = variable != nullptr ? variable : "";
    // An unset or empty VELTRA_SYNC means play.
    if (value.empty() || value == "play" || value == "edit") {
        mode = value == "edit" ? SyncMode::Edit : SyncMode::Play;
        return true;
    }
    error = "VELTRA_SYNC must be \"edit\" or \"play\", not \"" + value + "\"";
    return false;
}

bool ChooseGrid(const VeltraSyncSettings &given, SessionSettings &settings, std::string &error)
{
    // A BeatsPerMinute of zero means a module, and the grid fields are then ignored.
    settings.stream = given.BeatsPerMinute != 0.0;
    if (!settings.stream)
        return true;
    BeatGrid &grid = settings.grid;
    grid.beatsPerMinute = given.BeatsPerMinute;
    // A zero rows per beat or beats per bar becomes 4, so neither can be zero when RowSeconds and
    // Label divide by them.
    grid.rowsPerBeat = given.RowsPerBeat != 0 ? given.RowsPerBeat : 4;
    grid.beatsPerBar = given.BeatsPerBar != 0 ? given.BeatsPerBar : 4;
    grid.offsetSeconds = given.OffsetSeconds;
    // The negated range check also refuses a NaN tempo.
    if (!(grid.beatsPerMinute >= kLeastBeatsPerMinute && grid.beatsPerMinute <= kMostBeatsPerMinute) ||
        grid.rowsPerBeat > kMostRowsPerBeat || grid.beatsPerBar > kMostBeatsPerBar ||
        !std::isfinite(grid.offsetSeconds)) {
        error = "the beat grid must have 1 to 1000 beats per minute, at most 64 rows per beat and beats per bar, "
                "and a finite offset";
        return false;
    }
    return true;
}

// The session's settings from the host's record; false with the reason when
// a field is out of range.
bool TakeSettings(const VeltraSyncSettings *given, SessionSettings &settings, std::string &error)
{
    // Checking Size means a record of another layout is refused rather than read with the wrong
    // layout.
    if (given == nullptr || given->Size != sizeof(VeltraSyncSettings)) {
        error = "the settings record is null or its Size is not sizeof(VeltraSyncSettings)";
        return false;
    }
    if (given->FileName == nullptr || given->FileName[0] == '\0' || !IsPlainText(given->FileName) ||
        (given->MusicName != nullptr && !IsPlainText(given->MusicName))) {
        error = "the settings need a file name, and names without control characters";
        return false;
    }
    if (!ChooseMode(given->Mode, settings.mode, error) || !ChooseGrid(*given, settings, error))
        return false;
    settings.fileName = given->FileName;
    settings.musicName = given->MusicName != nullptr ? given->MusicName : "";
    if (settings.mode == SyncMode::Edit && !settings.stream && settings.musicName.empty()) {
        error = "edit mode needs the module's name (MusicName) to unroll it";
        return false;
    }
    if (given->EditorAddress != nullptr)
        settings.editorAddress = given->EditorAddress;
    settings.editorPort = given->EditorPort;
    settings.quiet = given->Quiet != 0;
    return true;
}

} // namespace

extern "C" {

int VeltraSyncOpen(const VeltraSyncSettings *settings, VeltraSyncHost **host, char *message, size_t capacity)
{
    // The message buffer is emptied first so that it holds terminated text on every return.
    CopyText("", message, capacity);
    if (host == nullptr)
        return VELTRA_SYNC_BAD_SETTINGS;
    *host = nullptr;
    // Quiet is read only from a record whose Size matches; otherwise the error is printed.
    const bool quiet = settings != nullptr && settings->Size == sizeof(VeltraSyncSettings) && settings->Quiet != 0;
    SessionSettings taken;
    std::string error;
    if (!TakeSettings(settings, taken, error)) {
        Report("VeltraSync: " + error + "\n", quiet, message, capacity);
        return VELTRA_SYNC_BAD_SETTINGS;
    }
    OpenOutcome outcome;
    std::unique_ptr<SyncSession> session = SyncSession::Open(taken, outcome);
    Report(outcome.messages, quiet, message, capacity);
    // The host gets any session that opened, whatever status is returned.
    if (session != nullptr)
        *host = new VeltraSyncHost{std::move(session)};
    return outcome.status;
}

void VeltraSyncClose(VeltraSyncHost *host)
{
    // Deleting the host record ends its session.
    delete host;
}

int VeltraSyncMode(const VeltraSyncHost *host)
{
    // Like the calls below, this uses host without a null check: it must be a host that
    // VeltraSyncOpen set.
    return host->session->Mode() == SyncMode::Edit ? VELTRA_SYNC_EDIT : VELTRA_SYNC_PLAY;
}

VeltraSyncTrack VeltraSyncGetTrack(VeltraSyncHost *host, const char *name)
{
    if (name == nullptr)
        return VELTRA_SYNC_NO_TRACK;
    const uint32_t id = host->session->GetTrack(name);
    return id == kNoTrack ? VELTRA_SYNC_NO_TRACK : id;
}

unsigned int VeltraSyncTrackCount(const VeltraSyncHost *host)
{
    return unsigned(host->session->Document().tracks.Count());
}

const char *VeltraSyncTrackName(const VeltraSyncHost *host, VeltraSyncTrack track)
{
    const TrackStore &tracks = host->session->Document().tracks;
    // An id out of range gives empty text rather than a fault.
    return tracks.Contains(track) ? tracks.At(track).Name().c_str() : "";
}

void VeltraSyncSetModuleRow(VeltraSyncHost *host, unsigned int order, unsigned int row, double fraction)
{
    host->session->SetModuleRow(order, row, fraction);
}

void VeltraSyncSetModuleRowAtClock(VeltraSyncHost *host, unsigned int order, unsigned int row, double seconds)
{
    host->session->SetModuleRowAtClock(order, row, seconds);
}

void VeltraSyncSetTime(VeltraSyncHost *host, double seconds)
{
    host->session->SetTime(seconds);
}

double VeltraSyncPlayedRow(const VeltraSyncHost *host)
{
    return host->session->PlayedRow();
}

size_t VeltraSyncLabel(const VeltraSyncHost *host, double playedRow, char *text, size_t capacity)
{
    const TimeBase &timeBase = host->session->Document().timeBase;
    // The label is of the row the fraction lies in. A row outside [0, RowCount()), or NaN, gives
    // empty text and 0.
    const double row = std::floor(playedRow);
    if (!(row >= 0.0 && row < timeBase.RowCount())) {
        CopyText("", text, capacity);
        return 0;
    }
    const std::string label = timeBase.Label(timeBase.PositionOf(int32_t(row)));
    CopyText(label, text, capacity);
    // Returns the full length, so a result of capacity or more means the text was cut.
    return label.size();
}

float VeltraSyncValue(const VeltraSyncHost *host, VeltraSyncTrack track)
{
    return host->session->Value(track);
}

unsigned int VeltraSyncUnreachableKeys(const VeltraSyncHost *host)
{
    return unsigned(host->session->Document().tracks.UnreachableCount());
}

void VeltraSyncUpdate(VeltraSyncHost *host)
{
    host->session->Update();
}

void VeltraSyncSetHostCalls(VeltraSyncHost *host, const VeltraSyncHostCalls *calls)
{
    HostCalls taken;
    // A null calls record passes a default HostCalls, clearing any calls set before.
    if (calls != nullptr)
        taken = {calls->Seek, calls->Pause, calls->Context};
    host->session->SetHostCalls(taken);
}

int VeltraSyncPaused(const VeltraSyncHost *host)
{
    return host->session->Paused() ? 1 : 0;
}

int VeltraSyncSave(VeltraSyncHost *host, char *message, size_t capacity)
{
    CopyText("", message, capacity);
    const WriteOutcome outcome = host->session->Save();
    // Success writes nothing to stderr and leaves message empty.
    if (outcome.ok)
        return VELTRA_SYNC_OK;
    Report(outcome.error + "\n", host->session->Settings().quiet, message, capacity);
    // Outside edit mode a failure is reported as not editing, whatever the outcome's cause.
    if (host->session->Mode() != SyncMode::Edit)
        return VELTRA_SYNC_NOT_EDITING;
    return outcome.refused ? VELTRA_SYNC_FILE_REFUSED : VELTRA_SYNC_WRITE_FAILED;
}
}
