// The two music players: one tracker module and one MP3 stream, played by
// the sound library from plain files or straight out of the archive file.
// The host reads the module's order and row, or the stream's position, every
// frame to keep its effects in time with the music.
#pragma once

#include "platform/win/Win32.h"

#include <cstdint>

struct MusicPlayer {
    uint32_t handle;        // the loaded module or stream; 0 when none is held
    uint16_t order;         // module player: order of the last position query
    uint16_t row;           // module player: row of the last position query
    int16_t playing;        // 1 from Play until Stop
    uint32_t initialVolume; // the sound library's global volume at start-up
};

extern MusicPlayer TheModPlayer;
extern MusicPlayer TheMp3Player;

// Starts the sound library on the sound device the user chose, at 44.1 kHz,
// with the engine window as its owner, and takes its global volume as the
// players' start-up volume. A library that does not start ends the process.
void StartSound(uint32_t device, HWND window);

// The start-up volume of both players, read once the sound library started.
void SetMusicStartVolume(uint32_t volume);

// Loads the module called name, replacing (and freeing) the one held. With
// archive access the module is read in place from the archive file. Every
// failure ends the process.
void LoadModule(const char *name);
// Starts output at the start-up volume and plays the module.
void PlayModule();
// Stops output if the module is playing, then frees it.
void StopModPlayer();
// The module's row and order now (both kept in TheModPlayer).
uint16_t ModuleRow();
uint16_t ModuleOrder();
// Moves the module held to the order and row (the sound library's seek) and
// takes the position into TheModPlayer; true when the module is then there.
// Without a module, for an order past its order list or a row past the end
// of that order's pattern nothing moves.
bool SetModulePosition(uint16_t order, uint16_t row);

// Loads the MP3 stream called name, replacing (and freeing) the one held.
// With archive access a name the archive does not hold loads nothing and is
// not an error. Every other failure ends the process.
void LoadMp3Stream(const char *name);
void PlayMp3Stream();
void StopMp3Player();
// The stream's position in the sound library's units, 0 when it has none.
uint32_t Mp3StreamPosition();
bool SetMp3StreamPosition(uint32_t position);

// The global volume, for both players: "up" sets a volume of at most 100,
// "down" the player's start-up volume less amount.
void SetMusicVolumeUp(uint32_t volume);
void SetMusicVolumeDown(const MusicPlayer &player, uint32_t amount);
