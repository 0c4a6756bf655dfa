// Sound files: the engine's SOUN chunk, RIFF WAVE files, and the choice of
// reader and writer by file extension with the plug-in handlers.
//
// Both readers take their input as untrusted. A SOUN chunk must describe a
// sound the record can hold (level 0..5, stereo 0..1, an even size, sample
// bytes exactly as many as the level stores, a packed stream no more than
// the compressor can expand); anything else reads as no sound. A WAV file
// must be 8-bit unsigned or 16-bit PCM, mono or stereo, at a rate of at
// least 1; sizes that run past the file (streamed files leave 0 or
// 0xFFFFFFFF there) are cut to the bytes present. Both allocate softly: a
// sound the heap cannot hold reads as no sound, with the heap's console line.
#include "qx_sound.h"

#include <cstring>

#include "qx_array.h"
#include "qx_crunch.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_str.h"

constexpr char kSource[] = QX_SOURCE(qx_sound);

namespace {

// ---- SOUN ----

// Versions of the SAMP rules: up to kRawCodes the raw codes of levels 1 and
// 2; up to kMethod2 levels 1 to 3 packed with method 2; later, method 5.
constexpr int32_t kRawCodes = 4435;
constexpr int32_t kMethod2 = 5200;
// A packed sound claiming more codes per stored byte than the compressor
// can stand for is damaged.
constexpr int64_t kMaxExpansion = qx_crunch_maxexpansion;

// Payload bytes of the innermost open read chunk.
int32_t payload(int32_t handle) {
  return qx_filechunck_getcurrentend(handle) - qx_filechunck_getcurrentstart(handle) - 8;
}

// 1 read, 0 no such child, -1 a child too short for its value.
int32_t readchild(int32_t handle, int32_t limit, const char* tag, int32_t* value) {
  if (qx_filechunck_openread(handle, limit, tag, 0) < 0) return 0;
  bool ok = payload(handle) >= 4 && qx_filechunck_readint(handle, value) == 4 && qx_file_lasterror() == 0;
  qx_filechunck_close(handle);
  return ok ? 1 : -1;
}

void writechild(int32_t handle, const char* tag, int32_t value) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint(handle, value);
  qx_filechunck_close(handle);
}

// The fields of a SOUN chunk before its samples.
struct header {
  int32_t version = QX_ENGINE_VERSION;  // a chunk without VERS is read as current
  int32_t level = 0, freq = 0, stereo = 0, size = 0, packed = 0;
  char name[512] = {};
};

bool readheader(int32_t handle, int32_t limit, header* h) {
  int32_t found[6];
  found[0] = readchild(handle, limit, "VERS", &h->version);
  found[1] = readchild(handle, limit, "PACK", &h->level);
  found[2] = readchild(handle, limit, "FREQ", &h->freq);
  found[3] = readchild(handle, limit, "STER", &h->stereo);
  found[4] = readchild(handle, limit, "SIZE", &h->size);
  found[5] = readchild(handle, limit, "CSZE", &h->packed);
  if (found[5] == 0) h->packed = h->size;
  for (int32_t f : found)
    if (f < 0) return false;
  if (qx_filechunck_openread(handle, limit, "NAME", 0) >= 0) {
    int32_t n = payload(handle);
    n = n < 511 ? n : 511;
    bool ok = qx_filechunck_read(handle, h->name, n) == n;
    qx_filechunck_close(handle);
    if (!ok) return false;
  }
  if (h->freq < 1) h->freq = 1;
  return h->level >= 0 && h->level <= 5 && h->stereo >= 0 && h->stereo <= 1 && h->size >= 0 && h->size % 2 == 0 &&
         h->packed >= 0;
}

// A zeroed array of size 1-byte cells (null for size 0 or short memory).
uint8_t* newsamples(int32_t size) {
  int32_t count = 0;
  void* cells = nullptr;
  if (size > 0) qx_array_create(&count, &cells, 1, size, kSource, __LINE__);
  return static_cast<uint8_t*>(cells);
}

// Reads the SAMP payload of the header into a new record. The version and
// the level decide what the payload holds; its size is checked against the
// header before anything is allocated.
qx_tsound* readsamples(int32_t handle, int32_t limit, const header& h) {
  bool samp = qx_filechunck_openread(handle, limit, "SAMP", 0) >= 0;
  int32_t n = samp ? payload(handle) : 0;
  // Old files hold the raw codes of levels 1 and 2, as many as the chunk
  // holds (at least the level's count); the others exactly the bytes the
  // level stores, a packed stream no longer than its codes can come from.
  bool rawcodes = h.version <= kRawCodes && h.level > 0;
  int64_t codes = qx_sound_getcodecount(h.level, h.size, h.stereo);
  int32_t stored = rawcodes ? n : h.level == 0 ? h.size : h.packed;
  bool ok = rawcodes ? h.level <= 2 && n >= codes
                     : n == stored && (h.level == 0 || codes <= (static_cast<int64_t>(stored) + 1) * kMaxExpansion);
  uint8_t* data = nullptr;
  if (ok && stored > 0) {
    data = h.level == 0 ? newsamples(stored) : static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(stored), kSource, __LINE__));
    ok = data && qx_filechunck_read(handle, data, stored) == stored && qx_file_lasterror() == 0;
  }
  if (samp) qx_filechunck_close(handle);
  if (ok && rawcodes) {
    uint8_t* samples = newsamples(h.size);
    ok = samples || h.size == 0;
    if (samples) {
      const uint8_t* c = data;
      uint8_t* out = samples;
      if (h.level == 1) qx_sound_decodelog8(&c, &out, h.stereo, h.size);
      else qx_sound_decodeadpcm4(&c, &out, h.stereo, h.size);
    }
    if (data) qx_mem_dealloc(data, kSource, __LINE__);
    data = samples;
  }
  auto* s = ok ? static_cast<qx_tsound*>(qx_mem_clearalloc(sizeof(qx_tsound), kSource, __LINE__)) : nullptr;
  if (!s) {
    if (data) qx_mem_dealloc(data, kSource, __LINE__);
    return nullptr;
  }
  std::memcpy(s->name, h.name, sizeof s->name);
  s->freq = h.freq;
  s->stereo = h.stereo;
  s->size = h.size;
  s->buffer = data;
  s->crunch = rawcodes ? 0 : h.level;
  s->crunchsize = h.level == 0 ? h.size : h.packed;  // decoded old codes keep the packed size read
  return qx_sound_made(s);
}

// ---- WAV ----

bool sametag(const uint8_t* a, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    uint8_t x = a[i], y = static_cast<uint8_t>(tag[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<uint8_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<uint8_t>(y + 32);
    if (x != y || !tag[i]) return false;
  }
  return true;
}

// The chunk search with its stored size as read (an unsigned 32-bit value).
int32_t findchunk(const char* filename, const char* tag, int32_t* start, int32_t* end, uint32_t* length) {
  if (!filename || !tag || !start || !end) return -1;
  int32_t size = qx_file_getsize(filename);
  if (*start < 0 || *start >= size || *end > size || *start >= *end) return -1;
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return -1;
  int64_t at = *start;
  int32_t result = -1;
  for (;;) {
    qx_file_seek(handle, static_cast<int32_t>(at), 0);
    uint8_t h[8];
    if (qx_file_read(handle, h, 8) != 8) break;
    uint32_t l = qx_rd32(h + 4);
    if (sametag(h, tag)) {
      int64_t after = at + 8 + l;
      *start = static_cast<int32_t>(at);
      *end = after > INT32_MAX ? INT32_MAX : static_cast<int32_t>(after);
      if (length) *length = l;
      result = 0;
      break;
    }
    if (l == 0) break;
    at += 8 + static_cast<int64_t>(l) + (l & 1);
    if (at >= *end) break;
  }
  qx_file_close(handle);
  return result;
}

// Reads count bytes at the offset of the named file; false when fewer exist.
bool readat(const char* filename, int32_t offset, void* destination, int32_t count) {
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return false;
  qx_file_seek(handle, offset, 0);
  bool ok = qx_file_getpos(handle) == offset && qx_file_read(handle, destination, count) == count;
  qx_file_close(handle);
  return ok;
}

// The header of the file and the first 40 bytes of its "fmt " payload (zero
// past what the chunk holds).
bool readwav(const char* filename, qx_twavheader* h, uint8_t* fmt) {
  int32_t filesize = qx_file_getsize(filename);
  int32_t rs = 0, re = filesize;
  uint32_t l = 0;
  if (findchunk(filename, "RIFF", &rs, &re, &l) != 0) return false;
  // Streamed files cannot patch their sizes afterwards: 0 or a size past the
  // file means "up to the end".
  if (l == 0 || re > filesize) re = filesize;
  uint8_t form[4];
  if (!readat(filename, rs + 8, form, 4)) return false;
  std::memset(h, 0, sizeof *h);
  h->formtype = static_cast<int32_t>(qx_rd32(form));
  int32_t fs = rs + 12, fe = re;
  if (findchunk(filename, "fmt ", &fs, &fe, &l) != 0 || l < 16) return false;
  std::memset(fmt, 0, 40);
  if (!readat(filename, fs + 8, fmt, l < 40 ? static_cast<int32_t>(l) : 40)) return false;
  h->formattag = static_cast<int16_t>(qx_rd16(fmt));
  h->channels = static_cast<int16_t>(qx_rd16(fmt + 2));
  h->samplerate = static_cast<int32_t>(qx_rd32(fmt + 4));
  h->byterate = static_cast<int32_t>(qx_rd32(fmt + 8));
  h->blockalign = static_cast<int16_t>(qx_rd16(fmt + 12));
  h->bitspersample = static_cast<int16_t>(qx_rd16(fmt + 14));
  if (std::memcmp(form, "WAVE", 4) != 0) return false;
  int32_t ds = rs + 12, de = re;
  if (findchunk(filename, "data", &ds, &de, &l) != 0) return false;
  h->dataoffset = ds + 8;
  int64_t present = filesize - static_cast<int64_t>(h->dataoffset);
  if (present < 0) present = 0;
  h->datasize = static_cast<int32_t>(l == 0 || l > present ? present : l);
  return true;
}

// PCM: tag 1, or the extensible tag whose sub-format is PCM.
bool ispcm(const qx_twavheader& h, const uint8_t* fmt) {
  static const uint8_t kPcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  if (h.formattag == 1) return true;
  return (h.formattag & 0xFFFF) == 0xFFFE && qx_rd16(fmt + 16) >= 22 && std::memcmp(fmt + 24, kPcmGuid, 16) == 0;
}

// ---- By extension ----

constexpr const char* kLoadName = "qx_sound_extensionload";
constexpr const char* kSaveName = "qx_sound_extensionsave";

}  // namespace

// ---- SOUN ----

int32_t qx_sound_savechunck(const qx_tsound* s, int32_t handle) {
  qx_filechunck_openwrite(handle, "SOUN");
  if (s) {
    writechild(handle, "VERS", QX_ENGINE_VERSION);
    writechild(handle, "PACK", s->crunch);
    char name[512] = {};  // zero after the terminator, whatever the record holds there
    qx_str_copy(name, s->name);
    qx_filechunck_openwrite(handle, "NAME");
    qx_filechunck_writestring(handle, name);
    qx_filechunck_close(handle);
    writechild(handle, "FREQ", s->freq);
    writechild(handle, "STER", s->stereo);
    writechild(handle, "SIZE", s->size);
    writechild(handle, "CSZE", s->crunchsize);
    qx_filechunck_openwrite(handle, "SAMP");
    int32_t n = s->crunch ? s->crunchsize : s->size;
    if (n > 0 && s->buffer) qx_filechunck_write(handle, s->buffer, n);
    qx_filechunck_close(handle);
  }
  return qx_filechunck_close(handle);
}

qx_tsound* qx_sound_loadchunck(int32_t handle, int32_t end, int32_t start) {
  if (qx_filechunck_openread(handle, end, "SOUN", start) < 0) return nullptr;
  // Sizes come from the file: what the heap cannot give fails the read with
  // a console line rather than ending the program.
  qx_tmemsoftscope soft;
  // The children are searched from the start of the SOUN payload, so their
  // order does not matter.
  int32_t limit = qx_filechunck_getcurrentend(handle);
  header h;
  qx_tsound* s = readheader(handle, limit, &h) ? readsamples(handle, limit, h) : nullptr;
  qx_filechunck_close(handle);
  if (s && h.version <= kMethod2 && qx_sound_convertoldpack(s) != 0) {
    qx_sound_free(s);
    s = nullptr;
  }
  return s;
}

int32_t qx_sound_save(const qx_tsound* s, const char* filename) {
  return qx_filereplace_write("qx_sound_save", filename,
                              [s](int32_t handle) { return qx_sound_savechunck(s, handle) >= 8; });
}

qx_tsound* qx_sound_load(const char* filename) {
  qx_tsound* s = qx_filechunck_loadfile(filename, qx_sound_loadchunck);
  if (s && !s->name[0]) qx_str_getfilename(s->name, filename);
  return s;
}

// ---- WAV ----

int32_t qx_sound_findwavchunk(const char* filename, const char* tag, int32_t* start, int32_t* end) {
  return findchunk(filename, tag, start, end, nullptr);
}

qx_twavheader* qx_sound_readwavheader(const char* filename) {
  qx_twavheader h;
  uint8_t fmt[40];
  if (!readwav(filename, &h, fmt)) return nullptr;
  auto* out = static_cast<qx_twavheader*>(qx_mem_alloc(sizeof h, kSource, __LINE__));
  if (out) *out = h;
  return out;
}

qx_tsound* qx_sound_loadwav(const char* filename) {
  qx_twavheader h;
  uint8_t fmt[40];
  if (!readwav(filename, &h, fmt) || !ispcm(h, fmt) || (h.bitspersample != 8 && h.bitspersample != 16) ||
      (h.channels != 1 && h.channels != 2) || h.samplerate < 1)
    return nullptr;
  int32_t framebytes = h.channels * h.bitspersample / 8;
  int32_t data = h.datasize - h.datasize % framebytes;  // whole frames only
  int64_t size = h.bitspersample == 16 ? data : 2 * static_cast<int64_t>(data);
  if (size > INT32_MAX - 31) return nullptr;
  qx_tmemsoftscope soft;  // as for SOUN
  auto* s = static_cast<qx_tsound*>(qx_mem_clearalloc(sizeof(qx_tsound), kSource, __LINE__));
  if (!s) return nullptr;
  void* cells = nullptr;
  if (size > 0) qx_array_create(&s->size, &cells, 1, static_cast<int32_t>(size), kSource, __LINE__);
  auto* b = static_cast<uint8_t*>(cells);
  if (size > 0 && (!b || !readat(filename, h.dataoffset, b, data))) {
    if (b) qx_mem_dealloc(b, kSource, __LINE__);
    qx_mem_dealloc(s, kSource, __LINE__);
    return nullptr;
  }
  // 8-bit samples are unsigned: widened in place from the last one down.
  if (h.bitspersample == 8)
    for (int32_t i = data - 1; i >= 0; --i) qx_wr16(b + 2 * i, static_cast<uint32_t>((b[i] - 128) * 256));
  qx_str_getfilename(s->name, filename);
  s->freq = h.samplerate;
  s->stereo = h.channels == 2;
  s->buffer = b;
  s->crunchsize = s->size;
  return qx_sound_made(s);
}

int32_t qx_sound_savewav(qx_tsound* s, const char* filename) {
  if (!s) return 0;
  int32_t n = qx_sound_getnbsample(s), c = 2 << s->stereo;
  if (n > 0) {
    qx_sound_crunch(s, 0);
    if (s->crunch != 0 || !s->buffer) return -1;
  }
  int32_t bytes = n * c;
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  qx_wr32(h + 4, static_cast<uint32_t>(bytes) + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  qx_wr32(h + 16, 16);
  qx_wr16(h + 20, 1);
  qx_wr16(h + 22, static_cast<uint32_t>(1 + s->stereo));
  qx_wr32(h + 24, static_cast<uint32_t>(s->freq));
  qx_wr32(h + 28, static_cast<uint32_t>(s->freq) * static_cast<uint32_t>(c));
  qx_wr16(h + 32, static_cast<uint32_t>(c));
  qx_wr16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  qx_wr32(h + 40, static_cast<uint32_t>(bytes));
  return qx_filereplace_write("qx_sound_savewav", filename, [&](int32_t handle) {
    return qx_file_write(handle, h, 44) == 44 && (bytes == 0 || qx_file_write(handle, s->buffer, bytes) == bytes);
  });
}

// ---- By extension ----

qx_tsound* qx_sound_loadall(const char* filename) {
  char extension[512];
  qx_str_getfileextension(extension, filename);
  if (qx_str_cmpcase(extension, "snd") == 0) {
    if (qx_tsound* s = qx_sound_load(filename)) return s;
  } else if (qx_str_cmpcase(extension, "wav") == 0) {
    if (qx_tsound* s = qx_sound_loadwav(filename)) return s;
  }
  qx_tsound* found = nullptr;
  if (qx_tcallback* e = qx_plugin_callbackfindextension(kLoadName, extension, 0)) {
    qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(filename));
    qx_plugin_callbacksetvoidparameter(1, nullptr);
    found = static_cast<qx_tsound*>(qx_plugin_callbackrunvoidfunction(e));
  }
  return found ? found : qx_sound_load(filename);
}

int32_t qx_sound_saveall(qx_tsound* s, const char* filename) {
  char extension[512];
  qx_str_getfileextension(extension, filename);
  if (qx_str_cmpcase(extension, "snd") == 0) return qx_sound_save(s, filename);
  if (qx_str_cmpcase(extension, "wav") == 0) return qx_sound_savewav(s, filename);
  qx_tcallback* e = qx_plugin_callbackfindextension(kSaveName, extension, 1);
  if (!e) return qx_sound_save(s, filename);
  qx_plugin_callbacksetvoidparameter(0, s);
  qx_plugin_callbacksetvoidparameter(1, const_cast<char*>(filename));
  qx_plugin_callbacksetvoidparameter(2, nullptr);
  qx_plugin_callbackrunintfunction(e);
  return 0;
}

void qx_sound_insertloadextension(qx_tsoundloadextension handler) {
  qx_plugin_callbackinsert(kLoadName, reinterpret_cast<void (*)()>(handler));
}

void qx_sound_insertsaveextension(qx_tsoundsaveextension handler) {
  qx_plugin_callbackinsert(kSaveName, reinterpret_cast<void (*)()>(handler));
}

void qx_sound_deleteloadextension(qx_tsoundloadextension handler) {
  qx_plugin_callbackdelete(qx_plugin_callbackfindfunction(kLoadName, reinterpret_cast<void (*)()>(handler)));
}

void qx_sound_deletesaveextension(qx_tsoundsaveextension handler) {
  qx_plugin_callbackdelete(qx_plugin_callbackfindfunction(kSaveName, reinterpret_cast<void (*)()>(handler)));
}
