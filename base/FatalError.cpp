/*
 * Sends every box through one replaceable presenter, which by default writes "caption: text" to
 * standard error and flushes it; FatalError shows its box and then ends the process.
 */
#include "base/FatalError.h"
#include "base/ProcessEnd.h"

#include <cstdarg>
#include <cstdio>

namespace {

void WriteBoxLine(const char *text, const char *caption, BoxKind)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

BoxPresenter presentBox = WriteBoxLine;

} // namespace

void InstallBoxPresenter(BoxPresenter presenter)
{
    presentBox = presenter;
}

void FatalError(const char *text)
{
    presentBox(text, "Error", BoxKind::Error);
    EndProcessWithFailure();
}

void ShowMessage(const char *caption, const char *format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    // Output longer than 1023 characters is cut there, keeping the terminating null.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    presentBox(text, caption, BoxKind::Message);
}

void ShowNotice(const char *text)
{
    presentBox(text, " ", BoxKind::Notice);
}
