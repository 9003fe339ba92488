// When the editor writes its autosave: a few seconds after a change that is
// neither saved nor autosaved yet, so that a crash or a killed process loses
// at most those seconds.
#pragma once

#include <cstdint>

constexpr double kAutosaveSeconds = 3.0;

class AutosaveClock {
public:
    // The document's state (EditModel::StateId) as it was saved or opened.
    void Saved(uint64_t state) { saved_ = written_ = state; }
    // True when the autosave is due now; the caller then writes it and calls Written.
    bool Due(double now, uint64_t state);
    void Written(uint64_t state)
    {
        written_ = state;
        changedAt_ = -1.0;
    }

private:
    uint64_t saved_ = 0;
    uint64_t written_ = 0;
    double changedAt_ = -1.0; // when the first change not yet written was seen; below 0: none waits
};
