// The JPEG library the engine calls: one properties record and three
// operations (initialise, read, free), declared by this project and
// implemented on TurboJPEG.
//
// Reading the parameters fills JPGWidth, JPGHeight, JPGChannels and
// JPGColor. Decoding writes the image into DIBBytes from the top row down:
// JPGWidth pixels of DIBChannels bytes per row in the DIBColor order, rows
// DIBWidth * DIBChannels + DIBPadBytes bytes apart; pad bytes and anything
// right of or below the image are left alone. Nothing is written past
// DIBHeight such rows. Every failure gives a negative code.
#pragma once

#include "platform/win/Win32.h"

typedef int IJLERR;

constexpr IJLERR IJL_OK = 0;
constexpr IJLERR IJL_BAD_ARGUMENT = -1;         // no record, an unknown mode
constexpr IJLERR IJL_NOT_INITIALISED = -2;      // ijlInit was not called (or ijlFree was)
constexpr IJLERR IJL_FILE_ERROR = -3;           // the file cannot be read
constexpr IJLERR IJL_NO_DATA = -4;              // no bytes to read from
constexpr IJLERR IJL_BAD_DATA = -5;             // not a JPEG, truncated or corrupt
constexpr IJLERR IJL_UNSUPPORTED_COLOR = -6;    // a colour space with no blue-green-red form (CMYK)
constexpr IJLERR IJL_DIB_TOO_SMALL = -7;        // DIBWidth or DIBHeight below the image's
constexpr IJLERR IJL_UNSUPPORTED_DIB = -8;      // a DIBChannels / DIBColor pair not offered
constexpr IJLERR IJL_TOO_LARGE = -9;            // a file or a DIB beyond what is sensible to read

enum IJL_COLOR : int {
    IJL_OTHER = 0,
    IJL_RGB = 1,
    IJL_BGR = 2,
    IJL_YCBCR = 3,
    IJL_G = 4,
};

enum IJLIOTYPE : int {
    IJL_JFILE_READPARAMS = 0,
    IJL_JBUFF_READPARAMS = 1,
    IJL_JFILE_READWHOLEIMAGE = 6,
    IJL_JBUFF_READWHOLEIMAGE = 7,
};

struct JPEG_CORE_PROPERTIES {
    // The decoded image (set by the caller). DIBChannels and DIBColor pairs:
    // 3 with IJL_BGR or IJL_RGB, 1 with IJL_G.
    BYTE *DIBBytes;
    int DIBWidth;
    int DIBHeight;
    DWORD DIBPadBytes;
    DWORD DIBChannels;
    IJL_COLOR DIBColor;
    // The JPEG: a file (modes 0 and 6) or memory (modes 1 and 7).
    const char *JPGFile;
    BYTE *JPGBytes;
    DWORD JPGSizeBytes;
    // What the file holds (filled by every read).
    DWORD JPGWidth;
    DWORD JPGHeight;
    DWORD JPGChannels;
    IJL_COLOR JPGColor;
    // The decoder, owned by the record between ijlInit and ijlFree.
    void *Decoder;
};

// Clears the record (DIBChannels 3, DIBColor IJL_BGR) and makes its decoder.
IJLERR ijlInit(JPEG_CORE_PROPERTIES *properties);
// Releases the decoder; the record may be initialised again.
IJLERR ijlFree(JPEG_CORE_PROPERTIES *properties);
IJLERR ijlRead(JPEG_CORE_PROPERTIES *properties, IJLIOTYPE mode);
