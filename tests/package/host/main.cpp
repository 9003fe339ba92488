// The smallest host: reaches the installed library through the installed
// header and opens the installed lens-flare image, from the data folder the
// CMake package names (compiled in) or the one given as its argument.
#include <VeltraDX7.h>

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
#ifdef VELTRA_PACKAGE_DATA_DIR
    std::string data = VELTRA_PACKAGE_DATA_DIR;
#else
    std::string data = argc == 2 ? argv[1] : "";
#endif
    std::FILE *flare = std::fopen((data + "/flare.jpg").c_str(), "rb");
    if (flare == nullptr || GetVeltraDX7Interface(1) == nullptr || GetVeltraDX7Version() != 0x00010100) {
        std::fprintf(stderr, "the installed engine or its data is not usable\n");
        return 1;
    }
    std::fclose(flare);
    std::printf("VeltraDX7 %#lx, data in %s\n", GetVeltraDX7Version(), data.c_str());
    return 0;
}
