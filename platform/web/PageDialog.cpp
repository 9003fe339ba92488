// The dialog on the web: a form on the page. The engine describes the dialog
// to the page (its caption and controls as JSON), the page shows it (or
// answers at once with the choices it keeps in the browser's local storage
// or takes from the address), and the engine applies the page's answer
// through the same user actions the tests use. While the page waits for the
// user, the engine yields to the browser.
#include "platform/win/DialogState.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kAnswerPollMilliseconds = 50;

// clang-format off
EM_JS(void, ShowDialogOnPage, (const char *description), {
    Module.veltraShowDialog(JSON.parse(UTF8ToString(description)));
});

// The page's answer once the user has chosen: actions separated by ';',
// each "select ID INDEX" or "click ID"; null while the page still waits.
EM_JS(char *, TakeDialogAnswer, (), {
    const answer = Module.veltraTakeDialogAnswer();
    if (answer === null)
        return 0;
    const length = lengthBytesUTF8(answer) + 1;
    const text = _malloc(length);
    stringToUTF8(answer, text, length);
    return text;
});
// clang-format on

void AppendQuoted(std::string &json, const std::string &text)
{
    json += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            json += ' ';
        } else {
            json += c;
        }
    }
    json += '"';
}

const char *KindName(DialogControlKind kind)
{
    switch (kind) {
    case DialogControlKind::PushButton: return "button";
    case DialogControlKind::DefaultPushButton: return "default";
    case DialogControlKind::GroupBox: return "group";
    case DialogControlKind::AutoRadioButton: return "radio";
    case DialogControlKind::AutoCheckBox: return "check";
    case DialogControlKind::LeftText:
    case DialogControlKind::CenteredText: return "text";
    case DialogControlKind::DropDownList: return "list";
    }
    return "text";
}

void AppendControl(std::string &json, const DialogControl &control)
{
    json += "{\"id\":" + std::to_string(control.id) + ",\"kind\":\"" + KindName(control.kind) + "\",\"text\":";
    AppendQuoted(json, control.handle->text);
    json += ",\"group\":" + std::to_string(control.group);
    json += ",\"x\":" + std::to_string(control.handle->x) + ",\"y\":" + std::to_string(control.handle->y);
    json += ",\"enabled\":" + std::string(control.handle->enabled ? "true" : "false");
    json += ",\"checked\":" + std::string(control.check == BST_CHECKED ? "true" : "false");
    json += ",\"selection\":" + std::to_string(control.selection) + ",\"items\":[";
    for (size_t i = 0; i < control.items.size(); ++i) {
        if (i > 0)
            json += ',';
        AppendQuoted(json, control.items[i].first);
    }
    json += "]}";
}

std::string Describe(const DialogState &state)
{
    std::string json = "{\"caption\":";
    AppendQuoted(json, state.handle->text);
    json += ",\"controls\":[";
    for (size_t i = 0; i < state.controls.size(); ++i) {
        if (i > 0)
            json += ',';
        AppendControl(json, state.controls[i]);
    }
    return json + "]}";
}

// Applies "select ID INDEX" and "click ID" actions, in order.
void Apply(DialogSession &session, const char *answer)
{
    const char *at = answer;
    while (*at != '\0') {
        char *end = nullptr;
        if (std::strncmp(at, "select ", 7) == 0) {
            long id = std::strtol(at + 7, &end, 10);
            long index = std::strtol(end, &end, 10);
            session.SelectItem(static_cast<int>(id), static_cast<int>(index));
        } else if (std::strncmp(at, "click ", 6) == 0) {
            long id = std::strtol(at + 6, &end, 10);
            session.Click(static_cast<int>(id));
        } else {
            end = const_cast<char *>(at) + 1;
        }
        const char *next = std::strchr(end, ';');
        if (next == nullptr)
            break;
        at = next + 1;
    }
}

} // namespace

bool PresentOnScreen(DialogSession &session, DialogState &state,
                     const std::function<void(DialogSession &, int)> &)
{
    while (!state.ended) {
        ShowDialogOnPage(Describe(state).c_str());
        char *answer = nullptr;
        while ((answer = TakeDialogAnswer()) == nullptr)
            emscripten_sleep(kAnswerPollMilliseconds);
        Apply(session, answer);
        std::free(answer);
    }
    return true;
}

// Frames of the page's form are the browser's to capture.
bool CaptureDialogFrame(const char *)
{
    return false;
}
