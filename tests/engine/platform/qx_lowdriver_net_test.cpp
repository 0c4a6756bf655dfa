// The socket layer: the packet header against Python's struct and zlib, the
// receive rules of one datagram, and two engine connections (or an engine
// and a plain socket, or a Python peer) over loopback TCP and UDP with a real
// worker pool. Every wait on a peer is bounded.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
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
  for (auto c : cases) {
    built.push_back(packet(c.length, c.flag, c.kind, c.seq, c.order));
    input += std::to_string(c.length) + " " + std::to_string(c.flag) + " " + std::to_string(c.kind) + " " +
             std::to_string(c.seq) + " " + std::to_string(c.order) + "\n";
  }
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

TEST_F(qx_lowdriver_net_threads, messages_both_ways_over_tcp_and_udp) {
  for (const char* proto : {"tcp", "udp"}) {
    SCOPED_TRACE(proto);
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
    EXPECT_EQ(qx_driver_networkread(server, &size, in.data(), &type), 2);
    close(fd);
    EXPECT_EQ(poll([&] { return qx_driver_networkread(server, &size, in.data(), &type); }), 3);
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
    auto start = clock_::now();
    EXPECT_EQ(qx_driver_networkserverconnect(text(proto, port).c_str()), nullptr);
    EXPECT_GE(clock_::now() - start, std::chrono::milliseconds(4000));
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

// With the only worker handed a read whose job cannot run yet (the driver
// lock is held here), a second read must neither run inline (a receive
// would hold this thread until its message came) nor take the older
// connection: it stays pending and goes to the worker once it is free. A
// pool without workers runs each job inline on its own connection.
TEST_F(qx_lowdriver_net_threads, busy_workers_defer_transfers_to_their_own_connections) {
  qx_sys_threadreset();
  qx_sys_threadinit(2);
  pair_ p[2] = {connectpair("tcp"), connectpair("tcp")};
  for (auto& q : p) {
    ASSERT_NE(q.server, nullptr);
    ASSERT_NE(q.client, nullptr);
  }
  const char* msg[2] = {"older connection", "newer connection"};
  for (int32_t i = 0; i < 2; ++i)
    ASSERT_EQ(poll([&] { return qx_driver_networkwrite(p[i].client, 17, msg[i], 0); }), 1);
  ASSERT_TRUE(qx_test_waitfor([] { return qx_sys_threadgetstate(1) == 0; }));
  char in[2][100] = {};
  int32_t size[2] = {100, 100}, type[2] = {};
  qx_driver_threadlock();
  EXPECT_EQ(qx_driver_networkread(p[0].server, &size[0], in[0], &type[0]), 2);
  EXPECT_EQ(qx_driver_networkread(p[1].server, &size[1], in[1], &type[1]), 2);
  qx_driver_threadunlock();
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(poll([&] { return qx_driver_networkread(p[i].server, &size[i], in[i], &type[i]); }), 1);
    EXPECT_STREQ(in[i], msg[i]);
  }
  qx_sys_threadreset();
  qx_sys_threadinit(1);
  EXPECT_EQ(qx_driver_networkwrite(p[1].client, 17, msg[0], 0), 1);
  size[1] = 100;
  EXPECT_EQ(qx_driver_networkread(p[1].server, &size[1], in[1], &type[1]), 1);
  EXPECT_STREQ(in[1], msg[0]);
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
