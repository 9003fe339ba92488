// Where the platform layer keeps the user's files, and how outside names
// become file names that stay inside those places.
#pragma once

#include <string>

// A file name made from any text: letters, digits, '-' and '_' stay as they
// are, every other byte becomes %XX (so '/', '.', '\\' and control characters
// never reach the file system as themselves). Case is kept. Texts whose
// encoding would exceed 200 bytes are cut and end in a hash of the whole
// text, so that different texts keep different names.
std::string SafeFileName(const std::string &text);

// The folder for settings: $XDG_CONFIG_HOME/VeltraDX7 (an absolute
// XDG_CONFIG_HOME only), else ~/.config/VeltraDX7. Not created here.
std::string SettingsDirectory();

// Creates directory (and missing parents) with mode 0700; true when it
// exists as a directory afterwards.
bool MakeDirectories(const std::string &directory);

// A directory only this user can reach, for lock files: $XDG_RUNTIME_DIR when
// it is an absolute path to a directory of the user's own with no access for
// others, else /tmp/veltradx7-<uid>, created 0700 and checked the same way.
// Empty when neither can be had.
std::string PrivateRuntimeDirectory();
