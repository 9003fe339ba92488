// A lit, textured cube spinning through the Direct3D 7 layer on OpenGL, set
// up the way the engine sets up its display: exclusive mode at 640x480, a
// flipping chain with a z-buffer, a device, a vertex buffer, a texture made
// with D3DX and a line of text through the back buffer's device context.
//
//   veltra_spinning_cube [frames]
//
// With a display it opens a full-screen window (VELTRA_WINDOWED=1: a normal
// window) and runs until Escape, the window is closed or the frames are
// drawn; headless (VELTRA_HEADLESS=1 or no display) it draws 60 frames, or the
// number given. VELTRA_CAPTURE=DIR writes every frame to DIR as a PNG.
#include "platform/d3d/D3D7.h"
#include "platform/d3dx/D3DX.h"
#include "platform/win/Window.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One size for the display mode, the z-buffer, the viewport and the aspect of the projection.
constexpr DWORD kWidth = 640, kHeight = 480;

// The interfaces StartDisplay obtains, in the order it creates them.
struct Display {
    IDirectDraw7 *directDraw = nullptr;
    IDirect3D7 *direct3D = nullptr;
    IDirectDrawSurface7 *primary = nullptr;
    IDirectDrawSurface7 *backBuffer = nullptr;
    IDirectDrawSurface7 *zBuffer = nullptr;
    IDirect3DDevice7 *device = nullptr;
};

// Prints the step that failed and its HRESULT in hex, then ends the process with status 1 without
// releasing anything.
[[noreturn]] void Fail(const char *what, HRESULT result)
{
    std::fprintf(stderr, "spinning_cube: %s failed (0x%08X)\n", what, static_cast<unsigned>(result));
    std::exit(1);
}

// Any failing HRESULT ends the run here, so each later step can rely on the ones before it having
// succeeded.
void Check(HRESULT result, const char *what)
{
    if (FAILED(result))
        Fail(what, result);
}

// EnumZBufferFormats callback: the first offered format that is a z-buffer with at least 24 bits
// is copied into the DDPIXELFORMAT that context points to, and the enumeration stops; other
// formats are passed over.
HRESULT FindDepth(DDPIXELFORMAT *format, void *context)
{
    if ((format->dwFlags & DDPF_ZBUFFER) != 0 && format->dwZBufferBitDepth >= 24) {
        *static_cast<DDPIXELFORMAT *>(context) = *format;
        return D3DENUMRET_CANCEL;
    }
    return D3DENUMRET_OK;
}

// Builds the chain in the order Direct3D 7 needs: cooperative level, then display mode, then the
// flipping primary with its back buffers, then a z-buffer attached to the back buffer, and only
// then the device on that back buffer.
Display StartDisplay(HWND window)
{
    Display d;
    void *object = nullptr;
    Check(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), "DirectDrawCreateEx");
    d.directDraw = static_cast<IDirectDraw7 *>(object);
    Check(d.directDraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_FPUSETUP),
          "SetCooperativeLevel");
    Check(d.directDraw->SetDisplayMode(kWidth, kHeight, 32, 0, 0), "SetDisplayMode");
    Check(d.directDraw->QueryInterface(IID_IDirect3D7, &object), "QueryInterface");
    d.direct3D = static_cast<IDirect3D7 *>(object);

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    // Two back buffers with DDSCAPS_COMPLEX make a chain of three surfaces that Flip rotates.
    desc.dwBackBufferCount = 2;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    Check(d.directDraw->CreateSurface(&desc, &d.primary, nullptr), "CreateSurface (primary)");
    DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
    // The first back buffer of the chain, the surface the device draws into and DrawText writes
    // on.
    Check(d.primary->GetAttachedSurface(&caps, &d.backBuffer), "GetAttachedSurface");

    DDPIXELFORMAT depth{};
    // Z formats are asked for the same hardware device type that CreateDevice uses below.
    d.direct3D->EnumZBufferFormats(IID_IDirect3DTnLHalDevice, FindDepth, &depth);
    desc = DDSURFACEDESC2{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = kWidth;
    desc.dwHeight = kHeight;
    desc.ddpfPixelFormat = depth;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    Check(d.directDraw->CreateSurface(&desc, &d.zBuffer, nullptr), "CreateSurface (z-buffer)");
    // The z-buffer is attached before CreateDevice so that the device renders with depth.
    Check(d.backBuffer->AddAttachedSurface(d.zBuffer), "AddAttachedSurface");
    Check(d.direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, d.backBuffer, &d.device), "CreateDevice");
    // The whole back buffer, with the full depth range 0 to 1.
    D3DVIEWPORT7 viewport{0, 0, kWidth, kHeight, 0.0f, 1.0f};
    Check(d.device->SetViewport(&viewport), "SetViewport");
    return d;
}

// Six faces of four vertices each, with their own normals and coordinates.
IDirect3DVertexBuffer7 *CreateCube(const Display &d, WORD indices[36])
{
    // 24 vertices, four per face, so each face keeps its own normal and texture coordinates
    // instead of sharing corners.
    D3DVERTEXBUFFERDESC desc{sizeof desc, D3DVBCAPS_WRITEONLY, D3DFVF_VERTEX, 24};
    IDirect3DVertexBuffer7 *buffer = nullptr;
    Check(d.direct3D->CreateVertexBuffer(&desc, &buffer, 0), "CreateVertexBuffer");
    void *data = nullptr;
    Check(buffer->Lock(DDLOCK_WAIT, &data, nullptr), "Lock (vertex buffer)");
    auto *vertices = static_cast<D3DVERTEX *>(data);
    // Each vertex is the face's centre (its normal) plus a and b times the two directions, so
    // every coordinate lies in -1..1.
    const float faces[6][3][3] = {// normal, then the two directions across the face
                                  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
                                  {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int f = 0; f < 6; ++f) {
        const float *n = faces[f][0], *u = faces[f][1], *v = faces[f][2];
        for (int c = 0; c < 4; ++c) {
            float a = corners[c][0], b = corners[c][1];
            // Face 0, corner 0 (a = -1, b = 1) gives position (-1, 1, -1), normal (0, 0, -1) and
            // texture (0, 0); corner 2 (a = 1, b = -1) gives (1, -1, -1) and texture (1, 1).
            vertices[f * 4 + c] = D3DVERTEX{n[0] + a * u[0] + b * v[0], n[1] + a * u[1] + b * v[1],
                                            n[2] + a * u[2] + b * v[2], n[0], n[1], n[2],
                                            (a + 1) * 0.5f,          (1 - b) * 0.5f};
        }
        // On face 0, seen from -z, corners 0, 1, 2 run top-left, top-right, bottom-right.
        const WORD quad[6] = {0, 1, 2, 0, 2, 3}; // clockwise seen from outside
        // Offset by the face's first vertex: face 2 gives 8, 9, 10, 8, 10, 11.
        for (int i = 0; i < 6; ++i)
            indices[f * 6 + i] = static_cast<WORD>(f * 4 + quad[i]);
    }
    buffer->Unlock();
    // An optimized vertex buffer can no longer be locked, so every vertex is written before this
    // call.
    buffer->Optimize(d.device, 0);
    return buffer;
}

// A 128x128 checker with a border, loaded with D3DX as the engine loads images.
IDirectDrawSurface7 *CreateTexture(const Display &d)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 128;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7 *scratch = nullptr;
    Check(d.directDraw->CreateSurface(&desc, &scratch, nullptr), "CreateSurface (scratch)");
    Check(scratch->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), "Lock (scratch)");
    for (int y = 0; y < 128; ++y) {
        // Rows are lPitch bytes apart, which may be more than 128 × 4, so each row's start comes
        // from the pitch; each texel is written as a 32-bit value, as in the 32-bit display mode.
        auto *row = reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(desc.lpSurface) + y * desc.lPitch);
        for (int x = 0; x < 128; ++x) {
            // A border 6 texels wide on every side: columns and rows 0–5 and 122–127.
            bool border = x < 6 || y < 6 || x >= 122 || y >= 122;
            // 16-texel squares alternate: at (20, 20) the sum 1 + 1 is even and light, at (20, 40)
            // the sum 1 + 2 is odd and dark.
            bool light = ((x / 16) + (y / 16)) % 2 == 0;
            row[x] = border ? 0xFF203060u : light ? 0xFFF0E0B0u : 0xFFC04020u;
        }
    }
    scratch->Unlock(nullptr);
    // D3DXCreateTexture reads these and writes back what it actually made, so they are variables
    // rather than constants.
    DWORD flags = 0, width = 128, height = 128;
    D3DX_SURFACEFORMAT format = D3DX_SF_X8R8G8B8;
    IDirectDrawSurface7 *texture = nullptr;
    Check(D3DXCreateTexture(d.device, &flags, &width, &height, &format, nullptr, &texture, nullptr),
          "D3DXCreateTexture");
    RECT all{0, 0, 128, 128};
    // Copies the whole scratch image into the texture with linear filtering, after which the
    // scratch surface is released.
    Check(D3DXLoadTextureFromSurface(d.device, texture, D3DX_DEFAULT, scratch, &all, nullptr, D3DX_FT_LINEAR),
          "D3DXLoadTextureFromSurface");
    scratch->Release();
    return texture;
}

void SetScene(const Display &d)
{
    IDirect3DDevice7 *device = d.device;
    // An ambient level of 0x28 in each colour channel keeps faces turned away from both lights
    // from going black.
    device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x00282828);
    device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
    // Linear magnification, minification and mip filtering on the first two stages; main binds a
    // texture only to stage 0.
    for (DWORD stage = 0; stage < 2; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
    }
    // White diffuse and ambient reflectance pass the lights' colours and the ambient level to the
    // vertices unscaled.
    D3DMATERIAL7 material{};
    material.dcvDiffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.dcvAmbient = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);

    D3DLIGHT7 sun{};
    sun.dltType = D3DLIGHT_DIRECTIONAL;
    sun.dcvDiffuse = {0.9f, 0.85f, 0.8f, 1.0f};
    // The sun's light travels away from the camera (+z), downward and to the left.
    sun.dvDirection = {-0.4f, -0.6f, 0.7f};
    sun.dvRange = D3DLIGHT_RANGE_MAX;
    D3DLIGHT7 lamp{};
    lamp.dltType = D3DLIGHT_POINT;
    lamp.dcvDiffuse = {0.2f, 0.5f, 1.0f, 1.0f};
    lamp.dvPosition = {2.5f, -1.5f, -2.0f};
    lamp.dvRange = 20.0f;
    // Attenuation is 0.2 + 0.2·d: at distance 4 the lamp's colour is divided by 1.0, at distance 9
    // by 2.0.
    lamp.dvAttenuation0 = 0.2f;
    lamp.dvAttenuation1 = 0.2f;
    device->SetLight(0, &sun);
    device->SetLight(1, &lamp);
    device->LightEnable(0, TRUE);
    device->LightEnable(1, TRUE);

    // The view moves the world 5.5 units along +z, so the cube, whose corners lie within about
    // 1.73 of the origin, stays between the near and far planes.
    D3DMATRIX view = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5.5f, 1}}};
    // yScale = 1 / tan(0.45) gives a vertical field of 0.9 radians; _11 scales it by 480/640 so
    // the 4:3 screen does not stretch the cube.
    float yScale = 1.0f / std::tan(0.45f), nearZ = 1.0f, farZ = 100.0f;
    D3DMATRIX projection{};
    projection._11 = yScale * kHeight / kWidth;
    projection._22 = yScale;
    // With _33 = 100/99 and _43 = -100/99, view depth 1 maps to 0 and depth 100 maps to 1; _34 = 1
    // copies view z into w for the divide.
    projection._33 = farZ / (farZ - nearZ);
    projection._34 = 1.0f;
    projection._43 = -nearZ * farZ / (farZ - nearZ);
    device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
}

// Rotation about y by a, then about x by b (row vectors).
D3DMATRIX Spin(float a, float b)
{
    // At a = π/2 and b = 0 the first row is (0, 0, -1, 0): the x axis turns to -z.
    float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    return D3DMATRIX{{{ca, sa * sb, -sa * cb, 0, 0, cb, sb, 0, sa, -ca * sb, ca * cb, 0, 0, 0, 0, 1}}};
}

// Writes white text with no background at the surface's top-left through GDI; when the surface
// yields no DC the line is skipped, and the DC is released before the caller flips.
void DrawText(IDirectDrawSurface7 *surface, const char *text)
{
    HDC dc = nullptr;
    if (FAILED(surface->GetDC(&dc)))
        return;
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    ExtTextOutA(dc, 0, 0, 0, nullptr, text, static_cast<UINT>(std::strlen(text)), nullptr);
    surface->ReleaseDC(dc);
}

// True while the window is open and Escape was not pressed.
bool PumpEvents()
{
    SDL_Event event;
    // Drains the queue each frame; on a quit or Escape it returns at once and leaves later events
    // queued.
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT)
            return false;
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // No argument, 0 or unreadable text gives 0, which means run until stopped with a window and
    // 60 frames headless; a negative count draws no frame.
    long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    // The window record StartDisplay takes as its HWND: the size, and the SDL window when one
    // could be made.
    HWND__ window{};
    window.width = static_cast<int>(kWidth);
    window.height = static_cast<int>(kHeight);
    if (PlatformVideoInit()) {
        window.sdl = SDL_CreateWindow("VeltraDX7 spinning cube", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      window.width, window.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window.sdl == nullptr)
            std::fprintf(stderr, "spinning_cube: no window (%s); drawing off screen\n", SDL_GetError());
    }
    // A failed video start and a failed window both leave sdl null and make the run headless.
    bool headless = window.sdl == nullptr;
    if (headless && frames == 0)
        frames = 60;

    Display d = StartDisplay(&window);
    if (window.sdl != nullptr)
        SDL_ShowWindow(window.sdl);
    WORD indices[36];
    IDirect3DVertexBuffer7 *cube = CreateCube(d, indices);
    IDirectDrawSurface7 *texture = CreateTexture(d);
    SetScene(d);
    // Bound once and kept for every frame.
    d.device->SetTexture(0, texture);

    auto start = std::chrono::steady_clock::now();
    char line[64] = "";
    for (long frame = 0; frames == 0 || frame < frames; ++frame) {
        if (!headless && !PumpEvents())
            break;
        // Headless frames advance a fixed 1/30 s each, so frame 60 is t = 2.0 on any machine;
        // windowed runs follow real time.
        float t = headless ? static_cast<float>(frame) / 30.0f
                           : std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
        d.device->BeginScene();
        // Colour and depth are cleared every frame, depth to 1.0, the far plane.
        d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00101828, 1.0f, 0);
        // At t = 2 the cube has turned 1.8 radians about y and 1.0 about x.
        D3DMATRIX world = Spin(t * 0.9f, t * 0.5f);
        d.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
        // 24 vertices from the start of the buffer, 36 indices, 12 triangles.
        d.device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, cube, 0, 24, indices, 36, 0);
        d.device->EndScene();
        // The text changes every 30 frames: at frame 0 it reads 0.00, at frame 30 after 0.5 s it
        // reads 60.00; an elapsed time of 0 counts as 1 so there is no division by zero.
        if (frame % 30 == 0) {
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::snprintf(line, sizeof line, "%7.02f fps (%ux%ux32)", frame / (seconds > 0 ? seconds : 1), kWidth,
                          kHeight);
        }
        // Drawn after EndScene and on every frame, since each Clear erases it.
        DrawText(d.backBuffer, line);
        HRESULT flipped = d.primary->Flip(nullptr, DDFLIP_WAIT);
        // Restoring the primary restores the back buffers of its chain, and the z-buffer is
        // restored on its own; the next frame's Clear redraws everything.
        if (flipped == DDERR_SURFACELOST) {
            d.primary->Restore();
            d.zBuffer->Restore();
        }
    }

    // The texture is unbound from stage 0 before it is released.
    d.device->SetTexture(0, nullptr);
    texture->Release();
    cube->Release();
    d.zBuffer->Release();
    d.primary->Release();
    d.device->Release();
    d.direct3D->Release();
    d.directDraw->Release();
    if (window.sdl != nullptr)
        SDL_DestroyWindow(window.sdl);
    return 0;
}
