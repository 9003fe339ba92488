// A vertex buffer of the OpenGL driver. Until Optimize it is memory that
// Lock hands out, copied into its OpenGL buffer when a draw finds it changed;
// Optimize puts it into a static OpenGL buffer for good, after which Lock
// fails and the memory is gone.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlApi.h"
#include "platform/d3d/VertexFormat.h"

#include <vector>

class GlDisplay;

class GlVertexBuffer final : public IDirect3DVertexBuffer7 {
public:
    static HRESULT Create(GlDisplay *display, const D3DVERTEXBUFFERDESC &desc, GlVertexBuffer **buffer);

    HRESULT QueryInterface(REFIID iid, void **object) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;

    HRESULT Lock(DWORD flags, void **data, DWORD *size) override;
    HRESULT Unlock() override;
    HRESULT Optimize(IDirect3DDevice7 *device, DWORD flags) override;
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC *desc) override;

    bool locked() const { return locked_; }
    DWORD vertexCount() const { return desc_.dwNumVertices; }
    const VertexLayout &layout() const { return layout_; }
    DWORD fvf() const { return desc_.dwFVF; }
    // The vertex array that draws this buffer from firstVertex on (binding the
    // draw's index buffer is the caller's), its OpenGL buffer brought up to
    // date first.
    GLuint PrepareToDraw(DWORD firstVertex);
    // Binds buffer as the index buffer of the vertex array PrepareToDraw
    // returned, which must be bound; the array keeps it, so drawing the same
    // lists of the same buffer again binds nothing.
    void BindIndices(GLuint buffer);

private:
    GlVertexBuffer(GlDisplay *display, const D3DVERTEXBUFFERDESC &desc, const VertexLayout &layout);
    ~GlVertexBuffer() override;

    GlDisplay *display_;
    D3DVERTEXBUFFERDESC desc_;
    VertexLayout layout_;
    uint32_t references_ = 1;
    std::vector<uint8_t> memory_;
    GLuint buffer_ = 0;
    GLuint vertexArray_ = 0;
    DWORD arrayFirstVertex_ = 0; // the vertex the array's attributes start at
    GLuint indexBuffer_ = 0; // the index buffer bound into vertexArray_
    bool changed_ = true;
    bool locked_ = false;
    bool optimized_ = false;
};
