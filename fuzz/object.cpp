// The object loader with the surface reader: an object file read into an
// object node, then, as a scene load goes on, its texture coordinates and
// bounding box.
#include "fuzz/FuzzSupport.h"

#include "scene/MeshBounds.h"
#include "scene/ObjectFile.h"
#include "scene/ObjectLoader.h"
#include "scene/TextureMapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkFolder folder;
    WriteInputFile("object.lwo", data, size);
    RunEngine([] {
        ObjectNode node;
        if (LoadObjectFile(node, "object.lwo") != kObjectLoaded)
            return;
        GenerateTextureCoordinates(node);
        ComputeBounds(node);
    });
    return 0;
}
