// qx_network: typed commands between two programs over the socket layer.
//
// A command is a type, an id and up to 32 typed parameters (integers,
// floats, pointers, texts, byte buffers of any size). It travels as a short
// sequence of messages, each one framed write of the socket layer
// (acknowledged) followed by 8 zero bytes the receiver ignores:
//
//   command header  0, entry count, body size (2), packed body size (2)
//   body            packed with compressor method 1; unpacked:
//                   2, type (4), id (4), then per parameter: slot, kind, value
//                   (int / float bits / pointer: 4 bytes; text: 2-byte length
//                   and its bytes; buffer: 4-byte size). Zero integers, 0.0
//                   floats and null pointers are not sent.
//   per buffer piece of 16,384 bytes, in slot order:
//     piece header  3, packed piece size (2)
//     piece         packed with method 1; unpacked: 4, then the piece's bytes
//
// All integers are big-endian. With the cipher on, each message (not its
// trailing 8 bytes) is enciphered once with the connection's key (qx_crypt).
// A command's messages are staged together (as many as the staging buffer
// holds) and handed to the socket layer as one batch, which a TCP
// connection sends in one system call; UDP, and a plug-in that hooks the
// framed write, take them one write at a time.
// Transfers never block: a script starts a receive or a send and calls
// qx_network_manage once per frame until the command state shows the end.
// Everything read from the wire is checked against the record's limits: a
// bad marker, slot, kind, length or size fails the command (state 3).
// A received pointer parameter is an opaque 32-bit number, never followed.
//
// A message buffer with a cursor and big-endian accessors lets scripts build
// and parse messages of their own. The command stacks (qx_networkstack.h)
// keep lists of whole commands on top of a connection.
//
// Calls: qx_driver (socket layer), qx_crunch (method 1), qx_crypt, qx_mem,
// qx_xarray (containers), qx_str, qx_sys (half floats).
#pragma once

#include <cstdint>

#include "qx_driver.h"
#include "qx_types.h"

struct qx_tdriverconnection;
struct qx_tkesclass;

constexpr int32_t QX_NETWORK_NBSLOT = 32;          // parameter slots of a command
constexpr int32_t QX_NETWORK_BUFFERSIZE = 65536;   // message buffer, without the 8 trailing bytes
constexpr int32_t QX_NETWORK_PIECE = 16384;        // bytes of a buffer parameter per piece
constexpr int32_t QX_NETWORK_MAXRECEIVE = 1 << 24; // buffer bytes one received command may announce
constexpr int32_t QX_NETWORK_STAGING = 5 * 65536;  // staging buffer of a command's outgoing messages
constexpr int32_t QX_NETWORK_BATCHMOST = 64;       // messages staged at once
// Buffer bytes that every connection together may hold for receives whose
// pieces have not all come (announced in a body, allocated at once). A body
// that does not fit waits, in order of arrival; a receive that gets no piece
// for the socket layer's stall time is dropped and gives its bytes back.
constexpr int32_t QX_NETWORK_MAXAWAITED = 1 << 25;

// Parameter kinds.
enum : int32_t {
  QX_NETWORK_EMPTY = 0,
  QX_NETWORK_INT = 1,
  QX_NETWORK_FLOAT = 2,
  QX_NETWORK_VOID = 3,
  QX_NETWORK_STRING = 4,
  QX_NETWORK_BUFFER = 5,
};

// Command states: the socket layer's transfer states.
enum : int32_t {
  QX_NETWORK_IDLE = QX_NET_IDLE,
  QX_NETWORK_FAILED = QX_NET_FAILED,
  QX_NETWORK_RECEIVING = QX_NET_RECEIVING,
  QX_NETWORK_RECEIVED = QX_NET_RECEIVED,
  QX_NETWORK_SENDING = QX_NET_SENDING,
  QX_NETWORK_SENT = QX_NET_SENT,
};

// One parameter slot. A text slot owns its 512-byte text cell, a buffer slot
// its qx_mem block; both are freed when the slot is set again or cleared.
struct qx_tnetworkslot {
  int32_t kind;      // QX_NETWORK_EMPTY ...
  int32_t size;      // buffer: byte count
  qx_addr32 value;   // the integer, the float's bits, the pointer, the text cell or the block
};

// One connection with its command and its buffers.
struct qx_tnetwork {
  qx_tdriverconnection* connection;  // the socket layer's connection
  int32_t state;                     // command state, QX_NETWORK_IDLE ...
  int32_t phase;                     // step inside a transfer, 0 to 5 (5: a body waiting for the budget);
                                     // sending: 0 header and body to stage, 3 pieces to stage, 4 all staged
  int32_t slot;                      // buffer parameter being transferred
  int32_t piece;                     // its piece being transferred
  int32_t bodysize;                  // received: unpacked body size from the header
  int32_t entrycount;                // received: parameter entries from the header
  int32_t type;                      // command type
  int32_t id;                        // command id
  int32_t transfertype;              // kept with the command for scripts; not sent
  qx_tnetworkslot slots[QX_NETWORK_NBSLOT];
  int32_t cursor;                    // read/write position in the message buffer, also its size
  uint8_t* buffer;                   // QX_NETWORK_BUFFERSIZE + 8 bytes
  int32_t packedsize;                // bytes in the packing buffer
  uint8_t* packing;                  // qx_crunch_getsize(65,536) + 8 bytes
  uint8_t* outgoing;                 // QX_NETWORK_STAGING bytes: the message being written, or the
                                     // staged messages of a command, each behind room for its packet
                                     // header, enciphered once, + 8 zero bytes
  int32_t writing;                   // 1 while the message in outgoing is pending
  int32_t writesize;                 // its size without the 8 trailing bytes
  int32_t batchcount;                // messages of a command staged in outgoing and not all written; 0 none
  int32_t batchnext;                 // the next of them to write when they go one write at a time
  int32_t batchlength[QX_NETWORK_BATCHMOST];  // their lengths, the 8 trailing bytes included, in order
  int32_t stepped;                   // 1 while qx_network_manage has given the connection its step
  int32_t awaited;                   // buffer bytes allocated for a receive not complete, until reset
  int32_t bodylength;                // received: packed body bytes kept in the packing buffer
  uint32_t ticket;                   // received: place in the queue for the buffer budget; 0 when not waiting
  int64_t lastpiece;                 // received: steady-clock ms of the first pending read after the grant or
                                     // the last piece while buffers are held; -1 until that read; 0 when none
                                     // are held
  char key[512];                     // cipher key
  int32_t cipher;                    // nonzero: every message is enciphered
};

// ---- Module ----

// Starts the socket layer; creates the containers only when it runs.
void qx_network_install();
// Disconnects every stack and connection, frees the containers, stops the socket layer.
void qx_network_uninstall();
// Registers the script operations of the protocol and of the command stacks
// (QX_NETWORK_GFUNCS, QX_NETWORKSTACK_GFUNCS) into the class, or for null
// into the plug-in callback registry. A null connection or stack given to a
// binding goes to the script error report and the binding returns 0.
int32_t qx_network_ginstall(qx_tkesclass* c);

// ---- Connections ----

// Same address text as the socket layer ("address,port,tcp|udp"); null when
// the socket layer gives none or the module is not installed.
qx_tnetwork* qx_network_serverconnect(const char* address);
qx_tnetwork* qx_network_clientconnect(const char* address);
// Frees the command's texts and buffers and both buffers, disconnects, removes the record.
void qx_network_disconnect(qx_tnetwork* n);
// Copies the key (at most 511 characters) and the cipher switch. The key is
// never printed or logged.
void qx_network_crypt(qx_tnetwork* n, const char* key, int32_t flag);

// ---- Messages ----

// Writes size bytes of the data as one message (type as the socket layer's):
// 1 done, 2 pending (call again with the same arguments), 3 failed. The data
// is copied and enciphered once when the message starts; the caller's bytes
// are never changed. A message must fit one packet with its 8 trailing bytes.
int32_t qx_network_write(qx_tnetwork* n, int32_t size, const void* data, int32_t type);
// Reads one message into the data (room for *size bytes); a completed read
// leaves the received length in *size (message and 8 trailing bytes) and is
// deciphered in place when the cipher is on. A pending read (2) is called
// again with the same data and at least the same room: another block, or
// less room, fails it (3).
int32_t qx_network_read(qx_tnetwork* n, int32_t* size, void* data, int32_t* type);

// ---- Command state ----

int32_t qx_network_getcommandstate(qx_tnetwork* n);
// Start receiving / sending the command unless a transfer is running or
// uncollected (states 5 to 8): 1 started, 0 refused.
int32_t qx_network_acceptcommand(qx_tnetwork* n);
int32_t qx_network_sendcommand(qx_tnetwork* n);
// Advances every connection until its message operation is pending, its
// command completes or fails. States 6 and 8 last for one call.
void qx_network_manage();
// Frees the texts and buffers of the 32 slots and clears them.
void qx_network_resetcommand(qx_tnetwork* n);

// ---- Message buffer ----
// Values are big-endian at the cursor, which then advances; single bytes wrap
// the cursor to 0 after 65,535; block copies stop at the end of the buffer.

int32_t qx_network_buffergetsize(qx_tnetwork* n);
// The cursor, kept within 0 .. 65,536.
void qx_network_buffersetsize(qx_tnetwork* n, int32_t size);
void* qx_network_buffergetpointer(qx_tnetwork* n);
void qx_network_bufferreset(qx_tnetwork* n);
int32_t qx_network_bufferreadint8(qx_tnetwork* n);
int32_t qx_network_bufferreaduint8(qx_tnetwork* n);
int32_t qx_network_bufferreadint16(qx_tnetwork* n);
int32_t qx_network_bufferreaduint16(qx_tnetwork* n);
int32_t qx_network_bufferreadint32(qx_tnetwork* n);
uint32_t qx_network_bufferreaduint32(qx_tnetwork* n);
// The engine's "64-bit" forms move 4 bytes, like the writers.
int32_t qx_network_bufferreadint64(qx_tnetwork* n);
uint32_t qx_network_bufferreaduint64(qx_tnetwork* n);
float qx_network_bufferreadfloat16(qx_tnetwork* n);
float qx_network_bufferreadfloat32(qx_tnetwork* n);
// A single-precision float in 4 bytes, as the writer stores it.
float qx_network_bufferreadfloat64(qx_tnetwork* n);
int32_t qx_network_bufferreadint(qx_tnetwork* n);
float qx_network_bufferreadfloat(qx_tnetwork* n);
// An opaque 32-bit value (a script address); never followed by this module.
qx_addr32 qx_network_bufferreadvoid(qx_tnetwork* n);
// Copies up to count bytes to the destination; the bytes copied.
int32_t qx_network_bufferreadbuffer(qx_tnetwork* n, void* destination, int32_t count);
void qx_network_bufferwriteint8(qx_tnetwork* n, int32_t value);
void qx_network_bufferwriteint16(qx_tnetwork* n, int32_t value);
void qx_network_bufferwriteint32(qx_tnetwork* n, int32_t value);
void qx_network_bufferwriteint64(qx_tnetwork* n, int32_t value);
void qx_network_bufferwritefloat16(qx_tnetwork* n, float value);
void qx_network_bufferwritefloat32(qx_tnetwork* n, float value);
void qx_network_bufferwritefloat64(qx_tnetwork* n, float value);
void qx_network_bufferwriteint(qx_tnetwork* n, int32_t value);
void qx_network_bufferwritefloat(qx_tnetwork* n, float value);
void qx_network_bufferwritevoid(qx_tnetwork* n, qx_addr32 value);
int32_t qx_network_bufferwritebuffer(qx_tnetwork* n, const void* source, int32_t count);

int32_t qx_network_crunchbuffergetsize(qx_tnetwork* n);
// Kept within 0 .. the packing buffer's size.
void qx_network_crunchbuffersetsize(qx_tnetwork* n, int32_t size);
void* qx_network_crunchbuffergetpointer(qx_tnetwork* n);
// Packs the first cursor bytes of the message buffer (method 1) into the
// packing buffer and sets the packed size; nothing for a cursor of 0.
int32_t qx_network_buffercrunch(qx_tnetwork* n);
// Unpacks the packing buffer into the message buffer until cursor bytes have
// come out, then sets the cursor to 0. 0 done, -1 for a damaged stream.
int32_t qx_network_bufferdecrunch(qx_tnetwork* n);

// ---- Command parameters (index 0 to 31; others are ignored and read as 0) ----

void qx_network_writecommandtype(qx_tnetwork* n, int32_t type, int32_t id);
void qx_network_writecommandtransferttype(qx_tnetwork* n, int32_t type);
void qx_network_writecommandint(qx_tnetwork* n, int32_t index, int32_t value);
void qx_network_writecommandfloat(qx_tnetwork* n, int32_t index, float value);
// A pointer parameter is a 32-bit value sent and received as it is.
void qx_network_writecommandvoid(qx_tnetwork* n, int32_t index, qx_addr32 value);
// A copy of the text, cut at 511 characters.
void qx_network_writecommandstring(qx_tnetwork* n, int32_t index, const char* text);
// A copy of size bytes of the data.
void qx_network_writecommandbuffer(qx_tnetwork* n, int32_t index, const void* data, int32_t size);
int32_t qx_network_readcommandtype(qx_tnetwork* n);
int32_t qx_network_readcommandid(qx_tnetwork* n);
int32_t qx_network_readcommandtransferttype(qx_tnetwork* n);
int32_t qx_network_readcommandint(qx_tnetwork* n, int32_t index);
float qx_network_readcommandfloat(qx_tnetwork* n, int32_t index);
qx_addr32 qx_network_readcommandvoid(qx_tnetwork* n, int32_t index);
// The text of a text slot, else null.
char* qx_network_readcommandstring(qx_tnetwork* n, int32_t index);
// The block of a buffer slot and its size, else null and 0.
void* qx_network_readcommandbuffer(qx_tnetwork* n, int32_t index, int32_t* size);

// ---- Shared with the command stacks ----

// Frees what the slots own (text cells, blocks) and clears them.
void qx_network_freeslots(qx_tnetworkslot* slots);
// Sets one slot, freeing what it held: kinds 1 to 3 (and unknown kinds) take
// the value word, a text the size bytes of the data (at most 511), a buffer
// a new block of size bytes holding the data (for null data: zeroed, or left
// as it comes when clear is false and the caller fills every byte). False
// for an index outside 0..31 or when memory is short.
bool qx_network_setslot(qx_tnetworkslot* slots, int32_t index, int32_t kind, qx_addr32 value, const void* data,
                        int32_t size, bool clear = true);
// Deep copy of the slots: the copy owns new text cells and blocks.
void qx_network_copyslots(qx_tnetworkslot* to, const qx_tnetworkslot* from);
// The module's pooled containers for stacks and queued commands (null before install).
struct qx_txarray* qx_network_getstacks();
struct qx_txarray* qx_network_getcommands();

#include "qx_kestraits.h"

// The connection made and not yet disconnected at that address (a cell of
// the module's connections), or null for anything else: the only ones a
// script may name.
qx_tnetwork* qx_network_find(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tnetwork*, Name, false> : liverecord<qx_tnetwork, qx_network_find, "qx_network"> {};
}  // namespace qx_kesglue

// The script operations, in registration order.
#define QX_NETWORK_GFUNCS(X)                                                                                   \
  X(qx_network_ginstall) X(qx_network_install) X(qx_network_uninstall) X(qx_network_read) X(qx_network_write)  \
  X(qx_network_manage) X(qx_network_serverconnect) X(qx_network_clientconnect) X(qx_network_disconnect)        \
  X(qx_network_crypt) X(qx_network_getcommandstate) X(qx_network_acceptcommand) X(qx_network_sendcommand)      \
  X(qx_network_buffergetsize) X(qx_network_buffersetsize) X(qx_network_buffergetpointer)                       \
  X(qx_network_bufferreset) X(qx_network_bufferreadint8) X(qx_network_bufferreaduint8)                         \
  X(qx_network_bufferreadint16) X(qx_network_bufferreaduint16) X(qx_network_bufferreadint32)                   \
  X(qx_network_bufferreaduint32) X(qx_network_bufferreadint64) X(qx_network_bufferreaduint64)                  \
  X(qx_network_bufferreadfloat16) X(qx_network_bufferreadfloat32) X(qx_network_bufferreadfloat64)              \
  X(qx_network_bufferreadint) X(qx_network_bufferreadfloat) X(qx_network_bufferreadvoid)                       \
  X(qx_network_bufferreadbuffer) X(qx_network_bufferwriteint8) X(qx_network_bufferwriteint16)                  \
  X(qx_network_bufferwriteint32) X(qx_network_bufferwriteint64) X(qx_network_bufferwritefloat16)               \
  X(qx_network_bufferwritefloat32) X(qx_network_bufferwritefloat64) X(qx_network_bufferwriteint)               \
  X(qx_network_bufferwritefloat) X(qx_network_bufferwritevoid) X(qx_network_bufferwritebuffer)                 \
  X(qx_network_crunchbuffergetsize) X(qx_network_crunchbuffersetsize) X(qx_network_crunchbuffergetpointer)     \
  X(qx_network_buffercrunch) X(qx_network_bufferdecrunch) X(qx_network_resetcommand)                           \
  X(qx_network_readcommandtype) X(qx_network_readcommandid) X(qx_network_readcommandtransferttype)             \
  X(qx_network_readcommandint) X(qx_network_readcommandfloat) X(qx_network_readcommandvoid)                    \
  X(qx_network_readcommandstring) X(qx_network_readcommandbuffer) X(qx_network_writecommandtype)               \
  X(qx_network_writecommandtransferttype) X(qx_network_writecommandint) X(qx_network_writecommandfloat)        \
  X(qx_network_writecommandvoid) X(qx_network_writecommandstring) X(qx_network_writecommandbuffer)

// Opaque 32-bit addresses registered as pointer results.
template <> inline constexpr int32_t qx_kes_bindresult<qx_network_bufferreadvoid> = QX_KES_VOID;
template <> inline constexpr int32_t qx_kes_bindresult<qx_network_readcommandvoid> = QX_KES_VOID;

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a message read into the room the script gives, a message
// or command written its size.
#define QX_NETWORK_TOUCHES(X)                                                                                     \
  X(qx_network_read, 2, qx_kes_count(1).writes()) X(qx_network_write, 2, qx_kes_count(1))                         \
  X(qx_network_bufferreadbuffer, 1, qx_kes_count(2).writes()) X(qx_network_bufferwritebuffer, 1, qx_kes_count(2)) \
  X(qx_network_writecommandbuffer, 2, qx_kes_count(3))
QX_NETWORK_TOUCHES(QX_KES_TOUCH)
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_network_disconnect, 0x1)

// A connection's buffers, which it holds and frees.
QX_KES_HOLDS(qx_network_buffergetpointer, -1, 0, "qx_network")
QX_KES_HOLDS(qx_network_crunchbuffergetpointer, -1, 0, "qx_network")
