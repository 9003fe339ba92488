// Points XDG_CONFIG_HOME and XDG_RUNTIME_DIR at fresh private folders for the
// life of the object, so that settings and single-instance locks of a test
// touch neither the user's files nor other tests running in parallel.
#pragma once

#include "support/TempDir.h"

#include <optional>
#include <string>

class IsolatedUserDirs {
public:
    IsolatedUserDirs();
    ~IsolatedUserDirs();
    IsolatedUserDirs(const IsolatedUserDirs &) = delete;
    IsolatedUserDirs &operator=(const IsolatedUserDirs &) = delete;

    std::string ConfigHome() const { return root_.file("config"); }
    std::string RuntimeDir() const { return root_.file("runtime"); }

private:
    TempDir root_;
    std::optional<std::string> savedConfig_;
    std::optional<std::string> savedRuntime_;
};
