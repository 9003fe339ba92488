// The tracker-style grid, drawn with Dear ImGui: a row per played row,
// labelled order:row (or bar:beat:row), with pattern starts, bars and beats
// marked, the play position and the loop; beside the labels a narrow view of
// the music (the channels that start a note on a row, or an MP3's
// loudness); then a column per track under its group's header, a folded
// group as one narrow column. The grid follows the cursor, and the play
// position while the music plays. The mouse moves the cursor (the wheel by
// four rows a notch) and selects a block; a click on a group's header folds
// or unfolds it.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>

class Editor;

// The rows on screen, shared with the curve view so that both show the
// same stretch of music.
struct VisibleRows {
    int32_t first = 0;
    int32_t count = 0;
};

class GridView {
public:
    // Draws the grid into the rectangle and handles the mouse there.
    VisibleRows Draw(Editor &editor, ImVec2 min, ImVec2 max);

private:
    struct Metrics;
    void Scroll(const Editor &editor, int32_t visibleRows, float width, const Metrics &metrics);
    void DrawHeader(Editor &editor, ImDrawList &draw, ImVec2 min, const Metrics &metrics, float right);
    void DrawRows(const Editor &editor, ImDrawList &draw, ImVec2 min, const Metrics &metrics, float right,
                  int32_t visibleRows);
    void DrawCells(const Editor &editor, ImDrawList &draw, ImVec2 min, const Metrics &metrics, int32_t visibleRows);
    void HandleMouse(Editor &editor, ImVec2 min, const Metrics &metrics, float right, int32_t visibleRows);

    int32_t firstRow_ = 0;
    size_t firstColumn_ = 0;
    bool selecting_ = false;
};
