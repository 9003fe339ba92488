/*
 * Builds the direct side of a comparison between the Direct3D layer and plain OpenGL: a
 * framebuffer with a colour texture and a depth renderbuffer, shader programs that are linked or
 * thrown with their log, and the clocks and counters of the timing loop. DirectTarget's
 * constructor leaves its framebuffer bound; BindForOpaqueDrawing rebinds it with fixed state, and
 * Pixels reads it back. ForgetLayerState must follow direct drawing, since direct calls change
 * OpenGL state behind the layer's cache.
 */
#include "GlComparison.h"

#include "platform/d3d/GlDisplay.h"

#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>

DirectTarget::DirectTarget(int width, int height) : width_(width), height_(height)
{
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    // A null data pointer only allocates the storage; the colour has no alpha channel, so
    // read-back alpha is full.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

DirectTarget::~DirectTarget()
{
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
}

void DirectTarget::BindForOpaqueDrawing() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
}

std::vector<uint32_t> DirectTarget::Pixels() const
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width_) * height_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Alignment 4 matches the 4-byte pixels, so rows come back without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    return pixels;
}

// The vertex program linked with this must output v_color and v_texCoord under these names.
const char kModulatedTextureFragment[] = R"(#version 330 core
in vec4 v_color;
in vec2 v_texCoord;
uniform sampler2D u_texture;
out vec4 o_color;
void main()
{
    o_color = texture(u_texture, v_texCoord) * v_color;
}
)";

namespace {

using GetParameter = void (*)(GLuint, GLenum, GLint *);
using GetLog = void (*)(GLuint, GLsizei, GLsizei *, GLchar *);

void Require(GLuint object, GLenum status, GetParameter get, GetLog log, const char *what)
{
    GLint done = GL_FALSE;
    get(object, status, &done);
    if (done == GL_TRUE)
        return;
    char text[2048] = {};
    // A log longer than the buffer is cut to 2047 characters plus the terminating null; a null
    // length pointer is allowed.
    log(object, sizeof text, nullptr, text);
    throw std::runtime_error(std::string(what) + ": " + text);
}

GLuint Compile(GLenum kind, const char *source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    Require(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "shader");
    return shader;
}

} // namespace

GLuint LinkProgram(const char *vertexSource, const char *fragmentSource)
{
    GLuint program = glCreateProgram();
    GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragmentSource);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Shaders still attached to the program are only flagged for deletion here and are freed with
    // the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    Require(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "program");
    return program;
}

double SideTime::WallSeconds()
{
    // steady_clock's epoch is arbitrary, so only differences of two readings mean anything.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double SideTime::ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Sums the time of all the process's threads; 2 s and 500000000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void ForgetLayerState()
{
    GlDisplay::Existing()->state().Invalidate();
}

void ReportComparison(benchmark::State &state, const SideTime &layer, const SideTime &direct)
{
    const double frames = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = layer.wallSeconds / frames * 1000.0;
    state.counters["direct_ms"] = direct.wallSeconds / frames * 1000.0;
    // Over 100 iterations, 0.6 s layer and 0.3 s direct give layer_ms 6, direct_ms 3 and ratio 2.
    state.counters["ratio"] = layer.wallSeconds / direct.wallSeconds;
    state.counters["layer_cpu_ms"] = layer.cpuSeconds / frames * 1000.0;
    state.counters["direct_cpu_ms"] = direct.cpuSeconds / frames * 1000.0;
    state.counters["cpu_ratio"] = layer.cpuSeconds / direct.cpuSeconds;
}
