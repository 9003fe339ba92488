/*
 * Carries out the stream buffer: Create allocates capacity bytes, Map hands out the next aligned
 * slice and orphans the storage when the slice would run past the end, and Unmap publishes what
 * was written. Each Map must be matched by its Unmap before the next Map, since both paths keep
 * one mapping at a time.
 */
#include "platform/d3d/GlStreamBuffer.h"

#include <cstddef>

void GlStreamBuffer::Create(GLsizeiptr capacity, StreamContents contents)
{
    capacity_ = capacity;
    position_ = 0;
    glGenBuffers(1, &buffer_);
    // Has to come before the buffer's first binding below.
    if (contents == StreamContents::Indices)
        ClaimForIndices(buffer_);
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
    // A slice larger than the capacity cannot fit even in fresh storage.
    if (size <= 0 || size > capacity_)
        return nullptr;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    // Rounds the write position up: position 10 with alignment 4 gives start 12. Alignment must be
    // positive.
    GLsizeiptr start = (position_ + alignment - 1) / alignment * alignment;
    if (start + size > capacity_) {
        // New storage for the same name; draws already issued keep reading the old storage.
        glBufferData(GL_COPY_WRITE_BUFFER, capacity_, nullptr, GL_STREAM_DRAW);
        start = 0;
    }
    position_ = start + size;
    *offset = start;
#ifdef VELTRA_GLES
    if (staging_.size() < static_cast<std::size_t>(size))
        staging_.resize(static_cast<std::size_t>(size));
    mappedOffset_ = start;
    mappedSize_ = size;
    return staging_.data();
#else
    return glMapBufferRange(GL_COPY_WRITE_BUFFER, start, size,
                            GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                GL_MAP_INVALIDATE_RANGE_BIT);
#endif
}

void GlStreamBuffer::Unmap()
{
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
#ifdef VELTRA_GLES
    glBufferSubData(GL_COPY_WRITE_BUFFER, mappedOffset_, mappedSize_, staging_.data());
#else
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
#endif
}

void ClaimForIndices([[maybe_unused]] GLuint buffer)
{
#ifdef VELTRA_GLES
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(bound));
#endif
}
