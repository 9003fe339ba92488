// Reads a Wavefront OBJ file and the MTL files its "mtllib" lines name.
#pragma once

#include "tools/obj2lwob/ObjModel.h"

#include <string>

// Statements the engine has no use for (lines, points, free-form geometry)
// are skipped with a warning; a malformed statement is a ConversionError
// naming the file and line. MTL files are looked up beside the OBJ file; a
// missing one is a warning.
ObjModel ReadObjFile(const std::string &path);

// Adds the materials of an MTL file to the model.
void ReadMtlFile(const std::string &path, ObjModel &model);
