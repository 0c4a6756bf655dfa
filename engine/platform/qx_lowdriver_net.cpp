#include "qx_lowdriver_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qx_dsp.h"
#include "qx_kescompiler.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_systhread.h"
#include "qx_xarray.h"

constexpr char kSource[] = QX_SOURCE(qx_lowdriver_net);

namespace {

constexpr int32_t kTextSize = 512;
constexpr int32_t kTries = 10;         // connect attempts and notices
constexpr int32_t kTryMs = 500;        // pause between connect attempts
constexpr uint32_t kMask31 = 0x7FFFFFFFu;
constexpr int32_t kUdpReceive = 65535; // largest datagram taken

// One listening TCP socket, shared by every server connection of its port.
struct listener {
  int32_t socket;
  int32_t port;
};

struct netstate {
  int32_t started;           // 1 between install and uninstall
  qx_txarray* connections;   // qx_tdriverconnection cells, newest first
  qx_txarray* listeners;     // listener cells
};

netstate N;

// The driver lock guards states, the waiting marks and the lists. It is taken
// directly (not through the pool's switch) so that two threads connecting at
// once never reach the heap together.
void lock() { qx_driver_threadlock(); }
void unlock() { qx_driver_threadunlock(); }

int32_t load(const int32_t* p) { return __atomic_load_n(p, __ATOMIC_ACQUIRE); }
void store(int32_t* p, int32_t v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }

int32_t getstate(qx_tdriverconnection* c) {
  lock();
  int32_t s = c->state;
  unlock();
  return s;
}

void setstate(qx_tdriverconnection* c, int32_t s) {
  lock();
  c->state = s;
  unlock();
}

// ---- Sockets ----

int32_t nonblocking(int32_t fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void setflag(int32_t fd, int level, int option) {
  int one = 1;
  setsockopt(fd, level, option, &one, sizeof one);
}

// 1 ready, 0 not yet, -1 failed. A poll that a signal interrupts is "not
// yet". Jobs wait up to 1 ms (their polling step) so that they wake as soon
// as the socket is ready; everything else only looks.
int32_t ready(int32_t fd, short events, int32_t waitms = 0) {
  pollfd p{fd, events, 0};
  int r = poll(&p, 1, waitms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  if (p.revents & POLLNVAL) return -1;
  return 1;
}

bool transient(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

void closesocket(int32_t& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool samepeer(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// One datagram from the socket into the buffer: its size, 0 when none came
// within waitms, -1 on a socket error.
int32_t receivefrom(int32_t fd, uint8_t* buffer, int32_t capacity, sockaddr_in* from, int32_t waitms = 0) {
  int32_t r = ready(fd, POLLIN, waitms);
  if (r <= 0) return r;
  socklen_t n = sizeof *from;
  ssize_t got = recvfrom(fd, buffer, static_cast<size_t>(capacity), 0, reinterpret_cast<sockaddr*>(from), &n);
  if (got < 0) return transient(errno) ? 0 : -1;
  return static_cast<int32_t>(got);
}

// Sends one datagram after a writability poll: 1 sent, 0 not now, -1 failed.
int32_t sendto_peer(int32_t fd, const void* data, int32_t size, const sockaddr_in& to) {
  int32_t r = ready(fd, POLLOUT);
  if (r <= 0) return r;
  ssize_t sent = sendto(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to);
  if (sent < 0) return transient(errno) ? 0 : -1;
  return 1;
}

// A packet without payload (connect, acknowledgement, notice): 30 bytes, the
// 8 behind the header zero.
int32_t sendempty(qx_tdriverconnection* c, int32_t kind, uint32_t sequence, uint32_t order) {
  uint8_t p[QX_NET_EMPTYPACKET] = {};
  qx_lowdriver_networkbuildheader(p, 0, 0, kind, sequence, order);
  return sendto_peer(c->socket, p, QX_NET_EMPTYPACKET, c->peer);
}

// ---- Address text ----

struct address {
  char host[kTextSize];
  int32_t port;
  int32_t protocol;  // 0 TCP, 1 UDP, -1 unknown
};

address parseaddress(const char* text) {
  address a{};
  a.protocol = -1;
  if (!text) return a;
  char field[kTextSize];
  qx_kes_getfield(a.host, text, 0);
  qx_kes_getfield(field, text, 1);
  a.port = qx_str_dectoint(field);
  qx_kes_getfield(field, text, 2);
  if (qx_str_cmpcase(field, "tcp") == 0) a.protocol = 0;
  else if (qx_str_cmpcase(field, "udp") == 0) a.protocol = 1;
  return a;
}

// ---- Lists ----

qx_tdriverconnection* newconnection(const address& a, int32_t role) {
  lock();
  auto* c = static_cast<qx_tdriverconnection*>(qx_xarray_insertcellfirst(N.connections, kSource, __LINE__));
  uint8_t* packet = c ? static_cast<uint8_t*>(qx_mem_clearalloc(QX_NET_PACKETSIZE, kSource, __LINE__)) : nullptr;
  if (c && !packet) {
    qx_xarray_deletecurrentcell(N.connections, c, kSource, __LINE__);
    c = nullptr;
  }
  if (c) {
    qx_str_copy(c->address, a.host);
    c->port = a.port;
    c->role = role;
    c->protocol = a.protocol;
    c->socket = -1;
    c->sequence = kMask31;
    c->packet = packet;
  }
  unlock();
  return c;
}

// Closes the socket, frees the packet buffer and removes the record.
void dropconnection(qx_tdriverconnection* c) {
  closesocket(c->socket);
  lock();
  qx_mem_dealloc(c->packet, kSource, __LINE__);
  c->packet = nullptr;
  qx_xarray_deletecurrentcell(N.connections, c, kSource, __LINE__);
  unlock();
}

listener* findlistener(int32_t port) {
  for (auto* l = static_cast<listener*>(qx_xarray_getcellfirst(N.listeners, 0)); l;
       l = static_cast<listener*>(qx_xarray_getnextcell(N.listeners, l)))
    if (l->port == port) return l;
  return nullptr;
}

// Closes the port's listener when no TCP connection of the port is left
// (the connection being removed is not counted).
void releaselistener(qx_tdriverconnection* leaving) {
  lock();
  bool used = false;
  for (auto* o = static_cast<qx_tdriverconnection*>(qx_xarray_getcellfirst(N.connections, 0)); o;
       o = static_cast<qx_tdriverconnection*>(qx_xarray_getnextcell(N.connections, o)))
    if (o != leaving && o->protocol == 0 && o->port == leaving->port) used = true;
  if (!used) {
    if (listener* l = findlistener(leaving->port)) {
      closesocket(l->socket);
      qx_xarray_deletecurrentcell(N.listeners, l, kSource, __LINE__);
    }
  }
  unlock();
}

// ---- Binding ----

// The server's local address: field 0 when it is a dotted IPv4 address,
// else 127.0.0.1, so that only a named address opens the port to others.
void localaddress(const address& a, sockaddr_in* out, int32_t* canbroadcast) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(static_cast<uint16_t>(a.port));
  *canbroadcast = 0;
  if (inet_pton(AF_INET, a.host, &out->sin_addr) != 1) {
    out->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return;
  }
  *canbroadcast = (ntohl(out->sin_addr.s_addr) >> 24) != 127;
}

bool validport(int32_t port) { return port > 0 && port <= 65535; }

// ---- Connects ----

qx_tdriverconnection* servertcp(const address& a) {
  sockaddr_in local;
  int32_t canbroadcast = 0;
  localaddress(a, &local, &canbroadcast);
  qx_tdriverconnection* c = newconnection(a, 0);
  if (!c) return nullptr;
  lock();
  listener* l = findlistener(a.port);
  if (!l) {
    int32_t fd = socket(AF_INET, SOCK_STREAM, 0);
    bool ok = fd >= 0;
    if (ok) {
      setflag(fd, SOL_SOCKET, SO_REUSEADDR);
      setflag(fd, IPPROTO_TCP, TCP_NODELAY);
      ok = nonblocking(fd) && bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    if (ok) l = static_cast<listener*>(qx_xarray_insertcellend(N.listeners, kSource, __LINE__));
    if (!l) {
      if (fd >= 0) close(fd);
      unlock();
      dropconnection(c);
      return nullptr;
    }
    l->socket = fd;
    l->port = a.port;
  }
  int32_t fd = l->socket;
  unlock();
  if (listen(fd, 0) != 0) {
    qx_lowdriver_networkdisconnect(c);
    return nullptr;
  }
  for (int32_t i = 0; i < kTries; ++i) {
    int32_t s = accept(fd, nullptr, nullptr);
    if (s >= 0) {
      nonblocking(s);
      setflag(s, IPPROTO_TCP, TCP_NODELAY);
      c->socket = s;
      return c;
    }
    qx_driver_sleep(kTryMs);
  }
  qx_lowdriver_networkdisconnect(c);
  return nullptr;
}

qx_tdriverconnection* serverudp(const address& a) {
  sockaddr_in local;
  int32_t canbroadcast = 0;
  localaddress(a, &local, &canbroadcast);
  qx_tdriverconnection* c = newconnection(a, 0);
  if (!c) return nullptr;
  c->canbroadcast = canbroadcast;
  c->socket = socket(AF_INET, SOCK_DGRAM, 0);
  if (c->socket < 0) {
    dropconnection(c);
    return nullptr;
  }
  setflag(c->socket, SOL_SOCKET, SO_REUSEADDR);
  if (canbroadcast) setflag(c->socket, SOL_SOCKET, SO_BROADCAST);
  if (!nonblocking(c->socket) || bind(c->socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    dropconnection(c);
    return nullptr;
  }
  bool known = false;
  for (int32_t i = 0; i < kTries && !known; ++i) {
    sockaddr_in from{};
    int32_t got = receivefrom(c->socket, c->packet, kUdpReceive, &from);
    qx_tnetheader h;
    if (got > 0 && qx_lowdriver_networkcheckheader(c->packet, got, &h) && h.kind == QX_NET_CONNECTREQUEST &&
        h.flag == 0) {
      c->peer = from;
      known = true;
    } else if (got <= 0) {
      qx_driver_sleep(kTryMs);
    }
  }
  int32_t sent = 0;
  for (int32_t i = 0; known && i < kTries; ++i)
    if (sendempty(c, QX_NET_CONNECTREPLY, 0, c->sequence) > 0) ++sent;
  if (!sent) {
    qx_lowdriver_networkdisconnect(c);
    return nullptr;
  }
  return c;
}

qx_tdriverconnection* clienttcp(const address& a) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(a.port));
  if (inet_pton(AF_INET, a.host, &to.sin_addr) != 1) return nullptr;
  qx_tdriverconnection* c = newconnection(a, 1);
  if (!c) return nullptr;
  c->socket = socket(AF_INET, SOCK_STREAM, 0);
  if (c->socket < 0 || connect(c->socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    dropconnection(c);
    return nullptr;
  }
  setflag(c->socket, SOL_SOCKET, SO_REUSEADDR);
  setflag(c->socket, IPPROTO_TCP, TCP_NODELAY);
  nonblocking(c->socket);
  return c;
}

qx_tdriverconnection* clientudp(const address& a) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(a.port));
  if (inet_pton(AF_INET, a.host, &to.sin_addr) != 1) return nullptr;
  qx_tdriverconnection* c = newconnection(a, 1);
  if (!c) return nullptr;
  c->peer = to;
  c->socket = socket(AF_INET, SOCK_DGRAM, 0);
  if (c->socket < 0 || !nonblocking(c->socket)) {
    dropconnection(c);
    return nullptr;
  }
  setflag(c->socket, SOL_SOCKET, SO_REUSEADDR);
  int32_t sent = 0;
  for (int32_t i = 0; i < kTries; ++i)
    if (sendempty(c, QX_NET_CONNECTREQUEST, 0, c->sequence) > 0) ++sent;
  if (!sent) {
    dropconnection(c);
    return nullptr;
  }
  for (int32_t i = 0; i < kTries; ++i) {
    sockaddr_in from{};
    int32_t got = receivefrom(c->socket, c->packet, kUdpReceive, &from);
    qx_tnetheader h;
    if (got > 0 && qx_lowdriver_networkcheckheader(c->packet, got, &h) && h.kind == QX_NET_CONNECTREPLY) {
      c->peer = from;
      return c;
    }
    if (got <= 0) qx_driver_sleep(kTryMs);
  }
  dropconnection(c);
  return nullptr;
}

// ---- Transfers ----

constexpr int32_t kNoPool = -2;    // job slot of a transfer no job will take
constexpr int32_t kDeferred = -3;  // job slot of a transfer waiting for an idle worker

// Asks the connection's job to end and waits until it has. A job that was
// never given to the pool is simply forgotten.
void endjob(qx_tdriverconnection* c) {
  lock();
  if (c->waiting && (c->jobslot == kNoPool || c->jobslot == kDeferred)) {
    c->waiting = 0;
    store(&c->running, 0);
  }
  unlock();
  store(&c->stop, 1);
  while (load(&c->running)) {
    qx_driver_threadswitch();
    qx_driver_sleep(1);
  }
  store(&c->stop, 0);
  lock();
  c->jobslot = 0;
  unlock();
}

void clearfields(qx_tdriverconnection* c) {
  lock();
  c->jobslot = 0;
  c->size = 0;
  c->buffer = nullptr;
  c->type = 0;
  unlock();
}

// The connection that the calling thread is handing to a job run inline on
// it (a pool without workers); null on every other thread.
thread_local qx_tdriverconnection* Inline = nullptr;

// True when the pool has at least one worker thread.
bool hasworkers() {
  for (int32_t i = 1; i < qx_sys_threadgetnbhandle(); ++i)
    if (qx_sys_threadgethandle(i)) return true;
  return false;
}

// Under the driver lock: hands the transfer to an idle worker, its slot
// written into the connection first. The worker stays idle while the lock
// is held, so the hand-over neither waits for it nor lets it run before the
// slot is recorded. False when every worker is busy.
bool handover(qx_tdriverconnection* c, qx_tsysthreadjob job) {
  const int32_t slot = qx_sys_threadgetwaiting();
  if (slot <= 0) return false;
  c->jobslot = slot;
  qx_sys_threadcreate(slot, job, 1);
  return true;
}

// Starts the transfer's job; the connection's state afterwards. When every
// worker is busy the transfer waits for one (see retry) rather than running
// inline: an inline receive would hold the caller until a message arrives,
// which never happens when the caller itself drives the peer's send. Only a
// pool without workers runs its jobs inline, on the connection its own
// thread is starting.
int32_t startjob(qx_tdriverconnection* c, int32_t state, qx_tsysthreadjob job) {
  lock();
  c->state = state;
  c->jobslot = -1;
  c->waiting = 1;
  store(&c->running, 1);
  if (qx_sys_threadgetnbhandle() <= 0) {
    c->jobslot = kNoPool;  // no pool: the transfer stays pending
    unlock();
  } else if (handover(c, job)) {
    unlock();
  } else if (hasworkers()) {
    c->jobslot = kDeferred;
    unlock();
  } else {
    c->jobslot = 0;
    unlock();
    qx_tdriverconnection* outer = Inline;
    Inline = c;
    qx_sys_threadcreate(0, job, 1);
    Inline = outer;
  }
  return getstate(c);
}

// A poll of a pending transfer hands a deferred one to a worker now idle.
void retry(qx_tdriverconnection* c, qx_tsysthreadjob job) {
  lock();
  if (c->waiting && c->jobslot == kDeferred) handover(c, job);
  unlock();
}

// Takes the connection handed to the job of this slot: the one its own
// thread is starting when the job runs inline, else the waiting connection
// that carries the slot.
qx_tdriverconnection* claim(int32_t slot) {
  for (;;) {
    lock();
    qx_tdriverconnection* found = Inline && Inline->waiting ? Inline : nullptr;
    for (auto* c = static_cast<qx_tdriverconnection*>(qx_xarray_getcellfirst(N.connections, 0)); c && !found;
         c = static_cast<qx_tdriverconnection*>(qx_xarray_getnextcell(N.connections, c)))
      if (c->waiting && c->jobslot == slot && slot > 0) found = c;
    if (found) found->waiting = 0;
    const bool gone = !N.started;
    unlock();
    if (found || gone) return found;
    qx_driver_sleep(1);
  }
}

// Ends a job: the final state, then the running mark, under the lock.
void finish(qx_tdriverconnection* c, int32_t state, int32_t size, int32_t type) {
  lock();
  if (state != QX_NET_FAILED) {
    c->size = size;
    c->type = type;
  }
  c->state = state;
  store(&c->running, 0);
  unlock();
}

bool stopped(qx_tdriverconnection* c) { return load(&c->stop) != 0; }

// Reads exactly n bytes of the TCP stream. False on a closed peer, a socket
// error or a stop request.
bool readexact(qx_tdriverconnection* c, uint8_t* to, int32_t n) {
  int32_t got = 0;
  while (got < n) {
    qx_sys_threadswitch();
    if (stopped(c)) return false;
    int32_t r = ready(c->socket, POLLIN, 1);
    if (r < 0) return false;
    if (r > 0) {
      ssize_t k = recv(c->socket, to + got, static_cast<size_t>(n - got), 0);
      if (k == 0) return false;
      if (k < 0 && !transient(errno)) return false;
      if (k > 0) {
        got += static_cast<int32_t>(k);
      }
    }
  }
  return true;
}

// Sends all n bytes on the TCP stream. False on a socket error or a stop request.
bool writeexact(qx_tdriverconnection* c, const uint8_t* from, int32_t n) {
  int32_t sent = 0;
  while (sent < n) {
    qx_sys_threadswitch();
    if (stopped(c)) return false;
    int32_t r = ready(c->socket, POLLOUT, 1);
    if (r < 0) return false;
    if (r > 0) {
      ssize_t k = send(c->socket, from + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
      if (k < 0 && !transient(errno)) return false;
      if (k > 0) {
        sent += static_cast<int32_t>(k);
      }
    }
  }
  return true;
}

void readtcp(qx_tdriverconnection* c) {
  const int32_t capacity = c->size;
  for (;;) {
    if (!readexact(c, c->packet, QX_NET_HEADERSIZE)) return finish(c, QX_NET_FAILED, 0, 0);
    qx_tnetheader h;
    qx_lowdriver_networkparseheader(c->packet, &h);
    // The length decides how much more is read: check it before reading on.
    if (std::memcmp(c->packet, "qxnw", 4) != 0 || h.length > static_cast<uint32_t>(QX_NET_MAXPAYLOAD) ||
        h.length > static_cast<uint32_t>(capacity))
      return finish(c, QX_NET_FAILED, 0, 0);
    const int32_t length = static_cast<int32_t>(h.length);
    if (!readexact(c, c->packet + QX_NET_HEADERSIZE, length)) return finish(c, QX_NET_FAILED, 0, 0);
    if (!qx_lowdriver_networkcheckheader(c->packet, QX_NET_HEADERSIZE + length, &h) || h.kind != QX_NET_DATA)
      return finish(c, QX_NET_FAILED, 0, 0);
    if (h.flag == 0) {
      c->sequence = (c->sequence + 1) & kMask31;
    } else {
      if (!qx_lowdriver_networknewer(c->order, h.order)) continue;
      c->order = h.order;
    }
    if (length > 0) std::memcpy(c->buffer, c->packet + QX_NET_HEADERSIZE, static_cast<size_t>(length));
    return finish(c, QX_NET_RECEIVED, length, h.flag);
  }
}

void readudp(qx_tdriverconnection* c) {
  const int32_t capacity = c->size;
  for (;;) {
    qx_sys_threadswitch();
    if (stopped(c)) return finish(c, QX_NET_FAILED, 0, 0);
    if (sendempty(c, QX_NET_ACK, c->sequence, c->sequence) < 0) return finish(c, QX_NET_FAILED, 0, 0);
    sockaddr_in from{};
    int32_t got = receivefrom(c->socket, c->packet, kUdpReceive, &from, 1);
    if (got < 0) return finish(c, QX_NET_FAILED, 0, 0);
    if (got > 0 && samepeer(from, c->peer)) {
      int32_t length = 0, flag = 0;
      int32_t r = qx_lowdriver_networkreceivedatagram(c, c->packet, got, c->buffer, capacity, &length, &flag);
      if (r == 1 && flag == 0) sendempty(c, QX_NET_ACK, c->sequence, c->sequence);
      if (r == 1 || r == 2) return finish(c, QX_NET_RECEIVED, length, flag);
      if (r == 3) return finish(c, QX_NET_FAILED, 0, 0);
    }
  }
}

// Copies the caller's payload behind a fresh header.
void frame(qx_tdriverconnection* c, int32_t flag, uint32_t number) {
  if (c->size > 0) std::memcpy(c->packet + QX_NET_HEADERSIZE, c->buffer, static_cast<size_t>(c->size));
  qx_lowdriver_networkbuildheader(c->packet, static_cast<uint32_t>(c->size), flag, QX_NET_DATA, number, number);
}

// Sends the framed packet until one send succeeds. False on an error or a stop.
bool sendonce(qx_tdriverconnection* c, const sockaddr_in& to) {
  for (;;) {
    qx_sys_threadswitch();
    if (stopped(c)) return false;
    int32_t r = sendto_peer(c->socket, c->packet, c->size + QX_NET_HEADERSIZE, to);
    if (r < 0) return false;
    if (r > 0) return true;
    qx_driver_sleep(1);
  }
}

void writetcp(qx_tdriverconnection* c) {
  const uint32_t n = (c->sequence + 1) & kMask31;
  frame(c, 0, n);
  c->sequence = n;
  if (!writeexact(c, c->packet, c->size + QX_NET_HEADERSIZE)) return finish(c, QX_NET_FAILED, 0, 0);
  finish(c, QX_NET_SENT, c->size, c->type);
}

void writeudp(qx_tdriverconnection* c) {
  switch (c->type) {
    case 0: {
      const uint32_t n = (c->sequence + 1) & kMask31;
      for (;;) {
        qx_sys_threadswitch();
        if (stopped(c)) return finish(c, QX_NET_FAILED, 0, 0);
        frame(c, 0, n);  // a datagram received meanwhile overwrites the packet buffer
        if (sendto_peer(c->socket, c->packet, c->size + QX_NET_HEADERSIZE, c->peer) < 0)
          return finish(c, QX_NET_FAILED, 0, 0);
        sockaddr_in from{};
        int32_t got = receivefrom(c->socket, c->packet, kUdpReceive, &from, 1);
        if (got < 0) return finish(c, QX_NET_FAILED, 0, 0);
        qx_tnetheader h;
        if (got > 0 && samepeer(from, c->peer) && qx_lowdriver_networkcheckheader(c->packet, got, &h)) {
          // The peer went away before acknowledging: the message is lost. A
          // notice always carries 0, so it says nothing about message 0.
          if (h.kind == QX_NET_DISCONNECT) return finish(c, QX_NET_FAILED, 0, 0);
          if (h.kind == QX_NET_ACK && h.sequence == n) break;
        }
      }
      c->sequence = n;
      break;
    }
    case 1: {
      const uint32_t n = (c->order + 1) & kMask31;
      frame(c, 1, n);
      if (!sendonce(c, c->peer)) return finish(c, QX_NET_FAILED, 0, 0);
      c->order = n;
      break;
    }
    case 2: {
      if (c->role != 0 || !c->canbroadcast) break;  // nothing is sent
      const uint32_t n = (c->sequence + 1) & kMask31;
      frame(c, 0, n);
      sockaddr_in all = c->peer;
      all.sin_addr.s_addr = htonl(INADDR_BROADCAST);
      if (!sendonce(c, all)) return finish(c, QX_NET_FAILED, 0, 0);
      c->sequence = n;
      break;
    }
    default: break;
  }
  finish(c, QX_NET_SENT, c->size, c->type);
}

}  // namespace

// ---- Header operations ----

void qx_lowdriver_networkbuildheader(uint8_t* b, uint32_t length, int32_t flag, int32_t kind, uint32_t sequence,
                                     uint32_t order) {
  std::memcpy(b, "qxnw", 4);
  qx_wrbe32(b + 4, length);
  b[8] = static_cast<uint8_t>(flag);
  b[9] = static_cast<uint8_t>(kind);
  qx_wrbe32(b + 10, sequence);
  qx_wrbe32(b + 14, order);
  qx_wrbe32(b + 18, 0);
  qx_wrbe32(b + 18, qx_dsp_getcrc(b, static_cast<int32_t>(length) + QX_NET_HEADERSIZE));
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
  uint32_t crc = qx_dsp_getcrc(b, static_cast<int32_t>(h->length) + QX_NET_HEADERSIZE);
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

// ---- Operations ----

int32_t qx_lowdriver_networkinstall() {
  if (N.started) return 1;
  N.connections = qx_xarray_newdynamicfreelist(sizeof(qx_tdriverconnection), kSource, __LINE__);
  N.listeners = qx_xarray_newdynamicfreelist(sizeof(listener), kSource, __LINE__);
  if (!N.connections || !N.listeners) {
    qx_xarray_free(N.connections, kSource, __LINE__);
    qx_xarray_free(N.listeners, kSource, __LINE__);
    N = netstate{};
    return 0;
  }
  N.started = 1;
  return 1;
}

int32_t qx_lowdriver_networkuninstall() {
  if (!N.started) return 0;
  while (auto* c = static_cast<qx_tdriverconnection*>(qx_xarray_getcellfirst(N.connections, 0)))
    qx_lowdriver_networkdisconnect(c);
  lock();
  while (auto* l = static_cast<listener*>(qx_xarray_getcellfirst(N.listeners, 0))) {
    closesocket(l->socket);
    qx_xarray_deletecurrentcell(N.listeners, l, kSource, __LINE__);
  }
  qx_xarray_free(N.connections, kSource, __LINE__);
  qx_xarray_free(N.listeners, kSource, __LINE__);
  N = netstate{};
  unlock();
  return 0;
}

int32_t qx_lowdriver_networkisenabled() { return N.started; }

qx_tdriverconnection* qx_lowdriver_networkserverconnect(const char* text) {
  if (!N.started) return nullptr;
  address a = parseaddress(text);
  if (a.protocol < 0 || !validport(a.port)) return nullptr;
  return a.protocol == 0 ? servertcp(a) : serverudp(a);
}

qx_tdriverconnection* qx_lowdriver_networkclientconnect(const char* text) {
  if (!N.started) return nullptr;
  address a = parseaddress(text);
  if (a.protocol < 0 || !validport(a.port)) return nullptr;
  return a.protocol == 0 ? clienttcp(a) : clientudp(a);
}

int32_t qx_lowdriver_networkdisconnect(qx_tdriverconnection* c) {
  if (!N.started || !c) return 0;
  if (load(&c->running)) endjob(c);
  if (c->protocol == 0) {
    releaselistener(c);
  } else if (c->peer.sin_port != 0) {
    // No notice when the peer was never known (a server that saw no request).
    for (int32_t i = 0; i < kTries; ++i) sendempty(c, QX_NET_DISCONNECT, 0, c->sequence);
  }
  dropconnection(c);
  return 0;
}

int32_t qx_lowdriver_networkread(qx_tdriverconnection* c, int32_t* size, void* buffer, int32_t* type) {
  if (!N.started || !c || !size) return 3;
  int32_t want = *size;
  if (want > QX_NET_MAXPAYLOAD) want = QX_NET_MAXPAYLOAD;
  int32_t s = getstate(c);
  if (s == QX_NET_IDLE) {
    if (want < 0 || (!buffer && want > 0)) return 3;
    lock();
    c->size = want;
    c->buffer = buffer;
    c->type = 0;
    unlock();
    s = startjob(c, QX_NET_RECEIVING, qx_lowdriver_networkreadjob);
  }
  if (s == QX_NET_RECEIVING) {
    retry(c, qx_lowdriver_networkreadjob);
    return 2;
  }
  if (s == QX_NET_RECEIVED) {
    endjob(c);
    lock();
    *size = c->size;
    if (type) *type = c->type;
    c->state = QX_NET_IDLE;
    unlock();
    clearfields(c);
    return 1;
  }
  // Failed, or a write in progress or not yet collected.
  endjob(c);
  setstate(c, QX_NET_FAILED);
  clearfields(c);
  return 3;
}

int32_t qx_lowdriver_networkwrite(qx_tdriverconnection* c, int32_t size, const void* buffer, int32_t type) {
  if (!N.started || !c) return 3;
  int32_t s = getstate(c);
  if (s == QX_NET_IDLE) {
    // A payload must fit one packet.
    if (size < 0 || size > QX_NET_MAXPAYLOAD || (!buffer && size > 0)) return 3;
    lock();
    c->size = size;
    c->buffer = const_cast<void*>(buffer);
    c->type = type;
    unlock();
    s = startjob(c, QX_NET_SENDING, qx_lowdriver_networkwritejob);
  }
  switch (s) {
    case QX_NET_SENDING:
      retry(c, qx_lowdriver_networkwritejob);
      return 2;
    case QX_NET_SENT:
      endjob(c);
      clearfields(c);
      setstate(c, QX_NET_IDLE);
      return 1;
    case QX_NET_FAILED:
      endjob(c);
      clearfields(c);
      setstate(c, QX_NET_IDLE);
      return 3;
    default:
      endjob(c);
      clearfields(c);
      setstate(c, QX_NET_FAILED);
      return 3;
  }
}

int32_t qx_lowdriver_networkrawread(qx_tdriverconnection* c, int32_t* size, void* buffer, int32_t* flag) {
  if (!N.started || !c || !size || !buffer || *size < 0) return 3;
  if (c->protocol == 0) {
    int32_t want = *size > QX_NET_MAXPAYLOAD ? QX_NET_MAXPAYLOAD : *size;
    auto* to = static_cast<uint8_t*>(buffer);
    int32_t got = 0;
    while (got < want) {
      if (ready(c->socket, POLLIN) < 0) return 3;  // a dead descriptor would poll failed forever
      ssize_t k = recv(c->socket, to + got, static_cast<size_t>(want - got), 0);
      if (k <= 0) return 3;
      got += static_cast<int32_t>(k);
    }
    *size = got;
  } else {
    // A datagram never lands past the room the caller gave.
    int32_t room = *size > kUdpReceive ? kUdpReceive : *size;
    sockaddr_in from{};
    int32_t got = receivefrom(c->socket, static_cast<uint8_t*>(buffer), room, &from);
    if (got <= 0 || !samepeer(from, c->peer)) return 3;
    *size = got;
  }
  if (flag) *flag = 1;
  return 1;
}

int32_t qx_lowdriver_networkrawwrite(qx_tdriverconnection* c, int32_t size, const void* buffer, int32_t) {
  if (!N.started || !c || size < 0 || (!buffer && size > 0)) return 3;
  if (c->protocol == 0) {
    auto* from = static_cast<const uint8_t*>(buffer);
    int32_t sent = 0;
    while (sent < size) {
      if (ready(c->socket, POLLOUT, 1) < 0) return 3;
      ssize_t k = send(c->socket, from + sent, static_cast<size_t>(size - sent), MSG_NOSIGNAL);
      if (k < 0) {
        if (transient(errno)) continue;
        return 3;
      }
      sent += static_cast<int32_t>(k);
    }
    return 1;
  }
  // The caller's bytes go out unchanged, as one datagram.
  if (size > kUdpReceive) return 3;
  return sendto_peer(c->socket, buffer, size, c->peer) > 0 ? 1 : 3;
}

int32_t qx_lowdriver_networkgetstatus(qx_tdriverconnection* c) { return N.started && c ? 1 : 0; }

void qx_lowdriver_networkreadjob(int32_t slot) {
  qx_tdriverconnection* c = claim(slot);
  if (!c) return;
  if (c->protocol == 0) readtcp(c);
  else readudp(c);
}

void qx_lowdriver_networkwritejob(int32_t slot) {
  qx_tdriverconnection* c = claim(slot);
  if (!c) return;
  if (c->protocol == 0) writetcp(c);
  else writeudp(c);
}
