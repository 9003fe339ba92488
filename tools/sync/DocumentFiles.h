// The sync editor's files: the sync file opened with its music, saved
// through the sync library's writer (atomically), and the autosave beside it.
//
// A sync file that is there but cannot be read is not opened, and the
// library's writer never replaces it. The autosave, FILE.sync.autosave, is
// a whole sync file too, written the same way while there are changes not
// saved; veltra-sync FILE.sync --recover opens its tracks in place of the
// file's, and a save removes it.
#pragma once

#include "sync/Document.h"
#include "sync/SyncFile.h"

#include <string>
#include <vector>

class EditModel;

struct OpenRequest {
    std::string path;      // the sync file; made by the first save when it is not there
    std::string musicPath; // empty: the music the file names, beside it or in the working folder
    bool recover = false;  // the autosave's tracks instead of the file's
    BeatGrid grid;         // a new file's grid for an MP3
};

struct OpenedDocument {
    SyncDocument document;
    std::string musicPath;             // the music file found, or empty (the file's rows then give the time)
    std::vector<uint8_t> musicBytes;   // its bytes
    bool exists = false;               // the sync file was there
    std::vector<std::string> warnings; // one line each
};

// False with the reason in error (naming the file and line) when the sync
// file or its autosave cannot be read, or the music cannot be played as the
// file needs it.
bool OpenDocument(const OpenRequest &request, OpenedDocument &opened, std::string &error);

// True for a name ending in ".mp3", in any case.
bool IsMp3Path(const std::string &path);

std::string AutosavePath(const std::string &path);
// The model's document written to the path: WriteSyncFile's outcome. A
// successful save removes the autosave.
WriteOutcome SaveDocument(const std::string &path, const EditModel &model);
WriteOutcome WriteAutosave(const std::string &path, const EditModel &model);
