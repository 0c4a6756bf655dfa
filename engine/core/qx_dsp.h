// qx_dsp: raw memory primitives (fill, forward move, CRC-32) and the pixel-row
// conversions used when a frame is presented.
//
// Fill and move first offer the job to the driver's memory kernels, which a
// plug-in may take over; the built-in driver declines and the work is done
// here. Counts and sizes are signed: a count of 0 or less does nothing.
// Pixels are RGB565 words (red 15-11, green 10-5, blue 4-0).
#pragma once

#include <cstdint>

// ---- Memory ----

// Whether a plug-in hook may take fill or move (the plug-in registry says so
// whenever its hooks change). While clear, fill and move do the work at once:
// the built-in driver declines both, so asking it would only cost time.
void qx_dsp_sethooked(int32_t hooked);

// Fill and move run on every allocation, clear and copy of the engine, mostly
// on a few dozen bytes, so their common case (no hook, no upward overlap) is
// inlined at the caller, and up to 32 bytes done there with two overlapping
// loads and stores of one width (all loads before any store, which is what a
// forward copy gives wherever it may run); the rest goes through
// qx_dsp_fillhooked and qx_dsp_moveslow.
struct qx_tdspstate {
  bool hooked;  // a plug-in hook may take fill or move: offer them to the driver
};
extern qx_tdspstate qx_dsp_state;
void qx_dsp_fillhooked(void* destination, int32_t value, int32_t count);
void qx_dsp_moveslow(const void* source, void* destination, int32_t length);

namespace qx_dspsmall {
template <int N>
struct bytes {
  unsigned char b[N];
};
// n from N to 2 N bytes from s to d: the first N and the last N.
template <int N>
inline void copy(unsigned char* d, const unsigned char* s, unsigned long n) {
  bytes<N> head, tail;
  __builtin_memcpy(&head, s, N);
  __builtin_memcpy(&tail, s + n - N, N);
  __builtin_memcpy(d, &head, N);
  __builtin_memcpy(d + n - N, &tail, N);
}
// 1 to 32 bytes.
inline void move(unsigned char* d, const unsigned char* s, unsigned long n) {
  if (n >= 16) return copy<16>(d, s, n);
  if (n >= 8) return copy<8>(d, s, n);
  if (n >= 4) return copy<4>(d, s, n);
  unsigned char a = s[0], m = s[n / 2], z = s[n - 1];
  d[0] = a;
  d[n / 2] = m;
  d[n - 1] = z;
}
// n from N to 2 N bytes of the pattern's value at d: the first N and the last N.
template <int N>
inline void put(unsigned char* d, const bytes<16>& pattern, unsigned long n) {
  __builtin_memcpy(d, pattern.b, N);
  __builtin_memcpy(d + n - N, pattern.b, N);
}
inline void fill(unsigned char* d, unsigned char v, unsigned long n) {
  bytes<16> run;
  __builtin_memset(run.b, v, 16);
  if (n >= 16) return put<16>(d, run, n);
  if (n >= 8) return put<8>(d, run, n);
  if (n >= 4) return put<4>(d, run, n);
  d[0] = v;
  d[n / 2] = v;
  d[n - 1] = v;
}
}  // namespace qx_dspsmall

// Sets count bytes to the low byte of value.
inline void qx_dsp_fill(void* destination, int32_t value, int32_t count) {
  if (count <= 0) return;
  if (__builtin_expect(qx_dsp_state.hooked, 0)) return qx_dsp_fillhooked(destination, value, count);
  auto* d = static_cast<unsigned char*>(destination);
  if (count <= 32) return qx_dspsmall::fill(d, static_cast<unsigned char>(value), static_cast<unsigned long>(count));
  __builtin_memset(d, value & 0xFF, static_cast<unsigned long>(count));
}
// Copies length bytes front to back, exactly as a byte loop would: correct for
// separate ranges and for a destination below the source; a destination a few
// bytes above an overlapping source repeats the first bytes through the range.
inline void qx_dsp_move(const void* source, void* destination, int32_t length) {
  if (length <= 0) return;
  auto* d = static_cast<unsigned char*>(destination);
  auto* s = static_cast<const unsigned char*>(source);
  if (__builtin_expect(qx_dsp_state.hooked, 0) || (d > s && d < s + length))
    return qx_dsp_moveslow(source, destination, length);
  if (length <= 32) return qx_dspsmall::move(d, s, static_cast<unsigned long>(length));
  __builtin_memmove(d, s, static_cast<unsigned long>(length));
}
// CRC-32 of the engine: reflected polynomial 0xEDB88320, start 0, no final
// inversion (equals ~crc32(0xFFFFFFFF, buf) of zlib). 0 for length <= 0.
uint32_t qx_dsp_getcrc(const void* buffer, int32_t length);
// The same CRC of exactly 48 bytes: the seal of every heap block header,
// recomputed on each header change, so it has a path of its own.
uint32_t qx_dsp_getcrc48(const void* buffer);
// The CRC of 48 bytes that are all zero but for the 32-bit word at byte
// offset (a multiple of 4 below 48). The CRC is linear, so when one word of
// a sealed 48-byte block changes by x (old XOR new), its seal changes by
// qx_dsp_getcrc48word(offset, x): a header's neighbours are resealed that
// way when only one of their links changes.
// Inline: a header change reseals up to four neighbours this way.
struct qx_tcrcplaces {
  uint32_t t[48][256];  // by byte place and value
};
extern const qx_tcrcplaces qx_dsp_crc48places;
inline uint32_t qx_dsp_getcrc48word(int32_t offset, uint32_t word) {
  if (offset < 0 || offset > 44) return 0;  // outside the block: no change
  const uint32_t(*t)[256] = qx_dsp_crc48places.t + offset;
  return t[0][word & 0xFF] ^ t[1][(word >> 8) & 0xFF] ^ t[2][(word >> 16) & 0xFF] ^ t[3][word >> 24];
}
// The CRC paths: 0 bytes through tables, 1 folding with 128-bit carry-less
// multiplication, 2 with 512-bit. qx_dsp_getcrc takes the widest the
// processor has (qx_dsp_getcrcpaths); qx_dsp_getcrcwith takes the one given
// (clamped to that widest), so each path can be checked and measured.
int32_t qx_dsp_getcrcpaths();
uint32_t qx_dsp_getcrcwith(int32_t path, const void* buffer, int32_t length);
// The CRC going on from crc over length bytes of source (the CRC of what
// came before followed by these bytes), which are copied to destination in
// the same pass; the buffers must not overlap. crc unchanged for length <= 0.
uint32_t qx_dsp_getcrccopy(uint32_t crc, const void* source, void* destination, int32_t length);
uint32_t qx_dsp_getcrccopywith(int32_t path, uint32_t crc, const void* source, void* destination, int32_t length);

// ---- Pixel rows ----
// Tables come from the display back end for the current screen format: the
// 16-to-15/24/32 tables hold 65,536 32-bit entries indexed by the source
// pixel, the 16-to-8 table 65,536 bytes, the 8-to-16 table 256 words. The
// "double" forms write each converted pixel twice. Buffers need no alignment.

void qx_dsp_flush8to16(const void* source, void* destination, const uint16_t* table, int32_t count);
void qx_dsp_flushdouble16(const void* source, void* destination, int32_t count);
void qx_dsp_flush16to8(const void* source, void* destination, const uint8_t* table, int32_t count);
void qx_dsp_flushdouble16to8(const void* source, void* destination, const uint8_t* table, int32_t count);
// Destination words are the low 16 bits of the table entries.
void qx_dsp_flush16to15(const void* source, void* destination, const uint32_t* table, int32_t count);
void qx_dsp_flushdouble16to15(const void* source, void* destination, const uint32_t* table, int32_t count);
// Three bytes per pixel: the low three bytes of the entry, least significant first.
void qx_dsp_flush16to24(const void* source, void* destination, const uint32_t* table, int32_t count);
void qx_dsp_flushdouble16to24(const void* source, void* destination, const uint32_t* table, int32_t count);
void qx_dsp_flush16to32(const void* source, void* destination, const uint32_t* table, int32_t count);
void qx_dsp_flushdouble16to32(const void* source, void* destination, const uint32_t* table, int32_t count);
// destination[i] = 50 % blend of source[i] and destination[i].
void qx_dsp_flushblur16(const void* source, void* destination, int32_t count);

// ---- Pixel blocks (packed rows, no gaps) ----

// Smooth 2x enlargement: in-between pixels are blends of their neighbours.
void qx_dsp_boxdouble16(const void* source, void* destination, int32_t width, int32_t height);
// Nearest-neighbour resize in 16.16 fixed point; nothing for an empty
// source or destination.
void qx_dsp_boxzoom16(const void* source, int32_t sourcewidth, int32_t sourceheight, void* destination,
                      int32_t destinationwidth, int32_t destinationheight);
// Swaps the bytes of length / 2 words (an odd last byte is left alone).
void qx_dsp_invert16(const void* source, void* destination, int32_t length);
// 2x pixel doubling with byte swap.
void qx_dsp_boxdoubleinvert16(const void* source, void* destination, int32_t width, int32_t height);
// qx_dsp_boxzoom16 with byte swap.
void qx_dsp_boxzoominvert16(const void* source, int32_t sourcewidth, int32_t sourceheight, void* destination,
                            int32_t destinationwidth, int32_t destinationheight);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_dsp_ginstall(qx_tkesclass* c);

// Registered by qx_dsp_ginstall in this order; all int functions.
#define QX_DSP_GFUNCS(X)                                                                                            \
  X(qx_dsp_ginstall) X(qx_dsp_fill) X(qx_dsp_move) X(qx_dsp_getcrc) X(qx_dsp_flush8to16) X(qx_dsp_flushdouble16)     \
  X(qx_dsp_flush16to8) X(qx_dsp_flushdouble16to8) X(qx_dsp_flush16to15) X(qx_dsp_flushdouble16to15)                 \
  X(qx_dsp_flush16to24) X(qx_dsp_flushdouble16to24) X(qx_dsp_flush16to32) X(qx_dsp_flushdouble16to32)               \
  X(qx_dsp_flushblur16) X(qx_dsp_boxdouble16) X(qx_dsp_boxzoom16) X(qx_dsp_invert16) X(qx_dsp_boxdoubleinvert16)    \
  X(qx_dsp_boxzoominvert16)

// What each operation reads and writes of the buffers a script hands it,
// for the counts it gives (a count of 0 or less asks for nothing): the
// binding refuses a buffer without room for it in one block in use with
// "<operation>() error: ..." and the script's error report, and the script
// goes on (getcrc answers 0). The pixel conversions read one table entry
// for every 16-bit source word (256 for the 8-bit source).
#define QX_DSP_CONVERSION(X, op, table, out)                                                   \
  X(qx_dsp_##op, 0, qx_kes_count(3).times(2)) X(qx_dsp_##op, 1, qx_kes_count(3).times(out).writes()) \
  X(qx_dsp_##op, 2, qx_kes_fixed(table))
#define QX_DSP_BOXES(X, op, grow)                                                                          \
  X(qx_dsp_##op, 0, qx_kes_area(2, 3).times(2)) X(qx_dsp_##op, 1, qx_kes_area(2, 3).times(grow).writes())
#define QX_DSP_ZOOMS(X, op)                                                                                \
  X(qx_dsp_##op, 0, qx_kes_area(1, 2).times(2)) X(qx_dsp_##op, 3, qx_kes_area(4, 5).times(2).writes())
#define QX_DSP_TOUCHES(X)                                                                                        \
  X(qx_dsp_fill, 0, qx_kes_count(2).writes()) X(qx_dsp_move, 0, qx_kes_count(2))                                \
  X(qx_dsp_move, 1, qx_kes_count(2).writes()) X(qx_dsp_getcrc, 0, qx_kes_count(1))                              \
  X(qx_dsp_flush8to16, 0, qx_kes_count(3)) X(qx_dsp_flush8to16, 1, qx_kes_count(3).times(2).writes())           \
  X(qx_dsp_flush8to16, 2, qx_kes_fixed(256)) X(qx_dsp_flushdouble16, 0, qx_kes_count(2).times(2))               \
  X(qx_dsp_flushdouble16, 1, qx_kes_count(2).times(4).writes()) QX_DSP_CONVERSION(X, flush16to8, 65536, 1)      \
  QX_DSP_CONVERSION(X, flushdouble16to8, 65536, 2) QX_DSP_CONVERSION(X, flush16to15, 65536, 2)                  \
  QX_DSP_CONVERSION(X, flushdouble16to15, 65536, 4) QX_DSP_CONVERSION(X, flush16to24, 65536, 3)                 \
  QX_DSP_CONVERSION(X, flushdouble16to24, 65536, 6) QX_DSP_CONVERSION(X, flush16to32, 65536, 4)                 \
  QX_DSP_CONVERSION(X, flushdouble16to32, 65536, 8) X(qx_dsp_flushblur16, 0, qx_kes_count(2).times(2))          \
  X(qx_dsp_flushblur16, 1, qx_kes_count(2).times(2).writes()) QX_DSP_BOXES(X, boxdouble16, 8)                   \
  QX_DSP_BOXES(X, boxdoubleinvert16, 8) QX_DSP_ZOOMS(X, boxzoom16) QX_DSP_ZOOMS(X, boxzoominvert16)             \
  X(qx_dsp_invert16, 0, qx_kes_count(2).per(2).times(2)) X(qx_dsp_invert16, 1, qx_kes_count(2).per(2).times(2).writes())
QX_DSP_TOUCHES(QX_KES_TOUCH)
#undef QX_DSP_CONVERSION
#undef QX_DSP_BOXES
#undef QX_DSP_ZOOMS
