/*
 * Tests a Win32-style windowing layer built on SDL, covering window creation, the posted-message
 * queue, PeekMessage and GetMessage filtering, when WM_QUIT arrives, the queue limit, refused
 * handles, window-to-back-buffer mapping, headless detection and a few desktop services. With a
 * display, the tests also check SDL events turned into messages. Every window uses
 * TestWindowProcedure, which logs into received, and the WindowMessages fixture clears that log.
 * Tests end by destroying their windows and running RunHostLoop, so the quit message that
 * WM_DESTROY posts is used up before the next test starts.
 */
#include "platform/win/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Every message TestWindowProcedure handled, in delivery order, for all windows; MessagesOf
// narrows it to one window.
std::vector<MSG> received;

// The engine's window procedure in miniature: Escape closes, the window's
// destruction ends the loop.
LRESULT TestWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Logging before acting puts WM_CHAR ahead of the WM_DESTROY that DestroyWindow delivers from
    // inside this call, which is the order the tests expect.
    received.push_back({window, message, wParam, lParam, 0, {}});
    if (message == WM_CHAR && wParam == 27)
        DestroyWindow(window);
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    // Every message also gets default processing, which is what turns a WM_CLOSE into destruction.
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow(int width = 640, int height = 480)
{
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = TestWindowProcedure;
    windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "VeltraDirectXEngine";
    RegisterClassA(&windowClass); // a second registration fails, the class stays
    // The popup sits at 0,0 with exactly the requested size, so placement tests can predict its
    // rectangle from width and height.
    return CreateWindowExA(WS_EX_TOPMOST | WS_EX_APPWINDOW, "VeltraDirectXEngine", "VeltraDX", WS_POPUP, 0, 0,
                           width, height, nullptr, nullptr, nullptr, nullptr);
}

// The host's loop as a demo writes it; returns the quit message's code.
int RunHostLoop()
{
    MSG message;
    // The spin limit makes a loop that never sees WM_QUIT fail the test instead of hanging.
    for (int spins = 0; spins < 100000; ++spins) {
        // The PM_NOREMOVE peek only checks for a waiting message, and GetMessageA then removes it;
        // GetMessageA returns zero for WM_QUIT, whose wParam is the code given to PostQuitMessage.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&message, nullptr, 0, 0))
                return static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            // The loop only sleeps when the queue is empty.
            SDL_Delay(1);
        }
    }
    ADD_FAILURE() << "the loop never ended";
    return -1;
}

std::vector<UINT> MessagesOf(HWND window)
{
    std::vector<UINT> messages;
    for (const MSG &message : received)
        if (message.hwnd == window)
            messages.push_back(message.message);
    return messages;
}

class WindowMessages : public testing::Test {
protected:
    // Clearing here means received[0] is the first message of the current test.
    void SetUp() override { received.clear(); }
};

} // namespace

TEST_F(WindowMessages, HeadlessEscapeArrivesAsWmChar27AndEndsInWmQuit)
{
    ASSERT_TRUE(PlatformIsHeadless());
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    // Headless, the handle has no SDL window behind it.
    EXPECT_EQ(SdlWindowOf(window), nullptr) << "headless: the record alone";
    ShowWindow(window, SW_SHOW);
    // lParam 1 matches the repeat count the keyboard path gives key messages.
    ASSERT_TRUE(PostMessageA(window, WM_CHAR, 27, 1));
    EXPECT_EQ(RunHostLoop(), 0);
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_CHAR, WM_DESTROY}));
    EXPECT_EQ(received[0].wParam, 27u);
    EXPECT_FALSE(IsWindow(window));
    // The handle is already dead, so a second destruction is refused.
    EXPECT_FALSE(DestroyWindow(window)) << "destroyed once only";
}

TEST_F(WindowMessages, CloseGoesThroughDefaultProcessingToDestroy)
{
    HWND window = MakeWindow();
    // TestWindowProcedure ignores WM_CLOSE, so only DefWindowProcA can produce the WM_DESTROY and
    // quit code 0 checked below.
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(RunHostLoop(), 0);
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

TEST_F(WindowMessages, PeekFiltersAndLeavesMessagesUnlessRemoving)
{
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    PostMessageA(first, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(3, 4));
    PostMessageA(second, WM_LBUTTONDOWN, 0, 0);
    MSG message{};
    // The queue holds first's WM_MOUSEMOVE and then second's WM_LBUTTONDOWN; filtering by window
    // finds the later one, and PM_NOREMOVE leaves it queued.
    ASSERT_TRUE(PeekMessageA(&message, second, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_LBUTTONDOWN);
    // A message-range filter removes first's message; MAKELPARAM packs x=3 in the low word and y=4
    // in the high word.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    EXPECT_EQ(message.hwnd, first);
    EXPECT_EQ(LOWORD(message.lParam), 3);
    EXPECT_EQ(HIWORD(message.lParam), 4);
    EXPECT_FALSE(PeekMessageA(&message, first, 0, 0, PM_REMOVE));
    // The WM_LBUTTONDOWN that was only peeked is still there, so GetMessageA returns it.
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_LBUTTONDOWN);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(first);
    DestroyWindow(second);
    EXPECT_EQ(RunHostLoop(), 0);
}

TEST_F(WindowMessages, QuitComesAfterEveryPostedMessage)
{
    HWND window = MakeWindow();
    // Quit is posted first, but the character still comes out first: WM_QUIT is only delivered
    // once no other message waits.
    PostQuitMessage(3);
    PostMessageA(window, WM_CHAR, 'a', 1);
    MSG message{};
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.wParam, static_cast<WPARAM>('a'));
    EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    DestroyWindow(window);
    RunHostLoop();
}

TEST_F(WindowMessages, AFullQueueRefusesPostsUntilDrained)
{
    HWND window = MakeWindow();
    int posted = 0;
    // Posting stops at the first refusal, and the 20000 cap ends the loop if no post is refused;
    // lParam carries the post index.
    while (PostMessageA(window, WM_MOUSEMOVE, 0, posted) && posted < 20000)
        ++posted;
    EXPECT_EQ(posted, 10000);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    MSG message{};
    for (int i = 0; i < posted; ++i) {
        ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
        // Matching each lParam to its index proves first-in, first-out delivery across the whole
        // queue.
        ASSERT_EQ(message.lParam, i) << "in the order posted";
    }
    // Once the queue is drained, posts are accepted again.
    EXPECT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(RunHostLoop(), 0);
}

TEST_F(WindowMessages, StaleAndUnknownHandlesAreRefused)
{
    HWND window = MakeWindow();
    DestroyWindow(window);
    // The loop uses up the quit from WM_DESTROY, so the calls below see only the dead handle.
    RunHostLoop();
    EXPECT_FALSE(PostMessageA(window, WM_CHAR, 27, 0));
    EXPECT_EQ(SendMessageA(window, WM_CHAR, 27, 0), 0);
    MSG message{};
    // Filtering on a dead window returns -1 instead of waiting.
    EXPECT_EQ(GetMessageA(&message, window, 0, 0), -1);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

TEST(WindowMapping, MousePositionsArriveInBackBufferPixels)
{
    HWND window = MakeWindow(800, 600);
    struct Case {
        int bufferWidth, bufferHeight, x, y;
        LONG expectedX, expectedY;
    };
    // Same aspect: scaled; wider buffer: bars above and below; outside: clamped.
    for (Case c : {Case{400, 300, 400, 300, 200, 150}, Case{0, 0, 10, 20, 10, 20}, Case{800, 300, 400, 300, 400, 150},
                   Case{800, 300, 400, 50, 400, 0}, Case{640, 480, 5000, 5000, 639, 479}}) {
        // Window 800x600: a 400x300 buffer halves 400,300 to 200,150; 0x0 leaves 10,20 unchanged;
        // 800x300 has scale 1 and 150-pixel bars, so y 300 becomes 150 and y 50 clamps to 0;
        // 5000,5000 clamps to 639,479 in 640x480.
        window->backBufferWidth = c.bufferWidth;
        window->backBufferHeight = c.bufferHeight;
        POINT point = WindowToBackBuffer(window, c.x, c.y);
        EXPECT_EQ(point.x, c.expectedX) << c.bufferWidth << "x" << c.bufferHeight << " at " << c.x << "," << c.y;
        EXPECT_EQ(point.y, c.expectedY) << c.bufferWidth << "x" << c.bufferHeight << " at " << c.x << "," << c.y;
    }
    DestroyWindow(window);
    RunHostLoop();
}

TEST(WindowServicesDeathTest, AVideoDriverThatDrawsNowhereCountsAsHeadless)
{
    // A machine without a display still gets SDL's invisible drivers; a window
    // there would wait for a user who can never see it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char *driver : {"offscreen", "dummy"}) {
        EXPECT_EXIT(
            {
                unsetenv("VELTRA_HEADLESS");
                setenv("SDL_VIDEODRIVER", driver, 1);
                std::exit(PlatformIsHeadless() ? 0 : 2);
            },
            testing::ExitedWithCode(0), "")
            << driver;
    }
}

TEST(WindowServices, CursorShowsWhileItsCounterIsNotNegative)
{
    // Each call moves the counter by one and returns the new value; starting from 0, two hides
    // give -2.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST(WindowServices, MessageBoxWritesCaptionAndTextAndNeverWaitsHeadless)
{
    testing::internal::CaptureStderr();
    // Headless, the box prints caption and text to stderr and returns IDOK without waiting.
    EXPECT_EQ(MessageBoxA(nullptr, "Can't Init BASS", "Error", MB_ICONERROR), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Can't Init BASS\n");
}

TEST(WindowServices, DesktopAndPlacement)
{
    HWND desktop = GetDesktopWindow();
    RECT area{};
    ASSERT_TRUE(GetClientRect(desktop, &area));
    // The headless desktop's client area is 1024x768.
    EXPECT_EQ(area.right, 1024) << "headless desktop";
    EXPECT_EQ(area.bottom, 768);
    HWND window = MakeWindow(200, 100);
    // SWP_NOSIZE keeps 200x100, so the rectangle runs from 50,60 to 250,160; HWND_TOPMOST sets the
    // window's topmost field.
    ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, 50, 60, 0, 0, SWP_NOSIZE));
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 50);
    EXPECT_EQ(rect.top, 60);
    EXPECT_EQ(rect.right, 250);
    EXPECT_EQ(rect.bottom, 160);
    EXPECT_TRUE(window->topmost);
    DestroyWindow(window);
    RunHostLoop();
}

// Under a real display (the Xvfb run): SDL's own events become the messages.
TEST_F(WindowMessages, WithDisplayEscapeAndClosingArriveFromSdl)
{
    if (PlatformIsHeadless())
        GTEST_SKIP() << "needs a display";
    HWND window = MakeWindow(640, 480);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(SdlWindowOf(window), nullptr);
    ShowWindow(window, SW_SHOW);
    // A 320x240 buffer in a 640x480 window halves coordinates: motion at 320,240 maps to 160,120,
    // and the click at x 640 maps to 320, which clamps to the last column, 319.
    window->backBufferWidth = 320;
    window->backBufferHeight = 240;
    Uint32 id = SDL_GetWindowID(SdlWindowOf(window));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = id;
    // The two-byte UTF-8 sequence after 'a' is expected as one WM_CHAR.
    std::snprintf(text.text.text, sizeof text.text.text, "a\xC3\xA9");
    SDL_PushEvent(&text);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = id;
    motion.motion.x = 320;
    motion.motion.y = 240;
    motion.motion.state = SDL_BUTTON_LMASK;
    SDL_PushEvent(&motion);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = id;
    click.button.button = SDL_BUTTON_RIGHT;
    click.button.x = 640;
    click.button.y = 0;
    SDL_PushEvent(&click);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    // Closing the SDL window yields WM_CLOSE, and default processing turns it into WM_DESTROY, so
    // the loop ends with code 0.
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);

    EXPECT_EQ(RunHostLoop(), 0);
    // Leaving out WM_MOUSEMOVE keeps indices 0 and 1 on the two characters; at least five remain:
    // two characters, the right click, WM_CLOSE and WM_DESTROY.
    std::vector<MSG> mine;
    for (const MSG &message : received)
        if (message.hwnd == window && message.message != WM_MOUSEMOVE)
            mine.push_back(message);
    ASSERT_GE(mine.size(), 5u);
    EXPECT_EQ(mine[0].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(mine[1].wParam, 0xE9u) << "e-acute as its 8-bit code";
    auto move = std::find_if(received.begin(), received.end(), [](const MSG &m) { return m.message == WM_MOUSEMOVE; });
    ASSERT_NE(move, received.end());
    EXPECT_EQ(move->wParam, MK_LBUTTON);
    EXPECT_EQ(LOWORD(move->lParam), 160);
    EXPECT_EQ(HIWORD(move->lParam), 120);
    auto rightClick = std::find_if(received.begin(), received.end(),
                                   [](const MSG &m) { return m.message == WM_RBUTTONDOWN; });
    ASSERT_NE(rightClick, received.end());
    EXPECT_NE(rightClick->wParam & MK_RBUTTON, 0u);
    EXPECT_EQ(LOWORD(rightClick->lParam), 319) << "clamped to the back buffer";
    EXPECT_EQ(HIWORD(rightClick->lParam), 0);
    EXPECT_EQ(mine[mine.size() - 2].message, WM_CLOSE);
    EXPECT_EQ(mine.back().message, WM_DESTROY);
}

void PushKey(HWND window, SDL_Keycode key, bool repeat = false)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    // The key event is addressed by the SDL window's id, so it needs a display window.
    event.key.windowID = SDL_GetWindowID(SdlWindowOf(window));
    event.key.keysym.sym = key;
    event.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&event);
}

TEST_F(WindowMessages, WithDisplayEscapeKeyBecomesWmKeydownAndWmChar27)
{
    if (PlatformIsHeadless())
        GTEST_SKIP() << "needs a display";
    HWND window = MakeWindow(320, 240);
    ShowWindow(window, SW_SHOW);
    PushKey(window, SDLK_ESCAPE);
    EXPECT_EQ(RunHostLoop(), 0);
    // TranslateMessage in the host loop turns the WM_KEYDOWN into WM_CHAR 27, which destroys the
    // window.
    EXPECT_EQ(MessagesOf(window), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_DESTROY}));
    EXPECT_EQ(received[0].wParam, VK_ESCAPE);
    EXPECT_EQ(received[1].wParam, 27u);
}

// Keys reach the host's loop as WM_KEYDOWN with their virtual-key codes;
// keys without a code give no message.
TEST_F(WindowMessages, WithDisplayKeysArriveAsVirtualKeyCodes)
{
    if (PlatformIsHeadless())
        GTEST_SKIP() << "needs a display";
    HWND window = MakeWindow(320, 240);
    ShowWindow(window, SW_SHOW);
    PushKey(window, SDLK_LEFT);
    PushKey(window, SDLK_RIGHT, true);
    PushKey(window, SDLK_f);
    PushKey(window, SDLK_7);
    PushKey(window, SDLK_SPACE);
    PushKey(window, SDLK_F12);
    // Shift has no entry in the expected list: it gives no WM_KEYDOWN.
    PushKey(window, SDLK_LSHIFT);
    // Escape comes last so that its WM_CHAR 27 ends the loop after every other key.
    PushKey(window, SDLK_ESCAPE);
    EXPECT_EQ(RunHostLoop(), 0);
    std::vector<std::pair<WPARAM, LPARAM>> keys;
    for (const MSG &message : received)
        if (message.hwnd == window && message.message == WM_KEYDOWN)
            keys.emplace_back(message.wParam, message.lParam);
    // A repeated key carries repeat count 1 plus bit 30, the previous-key-down flag of Win32 key
    // messages.
    const LPARAM repeated = 1 | LPARAM(1) << 30;
    EXPECT_EQ(keys, (std::vector<std::pair<WPARAM, LPARAM>>{
                        {VK_LEFT, 1}, {VK_RIGHT, repeated}, {'F', 1}, {'7', 1}, {VK_SPACE, 1}, {VK_F1 + 11, 1},
                        {VK_ESCAPE, 1}}));
}
