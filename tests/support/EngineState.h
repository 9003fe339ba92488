// Keeps tests that change the global Engine record independent of each other:
// the record is copied at construction and put back at destruction.
#pragma once

#include "interface/Engine.h"

#include <cstring>

class EngineStateGuard {
public:
    EngineStateGuard() { std::memcpy(&saved_, &TheEngine, sizeof TheEngine); }
    ~EngineStateGuard() { std::memcpy(&TheEngine, &saved_, sizeof TheEngine); }
    EngineStateGuard(const EngineStateGuard &) = delete;
    EngineStateGuard &operator=(const EngineStateGuard &) = delete;

private:
    Engine saved_;
};
