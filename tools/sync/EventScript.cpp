/*
 * Reads a test script into a list of per-frame actions and plays them back one at a time, pushing
 * synthetic SDL key, text and mouse events into SDL's queue. Load splits each line into words, and
 * Parse turns one line into one or more closures appended to actions_. lines_ records the source
 * line of every action for messages. Step runs the action at next_ once per call and moves on only
 * when it returns true, so a key press and its release, or each stage of a drag, fall in
 * successive frames. Waits keep their start time in waitSince_, which Step clears after each
 * finished action, and any action can stop the run by setting failure_.
 */
#include "tools/sync/EventScript.h"

#include "sync/DataFiles.h"
#include "sync/SyncText.h"
#include "tools/sync/Editor.h"
#include "tools/sync/EditorWindow.h"
#include "tools/sync/LinkBridge.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Any wait still unfinished after this many seconds fails the script, a plain wait of more than 60
// s included.
constexpr double kLongestWait = 60.0;
// Motion events between the press and the release of a drag-key, one per frame.
constexpr int kDragSteps = 5;

// Prefixes are stripped repeatedly, in any order, each only when something follows it. Example
// "ctrl+shift+Page_Down": ctrl+ and shift+ are stripped, setting both left modifiers, and the
// underscore turns the rest into "Page Down" for SDL_GetKeyFromName.
bool ReadKeySpec(std::string spec, SDL_Keycode &key, Uint16 &modifiers)
{
    modifiers = 0;
    const std::pair<const char *, Uint16> prefixes[] = {{"ctrl+", KMOD_LCTRL}, {"shift+", KMOD_LSHIFT},
                                                         {"alt+", KMOD_LALT}};
    for (bool found = true; found;) {
        found = false;
        for (const auto &[prefix, modifier] : prefixes)
            if (spec.rfind(prefix, 0) == 0 && spec.size() > std::string(prefix).size()) {
                spec.erase(0, std::string(prefix).size());
                modifiers |= modifier;
                found = true;
            }
    }
    for (char &c : spec)
        if (c == '_')
            c = ' ';
    key = SDL_GetKeyFromName(spec.c_str());
    // False when SDL knows no key by that name.
    return key != SDLK_UNKNOWN;
}

// Both the keycode and its matching scancode are filled in.
void PushKey(SDL_Window *window, SDL_Keycode key, Uint16 modifiers, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

// A motion event carries only the position, while button events always use the left button with
// one click. Coordinates are truncated to whole pixels.
void PushMouse(SDL_Window *window, Uint32 type, float x, float y)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = SDL_GetWindowID(window);
        event.motion.x = int(x);
        event.motion.y = int(y);
    } else {
        event.button.windowID = SDL_GetWindowID(window);
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = int(x);
        event.button.y = int(y);
    }
    SDL_PushEvent(&event);
}

// Succeeds only when the whole word is a number, so "12px" or an empty word fails.
template <typename Number>
bool ReadNumber(const std::string &word, Number &number)
{
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    return error == std::errc() && end == word.data() + word.size();
}

void PrintState(const Editor &editor)
{
    const EditModel &model = editor.Model();
    const Cell cursor = model.Cursor();
    // key stays null when there are no columns or no key on the cursor's cell, and is then printed
    // as "none".
    const PlacedKey *key = model.ColumnCount() > 0 ? model.KeyAt(cursor.column, cursor.row) : nullptr;
    char value[32] = "none";
    if (key != nullptr)
        std::snprintf(value, sizeof value, "%.6g", double(key->value));
    // Seconds since the system clock's epoch, printed to the millisecond.
    const double time = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::printf("state position=%.3f playing=%d cursor=%d,%zu key=%s linked=%zu dirty=%d time=%.3f\n",
                editor.Position(), editor.Playing() ? 1 : 0, cursor.row, cursor.column, value,
                editor.Bridge() != nullptr ? editor.Bridge()->LinkedCount() : 0, editor.Dirty() ? 1 : 0, time);
    std::fflush(stdout);
}

} // namespace

// Text after '#' is dropped and blank lines are skipped. On a parse fault, error gets "path:line:
// " in front.
bool EventScript::Load(const std::string &path, std::string &error)
{
    std::vector<uint8_t> bytes;
    if (ReadPlainFile(path, bytes) != FileRead::Read) {
        error = path + ": the script cannot be read";
        return false;
    }
    TextLines lines(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    std::string_view line;
    while (lines.Next(line)) {
        std::vector<std::string> words;
        for (std::string_view word : SplitWords(line.substr(0, line.find('#'))))
            words.emplace_back(word);
        if (!words.empty() && !Parse(words, error)) {
            error = path + ":" + std::to_string(lines.Number()) + ": " + error;
            return false;
        }
        // Every action appended by this line gets this line's number. resize leaves earlier
        // entries alone, so lines_ always matches actions_ in length.
        lines_.resize(actions_.size(), lines.Number());
    }
    return true;
}

bool EventScript::Parse(const std::vector<std::string> &words, std::string &error)
{
    // words is never empty here because Load skips empty lines; count is the number of arguments
    // after the command.
    const std::string &command = words[0];
    const size_t count = words.size() - 1;
    const auto expect = [&](size_t wanted, const char *form) {
        if (count == wanted)
            return true;
        error = std::string("expected \"") + form + "\"";
        return false;
    };
    // Each key becomes two actions, the press and, one frame later, the release; the release
    // carries no modifiers.
    const auto key = [this](SDL_Keycode code, Uint16 modifiers) {
        actions_.push_back([=](ScriptContext &c) {
            PushKey(c.sdl, code, modifiers, true);
            return true;
        });
        actions_.push_back([=](ScriptContext &c) {
            PushKey(c.sdl, code, 0, false);
            return true;
        });
    };
    if (command == "key" || command == "type") {
        if (!expect(1, command == "key" ? "key SPEC" : "type TEXT"))
            return false;
        // For key the word list is used as it is. For type it is rebuilt with the command in slot
        // 0 and one single-character spec per letter, so the loop from index 1 reads specs in both
        // cases. Example: "type 1.5" gives the specs "1", ".", "5" and, if each names a key, six
        // actions.
        const std::vector<std::string> specs =
            command == "key" ? words : [&] {
                std::vector<std::string> characters = {command};
                for (char c : words[1])
                    characters.emplace_back(1, c);
                return characters;
            }();
        for (size_t i = 1; i < specs.size(); ++i) {
            SDL_Keycode code = SDLK_UNKNOWN;
            Uint16 modifiers = 0;
            if (!ReadKeySpec(specs[i], code, modifiers)) {
                error = "no key " + specs[i];
                return false;
            }
            key(code, modifiers);
        }
        return true;
    }
    if (command == "text") {
        // The text plus its terminator must fit SDL's fixed text field, so longer words are
        // refused here rather than cut.
        if (!expect(1, "text TEXT") || words[1].size() >= sizeof(SDL_TextInputEvent::text)) {
            error = "text: one short word";
            return false;
        }
        const std::string text = words[1];
        actions_.push_back([text](ScriptContext &c) {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = SDL_GetWindowID(c.sdl);
            std::snprintf(event.text.text, sizeof event.text.text, "%s", text.c_str());
            SDL_PushEvent(&event);
            return true;
        });
        return true;
    }
    if (command == "mouse-down" || command == "mouse-move" || command == "mouse-up") {
        float x = 0, y = 0;
        if (!expect(2, "mouse-... X Y") || !ReadNumber(words[1], x) || !ReadNumber(words[2], y)) {
            error = "expected two numbers";
            return false;
        }
        // Whichever of the three commands is neither down nor up is a move.
        const Uint32 type = command == "mouse-down" ? SDL_MOUSEBUTTONDOWN
                            : command == "mouse-up" ? SDL_MOUSEBUTTONUP
                                                    : SDL_MOUSEMOTION;
        actions_.push_back([=](ScriptContext &c) {
            PushMouse(c.sdl, type, x, y);
            return true;
        });
        return true;
    }
    if (command == "drag-key") {
        float dx = 0, dy = 0;
        if (!expect(2, "drag-key DX DY") || !ReadNumber(words[1], dx) || !ReadNumber(words[2], dy)) {
            error = "expected two numbers";
            return false;
        }
        // The start point is found only when the drag runs, since the handle's place depends on
        // the drawn view. The shared point carries it from the first action to the later ones.
        auto from = std::make_shared<ImVec2>();
        actions_.push_back([this, from](ScriptContext &c) {
            const Cell cursor = c.editor.Model().Cursor();
            const std::optional<ImVec2> handle = c.window.Curves().HandleOf(cursor.column, cursor.row);
            if (!handle) {
                // Step checks failure_ before it looks at the returned value, so this stops the
                // script with the message rather than moving on.
                failure_ = "drag-key: no curve handle on the cursor's cell";
                return true;
            }
            *from = *handle;
            PushMouse(c.sdl, SDL_MOUSEMOTION, from->x, from->y);
            return true;
        });
        actions_.push_back([from](ScriptContext &c) {
            PushMouse(c.sdl, SDL_MOUSEBUTTONDOWN, from->x, from->y);
            return true;
        });
        // With five steps t goes 0.2, 0.4 … 1.0, so the last motion lands on the same end point
        // the release uses.
        for (int step = 1; step <= kDragSteps; ++step)
            actions_.push_back([=](ScriptContext &c) {
                const float t = float(step) / kDragSteps;
                PushMouse(c.sdl, SDL_MOUSEMOTION, from->x + t * dx, from->y + t * dy);
                return true;
            });
        actions_.push_back([=](ScriptContext &c) {
            PushMouse(c.sdl, SDL_MOUSEBUTTONUP, from->x + dx, from->y + dy);
            return true;
        });
        return true;
    }
    if (command == "frames") {
        int frames = 0;
        if (!expect(1, "frames N") || !ReadNumber(words[1], frames) || frames < 1) {
            error = "frames: a count of 1 or more";
            return false;
        }
        // The counter is shared rather than copied into the closure, so each call counts down the
        // same value. For frames 3, calls one and two return false and the third returns true,
        // after which the count is restored to frames.
        auto left = std::make_shared<int>(frames);
        actions_.push_back([left, frames](ScriptContext &) {
            if (--*left > 0)
                return false;
            *left = frames;
            return true;
        });
        return true;
    }
    if (command == "wait" || command == "wait-linked" || command == "wait-row") {
        double number = 0;
        if (!expect(1, "wait... NUMBER") || !ReadNumber(words[1], number) || number < 0) {
            error = "expected a number of 0 or more";
            return false;
        }
        actions_.push_back([this, command, number](ScriptContext &c) {
            // The first call of a wait records its start. Step resets waitSince_ to −1 once the
            // action is done, so the next wait starts fresh.
            if (waitSince_ < 0.0)
                waitSince_ = c.now;
            const double waited = c.now - waitSince_;
            bool done = false;
            // The command is captured and compared on each call to pick the condition; wait-row
            // ends once the editor's Position reaches the number.
            if (command == "wait")
                done = waited >= number;
            else if (command == "wait-linked")
                done = c.editor.Bridge() != nullptr && double(c.editor.Bridge()->LinkedCount()) >= number;
            else
                done = c.editor.Position() >= number;
            if (!done && waited > kLongestWait)
                failure_ = command + " " + std::to_string(number) + ": still not there after 60 s";
            // A timeout also ends the action, so Step sees failure_ and reports it.
            return done || !failure_.empty();
        });
        return true;
    }
    if (command == "state" || command == "quit") {
        if (!expect(0, command.c_str()))
            return false;
        actions_.push_back([this, command](ScriptContext &c) {
            if (command == "state")
                PrintState(c.editor);
            else
                quit_ = true;
            return true;
        });
        return true;
    }
    if (command == "shot") {
        if (!expect(1, "shot FILE"))
            return false;
        const std::string file = words[1];
        // Only records the file name in the context for the caller to act on after the frame.
        actions_.push_back([file](ScriptContext &c) {
            c.shot = file;
            return true;
        });
        return true;
    }
    // Any other first word fails the load, with the command named.
    error = "unknown command " + command;
    return false;
}

// Runs at most one action per call.
EventScript::Outcome EventScript::Step(ScriptContext &context)
{
    if (quit_)
        return Outcome::Quit;
    // Running off the end of the script counts as a quit, so a script need not end with quit.
    if (next_ == actions_.size())
        return Outcome::Quit;
    const bool done = actions_[next_](context);
    if (!failure_.empty()) {
        // The failing action's source line is put in front of the message.
        failure_ = "script line " + std::to_string(lines_[next_]) + ": " + failure_;
        return Outcome::Failed;
    }
    // An unfinished action stays at next_ and runs again on the next call.
    if (done) {
        ++next_;
        waitSince_ = -1.0;
    }
    return quit_ ? Outcome::Quit : Outcome::Going;
}
