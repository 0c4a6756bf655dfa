// The command protocol: the message buffer's byte order and wrap, commands
// of every parameter kind between two engine connections over loopback TCP
// and UDP (with and without the cipher), an independent Python peer that
// decodes and builds commands from the wire layout alone, and malformed
// commands from a plain socket that must fail the transfer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qx_crunch.h"
#include "qx_crypt.h"
#include "qx_driver.h"
#include "qx_lowdriver_net.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_network.h"
#include "qx_plugin.h"
#include "qx_sys.h"
#include "qx_systhread.h"
#include "qx_str.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_net.h"
#include "qx_test_python.h"

namespace {

using bytes = std::vector<uint8_t>;
using clock_ = std::chrono::steady_clock;

std::string address(const char* proto, int32_t port) {
  return "127.0.0.1," + std::to_string(port) + "," + proto;
}

struct pair_ {
  qx_tnetwork* server = nullptr;
  qx_tnetwork* client = nullptr;
};

// The server connect waits for its client on a thread of its own.
pair_ connectpair(const char* proto) {
  const int type = std::strcmp(proto, "tcp") == 0 ? SOCK_STREAM : SOCK_DGRAM;
  const int32_t port = qx_test_freeport(type);
  pair_ p;
  std::atomic<bool> done{false};
  std::thread server([&] {
    p.server = qx_network_serverconnect(address(proto, port).c_str());
    done = true;
  });
  qx_test_waitfor([&] { return qx_test_portheld(port, type) || done.load(); }, 5000);
  for (int32_t i = 0; i < 20 && !p.client && !done.load(); ++i) {
    p.client = qx_network_clientconnect(address(proto, port).c_str());
    if (!p.client) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  server.join();
  return p;
}

// Runs manage until the receiver has shown state 6 and the sender state 8
// (each lasts one call), or either failed.
bool transfer(qx_tnetwork* sender, qx_tnetwork* receiver) {
  bool sent = false, got = false;
  qx_test_waitfor([&] {
    qx_network_manage();
    sent |= sender->state == QX_NETWORK_SENT;
    got |= receiver->state == QX_NETWORK_RECEIVED;
    return (sent && got) || sender->state == QX_NETWORK_FAILED || receiver->state == QX_NETWORK_FAILED;
  });
  return sent && got;
}

bytes randombytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  bytes v(n);
  // Runs and noise, so the packer meets both.
  for (size_t i = 0; i < n; ++i) v[i] = (i / 700) % 2 ? static_cast<uint8_t>(i / 700) : static_cast<uint8_t>(rng());
  return v;
}

class qx_network_threads : public testing::Test {
 protected:
  virtual uint32_t heap() { return 32u << 20; }
  void SetUp() override {
    qx_sys_setdebugmode(0);
    qx_lowmem_init(heap());
    qx_network_install();
    ASSERT_NE(qx_network_getstacks(), nullptr);
  }
  void TearDown() override {
    qx_network_uninstall();
    qx_lowdriver_networksettimings(nullptr);
    qx_mem_uninstall();
    EXPECT_EQ(qx_lowmem_getnumblock(), 0);
    qx_lowmem_reset();
  }
};

// A connection record without a socket: enough for the message buffer.
struct bufferonly {
  bytes buffer = bytes(QX_NETWORK_BUFFERSIZE + 8);
  bytes packing = bytes(static_cast<size_t>(qx_crunch_getsize(QX_NETWORK_BUFFERSIZE) + 8));
  qx_tnetwork n{};
  bufferonly() {
    n.buffer = buffer.data();
    n.packing = packing.data();
  }
};

}  // namespace

// ---- Message buffer ----

TEST(qx_network, buffer_values_are_big_endian) {
  bufferonly b;
  qx_tnetwork* n = &b.n;
  qx_network_bufferwriteint8(n, -2);
  qx_network_bufferwriteint16(n, 0x1234);
  qx_network_bufferwriteint32(n, 0x89ABCDEF);
  qx_network_bufferwriteint64(n, 0x01020304);
  qx_network_bufferwritefloat32(n, 1.5f);
  qx_network_bufferwritefloat64(n, -2.0f);
  qx_network_bufferwritefloat16(n, 0.5f);
  qx_network_bufferwritebuffer(n, "xyz", 3);
  const bytes want = {0xFE, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x02, 0x03, 0x04, 0x3F, 0xC0, 0x00,
                      0x00, 0xC0, 0x00, 0x00, 0x00, 0x38, 0x00, 'x',  'y',  'z'};
  ASSERT_EQ(qx_network_buffergetsize(n), static_cast<int32_t>(want.size()));
  EXPECT_TRUE(std::equal(want.begin(), want.end(), b.buffer.begin()));
  qx_network_bufferreset(n);
  EXPECT_EQ(qx_network_bufferreadint8(n), -2);
  EXPECT_EQ(qx_network_bufferreadint16(n), 0x1234);
  EXPECT_EQ(qx_network_bufferreaduint32(n), 0x89ABCDEFu);
  // The "64-bit" reader moves the same 4 bytes its writer wrote.
  EXPECT_EQ(qx_network_bufferreadint64(n), 0x01020304);
  EXPECT_EQ(qx_network_bufferreadfloat32(n), 1.5f);
  EXPECT_EQ(qx_network_bufferreadfloat64(n), -2.0f);
  EXPECT_EQ(qx_network_bufferreadfloat16(n), 0.5f);
  char text[4] = {};
  EXPECT_EQ(qx_network_bufferreadbuffer(n, text, 3), 3);
  EXPECT_STREQ(text, "xyz");
  qx_network_bufferreset(n);
  EXPECT_EQ(qx_network_bufferreaduint8(n), 0xFE);
  EXPECT_EQ(qx_network_bufferreadint32(n), 0x123489AB);  // unaligned reads straddle values
}

TEST(qx_network, cursor_wraps_and_blocks_stop_at_the_end) {
  bufferonly b;
  qx_tnetwork* n = &b.n;
  qx_network_buffersetsize(n, 65535);
  qx_network_bufferwriteint8(n, 7);
  EXPECT_EQ(qx_network_buffergetsize(n), 0);
  // A 4-byte value at 65,534 wraps after its second byte.
  qx_network_buffersetsize(n, 65534);
  qx_network_bufferwriteint32(n, 0x0A0B0C0D);
  EXPECT_EQ(qx_network_buffergetsize(n), 2);
  EXPECT_EQ(b.buffer[65534], 0x0A);
  EXPECT_EQ(b.buffer[0], 0x0C);
  // A block copy is cut at the end and the cursor returns to 0.
  qx_network_buffersetsize(n, 65530);
  bytes big(100, 0x77);
  EXPECT_EQ(qx_network_bufferwritebuffer(n, big.data(), 100), 6);
  EXPECT_EQ(qx_network_buffergetsize(n), 0);
  EXPECT_EQ(b.buffer[65536], 0);  // the trailer is never written
  // Sizes outside the buffer are kept inside it.
  qx_network_buffersetsize(n, 70000);
  EXPECT_EQ(qx_network_buffergetsize(n), 65536);
  qx_network_bufferwriteint8(n, 1);
  EXPECT_EQ(qx_network_buffergetsize(n), 1);
  qx_network_buffersetsize(n, -4);
  EXPECT_EQ(qx_network_buffergetsize(n), 0);
}

TEST(qx_network, crunch_and_decrunch_round_trip) {
  bufferonly b;
  qx_tnetwork* n = &b.n;
  bytes data = randombytes(30000, 3);
  qx_network_bufferwritebuffer(n, data.data(), 30000);
  ASSERT_GT(qx_network_buffercrunch(n), 0);
  std::fill(b.buffer.begin(), b.buffer.end(), 0);
  qx_network_buffersetsize(n, 30000);
  EXPECT_EQ(qx_network_bufferdecrunch(n), 0);
  EXPECT_EQ(qx_network_buffergetsize(n), 0);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), b.buffer.begin()));
  // A stream cut short is refused without writing past the buffer.
  qx_network_crunchbuffersetsize(n, 10);
  qx_network_buffersetsize(n, 30000);
  EXPECT_EQ(qx_network_bufferdecrunch(n), -1);
}

// ---- Commands between two engine connections ----

TEST_F(qx_network_threads, command_of_every_kind_over_tcp_and_udp) {
  struct { const char* proto; const char* key; } cases[] = {
      {"tcp", nullptr}, {"udp", nullptr}, {"tcp", "k\xE9y\x81"}, {"udp", "secret"}};
  const bytes big = randombytes(40000, 1), exact = randombytes(32768, 2);
  const std::string longtext(511, 'L');
  const qx_addr32 opaque = 0xDEADBEEF;  // a pointer parameter is a number that is never followed
  for (auto c : cases) {
    SCOPED_TRACE(std::string(c.proto) + (c.key ? " ciphered" : ""));
    pair_ p = connectpair(c.proto);
    ASSERT_NE(p.server, nullptr);
    ASSERT_NE(p.client, nullptr);
    if (c.key) {
      qx_network_crypt(p.server, c.key, 1);
      qx_network_crypt(p.client, c.key, 1);
    }
    for (int32_t round = 0; round < 2; ++round) {
      // Both directions, one after the other.
      qx_tnetwork* from = round ? p.server : p.client;
      qx_tnetwork* to = round ? p.client : p.server;
      qx_network_writecommandtype(from, 77 + round, -3);
      qx_network_writecommandtransferttype(from, 5);
      qx_network_writecommandint(from, 0, 0);  // not sent
      qx_network_writecommandint(from, 1, -5);
      qx_network_writecommandfloat(from, 2, 2.5f);
      qx_network_writecommandbuffer(from, 3, big.data(), 40000);
      qx_network_writecommandvoid(from, 4, opaque);
      qx_network_writecommandstring(from, 5, "hello, world");
      qx_network_writecommandstring(from, 6, longtext.c_str());
      qx_network_writecommandbuffer(from, 9, exact.data(), 32768);
      qx_network_writecommandbuffer(from, 10, nullptr, 0);
      qx_network_writecommandfloat(from, 31, 0.0f);  // not sent
      qx_network_writecommandint(from, 32, 9);       // ignored
      // Leftovers of an earlier command must go.
      qx_network_writecommandint(to, 7, 1234);
      ASSERT_EQ(qx_network_acceptcommand(to), 1);
      ASSERT_EQ(qx_network_sendcommand(from), 1);
      EXPECT_EQ(qx_network_acceptcommand(to), 0);  // refused while running
      ASSERT_TRUE(transfer(from, to));
      EXPECT_EQ(qx_network_readcommandtype(to), 77 + round);
      EXPECT_EQ(qx_network_readcommandid(to), -3);
      EXPECT_EQ(to->slots[0].kind, QX_NETWORK_EMPTY);
      EXPECT_EQ(to->slots[7].kind, QX_NETWORK_EMPTY);
      EXPECT_EQ(to->slots[31].kind, QX_NETWORK_EMPTY);
      EXPECT_EQ(qx_network_readcommandint(to, 1), -5);
      EXPECT_EQ(qx_network_readcommandfloat(to, 2), 2.5f);
      EXPECT_EQ(qx_network_readcommandvoid(to, 4), opaque);
      EXPECT_STREQ(qx_network_readcommandstring(to, 5), "hello, world");
      EXPECT_EQ(std::string(qx_network_readcommandstring(to, 6)), longtext);
      int32_t size = -1;
      auto* got = static_cast<uint8_t*>(qx_network_readcommandbuffer(to, 3, &size));
      ASSERT_EQ(size, 40000);
      EXPECT_TRUE(std::equal(big.begin(), big.end(), got));
      got = static_cast<uint8_t*>(qx_network_readcommandbuffer(to, 9, &size));
      ASSERT_EQ(size, 32768);
      EXPECT_TRUE(std::equal(exact.begin(), exact.end(), got));
      qx_network_readcommandbuffer(to, 10, &size);
      EXPECT_EQ(size, 0);
      EXPECT_EQ(qx_network_readcommandbuffer(to, 1, &size), nullptr);
      EXPECT_EQ(size, 0);
      EXPECT_EQ(qx_network_readcommandstring(to, 1), nullptr);
      // The completed states last one call.
      qx_network_manage();
      EXPECT_EQ(qx_network_getcommandstate(to), QX_NETWORK_IDLE);
      EXPECT_EQ(qx_network_getcommandstate(from), QX_NETWORK_IDLE);
      qx_network_resetcommand(from);
    }
    qx_network_disconnect(p.client);
    qx_network_disconnect(p.server);
  }
}

TEST_F(qx_network_threads, write_enciphers_a_copy_once) {
  pair_ p = connectpair("udp");
  ASSERT_NE(p.server, nullptr);
  ASSERT_NE(p.client, nullptr);
  qx_network_crypt(p.server, "pass", 1);
  qx_network_crypt(p.client, "pass", 1);
  bytes msg = randombytes(5000, 9), original = msg;
  // The reader acknowledges while it waits; the writer is polled many times
  // while pending: the caller's bytes never change and the reader deciphers
  // what was sent.
  bytes in(65536);
  int32_t size = 65536, type = 0, w = 2, r = 2;
  EXPECT_EQ(qx_network_read(p.server, &size, in.data(), &type), 2);
  qx_test_waitfor([&] {
    if (w == 2) w = qx_network_write(p.client, 5000, msg.data(), 0);
    if (r == 2) r = qx_network_read(p.server, &size, in.data(), &type);
    return w != 2 && r != 2;
  });
  EXPECT_EQ(w, 1);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(msg, original);
  ASSERT_EQ(size, 5008);
  EXPECT_TRUE(std::equal(original.begin(), original.end(), in.begin()));
  // A message that cannot fit one packet with its trailer is refused.
  bytes huge(65506);
  EXPECT_EQ(qx_network_write(p.client, 65506, huge.data(), 0), 3);
  qx_network_disconnect(p.client);
  qx_network_disconnect(p.server);
}

// ---- An independent peer ----

TEST_F(qx_network_threads, python_peer_decodes_and_builds_commands) {
  // The peer knows only the wire layout: qxnw packets, the 6-byte command
  // header, run-length bodies, 3-byte piece headers, 8 trailing bytes.
  std::string script = R"PY(
import socket, struct, sys, zlib, time
port = int(sys.stdin.read())
def crc(b): return zlib.crc32(b, 0xFFFFFFFF) ^ 0xFFFFFFFF
def unrle(p, n):
    out = bytearray(); i = 0
    while len(out) < n:
        t = p[i]; i += 1; k = (t & 0x7F) + 1
        if t & 0x80: out += p[i:i + k]; i += k
        else: out += bytes([p[i]]) * k; i += 1
    assert len(out) == n
    return bytes(out)
def rle(d):
    out = bytearray()
    for i in range(0, len(d), 128):
        c = d[i:i + 128]; out.append(0x80 | (len(c) - 1)); out += c
    return bytes(out)
s = socket.socket(); s.settimeout(10)
deadline = time.time() + 10
while True:
    try: s.connect(('127.0.0.1', port)); break
    except OSError:
        if time.time() > deadline: raise
        time.sleep(0.02)
seq = [0x7FFFFFFF]
def recvall(n):
    b = b''
    while len(b) < n:
        c = s.recv(n - len(b))
        assert c, 'closed'
        b += c
    return b
def message():
    h = recvall(22)
    assert h[:4] == b'qxnw'
    n, flag, kind, sq, order, c = struct.unpack('>IBBIII', h[4:22])
    p = recvall(n)
    assert c == crc(h[:18] + bytes(4) + p), 'crc'
    seq[0] = (seq[0] + 1) & 0x7FFFFFFF
    assert (flag, kind, sq, order) == (0, 2, seq[0], seq[0]), (flag, kind, sq, order)
    assert p[-8:] == bytes(8), 'trailer'
    return p[:-8]
def send(m):
    seq[0] = (seq[0] + 1) & 0x7FFFFFFF
    p = m + bytes(8)
    head = b'qxnw' + struct.pack('>IBBIII', len(p), 0, 2, seq[0], seq[0], 0)
    s.sendall(head[:18] + struct.pack('>I', crc(head + p)) + p)
# The engine's command: type 0x01020304, id -2, int 7 in slot 2, 20,000 bytes in slot 3.
h = message()
assert len(h) == 6 and h[0] == 0 and h[1] == 2, h
body_size, packed_size = struct.unpack('>HH', h[2:6])
b = message()
assert len(b) == packed_size
body = unrle(b, body_size)
assert body == bytes([2]) + struct.pack('>Ii', 0x01020304, -2) + bytes([2, 1, 0, 0, 0, 7, 3, 5]) + struct.pack('>I', 20000), body.hex()
data = b''
for expect in (16384, 3616):
    ph = message()
    assert len(ph) == 3 and ph[0] == 3
    piece = message()
    assert len(piece) == struct.unpack('>H', ph[1:3])[0]
    u = unrle(piece, expect + 1)
    assert u[0] == 4
    data += u[1:]
assert data == bytes((i * 13) & 255 for i in range(20000)), 'buffer'
# The peer's command back: type 9, id 10, float 1.5 in slot 0, "abc" in slot 7, 17,000 bytes in slot 30.
buf = bytes((i * 7 + 1) & 255 for i in range(17000))
body = bytes([2]) + struct.pack('>ii', 9, 10) + bytes([0, 2]) + struct.pack('>f', 1.5) + bytes([7, 4]) + struct.pack('>h', 3) + b'abc' + bytes([30, 5]) + struct.pack('>I', 17000)
packed = rle(body)
send(bytes([0, 3]) + struct.pack('>HH', len(body), len(packed)))
send(packed)
for k in range(2):
    piece = rle(bytes([4]) + buf[k * 16384:(k + 1) * 16384])
    send(bytes([3]) + struct.pack('>H', len(piece)))
    send(piece)
print('ok')
)PY";
  const int32_t port = qx_test_freeport(SOCK_STREAM);
  std::string out;
  bool ok = false;
  std::thread peer([&] { out = qx_test_python(script, std::to_string(port), &ok); });
  qx_tnetwork* n = qx_network_serverconnect(address("tcp", port).c_str());
  if (n) {
    bytes data(20000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
    qx_network_writecommandtype(n, 0x01020304, -2);
    qx_network_writecommandint(n, 2, 7);
    qx_network_writecommandbuffer(n, 3, data.data(), 20000);
    ASSERT_EQ(qx_network_sendcommand(n), 1);
    bool sent = false;
    qx_test_waitfor([&] {
      qx_network_manage();
      return (sent = n->state == QX_NETWORK_SENT) || n->state == QX_NETWORK_FAILED;
    });
    EXPECT_TRUE(sent);
    qx_network_manage();
    ASSERT_EQ(qx_network_acceptcommand(n), 1);
    bool got = false;
    qx_test_waitfor([&] {
      qx_network_manage();
      return (got = n->state == QX_NETWORK_RECEIVED) || n->state == QX_NETWORK_FAILED;
    });
    EXPECT_TRUE(got);
    EXPECT_EQ(qx_network_readcommandtype(n), 9);
    EXPECT_EQ(qx_network_readcommandid(n), 10);
    EXPECT_EQ(qx_network_readcommandfloat(n, 0), 1.5f);
    EXPECT_STREQ(qx_network_readcommandstring(n, 7), "abc");
    int32_t size = 0;
    auto* block = static_cast<uint8_t*>(qx_network_readcommandbuffer(n, 30, &size));
    ASSERT_EQ(size, 17000);
    for (int32_t i = 0; i < size; ++i) ASSERT_EQ(block[i], static_cast<uint8_t>(i * 7 + 1)) << i;
  }
  peer.join();
  EXPECT_TRUE(ok) << out;
  EXPECT_EQ(out, "ok\n");
  ASSERT_NE(n, nullptr);
  qx_network_disconnect(n);
}

// ---- Malformed commands ----

namespace {

bytes rle(const bytes& data) {
  bytes out(static_cast<size_t>(qx_crunch_getsize(static_cast<int32_t>(data.size()))));
  int32_t size = static_cast<int32_t>(data.size());
  qx_crunch_pack(data.data(), nullptr, out.data(), 0, &size, 1);
  out.resize(static_cast<size_t>(size));
  return out;
}

bytes header(int32_t marker, int32_t entries, const bytes& body, int32_t packed) {
  return {static_cast<uint8_t>(marker), static_cast<uint8_t>(entries), static_cast<uint8_t>(body.size() >> 8),
          static_cast<uint8_t>(body.size()), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
}

bytes body(std::initializer_list<uint8_t> entries, uint8_t marker = 2) {
  bytes b = {marker, 0, 0, 0, 1, 0, 0, 0, 2};
  for (uint8_t e : entries) b.push_back(e);
  return b;
}

// A fuzz seed of the command path: mode byte 1, then each message behind
// its 2-byte length, as the fuzz target hands them to the receive phases.
void seed(const std::string& name, const std::vector<bytes>& messages) {
  bytes s = {1};
  for (const bytes& m : messages) {
    s.push_back(static_cast<uint8_t>(m.size() >> 8));
    s.push_back(static_cast<uint8_t>(m.size()));
    s.insert(s.end(), m.begin(), m.end());
  }
  std::string dir = qx_test_fuzzseedfolder("net_receive");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(s.data()),
                                                          static_cast<std::streamsize>(s.size()));
}

// A command message framed as the socket layer frames it, trailer included.
bytes framed(const bytes& message, uint32_t seq) {
  bytes p(QX_NET_HEADERSIZE + message.size() + 8, 0);
  std::copy(message.begin(), message.end(), p.begin() + QX_NET_HEADERSIZE);
  qx_lowdriver_networkbuildheader(p.data(), static_cast<uint32_t>(message.size() + 8), 0, 2, seq, seq);
  return p;
}

// A server connection over loopback TCP with a plain socket as its peer
// (into fd); null when either end fails.
qx_tnetwork* serveplain(int* fd) {
  const int32_t port = qx_test_freeport(SOCK_STREAM);
  qx_tnetwork* n = nullptr;
  std::thread t([&] { n = qx_network_serverconnect(address("tcp", port).c_str()); });
  *fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = qx_test_waitfor([&] { return connect(*fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0; }, 5000);
  t.join();
  if (!connected && n) {
    qx_network_disconnect(n);
    n = nullptr;
  }
  return n;
}

}  // namespace

TEST_F(qx_network_threads, malformed_commands_fail_the_transfer) {
  bytes textbody = body({5, 4, 0x02, 0x00});  // length 512
  textbody.resize(textbody.size() + 512, 'a');
  struct { const char* what; std::vector<bytes> messages; } cases[] = {
      {"header marker", {header(1, 0, body({}), 3), rle(body({}))}},
      {"body marker", {header(0, 0, body({}, 7), static_cast<int32_t>(rle(body({}, 7)).size())), rle(body({}, 7))}},
      {"slot 32", {header(0, 1, body({32, 1, 0, 0, 0, 1}), static_cast<int32_t>(rle(body({32, 1, 0, 0, 0, 1})).size())),
                   rle(body({32, 1, 0, 0, 0, 1}))}},
      {"text of 512", {header(0, 1, textbody, static_cast<int32_t>(rle(textbody).size())), rle(textbody)}},
      {"negative text length", {header(0, 1, body({5, 4, 0xFF, 0xFF}), static_cast<int32_t>(rle(body({5, 4, 0xFF, 0xFF})).size())),
                                rle(body({5, 4, 0xFF, 0xFF}))}},
      {"entries past the body", {header(0, 3, body({1, 1, 0, 0, 0, 1}), static_cast<int32_t>(rle(body({1, 1, 0, 0, 0, 1})).size())),
                                 rle(body({1, 1, 0, 0, 0, 1}))}},
      {"packed size past the message", {header(0, 0, body({}), 4000), rle(body({}))}},
      {"huge buffer", {header(0, 1, body({3, 5, 0x7F, 0xFF, 0xFF, 0xFF}), static_cast<int32_t>(rle(body({3, 5, 0x7F, 0xFF, 0xFF, 0xFF})).size())),
                       rle(body({3, 5, 0x7F, 0xFF, 0xFF, 0xFF}))}},
      {"piece marker", {header(0, 1, body({3, 5, 0, 0, 0, 10}), static_cast<int32_t>(rle(body({3, 5, 0, 0, 0, 10})).size())),
                        rle(body({3, 5, 0, 0, 0, 10})), bytes{3, 0, 12}, rle(bytes{9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}},
      {"peer gone mid-command", {header(0, 0, body({}), 3)}},
  };
  // The same messages, and one good command, start the fuzzer off.
  const bytes good = body({3, 5, 0, 0, 0, 10, 4, 4, 0, 2, 'h', 'i'});
  seed("good", {header(0, 2, good, static_cast<int32_t>(rle(good).size())), rle(good), bytes{3, 0, 12},
                rle(bytes{4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})});
  for (auto& c : cases) seed(c.what, c.messages);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = -1;
    qx_tnetwork* n = serveplain(&fd);
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(qx_network_acceptcommand(n), 1);
    uint32_t seq = 0;
    for (auto& m : c.messages) {
      bytes p = framed(m, seq++);
      ASSERT_EQ(send(fd, p.data(), p.size(), MSG_NOSIGNAL), static_cast<ssize_t>(p.size()));
    }
    close(fd);
    EXPECT_TRUE(qx_test_waitfor([&] {
      qx_network_manage();
      return n->state == QX_NETWORK_FAILED;
    }));
    qx_network_disconnect(n);
  }
}

// Pieces go straight into the received blocks, which are not cleared first:
// a receive that fails after its first piece keeps that piece and shows
// zeros for every byte that did not come (the heap block it got held other
// bytes before), in the failed slot and in the buffer slot after it.
TEST_F(qx_network_threads, a_failed_receive_keeps_its_pieces_and_clears_the_rest) {
  // Dirty memory for the blocks to come.
  for (int32_t size : {40000, 5000}) {
    void* old = qx_mem_alloc(static_cast<uint32_t>(size), "test", __LINE__);
    std::memset(old, 0xAA, static_cast<size_t>(size));
    qx_mem_dealloc(old, "test", __LINE__);
  }
  int fd = -1;
  qx_tnetwork* n = serveplain(&fd);
  ASSERT_NE(n, nullptr);
  ASSERT_EQ(qx_network_acceptcommand(n), 1);
  const bytes b = body({3, 5, 0, 0, 0x9C, 0x40, 6, 5, 0, 0, 0x13, 0x88});  // 40,000 and 5,000 bytes
  bytes first = {4};
  const bytes data = randombytes(QX_NETWORK_PIECE, 4);
  first.insert(first.end(), data.begin(), data.end());
  const bytes packed = rle(first);
  const bytes bad = rle(bytes{9, 1, 2, 3});
  const std::vector<bytes> messages = {
      header(0, 2, b, static_cast<int32_t>(rle(b).size())), rle(b),
      {3, static_cast<uint8_t>(packed.size() >> 8), static_cast<uint8_t>(packed.size())}, packed,
      {3, 0, static_cast<uint8_t>(bad.size())}, bad};
  uint32_t seq = 0;
  for (const bytes& m : messages) {
    bytes p = framed(m, seq++);
    ASSERT_EQ(send(fd, p.data(), p.size(), MSG_NOSIGNAL), static_cast<ssize_t>(p.size()));
  }
  EXPECT_TRUE(qx_test_waitfor([&] {
    qx_network_manage();
    return n->state == QX_NETWORK_FAILED;
  }));
  int32_t size = 0;
  const auto* got = static_cast<const uint8_t*>(qx_network_readcommandbuffer(n, 3, &size));
  ASSERT_EQ(size, 40000);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got));
  EXPECT_TRUE(std::all_of(got + QX_NETWORK_PIECE, got + size, [](uint8_t v) { return v == 0; }));
  got = static_cast<const uint8_t*>(qx_network_readcommandbuffer(n, 6, &size));
  ASSERT_EQ(size, 5000);
  EXPECT_TRUE(std::all_of(got, got + size, [](uint8_t v) { return v == 0; }));
  close(fd);
  qx_network_disconnect(n);
}

// Large buffers arrive whole and byte for byte: pieces that open with the
// piece marker's own value (a run across the marker), long runs across piece
// ends, noise, and a short last piece, in both directions over TCP.
TEST_F(qx_network_threads, large_buffers_arrive_whole) {
  pair_ p = connectpair("tcp");
  ASSERT_NE(p.server, nullptr);
  ASSERT_NE(p.client, nullptr);
  bytes big = randombytes(262144 + 777, 5);
  for (size_t at = 0; at < big.size(); at += QX_NETWORK_PIECE) {
    const size_t k = at / QX_NETWORK_PIECE;
    if (k % 3 == 0) std::fill(big.begin() + static_cast<long>(at), big.begin() + static_cast<long>(at + 3 + k), 4);
    if (k % 3 == 1 && at >= 100) std::fill(big.begin() + static_cast<long>(at - 100), big.begin() + static_cast<long>(at + 200), 0x11);
  }
  const bytes small = randombytes(129, 6);
  for (int32_t round = 0; round < 2; ++round) {
    qx_tnetwork* from = round ? p.server : p.client;
    qx_tnetwork* to = round ? p.client : p.server;
    qx_network_resetcommand(from);
    qx_network_writecommandtype(from, 5, round);
    qx_network_writecommandbuffer(from, 2, big.data(), static_cast<int32_t>(big.size()));
    qx_network_writecommandbuffer(from, 8, small.data(), static_cast<int32_t>(small.size()));
    ASSERT_EQ(qx_network_acceptcommand(to), 1);
    ASSERT_EQ(qx_network_sendcommand(from), 1);
    ASSERT_TRUE(transfer(from, to));
    int32_t size = 0;
    const auto* got = static_cast<const uint8_t*>(qx_network_readcommandbuffer(to, 2, &size));
    ASSERT_EQ(size, static_cast<int32_t>(big.size()));
    EXPECT_TRUE(std::equal(big.begin(), big.end(), got));
    got = static_cast<const uint8_t*>(qx_network_readcommandbuffer(to, 8, &size));
    ASSERT_EQ(size, static_cast<int32_t>(small.size()));
    EXPECT_TRUE(std::equal(small.begin(), small.end(), got));
    qx_network_manage();
  }
  qx_network_disconnect(p.client);
  qx_network_disconnect(p.server);
}

// A command's messages leave in the manage call that starts them, as one
// batch: a plain peer finds every framed message of it (header, body, three
// piece headers and pieces, numbered in order) in the stream, byte for byte
// as the wire layout gives them.
TEST_F(qx_network_threads, command_messages_leave_together) {
  int fd = -1;
  qx_tnetwork* n = serveplain(&fd);
  ASSERT_NE(n, nullptr);
  const bytes data = randombytes(40000, 9);
  qx_network_writecommandtype(n, 1, 2);
  qx_network_writecommandint(n, 3, 7);
  qx_network_writecommandbuffer(n, 5, data.data(), static_cast<int32_t>(data.size()));
  ASSERT_EQ(qx_network_sendcommand(n), 1);
  qx_network_manage();
  EXPECT_EQ(n->state, QX_NETWORK_SENT);

  const bytes b = body({3, 1, 0, 0, 0, 7, 5, 5, 0, 0, 0x9C, 0x40});
  std::vector<bytes> messages = {header(0, 2, b, static_cast<int32_t>(rle(b).size())), rle(b)};
  for (size_t at = 0; at < data.size(); at += QX_NETWORK_PIECE) {
    bytes piece = {4};
    piece.insert(piece.end(), data.begin() + static_cast<long>(at),
                 data.begin() + static_cast<long>(std::min(data.size(), at + QX_NETWORK_PIECE)));
    const bytes packed = rle(piece);
    messages.push_back({3, static_cast<uint8_t>(packed.size() >> 8), static_cast<uint8_t>(packed.size())});
    messages.push_back(packed);
  }
  ASSERT_EQ(messages.size(), 8u);
  bytes want;
  uint32_t seq = 0;
  for (const bytes& m : messages) {
    bytes p = framed(m, seq++);
    want.insert(want.end(), p.begin(), p.end());
  }
  bytes got(want.size() + 1);
  size_t have = 0;
  qx_test_waitfor([&] {
    ssize_t k = recv(fd, got.data() + have, got.size() - have, MSG_DONTWAIT);
    if (k > 0) have += static_cast<size_t>(k);
    return have >= want.size();
  }, 5000);
  got.resize(have);
  EXPECT_TRUE(got == want);
  close(fd);
  qx_network_disconnect(n);
}

namespace {

std::vector<bytes> Hooked;  // the messages a plug-in's framed write was given

int32_t writehook() {
  const int32_t size = qx_plugin_callbackgetintparameter(1);
  const auto* data = static_cast<const uint8_t*>(qx_plugin_callbackgetvoidparameter(2));
  Hooked.emplace_back(data, data + size);
  return 1;
}

}  // namespace

// A plug-in that hooks the framed write sees every message of a command,
// one write each, as the wire layout gives them: no batch passes it by.
TEST_F(qx_network_threads, a_hooked_write_sees_every_message) {
  pair_ p = connectpair("tcp");
  ASSERT_NE(p.server, nullptr);
  ASSERT_NE(p.client, nullptr);
  qx_plugin_install();
  qx_tcallback* hook = qx_plugin_callbackinsert("qx_driver_networkwritecb", reinterpret_cast<void (*)()>(&writehook));
  Hooked.clear();
  const bytes data = randombytes(40000, 4);
  qx_network_writecommandtype(p.client, 1, 2);
  qx_network_writecommandbuffer(p.client, 0, data.data(), static_cast<int32_t>(data.size()));
  ASSERT_EQ(qx_network_sendcommand(p.client), 1);
  qx_network_manage();
  EXPECT_EQ(p.client->state, QX_NETWORK_SENT);
  qx_plugin_callbackdelete(hook);
  qx_plugin_uninstall();
  ASSERT_EQ(Hooked.size(), 8u);
  for (size_t i = 0; i < Hooked.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_GE(Hooked[i].size(), 9u);
    if (i % 2 == 0) {
      EXPECT_EQ(Hooked[i][0], i == 0 ? 0 : 3);  // command header, piece headers
    }
    EXPECT_TRUE(std::all_of(Hooked[i].end() - 8, Hooked[i].end(), [](uint8_t b) { return b == 0; }));
  }
  EXPECT_EQ(Hooked[0].size(), 14u);
  // Each piece header names the size of the packed piece that follows it.
  for (size_t i = 2; i < 8; i += 2) EXPECT_EQ(static_cast<size_t>(Hooked[i][1] << 8 | Hooked[i][2]) + 8, Hooked[i + 1].size());
  qx_network_disconnect(p.client);
  qx_network_disconnect(p.server);
}

// A heap with room for far more than the module lets peers announce.
class qx_network_roomy_threads : public qx_network_threads {
 protected:
  uint32_t heap() override { return 96u << 20; }
};

// Peers that announce large buffers and send no piece: two of them hold
// what every connection together may await. A third client's command waits
// for the budget instead of failing (while the stall time is long); once
// the stall time passes without a piece the silent peers are dropped (their
// commands fail, their buffers are freed, their connections closed), and
// the third command then comes in whole.
TEST_F(qx_network_roomy_threads, silent_peers_are_dropped_and_others_get_the_budget) {
  auto setstall = [](int32_t ms) {
    qx_tnettimings t = qx_lowdriver_networkgettimings();
    t.stallms = ms;
    qx_lowdriver_networksettimings(&t);
  };
  setstall(60000);
  const int32_t port = qx_test_freeport(SOCK_STREAM);
  qx_tnetwork* n[3] = {};
  std::thread server([&] {
    for (auto& c : n) c = qx_network_serverconnect(address("tcp", port).c_str());
  });
  int fd[3];
  ASSERT_TRUE(qx_test_waitfor([&] { return qx_test_portheld(port, SOCK_STREAM); }, 5000));
  for (int& f : fd) {
    f = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  }
  server.join();
  auto sendall = [](int f, const std::vector<bytes>& messages) {
    uint32_t seq = 0;
    for (const bytes& m : messages) {
      bytes p = framed(m, seq++);
      ASSERT_EQ(send(f, p.data(), p.size(), MSG_NOSIGNAL), static_cast<ssize_t>(p.size()));
    }
  };
  const int32_t most = QX_NETWORK_MAXRECEIVE;
  const bytes announce = body({3, 5, static_cast<uint8_t>(most >> 24), static_cast<uint8_t>(most >> 16), 0, 0});
  const bytes small = body({3, 5, 0, 0, 0, 10});
  const bytes piece = rle(bytes{4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(n[i], nullptr);
    ASSERT_EQ(qx_network_acceptcommand(n[i]), 1);
  }
  for (int32_t i = 0; i < 2; ++i)
    sendall(fd[i], {header(0, 1, announce, static_cast<int32_t>(rle(announce).size())), rle(announce)});
  auto holding = [](qx_tnetwork* c) { return c->state == QX_NETWORK_RECEIVING && c->slots[3].size == QX_NETWORK_MAXRECEIVE; };
  ASSERT_TRUE(qx_test_waitfor([&] {
    qx_network_manage();
    return holding(n[0]) && holding(n[1]);
  }, 5000));
  sendall(fd[2], {header(0, 1, small, static_cast<int32_t>(rle(small).size())), rle(small),
                  bytes{3, 0, static_cast<uint8_t>(piece.size())}, piece});
  EXPECT_TRUE(qx_test_waitfor([&] {
    qx_network_manage();
    return n[2]->phase == 5;
  }, 5000)) << "the third command waits for the budget";
  for (int32_t i = 0; i < 20; ++i) qx_network_manage();
  EXPECT_EQ(n[2]->state, QX_NETWORK_RECEIVING);
  EXPECT_EQ(n[2]->phase, 5);
  EXPECT_TRUE(holding(n[0]) && holding(n[1]));
  setstall(200);
  bool received = false;
  EXPECT_TRUE(qx_test_waitfor([&] {
    qx_network_manage();
    received |= n[2]->state == QX_NETWORK_RECEIVED;
    return received && n[0]->state == QX_NETWORK_FAILED && n[1]->state == QX_NETWORK_FAILED;
  }, 5000)) << "states " << n[0]->state << " " << n[1]->state << " " << n[2]->state << ", phases " << n[0]->phase
            << " " << n[1]->phase << " " << n[2]->phase;
  const auto* got = static_cast<const uint8_t*>(qx_from32(n[2]->slots[3].value));
  ASSERT_EQ(n[2]->slots[3].size, 10);
  EXPECT_EQ(bytes(got, got + 10), (bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(n[i]->slots[3].size, 0) << "the silent peer's buffer is freed";
    char c;
    EXPECT_TRUE(qx_test_waitfor([&] { return recv(fd[i], &c, 1, MSG_DONTWAIT) == 0; }, 5000)) << "and its connection closed";
  }
  for (int32_t i = 0; i < 3; ++i) {
    close(fd[i]);
    qx_network_disconnect(n[i]);
  }
}

// ---- Script bindings ----

class qx_network_script : public qx_test_kesmachine {};

TEST_F(qx_network_script, bindings_report_null_records_and_cipher_script_buffers) {
  qx_tkesclass* c = assemble("Net",
                             "pushstring $a1\n"
                             "callcfunction qx_str_copy, $a1, string::abc\n"
                             "callcfunction qx_crypt_encrypt, 3, $a1, string::key, 1\n"
                             "callcfunction qx_network_getcommandstate, 0\n"
                             "mov $d4, $d0\n"
                             "callcfunction qx_network_stackread, 0\n"
                             "mov $d5, $d0\n"
                             "callcfunction qx_network_readcommandvoid, 0, 1\n"
                             "mov $a6, $a0\n"
                             "popstring\n"
                             "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_str_ginstall(c);
  qx_crypt_ginstall(c);
  qx_network_ginstall(c);
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  char want[4] = "abc";
  qx_crypt_encrypt(3, want, "key", 1);
  EXPECT_EQ(std::string(static_cast<const char*>(qx_from32(qx_kes_getvariablevoid(5))), 3), std::string(want, 3));
  EXPECT_EQ(qx_kes_getvariableint(12), 0);
  EXPECT_EQ(qx_kes_getvariableint(15), 0) << "a null stack answers 0 through its binding";
  EXPECT_EQ(qx_kes_getvariablevoid(20), 0u);
  // Three null records, three reports naming this module's source.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "Kes execution error detected:");
  EXPECT_EQ(lines[3], "  Error C file:\"../../sources/qx_network.cpp\"");
}
