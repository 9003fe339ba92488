/*
 * Emulates modal Win32 dialogs in memory. Templates are registered per instance and resource id.
 * DialogBoxParamA builds window records from a template, sends WM_INITDIALOG, then has the dialog
 * presented until EndDialog sets the ended flag. Presentation goes to a test hook, to a headless
 * press of Enter, or to the on-screen presenter, in that order. Messages to controls are routed by
 * DialogSendMessage to combo or button handlers, while DialogSession acts as the user (clicks,
 * selections, reads) through the same handlers. Changes reach the dialog procedure as WM_COMMAND
 * only until the dialog has ended.
 */
#include "platform/win/DialogState.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace {

// An owned copy of a control template, so a registered dialog no longer depends on the caller's
// strings; startsGroup opens a new radio group when the dialog is built.
struct StoredControl {
    int id;
    DialogControlKind kind;
    std::string text;
    short x, y, width, height;
    bool startsGroup;
};

// Geometry here is in dialog units; Build converts it to pixels.
struct StoredTemplate {
    std::string caption;
    short x, y, width, height;
    std::vector<StoredControl> controls;
};

// Keyed by instance and numeric resource id; a function-local static so registration works from
// any static initialiser.
std::map<std::pair<HINSTANCE, int>, StoredTemplate> &Templates()
{
    static std::map<std::pair<HINSTANCE, int>, StoredTemplate> templates;
    return templates;
}

// When set, this replaces all other presentation in Present.
std::function<void(DialogSession &)> &PresenterHook()
{
    static std::function<void(DialogSession &)> hook;
    return hook;
}

// Passed through untouched to PresentOnScreen.
std::function<void(DialogSession &, int)> &FrameHook()
{
    static std::function<void(DialogSession &, int)> hook;
    return hook;
}

// Accepts a dialog handle or a control handle; yields null for other kinds, or once Retire has
// cleared the record's dialog pointer.
DialogState *StateOf(HWND window)
{
    HWND live = LiveWindow(window);
    return live != nullptr && (live->kind == WindowKind::Dialog || live->kind == WindowKind::Control)
               ? live->dialog
               : nullptr;
}

// A dialog handle yields null here even though StateOf accepts it.
DialogControl *ControlOf(HWND window)
{
    DialogState *state = StateOf(window);
    return state != nullptr && window->kind == WindowKind::Control ? FindControl(*state, window->controlId)
                                                                    : nullptr;
}

// Group boxes, texts and lists are left out, so BM_ messages and Click ignore them.
bool IsButton(DialogControlKind kind)
{
    return kind == DialogControlKind::PushButton || kind == DialogControlKind::DefaultPushButton ||
           kind == DialogControlKind::AutoRadioButton || kind == DialogControlKind::AutoCheckBox;
}

// Nothing reaches the procedure after EndDialog, so a click during shutdown cannot start new work;
// lParam carries the control's own handle.
void Notify(DialogState &state, const DialogControl &control, WORD code)
{
    if (!state.ended)
        state.procedure(state.handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.id), code),
                        reinterpret_cast<LPARAM>(control.handle));
}

// A click on a button, by the user or BM_CLICK.
void ClickButton(DialogState &state, DialogControl &control)
{
    // Any state other than checked becomes checked, so a checkbox never stays indeterminate after
    // a click.
    if (control.kind == DialogControlKind::AutoCheckBox) {
        control.check = control.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    } else if (control.kind == DialogControlKind::AutoRadioButton) {
        // The loop also clears the clicked button, which is then checked; buttons before the first
        // group start share group 0.
        for (DialogControl &other : state.controls)
            if (other.kind == DialogControlKind::AutoRadioButton && other.group == control.group)
                other.check = BST_UNCHECKED;
        control.check = BST_CHECKED;
    }
    // Push buttons change no state here; the procedure decides what a click means, for example by
    // calling EndDialog.
    Notify(state, control, BN_CLICKED);
}

LRESULT ComboMessage(DialogControl &control, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto &items = control.items;
    // A negative index converts to a huge unsigned value and counts as invalid.
    bool validIndex = wParam < items.size();
    switch (message) {
    case CB_ADDSTRING:
        // A null string is stored as empty text, with item data 0.
        items.emplace_back(lParam != 0 ? reinterpret_cast<const char *>(lParam) : "", 0);
        // Items are appended unsorted, so the returned index is always the last one.
        return static_cast<LRESULT>(items.size() - 1);
    case CB_GETCOUNT:
        return static_cast<LRESULT>(items.size());
    case CB_RESETCONTENT:
        items.clear();
        control.selection = -1;
        return CB_OKAY;
    case CB_SETCURSEL:
        // An out-of-range index clears the selection; for example, -1 leaves nothing selected and
        // returns CB_ERR.
        control.selection = validIndex ? static_cast<int>(wParam) : -1;
        return validIndex ? static_cast<LRESULT>(wParam) : CB_ERR;
    case CB_GETCURSEL:
        return control.selection;
    case CB_SETITEMDATA:
        if (!validIndex)
            return CB_ERR;
        items[wParam].second = lParam;
        return CB_OKAY;
    case CB_GETITEMDATA:
        return validIndex ? items[wParam].second : CB_ERR;
    case CB_GETLBTEXTLEN:
        return validIndex ? static_cast<LRESULT>(items[wParam].first.size()) : CB_ERR;
    case CB_GETLBTEXT:
        if (!validIndex || lParam == 0)
            return CB_ERR;
        // This copies the terminator too, so the caller's buffer needs CB_GETLBTEXTLEN plus one
        // bytes.
        std::memcpy(reinterpret_cast<char *>(lParam), items[wParam].first.c_str(), items[wParam].first.size() + 1);
        return static_cast<LRESULT>(items[wParam].first.size());
    default:
        return 0;
    }
}

LRESULT ButtonMessage(DialogState &state, DialogControl &control, UINT message, WPARAM wParam)
{
    switch (message) {
    case BM_GETCHECK:
        return control.check;
    case BM_SETCHECK:
        // Any value other than BST_CHECKED unchecks.
        control.check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
        return 0;
    // Unlike a direct check change, this notifies the procedure, and only if the button is
    // enabled.
    case BM_CLICK:
        if (control.handle->enabled)
            ClickButton(state, control);
        return 0;
    default:
        return 0;
    }
}

// Builds the dialog's records from its template. Placement is in pixels.
void Build(DialogState &state, const StoredTemplate &stored)
{
    state.handle = NewWindowRecord(WindowKind::Dialog);
    state.handle->dialog = &state;
    state.handle->text = stored.caption;
    // The window gains a margin on each side, and controls are shifted by one margin; with a scale
    // of 2 and a margin of 8, a control at x 10 sits at pixel 28.
    state.handle->x = stored.x * kPixelsPerDialogUnit;
    state.handle->y = stored.y * kPixelsPerDialogUnit;
    state.handle->width = stored.width * kPixelsPerDialogUnit + 2 * kDialogMarginPixels;
    state.handle->height = stored.height * kPixelsPerDialogUnit + 2 * kDialogMarginPixels;
    // The counter rises before the control is stored, so the first control that starts a group
    // gets group 1.
    int group = 0;
    for (const StoredControl &source : stored.controls) {
        HWND handle = NewWindowRecord(WindowKind::Control);
        handle->dialog = &state;
        handle->controlId = source.id;
        handle->text = source.text;
        handle->x = kDialogMarginPixels + source.x * kPixelsPerDialogUnit;
        handle->y = kDialogMarginPixels + source.y * kPixelsPerDialogUnit;
        handle->width = source.width * kPixelsPerDialogUnit;
        handle->height = source.height * kPixelsPerDialogUnit;
        handle->visible = true;
        if (source.startsGroup)
            ++group;
        // Controls start unchecked, with no items and selection -1, which means none.
        state.controls.push_back({source.id, source.kind, group, handle, BST_UNCHECKED, {}, -1});
    }
}

// Records are detached rather than freed, so a stale handle later finds no state instead of the
// vanished stack object.
void Retire(DialogState &state)
{
    state.handle->destroyed = true;
    state.handle->dialog = nullptr;
    for (DialogControl &control : state.controls) {
        control.handle->destroyed = true;
        control.handle->dialog = nullptr;
    }
}

// The session wraps the state by reference, so the session must not outlive this call.
void Present(DialogState &state)
{
    DialogSession session(state);
    if (PresenterHook()) {
        PresenterHook()(session);
    } else if (PlatformIsHeadless()) {
        // Without a default button nothing happens, the dialog never ends, and DialogBoxParamA
        // returns -1.
        session.PressEnter(); // accept what the dialog preselected
    } else {
        PresentOnScreen(session, state, FrameHook());
    }
}

} // namespace

// This is a linear search, and the first control with a duplicate id wins.
DialogControl *FindControl(DialogState &state, int id)
{
    for (DialogControl &control : state.controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

void RegisterDialogTemplate(HINSTANCE instance, int resourceId, const DialogTemplate &dialogTemplate)
{
    // A null caption or null control text becomes empty.
    StoredTemplate stored{dialogTemplate.caption != nullptr ? dialogTemplate.caption : "",
                          dialogTemplate.x, dialogTemplate.y, dialogTemplate.width, dialogTemplate.height, {}};
    for (size_t i = 0; i < dialogTemplate.controlCount; ++i) {
        const DialogControlTemplate &control = dialogTemplate.controls[i];
        stored.controls.push_back({control.id, control.kind, control.text != nullptr ? control.text : "",
                                   control.x, control.y, control.width, control.height, control.startsGroup});
    }
    // Registering the same instance and id again replaces the earlier template.
    Templates()[{instance, resourceId}] = std::move(stored);
}

void SetDialogPresenterForTesting(std::function<void(DialogSession &)> hook)
{
    PresenterHook() = std::move(hook);
}

void SetDialogFrameHookForTesting(std::function<void(DialogSession &, int)> hook)
{
    FrameHook() = std::move(hook);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, const char *templateName, HWND, DLGPROC procedure, LPARAM parameter)
{
    // Named templates are never stored, so a string name always fails; only integer resource ids
    // can be found.
    auto found = IS_INTRESOURCE(templateName)
                     ? Templates().find({instance, static_cast<int>(reinterpret_cast<uintptr_t>(templateName))})
                     : Templates().end();
    if (found == Templates().end() || procedure == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    // The state lives in this frame: handles reach it only while this call runs.
    DialogState state{nullptr, procedure, {}, false, 0};
    Build(state, found->second);
    // The procedure's answer to WM_INITDIALOG is ignored.
    WPARAM firstControl = state.controls.empty() ? 0 : reinterpret_cast<WPARAM>(state.controls.front().handle);
    procedure(state.handle, WM_INITDIALOG, firstControl, parameter);
    // A procedure that calls EndDialog during initialisation skips presentation entirely.
    if (!state.ended)
        Present(state);
    // Presentation can return without the dialog ending, for example from a hook, and that case
    // reports -1.
    INT_PTR result = state.ended ? state.result : -1;
    Retire(state);
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogState *state = StateOf(dialog);
    // Ending only sets the flag; presenters and the session check it, and a control handle cannot
    // end its dialog.
    if (state == nullptr || dialog->kind != WindowKind::Dialog)
        return FALSE;
    state->ended = true;
    state->result = result;
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id)
{
    DialogState *state = StateOf(dialog);
    DialogControl *control = state != nullptr ? FindControl(*state, id) : nullptr;
    if (control == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return control->handle;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    // A missing control gives 0, with the last error set by GetDlgItem.
    return control != nullptr ? DialogSendMessage(control, message, wParam, lParam) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    DialogState *state = StateOf(dialog);
    if (state == nullptr)
        return FALSE;
    // Ids are matched inclusively at both ends, only buttons are touched, and no notification is
    // sent.
    for (DialogControl &control : state->controls)
        if (control.id >= firstId && control.id <= lastId && IsButton(control.kind))
            control.check = control.id == checkId ? BST_CHECKED : BST_UNCHECKED;
    return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr)
        return FALSE;
    // BM_SETCHECK normalises the value, so any check other than BST_CHECKED unchecks.
    DialogSendMessage(control, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? static_cast<UINT>(DialogSendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT DialogSendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState *state = StateOf(window);
    if (state == nullptr)
        return 0;
    // Text is set the same way for the dialog and for controls, before dispatch by kind.
    if (message == WM_SETTEXT)
        return SetWindowTextA(window, reinterpret_cast<const char *>(lParam));
    // Every other message to the dialog window goes straight to its procedure.
    if (window->kind == WindowKind::Dialog)
        return state->procedure(window, message, wParam, lParam);
    DialogControl *control = ControlOf(window);
    if (control == nullptr)
        return 0;
    if (control->kind == DialogControlKind::DropDownList)
        return ComboMessage(*control, message, wParam, lParam);
    if (IsButton(control->kind))
        return ButtonMessage(*state, *control, message, wParam);
    return 0;
}

// ---------------------------------------------------------------- the user's side

HWND DialogSession::Handle() const
{
    return state_.handle;
}

std::string DialogSession::Caption() const
{
    return state_.handle->text;
}

bool DialogSession::Ended() const
{
    return state_.ended;
}

INT_PTR DialogSession::Result() const
{
    return state_.result;
}

bool DialogSession::Click(int id)
{
    DialogControl *control = FindControl(state_, id);
    // The result says whether the click happened: unknown ids, non-buttons, disabled buttons and
    // ended dialogs all refuse it.
    if (control == nullptr || !IsButton(control->kind) || !control->handle->enabled || state_.ended)
        return false;
    ClickButton(state_, *control);
    return true;
}

bool DialogSession::SelectItem(int id, int index)
{
    DialogControl *control = FindControl(state_, id);
    // This performs the same enabled and range checks as a click, then notifies CBN_SELCHANGE as a
    // user's choice would.
    if (control == nullptr || control->kind != DialogControlKind::DropDownList || !control->handle->enabled ||
        index < 0 || static_cast<size_t>(index) >= control->items.size() || state_.ended)
        return false;
    control->selection = index;
    Notify(state_, *control, CBN_SELCHANGE);
    return true;
}

bool DialogSession::SelectItemData(int id, LPARAM data)
{
    DialogControl *control = FindControl(state_, id);
    if (control == nullptr)
        return false;
    auto &items = control->items;
    // The first item whose data matches is chosen, and then SelectItem's checks still apply.
    auto item = std::find_if(items.begin(), items.end(), [&](const auto &entry) { return entry.second == data; });
    return item != items.end() && SelectItem(id, static_cast<int>(item - items.begin()));
}

void DialogSession::PressEnter()
{
    // Only the first default button is tried, and a disabled one makes Enter do nothing.
    for (DialogControl &control : state_.controls)
        if (control.kind == DialogControlKind::DefaultPushButton) {
            Click(control.id);
            return;
        }
}

void DialogSession::PressEscape()
{
    // Escape sends IDCANCEL with no control handle, whether or not the dialog has a control with
    // that id.
    if (!state_.ended)
        state_.procedure(state_.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

std::string DialogSession::Text(int id) const
{
    DialogControl *control = FindControl(state_, id);
    return control != nullptr ? control->handle->text : std::string();
}

bool DialogSession::Enabled(int id) const
{
    DialogControl *control = FindControl(state_, id);
    return control != nullptr && control->handle->enabled;
}

bool DialogSession::Checked(int id) const
{
    DialogControl *control = FindControl(state_, id);
    return control != nullptr && control->check == BST_CHECKED;
}

std::vector<std::string> DialogSession::Items(int id) const
{
    std::vector<std::string> texts;
    if (DialogControl *control = FindControl(state_, id))
        for (const auto &item : control->items)
            texts.push_back(item.first);
    return texts;
}

int DialogSession::Selection(int id) const
{
    DialogControl *control = FindControl(state_, id);
    // An unknown id reads as no selection.
    return control != nullptr ? control->selection : -1;
}
