// The demo's textures, each under the 8.3 file name its objects and
// sprites ask for. Sizes follow the engine's image loader: widths of 16 to
// 512 in powers of two, heights at most the width.
#pragma once

#include "tools/democontent/Image.h"

#include <string>
#include <vector>

namespace democontent {

struct NamedImage {
    std::string fileName;
    Image image;
};

std::vector<NamedImage> DemoTextures();

// The credits, one texture each (credit1.jpg ...), in the order shown.
struct Credit {
    const char *heading;
    const char *line;
};
extern const Credit kCredits[4];

} // namespace democontent
