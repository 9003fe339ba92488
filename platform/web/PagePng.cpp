// PNG files on the web: there is no folder to capture frames into (the page
// sets no VELTRA_CAPTURE); a recording hands its frames to the page instead.
#include "platform/d3d/PngWriter.h"

bool WritePng(const char *, int, int, const uint8_t *)
{
    return false;
}
