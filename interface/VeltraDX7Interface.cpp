// The exported interface: one empty object whose methods forward to the
// engine's operations.
#include "VeltraDX7.h"

#include "interface/FatalError.h"
#include "scene/CurrentScene.h"
#include "scene/SceneLoader.h"

#include <string>

namespace {

VeltraDX7Interface TheInterface;

// A method whose operation is not part of this build ends the process with a
// sentence naming it, so that no call pretends to have worked.
[[noreturn]] void Unavailable(const char *method)
{
    std::string text = std::string("VeltraDX7Interface::") + method + " Is Not Available In This Build";
    FatalError(text.c_str());
}

} // namespace

VeltraDX7Interface &VeltraDX7Interface::operator=(const VeltraDX7Interface &)
{
    return *this;
}

extern "C" VeltraDX7Interface *GetVeltraDX7Interface(unsigned long request)
{
    return request != 0 ? &TheInterface : nullptr;
}

extern "C" unsigned long GetVeltraDX7Version()
{
    return 0x00010100;
}
char VeltraDX7Interface::InitVeltraDX7(ConfigureVLDX7 *)
{
    Unavailable("InitVeltraDX7");
}

void VeltraDX7Interface::BeginRendering()
{
    Unavailable("BeginRendering");
}

void VeltraDX7Interface::EndRendering()
{
    Unavailable("EndRendering");
}

char VeltraDX7Interface::OnScreen()
{
    Unavailable("OnScreen");
}

char VeltraDX7Interface::ClearScreen(unsigned long)
{
    Unavailable("ClearScreen");
}

void VeltraDX7Interface::SetZeroTimer()
{
    Unavailable("SetZeroTimer");
}

float VeltraDX7Interface::GetTimer()
{
    Unavailable("GetTimer");
}

void VeltraDX7Interface::ShowMouse()
{
    Unavailable("ShowMouse");
}

void VeltraDX7Interface::HideMouse()
{
    Unavailable("HideMouse");
}

char VeltraDX7Interface::LoadScene(void **scene, char *fileName)
{
    ::LoadScene(scene, fileName);
    return 1;
}

char VeltraDX7Interface::FreeScene(void **scene)
{
    ::FreeScene(static_cast<Scene *>(*scene));
    *scene = nullptr;
    return 1;
}

char VeltraDX7Interface::SetActive(void *)
{
    Unavailable("SetActive");
}

char VeltraDX7Interface::SetActiveL(void *)
{
    Unavailable("SetActiveL");
}

char VeltraDX7Interface::SetActiveLD3D(void *)
{
    Unavailable("SetActiveLD3D");
}

char VeltraDX7Interface::SetActiveD3D(void *)
{
    Unavailable("SetActiveD3D");
}

char VeltraDX7Interface::LoadTextures(void *)
{
    Unavailable("LoadTextures");
}

char VeltraDX7Interface::InitSceneLights(void *)
{
    Unavailable("InitSceneLights");
}

char VeltraDX7Interface::InitD3DLights(void *)
{
    Unavailable("InitD3DLights");
}

unsigned long VeltraDX7Interface::GetFrames()
{
    return CurrentSceneLastFrame();
}

float VeltraDX7Interface::GetFramesPerSec()
{
    return CurrentSceneFramesPerSecond();
}

unsigned long VeltraDX7Interface::GetFirstFrame()
{
    return CurrentSceneFirstFrame();
}

char VeltraDX7Interface::RenderFrame(float)
{
    Unavailable("RenderFrame");
}

char VeltraDX7Interface::ReleaseAllTextures()
{
    Unavailable("ReleaseAllTextures");
}

char VeltraDX7Interface::RenderIntoTexture(float, unsigned long)
{
    Unavailable("RenderIntoTexture");
}

void VeltraDX7Interface::RenderTexture()
{
    Unavailable("RenderTexture");
}

void VeltraDX7Interface::RenderTwoTexturesHorizontal(float)
{
    Unavailable("RenderTwoTexturesHorizontal");
}

void VeltraDX7Interface::RenderTwoTexturesVertical(float)
{
    Unavailable("RenderTwoTexturesVertical");
}

void VeltraDX7Interface::RenderTwoTexturesWithBlur(unsigned long)
{
    Unavailable("RenderTwoTexturesWithBlur");
}

void VeltraDX7Interface::SetRenderingSurfAsATexture()
{
    Unavailable("SetRenderingSurfAsATexture");
}

char VeltraDX7Interface::BlendTheMeshAdditive(char *)
{
    Unavailable("BlendTheMeshAdditive");
}

char VeltraDX7Interface::BlendTheMeshNotAdditive(char *)
{
    Unavailable("BlendTheMeshNotAdditive");
}

void VeltraDX7Interface::SetActiveSurface(char *, char *)
{
    Unavailable("SetActiveSurface");
}

void VeltraDX7Interface::OffBackFaceCulling()
{
    Unavailable("OffBackFaceCulling");
}

void VeltraDX7Interface::OnBlending()
{
    Unavailable("OnBlending");
}

void VeltraDX7Interface::OffLighting()
{
    Unavailable("OffLighting");
}

void VeltraDX7Interface::UseTextureMatrixOn1stStage()
{
    Unavailable("UseTextureMatrixOn1stStage");
}

void VeltraDX7Interface::UseTextureMatrixOn2ndStage()
{
    Unavailable("UseTextureMatrixOn2ndStage");
}

void VeltraDX7Interface::SetTextureFor1stStage(char *)
{
    Unavailable("SetTextureFor1stStage");
}

void VeltraDX7Interface::SetTextureFor2ndStage(char *)
{
    Unavailable("SetTextureFor2ndStage");
}

void VeltraDX7Interface::SetTextureForEverySurfaceAt1stStage(char *, char *)
{
    Unavailable("SetTextureForEverySurfaceAt1stStage");
}

void VeltraDX7Interface::TextureMatrixLoadIdentity()
{
    Unavailable("TextureMatrixLoadIdentity");
}

void VeltraDX7Interface::TextureMatrixRotate(float)
{
    Unavailable("TextureMatrixRotate");
}

void VeltraDX7Interface::TextureMatrixMove(float, float)
{
    Unavailable("TextureMatrixMove");
}

void VeltraDX7Interface::TextureMatrixScale(float, float)
{
    Unavailable("TextureMatrixScale");
}

char VeltraDX7Interface::SetCamera(unsigned short)
{
    Unavailable("SetCamera");
}

void VeltraDX7Interface::SetCameraNearAndFarClipPlanes(float, float)
{
    Unavailable("SetCameraNearAndFarClipPlanes");
}

void VeltraDX7Interface::TurnOnTheLight(unsigned short)
{
    Unavailable("TurnOnTheLight");
}

void VeltraDX7Interface::TurnOffTheLight(unsigned short)
{
    Unavailable("TurnOffTheLight");
}

void VeltraDX7Interface::SetLiteRange(unsigned short, float, float, float, float)
{
    Unavailable("SetLiteRange");
}

void VeltraDX7Interface::SetLiteCorona(unsigned short, float)
{
    Unavailable("SetLiteCorona");
}

void VeltraDX7Interface::LoadMod(char *)
{
    Unavailable("LoadMod");
}

void VeltraDX7Interface::PlayMod()
{
    Unavailable("PlayMod");
}

void VeltraDX7Interface::SetModVolumeUp(unsigned long)
{
    Unavailable("SetModVolumeUp");
}

void VeltraDX7Interface::SetModVolumeDown(unsigned long)
{
    Unavailable("SetModVolumeDown");
}

void VeltraDX7Interface::StopMod()
{
    Unavailable("StopMod");
}

unsigned short VeltraDX7Interface::GetModRow()
{
    Unavailable("GetModRow");
}

unsigned short VeltraDX7Interface::GetModOrder()
{
    Unavailable("GetModOrder");
}

void VeltraDX7Interface::LoadMp3(char *)
{
    Unavailable("LoadMp3");
}

void VeltraDX7Interface::SetMp3VolumeUp(unsigned long)
{
    Unavailable("SetMp3VolumeUp");
}

void VeltraDX7Interface::SetMp3VolumeDown(unsigned long)
{
    Unavailable("SetMp3VolumeDown");
}

void VeltraDX7Interface::PlayMp3()
{
    Unavailable("PlayMp3");
}

void VeltraDX7Interface::StopMp3()
{
    Unavailable("StopMp3");
}

unsigned long VeltraDX7Interface::GetMp3Pos()
{
    Unavailable("GetMp3Pos");
}

char VeltraDX7Interface::SetNewMp3Pos(unsigned long)
{
    Unavailable("SetNewMp3Pos");
}

void VeltraDX7Interface::NewSprite(char *, unsigned short)
{
    Unavailable("NewSprite");
}

void VeltraDX7Interface::AddIntoSprite(unsigned short, float, float, float, float, char *)
{
    Unavailable("AddIntoSprite");
}

void VeltraDX7Interface::SetSprite(char *)
{
    Unavailable("SetSprite");
}

void VeltraDX7Interface::SetRenderingSurfAsASprite(unsigned short, float, float, float, float)
{
    Unavailable("SetRenderingSurfAsASprite");
}

void VeltraDX7Interface::DrawSprite()
{
    Unavailable("DrawSprite");
}

void VeltraDX7Interface::DrawSpriteFlip()
{
    Unavailable("DrawSpriteFlip");
}

void VeltraDX7Interface::SpriteFadeOut(float)
{
    Unavailable("SpriteFadeOut");
}

void VeltraDX7Interface::SpriteFadeIn(float)
{
    Unavailable("SpriteFadeIn");
}

void VeltraDX7Interface::SpriteFadeOutNotAdditive(float)
{
    Unavailable("SpriteFadeOutNotAdditive");
}

void VeltraDX7Interface::SpriteFadeInNotAdditive(float)
{
    Unavailable("SpriteFadeInNotAdditive");
}

void VeltraDX7Interface::ChangePosition(unsigned short, float, float, float, float)
{
    Unavailable("ChangePosition");
}

void VeltraDX7Interface::UseSpecular()
{
}

void VeltraDX7Interface::DontUseSpecular()
{
}
