// One line of text drawn with OpenGL into a surface, for the text functions
// of a surface's device context: a monospace font's printable Latin-1
// characters rasterised once (platform/d3d/GlyphAtlas.h) into a texture.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"

class GlDisplay;
class GlSurface;

class GlText {
public:
    explicit GlText(GlDisplay &display);
    ~GlText();
    GlText(const GlText &) = delete;
    GlText &operator=(const GlText &) = delete;

    // Draws length characters with the top-left corner of the first cell at
    // (x, y); an opaque background fills the cells white first. Characters
    // past the first kMaxCharacters are not drawn. False when the font could
    // not be loaded or the surface cannot be drawn into.
    bool Draw(GlSurface &surface, int x, int y, const char *text, UINT length, COLORREF color,
              bool opaque);

    static constexpr int kMaxCharacters = 256;
    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return cellHeight_; }

private:
    bool BuildAtlas();
    void BuildProgram();
    void Quad(float *to, int x, int y, int cell) const;

    GlDisplay &display_;
    bool ready_ = false;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    GLuint atlas_ = 0;
    GLuint program_ = 0;
    GLint sizeLocation_ = -1;
    GLint colorLocation_ = -1;
    GLuint vertexArray_ = 0;
    GLuint buffer_ = 0;
    float vertices_[kMaxCharacters * 6 * 4];
};
