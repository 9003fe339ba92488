// The demo itself: four LightWave scenes, the sprites of the title and the
// credits and the music, loaded once; then one frame at a time, chosen by
// the music's position and drawn through the engine's public interface.
#pragma once

#include "Timeline.h"

#include <VeltraDX7.h>

namespace demo {

class Demo {
public:
    explicit Demo(VeltraDX7Interface &engine) : engine_(engine) {}

    // Loads everything, then starts the music and the timer together.
    void Load();
    // Draws and presents the frame for the time now; false once the demo
    // is over (nothing is drawn then).
    bool DrawFrame();

private:
    void *Scene(SceneId id) const { return scenes_[static_cast<int>(id)]; }
    void LoadScenes();
    void LoadSprites();
    void Enter(const Section &section);
    float SceneFrame(float startFrame) const;

    void DrawSection(int order, int row);
    void DrawThroughTexture(Look look);
    void DrawOnScreens(int order, int row);
    // What each scene animates itself every frame, beyond its keyframes.
    void Animate(SceneId scene, int row);
    void DrawOverlays();
    // A sprite faded in over the first rows of [from, to) and out over the
    // last, rows counted from the start of the music.
    void FadeSprite(const char *name, int from, int to, int ramp);
    float Rows() const;

    VeltraDX7Interface &engine_;
    void *scenes_[4] = {};
    Beats beats_;
    const Section *section_ = nullptr;
    double sectionStart_ = 0;
    int camera_ = 0;
    double now_ = 0; // seconds since the music started
};

} // namespace demo
