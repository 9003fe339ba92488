#include "platform/d3d/GlText.h"

#include "platform/d3d/GlDisplay.h"
#include "platform/d3d/GlSurface.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Codes 32 to 255; the last cell (code 255's place after the printable set)
// is a solid block used for opaque backgrounds.
constexpr int kFirstCode = 32;
constexpr int kCodeCount = 224;
constexpr int kSolidCell = kCodeCount;
constexpr int kColumns = 16;
constexpr int kRows = (kCodeCount + 1 + kColumns - 1) / kColumns;
constexpr int kPixelHeight = 14;
constexpr char kFallbackFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Asks a configuration of its own, so that the process-wide one is left alone.
std::string MonospaceFontPath()
{
    std::string path;
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return kFallbackFont;
    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("monospace"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config, pattern, &result);
    FcChar8 *file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char *>(file);
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path.empty() ? kFallbackFont : path;
}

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
    const char *texts[] = {kGlslPrologue, source};
    glShaderSource(shader, 2, texts, nullptr);
    glCompileShader(shader);
    return shader;
}

} // namespace

GlText::GlText(GlDisplay &display) : display_(display)
{
    if (!BuildAtlas())
        return;
    BuildProgram();
    glGenVertexArrays(1, &vertexArray_);
    display_.state().BindVertexArray(vertexArray_);
    glGenBuffers(1, &buffer_);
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
    glDeleteBuffers(1, &buffer_);
}

bool GlText::BuildAtlas()
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    std::string path = MonospaceFontPath();
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0 &&
        FT_New_Face(library, kFallbackFont, 0, &face) != 0) {
        std::fprintf(stderr, "No monospace font for the text line (tried %s)\n", path.c_str());
        FT_Done_FreeType(library);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, kPixelHeight);
    int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    cellHeight_ = static_cast<int>(face->size->metrics.height >> 6);
    cellWidth_ = static_cast<int>(face->size->metrics.max_advance >> 6);
    if (FT_Load_Char(face, 'M', FT_LOAD_DEFAULT) == 0)
        cellWidth_ = static_cast<int>(face->glyph->advance.x >> 6);
    cellWidth_ = std::max(cellWidth_, 1);
    cellHeight_ = std::max(cellHeight_, 1);

    int atlasWidth = kColumns * cellWidth_;
    int atlasHeight = kRows * cellHeight_;
    std::vector<uint8_t> pixels(static_cast<size_t>(atlasWidth) * atlasHeight, 0);
    for (int cell = 0; cell < kCodeCount; ++cell) {
        // Latin-1 bytes are their own Unicode code points.
        if (FT_Load_Char(face, static_cast<FT_ULong>(kFirstCode + cell), FT_LOAD_RENDER) != 0)
            continue;
        const FT_Bitmap &bitmap = face->glyph->bitmap;
        int left = (cell % kColumns) * cellWidth_ + face->glyph->bitmap_left;
        int top = (cell / kColumns) * cellHeight_ + ascender - face->glyph->bitmap_top;
        int cellLeft = (cell % kColumns) * cellWidth_;
        int cellTop = (cell / kColumns) * cellHeight_;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            int y = top + static_cast<int>(row);
            if (y < cellTop || y >= cellTop + cellHeight_)
                continue;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                int x = left + static_cast<int>(column);
                if (x < cellLeft || x >= cellLeft + cellWidth_)
                    continue;
                pixels[static_cast<size_t>(y) * atlasWidth + x] =
                    bitmap.buffer[static_cast<size_t>(row) * bitmap.pitch + column];
            }
        }
    }
    int solidLeft = (kSolidCell % kColumns) * cellWidth_;
    int solidTop = (kSolidCell / kColumns) * cellHeight_;
    for (int y = 0; y < cellHeight_; ++y)
        std::fill_n(&pixels[static_cast<size_t>(solidTop + y) * atlasWidth + solidLeft], cellWidth_, 0xFF);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    glGenTextures(1, &atlas_);
    display_.state().BindTextureForUpload(atlas_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasWidth, atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                 pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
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
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    display_.state().UseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "u_atlas"), 2);
    sizeLocation_ = glGetUniformLocation(program_, "u_size");
    colorLocation_ = glGetUniformLocation(program_, "u_color");
}

// Two triangles covering the cell at (x, y), sampling atlas cell `cell`.
void GlText::Quad(float *to, int x, int y, int cell) const
{
    float atlasWidth = static_cast<float>(kColumns * cellWidth_);
    float atlasHeight = static_cast<float>(kRows * cellHeight_);
    float x0 = static_cast<float>(x);
    float y0 = static_cast<float>(y);
    float x1 = x0 + static_cast<float>(cellWidth_);
    float y1 = y0 + static_cast<float>(cellHeight_);
    float u0 = static_cast<float>((cell % kColumns) * cellWidth_) / atlasWidth;
    float v0 = static_cast<float>((cell / kColumns) * cellHeight_) / atlasHeight;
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
    int count = static_cast<int>(std::min<UINT>(length, kMaxCharacters));
    if (count == 0)
        return true;

    GlState &state = display_.state();
    state.BindFramebuffer(framebuffer);
    state.Viewport(0, 0, static_cast<GLsizei>(surface.width()), static_cast<GLsizei>(surface.height()));
    state.Scissor(false);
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
    if (opaque) {
        for (int i = 0; i < count; ++i)
            Quad(&vertices_[i * 24], x + i * cellWidth_, y, kSolidCell);
        drawCells(count, 1.0f, 1.0f, 1.0f);
    }
    int drawn = 0;
    for (int i = 0; i < count; ++i) {
        int code = static_cast<unsigned char>(text[i]);
        if (code < kFirstCode)
            continue;
        Quad(&vertices_[drawn * 24], x + i * cellWidth_, y, code - kFirstCode);
        ++drawn;
    }
    if (drawn > 0)
        drawCells(drawn, static_cast<float>(color & 0xFF) / 255.0f,
                  static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                  static_cast<float>((color >> 16) & 0xFF) / 255.0f);
    return true;
}
