// Pack modes 6 to 9, the lossy ones:
//   6  a qxtc stream (type 0 at depth 24, type 2 at depth 32), then method 5
//   7  a DCT stream (alpha coded at depth 32 only), then method 5
//   8  the compressor's block stream of the 16-bit picture against black
//   9  the same behind a length word, packed with method 5
// Modes 6 and 7 hold 24- or 32-bit pictures, the depth saying whether alpha
// was coded; modes 8 and 9 hold 16-bit pictures. Packing into mode 6 or 7
// reads the pixels through the codec's encoder, which unpacks; modes 8 and 9
// convert to 16 bits first.
//
// A packed picture may come from a file. The unpacker checks the held depth,
// the stream lengths the sizes imply (against what the packed bytes can
// stand for) and every decoder's result before the bitmap changes; the new
// raw picture starts zero-filled (unless the decoder writes every byte of
// it), so channels the write mask keeps and pixels a block stream does not
// cover never show old heap bytes.
#include "qx_bitmap.h"

#include <utility>

#include "qx_bitmapinternal.h"
#include "qx_crunch.h"
#include "qx_crunchimage.h"
#include "qx_mem.h"
#include "qx_memguard.h"

namespace {

constexpr int32_t kQuality = 10;  // the block coder's quality in modes 8 and 9

// The codec stream of a mode 6 or 7 picture at the depth, computed wide.
int64_t streamlength(const qx_tbitmap* b, int32_t mode, bool alpha) {
  const int64_t bs = mode == 6 ? 4 : 8, block = mode == 6 ? (alpha ? 16 : 8) : (alpha ? 48 : 40);
  return (static_cast<int64_t>(b->sizex) + bs - 1) / bs * ((static_cast<int64_t>(b->sizey) + bs - 1) / bs) * block;
}

// Frees what the bitmap holds and gives it the packed block instead.
void hold(qx_tbitmap* b, uint8_t* picture, int32_t size, int32_t mode) {
  qx_mem_dealloc(b->picture, qx_bitmap_source, __LINE__);
  b->picture = picture;
  b->size = size;
  b->crunch = mode;
}

// When the coder succeeded, the bitmap holds its output shrunk to length
// bytes in the mode; otherwise (or when shrinking fails, a shortage
// included) the output is freed and the bitmap stays as it is.
int32_t keep(qx_tbitmap* b, bool ok, qx_townedblock<uint8_t> out, int32_t length, int32_t mode) {
  if (!ok) return -1;
  auto* shrunk =
      static_cast<uint8_t*>(qx_mem_realloc(out.get(), static_cast<uint32_t>(length), qx_bitmap_source, __LINE__));
  if (!shrunk) return -1;
  out.release();
  hold(b, shrunk, length, mode);
  return 0;
}

// A new block of n bytes (null when the heap refuses it softly).
qx_townedblock<uint8_t> newblock(int64_t n, int32_t line) {
  return qx_townedblock<uint8_t>(static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(n), qx_bitmap_source, line)));
}

int32_t packstream(qx_tbitmap* b, int32_t mode) {
  // The length is decided as the encoder decides alpha, before anything is
  // unpacked, so the two agree.
  const int64_t n = mode == 6 ? qx_bitmap_getqxtcsize(b, -1) : qx_bitmap_getdctsize(b);
  if (n < 1 || n > (INT32_MAX - 65536) / 2) return -1;
  qx_townedblock<uint8_t> stream = newblock(n, __LINE__);
  if (!stream) return -1;
  const int32_t coded =
      mode == 6 ? qx_bitmap_converttoqxtc(b, stream.get(), -1) : qx_bitmap_converttodct(b, stream.get());
  qx_townedblock<uint8_t> out = newblock(qx_crunch_getsize(static_cast<int32_t>(n)), __LINE__);
  int32_t length = static_cast<int32_t>(n);
  // The encoders unpack; a picture still packed was never read.
  bool ok = b->crunch == 0 && out && qx_crunch_pack(stream.get(), nullptr, out.get(), 0, &length, 5) == 0 && length > 0;
  stream.reset();
  if (keep(b, ok, std::move(out), length, mode) != 0) return -1;
  b->bitpixel = coded ? 32 : 24;
  return 0;
}

int32_t packblocks(qx_tbitmap* b, int32_t mode) {
  if (qx_bitmap_unpack(b) != 0) return -1;
  qx_bitmap_convert(b, 16);
  const int64_t n = qx_bitmap_rawsize(b);
  if (b->bitpixel != 16 || b->crunch != 0 || n > (INT32_MAX - 65536) / 2) return -1;
  // The coder codes whole 8 x 8 blocks only: a picture without one would
  // hold no pixel at all, so it stays raw (at 16 bits, as the mode leaves it).
  if (b->sizex < 8 || b->sizey < 8) return 0;
  qx_townedblock<uint8_t> out = newblock(qx_crunch_getsize(static_cast<int32_t>(n)), __LINE__);
  qx_townedblock<uint8_t> reference(static_cast<uint8_t*>(qx_bitmap_zeroblock(n, __LINE__)));
  int32_t length = static_cast<int32_t>(n);
  bool ok = out && reference &&
            (mode == 8 ? qx_crunch_encodeblocks(b->picture, reference.get(), out.get(), b->sizex, b->sizey, &length,
                                                kQuality)
                       : qx_crunch_packblocks(b->picture, reference.get(), out.get(), b->sizex, b->sizey, &length,
                                              kQuality)) == 0;
  reference.reset();
  return keep(b, ok, std::move(out), length, mode);
}

int32_t unpackstream(qx_tbitmap* b) {
  if (b->bitpixel != 24 && b->bitpixel != 32) return -1;
  const int32_t mode = b->crunch;
  const bool alpha = b->bitpixel == 32;
  const int64_t n = streamlength(b, mode, alpha), raw = qx_bitmap_rawsize(b);
  // Method 5 cannot stand for more than this; a larger claim is damage.
  if (n < 1 || n > INT32_MAX || raw > INT32_MAX || b->size < 1 ||
      n > (static_cast<int64_t>(b->size) + 1) * qx_bitmap_maxpackratio)
    return -1;
  auto* stream = static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(n), qx_bitmap_source, __LINE__));
  if (!stream) return -1;
  const uint8_t* src = b->picture;
  uint8_t* dst = stream;
  uint8_t* picture = nullptr;
  // The DCT decoder writes every byte of a raw picture of its depth under
  // the full write mask; any other picture starts from zeros.
  const bool whole = mode == 7 && qx_bitmap_getglobalflag() == 15;
  if (qx_crunch_unpack(&src, b->size, &dst, static_cast<int32_t>(n), static_cast<int32_t>(n), 5) != 0 ||
      dst != stream + n ||
      !(picture = static_cast<uint8_t*>(whole ? qx_mem_tryalloc(static_cast<uint32_t>(raw), qx_bitmap_source, __LINE__)
                                              : qx_bitmap_tryblock(raw, __LINE__)))) {
    qx_mem_dealloc(stream, qx_bitmap_source, __LINE__);
    return -1;
  }
  // The stream holds exactly the blocks the sizes need, so the decoders
  // read inside it; they write through the pixel path into the new picture.
  hold(b, picture, static_cast<int32_t>(raw), 0);
  if (mode == 6) qx_bitmap_convertfromqxtc(b, stream, alpha ? 2 : 0);
  else qx_bitmap_convertfromdct(b, stream, alpha ? 1 : 0);
  qx_mem_dealloc(stream, qx_bitmap_source, __LINE__);
  return 0;
}

int32_t unpackblocks(qx_tbitmap* b) {
  if (b->bitpixel != 16 || b->size < 1) return -1;
  const int64_t n = qx_bitmap_rawsize(b);
  // Every full block takes at least one byte of the block stream: mode 8's
  // stream is the packed picture, mode 9's is as long as its length word
  // says, which method 5 cannot stand for beyond so many bytes per packed
  // byte. With a full block, the partial blocks at most triple the full
  // ones. The rows and columns outside the full blocks are never coded, so a
  // picture without a full block is a lone control byte standing for a black
  // picture (older packers wrote such pictures); it is taken no larger than
  // the lossless modes could have held that picture in as many bytes.
  const int64_t blocks = static_cast<int64_t>(b->sizex / 8) * (b->sizey / 8);
  const int64_t stream = b->crunch == 8 ? b->size : b->size >= 4 ? qx_rd32(b->picture) : 0;
  const int64_t most = b->crunch == 8 ? b->size : (static_cast<int64_t>(b->size) - 4 + 1) * qx_bitmap_maxpackratio;
  if (n > (INT32_MAX - 65536) / 2 || stream < 1 || blocks > stream || stream > most ||
      (blocks == 0 && n > (static_cast<int64_t>(b->size) + 1) * qx_bitmap_maxpackratio))
    return -1;
  auto* out = static_cast<uint8_t*>(qx_bitmap_tryblock(n, __LINE__));
  auto* reference = out ? static_cast<uint8_t*>(qx_bitmap_tryblock(n, __LINE__)) : nullptr;
  const uint8_t* src = b->picture;
  uint8_t* dst = out;
  bool ok = out && reference &&
            (b->crunch == 8 ? qx_crunch_decodeblocks(&src, b->size, reference, &dst, b->sizex, b->sizey)
                            : qx_crunch_unpackblocks(&src, b->size, reference, &dst, b->sizex, b->sizey,
                                                     static_cast<int32_t>(n))) >= 0;
  qx_mem_dealloc(reference, qx_bitmap_source, __LINE__);
  if (!ok) {
    qx_mem_dealloc(out, qx_bitmap_source, __LINE__);
    return -1;
  }
  hold(b, out, static_cast<int32_t>(n), 0);
  return 0;
}

}  // namespace

int32_t qx_bitmap_crunchcodec(qx_tbitmap* bitmap, int32_t mode) {
  if (!bitmap || mode < 6 || mode > 9) return -1;
  if (bitmap->crunch == mode) return 0;
  return mode <= 7 ? packstream(bitmap, mode) : packblocks(bitmap, mode);
}

int32_t qx_bitmap_unpackcodec(qx_tbitmap* bitmap) {
  if (!bitmap) return -1;
  switch (bitmap->crunch) {
    case 6:
    case 7: return unpackstream(bitmap);
    case 8:
    case 9: return unpackblocks(bitmap);
    default: return -1;
  }
}
