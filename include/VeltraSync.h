/*
 * VeltraSync — value tracks keyed to the music's own position, for hosts of
 * the VeltraDX7 engine.
 *
 * A host opens one sync file (e.g. "demo.sync"), asks for its tracks by name
 * once, and every frame tells the library where the music is and reads the
 * tracks' values there. A module's position is a played row: the module's
 * order list unrolled as it plays (pattern breaks, position jumps, pattern
 * loops, speed and tempo changes), each row labelled "order:row". An MP3
 * stream's position is a row of a beat grid the file gives. docs/sync.md
 * describes the time base, the file and the two modes.
 *
 * Play mode reads the sync file and nothing else, through the engine's file
 * access: a plain file, or the member of the demo's archive in either archive
 * mode. Edit mode reads and writes the sync file as a plain file, unrolls the
 * module the host plays and follows the editor's changes while the demo runs.
 * The mode is chosen when the program runs (VeltraSyncSettings.Mode, or the
 * environment variable VELTRA_SYNC=edit), never when it is built.
 *
 * Nothing here ends the process: every failure is a return value and a
 * message. Link with -lVeltraSync -lVeltraDX7. The functions have C linkage
 * and are meant for one thread, the host's; every one but VeltraSyncOpen and
 * VeltraSyncClose takes a host that VeltraSyncOpen gave (not null).
 */
#ifndef VELTRASYNC_H
#define VELTRASYNC_H

#include <cstddef>

#if defined(VELTRA_BUILDING_SYNC)
#define VELTRA_SYNC_API __attribute__((visibility("default")))
#else
#define VELTRA_SYNC_API
#endif

/* The file format this library reads and writes (the first line of a sync
 * file: "veltra-sync 1"). */
constexpr int VELTRA_SYNC_FILE_VERSION = 1;

/* Modes of VeltraSyncSettings.Mode. */
constexpr int VELTRA_SYNC_FROM_ENVIRONMENT = 0; /* VELTRA_SYNC=edit: edit mode; unset or "play": play mode */
constexpr int VELTRA_SYNC_PLAY = 1;
constexpr int VELTRA_SYNC_EDIT = 2;

/* What VeltraSyncOpen and VeltraSyncSave give back. */
constexpr int VELTRA_SYNC_OK = 0;
constexpr int VELTRA_SYNC_BAD_SETTINGS = 1;  /* a null or wrongly sized record, or a field out of range */
constexpr int VELTRA_SYNC_NO_FILE = 2;       /* play mode: the sync file is not there */
constexpr int VELTRA_SYNC_FILE_REFUSED = 3;  /* the sync file could not be read: it is never overwritten */
constexpr int VELTRA_SYNC_MUSIC_REFUSED = 4; /* edit mode: the module cannot be read or unrolled */
constexpr int VELTRA_SYNC_WRITE_FAILED = 5;  /* saving: the file could not be written (the old one stays) */
constexpr int VELTRA_SYNC_NOT_EDITING = 6;   /* saving in play mode */

/* A track handle, from VeltraSyncGetTrack. Handles count from 0 in the order
 * the tracks became known and stay valid while the host is open. */
typedef unsigned int VeltraSyncTrack;
/* The handle of no track: its value is always 0. */
constexpr VeltraSyncTrack VELTRA_SYNC_NO_TRACK = 0xFFFFFFFFu;

/* The host's settings. Zero every field, set Size to sizeof the record and
 * fill in what applies; the library keeps no pointer into it. */
struct VeltraSyncSettings {
    unsigned int Size;
    /* The sync file's name: in play mode as the engine opens any data file
     * (from the working folder, or the archive member named so), in edit mode
     * a plain file that is read when it exists and written by VeltraSyncSave. */
    const char *FileName;
    /* The music the host plays, as it loads it with LoadMod or LoadMp3. Edit
     * mode reads a module through the engine's file access (so from the
     * archive too) to unroll it; play mode only compares the name with the
     * one the file was made for. May be null in play mode. */
    const char *MusicName;
    /* VELTRA_SYNC_FROM_ENVIRONMENT, VELTRA_SYNC_PLAY or VELTRA_SYNC_EDIT. */
    int Mode;
    /* For an MP3 stream, the beat grid of a new file: beats per minute (more
     * than 0: the music is a stream, not a module), rows per beat (1 to 64;
     * 0 means 4), beats per bar (1 to 64; 0 means 4) and the time of the
     * grid's first row in seconds. A file that has a grid keeps its own. */
    double BeatsPerMinute;
    unsigned int RowsPerBeat;
    unsigned int BeatsPerBar;
    double OffsetSeconds;
    /* Edit mode: where the editor listens. Null means the loopback address
     * 127.0.0.1; port 0 means the default port (docs/sync.md). */
    const char *EditorAddress;
    unsigned short EditorPort;
    /* 1: messages only go to the caller's buffer, not to standard error. */
    int Quiet;
};

/* What the editor may ask of the host in edit mode. Either function may be
 * null; the library then moves a module itself (VeltraSetModulePosition of
 * the engine) and ignores pause requests. */
struct VeltraSyncHostCalls {
    /* Moves the music to a played row: a module's order and row, or, for a
     * stream, to seconds from its start (order and row are then 0). */
    void (*Seek)(void *context, unsigned int order, unsigned int row, double seconds);
    /* paused 1: the editor paused the music; 0: it plays again. */
    void (*Pause)(void *context, int paused);
    void *Context;
};

typedef struct VeltraSyncHost VeltraSyncHost;

extern "C" {

/* Opens the sync file as the settings say. On success *host receives the
 * new host record and the result is VELTRA_SYNC_OK; the message buffer then
 * holds the warnings, if any (keys at positions the music never plays, a
 * file made for other music), or is empty. On failure *host is null and the
 * buffer names the file and line and what is wrong. message may be null;
 * otherwise capacity bytes are available and the text is always terminated
 * (cut when longer). Unless Quiet is set each warning and error is also one
 * line on standard error.
 *
 * Play mode: a missing file gives VELTRA_SYNC_NO_FILE. Edit mode: a missing
 * file starts empty and is created by the first save; the module is read
 * and unrolled, and its played rows replace those the file stored. Reading
 * from the archive needs the engine started (InitVeltraDX7) with an archive
 * access mode; a member above 512 KiB read cached ends the process, as for
 * every file the engine caches. */
VELTRA_SYNC_API int VeltraSyncOpen(const VeltraSyncSettings *settings, VeltraSyncHost **host, char *message,
                                   size_t capacity);
/* Frees the host record; null: nothing. Nothing is saved. */
VELTRA_SYNC_API void VeltraSyncClose(VeltraSyncHost *host);
/* VELTRA_SYNC_PLAY or VELTRA_SYNC_EDIT, as the host was opened. */
VELTRA_SYNC_API int VeltraSyncMode(const VeltraSyncHost *host);

/* The track named name: its handle, the same for every call with that name.
 * Names are 1 to 200 bytes of printable text without leading or trailing
 * spaces; a name like "camera:fov" puts the track in the group "camera" (the
 * text before the last colon). A track the file does not hold is made,
 * empty (its value is 0), and saved in edit mode; in play mode a line on
 * standard error says so, unless Quiet is set. An unusable name (or null)
 * gives VELTRA_SYNC_NO_TRACK. A track the editor forgot is remembered again. */
VELTRA_SYNC_API VeltraSyncTrack VeltraSyncGetTrack(VeltraSyncHost *host, const char *name);
/* The number of tracks the host knows (those of the file and those asked
 * for); handles run from 0 to one less. */
VELTRA_SYNC_API unsigned int VeltraSyncTrackCount(const VeltraSyncHost *host);
/* The track's name, valid while the host is open; "" for an unknown handle. */
VELTRA_SYNC_API const char *VeltraSyncTrackName(const VeltraSyncHost *host, VeltraSyncTrack track);

/* ---- The music's position, once per frame before reading values ---- */

/* A module at an order and row, as GetModOrder and GetModRow give them, and
 * the fraction of that row played (0 to 1; values outside are clamped). Where
 * a pattern loop plays the row again, the pass that follows the position set
 * last is taken. A row the module never plays holds the last position. */
VELTRA_SYNC_API void VeltraSyncSetModuleRow(VeltraSyncHost *host, unsigned int order, unsigned int row,
                                            double fraction);
/* The same, the fraction worked out from the host's clock: seconds is any
 * clock of the host that runs with the music (GetTimer's frames divided by
 * the frame rate, for instance). The row is taken to start when the position
 * first differs from the last one set, and the fraction is the time since
 * then over the row's length, at most just below 1. */
VELTRA_SYNC_API void VeltraSyncSetModuleRowAtClock(VeltraSyncHost *host, unsigned int order, unsigned int row,
                                                   double seconds);
/* Seconds from the music's start: a stream's position (GetMp3Pos divided by
 * 176400 at 44.1 kHz) or a module's playing time. Before the first row the
 * position is the first row; after the last, the last row's end. */
VELTRA_SYNC_API void VeltraSyncSetTime(VeltraSyncHost *host, double seconds);
/* The position set last, in played rows from the music's start (a fraction
 * within the row); 0 before any is set. */
VELTRA_SYNC_API double VeltraSyncPlayedRow(const VeltraSyncHost *host);
/* The label of a played row: "order:row" for a module ("order:row~pass" for
 * a pattern loop's later passes), "bar:beat:row" for a beat grid, each
 * counted from 0. Writes at most capacity bytes, always terminated; the
 * length of the whole label, or 0 past the music's last row. */
VELTRA_SYNC_API size_t VeltraSyncLabel(const VeltraSyncHost *host, double playedRow, char *text, size_t capacity);

/* ---- Values ---- */

/* The track's value at the position set last. Before a track's first key it
 * is the first key's value, after its last key the last one's; a track
 * without keys gives 0, as does an unknown handle. Allocates nothing. */
VELTRA_SYNC_API float VeltraSyncValue(const VeltraSyncHost *host, VeltraSyncTrack track);
/* The number of keys of all tracks at positions the music never plays: they
 * are kept and saved, never used. */
VELTRA_SYNC_API unsigned int VeltraSyncUnreachableKeys(const VeltraSyncHost *host);

/* ---- Edit mode ---- */

/* Once per frame: in edit mode, exchanges what arrived from and is due to
 * the editor and applies its changes (keys, position, pause); in play mode
 * nothing. */
VELTRA_SYNC_API void VeltraSyncUpdate(VeltraSyncHost *host);
/* The calls the editor's requests reach; null restores the defaults. */
VELTRA_SYNC_API void VeltraSyncSetHostCalls(VeltraSyncHost *host, const VeltraSyncHostCalls *calls);
/* 1 while the editor has the music paused. */
VELTRA_SYNC_API int VeltraSyncPaused(const VeltraSyncHost *host);
/* Edit mode: writes every track to the sync file, atomically (a temporary
 * file renamed over the old one). A file that is there but cannot be read as
 * a sync file is never replaced (VELTRA_SYNC_FILE_REFUSED). The message
 * buffer works as VeltraSyncOpen's. */
VELTRA_SYNC_API int VeltraSyncSave(VeltraSyncHost *host, char *message, size_t capacity);
}

#endif /* VELTRASYNC_H */
