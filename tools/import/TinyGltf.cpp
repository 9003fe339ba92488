// The one copy of tinygltf's reader the importer uses (TinyGltf.h).
#define TINYGLTF_IMPLEMENTATION
#include "tools/import/TinyGltf.h"
