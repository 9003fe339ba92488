// The OpenGL driver as DirectDraw drivers are enumerated: one primary display
// driver with one Direct3D device, and what it reports about itself.
#pragma once

#include "platform/d3d/D3D7.h"
#include "platform/d3d/GlDisplay.h"

#include <vector>

// The description of the driver's Direct3D device on this OpenGL.
D3DDEVICEDESC7 OpenGLDeviceDesc(const GlLimits &limits);
DDDEVICEIDENTIFIER2 OpenGLIdentifier(const GlLimits &limits);
// The device's name and description as EnumDevices reports them.
inline constexpr char kOpenGLDeviceName[] = "OpenGL T&L HAL";
inline constexpr char kOpenGLDeviceDescription[] = "OpenGL 3.3 device with hardware transform and lighting";

// Display modes in the order EnumDisplayModes reports them: the classic sizes
// and the display's own, smallest first, 32 bits per pixel, and 640x480 at 16.
std::vector<DDSURFACEDESC2> OpenGLDisplayModes();

// Makes every video-memory surface of the OpenGL driver lost, as when another
// program takes the display: Flip then reports DDERR_SURFACELOST until the
// primary surface is restored. Nothing happens while no object of the driver
// exists.
void LoseOpenGLSurfaces();
