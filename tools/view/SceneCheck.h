// The check --watch makes before its own engine sees new files: the viewer
// itself run again as "veltra-view --check SCENE", which loads the scene as
// the viewer does, headless, and ends with status 0, or as the engine ends a
// process it refuses files to: with its message and status 1. The check
// runs in the background with settings and a single-instance lock of its
// own (the engine allows one engine process at a time otherwise), and its
// standard error is kept for the message.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class SceneCheck {
public:
    // Starts program --check scene, keeping what it needs in privateFolder
    // (made here; the caller removes it). Throws std::runtime_error when the
    // program cannot be started.
    SceneCheck(const std::string &program, const std::string &scene, const std::string &privateFolder);
    // A check still running is ended.
    ~SceneCheck();
    SceneCheck(const SceneCheck &) = delete;
    SceneCheck &operator=(const SceneCheck &) = delete;

    // Whether the check ended; never waits.
    bool Ended();
    bool Passed() const { return ended_ && status_ == 0; }
    // What refused the files, once ended without passing: the engine's
    // message lines, or how the check ended when the engine said nothing.
    std::vector<std::string> Message() const;

private:
    pid_t child_ = -1;
    bool ended_ = false;
    int status_ = -1; // the exit status; -1 when ended by a signal
    int signal_ = 0;
    std::string errors_; // the file of its standard error
};

// The lines of the engine's message boxes in what an engine process wrote
// on standard error: notices (" : text", the caption blank) by their text,
// errors ("Error: text") whole. Other lines (of libraries) are left out.
std::vector<std::string> EngineMessage(const std::string &standardError);

// The message on one line: its lines joined by " / ".
std::string OneLine(const std::vector<std::string> &message);

// The message's lines for the screen, of at most width characters each: a
// longer line broken at the last blank that fits, or within a word longer
// than width.
std::vector<std::string> BreakLines(const std::vector<std::string> &lines, size_t width);
