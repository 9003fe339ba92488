// Reading the text lines of a scene file: fields, numbers, keywords, and the
// bare file name inside a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The next field of a line: one character forward, then on to the next
// space, whose position is the result. Never moves past the terminator, so a
// missing field reads as 0.
const char *NextField(const char *position);

// The position index characters into the line, or its terminator when the
// line is shorter.
const char *FieldAt(const char *line, size_t index);

// Numbers with the C library's conversion rules (leading white space
// skipped, conversion stops at the first character that does not fit, 0 when
// nothing fits), in the "C" locale whatever the host's. Integers saturate at
// the 32-bit range.
int32_t ReadInt(const char *position);
float ReadFloat(const char *position);

// Whether the text begins with the keyword, compared over the keyword's
// length (or over length characters of it).
bool StartsWith(const char *text, const char *keyword);
bool StartsWith(const char *text, const char *keyword, size_t length);

// Cuts the CR and LF characters off the end of a line.
void StripLineEnd(char *line);

// The bare file name inside a path: from the first '.' after the first
// character, the dot and three more characters are kept; the name begins
// after the last character before the dot that is not a plain name
// character (a blank, a character from '!' to ',', '\', '/', or one above
// 126). Objects\cube.lwo gives cube.lwo. A path without such a dot gives its
// last name the same way. Line-end characters are never part of the name.
std::string ExtractFileName(const char *path);
