// The display's own state: the host's record as start-up read it, the
// engine window, the device chain from DirectDraw to the device and its
// render targets, the chosen mode and formats and the user's display
// settings. Owned by this folder; the layers above read it.
#pragma once

#include "VeltraDX7.h"
#include "platform/d3d/D3D7.h"
#include "platform/win/Win32.h"

#include <cstdint>

struct DriverRecord;

struct DisplayState {
    ConfigureVLDX7 *Config;            // the host's record
    char *Banner;                      // owned; written to the settings
    char *ApplicationName;             // the host's text; names the settings
    IDirectDraw7 *DirectDraw;
    IDirect3D7 *Direct3D;
    IDirect3DDevice7 *Device;
    IDirectDrawSurface7 *PrimarySurface;
    IDirectDrawSurface7 *BackBuffer;
    IDirectDrawSurface7 *ZBuffer;
    IDirectDrawSurface7 *RenderTarget;        // 512x512 texture for rendering into
    IDirectDrawSurface7 *RenderTarget2;       // second 512x512 texture
    IDirectDrawSurface7 *RenderTargetZBuffer; // attached to RenderTarget
    DriverRecord *Driver;                     // the chosen rendering device
    DDSURFACEDESC2 SurfaceDesc;
    DDPIXELFORMAT ZBufferFormat;
    DDPIXELFORMAT TextureFormat;
    DDPIXELFORMAT ChosenTextureFormat;
    D3DVIEWPORT7 Viewport;
    HWND Window;
    HINSTANCE HostInstance;
    HINSTANCE ModuleInstance;
    WNDCLASSA WindowClass;
    uint32_t PriorityClass;
    uint16_t Width;
    uint16_t Height;
    uint16_t BitsPerPixel;
    uint16_t TextureDepth;
    uint16_t ZBufferDepth;
    uint32_t RenderToTextureSupported;
    uint32_t AnisotropyAvailable;
    uint32_t AntialiasAvailable;
    uint32_t AntialiasEnabled;
    uint32_t InsideFrame;              // between BeginRendering and EndRendering
    uint8_t ShowFps;
    uint8_t Texturing;                 // 0 to 3: filtering and mipmaps the user chose
    int32_t ShowCommand;
};

// The one display record, zero at load.
extern DisplayState TheDisplay;

// Takes what the display needs of the host's record: the window's size and
// show command, the instance, the application's name and the depths.
void ConfigureDisplay(ConfigureVLDX7 *config);
