#include "platform/d3d/GlStreamBuffer.h"

void GlStreamBuffer::Create(GLsizeiptr capacity)
{
    capacity_ = capacity;
    position_ = 0;
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    glBufferData(GL_COPY_WRITE_BUFFER, capacity_, nullptr, GL_STREAM_DRAW);
}

void GlStreamBuffer::Destroy()
{
    glDeleteBuffers(1, &buffer_);
    buffer_ = 0;
}

void *GlStreamBuffer::Map(GLsizeiptr size, GLsizeiptr alignment, GLintptr *offset)
{
    if (size <= 0 || size > capacity_)
        return nullptr;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    GLsizeiptr start = (position_ + alignment - 1) / alignment * alignment;
    if (start + size > capacity_) {
        glBufferData(GL_COPY_WRITE_BUFFER, capacity_, nullptr, GL_STREAM_DRAW);
        start = 0;
    }
    position_ = start + size;
    *offset = start;
    return glMapBufferRange(GL_COPY_WRITE_BUFFER, start, size,
                            GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                GL_MAP_INVALIDATE_RANGE_BIT);
}

void GlStreamBuffer::Unmap()
{
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
}
