#include "qx_lowdriver_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

constexpr char kSource[] = QX_SOURCE(qx_lowdriver_net);

namespace {

constexpr int32_t kTextSize = 512;
constexpr int32_t kSends = 10;          // connect requests, replies and notices sent
constexpr uint32_t kMask31 = 0x7FFFFFFFu;
constexpr int32_t kUdpReceive = 65535;  // largest datagram taken

constexpr qx_tnettimings kDefaults = {10, 500, 10000, 20, 1024, 64};

int64_t nowms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The time of one step, in ms, read from the clock on first use: most steps
// end without setting or checking a timer, and so without reading it.
class moment {
 public:
  moment() = default;
  explicit moment(int64_t ms) : ms_(ms), read_(true) {}
  int64_t operator()() {
    if (!read_) ms_ = nowms(), read_ = true;
    return ms_;
  }

 private:
  int64_t ms_ = 0;
  bool read_ = false;
};

// A UDP connect request waiting on a port socket for a server connect.
struct request {
  sockaddr_in from;
  int64_t at;  // arrival, ms: a request older than a connect's wait is stale
};

// The shared socket of a server port: the TCP listener, or the UDP socket
// that connect requests reach.
struct listener {
  int32_t socket = -1;
  int32_t port = 0;
  int32_t protocol = 0;          // 0 TCP, 1 UDP
  uint64_t key = 0;              // UDP: the loop's key of the socket
  int32_t connecting = 0;        // server connects waiting on it; it stays open meanwhile
  int32_t canbroadcast = 0;      // UDP: bound to a named address outside 127/8
  sockaddr_in local{};           // the bound address
  std::deque<request> requests;  // UDP: requests not yet taken, oldest first
};

}  // namespace

struct qx_tnetlink {
  uint64_t key = 0;              // the loop's key of the connection
  std::vector<uint8_t> inbox;    // TCP: room for stream bytes; those from inhead to intail are not yet delivered
  int32_t inhead = 0;
  int32_t intail = 0;
  std::vector<uint8_t> packet;   // writes: the framed packet (a batch: its packets one after another)
  std::vector<uint8_t> received; // reads: the room the message lands in, whichever thread takes it; the
                                 // call that collects it copies it to the caller's buffer, which the
                                 // loop never writes (the caller may have let it go meanwhile)
  int32_t done = 0;              // bytes of packet sent
  uint32_t number = 0;           // UDP acknowledged write: the number its acknowledgement carries
  int64_t deadline = 0;          // ms; the transfer fails when it passes; 0 none
  int64_t resend = 0;            // UDP: next resend or acknowledgement repeat, ms; 0 none
  uint32_t events = 0;           // what the loop watches on the socket now
};

namespace {

struct netstate {
  std::mutex lock;                      // guards everything below and every transfer
  std::condition_variable arrived;      // a UDP connect request was queued
  int32_t started = 0;                  // 1 between install and uninstall
  int32_t stopping = 0;                 // asks the loop to end
  int32_t epoll = -1;
  int32_t wake = -1;                    // eventfd: a caller set an earlier timer, or uninstall
  int64_t wakeat = 0;                   // when the loop's wait ends, ms; 0 never
  std::thread loop;
  uint64_t nextkey = 1;                 // 0 is the wake descriptor's key
  std::vector<qx_tdriverconnection*> connections;  // oldest first
  std::unordered_map<uint64_t, qx_tdriverconnection*> bykey;
  std::vector<std::unique_ptr<listener>> listeners;
  std::unordered_map<uint64_t, listener*> portbykey;
  std::vector<uint8_t> scratch = std::vector<uint8_t>(kUdpReceive);  // datagrams read under the lock
  qx_tnettimings timings = kDefaults;
};

netstate N;

const qx_tlowdriverservices* S() { return qx_lowdriver_services(); }

// ---- Sockets ----

int32_t nonblocking(int32_t fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void setflag(int32_t fd, int level, int option) {
  int one = 1;
  setsockopt(fd, level, option, &one, sizeof one);
}

bool transient(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

// Errors a UDP socket reports for an earlier datagram (an ICMP answer): the
// datagram is lost, the socket still works.
bool icmp(int e) { return e == ECONNREFUSED || e == EHOSTUNREACH || e == ENETUNREACH || e == EHOSTDOWN; }

void closesocket(int32_t& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool samepeer(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Waits until the descriptor is ready or ms pass: 1 ready, 0 not yet, -1 failed.
int32_t ready(int32_t fd, short events, int64_t ms) {
  pollfd p{fd, events, 0};
  int r = poll(&p, 1, static_cast<int>(std::clamp<int64_t>(ms, 0, 1 << 30)));
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  return p.revents & POLLNVAL ? -1 : 1;
}

// One datagram: 1 sent, 0 not now (or lost on the way), -1 failed.
int32_t senddatagram(int32_t fd, const void* data, int32_t size, const sockaddr_in& to) {
  for (;;) {
    ssize_t sent = sendto(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT,
                          reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent >= 0) return 1;
    if (errno == EINTR) continue;
    return transient(errno) || icmp(errno) ? 0 : -1;
  }
}

// A packet without payload (connect, acknowledgement, notice): 30 bytes, the
// 8 behind the header zero.
int32_t sendempty(int32_t fd, const sockaddr_in& to, int32_t kind, uint32_t sequence, uint32_t order) {
  uint8_t p[QX_NET_EMPTYPACKET] = {};
  qx_lowdriver_networkbuildheader(p, 0, 0, kind, sequence, order);
  return senddatagram(fd, p, QX_NET_EMPTYPACKET, to);
}

// One datagram into the buffer: its size, 0 when none waits, -1 on an error.
int32_t receivedatagram(int32_t fd, uint8_t* buffer, int32_t capacity, sockaddr_in* from) {
  for (;;) {
    socklen_t n = sizeof *from;
    ssize_t got = recvfrom(fd, buffer, static_cast<size_t>(capacity), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from),
                           &n);
    if (got >= 0) return got ? static_cast<int32_t>(got) : -2;  // -2: an empty datagram, dropped
    if (errno == EINTR || icmp(errno)) continue;
    return transient(errno) ? 0 : -1;
  }
}

// ---- Address text ----

struct address {
  char host[kTextSize];
  int32_t port;
  int32_t protocol;  // 0 TCP, 1 UDP, -1 unknown
};

int32_t caseless(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20)) return 1;
  return *a != *b;
}

// The port: decimal, or hexadecimal after "0x"; digits stop at the first
// other character, and a value that does not fit a port gives 0.
int32_t portof(const char* t) {
  int32_t base = 10;
  if (t[0] == '0' && t[1] == 'x') {
    base = 16;
    t += 2;
  }
  int64_t v = 0;
  for (; *t; ++t) {
    int32_t d = *t >= '0' && *t <= '9' ? *t - '0' : base == 16 && (*t | 0x20) >= 'a' && (*t | 0x20) <= 'f' ? (*t | 0x20) - 'a' + 10 : -1;
    if (d < 0) break;
    v = v * base + d;
    if (v > 65535) return 0;
  }
  return static_cast<int32_t>(v);
}

address parseaddress(const char* text) {
  address a{};
  a.protocol = -1;
  char field[kTextSize];
  if (qx_lowdriver_networkgetfield(a.host, text, 0) < 0 || qx_lowdriver_networkgetfield(field, text, 1) < 0) return a;
  a.port = portof(field);
  if (qx_lowdriver_networkgetfield(field, text, 2) < 0) return a;
  if (caseless(field, "tcp") == 0) a.protocol = 0;
  else if (caseless(field, "udp") == 0) a.protocol = 1;
  return a;
}

// The server's local address: field 0 when it is a dotted IPv4 address,
// else 127.0.0.1, so that only a named address opens the port to others.
sockaddr_in localaddress(const address& a, int32_t* canbroadcast) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(a.port));
  *canbroadcast = 0;
  if (inet_pton(AF_INET, a.host, &out.sin_addr) != 1) {
    out.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else {
    *canbroadcast = (ntohl(out.sin_addr.s_addr) >> 24) != 127;
  }
  return out;
}

bool remoteaddress(const address& a, sockaddr_in* to) {
  *to = sockaddr_in{};
  to->sin_family = AF_INET;
  to->sin_port = htons(static_cast<uint16_t>(a.port));
  return inet_pton(AF_INET, a.host, &to->sin_addr) == 1;
}

// ---- Records ----

// Connection records are engine blocks; the engine's heap is entered under
// the driver lock, since connects may run on several threads at once. The
// layer's own lock is never held here (the driver lock comes first).
qx_tdriverconnection* newrecord(const address& a, int32_t role) {
  const qx_tlowdriverservices* s = S();
  if (s->front) s->front->threadlock();
  auto* c = static_cast<qx_tdriverconnection*>(s->recordalloc(sizeof(qx_tdriverconnection), kSource, __LINE__));
  if (s->front) s->front->threadunlock();
  if (!c) return nullptr;
  std::memset(c, 0, sizeof *c);
  std::memcpy(c->address, a.host, sizeof c->address);
  c->port = a.port;
  c->role = role;
  c->protocol = a.protocol;
  c->socket = -1;
  c->sequence = kMask31;
  c->link = new (std::nothrow) qx_tnetlink;
  if (!c->link) {
    if (s->front) s->front->threadlock();
    s->recordfree(c, kSource, __LINE__);
    if (s->front) s->front->threadunlock();
    return nullptr;
  }
  return c;
}

// Frees a record that is in no list (its socket closed first).
void freerecord(qx_tdriverconnection* c) {
  closesocket(c->socket);
  delete c->link;
  const qx_tlowdriverservices* s = S();
  if (s->front) s->front->threadlock();
  s->recordfree(c, kSource, __LINE__);
  if (s->front) s->front->threadunlock();
}

// The connect window in ms (under the lock).
int64_t window() { return static_cast<int64_t>(N.timings.connecttries) * N.timings.connecttryms; }

// The same, or the stall time, for a thread that does not hold the lock.
int64_t lockedwindow() {
  std::lock_guard<std::mutex> g(N.lock);
  return window();
}
int64_t lockedstall() {
  std::lock_guard<std::mutex> g(N.lock);
  return N.timings.stallms;
}

// Under the lock: 1 when another connection may open.
bool room() { return static_cast<int32_t>(N.connections.size()) < N.timings.maxpeers; }

// Under the lock: the connection joins the lists and the loop's keys.
void enlist(qx_tdriverconnection* c) {
  c->link->key = N.nextkey++;
  N.connections.push_back(c);
  N.bykey[c->link->key] = c;
}

// ---- The loop's watch ----

void wakeloop() {
  uint64_t one = 1;
  if (write(N.wake, &one, sizeof one) < 0) {
    // A full counter already wakes the loop.
  }
}

// Under the lock: the loop watches the socket for what the transfer waits
// for, and its wait ends by the transfer's next timer.
void watch(qx_tdriverconnection* c) {
  qx_tnetlink* L = c->link;
  uint32_t want = 0;
  if (c->state == QX_NET_RECEIVING) {
    want = EPOLLIN;
  } else if (c->state == QX_NET_SENDING) {
    const bool acknowledged = c->protocol == 1 && c->type == 0;
    const bool unsent = L->done < static_cast<int32_t>(L->packet.size());
    want = acknowledged ? uint32_t{EPOLLIN} : unsent ? uint32_t{EPOLLOUT} : 0u;
  }
  if (want != L->events) {
    epoll_event e{};
    e.events = want;
    e.data.u64 = L->key;
    epoll_ctl(N.epoll, !L->events ? EPOLL_CTL_ADD : want ? EPOLL_CTL_MOD : EPOLL_CTL_DEL, c->socket, &e);
    L->events = want;
  }
  for (int64_t due : {L->deadline, L->resend})
    if (due && (!N.wakeat || due < N.wakeat)) {
      N.wakeat = due;
      wakeloop();
    }
}

// ---- Transfers (all under the lock) ----

// Ends the transfer: the final state and its results; a failed one frees its
// buffer.
void finish(qx_tdriverconnection* c, int32_t state, int32_t size = 0, int32_t type = 0) {
  qx_tnetlink* L = c->link;
  if (state == QX_NET_FAILED) {
    // What is left of the stream cannot be trusted to start a packet.
    L->packet = std::vector<uint8_t>();
    L->inbox = std::vector<uint8_t>();
    L->inhead = L->intail = 0;
  } else {
    c->size = size;
    c->type = type;
  }
  c->state = state;
  L->done = 0;
  L->deadline = 0;
  L->resend = 0;
}

// Frames the caller's payload behind a fresh header in the packet buffer;
// the payload is taken into the CRC as it is copied.
void frame(qx_tdriverconnection* c, int32_t flag, uint32_t number) {
  qx_tnetlink* L = c->link;
  L->packet.resize(static_cast<size_t>(c->size) + QX_NET_HEADERSIZE);
  uint8_t* at = L->packet.data();
  qx_lowdriver_networkbuildheader(at, static_cast<uint32_t>(c->size), flag, QX_NET_DATA, number, number, false);
  const uint32_t crc = S()->getcrccopy(S()->getcrc(at, QX_NET_HEADERSIZE), c->buffer, at + QX_NET_HEADERSIZE, c->size);
  qx_wrbe32(at + 18, crc);
  L->done = 0;
}

// TCP reads take whatever the stream holds (as much as the inbox has room
// for, up to eight packets' worth) in one system call and deliver packets
// from there: the messages of a command that arrive together cost one call
// (sixteen full pieces of a buffer parameter fit), and the inbox grows only
// as bytes come, whatever a header announced.
constexpr int32_t kInboxMost = 8 * QX_NET_PACKETSIZE;
constexpr int32_t kInboxStep = QX_NET_PACKETSIZE;

// Takes what the stream holds into the inbox: 1 some came, 0 none waits, -1
// the peer closed or the socket failed.
int32_t fill(qx_tdriverconnection* c) {
  qx_tnetlink* L = c->link;
  if (L->inhead > 0 && kInboxMost - L->intail < kInboxStep) {
    // What is left of a packet begun moves to the front once less than a
    // packet's room is left behind it (until then the stream goes on
    // filling behind it, with no copy).
    const int32_t left = L->intail - L->inhead;
    if (left > 0) std::memmove(L->inbox.data(), L->inbox.data() + L->inhead, static_cast<size_t>(left));
    L->inhead = 0;
    L->intail = left;
  }
  const int32_t size = static_cast<int32_t>(L->inbox.size());
  if (size - L->intail < kInboxStep && size < kInboxMost)
    L->inbox.resize(static_cast<size_t>(std::min(kInboxMost, L->intail + kInboxStep)));
  const size_t room = L->inbox.size() - static_cast<size_t>(L->intail);
  for (;;) {
    ssize_t k = recv(c->socket, L->inbox.data() + L->intail, room, MSG_DONTWAIT);
    if (k > 0) {
      L->intail += static_cast<int32_t>(k);
      return 1;
    }
    if (k == 0) return -1;
    if (errno != EINTR) return transient(errno) ? 0 : -1;
  }
}

// Reads what the stream holds of the bytes still missing: 1 all there, 0
// wait, -1 the peer closed or the socket failed.
int32_t pull(int32_t fd, uint8_t* to, int32_t want, int32_t* got) {
  while (*got < want) {
    ssize_t k = recv(fd, to + *got, static_cast<size_t>(want - *got), MSG_DONTWAIT);
    if (k > 0) {
      *got += static_cast<int32_t>(k);
    } else if (k == 0) {
      return -1;
    } else if (errno != EINTR) {
      return transient(errno) ? 0 : -1;
    }
  }
  return 1;
}

// Sends what the stream takes of the bytes still unsent; as pull.
int32_t push(int32_t fd, const uint8_t* from, int32_t want, int32_t* sent) {
  while (*sent < want) {
    ssize_t k = send(fd, from + *sent, static_cast<size_t>(want - *sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (k >= 0) {
      *sent += static_cast<int32_t>(k);
    } else if (errno != EINTR) {
      return transient(errno) ? 0 : -1;
    }
  }
  return 1;
}

void readtcp(qx_tdriverconnection* c, moment& now) {
  qx_tnetlink* L = c->link;
  bool moved = false;
  for (;;) {
    const int32_t have = L->intail - L->inhead;
    int32_t used = 0, length = 0, flag = 0;
    const int32_t r = qx_lowdriver_networkreceivestream(c, L->inbox.data() + L->inhead, have, L->received.data(),
                                                        c->size, &used, &length, &flag);
    if (r == 3) return finish(c, QX_NET_FAILED);
    if (r == 1 || r == 2) {
      L->inhead += used;
      L->deadline = 0;
      if (L->inhead == L->intail) L->inhead = L->intail = 0;
      if (r == 1) return finish(c, QX_NET_RECEIVED, length, flag);
      continue;
    }
    const int32_t got = fill(c);
    if (got < 0) return finish(c, QX_NET_FAILED);
    if (got == 0) {
      // A packet begun must go on arriving.
      if (have == 0) L->deadline = 0;
      else if (moved || !L->deadline) L->deadline = now() + N.timings.stallms;
      return;
    }
    moved = true;
  }
}

void writetcp(qx_tdriverconnection* c, moment& now) {
  qx_tnetlink* L = c->link;
  const int32_t before = L->done;
  int32_t r = push(c->socket, L->packet.data(), static_cast<int32_t>(L->packet.size()), &L->done);
  if (r < 0) return finish(c, QX_NET_FAILED);
  if (r > 0) return finish(c, QX_NET_SENT, c->size, c->type);
  if (L->done > before || !L->deadline) L->deadline = now() + N.timings.stallms;
}

void sendack(qx_tdriverconnection* c) { sendempty(c->socket, c->peer, QX_NET_ACK, c->sequence, c->sequence); }

void readudp(qx_tdriverconnection* c) {
  for (;;) {
    sockaddr_in from{};
    int32_t got = receivedatagram(c->socket, N.scratch.data(), kUdpReceive, &from);
    if (got == 0) return;
    if (got == -1) return finish(c, QX_NET_FAILED);
    if (got < 0 || !samepeer(from, c->peer)) continue;
    int32_t length = 0, flag = 0;
    int32_t r = qx_lowdriver_networkreceivedatagram(c, N.scratch.data(), got, c->link->received.data(), c->size,
                                                    &length, &flag);
    if (r == 1 && flag == 0) sendack(c);
    if (r == 1 || r == 2) return finish(c, QX_NET_RECEIVED, length, flag);
    if (r == 3) return finish(c, QX_NET_FAILED);
  }
}

// UDP writes. An acknowledged message is sent again every resendms until its
// acknowledgement comes; the others go out once the socket takes them.
void writeudp(qx_tdriverconnection* c, moment& now) {
  qx_tnetlink* L = c->link;
  if (c->type != 0) {
    sockaddr_in to = c->peer;
    if (c->type == 2) to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    int32_t r = senddatagram(c->socket, L->packet.data(), static_cast<int32_t>(L->packet.size()), to);
    if (r < 0) return finish(c, QX_NET_FAILED);
    if (r == 0) {
      if (!L->deadline) L->deadline = now() + N.timings.stallms;
      return;
    }
    L->done = static_cast<int32_t>(L->packet.size());
    if (c->type == 1) c->order = L->number;
    else c->sequence = L->number;
    return finish(c, QX_NET_SENT, c->size, c->type);
  }
  for (;;) {
    sockaddr_in from{};
    int32_t got = receivedatagram(c->socket, N.scratch.data(), kUdpReceive, &from);
    if (got == 0) break;
    if (got == -1) return finish(c, QX_NET_FAILED);
    qx_tnetheader h;
    if (got < 0 || !samepeer(from, c->peer) || !qx_lowdriver_networkcheckheader(N.scratch.data(), got, &h)) continue;
    // The peer went away before acknowledging: the message is lost. A notice
    // always carries 0, so it says nothing about message 0.
    if (h.kind == QX_NET_DISCONNECT) return finish(c, QX_NET_FAILED);
    if (h.kind == QX_NET_ACK && h.sequence == L->number) {
      c->sequence = L->number;
      return finish(c, QX_NET_SENT, c->size, c->type);
    }
  }
  if (L->resend && now() < L->resend) return;
  if (senddatagram(c->socket, L->packet.data(), static_cast<int32_t>(L->packet.size()), c->peer) < 0)
    return finish(c, QX_NET_FAILED);
  L->resend = now() + N.timings.resendms;
}

// Moves the transfer on as far as its socket allows now, fails it past its
// deadline, and tells the loop what it waits for. A transfer that its start
// could not finish is left to the caller's next poll, which usually finds it
// done (the peer answers within microseconds on one machine) and only then
// hands what still waits to the loop: a game that polls once a frame loses
// nothing by it, and a tight exchange never meets the loop at all.
void advance(qx_tdriverconnection* c, moment& now, bool starting = false) {
  qx_tnetlink* L = c->link;
  if (c->state == QX_NET_RECEIVING) {
    if (c->protocol == 0) {
      readtcp(c, now);
    } else {
      readudp(c);
      if (c->state == QX_NET_RECEIVING && L->resend && now() >= L->resend) {
        sendack(c);
        L->resend = now() + N.timings.resendms;
      }
    }
  } else if (c->state == QX_NET_SENDING) {
    if (c->protocol == 0) writetcp(c, now);
    else writeudp(c, now);
  }
  const bool pending = c->state == QX_NET_RECEIVING || c->state == QX_NET_SENDING;
  if (pending && L->deadline && now() >= L->deadline) finish(c, QX_NET_FAILED);
  if (!starting || !pending) watch(c);
}

// Starts a read: the caller's room and buffer, then a first step.
void startread(qx_tdriverconnection* c, int32_t room, void* buffer, moment& now) {
  c->size = room;
  c->buffer = buffer;
  c->type = 0;
  c->state = QX_NET_RECEIVING;
  qx_tnetlink* L = c->link;
  L->deadline = 0;
  L->resend = 0;
  if (c->protocol == 1) {
    // A waiting read acknowledges the last message it took, again and again,
    // in case the first acknowledgement was lost.
    sendack(c);
    L->resend = now() + N.timings.resendms;
  }
  advance(c, now, true);
}

// Starts a write: the packet is framed and numbered, then a first step.
void startwrite(qx_tdriverconnection* c, int32_t size, const void* buffer, int32_t type, moment& now) {
  c->size = size;
  c->buffer = const_cast<void*>(buffer);
  c->type = type;
  c->state = QX_NET_SENDING;
  qx_tnetlink* L = c->link;
  L->deadline = 0;
  L->resend = 0;
  if (c->protocol == 0) {
    // TCP ignores the transfer type: every message is acknowledged by the stream.
    c->sequence = (c->sequence + 1) & kMask31;
    frame(c, 0, c->sequence);
    return advance(c, now, true);
  }
  switch (type) {
    case 0:
      L->number = (c->sequence + 1) & kMask31;
      frame(c, 0, L->number);
      L->deadline = now() + N.timings.stallms;
      break;
    case 1:
      L->number = (c->order + 1) & kMask31;
      frame(c, 1, L->number);
      break;
    case 2:
      if (c->role == 0 && c->canbroadcast) {
        L->number = (c->sequence + 1) & kMask31;
        frame(c, 0, L->number);
        break;
      }
      [[fallthrough]];
    default:
      // Nothing is sent: a broadcast from a client or from a loopback server,
      // an unknown type.
      finish(c, QX_NET_SENT, size, type);
      return watch(c);
  }
  advance(c, now, true);
}

// Starts a batch of TCP writes: every message framed as acknowledged data
// with the next sequence numbers, its header in the room in front of it,
// and the packets handed to the socket in one system call. What the socket
// does not take then is gathered into the packet buffer, and the transfer
// goes on from there like a single write.
void startbatch(qx_tdriverconnection* c, int32_t count, const qx_tnetmessage* messages, moment& now) {
  qx_tnetlink* L = c->link;
  // Packets that follow one another in memory go as one part.
  iovec parts[QX_NET_MAXBATCH];
  int32_t nparts = 0;
  size_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* at = messages[i].data - QX_NET_HEADERSIZE;
    const size_t length = static_cast<size_t>(messages[i].size) + QX_NET_HEADERSIZE;
    c->sequence = (c->sequence + 1) & kMask31;
    qx_lowdriver_networkbuildheader(at, static_cast<uint32_t>(messages[i].size), 0, QX_NET_DATA, c->sequence,
                                    c->sequence);
    iovec* last = nparts ? &parts[nparts - 1] : nullptr;
    if (last && static_cast<uint8_t*>(last->iov_base) + last->iov_len == at) last->iov_len += length;
    else parts[nparts++] = {at, length};
    total += length;
  }
  c->size = static_cast<int32_t>(total - static_cast<size_t>(count) * QX_NET_HEADERSIZE);
  c->buffer = nullptr;
  c->type = 0;
  c->state = QX_NET_SENDING;
  L->done = 0;
  L->deadline = 0;
  L->resend = 0;
  msghdr h{};
  h.msg_iov = parts;
  h.msg_iovlen = static_cast<size_t>(nparts);
  ssize_t sent;
  do sent = nparts == 1 ? send(c->socket, parts[0].iov_base, parts[0].iov_len, MSG_NOSIGNAL | MSG_DONTWAIT)
                        : sendmsg(c->socket, &h, MSG_NOSIGNAL | MSG_DONTWAIT);
  while (sent < 0 && errno == EINTR);
  size_t skip = sent > 0 ? static_cast<size_t>(sent) : 0;
  if (skip == total || (sent < 0 && !transient(errno))) {
    finish(c, skip == total ? QX_NET_SENT : QX_NET_FAILED, c->size, 0);
    return watch(c);
  }
  L->packet.resize(total - skip);
  uint8_t* to = L->packet.data();
  for (int32_t i = 0; i < nparts; ++i) {
    size_t n = parts[i].iov_len;
    const uint8_t* from = static_cast<const uint8_t*>(parts[i].iov_base);
    if (skip >= n) {
      skip -= n;
      continue;
    }
    std::memcpy(to, from + skip, n - skip);
    to += n - skip;
    skip = 0;
  }
  advance(c, now, true);
}

// Drops the transfer in whatever step it is (its buffer too).
void cancel(qx_tdriverconnection* c) {
  finish(c, c->state);
  c->link->packet = std::vector<uint8_t>();
  if (c->state == QX_NET_RECEIVING || c->state == QX_NET_SENDING) c->state = QX_NET_FAILED;
  watch(c);
}

void clearfields(qx_tdriverconnection* c) {
  c->size = 0;
  c->buffer = nullptr;
  c->type = 0;
}

// A write's result after its step: 2 while it is pending; a finished write
// is collected (1); a failed one is reported once (3) and the next write
// starts afresh; a read in progress or uncollected fails the connection.
int32_t endwrite(qx_tdriverconnection* c) {
  switch (c->state) {
    case QX_NET_SENDING: return 2;
    case QX_NET_SENT:
      c->state = QX_NET_IDLE;
      clearfields(c);
      return 1;
    case QX_NET_FAILED:
      cancel(c);
      c->state = QX_NET_IDLE;
      clearfields(c);
      return 3;
    default:
      cancel(c);
      c->state = QX_NET_FAILED;
      clearfields(c);
      return 3;
  }
}

// ---- Server ports ----

listener* findport(int32_t port, int32_t protocol) {
  for (auto& l : N.listeners)
    if (l->port == port && l->protocol == protocol) return l.get();
  return nullptr;
}

// Under the lock: closes a port's shared socket and forgets the port.
void closeport(listener* l) {
  if (l->key) {
    if (N.epoll >= 0) epoll_ctl(N.epoll, EPOLL_CTL_DEL, l->socket, nullptr);
    N.portbykey.erase(l->key);
  }
  closesocket(l->socket);
  N.listeners.erase(std::find_if(N.listeners.begin(), N.listeners.end(), [&](auto& p) { return p.get() == l; }));
}

// Under the lock: closes the port's shared socket once no connection of the
// port and protocol is left and no server connect waits on it. (A TCP
// client of the port keeps the listener too: the role does not matter.)
void releaseport(int32_t port, int32_t protocol) {
  listener* l = findport(port, protocol);
  if (!l || l->connecting) return;
  for (auto* o : N.connections)
    if (o->protocol == protocol && o->port == port && (protocol == 0 || o->role == 0)) return;
  closeport(l);
}

// Under the lock: the port's shared socket, made on first use.
listener* openport(const address& a) {
  if (listener* l = findport(a.port, a.protocol)) return l;
  auto l = std::make_unique<listener>();
  l->port = a.port;
  l->protocol = a.protocol;
  l->local = localaddress(a, &l->canbroadcast);
  l->socket = socket(AF_INET, a.protocol == 0 ? SOCK_STREAM : SOCK_DGRAM, 0);
  if (l->socket < 0) return nullptr;
  setflag(l->socket, SOL_SOCKET, SO_REUSEADDR);
  if (a.protocol == 0) setflag(l->socket, IPPROTO_TCP, TCP_NODELAY);
  if (a.protocol == 1 && l->canbroadcast) setflag(l->socket, SOL_SOCKET, SO_BROADCAST);
  if (a.protocol == 1) {
    // Room for a burst of datagrams while the loop drains them (as much as
    // the system grants).
    int bytes = 1 << 20;
    setsockopt(l->socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  bool ok = nonblocking(l->socket) && bind(l->socket, reinterpret_cast<sockaddr*>(&l->local), sizeof l->local) == 0;
  // Clients that come while the server is busy wait in the queue instead of
  // repeating their handshake seconds later.
  if (ok && a.protocol == 0) ok = listen(l->socket, SOMAXCONN) == 0;
  if (ok && a.protocol == 1) {
    l->key = N.nextkey++;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = l->key;
    ok = epoll_ctl(N.epoll, EPOLL_CTL_ADD, l->socket, &e) == 0;
  }
  if (!ok) {
    closesocket(l->socket);
    return nullptr;
  }
  if (l->key) N.portbykey[l->key] = l.get();
  N.listeners.push_back(std::move(l));
  return N.listeners.back().get();
}

// Under the lock: 1 when a UDP server connection of the port talks to from.
bool served(const listener* l, const sockaddr_in& from) {
  for (auto* o : N.connections)
    if (o->protocol == 1 && o->role == 0 && o->port == l->port && samepeer(o->peer, from)) return true;
  return false;
}

// Under the lock, on the loop: every datagram waiting on a UDP port socket.
// Valid connect requests from new peers are queued (once per peer, as many
// as maxrequests); everything else is dropped.
void drainport(listener* l, int64_t now) {
  const int64_t stale = window();
  while (!l->requests.empty() && now - l->requests.front().at > stale) l->requests.pop_front();
  bool queued = false;
  for (;;) {
    sockaddr_in from{};
    int32_t got = receivedatagram(l->socket, N.scratch.data(), kUdpReceive, &from);
    if (got == 0 || got == -1) break;
    qx_tnetheader h;
    if (got < 0 || !qx_lowdriver_networkcheckheader(N.scratch.data(), got, &h) || h.kind != QX_NET_CONNECTREQUEST ||
        h.flag != 0 || served(l, from))
      continue;
    bool known = false;
    for (auto& r : l->requests) known |= samepeer(r.from, from);
    if (known || static_cast<int32_t>(l->requests.size()) >= N.timings.maxrequests) continue;
    l->requests.push_back({from, now});
    queued = true;
  }
  if (queued) N.arrived.notify_all();
}

// ---- Connects ----

// Under the lock: the port's shared socket for a server connect, which then
// counts as waiting on it; null when no connection may open.
listener* serveport(const address& a) {
  listener* l = room() ? openport(a) : nullptr;
  if (l) ++l->connecting;
  return l;
}

// The end of a server connect that has no peer: the port closes when nothing
// else uses it, the record goes.
qx_tdriverconnection* giveup(qx_tdriverconnection* c, const address& a, std::unique_lock<std::mutex>& g) {
  releaseport(a.port, a.protocol);
  g.unlock();
  freerecord(c);
  return nullptr;
}

qx_tdriverconnection* servertcp(const address& a) {
  qx_tdriverconnection* c = newrecord(a, 0);
  if (!c) return nullptr;
  std::unique_lock<std::mutex> g(N.lock);
  listener* l = serveport(a);
  if (!l) return giveup(c, a, g);
  const int32_t fd = l->socket;
  const int64_t end = nowms() + window();
  int32_t s = -1;
  for (;;) {
    s = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK);
    const int64_t left = end - nowms();
    if (s >= 0 || left <= 0 || !N.started || (!transient(errno) && errno != ECONNABORTED)) break;
    g.unlock();
    ready(fd, POLLIN, std::min<int64_t>(left, 100));
    g.lock();
  }
  --l->connecting;
  if (s >= 0 && N.started && room()) {
    setflag(s, IPPROTO_TCP, TCP_NODELAY);
    c->socket = s;
    enlist(c);
    return c;
  }
  if (s >= 0) close(s);
  return giveup(c, a, g);
}

qx_tdriverconnection* serverudp(const address& a) {
  qx_tdriverconnection* c = newrecord(a, 0);
  if (!c) return nullptr;
  std::unique_lock<std::mutex> g(N.lock);
  listener* l = serveport(a);
  if (!l) return giveup(c, a, g);
  c->canbroadcast = l->canbroadcast;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(window());
  // Requests from peers served meanwhile (their spare copies) do not count.
  auto fresh = [&] {
    while (!l->requests.empty() && served(l, l->requests.front().from)) l->requests.pop_front();
    return !l->requests.empty() || !N.started;
  };
  const bool got = N.arrived.wait_until(g, end, fresh) && N.started;
  --l->connecting;
  bool ok = got;
  if (ok) {
    c->peer = l->requests.front().from;
    l->requests.pop_front();
    // A socket of its own, connected to the peer: the system then hands it
    // the peer's datagrams and leaves the port socket to newcomers.
    c->socket = socket(AF_INET, SOCK_DGRAM, 0);
    ok = c->socket >= 0;
    if (ok) {
      setflag(c->socket, SOL_SOCKET, SO_REUSEADDR);
      if (c->canbroadcast) setflag(c->socket, SOL_SOCKET, SO_BROADCAST);
      ok = nonblocking(c->socket) && bind(c->socket, reinterpret_cast<const sockaddr*>(&l->local), sizeof l->local) == 0 &&
           connect(c->socket, reinterpret_cast<const sockaddr*>(&c->peer), sizeof c->peer) == 0;
    }
    int32_t sent = 0;
    for (int32_t i = 0; ok && i < kSends; ++i)
      if (ready(c->socket, POLLOUT, 0) > 0 && sendempty(c->socket, c->peer, QX_NET_CONNECTREPLY, 0, c->sequence) > 0)
        ++sent;
    ok = ok && sent > 0 && room();
  }
  if (ok) {
    enlist(c);
    return c;
  }
  // No notices: a peer that saw no reply holds no connection.
  return giveup(c, a, g);
}

qx_tdriverconnection* clienttcp(const address& a) {
  sockaddr_in to;
  if (!remoteaddress(a, &to)) return nullptr;
  qx_tdriverconnection* c = newrecord(a, 1);
  if (!c) return nullptr;
  c->socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  bool ok = c->socket >= 0;
  if (ok && connect(c->socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    // The connect runs on while this thread waits, for the connect window at most.
    ok = errno == EINPROGRESS &&
         ready(c->socket, POLLOUT, lockedwindow()) > 0;
    int error = 0;
    socklen_t n = sizeof error;
    ok = ok && getsockopt(c->socket, SOL_SOCKET, SO_ERROR, &error, &n) == 0 && error == 0;
  }
  if (ok) {
    setflag(c->socket, SOL_SOCKET, SO_REUSEADDR);
    setflag(c->socket, IPPROTO_TCP, TCP_NODELAY);
    std::lock_guard<std::mutex> g(N.lock);
    ok = N.started && room();
    if (ok) enlist(c);
  }
  if (!ok) freerecord(c);
  return ok ? c : nullptr;
}

qx_tdriverconnection* clientudp(const address& a) {
  sockaddr_in to;
  if (!remoteaddress(a, &to)) return nullptr;
  qx_tdriverconnection* c = newrecord(a, 1);
  if (!c) return nullptr;
  c->peer = to;
  // Without SO_REUSEADDR: the system binds the socket to a port when it
  // first sends, and with that option on it may pick a port that a server's
  // socket (which has it on) holds, on this machine or in this program;
  // that server's datagrams are then shared with the client and lost.
  c->socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  // The requests go out one a try rather than all at once, so that a burst
  // that fills the server's queue (a flood of junk) cannot swallow them all.
  // The reply is awaited within the connect window; anything else does not
  // shorten it.
  const qx_tnettimings t = qx_lowdriver_networkgettimings();
  const int64_t start = nowms(), end = start + static_cast<int64_t>(t.connecttries) * t.connecttryms;
  int32_t asked = 0;
  bool replied = false;
  for (int64_t now = start; c->socket >= 0 && !replied && now < end; now = nowms()) {
    const int64_t due = start + static_cast<int64_t>(asked) * t.connecttryms;
    if (asked < kSends && now >= due) {
      if (ready(c->socket, POLLOUT, 0) > 0) sendempty(c->socket, to, QX_NET_CONNECTREQUEST, 0, c->sequence);
      ++asked;
      continue;
    }
    if (ready(c->socket, POLLIN, (asked < kSends ? std::min(due, end) : end) - now) < 0) break;
    sockaddr_in from{};
    uint8_t reply[QX_NET_EMPTYPACKET];
    for (int32_t got; !replied && (got = receivedatagram(c->socket, reply, sizeof reply, &from)) != 0;) {
      qx_tnetheader h;
      if (got == -1) break;
      if (got > 0 && qx_lowdriver_networkcheckheader(reply, got, &h) && h.kind == QX_NET_CONNECTREPLY) {
        c->peer = from;
        replied = true;
      }
    }
  }
  if (replied) {
    std::lock_guard<std::mutex> g(N.lock);
    replied = N.started && room();
    if (replied) enlist(c);
  }
  if (!replied) freerecord(c);
  return replied ? c : nullptr;
}

// ---- The loop ----

void loop() {
  epoll_event events[64];
  int timeout = -1;
  for (;;) {
    int n = epoll_wait(N.epoll, events, 64, timeout);
    std::lock_guard<std::mutex> g(N.lock);
    if (N.stopping) return;
    moment now(nowms());
    for (int i = 0; i < n; ++i) {
      const uint64_t key = events[i].data.u64;
      if (key == 0) {
        uint64_t count;
        if (read(N.wake, &count, sizeof count) < 0) {
          // Nothing to take: another wake took it.
        }
      } else if (auto c = N.bykey.find(key); c != N.bykey.end()) {
        advance(c->second, now);
      } else if (auto l = N.portbykey.find(key); l != N.portbykey.end()) {
        drainport(l->second, now());
      }
    }
    // Timers: resends, repeated acknowledgements and deadlines.
    N.wakeat = 0;
    for (auto* c : N.connections) {
      qx_tnetlink* L = c->link;
      if ((L->deadline && now() >= L->deadline) || (L->resend && now() >= L->resend)) advance(c, now);
      for (int64_t due : {L->deadline, L->resend})
        if (due && (!N.wakeat || due < N.wakeat)) N.wakeat = due;
    }
    timeout = N.wakeat ? static_cast<int>(std::max<int64_t>(N.wakeat - now(), 0)) : -1;
    if (!N.portbykey.empty() && (timeout < 0 || timeout > 1000)) timeout = 1000;  // ages the queued requests
  }
}

// ---- Raw transfers: the caller waits, within the stall rule ----

int32_t rawtcp(int32_t fd, uint8_t* data, int32_t want, bool reading, int32_t done = 0) {
  const int64_t stall = lockedstall();
  int64_t deadline = nowms() + stall;
  for (;;) {
    const int32_t before = done;
    int32_t r = reading ? pull(fd, data, want, &done) : push(fd, data, want, &done);
    if (r != 0) return r > 0 ? done : -1;
    // An empty socket fails a raw read at once; a message begun is waited for.
    if (reading && done == 0) return -1;
    const int64_t now = nowms();
    if (done > before) deadline = now + stall;
    if (now >= deadline || ready(fd, reading ? POLLIN : POLLOUT, deadline - now) < 0) return -1;
  }
}

}  // namespace

// ---- Header operations ----

void qx_lowdriver_networkbuildheader(uint8_t* b, uint32_t length, int32_t flag, int32_t kind, uint32_t sequence,
                                     uint32_t order, bool seal) {
  std::memcpy(b, "qxnw", 4);
  qx_wrbe32(b + 4, length);
  b[8] = static_cast<uint8_t>(flag);
  b[9] = static_cast<uint8_t>(kind);
  qx_wrbe32(b + 10, sequence);
  qx_wrbe32(b + 14, order);
  qx_wrbe32(b + 18, 0);
  if (seal) qx_wrbe32(b + 18, S()->getcrc(b, static_cast<int32_t>(length) + QX_NET_HEADERSIZE));
}

void qx_lowdriver_networkparseheader(const uint8_t* b, qx_tnetheader* h) {
  h->length = qx_rdbe32(b + 4);
  h->flag = b[8];
  h->kind = b[9];
  h->sequence = qx_rdbe32(b + 10);
  h->order = qx_rdbe32(b + 14);
  h->crc = qx_rdbe32(b + 18);
}

int32_t qx_lowdriver_networkcheckheader(uint8_t* b, int32_t received, qx_tnetheader* h) {
  if (!b || received < QX_NET_HEADERSIZE || std::memcmp(b, "qxnw", 4) != 0) return 0;
  qx_lowdriver_networkparseheader(b, h);
  if (h->length > static_cast<uint32_t>(QX_NET_MAXPAYLOAD) ||
      h->length > static_cast<uint32_t>(received - QX_NET_HEADERSIZE))
    return 0;
  // The CRC is taken with its own field zeroed; the field is put back after.
  qx_wrbe32(b + 18, 0);
  uint32_t crc = S()->getcrc(b, static_cast<int32_t>(h->length) + QX_NET_HEADERSIZE);
  qx_wrbe32(b + 18, h->crc);
  return crc == h->crc;
}

int32_t qx_lowdriver_networknewer(uint32_t m, uint32_t n) {
  return m < n || (m > 0x7FFFF000u && n <= 0x3FFFFFFFu);
}

int32_t qx_lowdriver_networkreceivedatagram(qx_tdriverconnection* c, uint8_t* datagram, int32_t received,
                                            void* out, int32_t capacity, int32_t* length, int32_t* flag) {
  qx_tnetheader h;
  if (!qx_lowdriver_networkcheckheader(datagram, received, &h)) return 0;
  if (h.kind == QX_NET_DISCONNECT) {
    *length = -1;
    *flag = 0;
    return 2;
  }
  if (h.kind != QX_NET_DATA) return 0;
  if (h.flag == 0) {
    if (h.sequence != ((c->sequence + 1) & kMask31)) return 0;
  } else if (!qx_lowdriver_networknewer(c->order, h.order)) {
    return 0;
  }
  // A message the caller has no room for ends the transfer.
  if (capacity < 0 || h.length > static_cast<uint32_t>(capacity)) return 3;
  if (h.length) std::memcpy(out, datagram + QX_NET_HEADERSIZE, h.length);
  if (h.flag == 0) c->sequence = h.sequence;
  else c->order = h.order;
  *length = static_cast<int32_t>(h.length);
  *flag = h.flag;
  return 1;
}

int32_t qx_lowdriver_networkreceivestream(qx_tdriverconnection* c, uint8_t* stream, int32_t have, void* out,
                                          int32_t capacity, int32_t* used, int32_t* length, int32_t* flag) {
  if (have < QX_NET_HEADERSIZE) return 0;
  // The length decides how much more is read: check it before reading on.
  qx_tnetheader h;
  qx_lowdriver_networkparseheader(stream, &h);
  if (std::memcmp(stream, "qxnw", 4) != 0 || h.length > static_cast<uint32_t>(QX_NET_MAXPAYLOAD) || capacity < 0 ||
      h.length > static_cast<uint32_t>(capacity))
    return 3;
  const int32_t whole = QX_NET_HEADERSIZE + static_cast<int32_t>(h.length);
  if (have < whole) return 0;
  if (h.kind != QX_NET_DATA) return 3;
  *used = whole;
  if (h.flag != 0 && !qx_lowdriver_networknewer(c->order, h.order))
    return qx_lowdriver_networkcheckheader(stream, whole, &h) ? 2 : 3;
  // A packet taken is checked as it is copied to the caller (one pass over
  // its payload); one that fails the check fails the read, whatever it left
  // in the caller's room.
  uint8_t head[QX_NET_HEADERSIZE];
  std::memcpy(head, stream, QX_NET_HEADERSIZE);
  qx_wrbe32(head + 18, 0);
  const int32_t n = static_cast<int32_t>(h.length);
  if (S()->getcrccopy(S()->getcrc(head, QX_NET_HEADERSIZE), stream + QX_NET_HEADERSIZE, out, n) != h.crc) return 3;
  if (h.flag == 0) c->sequence = (c->sequence + 1) & kMask31;
  else c->order = h.order;
  *length = n;
  *flag = h.flag;
  return 1;
}

int32_t qx_lowdriver_networkgetfield(char* out, const char* text, int32_t n) {
  if (!out) return -1;
  out[0] = 0;
  if (!text || n < 0) return -1;
  int32_t at = 0;
  auto end = [&](int32_t i) { return i >= kTextSize - 1 || !text[i]; };
  for (int32_t field = 0; field < n; ++field) {
    while (!end(at) && text[at] != ',') ++at;
    if (end(at)) return -1;
    ++at;
  }
  while (!end(at) && (text[at] == ' ' || text[at] == '\t')) ++at;
  int32_t last = at;
  while (!end(last) && text[last] != ',') ++last;
  while (last > at && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  if (last - at >= 2 && (text[at] == '"' || text[at] == '\'') && text[last - 1] == text[at]) {
    ++at;
    --last;
  }
  if (last <= at) return -1;
  std::memcpy(out, text + at, static_cast<size_t>(last - at));
  out[last - at] = 0;
  return 0;
}

// ---- Timing ----

void qx_lowdriver_networksettimings(const qx_tnettimings* t) {
  std::lock_guard<std::mutex> g(N.lock);
  qx_tnettimings v = kDefaults;
  if (t) {
    auto pick = [](int32_t want, int32_t fallback) { return want > 0 ? want : fallback; };
    v.connecttries = pick(t->connecttries, kDefaults.connecttries);
    v.connecttryms = pick(t->connecttryms, kDefaults.connecttryms);
    v.stallms = pick(t->stallms, kDefaults.stallms);
    v.resendms = pick(t->resendms, kDefaults.resendms);
    v.maxpeers = pick(t->maxpeers, kDefaults.maxpeers);
    v.maxrequests = pick(t->maxrequests, kDefaults.maxrequests);
  }
  N.timings = v;
}

qx_tnettimings qx_lowdriver_networkgettimings() {
  std::lock_guard<std::mutex> g(N.lock);
  return N.timings;
}

// ---- The end of the process ----
//
// The loop thread must not outlive the layer's state: the state is a static
// object, and a thread still joinable when it is destroyed aborts the process
// (SIGABRT), so a program that ends with the layer installed would lose its
// own status, whether it returns from main, calls exit or takes the fatal
// exit. The first install registers this handler with atexit: registered
// after every static object was made, it runs before any is destroyed, and
// stops the loop. The sockets are left to the system.

void stopatexit() {
  {
    std::lock_guard<std::mutex> g(N.lock);
    if (!N.loop.joinable()) return;
    N.started = 0;
    N.stopping = 1;
    wakeloop();
    N.arrived.notify_all();
  }
  // An exit taken on the loop thread itself cannot wait for it.
  if (N.loop.get_id() == std::this_thread::get_id()) N.loop.detach();
  else N.loop.join();
}

// ---- Operations ----

int32_t qx_lowdriver_networkinstall() {
  static const bool registered = std::atexit(stopatexit) == 0;
  (void)registered;
  std::lock_guard<std::mutex> g(N.lock);
  if (N.started) return 1;
  N.epoll = epoll_create1(EPOLL_CLOEXEC);
  N.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event e{};
  e.events = EPOLLIN;
  e.data.u64 = 0;
  bool ok = N.epoll >= 0 && N.wake >= 0 && epoll_ctl(N.epoll, EPOLL_CTL_ADD, N.wake, &e) == 0;
  if (ok) {
    try {
      N.stopping = 0;
      N.loop = std::thread(loop);
      pthread_setname_np(N.loop.native_handle(), QX_NET_LOOPTHREAD);
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) {
    closesocket(N.epoll);
    closesocket(N.wake);
    return 0;
  }
  N.started = 1;
  return 1;
}

int32_t qx_lowdriver_networkuninstall() {
  {
    std::lock_guard<std::mutex> g(N.lock);
    if (!N.started) return 0;
  }
  for (;;) {
    qx_tdriverconnection* c = nullptr;
    {
      std::lock_guard<std::mutex> g(N.lock);
      if (!N.connections.empty()) c = N.connections.back();
    }
    if (!c) break;
    qx_lowdriver_networkdisconnect(c);
  }
  {
    std::lock_guard<std::mutex> g(N.lock);
    N.started = 0;
    N.stopping = 1;
    wakeloop();
    N.arrived.notify_all();
    // A port a connect still waits on is closed by that connect.
    for (size_t i = N.listeners.size(); i-- > 0;)
      if (!N.listeners[i]->connecting) closeport(N.listeners[i].get());
  }
  N.loop.join();
  std::lock_guard<std::mutex> g(N.lock);
  closesocket(N.epoll);
  closesocket(N.wake);
  N.wakeat = 0;
  return 0;
}

int32_t qx_lowdriver_networkisenabled() {
  std::lock_guard<std::mutex> g(N.lock);
  return N.started;
}

// 1 when the layer runs and has room for one more connection.
static bool canconnect() {
  std::lock_guard<std::mutex> g(N.lock);
  return N.started && room();
}

qx_tdriverconnection* qx_lowdriver_networkserverconnect(const char* text) {
  if (!canconnect()) return nullptr;
  address a = parseaddress(text);
  if (a.protocol < 0 || a.port <= 0) return nullptr;
  return a.protocol == 0 ? servertcp(a) : serverudp(a);
}

qx_tdriverconnection* qx_lowdriver_networkclientconnect(const char* text) {
  if (!canconnect()) return nullptr;
  address a = parseaddress(text);
  if (a.protocol < 0 || a.port <= 0) return nullptr;
  return a.protocol == 0 ? clienttcp(a) : clientudp(a);
}

int32_t qx_lowdriver_networkdisconnect(qx_tdriverconnection* c) {
  {
    std::lock_guard<std::mutex> g(N.lock);
    auto at = std::find(N.connections.begin(), N.connections.end(), c);
    if (!N.started || !c || at == N.connections.end()) return 0;
    cancel(c);
    N.connections.erase(at);
    N.bykey.erase(c->link->key);
    if (c->protocol == 0) {
      releaseport(c->port, 0);
    } else {
      for (int32_t i = 0; i < kSends; ++i)
        if (ready(c->socket, POLLOUT, 0) > 0) sendempty(c->socket, c->peer, QX_NET_DISCONNECT, 0, c->sequence);
      if (c->role == 0) releaseport(c->port, 1);
    }
    closesocket(c->socket);
  }
  freerecord(c);
  return 0;
}

int32_t qx_lowdriver_networkread(qx_tdriverconnection* c, int32_t* size, void* buffer, int32_t* type) {
  if (!c || !size) return 3;
  std::lock_guard<std::mutex> g(N.lock);
  if (!N.started) return 3;
  moment now;
  if (c->state == QX_NET_IDLE) {
    const int32_t room = *size > QX_NET_MAXPAYLOAD ? QX_NET_MAXPAYLOAD : *size;
    if (room < 0 || (!buffer && room > 0)) return 3;
    try {
      c->link->received.resize(static_cast<size_t>(room));
    } catch (const std::bad_alloc&) {
      return 3;
    }
    startread(c, room, buffer, now);
  } else if (c->state == QX_NET_RECEIVING || c->state == QX_NET_RECEIVED) {
    // A read goes on, and is collected, into the buffer it started with,
    // with the room it was given: a call naming another buffer, or less
    // room, would have the message land where the caller no longer holds
    // it (a block freed since, another's). That call fails the read, as a
    // failed read does.
    const int32_t room = *size > QX_NET_MAXPAYLOAD ? QX_NET_MAXPAYLOAD : *size;
    if (buffer != c->buffer || room < static_cast<int32_t>(c->link->received.size())) finish(c, QX_NET_FAILED);
    else if (c->state == QX_NET_RECEIVING) advance(c, now);
  }
  switch (c->state) {
    case QX_NET_RECEIVING: return 2;
    case QX_NET_RECEIVED:
      // This call's buffer: the one the read started with, with its room.
      if (c->size > 0) std::memcpy(buffer, c->link->received.data(), static_cast<size_t>(c->size));
      *size = c->size;
      if (type) *type = c->type;
      c->state = QX_NET_IDLE;
      clearfields(c);
      return 1;
    default:
      // Failed, or a write in progress or not yet collected.
      cancel(c);
      c->state = QX_NET_FAILED;
      clearfields(c);
      return 3;
  }
}

int32_t qx_lowdriver_networkwrite(qx_tdriverconnection* c, int32_t size, const void* buffer, int32_t type) {
  if (!c) return 3;
  std::lock_guard<std::mutex> g(N.lock);
  if (!N.started) return 3;
  moment now;
  if (c->state == QX_NET_IDLE) {
    // A payload must fit one packet.
    if (size < 0 || size > QX_NET_MAXPAYLOAD || (!buffer && size > 0)) return 3;
    startwrite(c, size, buffer, type, now);
  } else if (c->state == QX_NET_SENDING) {
    advance(c, now);
  }
  return endwrite(c);
}

int32_t qx_lowdriver_networkwritebatch(qx_tdriverconnection* c, int32_t count, const qx_tnetmessage* messages) {
  if (!c) return 3;
  std::lock_guard<std::mutex> g(N.lock);
  if (!N.started) return 3;
  if (c->protocol != 0) return -1;
  moment now;
  if (c->state == QX_NET_IDLE) {
    if (count < 1 || count > QX_NET_MAXBATCH || !messages) return 3;
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
      const qx_tnetmessage& m = messages[i];
      if (m.size < 0 || m.size > QX_NET_MAXPAYLOAD || !m.data) return 3;
      total += m.size;
    }
    if (total > QX_NET_MAXBATCHBYTES) return 3;
    startbatch(c, count, messages, now);
  } else if (c->state == QX_NET_SENDING) {
    advance(c, now);
  }
  return endwrite(c);
}

int32_t qx_lowdriver_networkrawread(qx_tdriverconnection* c, int32_t* size, void* buffer, int32_t* flag) {
  if (!qx_lowdriver_networkisenabled() || !c || !size || !buffer || *size < 0) return 3;
  if (c->protocol == 0) {
    int32_t want = *size > QX_NET_MAXPAYLOAD ? QX_NET_MAXPAYLOAD : *size;
    // Stream bytes a framed read took in and did not deliver come first.
    int32_t early = 0;
    {
      std::lock_guard<std::mutex> g(N.lock);
      qx_tnetlink* L = c->link;
      early = std::min(want, L->intail - L->inhead);
      if (early > 0) std::memcpy(buffer, L->inbox.data() + L->inhead, static_cast<size_t>(early));
      L->inhead += early;
    }
    int32_t got = want ? rawtcp(c->socket, static_cast<uint8_t*>(buffer), want, true, early) : 0;
    if (got < 0) return 3;
    *size = got;
  } else {
    // A datagram never lands past the room the caller gave.
    int32_t room = *size > kUdpReceive ? kUdpReceive : *size;
    sockaddr_in from{};
    int32_t got = receivedatagram(c->socket, static_cast<uint8_t*>(buffer), room, &from);
    if (got <= 0 || !samepeer(from, c->peer)) return 3;
    *size = got;
  }
  if (flag) *flag = 1;
  return 1;
}

int32_t qx_lowdriver_networkrawwrite(qx_tdriverconnection* c, int32_t size, const void* buffer, int32_t) {
  if (!qx_lowdriver_networkisenabled() || !c || size < 0 || (!buffer && size > 0)) return 3;
  if (c->protocol == 0) {
    uint8_t* data = static_cast<uint8_t*>(const_cast<void*>(buffer));
    return !size || rawtcp(c->socket, data, size, false) == size ? 1 : 3;
  }
  // The caller's bytes go out unchanged, as one datagram.
  if (size > kUdpReceive) return 3;
  return senddatagram(c->socket, buffer, size, c->peer) > 0 ? 1 : 3;
}

bool qx_lowdriver_networkisconnection(const void* connection) {
  std::lock_guard<std::mutex> g(N.lock);
  return std::find(N.connections.begin(), N.connections.end(), connection) != N.connections.end();
}

int32_t qx_lowdriver_networkgetstatus(qx_tdriverconnection* c) { return qx_lowdriver_networkisenabled() && c ? 1 : 0; }
