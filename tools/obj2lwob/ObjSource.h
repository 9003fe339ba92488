// Reads a Wavefront OBJ file and its MTL files through assimp, the library
// veltra-import reads every format with, into the converter's ObjModel.
#pragma once

#include "tools/obj2lwob/ObjModel.h"

#include <string>

// assimp reads the OBJ file and the MTL files its "mtllib" lines name,
// looked up beside the OBJ file. Polygons stay whole (Triangulate.h splits
// them); positions are welded by value; a face is smooth when the normals
// of its corners differ. Points and lines, which the engine does not draw,
// are skipped with a warning; material files and materials assimp does not
// find are warnings too. Throws ConversionError for a file whose name does
// not end in .obj, one that cannot be opened, one assimp refuses (with its
// message) and a position that is not a finite number. A file without
// polygons gives a model without faces.
ObjModel ReadObjSource(const std::string &path);
