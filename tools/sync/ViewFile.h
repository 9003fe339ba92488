// The editor's own settings for a sync file, kept beside it in FILE.sync.view
// so that they outlive the session: the columns' order, the folded groups
// and the bookmarks. The sync file itself lists tracks by name; this order
// is only how the editor shows them. A missing or odd view file is no fault:
// what cannot be used is ignored.
//
//   veltra-sync-view 1
//   column camera:fov
//   folded light
//   bookmark 3:16
#pragma once

#include <string>
#include <vector>

class EditModel;

std::string ViewPath(const std::string &syncPath);

// The view file's settings applied to the model just opened.
void ReadView(const std::string &syncPath, EditModel &model);
// False when the file could not be written.
bool WriteView(const std::string &syncPath, const EditModel &model);
