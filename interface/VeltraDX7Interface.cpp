// The exported interface: one empty object whose methods forward to the
// engine's operations.
#include "VeltraDX7.h"

#include "display/DeviceReset.h"
#include "display/DisplayState.h"
#include "display/Frame.h"
#include "interface/Lifecycle.h"
#include "interface/Timer.h"
#include "music/MusicPlayers.h"
#include "platform/win/Win32.h"
#include "render/ActiveScene.h"
#include "render/Lights.h"
#include "render/MeshBuffer.h"
#include "render/RenderEffects.h"
#include "render/SurfaceSwitches.h"
#include "scene/CurrentScene.h"
#include "scene/LightRecords.h"
#include "scene/SceneLoader.h"
#include "sprite/SpriteDefinition.h"
#include "sprite/SpriteDrawing.h"
#include "texture/SceneTextures.h"
#include "texture/TextureManager.h"


namespace {

// The one instance handed out. The methods here use no members of the object, so every host
// pointer reaches the same engine.
VeltraDX7Interface TheInterface;

} // namespace

// Assignment copies nothing and returns the left side unchanged.
VeltraDX7Interface &VeltraDX7Interface::operator=(const VeltraDX7Interface &)
{
    return *this;
}

extern "C" VeltraDX7Interface *GetVeltraDX7Interface(unsigned long request)
{
    // Any nonzero request returns the instance; 0 returns null.
    return request != 0 ? &TheInterface : nullptr;
}

extern "C" unsigned long GetVeltraDX7Version()
{
    // The version reported to the host, separate from the banner's numbers.
    return 0x00010100;
}
// StartEngine ends the process on any failure, so a return always reports 1.
char VeltraDX7Interface::InitVeltraDX7(ConfigureVLDX7 *config)
{
    StartEngine(config);
    return 1;
}

// While a scene is open FlipScreen does nothing, so OnScreen must come after EndRendering.
void VeltraDX7Interface::BeginRendering()
{
    ::BeginRendering();
}

void VeltraDX7Interface::EndRendering()
{
    ::EndRendering();
}

char VeltraDX7Interface::OnScreen()
{
    // Only DD_OK gives 1. A lost surface is restored but reported as 0, and a call between
    // BeginRendering and EndRendering gives 1 without flipping. DDFLIP_NOVSYNC does not wait for
    // the vertical blank.
    return FlipScreen(DDFLIP_NOVSYNC) == 0 ? 1 : 0;
}

char VeltraDX7Interface::ClearScreen(unsigned long flags)
{
    // The flags are Direct3D clear flags; with no device this returns 0.
    return ClearBuffers(static_cast<uint32_t>(flags)) == D3D_OK ? 1 : 0;
}

void VeltraDX7Interface::SetZeroTimer()
{
    ::SetZeroTimer();
}

float VeltraDX7Interface::GetTimer()
{
    return ::GetTimer();
}

// ShowCursor keeps a display count, so a HideMouse after two ShowMouse calls still leaves the
// cursor visible.
void VeltraDX7Interface::ShowMouse()
{
    ShowCursor(TRUE);
}

void VeltraDX7Interface::HideMouse()
{
    ShowCursor(FALSE);
}

char VeltraDX7Interface::LoadScene(void **scene, char *fileName)
{
    // The loader writes the new scene through the pointer, and the host keeps it as an opaque
    // handle for the calls below.
    LoadSceneForDrawing(scene, fileName);
    return 1;
}

// Frees the scene and sets the host's handle to null; the handle pointer must be valid, since it
// is read before freeing.
char VeltraDX7Interface::FreeScene(void **scene)
{
    ::FreeScene(static_cast<Scene *>(*scene));
    *scene = nullptr;
    return 1;
}

// Each of the four SetActive variants only forwards the scene, and each reports 1.
char VeltraDX7Interface::SetActive(void *scene)
{
    ::SetActive(static_cast<Scene *>(scene));
    return 1;
}

char VeltraDX7Interface::SetActiveL(void *scene)
{
    ::SetActiveL(static_cast<Scene *>(scene));
    return 1;
}

char VeltraDX7Interface::SetActiveLD3D(void *scene)
{
    ::SetActiveLD3D(static_cast<Scene *>(scene));
    return 1;
}

char VeltraDX7Interface::SetActiveD3D(void *scene)
{
    ::SetActiveD3D(static_cast<Scene *>(scene));
    return 1;
}

char VeltraDX7Interface::LoadTextures(void *scene)
{
    ::LoadTextures(static_cast<Scene *>(scene));
    return 1;
}

char VeltraDX7Interface::InitSceneLights(void *scene)
{
    // A null scene is skipped, yet the call still reports 1.
    if (scene != nullptr)
        BuildLightRecords(*static_cast<Scene *>(scene));
    return 1;
}

char VeltraDX7Interface::InitD3DLights(void *scene)
{
    // The call is also skipped before start-up has made the device.
    if (scene != nullptr && TheDisplay.Device != nullptr)
        ::InitD3DLights(*static_cast<Scene *>(scene));
    return 1;
}

// This and the next two read the current scene, not a scene passed in.
unsigned long VeltraDX7Interface::GetFrames()
{
    return CurrentSceneLastFrame();
}

// The frames per second of the current scene, the same value SetZeroTimer uses for its rate.
float VeltraDX7Interface::GetFramesPerSec()
{
    return CurrentSceneFramesPerSecond();
}

unsigned long VeltraDX7Interface::GetFirstFrame()
{
    return CurrentSceneFirstFrame();
}

// The frame is a float, so the result of GetTimer can be passed straight in.
char VeltraDX7Interface::RenderFrame(float frame)
{
    ::RenderFrame(frame);
    return 1;
}

// Rebuilds the device through Lifecycle and reports 1; a failed rebuild ends the process instead.
char VeltraDX7Interface::ReleaseAllTextures()
{
    ::ReleaseAllTextures();
    return 1;
}

// Unlike RenderFrame, this returns the callee's own result.
char VeltraDX7Interface::RenderIntoTexture(float frame, unsigned long clearFlags)
{
    return ::RenderIntoTexture(frame, static_cast<uint32_t>(clearFlags));
}

void VeltraDX7Interface::RenderTexture()
{
    ::RenderTexture();
}

void VeltraDX7Interface::RenderTwoTexturesHorizontal(float shift)
{
    ::RenderTwoTexturesHorizontal(shift);
}

void VeltraDX7Interface::RenderTwoTexturesVertical(float shift)
{
    ::RenderTwoTexturesVertical(shift);
}

// The alpha is narrowed to 32 bits, so on platforms where unsigned long is wider the higher bits
// are dropped.
void VeltraDX7Interface::RenderTwoTexturesWithBlur(unsigned long alpha)
{
    ::RenderTwoTexturesWithBlur(static_cast<uint32_t>(alpha));
}

void VeltraDX7Interface::SetRenderingSurfAsATexture()
{
    ::SetRenderingSurfAsATexture();
}

char VeltraDX7Interface::BlendTheMeshAdditive(char *name)
{
    BlendTheMesh(name);
    return 1;
}

char VeltraDX7Interface::BlendTheMeshNotAdditive(char *name)
{
    BlendTheMesh(name);
    return 1;
}

// Both names are passed on unchanged for the callee to look up.
void VeltraDX7Interface::SetActiveSurface(char *objectName, char *surfaceName)
{
    ::SetActiveSurface(objectName, surfaceName);
}

void VeltraDX7Interface::OffBackFaceCulling()
{
    ::OffBackFaceCulling();
}

void VeltraDX7Interface::OnBlending()
{
    ::OnBlending();
}

void VeltraDX7Interface::OffLighting()
{
    ::OffLighting();
}

void VeltraDX7Interface::UseTextureMatrixOn1stStage()
{
    ::UseTextureMatrixOn1stStage();
}

void VeltraDX7Interface::UseTextureMatrixOn2ndStage()
{
    ::UseTextureMatrixOn2ndStage();
}

// Textures are named by string here and in the next two calls, and the callee does the lookup.
void VeltraDX7Interface::SetTextureFor1stStage(char *textureName)
{
    ::SetTextureFor1stStage(textureName);
}

void VeltraDX7Interface::SetTextureFor2ndStage(char *textureName)
{
    ::SetTextureFor2ndStage(textureName);
}

void VeltraDX7Interface::SetTextureForEverySurfaceAt1stStage(char *surfaceName, char *textureName)
{
    ::SetTextureForEverySurfaceAt1stStage(surfaceName, textureName);
}

void VeltraDX7Interface::TextureMatrixLoadIdentity()
{
    ::TextureMatrixLoadIdentity();
}

void VeltraDX7Interface::TextureMatrixRotate(float degrees)
{
    ::TextureMatrixRotate(degrees);
}

void VeltraDX7Interface::TextureMatrixMove(float u, float v)
{
    ::TextureMatrixMove(u, v);
}

void VeltraDX7Interface::TextureMatrixScale(float su, float sv)
{
    ::TextureMatrixScale(su, sv);
}

// Reports 1 whatever camera number is given.
char VeltraDX7Interface::SetCamera(unsigned short n)
{
    ::SetCamera(n);
    return 1;
}

void VeltraDX7Interface::SetCameraNearAndFarClipPlanes(float nearPlane, float farPlane)
{
    ::SetCameraNearAndFarClipPlanes(nearPlane, farPlane);
}

void VeltraDX7Interface::TurnOnTheLight(unsigned short index)
{
    ::TurnOnTheLight(index);
}

void VeltraDX7Interface::TurnOffTheLight(unsigned short index)
{
    ::TurnOffTheLight(index);
}

// Forwards the light number with its three attenuation terms and its range unchanged.
void VeltraDX7Interface::SetLiteRange(unsigned short n, float attenuation0, float attenuation1, float attenuation2,
                                      float range)
{
    ::SetLiteRange(n, attenuation0, attenuation1, attenuation2, range);
}

void VeltraDX7Interface::SetLiteCorona(unsigned short n, float size)
{
    ::SetLiteCorona(n, size);
}

void VeltraDX7Interface::LoadMod(char *fileName)
{
    LoadModule(fileName);
}

void VeltraDX7Interface::PlayMod()
{
    PlayModule();
}

// The mod and mp3 volume-up calls share SetMusicVolumeUp, which takes no player, while the
// volume-down calls name their player.
void VeltraDX7Interface::SetModVolumeUp(unsigned long volume)
{
    SetMusicVolumeUp(static_cast<uint32_t>(volume));
}

void VeltraDX7Interface::SetModVolumeDown(unsigned long amount)
{
    SetMusicVolumeDown(TheModPlayer, static_cast<uint32_t>(amount));
}

void VeltraDX7Interface::StopMod()
{
    StopModPlayer();
}

unsigned short VeltraDX7Interface::GetModRow()
{
    return ModuleRow();
}

unsigned short VeltraDX7Interface::GetModOrder()
{
    return ModuleOrder();
}

void VeltraDX7Interface::LoadMp3(char *fileName)
{
    LoadMp3Stream(fileName);
}

void VeltraDX7Interface::SetMp3VolumeUp(unsigned long volume)
{
    SetMusicVolumeUp(static_cast<uint32_t>(volume));
}

void VeltraDX7Interface::SetMp3VolumeDown(unsigned long amount)
{
    SetMusicVolumeDown(TheMp3Player, static_cast<uint32_t>(amount));
}

void VeltraDX7Interface::PlayMp3()
{
    PlayMp3Stream();
}

void VeltraDX7Interface::StopMp3()
{
    StopMp3Player();
}

unsigned long VeltraDX7Interface::GetMp3Pos()
{
    return Mp3StreamPosition();
}

char VeltraDX7Interface::SetNewMp3Pos(unsigned long position)
{
    // The bool result becomes 1 or 0.
    return SetMp3StreamPosition(static_cast<uint32_t>(position)) ? 1 : 0;
}

void VeltraDX7Interface::NewSprite(char *name, unsigned short quadCount)
{
    ::NewSprite(name, quadCount);
}

void VeltraDX7Interface::AddIntoSprite(unsigned short quad, float x1, float y1, float x2, float y2,
                                       char *textureName)
{
    ::AddIntoSprite(quad, x1, y1, x2, y2, textureName);
}

void VeltraDX7Interface::SetSprite(char *name)
{
    ::SetSprite(name);
}

void VeltraDX7Interface::SetRenderingSurfAsASprite(unsigned short quad, float x1, float y1, float x2, float y2)
{
    ::SetRenderingSurfAsASprite(quad, x1, y1, x2, y2);
}

void VeltraDX7Interface::DrawSprite()
{
    ::DrawSprite();
}

void VeltraDX7Interface::DrawSpriteFlip()
{
    ::DrawSpriteFlip();
}

// The four fade calls, additive and not, pass the level on untouched.
void VeltraDX7Interface::SpriteFadeOut(float level)
{
    ::SpriteFadeOut(level);
}

void VeltraDX7Interface::SpriteFadeIn(float level)
{
    ::SpriteFadeIn(level);
}

void VeltraDX7Interface::SpriteFadeOutNotAdditive(float level)
{
    ::SpriteFadeOutNotAdditive(level);
}

void VeltraDX7Interface::SpriteFadeInNotAdditive(float level)
{
    ::SpriteFadeInNotAdditive(level);
}

// Takes the same quad and corner arguments as AddIntoSprite, without a texture.
void VeltraDX7Interface::ChangePosition(unsigned short quad, float x1, float y1, float x2, float y2)
{
    ::ChangePosition(quad, x1, y1, x2, y2);
}

void VeltraDX7Interface::UseSpecular()
{
}

void VeltraDX7Interface::DontUseSpecular()
{
}
