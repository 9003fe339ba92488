/*
 * VeltraDX7 — a real-time 3-D demo engine.
 *
 * A host program gets the single interface object with GetVeltraDX7Interface,
 * fills a ConfigureVLDX7 record, calls InitVeltraDX7 once and then drives
 * scenes, effects, sprites and music through the object's methods. Every
 * failure inside the engine shows a message and ends the process with exit
 * status 1; the methods return 1 (or nothing) unless documented otherwise.
 */
#ifndef VELTRADX7_H
#define VELTRADX7_H

#include <cstddef>
#include <cstdint>

#if defined(VELTRA_BUILDING_ENGINE)
#define VELTRA_API __attribute__((visibility("default")))
#else
#define VELTRA_API
#endif

/* Handles of the host-facing window system, as opaque pointers. */
#ifndef VELTRA_WIN32_BASIC_TYPES
#define VELTRA_WIN32_BASIC_TYPES
typedef struct HWND__ *HWND;
typedef struct HINSTANCE__ *HINSTANCE;
typedef unsigned int UINT;
typedef int BOOL;
typedef uint32_t DWORD;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef int32_t LONG;

struct POINT {
    LONG x;
    LONG y;
};

/* One message of the host's message loop. */
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT WM_QUIT = 0x0012;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

/* A key pressed in the engine window: wParam is its virtual-key code, lParam
 * holds the repeat count 1 and, in bit 30, whether the key was already down
 * (auto-repeat). Letters are 'A' to 'Z' and digits '0' to '9'; the other
 * keys are these codes. The engine itself acts only on the WM_CHAR message
 * that follows for keys that type a character. */
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21; /* page up */
constexpr WPARAM VK_NEXT = 0x22;  /* page down */
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_INSERT = 0x2D;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_F1 = 0x70; /* VK_F1 + 11 is F12 */
#endif

/* The host's input callbacks. Mouse callbacks get the message's wParam (button
 * state) and lParam (x in the low 16 bits, y in the high 16 bits, back-buffer
 * pixels), then the screen width and height. */
typedef void (*VeltraKeyCallback)(unsigned int character);
typedef void (*VeltraMouseCallback)(unsigned int wParam, int lParam, float width, float height);

/* The host's configuration. Keep the record alive for the whole process: the
 * engine keeps its address and reads some members after InitVeltraDX7. The
 * fields, their order and their types are fixed; Size must be
 * sizeof(ConfigureVLDX7). */
struct ConfigureVLDX7 {
    unsigned int Size;
    VeltraKeyCallback KeyCallback;
    VeltraMouseCallback LeftButtonCallback;
    VeltraMouseCallback RightButtonCallback;
    VeltraMouseCallback MouseMoveCallback;
    char *ArchiveFileName; /* used when FileAccessMode is not 0 */
    char *Title;           /* caption of the setup dialog */
    char *ApplicationName; /* names the settings; must not be null */
    int ShowCommand;
    HINSTANCE Instance;
    char *CommandLine; /* "-setup" at its start opens the setup dialog */
    unsigned short Width;
    unsigned short Height;
    unsigned short BitsPerPixel;
    signed char FileAccessMode; /* 0 plain files, 1 archive direct, 2 archive cached */
    char ForceSetup;            /* 1: always show the setup dialog */
    char Reserved1;
    char ScriptSystem; /* 1: "Script System" form of the dialog caption */
    unsigned short Reserved2;
};

class VELTRA_API VeltraDX7Interface {
public:
    VeltraDX7Interface &operator=(const VeltraDX7Interface &);

    /* Start-up and frames */
    char InitVeltraDX7(ConfigureVLDX7 *config);
    void BeginRendering();
    void EndRendering();
    char OnScreen();
    char ClearScreen(unsigned long flags);
    void SetZeroTimer();
    float GetTimer();
    void ShowMouse();
    void HideMouse();

    /* Scenes */
    char LoadScene(void **scene, char *fileName);
    char FreeScene(void **scene);
    char SetActive(void *scene);
    char SetActiveL(void *scene);
    char SetActiveLD3D(void *scene);
    char SetActiveD3D(void *scene);
    char LoadTextures(void *scene);
    char InitSceneLights(void *scene);
    char InitD3DLights(void *scene);
    unsigned long GetFrames();
    float GetFramesPerSec();
    unsigned long GetFirstFrame();
    char RenderFrame(float frame);
    char ReleaseAllTextures();

    /* Render into texture and screen effects */
    char RenderIntoTexture(float frame, unsigned long clearFlags);
    void RenderTexture();
    void RenderTwoTexturesHorizontal(float shift);
    void RenderTwoTexturesVertical(float shift);
    void RenderTwoTexturesWithBlur(unsigned long alpha);
    void SetRenderingSurfAsATexture();

    /* Surfaces of the current scene */
    char BlendTheMeshAdditive(char *objectName);
    char BlendTheMeshNotAdditive(char *objectName);
    void SetActiveSurface(char *objectName, char *surfaceName);
    void OffBackFaceCulling();
    void OnBlending();
    void OffLighting();
    void UseTextureMatrixOn1stStage();
    void UseTextureMatrixOn2ndStage();
    void SetTextureFor1stStage(char *textureName);
    void SetTextureFor2ndStage(char *textureName);
    void SetTextureForEverySurfaceAt1stStage(char *surfaceName, char *textureName);
    void TextureMatrixLoadIdentity();
    void TextureMatrixRotate(float degrees);
    void TextureMatrixMove(float u, float v);
    void TextureMatrixScale(float su, float sv);

    /* Camera and lights */
    char SetCamera(unsigned short number);
    void SetCameraNearAndFarClipPlanes(float nearPlane, float farPlane);
    void TurnOnTheLight(unsigned short index);
    void TurnOffTheLight(unsigned short index);
    void SetLiteRange(unsigned short light, float attenuation0, float attenuation1,
                      float attenuation2, float range);
    void SetLiteCorona(unsigned short light, float size);

    /* Music */
    void LoadMod(char *fileName);
    void PlayMod();
    void SetModVolumeUp(unsigned long volume);
    void SetModVolumeDown(unsigned long amount);
    void StopMod();
    unsigned short GetModRow();
    unsigned short GetModOrder();
    void LoadMp3(char *fileName);
    void SetMp3VolumeUp(unsigned long volume);
    void SetMp3VolumeDown(unsigned long amount);
    void PlayMp3();
    void StopMp3();
    unsigned long GetMp3Pos();
    char SetNewMp3Pos(unsigned long position);

    /* Sprites */
    void NewSprite(char *name, unsigned short quadCount);
    void AddIntoSprite(unsigned short quad, float x1, float y1, float x2, float y2,
                       char *textureName);
    void SetSprite(char *name);
    void SetRenderingSurfAsASprite(unsigned short quad, float x1, float y1, float x2,
                                   float y2);
    void DrawSprite();
    void DrawSpriteFlip();
    void SpriteFadeOut(float level);
    void SpriteFadeIn(float level);
    void SpriteFadeOutNotAdditive(float level);
    void SpriteFadeInNotAdditive(float level);
    void ChangePosition(unsigned short quad, float x1, float y1, float x2, float y2);

    /* Kept for old hosts; they do nothing. */
    void UseSpecular();
    void DontUseSpecular();
};

extern "C" {
/* The interface object for any non-zero argument, null for 0. */
VELTRA_API VeltraDX7Interface *GetVeltraDX7Interface(unsigned long request);
/* 0x00010100. */
VELTRA_API unsigned long GetVeltraDX7Version();

/* The host's message loop, as on the platform the engine was first written
 * for: the engine window's input (WM_KEYDOWN, WM_CHAR and the mouse
 * messages), its closing and the quit message arrive here; a host may look at
 * a message before dispatching it. A loop of this shape ports unchanged:
 *
 *     MSG msg;
 *     for (;;) {
 *         if (PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE)) {
 *             if (!GetMessageA(&msg, NULL, 0, 0)) break;   // WM_QUIT
 *             TranslateMessage(&msg);
 *             DispatchMessageA(&msg);
 *         } else {
 *             ... draw a frame ...
 *         }
 *     }
 *
 * A window or message range of 0 means any. PeekMessageA never waits;
 * GetMessageA waits for a message and returns 0 for WM_QUIT. */
VELTRA_API BOOL PeekMessageA(MSG *message, HWND window, UINT first, UINT last, UINT remove);
VELTRA_API BOOL GetMessageA(MSG *message, HWND window, UINT first, UINT last);
VELTRA_API BOOL TranslateMessage(const MSG *message);
VELTRA_API LRESULT DispatchMessageA(const MSG *message);
}

#endif /* VELTRADX7_H */
