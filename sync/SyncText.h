// The small pieces of the sync file's text: lines, words, numbers, quoted
// names and row ranges, read and written the same way everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text's lines one by one, without their line ends (LF or CR LF),
// counting them from 1.
class TextLines {
public:
    explicit TextLines(std::string_view text) : rest_(text) {}
    bool Next(std::string_view &line);
    size_t Number() const { return number_; }

private:
    std::string_view rest_;
    size_t number_ = 0;
    bool done_ = false;
};

// The line's words, split at spaces and tabs; a word that starts with a
// double quote runs to the closing one (a backslash keeps the character
// after it), spaces included.
std::vector<std::string_view> SplitWords(std::string_view line);

// What follows "track" and the spaces after it, without spaces at the end.
std::string_view TrackNameOf(std::string_view line);

// "name" with its quotes, backslashes before quotes and backslashes; false
// when the word is not one quoted name.
bool UnquoteName(std::string_view word, std::string &name);
std::string QuoteName(const std::string &name);

// A whole word as a count (digits only, at most 9), a finite double, or a
// finite float.
bool ParseCount(std::string_view word, uint32_t &count);
bool ParseSeconds(std::string_view word, double &seconds);
bool ParseValue(std::string_view word, float &value);

// The shortest text that reads back as the same number.
std::string FormatValue(float value);
std::string FormatNumber(double value);
// Seconds rounded to whole units (1e6 units per second: microseconds), as
// short as reads back the same.
std::string FormatSeconds(double seconds, double unitsPerSecond);

// "order:first-last" of a rows line.
struct RowRange {
    uint32_t order = 0;
    uint32_t first = 0;
    uint32_t last = 0;
};
bool ParseRowRange(std::string_view word, RowRange &range);
