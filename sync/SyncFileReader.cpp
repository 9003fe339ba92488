// Reading the sync file's text, line by line; the first fault ends the
// reading with the file's name, the line's number and what is wrong.
#include "sync/SyncFile.h"

#include "sync/SyncText.h"

#include <VeltraSync.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The shortest played row a file may give, in seconds.
constexpr double kShortestRow = 0.001;

// A fault at the line being read.
struct Fault {
    // The message that follows "fileName:line: " in the error ParseSyncText returns; Fault is the
    // only exception the reader catches.
    std::string what;
};

// A word of the file as a message shows it: quoted, control characters as
// question marks.
std::string Shown(std::string_view word)
{
    std::string shown = "\"";
    // Bytes below 0x20 and DEL become '?', so the message stays on one printable line; bytes 0x80
    // and above pass unchanged, so a word a\x01b shows as "a?b".
    for (char c : word)
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return shown + "\"";
}

// Reads the text in one forward pass and fills the document as it goes. It keeps the current line
// and its words, the played rows gathered so far, a pass count for each order and row, and the
// track that key lines go into. A Fault is thrown while lines_ still stands at the faulting line,
// so LineNumber names it.
class SyncTextReader {
public:
    // Holds views into text and a reference to document, so both must outlive the reader.
    SyncTextReader(std::string_view text, SyncDocument &document) : lines_(text), document_(document) {}

    // Every line to the end line; throws Fault.
    void ReadAll()
    {
        // The order is fixed: the version line, then the music (for a stream, its grid line too),
        // then body lines up to "end".
        ReadVersion();
        ReadMusic();
        while (NextLine()) {
            // "end" must be the only word on its line; only blank lines may follow it.
            if (words_[0] == "end") {
                ExpectWords(1, "end");
                ReadAfterEnd();
                Finish();
                return;
            }
            ReadBodyLine();
        }
        // A truncated file is reported at its last line's number.
        throw Fault{"the file ends without its end line (truncated?)"};
    }

    // The line being read; 1 for a file without lines.
    size_t LineNumber() const { return std::max<size_t>(lines_.Number(), 1); }

private:
    // Skips lines with no words (empty, or only spaces and tabs), so after true words_[0] always
    // exists.
    bool NextLine()
    {
        while (lines_.Next(line_)) {
            words_ = SplitWords(line_);
            if (!words_.empty())
                return true;
        }
        return false;
    }

    void RequireLine(const char *what)
    {
        if (!NextLine())
            throw Fault{std::string("the file ends before ") + what + " (truncated?)"};
    }

    // Checks the exact word count before any word is compared; the form only appears in the
    // message.
    void ExpectWords(size_t count, const char *form)
    {
        if (words_.size() != count)
            throw Fault{std::string("a line of the form \"") + form + "\" was expected"};
    }

    void ReadVersion()
    {
        RequireLine("its version line");
        if (words_[0] != "veltra-sync" || words_.size() != 2)
            throw Fault{"this is not a sync file: its first line is not \"veltra-sync <version>\""};
        uint32_t version = 0;
        // ParseCount takes at most nine digits, so a longer version number is also reported as
        // unknown.
        if (!ParseCount(words_[1], version) || version != VELTRA_SYNC_FILE_VERSION)
            throw Fault{"unknown version " + Shown(words_[1]) + " (this library reads version " +
                        std::to_string(VELTRA_SYNC_FILE_VERSION) + ")"};
    }

    void ReadMusic()
    {
        RequireLine("the music it was made for");
        MusicIdentity &music = document_.music;
        if (words_[0] == "module") {
            ExpectWords(6, "module \"name\" orders N seconds S");
            music.kind = MusicKind::Module;
            music.name = QuotedName(words_[1]);
            if (words_[2] != "orders" || !ParseCount(words_[3], music.orderCount) || music.orderCount == 0 ||
                music.orderCount > kMostOrders)
                throw Fault{"the module's order count must be 1 to " + std::to_string(kMostOrders)};
            // ParseSeconds already refuses non-finite numbers; this test also refuses zero and
            // negative lengths.
            if (words_[4] != "seconds" || !ParseSeconds(words_[5], music.seconds) || !(music.seconds > 0.0))
                throw Fault{"the module's length must be a number of seconds above 0"};
            return;
        }
        if (words_[0] == "stream") {
            ExpectWords(2, "stream \"name\"");
            music.kind = MusicKind::Stream;
            music.name = QuotedName(words_[1]);
            // A stream's grid must be on its next non-blank line.
            ReadGrid();
            return;
        }
        throw Fault{"the second line must name the music: \"module ...\" or \"stream ...\""};
    }

    void ReadGrid()
    {
        RequireLine("the stream's grid");
        ExpectWords(9, "grid bpm B rows-per-beat R beats-per-bar N offset S");
        BeatGrid grid;
        if (words_[0] != "grid" || words_[1] != "bpm" || !ParseSeconds(words_[2], grid.beatsPerMinute) ||
            !(grid.beatsPerMinute >= kLeastBeatsPerMinute && grid.beatsPerMinute <= kMostBeatsPerMinute))
            throw Fault{"the grid's beats per minute must be " + FormatNumber(kLeastBeatsPerMinute) + " to " +
                        FormatNumber(kMostBeatsPerMinute)};
        if (words_[3] != "rows-per-beat" || !ParseCount(words_[4], grid.rowsPerBeat) || grid.rowsPerBeat == 0 ||
            grid.rowsPerBeat > kMostRowsPerBeat)
            throw Fault{"the grid's rows per beat must be 1 to " + std::to_string(kMostRowsPerBeat)};
        if (words_[5] != "beats-per-bar" || !ParseCount(words_[6], grid.beatsPerBar) || grid.beatsPerBar == 0 ||
            grid.beatsPerBar > kMostBeatsPerBar)
            throw Fault{"the grid's beats per bar must be 1 to " + std::to_string(kMostBeatsPerBar)};
        // Any finite offset is accepted, including a negative one.
        if (words_[7] != "offset" || !ParseSeconds(words_[8], grid.offsetSeconds))
            throw Fault{"the grid's offset must be a number of seconds"};
        // A stream gets its time base here; a module gets its time base only in PlaceRowsOnce.
        document_.timeBase = TimeBase::ForGrid(grid);
    }

    std::string QuotedName(std::string_view word)
    {
        std::string name;
        if (!UnquoteName(word, name))
            throw Fault{"the music's name must be in double quotes"};
        return name;
    }

    // A line is a key only once a track has begun; before that, any word other than "rows" or
    // "track" is a fault.
    void ReadBodyLine()
    {
        if (words_[0] == "rows")
            ReadRows();
        else if (words_[0] == "track")
            ReadTrackLine();
        else if (track_ != kNoTrack)
            ReadKey();
        else
            throw Fault{Shown(words_[0]) + " is neither a rows line nor a track"};
    }

    // "rows order:first-last start seconds-per-row", in play order, before
    // the first track.
    void ReadRows()
    {
        if (document_.music.kind != MusicKind::Module)
            throw Fault{"a stream has no rows lines: its grid gives its rows"};
        if (track_ != kNoTrack)
            throw Fault{"rows lines come before the first track"};
        ExpectWords(4, "rows order:first-last start seconds-per-row");
        RowRange range;
        if (!ParseRowRange(words_[1], range))
            throw Fault{Shown(words_[1]) + " is not a range of rows \"order:first-last\""};
        // The order must be below the module's order count, the last row below kMostModuleRows,
        // and first no greater than last.
        if (range.order >= document_.music.orderCount || range.last >= kMostModuleRows || range.first > range.last)
            throw Fault{"the range " + std::string(words_[1]) + " is out of range"};
        double start = 0.0, rowSeconds = 0.0;
        if (!ParseSeconds(words_[2], start) || !ParseSeconds(words_[3], rowSeconds) || !(rowSeconds > 0.0))
            throw Fault{"a range's start and row length must be seconds, the length above 0"};
        // The whole range is counted before any row is added, so an oversized range adds nothing.
        if (rows_.size() + (range.last - range.first + 1) > kMostPlayedRows)
            throw Fault{"more than " + std::to_string(kMostPlayedRows) + " played rows"};
        // Each start is computed from the range's start rather than summed. "rows 1:0-31 7.68
        // 0.12" puts row 0 at 7.68, row 1 at 7.80 and row 31 at 11.40.
        for (uint32_t row = range.first; row <= range.last; ++row)
            AddPlayedRow(range.order, row, start + (row - range.first) * rowSeconds);
    }

    // Rows last at least kShortestRow (a tick is longer), up to the module's
    // end: what the file says in microseconds keeps its order.
    void AddPlayedRow(uint32_t order, uint32_t row, double start)
    {
        // This holds across all rows lines, so they must come in play order. A row at 7.6805 after
        // one at 7.68 is refused.
        if (!rows_.empty() && !(start >= rows_.back().start + kShortestRow))
            throw Fault{"the played rows must start later and later, each a millisecond or more after the one before"};
        // With seconds 78.08, a row may start at 78.079 at the latest.
        if (start < 0.0 || !(start + kShortestRow <= document_.music.seconds))
            throw Fault{"a played row starts outside the module's length"};
        // The map starts a new pair at 0, so the first play of a row gets pass 1 and a repeat gets
        // pass 2.
        uint32_t &passes = passes_[{order, row}];
        if (++passes > kMostPasses)
            throw Fault{"a row is played more than " + std::to_string(kMostPasses) + " times"};
        rows_.push_back({uint16_t(order), uint16_t(row), uint16_t(passes), start});
    }

    void ReadTrackLine()
    {
        // The first track line closes the rows lines and fixes the module's time base before any
        // key is read.
        PlaceRowsOnce();
        // The name comes from the raw line, not from words_, so inner spaces stay: "track camera
        // fov" names "camera fov". Spaces at both ends are trimmed.
        const std::string_view name = TrackNameOf(line_);
        if (!IsTrackName(name))
            throw Fault{"a track's name must be 1 to " + std::to_string(kMostTrackNameBytes) +
                        " printable bytes without spaces at its ends"};
        // Checked with Find first because FindOrAdd would return the existing track rather than
        // fail.
        if (document_.tracks.Find(name) != kNoTrack)
            throw Fault{"a second track named " + std::string(name)};
        track_ = document_.tracks.FindOrAdd(name, document_.timeBase);
    }

    // The module's played rows become its time base once, when the first
    // track or the end comes.
    void PlaceRowsOnce()
    {
        // rowsPlaced_ keeps the call from Finish from moving the already moved rows_ a second
        // time; for a stream this only sets the flag.
        if (document_.music.kind == MusicKind::Module && !rowsPlaced_)
            document_.timeBase = TimeBase::ForModule(std::move(rows_), document_.music.seconds);
        rowsPlaced_ = true;
    }

    // "position value type", and for a TCB key its tension, continuity and
    // bias.
    void ReadKey()
    {
        SyncKey key;
        // The time base parses the position: "order:row" for a module, "bar:beat:row" for a
        // stream. It must already be final, which PlaceRowsOnce ensures.
        switch (document_.timeBase.ParseLabel(words_[0], key.position)) {
        case TimeBase::LabelRead::Read:
            break;
        case TimeBase::LabelRead::Malformed:
            throw Fault{Shown(words_[0]) + " is not a key's position (" + PositionForm() + ")"};
        case TimeBase::LabelRead::OutOfRange:
            throw Fault{"the key's position " + std::string(words_[0]) + " is out of range"};
        }
        if (words_.size() < 3 || !ParseValue(words_[1], key.value))
            throw Fault{"a key is \"" + PositionForm() + " value type\" with a finite value"};
        // Given data and size, because a string_view word is not null-terminated.
        if (!KeyTypeFromName(words_[2].data(), words_[2].size(), key.type))
            throw Fault{"unknown key type " + Shown(words_[2]) + " (step, linear, smooth, ramp or tcb)"};
        ReadKeyShape(key);
        Track &track = document_.tracks.At(track_);
        const size_t before = track.Keys().size();
        track.SetKey(key);
        // An unchanged key count after SetKey is taken to mean a key already held this position.
        if (track.Keys().size() == before)
            throw Fault{"a second key at " + std::string(words_[0]) + " in track " + track.Name()};
    }

    void ReadKeyShape(SyncKey &key)
    {
        if (key.type != KeyType::Tcb) {
            if (words_.size() != 3)
                throw Fault{"only a tcb key has more than its position, value and type"};
            return;
        }
        // A tcb key needs exactly six words, the last three each from -1 to 1.
        if (words_.size() != 6 || !ParseShape(words_[3], key.tension) || !ParseShape(words_[4], key.continuity) ||
            !ParseShape(words_[5], key.bias))
            throw Fault{"a tcb key ends with its tension, continuity and bias, each from -1 to 1"};
    }

    std::string PositionForm() const
    {
        return document_.music.kind == MusicKind::Module ? "order:row" : "bar:beat:row";
    }

    void ReadAfterEnd()
    {
        // Blank lines after "end" are allowed; NextLine skips them.
        if (NextLine())
            throw Fault{"text after the end line"};
    }

    void Finish()
    {
        PlaceRowsOnce();
        // Tracks are placed only once the time base is final.
        document_.tracks.PlaceAll(document_.timeBase);
    }

    static bool ParseShape(std::string_view word, float &value)
    {
        // ParseValue refuses NaN and infinities, so the range test sees only finite values.
        return ParseValue(word, value) && value >= -1.0f && value <= 1.0f;
    }

    TextLines lines_;
    SyncDocument &document_;
    std::string_view line_;
    std::vector<std::string_view> words_;
    // Gathered from rows lines until PlaceRowsOnce moves them into the time base.
    std::vector<PlayedRow> rows_;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> passes_;
    bool rowsPlaced_ = false;
    // Stays kNoTrack until the first track line; after that, key lines go into this track.
    uint32_t track_ = kNoTrack;
};

} // namespace

ReadOutcome ParseSyncText(std::string_view text, const std::string &fileName, SyncDocument &document)
{
    // Cleared first so that nothing from an earlier document mixes into this one.
    document = SyncDocument{};
    SyncTextReader reader(text, document);
    try {
        reader.ReadAll();
    } catch (const Fault &fault) {
        // Cleared again so that a failed read leaves no partly filled tracks behind.
        document = SyncDocument{};
        // Gives, for example, "demo.sync:12: duplicate key 3:16 in track camera:fov".
        return {false, fileName + ":" + std::to_string(reader.LineNumber()) + ": " + fault.what};
    }
    return {true, {}};
}
