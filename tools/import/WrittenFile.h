// A file the importer's writers made, in memory: its 8.3 name (or the scene
// file's name) and its bytes. The program writes them into the output
// folder; the tests hand them to the engine's loaders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WrittenFile {
    std::string name;
    std::vector<uint8_t> data;
};
