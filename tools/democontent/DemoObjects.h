// The demo's objects, each under the 8.3 file name its scenes load it by.
#pragma once

#include "tools/democontent/Mesh.h"

#include <string>
#include <vector>

namespace democontent {

struct NamedMesh {
    std::string fileName;
    Mesh mesh;
};

std::vector<NamedMesh> DemoObjects();

// The letters of the demo's logo, one object each (ltr_v.lwo and so on).
constexpr const char *kLogoLetters = "VELTRA";

} // namespace democontent
