// The stream kinds other than QXVD: the extension table, numbered image
// sequences, the WAV sound track (of a sequence, or a WAV file alone), and
// the plug-in kind.
//
// An image sequence is a run of files base + zero prefix + index + "." +
// extension, numbered from 0. On reading, each frame may carry a zero
// prefix of none to five '0's (walk7.gif, walk07.gif and walk000007.gif are
// all frame 7 of "walk"), chosen per frame by which file exists; on writing
// there is none. Frame files are looked up under the bare base name, whatever
// folder the opened file had.
#include <cstdio>
#include <cstring>

#include "qx_bitmap.h"
#include "qx_dsp.h"
#include "qx_file.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_videokind.h"
#include "qx_videostream.h"
#include "qx_winbox.h"

constexpr char kSource[] = QX_SOURCE(qx_videostream);

namespace {

typedef qx_tbitmap* (*loader)(const char* name);
typedef int32_t (*saver)(qx_tbitmap* bitmap, const char* name);

// Saves a copy packed in memory with pack mode 5, as ".lmd" sequences hold
// their frames.
int32_t savepacked(qx_tbitmap* bitmap, const char* name) {
  qx_bitmap_crunch(bitmap, 5);
  return qx_bitmap_save(bitmap, name);
}

struct kindentry {
  const char* extension;
  int32_t kind;
  int32_t soundtrack;
  loader load;  // image sequences: the picture reader
  saver save;   // and writer, null where the format has none
};

// Compared without regard to case, in this order; anything else is asked of
// the plug-ins.
constexpr kindentry kKinds[] = {
    {"pcx", QX_VIDEO_PCX, 0, qx_bitmap_loadpcx, nullptr},
    {"iff", QX_VIDEO_IFF, 0, qx_bitmap_loadiff, nullptr},
    {"bmp", QX_VIDEO_BMP, 0, qx_bitmap_loadbmp, nullptr},
    {"gif", QX_VIDEO_GIF, 0, qx_bitmap_loadgif, qx_bitmap_savegif},
    {"tga", QX_VIDEO_TGA, 0, qx_bitmap_loadtga, qx_bitmap_savetga},
    {"dds", QX_VIDEO_DDS, 0, qx_bitmap_loaddds, nullptr},
    {"lmr", QX_VIDEO_LMR, 0, qx_bitmap_loadlmr, qx_bitmap_savelmr},
    {"lmd", QX_VIDEO_LMD, 0, qx_bitmap_load, savepacked},
    {"wav", QX_VIDEO_WAV, QX_VIDEO_WAVTRACK, nullptr, nullptr},
    {"snd", QX_VIDEO_WAV, QX_VIDEO_SNDTRACK, nullptr, nullptr},
    {"avi", QX_VIDEO_AVI, 0, nullptr, nullptr},
    {"vid", QX_VIDEO_QXVD, 0, nullptr, nullptr},
};

const kindentry* entryofkind(int32_t kind) {
  for (const kindentry& e : kKinds)
    if (e.kind == kind && e.load) return &e;
  return nullptr;
}

// ---- Image sequences ----

// The state in the video pointer: the 512-byte base name first (what the
// pointer is known to hold), then the extension of the opened file.
struct sequence {
  char base[512];
  char extension[512];
};

sequence* sequenceof(qx_tvideostream* s) { return static_cast<sequence*>(s->videopointer); }

// The six zero prefixes tried on reading, shortest first.
constexpr const char* kPrefixes[] = {"", "0", "00", "000", "0000", "00000"};

void framename(char* out, size_t size, const sequence* q, const char* prefix, int32_t index) {
  std::snprintf(out, size, "%s%s%d.%s", q->base, prefix, index, q->extension);
}

bool frameexists(const sequence* q, int32_t index) {
  char name[1100];
  for (const char* prefix : kPrefixes) {
    framename(name, sizeof name, q, prefix, index);
    if (qx_file_getsize(name) != 0) return true;
  }
  return false;
}

qx_tbitmap* loadframe(const sequence* q, loader load, int32_t index) {
  char name[1100];
  for (const char* prefix : kPrefixes) {
    framename(name, sizeof name, q, prefix, index);
    if (qx_tbitmap* b = load(name)) return b;
  }
  return nullptr;
}

void freesequence(qx_tvideostream* s) {
  if (s->videopointer) qx_mem_dealloc(s->videopointer, kSource, __LINE__);
  s->videopointer = nullptr;
}

// ---- WAV track ----

struct wavtrack {
  qx_twavheader* header;
  int32_t handle;    // the file, open for reading
  int32_t position;  // bytes of the sample data taken, 0 .. data size - 1
};

wavtrack* trackof(qx_tvideostream* s) { return static_cast<wavtrack*>(s->soundpointer); }

// ---- Plug-in kind ----

constexpr const char* kPluginName = "qx_videostream_extension";
// The fastest rate the sound device plays. A track beside a video gives
// each frame its rate's share of a second of samples, so a rate beyond this
// (which no device plays) would only size frame sounds of any length from a
// few header bytes.
constexpr int32_t kTopRate = 100000;

// The operation codes and parameter slots of a handler call.
enum : int32_t { kTellExtension = 0, kOpen = 1 };

void setparameters(void* p0, void* p1, int32_t p2, void* p3, int32_t code) {
  qx_plugin_callbacksetvoidparameter(0, p0);
  qx_plugin_callbacksetvoidparameter(1, p1);
  qx_plugin_callbacksetintparameter(2, p2);
  qx_plugin_callbacksetvoidparameter(3, p3);
  qx_plugin_callbacksetintparameter(4, code);
}

}  // namespace

int32_t qx_videokind_fromextension(const char* extension, int32_t* soundtrack) {
  *soundtrack = QX_VIDEO_NOTRACK;
  for (const kindentry& e : kKinds)
    if (qx_str_cmpcase(extension, e.extension) == 0) {
      *soundtrack = e.soundtrack;
      return e.kind;
    }
  return QX_VIDEO_PLUGIN;
}

// ---- Image sequences ----

int32_t qx_videokind_sequenceopen(qx_tvideostream* s, const char* file, int32_t mode) {
  const kindentry* e = entryofkind(s->kind);
  if (!e || (mode != 1 && !e->save)) return 0;
  auto* q = static_cast<sequence*>(qx_mem_clearalloc(sizeof(sequence), kSource, __LINE__));
  if (!q) return 0;
  s->videopointer = q;
  qx_str_getfilename(q->base, file);
  qx_str_getfileextension(q->extension, file);
  if (mode != 1) return 1;  // written frames carry the whole name, digits included

  // The sound track: the name, then the name cut one character at a time
  // from the end, each with ".wav" (walk0.wav, walk.wav, wal.wav, ...).
  char t[512];
  qx_str_getfilename(t, file);
  for (size_t n = std::strlen(t); n > 0; t[--n] = 0) {
    char wav[520];
    std::snprintf(wav, sizeof wav, "%s.wav", t);
    if (qx_videokind_wavopen(s, wav, mode, 0)) {
      s->soundtrack = QX_VIDEO_WAVTRACK;
      break;
    }
  }
  // The base name drops the frame number.
  size_t n = std::strlen(q->base);
  while (n > 0 && q->base[n - 1] >= '0' && q->base[n - 1] <= '9') q->base[--n] = 0;
  int32_t count = 0;
  while (count < INT32_MAX && frameexists(q, count)) ++count;
  qx_tbitmap* picture = count > 0 ? e->load(file) : nullptr;
  if (!picture) {
    freesequence(s);
    if (s->soundtrack == QX_VIDEO_WAVTRACK) qx_videokind_wavclose(s);
    s->soundtrack = QX_VIDEO_NOTRACK;
    return 0;
  }
  s->nbframe = count;
  s->sizex = qx_bitmap_getsizex(picture);
  s->sizey = qx_bitmap_getsizey(picture);
  if (s->framepersecond == 0) s->framepersecond = 15;
  qx_bitmap_free(picture);
  return 1;
}

int32_t qx_videokind_sequenceread(qx_tvideostream* s) {
  const kindentry* e = entryofkind(s->kind);
  const sequence* q = sequenceof(s);
  if (!e || !q) return s->currentframe;
  int32_t k = s->currentframe + 1;
  if (k >= s->nbframe || k < 0) k = 0;
  qx_tbitmap* picture = loadframe(q, e->load, k);
  if (!picture && k != 0) picture = loadframe(q, e->load, k = 0);
  if (picture) {
    qx_bitmap_convert(picture, 16);
    qx_bitmap_changesize(picture, s->sizex, s->sizey);
    qx_videokind_putframe(s, picture);
    qx_bitmap_free(picture);
    s->currentframe = k;
  } else {
    s->currentframe = -1;
    if (s->bitmap && s->bitmap->crunch == 0) qx_dsp_fill(s->bitmap->picture, 0, s->bitmap->size);
  }
  if (s->sound && s->soundtrack == QX_VIDEO_WAVTRACK) qx_videokind_wavread(s);
  return s->currentframe;
}

int32_t qx_videokind_sequencewrite(qx_tvideostream* s) {
  const kindentry* e = entryofkind(s->kind);
  const sequence* q = sequenceof(s);
  // A stream opened without a frame rate has no picture to write.
  if (!e || !e->save || !q || !s->bitmap) return -1;
  char name[1100];
  framename(name, sizeof name, q, "", s->currentframe + 1);
  // A picture the file system refuses is a failed write: the frame is not
  // counted, and the caller gets -1.
  qx_tbitmap* copy = qx_bitmap_copy(s->bitmap);
  const int32_t saved = copy ? e->save(copy, name) : -1;
  qx_bitmap_free(copy);
  if (saved != 0) return -1;
  s->currentframe += 1;
  return s->currentframe;
}

void qx_videokind_sequenceclose(qx_tvideostream* s) {
  freesequence(s);
  if (s->soundtrack == QX_VIDEO_WAVTRACK) qx_videokind_wavclose(s);
}

// ---- WAV track ----

int32_t qx_videokind_wavopen(qx_tvideostream* s, const char* file, int32_t mode, int32_t alone) {
  if (mode == 0) return 0;
  qx_twavheader* h = qx_sound_readwavheader(file);
  if (!h) return 0;
  if (!alone && h->samplerate > kTopRate) {
    qx_winbox_printconsol("WAV track: sample rate out of range");
    qx_mem_dealloc(h, kSource, __LINE__);
    return 0;
  }
  auto* t = static_cast<wavtrack*>(qx_mem_clearalloc(sizeof(wavtrack), kSource, __LINE__));
  int32_t handle = -1;
  if (t) qx_file_open(file, &handle, QX_FILE_READ);
  if (handle < 0) {
    if (t) qx_mem_dealloc(t, kSource, __LINE__);
    qx_mem_dealloc(h, kSource, __LINE__);
    return 0;
  }
  t->header = h;
  t->handle = handle;
  s->soundpointer = t;
  s->soundfrequency = h->samplerate;
  s->soundstereo = h->channels == 1 ? 0 : 1;
  if (alone) {
    s->sampleperframe = s->maxsizeperframe >> (s->soundstereo ? 2 : 1);
  } else {
    int32_t fps = s->framepersecond != 0 ? s->framepersecond : 15;
    s->sampleperframe = static_cast<int32_t>(static_cast<int64_t>(h->samplerate) / fps);
  }
  qx_file_seek(handle, h->dataoffset, 0);
  return 1;
}

// Fills the frame sound from the sample data, going back to the first
// sample as often as the frame needs: a track shorter than one frame sound
// repeats within the frame. A track without sample data gives silence.
void qx_videokind_wavread(qx_tvideostream* s) {
  wavtrack* t = trackof(s);
  if (!t || !s->sound) return;
  qx_sound_crunch(s->sound, 0);
  auto* out = static_cast<uint8_t*>(qx_sound_getbuffer(s->sound));
  int32_t n = qx_sound_getsize(s->sound);
  if (!out || n <= 0) return;
  const int32_t datasize = t->header->datasize;
  int32_t filled = 0;
  int32_t empty = 0;  // reads in a row that gave nothing (a file cut short)
  while (filled < n && datasize > 0 && empty < 2) {
    int32_t want = n - filled;
    if (want > datasize - t->position) want = datasize - t->position;
    int32_t got = qx_file_read(t->handle, out + filled, want);
    filled += got;
    t->position += got;
    empty = got > 0 ? 0 : empty + 1;
    if (t->position >= datasize || got < want) {
      t->position = 0;
      qx_file_seek(t->handle, t->header->dataoffset, 0);
    }
  }
  if (filled < n) std::memset(out + filled, 0, static_cast<size_t>(n - filled));
}

void qx_videokind_wavclose(qx_tvideostream* s) {
  wavtrack* t = trackof(s);
  if (!t) return;
  qx_file_close(t->handle);
  qx_mem_dealloc(t->header, kSource, __LINE__);
  qx_mem_dealloc(t, kSource, __LINE__);
  s->soundpointer = nullptr;
}

// ---- Plug-in kind ----

int32_t qx_videokind_pluginopen(qx_tvideostream* s, const char* file, int32_t mode) {
  char extension[512];
  qx_str_getfileextension(extension, file);
  char entryname[512];
  void (*function)() = nullptr;
  for (qx_tcallback* e = qx_plugin_callbackgetindexedfunction(0, entryname, &function); e;
       e = qx_plugin_callbackgetnextfunction(e, entryname, &function)) {
    if (qx_str_cmpcase(entryname, kPluginName) != 0) continue;
    char text[512] = {};
    setparameters(nullptr, nullptr, 0, text, kTellExtension);
    qx_plugin_callbackrunvoidfunction(e);
    text[511] = 0;
    if (qx_str_cmpcase(text, extension) != 0) continue;
    // The first handler of the extension decides: a refusal is final.
    setparameters(s, const_cast<char*>(file), mode, nullptr, kOpen);
    if (qx_plugin_callbackrunintfunction(e) == 0) return 0;
    s->kind = QX_VIDEO_PLUGIN;
    s->handler = e;
    return 1;
  }
  return 0;
}

int32_t qx_videokind_plugincall(qx_tvideostream* s, int32_t code) {
  setparameters(s, nullptr, 0, nullptr, code);
  return qx_plugin_callbackrunintfunction(s->handler);
}
