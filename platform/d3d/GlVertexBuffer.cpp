/*
 * Creates a vertex buffer after checking its vertex format and count, and keeps it as zeroed
 * memory, holding a reference on the display for its whole life. Lock and Unlock hand out that
 * memory and flag it changed; PrepareToDraw copies changed memory into the OpenGL buffer and
 * points a vertex array's attributes at the draw's first vertex, setting them again only when that
 * vertex moves. Optimize copies the memory into the buffer once and drops it.
 */
#include "platform/d3d/GlVertexBuffer.h"

#include "platform/d3d/GlDisplay.h"

namespace {

// Vertices a buffer may hold: 16-bit indices reach no further.
constexpr DWORD kMaxVertices = 0xFFFF;

} // namespace

HRESULT GlVertexBuffer::Create(GlDisplay *display, const D3DVERTEXBUFFERDESC &desc, GlVertexBuffer **buffer)
{
    VertexLayout layout{};
    if (!DescribeVertexFormat(desc.dwFVF, &layout))
        return D3DERR_INVALIDVERTEXFORMAT;
    // Any count from 1 to 65535 is accepted.
    if (desc.dwNumVertices == 0 || desc.dwNumVertices > kMaxVertices)
        return DDERR_INVALIDPARAMS;
    *buffer = new GlVertexBuffer(display, desc, layout);
    return D3D_OK;
}

GlVertexBuffer::GlVertexBuffer(GlDisplay *display, const D3DVERTEXBUFFERDESC &desc, const VertexLayout &layout)
    : display_(display), desc_(desc), layout_(layout),
      memory_(static_cast<size_t>(desc.dwNumVertices) * layout.stride, 0)
{
    desc_.dwSize = sizeof desc_;
    // The optimized cap is cleared from the request so that only Optimize sets it.
    desc_.dwCaps &= ~D3DVBCAPS_OPTIMIZED;
    display_->AddRef();
}

GlVertexBuffer::~GlVertexBuffer()
{
    // Makes the display's context current so the deletes reach the right objects.
    display_->Use();
    if (vertexArray_ != 0)
        display_->state().DeleteVertexArray(vertexArray_);
    if (buffer_ != 0)
        glDeleteBuffers(1, &buffer_);
    // The display reference taken in the constructor goes last, after the OpenGL objects are gone.
    display_->Release();
}

uint32_t GlVertexBuffer::Release()
{
    uint32_t count = --references_;
    if (count == 0)
        delete this;
    return count;
}

HRESULT GlVertexBuffer::QueryInterface(REFIID, void **object)
{
    if (object != nullptr)
        *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT GlVertexBuffer::Lock(DWORD, void **data, DWORD *size)
{
    if (data == nullptr)
        return DDERR_INVALIDPARAMS;
    *data = nullptr;
    // Optimize freed the memory, so there is nothing left to hand out.
    if (optimized_)
        return D3DERR_VERTEXBUFFEROPTIMIZED;
    if (locked_)
        return D3DERR_VERTEXBUFFERLOCKED;
    locked_ = true;
    *data = memory_.data();
    if (size != nullptr)
        *size = static_cast<DWORD>(memory_.size());
    return D3D_OK;
}

HRESULT GlVertexBuffer::Unlock()
{
    if (!locked_)
        return DDERR_NOTLOCKED;
    locked_ = false;
    // The next PrepareToDraw copies the memory into the OpenGL buffer again.
    changed_ = true;
    return D3D_OK;
}

HRESULT GlVertexBuffer::Optimize(IDirect3DDevice7 *, DWORD)
{
    if (locked_)
        return D3DERR_VERTEXBUFFERLOCKED;
    if (optimized_)
        return D3D_OK;
    display_->Use();
    if (buffer_ == 0)
        glGenBuffers(1, &buffer_);
    // The copy-write target leaves the array-buffer binding and the bound vertex array's index
    // buffer as they were.
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(memory_.size()), memory_.data(), GL_STATIC_DRAW);
    std::vector<uint8_t>().swap(memory_);
    changed_ = false;
    optimized_ = true;
    desc_.dwCaps |= D3DVBCAPS_OPTIMIZED;
    return D3D_OK;
}

HRESULT GlVertexBuffer::GetVertexBufferDesc(D3DVERTEXBUFFERDESC *desc)
{
    if (desc == nullptr)
        return DDERR_INVALIDPARAMS;
    *desc = desc_;
    return D3D_OK;
}

GLuint GlVertexBuffer::PrepareToDraw(DWORD firstVertex)
{
    if (buffer_ == 0)
        glGenBuffers(1, &buffer_);
    // An optimized buffer never has changed_ set, since Optimize clears it and Lock fails from
    // then on.
    if (changed_) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(memory_.size()), memory_.data(),
                     GL_DYNAMIC_DRAW);
        changed_ = false;
    }
    // OpenGL ES 3.0 draws have no base vertex: the attributes start at the
    // draw's first vertex instead, set again when a draw starts elsewhere.
    bool created = vertexArray_ == 0;
    if (created)
        glGenVertexArrays(1, &vertexArray_);
    if (created || firstVertex != arrayFirstVertex_) {
        display_->state().BindVertexArray(vertexArray_);
        // With stride 32, a draw from vertex 100 starts the attributes at byte 3200.
        SetVertexAttributes(buffer_, layout_, static_cast<GLintptr>(firstVertex) * layout_.stride);
        arrayFirstVertex_ = firstVertex;
    }
    return vertexArray_;
}

void GlVertexBuffer::BindIndices(GLuint buffer)
{
    if (buffer == indexBuffer_)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    indexBuffer_ = buffer;
}
