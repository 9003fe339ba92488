// One end of a live link: a connected socket with a bounded buffer each way.
// What arrives is read into a fixed buffer that holds two of the largest
// messages and is split into messages from there; what is to go out is
// appended to a buffer that is sent as the socket takes it. Neither buffer
// grows past its bound, so a flood from the peer or a peer that stops
// reading costs a fixed amount of memory; once grown, nothing is allocated.
#pragma once

#include "sync/link/Protocol.h"
#include "sync/link/Socket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Takes the connected socket over, with empty buffers.
    void Attach(SocketHandle socket);
    void Close();
    SocketHandle Socket() const { return socket_; }

    // Reads what arrived, as much as the input buffer has room for. Closed:
    // the peer closed the connection or it failed (error says how); the
    // messages read before stay to be taken.
    enum class Receipt { Open, Closed };
    Receipt Receive(std::string &error);

    // The next whole message that arrived, decoded for the receiver's role;
    // it lasts until the next Receive. Bad: the message cannot be read
    // (error), and nothing after it can be either.
    enum class Next { None, Message, Bad };
    Next NextMessage(LinkRole receiver, LinkMessage &message, std::string &error);

    // Where messages to send are appended (sync/link/MessageWriter.h).
    std::vector<uint8_t> &Out() { return out_; }
    // Bytes appended and not yet sent; above kMostQueuedBytes the peer is not
    // reading.
    size_t Queued() const { return out_.size() - sent_; }
    // Sends as much as the socket takes now; false when the connection
    // failed (error).
    bool Flush(std::string &error);

private:
    SocketHandle socket_ = kNoSocket;
    std::vector<uint8_t> in_;
    size_t inBegin_ = 0; // the first byte not yet taken as a message
    size_t inEnd_ = 0;
    std::vector<uint8_t> out_;
    size_t sent_ = 0;
};
