/*
 * Keeps the cache declared in GlState.h: every setter compares the requested value with the one
 * last sent and calls OpenGL only when they differ. Framebuffer, program, viewport, depth range
 * and fixed-function states pass through Change, or bump pipelineChanges_ directly, so users can
 * tell when any of them moved; texture, sampler, vertex array and active-unit bindings use Update,
 * which counts nothing. The Delete methods clear every cached copy of a name before deleting it,
 * so a later bind of that name is not skipped. Invalidate returns every field to its initial value
 * (kUnknown or -1).
 */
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

// Only the states counted by pipelineChanges go through here; the bindings use Update instead.
template <typename T>
bool GlState::Change(T &cached, T value)
{
    if (!Update(cached, value))
        return false;
    ++pipelineChanges_;
    return true;
}

void GlState::Invalidate()
{
    // The count goes on: a user's last count must not come round again.
    const uint32_t changes = pipelineChanges_ + 1;
    *this = GlState();
    pipelineChanges_ = changes;
}

void GlState::BindFramebuffer(GLuint framebuffer)
{
    if (Change(framebuffer_, framebuffer))
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void GlState::BindReadDraw(GLuint read, GLuint draw)
{
    // Both targets are always sent; the cache tracks only the combined GL_FRAMEBUFFER binding.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
    // With different read and draw framebuffers no single name is bound, so the cache becomes
    // unknown and the next BindFramebuffer reaches OpenGL: BindReadDraw(5, 7) leaves it unknown,
    // BindReadDraw(5, 5) caches 5.
    framebuffer_ = read == draw ? read : kUnknown;
    ++pipelineChanges_;
}

void GlState::UseProgram(GLuint program)
{
    if (Change(program_, program))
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
    // Already bound: the upload unit is still made active, because BindTextureForUpload promises
    // that unit is active and uploads act on the active unit.
    if (textures_[unit] == texture) {
        if (unit == kUploadUnit)
            ActiveUnit(unit);
        return;
    }
    // glBindTexture binds to the active unit, so the unit must be chosen first.
    ActiveUnit(unit);
    textures_[unit] = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
}

void GlState::BindSampler(int unit, GLuint sampler)
{
    // glBindSampler names its unit directly and needs no active unit.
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
    ++pipelineChanges_;
    glViewport(x, y, width, height);
}

void GlState::DepthRange(float nearZ, float farZ)
{
    if (depthRange_[0] == nearZ && depthRange_[1] == farZ)
        return;
    depthRange_[0] = nearZ;
    depthRange_[1] = farZ;
    ++pipelineChanges_;
#ifdef VELTRA_GLES
    glDepthRangef(nearZ, farZ);
#else
    glDepthRange(nearZ, farZ);
#endif
}

void GlState::Blend(bool enable, GLenum source, GLenum destination)
{
    // Flags are cached as -1, 0 or 1 so the initial -1 differs from both real settings.
    if (Change(blend_, enable ? 1 : 0))
        Toggle(GL_BLEND, enable);
    // While blending is off the cached factors are kept, as OpenGL keeps its own; enabling again
    // with the same factors sends no glBlendFunc.
    if (!enable)
        return;
    if (blendFactors_[0] == source && blendFactors_[1] == destination)
        return;
    blendFactors_[0] = source;
    blendFactors_[1] = destination;
    ++pipelineChanges_;
    glBlendFunc(source, destination);
}

void GlState::Depth(bool test, GLenum function, bool write)
{
    if (Change(depthTest_, test ? 1 : 0))
        Toggle(GL_DEPTH_TEST, test);
    // The function is only sent while testing; a function requested with the test off is not
    // recorded.
    if (test && Change(depthFunction_, function))
        glDepthFunc(function);
    if (Change(depthWrite_, write ? 1 : 0))
        glDepthMask(write ? GL_TRUE : GL_FALSE);
}

void GlState::Cull(bool enable, GLenum face)
{
    if (Change(cull_, enable ? 1 : 0))
        Toggle(GL_CULL_FACE, enable);
    if (enable && Change(cullFace_, face))
        glCullFace(face);
}

void GlState::Scissor(bool enable, GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (Change(scissor_, enable ? 1 : 0))
        Toggle(GL_SCISSOR_TEST, enable);
    // A disabled scissor ignores the box, so Scissor(false) with its default arguments never
    // disturbs the cached box.
    if (!enable)
        return;
    if (scissorBox_[0] == x && scissorBox_[1] == y && scissorBox_[2] == width &&
        scissorBox_[3] == height)
        return;
    scissorBox_[0] = x;
    scissorBox_[1] = y;
    scissorBox_[2] = width;
    scissorBox_[3] = height;
    ++pipelineChanges_;
    glScissor(x, y, width, height);
}

void GlState::Multisample([[maybe_unused]] bool enable)
{
#ifdef VELTRA_GLES
    // OpenGL ES cannot switch multisampling off: a multisample target always
    // antialiases.
#else
    if (Change(multisample_, enable ? 1 : 0))
        Toggle(GL_MULTISAMPLE, enable);
#endif
}

void GlState::Dither(bool enable)
{
    if (Change(dither_, enable ? 1 : 0))
        Toggle(GL_DITHER, enable);
}

void GlState::DeleteFramebuffer(GLuint framebuffer)
{
    // Deleting the bound framebuffer makes OpenGL fall back to 0, so the cache is cleared and the
    // change counted.
    if (framebuffer_ == framebuffer) {
        framebuffer_ = kUnknown;
        ++pipelineChanges_;
    }
    glDeleteFramebuffers(1, &framebuffer);
}

void GlState::DeleteProgram(GLuint program)
{
    if (program_ == program) {
        program_ = kUnknown;
        ++pipelineChanges_;
    }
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
    // A texture can be bound on several units; each of them is cleared.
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
