// The sound library the engine calls: sixteen functions with the names and
// shapes of the BASS 0.8 C API, declared by this project and implemented on
// libopenmpt (modules), libmpg123 (MP3 streams) and SDL2 audio (output).
//
// Output is one mixer at the rate BASS_Init asks for (the engine asks for
// 44,100 Hz), stereo, mixing every playing module and stream at one global
// volume from 0 to 100. Device 0 is "No sound": it plays nothing but moves
// positions on in real time. The devices after it are SDL's outputs, the
// default first; there are none without a display or an audio device.
//
// Positions: a module's is its order in the low 16 bits and its row in the
// high 16 bits; a stream's is a count of bytes of decoded 16-bit stereo PCM
// at the stream's own sample rate, in both directions. Positions follow what
// is being heard, to within one audio buffer.
//
// Every function is meant for one thread (the host's); the mixer runs on a
// thread of its own behind them.
#pragma once

#include "platform/win/Win32.h"

typedef DWORD HMUSIC;
typedef DWORD HSTREAM;

// BASS_MusicLoad flags.
constexpr DWORD BASS_MUSIC_RAMP = 1; // ramp volume changes (libopenmpt always does)
// BASS_StreamCreateFile flags.
constexpr DWORD BASS_MP3_SETPOS = 0x20000; // exact seeking (streams always scan for it)

constexpr DWORD BASS_VERSION_0_8 = 0x00080000;
constexpr DWORD BASS_POSITION_ERROR = 0xFFFFFFFF;

DWORD BASS_GetVersion();
// The name of device number device (0 = "No sound"); the text stays valid for
// the life of the process. False past the last device.
BOOL BASS_GetDeviceDescription(int device, char **description);
// Starts output on a device (-1: the default output, or "No sound" when
// there is none) at frequency Hz. False when already started, for an unknown
// device or when the device cannot be opened.
BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window);
// The global volume 0 to 100; 0xFFFFFFFF before BASS_Init.
DWORD BASS_GetVolume();
// False for a volume above 100 (the volume then stays as it was).
BOOL BASS_SetVolume(DWORD volume);
// BASS_Stop silences all output (and holds every position) until BASS_Start.
BOOL BASS_Start();
BOOL BASS_Stop();
// A module from a file (mem FALSE: file is a path) or from memory (mem TRUE:
// file is the address), taking length bytes from offset (0 = to the end of
// the file). The format is recognised by content (MOD, S3M, XM, IT and the
// others libopenmpt reads). 0 on failure.
HMUSIC BASS_MusicLoad(BOOL mem, void *file, DWORD offset, DWORD length, DWORD flags);
// Plays from where the module stopped (from its start once it has ended).
BOOL BASS_MusicPlay(HMUSIC handle);
BOOL BASS_MusicFree(HMUSIC handle);
// An MP3 stream, read in place from the file range (or copied from memory).
HSTREAM BASS_StreamCreateFile(BOOL mem, void *file, DWORD offset, DWORD length, DWORD flags);
// Plays the stream; flush TRUE starts it again from the beginning.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);
BOOL BASS_StreamFree(HSTREAM handle);
// BASS_POSITION_ERROR for an unknown handle.
DWORD BASS_ChannelGetPosition(DWORD handle);
// False for an unknown handle or a position past the end.
BOOL BASS_ChannelSetPosition(DWORD handle, DWORD position);
// Stops output and frees every module and stream.
BOOL BASS_Free();

// Replaces the clock that paces the "No sound" device (microseconds from any
// fixed start); null restores the system's monotonic clock.
void SetSoundClockForTesting(uint64_t (*microseconds)());
