/*
 * Reads and writes FILE.sync.view line by line: a fixed first line, then lines that each start
 * with a word and one space. ReadView applies folds and bookmarks as it reads them, but hands the
 * column names to Arrange only once the file has been read. WriteView builds the whole text first,
 * then replaces the file by way of a temporary one.
 */
#include "tools/sync/ViewFile.h"

#include "sync/DataFiles.h"
#include "sync/SyncText.h"
#include "tools/sync/EditModel.h"

#include <cstdio>
#include <string_view>

namespace {

constexpr std::string_view kFirstLine = "veltra-sync-view 1";

// The rest of the line after the word and one space, or false.
bool After(std::string_view line, std::string_view word, std::string &rest)
{
    // There must be at least one byte after the space, so "column " alone or "columns x" gives
    // false.
    if (line.size() <= word.size() + 1 || line.substr(0, word.size()) != word || line[word.size()] != ' ')
        return false;
    rest = std::string(line.substr(word.size() + 1));
    return true;
}

} // namespace

std::string ViewPath(const std::string &syncPath)
{
    return syncPath + ".view";
}

void ReadView(const std::string &syncPath, EditModel &model)
{
    std::vector<uint8_t> bytes;
    if (ReadPlainFile(ViewPath(syncPath), bytes) != FileRead::Read)
        return;
    TextLines lines(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    std::string_view line;
    // A file whose first line differs, a different format number included, is ignored as a whole.
    if (!lines.Next(line) || line != kFirstLine)
        return;
    std::vector<std::string> columns;
    std::string rest;
    while (lines.Next(line)) {
        RowPosition position;
        // Unknown words are skipped. So are bookmarks whose label does not parse or whose row is
        // unreachable.
        if (After(line, "column", rest))
            columns.push_back(rest);
        else if (After(line, "folded", rest))
            model.SetFolded(rest, true);
        else if (After(line, "bookmark", rest) && model.Time().ParseLabel(rest, position) == TimeBase::LabelRead::Read &&
                 model.Time().IndexOf(position) != kUnreachable)
            model.ToggleBookmark(model.Time().IndexOf(position));
    }
    model.Arrange(columns);
}

bool WriteView(const std::string &syncPath, const EditModel &model)
{
    std::string text = std::string(kFirstLine) + "\n";
    for (size_t column = 0; column < model.ColumnCount(); ++column)
        text += "column " + model.Column(column).Name() + "\n";
    for (const std::string &group : model.FoldedGroups())
        text += "folded " + group + "\n";
    for (int32_t row : model.Bookmarks())
        text += "bookmark " + model.Time().Label(model.Time().PositionOf(row)) + "\n";
    const std::string path = ViewPath(syncPath);
    // The text goes to PATH.new, which is then renamed over the view file, so a failed write
    // leaves the old view in place. On any failure the temporary file is removed.
    const std::string temporary = path + ".new";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
