// The sample demo's timeline lives in content/demo.sync. The demo's own cue
// code (examples/demo/Cues.cpp) reads it here at every played row of the
// music, and what it derives (section, look, camera, drum hits, sprite fades,
// the strobing sun) is checked against the timeline the demo had when its
// cues were C++, written out by hand below.
#include "Cues.h"
#include "Music.h"

#include "support/TempDir.h"
#include "sync/ModuleUnroller.h"
#include "sync/SyncFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using demo::FadedSprite;
using demo::Look;
using demo::SceneId;

constexpr int kPlayedRows = demo::kOrders * demo::kRowsPerOrder;

// The sections: the order each begins at, its scene, look and first frame.
struct ExpectedSection {
    int firstOrder;
    demo::Section section;
};
const ExpectedSection kSections[] = {
    {0, {SceneId::Intro, Look::Plain, 0}},           {2, {SceneId::Morph, Look::Trail, 0}},
    {4, {SceneId::Logo, Look::DoubledSideways, 0}},  {5, {SceneId::Logo, Look::DoubledUpright, 230}},
    {6, {SceneId::Screens, Look::OnScreens, 0}},     {7, {SceneId::Morph, Look::Plain, 100}},
    {8, {SceneId::Intro, Look::DoubledUpright, 240}}, {9, {SceneId::Logo, Look::Plain, 320}},
};

// The camera cuts: from this order and row on, this camera.
struct ExpectedCut {
    int order;
    int row;
    int camera;
};
const ExpectedCut kCameraCuts[] = {
    {0, 0, 1},  {1, 0, 2},  {1, 32, 1}, {2, 48, 2}, {3, 32, 1}, {4, 48, 2}, {5, 0, 3},
    {5, 32, 1}, {6, 32, 2}, {7, 16, 1}, {7, 32, 2}, {7, 48, 1}, {8, 0, 2},  {8, 32, 1},
};

// The drums of each order, a character a row: k the kick, s the snare.
const char *const kDrums[demo::kOrders] = {
    "................................................................",
    "k...............k...............k...............k.......s.s.ssss",
    "k...s...k.k.s...k...s...k.k.s...k...s...k.k.s...k...s...s.s.ssss",
    "k...s...k.k.s...k...s...k.k.s...k...s...k.k.s...k...s...k.k.s...",
    "k...s...k.k.s...k...s...k.k.s...k...s...k.k.s...k...s...k.k.s...",
    "k...s...k.k.s...k...s...k.k.s...k...s...k.k.s...k.......s.s.ssss",
    "k.......s.......k.......s.......k.......s.......k.......s.s.ssss",
    "k...s...k.k.s...k...s...k.k.s...k...s...k.k.s...k...s...k.k.s...",
    "k...s...k.k.s...k...s...k.k.s...k...s...k.k.s...k.......s.s.ssss",
    "k...s...k.k.s...k...s...k.k.s...................k...............",
};

// Where a sprite shows, in played rows from the music's start: it fades in
// over ramp rows from `from` and out over the ramp rows before `to`.
struct ExpectedWindow {
    FadedSprite sprite;
    int from;
    int to;
    int ramp;
};
constexpr int kNever = 100000; // shown to the end
const ExpectedWindow kWindows[] = {
    {FadedSprite::Title, 8, 104, 12},      {FadedSprite::Credit1, 450, 478, 6}, {FadedSprite::Credit2, 482, 510, 6},
    {FadedSprite::Credit3, 514, 542, 6},   {FadedSprite::Title, 546, 574, 6},   {FadedSprite::Credit4, 580, kNever, 8},
    {FadedSprite::Black, 616, kNever, 24},
};

demo::Section SectionOf(int order)
{
    demo::Section found = kSections[0].section;
    for (const ExpectedSection &section : kSections)
        if (order >= section.firstOrder)
            found = section.section;
    return found;
}

int CameraAt(int playedRow)
{
    int camera = 0;
    for (const ExpectedCut &cut : kCameraCuts)
        if (playedRow >= cut.order * demo::kRowsPerOrder + cut.row)
            camera = cut.camera;
    return camera;
}

float LevelAt(FadedSprite sprite, float rows)
{
    for (const ExpectedWindow &window : kWindows) {
        if (window.sprite != sprite || rows < float(window.from) || rows >= float(window.to))
            continue;
        const float in = (rows - float(window.from)) / float(window.ramp);
        const float out = (float(window.to) - rows) / float(window.ramp);
        return 255.0f * std::clamp(std::min(in, out), 0.0f, 1.0f);
    }
    return 0.0f;
}

// The screens scene shows in order 6, and its sun strobes through the snare
// roll: off on the odd rows from 57.
bool SunOnAt(int row)
{
    return row < 57 || row % 2 == 0;
}

class DemoCues : public testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("VELTRA_SYNC"); // play mode
        ASSERT_TRUE(cues_.Open(VELTRA_DEMO_SYNC, "demo.mod"));
    }

    // The clock at a fraction of a played row, as the music plays.
    static double SecondsAt(int playedRow, double fraction)
    {
        return (playedRow + fraction) * demo::kSecondsPerRow;
    }

    demo::Cues cues_;
};

TEST_F(DemoCues, EveryPlayedRowGivesTheTimelinesSectionCameraDrumsAndSun)
{
    for (int played = 0; played < kPlayedRows; ++played) {
        const int order = played / demo::kRowsPerOrder, row = played % demo::kRowsPerOrder;
        SCOPED_TRACE(std::to_string(order) + ":" + std::to_string(row));
        const double now = SecondsAt(played, 0.0);
        cues_.Follow(order, row, now);

        EXPECT_EQ(cues_.Rows(), float(played));
        EXPECT_EQ(cues_.CurrentSection(), SectionOf(order));
        EXPECT_EQ(cues_.Camera(), CameraAt(played));
        const char drum = kDrums[order][row];
        EXPECT_EQ(cues_.Kick(now) == 1.0f, drum == 'k') << "a kick pulse starts on the kick's row alone";
        EXPECT_EQ(cues_.Snare(now) == 1.0f, drum == 's') << "a snare pulse starts on the snare's row alone";
        if (order == 6) {
            EXPECT_EQ(cues_.SunOn(), SunOnAt(row));
        }
    }
}

TEST_F(DemoCues, SpritesFadeInAndOutOverTheirWindowsAtWholeAndHalfRows)
{
    const FadedSprite sprites[] = {FadedSprite::Title,   FadedSprite::Credit1, FadedSprite::Credit2,
                                   FadedSprite::Credit3, FadedSprite::Credit4, FadedSprite::Black};
    for (int played = 0; played < kPlayedRows; ++played) {
        const int order = played / demo::kRowsPerOrder, row = played % demo::kRowsPerOrder;
        for (double fraction : {0.0, 0.5}) {
            cues_.Follow(order, row, SecondsAt(played, fraction));
            const float rows = float(played + fraction);
            ASSERT_FLOAT_EQ(cues_.Rows(), rows);
            for (FadedSprite sprite : sprites)
                EXPECT_NEAR(cues_.FadeLevel(sprite), LevelAt(sprite, rows), 0.01f)
                    << "sprite " << int(sprite) << " at " << order << ":" << row << " + " << fraction;
        }
    }
}

TEST_F(DemoCues, TheOpeningThePlasmaAndTheScreensPictureKeepTheirSettings)
{
    cues_.Follow(0, 0, 0.0);
    EXPECT_EQ(cues_.OpeningSeconds(), 1.5) << "out of black over the first second and a half";
    const demo::PlasmaMotion plasma = cues_.Plasma();
    EXPECT_EQ(plasma.driftU, 0.05f);
    EXPECT_EQ(plasma.driftV, 0.11f);
    EXPECT_EQ(plasma.swayDegrees, 25.0f);
    EXPECT_EQ(plasma.swayRate, 0.4f);
    cues_.Follow(6, 0, SecondsAt(6 * demo::kRowsPerOrder, 0.0));
    EXPECT_EQ(cues_.ScreensIntroStart(), 120.0f) << "the intro's frame on the screens";
}

TEST_F(DemoCues, AFrameThatSkipsRowsStillSeesTheDrumHitsInThem)
{
    cues_.Follow(1, 1, SecondsAt(65, 0.0));
    cues_.Follow(1, 20, SecondsAt(84, 0.0)); // the kick of 1:16 passed between the frames
    EXPECT_EQ(cues_.Kick(SecondsAt(84, 0.0)), 1.0f);
    cues_.Follow(1, 23, SecondsAt(87, 0.0)); // no drum on 1:21 to 1:23
    EXPECT_LT(cues_.Kick(SecondsAt(87, 0.0)), 1.0f);
}

// Play mode takes the played rows the file stores: they must be the demo
// module's, as libopenmpt plays it.
TEST(DemoSyncFile, IsMadeForTheDemosModuleAndItsPlayedRows)
{
    const std::vector<uint8_t> text = ReadFile(VELTRA_DEMO_SYNC);
    SyncDocument document;
    const ReadOutcome read =
        ParseSyncText({reinterpret_cast<const char *>(text.data()), text.size()}, "demo.sync", document);
    ASSERT_TRUE(read.ok) << read.error;

    UnrolledModule module;
    std::string error;
    ASSERT_TRUE(UnrollModule(ReadFile(VELTRA_DEMO_CONTENT "/demo.mod"), "demo.mod", module, error)) << error;
    EXPECT_EQ(MusicDifference(document.music, module.identity), "");
    const std::vector<PlayedRow> &stored = document.timeBase.Rows(), &played = module.timeBase.Rows();
    ASSERT_EQ(stored.size(), played.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].order, played[i].order) << i;
        EXPECT_EQ(stored[i].row, played[i].row) << i;
        EXPECT_NEAR(stored[i].start, played[i].start, 1e-6) << i;
    }
    EXPECT_EQ(document.tracks.UnreachableCount(), 0u) << "every key sits where the music plays";
    EXPECT_EQ(FormatSyncText(document), std::string(text.begin(), text.end()))
        << "the file is in the library's own order and form, so that a save in edit mode changes only what was edited";
}

} // namespace
