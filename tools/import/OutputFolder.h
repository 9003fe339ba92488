// Putting a conversion's files into the output folder all at once: they are
// written into a new folder beside it first, and moved into place only when
// every one was written, so a failure leaves the output folder as it was.
#pragma once

#include "tools/import/WrittenFile.h"

#include <string>
#include <vector>

// True when the folder does not exist or holds nothing.
bool FolderIsEmpty(const std::string &folder);

// Writes the files into folder (made when missing; files of the same names
// are replaced). False, with a message, when any could not be written; the
// folder is then untouched.
bool PlaceFiles(const std::string &folder, const std::vector<WrittenFile> &files, std::string &error);
