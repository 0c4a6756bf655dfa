#include "qx_network.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "qx_crunch.h"
#include "qx_crypt.h"
#include "qx_driver.h"
#include "qx_kesbind.h"
#include "qx_liveset.h"
#include "qx_lowdriver_net.h"
#include "qx_mem.h"
#include "qx_networkstack.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_xarray.h"

constexpr char kSource[] = QX_SOURCE(qx_network);

namespace {

constexpr int32_t kTextSize = 512;
constexpr int32_t kTrailer = 8;               // bytes sent behind every message
constexpr int32_t kMaxMessage = 65513 - kTrailer;  // one packet's payload less the trailer
constexpr int32_t kMethod = 1;                // run-length packing

struct netmodule {
  qx_txarray* texts;        // 512-byte text cells of text parameters
  qx_txarray* connections;  // qx_tnetwork cells, in creation order
  qx_txarray* commands;     // queued commands of the stacks
  qx_txarray* stacks;       // command stacks
  int64_t awaited;          // sum of the connections' awaited bytes
  uint32_t lastticket;      // the newest receive's place in the queue for the budget
};

netmodule M;

int32_t packingsize() { return qx_crunch_getsize(QX_NETWORK_BUFFERSIZE) + kTrailer; }

qx_tnetworkslot* slotat(qx_tnetwork* n, int32_t index) {
  return n && index >= 0 && index < QX_NETWORK_NBSLOT ? &n->slots[index] : nullptr;
}

// ---- Cursor steps: one byte at a time, wrapping after the last byte ----

void normalise(qx_tnetwork* n) {
  if (n->cursor < 0 || n->cursor >= QX_NETWORK_BUFFERSIZE) n->cursor = 0;
}

void put8(qx_tnetwork* n, uint32_t v) {
  normalise(n);
  n->buffer[n->cursor++] = static_cast<uint8_t>(v);
  normalise(n);
}

uint32_t get8(qx_tnetwork* n) {
  normalise(n);
  uint32_t v = n->buffer[n->cursor++];
  normalise(n);
  return v;
}

void put16(qx_tnetwork* n, uint32_t v) {
  put8(n, v >> 8);
  put8(n, v);
}

void put32(qx_tnetwork* n, uint32_t v) {
  put16(n, v >> 16);
  put16(n, v);
}

uint32_t get16(qx_tnetwork* n) {
  uint32_t hi = get8(n);
  return (hi << 8) | get8(n);
}

uint32_t get32(qx_tnetwork* n) {
  uint32_t hi = get16(n);
  return (hi << 16) | get16(n);
}

int32_t putblock(qx_tnetwork* n, const void* source, int32_t count) {
  normalise(n);
  int32_t k = count < 0 ? 0 : count;
  if (k > QX_NETWORK_BUFFERSIZE - n->cursor) k = QX_NETWORK_BUFFERSIZE - n->cursor;
  if (k > 0 && source) std::memcpy(n->buffer + n->cursor, source, static_cast<size_t>(k));
  n->cursor += k;
  normalise(n);
  return k;
}

int32_t getblock(qx_tnetwork* n, void* destination, int32_t count) {
  normalise(n);
  int32_t k = count < 0 ? 0 : count;
  if (k > QX_NETWORK_BUFFERSIZE - n->cursor) k = QX_NETWORK_BUFFERSIZE - n->cursor;
  if (k > 0 && destination) std::memcpy(destination, n->buffer + n->cursor, static_cast<size_t>(k));
  n->cursor += k;
  normalise(n);
  return k;
}

// ---- Received bytes: a reader that never leaves [0, end) ----

struct reader {
  const uint8_t* data;
  int32_t end;
  int32_t at;
  bool ok;
  uint32_t u8() {
    if (at + 1 > end) return ok = false, 0;
    return data[at++];
  }
  uint32_t u16() {
    if (at + 2 > end) return ok = false, 0;
    at += 2;
    return qx_rdbe16(data + at - 2);
  }
  uint32_t u32() {
    if (at + 4 > end) return ok = false, 0;
    at += 4;
    return qx_rdbe32(data + at - 4);
  }
};

int32_t piececount(const qx_tnetworkslot& s) {
  return s.kind == QX_NETWORK_BUFFER && s.size > 0 ? (s.size + QX_NETWORK_PIECE - 1) / QX_NETWORK_PIECE : 0;
}

// Moves the current slot to the next buffer parameter with a piece left;
// false when there is none.
bool nextpiece(qx_tnetwork* n) {
  while (n->slot < QX_NETWORK_NBSLOT) {
    if (n->piece < piececount(n->slots[n->slot])) return true;
    ++n->slot;
    n->piece = 0;
  }
  return false;
}

// The bytes a receive announced stop counting once it completes or its
// slots are reset; a receive that waited for them leaves the queue.
void release(qx_tnetwork* n) {
  M.awaited -= n->awaited;
  n->awaited = 0;
  n->ticket = 0;
  n->lastpiece = 0;
}

// A receive holding announced buffers that moved on since its last pending
// read: the time is taken at its next pending read.
constexpr int64_t kProgressed = -1;

// The socket layer's clock and stall time: a receive holding announced
// buffers keeps to the same rule as the layer's own transfers.
int64_t nowms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
int64_t stallms() { return qx_lowdriver_networkgettimings().stallms; }

// A receive that fails after its body keeps its slots, so the bytes its
// blocks did not get are cleared: the blocks before the current slot are
// whole, the current one up to its current piece.
void clearunfilled(qx_tnetwork* n) {
  for (int32_t i = n->slot; i < QX_NETWORK_NBSLOT; ++i) {
    const qx_tnetworkslot& s = n->slots[i];
    if (s.kind != QX_NETWORK_BUFFER || !s.value) continue;
    const int32_t from = i == n->slot ? std::min(s.size, n->piece * QX_NETWORK_PIECE) : 0;
    std::memset(static_cast<uint8_t*>(qx_from32(s.value)) + from, 0, static_cast<size_t>(s.size - from));
  }
}

void complete(qx_tnetwork* n, int32_t state) {
  if (state == QX_NETWORK_RECEIVED) release(n);
  const bool filling = n->phase == 3 || n->phase == 4 || n->phase == 5;
  if (state == QX_NETWORK_FAILED && n->state == QX_NETWORK_RECEIVING && filling) clearunfilled(n);
  n->ticket = 0;
  n->lastpiece = 0;
  n->state = state;
  n->phase = 0;
  n->slot = 0;
  n->piece = 0;
}

// ---- Send phases ----
//
// The messages of a command are staged in the outgoing buffer, one after
// another, each behind room for the socket layer's packet header, with its
// 8 trailing zero bytes, and enciphered once: the header and the body first
// (phase 0), then a piece header and its piece for each piece (phase 3), as
// long as they fit. The staged messages go to
// the socket layer as one batch; once every byte of it is out, the next
// messages are staged, and after the last batch the command is sent. A
// batch that the socket layer refuses to take whole (UDP, or a plug-in that
// hooks the framed write) goes one framed write at a time instead.

// A staged message starts kRoom bytes after its place, where the socket
// layer writes its packet header, so the packet leaves from here uncopied.
constexpr int32_t kRoom = QX_NET_HEADERSIZE;

// Worst size of a piece header and its piece once staged: method 1 adds a
// token byte per 128 bytes at most.
constexpr int32_t kPieceUnpacked = QX_NETWORK_PIECE + 1;
constexpr int32_t kStagedPiece = 2 * kRoom + 3 + kTrailer + kPieceUnpacked + kPieceUnpacked / 128 + 2 + kTrailer;

// Closes the message of size bytes whose place is at offset in the staging
// buffer: enciphered, the trailing bytes zeroed, its length noted. The
// place of the next message.
int32_t stage(qx_tnetwork* n, int32_t offset, int32_t size) {
  uint8_t* m = n->outgoing + offset + kRoom;
  if (n->cipher) qx_crypt_encrypt(size, m, n->key, QX_CRYPT_MODE);
  std::memset(m + size, 0, kTrailer);
  n->batchlength[n->batchcount++] = size + kTrailer;
  return offset + kRoom + size + kTrailer;
}

// Packs the first size bytes of the message buffer (method 1) as the
// message whose place is at offset in the staging buffer; the packed size,
// or -1 when it does not fit a message.
int32_t packinto(qx_tnetwork* n, int32_t offset, int32_t size) {
  int32_t packed = size;
  if (qx_crunch_pack(n->buffer, nullptr, n->outgoing + offset + kRoom, 0, &packed, kMethod) != 0 ||
      packed > kMaxMessage)
    return -1;
  n->packedsize = packed;
  return packed;
}

// Phase 0: the body (unpacked into the message buffer, packed into the
// staging buffer behind the header's place), then the command header in
// front of it. The place of the next message, or -1.
int32_t buildcommand(qx_tnetwork* n) {
  n->cursor = 0;
  put8(n, 2);
  put32(n, static_cast<uint32_t>(n->type));
  put32(n, static_cast<uint32_t>(n->id));
  int32_t entries = 0;
  for (int32_t i = 0; i < QX_NETWORK_NBSLOT; ++i) {
    const qx_tnetworkslot& s = n->slots[i];
    switch (s.kind) {
      case QX_NETWORK_INT:
      case QX_NETWORK_VOID:
        if (!s.value) continue;
        put8(n, static_cast<uint32_t>(i));
        put8(n, static_cast<uint32_t>(s.kind));
        put32(n, s.value);
        break;
      case QX_NETWORK_FLOAT:
        if (qx_bitsf(s.value) == 0.0f) continue;
        put8(n, static_cast<uint32_t>(i));
        put8(n, QX_NETWORK_FLOAT);
        put32(n, s.value);
        break;
      case QX_NETWORK_STRING: {
        const char* text = static_cast<const char*>(qx_from32(s.value));
        int32_t length = text ? qx_str_getsize(text) : 0;
        put8(n, static_cast<uint32_t>(i));
        put8(n, QX_NETWORK_STRING);
        put16(n, static_cast<uint32_t>(length));
        putblock(n, text, length);
        break;
      }
      case QX_NETWORK_BUFFER:
        put8(n, static_cast<uint32_t>(i));
        put8(n, QX_NETWORK_BUFFER);
        put32(n, static_cast<uint32_t>(s.size));
        break;
      default: continue;
    }
    ++entries;
  }
  const int32_t body = n->cursor;
  constexpr int32_t kHeader = 6;
  const int32_t packed = packinto(n, kRoom + kHeader + kTrailer, body);
  if (packed < 0) return -1;
  uint8_t* h = n->outgoing + kRoom;
  h[0] = 0;
  h[1] = static_cast<uint8_t>(entries);
  qx_wrbe16(h + 2, static_cast<uint16_t>(body));
  qx_wrbe16(h + 4, static_cast<uint16_t>(packed));
  n->cursor = 0;
  n->phase = 3;
  n->slot = 0;
  n->piece = 0;
  return stage(n, stage(n, 0, kHeader), packed);
}

// Phase 3: the current piece at offset: its header, then marker 4 and the
// piece's bytes, packed. The offset of the next message, or -1.
int32_t buildpiece(qx_tnetwork* n, int32_t offset) {
  const qx_tnetworkslot& s = n->slots[n->slot];
  const int32_t from = n->piece * QX_NETWORK_PIECE;
  const int32_t length = s.size - from < QX_NETWORK_PIECE ? s.size - from : QX_NETWORK_PIECE;
  constexpr int32_t kHeader = 3;
  // Marker 4 and the piece's bytes, packed straight from the block.
  const int32_t packed = qx_crunch_packrlewithlead(4, static_cast<const uint8_t*>(qx_from32(s.value)) + from, length,
                                                   n->outgoing + offset + 2 * kRoom + kHeader + kTrailer);
  if (packed < 0 || packed > kMaxMessage) return -1;
  n->packedsize = packed;
  n->cursor = 0;
  uint8_t* h = n->outgoing + offset + kRoom;
  h[0] = 3;
  qx_wrbe16(h + 1, static_cast<uint16_t>(packed));
  if (++n->piece >= piececount(s)) {
    ++n->slot;
    n->piece = 0;
  }
  return stage(n, stage(n, offset, kHeader), packed);
}

// Stages the next messages of the command: false when one cannot be built.
bool stagebatch(qx_tnetwork* n) {
  n->batchcount = 0;
  n->batchnext = 0;
  int32_t offset = 0;
  if (n->phase == 0) {
    offset = buildcommand(n);
    if (offset < 0) return false;
  }
  while (n->phase == 3) {
    if (!nextpiece(n)) {
      n->phase = 4;
      break;
    }
    if (n->batchcount + 2 > QX_NETWORK_BATCHMOST || offset + kStagedPiece > QX_NETWORK_STAGING) break;
    offset = buildpiece(n, offset);
    if (offset < 0) return false;
  }
  return true;
}

// Writes the staged messages: 1 all written, 2 pending, 3 failed.
int32_t flush(qx_tnetwork* n) {
  qx_tnetmessage m[QX_NETWORK_BATCHMOST];
  int32_t offset = 0;
  for (int32_t i = 0; i < n->batchcount; ++i) {
    m[i] = {n->batchlength[i], n->outgoing + offset + kRoom};
    offset += kRoom + n->batchlength[i];
  }
  const int32_t r = qx_driver_networkwritebatch(n->connection, n->batchcount, m);
  if (r != -1) return r;
  for (; n->batchnext < n->batchcount; ++n->batchnext) {
    const qx_tnetmessage& one = m[n->batchnext];
    const int32_t w = qx_driver_networkwrite(n->connection, one.size, one.data, 0);
    if (w != 1) return w == 2 ? 2 : 3;
  }
  return 1;
}

void sendstep(qx_tnetwork* n) {
  while (n->state == QX_NETWORK_SENDING) {
    if (n->batchcount) {
      const int32_t r = flush(n);
      if (r == 2) return;
      n->batchcount = 0;
      if (r != 1) return complete(n, QX_NETWORK_FAILED);
    }
    if (n->phase == 4) return complete(n, QX_NETWORK_SENT);
    if (n->phase != 0 && n->phase != 3) return complete(n, QX_NETWORK_FAILED);
    if (!stagebatch(n)) return complete(n, QX_NETWORK_FAILED);
  }
}

// ---- Receive phases ----

// One message read of a phase into the target: its length when done (at
// least minimum bytes), else -1 with the step ended or the command failed.
// A receive that holds announced buffers must get its next piece within the
// stall time; a peer that stops short of it is dropped: the command fails,
// its buffers go back to the budget at once and its connection is closed.
int32_t received(qx_tnetwork* n, void* target, int32_t minimum, bool* stop) {
  int32_t size = QX_NETWORK_BUFFERSIZE, type = 0;
  int32_t r = qx_network_read(n, &size, target, &type);
  if (r == 1 && size >= minimum) {
    // Progress: the clock is read when a read first finds nothing waiting,
    // which within the same step is now.
    if (n->lastpiece) n->lastpiece = kProgressed;
    return size;
  }
  *stop = true;
  if (r == 2 && n->lastpiece == kProgressed) n->lastpiece = nowms();
  if (r == 2 && n->lastpiece && nowms() - n->lastpiece >= stallms()) {
    complete(n, QX_NETWORK_FAILED);
    qx_network_resetcommand(n);
    qx_driver_networkdisconnect(n->connection);
    n->connection = nullptr;
    return -1;
  }
  if (r != 2) complete(n, QX_NETWORK_FAILED);
  return -1;
}

// The budget of announced buffers (QX_NETWORK_MAXAWAITED) is shared by every
// connection: a body whose buffers do not fit in what is left waits for it,
// rather than failing, and receives waiting for the budget are served in
// the order their bodies came, so none is passed over for ever. The budget
// comes back as receives complete, are reset, or stall out (above), so no
// peer holds it longer than it keeps delivering. True when the receive may
// take its total now.
bool granted(qx_tnetwork* n, int64_t total) {
  if (total == 0) return true;
  if (!n->ticket) n->ticket = ++M.lastticket;
  if (M.awaited + total > QX_NETWORK_MAXAWAITED) return false;
  for (auto* o = static_cast<qx_tnetwork*>(qx_xarray_getcellfirst(M.connections, 0)); o;
       o = static_cast<qx_tnetwork*>(qx_xarray_getnextcell(M.connections, o)))
    if (o != n && o->ticket && static_cast<int32_t>(o->ticket - n->ticket) < 0) return false;
  n->ticket = 0;
  return true;
}

// Phase 5: the unpacked body's entries into the slots, every field checked
// against the body and the slots' limits. With measured given, the body is
// only checked, and the buffer bytes it announces are summed there.
bool parsebody(qx_tnetwork* n, int32_t length, int64_t* measured = nullptr) {
  if (n->packedsize > length || n->bodysize < 9) return false;
  const uint8_t* src = n->packing;
  uint8_t* dst = n->buffer;
  if (qx_crunch_unpack(&src, n->packedsize, &dst, QX_NETWORK_BUFFERSIZE, n->bodysize, kMethod) != 0) return false;
  n->cursor = 0;
  reader r{n->buffer, n->bodysize, 0, true};
  if (r.u8() != 2) return false;
  n->type = static_cast<int32_t>(r.u32());
  n->id = static_cast<int32_t>(r.u32());
  int64_t total = 0;
  for (int32_t e = 0; e < n->entrycount; ++e) {
    const uint32_t index = r.u8();
    const int32_t kind = static_cast<int32_t>(r.u8());
    if (!r.ok || index >= static_cast<uint32_t>(QX_NETWORK_NBSLOT)) return false;
    if (measured) {
      // The shape alone: every entry's value read past, buffer sizes summed.
      if (kind == QX_NETWORK_STRING) {
        const int32_t count = static_cast<int16_t>(r.u16());
        if (!r.ok || count < 0 || count >= kTextSize || r.at + count > r.end) return false;
        r.at += count;
      } else if (kind >= QX_NETWORK_INT && kind <= QX_NETWORK_BUFFER) {
        const int32_t v = static_cast<int32_t>(r.u32());
        if (!r.ok || (kind == QX_NETWORK_BUFFER && v < 0)) return false;
        if (kind == QX_NETWORK_BUFFER) total += v;
      }
      continue;
    }
    qx_addr32 value = 0;
    switch (kind) {
      case QX_NETWORK_INT:
      case QX_NETWORK_FLOAT:
      case QX_NETWORK_VOID:
        value = r.u32();
        if (!r.ok || !qx_network_setslot(n->slots, static_cast<int32_t>(index), kind, value, nullptr, 0)) return false;
        break;
      case QX_NETWORK_STRING: {
        const int32_t count = static_cast<int16_t>(r.u16());
        if (!r.ok || count < 0 || count >= kTextSize || r.at + count > r.end) return false;
        if (!qx_network_setslot(n->slots, static_cast<int32_t>(index), kind, 0, r.data + r.at, count)) return false;
        r.at += count;
        break;
      }
      case QX_NETWORK_BUFFER: {
        const int32_t size = static_cast<int32_t>(r.u32());
        total += size;
        // A peer may announce more than it ever sends: what it announced is
        // allocated only within the command's and the module's limits.
        if (!r.ok || size < 0 || total > QX_NETWORK_MAXRECEIVE || M.awaited + size > QX_NETWORK_MAXAWAITED)
          return false;
        // The pieces fill the block; what a failed receive leaves unfilled
        // is cleared then (unfilled below).
        if (!qx_network_setslot(n->slots, static_cast<int32_t>(index), kind, 0, nullptr, size, false)) return false;
        n->awaited += size;
        M.awaited += size;
        break;
      }
      default:
        if (!qx_network_setslot(n->slots, static_cast<int32_t>(index), kind, 0, nullptr, 0)) return false;
        break;
    }
  }
  if (measured) *measured = total;
  return true;
}

// Phase 4: the piece into its place in the slot's block.
bool parsepiece(qx_tnetwork* n, int32_t length) {
  const qx_tnetworkslot& s = n->slots[n->slot];
  const int32_t offset = n->piece * QX_NETWORK_PIECE;
  const int32_t count = s.size - offset < QX_NETWORK_PIECE ? s.size - offset : QX_NETWORK_PIECE;
  if (n->packedsize > length) return false;
  // Unpacked straight into its place: the marker apart, the bytes into the block.
  uint8_t marker = 0;
  if (qx_crunch_unpackrlewithlead(n->packing, n->packedsize, &marker, static_cast<uint8_t*>(qx_from32(s.value)) + offset,
                                  count) != 0)
    return false;
  n->cursor = 0;
  return marker == 4;
}

void receivestep(qx_tnetwork* n) {
  bool stop = false;
  while (!stop && n->state == QX_NETWORK_RECEIVING) {
    switch (n->phase) {
      case 0:
        n->phase = 1;
        n->slot = 0;
        n->piece = 0;
        break;
      case 1: {
        n->cursor = 0;
        if (received(n, n->buffer, 6, &stop) < 0) break;
        if (n->buffer[0] != 0) return complete(n, QX_NETWORK_FAILED);
        n->entrycount = n->buffer[1];
        n->bodysize = qx_rdbe16(n->buffer + 2);
        n->packedsize = qx_rdbe16(n->buffer + 4);
        qx_network_resetcommand(n);
        n->phase = 2;
        break;
      }
      case 2: {
        int32_t length = received(n, n->packing, 1, &stop);
        if (length < 0) break;
        n->bodylength = length;
        n->phase = 5;
        break;
      }
      case 5: {
        // The body waits in the packing buffer until its buffers fit.
        int64_t total = 0;
        if (!parsebody(n, n->bodylength, &total) || total > QX_NETWORK_MAXRECEIVE)
          return complete(n, QX_NETWORK_FAILED);
        if (!granted(n, total)) return;
        if (!parsebody(n, n->bodylength)) return complete(n, QX_NETWORK_FAILED);
        n->lastpiece = n->awaited > 0 ? kProgressed : 0;
        n->phase = 3;
        n->slot = 0;
        n->piece = 0;
        break;
      }
      case 3: {
        if (!nextpiece(n)) return complete(n, QX_NETWORK_RECEIVED);
        n->cursor = 0;
        if (received(n, n->buffer, 3, &stop) < 0) break;
        if (n->buffer[0] != 3) return complete(n, QX_NETWORK_FAILED);
        n->packedsize = qx_rdbe16(n->buffer + 1);
        n->phase = 4;
        break;
      }
      case 4: {
        int32_t length = received(n, n->packing, 1, &stop);
        if (length < 0) break;
        if (!parsepiece(n, length)) return complete(n, QX_NETWORK_FAILED);
        if (++n->piece >= piececount(n->slots[n->slot])) {
          ++n->slot;
          n->piece = 0;
        }
        n->phase = 3;
        break;
      }
      default: return complete(n, QX_NETWORK_FAILED);
    }
  }
}

// The connections made and not yet disconnected: the records a script may
// name, cells of the connections' pool.
QX_LIVESET(connections, "qx_network")

qx_tnetwork* wrap(qx_tdriverconnection* c) {
  if (!c) return nullptr;
  // A server connect waits for its client, so two connects may run on two
  // threads at once: the heap is only touched under the driver lock.
  qx_driver_threadlock();
  auto* n = static_cast<qx_tnetwork*>(qx_xarray_insertcellend(M.connections, kSource, __LINE__));
  if (n) {
    n->connection = c;
    n->buffer = static_cast<uint8_t*>(qx_mem_clearalloc(QX_NETWORK_BUFFERSIZE + kTrailer, kSource, __LINE__));
    n->packing = static_cast<uint8_t*>(qx_mem_clearalloc(static_cast<uint32_t>(packingsize()), kSource, __LINE__));
    n->outgoing = static_cast<uint8_t*>(qx_mem_clearalloc(QX_NETWORK_STAGING, kSource, __LINE__));
  }
  const bool noted = n && connections().add(n);
  qx_driver_threadunlock();
  if (n && (!n->buffer || !n->packing || !n->outgoing || !noted)) {
    qx_network_disconnect(n);
    return nullptr;
  }
  if (!n) qx_driver_networkdisconnect(c);
  return n;
}

}  // namespace

// ---- Slots ----

void qx_network_freeslots(qx_tnetworkslot* slots) {
  for (int32_t i = 0; i < QX_NETWORK_NBSLOT; ++i) qx_network_setslot(slots, i, QX_NETWORK_EMPTY, 0, nullptr, 0);
}

bool qx_network_setslot(qx_tnetworkslot* slots, int32_t index, int32_t kind, qx_addr32 value, const void* data,
                        int32_t size, bool clear) {
  if (!slots || index < 0 || index >= QX_NETWORK_NBSLOT) return false;
  qx_tnetworkslot& s = slots[index];
  if (s.kind == QX_NETWORK_STRING && s.value)
    qx_xarray_deletecurrentcell(M.texts, qx_from32(s.value), kSource, __LINE__);
  if (s.kind == QX_NETWORK_BUFFER && s.value) qx_mem_dealloc(qx_from32(s.value), kSource, __LINE__);
  s = qx_tnetworkslot{};
  if (kind == QX_NETWORK_STRING) {
    auto* cell = static_cast<char*>(qx_xarray_insertcellend(M.texts, kSource, __LINE__));
    if (!cell) return false;
    int32_t n = size < 0 ? 0 : size > kTextSize - 1 ? kTextSize - 1 : size;
    if (n && data) std::memcpy(cell, data, static_cast<size_t>(n));
    cell[n] = 0;
    s.value = qx_to32(cell);
  } else if (kind == QX_NETWORK_BUFFER) {
    if (size < 0) return false;
    // A copy needs no clearing first, nor a block its caller fills.
    const uint32_t bytes = static_cast<uint32_t>(size > 0 ? size : 1);
    const bool filled = size > 0 && (data || !clear);
    void* block = filled ? qx_mem_alloc(bytes, kSource, __LINE__) : qx_mem_clearalloc(bytes, kSource, __LINE__);
    if (!block) return false;
    if (data && size > 0) std::memcpy(block, data, static_cast<size_t>(size));
    s.size = size;
    s.value = qx_to32(block);
  } else {
    s.value = value;
  }
  s.kind = kind;
  return true;
}

void qx_network_copyslots(qx_tnetworkslot* to, const qx_tnetworkslot* from) {
  for (int32_t i = 0; i < QX_NETWORK_NBSLOT; ++i) {
    const qx_tnetworkslot& s = from[i];
    const void* data = qx_from32(s.value);
    int32_t size = s.kind == QX_NETWORK_STRING ? (data ? qx_str_getsize(static_cast<const char*>(data)) : 0) : s.size;
    qx_network_setslot(to, i, s.kind, s.value, data, size);
  }
}

qx_txarray* qx_network_getstacks() { return M.stacks; }
qx_txarray* qx_network_getcommands() { return M.commands; }

// ---- Module ----

void qx_network_install() {
  qx_driver_networkinstall();
  if (qx_driver_networkisenabled() != 1 || M.connections) return;
  M.texts = qx_xarray_newdynamicfreelist(kTextSize, kSource, __LINE__);
  M.connections = qx_xarray_newdynamicfreelist(sizeof(qx_tnetwork), kSource, __LINE__);
  M.commands = qx_xarray_newdynamicfreelist(sizeof(qx_tnetworkcommand), kSource, __LINE__);
  M.stacks = qx_xarray_newdynamicfreelist(sizeof(qx_tnetworkstack), kSource, __LINE__);
}

void qx_network_uninstall() {
  if (M.connections) {
    while (auto* s = static_cast<qx_tnetworkstack*>(qx_xarray_getcellfirst(M.stacks, 0))) qx_network_stackdisconnect(s);
    // Plain connections go too, so that no buffer outlives the module.
    while (auto* n = static_cast<qx_tnetwork*>(qx_xarray_getcellfirst(M.connections, 0))) qx_network_disconnect(n);
    qx_xarray_free(M.stacks, kSource, __LINE__);
    qx_xarray_free(M.commands, kSource, __LINE__);
    qx_xarray_free(M.connections, kSource, __LINE__);
    qx_xarray_free(M.texts, kSource, __LINE__);
    M = netmodule{};
  }
  qx_driver_networkuninstall();
}

int32_t qx_network_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_NETWORK_GFUNCS);
  QX_KES_BIND(c, QX_NETWORKSTACK_GFUNCS);
  return 0;
}

// ---- Connections ----

qx_tnetwork* qx_network_find(const void* address) {
  return connections().has(address) ? static_cast<qx_tnetwork*>(const_cast<void*>(address)) : nullptr;
}

qx_tnetwork* qx_network_serverconnect(const char* address) {
  if (!M.connections) return nullptr;
  return wrap(qx_driver_networkserverconnect(address));
}

qx_tnetwork* qx_network_clientconnect(const char* address) {
  if (!M.connections) return nullptr;
  return wrap(qx_driver_networkclientconnect(address));
}

void qx_network_disconnect(qx_tnetwork* n) {
  if (!n || !M.connections) return;
  qx_network_resetcommand(n);
  qx_driver_networkdisconnect(n->connection);
  qx_mem_dealloc(n->buffer, kSource, __LINE__);
  qx_mem_dealloc(n->packing, kSource, __LINE__);
  qx_mem_dealloc(n->outgoing, kSource, __LINE__);
  connections().remove(n);
  qx_xarray_deletecurrentcell(M.connections, n, kSource, __LINE__);
}

void qx_network_crypt(qx_tnetwork* n, const char* key, int32_t flag) {
  if (!n) return;
  qx_str_copy(n->key, key ? key : "");
  n->cipher = flag;
}

// ---- Messages ----

int32_t qx_network_write(qx_tnetwork* n, int32_t size, const void* data, int32_t type) {
  if (!n) return 3;
  if (!n->writing) {
    if (size < 0 || size > kMaxMessage || (!data && size > 0)) return 3;
    if (size > 0) std::memcpy(n->outgoing, data, static_cast<size_t>(size));
    std::memset(n->outgoing + size, 0, kTrailer);
    if (n->cipher) qx_crypt_encrypt(size, n->outgoing, n->key, QX_CRYPT_MODE);
    n->writesize = size;
  }
  int32_t r = qx_driver_networkwrite(n->connection, n->writesize + kTrailer, n->outgoing, type);
  n->writing = r == 2;
  return r;
}

int32_t qx_network_read(qx_tnetwork* n, int32_t* size, void* data, int32_t* type) {
  if (!n) return 3;
  int32_t r = qx_driver_networkread(n->connection, size, data, type);
  if (r == 1 && n->cipher && size && *size > 0) qx_crypt_decrypt(*size, data, n->key, QX_CRYPT_MODE);
  return r;
}

// ---- Command state ----

int32_t qx_network_getcommandstate(qx_tnetwork* n) { return n ? n->state : 0; }

static int32_t start(qx_tnetwork* n, int32_t state) {
  if (!n || (n->state >= QX_NETWORK_RECEIVING && n->state <= QX_NETWORK_SENT)) return 0;
  n->state = state;
  n->phase = 0;
  n->slot = 0;
  n->piece = 0;
  n->batchcount = 0;
  return 1;
}

int32_t qx_network_acceptcommand(qx_tnetwork* n) { return start(n, QX_NETWORK_RECEIVING); }

int32_t qx_network_sendcommand(qx_tnetwork* n) { return start(n, QX_NETWORK_SENDING); }

// Sending connections take their step first, so that a receiving
// connection of the same process (a game that talks to itself, a relay)
// finds in the same call what was sent to it; every connection still gets
// exactly one step per call.
void qx_network_manage() {
  for (auto* n = static_cast<qx_tnetwork*>(qx_xarray_getcellfirst(M.connections, 0)); n;
       n = static_cast<qx_tnetwork*>(qx_xarray_getnextcell(M.connections, n))) {
    if (n->state != QX_NETWORK_SENDING) continue;
    sendstep(n);
    n->stepped = 1;
  }
  for (auto* n = static_cast<qx_tnetwork*>(qx_xarray_getcellfirst(M.connections, 0)); n;
       n = static_cast<qx_tnetwork*>(qx_xarray_getnextcell(M.connections, n))) {
    if (n->stepped) {
      n->stepped = 0;
      continue;
    }
    switch (n->state) {
      case QX_NETWORK_IDLE:
      case QX_NETWORK_RECEIVED:
      case QX_NETWORK_SENT: n->state = QX_NETWORK_IDLE; break;
      case QX_NETWORK_RECEIVING: receivestep(n); break;
      default: break;
    }
  }
}

void qx_network_resetcommand(qx_tnetwork* n) {
  if (!n) return;
  qx_network_freeslots(n->slots);
  release(n);
}

// ---- Message buffer ----

int32_t qx_network_buffergetsize(qx_tnetwork* n) { return n ? n->cursor : 0; }

void qx_network_buffersetsize(qx_tnetwork* n, int32_t size) {
  if (n) n->cursor = size < 0 ? 0 : size > QX_NETWORK_BUFFERSIZE ? QX_NETWORK_BUFFERSIZE : size;
}

void* qx_network_buffergetpointer(qx_tnetwork* n) { return n ? n->buffer : nullptr; }

void qx_network_bufferreset(qx_tnetwork* n) {
  if (n) n->cursor = 0;
}

int32_t qx_network_bufferreadint8(qx_tnetwork* n) { return n ? static_cast<int8_t>(get8(n)) : 0; }
int32_t qx_network_bufferreaduint8(qx_tnetwork* n) { return n ? static_cast<int32_t>(get8(n)) : 0; }
int32_t qx_network_bufferreadint16(qx_tnetwork* n) { return n ? static_cast<int16_t>(get16(n)) : 0; }
int32_t qx_network_bufferreaduint16(qx_tnetwork* n) { return n ? static_cast<int32_t>(get16(n)) : 0; }
int32_t qx_network_bufferreadint32(qx_tnetwork* n) { return n ? static_cast<int32_t>(get32(n)) : 0; }
uint32_t qx_network_bufferreaduint32(qx_tnetwork* n) { return n ? get32(n) : 0; }
int32_t qx_network_bufferreadint64(qx_tnetwork* n) { return qx_network_bufferreadint32(n); }
uint32_t qx_network_bufferreaduint64(qx_tnetwork* n) { return qx_network_bufferreaduint32(n); }
float qx_network_bufferreadfloat16(qx_tnetwork* n) {
  return n ? qx_sys_float16tofloat32(static_cast<int32_t>(get16(n))) : 0.0f;
}
float qx_network_bufferreadfloat32(qx_tnetwork* n) { return n ? qx_bitsf(get32(n)) : 0.0f; }
float qx_network_bufferreadfloat64(qx_tnetwork* n) { return qx_network_bufferreadfloat32(n); }
int32_t qx_network_bufferreadint(qx_tnetwork* n) { return qx_network_bufferreadint32(n); }
float qx_network_bufferreadfloat(qx_tnetwork* n) { return qx_network_bufferreadfloat32(n); }
qx_addr32 qx_network_bufferreadvoid(qx_tnetwork* n) { return n ? get32(n) : 0; }

int32_t qx_network_bufferreadbuffer(qx_tnetwork* n, void* destination, int32_t count) {
  return n ? getblock(n, destination, count) : 0;
}

void qx_network_bufferwriteint8(qx_tnetwork* n, int32_t value) {
  if (n) put8(n, static_cast<uint32_t>(value));
}
void qx_network_bufferwriteint16(qx_tnetwork* n, int32_t value) {
  if (n) put16(n, static_cast<uint32_t>(value));
}
void qx_network_bufferwriteint32(qx_tnetwork* n, int32_t value) {
  if (n) put32(n, static_cast<uint32_t>(value));
}
void qx_network_bufferwriteint64(qx_tnetwork* n, int32_t value) { qx_network_bufferwriteint32(n, value); }
void qx_network_bufferwritefloat16(qx_tnetwork* n, float value) {
  if (n) put16(n, static_cast<uint32_t>(qx_sys_float32tofloat16(value)));
}
void qx_network_bufferwritefloat32(qx_tnetwork* n, float value) {
  if (n) put32(n, qx_fbits(value));
}
void qx_network_bufferwritefloat64(qx_tnetwork* n, float value) { qx_network_bufferwritefloat32(n, value); }
void qx_network_bufferwriteint(qx_tnetwork* n, int32_t value) { qx_network_bufferwriteint32(n, value); }
void qx_network_bufferwritefloat(qx_tnetwork* n, float value) { qx_network_bufferwritefloat32(n, value); }
void qx_network_bufferwritevoid(qx_tnetwork* n, qx_addr32 value) {
  if (n) put32(n, value);
}

int32_t qx_network_bufferwritebuffer(qx_tnetwork* n, const void* source, int32_t count) {
  return n ? putblock(n, source, count) : 0;
}

int32_t qx_network_crunchbuffergetsize(qx_tnetwork* n) { return n ? n->packedsize : 0; }

void qx_network_crunchbuffersetsize(qx_tnetwork* n, int32_t size) {
  if (n) n->packedsize = size < 0 ? 0 : size > packingsize() ? packingsize() : size;
}

void* qx_network_crunchbuffergetpointer(qx_tnetwork* n) { return n ? n->packing : nullptr; }

int32_t qx_network_buffercrunch(qx_tnetwork* n) {
  if (!n || n->cursor <= 0) return 0;
  int32_t size = n->cursor > QX_NETWORK_BUFFERSIZE ? QX_NETWORK_BUFFERSIZE : n->cursor;
  if (qx_crunch_pack(n->buffer, nullptr, n->packing, 0, &size, kMethod) != 0) return 0;
  n->packedsize = size;
  return size;
}

int32_t qx_network_bufferdecrunch(qx_tnetwork* n) {
  if (!n || n->packedsize == 0) return 0;
  int32_t want = n->cursor < 0 ? 0 : n->cursor > QX_NETWORK_BUFFERSIZE ? QX_NETWORK_BUFFERSIZE : n->cursor;
  const uint8_t* src = n->packing;
  uint8_t* dst = n->buffer;
  int32_t r = qx_crunch_unpack(&src, n->packedsize, &dst, QX_NETWORK_BUFFERSIZE, want, kMethod);
  n->cursor = 0;
  return r;
}

// ---- Command parameters ----

void qx_network_writecommandtype(qx_tnetwork* n, int32_t type, int32_t id) {
  if (!n) return;
  n->type = type;
  n->id = id;
}

void qx_network_writecommandtransferttype(qx_tnetwork* n, int32_t type) {
  if (n) n->transfertype = type;
}

void qx_network_writecommandint(qx_tnetwork* n, int32_t index, int32_t value) {
  if (n) qx_network_setslot(n->slots, index, QX_NETWORK_INT, static_cast<qx_addr32>(value), nullptr, 0);
}

void qx_network_writecommandfloat(qx_tnetwork* n, int32_t index, float value) {
  if (n) qx_network_setslot(n->slots, index, QX_NETWORK_FLOAT, qx_fbits(value), nullptr, 0);
}

void qx_network_writecommandvoid(qx_tnetwork* n, int32_t index, qx_addr32 value) {
  if (n) qx_network_setslot(n->slots, index, QX_NETWORK_VOID, value, nullptr, 0);
}

void qx_network_writecommandstring(qx_tnetwork* n, int32_t index, const char* text) {
  if (n) qx_network_setslot(n->slots, index, QX_NETWORK_STRING, 0, text, text ? qx_str_getsize(text) : 0);
}

void qx_network_writecommandbuffer(qx_tnetwork* n, int32_t index, const void* data, int32_t size) {
  if (n) qx_network_setslot(n->slots, index, QX_NETWORK_BUFFER, 0, data, size);
}

int32_t qx_network_readcommandtype(qx_tnetwork* n) { return n ? n->type : 0; }
int32_t qx_network_readcommandid(qx_tnetwork* n) { return n ? n->id : 0; }
int32_t qx_network_readcommandtransferttype(qx_tnetwork* n) { return n ? n->transfertype : 0; }

int32_t qx_network_readcommandint(qx_tnetwork* n, int32_t index) {
  const qx_tnetworkslot* s = slotat(n, index);
  return s ? static_cast<int32_t>(s->value) : 0;
}

float qx_network_readcommandfloat(qx_tnetwork* n, int32_t index) {
  const qx_tnetworkslot* s = slotat(n, index);
  return s ? qx_bitsf(s->value) : 0.0f;
}

qx_addr32 qx_network_readcommandvoid(qx_tnetwork* n, int32_t index) {
  const qx_tnetworkslot* s = slotat(n, index);
  return s ? s->value : 0;
}

char* qx_network_readcommandstring(qx_tnetwork* n, int32_t index) {
  const qx_tnetworkslot* s = slotat(n, index);
  return s && s->kind == QX_NETWORK_STRING ? static_cast<char*>(qx_from32(s->value)) : nullptr;
}

void* qx_network_readcommandbuffer(qx_tnetwork* n, int32_t index, int32_t* size) {
  const qx_tnetworkslot* s = slotat(n, index);
  const bool ok = s && s->kind == QX_NETWORK_BUFFER;
  if (size) *size = ok ? s->size : 0;
  return ok ? qx_from32(s->value) : nullptr;
}
