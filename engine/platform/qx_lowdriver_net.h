// qx_lowdriver_net: the socket layer of the posix back end.
//
// Message-oriented connections over TCP and UDP (IPv4, BSD sockets, every
// descriptor non-blocking, sends with MSG_NOSIGNAL so a closed peer never
// raises SIGPIPE). Every message is one packet: the 22-byte "qxnw" header
// followed by the payload. Over UDP the layer adds a connect handshake,
// acknowledged in-order delivery with retransmission, unacknowledged
// newest-wins delivery, broadcast from a server and disconnect notices.
//
// Framed reads and writes run as jobs of the worker pool; the caller polls
// the same operation until it stops answering 2 (pending). A connection
// carries one transfer at a time. The starting operation hands the
// connection to its job: a worker's slot number is written into the
// connection before the job is handed over, and a job run inline (a pool
// without workers) takes the connection its own thread is starting, so a job
// never takes a connection whose transfer it was not started for. While
// every worker is busy a transfer stays pending and is handed over at a
// later poll, so a poll never blocks on a peer. A job ends on its message, on a
// peer that closes, on a socket error, on a malformed packet (state 3
// failed) or when a disconnect or a misplaced call asks it to stop.
//
// Servers bind to the address of field 0 when it is a dotted IPv4 address
// and to 127.0.0.1 otherwise; broadcasts leave only a server bound to a named
// address outside 127/8.
//
// Calls: qx_sys (worker pool, lock, yield), qx_driver (lock, sleep), qx_mem
// (packet buffers), qx_xarray (connection and listener lists), qx_dsp (CRC),
// qx_str and qx_kes_getfield (address text).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "qx_driver.h"

// Header layout: offsets of the fields, all multi-byte fields big-endian.
constexpr int32_t QX_NET_HEADERSIZE = 22;
constexpr int32_t QX_NET_PACKETSIZE = 65536;               // one connection's packet buffer
constexpr int32_t QX_NET_MAXPAYLOAD = 65535 - QX_NET_HEADERSIZE;  // 65,513
constexpr int32_t QX_NET_EMPTYPACKET = QX_NET_HEADERSIZE + 8;     // packets without payload

// Packet kinds.
enum : int32_t {
  QX_NET_CONNECTREQUEST = 0,
  QX_NET_CONNECTREPLY = 1,
  QX_NET_DATA = 2,
  QX_NET_ACK = 3,
  QX_NET_DISCONNECT = 4,
};

// One open connection; its users hold it as an opaque handle.
struct qx_tdriverconnection {
  char address[512];   // field 0 of the address text given to connect
  int32_t port;        // field 1
  int32_t role;        // 0 server, 1 client
  int32_t protocol;    // 0 TCP, 1 UDP
  int32_t socket;      // descriptor, -1 when none
  int32_t jobslot;     // pool slot of the transfer's job; 0 none or inline, -2 no pool, -3 awaiting a worker
  int32_t state;       // QX_NET_IDLE ...; under the driver lock
  int32_t size;        // payload length of the transfer; -1 after a disconnect notice
  void* buffer;        // the caller's payload buffer
  int32_t type;        // write: 0 acknowledged, 1 unacknowledged, 2 broadcast; read: the received flag
  uint32_t sequence;   // 31-bit counter of acknowledged messages, both directions
  uint8_t* packet;     // QX_NET_PACKETSIZE bytes: header and payload of one packet
  uint32_t order;      // 31-bit counter of unacknowledged messages
  sockaddr_in peer;    // UDP: where packets go and the only source taken
  int32_t waiting;     // 1 from the start of a transfer until a job takes it (atomic)
  int32_t running;     // 1 from the start of a transfer until its job has ended (atomic)
  int32_t stop;        // 1 asks the running job to end failed at its next round (atomic)
  int32_t canbroadcast;// 1 for a server bound to a named address outside 127/8
};

// The fields of a packet header.
struct qx_tnetheader {
  uint32_t length;    // payload bytes after the header
  int32_t flag;       // 0 acknowledged and in order, else unacknowledged newest-wins
  int32_t kind;       // QX_NET_CONNECTREQUEST ...
  uint32_t sequence;  // sequence number
  uint32_t order;     // order number
  uint32_t crc;       // stored CRC-32
};

// ---- Header operations ----

// Writes the header in front of the length payload bytes already in the
// buffer, clears the CRC field, computes the CRC of length + 22 bytes and
// stores it. The buffer holds at least length + 22 bytes.
void qx_lowdriver_networkbuildheader(uint8_t* buffer, uint32_t length, int32_t flag, int32_t kind,
                                     uint32_t sequence, uint32_t order);
// Reads the fields of the received bytes. 1 when the magic matches, the
// payload length fits both the received bytes and one packet, and the CRC
// agrees; 0 otherwise. The CRC field is zeroed while the CRC is taken and put
// back afterwards.
int32_t qx_lowdriver_networkcheckheader(uint8_t* buffer, int32_t received, qx_tnetheader* h);
// Reads the fields without checking anything.
void qx_lowdriver_networkparseheader(const uint8_t* buffer, qx_tnetheader* h);
// 1 when order number n is newer than the last accepted m (counting the wrap).
int32_t qx_lowdriver_networknewer(uint32_t m, uint32_t n);

// ---- The back end's operations (the driver's socket group) ----

int32_t qx_lowdriver_networkinstall();
int32_t qx_lowdriver_networkuninstall();
int32_t qx_lowdriver_networkisenabled();
qx_tdriverconnection* qx_lowdriver_networkserverconnect(const char* address);
qx_tdriverconnection* qx_lowdriver_networkclientconnect(const char* address);
int32_t qx_lowdriver_networkdisconnect(qx_tdriverconnection* c);
int32_t qx_lowdriver_networkread(qx_tdriverconnection* c, int32_t* size, void* buffer, int32_t* type);
int32_t qx_lowdriver_networkwrite(qx_tdriverconnection* c, int32_t size, const void* buffer, int32_t type);
int32_t qx_lowdriver_networkrawread(qx_tdriverconnection* c, int32_t* size, void* buffer, int32_t* flag);
int32_t qx_lowdriver_networkrawwrite(qx_tdriverconnection* c, int32_t size, const void* buffer, int32_t flag);
int32_t qx_lowdriver_networkgetstatus(qx_tdriverconnection* c);

// ---- Pool jobs (slot number as argument) ----

void qx_lowdriver_networkreadjob(int32_t slot);
void qx_lowdriver_networkwritejob(int32_t slot);

// ---- Receive path of one datagram, also driven by tests and the fuzzer ----

// What the UDP receive job does with one datagram of the given length that
// came from the peer, for a read of at most capacity bytes into out: 0 drop
// it and wait for the next, 1 taken (payload copied, *length and *flag set,
// counters advanced), 2 the peer disconnected (*length -1), 3 fail the
// transfer. Never reads past the datagram or writes past capacity.
int32_t qx_lowdriver_networkreceivedatagram(qx_tdriverconnection* c, uint8_t* datagram, int32_t received,
                                            void* out, int32_t capacity, int32_t* length, int32_t* flag);
