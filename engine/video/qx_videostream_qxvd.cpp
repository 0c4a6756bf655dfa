// QXVD, the engine's own video file (kind 10): one QXVD chunk holding eleven
// header chunks (VERS, NAME, SIZX, SIZY, PACK, NBFR, FSEC, SFRE, SAMP, STER,
// SCRU), then per frame a VIDE chunk with the coded picture (when FSEC is not
// 0) and a SOUN chunk with the 4-bit logarithmic samples (when SFRE and SAMP
// are not 0). Frames are coded in one of ten modes:
//
//   0..5  the raw RGB565 frame packed with compressor method = mode
//   6, 7  the picture data of bitmap pack mode 6 (qxtc) or 7 (DCT)
//   8     8 x 8 blocks against the previous decoded frame, within a
//         tolerance set by the quantisation
//   9     mode 8's block stream packed with method 5
//
// There is no index and no key frame but the first: frames are written and
// read strictly one after the other, and modes 8 and 9 depend on every frame
// before. The writer decodes each frame it codes back into the frame bitmap,
// so that the writer and every reader see the same pictures.
//
// A file is outside data. The reader checks the header before it sizes
// anything (positive frame sizes whose buffers fit 32-bit sizes, a known
// coding mode, a sound format the record can hold, frames and frame sounds
// the file's bytes can stand for; what passes and still exceeds the heap
// fails the open with a console line) and every frame before
// it is shown: a VIDE or SOUN payload must fit its buffer and decode, and no
// frame may lack a chunk its tracks need. A frame that breaks these ends the
// stream at the last good frame, and the frame count becomes the frames read.
#include <cstdio>
#include <cstring>
#include <utility>

#include "qx_bitmap.h"
#include "qx_crunch.h"
#include "qx_crunchbitmap.h"
#include "qx_crunchimage.h"
#include "qx_dsp.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_mem.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_videokind.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

constexpr char kSource[] = QX_SOURCE(qx_videostream);

namespace {

constexpr int32_t kModes = 10;

struct qxvd {
  int32_t handle;
  int32_t filesize;         // reading: the bound of the chunk searches
  int32_t nbfrposition;     // writing: file position of the NBFR value
  int32_t quantisation;     // writing: quantisation of the next frame
  qx_tbitmap* reference;    // the last decoded frame (picture track only)
  uint8_t* coded;           // reading: a VIDE payload, codedsize bytes
  uint8_t* work;            // reading: mode 9's block stream, worksize bytes
  int32_t codedsize;
  int32_t worksize;
  uint8_t* soundbuffer;     // reading: a SOUN payload, soundsize bytes
  int32_t soundsize;
  qx_tcrunchhuffmancontext* huffman;  // reading: kept for the whole file
  int32_t firstframe;       // reading: after SCRU, relative to the QXVD payload
  int32_t readposition;     // reading: where the next frame's search starts
  bool broken;              // writing: the file refused a frame; the old file stays
  char file[512];           // writing: the file's name, for the console
};

qxvd* stateof(qx_tvideostream* s) { return static_cast<qxvd*>(s->videopointer); }

void freestate(qx_tvideostream* s) {
  qxvd* q = stateof(s);
  if (!q) return;
  if (q->coded) qx_mem_dealloc(q->coded, kSource, __LINE__);
  if (q->work) qx_mem_dealloc(q->work, kSource, __LINE__);
  if (q->soundbuffer) qx_mem_dealloc(q->soundbuffer, kSource, __LINE__);
  qx_crunch_freehuffmancontext(q->huffman);
  if (q->reference) qx_bitmap_free(q->reference);
  qx_mem_dealloc(q, kSource, __LINE__);
  s->videopointer = nullptr;
}

// The worst-case buffer for n bytes, or 0 when it does not fit a 32-bit size.
int32_t worstcase(int64_t n) {
  return n <= 0 || 2 * n + 65536 > INT32_MAX ? 0 : qx_crunch_getsize(static_cast<int32_t>(n));
}

// Whether a frame of the coding mode can come from a file of size bytes:
// the whole file as one payload, times the most picture bytes one coded
// byte can stand for in the mode (the compressor's methods; the qxtc and DCT
// blocks hold 4 x 4 and 8 x 8 words in 8 and 40 bytes; the block stream
// codes at most one full block of 64 words per byte, and a picture with no
// full block has no stream at all).
bool framefits(int32_t mode, int32_t width, int32_t height, int64_t size) {
  const int64_t n = int64_t{width} * height * 2;
  const int64_t packed = (size + 1) * qx_crunch_maxexpansion;
  if (mode == 0) return n <= size;
  if (mode <= 5) return n <= packed;
  if (mode <= 7) return n <= 4 * packed;
  const int64_t blocks = int64_t{width / 8} * (height / 8);
  return blocks >= 1 && blocks <= (mode == 8 ? size : packed);
}

// The frame bitmap as the coder needs it: raw, 16-bit, of the stream's size
// (a script may have reshaped the bitmap it got from the stream).
bool frameok(qx_tvideostream* s, const qxvd* q) {
  qx_tbitmap* b = s->bitmap;
  if (!b) return true;
  qx_tbitmap* r = q->reference;
  return r && b->crunch == 0 && b->bitpixel == 16 && b->sizex == r->sizex && b->sizey == r->sizey &&
         b->size == r->size && r->crunch == 0;
}

// ---- Frame coding ----

int32_t encode(int32_t mode, const uint8_t* picture, const uint8_t* reference, uint8_t* out, int32_t width,
               int32_t height, int32_t* size, int32_t quantisation) {
  if (mode >= 0 && mode <= 5) return qx_crunch_pack(picture, nullptr, out, 0, size, mode);
  if (mode == 6) return qx_crunch_packimage6(picture, out, width, height, size);
  if (mode == 7) return qx_crunch_packimage7(picture, out, width, height, size);
  if (mode == 8) return qx_crunch_encodeblocks(picture, reference, out, width, height, size, quantisation);
  return qx_crunch_packblocks(picture, reference, out, width, height, size, quantisation);
}

// Decodes length coded bytes into the picture (n bytes). Mode 9 uses the
// reader's context and work buffer when given, else its own.
bool decode(int32_t mode, const uint8_t* coded, int32_t length, const uint8_t* reference, uint8_t* picture,
            int32_t width, int32_t height, const qxvd* q) {
  const int32_t n = width * height * 2;
  const uint8_t* in = coded;
  uint8_t* out = picture;
  if (mode >= 0 && mode <= 5) return qx_crunch_unpack(&in, length, &out, n, n, mode) == 0 && out == picture + n;
  if (mode == 6) return qx_crunch_unpackimage6(&in, &out, width, height, length) == 0;
  if (mode == 7) return qx_crunch_unpackimage7(&in, &out, width, height, length) == 0;
  if (mode == 8) return qx_crunch_decodeblocks(&in, length, reference, &out, width, height) >= 0;
  if (q && q->huffman)
    return qx_crunch_unpackblockswithcontext(q->huffman, q->work, q->worksize, &in, length, reference, &out, width,
                                             height, 1) >= 0;
  return qx_crunch_unpackblocks(&in, length, reference, &out, width, height, 1) >= 0;
}

// The next quantisation from the coded size s against the budget m, in
// eighths of m: at most 7/8 one finer (not below the stream's own), up to
// 9/8 the same, then +1 up to 10/8, +2 up to 12/8, +3 up to 14/8, +4 up to
// 16/8 and +5 above; never above 256.
int32_t adapt(int32_t quantisation, int32_t minimum, int64_t s, int64_t m) {
  auto eighths = [m](int64_t k) { return k * m / 8; };
  int32_t q = quantisation;
  if (s <= eighths(7)) q = q - 1 < minimum ? minimum : q - 1;
  else if (s <= eighths(9)) return q > 256 ? 256 : q;
  else if (s <= eighths(10)) q += 1;
  else if (s <= eighths(12)) q += 2;
  else if (s <= eighths(14)) q += 3;
  else if (s <= eighths(16)) q += 4;
  else q += 5;
  return q > 256 ? 256 : q;
}

// ---- Header chunks ----

void writechild(int32_t handle, const char* tag, int32_t value) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint(handle, value);
  qx_filechunck_close(handle);
}

int32_t payload(int32_t handle) {
  return qx_filechunck_getcurrentend(handle) - qx_filechunck_getcurrentstart(handle) - 8;
}

// Reads the int of a child of the QXVD chunk; *after receives the position
// after it. False when the child is missing or too short.
bool readchild(const qxvd* q, const char* tag, int32_t* value, int32_t* after = nullptr) {
  if (qx_filechunck_openread(q->handle, q->filesize, tag, 0) < 0) return false;
  bool ok = payload(q->handle) >= 4 && qx_filechunck_readint(q->handle, value) == 4;
  int32_t end = qx_filechunck_close(q->handle);
  if (after) *after = end;
  return ok;
}

// The stored name, with every folder and drive prefix dropped: the name
// becomes the name of sound files looked up beside the video.
bool readname(const qxvd* q, char* name) {
  if (qx_filechunck_openread(q->handle, q->filesize, "NAME", 0) < 0) return false;
  char text[512] = {};
  int32_t n = payload(q->handle);
  n = n < 0 ? 0 : n > 511 ? 511 : n;
  bool ok = qx_filechunck_read(q->handle, text, n) == n;
  qx_filechunck_close(q->handle);
  const char* base = text;
  for (const char* p = text; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  qx_str_copy(name, base);
  return ok;
}

// Opens the frame chunk of the tag at the read position and reads its
// payload into the buffer (at most capacity bytes). When the frame also
// carries a chunk of the other tag, that one must not come first: a frame
// without its own chunk would otherwise take the next frame's. The length
// read, or -1 (nothing stays open).
int32_t readframechunk(qxvd* q, const char* tag, const char* other, uint8_t* buffer, int32_t capacity) {
  int32_t otherat = -1;
  if (other) {
    otherat = qx_filechunck_openread(q->handle, q->filesize, other, q->readposition);
    if (otherat >= 0) qx_filechunck_close(q->handle);
  }
  int32_t at = qx_filechunck_openread(q->handle, q->filesize, tag, q->readposition);
  if (at < 0) return -1;
  int32_t n = payload(q->handle);
  bool ok = (otherat < 0 || otherat > at) && n >= 0 && n <= capacity &&
            qx_filechunck_read(q->handle, buffer, n) == n;
  q->readposition = qx_filechunck_close(q->handle);
  return ok ? n : -1;
}

// Writes one frame chunk; false when the file did not take all of it (a
// full disk, a size limit).
bool writeframechunk(int32_t handle, const char* tag, const uint8_t* data, int32_t n) {
  qx_filechunck_openwrite(handle, tag);
  bool ok = qx_file_lasterror() == 0 && qx_filechunck_write(handle, data, n) == n;
  qx_filechunck_close(handle);
  return ok && qx_file_lasterror() == 0;
}

int32_t openwrite(qx_tvideostream* s, qxvd* q, const char* file) {
  constexpr char kOperation[] = "qx_videostream_open";
  if (s->framepersecond != 0) {
    if (s->videocrunch < 0 || s->videocrunch >= kModes)
      return qx_filereplace_refuse(kOperation, file, "no frame coding of that number"), 0;
    if (worstcase(int64_t{s->sizex} * s->sizey * 2) == 0)
      return qx_filereplace_refuse(kOperation, file, "frames too large for a video file"), 0;
    q->reference = qx_bitmap_create(s->name, s->sizex, s->sizey, 16);
    if (!q->reference) return qx_filereplace_refuse(kOperation, file, "not enough memory for its frames"), 0;
    q->quantisation = s->quantization;
  }
  if (s->soundfrequency != 0) {
    s->sampleperframe = s->framepersecond != 0 ? s->soundfrequency / s->framepersecond
                                               : s->maxsizeperframe >> (s->soundstereo ? 2 : 1);
  }
  // Written beside the old file and put in its place at close.
  qx_str_copy(q->file, file);
  q->handle = qx_filereplace_begin(kOperation, file);
  if (q->handle < 0) return 0;
  const int32_t h = q->handle;
  qx_filechunck_openwrite(h, "QXVD");
  writechild(h, "VERS", QX_ENGINE_VERSION);
  qx_filechunck_openwrite(h, "NAME");
  char name[512] = {};
  qx_str_copy(name, s->name);
  qx_filechunck_write(h, name, 512);
  qx_filechunck_close(h);
  writechild(h, "SIZX", s->sizex);
  writechild(h, "SIZY", s->sizey);
  writechild(h, "PACK", s->videocrunch);
  qx_filechunck_openwrite(h, "NBFR");
  q->nbfrposition = qx_file_getpos(h);
  qx_filechunck_writeint(h, 0);
  qx_filechunck_close(h);
  writechild(h, "FSEC", s->framepersecond);
  writechild(h, "SFRE", s->soundfrequency);
  writechild(h, "SAMP", s->sampleperframe);
  writechild(h, "STER", s->soundstereo);
  writechild(h, "SCRU", s->soundcrunch);
  return 1;
}

int32_t openread(qx_tvideostream* s, qxvd* q, const char* file) {
  q->filesize = qx_file_getsize(file);
  if (q->filesize <= 0) return 0;
  qx_file_open(file, &q->handle, QX_FILE_READ);
  if (q->handle < 0) return 0;
  if (qx_filechunck_openread(q->handle, q->filesize, "QXVD", 0) < 0) {
    qx_file_close(q->handle);
    q->handle = -1;
    return 0;
  }
  int32_t version = 0;
  bool ok = readchild(q, "VERS", &version) && readname(q, s->name) && readchild(q, "SIZX", &s->sizex) &&
            readchild(q, "SIZY", &s->sizey) && readchild(q, "PACK", &s->videocrunch) &&
            readchild(q, "NBFR", &s->nbframe) && readchild(q, "FSEC", &s->framepersecond);
  // Everything below is sized by the header, so it is bounded by what the
  // file can hold and allocated softly: a header asking for more than the
  // heap has fails the open with a console line.
  qx_tmemsoftscope soft;
  if (ok && s->framepersecond != 0) {
    int32_t size = s->sizex > 0 && s->sizey > 0 ? worstcase(int64_t{s->sizex} * s->sizey * 2) : 0;
    ok = size > 0 && s->videocrunch >= 0 && s->videocrunch < kModes;
    if (ok && !framefits(s->videocrunch, s->sizex, s->sizey, q->filesize)) {
      qx_winbox_printconsol("QXVD: frame size larger than the file can hold");
      ok = false;
    }
    if (ok) {
      // A VIDE payload lies in the file; mode 9's block stream is what its
      // packed bytes can stand for.
      const int32_t coded = size < q->filesize ? size : q->filesize;
      const int64_t stream = (int64_t{q->filesize} + 1) * qx_crunch_maxexpansion;
      const int32_t work = s->videocrunch != 9 ? 0 : stream < size ? static_cast<int32_t>(stream) : size;
      q->reference = qx_bitmap_create(s->name, s->sizex, s->sizey, 16);
      q->coded = q->reference ? static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(coded), kSource, __LINE__))
                              : nullptr;
      q->work = q->coded && work > 0 ? static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(work), kSource, __LINE__))
                                     : nullptr;
      q->huffman = work > 0 ? qx_crunch_newhuffmancontext() : nullptr;
      q->codedsize = coded;
      q->worksize = work;
      ok = q->reference && q->coded && (work == 0 || (q->work && q->huffman));
    }
  }
  ok = ok && readchild(q, "SFRE", &s->soundfrequency) && readchild(q, "SAMP", &s->sampleperframe) &&
       readchild(q, "STER", &s->soundstereo) && readchild(q, "SCRU", &s->soundcrunch, &q->firstframe);
  // A sound the frame sound can hold: a positive rate, a channel flag, and
  // frames whose samples fit 32-bit sizes.
  if (ok && s->soundfrequency != 0) {
    ok = s->soundfrequency > 0 && (s->soundstereo == 0 || s->soundstereo == 1) && s->sampleperframe >= 0;
    // Each frame's SOUN payload holds one 4-bit code per sample and channel,
    // and lies in the file.
    if (ok && (int64_t{s->sampleperframe} << s->soundstereo) > 2 * int64_t{q->filesize}) {
      qx_winbox_printconsol("QXVD: frame sound larger than the file can hold");
      ok = false;
    }
    if (ok && s->sampleperframe > 0) {
      const int32_t most = worstcase(int64_t{s->sampleperframe} << (s->soundstereo + 1));
      q->soundsize = most < q->filesize ? most : q->filesize;
      q->soundbuffer = q->soundsize > 0
                           ? static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(q->soundsize), kSource, __LINE__))
                           : nullptr;
      ok = q->soundbuffer != nullptr;
    }
  }
  if (s->nbframe < 0) s->nbframe = 0;
  q->readposition = q->firstframe;
  if (!ok) {
    qx_filechunck_close(q->handle);
    qx_file_close(q->handle);
    q->handle = -1;
  }
  return ok ? 1 : 0;
}

// Frame k from the read position into the frame bitmap and sound. False
// when the frame is missing or damaged.
bool readframe(qx_tvideostream* s, qxvd* q, int32_t k, bool* swapped) {
  qx_tbitmap* b = s->bitmap;
  qx_tsound* snd = s->sound;
  if (b) {
    if (k != 0) {
      std::swap(b->picture, q->reference->picture);
      *swapped = true;
    } else {
      qx_dsp_fill(q->reference->picture, 0, q->reference->size);
    }
    int32_t n = readframechunk(q, "VIDE", snd ? "SOUN" : nullptr, q->coded, q->codedsize);
    if (n < 0 || !decode(s->videocrunch, q->coded, n, q->reference->picture, b->picture, b->sizex, b->sizey, q))
      return false;
  }
  if (snd) {
    qx_sound_crunch(snd, 0);
    const int32_t size = qx_sound_getsize(snd);
    auto* samples = static_cast<uint8_t*>(qx_sound_getbuffer(snd));
    // The coder reads exactly its code count: a shorter payload is cut, and
    // a frame sound of another size than the file's is not this stream's.
    const int32_t codes = qx_sound_getcodecount(4, size, qx_sound_getstereo(snd));
    if (!q->soundbuffer || !samples || codes > q->soundsize) return false;
    int32_t n = readframechunk(q, "SOUN", b ? "VIDE" : nullptr, q->soundbuffer, q->soundsize);
    if (n < codes) return false;
    const uint8_t* in = q->soundbuffer;
    qx_sound_decodelog4(&in, &samples, qx_sound_getstereo(snd), size);
  }
  return true;
}

}  // namespace

// ---- Kind 10 ----

int32_t qx_videokind_qxvdopen(qx_tvideostream* s, const char* file, int32_t mode) {
  auto* q = static_cast<qxvd*>(qx_mem_clearalloc(sizeof(qxvd), kSource, __LINE__));
  if (!q) return 0;
  q->handle = -1;
  s->videopointer = q;
  int32_t ok = mode == 1 ? openread(s, q, file) : openwrite(s, q, file);
  if (!ok) freestate(s);
  return ok;
}

int32_t qx_videokind_qxvdread(qx_tvideostream* s) {
  qxvd* q = stateof(s);
  if (!q || !frameok(s, q)) return s->currentframe;
  int32_t k = s->currentframe + 1;
  if (k >= s->nbframe || k < 0) {
    k = 0;
    q->readposition = q->firstframe;
  }
  bool swapped = false;
  if (s->nbframe > 0 && readframe(s, q, k, &swapped)) {
    s->currentframe = k;
    return k;
  }
  // The stream ends at the last good frame, which stays shown.
  if (swapped) std::swap(s->bitmap->picture, q->reference->picture);
  s->nbframe = k;
  if (k == 0) {
    s->currentframe = -1;
    if (s->bitmap) qx_dsp_fill(s->bitmap->picture, 0, s->bitmap->size);
  }
  return s->currentframe;
}

int32_t qx_videokind_qxvdwrite(qx_tvideostream* s) {
  qxvd* q = stateof(s);
  // A file that refused a frame takes no more: the recording has failed,
  // and its close keeps the old file.
  if (!q || q->handle < 0 || q->broken || !frameok(s, q)) return -1;
  const int32_t h = q->handle;
  char line[128];
  if (qx_tbitmap* b = s->bitmap) {
    const int32_t n = b->size;
    auto* out = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(qx_crunch_getsize(n)), kSource, __LINE__));
    if (!out) return -1;
    int32_t size = n;
    const int32_t quantisation = s->currentframe == -1 ? 0 : q->quantisation;
    if (encode(s->videocrunch, b->picture, q->reference->picture, out, b->sizex, b->sizey, &size, quantisation) != 0) {
      qx_mem_dealloc(out, kSource, __LINE__);
      return -1;
    }
    std::snprintf(line, sizeof line, "Video frame %d: %d, quantization: %d", s->nbframe, size, quantisation);
    qx_winbox_printconsol(line);
    if (s->maxsizeperframe != 0) q->quantisation = adapt(q->quantisation, s->quantization, size, s->maxsizeperframe);
    if (!writeframechunk(h, "VIDE", out, size)) {
      qx_mem_dealloc(out, kSource, __LINE__);
      q->broken = true;
      return -1;
    }
    decode(s->videocrunch, out, size, q->reference->picture, b->picture, b->sizex, b->sizey, nullptr);
    qx_dsp_move(b->picture, q->reference->picture, n);
    qx_mem_dealloc(out, kSource, __LINE__);
  }
  if (qx_tsound* snd = s->sound) {
    qx_sound_crunch(snd, 0);
    int32_t count = qx_sound_getsize(snd);
    auto* out = static_cast<uint8_t*>(qx_mem_clearalloc(static_cast<uint32_t>(qx_crunch_getsize(count)), kSource, __LINE__));
    if (!out) return -1;
    qx_sound_encodelog4(qx_sound_getbuffer(snd), out, qx_sound_getstereo(snd), &count);
    const bool written = writeframechunk(h, "SOUN", out, count);
    qx_mem_dealloc(out, kSource, __LINE__);
    if (!written) {
      q->broken = true;
      return -1;
    }
    std::snprintf(line, sizeof line, "Sound frame %d:%d", s->nbframe, count);
    qx_winbox_printconsol(line);
  }
  s->currentframe = s->nbframe;
  s->nbframe += 1;
  return s->currentframe;
}

void qx_videokind_qxvdclose(qx_tvideostream* s) {
  qxvd* q = stateof(s);
  if (!q) return;
  if (q->handle >= 0) {
    if (s->filemode != 1) {
      qx_file_seek(q->handle, q->nbfrposition, 0);
      qx_file_writeint(q->handle, s->nbframe);
      qx_filechunck_close(q->handle);
      qx_filereplace_end("qx_videostream_close", q->file, q->handle, !q->broken);
    } else {
      qx_filechunck_close(q->handle);
      qx_file_close(q->handle);
    }
  }
  freestate(s);
}
