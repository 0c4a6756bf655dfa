// qx_crunch: the engine's own lossless compressor, byte methods 0 to 5.
//
//   0 stored            3 LZ77, 64 KB window
//   1 byte run lengths  4 Huffman
//   2 runs + Huffman    5 LZ77 + Huffman
//
// Chunk data blocks, packed files, save records, string arrays, network
// commands and the image block codecs all store these streams, so the packers
// reproduce the stored format bit for bit (tie rules included). No stream
// records its own unpacked size: callers store it next to the packed bytes.
//
// Every decoder is told how many source bytes it may read and how many bytes
// it may write; a stream that would read or write outside those bounds, or a
// match that reaches before the bytes the caller made available, stops the
// decode with -1. Memory comes from qx_mem.
#pragma once

#include <cstdint>

// One node of the Huffman code tree. Leaves 0 to 255 are the symbols; the
// internal nodes are built from the weights by the same procedure on both
// sides, so the tree is a pure function of the 256 weights.
struct qx_tcrunchnode {
  int32_t symbol;           // 0..255 for a leaf, -1 for an internal node
  int32_t weight;           // occurrences (sums wrap at 32 bits, as stored)
  int32_t length;           // depth below the root (code length in bits)
  qx_tcrunchnode* child[2]; // child for bit 0, child for bit 1
  qx_tcrunchnode* parent;   // null at the root
  qx_tcrunchnode* prev;     // neighbours in the build list
  qx_tcrunchnode* next;
};

// Reusable decoding state: the 256 leaves, room for the 255 internal nodes of
// one tree, and the prefix table that turns the first bits of a code into a
// symbol in one step. One context serves any number of decodes, one at a time.
struct qx_tcrunchhuffmancontext;

// ---- Sizes and packing ----

// The most bytes one packed byte of methods 1 to 5 can stand for (a run or
// match token coded in a bit or two gives a few hundred). Readers bound what
// they allocate for a stream by its packed size times this; a stream that
// claims more is damaged.
inline constexpr int64_t qx_crunch_maxexpansion = 1024;

// 2 n + 65,536: the size every packing destination is given.
int32_t qx_crunch_getsize(int32_t n);

// Packs *size bytes with the method (0..5) into the destination, which holds
// qx_crunch_getsize(*size) bytes, and sets *size to the packed size. Methods
// 3 and 5 pack source[start .. start + *size) and let matches reach into the
// start bytes in front of it; the other methods pack source[0 .. *size). The
// second argument is not read. Returns 0; a method outside 0..5, a negative
// size or start, or a shortage of memory does nothing and returns -1.
int32_t qx_crunch_pack(const void* source, const void* unused, void* destination, int32_t start, int32_t* size,
                       int32_t method);

// Method 1 of a lead byte followed by size bytes of the source, as
// qx_crunch_pack would pack the two in one buffer, into the destination
// (qx_crunch_getsize(size + 1) bytes). The packed size, or -1 for a
// negative size or a null pointer.
int32_t qx_crunch_packrlewithlead(uint8_t lead, const void* source, int32_t size, void* destination);

// ---- Unpacking ----
//
// Each decoder reads at most sourcesize bytes from *source and writes at most
// capacity bytes to *destination; matches may reach the preset bytes the
// caller placed directly in front of *destination. On success it returns 0,
// moves *destination past the bytes produced and *source past what was read
// (for streams ending in Huffman bits: to the byte holding the next unread
// bit). On failure it returns -1 and leaves both pointers where they were.

// Unpacks size bytes of a stream of the method (0..5). A method outside 0..5
// touches nothing and returns -1.
int32_t qx_crunch_unpack(const uint8_t** source, int32_t sourcesize, uint8_t** destination, int32_t capacity,
                         int32_t size, int32_t method, int32_t preset = 0);

// Unpacks 1 + size bytes of a method 1 stream of at most sourcesize bytes:
// the first to *lead, the others to the size bytes at destination. A token
// that runs past them fails. 0, or -1 on a damaged or short stream.
int32_t qx_crunch_unpackrlewithlead(const void* source, int32_t sourcesize, uint8_t* lead, void* destination,
                                    int32_t size);

// A fresh decoding context, or null when memory is short.
qx_tcrunchhuffmancontext* qx_crunch_newhuffmancontext();
// Frees a context; null is ignored.
void qx_crunch_freehuffmancontext(qx_tcrunchhuffmancontext* context);

// Method 4 decode of count bytes with the caller's context. A count of 0
// reads nothing, not even the weight table.
int32_t qx_crunch_unpackhuffman(qx_tcrunchhuffmancontext* context, const uint8_t** source, int32_t sourcesize,
                                uint8_t** destination, int32_t capacity, int32_t count);

// Method 5 decode of size bytes with the caller's context.
int32_t qx_crunch_unpackhuffmanlz(qx_tcrunchhuffmancontext* context, const uint8_t** source, int32_t sourcesize,
                                  uint8_t** destination, int32_t capacity, int32_t size, int32_t preset = 0);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_crunch_ginstall(qx_tkesclass* c);

// Registered by qx_crunch_ginstall in this order, all int functions.
#define QX_CRUNCH_GFUNCS(X) X(qx_crunch_ginstall) X(qx_crunch_getsize) X(qx_crunch_pack) X(qx_crunch_unpack)

// The script forms: pack answers -1 for a negative size or start; unpack
// is (source, destination, size, method): the stream is read no further
// than the block in use that holds its start, size bytes are written and
// both advanced cursors go back. What they touch is declared below and
// checked by the binding (qx_kestraits.h): pack reads source[0 .. size)
// (methods 3 and 5: [0 .. start + size)), never its second argument, and
// writes getsize(size) bytes.
int32_t qx_crunch_scriptpack(const void* source, const void* unused, void* destination, int32_t start,
                             int32_t* size, int32_t method);
int32_t qx_crunch_scriptunpack(const uint8_t** source, uint8_t** destination, int32_t size, int32_t method);
template <> inline constexpr auto qx_kes_bindscript<qx_crunch_pack> = &qx_crunch_scriptpack;
template <> inline constexpr auto qx_kes_bindscript<qx_crunch_unpack> = &qx_crunch_scriptunpack;
uint32_t qx_crunch_touchpacksource(const qx_tkesvalues& v);
uint32_t qx_crunch_touchpackdestination(const qx_tkesvalues& v);
#define QX_CRUNCH_TOUCHES(X)                                                                                     \
  X(qx_crunch_scriptpack, 0, qx_kes_extent(qx_crunch_touchpacksource)) X(qx_crunch_scriptpack, 1, qx_kes_kept())  \
  X(qx_crunch_scriptpack, 2, qx_kes_extent(qx_crunch_touchpackdestination).writes())                             \
  X(qx_crunch_scriptunpack, 0, qx_kes_fixed(1)) X(qx_crunch_scriptunpack, 1, qx_kes_count(2).writes())
QX_CRUNCH_TOUCHES(QX_KES_TOUCH)
// Source and destination are required; missing ones answer -1. A call the
// binding refuses answers -1 too, as the operations' own failures do.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_crunch_scriptpack> = 5;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_crunch_scriptpack> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_crunch_scriptunpack> = -1;
