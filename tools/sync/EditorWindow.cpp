/*
 * Builds the editor's one full-screen ImGui window each frame, stacking the top status line, the
 * grid, the curve view and the last message from top to bottom. Build works out the split from the
 * display size, lets the grid scroll and draw first, and hands the rows it shows to the curve view
 * so both cover the same range. Prompts runs last inside the window. It opens a modal popup
 * whenever the editor has a prompt pending, and sets prompting_ to say whether that popup holds
 * the keyboard this frame.
 */
#include "tools/sync/EditorWindow.h"

#include "tools/sync/Editor.h"
#include "tools/sync/LinkBridge.h"

#include <cstdio>
#include <string>

namespace {

// The grid's share of the height under the top line; the curve view has the rest.
constexpr float kGridShare = 0.62f;

// The title is also the popup's ImGui identifier, so each prompt needs its own text; None gives an
// empty title that Prompts never opens.
const char *PromptTitle(Prompt prompt)
{
    switch (prompt) {
    case Prompt::AddTrack:
        return "New track (group:name)";
    case Prompt::RenameTrack:
        return "Rename track";
    case Prompt::AddToValues:
        return "Add to the values";
    case Prompt::ScaleValues:
        return "Scale the values by";
    case Prompt::None:
        break;
    }
    return "";
}

} // namespace

void EditorWindow::Build(Editor &editor)
{
    const ImGuiIO &io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##editor", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    TopLine(editor);
    // Example with a 17-pixel line and a 720-pixel display: top 25, bottom 699, split 25 + 674 ×
    // 0.62 ≈ 442.9. The grid ends at 440.9 and the curves start at 444.9, with a 4-pixel gap
    // between them.
    const float line = ImGui::GetTextLineHeightWithSpacing();
    const float top = line + 8.0f;
    const float bottom = io.DisplaySize.y - line - 4.0f;
    const float split = top + (bottom - top) * kGridShare;
    const VisibleRows rows = grid_.Draw(editor, ImVec2(0, top), ImVec2(io.DisplaySize.x, split - 2.0f));
    curves_.Draw(editor, rows, ImVec2(0, split + 2.0f), ImVec2(io.DisplaySize.x, bottom));
    ImGui::SetCursorScreenPos(ImVec2(8.0f, bottom + 2.0f));
    ImGui::TextUnformatted(editor.Status().c_str());
    Prompts(editor);
    ImGui::End();
}

void EditorWindow::TopLine(const Editor &editor)
{
    const EditModel &model = editor.Model();
    const TimeBase &time = model.Time();
    const int32_t row = editor.PlayRow();
    // With no rows there is no position to label, so the label is a dash.
    const std::string label = model.RowCount() > 0 ? time.Label(time.PositionOf(row)) : "-";
    const LinkBridge *bridge = editor.Bridge();
    std::string demos = "link off";
    if (bridge != nullptr)
        demos = std::to_string(bridge->LinkedCount()) + " demo" + (bridge->LinkedCount() == 1 ? "" : "s") +
                " linked (port " + std::to_string(bridge->Port()) + ")";
    const std::string music = model.Music().name.empty() ? "no music" : model.Music().name;
    ImGui::SetCursorScreenPos(ImVec2(8.0f, 4.0f));
    ImGui::Text("%s%s   %s   %s  %.2f s   %s   %zu tracks, %zu keys   %s", editor.Path().c_str(),
                editor.Dirty() ? " *" : "", music.c_str(), label.c_str(), time.SecondsAt(editor.Position()),
                editor.Playing() ? "playing" : "paused", model.ColumnCount(), model.KeyCount(), demos.c_str());
}

void EditorWindow::Prompts(Editor &editor)
{
    const Prompt prompt = editor.PendingPrompt();
    const char *title = PromptTitle(prompt);
    // The popup opens only on the first frame of a prompt, and the answer buffer is filled then:
    // with the cursor column's current name for a rename, empty otherwise. Text typed in later
    // frames is therefore not overwritten.
    if (prompt != Prompt::None && !ImGui::IsPopupOpen(title)) {
        ImGui::OpenPopup(title);
        std::snprintf(answer_, sizeof answer_, "%s",
                      prompt == Prompt::RenameTrack && editor.Model().ColumnCount() > 0
                          ? editor.Model().Column(editor.Model().Cursor().column).Name().c_str()
                          : "");
    }
    // Cleared every frame and set again only while the modal is open, so Prompting reads false
    // from the frame the popup is gone.
    prompting_ = false;
    if (prompt == Prompt::None || !ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    prompting_ = true;
    // Only on the popup's first frame, so the text field takes the focus once.
    if (ImGui::IsWindowAppearing())
        ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(320.0f);
    // Enter hands the typed text to the editor together with the prompt it answers, and Escape
    // cancels through ClosePrompt. Either way the popup closes.
    if (ImGui::InputText("##answer", answer_, sizeof answer_, ImGuiInputTextFlags_EnterReturnsTrue)) {
        editor.Answer(prompt, answer_);
        ImGui::CloseCurrentPopup();
    } else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
        editor.ClosePrompt();
        ImGui::CloseCurrentPopup();
    }
    ImGui::TextDisabled("Enter: done   Escape: cancel");
    ImGui::EndPopup();
}
