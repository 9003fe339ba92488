// The sync file's reader: any bytes as a sync file's text. A refusal must
// say why; a text that reads must write out as a file that reads back with
// the same music, tracks and keys, and its tracks evaluate anywhere on the
// axis.
#include "fuzz/FuzzSupport.h"

#include "sync/SyncFile.h"

#include <string_view>

namespace {

// Played rows evaluated on every track: before, on and between rows, far past the end.
constexpr double kRowsEvaluated[] = {-1.0, 0.0, 0.5, 3.25, 17.0, 1000.5, 1e9};

bool SameTracks(const TrackStore &read, const TrackStore &again)
{
    if (read.Count() != again.Count())
        return false;
    for (uint32_t id = 0; id < read.Count(); ++id) {
        const uint32_t same = again.Find(read.At(id).Name());
        if (same == kNoTrack || again.At(same).Keys() != read.At(id).Keys())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SyncDocument document;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const ReadOutcome outcome = ParseSyncText(text, "fuzz.sync", document);
    if (!outcome.ok) {
        FuzzCheck(outcome.error.rfind("fuzz.sync:", 0) == 0, "a refusal names the file and line");
        return 0;
    }
    SyncDocument again;
    FuzzCheck(ParseSyncText(FormatSyncText(document), "fuzz.sync", again).ok, "what is written reads back");
    FuzzCheck(again.music.kind == document.music.kind && again.music.name == document.music.name &&
                  again.timeBase.RowCount() == document.timeBase.RowCount(),
              "the music and its rows read back");
    FuzzCheck(SameTracks(document.tracks, again.tracks), "every track reads back with its keys");
    for (uint32_t id = 0; id < document.tracks.Count(); ++id)
        for (double row : kRowsEvaluated)
            document.tracks.At(id).ValueAt(row);
    return 0;
}
