// The engine's one way of failing, and its two boxes that return.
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
