// vdisk: packs files into a virtual disk archive, lists one, extracts members.
#include "tools/vdisk/Commands.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The usage text, written to standard output only when help is the sole argument, and to standard
// error with exit status 2 on every misuse.
constexpr const char *kUsage =
    "usage: vdisk pack ARCHIVE [--auto|--store|--compress] FILE...\n"
    "       vdisk list ARCHIVE\n"
    "       vdisk extract ARCHIVE [NAME...] [-C DIR]\n"
    "\n"
    "pack     writes ARCHIVE holding the FILEs under their base names, in order.\n"
    "         --auto (the default) stores JPEG images and music, which the engine\n"
    "         reads straight from the archive, and compresses everything else\n"
    "         that gets smaller; --store and --compress force the choice for\n"
    "         the FILEs that follow them.\n"
    "list     shows every member: name, storage, size, stored bytes, offset.\n"
    "extract  writes the members (all, or the one the engine finds for each\n"
    "         NAME) into DIR, the current folder by default.\n";

} // namespace

int main(int argc, char **argv)
{
    // Drops the program name, so arguments[0] is the command and arguments[1] the archive.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Help is recognised only as the single argument; with a second argument "--help" is taken as
    // an unknown command and gives the usage text on standard error.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (arguments.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string &command = arguments[0];
    const std::string &archive = arguments[1];
    // Whatever follows the archive goes to the command; list takes none, so "vdisk list ARCHIVE x"
    // ends in the usage text with status 2.
    const std::vector<std::string> rest(arguments.begin() + 2, arguments.end());
    if (command == "pack")
        return PackCommand(archive, rest);
    if (command == "list" && rest.empty())
        return ListCommand(archive);
    if (command == "extract")
        return ExtractCommand(archive, rest);
    std::fputs(kUsage, stderr);
    return 2;
}
