// What the exported facade itself keeps: the host's input callbacks and
// whether start-up has run. Everything else belongs to the subsystem that
// owns it (display/DisplayState.h, vdisk/FileAccess.h, render/DrawStates.h,
// scene/CurrentScene.h, texture/TextureManager.h).
#pragma once

#include "VeltraDX7.h"

// The host's input callbacks, null until InitVeltraDX7 takes non-null ones.
extern VeltraKeyCallback KeyCallback;
extern VeltraMouseCallback LeftButtonCallback;
extern VeltraMouseCallback RightButtonCallback;
extern VeltraMouseCallback MouseMoveCallback;

// Set once InitVeltraDX7 has completed.
extern int EngineInitialised;

// Hands the host's configuration to the subsystems: the display takes the
// window and depths, the render caches start from a Gouraud device, and the
// file access layer takes the access mode and allocates its caching block.
void ConfigureEngine(ConfigureVLDX7 *config);
