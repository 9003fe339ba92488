// The demo's timeline: when each section, look, camera cut, drum hit, fade
// and motion happens is not in this program but in the sync file
// content/demo.sync, read through VeltraSync (docs/sync.md). Cues asks for
// its tracks by name once and every frame passes the module's order, row and
// the fraction of the row played, then reads the values there. What the demo
// does with a value stays in Demo.cpp; docs/demo.md lists the tracks.
//
// Play mode (the default) reads the file from the archive or the loose
// files. With VELTRA_SYNC=edit the library reads and writes it as a plain
// file and follows an editor's changes while the demo runs
// (scripts/demo.sh --edit).
#pragma once

#include "DrumPulse.h"
#include "FadeRamp.h"

#include <VeltraSync.h>

#include <cstddef>

namespace demo {

// The values of section:scene.
enum class SceneId { Intro, Morph, Logo, Screens };
constexpr int kSceneCount = 4;

// The values of section:look: how the frame is made from its scene.
enum class Look {
    Plain,           // RenderFrame
    Trail,           // rendered into the texture, laid on with the blur's trail
    DoubledSideways, // rendered into the texture, doubled and shifted along u on kicks
    DoubledUpright,  // the same along v on snares
    OnScreens,       // the intro rendered into the texture, shown on the screens scene
};
constexpr int kLookCount = 5;

// A stretch of the music shown from one scene with one look; the scene's
// clock runs from startFrame when it begins. A new section begins wherever
// one of the three changes.
struct Section {
    SceneId scene = SceneId::Intro;
    Look look = Look::Plain;
    float startFrame = 0.0f;

    bool operator==(const Section &) const = default;
};

// The sprites whose fades have tracks (fade:title ... fade:black).
enum class FadedSprite { Title, Credit1, Credit2, Credit3, Credit4, Black };
constexpr int kFadedSpriteCount = 6;

// How the knot's plasma moves on the clock: it drifts at a speed and sways
// to and fro.
struct PlasmaMotion {
    float driftU;      // texture widths a second
    float driftV;
    float swayDegrees; // the sway's amplitude
    float swayRate;    // radians a second
};

class Cues {
public:
    Cues() = default;
    ~Cues();
    Cues(const Cues &) = delete;
    Cues &operator=(const Cues &) = delete;

    // Opens the sync file and asks for every track. In play mode it is read
    // through the engine's file access, so the engine must be started; in
    // edit mode the editor is looked for on the loopback address at
    // editorPort (0: the library's default port). The library says what is
    // wrong on standard error; false then.
    bool Open(const char *fileName, const char *musicName, unsigned short editorPort = 0);
    bool Editing() const;
    // Edit mode: what the editor's requests to move the music reach.
    void SetHostCalls(const VeltraSyncHostCalls &calls);
    // Edit mode: takes in the editor's changes (and requests, which may move
    // the music); play mode: nothing. Before Follow, once a frame.
    void Exchange();
    // Once a frame: the module's order and row as heard, and the clock in
    // seconds since the music started.
    void Follow(int order, int row, double now);

    // The music's position in played rows from its start, the fraction of
    // the row included.
    float Rows() const { return rows_; }
    Section CurrentSection() const;
    // The section scene's camera, from 1.
    int Camera() const;
    // The drums' pulses: 1 at a hit, dying away.
    float Kick(double now) const { return kick_.Strength(now); }
    float Snare(double now) const { return snare_.Strength(now); }
    // The sprite's level now: 0 hidden, up to 255.
    float FadeLevel(FadedSprite sprite) const;
    // How long the picture takes to come out of black at the start, in
    // seconds of the clock (it fades before the music's first rows).
    double OpeningSeconds() const;
    // Whether the screens scene's sunlight is on.
    bool SunOn() const;
    // The intro's frame when the screens section begins, for the picture on
    // the screens.
    float ScreensIntroStart() const;
    PlasmaMotion Plasma() const;

private:
    enum Track : size_t {
        SectionScene,
        SectionLook,
        SectionStart,
        CameraCut,
        DrumsKick,
        DrumsSnare,
        FirstFade, // one per FadedSprite
        FadeOpening = FirstFade + kFadedSpriteCount,
        PlasmaDriftU,
        PlasmaDriftV,
        PlasmaSway,
        PlasmaSwayRate,
        ScreensSun,
        ScreensIntroFrame,
        TrackCount
    };
    static const char *const kTrackNames[TrackCount];

    float Value(Track track) const { return VeltraSyncValue(host_, tracks_[track]); }
    // The value as a whole number from first to last.
    int Choice(Track track, int first, int last) const;

    VeltraSyncHost *host_ = nullptr;
    VeltraSyncTrack tracks_[TrackCount] = {};
    int order_ = -1;
    int row_ = -1;
    double rowStart_ = 0.0; // the clock when the row began
    float rows_ = 0.0f;
    DrumPulse kick_{7.0};
    DrumPulse snare_{5.0};
    FadeRamp fades_[kFadedSpriteCount];
};

} // namespace demo
