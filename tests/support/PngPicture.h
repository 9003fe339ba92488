// Reading a PNG a program wrote (a capture, a screenshot) as RGB pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *At(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// The file's pixels; an empty picture (width 0) when it cannot be read.
Picture ReadPng(const std::string &path);
