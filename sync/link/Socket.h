// The few socket calls the live link makes, all non-blocking, in one place so
// that another system's sockets (Winsock) can stand in for these POSIX ones.
// Addresses are numeric (IPv4 or IPv6): a name would need a lookup that can
// block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

// A listening socket on address and port (0: any free port); boundPort
// receives the port it listens on. False with the reason in error.
bool ListenOn(const std::string &address, uint16_t port, SocketHandle &listener, uint16_t &boundPort,
              std::string &error);
// A peer waiting on the listener, or kNoSocket when none is; peer receives its
// address and port as text ("127.0.0.1:50312").
SocketHandle AcceptPeer(SocketHandle listener, std::string &peer);

// Starts connecting to address and port; the socket is usable once
// ConnectProgress says so. False (no socket) with the reason in error.
bool StartConnect(const std::string &address, uint16_t port, SocketHandle &socket, std::string &error);
enum class ConnectState { Pending, Connected, Failed };
ConnectState ConnectProgress(SocketHandle socket, std::string &error);

// What moving bytes gave: some moved (count), none could move now, the peer
// closed the connection, or the socket failed (error).
enum class Transfer { Moved, WouldBlock, Closed, Failed };
Transfer ReceiveSome(SocketHandle socket, uint8_t *into, size_t capacity, size_t &count, std::string &error);
Transfer SendSome(SocketHandle socket, const uint8_t *from, size_t size, size_t &count, std::string &error);

// Closes the socket and sets it to kNoSocket; kNoSocket: nothing.
void CloseSocket(SocketHandle &socket);
