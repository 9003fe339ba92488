// Start-up and shut-down of the whole engine.
#pragma once

#include "VeltraDX7.h"

// The start-up sequence behind InitVeltraDX7: checks, banner, callbacks,
// configuration, window, display, textures, archive, sprites and the built-in
// textures. Runs once per process; every failure ends the process.
void StartEngine(ConfigureVLDX7 *config);

// Stops and frees the music, frees the sound library, releases the display,
// closes the archive, empties the sprite table and posts the quit message. Safe to run again: what is
// already gone is left alone.
void ShutDownEngine();
