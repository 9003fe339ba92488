// Line-by-line reading of the text files the converter takes (Wavefront OBJ
// and MTL): statements split into words, numbers read the same in every
// locale, and the error that names the file and line of what went wrong.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A conversion that cannot go on; the message says why (and where).
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One statement: its keyword, the words after it and the text after the
// keyword (names may hold blanks).
struct Statement {
    int line = 0; // 1-based number of the statement's first line
    std::string keyword;
    std::vector<std::string> words;
    std::string rest;

    // The text from the given word to the end of the statement.
    std::string RestFrom(size_t word) const { return rest.substr(offsets[word]); }

    std::vector<size_t> offsets; // where each word starts in rest
};

class StatementReader {
public:
    // Opens the file; a file that cannot be opened is a ConversionError.
    explicit StatementReader(const std::string &path);

    // The next statement, skipping blank lines and comments; false at the end.
    // A line ending in a backslash continues on the next one.
    bool Next(Statement &statement);

    // "path:line: what", as a ConversionError.
    [[noreturn]] void Fail(const Statement &statement, const std::string &what) const;

    const std::string &path() const { return path_; }

private:
    bool ReadLine(std::string &text);

    std::string path_;
    std::ifstream stream_;
    int lineNumber_ = 0;
};

// A number of the C locale's form ("-1.5e3", a leading '+' allowed); false
// for anything else, including infinities and values that are not numbers.
bool ParseNumber(std::string_view word, double &value);
bool ParseInteger(std::string_view word, long &value);

// The file name at the end of a path, with '/' or '\' as separators.
std::string BaseName(std::string_view path);
