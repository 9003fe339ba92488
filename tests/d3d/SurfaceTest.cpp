#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

TEST(OpenGLSurface, ClearFillsTheViewportWithTheColour)
{
    HeadlessDevice gpu(8, 4);
    ASSERT_EQ(gpu.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00336699, 1.0f, 0), D3D_OK);
    for (uint32_t pixel : gpu.ReadTarget())
        EXPECT_EQ(pixel, 0xFF336699u);
    EXPECT_EQ(LastOpenGLError(), 0u);
}
