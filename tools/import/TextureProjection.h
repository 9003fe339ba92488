// Texture projections fitted to a surface's texture coordinates. LWOB keeps
// no coordinates: the engine makes them from the surface's image map, a
// planar, cylindrical or spherical projection along an axis with a size and
// a centre (scene/TextureMapping.cpp). The fit picks the projection whose
// coordinates come closest, in the least-squares sense, to the source's at
// the surface's points. A planar map over the surface's bounding box is
// always among the candidates, and no fit reaches further than 100 times
// the surface's largest extent (its centre from the box's middle, the sizes
// it divides by): coordinates that follow no axis would otherwise send a
// fit off towards infinity, where the texture is one smeared colour.
#pragma once

#include "tools/import/ImportModel.h"
#include "tools/obj2lwob/LwobObject.h"

#include "scene/Surface.h"

#include <vector>

// Above this root-mean-square difference (in texture widths and heights)
// between the fitted projection's coordinates and the source's, the
// writer warns that the texture will not sit as in the source.
constexpr double kProjectionWarningError = 0.02;

struct ProjectionFit {
    MapKind kind = MapKind::Planar;
    MapAxis axis = MapAxis::Z;
    Point3 size = {1, 1, 1};
    Point3 center = {0, 0, 0};
    // Repeat counts (the surface's TFP0 and TFP1): the engine multiplies a
    // cylindrical or spherical coordinate by its repeat count unless the
    // count is 1, and reads a missing one as 0, so maps of those kinds
    // always get both written.
    float wrapWidth = 1.0f;
    float wrapHeight = 1.0f;
    // Differences from the source coordinates, each first taken to the
    // nearest whole repeat of the texture (the engine's textures repeat).
    double rmsError = 0.0;
    double maxError = 0.0;
};

// The coordinates the engine makes of a point under the projection: the
// engine's own mapping (scene/TextureMapping.h) for the colour texture.
ImportVec2 ProjectPoint(const ProjectionFit &fit, const ImportVec3 &point);

// The fit as the engine reads it from the written surface; the engine's own
// mapping of it gives the coordinates a fit is measured by.
TextureMap EngineTextureMap(const ProjectionFit &fit);

// The best projection of any kind and axis for the points and their
// coordinates (one each). With no points it is a planar map along z of
// size 1.
ProjectionFit FitProjection(const std::vector<ImportVec3> &points, const std::vector<ImportVec2> &uvs);

// The best projection of the given kind and axis.
ProjectionFit FitProjection(MapKind kind, MapAxis axis, const std::vector<ImportVec3> &points,
                            const std::vector<ImportVec2> &uvs);

// The errors of a projection over the points, written into the fit.
void MeasureProjection(ProjectionFit &fit, const std::vector<ImportVec3> &points, const std::vector<ImportVec2> &uvs);

// A planar map along the axis the points are thinnest along, over their
// bounding box: for a textured surface without coordinates.
ProjectionFit BoundingBoxProjection(const std::vector<ImportVec3> &points);

const char *MapKindName(MapKind kind);
const char *MapAxisName(MapAxis axis);
