// The smallest host: reaches the installed library through the installed
// header and opens the installed lens-flare image, from the data folder the
// CMake package names (compiled in) or the one given as its first argument;
// then reads a value from the sync file given as its last argument through
// the installed sync library.
#include <VeltraDX7.h>
#include <VeltraSync.h>

#include <cstdio>
#include <string>

namespace {

// The track "fade" of the file at 0:2 and half a row: 2.5 when the file keys
// it linearly from 0 at 0:0 to 4 at 0:4.
bool SyncValueRead(const char *fileName)
{
    VeltraSyncSettings settings{};
    settings.Size = sizeof settings;
    settings.FileName = fileName;
    settings.Mode = VELTRA_SYNC_PLAY;
    VeltraSyncHost *sync = nullptr;
    char message[256];
    if (VeltraSyncOpen(&settings, &sync, message, sizeof message) != VELTRA_SYNC_OK)
        return false;
    const VeltraSyncTrack fade = VeltraSyncGetTrack(sync, "fade");
    VeltraSyncSetModuleRow(sync, 0, 2, 0.5);
    const float value = VeltraSyncValue(sync, fade);
    VeltraSyncClose(sync);
    std::printf("VeltraSync: fade %g at 0:2 and a half\n", value);
    return value == 2.5f;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef VELTRA_PACKAGE_DATA_DIR
    std::string data = VELTRA_PACKAGE_DATA_DIR;
    const int syncArgument = 1;
#else
    std::string data = argc == 3 ? argv[1] : "";
    const int syncArgument = 2;
#endif
    if (argc != syncArgument + 1) {
        std::fprintf(stderr, "usage: veltra_host %sFILE.sync\n", syncArgument == 2 ? "DATA_DIR " : "");
        return 1;
    }
    std::FILE *flare = std::fopen((data + "/flare.jpg").c_str(), "rb");
    if (flare == nullptr || GetVeltraDX7Interface(1) == nullptr || GetVeltraDX7Version() != 0x00010100) {
        std::fprintf(stderr, "the installed engine or its data is not usable\n");
        return 1;
    }
    std::fclose(flare);
    std::printf("VeltraDX7 %#lx, data in %s\n", GetVeltraDX7Version(), data.c_str());
    if (!SyncValueRead(argv[syncArgument])) {
        std::fprintf(stderr, "the installed sync library does not read %s\n", argv[syncArgument]);
        return 1;
    }
    return 0;
}
