// Data files for loader tests, placed where the engine's file layer finds
// them under one access mode: plain files in a temporary current directory
// (objects are opened by their bare names there).
#pragma once

#include "support/EngineState.h"
#include "support/TempDir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class DataAccess { PlainFiles };

struct DataFile {
    std::string name;
    std::vector<uint8_t> data;
};

DataFile TextFile(const std::string &name, const std::string &text);

// Installs the files for the life of the object and puts the engine's file
// layer and the current directory back afterwards.
class SceneData {
public:
    SceneData(DataAccess access, const std::vector<DataFile> &files);
    ~SceneData();
    SceneData(const SceneData &) = delete;
    SceneData &operator=(const SceneData &) = delete;

    // Where the files were written.
    const TempDir &folder() const { return folder_; }

private:
    EngineStateGuard engine_;
    TempDir folder_;
    std::string previousDirectory_;
};

// Names an access mode in test output.
std::string AccessName(DataAccess access);
