// Vertex buffers of the OpenGL driver: locking, optimising, indexed drawing.
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Creates a write-only buffer of count vertices in the fvf layout. The HRESULT goes out through
// result when one is given, so the refusal checks can test both the code and the returned pointer.
// buffer starts null, so the caller gets null unless creation hands a buffer back.
IDirect3DVertexBuffer7 *CreateBuffer(IDirect3D7 *direct3D, DWORD fvf, DWORD count, HRESULT *result = nullptr)
{
    D3DVERTEXBUFFERDESC desc{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY, fvf, count};
    IDirect3DVertexBuffer7 *buffer = nullptr;
    HRESULT hr = direct3D->CreateVertexBuffer(&desc, &buffer, 0);
    if (result != nullptr)
        *result = hr;
    return buffer;
}

D3DLVERTEX Lv(float x, float y, D3DCOLOR color)
{
    // The fields are position, a reserved zero, diffuse colour, specular zero and texture
    // coordinates (0, 0). Every vertex sits at depth 0.5, and x and y are given as -1..1 across
    // the target.
    return D3DLVERTEX{x, y, 0.5f, 0, color, 0, 0.0f, 0.0f};
}

// Two quads: the left half of the target red, the right half green.
void Fill(IDirect3DVertexBuffer7 *buffer)
{
    // Vertices 0..3 are the red left quad and 4..7 the green right one. Each set of four runs in
    // the corner order that the fixture's index list (0, 1, 2), (0, 2, 3) turns into two
    // triangles.
    D3DLVERTEX vertices[8] = {Lv(-1, 1, 0xFFFF0000), Lv(0, 1, 0xFFFF0000), Lv(0, -1, 0xFFFF0000), Lv(-1, -1, 0xFFFF0000),
                              Lv(0, 1, 0xFF00FF00),  Lv(1, 1, 0xFF00FF00), Lv(1, -1, 0xFF00FF00), Lv(0, -1, 0xFF00FF00)};
    void *data = nullptr;
    DWORD size = 0;
    // Lock reports the locked size, so the next check proves the buffer holds exactly eight
    // D3DLVERTEX. An ASSERT in this void helper returns from Fill only, and the calling test goes
    // on.
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, &size), D3D_OK);
    ASSERT_EQ(size, sizeof vertices);
    std::memcpy(data, vertices, sizeof vertices);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
}

class VertexBuffers : public testing::Test {
protected:
    // The target is 8x8: pixel column 1 lies in the left half, column 6 in the right.
    HeadlessDevice gpu{8, 8};
    // These indices count from the start vertex of each draw, so the same list can pick either
    // quad of a filled buffer.
    WORD quad[6] = {0, 1, 2, 0, 2, 3};
    void SetUp() override
    {
        // The target is cleared to colour 0 before every test, so a pixel no draw reached reads
        // 0xFF000000.
        gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // With lighting off, each vertex's own diffuse colour reaches the pixels.
        gpu.device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    }
};

} // namespace

TEST_F(VertexBuffers, IndexedDrawReadsFromTheStartVertex)
{
    IDirect3DVertexBuffer7 *buffer = CreateBuffer(gpu.direct3D, D3DFVF_LVERTEX, 8);
    Fill(buffer);
    // With start 4, the quad's indices 0..3 mean vertices 4..7, the green right half. Pixel (1, 4)
    // on the left must therefore stay black, and the second draw with start 0 is what reaches the
    // red quad.
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 4, 4, quad, 6, 0), D3D_OK);
    EXPECT_EQ(gpu.Pixel(1, 4), 0xFF000000u);
    EXPECT_EQ(gpu.Pixel(6, 4), 0xFF00FF00u);
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4, quad, 6, 0), D3D_OK);
    EXPECT_EQ(gpu.Pixel(1, 4), 0xFFFF0000u);
    buffer->Release();
}

TEST_F(VertexBuffers, FlatShadedIndexedDrawTakesTheFirstVertexOfEachTriangleFromTheStartVertex)
{
    // Vertices 4..7 cover the target, each corner its own colour; (0, 1, 2)
    // covers the top right, (2, 3, 0) the bottom left.
    D3DLVERTEX vertices[8] = {Lv(-1, 1, 0xFF808080), Lv(1, 1, 0xFF808080),  Lv(1, -1, 0xFF808080),
                              Lv(-1, -1, 0xFF808080), Lv(-1, 1, 0xFFFF0000), Lv(1, 1, 0xFF00FF00),
                              Lv(1, -1, 0xFF0000FF), Lv(-1, -1, 0xFFFFFFFF)};
    IDirect3DVertexBuffer7 *buffer = CreateBuffer(gpu.direct3D, D3DFVF_LVERTEX, 8);
    void *data = nullptr;
    // Lock accepts a null size pointer.
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
    std::memcpy(data, vertices, sizeof vertices);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    WORD triangles[6] = {0, 1, 2, 2, 3, 0};
    gpu.device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    // Flat shading takes each triangle's colour from its first index, offset by the start of 4.
    // (0, 1, 2) begins at vertex 4, which is red, and (2, 3, 0) begins at vertex 6, which is blue.
    // Without the offset both would come out grey from vertices 0 and 2.
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 4, 4, triangles, 6, 0), D3D_OK);
    EXPECT_EQ(gpu.Pixel(6, 1), 0xFFFF0000u);
    EXPECT_EQ(gpu.Pixel(1, 6), 0xFF0000FFu);
    buffer->Release();
}

TEST_F(VertexBuffers, OptimisedBufferDrawsButNeverLocksAgain)
{
    IDirect3DVertexBuffer7 *buffer = CreateBuffer(gpu.direct3D, D3DFVF_LVERTEX, 8);
    Fill(buffer);
    // Optimize makes the buffer draw-only. The description gains D3DVBCAPS_OPTIMIZED and locking
    // is refused from then on.
    ASSERT_EQ(buffer->Optimize(gpu.device, 0), D3D_OK);
    D3DVERTEXBUFFERDESC desc{};
    buffer->GetVertexBufferDesc(&desc);
    EXPECT_NE(desc.dwCaps & D3DVBCAPS_OPTIMIZED, 0u);
    // The pointer is preset to a non-null value, so the check below shows that the refused Lock
    // wrote null into it.
    void *data = reinterpret_cast<void *>(1);
    EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3DERR_VERTEXBUFFEROPTIMIZED);
    EXPECT_EQ(data, nullptr);
    // Vertex data written before Optimize must still reach the target.
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 8, quad, 6, 0), D3D_OK);
    EXPECT_EQ(gpu.Pixel(1, 4), 0xFFFF0000u);
    buffer->Release();
}

TEST_F(VertexBuffers, RelockedBufferDrawsItsNewVertices)
{
    // A morphing object's buffer is written every frame.
    IDirect3DVertexBuffer7 *buffer = CreateBuffer(gpu.direct3D, D3DFVF_LVERTEX, 8);
    Fill(buffer);
    // This first draw hands the driver the old vertices, so the later draw shows whether the
    // changed data replaced them.
    gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 8, quad, 6, 0);
    void *data = nullptr;
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
    void *again = nullptr;
    // While the buffer is locked, a second Lock and any draw from it are both refused with
    // D3DERR_VERTEXBUFFERLOCKED.
    EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &again, nullptr), D3DERR_VERTEXBUFFERLOCKED);
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 8, quad, 6, 0),
              D3DERR_VERTEXBUFFERLOCKED);
    auto *vertices = static_cast<D3DLVERTEX *>(data);
    // Only vertices 0..3, the left quad, turn blue, and pixel (1, 4) after the next draw must show
    // it.
    for (int i = 0; i < 4; ++i)
        vertices[i].color = 0xFF0000FF;
    buffer->Unlock();
    gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 8, quad, 6, 0);
    EXPECT_EQ(gpu.Pixel(1, 4), 0xFF0000FFu);
    buffer->Release();
}

TEST_F(VertexBuffers, DrawsThatWouldReadOutsideTheBufferAreRefused)
{
    IDirect3DVertexBuffer7 *buffer = CreateBuffer(gpu.direct3D, D3DFVF_LVERTEX, 8);
    Fill(buffer);
    // Index 4 lies past the four vertices this draw names.
    WORD pastTheEnd[3] = {0, 1, 4};
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4, pastTheEnd, 3, 0),
              DDERR_INVALIDPARAMS);
    // Start 6 plus count 4 would reach vertex 10 of a buffer of 8.
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 6, 4, quad, 6, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 8, nullptr, 6, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(static_cast<D3DPRIMITIVETYPE>(9), buffer, 0, 8, quad, 6, 0),
              D3DERR_INVALIDPRIMITIVETYPE);
    // None of the refused draws may have touched the target.
    EXPECT_EQ(gpu.Pixel(1, 4), 0xFF000000u);
    buffer->Release();

    HRESULT result = D3D_OK;
    // D3DFVF_XYZ with the 0x1000 bit added is refused as a vertex format, and no buffer comes
    // back.
    EXPECT_EQ(CreateBuffer(gpu.direct3D, D3DFVF_XYZ | 0x1000, 8, &result), nullptr);
    EXPECT_EQ(result, D3DERR_INVALIDVERTEXFORMAT);
    EXPECT_EQ(CreateBuffer(gpu.direct3D, D3DFVF_VERTEX, 0, &result), nullptr);
    EXPECT_EQ(result, DDERR_INVALIDPARAMS);
}

TEST_F(VertexBuffers, EngineLayoutsDrawFromBuffers)
{
    // 0x212: the second coordinate set feeds stage 1 through TEXCOORDINDEX 1.
    struct Vertex2 {
        // The struct mirrors the layout D3DFVF_VERTEX2 gives: position, normal and two coordinate
        // sets. Every vertex's second set is (0.75, 0), while its first set is (0, 0).
        float x, y, z, nx, ny, nz, u, v, u2, v2;
    };
    IDirect3DVertexBuffer7 *buffer = CreateBuffer(gpu.direct3D, D3DFVF_VERTEX2, 4);
    void *data = nullptr;
    ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
    Vertex2 vertices[4] = {{-1, 1, 0.5f, 0, 0, -1, 0, 0, 0.75f, 0}, {1, 1, 0.5f, 0, 0, -1, 0, 0, 0.75f, 0},
                           {1, -1, 0.5f, 0, 0, -1, 0, 0, 0.75f, 0}, {-1, -1, 0.5f, 0, 0, -1, 0, 0, 0.75f, 0}};
    std::memcpy(data, vertices, sizeof vertices);
    buffer->Unlock();
    // The buffer is optimised before drawing, so the second coordinate set must survive Optimize.
    buffer->Optimize(gpu.device, 0);
    // The texture is 2x1 with a black texel 0 and a green texel 1. u = 0.75 falls in the second
    // texel, so stage 1 reads green only if it takes coordinate set 1.
    IDirectDrawSurface7 *texture = gpu.CreateTexture(2, 1, {0xFF000000, 0xFF00FF00});
    gpu.device->SetTexture(1, texture);
    gpu.device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    gpu.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4, quad, 6, 0);
    EXPECT_EQ(gpu.Pixel(3, 3), 0xFFFFFFFFu); // white (unlit, no colour) plus green: white
    // SELECTARG1 with its default first argument, the texture, drops stage 0's white and leaves
    // green alone.
    gpu.device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 4, quad, 6, 0);
    EXPECT_EQ(gpu.Pixel(3, 3), 0xFF00FF00u);
    // The texture is unbound from stage 1 before its release, so the device holds no stage binding
    // to a released surface.
    gpu.device->SetTexture(1, nullptr);
    texture->Release();
    buffer->Release();
}

TEST_F(VertexBuffers, IndexListChangedInPlaceIsDrawnAsItNowIs)
{
    // Index lists are kept in OpenGL between draws; one that changes under
    // the same address must be drawn with its new indices.
    IDirect3DVertexBuffer7 *buffer = CreateBuffer(gpu.direct3D, D3DFVF_LVERTEX, 8);
    Fill(buffer);
    std::vector<WORD> indices = {0, 1, 2, 0, 2, 3};
    // The first list draws vertices 0..3, the red left quad, so the right half stays black.
    gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 8, indices.data(), 6, 0);
    EXPECT_EQ(gpu.Pixel(1, 4), 0xFFFF0000u);
    EXPECT_EQ(gpu.Pixel(6, 4), 0xFF000000u);
    gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    indices = {4, 5, 6, 4, 6, 7}; // same length; the vector keeps its storage
    // The same address now holds 4..7. The left half must turn black and the right green; a driver
    // that reused the list it kept would draw red again.
    gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 8, indices.data(), 6, 0);
    EXPECT_EQ(gpu.Pixel(1, 4), 0xFF000000u);
    EXPECT_EQ(gpu.Pixel(6, 4), 0xFF00FF00u);
    // And an index list that now reaches too far is refused, not drawn from memory.
    indices[5] = 200;
    EXPECT_EQ(gpu.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, buffer, 0, 8, indices.data(), 6, 0),
              DDERR_INVALIDPARAMS);
    buffer->Release();
}
