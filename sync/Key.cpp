/*
 * Maps key types to their file words and back through one table, so both directions stay in step.
 */
#include "sync/Key.h"

#include <string_view>

namespace {

struct TypeName {
    KeyType type;
    std::string_view name;
};

constexpr TypeName kTypeNames[] = {
    {KeyType::Step, "step"}, {KeyType::Linear, "linear"}, {KeyType::Smooth, "smooth"},
    {KeyType::Ramp, "ramp"}, {KeyType::Tcb, "tcb"},
};

} // namespace

const char *KeyTypeName(KeyType type)
{
    for (const TypeName &entry : kTypeNames)
        if (entry.type == type)
            return entry.name.data();
    // An unlisted type falls back to step.
    return "step";
}

bool KeyTypeFromName(const char *word, size_t length, KeyType &type)
{
    for (const TypeName &entry : kTypeNames)
        if (entry.name == std::string_view(word, length)) {
            type = entry.type;
            return true;
        }
    return false;
}
