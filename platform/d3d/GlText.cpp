/*
 * Draws a line of text into a surface's framebuffer in two passes of textured quads. The
 * constructor rasterises the glyphs into a one-channel atlas texture, links the program and sets
 * up a vertex array over a streaming buffer; when no font is found it stops after the atlas and
 * the object stays unready. Each Draw builds at most kMaxCharacters quads in vertices_, first the
 * solid cell in white when the background is opaque, then the glyphs in the text colour, and
 * uploads and draws each batch with blending on. The atlas is bound on texture unit 2 for every
 * draw.
 */
#include "platform/d3d/GlText.h"

#include "platform/d3d/GlDisplay.h"
#include "platform/d3d/GlSurface.h"
#include "platform/d3d/GlyphAtlas.h"

#include <algorithm>

namespace {

// Positions arrive in surface pixels and map to clip space by x / width × 2 − 1; since surfaces
// keep their top row first, pixel row 0 lands on texture row 0, which is the surface's top, so no
// flip is needed.
const char kVertexSource[] = R"(layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_texCoord;
uniform vec2 u_size;
out vec2 v_texCoord;
void main()
{
    gl_Position = vec4(a_position / u_size * 2.0 - 1.0, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";

// The atlas gives only coverage, used as alpha against the uniform colour, so blending lays
// smooth-edged glyphs over whatever is already there.
const char kFragmentSource[] = R"(in vec2 v_texCoord;
uniform sampler2D u_atlas;
uniform vec3 u_color;
out vec4 o_color;
void main()
{
    o_color = vec4(u_color, texture(u_atlas, v_texCoord).r);
}
)";

GLuint CompileText(GLenum kind, const char *source)
{
    GLuint shader = glCreateShader(kind);
    // The shared prologue is sent ahead of each shader's own source.
    const char *texts[] = {kGlslPrologue, source};
    glShaderSource(shader, 2, texts, nullptr);
    glCompileShader(shader);
    return shader;
}

// The solid block after the characters, for opaque backgrounds.
void FillSolidCell(GlyphAtlas &glyphs)
{
    // The solid cell is cell 224: column 224 % 16 = 0 of row 224 / 16 = 14, the first cell of the
    // last of the 15 rows.
    int atlasWidth = kGlyphColumns * glyphs.cellWidth;
    int solidLeft = (kSolidGlyphCell % kGlyphColumns) * glyphs.cellWidth;
    int solidTop = (kSolidGlyphCell / kGlyphColumns) * glyphs.cellHeight;
    for (int y = 0; y < glyphs.cellHeight; ++y)
        std::fill_n(&glyphs.coverage[static_cast<size_t>(solidTop + y) * atlasWidth + solidLeft], glyphs.cellWidth,
                    0xFF);
}

} // namespace

GlText::GlText(GlDisplay &display) : display_(display)
{
    // Without a font the rest is skipped and ready_ stays false, so every Draw returns false.
    if (!BuildAtlas())
        return;
    BuildProgram();
    glGenVertexArrays(1, &vertexArray_);
    display_.state().BindVertexArray(vertexArray_);
    glGenBuffers(1, &buffer_);
    // The attribute layout below is recorded in the bound vertex array with buffer_ as its source:
    // two floats of position, then two of atlas coordinate, per 16-byte vertex.
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices_, nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void *>(2 * sizeof(float)));
    ready_ = true;
}

GlText::~GlText()
{
    GlState &state = display_.state();
    if (vertexArray_ != 0)
        state.DeleteVertexArray(vertexArray_);
    if (program_ != 0)
        state.DeleteProgram(program_);
    if (atlas_ != 0)
        state.DeleteTexture(atlas_);
    // glDeleteBuffers ignores a zero name, so an object built without a font is torn down as well.
    glDeleteBuffers(1, &buffer_);
}

bool GlText::BuildAtlas()
{
    GlyphAtlas glyphs;
    if (!RasteriseGlyphAtlas(glyphs))
        return false;
    FillSolidCell(glyphs);
    cellWidth_ = glyphs.cellWidth;
    cellHeight_ = glyphs.cellHeight;
    int atlasWidth = kGlyphColumns * cellWidth_;
    int atlasHeight = kGlyphRows * cellHeight_;

    glGenTextures(1, &atlas_);
    display_.state().BindTextureForUpload(atlas_);
    // Rows of one-byte texels are read unpadded here, and the alignment then goes back to 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasWidth, atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                 glyphs.coverage.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // With one level and nearest filtering the texture is complete without mipmaps, and each texel
    // lands on one pixel at the cell's own size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return true;
}

void GlText::BuildProgram()
{
    GLuint vertex = CompileText(GL_VERTEX_SHADER, kVertexSource);
    GLuint fragment = CompileText(GL_FRAGMENT_SHADER, kFragmentSource);
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    // Deleting the shaders after linking only flags them; the program keeps them for as long as it
    // exists.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    display_.state().UseProgram(program_);
    // The sampler reads unit 2, where Draw binds the atlas.
    glUniform1i(glGetUniformLocation(program_, "u_atlas"), 2);
    sizeLocation_ = glGetUniformLocation(program_, "u_size");
    colorLocation_ = glGetUniformLocation(program_, "u_color");
}

// Two triangles covering the cell at (x, y), sampling atlas cell `cell`.
void GlText::Quad(float *to, int x, int y, int cell) const
{
    // Each cell writes 24 floats, six vertices of x, y, u, v. With 8 × 16 cells, cell 33 sits at
    // column 1, row 2, so u0 = 8 / 128 = 0.0625 and v0 = 32 / 240.
    float atlasWidth = static_cast<float>(kGlyphColumns * cellWidth_);
    float atlasHeight = static_cast<float>(kGlyphRows * cellHeight_);
    float x0 = static_cast<float>(x);
    float y0 = static_cast<float>(y);
    float x1 = x0 + static_cast<float>(cellWidth_);
    float y1 = y0 + static_cast<float>(cellHeight_);
    float u0 = static_cast<float>((cell % kGlyphColumns) * cellWidth_) / atlasWidth;
    float v0 = static_cast<float>((cell / kGlyphColumns) * cellHeight_) / atlasHeight;
    float u1 = u0 + static_cast<float>(cellWidth_) / atlasWidth;
    float v1 = v0 + static_cast<float>(cellHeight_) / atlasHeight;
    const float corners[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                                 {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
    for (const auto &corner : corners)
        for (float value : corner)
            *to++ = value;
}

bool GlText::Draw(GlSurface &surface, int x, int y, const char *text, UINT length, COLORREF color,
                  bool opaque)
{
    GLuint framebuffer = surface.Framebuffer();
    if (!ready_ || framebuffer == 0)
        return false;
    // Characters past kMaxCharacters are dropped, as vertices_ holds quads for no more.
    int count = static_cast<int>(std::min<UINT>(length, kMaxCharacters));
    if (count == 0)
        return true;

    GlState &state = display_.state();
    state.BindFramebuffer(framebuffer);
    state.Viewport(0, 0, static_cast<GLsizei>(surface.width()), static_cast<GLsizei>(surface.height()));
    state.Scissor(false);
    // Depth, culling and scissor are turned off so every cell is drawn whole, whatever the device
    // left set.
    state.Depth(false, GL_ALWAYS, false);
    state.Cull(false, GL_BACK);
    state.Blend(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    state.UseProgram(program_);
    state.BindVertexArray(vertexArray_);
    state.BindTexture(2, atlas_);
    state.BindSampler(2, 0);
    glUniform2f(sizeLocation_, static_cast<float>(surface.width()), static_cast<float>(surface.height()));
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);

    auto drawCells = [this](int cells, float red, float green, float blue) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(cells) * 6 * 4 * sizeof(float),
                        vertices_);
        glUniform3f(colorLocation_, red, green, blue);
        glDrawArrays(GL_TRIANGLES, 0, cells * 6);
    };
    // The white pass draws the fully covered solid cell under every character before any glyph is
    // drawn.
    if (opaque) {
        for (int i = 0; i < count; ++i)
            Quad(&vertices_[i * 24], x + i * cellWidth_, y, kSolidGlyphCell);
        drawCells(count, 1.0f, 1.0f, 1.0f);
    }
    int drawn = 0;
    for (int i = 0; i < count; ++i) {
        // A code under 32 gets no glyph but still takes its cell, since quads are placed by i
        // while drawn packs them together.
        int code = static_cast<unsigned char>(text[i]);
        if (code < kFirstGlyphCode)
            continue;
        Quad(&vertices_[drawn * 24], x + i * cellWidth_, y, code - kFirstGlyphCode);
        ++drawn;
    }
    if (drawn > 0)
        drawCells(drawn, static_cast<float>(color & 0xFF) / 255.0f,
                  static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                  static_cast<float>((color >> 16) & 0xFF) / 255.0f);
    return true;
}
