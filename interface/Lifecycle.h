// Start-up and shut-down of the whole engine.
#pragma once

#include "VeltraDX7.h"

// The display's part of start-up, in order: the user's choices, the sound
// library on the chosen sound device, the display and its device, the
// effect quads and the device's first states. Every failure ends the process.
void StartDisplayAndSound();

// The start-up sequence behind InitVeltraDX7: checks, banner, callbacks,
// configuration, window, display, textures, archive, sprites and the built-in
// textures. Runs once per process; every failure ends the process.
void StartEngine(ConfigureVLDX7 *config);

// Shows a notice that discourages its use, releases the device, the sprites
// and the textures, then makes the device again (a failure is fatal) with
// the effect quads and the states of a recreated device. The flare texture
// and "Render" are not registered again.
void ReleaseAllTextures();

// Stops and frees the music, frees the sound library, releases the display,
// closes the archive, empties the sprite table and posts the quit message. Safe to run again: what is
// already gone is left alone.
void ShutDownEngine();
