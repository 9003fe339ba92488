// A device context on a surface, as GetDC hands it out: the state the text
// functions (SetTextColor, SetBkMode, ExtTextOutA) set and the drawing of one
// line of text. Each driver derives its own; an HDC is a pointer to one.
#pragma once

#include "platform/d3d/D3D7.h"

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

class SurfaceDC {
public:
    virtual ~SurfaceDC() = default;

    // Return the previous value, as the text functions do.
    virtual COLORREF SetTextColor(COLORREF color);
    virtual int SetBkMode(int mode);
    // Draws length characters of text with the top-left corner of the first
    // character cell at (x, y) in surface pixels.
    virtual bool DrawText(int x, int y, const char *text, UINT length) = 0;

    COLORREF textColor() const { return textColor_; }
    int backgroundMode() const { return backgroundMode_; }

protected:
    // A fresh context: black text on an opaque white background, as a new
    // device context of the window system starts.
    COLORREF textColor_ = 0x000000;
    int backgroundMode_ = OPAQUE;
};

inline HDC ToHdc(SurfaceDC *dc)
{
    return reinterpret_cast<HDC>(dc);
}

inline SurfaceDC *FromHdc(HDC dc)
{
    return reinterpret_cast<SurfaceDC *>(dc);
}
