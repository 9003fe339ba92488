// The text form of one settings key: a header line, then one value per line
// in the order the values were first written:
//
//     VeltraDX7 settings 1
//     dword "Width" 640
//     sz "Veltra" "VeltraDX7 v1.0, \x22quoted\x22"
//     binary "Blob" hex:00ff10
//     type:7 "Other" hex:
//
// Names and strings are quoted; bytes outside printable ASCII, '"' and '\'
// are written \xHH. A dword is a 4-byte value written in decimal; a value
// whose bytes do not fit its type's short form is written with its type
// number and hex data, so every value reads back byte for byte.
#pragma once

#include "platform/win/Win32.h"

#include <string>
#include <vector>

struct SettingsValue {
    std::string name;
    DWORD type;
    std::string data;
};

// False when the text is not a settings file (no header): the key is
// missing. Otherwise the values up to the first line that does not parse.
bool ParseSettings(const std::string &text, std::vector<SettingsValue> &values);

std::string FormatSettings(const std::vector<SettingsValue> &values);
