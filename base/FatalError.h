// The engine's one way of failing, and its two boxes that return.
//
// This folder is the bottom of the engine: every other folder may include
// it and it includes none of them. The boxes themselves belong to the
// platform layer, which installs its presenter while the library loads;
// until then, and in programs linked without it, a box is its line on
// standard error alone ("caption: text"), exactly as a headless run shows it.
#pragma once

// Shows text in an error box (caption "Error") and ends the process with
// exit status 1; nothing of the engine is released first.
[[noreturn]] void FatalError(const char *text);

// Formats with printf rules (cut to 1023 characters) and shows an OK box with
// the given caption, owned by the foreground window. Returns when closed.
void ShowMessage(const char *caption, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Shows text in an OK box with the caption " ", owned by the engine window.
void ShowNotice(const char *text);

// What a box is: its icon and which window owns it.
enum class BoxKind {
    Error,   // error icon, owned by the foreground window
    Message, // plain OK box, owned by the foreground window
    Notice,  // plain OK box, owned by the engine window
};

// Shows one box and returns when it is closed.
using BoxPresenter = void (*)(const char *text, const char *caption, BoxKind kind);

// Installs the presenter every box goes through from then on.
void InstallBoxPresenter(BoxPresenter presenter);
