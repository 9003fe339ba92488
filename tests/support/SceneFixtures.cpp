#include "support/SceneFixtures.h"

#include "vdisk/DiskFile.h"

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

DataFile TextFile(const std::string &name, const std::string &text)
{
    return {name, std::vector<uint8_t>(text.begin(), text.end())};
}

SceneData::SceneData(DataAccess, const std::vector<DataFile> &files)
{
    previousDirectory_ = std::filesystem::current_path().string();
    for (const DataFile &file : files)
        WriteFile(folder_.file(file.name), file.data);
    TheEngine.FileAccessMode = PlainFiles;
    if (chdir(folder_.path().c_str()) != 0)
        throw std::runtime_error("cannot enter " + folder_.path());
}

SceneData::~SceneData()
{
    if (chdir(previousDirectory_.c_str()) != 0)
        std::perror("cannot return to the previous directory");
}

std::string AccessName(DataAccess)
{
    return "PlainFiles";
}
