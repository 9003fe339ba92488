/*
 * Routes the exported DirectDraw entry points to the installed DriverProvider, or to the OpenGL
 * driver's provider while none is installed. Each entry point refuses bad arguments before any
 * provider is reached.
 */
#include "platform/d3d/DriverProvider.h"

namespace {

DriverProvider *installedProvider = nullptr;

DriverProvider &CurrentProvider()
{
    return installedProvider != nullptr ? *installedProvider : OpenGLDriverProvider();
}

} // namespace

DriverProvider *SetDriverProvider(DriverProvider *provider)
{
    DriverProvider *previous = installedProvider;
    installedProvider = provider;
    return previous;
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void *context, DWORD flags)
{
    if (callback == nullptr)
        return DDERR_INVALIDPARAMS;
    return CurrentProvider().EnumerateDrivers(callback, context, flags);
}

HRESULT DirectDrawCreateEx(GUID *driverGuid, void **object, REFIID iid, IUnknown *outer)
{
    if (object == nullptr)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    // The out pointer is already null here, so every later failure returns with *object null.
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (!(iid == IID_IDirectDraw7))
        return E_NOINTERFACE;
    IDirectDraw7 *directDraw = nullptr;
    HRESULT result = CurrentProvider().CreateDirectDraw(driverGuid, &directDraw);
    if (SUCCEEDED(result))
        *object = directDraw;
    return result;
}
