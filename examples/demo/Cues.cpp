/*
 * Binds the demo's timeline to a sync host. Open creates the host and fetches one track per name
 * in kTrackNames, storing the Nth name's track at tracks_[N]. Each frame, Follow takes the music's
 * order, row and clock, passes the position to the host, and advances the drum and fade followers.
 * The readers below then query those tracks and followers.
 */
#include "Cues.h"

#include "Music.h"

#include <algorithm>
#include <cmath>

namespace demo {

const char *const Cues::kTrackNames[TrackCount] = {
    "section:scene", "section:look",   "section:start",  "camera:cut",   "drums:kick",   "drums:snare",
    "fade:title",    "fade:credit1",   "fade:credit2",   "fade:credit3", "fade:credit4", "fade:black",
    "fade:opening",  "plasma:drift-u", "plasma:drift-v", "plasma:sway",  "plasma:sway-rate",
    "screens:sun",   "screens:intro-start",
};

Cues::~Cues()
{
    VeltraSyncClose(host_);
}

bool Cues::Open(const char *fileName, const char *musicName, unsigned short editorPort)
{
    VeltraSyncSettings settings{};
    settings.Size = sizeof settings;
    settings.FileName = fileName;
    settings.MusicName = musicName;
    settings.Mode = VELTRA_SYNC_FROM_ENVIRONMENT;
    settings.EditorPort = editorPort;
    // On failure no track is fetched.
    if (VeltraSyncOpen(&settings, &host_, nullptr, 0) != VELTRA_SYNC_OK)
        return false;
    for (size_t track = 0; track < TrackCount; ++track)
        tracks_[track] = VeltraSyncGetTrack(host_, kTrackNames[track]);
    return true;
}

bool Cues::Editing() const
{
    return VeltraSyncMode(host_) == VELTRA_SYNC_EDIT;
}

void Cues::SetHostCalls(const VeltraSyncHostCalls &calls)
{
    VeltraSyncSetHostCalls(host_, &calls);
}

void Cues::Exchange()
{
    VeltraSyncUpdate(host_);
}

void Cues::Follow(int order, int row, double now)
{
    // rowStart_ restarts only when the order or row changes, so the fraction below measures time
    // within the current row.
    if (order != order_ || row != row_) {
        order_ = order;
        row_ = row;
        rowStart_ = now;
    }
    // The fraction of the row played, from the clock, short of the next row.
    const double fraction = std::min((now - rowStart_) / kSecondsPerRow, 0.999);
    // With half of kSecondsPerRow elapsed the fraction is 0.5, while any overrun stays at 0.999.
    VeltraSyncSetModuleRow(host_, static_cast<unsigned>(order), static_cast<unsigned>(row), fraction);
    rows_ = static_cast<float>(VeltraSyncPlayedRow(host_));

    // The drums follow in seconds of the clock, the fades in played rows.
    kick_.Follow(Value(DrumsKick), now);
    snare_.Follow(Value(DrumsSnare), now);
    for (int sprite = 0; sprite < kFadedSpriteCount; ++sprite)
        fades_[sprite].Follow(Value(static_cast<Track>(FirstFade + sprite)), rows_);
}

int Cues::Choice(Track track, int first, int last) const
{
    // Rounds to the nearest whole number, then clamps: with the range 0 to 1, 2.6 gives 1 and -0.4
    // gives 0.
    return static_cast<int>(std::clamp(std::lround(Value(track)), long(first), long(last)));
}

Section Cues::CurrentSection() const
{
    return {static_cast<SceneId>(Choice(SectionScene, 0, kSceneCount - 1)),
            static_cast<Look>(Choice(SectionLook, 0, kLookCount - 1)), Value(SectionStart)};
}

int Cues::Camera() const
{
    // Cut numbers are kept between 1 and 65535, so a track value of 0 or below gives camera 1.
    return Choice(CameraCut, 1, 65535);
}

float Cues::FadeLevel(FadedSprite sprite) const
{
    return fades_[static_cast<int>(sprite)].Level(rows_);
}

double Cues::OpeningSeconds() const
{
    return Value(FadeOpening);
}

bool Cues::SunOn() const
{
    return Value(ScreensSun) > 0.5f;
}

float Cues::ScreensIntroStart() const
{
    return Value(ScreensIntroFrame);
}

PlasmaMotion Cues::Plasma() const
{
    return {Value(PlasmaDriftU), Value(PlasmaDriftV), Value(PlasmaSway), Value(PlasmaSwayRate)};
}

} // namespace demo
