/*
 * Stores the text state of a SurfaceDC and forwards the GDI-style free functions to the SurfaceDC
 * that an HDC points to, returning each function's failure value for a null handle.
 */
#include "platform/d3d/SurfaceDC.h"

COLORREF SurfaceDC::SetTextColor(COLORREF color)
{
    COLORREF previous = textColor_;
    // The top byte is cleared, so only the RGB part is kept.
    textColor_ = color & 0x00FFFFFFu;
    return previous;
}

int SurfaceDC::SetBkMode(int mode)
{
    // Any other mode leaves the state unchanged and returns 0.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    int previous = backgroundMode_;
    backgroundMode_ = mode;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    return dc != nullptr ? FromHdc(dc)->SetTextColor(color) : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode)
{
    return dc != nullptr ? FromHdc(dc)->SetBkMode(mode) : 0;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT, const RECT *, const char *text, UINT length,
                 const int *)
{
    // Null text is accepted only when length is zero.
    if (dc == nullptr || (text == nullptr && length != 0))
        return FALSE;
    return FromHdc(dc)->DrawText(x, y, text, length) ? TRUE : FALSE;
}
