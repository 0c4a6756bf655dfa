/*
 * Bounded waiting and port lookup for socket tests, with no state kept between calls.
 */
#include "qx_test_net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

bool qx_test_waitfor(const std::function<bool()>& done, int32_t ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asks once more after the deadline, so a condition met during the last sleep still counts and
  // an ms of 0 still gets one answer.
  return done();
}

int32_t qx_test_freeport(int type) {
  int fd = socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed sin_port asks the kernel to pick a free port, which getsockname then reads back;
  // closing releases it for the caller to bind.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

bool qx_test_portheld(int32_t port, int type, std::string* address) {
  std::ifstream in(type == SOCK_STREAM ? "/proc/net/tcp" : "/proc/net/udp");
  std::string line;
  // Drops the table's heading row.
  std::getline(in, line);
  char want[8];
  // The table writes ports as four uppercase hex digits: 8080 becomes ":1F90".
  std::snprintf(want, sizeof want, ":%04X", static_cast<unsigned>(port));
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state;
    f >> slot >> local >> remote >> state;
    // State 0A is TCP's LISTEN, so connected sockets on the port don't count; for UDP a bound
    // local port is enough.
    if (local.size() > 5 && local.compare(local.size() - 5, 5, want) == 0 &&
        (type != SOCK_STREAM || state == "0A")) {
      if (address) *address = local.substr(0, local.size() - 5);
      return true;
    }
  }
  return false;
}
