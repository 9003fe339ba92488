// The files a scene makes the engine open, as the viewer reads them for
// --watch: the objects its LoadObject lines name and the images their
// surfaces name, by the bare names the engine opens them by, and an upper
// bound of the materials a load of them takes. Only names are read; whether
// the files are good is the engine's to say.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The name the engine opens for a path written in a scene or an object: the
// first dot's name with up to three characters after it, the folders before
// it left out (the engine's ExtractFileName).
std::string EngineFileName(const std::string &path);

// The object of every LoadObject line, in order; an object loaded twice is
// named twice.
std::vector<std::string> SceneObjectNames(const std::string &sceneText);

struct ObjectReferences {
    std::vector<std::string> images; // of TIMG sub-chunks, "(none)" left out
    int surfaces = 0;                // names of the SRFS chunks
};

// What a LightWave object file names, read as far as its chunks can be
// followed.
ObjectReferences ReadObjectReferences(const std::vector<uint8_t> &lwob);

struct SceneReferences {
    std::vector<std::string> objects; // once each
    std::set<std::string> images;
    int surfaces = 0; // over every LoadObject line: the most materials a load can take
};

// The scene text's objects and, through readObject (none for an object it
// cannot read), their images and surfaces.
using ObjectFileReader = std::function<std::optional<std::vector<uint8_t>>(const std::string &name)>;
SceneReferences ReadSceneReferences(const std::string &sceneText, const ObjectFileReader &readObject);
