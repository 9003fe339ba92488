// The render and texture-stage states a new device starts from.
#pragma once

// Where a device made again by ReleaseAllTextures starts differently from
// the one display creation makes. Each difference is kept as the engine has
// always had it: the recreated device's states were written apart and were
// never brought in line.
struct StartStates {
    // The new display takes the antialiasing chosen in the dialog; the
    // recreated device never takes it again and draws without.
    bool userAntialias;
    // Stage 0's alpha: the new display passes the current alpha through
    // (SELECTARG1 of CURRENT); the recreated device blends the texture's
    // alpha by the diffuse alpha (BLENDDIFFUSEALPHA of TEXTURE).
    bool blendDiffuseAlpha;
    // The new display follows every Texturing method (3 is anisotropic with
    // mipmaps, other values set no filter); the recreated device knows only
    // linear (0 and 1) or point (any other value), with mipmaps for 0.
    bool everyTexturingMethod;
};

extern const StartStates kNewDisplay;
extern const StartStates kRecreatedDevice;

// Sets the states, filters chosen by Texturing; the draw-state record then
// no longer knows what the device holds.
void SetDefaultStates(const StartStates &start = kNewDisplay);
