#include "Timeline.h"

#include <cmath>

namespace demo {
namespace {

// Orders 0-1 open on the knot with the title; 2-3 the morph with the blur's
// trail; 4-5 the logo flying together, doubled on the drums; 6 the break,
// with the opening shown on a carousel of screens; 7-8 the morph and the
// knot again with the credits; 9 the logo once more as everything fades.
const Section kSections[] = {
    {0, SceneId::Intro, Look::Plain, 0},
    {2, SceneId::Morph, Look::Trail, 0},
    {4, SceneId::Logo, Look::DoubledSideways, 0},
    {5, SceneId::Logo, Look::DoubledUpright, 230},
    {6, SceneId::Screens, Look::OnScreens, 0},
    {7, SceneId::Morph, Look::Plain, 100},
    {8, SceneId::Intro, Look::DoubledUpright, 240},
    {9, SceneId::Logo, Look::Plain, 320},
};

// Where the drums play the full beat: the grooves and leads (the second
// lead stops it after three bars, the first groove for its closing roll) and
// the outro's first two bars.
bool InFullBeat(int order, int row)
{
    switch (order) {
    case 2:
        return row < 56;
    case 3:
    case 4:
    case 7:
        return true;
    case 5:
    case 8:
        return row < 48;
    case 9:
        return row < 32;
    default:
        return false;
    }
}

// The orders that end on a snare roll over their last eight rows.
bool EndsOnARoll(int order)
{
    return order == 1 || order == 2 || order == 5 || order == 6 || order == 8;
}

} // namespace

const Section &SectionAt(int order)
{
    const Section *found = &kSections[0];
    for (const Section &section : kSections)
        if (order >= section.firstOrder)
            found = &section;
    return *found;
}

int CameraAt(int order, int row)
{
    bool secondHalf = row >= kRowsPerOrder / 2;
    switch (order) {
    case 0:
        return 1;
    case 1:
        return secondHalf ? 1 : 2;
    case 2:
        return row < 48 ? 1 : 2;
    case 3:
        return secondHalf ? 1 : 2;
    case 4:
        return row < 48 ? 1 : 2;
    case 5:
        return secondHalf ? 1 : 3;
    case 6:
        return secondHalf ? 2 : 1;
    case 7:
        return (row / 16) % 2 == 0 ? 2 : 1;
    case 8:
        return secondHalf ? 1 : 2;
    default:
        return 1;
    }
}

bool KickOn(int order, int row)
{
    int step = row % 16;
    if (InFullBeat(order, row))
        return step == 0 || step == 8 || step == 10;
    if (order == 1 || order == 6)
        return step == 0 && row < 56; // one kick a bar in the intro and the break
    return (order == 5 || order == 8 || order == 9) && row == 48;
}

bool SnareOn(int order, int row)
{
    int step = row % 16;
    if (InFullBeat(order, row))
        return step == 4 || step == 12;
    if (EndsOnARoll(order) && row >= 56)
        return row < 60 ? row % 2 == 0 : true;
    return order == 6 && step == 8;
}

void Beats::Update(int order, int row, double now)
{
    int position = order * kRowsPerOrder + row;
    if (position == position_)
        return;
    // Rows passed since the last frame (all of them when the music jumped
    // back, which it does not).
    int from = position > position_ && position_ >= 0 ? position_ + 1 : position;
    for (int p = from; p <= position; ++p) {
        if (KickOn(p / kRowsPerOrder, p % kRowsPerOrder))
            kickTime_ = now;
        if (SnareOn(p / kRowsPerOrder, p % kRowsPerOrder))
            snareTime_ = now;
    }
    position_ = position;
    rowStart_ = now;
}

float Beats::Kick(double now) const
{
    return static_cast<float>(std::exp(-(now - kickTime_) * 7.0));
}

float Beats::Snare(double now) const
{
    return static_cast<float>(std::exp(-(now - snareTime_) * 5.0));
}

} // namespace demo
