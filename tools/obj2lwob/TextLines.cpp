/*
 * StatementReader turns a file into statements. ReadLine yields physical lines and counts them.
 * Next joins backslash continuations, skips blank and '#' lines, and splits the keyword from the
 * trimmed rest. SplitWords records each word with its offset in rest, so RestFrom returns text
 * with its blanks intact. ParseNumber and ParseInteger use from_chars, which ignores the locale
 * but refuses a leading '+'.
 */
#include "tools/obj2lwob/TextLines.h"

#include <charconv>
#include <cmath>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void SplitWords(Statement &statement)
{
    const std::string_view text = statement.rest;
    statement.words.clear();
    statement.offsets.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        if (i > start) {
            statement.words.emplace_back(text.substr(start, i - start));
            statement.offsets.push_back(start);
        }
    }
}

// from_chars refuses '+', so it is dropped, but only before something other than '-'. "+-2" and a
// lone "+" stay as they are and fail to parse.
std::string_view WithoutPlus(std::string_view word)
{
    if (word.size() > 1 && word.front() == '+' && word[1] != '-')
        word.remove_prefix(1);
    return word;
}

} // namespace

StatementReader::StatementReader(const std::string &path) : path_(path), stream_(path, std::ios::binary)
{
    if (!stream_)
        throw ConversionError(path + ": cannot open the file");
}

bool StatementReader::ReadLine(std::string &text)
{
    if (!std::getline(stream_, text))
        return false;
    ++lineNumber_;
    // The stream is binary, so a CRLF line still ends in '\r' here.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return true;
}

bool StatementReader::Next(Statement &statement)
{
    std::string text;
    for (;;) {
        if (!ReadLine(text))
            return false;
        // Set before any continuation is read, so an error points at the statement's first line.
        statement.line = lineNumber_;
        std::string piece;
        // A backslash followed by blanks does not continue the line. At end of file, the backslash
        // is dropped and the statement ends. Joining comes before the comment check, so a
        // continued comment is skipped whole.
        while (!text.empty() && text.back() == '\\') {
            text.pop_back();
            if (!ReadLine(piece))
                break;
            text += ' ';
            text += piece;
        }
        const std::string_view line = Trim(text);
        if (line.empty() || line.front() == '#')
            continue;
        size_t end = 0;
        while (end < line.size() && !IsBlank(line[end]))
            ++end;
        statement.keyword = std::string(line.substr(0, end));
        statement.rest = std::string(Trim(line.substr(end)));
        SplitWords(statement);
        return true;
    }
}

void StatementReader::Fail(const Statement &statement, const std::string &what) const
{
    throw ConversionError(path_ + ":" + std::to_string(statement.line) + ": " + what);
}

bool ParseNumber(std::string_view word, double &value)
{
    word = WithoutPlus(word);
    const char *end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    // from_chars also reads "inf" and "nan", hence the finiteness check. A value out of range, or
    // leftover text as in "1.5x", fails.
    return error == std::errc() && stop == end && std::isfinite(value);
}

bool ParseInteger(std::string_view word, long &value)
{
    word = WithoutPlus(word);
    const char *end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && stop == end;
}

std::string BaseName(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
