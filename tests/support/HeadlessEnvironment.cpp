// Every test program runs headless unless it asks for a display: no window
// shows, no message box waits for a click, sound goes to "No sound". A test
// run under a display (the Xvfb runs) sets VELTRA_TEST_WITH_DISPLAY=1.
// Set while the program loads, so death-test children inherit it too.
#include <cstdlib>
#include <cstring>

namespace {

const bool headlessChosen = [] {
    const char *withDisplay = std::getenv("VELTRA_TEST_WITH_DISPLAY");
    if (withDisplay == nullptr || std::strcmp(withDisplay, "1") != 0)
        setenv("VELTRA_HEADLESS", "1", 1);
    return true;
}();

} // namespace
