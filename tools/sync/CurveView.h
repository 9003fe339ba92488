// The curve view under the grid, drawn with Dear ImGui: over the rows the
// grid shows, the values of the tracks in the selected block (or the
// cursor's track) as curves, each key a handle. A handle dragged moves its
// key in time (whole rows) and value, one edit from press to release, the
// curve drawn anew every frame of the drag. Beside it, the key at the
// cursor: its value, its type and, for a TCB key, sliders for its tension,
// continuity and bias that shape the curve as they move.
#pragma once

#include "tools/sync/GridView.h"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class Editor;

// Tracks drawn at once at most.
constexpr size_t kMostCurves = 8;

class CurveView {
public:
    void Draw(Editor &editor, VisibleRows rows, ImVec2 min, ImVec2 max);
    // Where the handle of the key on the cell was drawn last frame, if it was.
    std::optional<ImVec2> HandleOf(size_t column, int32_t row) const;

private:
    struct Handle {
        size_t column;
        int32_t row;
        ImVec2 at;
    };
    struct Range {
        float low;
        float high;
    };
    Range FindRange(const Editor &editor, const std::vector<size_t> &columns, VisibleRows rows) const;
    void DrawCurves(const Editor &editor, const std::vector<size_t> &columns, VisibleRows rows, ImVec2 min,
                    ImVec2 max);
    void HandleMouse(Editor &editor, VisibleRows rows, ImVec2 min, ImVec2 max);
    void DrawKeyPanel(Editor &editor, ImVec2 min, ImVec2 max);
    float X(double row) const;
    float Y(float value) const;

    std::vector<Handle> handles_;
    ImVec2 min_{}, max_{};
    VisibleRows rows_;
    Range range_{-1.0f, 1.0f};
    // The key being dragged by its handle, and the range held while it is.
    std::optional<Handle> dragged_;
    bool shaping_ = false; // a slider of the key panel is held
};
