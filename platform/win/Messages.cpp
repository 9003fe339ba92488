// The message queue: messages posted by the engine and by tests, and the
// engine window's SDL events translated into the messages its procedure
// handles. One queue for the process; posting is safe from any thread, taking
// happens on the host's thread (the one that pumps SDL events).
#include "platform/win/Dialog.h"
#include "platform/win/Window.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Posted messages in arrival order, in storage made once: pumping messages
// every frame allocates nothing. Like the system's queue it has a limit; a
// post beyond it fails.
class MessageRing {
public:
    // A post finding 10000 messages waiting fails, and PostMessageA reports
    // ERROR_NOT_ENOUGH_QUOTA.
    static constexpr size_t kCapacity = 10000;

    MessageRing() : slots_(kCapacity) {}

    size_t Size() const { return count_; }
    // Maps a position counted from the oldest message to a slot, wrapping: with first_ 9998, index
    // 3 is slot 1.
    MSG &At(size_t index) { return slots_[(first_ + index) % kCapacity]; }

    bool Push(const MSG &message)
    {
        if (count_ == kCapacity)
            return false;
        slots_[(first_ + count_++) % kCapacity] = message;
        return true;
    }

    // Precondition: index < Size(). Any other position shifts every later message one place
    // forward, keeping arrival order at a cost linear in the messages behind it.
    void Erase(size_t index)
    {
        if (index == 0) { // the usual case: the oldest message
            first_ = (first_ + 1) % kCapacity;
            --count_;
            return;
        }
        for (size_t i = index; i + 1 < count_; ++i)
            At(i) = At(i + 1);
        --count_;
    }

private:
    std::vector<MSG> slots_;
    size_t first_ = 0;
    size_t count_ = 0;
};

// The mutex guards the ring, the quit flag and code, and cursor; posted is notified after each
// post and quit so a headless GetMessageA wakes up.
struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    MessageRing messages;
    bool quitPosted = false;
    int quitCode = 0;
    // The last mouse position in back-buffer coordinates, stamped as pt on every message posted
    // afterwards.
    POINT cursor{};
};

Queue &TheQueue()
{
    static Queue queue;
    return queue;
}

bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Queue &queue = TheQueue();
    {
        std::lock_guard lock(queue.mutex);
        if (!queue.messages.Push({window, message, wParam, lParam, timeGetTime(), queue.cursor}))
            return false;
    }
    // Notified after the lock is released, so a woken waiter does not block again on the mutex.
    queue.posted.notify_all();
    return true;
}

// Left and middle held give MK_LBUTTON | MK_MBUTTON; other buttons are dropped.
WPARAM ButtonState(Uint32 sdlButtons)
{
    WPARAM state = 0;
    if (sdlButtons & SDL_BUTTON_LMASK)
        state |= MK_LBUTTON;
    if (sdlButtons & SDL_BUTTON_RMASK)
        state |= MK_RBUTTON;
    if (sdlButtons & SDL_BUTTON_MMASK)
        state |= MK_MBUTTON;
    return state;
}

// Also records the point as the queue's cursor. The WORD casts keep 16 bits of each coordinate, so
// -1 packs as 0xFFFF, x in the low word and y in the high.
LPARAM MousePosition(HWND window, int x, int y)
{
    POINT point = WindowToBackBuffer(window, x, y);
    {
        std::lock_guard lock(TheQueue().mutex);
        TheQueue().cursor = point;
    }
    return MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
}

// Text typed into the window, as the 8-bit characters WM_CHAR carries: code
// points up to 255 as themselves, anything else as '?'.
void PostText(HWND window, const char *utf8)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8);
    for (size_t i = 0; bytes[i] != 0;) {
        unsigned lead = bytes[i];
        // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four, anything else one. The mask 0x3F >> (length - 1) keeps its payload bits:
        // 0x1F, 0x0F or 0x07.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        unsigned codePoint = length == 1 ? lead : lead & (0x3F >> (length - 1));
        int taken = 1;
        // Each continuation byte adds six bits: "é" is C3 A9, so 0xC3 & 0x1F = 3, then (3 << 6) |
        // 0x29 = 0xE9, posted as 233.
        for (; taken < length && (bytes[i + taken] & 0xC0) == 0x80; ++taken)
            codePoint = (codePoint << 6) | (bytes[i + taken] & 0x3F);
        // A cut-short sequence posts '?' and skips only the bytes that matched, so decoding
        // restarts at the offending byte; the terminator is never consumed because 0 is no
        // continuation byte.
        if (taken != length)
            codePoint = '?';
        Post(window, WM_CHAR, codePoint <= 0xFF ? codePoint : '?', 1);
        i += taken;
    }
}

// The character WM_CHAR gives for keys that type no text.
int ControlCharacter(SDL_Keycode key)
{
    // These keys produce no SDL text event, so their WM_CHAR comes from here: Escape 27, Enter 13,
    // Backspace 8, Tab 9.
    switch (key) {
    case SDLK_ESCAPE: return 27;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: return -1;
    }
}

// The virtual-key code of WM_KEYDOWN for a key, -1 for keys without one.
int VirtualKey(SDL_Keycode key)
{
    // SDL keycodes for letters, digits and F1 to F12 run consecutively, so offsets map them:
    // SDLK_c gives 'C', F5 gives VK_F1 + 4.
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<int>(VK_F1) + (key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    default: return -1;
    }
}

// Bit 30 of a key message's lParam: the key was already down.
constexpr LPARAM kKeyWasDown = LPARAM(1) << 30;

// Each top-level window is asked to close so its procedure can clean up; with none open nothing
// would ever post the quit, so it is posted here with code 0.
void CloseEveryWindow()
{
    std::vector<HWND> windows = LiveTopLevelWindows();
    for (HWND window : windows)
        Post(window, WM_CLOSE, 0, 0);
    if (windows.empty())
        PostQuitMessage(0);
}

// Events whose SDL window maps to no engine window through WindowOfSdl are dropped.
void TranslateEvent(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_TEXTINPUT:
        if (HWND window = WindowOfSdl(SDL_GetWindowFromID(event.text.windowID)))
            PostText(window, event.text.text);
        break;
    case SDL_KEYDOWN:
        if (HWND window = WindowOfSdl(SDL_GetWindowFromID(event.key.windowID))) {
            // One key may post both messages: Enter gives WM_KEYDOWN with VK_RETURN, then WM_CHAR
            // 13. Auto-repeat sets bit 30.
            int key = VirtualKey(event.key.keysym.sym);
            if (key >= 0)
                Post(window, WM_KEYDOWN, static_cast<WPARAM>(key), 1 | (event.key.repeat != 0 ? kKeyWasDown : 0));
            int character = ControlCharacter(event.key.keysym.sym);
            if (character >= 0)
                Post(window, WM_CHAR, static_cast<WPARAM>(character), 1);
        }
        break;
    case SDL_MOUSEMOTION:
        if (HWND window = WindowOfSdl(SDL_GetWindowFromID(event.motion.windowID)))
            Post(window, WM_MOUSEMOVE, ButtonState(event.motion.state),
                 MousePosition(window, event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (HWND window = WindowOfSdl(SDL_GetWindowFromID(event.button.windowID))) {
            if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT)
                break;
            // The pressed button is added to SDL's current mask explicitly so wParam always
            // includes it.
            WPARAM state = ButtonState(SDL_GetMouseState(nullptr, nullptr) | SDL_BUTTON(event.button.button));
            Post(window, event.button.button == SDL_BUTTON_LEFT ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, state,
                 MousePosition(window, event.button.x, event.button.y));
        }
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            if (HWND window = WindowOfSdl(SDL_GetWindowFromID(event.window.windowID)))
                Post(window, WM_CLOSE, 0, 0);
        break;
    case SDL_QUIT: // an interrupt or termination signal
        CloseEveryWindow();
        break;
    default:
        break;
    }
}

void PumpSdlEvents()
{
    // Headless runs pump no SDL events; only posted messages arrive.
    if (PlatformIsHeadless())
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        TranslateEvent(event);
}

// A null window matches every window; a 0 to 0 range matches every message, otherwise the range is
// inclusive.
bool Matches(const MSG &message, HWND window, UINT first, UINT last)
{
    if (window != nullptr && message.hwnd != window)
        return false;
    return (first == 0 && last == 0) || (message.message >= first && message.message <= last);
}

// Takes the first matching message; the quit message comes once nothing
// else is waiting, whatever the filter.
bool Take(Queue &queue, MSG &out, HWND window, UINT first, UINT last, bool remove)
{
    // The first match in arrival order wins. The quit message is given only when nothing matches,
    // and peeking without PM_REMOVE leaves it pending.
    for (size_t i = 0; i < queue.messages.Size(); ++i) {
        if (!Matches(queue.messages.At(i), window, first, last))
            continue;
        out = queue.messages.At(i);
        if (remove)
            queue.messages.Erase(i);
        return true;
    }
    if (!queue.quitPosted)
        return false;
    out = {nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, timeGetTime(), queue.cursor};
    if (remove)
        queue.quitPosted = false;
    return true;
}

} // namespace

// A null window is accepted and posts a message with no target window; a dead handle fails with
// ERROR_INVALID_WINDOW_HANDLE.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != nullptr && LiveWindow(window) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!Post(window, message, wParam, lParam)) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return TRUE;
}

// Runs at once, bypassing the queue. Dialogs and their controls go to the dialog model; a dead
// handle or a window without a procedure gives 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND live = LiveWindow(window);
    if (live == nullptr)
        return 0;
    if (live->kind == WindowKind::Dialog || live->kind == WindowKind::Control)
        return DialogSendMessage(live, message, wParam, lParam);
    if (live->procedure == nullptr)
        return 0;
    return live->procedure(live, message, wParam, lParam);
}

// Only sets a flag: several calls make one quit message, carrying the last exit code.
void PostQuitMessage(int exitCode)
{
    Queue &queue = TheQueue();
    {
        std::lock_guard lock(queue.mutex);
        queue.quitPosted = true;
        queue.quitCode = exitCode;
    }
    queue.posted.notify_all();
}

// Pumps SDL first so fresh input can be taken, and never waits.
BOOL PeekMessageA(MSG *message, HWND window, UINT first, UINT last, UINT remove)
{
    if (message == nullptr)
        return FALSE;
    PumpSdlEvents();
    Queue &queue = TheQueue();
    std::lock_guard lock(queue.mutex);
    return Take(queue, *message, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Returns -1 on bad arguments, FALSE for the quit message, TRUE otherwise. While empty it waits:
// headless on the condition variable until a post; with a display it releases the lock and waits
// up to 10 ms for SDL input, so posts from other threads are seen within that time.
BOOL GetMessageA(MSG *message, HWND window, UINT first, UINT last)
{
    if (message == nullptr || (window != nullptr && LiveWindow(window) == nullptr)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Queue &queue = TheQueue();
    for (;;) {
        PumpSdlEvents();
        std::unique_lock lock(queue.mutex);
        if (Take(queue, *message, window, first, last, true))
            return message->message == WM_QUIT ? FALSE : TRUE;
        if (PlatformIsHeadless()) {
            queue.posted.wait(lock);
        } else {
            lock.unlock();
            SDL_WaitEventTimeout(nullptr, 10);
        }
    }
}

BOOL TranslateMessage(const MSG *)
{
    // SDL's text events already arrive as WM_CHAR after the key's WM_KEYDOWN;
    // there is nothing left to turn into characters.
    return FALSE;
}

// Messages without a window, the quit message among them, reach no procedure and give 0.
LRESULT DispatchMessageA(const MSG *message)
{
    if (message == nullptr || message->hwnd == nullptr)
        return 0;
    return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}
