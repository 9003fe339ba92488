/*
 * Due once an unwritten, unsaved state has waited kAutosaveSeconds since first seen.
 */
#include "tools/sync/Autosave.h"

bool AutosaveClock::Due(double now, uint64_t state)
{
    if (state == written_ || state == saved_) {
        changedAt_ = -1.0;
        return false;
    }
    if (changedAt_ < 0.0)
        changedAt_ = now;
    return now - changedAt_ >= kAutosaveSeconds;
}
