// The demo itself: four LightWave scenes, the sprites of the title and the
// credits and the music, loaded once; then one frame at a time, chosen by
// the cues of demo.sync at the music's position and drawn through the
// engine's public interface.
#pragma once

#include "Cues.h"

#include <VeltraDX7.h>

namespace demo {

class Demo {
public:
    // syncFile: the sync file that holds the cues, as the engine opens data
    // files (edit mode: a plain file); editorPort: where edit mode looks for
    // the editor on the loopback address (0: the sync library's default).
    Demo(VeltraDX7Interface &engine, const char *syncFile, unsigned short editorPort = 0)
        : engine_(engine), syncFile_(syncFile), editorPort_(editorPort)
    {
    }

    // Loads everything and reads the cues (ending the process when they
    // cannot be read), then starts the music and the timer together.
    void Load();
    // Draws and presents the frame for the time now; false once the demo
    // is over (nothing is drawn then). In edit mode it goes on past the end,
    // so that the editor can move the music back.
    bool DrawFrame();

private:
    void *Scene(SceneId id) const { return scenes_[static_cast<int>(id)]; }
    void LoadScenes();
    void LoadSprites();
    // Seconds since the music started: the timer's, moved with the music
    // when the editor moves it.
    double Clock();
    // The editor's request to move the music (edit mode).
    static void Seek(void *context, unsigned order, unsigned row, double seconds);
    void Enter(const Section &section);
    float SceneFrame(float startFrame) const;

    void DrawSection();
    void DrawThroughTexture(Look look);
    void DrawOnScreens();
    // What each scene animates itself every frame, beyond its keyframes.
    void Animate(SceneId scene);
    void DrawOverlays();
    void FadeSprite(const char *name, FadedSprite sprite);

    VeltraDX7Interface &engine_;
    const char *syncFile_;
    unsigned short editorPort_;
    void *scenes_[kSceneCount] = {};
    Cues cues_;
    Section section_;
    bool entered_ = false; // section_ is the section shown
    double sectionStart_ = 0;
    int camera_ = 0;
    double clockShift_ = 0; // seconds the editor moved the music by
    double now_ = 0;        // seconds since the music started
};

} // namespace demo
