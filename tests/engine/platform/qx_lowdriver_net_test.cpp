// The socket layer: the packet header against Python's struct and zlib, the
// receive rules of one datagram, and two engine connections (or an engine
// and a plain socket, or a Python peer) over loopback TCP and UDP with a real
// worker pool. Every wait on a peer is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qx_driver.h"
#include "qx_lowdriver_net.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_sys.h"
#include "qx_systhread.h"
#include "qx_test_files.h"
#include "qx_test_net.h"
#include "qx_test_python.h"

namespace {

using bytes = std::vector<uint8_t>;
using clock_ = std::chrono::steady_clock;

bytes packet(uint32_t length, int32_t flag, int32_t kind, uint32_t seq, uint32_t order, uint8_t fill = 0x5A) {
  bytes b(QX_NET_HEADERSIZE + static_cast<size_t>(length) + 8, 0);
  for (uint32_t i = 0; i < length; ++i) b[QX_NET_HEADERSIZE + i] = static_cast<uint8_t>(fill + i);
  qx_lowdriver_networkbuildheader(b.data(), length, flag, kind, seq, order);
  b.resize(QX_NET_HEADERSIZE + length);
  return b;
}

std::string hex(const bytes& b) {
  std::string s;
  char h[3];
  for (uint8_t c : b) {
    std::snprintf(h, sizeof h, "%02x", c);
    s += h;
  }
  return s;
}

// The local address (hex, as /proc writes it) of the socket listening on the
// TCP port; empty when none.
std::string listenaddress(int32_t port) {
  std::string address;
  qx_test_portheld(port, SOCK_STREAM, &address);
  return address;
}

// Bytes the socket sent that its peer's system has not acknowledged yet, and
// bytes waiting in the socket to be read; -1 when the socket cannot say.
int32_t unacknowledged(int fd) {
  int n = -1;
  return ioctl(fd, TIOCOUTQ, &n) == 0 ? n : -1;
}
int32_t unread(int fd) {
  int n = -1;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// Polls a framed operation until it stops answering 2; 0 on time-out.
int32_t poll(const std::function<int32_t()>& op, int32_t ms = 5000) {
  int32_t r = 2;
  qx_test_waitfor([&] { return (r = op()) != 2; }, ms);
  return r == 2 ? 0 : r;
}

std::string text(const char* proto, int32_t port, const char* host = "127.0.0.1") {
  return std::string(host) + "," + std::to_string(port) + "," + proto;
}

struct pair_ {
  qx_tdriverconnection* server = nullptr;
  qx_tdriverconnection* client = nullptr;
};

// A server connect waits for its client: it runs on a thread of its own
// while this one connects. Both touch the heap only under the driver lock.
pair_ connectpair(const char* proto) {
  const int type = std::strcmp(proto, "tcp") == 0 ? SOCK_STREAM : SOCK_DGRAM;
  const int32_t port = qx_test_freeport(type);
  pair_ p;
  std::atomic<bool> done{false};
  std::thread server([&] {
    p.server = qx_driver_networkserverconnect(("server," + std::to_string(port) + "," + proto).c_str());
    done = true;
  });
  qx_test_waitfor([&] { return qx_test_portheld(port, type) || done.load(); });
  for (int32_t i = 0; i < 20 && !p.client && !done.load(); ++i) {
    p.client = qx_driver_networkclientconnect(text(proto, port).c_str());
    if (!p.client) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  server.join();
  return p;
}

// Changes some of the socket layer's timing; the fixture puts it back.
void settimings(const std::function<void(qx_tnettimings&)>& change) {
  qx_tnettimings t = qx_lowdriver_networkgettimings();
  change(t);
  qx_lowdriver_networksettimings(&t);
}

// A plain TCP socket connected to the loopback port; -1 on failure.
int plainclient(int32_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A server connection of the port, with a plain TCP socket as its peer.
qx_tdriverconnection* serveplain(int32_t port, int* fd) {
  qx_tdriverconnection* server = nullptr;
  std::thread t([&] { server = qx_driver_networkserverconnect(text("tcp", port).c_str()); });
  qx_test_waitfor([&] { return qx_test_portheld(port, SOCK_STREAM); });
  *fd = plainclient(port);
  t.join();
  return server;
}

class qx_lowdriver_net_threads : public testing::Test {
 protected:
  void SetUp() override {
    qx_sys_setdebugmode(0);
    qx_lowmem_init(16 << 20);
    qx_sys_threadinit(6);
    qx_driver_networkinstall();
    ASSERT_EQ(qx_driver_networkisenabled(), 1);
  }
  void TearDown() override {
    qx_driver_networkuninstall();
    qx_lowdriver_networksettimings(nullptr);
    qx_sys_threadreset();
    qx_mem_uninstall();
    EXPECT_EQ(qx_lowmem_getnumblock(), 0);
    qx_lowmem_reset();
  }
};

class qx_lowdriver_net_f : public testing::Test {
 protected:
  void SetUp() override {
    qx_sys_setdebugmode(0);
    qx_lowmem_init(1 << 20);
  }
  void TearDown() override { qx_lowmem_reset(); }
};

}  // namespace

// ---- Header and receive rules ----

TEST(qx_lowdriver_net, header_matches_python_struct_and_zlib) {
  struct { uint32_t length; int32_t flag, kind; uint32_t seq, order; } cases[] = {
      {0, 0, 0, 0, 0x7FFFFFFF}, {5, 0, 2, 0, 0}, {300, 1, 2, 0x12345678, 0x12345678}, {0, 0, 3, 7, 7},
      {0, 0, 4, 0, 0x7FFFFFFF}, {65513, 0, 2, 0x7FFFFFFE, 0x7FFFFFFE}};
  std::string input;
  std::vector<bytes> built;
  // The CRC comes from the engine once the driver lends its services, and
  // from the back ends' stand-in before: both must agree with the reference.
  qx_driver_getbackendname();
  const qx_tlowdriverservices* engine = qx_lowdriver_services();
  for (const qx_tlowdriverservices* services : {engine, static_cast<const qx_tlowdriverservices*>(nullptr)}) {
    qx_lowdriver_setservices(services);
    for (auto c : cases) {
      built.push_back(packet(c.length, c.flag, c.kind, c.seq, c.order));
      input += std::to_string(c.length) + " " + std::to_string(c.flag) + " " + std::to_string(c.kind) + " " +
               std::to_string(c.seq) + " " + std::to_string(c.order) + "\n";
    }
  }
  qx_lowdriver_setservices(engine);
  // The reference knows only the wire layout: big-endian fields, CRC-32 with
  // start 0 and no final inversion (zlib's crc32 inverted around).
  std::string script =
      "import sys, struct, zlib\n"
      "for line in sys.stdin:\n"
      "    n, f, k, s, o = map(int, line.split())\n"
      "    payload = bytes((0x5A + i) & 255 for i in range(n))\n"
      "    head = b'qxnw' + struct.pack('>IBBIII', n, f, k, s, o, 0)\n"
      "    crc = zlib.crc32(head + payload, 0xFFFFFFFF) ^ 0xFFFFFFFF\n"
      "    print((head[:18] + struct.pack('>I', crc) + payload).hex())\n";
  bool ok = false;
  std::string out = qx_test_python(script, input, &ok);
  ASSERT_TRUE(ok) << out;
  size_t pos = 0;
  for (auto& b : built) {
    size_t end = out.find('\n', pos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(hex(b), out.substr(pos, end - pos));
    pos = end + 1;
    qx_tnetheader h;
    EXPECT_EQ(qx_lowdriver_networkcheckheader(b.data(), static_cast<int32_t>(b.size()), &h), 1);
  }
}

TEST(qx_lowdriver_net, check_refuses_damaged_headers) {
  bytes good = packet(40, 0, 2, 3, 3);
  struct { const char* what; std::function<void(bytes&)> damage; int32_t received; } cases[] = {
      {"magic", [](bytes& b) { b[0] = 'Q'; }, 62},
      {"payload bit", [](bytes& b) { b[30] ^= 1; }, 62},
      {"sequence", [](bytes& b) { b[13] ^= 0x80; }, 62},
      {"crc", [](bytes& b) { b[21] ^= 1; }, 62},
      {"truncated", [](bytes&) {}, 61},
      {"shorter than a header", [](bytes&) {}, 21},
      {"length beyond a packet", [](bytes& b) { qx_wrbe32(b.data() + 4, 65514); }, 62},
      {"huge length", [](bytes& b) { qx_wrbe32(b.data() + 4, 0xFFFFFFF0u); }, 62},
  };
  for (auto& c : cases) {
    bytes b = good;
    c.damage(b);
    qx_tnetheader h;
    EXPECT_EQ(qx_lowdriver_networkcheckheader(b.data(), c.received, &h), 0) << c.what;
  }
  qx_tnetheader h;
  EXPECT_EQ(qx_lowdriver_networkcheckheader(good.data(), 62, &h), 1);
  EXPECT_EQ(qx_lowdriver_networkcheckheader(good.data(), 62, &h), 1);  // the CRC field is put back
}

TEST(qx_lowdriver_net, datagram_rules_in_order_newest_wins_and_limits) {
  qx_tdriverconnection c{};
  c.sequence = 0x7FFFFFFF;
  uint8_t out[100];
  int32_t length = 0, flag = 0;
  auto feed = [&](bytes b, int32_t capacity = 100) {
    return qx_lowdriver_networkreceivedatagram(&c, b.data(), static_cast<int32_t>(b.size()), out, capacity, &length,
                                               &flag);
  };
  // The first acknowledged message carries 0; a repeat or a gap is dropped.
  EXPECT_EQ(feed(packet(10, 0, 2, 1, 1)), 0);
  EXPECT_EQ(feed(packet(10, 0, 2, 0, 0)), 1);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(out[0], 0x5A);
  EXPECT_EQ(c.sequence, 0u);
  EXPECT_EQ(feed(packet(10, 0, 2, 0, 0)), 0);
  // Newest wins: 7, then 5 dropped; 3 after a number above 0x7FFFF000 taken.
  EXPECT_EQ(feed(packet(4, 1, 2, 7, 7)), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(feed(packet(4, 1, 2, 5, 5)), 0);
  c.order = 0x7FFFF001;
  EXPECT_EQ(feed(packet(4, 1, 2, 3, 3)), 1);
  EXPECT_EQ(c.order, 3u);
  c.order = 0x7FFFF000;
  EXPECT_EQ(feed(packet(4, 1, 2, 3, 3)), 0);
  // Other kinds are dropped, a notice ends the read with -1.
  EXPECT_EQ(feed(packet(0, 0, 3, 1, 1)), 0);
  EXPECT_EQ(feed(packet(0, 0, 1, 0, 0)), 0);
  EXPECT_EQ(feed(packet(0, 0, 4, 0, 9)), 2);
  EXPECT_EQ(length, -1);
  // A message larger than the caller's room fails the transfer, untouched.
  std::memset(out, 0xEE, sizeof out);
  EXPECT_EQ(feed(packet(60, 0, 2, 1, 1), 50), 3);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(c.sequence, 0u);
  // The sequence counter wraps at 31 bits.
  c.sequence = 0x7FFFFFFE;
  EXPECT_EQ(feed(packet(1, 0, 2, 0x7FFFFFFF, 0x7FFFFFFF)), 1);
  EXPECT_EQ(feed(packet(1, 0, 2, 0, 0)), 1);
}

// The TCP read's rule over the bytes it holds: whole packets only, checked
// before use; an older unacknowledged packet is passed over.
TEST(qx_lowdriver_net, stream_rules_take_whole_packets_only) {
  qx_tdriverconnection c{};
  c.sequence = 0x7FFFFFFF;
  bytes wire;
  for (const bytes& p : {packet(10, 0, 2, 0, 0), packet(3, 1, 2, 7, 7), packet(3, 1, 2, 5, 5), packet(2, 0, 2, 1, 1)})
    wire.insert(wire.end(), p.begin(), p.end());
  uint8_t out[16];
  struct { int32_t have, result, used, length, flag; } steps[] = {
      {21, 0, 0, 0, 0}, {31, 0, 0, 0, 0}, {32, 1, 32, 10, 0},  // header, then payload, must be whole
      {25, 1, 25, 3, 1}, {25, 2, 25, 0, 0}, {24, 1, 24, 2, 0}, {0, 0, 0, 0, 0}};
  int32_t at = 0;
  for (auto& st : steps) {
    SCOPED_TRACE(at);
    int32_t used = 0, length = 0, flag = 0;
    EXPECT_EQ(qx_lowdriver_networkreceivestream(&c, wire.data() + at, st.have, out, 16, &used, &length, &flag),
              st.result);
    if (st.result == 0) continue;
    EXPECT_EQ(used, st.used);
    if (st.result == 1) {
      EXPECT_EQ(length, st.length);
      EXPECT_EQ(flag, st.flag);
    }
    at += used;
  }
  EXPECT_EQ(c.sequence, 1u);
  EXPECT_EQ(c.order, 7u);
  // A header announcing more than the room fails before its payload is there.
  bytes big = packet(40, 0, 2, 2, 2);
  int32_t used = 0, length = 0, flag = 0;
  EXPECT_EQ(qx_lowdriver_networkreceivestream(&c, big.data(), QX_NET_HEADERSIZE, out, 16, &used, &length, &flag), 3);
}

// A stream packet is checked as its payload is delivered: a damaged byte
// anywhere (header, first or last payload byte, the middle of a long one)
// fails the read and leaves the counters; an intact one arrives byte for
// byte, and an older unacknowledged one is checked though it is dropped.
TEST(qx_lowdriver_net, stream_packets_are_checked_as_they_are_delivered) {
  constexpr uint32_t kLong = 16385;
  struct {
    const char* what;
    uint32_t length;
    int32_t flag;
    uint32_t number;
    int32_t damaged;  // byte offset flipped, -1 none
    int32_t result;
  } cases[] = {
      {"intact, short", 5, 0, 0, -1, 1},
      {"intact, long", kLong, 0, 0, -1, 1},
      {"intact, empty", 0, 0, 0, -1, 1},
      {"intact, unacknowledged", 300, 1, 9, -1, 1},
      {"header", 300, 0, 0, 12, 3},
      {"first payload byte", kLong, 0, 0, QX_NET_HEADERSIZE, 3},
      {"middle payload byte", kLong, 0, 0, QX_NET_HEADERSIZE + 8000, 3},
      {"last payload byte", kLong, 0, 0, QX_NET_HEADERSIZE + kLong - 1, 3},
      {"taken unacknowledged", 300, 1, 9, QX_NET_HEADERSIZE + 17, 3},
      {"older, intact", 300, 1, 2, -1, 2},
      {"older, damaged", 300, 1, 2, QX_NET_HEADERSIZE + 17, 3},
  };
  std::vector<uint8_t> out(kLong + 64);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    qx_tdriverconnection c{};
    c.sequence = 0x7FFFFFFF;
    c.order = 5;
    bytes wire = packet(k.length, k.flag, 2, k.number, k.number, 0x31);
    if (k.damaged >= 0) wire[static_cast<size_t>(k.damaged)] ^= 0x10;
    std::fill(out.begin(), out.end(), 0xEE);
    int32_t used = 0, length = -7, flag = -7;
    EXPECT_EQ(qx_lowdriver_networkreceivestream(&c, wire.data(), static_cast<int32_t>(wire.size()), out.data(),
                                                static_cast<int32_t>(kLong), &used, &length, &flag),
              k.result);
    EXPECT_EQ(out[kLong], 0xEE);  // nothing past the room
    if (k.result == 1) {
      EXPECT_EQ(used, static_cast<int32_t>(wire.size()));
      EXPECT_EQ(length, static_cast<int32_t>(k.length));
      EXPECT_EQ(flag, k.flag);
      EXPECT_TRUE(std::equal(wire.begin() + QX_NET_HEADERSIZE, wire.end(), out.begin()));
      EXPECT_EQ(out[k.length], 0xEE);
      EXPECT_EQ(c.sequence, k.flag ? 0x7FFFFFFFu : 0u);
      EXPECT_EQ(c.order, k.flag ? k.number : 5u);
    } else {
      EXPECT_EQ(length, -7);
      EXPECT_EQ(c.sequence, 0x7FFFFFFFu);
      EXPECT_EQ(c.order, 5u);
      if (k.result == 2) {
        EXPECT_EQ(out[0], 0xEE);  // a dropped packet is not delivered
      }
    }
  }
}

TEST_F(qx_lowdriver_net_f, stopped_layer_and_null_connection) {
  int32_t size = 10, type = 0;
  char buffer[16];
  EXPECT_EQ(qx_driver_networkisenabled(), 0);
  EXPECT_EQ(qx_driver_networkserverconnect("127.0.0.1,5000,tcp"), nullptr);
  EXPECT_EQ(qx_driver_networkclientconnect("127.0.0.1,5000,udp"), nullptr);
  qx_driver_networkinstall();
  ASSERT_EQ(qx_driver_networkisenabled(), 1);
  EXPECT_EQ(qx_driver_networkread(nullptr, &size, buffer, &type), 3);
  EXPECT_EQ(qx_driver_networkwrite(nullptr, 4, buffer, 0), 3);
  EXPECT_EQ(qx_driver_networkrawread(nullptr, &size, buffer, &type), 3);
  EXPECT_EQ(qx_driver_networkrawwrite(nullptr, 4, buffer, 0), 3);
  EXPECT_EQ(qx_driver_networkgetstatus(nullptr), 0);
  // Unknown protocol words, ports and addresses make nothing.
  for (const char* bad : {"127.0.0.1,5000,sctp", "127.0.0.1,5000", "127.0.0.1,0,tcp", "127.0.0.1,70000,udp",
                          "localhost,5000,tcp", "300.1.1.1,5000,udp"})
    EXPECT_EQ(qx_driver_networkclientconnect(bad), nullptr) << bad;
  qx_driver_networkuninstall();
  EXPECT_EQ(qx_driver_networkisenabled(), 0);
  qx_mem_uninstall();
  EXPECT_EQ(qx_lowmem_getnumblock(), 0);
}

// ---- Two connections over loopback ----

// Transfers need no worker: without a pool, or with one of one or two
// slots, client and server in one process talk to each other.
TEST_F(qx_lowdriver_net_threads, messages_both_ways_over_tcp_and_udp_whatever_the_pool) {
  for (int32_t slots : {0, 1, 2})
  for (const char* proto : {"tcp", "udp"}) {
    SCOPED_TRACE(std::string(proto) + " with pool slots " + std::to_string(slots));
    qx_sys_threadreset();
    if (slots) qx_sys_threadinit(slots);
    pair_ p = connectpair(proto);
    ASSERT_NE(p.server, nullptr);
    ASSERT_NE(p.client, nullptr);
    EXPECT_EQ(qx_driver_networkgetstatus(p.client), 1);
    // Empty, small and the largest payload, alternating direction: both ends
    // step the one sequence counter for each. An IPv4 datagram carries at
    // most 65,507 bytes, so a UDP packet holds less than a TCP one.
    const int32_t largest = std::strcmp(proto, "tcp") == 0 ? QX_NET_MAXPAYLOAD : 65507 - QX_NET_HEADERSIZE;
    const int32_t sizes[] = {0, 1, 1000, largest};
    for (int32_t i = 0; i < 4; ++i) {
      qx_tdriverconnection* from = i % 2 ? p.server : p.client;
      qx_tdriverconnection* to = i % 2 ? p.client : p.server;
      bytes msg(static_cast<size_t>(sizes[i]));
      for (size_t k = 0; k < msg.size(); ++k) msg[k] = static_cast<uint8_t>(k * 31 + i);
      bytes in(70000, 0xEE);
      int32_t size = 70000, type = -5;
      EXPECT_EQ(qx_driver_networkread(to, &size, in.data(), &type), 2);
      EXPECT_EQ(poll([&] { return qx_driver_networkwrite(from, sizes[i], msg.data(), 0); }), 1);
      EXPECT_EQ(poll([&] { return qx_driver_networkread(to, &size, in.data(), &type); }), 1);
      EXPECT_EQ(size, sizes[i]);
      EXPECT_EQ(type, 0);
      EXPECT_TRUE(std::equal(msg.begin(), msg.end(), in.begin()));
      EXPECT_EQ(in[static_cast<size_t>(sizes[i])], 0xEE);
      EXPECT_EQ(from->sequence, static_cast<uint32_t>(i));
      EXPECT_EQ(to->sequence, static_cast<uint32_t>(i));
    }
    if (std::strcmp(proto, "udp") == 0) {
      static uint8_t big[QX_NET_MAXPAYLOAD];
      EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p.client, largest + 1, big, 0); }), 3);
    }
    qx_driver_networkdisconnect(p.client);
    qx_driver_networkdisconnect(p.server);
  }
}

TEST_F(qx_lowdriver_net_threads, udp_newest_wins_across_the_wrap_and_disconnect_notice) {
  pair_ p = connectpair("udp");
  ASSERT_NE(p.server, nullptr);
  ASSERT_NE(p.client, nullptr);
  // The first unacknowledged message carries order 1.
  char msg[4] = {'a', 'b', 'c', 'd'}, in[65536];
  int32_t size = 65536, type = 0;
  EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p.client, 4, msg, 1); }), 1);
  EXPECT_EQ(poll([&] { return qx_driver_networkread(p.server, &size, in, &type); }), 1);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(p.server->order, 1u);
  // Past the wrap: the sender's next number is 0, the receiver's last is high.
  p.client->order = 0x7FFFFFFF;
  p.server->order = 0x7FFFFFF0;
  size = 65536;
  EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p.client, 4, msg, 1); }), 1);
  EXPECT_EQ(poll([&] { return qx_driver_networkread(p.server, &size, in, &type); }), 1);
  EXPECT_EQ(p.server->order, 0u);
  EXPECT_EQ(size, 4);
  // A broadcast from a client, or from a server bound to loopback, sends nothing.
  EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p.client, 4, msg, 2); }), 1);
  EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p.server, 4, msg, 2); }), 1);
  EXPECT_EQ(p.server->sequence, 0x7FFFFFFFu);
  // A pending read ends with -1 when the peer disconnects.
  size = 65536;
  EXPECT_EQ(qx_driver_networkread(p.server, &size, in, &type), 2);
  qx_driver_networkdisconnect(p.client);
  EXPECT_EQ(poll([&] { return qx_driver_networkread(p.server, &size, in, &type); }), 1);
  EXPECT_EQ(size, -1);
  qx_driver_networkdisconnect(p.server);
}

TEST_F(qx_lowdriver_net_threads, state_rules_and_a_disconnect_that_ends_a_waiting_read) {
  pair_ p = connectpair("tcp");
  ASSERT_NE(p.server, nullptr);
  ASSERT_NE(p.client, nullptr);
  char in[100];
  int32_t size = 70000, type = 0;
  // The size is clamped to one packet's payload.
  EXPECT_EQ(qx_driver_networkread(p.server, &size, in, &type), 2);
  EXPECT_EQ(p.server->size, QX_NET_MAXPAYLOAD);
  // A write while a read is pending fails the connection; the next write starts again.
  EXPECT_EQ(qx_driver_networkwrite(p.server, 4, "abcd", 0), 3);
  EXPECT_EQ(p.server->state, QX_NET_FAILED);
  EXPECT_EQ(qx_driver_networkread(p.server, &size, in, &type), 3);
  EXPECT_EQ(qx_driver_networkwrite(p.server, 4, "abcd", 0), 3);
  EXPECT_EQ(p.server->state, QX_NET_IDLE);
  // Payloads that cannot fit one packet are refused before anything starts.
  static char big[QX_NET_MAXPAYLOAD + 1];
  EXPECT_EQ(qx_driver_networkwrite(p.client, QX_NET_MAXPAYLOAD + 1, big, 0), 3);
  EXPECT_EQ(qx_driver_networkwrite(p.client, -1, big, 0), 3);
  // A read nobody answers is ended by the disconnect, promptly.
  size = 100;
  EXPECT_EQ(qx_driver_networkread(p.client, &size, in, &type), 2);
  auto start = clock_::now();
  qx_driver_networkdisconnect(p.client);
  EXPECT_LT(clock_::now() - start, std::chrono::seconds(2));
  // The server's read of a stream its peer closed fails.
  size = 100;
  EXPECT_EQ(poll([&] { return qx_driver_networkread(p.server, &size, in, &type); }), 3);
  qx_driver_networkdisconnect(p.server);
}

// A read goes on, and is collected, only into the buffer it started with,
// with at least its room: a call naming another buffer or less room (the
// block it started with freed since, and another given) fails the read.
// The message lands in the caller's buffer only in the call that collects
// it, never while the caller is away: one the loop took meanwhile waits in
// the connection, and a failed read delivers it nowhere.
TEST_F(qx_lowdriver_net_threads, a_read_lands_only_in_its_own_buffer_when_collected) {
  pair_ p = connectpair("tcp");
  ASSERT_NE(p.server, nullptr);
  ASSERT_NE(p.client, nullptr);
  struct row {
    const char* what;
    bool other;    // another buffer on the later call
    int32_t room;  // its room
    bool taken;    // the read goes on
  };
  const row rows[] = {
      {"the same buffer and room", false, 100, true},
      {"the same buffer, more room", false, 200, true},
      {"the same buffer, less room", false, 4, false},
      {"another buffer, the same room", true, 100, false},
      {"another buffer, less room", true, 4, false},
  };
  for (const bool arrived : {false, true})
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.what) + (arrived ? ", the message already taken by the loop" : ""));
    bytes first(300, 0xEE), second(300, 0xEE);
    int32_t size = 100, type = 0;
    ASSERT_EQ(qx_driver_networkread(p.client, &size, first.data(), &type), 2);
    if (arrived) {
      // A second call leaves the read to the loop, which takes the message:
      // the client's system acknowledged every byte the server sent, and
      // none waits in the client's socket, which only the loop reads now.
      ASSERT_EQ(qx_driver_networkread(p.client, &size, first.data(), &type), 2);
      EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p.server, 8, "message!", 0); }), 1);
      EXPECT_TRUE(qx_test_waitfor([&] { return unacknowledged(p.server->socket) == 0 && unread(p.client->socket) == 0; }))
          << "the loop never took the message";
      EXPECT_EQ(first, bytes(300, 0xEE)) << "written while the caller was away";
    }
    size = r.room;
    bytes& later = r.other ? second : first;
    const int32_t result = qx_driver_networkread(p.client, &size, later.data(), &type);
    if (!arrived) { EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p.server, 8, "message!", 0); }), 1); }
    if (r.taken) {
      // A message the loop took is collected by the call at once.
      if (arrived) { EXPECT_EQ(result, 1); }
      EXPECT_NE(result, 3);
      if (result == 2) {
        EXPECT_EQ(poll([&] { return qx_driver_networkread(p.client, &size, first.data(), &type); }), 1);
      }
      EXPECT_EQ(size, 8);
      EXPECT_EQ(std::memcmp(first.data(), "message!", 8), 0);
      EXPECT_EQ(first[8], 0xEE);
    } else {
      EXPECT_EQ(result, 3);
      // The read failed; nothing it held lands anywhere.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_EQ(qx_driver_networkread(p.client, &size, first.data(), &type), 3);
      EXPECT_EQ(first, bytes(300, 0xEE));
      // A fresh pair for the next row: the stream lost its framing.
      qx_driver_networkdisconnect(p.client);
      qx_driver_networkdisconnect(p.server);
      p = connectpair("tcp");
      ASSERT_NE(p.server, nullptr);
      ASSERT_NE(p.client, nullptr);
    }
    EXPECT_EQ(second, bytes(300, 0xEE));
  }
  qx_driver_networkdisconnect(p.client);
  qx_driver_networkdisconnect(p.server);
}

// A plain socket plays a faulty peer: every malformed or cut message fails
// the engine's read without writing past the caller's buffer.
TEST_F(qx_lowdriver_net_threads, malformed_tcp_input_fails_the_read) {
  struct { const char* what; bytes wire; int32_t room; } cases[] = {
      {"bad magic", [] { bytes b = packet(8, 0, 2, 0, 0); b[1] = 'Y'; return b; }(), 100},
      {"bad crc", [] { bytes b = packet(8, 0, 2, 0, 0); b[25] ^= 4; return b; }(), 100},
      {"length beyond a packet", [] { bytes b = packet(8, 0, 2, 0, 0); qx_wrbe32(b.data() + 4, 70000); return b; }(), 100},
      {"length beyond the request", packet(60, 0, 2, 0, 0), 50},
      {"not a data packet", packet(0, 0, 3, 0, 0), 100},
      {"closed mid-message", [] { bytes b = packet(40, 0, 2, 0, 0); b.resize(30); return b; }(), 100},
      {"closed mid-header", bytes{'q', 'x', 'n'}, 100},
  };
  // The same bytes start the fuzzer's stream path off: mode 2, counters,
  // room, step, then the wire.
  const std::string dir = qx_test_fuzzseedfolder("net_receive");
  std::filesystem::create_directories(dir);
  for (auto& c : cases) {
    const uint8_t prefix[] = {2, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, static_cast<uint8_t>(c.room >> 8),
                              static_cast<uint8_t>(c.room), 0};
    bytes seed(prefix, prefix + sizeof prefix);
    for (uint8_t b : c.wire) seed.push_back(b);
    std::ofstream(dir + "/stream " + c.what, std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t port = qx_test_freeport(SOCK_STREAM);
    qx_tdriverconnection* server = nullptr;
    std::thread t([&] { server = qx_driver_networkserverconnect((text("tcp", port)).c_str()); });
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = qx_test_waitfor([&] { return connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0; });
    t.join();
    ASSERT_TRUE(connected);
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(send(fd, c.wire.data(), c.wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.wire.size()));
    std::vector<uint8_t> in(static_cast<size_t>(c.room) + 16, 0xEE);
    int32_t size = c.room, type = 0;
    // Bytes already waiting are judged by the first call; a cut message
    // waits for the rest until the peer closes.
    int32_t first = qx_driver_networkread(server, &size, in.data(), &type);
    close(fd);
    EXPECT_EQ(first == 3 ? 3 : poll([&] { return qx_driver_networkread(server, &size, in.data(), &type); }), 3);
    EXPECT_EQ(in[static_cast<size_t>(c.room)], 0xEE);
    qx_driver_networkdisconnect(server);
    EXPECT_FALSE(qx_test_portheld(port, SOCK_STREAM));  // the listener went with its last connection
  }
}

TEST_F(qx_lowdriver_net_threads, raw_reads_and_writes) {
  for (const char* proto : {"tcp", "udp"}) {
    SCOPED_TRACE(proto);
    pair_ p = connectpair(proto);
    ASSERT_NE(p.server, nullptr);
    ASSERT_NE(p.client, nullptr);
    const char msg[] = "raw bytes, no header";
    char in[65536] = {};
    int32_t size = 0, flag = 0;
    // The handshake left spare connect packets behind; take them first.
    for (int32_t i = 0; i < 40; ++i) {
      size = 65536;
      qx_driver_networkrawread(p.server, &size, in, &flag);
    }
    EXPECT_EQ(qx_driver_networkrawwrite(p.client, sizeof msg, msg, 0), 1);
    std::memset(in, 0, sizeof in);
    // The caller's bytes arrive unchanged.
    EXPECT_TRUE(qx_test_waitfor([&] {
      size = sizeof msg;
      return qx_driver_networkrawread(p.server, &size, in, &flag) == 1;
    }));
    EXPECT_EQ(size, static_cast<int32_t>(sizeof msg));
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(in, msg);
    // Nothing waiting: a raw read fails.
    size = 10;
    EXPECT_EQ(qx_driver_networkrawread(p.server, &size, in, &flag), 3);
    qx_driver_networkdisconnect(p.client);
    qx_driver_networkdisconnect(p.server);
  }
}

TEST_F(qx_lowdriver_net_threads, server_without_client_gives_up_and_frees_the_port) {
  for (const char* proto : {"tcp", "udp"}) {
    SCOPED_TRACE(proto);
    const int type = std::strcmp(proto, "tcp") == 0 ? SOCK_STREAM : SOCK_DGRAM;
    const int32_t port = qx_test_freeport(type);
    // Ten tries of 40 ms show what ten of 500 ms do.
    settimings([](qx_tnettimings& t) { t.connecttryms = 40; });
    auto start = clock_::now();
    EXPECT_EQ(qx_driver_networkserverconnect(text(proto, port).c_str()), nullptr);
    EXPECT_GE(clock_::now() - start, std::chrono::milliseconds(380));
    EXPECT_FALSE(qx_test_portheld(port, type));
  }
}

// An independent peer in Python speaks the wire layout both ways: it sends
// packets it built itself and checks every field of the engine's reply.
TEST_F(qx_lowdriver_net_threads, python_peer_over_tcp_and_udp) {
  std::string script = R"PY(
import socket, struct, sys, zlib, time
proto, port = sys.argv[1] if len(sys.argv) > 1 else None, None
line = sys.stdin.read().split()
proto, port = line[0], int(line[1])
def crc(b): return zlib.crc32(b, 0xFFFFFFFF) ^ 0xFFFFFFFF
def build(n, flag, kind, seq, order, payload=b''):
    head = b'qxnw' + struct.pack('>IBBIII', n, flag, kind, seq, order, 0)
    return head[:18] + struct.pack('>I', crc(head + payload)) + payload
def check(p):
    assert p[:4] == b'qxnw', p[:4]
    n, flag, kind, seq, order, c = struct.unpack('>IBBIII', p[4:22])
    assert c == crc(p[:18] + b'\0\0\0\0' + p[22:22 + n]), 'crc'
    return n, flag, kind, seq, order, p[22:22 + n]
deadline = time.time() + 15
payload = bytes(range(200)) * 3
if proto == 'tcp':
    s = socket.socket(); s.settimeout(5)
    while True:
        try: s.connect(('127.0.0.1', port)); break
        except OSError:
            if time.time() > deadline: raise
            time.sleep(0.02)
    s.sendall(build(len(payload), 0, 2, 0, 0, payload))
    head = b''
    while len(head) < 22: head += s.recv(22 - len(head))
    n = struct.unpack('>I', head[4:8])[0]
    body = b''
    while len(body) < n: body += s.recv(n - len(body))
    n, flag, kind, seq, order, data = check(head + body)
    assert (flag, kind, seq, order) == (0, 2, 1, 1), (flag, kind, seq, order)
    assert data == payload[::-1], 'payload'
else:
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.settimeout(0.2)
    peer = None
    while peer is None:
        if time.time() > deadline: raise Exception('no reply')
        s.sendto(build(0, 0, 0, 0, 0x7FFFFFFF) + bytes(8), ('127.0.0.1', port))
        try:
            d, a = s.recvfrom(65535)
            if len(d) == 30 and check(d)[2] == 1 and d[22:] == bytes(8): peer = a
        except socket.timeout: pass
    # Acknowledged message 0, resent until the engine acknowledges 0.
    got = False
    while not got:
        if time.time() > deadline: raise Exception('no ack')
        s.sendto(build(len(payload), 0, 2, 0, 0, payload), peer)
        try:
            while True:
                d, a = s.recvfrom(65535)
                n, flag, kind, seq, order, _ = check(d)
                if kind == 3 and seq == 0: got = True; break
        except socket.timeout: pass
    # The engine's reply, number 1: acknowledge it.
    while True:
        if time.time() > deadline: raise Exception('no data')
        try: d, a = s.recvfrom(65535)
        except socket.timeout: continue
        n, flag, kind, seq, order, data = check(d)
        if kind == 2:
            assert (flag, seq, order, len(d)) == (0, 1, 1, 22 + n)
            assert data == payload[::-1], 'payload'
            s.sendto(build(0, 0, 3, 1, 1) + bytes(8), peer)
            break
print('ok')
)PY";
  for (const char* proto : {"tcp", "udp"}) {
    SCOPED_TRACE(proto);
    const int type = std::strcmp(proto, "tcp") == 0 ? SOCK_STREAM : SOCK_DGRAM;
    const int32_t port = qx_test_freeport(type);
    std::string out;
    bool ok = false;
    qx_tdriverconnection* server = nullptr;
    std::atomic<bool> bound{false};
    std::thread peer([&] {
      qx_test_waitfor([&] { return bound.load(); });
      out = qx_test_python(script, std::string(proto) + " " + std::to_string(port), &ok);
    });
    std::thread watcher([&] {
      qx_test_waitfor([&] { return qx_test_portheld(port, type); });
      bound = true;
    });
    server = qx_driver_networkserverconnect(("server," + std::to_string(port) + "," + proto).c_str());
    bound = true;
    watcher.join();
    if (server) {
      bytes in(65536), reply;
      int32_t size = 65536, t = 0;
      EXPECT_EQ(poll([&] { return qx_driver_networkread(server, &size, in.data(), &t); }, 10000), 1);
      reply.assign(in.rbegin() + (65536 - size), in.rend());
      EXPECT_EQ(size, 600);
      EXPECT_EQ(poll([&] { return qx_driver_networkwrite(server, size, reply.data(), 0); }, 10000), 1);
    }
    peer.join();
    EXPECT_TRUE(ok) << out;
    EXPECT_EQ(out, "ok\n");
    ASSERT_NE(server, nullptr);
    qx_driver_networkdisconnect(server);
  }
}

// Reads started on several connections at once, answered in the opposite
// order: each job fills its own connection's buffer. A server given no
// address listens on loopback only.
TEST_F(qx_lowdriver_net_threads, concurrent_transfers_keep_to_their_connections) {
  pair_ p[3];
  for (auto& q : p) {
    const int32_t port = qx_test_freeport(SOCK_STREAM);
    std::atomic<bool> done{false};
    std::thread server([&] {
      q.server = qx_driver_networkserverconnect(("anywhere," + std::to_string(port) + ",tcp").c_str());
      done = true;
    });
    qx_test_waitfor([&] { return qx_test_portheld(port, SOCK_STREAM) || done.load(); });
    EXPECT_EQ(listenaddress(port), "0100007F");
    q.client = qx_driver_networkclientconnect(text("tcp", port).c_str());
    server.join();
    ASSERT_NE(q.server, nullptr);
    ASSERT_NE(q.client, nullptr);
  }
  char in[3][100] = {};
  int32_t size[3] = {100, 100, 100}, type[3] = {};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(qx_driver_networkread(p[i].server, &size[i], in[i], &type[i]), 2);
  for (int32_t i = 2; i >= 0; --i) {
    std::string msg = "message for " + std::to_string(i);
    EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p[i].client, static_cast<int32_t>(msg.size() + 1), msg.c_str(), 0); }), 1);
  }
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(poll([&] { return qx_driver_networkread(p[i].server, &size[i], in[i], &type[i]); }), 1);
    EXPECT_EQ(std::string(in[i]), "message for " + std::to_string(i));
  }
  for (auto& q : p) {
    qx_driver_networkdisconnect(q.client);
    qx_driver_networkdisconnect(q.server);
  }
}

// The peer's disconnect notices wait in the socket when the first
// acknowledged message (number 0, the number every notice carries) goes out:
// the message is lost, so the write fails rather than reporting it delivered.
TEST_F(qx_lowdriver_net_threads, udp_write_to_a_peer_that_left_fails) {
  pair_ p = connectpair("udp");
  ASSERT_NE(p.server, nullptr);
  ASSERT_NE(p.client, nullptr);
  qx_driver_networkdisconnect(p.client);
  EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p.server, 4, "gone", 0); }), 3);
  qx_driver_networkdisconnect(p.server);
}

// ---- Peers that hold no thread ----

// Fifty peers that say nothing, fifty that stop inside a header and ten that
// stop inside a body, each with a read pending on the server: a valid client
// that comes after them is still answered at once. The stalled ones fail on
// their own deadline; the silent ones wait on.
TEST_F(qx_lowdriver_net_threads, idle_and_stalled_peers_never_delay_a_valid_client) {
  // A client held up behind a stalled peer would wait the stall time; the
  // bound below is that time, so a loaded machine does not fail the test.
  constexpr int32_t kStallms = 1000;
  settimings([](qx_tnettimings& t) { t.stallms = kStallms; });
  const int32_t port = qx_test_freeport(SOCK_STREAM);
  constexpr int32_t kIdle = 50, kHalfHeader = 50, kHalfBody = 10, kBad = kIdle + kHalfHeader + kHalfBody;
  std::vector<qx_tdriverconnection*> served(kBad + 1, nullptr);
  std::thread server([&] {
    for (auto& c : served) c = qx_driver_networkserverconnect(text("tcp", port).c_str());
  });
  ASSERT_TRUE(qx_test_waitfor([&] { return qx_test_portheld(port, SOCK_STREAM); }));
  std::vector<int> peers;
  const bytes half = packet(100, 0, 2, 0, 0);
  for (int32_t i = 0; i < kBad; ++i) {
    int fd = plainclient(port);
    ASSERT_GE(fd, 0);
    const size_t cut = i < kIdle ? 0 : i < kIdle + kHalfHeader ? 11 : 60;
    if (cut) {
      ASSERT_EQ(send(fd, half.data(), cut, MSG_NOSIGNAL), static_cast<ssize_t>(cut));
    }
    peers.push_back(fd);
  }
  qx_tdriverconnection* client = qx_driver_networkclientconnect(text("tcp", port).c_str());
  server.join();
  ASSERT_NE(client, nullptr);
  for (auto* c : served) ASSERT_NE(c, nullptr);
  std::vector<bytes> in(served.size(), bytes(100));
  std::vector<int32_t> size(served.size(), 100), type(served.size()), result(served.size(), 2);
  for (size_t i = 0; i < served.size(); ++i)
    EXPECT_EQ(qx_driver_networkread(served[i], &size[i], in[i].data(), &type[i]), 2);

  const auto start = clock_::now();
  ASSERT_EQ(qx_driver_networkwrite(client, 5, "hello", 0), 1);
  char answer[16] = {};
  int32_t asize = sizeof answer, atype = 0;
  int32_t answered = 2;
  qx_test_waitfor([&] {
    for (size_t i = 0; i < served.size(); ++i) {
      if (result[i] != 2) continue;
      result[i] = qx_driver_networkread(served[i], &size[i], in[i].data(), &type[i]);
      if (result[i] == 1) {
        EXPECT_EQ(qx_driver_networkwrite(served[i], 5, "world", 0), 1);
      }
    }
    return (answered = qx_driver_networkread(client, &asize, answer, &atype)) != 2;
  }, 2000);
  const auto took = clock_::now() - start;
  EXPECT_EQ(answered, 1);
  EXPECT_STREQ(answer, "world");
  EXPECT_LT(took, std::chrono::milliseconds(kStallms));
  EXPECT_EQ(result[kBad], 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in[kBad].data()), 5), "hello");

  // Past the stall time every stalled read has failed, and only those.
  qx_test_waitfor([&] {
    int32_t failed = 0;
    for (int32_t i = 0; i < kBad; ++i) {
      if (result[i] == 2) result[i] = qx_driver_networkread(served[i], &size[i], in[i].data(), &type[i]);
      failed += result[i] == 3;
    }
    return failed == kHalfHeader + kHalfBody;
  }, 3 * kStallms);
  for (int32_t i = 0; i < kBad; ++i) EXPECT_EQ(result[i], i < kIdle ? 2 : 3) << "peer " << i;
  for (int fd : peers) close(fd);
  for (auto* c : served) qx_driver_networkdisconnect(c);
  qx_driver_networkdisconnect(client);
}

// A peer that never reads: the framed write that finds the stream full, and
// a raw write of more than the stream holds, fail once nothing moved for the
// stall time. An acknowledged UDP message nobody acknowledges fails the same way.
TEST_F(qx_lowdriver_net_threads, stalled_writes_fail_within_their_deadline) {
  settimings([](qx_tnettimings& t) { t.stallms = 200; });
  int fd = -1;
  qx_tdriverconnection* server = serveplain(qx_test_freeport(SOCK_STREAM), &fd);
  ASSERT_GE(fd, 0);
  ASSERT_NE(server, nullptr);
  static uint8_t block[QX_NET_MAXPAYLOAD];
  // Writes go through while the system's buffers take them; then one stalls.
  int32_t r = 1, writes = 0;
  auto start = clock_::now();
  while (r == 1 && ++writes < 2000) r = poll([&] { return qx_driver_networkwrite(server, QX_NET_MAXPAYLOAD, block, 0); });
  EXPECT_EQ(r, 3);
  EXPECT_EQ(server->state, QX_NET_IDLE);
  EXPECT_LT(clock_::now() - start, std::chrono::seconds(4));

  std::vector<uint8_t> huge(64u << 20, 0x33);
  start = clock_::now();
  EXPECT_EQ(qx_driver_networkrawwrite(server, static_cast<int32_t>(huge.size()), huge.data(), 0), 3);
  EXPECT_GE(clock_::now() - start, std::chrono::milliseconds(150));
  EXPECT_LT(clock_::now() - start, std::chrono::seconds(3));
  close(fd);
  qx_driver_networkdisconnect(server);

  pair_ p = connectpair("udp");
  ASSERT_NE(p.server, nullptr);
  ASSERT_NE(p.client, nullptr);
  start = clock_::now();
  EXPECT_EQ(poll([&] { return qx_driver_networkwrite(p.client, 4, "lost", 0); }), 3);
  EXPECT_GE(clock_::now() - start, std::chrono::milliseconds(150));
  qx_driver_networkdisconnect(p.client);
  qx_driver_networkdisconnect(p.server);
}

// A batch of writes frames its messages exactly as single writes would,
// numbered on from the connection's counter, and a batch larger than the
// socket takes at once goes on from where the system stopped while the peer
// drains it; the next single write carries the next number. A UDP
// connection answers -1 (its messages go one write at a time).
TEST_F(qx_lowdriver_net_threads, batch_writes_frame_like_single_writes_and_resume) {
  int fd = -1;
  qx_tdriverconnection* server = serveplain(qx_test_freeport(SOCK_STREAM), &fd);
  ASSERT_GE(fd, 0);
  ASSERT_NE(server, nullptr);
  // A small send buffer: while the peer reads nothing, the batch (330 KB)
  // cannot leave in one go.
  const int small = 16384;
  setsockopt(server->socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::vector<bytes> payloads;
  std::vector<qx_tnetmessage> batch;
  bytes want;
  uint32_t seq = 0;  // a fresh connection's first message carries 0
  for (uint32_t i = 0; i < 12; ++i, ++seq) {
    const uint32_t size = i == 0 ? 0 : i * 5000 + 17;  // an empty message too
    bytes p = packet(size, 0, QX_NET_DATA, seq, seq, static_cast<uint8_t>(0x40 + i));
    want.insert(want.end(), p.begin(), p.end());
    // The room in front of each payload holds junk: the layer writes the header there.
    std::fill(p.begin(), p.begin() + QX_NET_HEADERSIZE, 0xEE);
    payloads.push_back(p);
  }
  for (bytes& b : payloads)
    batch.push_back({static_cast<int32_t>(b.size()) - QX_NET_HEADERSIZE, b.data() + QX_NET_HEADERSIZE});
  bytes tail = packet(5, 0, QX_NET_DATA, seq, seq, 'a');
  want.insert(want.end(), tail.begin(), tail.end());

  EXPECT_EQ(qx_lowdriver_networkwritebatch(server, 12, batch.data()), 2);
  for (bytes& b : payloads) std::fill(b.begin(), b.end(), 0);  // copied at the start: no longer read
  bytes got(want.size());
  std::atomic<bool> drained{false};
  std::thread peer([&] {
    size_t at = 0;
    while (at < got.size()) {
      ssize_t k = recv(fd, got.data() + at, got.size() - at, 0);
      if (k <= 0) break;
      at += static_cast<size_t>(k);
    }
    drained = true;
  });
  EXPECT_EQ(poll([&] { return qx_driver_networkwritebatch(server, 12, batch.data()); }), 1);
  EXPECT_EQ(server->state, QX_NET_IDLE);
  bytes five = {'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(poll([&] { return qx_driver_networkwrite(server, 5, five.data(), 0); }), 1);
  qx_test_waitfor([&] { return drained.load(); }, 5000);
  shutdown(fd, SHUT_RDWR);  // a peer still waiting gives up
  peer.join();
  EXPECT_TRUE(got == want);

  // Counts and sizes out of range fail at once and leave the connection idle.
  qx_tnetmessage big[2] = {{QX_NET_MAXPAYLOAD + 1, five.data() + 1}, {-1, five.data() + 1}};
  EXPECT_EQ(qx_driver_networkwritebatch(server, 1, big), 3);
  EXPECT_EQ(qx_driver_networkwritebatch(server, 1, big + 1), 3);
  EXPECT_EQ(qx_driver_networkwritebatch(server, 0, big), 3);
  EXPECT_EQ(qx_driver_networkwritebatch(server, QX_NET_MAXBATCH + 1, big), 3);
  EXPECT_EQ(server->state, QX_NET_IDLE);
  close(fd);
  qx_driver_networkdisconnect(server);

  pair_ p = connectpair("udp");
  ASSERT_NE(p.client, nullptr);
  EXPECT_EQ(qx_driver_networkwritebatch(p.client, 1, batch.data()), -1);
  qx_driver_networkdisconnect(p.client);
  qx_driver_networkdisconnect(p.server);
}

// A stream of packets far longer than the connection takes in at once,
// largest ones among them, arriving all together: every framed read gives
// the next packet whole and in order wherever the stream's reads cut it,
// and the bytes behind the last packet stay for a raw read.
TEST_F(qx_lowdriver_net_threads, a_long_run_of_packets_arriving_together_reads_back_in_order) {
  int fd = -1;
  qx_tdriverconnection* server = serveplain(qx_test_freeport(SOCK_STREAM), &fd);
  ASSERT_GE(fd, 0);
  ASSERT_NE(server, nullptr);
  const uint32_t sizes[] = {QX_NET_MAXPAYLOAD, 17, QX_NET_MAXPAYLOAD, 40000, 1,    QX_NET_MAXPAYLOAD,
                            QX_NET_MAXPAYLOAD, 0,  30000,             QX_NET_MAXPAYLOAD, 5, QX_NET_MAXPAYLOAD};
  bytes stream;
  uint32_t seq = 0;
  for (uint32_t s : sizes) {
    bytes p = packet(s, 0, QX_NET_DATA, seq, seq, static_cast<uint8_t>(seq * 11));
    stream.insert(stream.end(), p.begin(), p.end());
    ++seq;
  }
  const bytes after = {'a', 'f', 't', 'e', 'r'};
  stream.insert(stream.end(), after.begin(), after.end());
  std::thread peer([&] {
    size_t at = 0;
    while (at < stream.size()) {
      ssize_t k = send(fd, stream.data() + at, stream.size() - at, MSG_NOSIGNAL);
      if (k <= 0) break;
      at += static_cast<size_t>(k);
    }
  });
  // Let the peer run ahead so that the stream piles up in the socket.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  bytes in(QX_NET_MAXPAYLOAD + 1);
  for (uint32_t i = 0; i < std::size(sizes); ++i) {
    SCOPED_TRACE(i);
    int32_t size = QX_NET_MAXPAYLOAD, type = -1;
    ASSERT_EQ(poll([&] { return qx_driver_networkread(server, &size, in.data(), &type); }), 1);
    ASSERT_EQ(size, static_cast<int32_t>(sizes[i]));
    bool same = true;
    for (uint32_t k = 0; k < sizes[i]; ++k) same &= in[k] == static_cast<uint8_t>(i * 11 + k);
    EXPECT_TRUE(same);
  }
  peer.join();
  int32_t size = static_cast<int32_t>(after.size()), flag = 0;
  EXPECT_EQ(qx_driver_networkrawread(server, &size, in.data(), &flag), 1);
  EXPECT_EQ(bytes(in.begin(), in.begin() + size), after);
  close(fd);
  qx_driver_networkdisconnect(server);
}

// A raw read takes a message that arrives in two parts, and fails when the
// second part never comes.
TEST_F(qx_lowdriver_net_threads, raw_read_waits_for_the_rest_within_the_deadline) {
  settimings([](qx_tnettimings& t) { t.stallms = 200; });
  int fd = -1;
  qx_tdriverconnection* server = serveplain(qx_test_freeport(SOCK_STREAM), &fd);
  ASSERT_NE(server, nullptr);
  char in[16] = {};
  int32_t size = 10, flag = 0;
  ASSERT_EQ(send(fd, "01234", 5, MSG_NOSIGNAL), 5);
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send(fd, "56789", 5, MSG_NOSIGNAL);
  });
  EXPECT_EQ(qx_driver_networkrawread(server, &size, in, &flag), 1);
  later.join();
  EXPECT_STREQ(in, "0123456789");
  ASSERT_EQ(send(fd, "01234", 5, MSG_NOSIGNAL), 5);
  auto start = clock_::now();
  EXPECT_EQ(qx_driver_networkrawread(server, &size, in, &flag), 3);
  EXPECT_GE(clock_::now() - start, std::chrono::milliseconds(150));
  close(fd);
  qx_driver_networkdisconnect(server);
}

// ---- UDP connects ----

// A bounded flood of junk on the port (noise, damaged requests, packets of
// other kinds) costs a waiting server connect none of its tries.
TEST_F(qx_lowdriver_net_threads, udp_server_under_a_junk_flood_accepts_a_valid_client) {
  const int32_t port = qx_test_freeport(SOCK_DGRAM);
  qx_tdriverconnection* server = nullptr;
  std::thread t([&] { server = qx_driver_networkserverconnect(text("udp", port).c_str()); });
  ASSERT_TRUE(qx_test_waitfor([&] { return qx_test_portheld(port, SOCK_DGRAM); }));
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bytes damaged = packet(0, 0, 0, 0, 0x7FFFFFFF);
    damaged[20] ^= 1;
    const bytes junk[] = {bytes(30, 0x41), damaged, packet(8, 0, 2, 0, 0), packet(0, 0, 3, 0, 0), bytes{'q', 'x'}};
    for (int32_t i = 0; i < 20000 && !stop; ++i) {
      const bytes& j = junk[i % 5];
      sendto(fd, j.data(), j.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
      if (i % 200 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(fd);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  qx_tdriverconnection* client = qx_driver_networkclientconnect(text("udp", port).c_str());
  t.join();
  stop = true;
  flood.join();
  ASSERT_NE(server, nullptr);
  ASSERT_NE(client, nullptr);
  char in[16] = {};
  int32_t size = 16, type = 0;
  EXPECT_EQ(qx_driver_networkread(server, &size, in, &type), 2);
  EXPECT_EQ(poll([&] { return qx_driver_networkwrite(client, 6, "valid", 0); }), 1);
  EXPECT_EQ(poll([&] { return qx_driver_networkread(server, &size, in, &type); }), 1);
  EXPECT_STREQ(in, "valid");
  qx_driver_networkdisconnect(client);
  qx_driver_networkdisconnect(server);
}

// Ten clients that connect one after another each connect at once, whether
// the server connect already waits or comes a little later (the request is
// queued), and each pair talks to its own peer.
TEST_F(qx_lowdriver_net_threads, udp_clients_one_after_another_each_connect_at_once) {
  const int32_t port = qx_test_freeport(SOCK_DGRAM);
  constexpr int32_t kClients = 10;
  std::vector<qx_tdriverconnection*> servers(kClients, nullptr), clients(kClients, nullptr);
  std::thread t([&] {
    for (int32_t i = 0; i < kClients; ++i) {
      if (i % 2) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      servers[i] = qx_driver_networkserverconnect(text("udp", port).c_str());
    }
  });
  ASSERT_TRUE(qx_test_waitfor([&] { return qx_test_portheld(port, SOCK_DGRAM); }));
  for (int32_t i = 0; i < kClients; ++i) {
    auto start = clock_::now();
    clients[i] = qx_driver_networkclientconnect(text("udp", port).c_str());
    EXPECT_NE(clients[i], nullptr) << i;
    EXPECT_LT(clock_::now() - start, std::chrono::milliseconds(1000)) << i;
  }
  t.join();
  for (int32_t i = 0; i < kClients; ++i) {
    ASSERT_NE(servers[i], nullptr) << i;
    ASSERT_NE(clients[i], nullptr) << i;
    const std::string msg = "client " + std::to_string(i);
    char in[16] = {};
    int32_t size = 16, type = 0;
    EXPECT_EQ(qx_driver_networkread(servers[i], &size, in, &type), 2);
    EXPECT_EQ(poll([&] { return qx_driver_networkwrite(clients[i], static_cast<int32_t>(msg.size() + 1), msg.c_str(), 0); }), 1);
    EXPECT_EQ(poll([&] { return qx_driver_networkread(servers[i], &size, in, &type); }), 1);
    EXPECT_EQ(std::string(in), msg);
  }
  for (int32_t i = 0; i < kClients; ++i) {
    qx_driver_networkdisconnect(clients[i]);
    qx_driver_networkdisconnect(servers[i]);
  }
  EXPECT_FALSE(qx_test_portheld(port, SOCK_DGRAM));
}

// ---- Limits and the loop's thread ----

// The connects keep the whole connect window (five seconds), so that a busy
// machine still pairs them, and a refusal that waited for it would be plain.
TEST_F(qx_lowdriver_net_threads, peer_cap_refuses_connects_past_it) {
  settimings([](qx_tnettimings& t) { t.maxpeers = 2; });
  pair_ p = connectpair("tcp");
  ASSERT_NE(p.server, nullptr);
  ASSERT_NE(p.client, nullptr);
  const int32_t port = qx_test_freeport(SOCK_STREAM);
  auto start = clock_::now();
  EXPECT_EQ(qx_driver_networkserverconnect(text("tcp", port).c_str()), nullptr);
  EXPECT_EQ(qx_driver_networkclientconnect(text("udp", port).c_str()), nullptr);
  EXPECT_LT(clock_::now() - start, std::chrono::milliseconds(150));  // refused without waiting
  EXPECT_FALSE(qx_test_portheld(port, SOCK_STREAM));
  qx_driver_networkdisconnect(p.client);
  // Room for one again: the server end takes it, the client end is refused.
  pair_ q = connectpair("udp");
  EXPECT_NE(q.server, nullptr);
  EXPECT_EQ(q.client, nullptr);
  qx_driver_networkdisconnect(q.server);
  qx_driver_networkdisconnect(p.server);
}

// The layer's loop threads by id: the threads of the process that carry the
// loop's name. The fixture's worker pool has threads of its own, and ids
// are reused: only the name tells.
std::set<std::string> loopthreads() {
  std::set<std::string> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string name;
      if (std::getline(comm, name) && name == QX_NET_LOOPTHREAD) ids.insert(e->d_name);
    }
    closedir(d);
  }
  return ids;
}
// A joined thread can stay listed for a moment while the system ends it.
bool noloopthread() {
  return qx_test_waitfor([] { return loopthreads().empty(); });
}

TEST_F(qx_lowdriver_net_threads, the_loop_thread_comes_and_goes_with_install) {
  qx_driver_networkuninstall();
  EXPECT_TRUE(noloopthread());
  qx_driver_networkinstall();
  const std::set<std::string> loop = loopthreads();
  EXPECT_EQ(loop.size(), 1u);
  qx_driver_networkinstall();  // a second install changes nothing
  EXPECT_EQ(loopthreads(), loop);
  pair_ p = connectpair("tcp");
  char in[8];
  int32_t size = 8, type = 0;
  EXPECT_EQ(qx_driver_networkread(p.server, &size, in, &type), 2);
  qx_driver_networkuninstall();  // with a read still pending
  EXPECT_TRUE(noloopthread());
  EXPECT_EQ(qx_driver_networkisenabled(), 0);
  qx_driver_networkinstall();
}

// A program that ends with the layer installed (its loop thread running,
// after a connection came and went) ends with its own status: by exit (as a
// return from main does) or by the fatal exit. Each runs in a child process
// that installs the layer itself.
TEST_F(qx_lowdriver_net_f, ending_the_process_with_the_layer_installed_keeps_its_status) {
  auto endwith = [](bool fatal, int status) {
    qx_driver_networkinstall();
    pair_ p = connectpair("tcp");
    char in[8];
    int32_t size = 8, type = 0;
    if (!p.server || qx_driver_networkread(p.server, &size, in, &type) != 2) std::_Exit(100);
    // The records go, so that a leak check at exit sees none; the loop runs on.
    qx_driver_networkdisconnect(p.client);
    qx_driver_networkdisconnect(p.server);
    if (fatal) qx_driver_fatalexit();
    std::exit(status);
  };
  EXPECT_EXIT(endwith(false, 0), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(endwith(false, 3), testing::ExitedWithCode(3), "");
  EXPECT_EXIT(endwith(true, 0), testing::ExitedWithCode(255), "");
}

TEST(qx_lowdriver_net, address_fields) {
  struct { const char* text; int32_t n; const char* want; } cases[] = {
      {"127.0.0.1,5000,tcp", 0, "127.0.0.1"}, {"127.0.0.1,5000,tcp", 1, "5000"}, {"127.0.0.1,5000,tcp", 2, "tcp"},
      {" 10.0.0.2 , 0x1388 ,  UDP ", 2, "UDP"}, {" 10.0.0.2 , 0x1388 ,  UDP ", 1, "0x1388"},
      {"\"host\",1,tcp", 0, "host"}, {"a,,tcp", 1, nullptr}, {"a,1", 2, nullptr}, {"", 0, nullptr},
      {"a,1,tcp", -1, nullptr}};
  for (auto& c : cases) {
    char out[512];
    int32_t r = qx_lowdriver_networkgetfield(out, c.text, c.n);
    EXPECT_EQ(r, c.want ? 0 : -1) << c.text << " " << c.n;
    EXPECT_STREQ(out, c.want ? c.want : "") << c.text << " " << c.n;
  }
  // Nothing past 511 characters is read.
  std::string longtext = std::string(600, 'x') + ",1,tcp";
  char out[512];
  EXPECT_EQ(qx_lowdriver_networkgetfield(out, longtext.c_str(), 1), -1);
  EXPECT_EQ(qx_lowdriver_networkgetfield(out, longtext.c_str(), 0), 0);
  EXPECT_EQ(std::strlen(out), 511u);
}
