// tinygltf under a namespace of our own. assimp's glTF support links
// libdraco, which exports its own copy of tinygltf's functions, of another
// version; calls into Debian's shared tinygltf bound to that copy and read
// its structures wrongly. The importer compiles tinygltf's reader itself
// (TinyGltf.cpp) under this name instead, without its image decoding:
// images come through assimp.
#pragma once

#define tinygltf veltra_tinygltf
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
