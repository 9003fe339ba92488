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
#include <type_traits>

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
 * sizeof(ConfigureVLDX7). The engine never writes to the text fields. */
struct ConfigureVLDX7 {
    unsigned int Size;
    VeltraKeyCallback KeyCallback;           /* typed characters; null: Escape shuts down */
    VeltraMouseCallback LeftButtonCallback;  /* button pressed; may be null */
    VeltraMouseCallback RightButtonCallback; /* button pressed; may be null */
    VeltraMouseCallback MouseMoveCallback;   /* may be null */
    char *ArchiveFileName; /* used when FileAccessMode is not 0 */
    char *Title;           /* caption of the setup dialog; may be null */
    char *ApplicationName; /* names the settings; must not be null */
    int ShowCommand;       /* 0 keeps the engine window hidden, other values show it */
    HINSTANCE Instance;    /* the host's, for the window class; may be null */
    char *CommandLine;     /* "-setup" at its start opens the setup dialog; may be null */
    /* The window's first size, and the display mode the setup dialog offers
     * first when no settings are saved. The mode in use is the one chosen or
     * saved; start-up fails unless it has 32 bits per pixel. */
    unsigned short Width;
    unsigned short Height;
    unsigned short BitsPerPixel;
    /* 0 plain files, 1 archive read in place, 2 archive members read whole
     * into memory (cached); with any other value every file read fails. */
    signed char FileAccessMode;
    char ForceSetup; /* 1: always show the setup dialog */
    char Reserved1;
    char ScriptSystem; /* 1: "Script System" form of the dialog caption */
    unsigned short Reserved2;
};

/* Flags of ClearScreen and RenderIntoTexture; combine them with |. Their
 * values are the device's own clear flags, which older hosts pass as numbers. */
constexpr unsigned long VELTRA_CLEAR_TARGET = 0x1;  /* colour, to black */
constexpr unsigned long VELTRA_CLEAR_ZBUFFER = 0x2; /* depth, to 1.0 (the far plane) */
constexpr unsigned long VELTRA_CLEAR_STENCIL = 0x4; /* stencil, to 0 */

/* Text arguments. The exported methods take names as char *; the engine only
 * reads them and keeps no pointer to them. Each such method also has an
 * inline overload for const char * (string literals included), compiled into
 * the host and not exported, that forwards to it. These overloads take part
 * only when an argument is const char *, so a call with char *, 0, NULL or
 * nullptr reaches the exported method as before. */
namespace veltra_detail {
template <typename T>
struct IsConstText : std::is_same<T, const char *> {};
/* Any text argument: const char *, char * or nullptr. */
template <typename T>
struct IsText : std::integral_constant<bool, IsConstText<T>::value || std::is_same<T, char *>::value ||
                                                 std::is_same<T, std::nullptr_t>::value> {};
template <typename T>
using ConstText = typename std::enable_if<IsConstText<T>::value, int>::type;
/* Two text arguments, at least one of them const char *. */
template <typename A, typename B>
using ConstTextPair =
    typename std::enable_if<IsText<A>::value && IsText<B>::value && (IsConstText<A>::value || IsConstText<B>::value),
                            int>::type;
inline char *Unconst(const char *text)
{
    return const_cast<char *>(text);
}
} // namespace veltra_detail

/* Names. Objects, surfaces, textures and sprites are found by the beginning of
 * their names: "ship" matches "ship.lwo" and "ship2.lwo" alike, and "" matches
 * every name; below, "named x..." says so. Files are opened by name from the
 * current directory, or with archive access as the first archive member named
 * name... .
 *
 * Frames. Drawing happens only inside the frame, between BeginRendering and
 * EndRendering: the methods that draw do nothing outside it. Call the methods
 * after InitVeltraDX7 unless a comment says what they do before. */
class VELTRA_API VeltraDX7Interface {
public:
    VeltraDX7Interface &operator=(const VeltraDX7Interface &);

    /* ---- Start-up and frames ---- */

    /* Starts the engine: window, setup dialog or saved settings, display,
     * sound, textures, archive. Once per process; a second call, a null
     * record or a wrong Size ends the process, as does a second engine
     * process (silently). */
    char InitVeltraDX7(ConfigureVLDX7 *config);
    /* Opens and closes the frame. They do not nest: EndRendering closes the
     * frame whatever number of BeginRendering calls came before. */
    void BeginRendering();
    void EndRendering();
    /* Presents the back buffer, without waiting for the vertical retrace. 1
     * when presented; inside the frame nothing is presented and it gives 1; 0
     * after restoring a lost display, or before start-up. */
    char OnScreen();
    /* Clears the current render target's whole viewport: VELTRA_CLEAR_* flags,
     * other bits ignored; inside or outside the frame. 1 on success, 0 when
     * the device fails or before start-up. Without a z-buffer only the
     * colour is cleared. */
    char ClearScreen(unsigned long flags);
    /* Restarts the clock GetTimer reads, at the current scene's frame rate;
     * without a current scene it ends the process. */
    void SetZeroTimer();
    /* Scene frames (fractional) since SetZeroTimer, at the rate it took; 0
     * before the first SetZeroTimer. */
    float GetTimer();
    /* The mouse cursor over the engine window. The calls are counted: the
     * cursor shows while ShowMouse calls are at least as many as HideMouse
     * calls, counting the one HideMouse that start-up makes. */
    void ShowMouse();
    void HideMouse();

    /* ---- Scenes ---- */

    /* Loads a LightWave scene file and its objects; *scene receives the new
     * scene. Any failure (file missing, bad data) shows a message and ends
     * the process. Textures are not loaded: see LoadTextures. */
    char LoadScene(void **scene, char *fileName);
    /* Frees *scene (nothing when it is null) and sets it to null. A freed
     * current scene leaves no scene current; textures stay loaded. scene
     * itself must not be null. */
    char FreeScene(void **scene);
    /* Makes the scene current (null: none) and sets the device's ambient
     * colour from it. The L forms also rebuild the scene's lights from its
     * data, undoing SetLiteRange and SetLiteCorona; the D3D forms also switch
     * the device lights (see InitD3DLights). */
    char SetActive(void *scene);
    char SetActiveL(void *scene);
    char SetActiveLD3D(void *scene);
    char SetActiveD3D(void *scene);
    /* Gives every surface of the scene its material and loads its images
     * (JPEG); an image that cannot be loaded ends the process. Null: nothing.
     * Textures (255, the flare and "Render" among them) and materials (126:
     * one per untextured or translucent surface) are never given back, and
     * running out ends the process. */
    char LoadTextures(void *scene);
    /* Rebuilds the scene's lights from its data, as SetActiveL does, without
     * making it current. Null: nothing. */
    char InitSceneLights(void *scene);
    /* Switches device lights 0 to 7 off, then one on for each light of the
     * scene, from 0. Null, or before start-up: nothing. */
    char InitD3DLights(void *scene);
    /* The current scene's last frame, frame rate (frames per second) and first
     * frame, as its file gives them; without a current scene they end the
     * process. */
    unsigned long GetFrames();
    float GetFramesPerSec();
    unsigned long GetFirstFrame();
    /* Brings the current scene to the frame (fractions interpolate) and draws
     * it with its active camera (no active camera: no geometry). Outside the
     * frame the scene is updated but not drawn; without a current scene the
     * process ends. */
    char RenderFrame(float frame);
    /* Discouraged, and says so in a notice box. Releases every texture,
     * material and sprite and makes the device again. Scenes need LoadTextures
     * and sprites defining again; lens flares and the name "Render" find no
     * texture any more. */
    char ReleaseAllTextures();

    /* ---- Render into texture and screen effects ----
     * The render texture is 512x512 and named "Render". Without render-to-
     * texture support these do nothing; the four that draw on the screen draw
     * only inside the frame. */

    /* Renders the current scene at the frame into the render texture after
     * clearing what clearFlags names (VELTRA_CLEAR_*; 0 keeps the previous
     * picture), then leaves the screen as the target. Without a current scene
     * or active camera it only clears. Draws only inside the frame. */
    char RenderIntoTexture(float frame, unsigned long clearFlags);
    /* The render texture over the whole screen, with the blending in force;
     * after RenderTwoTexturesHorizontal or Vertical, at that call's shift. */
    void RenderTexture();
    /* Two copies of the render texture over the screen, moved apart along u
     * (or v) by shift / 1000 of the texture each way, the second blended over
     * the first. */
    void RenderTwoTexturesHorizontal(float shift);
    void RenderTwoTexturesVertical(float shift);
    /* Blends the render texture into a second one that keeps a trail of the
     * frames, then draws that over the screen. alpha 0 to 255 (low 8 bits):
     * 255 takes the new frame alone, 0 keeps the old picture. */
    void RenderTwoTexturesWithBlur(unsigned long alpha);
    /* The active surface gets the render texture on its first stage;
     * nothing without an active surface. */
    void SetRenderingSurfAsATexture();

    /* ---- Surfaces of the current scene ----
     * The switches below act on the active surface and do nothing without one.
     * There is no way to switch a flag back off. */

    /* Every object of the current scene named objectName... is drawn added
     * onto the screen, all its surfaces. The two are the same: the NotAdditive
     * one adds too (OnBlending blends a surface without adding). Null, no
     * current scene or no match: nothing. */
    char BlendTheMeshAdditive(char *objectName);
    char BlendTheMeshNotAdditive(char *objectName);
    /* The last surface, in scene and surface order, named surfaceName... of an
     * object named objectName... becomes the active surface. No match, or a
     * null name: the active surface stays. */
    void SetActiveSurface(char *objectName, char *surfaceName);
    /* Draws both sides of the active surface's polygons. */
    void OffBackFaceCulling();
    /* Draws the active surface after the opaque ones, blended over the screen
     * by its alpha (not added). */
    void OnBlending();
    /* Draws the active surface unlit. */
    void OffLighting();
    /* The active surface's texture matrix applies to its first (or second)
     * stage's texture coordinates. */
    void UseTextureMatrixOn1stStage();
    void UseTextureMatrixOn2ndStage();
    /* The active surface's first- (or second-) stage texture: the loaded one
     * named textureName..., else that JPEG file, loaded (a failure ends the
     * process). The second form also turns the second stage on. A null name
     * crashes when there is an active surface. */
    void SetTextureFor1stStage(char *textureName);
    void SetTextureFor2ndStage(char *textureName);
    /* The same first-stage texture for every surface of the current scene
     * named surfaceName...; nothing without a current scene. Null names crash
     * when there is one. */
    void SetTextureForEverySurfaceAt1stStage(char *surfaceName, char *textureName);
    /* The active surface's texture matrix. A rotation (degrees, about the
     * texture's origin) combines with what the matrix holds; a move (in whole
     * textures) or a scale replaces the whole matrix. */
    void TextureMatrixLoadIdentity();
    void TextureMatrixRotate(float degrees);
    void TextureMatrixMove(float u, float v);
    void TextureMatrixScale(float su, float sv);

    /* ---- Camera and lights ---- */

    /* The current scene's number-th camera (from 1, in file order) becomes
     * its active camera, sized for the screen, with near and far planes 1 and
     * 10000. No such camera leaves none; no current scene ends the process. */
    char SetCamera(unsigned short number);
    /* Near and far planes of the current scene's active camera, in scene
     * units; nothing without one. SetCamera resets them. */
    void SetCameraNearAndFarClipPlanes(float nearPlane, float farPlane);
    /* Switches device light slot index (0 to 7; others are ignored) on or
     * off. A scene's lights take slots 0, 1, ... in file order. */
    void TurnOnTheLight(unsigned short index);
    void TurnOffTheLight(unsigned short index);
    /* The current scene's light number light (from 0, every light in file
     * order) gets constant, linear and quadratic attenuation and a range;
     * nothing without it. A range animated in the scene wins each frame. */
    void SetLiteRange(unsigned short light, float attenuation0, float attenuation1,
                      float attenuation2, float range);
    /* The lens flare of that light (point lights have one) spans size scene
     * units each way from the light; nothing without it. */
    void SetLiteCorona(unsigned short light, float size);

    /* ---- Music ----
     * One tracker module and one MP3 stream. The volume (0 to 100) is the
     * sound library's one global volume: the Mod and Mp3 volume methods are
     * aliases of each other. */

    /* Loads a tracker module, replacing (and freeing) the one held. Every
     * failure ends the process: no such file or member, a compressed member,
     * not a module, or no sound before start-up. */
    void LoadMod(char *fileName);
    /* Plays the module (from the start once it has ended), setting the volume
     * back to the one the sound library had at start-up. */
    void PlayMod();
    /* Sets the volume to volume, at most 100. Despite its name it does not add. */
    void SetModVolumeUp(unsigned long volume);
    /* Sets the volume to the start-up volume less amount; an amount above the
     * start-up volume leaves the volume as it is. Relative to start-up, not
     * to the volume now. */
    void SetModVolumeDown(unsigned long amount);
    /* Frees the module; when it was playing, all sound output stops (the MP3
     * too) until the next PlayMod or PlayMp3. */
    void StopMod();
    /* The module's row and order as heard now; 65535 both without a module. */
    unsigned short GetModRow();
    unsigned short GetModOrder();
    /* Loads an MP3 stream, replacing (and freeing) the one held. With archive
     * access a name no member has loads nothing, keeps the stream held, and is
     * not an error; every other failure ends the process. */
    void LoadMp3(char *fileName);
    /* The same as SetModVolumeUp. */
    void SetMp3VolumeUp(unsigned long volume);
    /* The same as SetModVolumeDown. */
    void SetMp3VolumeDown(unsigned long amount);
    /* As PlayMod and StopMod, for the stream. */
    void PlayMp3();
    void StopMp3();
    /* The stream's position heard, in bytes of decoded 16-bit stereo sound at
     * the file's own rate (176400 a second at 44.1 kHz); 0 without a stream. */
    unsigned long GetMp3Pos();
    /* Moves the stream to a position in those units; 0 past its end or
     * without a stream. */
    char SetNewMp3Pos(unsigned long position);

    /* ---- Sprites ----
     * Named groups of screen quads, drawn over the frame. Rectangles are in
     * fractions of the screen, 0 to 1 from the top left corner; quads count
     * from 1. The calls on quads act on the current sprite and do nothing
     * without one or for a quad number outside it. */

    /* A new sprite of quadCount untextured quads, named (at most 16
     * characters kept), becomes current. At most 32 sprites per process
     * (ReleaseAllTextures empties the table); the 33rd ends the process. */
    void NewSprite(char *name, unsigned short quadCount);
    /* Places the quad, white and opaque, over the rectangle, with the texture
     * named textureName... (loaded without mipmaps when it is not; a failure
     * ends the process). A null name leaves the quad untextured. */
    void AddIntoSprite(unsigned short quad, float x1, float y1, float x2, float y2,
                       char *textureName);
    /* The first sprite named name... becomes current (only the first 16
     * characters compared). No match, or null: the current sprite stays. */
    void SetSprite(char *name);
    /* AddIntoSprite with the render texture. */
    void SetRenderingSurfAsASprite(unsigned short quad, float x1, float y1, float x2,
                                   float y2);
    /* Draws the current sprite over everything drawn before. */
    void DrawSprite();
    /* Clears the screen (colour and depth), draws the current sprite and
     * presents. As sprites draw only inside the frame and nothing is presented
     * inside it, this call alone never shows the sprite. No sprite: nothing. */
    void DrawSpriteFlip();
    /* Draws the current sprite added onto the screen at an opacity. FadeIn:
     * level 0 (invisible) to 255 (full), cut to a whole number; most values
     * outside that range, negative ones included, draw at full. FadeOut: 255
     * less the level; outside 0 to 255 nothing is drawn. */
    void SpriteFadeOut(float level);
    void SpriteFadeIn(float level);
    /* The same, blended over the screen (which keeps 255 less the opacity)
     * instead of added onto it. */
    void SpriteFadeOutNotAdditive(float level);
    void SpriteFadeInNotAdditive(float level);
    /* Moves the quad to the rectangle; its texture and colours stay. */
    void ChangePosition(unsigned short quad, float x1, float y1, float x2, float y2);

    /* Kept for old hosts; they do nothing. */
    void UseSpecular();
    void DontUseSpecular();

    /* ---- const char * overloads (inline; see "Text arguments") ---- */

    template <typename Text, veltra_detail::ConstText<Text> = 0>
    char LoadScene(void **scene, Text fileName)
    {
        return LoadScene(scene, veltra_detail::Unconst(fileName));
    }
    template <typename Text, veltra_detail::ConstText<Text> = 0>
    char BlendTheMeshAdditive(Text objectName)
    {
        return BlendTheMeshAdditive(veltra_detail::Unconst(objectName));
    }
    template <typename Text, veltra_detail::ConstText<Text> = 0>
    char BlendTheMeshNotAdditive(Text objectName)
    {
        return BlendTheMeshNotAdditive(veltra_detail::Unconst(objectName));
    }
    template <typename Object, typename Surface, veltra_detail::ConstTextPair<Object, Surface> = 0>
    void SetActiveSurface(Object objectName, Surface surfaceName)
    {
        SetActiveSurface(veltra_detail::Unconst(objectName), veltra_detail::Unconst(surfaceName));
    }
    template <typename Text, veltra_detail::ConstText<Text> = 0>
    void SetTextureFor1stStage(Text textureName)
    {
        SetTextureFor1stStage(veltra_detail::Unconst(textureName));
    }
    template <typename Text, veltra_detail::ConstText<Text> = 0>
    void SetTextureFor2ndStage(Text textureName)
    {
        SetTextureFor2ndStage(veltra_detail::Unconst(textureName));
    }
    template <typename Surface, typename Texture, veltra_detail::ConstTextPair<Surface, Texture> = 0>
    void SetTextureForEverySurfaceAt1stStage(Surface surfaceName, Texture textureName)
    {
        SetTextureForEverySurfaceAt1stStage(veltra_detail::Unconst(surfaceName), veltra_detail::Unconst(textureName));
    }
    template <typename Text, veltra_detail::ConstText<Text> = 0>
    void LoadMod(Text fileName)
    {
        LoadMod(veltra_detail::Unconst(fileName));
    }
    template <typename Text, veltra_detail::ConstText<Text> = 0>
    void LoadMp3(Text fileName)
    {
        LoadMp3(veltra_detail::Unconst(fileName));
    }
    template <typename Text, veltra_detail::ConstText<Text> = 0>
    void NewSprite(Text name, unsigned short quadCount)
    {
        NewSprite(veltra_detail::Unconst(name), quadCount);
    }
    template <typename Text, veltra_detail::ConstText<Text> = 0>
    void AddIntoSprite(unsigned short quad, float x1, float y1, float x2, float y2, Text textureName)
    {
        AddIntoSprite(quad, x1, y1, x2, y2, veltra_detail::Unconst(textureName));
    }
    template <typename Text, veltra_detail::ConstText<Text> = 0>
    void SetSprite(Text name)
    {
        SetSprite(veltra_detail::Unconst(name));
    }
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

/* ---- Beside the interface: for libraries that work with the engine ----
 * (the sync library of VeltraSync.h uses them; so may any host) */

/* Moves the module held to the order and row with the sound library's own
 * seek (libopenmpt's), playing on if it played; GetModOrder and GetModRow
 * then give the new position. 1 when the module is then at that order and
 * row; 0 without a module, for an order past its order list or a row past
 * the end of that order's pattern (nothing moves). */
VELTRA_API int VeltraSetModulePosition(unsigned short order, unsigned short row);
/* Reads the whole data file name the way the engine reads its own files: in
 * FileAccessMode 0 the plain file, otherwise the first archive member named
 * name... (the archive read in place or cached). 1 on success: *data
 * receives the bytes, followed by a 0 byte that *size does not count, in
 * memory that VeltraFreeDataFile gives back. 0 when there is no such file or
 * member, it cannot be read, or an argument is null; *data is then null and
 * *size 0. As every cached read, a member above 512 KiB read cached ends the
 * process ("The File Size Is Too Large To Be Cached While Loading"). */
VELTRA_API int VeltraReadDataFile(const char *name, void **data, unsigned long *size);
/* Gives back what VeltraReadDataFile read; null: nothing. */
VELTRA_API void VeltraFreeDataFile(void *data);
}

#endif /* VELTRADX7_H */
