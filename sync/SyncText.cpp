#include "sync/SyncText.h"

#include <charconv>
#include <cmath>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

// The word that starts the text: up to a space, or a quoted name up to its
// closing quote (the whole rest when it has none, which then fails to read).
size_t WordLength(std::string_view text)
{
    if (text.front() != '"') {
        size_t length = 0;
        while (length < text.size() && !IsSpace(text[length]))
            ++length;
        return length;
    }
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

bool TakeCount(std::string_view &text, uint32_t &count)
{
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 9)
        return false;
    std::from_chars(text.data(), text.data() + digits, count);
    text.remove_prefix(digits);
    return true;
}

bool TakeChar(std::string_view &text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

template <typename Number>
bool ParseFinite(std::string_view word, Number &value)
{
    Number parsed{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), parsed);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

template <typename Number>
std::string Shortest(Number value)
{
    char text[48];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

} // namespace

bool TextLines::Next(std::string_view &line)
{
    if (done_)
        return false;
    const size_t end = rest_.find('\n');
    if (end == std::string_view::npos) {
        line = rest_;
        done_ = true;
        if (line.empty())
            return false;
    } else {
        line = rest_.substr(0, end);
        rest_.remove_prefix(end + 1);
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    ++number_;
    return true;
}

std::vector<std::string_view> SplitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    while (!line.empty()) {
        if (IsSpace(line.front())) {
            line.remove_prefix(1);
            continue;
        }
        const size_t length = WordLength(line);
        words.push_back(line.substr(0, length));
        line.remove_prefix(length);
    }
    return words;
}

std::string_view TrackNameOf(std::string_view line)
{
    while (!line.empty() && IsSpace(line.front()))
        line.remove_prefix(1);
    line.remove_prefix(std::string_view("track").size());
    while (!line.empty() && IsSpace(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && IsSpace(line.back()))
        line.remove_suffix(1);
    return line;
}

bool UnquoteName(std::string_view word, std::string &name)
{
    if (word.size() < 2 || word.front() != '"' || word.back() != '"')
        return false;
    name.clear();
    for (size_t i = 1; i + 1 < word.size(); ++i) {
        if (word[i] == '\\') {
            if (i + 2 >= word.size())
                return false;
            ++i;
        } else if (word[i] == '"') {
            return false;
        }
        name += word[i];
    }
    return true;
}

std::string QuoteName(const std::string &name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool ParseCount(std::string_view word, uint32_t &count)
{
    return TakeCount(word, count) && word.empty();
}

bool ParseSeconds(std::string_view word, double &seconds)
{
    return ParseFinite(word, seconds);
}

bool ParseValue(std::string_view word, float &value)
{
    return ParseFinite(word, value);
}

std::string FormatValue(float value)
{
    return Shortest(value);
}

std::string FormatNumber(double value)
{
    return Shortest(value);
}

std::string FormatSeconds(double seconds, double unitsPerSecond)
{
    return Shortest(std::round(seconds * unitsPerSecond) / unitsPerSecond);
}

bool ParseRowRange(std::string_view word, RowRange &range)
{
    return TakeCount(word, range.order) && TakeChar(word, ':') && TakeCount(word, range.first) &&
           TakeChar(word, '-') && TakeCount(word, range.last) && word.empty();
}
