/*
 * Plots the curves of the target block's shown columns over the visible rows, with a panel on the
 * right for the cursor's key. Draw sets the plot rectangle and rows, then takes a value range,
 * which is kept while a handle is dragged so the scale does not shift under the mouse. Next it
 * draws the curves and records a handle for each visible key. HandleMouse hit-tests against those
 * handles from the same frame. Handle drags and TCB slider edits both go through the model's
 * BeginDrag, DragTo and EndDrag, with dragged_ and shaping_ marking which one is under way.
 */
#include "tools/sync/CurveView.h"

#include "tools/sync/Editor.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Width kept at the right for the key panel; the plot takes the rest.
constexpr float kPanelWidth = 240.0f;
constexpr float kMargin = 10.0f;
constexpr float kHandleHalf = 4.0f;
// A click within this many pixels of a handle's centre grabs that key.
constexpr float kGrabDistance = 8.0f;
// Points of a curve: one every few pixels.
constexpr float kSamplePixels = 3.0f;

const ImU32 kBackground = IM_COL32(20, 22, 26, 255);
const ImU32 kBeatLine = IM_COL32(40, 44, 52, 255);
const ImU32 kBarLine = IM_COL32(62, 68, 80, 255);
const ImU32 kZeroLine = IM_COL32(90, 96, 110, 255);
const ImU32 kPlayLine = IM_COL32(90, 220, 130, 255);
const ImU32 kLoopBand = IM_COL32(50, 90, 60, 90);
const ImU32 kCursorHandle = IM_COL32(250, 210, 90, 255);
// One colour per curve index; CurveColumns caps the count at kMostCurves so every index is in
// range.
const ImU32 kCurveColours[kMostCurves] = {
    IM_COL32(110, 180, 250, 255), IM_COL32(240, 150, 90, 255),  IM_COL32(130, 220, 140, 255),
    IM_COL32(220, 120, 240, 255), IM_COL32(240, 220, 100, 255), IM_COL32(100, 220, 220, 255),
    IM_COL32(240, 110, 130, 255), IM_COL32(180, 180, 190, 255),
};

// Tcb, and any value outside the listed cases, leave the switch and give "TCB".
const char *TypeName(KeyType type)
{
    switch (type) {
    case KeyType::Step:
        return "step";
    case KeyType::Linear:
        return "linear";
    case KeyType::Smooth:
        return "smooth";
    case KeyType::Ramp:
        return "ramp";
    case KeyType::Tcb:
        break;
    }
    return "TCB";
}

// The shown columns the curves are drawn for: the target block's, at most kMostCurves.
std::vector<size_t> CurveColumns(const EditModel &model)
{
    std::vector<size_t> columns;
    // With no columns, Target is not asked for a block.
    if (model.ColumnCount() == 0)
        return columns;
    const Block block = model.Target();
    for (size_t column = block.firstColumn; column <= block.lastColumn && columns.size() < kMostCurves; ++column)
        if (model.IsShown(column))
            columns.push_back(column);
    return columns;
}

} // namespace

// Maps row first to the left margin and first + count - 1 to the right margin; a span of at least
// 1 keeps a one-row view from dividing by zero. E.g. min.x 0, max.x 220 and 11 rows put row first
// + 5 at 10 + 0.5 × 200 = 110.
float CurveView::X(double row) const
{
    const double span = std::max(rows_.count - 1, 1);
    return min_.x + kMargin + float((row - rows_.first) / span) * (max_.x - min_.x - 2.0f * kMargin);
}

// The range's low value sits at the bottom margin and its high value at the top. FindRange always
// returns high above low.
float CurveView::Y(float value) const
{
    const float t = (value - range_.low) / (range_.high - range_.low);
    return max_.y - kMargin - t * (max_.y - min_.y - 2.0f * kMargin);
}

// Looks among the handles recorded by the last DrawCurves; nullopt when that key was not on
// screen.
std::optional<ImVec2> CurveView::HandleOf(size_t column, int32_t row) const
{
    for (const Handle &handle : handles_)
        if (handle.column == column && handle.row == row)
            return handle.at;
    return std::nullopt;
}

void CurveView::Draw(Editor &editor, VisibleRows rows, ImVec2 min, ImVec2 max)
{
    const std::vector<size_t> columns = CurveColumns(editor.Model());
    min_ = min;
    max_ = ImVec2(max.x - kPanelWidth, max.y);
    rows_ = rows;
    if (!dragged_)
        range_ = FindRange(editor, columns, rows);
    DrawCurves(editor, columns, rows, min_, max_);
    HandleMouse(editor, rows, min_, max_);
    DrawKeyPanel(editor, ImVec2(max_.x, min.y), max);
}

CurveView::Range CurveView::FindRange(const Editor &editor, const std::vector<size_t> &columns,
                                      VisibleRows rows) const
{
    // Samples each track that has keys every half row from first through first + count. Tracks
    // without keys are skipped.
    float low = INFINITY, high = -INFINITY;
    const EditModel &model = editor.Model();
    for (size_t column : columns) {
        const Track &track = model.Column(column);
        if (track.Placed().empty())
            continue;
        for (double row = rows.first; row <= rows.first + rows.count; row += 0.5) {
            const float value = track.ValueAt(row);
            low = std::min(low, value);
            high = std::max(high, value);
        }
    }
    // Also true when nothing was sampled (low still INFINITY) or a sample was NaN.
    if (!(low <= high))
        return {-1.0f, 1.0f};
    // Pads by a tenth of the spread, at least 0.5: values 0..2 give -0.5..2.5, and 0..10 give
    // -1..11.
    const float pad = std::max((high - low) * 0.1f, 0.5f);
    return {low - pad, high + pad};
}

void CurveView::DrawCurves(const Editor &editor, const std::vector<size_t> &columns, VisibleRows rows, ImVec2 min,
                           ImVec2 max)
{
    const EditModel &model = editor.Model();
    ImDrawList &draw = *ImGui::GetWindowDrawList();
    draw.PushClipRect(min, max, true);
    draw.AddRectFilled(min, max, kBackground);
    if (editor.Loop())
        draw.AddRectFilled(ImVec2(X(editor.Loop()->first), min.y), ImVec2(X(editor.Loop()->last + 1), max.y), kLoopBand);
    for (int32_t row = rows.first; row < rows.first + rows.count && row < model.RowCount(); ++row)
        if (editor.IsBeat(row))
            draw.AddLine(ImVec2(X(row), min.y), ImVec2(X(row), max.y), editor.IsBar(row) ? kBarLine : kBeatLine);
    // The zero line is drawn only when the range crosses zero.
    if (range_.low < 0.0f && range_.high > 0.0f)
        draw.AddLine(ImVec2(min.x, Y(0.0f)), ImVec2(max.x, Y(0.0f)), kZeroLine);
    draw.AddLine(ImVec2(X(editor.Position()), min.y), ImVec2(X(editor.Position()), max.y), kPlayLine);

    handles_.clear();
    const Cell cursor = model.Cursor();
    std::vector<ImVec2> points;
    for (size_t index = 0; index < columns.size(); ++index) {
        const Track &track = model.Column(columns[index]);
        const ImU32 colour = kCurveColours[index];
        points.clear();
        for (float x = min.x; x <= max.x; x += kSamplePixels) {
            // The inverse of X, so the sampled curve lines up with the key handles drawn on it.
            const double row = rows.first + double(x - min.x - kMargin) / double(max.x - min.x - 2.0f * kMargin) *
                                                std::max(rows.count - 1, 1);
            points.emplace_back(x, Y(track.ValueAt(row)));
        }
        draw.AddPolyline(points.data(), int(points.size()), colour, 0, 2.0f);
        for (const PlacedKey &key : track.Placed()) {
            // Handles are drawn and recorded only for keys on visible rows.
            if (key.playedRow < rows.first || key.playedRow >= rows.first + rows.count)
                continue;
            const ImVec2 at(X(key.playedRow), Y(key.value));
            const bool current = columns[index] == cursor.column && key.playedRow == cursor.row;
            draw.AddRectFilled(ImVec2(at.x - kHandleHalf, at.y - kHandleHalf),
                               ImVec2(at.x + kHandleHalf, at.y + kHandleHalf), current ? kCursorHandle : colour);
            handles_.push_back({columns[index], key.playedRow, at});
        }
        draw.AddText(ImVec2(min.x + 6.0f, min.y + 4.0f + float(index) * ImGui::GetTextLineHeight()), colour,
                     track.Name().c_str());
    }
    draw.PopClipRect();
}

// Maps the mouse x back to the nearest row with the same scale X uses.
void CurveView::HandleMouse(Editor &editor, VisibleRows rows, ImVec2 min, ImVec2 max)
{
    const ImGuiIO &io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    EditModel &model = editor.Model();
    const double span = std::max(rows.count - 1, 1);
    const auto rowAt = [&](float x) {
        return rows.first + int32_t(std::lround((x - min.x - kMargin) / (max.x - min.x - 2.0f * kMargin) * span));
    };
    if (dragged_) {
        // The model's drag ended elsewhere, so the view lets go of it too.
        if (!model.Dragging()) {
            dragged_.reset();
        } else if (io.MouseDown[0]) {
            // Starts from the key under the model's cursor so fields other than row and value
            // carry over; with no key there, a default key is used.
            const PlacedKey *now = model.KeyAt(model.Cursor().column, model.Cursor().row);
            PlacedKey key = now != nullptr ? *now : PlacedKey{};
            key.playedRow = rowAt(mouse.x);
            key.value = range_.low + (max.y - kMargin - mouse.y) / (max.y - min.y - 2.0f * kMargin) *
                                         (range_.high - range_.low);
            model.DragTo(key);
        } else {
            model.EndDrag();
            dragged_.reset();
            editor.Tell(model.Message());
        }
        // While a drag is under way, no new click is handled.
        return;
    }
    const bool inside = mouse.x >= min.x && mouse.x < max.x && mouse.y >= min.y && mouse.y < max.y;
    // Only a fresh left click inside the plot, with no drag already open in the model, selects or
    // grabs.
    if (!inside || !ImGui::IsMouseClicked(0) || model.Dragging())
        return;
    const Handle *nearest = nullptr;
    float best = kGrabDistance;
    for (const Handle &handle : handles_) {
        const float distance = std::hypot(handle.at.x - mouse.x, handle.at.y - mouse.y);
        // The nearest handle within reach wins; on a tie, <= picks the one recorded later.
        if (distance <= best) {
            best = distance;
            nearest = &handle;
        }
    }
    if (nearest == nullptr) {
        // A click on empty space moves the cursor to the clicked row, clamped to the music's rows,
        // in the same column.
        editor.MoveCursorTo({std::clamp(rowAt(mouse.x), 0, std::max(model.RowCount() - 1, 0)), model.Cursor().column},
                            false);
        return;
    }
    editor.MoveCursorTo({nearest->row, nearest->column}, false);
    // dragged_ is set only when the model accepts the drag.
    if (model.BeginDrag(nearest->column, nearest->row))
        dragged_ = *nearest;
}

void CurveView::DrawKeyPanel(Editor &editor, ImVec2 min, ImVec2 max)
{
    EditModel &model = editor.Model();
    if (shaping_ && !ImGui::IsAnyItemActive()) {
        // The slider held went away with its key: the shaping ends there.
        model.EndDrag();
        shaping_ = false;
    }
    ImGui::SetCursorScreenPos(ImVec2(min.x + 8.0f, min.y + 6.0f));
    ImGui::BeginGroup();
    ImGui::PushItemWidth(max.x - min.x - 100.0f);
    const Cell cursor = model.Cursor();
    // The panel needs a shown column under the cursor.
    if (model.ColumnCount() == 0 || !model.IsShown(cursor.column)) {
        ImGui::TextUnformatted("no track: Ctrl+N adds one");
    } else {
        const Track &track = model.Column(cursor.column);
        ImGui::TextUnformatted(track.Name().c_str());
        ImGui::Text("row %s", model.Time().Label(model.Time().PositionOf(cursor.row)).c_str());
        // Shows the track's value at the play position, not at the cursor row.
        ImGui::Text("value now %.4g", double(track.ValueAt(editor.Position())));
        const PlacedKey *found = model.KeyAt(cursor.column, cursor.row);
        if (found == nullptr) {
            ImGui::TextUnformatted("no key on this row");
        } else {
            // A copy for the sliders to edit; each change goes to the model through DragTo.
            PlacedKey key = *found;
            ImGui::Text("key %.4g, %s", double(key.value), TypeName(key.type));
            if (key.type == KeyType::Tcb) {
                float *shape[3] = {&key.tension, &key.continuity, &key.bias};
                const char *names[3] = {"tension", "continuity", "bias"};
                for (int i = 0; i < 3; ++i) {
                    const bool changed = ImGui::SliderFloat(names[i], shape[i], -1.0f, 1.0f, "%.2f");
                    // Activating a slider starts a drag only when none is open; shaping_ records
                    // whether the model accepted it.
                    if (ImGui::IsItemActivated() && !model.Dragging())
                        shaping_ = model.BeginDrag(cursor.column, cursor.row);
                    if (changed && shaping_)
                        model.DragTo(key);
                    // Releasing the slider ends the drag and passes the model's message to the
                    // editor.
                    if (ImGui::IsItemDeactivated() && shaping_) {
                        model.EndDrag();
                        shaping_ = false;
                        editor.Tell(model.Message());
                    }
                }
            } else {
                ImGui::TextDisabled("I: the next type (TCB: shaped)");
            }
        }
    }
    ImGui::PopItemWidth();
    ImGui::EndGroup();
}
