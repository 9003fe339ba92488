// The test mode (--script FILE): a small script of synthetic SDL key and
// mouse events, pushed into SDL's queue so that they take the same path as
// a user's, with a few commands to wait, look and take screenshots. One
// command a line, '#' starts a comment:
//
//   key SPEC          a key pressed, released the next frame; SPEC is an SDL
//                     key name with '_' for spaces and optional ctrl+ shift+
//                     alt+ in front: key ctrl+s, key shift+Down, key Page_Down
//   type TEXT         each character's key in turn (digits, '.', '-')
//   text TEXT         text typed into a prompt (an SDL text event)
//   mouse-down X Y    the left button pressed, moved and released at a
//   mouse-move X Y    point of the window
//   mouse-up X Y
//   drag-key DX DY    the curve handle of the key on the cursor's cell
//                     dragged DX and DY pixels, over a few frames
//   frames N          N frames pass
//   wait SECONDS      that much time passes
//   wait-linked N     until N demos are linked (60 s at most)
//   wait-row ROW      until the play position reaches the played row (60 s at most)
//   state             one line on standard output: the position, the
//                     cursor, the key there, the links and the time of day
//   shot FILE         the frame as a PNG
//   quit              the editor closes as its window would
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

class Editor;
class EditorWindow;

// What a step of the script reaches.
struct ScriptContext {
    Editor &editor;
    const EditorWindow &window;
    SDL_Window *sdl;
    double now;
    // Set by shot: main writes the frame there once it is drawn.
    std::string shot;
};

class EventScript {
public:
    // False with the file's name, line and fault in error.
    bool Load(const std::string &path, std::string &error);
    enum class Outcome { Going, Quit, Failed };
    // Once per frame, before the events are polled: this frame's events.
    Outcome Step(ScriptContext &context);
    const std::string &Failure() const { return failure_; }

private:
    // An action returns true when it is done; false runs it again next frame.
    using Action = std::function<bool(ScriptContext &)>;
    bool Parse(const std::vector<std::string> &words, std::string &error);

    std::vector<Action> actions_;
    std::vector<size_t> lines_;
    size_t next_ = 0;
    double waitSince_ = -1.0;
    std::string failure_;
    bool quit_ = false;
};
