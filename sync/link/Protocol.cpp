/*
 * Maps message types to the names used in error lines, and finds a decoded message's type from the
 * alternative it holds.
 */
#include "sync/link/Protocol.h"

const char *MessageName(MessageType type)
{
    switch (type) {
    case MessageType::Hello:
        return "hello";
    case MessageType::SetKey:
        return "set key";
    case MessageType::DeleteKey:
        return "delete key";
    case MessageType::Seek:
        return "seek";
    case MessageType::Pause:
        return "pause";
    case MessageType::ForgetTrack:
        return "forget track";
    case MessageType::Save:
        return "save";
    case MessageType::Track:
        return "track";
    case MessageType::Keys:
        return "keys";
    case MessageType::Position:
        return "position";
    case MessageType::Saved:
        return "saved";
    case MessageType::Announced:
        return "announced";
    }
    // Reached for a value cast from a byte that names no type.
    return "unknown";
}

MessageType TypeOf(const LinkMessage &message)
{
    constexpr MessageType kTypes[] = {MessageType::Hello,       MessageType::SetKey, MessageType::DeleteKey,
                                      MessageType::Seek,        MessageType::Pause,  MessageType::ForgetTrack,
                                      MessageType::Save,        MessageType::Track,  MessageType::Keys,
                                      MessageType::Position,    MessageType::Saved,  MessageType::Announced};
    // The static_assert only compares counts, so kTypes must list the types in the same order as
    // LinkMessage's alternatives.
    static_assert(std::size(kTypes) == std::variant_size_v<LinkMessage>);
    return kTypes[message.index()];
}
