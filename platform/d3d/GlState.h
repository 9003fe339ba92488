// The OpenGL state this layer has sent, so that a state is only sent when it
// changes. Every piece of the layer that touches these states (device, text,
// presentation, uploads) goes through this cache, so each of them can set
// what it needs without knowing what the others left behind.
#pragma once

#include "platform/d3d/GlApi.h"

class GlState {
public:
    static constexpr int kUnits = 4;
    static constexpr int kUploadUnit = 3; // the unit textures are bound to for uploads

    // Forgets everything: the next call of each setter reaches OpenGL.
    void Invalidate();

    // Counts the changes of the framebuffer, program, viewport, depth range
    // and fixed-function states sent so far (textures, samplers and vertex
    // arrays aside). A user that set them all finds the count unchanged at
    // its next draw when nobody has changed any of them in between.
    uint32_t pipelineChanges() const { return pipelineChanges_; }

    void BindFramebuffer(GLuint framebuffer);
    // Separate read and draw framebuffers, for blits.
    void BindReadDraw(GLuint read, GLuint draw);
    void UseProgram(GLuint program);
    void BindVertexArray(GLuint vertexArray);
    void BindTexture(int unit, GLuint texture);
    void BindSampler(int unit, GLuint sampler);
    // Binds texture on the upload unit and leaves that unit active.
    void BindTextureForUpload(GLuint texture) { BindTexture(kUploadUnit, texture); }

    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void DepthRange(float nearZ, float farZ);
    void Blend(bool enable, GLenum source, GLenum destination);
    void Depth(bool test, GLenum function, bool write);
    void Cull(bool enable, GLenum face);
    void Scissor(bool enable, GLint x = 0, GLint y = 0, GLsizei width = 0, GLsizei height = 0);
    void Multisample(bool enable);
    void Dither(bool enable);

    // Deleting a bound object unbinds it inside OpenGL: these keep the cache true.
    void DeleteFramebuffer(GLuint framebuffer);
    void DeleteProgram(GLuint program);
    void DeleteVertexArray(GLuint vertexArray);
    void DeleteTexture(GLuint texture);
    void DeleteSampler(GLuint sampler);

private:
    void ActiveUnit(int unit);
    // Sets cached to value and counts the change; true when it changed.
    template <typename T>
    bool Change(T &cached, T value);

    static constexpr GLuint kUnknown = 0xFFFFFFFFu;
    GLuint framebuffer_ = kUnknown;
    GLuint program_ = kUnknown;
    GLuint vertexArray_ = kUnknown;
    GLuint textures_[kUnits] = {kUnknown, kUnknown, kUnknown, kUnknown};
    GLuint samplers_[kUnits] = {kUnknown, kUnknown, kUnknown, kUnknown};
    int activeUnit_ = -1;
    GLint viewport_[4] = {-1, -1, -1, -1};
    float depthRange_[2] = {-1.0f, -1.0f};
    int blend_ = -1;
    GLenum blendFactors_[2] = {kUnknown, kUnknown};
    int depthTest_ = -1;
    GLenum depthFunction_ = kUnknown;
    int depthWrite_ = -1;
    int cull_ = -1;
    GLenum cullFace_ = kUnknown;
    int scissor_ = -1;
    GLint scissorBox_[4] = {-1, -1, -1, -1};
#ifndef VELTRA_GLES
    int multisample_ = -1;
#endif
    int dither_ = -1;
    uint32_t pipelineChanges_ = 0;
};
