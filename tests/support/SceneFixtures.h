// Data files for loader tests, placed where the engine's file layer finds
// them under one access mode: plain files in a temporary current directory
// (objects are opened by their bare names there), or members of an archive
// built with the archive writer and opened as the engine opens its virtual
// disk, read in place or cached. Objects loaded for drawing need a device
// for their vertex buffers: unless the display already has one, a fake
// display stands in for the life of the object.
#pragma once

#include "VeltraDX7.h"
#include "support/EngineState.h"
#include "support/FakeGraphics.h"
#include "support/TempDir.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class DataAccess { PlainFiles, ArchiveDirect, ArchiveCached };

// How archive members are stored; reading in place needs stored members.
enum class Packing { Stored, Compressed };

struct DataFile {
    std::string name;
    std::vector<uint8_t> data;
};

DataFile TextFile(const std::string &name, const std::string &text);

// Installs the files for the life of the object and puts the engine record
// and the current directory back afterwards.
class SceneData {
public:
    SceneData(DataAccess access, const std::vector<DataFile> &files, Packing packing = Packing::Stored);
    ~SceneData();
    SceneData(const SceneData &) = delete;
    SceneData &operator=(const SceneData &) = delete;

    // The temporary folder, the current directory while the object lives.
    const TempDir &folder() const { return folder_; }

private:
    void OpenArchive(DataAccess access, const std::vector<DataFile> &files, Packing packing);
    void StandInDisplay();

    EngineStateGuard engine_;
    std::unique_ptr<FakeGraphics> graphics_;
    TempDir folder_;
    std::string archivePath_;
    ConfigureVLDX7 config_{};
    std::string previousDirectory_;
};

// Names an access mode and packing in test output.
std::string AccessName(DataAccess access, Packing packing = Packing::Stored);
