// The demo's script: which scene, look and camera each moment of the music
// gets, and the drum hits the effects pulse with. The music is the demo's
// own module (tools/democontent writes it): ten orders of 64 rows, 0.12 s a
// row, the full beat's kick on rows 0, 8 and 10 of each 16-row bar and its
// snare on rows 4 and 12.
#pragma once

namespace demo {

constexpr int kRowsPerOrder = 64;
constexpr int kOrders = 10;
constexpr double kSecondsPerRow = 0.12;
constexpr double kMusicSeconds = kOrders * kRowsPerOrder * kSecondsPerRow;
// The picture fades out with the music's last notes, and the demo ends soon
// after.
constexpr double kDemoSeconds = kMusicSeconds + 0.8;

enum class SceneId { Intro, Morph, Logo, Screens };

// How the frame is made from its scene.
enum class Look {
    Plain,          // RenderFrame
    Trail,          // rendered into the texture, laid on with the blur's trail
    DoubledSideways, // rendered into the texture, doubled and shifted along u on kicks
    DoubledUpright, // the same along v on snares
    OnScreens,      // the intro rendered into the texture, shown on the screens scene
};

// A stretch of orders shown from one scene with one look; its scene time
// starts at startFrame when the section begins.
struct Section {
    int firstOrder;
    SceneId scene;
    Look look;
    float startFrame;
};

// The section that plays an order.
const Section &SectionAt(int order);

// The camera (1-based) of the section's scene at a position of the music.
int CameraAt(int order, int row);

// Whether the drums hit on a row of an order.
bool KickOn(int order, int row);
bool SnareOn(int order, int row);

// The drum hits as they pass, and how strongly each still sounds: 1 at the
// hit, dying away over a fraction of a second.
class Beats {
public:
    // The music's position and the time now (seconds); every row passed
    // since the last call counts, so slow frames miss no hit.
    void Update(int order, int row, double now);
    float Kick(double now) const;
    float Snare(double now) const;
    // Position of the music as rows from its start (order x 64 + row).
    int position() const { return position_; }
    // Seconds since the row began.
    double SinceRow(double now) const { return now - rowStart_; }

private:
    int position_ = -1;
    double rowStart_ = 0;
    double kickTime_ = -100;
    double snareTime_ = -100;
};

} // namespace demo
