/*
 * Converts a key's values to the line-based text form and back. FormatSettings writes the header,
 * then one line per value in the dword, sz or binary form, or with a type number and hex data when
 * no short form fits. ParseSettings splits the text into lines and hands each one to ParseLine,
 * which walks it with a LineReader. A LineReader method moves its single position only when it
 * matches, so ParseLine chains the calls with && and accepts a line only if the whole chain
 * succeeds and the position reaches the end.
 */
#include "platform/win/SettingsFile.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kHeader = "VeltraDX7 settings 1";

// Returns the digit's value in either case, or -1, which callers use to end a run of digits or to
// reject an escape.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A newline byte becomes \x0a and a quote becomes \x22, so no raw line break or quote can end the
// line or the string early.
void AppendQuoted(std::string &out, const std::string &bytes)
{
    out += '"';
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        }
    }
    out += '"';
}

void AppendHex(std::string &out, const std::string &bytes)
{
    out += "hex:";
    for (unsigned char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        out += pair;
    }
}

// Callers pass exactly four bytes; FormatSettings checks the size first.
uint32_t DwordOf(const std::string &bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data(), 4); // stored little-endian, as the machine is
    return value;
}

// A reader over one line; every Read* consumes what it reads and fails
// without a partial result.
class LineReader {
public:
    // Keeps a reference, so the reader must not outlive the line it reads.
    explicit LineReader(const std::string &line) : line_(line) {}

    bool Literal(const char *text)
    {
        size_t length = std::strlen(text);
        if (line_.compare(at_, length, text) != 0)
            return false;
        at_ += length;
        return true;
    }

    bool Quoted(std::string &out)
    {
        if (!Literal("\""))
            return false;
        out.clear();
        while (at_ < line_.size() && line_[at_] != '"') {
            char c = line_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash must be followed by x and two hex digits; any other escape fails the
            // line.
            if (at_ + 3 > line_.size() || line_[at_] != 'x')
                return false;
            int high = HexDigit(line_[at_ + 1]), low = HexDigit(line_[at_ + 2]);
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            at_ += 3;
        }
        return Literal("\"");
    }

    bool Hex(std::string &out)
    {
        if (!Literal("hex:"))
            return false;
        out.clear();
        // Consumes digits in pairs, so an odd count fails; no digits at all gives empty data.
        while (at_ < line_.size() && HexDigit(line_[at_]) >= 0) {
            if (at_ + 1 == line_.size() || HexDigit(line_[at_ + 1]) < 0)
                return false;
            int high = HexDigit(line_[at_]), low = HexDigit(line_[at_ + 1]);
            out += static_cast<char>(high * 16 + low);
            at_ += 2;
        }
        return true;
    }

    // Checking the limit after each digit stops before overflow: with a limit of 0xFFFFFFFF, the
    // text 4294967296 fails on its last digit. Finding no digit also fails.
    bool Number(uint64_t limit, uint64_t &value)
    {
        size_t start = at_;
        value = 0;
        while (at_ < line_.size() && line_[at_] >= '0' && line_[at_] <= '9') {
            value = value * 10 + static_cast<uint64_t>(line_[at_++] - '0');
            if (value > limit)
                return false;
        }
        return at_ > start;
    }

    bool AtEnd() const { return at_ == line_.size(); }

private:
    const std::string &line_;
    size_t at_ = 0;
};

bool ParseLine(const std::string &line, SettingsValue &value)
{
    LineReader reader(line);
    uint64_t number = 0;
    bool parsed = false;
    // A failed Literal leaves the position unchanged, so each form is tried from the start of the
    // line.
    if (reader.Literal("dword ")) {
        value.type = REG_DWORD;
        parsed = reader.Quoted(value.name) && reader.Literal(" ") && reader.Number(0xFFFFFFFFu, number);
        uint32_t dword = static_cast<uint32_t>(number);
        value.data.assign(reinterpret_cast<const char *>(&dword), 4);
    } else if (reader.Literal("sz ")) {
        value.type = REG_SZ;
        parsed = reader.Quoted(value.name) && reader.Literal(" ") && reader.Quoted(value.data);
    } else if (reader.Literal("binary ")) {
        value.type = REG_BINARY;
        parsed = reader.Quoted(value.name) && reader.Literal(" ") && reader.Hex(value.data);
    } else if (reader.Literal("type:") && reader.Number(0xFFFFFFFFu, number) && reader.Literal(" ")) {
        value.type = static_cast<DWORD>(number);
        parsed = reader.Quoted(value.name) && reader.Literal(" ") && reader.Hex(value.data);
    }
    // Anything left after a valid value, even one space, rejects the line.
    return parsed && reader.AtEnd();
}

} // namespace

bool ParseSettings(const std::string &text, std::vector<SettingsValue> &values)
{
    values.clear();
    bool headerSeen = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!headerSeen) {
            // Anything before the header, even a blank line, makes the whole text count as a
            // missing key.
            if (line != kHeader)
                return false;
            headerSeen = true;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        SettingsValue value;
        if (!ParseLine(line, value))
            break; // a damaged line ends what can be trusted
        values.push_back(std::move(value));
    }
    // Empty text gives false; a header alone gives true with no values.
    return headerSeen;
}

std::string FormatSettings(const std::vector<SettingsValue> &values)
{
    std::string out = std::string(kHeader) + "\n";
    for (const SettingsValue &value : values) {
        // A REG_DWORD whose data is not four bytes falls through to the type:4 hex form, so it
        // still reads back byte for byte.
        if (value.type == REG_DWORD && value.data.size() == 4) {
            out += "dword ";
            AppendQuoted(out, value.name);
            out += ' ';
            out += std::to_string(DwordOf(value.data));
        } else if (value.type == REG_SZ) {
            out += "sz ";
            AppendQuoted(out, value.name);
            out += ' ';
            AppendQuoted(out, value.data);
        } else {
            out += value.type == REG_BINARY ? std::string("binary ") : "type:" + std::to_string(value.type) + " ";
            AppendQuoted(out, value.name);
            out += ' ';
            AppendHex(out, value.data);
        }
        out += '\n';
    }
    return out;
}
