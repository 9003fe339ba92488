#include "Demo.h"

#include "Music.h"

#include <cmath>
#include <cstdlib>

namespace demo {
namespace {

constexpr float kSceneFramesPerSecond = 30.0f; // every scene of the demo

const char *const kSceneFiles[] = {"intro.lws", "morph.lws", "logo.lws", "screens.lws"};

// Light numbers (every light of a scene in file order, from 0) whose flares
// pulse, and their sizes at rest.
struct Flare {
    unsigned short light;
    float size;
    bool onKick; // else on the snare
};

struct SceneFlares {
    Flare flares[3];
    int count;
};

const SceneFlares kFlares[] = {
    {{{1, 36, true}, {2, 28, false}}, 2},               // intro: Ember, Frost
    {{{1, 24, true}, {2, 24, false}, {3, 24, true}}, 3}, // morph: Red, Green, Blue
    {{{1, 28, false}, {2, 28, true}}, 2},              // logo: the two sweeping lights
    {{{1, 40, true}}, 1},                              // screens: the core
};

} // namespace

void Demo::Load()
{
    LoadScenes();
    LoadSprites();
    if (!cues_.Open(syncFile_, "demo.mod", editorPort_))
        std::exit(1); // the sync library has said why
    if (cues_.Editing())
        cues_.SetHostCalls({Seek, nullptr, this});
    engine_.LoadMod("demo.mod");
    engine_.SetActiveLD3D(Scene(SceneId::Intro));
    engine_.PlayMod();
    engine_.SetZeroTimer();
}

void Demo::LoadScenes()
{
    for (int i = 0; i < 4; ++i) {
        engine_.LoadScene(&scenes_[i], kSceneFiles[i]);
        engine_.LoadTextures(scenes_[i]);
    }
    // The knot's plasma flows: its texture matrix, which the intro moves
    // every frame, applies on the first stage.
    engine_.SetActive(Scene(SceneId::Intro));
    engine_.SetActiveSurface("knot.lwo", "Knot");
    engine_.UseTextureMatrixOn1stStage();
    // The logo stands on a floor whose grout glows: a second texture, added.
    engine_.SetActive(Scene(SceneId::Logo));
    engine_.SetActiveSurface("floor.lwo", "Tiles");
    engine_.SetTextureFor2ndStage("lines.jpg");
    // The carousel's screens show what is rendered into the texture, and its
    // hoops glow.
    engine_.SetActive(Scene(SceneId::Screens));
    engine_.SetTextureForEverySurfaceAt1stStage("Screen", "Render");
    engine_.BlendTheMeshAdditive("hoop.lwo");
}

void Demo::LoadSprites()
{
    // Text cards are 4:1; on a 4:3 screen 80% of the width is 27% of the height.
    engine_.NewSprite("title", 1);
    engine_.AddIntoSprite(1, 0.1f, 0.62f, 0.9f, 0.887f, "title.jpg");
    const char *const credits[] = {"credit1", "credit2", "credit3", "credit4"};
    const char *const images[] = {"credit1.jpg", "credit2.jpg", "credit3.jpg", "credit4.jpg"};
    for (int i = 0; i < 4; ++i) {
        // The last card stands above the logo, the others low on the screen.
        float top = i == 3 ? 0.05f : 0.68f;
        engine_.NewSprite(credits[i], 1);
        engine_.AddIntoSprite(1, 0.1f, top, 0.9f, top + 0.267f, images[i]);
    }
    engine_.NewSprite("black", 1);
    engine_.AddIntoSprite(1, 0.0f, 0.0f, 1.0f, 1.0f, "black.jpg");
}

double Demo::Clock()
{
    return engine_.GetTimer() / kSceneFramesPerSecond + clockShift_;
}

void Demo::Seek(void *context, unsigned order, unsigned row, double seconds)
{
    auto *demo = static_cast<Demo *>(context);
    VeltraSetModulePosition(static_cast<unsigned short>(order), static_cast<unsigned short>(row));
    demo->clockShift_ += seconds - demo->Clock();
}

bool Demo::DrawFrame()
{
    cues_.Exchange();
    now_ = Clock();
    if (now_ >= kDemoSeconds && !cues_.Editing())
        return false;
    int order = engine_.GetModOrder();
    int row = engine_.GetModRow();
    if (order >= kOrders || row >= kRowsPerOrder) { // no position yet (or after the end)
        order = now_ < 1.0 ? 0 : kOrders - 1;
        row = now_ < 1.0 ? 0 : kRowsPerOrder - 1;
    }
    cues_.Follow(order, row, now_);

    engine_.BeginRendering();
    engine_.ClearScreen(1 | 2);
    DrawSection();
    DrawOverlays();
    engine_.EndRendering();
    engine_.OnScreen();
    return true;
}

void Demo::Enter(const Section &section)
{
    section_ = section;
    entered_ = true;
    sectionStart_ = now_;
    camera_ = 0;
    if (section.look == Look::OnScreens) {
        // The opening, seen through the orbiting camera, fills the screens.
        engine_.SetActive(Scene(SceneId::Intro));
        engine_.SetCamera(2);
    }
    engine_.SetActiveLD3D(Scene(section.scene));
}

float Demo::SceneFrame(float startFrame) const
{
    return startFrame + static_cast<float>(now_ - sectionStart_) * kSceneFramesPerSecond;
}

void Demo::DrawSection()
{
    const Section section = cues_.CurrentSection();
    if (!entered_ || !(section == section_))
        Enter(section);
    if (section.look == Look::OnScreens) {
        DrawOnScreens();
        return;
    }
    engine_.SetActiveD3D(Scene(section.scene));
    int camera = cues_.Camera();
    if (camera != camera_) {
        engine_.SetCamera(static_cast<unsigned short>(camera));
        camera_ = camera;
    }
    Animate(section.scene);
    if (section.look == Look::Plain)
        engine_.RenderFrame(SceneFrame(section.startFrame));
    else
        DrawThroughTexture(section.look);
}

// The effects: the scene goes into the 512 x 512 texture and comes back on
// the screen with a trail, or doubled while a drum hit sounds.
void Demo::DrawThroughTexture(Look look)
{
    float frame = SceneFrame(section_.startFrame);
    float kick = cues_.Kick(now_), snare = cues_.Snare(now_);
    switch (look) {
    case Look::Trail:
        engine_.RenderIntoTexture(frame, 1 | 2);
        // A short trail at rest, a long smear on each snare.
        engine_.RenderTwoTexturesWithBlur(static_cast<unsigned long>(170.0f - 120.0f * snare));
        return;
    case Look::DoubledSideways:
    case Look::DoubledUpright: {
        float hit = look == Look::DoubledSideways ? kick : snare;
        if (hit < 0.05f) {
            engine_.RenderFrame(frame);
            return;
        }
        engine_.RenderIntoTexture(frame, 1 | 2);
        if (look == Look::DoubledSideways)
            engine_.RenderTwoTexturesHorizontal(45.0f * hit);
        else
            engine_.RenderTwoTexturesVertical(45.0f * hit);
        return;
    }
    case Look::Plain:
    case Look::OnScreens:
        break;
    }
    engine_.RenderFrame(frame);
}

void Demo::DrawOnScreens()
{
    engine_.SetActiveD3D(Scene(SceneId::Intro));
    Animate(SceneId::Intro);
    engine_.RenderIntoTexture(SceneFrame(cues_.ScreensIntroStart()), 1 | 2);

    engine_.SetActiveD3D(Scene(SceneId::Screens));
    int camera = cues_.Camera();
    if (camera != camera_) {
        engine_.SetCamera(static_cast<unsigned short>(camera));
        camera_ = camera;
    }
    Animate(SceneId::Screens);
    engine_.RenderFrame(SceneFrame(section_.startFrame));
}

void Demo::Animate(SceneId scene)
{
    float kick = cues_.Kick(now_), snare = cues_.Snare(now_);
    const SceneFlares &flares = kFlares[static_cast<int>(scene)];
    for (int i = 0; i < flares.count; ++i) {
        const Flare &flare = flares.flares[i];
        engine_.SetLiteCorona(flare.light, flare.size * (1.0f + 0.7f * (flare.onKick ? kick : snare)));
    }
    if (scene == SceneId::Intro) {
        // The plasma drifts and sways on the knot.
        float t = static_cast<float>(now_);
        PlasmaMotion plasma = cues_.Plasma();
        engine_.SetActiveSurface("knot.lwo", "Knot");
        engine_.TextureMatrixLoadIdentity();
        engine_.TextureMatrixMove(plasma.driftU * t, plasma.driftV * t);
        engine_.TextureMatrixRotate(plasma.swayDegrees * std::sin(plasma.swayRate * t));
    }
    if (scene == SceneId::Screens) {
        // The sunlight (it strobes through the snare roll before the lead returns).
        if (cues_.SunOn())
            engine_.TurnOnTheLight(0);
        else
            engine_.TurnOffTheLight(0);
    }
}

void Demo::FadeSprite(const char *name, FadedSprite sprite)
{
    float level = cues_.FadeLevel(sprite);
    if (level <= 0.0f)
        return;
    engine_.SetSprite(name);
    engine_.SpriteFadeIn(level);
}

void Demo::DrawOverlays()
{
    FadeSprite("title", FadedSprite::Title);
    FadeSprite("credit1", FadedSprite::Credit1);
    FadeSprite("credit2", FadedSprite::Credit2);
    FadeSprite("credit3", FadedSprite::Credit3);
    FadeSprite("credit4", FadedSprite::Credit4);

    engine_.SetSprite("black");
    double opening = cues_.OpeningSeconds(); // out of black at the start
    if (now_ < opening)
        engine_.SpriteFadeOutNotAdditive(static_cast<float>(255.0 * now_ / opening));
    // Into black at the end, and black once the music is over.
    float black = now_ >= kMusicSeconds ? 255.0f : cues_.FadeLevel(FadedSprite::Black);
    if (black > 0.0f)
        engine_.SpriteFadeInNotAdditive(black);
}

} // namespace demo
