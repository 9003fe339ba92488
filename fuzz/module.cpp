// Module loading through the module player: a file loaded, played for a
// while (decoded by the mixer), its order and row read, and stopped.
#include "fuzz/FuzzSupport.h"
#include "fuzz/MusicSupport.h"

#include "music/MusicPlayers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkFolder folder;
    StartFuzzSound();
    WriteInputFile("music.mod", data, size);
    RunEngine([] {
        LoadModule("music.mod");
        PlayModule();
        for (int i = 0; i < 3; ++i) {
            AdvanceSoundClock(100);
            ModuleOrder();
            ModuleRow();
        }
    });
    StopModPlayer();
    return 0;
}
