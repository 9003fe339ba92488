// Writing the sync file: the text in its stable order, and the file replaced
// atomically.
#include "sync/SyncFile.h"

#include "sync/DataFiles.h"
#include "sync/SyncText.h"

#include <VeltraSync.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How far a row's start may be from the line its rows line draws: about
// four samples at 44.1 kHz.
constexpr double kRowTimeTolerance = 0.0001;
constexpr double kMicroseconds = 1e6;
constexpr double kNanoseconds = 1e9;

// True when the rows first to last start on a straight line through the
// first and the last, each within the tolerance.
bool OnOneLine(const std::vector<PlayedRow> &rows, size_t first, size_t last)
{
    const double rowSeconds = (rows[last].start - rows[first].start) / double(last - first);
    for (size_t k = first + 1; k < last; ++k)
        if (std::fabs(rows[first].start + double(k - first) * rowSeconds - rows[k].start) > kRowTimeTolerance)
            return false;
    return true;
}

// Whether the row after last may join the range that starts at first: the
// next row of the same order, on the range's line.
bool Continues(const std::vector<PlayedRow> &rows, size_t first, size_t last)
{
    const PlayedRow &next = rows[last + 1];
    return next.order == rows[first].order && next.row == rows[last].row + 1 && OnOneLine(rows, first, last + 1);
}

// "rows order:first-last start seconds-per-row" for each run of rows of one
// order on one line of times, in play order.
void AppendRows(const TimeBase &timeBase, std::string &text)
{
    const std::vector<PlayedRow> &rows = timeBase.Rows();
    for (size_t first = 0; first < rows.size();) {
        size_t last = first;
        while (last + 1 < rows.size() && Continues(rows, first, last))
            ++last;
        const double rowSeconds = last > first ? (rows[last].start - rows[first].start) / double(last - first)
                                               : timeBase.LengthOf(int32_t(first));
        text += "rows " + std::to_string(rows[first].order) + ":" + std::to_string(rows[first].row) + "-" +
                std::to_string(rows[last].row) + " " + FormatSeconds(rows[first].start, kMicroseconds) + " " +
                FormatSeconds(rowSeconds, kNanoseconds) + "\n";
        first = last + 1;
    }
}

void AppendMusic(const SyncDocument &document, std::string &text)
{
    const MusicIdentity &music = document.music;
    if (music.kind == MusicKind::Module) {
        text += "module " + QuoteName(music.name) + " orders " + std::to_string(music.orderCount) + " seconds " +
                FormatSeconds(music.seconds, kMicroseconds) + "\n";
        AppendRows(document.timeBase, text);
        return;
    }
    const BeatGrid &grid = document.timeBase.Grid();
    text += "stream " + QuoteName(music.name) + "\n";
    text += "grid bpm " + FormatNumber(grid.beatsPerMinute) + " rows-per-beat " + std::to_string(grid.rowsPerBeat) +
            " beats-per-bar " + std::to_string(grid.beatsPerBar) + " offset " + FormatNumber(grid.offsetSeconds) +
            "\n";
}

void AppendKey(const TimeBase &timeBase, const SyncKey &key, std::string &text)
{
    text += "  " + timeBase.Label(key.position) + " " + FormatValue(key.value) + " " + KeyTypeName(key.type);
    if (key.type == KeyType::Tcb)
        text += " " + FormatValue(key.tension) + " " + FormatValue(key.continuity) + " " + FormatValue(key.bias);
    text += "\n";
}

std::string SystemError(const std::string &what, const std::string &path)
{
    return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// The mode the new file gets: the old file's, or what the process's mask
// leaves of rw-rw-rw-.
mode_t NewFileMode(const std::string &path)
{
    struct stat old {};
    if (stat(path.c_str(), &old) == 0)
        return old.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int descriptor, const std::string &text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += size_t(count);
    }
    return true;
}

// A file at path that is there and is not a readable sync file: its reason.
bool UnreadableFileThere(const std::string &path, std::string &reason)
{
    std::vector<uint8_t> bytes;
    switch (ReadPlainFile(path, bytes)) {
    case FileRead::Missing:
        return false;
    case FileRead::Failed:
        reason = SystemError("read", path);
        return true;
    case FileRead::Read:
        break;
    }
    SyncDocument old;
    const ReadOutcome outcome =
        ParseSyncText(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()), path, old);
    reason = outcome.error;
    return !outcome.ok;
}

} // namespace

std::string FormatSyncText(const SyncDocument &document)
{
    std::string text = "veltra-sync " + std::to_string(VELTRA_SYNC_FILE_VERSION) + "\n";
    AppendMusic(document, text);
    for (uint32_t id : document.tracks.IdsByName()) {
        const Track &track = document.tracks.At(id);
        if (track.Forgotten())
            continue;
        text += "track " + track.Name() + "\n";
        for (const SyncKey &key : track.Keys())
            AppendKey(document.timeBase, key, text);
    }
    return text + "end\n";
}

WriteOutcome WriteSyncFile(const std::string &path, const SyncDocument &document)
{
    std::string reason;
    if (UnreadableFileThere(path, reason))
        return {false, true, path + " is left as it is: it could not be read (" + reason + ")"};

    const std::string text = FormatSyncText(document);
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return {false, false, SystemError("make a temporary file beside", path)};
    bool ok = fchmod(descriptor, NewFileMode(path)) == 0 && WriteAll(descriptor, text) && fsync(descriptor) == 0;
    std::string error = ok ? std::string() : SystemError("write", temporary);
    if (close(descriptor) != 0 && ok) {
        ok = false;
        error = SystemError("write", temporary);
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = SystemError("rename " + temporary + " to", path);
    }
    if (!ok) {
        unlink(temporary.c_str());
        return {false, false, error};
    }
    return {true, false, {}};
}
