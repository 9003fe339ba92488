// The three commands of the vdisk program. Each prints its own errors on
// standard error and returns the program's exit status: 0 done, 1 failed,
// 2 wrong arguments.
#pragma once

#include <string>
#include <vector>

// vdisk pack ARCHIVE [--auto|--store|--compress] FILE...
int PackCommand(const std::string &archive, const std::vector<std::string> &arguments);
// vdisk list ARCHIVE
int ListCommand(const std::string &archive);
// vdisk extract ARCHIVE [NAME...] [-C DIR]
int ExtractCommand(const std::string &archive, const std::vector<std::string> &arguments);
