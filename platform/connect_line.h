// The caller's line on a connection the door makes itself, to a BBS that
// listens for its door (a TCP port on this machine, or a Unix socket) and
// carries the caller's bytes as they are: the BBS speaks telnet, or whatever
// the caller's client speaks, on its own side, so the door sends no
// negotiation and takes every byte as the caller's. The door owns the
// connection: Close ends it, which is how the BBS learns the door is done.
// The caller is gone when the BBS closes or resets the connection.
//
// Only this machine is reached unless the sysop names another host on
// purpose: the caller's keys and the game's screens travel over the
// connection in the clear, and a BBS's command line is made from templates
// that outside input may reach.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"

struct ConnectAddress {
  std::string path;  // a Unix socket's path; empty for TCP
  std::string host;  // a name or a literal address (IPv6 without its brackets)
  std::string port;  // 1 to 65535, in digits
};

// "HOST:PORT", "[IPV6]:PORT", or the path of a Unix socket (any text with a
// "/" in it, "./door.sock" for one in the current directory). False for
// anything else: no port, a port out of range or not in digits, no host, a
// path too long for a Unix socket's address.
bool ParseConnectAddress(std::string_view text, ConnectAddress& address);

// Whether the text is a literal address of this machine's loopback
// (127.0.0.0/8, ::1, or 127.0.0.0/8 mapped into IPv6).
bool LoopbackLiteral(std::string_view host);

// Connects and gives the line, with TCP_NODELAY on a TCP connection: the
// caller's echo is one small write after another. A TCP host is reached when
// it is a loopback literal, "localhost" (only the loopback addresses it
// resolves to), or the allowedHost the sysop named (any of its addresses);
// anything else is refused before a name is looked up or a packet sent.
// nullptr with errno set: EACCES for a refused host, EINVAL for an address
// that does not parse, the lookup's failure as ENOENT, ETIMEDOUT when no
// connection came within ten seconds, or the errno of the socket or connect
// that failed (ECONNREFUSED when nobody listens).
std::unique_ptr<Line> OpenConnectLine(const ConnectAddress& address, std::string_view allowedHost);
