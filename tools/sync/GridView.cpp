/*
 * Draws the editor's tracker grid into a given rectangle and turns mouse input over it into cursor
 * moves, selections and group folding. Draw first sizes a Metrics from the current font and the
 * music's channel count. Scroll then keeps the focus row and the cursor's column in view, and
 * LayOut turns columns into on-screen slots. The draw passes run rows, then cells, then header, so
 * the header's opaque band covers anything drawn above the first row. HandleMouse runs last with
 * the same metrics and slots; firstRow_, firstColumn_ and selecting_ carry over from frame to
 * frame.
 */
#include "tools/sync/GridView.h"

#include "tools/sync/Editor.h"
#include "tools/sync/LinkBridge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const ImU32 kBackground = IM_COL32(24, 26, 30, 255);
const ImU32 kBeatBand = IM_COL32(34, 37, 43, 255);
const ImU32 kBarBand = IM_COL32(44, 48, 56, 255);
const ImU32 kPatternLine = IM_COL32(120, 130, 150, 255);
const ImU32 kPlayBand = IM_COL32(40, 90, 60, 255);
const ImU32 kLabel = IM_COL32(150, 156, 170, 255);
const ImU32 kText = IM_COL32(230, 232, 236, 255);
const ImU32 kDim = IM_COL32(90, 94, 104, 255);
// Used for the names of tracks the bridge reports as not asked.
const ImU32 kNotAsked = IM_COL32(220, 150, 60, 255);
const ImU32 kCursor = IM_COL32(250, 210, 90, 255);
const ImU32 kSelection = IM_COL32(80, 120, 200, 90);
const ImU32 kGroupBand = IM_COL32(52, 58, 72, 255);
const ImU32 kNote = IM_COL32(110, 200, 230, 255);
const ImU32 kBookmark = IM_COL32(230, 90, 90, 255);
const ImU32 kLoop = IM_COL32(90, 200, 120, 255);

// The colour of a key type's mark and of the segments it starts.
ImU32 TypeColour(KeyType type)
{
    switch (type) {
    case KeyType::Step:
        return IM_COL32(160, 160, 170, 255);
    case KeyType::Linear:
        return IM_COL32(110, 180, 250, 255);
    case KeyType::Smooth:
        return IM_COL32(120, 220, 140, 255);
    case KeyType::Ramp:
        return IM_COL32(240, 170, 90, 255);
    case KeyType::Tcb:
        break;
    }
    return IM_COL32(220, 120, 240, 255);
}

// One letter per key type, picked by the type's enumeration value.
const char kTypeLetters[] = "slmrt";

// What a value looks like in a cell: up to three decimals, no trailing zeros.
void FormatCell(float value, char *text, size_t capacity)
{
    // Traces: 1.5 prints "1.500" and is cut to "1.5". 2 prints "2.000", loses its zeros to "2."
    // and then the point, giving "2". The zero loop stops at the point, so "10.000" keeps its
    // integer zero as "10".
    std::snprintf(text, capacity, "%.3f", double(value));
    char *end = text + std::strlen(text);
    while (end > text && end[-1] == '0')
        *--end = '\0';
    if (end > text && end[-1] == '.')
        end[-1] = '\0';
    // A small negative value such as −0.0004 prints "-0.000", which the steps above reduce to
    // "-0"; it is shown as "0".
    if (std::strcmp(text, "-0") == 0)
        std::strcpy(text, "0");
}

// A column on screen: a track, or a folded group standing for the columns
// from column to last.
struct Slot {
    // column and last are equal for a track; for a folded slot they bound a run of one group's
    // columns.
    size_t column;
    size_t last;
    float x;
    float width;
    bool folded;
};

} // namespace

// Sizes derived from the font each frame, plus the slots laid out for this frame.
struct GridView::Metrics {
    float rowHeight;
    float headerHeight;
    float labelWidth;
    float musicWidth;
    float columnWidth;
    float foldedWidth;
    std::vector<Slot> slots;
};

namespace {

// Places columns rightward from x while x is left of right, so the last slot may run past the
// edge. A shown column takes columnWidth. A column that is not shown starts a folded slot of
// foldedWidth that takes in every following column of the same group.
std::vector<Slot> LayOut(const EditModel &model, size_t first, float x, float right, float columnWidth,
                         float foldedWidth)
{
    std::vector<Slot> slots;
    for (size_t column = first; column < model.ColumnCount() && x < right;) {
        if (model.IsShown(column)) {
            slots.push_back({column, column, x, columnWidth, false});
            x += columnWidth;
            ++column;
            continue;
        }
        size_t last = column;
        // The run ends at the first column of another group.
        while (last + 1 < model.ColumnCount() && model.GroupOf(last + 1) == model.GroupOf(column))
            ++last;
        slots.push_back({column, last, x, foldedWidth, true});
        x += foldedWidth;
        column = last + 1;
    }
    return slots;
}

} // namespace

VisibleRows GridView::Draw(Editor &editor, ImVec2 min, ImVec2 max)
{
    const float line = ImGui::GetTextLineHeight();
    // Row height is a text line plus 3, and the header takes two lines. The label and cell widths
    // are measured on sample texts. The music column gets 3 pixels per channel, capped at
    // kMostShownChannels channels, and 36 at least: 8 channels would give 30, raised to 36.
    Metrics metrics{line + 3.0f,
                    2.0f * line + 8.0f,
                    ImGui::CalcTextSize("0000:000~2").x + 12.0f,
                    std::max(36.0f, float(std::min(editor.Music().channels, kMostShownChannels)) * 3.0f + 6.0f),
                    ImGui::CalcTextSize("-00000.000 t").x + 10.0f,
                    line + 6.0f,
                    {}};
    // At least one row, even in a rectangle too short for one. Example: 400 pixels high with a
    // 13-pixel line gives a 34-pixel header and 16-pixel rows, (400 − 34) / 16 ≈ 22.9, so 22 rows.
    const int32_t visibleRows = std::max(1, int32_t((max.y - min.y - metrics.headerHeight) / metrics.rowHeight));
    // Scrolling comes before LayOut so the slots start from the updated first column.
    Scroll(editor, visibleRows, max.x - min.x, metrics);
    metrics.slots = LayOut(editor.Model(), firstColumn_, min.x + metrics.labelWidth + metrics.musicWidth, max.x,
                           metrics.columnWidth, metrics.foldedWidth);

    ImDrawList &draw = *ImGui::GetWindowDrawList();
    // The clip keeps bands and text inside the grid's rectangle.
    draw.PushClipRect(min, max, true);
    draw.AddRectFilled(min, max, kBackground);
    DrawRows(editor, draw, min, metrics, max.x, visibleRows);
    DrawCells(editor, draw, min, metrics, visibleRows);
    DrawHeader(editor, draw, min, metrics, max.x);
    draw.PopClipRect();
    HandleMouse(editor, min, metrics, max.x, visibleRows);
    return {firstRow_, visibleRows};
}

void GridView::Scroll(const Editor &editor, int32_t visibleRows, float width, const Metrics &metrics)
{
    const EditModel &model = editor.Model();
    // While playing the view follows the play row, otherwise the cursor row.
    const int32_t focus = editor.Playing() ? editor.PlayRow() : model.Cursor().row;
    if (editor.Playing()) {
        firstRow_ = focus - visibleRows / 2; // the play position stays in the middle
    } else {
        // While stopped, the cursor is kept at least margin rows from either edge. Example with 22
        // rows: margin is 3. With firstRow_ at 0 and the cursor on row 30, 30 > 0 + 22 − 1 − 3 =
        // 18, so firstRow_ becomes 30 − 22 + 1 + 3 = 12 and the cursor sits fourth from the
        // bottom.
        const int32_t margin = std::min(3, visibleRows / 4);
        if (focus < firstRow_ + margin)
            firstRow_ = focus - margin;
        if (focus > firstRow_ + visibleRows - 1 - margin)
            firstRow_ = focus - visibleRows + 1 + margin;
    }
    // The clamp keeps the last page full, so near the end the play row leaves the middle; with
    // fewer rows than fit, the first row is 0.
    firstRow_ = std::clamp(firstRow_, 0, std::max(0, model.RowCount() - visibleRows));

    // The cursor's column on screen: the first column moves right until the
    // cursor's column fits whole.
    const size_t cursor = model.Cursor().column;
    const float available = width - metrics.labelWidth - metrics.musicWidth;
    // Jumps left at once when the cursor is left of the first column.
    firstColumn_ = std::min(firstColumn_, cursor);
    for (;;) {
        const std::vector<Slot> slots = LayOut(model, firstColumn_, 0.0f, available, metrics.columnWidth,
                                               metrics.foldedWidth);
        const bool shown = std::any_of(slots.begin(), slots.end(), [&](const Slot &slot) {
            return slot.column <= cursor && cursor <= slot.last && slot.x + slot.width <= available;
        });
        // Stops when the cursor's slot fits whole, when nothing is laid out, or once the cursor's
        // column comes first. Otherwise it skips the whole first slot, so a folded group goes in
        // one step.
        if (shown || slots.empty() || firstColumn_ >= cursor)
            break;
        firstColumn_ = slots.front().last + 1;
    }
}

void GridView::DrawRows(const Editor &editor, ImDrawList &draw, ImVec2 min, const Metrics &metrics, float right,
                        int32_t visibleRows)
{
    const EditModel &model = editor.Model();
    const TimeBase &time = model.Time();
    const float top = min.y + metrics.headerHeight;
    const float musicX = min.x + metrics.labelWidth;
    const MusicData &music = editor.Music();
    // Rows past the model's end are left blank.
    for (int32_t i = 0; i < visibleRows && firstRow_ + i < model.RowCount(); ++i) {
        const int32_t row = firstRow_ + i;
        const float y = top + float(i) * metrics.rowHeight;
        const ImVec2 rowMin(min.x, y), rowMax(right, y + metrics.rowHeight);
        // One band per row: the play row wins over a bar, and a bar over a beat.
        if (row == editor.PlayRow())
            draw.AddRectFilled(rowMin, rowMax, kPlayBand);
        else if (editor.IsBar(row))
            draw.AddRectFilled(rowMin, rowMax, kBarBand);
        else if (editor.IsBeat(row))
            draw.AddRectFilled(rowMin, rowMax, kBeatBand);
        if (editor.IsPatternStart(row))
            draw.AddLine(rowMin, ImVec2(right, y), kPatternLine);
        const std::string label = time.Label(time.PositionOf(row));
        draw.AddText(ImVec2(min.x + 8.0f, y + 1.0f), editor.IsBeat(row) ? kText : kLabel, label.c_str());
        // Bookmarked rows get a mark at the left edge, and rows inside the loop get a strip at the
        // label column's right edge.
        if (model.Bookmarks().count(row) != 0)
            draw.AddRectFilled(ImVec2(min.x + 1.0f, y + 2.0f), ImVec2(min.x + 5.0f, y + metrics.rowHeight - 2.0f),
                               kBookmark);
        if (editor.Loop() && row >= editor.Loop()->first && row <= editor.Loop()->last)
            draw.AddRectFilled(ImVec2(min.x + metrics.labelWidth - 4.0f, y),
                               ImVec2(min.x + metrics.labelWidth - 1.0f, y + metrics.rowHeight), kLoop);
        // The music beside the labels.
        if (size_t(row) < music.notes.size()) {
            // A row's notes value is a bit mask with bit n set when channel n plays, and each set
            // bit fills that channel's share of the column.
            const float width = (metrics.musicWidth - 6.0f) / float(std::max(music.channels, 1));
            for (int channel = 0; channel < music.channels; ++channel)
                if ((music.notes[size_t(row)] >> channel & 1u) != 0)
                    draw.AddRectFilled(ImVec2(musicX + 3.0f + float(channel) * width, y + 2.0f),
                                       ImVec2(musicX + 3.0f + float(channel + 1) * width - 1.0f,
                                              y + metrics.rowHeight - 2.0f),
                                       kNote);
        } else if (size_t(row) < music.peaks.size()) {
            // A peak of 1 spans the column less a 3-pixel margin on each side, centred in it.
            const float half = (metrics.musicWidth - 6.0f) / 2.0f * music.peaks[size_t(row)];
            const float centre = musicX + metrics.musicWidth / 2.0f;
            draw.AddRectFilled(ImVec2(centre - half, y + 1.0f), ImVec2(centre + half + 1.0f, y + metrics.rowHeight - 1.0f),
                               kNote);
        }
    }
    // The divider runs the full visible height, even past the last row.
    draw.AddLine(ImVec2(musicX, min.y), ImVec2(musicX, top + float(visibleRows) * metrics.rowHeight), kDim);
}

void GridView::DrawCells(const Editor &editor, ImDrawList &draw, ImVec2 min, const Metrics &metrics,
                         int32_t visibleRows)
{
    const EditModel &model = editor.Model();
    const float top = min.y + metrics.headerHeight;
    // lastRow is the last row both shown and in the model; with no rows it is −1 and the row loop
    // does nothing.
    const int32_t lastRow = std::min(firstRow_ + visibleRows, model.RowCount()) - 1;
    const std::optional<Block> selection = model.Selection();
    char text[48];
    for (const Slot &slot : metrics.slots) {
        // Every slot, folded ones included, gets a left divider; folded slots show nothing else.
        draw.AddLine(ImVec2(slot.x, min.y), ImVec2(slot.x, top + float(visibleRows) * metrics.rowHeight), kDim);
        if (slot.folded)
            continue;
        const std::vector<PlacedKey> &keys = model.Column(slot.column).Placed();
        // The key at or before the first row shown: the segment running into the view.
        auto key = std::upper_bound(keys.begin(), keys.end(), firstRow_,
                                    [](int32_t row, const PlacedKey &placed) { return row < placed.playedRow; });
        // key is the first key placed after firstRow_, and segment is the last one at or before
        // it. The binary search needs Placed sorted by playedRow.
        const PlacedKey *segment = key != keys.begin() ? &*std::prev(key) : nullptr;
        for (int32_t row = firstRow_; row <= lastRow; ++row) {
            const float y = top + float(row - firstRow_) * metrics.rowHeight;
            // Rows come in order, so one forward pass over the keys serves the whole column.
            if (key != keys.end() && key->playedRow == row) {
                segment = &*key++;
                FormatCell(segment->value, text, sizeof text);
                draw.AddText(ImVec2(slot.x + 6.0f, y + 1.0f), kText, text);
                const char letter[2] = {kTypeLetters[int(segment->type)], 0};
                draw.AddText(ImVec2(slot.x + slot.width - 12.0f, y + 1.0f), TypeColour(segment->type), letter);
            } else if (segment != nullptr && key != keys.end() && segment->type != KeyType::Step) {
                draw.AddLine(ImVec2(slot.x + 3.0f, y), ImVec2(slot.x + 3.0f, y + metrics.rowHeight),
                             TypeColour(segment->type), 2.0f);
            } else {
                draw.AddText(ImVec2(slot.x + 6.0f, y + 1.0f), kDim, "---");
            }
            // The tint is drawn over the cell's content, and the selection block includes all four
            // of its edges.
            if (selection && row >= selection->firstRow && row <= selection->lastRow &&
                slot.column >= selection->firstColumn && slot.column <= selection->lastColumn)
                draw.AddRectFilled(ImVec2(slot.x, y), ImVec2(slot.x + slot.width, y + metrics.rowHeight), kSelection);
        }
    }
    // The cursor, and a number being typed in its cell.
    const Cell cursor = model.Cursor();
    for (const Slot &slot : metrics.slots) {
        // Only an unfolded slot of the cursor's column qualifies, and only while the cursor row is
        // on screen.
        if (slot.folded || slot.column != cursor.column || cursor.row < firstRow_ || cursor.row > lastRow)
            continue;
        const float y = top + float(cursor.row - firstRow_) * metrics.rowHeight;
        // A number being typed covers the cell's value and is shown with an underscore after it.
        if (!editor.Entry().empty()) {
            draw.AddRectFilled(ImVec2(slot.x, y), ImVec2(slot.x + slot.width, y + metrics.rowHeight), kBackground);
            draw.AddText(ImVec2(slot.x + 6.0f, y + 1.0f), kCursor, (editor.Entry() + "_").c_str());
        }
        draw.AddRect(ImVec2(slot.x, y), ImVec2(slot.x + slot.width, y + metrics.rowHeight), kCursor, 0.0f, 0, 2.0f);
    }
}

void GridView::DrawHeader(Editor &editor, ImDrawList &draw, ImVec2 min, const Metrics &metrics, float right)
{
    const EditModel &model = editor.Model();
    const float line = ImGui::GetTextLineHeight();
    // Opaque, so the cell dividers and anything drawn under the header are covered.
    draw.AddRectFilled(min, ImVec2(right, min.y + metrics.headerHeight), kBackground);
    draw.AddText(ImVec2(min.x + 8.0f, min.y + line + 5.0f), kLabel, "row");
    draw.AddText(ImVec2(min.x + metrics.labelWidth + 3.0f, min.y + line + 5.0f), kLabel,
                 model.Time().Kind() == MusicKind::Module ? "notes" : "wave");
    const LinkBridge *bridge = editor.Bridge();
    for (size_t i = 0; i < metrics.slots.size(); ++i) {
        const Slot &slot = metrics.slots[i];
        const std::string_view group = model.GroupOf(slot.column);
        // A group's caption is written only at the first slot of each run of that group. Its clip
        // reaches the grid's right edge, so a long name may run over the following slots.
        const bool groupStarts = i == 0 || model.GroupOf(metrics.slots[i - 1].column) != group;
        if (!group.empty()) {
            draw.AddRectFilled(ImVec2(slot.x, min.y + 2.0f), ImVec2(slot.x + slot.width, min.y + line + 4.0f),
                               kGroupBand);
            if (groupStarts) {
                // "+" marks a folded group and "-" an open one.
                const std::string caption = (slot.folded ? "+" : "-") + std::string(group);
                draw.PushClipRect(ImVec2(slot.x, min.y), ImVec2(right, min.y + line + 4.0f), true);
                draw.AddText(ImVec2(slot.x + 3.0f, min.y + 3.0f), kText, caption.c_str());
                draw.PopClipRect();
            }
        }
        if (slot.folded)
            continue;
        const std::string &name = model.Column(slot.column).Name();
        // With no bridge every track counts as asked; otherwise a track the bridge has not been
        // asked for gets "? " in front and the warning colour.
        const bool asked = bridge == nullptr || bridge->Asked(name);
        // The group and the character after it are cut from the name, so "cam:x" in group "cam"
        // shows as "x".
        const std::string shown = (asked ? "" : "? ") + name.substr(group.empty() ? 0 : group.size() + 1);
        draw.PushClipRect(ImVec2(slot.x, min.y), ImVec2(slot.x + slot.width - 2.0f, min.y + metrics.headerHeight), true);
        draw.AddText(ImVec2(slot.x + 4.0f, min.y + line + 5.0f), asked ? kText : kNotAsked, shown.c_str());
        draw.PopClipRect();
    }
    draw.AddLine(ImVec2(min.x, min.y + metrics.headerHeight - 1.0f), ImVec2(right, min.y + metrics.headerHeight - 1.0f),
                 kDim);
}

void GridView::HandleMouse(Editor &editor, ImVec2 min, const Metrics &metrics, float right, int32_t visibleRows)
{
    const ImGuiIO &io = ImGui::GetIO();
    const ImVec2 mouse = io.MousePos;
    const float top = min.y + metrics.headerHeight;
    const float bottom = top + float(visibleRows) * metrics.rowHeight;
    const bool inside = mouse.x >= min.x && mouse.x < right && mouse.y >= min.y && mouse.y < bottom;
    // Releasing the button ends a drag selection, even outside the grid.
    if (!io.MouseDown[0])
        selecting_ = false;
    EditModel &model = editor.Model();
    if (inside && io.MouseWheel != 0.0f) // four rows a notch, as the cursor
        editor.MoveCursorTo({model.Cursor().row - int32_t(io.MouseWheel * 4.0f), model.Cursor().column}, false);
    // While a drag is on, the mouse keeps extending the selection outside the grid.
    if (!inside && !selecting_)
        return;
    const auto slot = std::find_if(metrics.slots.begin(), metrics.slots.end(), [&](const Slot &candidate) {
        return mouse.x >= candidate.x && mouse.x < candidate.x + candidate.width;
    });
    // row may fall above firstRow_ over the header, or past the rows below.
    const int32_t row = firstRow_ + int32_t(std::floor((mouse.y - top) / metrics.rowHeight));
    if (ImGui::IsMouseClicked(0) && inside && slot != metrics.slots.end()) {
        // A click on the group band at the top, or anywhere on a folded slot, toggles the folding
        // of that slot's group and does nothing else.
        if (mouse.y < min.y + ImGui::GetTextLineHeight() + 4.0f || slot->folded) {
            const std::string group(model.GroupOf(slot->column));
            model.SetFolded(group, !model.IsFolded(group)); // a group's header folds and unfolds it
            return;
        }
        // A click in the header's lower line goes to the first shown row.
        editor.MoveCursorTo({std::max(row, firstRow_), slot->column}, io.KeyShift);
        // Only a click among the rows starts a drag selection.
        selecting_ = mouse.y >= top;
        return;
    }
    // The drag moves the cursor only over an unfolded slot below the header, and only when the
    // cell under the mouse changes.
    if (selecting_ && io.MouseDown[0] && slot != metrics.slots.end() && !slot->folded && mouse.y >= top &&
        Cell{row, slot->column} != model.Cursor())
        editor.MoveCursorTo({row, slot->column}, true);
}
