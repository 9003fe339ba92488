// The dialog on screen: a Dear ImGui window of its own, with its own OpenGL
// context, made and closed inside DialogBoxParamA. Controls sit where the
// template puts them; clicks and choices go through the same user actions the
// tests use, after the frame is drawn, so a dialog procedure may change the
// controls freely while it handles them.
#include "platform/win/DialogState.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <png.h>
#include <unistd.h>

#include <optional>

namespace {

// The font is loaded only when this file is readable; otherwise ImGui keeps its built-in default
// font.
constexpr const char *kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kFontPixels = 13.0f;

// Set only around the frame hook call in PresentOnScreen and cleared straight after, so
// CaptureDialogFrame returns false at any other time.
SDL_Window *capturedWindow = nullptr; // the presenter's window while a frame hook runs

// At most one action is kept per frame: if two widgets report in the same frame, the later one in
// tab order overwrites the earlier.
struct PendingAction {
    int id;
    int itemIndex; // -1: a click
};

// Drawn with the window's draw list rather than a widget, so it moves no cursor and takes no
// clicks. The frame's top sits half a text line below the control's top so the caption straddles
// it; a background-coloured rectangle 2 pixels wider than the caption on each side erases the
// border under the caption, which starts 6 pixels in from the left edge.
void DrawGroupBox(const DialogControl &control, const ImVec2 &origin)
{
    HWND h = control.handle;
    ImDrawList *draw = ImGui::GetWindowDrawList();
    float half = ImGui::GetTextLineHeight() / 2;
    ImVec2 min(origin.x + h->x, origin.y + h->y + half);
    ImVec2 max(origin.x + h->x + h->width, origin.y + h->y + h->height);
    draw->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border));
    ImVec2 textSize = ImGui::CalcTextSize(h->text.c_str());
    ImVec2 textAt(min.x + 6, origin.y + h->y);
    draw->AddRectFilled(ImVec2(textAt.x - 2, textAt.y), ImVec2(textAt.x + textSize.x + 2, textAt.y + textSize.y),
                        ImGui::GetColorU32(ImGuiCol_WindowBg));
    draw->AddText(textAt, ImGui::GetColorU32(ImGuiCol_Text), h->text.c_str());
}

// Widgets are placed with SetCursorPos in window-local pixels, while group boxes draw in screen
// pixels from origin. PushID with the control ID keeps two controls with the same text, such as
// two equal captions, from sharing an ImGui ID.
void DrawControl(const DialogControl &control, const ImVec2 &origin, std::optional<PendingAction> &action)
{
    HWND h = control.handle;
    if (control.kind == DialogControlKind::GroupBox) {
        DrawGroupBox(control, origin);
        return;
    }
    ImGui::SetCursorPos(ImVec2(static_cast<float>(h->x), static_cast<float>(h->y)));
    ImGui::PushID(control.id);
    ImGui::BeginDisabled(!h->enabled);
    ImVec2 size(static_cast<float>(h->width), static_cast<float>(h->height));
    switch (control.kind) {
    case DialogControlKind::PushButton:
    case DialogControlKind::DefaultPushButton: {
        // The default push button gets a 2-pixel border against the 1 pixel set for every frame in
        // Open, which is all that marks it on screen.
        bool isDefault = control.kind == DialogControlKind::DefaultPushButton;
        if (isDefault)
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
        if (ImGui::Button(h->text.c_str(), size))
            action = PendingAction{control.id, -1};
        if (isDefault)
            ImGui::PopStyleVar();
        break;
    }
    case DialogControlKind::AutoRadioButton:
        // The widget only reports the click; the model's check changes when the action is applied
        // through Click, and the next frame shows it.
        if (ImGui::RadioButton(h->text.c_str(), control.check == BST_CHECKED))
            action = PendingAction{control.id, -1};
        break;
    case DialogControlKind::AutoCheckBox: {
        // Checkbox toggles only this local copy; the model is toggled later by Click, so the drawn
        // state and the model agree from the next frame.
        bool checked = control.check == BST_CHECKED;
        if (ImGui::Checkbox(h->text.c_str(), &checked))
            action = PendingAction{control.id, -1};
        break;
    }
    case DialogControlKind::LeftText:
        ImGui::TextUnformatted(h->text.c_str());
        break;
    case DialogControlKind::CenteredText: {
        float textWidth = ImGui::CalcTextSize(h->text.c_str()).x;
        // The text is offset by half the space left over: a 100-pixel control with 40 pixels of
        // text starts it 30 pixels in; wider text gives a negative offset and starts left of the
        // control.
        ImGui::SetCursorPosX(h->x + (h->width - textWidth) / 2);
        ImGui::TextUnformatted(h->text.c_str());
        break;
    }
    case DialogControlKind::DropDownList: {
        ImGui::SetNextItemWidth(size.x);
        // With selection -1 the closed list shows an empty preview.
        const char *preview = control.selection >= 0 ? control.items[control.selection].first.c_str() : "";
        if (ImGui::BeginCombo("##list", preview)) {
            for (size_t i = 0; i < control.items.size(); ++i) {
                // A per-index ID keeps two items with the same text apart as Selectables.
                ImGui::PushID(static_cast<int>(i));
                if (ImGui::Selectable(control.items[i].first.c_str(), static_cast<int>(i) == control.selection))
                    action = PendingAction{control.id, static_cast<int>(i)};
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        break;
    }
    // Group boxes return before the switch; the case only makes the switch cover every kind.
    case DialogControlKind::GroupBox:
        break;
    }
    ImGui::EndDisabled();
    ImGui::PopID();
}

// One undecorated window fills the whole SDL window from (0, 0), with zero padding set in Open, so
// template pixel positions map straight onto the window.
std::optional<PendingAction> DrawDialog(const DialogState &state)
{
    std::optional<PendingAction> action;
    ImGuiIO &io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImVec2 origin = ImGui::GetWindowPos();
    for (const DialogControl &control : state.controls)
        DrawControl(control, origin, action);
    ImGui::End();
    return action;
}

// A negative item index means a click. The result is ignored: a control the procedure has disabled
// or removed in the meantime simply does nothing.
void ApplyAction(DialogSession &session, const PendingAction &action)
{
    if (action.itemIndex < 0)
        session.Click(action.id);
    else
        session.SelectItem(action.id, action.itemIndex);
}

// Every event reaches the ImGui backend first so widgets see the mouse and keys; Escape and Enter
// act on the dialog only while no popup, such as an open drop-down list, is showing.
void HandleEvent(const SDL_Event &event, SDL_Window *window, DialogSession &session)
{
    ImGui_ImplSDL2_ProcessEvent(&event);
    Uint32 ownId = SDL_GetWindowID(window);
    if (event.type == SDL_WINDOWEVENT && event.window.windowID == ownId &&
        event.window.event == SDL_WINDOWEVENT_CLOSE)
        session.PressEscape(); // the close box stands for Escape, as in a dialog without a system menu
    if (event.type == SDL_KEYDOWN && event.key.windowID == ownId && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) {
        if (event.key.keysym.sym == SDLK_ESCAPE)
            session.PressEscape();
        else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
            session.PressEnter();
    }
}

// Owns the window, GL context and ImGui context; the destructor releases only what Open managed to
// make, in reverse order, so a failed Open leaves nothing behind.
struct PresenterWindow {
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;
    ImGuiContext *imgui = nullptr;

    bool Open(HWND dialog)
    {
        // A 3.3 core context, matching the "#version 330 core" shader version given to the OpenGL3
        // backend below.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Uint32 flags = SDL_WINDOW_OPENGL | (dialog->topmost ? SDL_WINDOW_ALWAYS_ON_TOP : 0);
        window = SDL_CreateWindow(dialog->text.c_str(), dialog->x, dialog->y, dialog->width, dialog->height, flags);
        context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
        if (context == nullptr)
            return false;
        SDL_GL_MakeCurrent(window, context);
        SDL_GL_SetSwapInterval(1);
        imgui = ImGui::CreateContext();
        ImGuiIO &io = ImGui::GetIO();
        // No imgui.ini is read or written.
        io.IniFilename = nullptr;
        if (access(kFontPath, R_OK) == 0)
            io.Fonts->AddFontFromFileTTF(kFontPath, kFontPixels);
        ImGui::StyleColorsLight();
        ImGui::GetStyle().FrameBorderSize = 1.0f;
        // Zero padding and border keep control coordinates relative to the window's top-left
        // corner.
        ImGui::GetStyle().WindowPadding = ImVec2(0, 0);
        ImGui::GetStyle().WindowBorderSize = 0.0f;
        ImGui_ImplSDL2_InitForOpenGL(window, context);
        ImGui_ImplOpenGL3_Init("#version 330 core");
        // Published on the dialog's handle so other code can find this window; PresentOnScreen
        // clears it on every way out.
        dialog->sdl = window;
        return true;
    }

    ~PresenterWindow()
    {
        if (imgui != nullptr) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext(imgui);
        }
        if (context != nullptr)
            SDL_GL_DeleteContext(context);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_GL_ResetAttributes(); // leave no settings behind for the engine's own context
    }
};

} // namespace

bool PresentOnScreen(DialogSession &session, DialogState &state,
                     const std::function<void(DialogSession &, int)> &frameHook)
{
    PresenterWindow presenter;
    if (!presenter.Open(state.handle)) {
        state.handle->sdl = nullptr;
        return false;
    }
    for (int frame = 0; !state.ended; ++frame) {
        // Without a hook the loop sleeps up to 50 ms waiting for input, so an idle dialog redraws
        // about 20 times a second instead of spinning; a hook gets frames back to back.
        if (!frameHook)
            SDL_WaitEventTimeout(nullptr, 50);
        SDL_Event event;
        while (SDL_PollEvent(&event))
            HandleEvent(event, presenter.window, session);
        // An event may already have ended the dialog (Escape, Enter, the close box), so no further
        // frame is drawn.
        if (state.ended)
            break;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        std::optional<PendingAction> action = DrawDialog(state);
        ImGui::Render();
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(presenter.window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.94f, 0.94f, 0.94f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // The hook runs after rendering but before the swap, while the back buffer still holds
        // this frame, which CaptureDialogFrame reads from GL_BACK.
        if (frameHook) {
            capturedWindow = presenter.window;
            frameHook(session, frame);
            capturedWindow = nullptr;
        }
        SDL_GL_SwapWindow(presenter.window);
        // Applied after the frame is finished; if the action ends the dialog, the loop condition
        // stops the next frame.
        if (action)
            ApplyAction(session, *action);
    }
    state.handle->sdl = nullptr;
    return true;
}

bool CaptureDialogFrame(const char *pngPath)
{
    if (capturedWindow == nullptr || pngPath == nullptr)
        return false;
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(capturedWindow, &width, &height);
    // Four bytes per pixel of the drawable, which can differ from the window size on high-density
    // displays: 400 by 300 gives 480000 bytes. Pack alignment 1 keeps rows exactly width * 4
    // bytes, matching the stride given to libpng.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // OpenGL rows run bottom-up; a negative stride tells libpng so.
    return png_image_write_to_file(&image, pngPath, 0, pixels.data(), -width * 4, nullptr) != 0;
}
