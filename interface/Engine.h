// The Engine record: all of the engine's state, in one object with static
// storage, zero from library load until the process ends.
#pragma once

#include "VeltraDX7.h"
#include "platform/d3d/D3D7.h"
#include "platform/win/Win32.h"
#include "vdisk/VirtualDisk.h"

#include <cstdint>

struct DriverRecord;
struct Scene;
struct Surface;
struct SpriteSystem;
struct TextureManager;

struct Engine {
    D3DTLVERTEX EffectVertices[8];     // the two screen quads of the effects
    ConfigureVLDX7 *Config;            // the host's record
    char *Banner;                      // owned; written to the settings
    char *ApplicationName;             // the host's text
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
    Scene *CurrentScene;
    D3DMATERIAL7 *CurrentMaterial;            // last material set on the device; null = none
    Surface *ActiveSurface;
    uint8_t *CacheBuffer1;                    // 512 KiB caching buffer
    uint8_t *CacheBuffer2;                    // 512 KiB caching buffer
    uint8_t *StagingBuffer;                   // 512 KiB buffer for packed data
    SpriteSystem *Sprites;
    TextureManager *Textures;
    DDSURFACEDESC2 SurfaceDesc;
    DDPIXELFORMAT ZBufferFormat;
    DDPIXELFORMAT TextureFormat;
    DDPIXELFORMAT ChosenTextureFormat;
    D3DVIEWPORT7 Viewport;
    HWND Window;
    HINSTANCE HostInstance;
    HINSTANCE ModuleInstance;
    WNDCLASSA WindowClass;
    ::VirtualDisk VirtualDisk;         // the open archive
    float FramesPerMillisecond;
    uint32_t TimerBase;
    uint32_t PriorityClass;
    uint16_t Width;
    uint16_t Height;
    uint16_t BitsPerPixel;
    uint16_t TextureDepth;
    uint16_t ZBufferDepth;
    int16_t ShadeMode;
    int16_t FlareTexture;
    int16_t RenderTexture;
    int16_t StageTexture0;
    int16_t StageTexture1;
    uint32_t RenderToTextureSupported;
    uint32_t AnisotropyAvailable;
    uint32_t AntialiasAvailable;
    uint32_t AntialiasEnabled;
    int32_t FileAccessMode;
    uint32_t CacheBuffer1Busy;
    uint32_t CacheBuffer2Busy;
    uint32_t InsideFrame;
    uint8_t ShowFps;
    uint8_t Texturing;
    int32_t ShowCommand;
};

// The one engine object.
extern Engine TheEngine;

// The host's input callbacks, null until InitVeltraDX7 takes non-null ones.
extern VeltraKeyCallback KeyCallback;
extern VeltraMouseCallback LeftButtonCallback;
extern VeltraMouseCallback RightButtonCallback;
extern VeltraMouseCallback MouseMoveCallback;

// Set once InitVeltraDX7 has completed.
extern int EngineInitialised;

// Copies the host's configuration into the Engine and allocates the caching
// block (CacheBuffer1, StagingBuffer, CacheBuffer2 back to back).
void ConfigureEngine(ConfigureVLDX7 *config);
