/*
 * Saves XDG_CONFIG_HOME and XDG_RUNTIME_DIR, creates config and runtime folders (mode 0700) under
 * a temporary root, and points both variables at them. The destructor then restores each saved
 * value.
 */
#include "support/UserDirs.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

std::optional<std::string> Get(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void Restore(const char *name, const std::optional<std::string> &value)
{
    // An empty optional means the variable was unset, so it is removed rather than set to an empty
    // string.
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

} // namespace

IsolatedUserDirs::IsolatedUserDirs()
    : savedConfig_(Get("XDG_CONFIG_HOME")), savedRuntime_(Get("XDG_RUNTIME_DIR"))
{
    mkdir(ConfigHome().c_str(), 0700);
    mkdir(RuntimeDir().c_str(), 0700);
    setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", RuntimeDir().c_str(), 1);
}

IsolatedUserDirs::~IsolatedUserDirs()
{
    Restore("XDG_CONFIG_HOME", savedConfig_);
    Restore("XDG_RUNTIME_DIR", savedRuntime_);
}
