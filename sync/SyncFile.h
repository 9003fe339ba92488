// The sync file: one text file per demo, read from text and written back in
// a stable order (tracks by name, keys by position) so that two people's
// changes diff and merge as text. docs/sync.md has the format.
//
//   veltra-sync 1
//   module "demo.xm" orders 12 seconds 78.08
//   rows 0:0-63 0 0.12
//   rows 1:0-31 7.68 0.12
//   track camera:fov
//     0:0 45 tcb 0 0 0
//     2:16 60 linear
//   end
#pragma once

#include "sync/Document.h"

#include <string>
#include <string_view>

// What reading a file gave.
struct ReadOutcome {
    bool ok = false;
    std::string error; // "demo.sync:12: duplicate key 3:16 in track camera:fov"
};

// Reads the text of the file named fileName (the name is only used in
// messages) into the document, which is left empty on failure. Never reads
// outside the text, whatever it holds.
ReadOutcome ParseSyncText(std::string_view text, const std::string &fileName, SyncDocument &document);

// The document as the file's text.
std::string FormatSyncText(const SyncDocument &document);

// What writing gave: empty on success, else why nothing was replaced.
struct WriteOutcome {
    bool ok = false;
    bool refused = false; // the file there is not a readable sync file
    std::string error;
};

// Writes the text to path through a temporary file in the same folder that
// is renamed over the old file, so that a reader sees the old file or the
// new one, never a part. A file at path that is there but does not read as
// a sync file is left as it is (refused).
WriteOutcome WriteSyncFile(const std::string &path, const SyncDocument &document);
