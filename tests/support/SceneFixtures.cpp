/*
 * Installs test data files where the engine's file layer finds them, as plain files in a temporary
 * folder or as members of an archive there that is opened as the virtual disk. The constructor
 * then makes that folder the current directory and installs a fake display if the display record
 * has no Direct3D object. The destructor closes the archive only when one was built, and then
 * returns to the directory saved at the start.
 */
#include "support/SceneFixtures.h"

#include "display/DisplayState.h"
#include "interface/Engine.h"
#include "tools/vdisk/ArchiveWriter.h"
#include "vdisk/DiskFile.h"
#include "vdisk/FileAccess.h"
#include "vdisk/VirtualDisk.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

DataFile TextFile(const std::string &name, const std::string &text)
{
    return {name, std::vector<uint8_t>(text.begin(), text.end())};
}

SceneData::SceneData(DataAccess access, const std::vector<DataFile> &files, Packing packing)
{
    // Saved before the chdir below so the destructor can return to it.
    previousDirectory_ = std::filesystem::current_path().string();
    if (access == DataAccess::PlainFiles) {
        for (const DataFile &file : files)
            WriteFile(folder_.file(file.name), file.data);
        TheFileAccess.Mode = PlainFiles;
    } else {
        OpenArchive(access, files, packing);
    }
    if (chdir(folder_.path().c_str()) != 0)
        throw std::runtime_error("cannot enter " + folder_.path());
    StandInDisplay();
}

void SceneData::StandInDisplay()
{
    // An existing Direct3D object is kept, and graphics_ then stays null.
    if (TheDisplay.Direct3D != nullptr)
        return;
    graphics_ = std::make_unique<FakeGraphics>();
    FakeDisplay display = graphics_->StartDisplay(640, 480);
    TheDisplay.DirectDraw = display.directDraw;
    TheDisplay.Direct3D = display.direct3D;
    TheDisplay.Device = display.device;
}

void SceneData::OpenArchive(DataAccess access, const std::vector<DataFile> &files, Packing packing)
{
    std::vector<ArchiveMember> members;
    for (const DataFile &file : files)
        members.push_back({file.name, file.data, packing == Packing::Compressed});
    archivePath_ = folder_.file("data.vdk");
    if (!WriteArchive(archivePath_, members))
        throw std::runtime_error("cannot write " + archivePath_);

    config_.Size = sizeof(ConfigureVLDX7);
    config_.ApplicationName = const_cast<char *>("SceneTest");
    // The pointer into archivePath_ stays valid because the member is not changed again while the
    // object lives.
    config_.ArchiveFileName = archivePath_.data();
    config_.BitsPerPixel = 32;
    config_.FileAccessMode = static_cast<signed char>(access == DataAccess::ArchiveDirect ? ArchiveDirect : ArchiveCached);
    // The access mode is started before the virtual disk is opened.
    StartFileAccess(config_.FileAccessMode);
    if (!OpenVirtualDisk(archivePath_.c_str()))
        throw std::runtime_error("cannot open " + archivePath_);
}

SceneData::~SceneData()
{
    if (!archivePath_.empty()) {
        CloseVirtualDisk();
        // Both steps are taken only when an archive was opened, since plain files set up neither.
        std::free(TheFileAccess.CacheBuffer1);
    }
    // A failed chdir is only reported, since a destructor must not throw.
    if (chdir(previousDirectory_.c_str()) != 0)
        std::perror("cannot return to the previous directory");
}

std::string AccessName(DataAccess access, Packing packing)
{
    switch (access) {
    case DataAccess::PlainFiles:
        return "PlainFiles";
    case DataAccess::ArchiveDirect:
        return "ArchiveDirect";
    case DataAccess::ArchiveCached:
        break;
    }
    // Packing is named only for the cached mode, so ArchiveDirect with Compressed still gives
    // "ArchiveDirect".
    return packing == Packing::Compressed ? "ArchiveCachedCompressed" : "ArchiveCached";
}
