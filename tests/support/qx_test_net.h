// Loopback helpers shared by the socket layer, protocol and command-stack
// tests. Every wait is bounded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Asks done every millisecond until it answers true or ms pass; gives its
// last answer.
bool qx_test_waitfor(const std::function<bool()>& done, int32_t ms = 10000);

// A loopback port of the socket type (SOCK_STREAM or SOCK_DGRAM) that nobody
// holds right now.
int32_t qx_test_freeport(int type);

// True while a socket of this system listens on the TCP port (or is bound to
// the UDP port). Read from /proc so that looking never takes the port; the
// local address, in /proc's hexadecimal form, goes to address when given.
bool qx_test_portheld(int32_t port, int type, std::string* address = nullptr);
