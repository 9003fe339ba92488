// flare: writes the engine's lens-flare image, the "flare.jpg" every demo's
// data holds, as a 128x128 JPEG.
#include "tools/flare/FlareImage.h"

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    // One argument only: --help or -h prints usage to stdout and exits 0, a wrong argument count
    // prints it to stderr and exits 2.
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs("usage: flare OUTPUT.jpg\n"
                   "writes the engine's 128x128 lens-flare image (a soft white glow) to OUTPUT.jpg\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    // The image is encoded before the output is opened, so an encoder failure creates no file.
    std::vector<uint8_t> jpeg = FlareJpeg();
    if (jpeg.empty()) {
        std::fputs("flare: the JPEG encoder failed\n", stderr);
        return 1;
    }
    FILE *file = std::fopen(argv[1], "wb");
    bool written = file != nullptr && std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
    // fclose runs even after a short write, and its failure also counts, since buffered bytes may
    // be written only then.
    if (file != nullptr && std::fclose(file) != 0)
        written = false;
    if (!written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
