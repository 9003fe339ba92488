// A buffer object written front to back, one draw's data after the other,
// and given fresh storage (orphaned) when the next data does not fit. Nothing
// already written is overwritten while OpenGL may still read it, so writes
// need no synchronisation. Written through GL_COPY_WRITE_BUFFER, which leaves
// the bindings of vertex arrays alone.
//
// With VELTRA_GLES the data is gathered in memory and sent with
// glBufferSubData at Unmap: WebGL maps no buffers, and unsynchronised
// mapping is what makes mapping worth it.
#pragma once

#include "platform/d3d/GlApi.h"

#include <vector>

enum class StreamContents { Vertices, Indices };

class GlStreamBuffer {
public:
    void Create(GLsizeiptr capacity, StreamContents contents);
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
#ifdef VELTRA_GLES
    std::vector<unsigned char> staging_; // what Map handed out, sent at Unmap
    GLintptr mappedOffset_ = 0;
    GLsizeiptr mappedSize_ = 0;
#endif
};

// Makes a new buffer one that can hold indices. WebGL fixes what a buffer
// holds at its first binding, and one first bound for copying can never be
// an index buffer; elsewhere this does nothing. Leaves the bound index
// buffer as it was.
void ClaimForIndices(GLuint buffer);
