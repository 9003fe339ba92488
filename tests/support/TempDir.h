// Test helpers for files: a temporary folder removed with everything in it,
// and whole-file writing and reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // The path of name inside the folder.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string &path, const std::string &bytes);
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> ReadFile(const std::string &path);
// Writes the file, making the folders on its path first.
void Put(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> TextBytes(const std::string &text);
