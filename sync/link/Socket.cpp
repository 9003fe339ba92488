/*
 * Puts the TCP calls behind small non-blocking helpers. Every socket is created or accepted with
 * SOCK_NONBLOCK and SOCK_CLOEXEC, and addresses are parsed only as numeric host and port, so no
 * call waits on a name lookup. A listener comes from ListenOn and hands out peers through
 * AcceptPeer. An outgoing connection starts with StartConnect and is polled with ConnectProgress
 * until it reports Connected. After that, ReceiveSome and SendSome map each result to Transfer, so
 * callers see WouldBlock, Closed or Failed rather than raw errno values. ListenOn and StartConnect
 * close the socket they opened before returning false, and put a strerror text in error.
 */
#include "sync/link/Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Callers copy errno into a local first wherever another call could overwrite it before this one
// runs.
std::string SystemError(int code)
{
    return std::strerror(code);
}

// The numeric address as a socket address; false when it is not one.
bool ResolveNumeric(const std::string &address, uint16_t port, sockaddr_storage &resolved, socklen_t &length,
                    std::string &error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int status = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (status != 0 || found == nullptr) {
        error = address + " is not a numeric IPv4 or IPv6 address";
        return false;
    }
    // Only the first result is kept. sockaddr_storage is sized for any family, and the list is
    // freed only after the copy, so resolved holds its own bytes.
    std::memcpy(&resolved, found->ai_addr, found->ai_addrlen);
    length = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

// Formats the address as host:port with the port taken out of network byte order. IPv6 hosts are
// bracketed so the port's colon stays readable, e.g. [::1]:50312.
std::string AddressText(const sockaddr_storage &address)
{
    // The buffer is sized for the longest IPv6 text, which also fits any IPv4 text.
    char text[INET6_ADDRSTRLEN] = "?";
    if (address.ss_family == AF_INET) {
        const auto &ipv4 = reinterpret_cast<const sockaddr_in &>(address);
        inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(ipv4.sin_port));
    }
    const auto &ipv6 = reinterpret_cast<const sockaddr_in6 &>(address);
    inet_ntop(AF_INET6, &ipv6.sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + std::to_string(ntohs(ipv6.sin6_port));
}

// Small messages go out at once instead of waiting to be joined.
void SendPromptly(SocketHandle socket)
{
    // TCP_NODELAY turns off the kernel's batching of small writes. The setsockopt result is not
    // checked.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

bool ListenOn(const std::string &address, uint16_t port, SocketHandle &listener, uint16_t &boundPort,
              std::string &error)
{
    sockaddr_storage resolved{};
    socklen_t length = 0;
    if (!ResolveNumeric(address, port, resolved, length, error))
        return false;
    // Non-blocking, so AcceptPeer returns at once when nobody waits. Close-on-exec keeps the
    // listener out of child processes.
    listener = socket(resolved.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener == kNoSocket) {
        error = "no socket: " + SystemError(errno);
        return false;
    }
    // A restarted editor takes its port again while the last one's
    // connections still wait out their close.
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener, reinterpret_cast<const sockaddr *>(&resolved), length) != 0 || listen(listener, 16) != 0) {
        // Saved before AddressText and CloseSocket run, since either may change errno.
        const int failure = errno;
        error = "cannot listen on " + AddressText(resolved) + ": " + SystemError(failure);
        CloseSocket(listener);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    // Reads back the bound address to learn the real port. When port was 0 the kernel chose one,
    // e.g. 43117, and that is what boundPort receives.
    getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &boundLength);
    boundPort = bound.ss_family == AF_INET ? ntohs(reinterpret_cast<const sockaddr_in &>(bound).sin_port)
                                           : ntohs(reinterpret_cast<const sockaddr_in6 &>(bound).sin6_port);
    return true;
}

SocketHandle AcceptPeer(SocketHandle listener, std::string &peer)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // accept4 makes the new socket non-blocking and close-on-exec in the same call. With no peer
    // waiting, the call fails and this returns kNoSocket without touching peer.
    const SocketHandle accepted =
        accept4(listener, reinterpret_cast<sockaddr *>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted == kNoSocket)
        return kNoSocket;
    SendPromptly(accepted);
    peer = AddressText(address);
    return accepted;
}

bool StartConnect(const std::string &address, uint16_t port, SocketHandle &socket, std::string &error)
{
    sockaddr_storage resolved{};
    socklen_t length = 0;
    if (!ResolveNumeric(address, port, resolved, length, error))
        return false;
    // The global ::socket is named explicitly because the parameter called socket hides it here.
    socket = ::socket(resolved.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket == kNoSocket) {
        error = "no socket: " + SystemError(errno);
        return false;
    }
    // Set before connect so the first small write after the handshake is not held back.
    SendPromptly(socket);
    // A non-blocking connect normally fails with EINPROGRESS. That counts as started, and
    // ConnectProgress learns the outcome later.
    if (connect(socket, reinterpret_cast<const sockaddr *>(&resolved), length) != 0 && errno != EINPROGRESS) {
        const int failure = errno;
        error = SystemError(failure);
        CloseSocket(socket);
        return false;
    }
    return true;
}

ConnectState ConnectProgress(SocketHandle socket, std::string &error)
{
    // A zero timeout makes poll a check rather than a wait. No POLLOUT yet means the handshake is
    // still running.
    pollfd watched{socket, POLLOUT, 0};
    if (poll(&watched, 1, 0) == 0)
        return ConnectState::Pending;
    int failure = 0;
    socklen_t length = sizeof failure;
    // Writable does not mean connected: SO_ERROR holds the connect result, 0 on success or the
    // failure's errno. If getsockopt itself fails, its own errno is reported.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &length) != 0)
        failure = errno;
    if (failure != 0) {
        error = SystemError(failure);
        return ConnectState::Failed;
    }
    return ConnectState::Connected;
}

Transfer ReceiveSome(SocketHandle socket, uint8_t *into, size_t capacity, size_t &count, std::string &error)
{
    // count is set only on Moved. A zero return means the peer shut the connection down in order.
    const ssize_t received = recv(socket, into, capacity, 0);
    if (received > 0) {
        count = size_t(received);
        return Transfer::Moved;
    }
    if (received == 0)
        return Transfer::Closed;
    const int failure = errno;
    // EINTR is treated like would-block, so the caller just tries again on its next pass.
    if (failure == EAGAIN || failure == EWOULDBLOCK || failure == EINTR)
        return Transfer::WouldBlock;
    error = SystemError(failure);
    // A reset counts as the peer leaving (Closed), but error is still filled in.
    return failure == ECONNRESET ? Transfer::Closed : Transfer::Failed;
}

Transfer SendSome(SocketHandle socket, const uint8_t *from, size_t size, size_t &count, std::string &error)
{
    // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE. The call fails with EPIPE
    // instead, and that maps to Closed below.
    const ssize_t sent = send(socket, from, size, MSG_NOSIGNAL);
    // A short write, even of 0 bytes, is Moved with the count sent. The caller must send the rest
    // again.
    if (sent >= 0) {
        count = size_t(sent);
        return Transfer::Moved;
    }
    const int failure = errno;
    if (failure == EAGAIN || failure == EWOULDBLOCK || failure == EINTR)
        return Transfer::WouldBlock;
    error = SystemError(failure);
    return failure == EPIPE || failure == ECONNRESET ? Transfer::Closed : Transfer::Failed;
}

void CloseSocket(SocketHandle &socket)
{
    // The handle is reset to kNoSocket after close, so a second call on the same variable does
    // nothing.
    if (socket == kNoSocket)
        return;
    close(socket);
    socket = kNoSocket;
}
