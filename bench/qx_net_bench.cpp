// Acknowledged commands over loopback TCP against plain TCP send/recv of the
// same payload, in one run.
//
// One iteration is a round trip. Engine: the client sends a command carrying
// a buffer of n bytes, the server receives it and sends the same buffer back
// in a command of its own; one thread drives both ends through
// qx_network_manage, as a game does once per frame, and the number of manage
// calls a round trip needed is reported beside its time (at one call per
// 60 Hz frame, that count is the latency a game sees; "busy" leaves out the
// calls whose only work is to let a completed command's state fall back to
// idle, which the protocol keeps for exactly one call). The echoed buffer
// is checked against what was sent. The plain peer sends the same n bytes
// with TCP_NODELAY, one thread driving both ends, as the engine is driven,
// on non-blocking sockets: the client sends what the socket takes, the
// server reads what has come and, once the whole message is in, sends it
// back (a reply is written after its question is read, as the engine's
// server answers a command once it is received), the client reads the echo,
// waiting in poll when neither end can move. It checks its echo against what
// was sent. (A peer with an echo thread of its own is not timed: two thread
// wake-ups a round trip measure the scheduler, whose figure moves tenfold
// with the machine's load alone.)
// The payload is bytes without runs, the run-length packer's worst input.
// Each case runs several repetitions, interleaved in random order; the
// summary prints the medians, the engine's time per round trip over each
// plain one, and the machine's load.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qx_bench_median.h"
#include "qx_lowmem.h"
#include "qx_network.h"
#include "qx_sys.h"

namespace {

const int32_t kSizes[] = {16, 1024, 16384, 262144};

// Binds the TCP socket to a loopback port the system picks; its address.
sockaddr_in bindloopback(int fd) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return a;
}

int32_t freeport() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in a = bindloopback(fd);
  close(fd);
  return ntohs(a.sin_port);
}

struct enginepair {
  qx_tnetwork* server = nullptr;
  qx_tnetwork* client = nullptr;
};

// One engine and a connected pair, made once.
enginepair& engine() {
  static enginepair p = [] {
    qx_sys_setdebugmode(0);
    qx_lowmem_init(64u << 20);
    qx_network_install();
    enginepair e;
    const std::string text = "127.0.0.1," + std::to_string(freeport()) + ",tcp";
    std::thread t([&] { e.server = qx_network_serverconnect(text.c_str()); });
    for (int i = 0; i < 200 && !e.client; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      e.client = qx_network_clientconnect(text.c_str());
    }
    t.join();
    return e;
  }();
  return p;
}

// One way: the receiver accepts, the sender sends, and manage runs until
// both have shown the end (each end state lasts one call). Counts the
// manage calls, including those that let the end states fall back to idle.
bool oneway(qx_tnetwork* from, qx_tnetwork* to, int64_t* calls, int64_t* busy) {
  while (from->state != QX_NETWORK_IDLE || to->state != QX_NETWORK_IDLE) {
    qx_network_manage();
    ++*calls;
  }
  if (!qx_network_acceptcommand(to) || !qx_network_sendcommand(from)) return false;
  bool sent = false, got = false;
  while (!(sent && got)) {
    qx_network_manage();
    ++*calls;
    ++*busy;
    sent |= from->state == QX_NETWORK_SENT;
    got |= to->state == QX_NETWORK_RECEIVED;
    if (from->state == QX_NETWORK_FAILED || to->state == QX_NETWORK_FAILED) return false;
  }
  return true;
}

void BM_command(benchmark::State& state) {
  enginepair& e = engine();
  if (!e.server || !e.client) {
    state.SkipWithError("no loopback connection");
    return;
  }
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<uint8_t> payload(static_cast<size_t>(n));
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  int64_t calls = 0, busy = 0;
  for (auto _ : state) {
    qx_network_writecommandtype(e.client, 1, 2);
    qx_network_resetcommand(e.client);  // the last echo goes
    qx_network_writecommandbuffer(e.client, 0, payload.data(), n);
    if (!oneway(e.client, e.server, &calls, &busy)) {
      state.SkipWithError("transfer failed");
      return;
    }
    // The server answers with what it received, from another slot: setting
    // slot 0 would free the block being copied.
    int32_t size = 0;
    void* block = qx_network_readcommandbuffer(e.server, 0, &size);
    qx_network_writecommandtype(e.server, 3, 4);
    qx_network_writecommandbuffer(e.server, 1, block, size);
    qx_network_writecommandint(e.server, 0, 0);  // a zero integer: not sent
    if (!oneway(e.server, e.client, &calls, &busy)) {
      state.SkipWithError("transfer failed");
      return;
    }
  }
  int32_t size = 0;
  const void* echoed = qx_network_readcommandbuffer(e.client, 1, &size);
  if (size != n || (n && std::memcmp(echoed, payload.data(), payload.size()) != 0)) {
    state.SkipWithError("the echo differs from what was sent");
    return;
  }
  state.counters["manage"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kAvgIterations);
  state.counters["busy"] = benchmark::Counter(static_cast<double>(busy), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * n);
}

// A connected pair of non-blocking sockets, both ends in this thread.
struct onethreadpair {
  int client = -1, server = -1;
};

onethreadpair& onethread() {
  static onethreadpair p = [] {
    onethreadpair q;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = bindloopback(listener);
    listen(listener, 1);
    q.client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(q.client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) q.server = accept(listener, nullptr, nullptr);
    close(listener);
    int one = 1;
    for (int fd : {q.client, q.server}) {
      if (fd < 0) continue;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return q;
  }();
  return p;
}

// Moves what the socket takes (write) or has (read) without waiting: false
// on a closed or failed socket.
bool step(int fd, bool write, uint8_t* p, size_t n, size_t* done) {
  if (*done == n) return true;
  ssize_t k = write ? send(fd, p + *done, n - *done, MSG_NOSIGNAL) : recv(fd, p + *done, n - *done, 0);
  if (k > 0) *done += static_cast<size_t>(k);
  return k > 0 || (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

void BM_onethread(benchmark::State& state) {
  onethreadpair& p = onethread();
  if (p.client < 0 || p.server < 0) {
    state.SkipWithError("no loopback connection");
    return;
  }
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> out(n), middle(n), in(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    size_t sent = 0, got = 0, echoed = 0, back = 0;
    while (back < n) {
      const size_t before = sent + got + echoed + back;
      bool fine = step(p.client, true, out.data(), n, &sent) && step(p.server, false, middle.data(), n, &got);
      // The server answers once the whole message is in.
      fine = fine && (got < n || step(p.server, true, middle.data(), n, &echoed)) &&
             step(p.client, false, in.data(), n, &back);
      if (!fine) {
        state.SkipWithError("transfer failed");
        return;
      }
      if (sent + got + echoed + back == before) {
        pollfd w[2] = {{p.client, static_cast<short>(POLLIN | (sent < n ? POLLOUT : 0)), 0},
                       {p.server, static_cast<short>(got < n ? POLLIN : POLLOUT), 0}};
        poll(w, 2, 1000);
      }
    }
  }
  if (in != out) state.SkipWithError("the echo differs from what was sent");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(n));
}

std::string name(const char* what, int32_t n) { return std::string(what) + "/" + std::to_string(n) + "/real_time"; }

}  // namespace

int main(int argc, char** argv) {
  auto* command = benchmark::RegisterBenchmark("command", BM_command);
  auto* onethreadrun = benchmark::RegisterBenchmark("onethread", BM_onethread);
  for (auto* b : {command, onethreadrun}) {
    for (int32_t n : kSizes) b->Arg(n);
    b->UseRealTime()->Unit(benchmark::kMicrosecond);
  }
  qx_bench::printload("before");
  qx_bench::medians rep;
  qx_bench::run(argc, argv, rep);
  std::printf("\nround trip of an acknowledged command over plain TCP send/recv driven from one thread\n"
              "(medians of interleaved repetitions; ratio above 1 is slower; manage = qx_network_manage calls per\n"
              "round trip, busy = those with a transfer in flight)\n");
  std::printf("%10s %12s %12s %10s %8s %8s\n", "bytes", "command us", "1-thread us", "/1-thread", "manage", "busy");
  for (int32_t n : kSizes) {
    auto c = rep.time.find(name("command", n)), one = rep.time.find(name("onethread", n));
    if (c == rep.time.end() || one == rep.time.end() || one->second <= 0) continue;
    std::printf("%10d %12.1f %12.1f %10.2f %8.1f %8.1f\n", n, c->second, one->second, c->second / one->second,
                rep.counter(name("command", n), "manage"), rep.counter(name("command", n), "busy"));
  }
  qx_bench::printload("after");
  if (engine().client) qx_network_uninstall();
  benchmark::Shutdown();
  return 0;
}
