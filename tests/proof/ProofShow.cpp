/*
 * Wraps the engine interface with the proof host's steps: sprites made once, then per cycle the
 * scene loaded and the music started, frames drawn, the music stopped and the scene freed. The
 * scene handle that LoadScene fills is kept in scene_ and used by the texture, activation and free
 * calls. Each frame reads the music positions and picks one of four drawing paths by frame number.
 */
#include "ProofShow.h"

#include "ProofContent.h"

namespace {

// The interface takes names as char *; the names are constants it never writes.
char *Text(const char *text)
{
    return const_cast<char *>(text);
}

constexpr unsigned long kClearAll = 1 | 2; // target and depth buffer

} // namespace

void ProofShow::MakeSprites()
{
    // A two-part sprite; both parts show the same image in different rectangles.
    engine_.NewSprite(Text("glow"), 2);
    engine_.AddIntoSprite(1, 0.05f, 0.05f, 0.35f, 0.35f, Text(proof::kSpriteImage));
    engine_.AddIntoSprite(2, 0.65f, 0.05f, 0.95f, 0.35f, Text(proof::kSpriteImage));
    engine_.NewSprite(Text("picture"), 1);
    engine_.SetRenderingSurfAsASprite(1, 0.6f, 0.6f, 0.95f, 0.95f);
}

void ProofShow::LoadScene()
{
    engine_.LoadScene(&scene_, Text(proof::kSceneName));
    engine_.LoadTextures(scene_);
    engine_.SetActiveLD3D(scene_);
    engine_.SetCamera(1);
}

void ProofShow::FreeScene()
{
    engine_.FreeScene(&scene_);
}

void ProofShow::StartMusic()
{
    engine_.LoadMod(Text(proof::kModuleName));
    engine_.LoadMp3(Text(proof::kMp3Name));
    engine_.PlayMod();
    engine_.PlayMp3();
}

void ProofShow::KeepMusicPlaying()
{
    engine_.PlayMod();
    engine_.PlayMp3();
}

void ProofShow::StopMusic()
{
    engine_.StopMp3();
    engine_.StopMod();
}

void ProofShow::DrawFrame(long frame, float time)
{
    // The music steers the effects, as in a demo: the row fades the sprites,
    // the stream's position moves the doubled picture.
    float fade = static_cast<float>(engine_.GetModRow() * 4u + engine_.GetModOrder());
    // Keeps the bits from 4096 bytes up, taken mod 16: position 70000 gives 17, so a shift of 1.
    float shift = static_cast<float>((engine_.GetMp3Pos() >> 12) % 16);
    engine_.BeginRendering();
    engine_.ClearScreen(kClearAll);
    // Frames 0, 1 and 2 mod 4 take the plain, blurred and doubled paths; every other frame draws
    // the sprites.
    switch (frame % 4) {
    case 0:
        engine_.RenderFrame(time);
        break;
    case 1:
        engine_.RenderIntoTexture(time, kClearAll);
        engine_.RenderTwoTexturesWithBlur(100);
        break;
    case 2:
        engine_.RenderIntoTexture(time, kClearAll);
        engine_.RenderTwoTexturesHorizontal(shift);
        break;
    default:
        engine_.RenderFrame(time);
        engine_.SetSprite(Text("glow"));
        engine_.SpriteFadeIn(fade);
        engine_.SetSprite(Text("picture"));
        engine_.DrawSprite();
        break;
    }
    engine_.EndRendering();
    engine_.OnScreen();
}
