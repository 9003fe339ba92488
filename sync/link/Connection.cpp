#include "sync/link/Connection.h"

#include "sync/link/MessageReader.h"

#include <cstring>

namespace {

// Room for two of the largest messages: after the whole ones are taken, what
// is left is less than one, so the next read always has room for one more.
constexpr size_t kInputBytes = 2 * (kLengthBytes + kMostMessageBytes);
// What the output buffer starts with: the usual messages never need more.
constexpr size_t kUsualOutputBytes = 64 * 1024;

} // namespace

Connection::Connection() : in_(kInputBytes)
{
    out_.reserve(kUsualOutputBytes);
}

Connection::~Connection()
{
    Close();
}

void Connection::Attach(SocketHandle socket)
{
    Close();
    socket_ = socket;
}

void Connection::Close()
{
    CloseSocket(socket_);
    inBegin_ = inEnd_ = 0;
    out_.clear();
    sent_ = 0;
}

Connection::Receipt Connection::Receive(std::string &error)
{
    std::memmove(in_.data(), in_.data() + inBegin_, inEnd_ - inBegin_);
    inEnd_ -= inBegin_;
    inBegin_ = 0;
    while (inEnd_ < in_.size()) {
        size_t count = 0;
        switch (ReceiveSome(socket_, in_.data() + inEnd_, in_.size() - inEnd_, count, error)) {
        case Transfer::Moved:
            inEnd_ += count;
            break;
        case Transfer::WouldBlock:
            return Receipt::Open;
        case Transfer::Closed:
        case Transfer::Failed:
            return Receipt::Closed;
        }
    }
    return Receipt::Open;
}

Connection::Next Connection::NextMessage(LinkRole receiver, LinkMessage &message, std::string &error)
{
    std::span<const uint8_t> body;
    size_t used = 0;
    switch (ReadFrame(std::span<const uint8_t>(in_).subspan(inBegin_, inEnd_ - inBegin_), body, used, error)) {
    case FrameRead::Incomplete:
        return Next::None;
    case FrameRead::Bad:
        return Next::Bad;
    case FrameRead::Whole:
        break;
    }
    inBegin_ += used;
    return DecodeMessage(body, receiver, message, error) ? Next::Message : Next::Bad;
}

bool Connection::Flush(std::string &error)
{
    while (sent_ < out_.size()) {
        size_t count = 0;
        const Transfer transfer = SendSome(socket_, out_.data() + sent_, out_.size() - sent_, count, error);
        if (transfer == Transfer::WouldBlock)
            break;
        if (transfer != Transfer::Moved)
            return false;
        sent_ += count;
    }
    // What was sent leaves the buffer once it is a large part of it, so that
    // the buffer is not moved for every partial send.
    if (sent_ == out_.size() || sent_ >= kUsualOutputBytes) {
        out_.erase(out_.begin(), out_.begin() + std::ptrdiff_t(sent_));
        sent_ = 0;
    }
    return true;
}
