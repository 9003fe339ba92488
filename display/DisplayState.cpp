#include "display/DisplayState.h"

#include "base/FatalError.h"

DisplayState TheDisplay;

namespace {

// Stands in for the module instance handle a dynamic library receives when it
// is loaded: the address of an object of this library identifies it.
const char moduleMarker = 0;

// The engine's boxes: an error or a message is owned by the foreground
// window, a notice by the engine window.
void ShowBox(const char *text, const char *caption, BoxKind kind)
{
    switch (kind) {
    case BoxKind::Error:
        MessageBoxA(GetForegroundWindow(), text, caption, MB_ICONERROR);
        return;
    case BoxKind::Message:
        MessageBoxA(GetForegroundWindow(), text, caption, MB_OK);
        return;
    case BoxKind::Notice:
        MessageBoxA(TheDisplay.Window, text, caption, MB_OK);
        return;
    }
}

// Runs while the library loads, before any host call can fail.
__attribute__((constructor)) void RecordModuleInstance()
{
    TheDisplay.ModuleInstance = reinterpret_cast<HINSTANCE>(const_cast<char *>(&moduleMarker));
    InstallBoxPresenter(ShowBox);
}

} // namespace

void ConfigureDisplay(ConfigureVLDX7 *config)
{
    TheDisplay.Config = config;
    TheDisplay.ShowCommand = config->ShowCommand;
    TheDisplay.Width = config->Width;
    TheDisplay.Height = config->Height;
    TheDisplay.HostInstance = config->Instance;
    TheDisplay.ApplicationName = config->ApplicationName;
    TheDisplay.BitsPerPixel = config->BitsPerPixel;
    TheDisplay.TextureDepth = config->BitsPerPixel;
    TheDisplay.ZBufferDepth = config->BitsPerPixel;
}
