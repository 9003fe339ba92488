#include "render/RenderEffects.h"

#include "base/FatalError.h"
#include "display/DisplayState.h"
#include "display/FpsOverlay.h"
#include "display/Frame.h"
#include "render/ActiveScene.h"
#include "render/DrawStates.h"
#include "render/EffectQuads.h"
#include "render/RenderPass.h"
#include "scene/CurrentScene.h"
#include "scene/Scene.h"
#include "scene/SceneUpdate.h"
#include "scene/Surface.h"
#include "texture/TextureManager.h"

namespace {

constexpr float kTargetSide = 512.0f;
// A 4:3 screen's height over width: the picture in the square target keeps
// the proportions it has on such a screen.
constexpr float kScreenAspect = 0.75f;

bool EffectsAvailable()
{
    return TheDisplay.RenderToTextureSupported == 1 && TheDisplay.Device != nullptr;
}

bool ScreenEffectsAvailable()
{
    return EffectsAvailable() && TheDisplay.InsideFrame == 1;
}

void SwitchTarget(IDirectDrawSurface7 *target)
{
    if (FAILED(TheDisplay.Device->SetRenderTarget(target, 0)))
        FatalError("Can't Change Rendering Target");
}

void SetViewport(DWORD width, DWORD height)
{
    TheDisplay.Viewport = {0, 0, width, height, 0.0f, 1.0f};
    if (FAILED(TheDisplay.Device->SetViewport(&TheDisplay.Viewport)))
        FatalError("Can't Set ViewPort");
}

void SetTargetViewport()
{
    SetViewport(static_cast<DWORD>(kTargetSide), static_cast<DWORD>(kTargetSide));
}

void SetScreenViewport()
{
    SetViewport(TheDisplay.Width, TheDisplay.Height);
}

// The block with texture on stage 0.
DrawState Textured(const DrawState &block, IDirectDrawSurface7 *texture)
{
    DrawState state = block;
    state.texture0 = texture;
    return state;
}

// The block blended over what the target holds by the quad's alpha.
DrawState AlphaBlended(const DrawState &block)
{
    DrawState state = block;
    state.blend = true;
    state.destBlend = D3DBLEND_INVSRCALPHA;
    return state;
}

// Quad A is vertices 0 to 3, quad B 4 to 7.
void DrawQuad(int first, const DrawState &state)
{
    ApplyDrawState(state);
    TheDisplay.Device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, &EffectVertices[first], 4, 0);
}

constexpr int kQuadA = 0;
constexpr int kQuadB = 4;

// Both quads over the screen, the texture coordinate picked by member moved
// by shift / 1000 one way on quad A and the other way on quad B; then quad A
// opaque and quad B blended over it.
void RenderTwoTextures(float shift, float D3DTLVERTEX::*coordinate)
{
    if (!ScreenEffectsAvailable())
        return;
    SetupScreenQuads();
    const float offset = shift * 0.001f;
    for (int i = 0; i < 4; ++i) {
        EffectVertices[kQuadA + i].*coordinate += offset;
        EffectVertices[kQuadB + i].*coordinate -= offset;
    }
    const DrawState state = Textured(kScreenEffectDraw, TheDisplay.RenderTarget);
    DrawQuad(kQuadA, state);
    DrawQuad(kQuadB, AlphaBlended(state));
    DrawFpsOverlay();
}

} // namespace

char RenderIntoTexture(float frame, uint32_t clearFlags)
{
    if (!EffectsAvailable())
        return 1;
    Scene *scene = TheSceneSelection.CurrentScene;
    CameraNode *camera = scene != nullptr ? scene->activeCamera : nullptr;
    if (camera != nullptr)
        SetCameraSizeAndAspect(*camera, kTargetSide, kTargetSide, kScreenAspect);
    SwitchTarget(TheDisplay.RenderTarget);
    SetTargetViewport();
    if (clearFlags != 0)
        ClearBuffers(clearFlags);
    if (camera != nullptr)
        DrawSceneAt(*scene, frame);
    SwitchTarget(TheDisplay.BackBuffer);
    if (camera != nullptr)
        SetCameraSize(*camera, static_cast<float>(TheDisplay.Width), static_cast<float>(TheDisplay.Height));
    SetScreenViewport();
    return 1;
}

void RenderTexture()
{
    if (!ScreenEffectsAvailable())
        return;
    DrawQuad(kQuadA, Textured(kOpaqueDraw, TheDisplay.RenderTarget));
    DrawFpsOverlay();
}

void RenderTwoTexturesHorizontal(float shift)
{
    RenderTwoTextures(shift, &D3DTLVERTEX::tu);
}

void RenderTwoTexturesVertical(float shift)
{
    RenderTwoTextures(shift, &D3DTLVERTEX::tv);
}

void RenderTwoTexturesWithBlur(uint32_t alpha)
{
    if (!ScreenEffectsAvailable())
        return;
    SetupTextureQuads();
    const D3DCOLOR colour = (alpha << 24) + 0x00FFFFFFu;
    for (int i = 0; i < 4; ++i)
        EffectVertices[kQuadA + i].color = colour;

    // The newest frame into the trail, without depth testing.
    TheDisplay.Device->SetRenderTarget(TheDisplay.RenderTarget2, 0);
    SetTargetViewport();
    DrawState intoTrail = AlphaBlended(Textured(kOpaqueDraw, TheDisplay.RenderTarget));
    intoTrail.zEnable = false;
    DrawQuad(kQuadA, intoTrail);

    // The trail over the screen.
    TheDisplay.Device->SetRenderTarget(TheDisplay.BackBuffer, 0);
    SetScreenViewport();
    SetupScreenQuads();
    DrawQuad(kQuadA, Textured(kOpaqueDraw, TheDisplay.RenderTarget2));
    DrawFpsOverlay();
}

void SetRenderingSurfAsATexture()
{
    if (Surface *surface = TheSceneSelection.ActiveSurface)
        surface->texture = TheBuiltInTextures.RenderTexture;
}
