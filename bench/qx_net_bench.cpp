// Acknowledged commands over loopback TCP against plain TCP send/recv of the
// same payload. One iteration is a round trip: the client sends a command
// carrying a buffer of n bytes, the server receives it and sends the same
// command back. The plain peer sends the n bytes and echoes them on two
// blocking sockets. Small payloads measure latency, large ones throughput;
// the summary prints the engine's time per round trip over the plain one.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "qx_lowmem.h"
#include "qx_network.h"
#include "qx_sys.h"
#include "qx_systhread.h"

namespace {

const int32_t kSizes[] = {16, 1024, 16384, 262144};

int32_t freeport() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

struct enginepair {
  qx_tnetwork* server = nullptr;
  qx_tnetwork* client = nullptr;
};

// One engine with a worker pool and a connected pair, made once.
enginepair& engine() {
  static enginepair p = [] {
    qx_sys_setdebugmode(0);
    qx_lowmem_init(64u << 20);
    qx_sys_threadinit(4);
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

// One way: from sends its command, to receives it.
bool oneway(qx_tnetwork* from, qx_tnetwork* to) {
  qx_network_manage();  // lets completed states fall back to idle
  if (!qx_network_acceptcommand(to) || !qx_network_sendcommand(from)) return false;
  bool sent = false, got = false;
  while (!(sent && got)) {
    qx_network_manage();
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
  for (auto _ : state) {
    qx_network_writecommandtype(e.client, 1, 2);
    qx_network_writecommandbuffer(e.client, 0, payload.data(), n);
    if (!oneway(e.client, e.server)) {
      state.SkipWithError("transfer failed");
      return;
    }
    // The server answers with what it received.
    int32_t size = 0;
    void* block = qx_network_readcommandbuffer(e.server, 0, &size);
    qx_network_writecommandtype(e.server, 3, 4);
    qx_network_writecommandbuffer(e.server, 0, block, size);
    if (!oneway(e.server, e.client)) {
      state.SkipWithError("transfer failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * n);
}

struct plainpair {
  int server = -1;
  int client = -1;
};

plainpair& plain() {
  static plainpair p = [] {
    plainpair q;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    listen(listener, 1);
    q.client = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(q.client, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) q.server = accept(listener, nullptr, nullptr);
    close(listener);
    int one = 1;
    setsockopt(q.client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    setsockopt(q.server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return q;
  }();
  return p;
}

bool sendall(int fd, const uint8_t* p, size_t n) {
  while (n) {
    ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool recvall(int fd, uint8_t* p, size_t n) {
  while (n) {
    ssize_t k = recv(fd, p, n, 0);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// The same round trip on plain sockets; the echo runs on a thread of its own
// so that large payloads never fill both socket buffers at once.
void BM_plain(benchmark::State& state) {
  plainpair& p = plain();
  if (p.server < 0) {
    state.SkipWithError("no loopback connection");
    return;
  }
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> out(n, 0x5A), in(n), echo(n);
  for (auto _ : state) {
    std::thread t([&] {
      if (recvall(p.server, echo.data(), n)) sendall(p.server, echo.data(), n);
    });
    bool ok = sendall(p.client, out.data(), n) && recvall(p.client, in.data(), n);
    t.join();
    if (!ok) {
      state.SkipWithError("transfer failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * static_cast<int64_t>(n));
}

class collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> time;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration) time[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

std::string name(const char* what, int32_t n) { return std::string(what) + "/" + std::to_string(n); }

}  // namespace

int main(int argc, char** argv) {
  auto* command = benchmark::RegisterBenchmark("command", BM_command);
  auto* plainrun = benchmark::RegisterBenchmark("plain", BM_plain);
  for (int32_t n : kSizes) {
    command->Arg(n);
    plainrun->Arg(n);
  }
  command->UseRealTime()->Unit(benchmark::kMicrosecond);
  plainrun->UseRealTime()->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  collector rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("\nround trip of acknowledged commands over plain TCP send/recv (time ratio; above 1 is slower)\n");
  std::printf("%10s %14s %14s %8s\n", "bytes", "command us", "plain us", "ratio");
  for (int32_t n : kSizes) {
    auto c = rep.time.find(name("command", n) + "/real_time"), pl = rep.time.find(name("plain", n) + "/real_time");
    if (c == rep.time.end() || pl == rep.time.end() || pl->second <= 0) continue;
    std::printf("%10d %14.1f %14.1f %8.2f\n", n, c->second, pl->second, c->second / pl->second);
  }
  if (engine().client) qx_network_uninstall();
  qx_sys_threadreset();
  benchmark::Shutdown();
  return 0;
}
