// The editor's whole window, built with Dear ImGui each frame: a line naming
// the file, the music, the position and the linked demos; the grid; the
// curve view with the key panel; the last message; and the prompts for a
// track's name or a number. It needs an ImGui frame begun and draws nothing
// itself (main.cpp renders; the benchmark builds frames without a window).
#pragma once

#include "tools/sync/CurveView.h"
#include "tools/sync/GridView.h"

class Editor;

class EditorWindow {
public:
    void Build(Editor &editor);
    const CurveView &Curves() const { return curves_; }
    // True while a prompt takes the keyboard.
    bool Prompting() const { return prompting_; }

private:
    void TopLine(const Editor &editor);
    void Prompts(Editor &editor);

    GridView grid_;
    CurveView curves_;
    bool prompting_ = false;
    char answer_[256] = {};
};
