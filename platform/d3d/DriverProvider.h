// Where DirectDrawEnumerateExA and DirectDrawCreateEx find their drivers: the
// OpenGL driver of this layer, unless a test has installed a provider of its
// own (fake adapters and devices, failures on demand, a recording device).
#pragma once

#include "platform/d3d/D3D7.h"

class DriverProvider {
public:
    virtual ~DriverProvider() = default;
    // Reports every driver once through callback, as DirectDrawEnumerateExA does.
    virtual HRESULT EnumerateDrivers(LPDDENUMCALLBACKEXA callback, void *context,
                                     DWORD flags) = 0;
    // Creates the DirectDraw object of the driver with that GUID (null: the
    // primary display driver).
    virtual HRESULT CreateDirectDraw(GUID *driverGuid, IDirectDraw7 **directDraw) = 0;
};

// The provider of the OpenGL driver.
DriverProvider &OpenGLDriverProvider();

// Installs provider for every later DirectDrawEnumerateExA and
// DirectDrawCreateEx; null goes back to the OpenGL driver. The provider is not
// owned and must outlive its use. Returns the provider that was installed.
DriverProvider *SetDriverProvider(DriverProvider *provider);
