// qx_lowdriver_net: the socket layer of the posix back end.
//
// Message-oriented connections over TCP and UDP (IPv4, BSD sockets, every
// descriptor non-blocking, sends with MSG_NOSIGNAL so a closed peer never
// raises SIGPIPE). Every message is one packet: the 22-byte "qxnw" header
// followed by the payload. Over UDP the layer adds a connect handshake,
// acknowledged in-order delivery with retransmission, unacknowledged
// newest-wins delivery, broadcast from a server and disconnect notices.
//
// Framed reads and writes are state machines over the non-blocking sockets;
// the caller polls the same operation until it stops answering 2 (pending).
// The calling thread goes first: a write is sent at once as far as the
// socket takes it, a read takes a packet that is already waiting, and a poll
// moves its transfer on in the same way. Whatever would block is carried by
// one event loop (epoll, on a thread of the layer's own, started by install
// and joined by uninstall), so a transfer that waits for a peer holds no
// thread, and idle or slow peers cost a descriptor and a little memory each.
// One lock of the layer guards the lists and every transfer; the loop and the
// callers take it around each step, never while they wait. A read's message
// waits in the connection until a poll collects it: only that call writes
// the caller's buffer, and only the buffer the read started with, with at
// least its room (another buffer, or less room, fails the read), so a
// caller that let its buffer go between polls finds nothing written there.
//
// Every transfer that has begun has a deadline: a TCP packet whose first
// bytes came, a write the peer does not take, a UDP message it does not
// acknowledge, fail (state 3) once nothing moved for stallms. A read that has
// seen no byte of its packet waits without limit: a peer with nothing to say
// is not at fault. Raw reads and writes wait under the same rule.
//
// Servers: the TCP listener of a port and the UDP port socket are shared by
// every server connection of the port and stay open while one of them does.
// The loop takes UDP connect requests off the port socket as they come: junk
// is dropped without costing a connect its tries, and requests that arrive
// while no server connect waits are queued for the next one. Each UDP server
// connection then gets a socket of its own, bound to the port and connected
// to its peer, so the system hands it its peer's datagrams alone.
//
// Servers bind to the address of field 0 when it is a dotted IPv4 address
// and to 127.0.0.1 otherwise; broadcasts leave only a server bound to a named
// address outside 127/8.
//
// Calls: the engine only through the back-end services (CRC-32, engine
// memory for connection records, the driver lock around it).
#pragma once

#include <netinet/in.h>

#include <cstdint>

#include "qx_lowdriver.h"

// The name the loop thread carries (as debuggers and the system's thread
// lists show it).
inline constexpr char QX_NET_LOOPTHREAD[] = "qx_netloop";

// Header layout: offsets of the fields, all multi-byte fields big-endian.
constexpr int32_t QX_NET_HEADERSIZE = 22;
constexpr int32_t QX_NET_PACKETSIZE = 65536;                      // largest packet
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

// Most messages, and most payload bytes, of one batch of writes.
constexpr int32_t QX_NET_MAXBATCH = 256;
constexpr int32_t QX_NET_MAXBATCHBYTES = 1 << 20;

// One message of a batch of writes: size bytes at data, behind
// QX_NET_HEADERSIZE bytes of room that the layer frames the message in.
struct qx_tnetmessage {
  int32_t size;
  uint8_t* data;
};

// The progress of a connection's transfer, owned by the layer.
struct qx_tnetlink;

// One open connection; its users hold it as an opaque handle. The record is
// an engine block (scripts keep it in a 32-bit cell); the fields below state
// are guarded by the layer's lock while a transfer runs.
struct qx_tdriverconnection {
  char address[512];    // field 0 of the address text given to connect
  int32_t port;         // field 1
  int32_t role;         // 0 server, 1 client
  int32_t protocol;     // 0 TCP, 1 UDP
  int32_t socket;       // descriptor, -1 when none
  int32_t state;        // QX_NET_IDLE ...
  int32_t size;         // payload length (write) or room (read) of the transfer; after a read the
                        // received length, -1 for a disconnect notice
  void* buffer;         // the caller's payload buffer (a read's gets the message in the call that collects it)
  int32_t type;         // write: 0 acknowledged, 1 unacknowledged, 2 broadcast; read: the received flag
  uint32_t sequence;    // 31-bit counter of acknowledged messages, both directions
  uint32_t order;       // 31-bit counter of unacknowledged messages
  sockaddr_in peer;     // UDP: where packets go and the only source taken
  int32_t canbroadcast; // 1 for a UDP server bound to a named address outside 127/8
  qx_tnetlink* link;    // the transfer's progress, buffers and deadlines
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

// The layer's timing and limits. Tests shorten the times so that no test
// waits long on the real clock for what a short setting shows as well.
struct qx_tnettimings {
  int32_t connecttries;  // a connect waits connecttries * connecttryms for its peer (10)
  int32_t connecttryms;  // (500)
  int32_t stallms;       // a transfer begun that moves nothing for this long fails (10,000)
  int32_t resendms;      // UDP: resend of an unacknowledged message, repeat of a read's acknowledgement (20)
  int32_t maxpeers;      // connections open at once; a connect past it returns null (1,024)
  int32_t maxrequests;   // UDP connect requests queued per port (64)
};

// ---- Header operations ----

// Writes the header in front of the length payload bytes already in the
// buffer, clears the CRC field, computes the CRC of length + 22 bytes and
// stores it. The buffer holds at least length + 22 bytes. Without seal the
// CRC field stays 0 and nothing past the header is read: the caller takes
// the CRC itself (as it copies the payload in).
void qx_lowdriver_networkbuildheader(uint8_t* buffer, uint32_t length, int32_t flag, int32_t kind,
                                     uint32_t sequence, uint32_t order, bool seal = true);
// Reads the fields of the received bytes. 1 when the magic matches, the
// payload length fits both the received bytes and one packet, and the CRC
// agrees; 0 otherwise. The CRC field is zeroed while the CRC is taken and put
// back afterwards.
int32_t qx_lowdriver_networkcheckheader(uint8_t* buffer, int32_t received, qx_tnetheader* h);
// Reads the fields without checking anything.
void qx_lowdriver_networkparseheader(const uint8_t* buffer, qx_tnetheader* h);
// 1 when order number n is newer than the last accepted m (counting the wrap).
int32_t qx_lowdriver_networknewer(uint32_t m, uint32_t n);

// ---- Timing ----

// Replaces the timing (null puts back the defaults); values below 1 keep the
// default of their field. Takes effect for connects and transfers that start
// afterwards.
void qx_lowdriver_networksettimings(const qx_tnettimings* t);
qx_tnettimings qx_lowdriver_networkgettimings();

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
// Whether the address is a connection of the socket layer not yet
// disconnected.
bool qx_lowdriver_networkisconnection(const void* connection);

// ---- Several messages in one system call (a slot outside the operation list) ----

// Writes count messages of a TCP connection as one transfer: each is framed
// as its own acknowledged packet, numbered in order, exactly as count framed
// writes would frame them, and all the packets go to the socket in one
// system call, as far as it takes them. The header of each is written into
// the room the caller left in front of its data, so the packets leave from
// the caller's memory without being copied; only what the socket does not
// take at once is copied. The results and state rules are a framed write's:
// 1 once the kernel took every byte, 2 pending (call again; the arguments
// are no longer read), 3 failed (a count or size out of range too). -1 for
// a UDP connection, whose acknowledged messages go one at a time: the
// caller then writes them through the framed write (from data, without the
// room).
int32_t qx_lowdriver_networkwritebatch(qx_tdriverconnection* c, int32_t count, const qx_tnetmessage* messages);

// ---- Receive path of one datagram, also driven by tests and the fuzzer ----

// What a UDP read does with one datagram of the given length that came from
// the peer, for a read of at most capacity bytes into out: 0 drop it and wait
// for the next, 1 taken (payload copied, *length and *flag set, counters
// advanced), 2 the peer disconnected (*length -1), 3 fail the transfer.
// Never reads past the datagram or writes past capacity.
int32_t qx_lowdriver_networkreceivedatagram(qx_tdriverconnection* c, uint8_t* datagram, int32_t received,
                                            void* out, int32_t capacity, int32_t* length, int32_t* flag);

// What a TCP read does with the stream bytes it holds (have bytes from
// stream on), for a read of at most capacity bytes into out: 0 no whole
// packet yet, 1 taken (payload copied, *length and *flag set, counters
// advanced), 2 an older unacknowledged packet dropped, 3 fail the transfer
// (bad magic, length past one packet or the room, CRC, kind). *used: the
// bytes the packet took, for 1 and 2. Never reads past have bytes or writes
// past capacity.
int32_t qx_lowdriver_networkreceivestream(qx_tdriverconnection* c, uint8_t* stream, int32_t have, void* out,
                                          int32_t capacity, int32_t* used, int32_t* length, int32_t* flag);

// The address splitter of connects: field n (0 address, 1 port, 2 protocol)
// of an address text, blanks around it and quotes removed, at most 511
// characters. -1 when the text has no such field.
int32_t qx_lowdriver_networkgetfield(char* out, const char* text, int32_t n);
