// A buffer object written front to back, one draw's data after the other,
// and given fresh storage (orphaned) when the next data does not fit. Nothing
// already written is overwritten while OpenGL may still read it, so writes
// need no synchronisation. Written through GL_COPY_WRITE_BUFFER, which leaves
// the bindings of vertex arrays alone.
#pragma once

#include "platform/d3d/GlApi.h"

class GlStreamBuffer {
public:
    void Create(GLsizeiptr capacity);
    void Destroy();
    GLuint name() const { return buffer_; }
    GLsizeiptr capacity() const { return capacity_; }

    // Maps size bytes at an offset that is a multiple of alignment and returns
    // the address to write to; null when size exceeds the whole buffer.
    void *Map(GLsizeiptr size, GLsizeiptr alignment, GLintptr *offset);
    void Unmap();

private:
    GLuint buffer_ = 0;
    GLsizeiptr capacity_ = 0;
    GLsizeiptr position_ = 0;
};
