#include "platform/d3d/GlState.h"

namespace {

void Toggle(GLenum capability, bool enable)
{
    if (enable)
        glEnable(capability);
    else
        glDisable(capability);
}

// Sets cached to value; true when it changed.
template <typename T>
bool Update(T &cached, T value)
{
    if (cached == value)
        return false;
    cached = value;
    return true;
}

} // namespace

void GlState::Invalidate()
{
    *this = GlState();
}

void GlState::BindFramebuffer(GLuint framebuffer)
{
    if (Update(framebuffer_, framebuffer))
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void GlState::BindReadDraw(GLuint read, GLuint draw)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    framebuffer_ = read == draw ? read : kUnknown;
}

void GlState::UseProgram(GLuint program)
{
    if (Update(program_, program))
        glUseProgram(program);
}

void GlState::BindVertexArray(GLuint vertexArray)
{
    if (Update(vertexArray_, vertexArray))
        glBindVertexArray(vertexArray);
}

void GlState::ActiveUnit(int unit)
{
    if (Update(activeUnit_, unit))
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

void GlState::BindTexture(int unit, GLuint texture)
{
    if (textures_[unit] == texture) {
        if (unit == kUploadUnit)
            ActiveUnit(unit);
        return;
    }
    ActiveUnit(unit);
    textures_[unit] = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
}

void GlState::BindSampler(int unit, GLuint sampler)
{
    if (Update(samplers_[unit], sampler))
        glBindSampler(static_cast<GLuint>(unit), sampler);
}

void GlState::Viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (viewport_[0] == x && viewport_[1] == y && viewport_[2] == width && viewport_[3] == height)
        return;
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = width;
    viewport_[3] = height;
    glViewport(x, y, width, height);
}

void GlState::DepthRange(float nearZ, float farZ)
{
    if (depthRange_[0] == nearZ && depthRange_[1] == farZ)
        return;
    depthRange_[0] = nearZ;
    depthRange_[1] = farZ;
    glDepthRange(nearZ, farZ);
}

void GlState::Blend(bool enable, GLenum source, GLenum destination)
{
    if (Update(blend_, enable ? 1 : 0))
        Toggle(GL_BLEND, enable);
    if (!enable)
        return;
    if (blendFactors_[0] == source && blendFactors_[1] == destination)
        return;
    blendFactors_[0] = source;
    blendFactors_[1] = destination;
    glBlendFunc(source, destination);
}

void GlState::Depth(bool test, GLenum function, bool write)
{
    if (Update(depthTest_, test ? 1 : 0))
        Toggle(GL_DEPTH_TEST, test);
    if (test && Update(depthFunction_, function))
        glDepthFunc(function);
    if (Update(depthWrite_, write ? 1 : 0))
        glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlState::Cull(bool enable, GLenum face)
{
    if (Update(cull_, enable ? 1 : 0))
        Toggle(GL_CULL_FACE, enable);
    if (enable && Update(cullFace_, face))
        glCullFace(face);
}

void GlState::Scissor(bool enable, GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (Update(scissor_, enable ? 1 : 0))
        Toggle(GL_SCISSOR_TEST, enable);
    if (!enable)
        return;
    if (scissorBox_[0] == x && scissorBox_[1] == y && scissorBox_[2] == width &&
        scissorBox_[3] == height)
        return;
    scissorBox_[0] = x;
    scissorBox_[1] = y;
    scissorBox_[2] = width;
    scissorBox_[3] = height;
    glScissor(x, y, width, height);
}

void GlState::Multisample(bool enable)
{
    if (Update(multisample_, enable ? 1 : 0))
        Toggle(GL_MULTISAMPLE, enable);
}

void GlState::Dither(bool enable)
{
    if (Update(dither_, enable ? 1 : 0))
        Toggle(GL_DITHER, enable);
}

void GlState::DeleteFramebuffer(GLuint framebuffer)
{
    if (framebuffer_ == framebuffer)
        framebuffer_ = kUnknown;
    glDeleteFramebuffers(1, &framebuffer);
}

void GlState::DeleteProgram(GLuint program)
{
    if (program_ == program)
        program_ = kUnknown;
    glDeleteProgram(program);
}

void GlState::DeleteVertexArray(GLuint vertexArray)
{
    if (vertexArray_ == vertexArray)
        vertexArray_ = kUnknown;
    glDeleteVertexArrays(1, &vertexArray);
}

void GlState::DeleteTexture(GLuint texture)
{
    for (GLuint &bound : textures_)
        if (bound == texture)
            bound = kUnknown;
    glDeleteTextures(1, &texture);
}

void GlState::DeleteSampler(GLuint sampler)
{
    for (GLuint &bound : samplers_)
        if (bound == sampler)
            bound = kUnknown;
    glDeleteSamplers(1, &sampler);
}
