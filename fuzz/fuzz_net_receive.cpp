// The network receive path on arbitrary bytes. The first byte, modulo 3,
// picks the path:
//   0: one UDP datagram against a connection whose counters and read room
//      come from the next bytes (the read's rules: checks, order, copy);
//   1: a whole command receive, the messages handed over one by one by a
//      socket-layer hook (2-byte length, then the message), driving the
//      header, body and piece phases of the command protocol;
//   2: a TCP stream, counters and room as for 0, that arrives in pieces
//      whose sizes come from the input; packets are taken from the bytes
//      held so far as a TCP read takes them from its inbox.
// The read room is a heap block of exactly its size, so a write past it is
// caught by the sanitizer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "qx_fuzz_caps.h"
#include "qx_lowdriver_net.h"
#include "qx_lowmem.h"
#include "qx_network.h"
#include "qx_plugin.h"
#include "qx_sys.h"

namespace {

struct feed {
  const uint8_t* data;
  size_t size;
  size_t at;
};

feed Feed;

// The socket layer's read: the next message, cut to the room asked for.
int32_t readhook() {
  int32_t room = qx_plugin_callbackgetintparameter(1);
  auto* buffer = static_cast<uint8_t*>(qx_plugin_callbackgetvoidparameter(2));
  if (Feed.size - Feed.at < 2) return 3;
  size_t n = static_cast<size_t>(Feed.data[Feed.at] << 8 | Feed.data[Feed.at + 1]);
  Feed.at += 2;
  if (n > Feed.size - Feed.at) n = Feed.size - Feed.at;
  if (room > 65513) room = 65513;
  if (n > static_cast<size_t>(room)) return 3;
  std::memcpy(buffer, Feed.data + Feed.at, n);
  Feed.at += n;
  qx_plugin_callbacksetintparameter(1, static_cast<int32_t>(n));
  qx_plugin_callbacksetintparameter(3, 0);
  return 1;
}

void* connecthook() { return &Feed; }
int32_t disconnecthook() { return 0; }
// The command path stays off the real socket layer (its thread and sockets).
int32_t enabledhook() { return 1; }

void setup() {
  static bool done = false;
  if (done) return;
  done = true;
  qx_sys_setdebugmode(0);
  qx_lowmem_init(96u << 20);
  qx_plugin_install();
  qx_plugin_callbackinsert("qx_driver_networkreadcb", reinterpret_cast<void (*)()>(&readhook));
  qx_plugin_callbackinsert("qx_driver_networkserverconnectcb", reinterpret_cast<void (*)()>(&connecthook));
  qx_plugin_callbackinsert("qx_driver_networkdisconnectcb", reinterpret_cast<void (*)()>(&disconnecthook));
  for (const char* name : {"qx_driver_networkinstallcb", "qx_driver_networkuninstallcb", "qx_driver_networkisenabledcb"})
    qx_plugin_callbackinsert(name, reinterpret_cast<void (*)()>(&enabledhook));
}

// Counters and room from the first 10 bytes.
qx_tdriverconnection connection(const uint8_t* data, int32_t* room) {
  qx_tdriverconnection c{};
  c.sequence = (static_cast<uint32_t>(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3]) & 0x7FFFFFFFu;
  c.order = (static_cast<uint32_t>(data[4]) << 24 | data[5] << 16 | data[6] << 8 | data[7]) & 0x7FFFFFFFu;
  *room = data[8] << 8 | data[9];
  return c;
}

void datagram(const uint8_t* data, size_t size) {
  if (size < 10) return;
  int32_t room = 0;
  qx_tdriverconnection c = connection(data, &room);
  std::vector<uint8_t> packet(data + 10, data + size);
  std::vector<uint8_t> out(static_cast<size_t>(room));
  int32_t length = 0, flag = 0;
  qx_lowdriver_networkreceivedatagram(&c, packet.data(), static_cast<int32_t>(packet.size()), out.data(), room, &length,
                                      &flag);
}

// The stream: a 1-byte step, then the bytes; each step adds (step + 1) * 61
// bytes to what is held and takes every whole packet. What is held lives in
// a block of exactly its size, so a read past it is caught.
void stream(const uint8_t* data, size_t size) {
  if (size < 11) return;
  int32_t room = 0;
  qx_tdriverconnection c = connection(data, &room);
  const size_t step = (data[10] + 1u) * 61u;
  std::vector<uint8_t> out(static_cast<size_t>(room));
  std::vector<uint8_t> held;
  for (size_t at = 11; at < size;) {
    const size_t n = std::min(step, size - at);
    held.insert(held.end(), data + at, data + at + n);
    at += n;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[held.size()]);
    std::memcpy(exact.get(), held.data(), held.size());
    size_t taken = 0;
    for (;;) {
      int32_t used = 0, length = 0, flag = 0;
      int32_t r = qx_lowdriver_networkreceivestream(&c, exact.get() + taken, static_cast<int32_t>(held.size() - taken),
                                                    out.data(), room, &used, &length, &flag);
      if (r == 3) return;
      if (r == 0) break;
      if (used <= 0 || static_cast<size_t>(used) > held.size() - taken || (r == 1 && (length < 0 || length > room)))
        __builtin_trap();
      taken += static_cast<size_t>(used);
    }
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(taken));
  }
}

void command(const uint8_t* data, size_t size) {
  Feed = {data, size, 0};
  qx_network_install();
  qx_tnetwork* n = qx_network_serverconnect("127.0.0.1,1,tcp");
  if (n) {
    qx_network_acceptcommand(n);
    for (int32_t i = 0; i < 64 && n->state == QX_NETWORK_RECEIVING; ++i) qx_network_manage();
  }
  qx_network_uninstall();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > qx_fuzzcap("net_receive")) return 0;
  setup();
  switch (data[0] % 3) {
    case 0: datagram(data + 1, size - 1); break;
    case 1: command(data + 1, size - 1); break;
    default: stream(data + 1, size - 1); break;
  }
  return 0;
}
