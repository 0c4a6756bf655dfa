// The sound record: lifecycle, getters and setters, per-sample access, and
// the module's script bindings (the binding list closes this file).
#include "qx_sound.h"
#include "qx_liveset.h"
#include "qx_kesbind.h"

#include <cstring>

#include "qx_array.h"
#include "qx_file.h"
#include "qx_kestools.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_unwind.h"

// Makes, copies, reads and frees sound records, and holds the wrappers through which scripts reach
// them. Create and copy finish in qx_sound_made, which enters the record in the module's live set;
// qx_sound_free takes it out again. Per-sample reads and writes share frame(), which checks the
// index and unpacks the sound before it gives an address. Several script wrappers check the file
// or the sound first and report a failure before the native operation runs.
constexpr char kSource[] = QX_SOURCE(qx_sound);

namespace {

// The source path and lines the script error reports of the music and the
// editor bindings name.
constexpr const char* kReportFile = "../../sources/qx_sound";
// Fixed numbers, so the reported lines stay the same when code in this file moves.
constexpr int32_t kInitMusicLine = 3612;
constexpr int32_t kEditorSaveLine = 6770;
constexpr int32_t kEditorSaveAsLine = 6849;

int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

// Address of frame index of an unpacked sound, or null outside it.
uint8_t* frame(qx_tsound* s, int32_t index) {
  if (!s || index < 0 || index >= qx_sound_getnbsample(s)) return nullptr;
  // Unpacking can replace s->buffer, so the address is computed only afterwards.
  qx_sound_crunch(s, 0);
  if (!s->buffer) return nullptr;
  // A frame is 2 bytes in mono and 4 in stereo: stereo frame 10 starts at byte 40.
  return s->buffer + static_cast<size_t>(index) * (2u << s->stereo);
}

}  // namespace

// ---- Record ----

namespace {
// The sounds made and not freed (qx_sound_islive).
QX_LIVESET(live, "qx_sound")
}  // namespace

// When the live set cannot take the record, it is freed here, so a caller that gets null must not
// touch its old pointer.
qx_tsound* qx_sound_made(qx_tsound* s) {
  if (!s || live().add(s)) return s;
  qx_sound_free(s);
  qx_lowmem_noteshortage();
  return nullptr;
}

bool qx_sound_islive(const qx_tsound* s) { return live().has(s); }

qx_tsound* qx_sound_create(const char* name, int32_t freq, int32_t stereo, int32_t samples) {
  stereo = stereo < 0 ? 0 : stereo > 1 ? 1 : stereo;
  // Computed in 64 bits: 2^30 stereo frames need 2^32 bytes, which would wrap to 0 in 32 bits and
  // pass the limit below.
  int64_t bytes = samples > 0 ? static_cast<int64_t>(samples) << (stereo + 1) : 0;
  // An array holds (size | 31) cells; anything past that cannot be a size.
  if (bytes > INT32_MAX - 31) return nullptr;
  // The cleared memory already means level 0, no buffer and no parent. Until release(), an early
  // return frees the record through qx_sound_free.
  qx_towned<qx_tsound, qx_sound_free> s(
      static_cast<qx_tsound*>(qx_mem_clearalloc(sizeof(qx_tsound), kSource, __LINE__)));
  if (!s) return nullptr;
  qx_str_copy(s->name, name);
  s->freq = freq < 1 ? 1 : freq;
  s->stereo = stereo;
  if (bytes > 0) {
    void* cells = nullptr;
    qx_array_create(&s->size, &cells, 1, static_cast<int32_t>(bytes), kSource, __LINE__);
    s->buffer = static_cast<uint8_t*>(cells);
    if (!s->buffer) return nullptr;
  }
  // Read after the array call, which receives the address of s->size; an empty sound keeps 0 in
  // both.
  s->crunchsize = s->size;
  return qx_sound_made(s.release());
}

int32_t qx_sound_free(qx_tsound* s) {
  if (!s) return -1;
  if (s->buffer) qx_mem_dealloc(s->buffer, kSource, __LINE__);
  // The owner's callback runs while the record still exists, so it must find an empty sound and no
  // dangling buffer.
  s->buffer = nullptr;
  s->size = 0;
  if (s->parent && s->destroy) s->destroy(s->parent);
  // Must precede the release of the memory, since a later allocation may reuse the address.
  live().remove(s);
  qx_mem_dealloc(s, kSource, __LINE__);
  return 0;
}

qx_tsound* qx_sound_copy(const qx_tsound* s) {
  if (!s) return nullptr;
  auto* c = static_cast<qx_tsound*>(qx_mem_alloc(sizeof(qx_tsound), kSource, __LINE__));
  if (!c) return nullptr;
  std::memcpy(c, s, sizeof *c);
  // The memcpy also took the source's pointers. Keeping them would run the owner's destroy twice
  // and free one buffer twice.
  c->parent = nullptr;
  c->destroy = nullptr;
  c->buffer = nullptr;
  // Level 0 is an engine array and packed data a plain block, so each form is copied with its own
  // allocator call.
  if (s->buffer && s->crunch == 0) {
    void* cells = nullptr;
    qx_array_copy(&c->size, &cells, 1, s->size, s->buffer, kSource, __LINE__);
    c->buffer = static_cast<uint8_t*>(cells);
  } else if (s->buffer && s->crunchsize > 0) {
    c->buffer = static_cast<uint8_t*>(qx_mem_copyalloc(s->buffer, static_cast<uint32_t>(s->crunchsize), kSource, __LINE__));
  }
  if (s->buffer && !c->buffer) {
    // The copy owns nothing and is not live yet, so releasing the bare record is enough.
    qx_mem_dealloc(c, kSource, __LINE__);
    return nullptr;
  }
  return qx_sound_made(c);
}

void* qx_sound_getparentclass(const qx_tsound* s) { return s ? s->parent : nullptr; }

void qx_sound_setparentclass(qx_tsound* s, void* parent, qx_tdestroycallback destroy) {
  if (!s) return;
  s->parent = parent;
  s->destroy = destroy;
}

char* qx_sound_getname(qx_tsound* s) { return s ? s->name : nullptr; }

void qx_sound_setname(qx_tsound* s, const char* name) {
  if (s) qx_str_copy(s->name, name);
}

int32_t qx_sound_getsize(const qx_tsound* s) { return s ? s->size : 0; }
// Holds samples only at level 0, packed bytes otherwise; a change of pack level can make the
// pointer stale.
void* qx_sound_getbuffer(const qx_tsound* s) { return s ? s->buffer : nullptr; }
// 4000 bytes are 2000 frames in mono (4000 >> 1) and 1000 in stereo (4000 >> 2).
int32_t qx_sound_getnbsample(const qx_tsound* s) { return s ? s->size >> (s->stereo + 1) : 0; }
int32_t qx_sound_getfreq(const qx_tsound* s) { return s ? s->freq : 0; }

void qx_sound_setfreq(qx_tsound* s, int32_t freq) {
  if (s) s->freq = freq < 1 ? 1 : freq;
}

int32_t qx_sound_getstereo(const qx_tsound* s) { return s ? s->stereo : 0; }
int32_t qx_sound_getcrunch(const qx_tsound* s) { return s ? s->crunch : 0; }
int32_t qx_sound_getcrunchsize(const qx_tsound* s) { return s ? s->crunchsize : 0; }

void qx_sound_getsample(qx_tsound* s, int32_t index, int32_t* left, int32_t* right) {
  int32_t l = 0, r = 0;
  if (const uint8_t* p = frame(s, index)) {
    // The cast restores the sign: the stored word 0xFFFF reads as -1.
    l = static_cast<int16_t>(qx_rd16(p));
    r = s->stereo ? static_cast<int16_t>(qx_rd16(p + 2)) : l;
  }
  if (left) *left = l;
  if (right) *right = r;
}

void qx_sound_setsample(qx_tsound* s, int32_t index, int32_t left, int32_t right) {
  uint8_t* p = frame(s, index);
  if (!p) return;
  // Clamping comes before the mono average: 40000 and 0 store 32767 >> 1 = 16383, not 20000.
  left = clamp16(left);
  right = clamp16(right);
  if (s->stereo) {
    qx_wr16(p, static_cast<uint32_t>(left));
    qx_wr16(p + 2, static_cast<uint32_t>(right));
  } else {
    // The shift rounds down: 3 and -6 give -3 >> 1 = -2.
    qx_wr16(p, static_cast<uint32_t>((left + right) >> 1));
  }
}

// ---- Script forms ----

qx_tsound* qx_sound_scriptload(const char* filename) {
  if (qx_file_getsize(filename) == 0) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return nullptr;
  }
  // A null from the load itself is not reported here; its message is in the header's
  // qx_kes_bindreads entry.
  return qx_sound_load(filename);
}

qx_tsound* qx_sound_scriptloadwav(const char* filename) {
  if (qx_file_getsize(filename) == 0) {
    qx_kestools_reporterror(QX_SOURCEFILE, __LINE__);
    return nullptr;
  }
  return qx_sound_loadwav(filename);
}

int32_t qx_sound_scriptsave(qx_tsound* s, const char* filename) { return qx_sound_save(s, filename); }

int32_t qx_sound_scriptsaveall(qx_tsound* s, const char* filename) { return qx_sound_saveall(s, filename); }

int32_t qx_sound_scriptsavewav(qx_tsound* s, const char* filename) { return qx_sound_savewav(s, filename); }

// The native setter returns the clamped volume; a script gets 0 instead.
int32_t qx_sound_scriptsetglobalvolume(int32_t volume) {
  qx_sound_setglobalvolume(volume);
  return 0;
}

int32_t qx_sound_scriptinitmusic(const char* filename, int32_t volume, int32_t pan) {
  // Taken before any file work, so that both reports below can compare against the count at entry.
  const uint32_t shortages = qx_lowmem_getnbshortage();
  if (qx_file_getsize(filename) == 0) {
    qx_file_reportread("qx_sound_initmusic", filename, 1, 0, nullptr, shortages);
    qx_kestools_reporterror(kReportFile, kInitMusicLine);
    return -1;
  }
  // Music streams only where a sound device plays it; a file that is no
  // WAV sound is said wherever the script runs.
  if (qx_twavheader* header = qx_sound_readwavheader(filename))
    qx_mem_dealloc(header, kSource, __LINE__);
  else
    qx_file_reportread("qx_sound_initmusic", filename, 1, 0, "damaged or not a WAV sound", shortages);
  // Also reached after the report of a bad header: running music is then replaced by none and the
  // script still gets 0. An empty file returned earlier, leaving running music alone.
  qx_sound_initmusic(filename, volume, pan);
  return 0;
}

// The header's qx_kes_bindnullok entry lets a null sound through to this report; the answer is 0
// either way.
int32_t qx_sound_scripteditorsave(qx_tsound* s) {
  if (!s) qx_kestools_reporterror(kReportFile, kEditorSaveLine);
  else qx_sound_editorsave(s);
  return 0;
}

int32_t qx_sound_scripteditorsaveas(qx_tsound* s) {
  if (!s) qx_kestools_reporterror(kReportFile, kEditorSaveAsLine);
  else qx_sound_editorsaveas(s);
  return 0;
}

// ---- Script operations ----

int32_t qx_sound_ginstall(qx_tkesclass* c) {
  // An operation reaches scripts through its entry in this list, and its qx_kes_bindscript entry,
  // where there is one, puts the script form in place of the native one.
  QX_KES_BIND(c, QX_SOUND_GFUNCS);
  return 0;
}
