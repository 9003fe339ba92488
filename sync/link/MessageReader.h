// Reading the live link's messages from the bytes a peer sent: splitting
// them at the length prefixes, then decoding one message's type and fields
// and checking every value. Nothing here reads outside the bytes it is given
// or keeps any of them, whatever they hold.
#pragma once

#include "sync/link/Protocol.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum class FrameRead { Incomplete, Whole, Bad };

// The first message of bytes. Whole: body holds its type and fields and used
// its size with the length prefix. Incomplete: more bytes are needed. Bad: the
// length is 0 or above kMostMessageBytes (error says which).
FrameRead ReadFrame(std::span<const uint8_t> bytes, std::span<const uint8_t> &body, size_t &used,
                    std::string &error);

// Decodes a message's body as the receiver expects it from the other role.
// False with one line in error ("set key: tension 1.5 is outside -1 to 1")
// for an unknown type, a type the sender's role does not send, a message
// that ends early or runs on, and a value out of range. A hello is checked
// for its first bytes; one with another version holds its version and role
// only, the rest of it unread, for the caller to turn away.
bool DecodeMessage(std::span<const uint8_t> body, LinkRole receiver, LinkMessage &message, std::string &error);
