// The sync live link's message reader: the first byte says who reads (even:
// a host, odd: the editor), the rest is what the other end sent, split at
// its length prefixes and decoded message by message up to the first that
// cannot be read. A refusal must say why; a message that reads must write
// out as bytes that read back and write out the same again.
#include "fuzz/FuzzSupport.h"

#include "sync/link/MessageReader.h"
#include "sync/link/MessageWriter.h"

#include <span>
#include <string>
#include <vector>

namespace {

// The one message of bytes, decoded.
bool DecodeWhole(const std::vector<uint8_t> &bytes, LinkRole receiver, LinkMessage &message)
{
    std::span<const uint8_t> body;
    size_t used = 0;
    std::string error;
    return ReadFrame(bytes, body, used, error) == FrameRead::Whole && used == bytes.size() &&
           DecodeMessage(body, receiver, message, error);
}

void CheckRewritten(const LinkMessage &message, LinkRole receiver)
{
    // A hello of another version is read no further than its version.
    const auto *hello = std::get_if<HelloMessage>(&message);
    if (hello != nullptr && hello->version != kLinkVersion)
        return;
    std::vector<uint8_t> written;
    AppendMessage(written, message);
    LinkMessage again;
    FuzzCheck(DecodeWhole(written, receiver, again), "a message written again reads back");
    std::vector<uint8_t> rewritten;
    AppendMessage(rewritten, again);
    FuzzCheck(rewritten == written, "a message read back writes the same bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const LinkRole receiver = (data[0] & 1) != 0 ? LinkRole::Editor : LinkRole::Host;
    std::span<const uint8_t> rest(data + 1, size - 1);
    std::span<const uint8_t> body;
    size_t used = 0;
    std::string error;
    FrameRead frame;
    while ((frame = ReadFrame(rest, body, used, error)) == FrameRead::Whole) {
        FuzzCheck(used == kLengthBytes + body.size() && used <= rest.size(), "a message lies within the bytes");
        LinkMessage message;
        if (!DecodeMessage(body, receiver, message, error)) {
            FuzzCheck(!error.empty(), "a refused message says why");
            return 0;
        }
        CheckRewritten(message, receiver);
        rest = rest.subspan(used);
    }
    FuzzCheck(frame == FrameRead::Incomplete || !error.empty(), "a refused length says why");
    return 0;
}
