#include "sync/SyncText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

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

#if defined(__cpp_lib_to_chars)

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

#else

// Where the C++ library has no floating-point from_chars and to_chars (the
// web build's, of this emscripten), the C library's conversions stand in:
// in the "C" locale whatever the host chose, reading the same words and
// writing the same shortest form (the digits printf rounds to, which are
// Ryu's but in rare cases one more).

// The thread in the "C" locale for the life of the object.
class InCLocale {
public:
    InCLocale() : previous_(uselocale(CLocale())) {}
    ~InCLocale() { uselocale(previous_); }
    InCLocale(const InCLocale &) = delete;
    InCLocale &operator=(const InCLocale &) = delete;

private:
    static locale_t CLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        return c;
    }

    locale_t previous_;
};

// What from_chars reads: an optional minus, digits with an optional point,
// an optional exponent; strtod would also take a plus, hexadecimal, "inf".
bool IsDecimalNumber(std::string_view word)
{
    size_t at = !word.empty() && word.front() == '-' ? 1 : 0;
    size_t digits = 0;
    bool point = false;
    for (; at < word.size(); ++at) {
        if (word[at] >= '0' && word[at] <= '9')
            ++digits;
        else if (word[at] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return false;
    if (at < word.size() && (word[at] == 'e' || word[at] == 'E')) {
        ++at;
        if (at < word.size() && (word[at] == '-' || word[at] == '+'))
            ++at;
        if (at == word.size())
            return false;
        while (at < word.size() && word[at] >= '0' && word[at] <= '9')
            ++at;
    }
    return at == word.size();
}

float ReadNumber(const char *text, char **end, float)
{
    return std::strtof(text, end);
}

double ReadNumber(const char *text, char **end, double)
{
    return std::strtod(text, end);
}

template <typename Number>
bool ParseFinite(std::string_view word, Number &value)
{
    if (!IsDecimalNumber(word))
        return false;
    const std::string text(word);
    InCLocale inC;
    char *end = nullptr;
    errno = 0;
    const Number parsed = ReadNumber(text.c_str(), &end, Number{});
    // Out of range: past the largest number, or so small it reads as 0.
    if (end != text.c_str() + text.size() || !std::isfinite(parsed) || (errno == ERANGE && parsed == 0))
        return false;
    value = parsed;
    return true;
}

// The fewest significant digits that read back as the value, written fixed
// or with an exponent, whichever is shorter (fixed on a tie), as to_chars
// writes them.
template <typename Number>
std::string Shortest(Number value)
{
    InCLocale inC;
    char scientific[48];
    int digits = 1;
    for (;; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, double(value));
        if (digits >= std::numeric_limits<Number>::max_digits10 ||
            ReadNumber(scientific, nullptr, Number{}) == value)
            break;
    }
    const char *exponent = std::strchr(scientific, 'e');
    const int decimals = exponent != nullptr ? std::max(0, digits - 1 - std::atoi(exponent + 1)) : 0;
    char fixed[400];
    std::snprintf(fixed, sizeof fixed, "%.*f", decimals, double(value));
    return std::strlen(fixed) <= std::strlen(scientific) ? fixed : scientific;
}

#endif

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
