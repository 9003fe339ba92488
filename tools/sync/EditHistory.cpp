/*
 * A linear undo stack: the records before applied_ are in effect, and later ones stay redoable
 * until Push truncates them.
 */
#include "tools/sync/EditHistory.h"

void EditHistory::Push(EditRecord record)
{
    records_.resize(applied_);
    records_.push_back(std::move(record));
    applied_ = records_.size();
}

const EditRecord *EditHistory::NextUndo() const
{
    return applied_ > 0 ? &records_[applied_ - 1] : nullptr;
}

const EditRecord *EditHistory::NextRedo() const
{
    return applied_ < records_.size() ? &records_[applied_] : nullptr;
}

uint64_t EditHistory::StateId() const
{
    return applied_ > 0 ? records_[applied_ - 1].serial : 0;
}
