// qx_basefile: the level as a BASE chunk inside a world file's USER chunk,
// read in every older layout the engine still converts, and written in the
// current one.
//
// A list chunk holds a count and then its entries one after another; each
// entry's sub-chunks are searched from where the previous one ended, so
// their order is fixed, and never past the entry's own end: a sub-chunk an
// entry lacks keeps its default (said on the console) rather than being
// taken from the next entry. Nothing read is believed before it is checked:
// a count is cut to what its chunk can hold (an entry takes at least one
// 8-byte chunk header) before anything is allocated, every list then
// shrinks to the entries actually read (the frame walks them without
// looking for holes), every text is terminated, and the program's size is
// cut to its chunk. Actors whose model index names no model are dropped at
// the end: installing takes the model at that index.
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "qx_array.h"
#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_entitychunk.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_base);
constexpr int32_t kmessagecolour = 0x8000;
constexpr int32_t knoversion = 256;     // a BASE without VERS
constexpr int32_t kmodelchunks = 5975;  // models stored as model chunks from here on
constexpr int32_t kmaterials = 5640;    // bitmaps stored as materials from here on
constexpr int32_t koldmodelflags = 5632;
constexpr int32_t koldlightflags = 4612;
constexpr int32_t kshortgroupnames = 2051;
constexpr int32_t kgroups = 258;        // legacy model entries hold GANI from here on
constexpr int32_t klistentry = 8;       // the least an entry of a list takes: one chunk header

void say(const char* text) { qx_winbox_printcolorconsol(text, kmessagecolour); }

// A chunk header's tag is tag, case of A-Z aside (as chunks are found).
bool sametag(const uint8_t* header, const char* tag) {
  for (int32_t i = 0; i < 4; ++i) {
    auto fold = [](int32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (fold(header[i]) != fold(static_cast<uint8_t>(tag[i]))) return false;
  }
  return true;
}

// A refused legacy model: the console window runs until the user closes it.
void refuse(const char* text) {
  say(text);
  qx_winbox_consol(-1, -1);
}

template <class T>
void** cells(T** array) {
  return reinterpret_cast<void**>(array);
}

// The next sub-chunks of one list entry: each found from where the previous
// one ended; a missing one leaves the place (and its value) as it was.
//
// Inside a list (list set) an entry reads only its own sub-chunks: begin
// bounds it at the first chunk that cannot follow what it holds (a tag
// that comes at or before one already met, in the order the writer writes
// an entry), so an entry missing a sub-chunk never takes the next entry's,
// and the missing one is said on the console. An entry of no sub-chunk at
// all is no entry: the list ends there.
struct cursor {
  int32_t handle;
  int32_t limit;
  int32_t at;
  const char* list = nullptr;  // the list's tag, for the console
  int32_t payload = 0;         // the list payload's absolute start
  int32_t end = INT32_MAX;     // where the entry's sub-chunks stop (relative)

  // The tags of an entry in written order; a place may take a second tag.
  using order = std::span<const std::array<const char*, 2>>;

  // Bounds the entry starting at `at` by the tags of order; false when the
  // list holds nothing more from there.
  bool begin(order tags) {
    const int64_t listend = qx_filechunck_getcurrentend(handle);
    int64_t pos = at;
    int32_t last = -1;
    bool some = false;
    for (;;) {
      const int64_t where = payload + pos;
      uint8_t header[8];
      if (where + 8 > listend) break;
      qx_file_seek(handle, static_cast<int32_t>(where), 0);
      if (qx_file_read(handle, header, 8) != 8) break;
      const int32_t size = static_cast<int32_t>(qx_rd32(header + 4));
      if (size < 8 || where + size > listend) break;
      int32_t rank = 0, place = -1;
      for (const auto& alternatives : tags) {
        for (const char* tag : alternatives)
          if (tag && sametag(header, tag)) place = rank;
        ++rank;
      }
      if (place >= 0) {
        if (place <= last) break;
        last = place;
        some = true;
      }
      pos += size;
    }
    end = static_cast<int32_t>(pos);
    return some;
  }
  // The next entry starts where this one stopped.
  void finish() {
    if (list) at = end;
  }

  bool missing(const char* tag) {
    if (list) {
      const std::string line =
          std::string("qx_base_loadchunck() warning: [") + tag + "] not found in [" + list + "]!";
      say(line.c_str());
    }
    return false;
  }
  // The sub-chunk opened when it lies in the entry; -1 (nothing open) when not.
  int32_t find(const char* tag) {
    const int32_t start = qx_filechunck_openread(handle, limit, tag, at);
    if (start < 0) return -1;
    if (list && start - payload >= end) {
      qx_filechunck_close(handle);
      return -1;
    }
    return start;
  }
  bool open(const char* tag) {
    return find(tag) >= 0 || missing(tag);
  }
  void close() { at = qx_filechunck_close(handle); }
  // The position after the sub-chunk, without reading it; -1 when missing.
  int32_t after(const char* tag) {
    if (find(tag) < 0) return -1;
    return qx_filechunck_close(handle);
  }
  bool text(const char* tag, char* out, int32_t size = 512) {
    if (!open(tag)) return false;
    std::memset(out, 0, static_cast<size_t>(size));
    const int32_t have = qx_entitychunk_left(handle);
    if (have > 0) qx_filechunck_read(handle, out, have < size ? have : size);
    out[size - 1] = 0;
    close();
    return true;
  }
  bool words(const char* tag, uint32_t* out, int32_t n) {
    if (!open(tag)) return false;
    const int32_t have = qx_entitychunk_left(handle) / 4;
    for (int32_t k = 0; k < n && k < have; ++k) {
      uint8_t b[4] = {};
      qx_filechunck_read(handle, b, 4);
      out[k] = qx_rd32(b);
    }
    close();
    return true;
  }
  bool ints(const char* tag, int32_t* out, int32_t n) {
    uint32_t w[4] = {};
    for (int32_t k = 0; k < n; ++k) w[k] = static_cast<uint32_t>(out[k]);
    if (!words(tag, w, n)) return false;
    for (int32_t k = 0; k < n; ++k) out[k] = static_cast<int32_t>(w[k]);
    return true;
  }
  bool floats(const char* tag, float* out, int32_t n) {
    uint32_t w[4] = {};
    for (int32_t k = 0; k < n; ++k) w[k] = qx_fbits(out[k]);
    if (!words(tag, w, n)) return false;
    for (int32_t k = 0; k < n; ++k) out[k] = qx_bitsf(w[k]);
    return true;
  }
  // FIEL, else KINF (older files); *old tells which.
  qx_tfield* field(bool* old = nullptr) {
    int32_t next = after("FIEL");
    if (old) *old = next < 0;
    if (next < 0) next = after("KINF");
    if (next < 0) {
      missing("FIEL");
      return nullptr;
    }
    qx_tfield* f = qx_field_loadchunck(handle, limit, at);
    at = next;
    return f;
  }
};

// A list chunk whose entries the cursor reads one by one.
cursor listcursor(int32_t handle, int32_t limit, const char* tag) {
  cursor c{handle, limit, 4};
  c.list = tag;
  c.payload = qx_filechunck_getcurrentstart(handle) + 8;
  return c;
}

// The tags of the entries, in the order the writer writes them.
using entrytag = std::array<const char*, 2>;
constexpr entrytag kactor[] = {{"NAME"}, {"CLAS"}, {"MDEL"}, {"POS_"}, {"ANG_"}, {"FIEL", "KINF"}};
constexpr entrytag klight[] = {{"NAME"}, {"FLAG"}, {"POS_"}, {"RADS"}, {"COLO"}, {"FIEL", "KINF"}};
constexpr entrytag kshadow[] = {{"SECT"}, {"SOBJ"}, {"MATE"}, {"REND"}, {"SPOS"},
                                {"SANG"}, {"COLO"}, {"PREC"}, {"ZLIM"}};
constexpr entrytag klegacymodel[] = {{"NAME"}, {"FLAG"}, {"CYLD"}, {"SKIN", "WMDL"}, {"GANI"}, {"FIEL", "KINF"}};

// The count of the open list chunk, cut to what the chunk can hold; 0 when
// it has none.
int32_t listcount(int32_t handle) {
  int32_t count = 0;
  if (qx_entitychunk_left(handle) < 4 || qx_filechunck_readint(handle, &count) != 4 || count < 0) return 0;
  const int32_t most = qx_entitychunk_left(handle) / klistentry;
  return count > most ? most : count;
}

// Reads at most n entries of the open list chunk through readone(index,
// cursor); the number read: the list ends where it holds nothing more.
template <class Read>
int32_t readlist(int32_t handle, int32_t limit, const char* tag, cursor::order tags, int32_t n, Read readone) {
  cursor c = listcursor(handle, limit, tag);
  int32_t read = 0;
  for (; read < n && c.begin(tags); ++read) {
    readone(read, &c);
    c.finish();
  }
  return read;
}

// Drops the cells from index from to the end; an array left empty is freed.
template <class T>
void dropfrom(int32_t* count, T** array, int32_t from) {
  if (from < *count) qx_array_deleteblock(count, cells(array), sizeof(T), from, *count - from, kSource, __LINE__);
  if (*count == 0) qx_array_free(count, cells(array), kSource, __LINE__);
}

// The entries of the open list chunk, each read by readone through a cursor
// bounded to the entry, into a new array that keeps the entries found.
template <class T, class Read>
void readentries(int32_t handle, int32_t limit, const char* tag, cursor::order tags, int32_t* count, T** array,
                 Read readone) {
  const int32_t n = listcount(handle);
  if (n <= 0) return;
  qx_array_create(count, cells(array), sizeof(T), n, kSource, __LINE__);
  const int32_t read =
      readlist(handle, limit, tag, tags, *count, [&](int32_t i, cursor* c) { readone(&(*array)[i], c); });
  dropfrom(count, array, read);
}

struct reader {
  int32_t handle;
  int32_t limit;
  int32_t version = knoversion;
  qx_tbase* base = nullptr;

  void readactor(qx_tactor* a, cursor* c);
  void readactors(const char* tag, bool append);
  bool readmodels();
  bool readlegacymodel(qx_tmodel* m, cursor* c);
  void readlights();
  void readshadows();
  template <class T>
  void readpointers(const char* list, const char* tag, int32_t* count, T*** array,
                    T* (*load)(int32_t handle, int32_t limit, int32_t position));
  void readbitmaps();
  void readeventboxes();
  void readprogram();
};

void reader::readactor(qx_tactor* a, cursor* c) {
  c->text("NAME", a->name);
  c->text("CLAS", a->classname);
  c->ints("MDEL", &a->modelindex, 1);
  float pos[3] = {};
  if (c->floats("POS_", pos, 3)) {
    a->firstx = pos[0];
    a->firsty = pos[1];
    a->firstz = pos[2];
  }
  int32_t ang[3] = {};
  if (c->ints("ANG_", ang, 3)) {
    a->firstax = ang[0];
    a->firstay = ang[1];
    a->firstaz = ang[2];
  }
  bool old = false;
  a->field = c->field(&old);
  // Sheets of the older editor name their first key after it.
  if (old && a->field && qx_field_getnbkey(a->field) > 0 &&
      qx_str_cmpcase(qx_field_getindexedkeyname(a->field, 0), "gameed_field") == 0)
    qx_field_setindexedkeyname(a->field, 0, "baseed_field");
}

// The actors of the list (ACTR, CHRT, CTUR, or the old ITEM list), appended
// after the level's.
void reader::readactors(const char* tag, bool append) {
  qx_filechunckscope list(handle, limit, tag, 0);
  if (!list.found()) return;
  const int32_t count = listcount(handle);
  if (count <= 0) return;
  const int32_t first = append ? base->actorcount : 0;
  if (!qx_array_insertblock(&base->actorcount, cells(&base->actors), sizeof(qx_tactor), first, count, kSource,
                            __LINE__))
    return;
  const int32_t read =
      readlist(handle, limit, tag, kactor, count, [&](int32_t i, cursor* c) { readactor(&base->actors[first + i], c); });
  dropfrom(&base->actorcount, &base->actors, first + read);
}

bool reader::readlegacymodel(qx_tmodel* m, cursor* c) {
  if (c->after("NAME") < 0) {
    refuse("qx_base_loadchunk() error: [NAME] not found in [MDEL]!");
    return false;
  }
  c->text("NAME", m->name);
  int32_t f = 0;
  if (c->ints("FLAG", &f, 1)) {
    if (version <= koldmodelflags && (f & 8)) f = (f & ~8) | 4;
    m->dynamiclighttype = f & 1;
    m->flags = f >> 1;
  }
  float cylinder[2] = {};  // radius, then height
  if (c->floats("CYLD", cylinder, 2)) {
    m->colradius = cylinder[0];
    m->colheight = cylinder[1];
  }
  int32_t next = c->after("SKIN");
  if (next < 0) next = c->after("WMDL");
  if (next >= 0) {
    m->skin = qx_skin_loadchunck(base->world, handle, limit, c->at);
    c->at = next;
  }
  if (version >= kgroups) {
    if (c->find("GANI") < 0) {
      refuse("qx_base_loadchunk() error: [GANI] not found in [MDEL]!");
      return false;
    }
    qx_model_readgroupanim(m, handle, version <= kshortgroupnames ? 256 : 512);
    c->close();
  }
  m->field = c->field();
  return true;
}

// The models: model chunks, or in older files the legacy entries; false
// when a legacy entry is refused (the models before it are kept).
bool reader::readmodels() {
  qx_filechunckscope list(handle, limit, "MDEL", 0);
  if (!list.found()) {
    say("qx_base_loadchunk() warning: [MDEL] not found!");
    return true;
  }
  const int32_t count = listcount(handle);
  int32_t at = 4;
  if (version >= kmodelchunks) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t next = qx_filechunck_openread(handle, limit, "MDEL", at) < 0 ? -1 : qx_filechunck_close(handle);
      if (next < 0) {
        // Searched from the same place, no later model is found either.
        say("qx_base_loadchunk() warning: [MDEL] not found!");
        break;
      }
      qx_model_loadchunck(base, handle, limit, at);
      at = next;
    }
    return true;
  }
  if (count <= 0) return true;
  qx_array_create(&base->modelcount, cells(&base->models), sizeof(qx_tmodel), count, kSource, __LINE__);
  cursor c = listcursor(handle, limit, "MDEL");
  for (int32_t i = 0; i < base->modelcount; ++i) {
    c.begin(klegacymodel);
    if (readlegacymodel(&base->models[i], &c)) {
      c.finish();
      continue;
    }
    qx_model_release(&base->models[i], base->world);
    dropfrom(&base->modelcount, &base->models, i);
    return false;
  }
  return true;
}

void reader::readlights() {
  qx_filechunckscope list(handle, limit, "LIGH", 0);
  if (!list.found()) return;
  readentries(handle, limit, "LIGH", klight, &base->lightcount, &base->lights, [this](qx_tlight* l, cursor* c) {
    c->text("NAME", l->name);
    if (c->ints("FLAG", &l->flags, 1) && version <= koldlightflags) l->flags = (l->flags & 1) | ((l->flags & 0x1C) << 1);
    float pos[3] = {};
    if (c->floats("POS_", pos, 3)) {
      l->firstx = pos[0];
      l->firsty = pos[1];
      l->firstz = pos[2];
    }
    c->floats("RADS", &l->radius, 1);
    int32_t colour[3] = {};
    if (c->ints("COLO", colour, 3)) {
      l->red = colour[0];
      l->green = colour[1];
      l->blue = colour[2];
    }
    l->field = c->field();
  });
}

void reader::readshadows() {
  qx_filechunckscope list(handle, limit, "SHAD", 0);
  if (!list.found()) return;
  readentries(handle, limit, "SHAD", kshadow, &base->shadowcount, &base->shadows, [](qx_tshadow* s, cursor* c) {
    c->text("SECT", s->sectorname);
    c->text("SOBJ", s->objectname);
    c->text("MATE", s->materialname);
    s->render = 2;
    c->ints("REND", &s->render, 1);
    float pos[3] = {};
    if (c->floats("SPOS", pos, 3)) {
      s->x = pos[0];
      s->y = pos[1];
      s->z = pos[2];
    }
    int32_t ang[3] = {};
    if (c->ints("SANG", ang, 3)) {
      s->ax = ang[0];
      s->ay = ang[1];
      s->az = ang[2];
    }
    c->ints("COLO", s->color, 4);
    c->floats("PREC", &s->precision, 1);
    c->floats("ZLIM", &s->zlimit, 1);
  });
}

// Removes the empty cells of a list of owned records.
template <class T>
void compact(int32_t* count, T*** array) {
  int32_t kept = 0;
  for (int32_t i = 0; i < *count; ++i)
    if ((*array)[i]) (*array)[kept++] = (*array)[i];
  if (kept < *count) qx_array_deleteblock(count, cells(array), sizeof(T*), kept, *count - kept, kSource, __LINE__);
  if (*count == 0) qx_array_free(count, cells(array), kSource, __LINE__);
}

// A list of chunks each read into a record of its own by the kind's reader.
template <class T>
void reader::readpointers(const char* list, const char* tag, int32_t* count, T*** array,
                          T* (*load)(int32_t handle, int32_t limit, int32_t position)) {
  qx_filechunckscope chunk(handle, limit, list, 0);
  if (!chunk.found()) return;
  const int32_t n = listcount(handle);
  if (n <= 0) return;
  qx_array_create(count, cells(array), sizeof(T*), n, kSource, __LINE__);
  int32_t at = 4;
  for (int32_t i = 0; i < *count; ++i) {
    if (qx_filechunck_openread(handle, limit, tag, at) < 0) break;
    const int32_t next = qx_filechunck_close(handle);
    (*array)[i] = load(handle, limit, at);
    at = next;
  }
  compact(count, array);
}

void reader::readbitmaps() {
  if (version >= kmaterials) {
    readpointers("BITM", "MATE", &base->bitmapcount, &base->bitmaps, qx_material3d_loadchunck);
    return;
  }
  qx_filechunckscope chunk(handle, limit, "BITM", 0);
  if (!chunk.found()) return;
  const int32_t n = listcount(handle);
  if (n <= 0) return;
  qx_array_create(&base->bitmapcount, cells(&base->bitmaps), sizeof(qx_tmaterial3d*), n, kSource, __LINE__);
  int32_t at = 4;
  for (int32_t i = 0; i < base->bitmapcount; ++i) {
    if (qx_filechunck_openread(handle, limit, "LMND", at) < 0) break;
    const int32_t next = qx_filechunck_close(handle);
    if (qx_tbitmap* bitmap = qx_bitmap_loadchunck(handle, limit, at)) {
      base->bitmaps[i] = qx_material3d_new();
      qx_material3d_setbitmap(base->bitmaps[i], bitmap);
    }
    at = next;
  }
  compact(&base->bitmapcount, &base->bitmaps);
}

void reader::readeventboxes() {
  qx_filechunckscope chunk(handle, limit, "EVTB", 0);
  if (!chunk.found()) return;
  const int32_t n = listcount(handle);
  base->eventboxes = qx_xarray_newarray(sizeof(qx_teventbox*), kSource, __LINE__);
  int32_t at = 4;
  for (int32_t i = 0; i < n; ++i) {
    if (qx_filechunck_openread(handle, limit, "EVTB", at) < 0) break;
    const int32_t next = qx_filechunck_close(handle);
    qx_teventbox* box = qx_eventbox_loadchunck(handle, limit, at);
    at = next;
    if (!box) continue;
    auto** cell = static_cast<qx_teventbox**>(qx_xarray_insertcellend(base->eventboxes, kSource, __LINE__));
    if (cell)
      *cell = box;
    else
      qx_eventbox_free(box);
  }
}

void reader::readprogram() {
  qx_filechunckscope chunk(handle, limit, "KESX", 0);
  if (!chunk.found()) return;
  int32_t size = 0;
  if (chunk.left() < 4 || qx_filechunck_readint(handle, &size) != 4 || size <= 0) return;
  if (size > chunk.left()) size = static_cast<int32_t>(chunk.left());
  if (size <= 0) return;
  void* program = qx_mem_tryalloc(static_cast<uint32_t>(size), kSource, __LINE__);
  if (!program) return;
  if (qx_filechunck_read(handle, program, size) != size) {
    qx_mem_dealloc(program, kSource, __LINE__);
    return;
  }
  base->kez = program;
  base->kezsize = size;
}

// ---- Writing ----

void writelist(int32_t handle, const char* tag, int32_t count) {
  qx_filechunck_openwrite(handle, tag);
  qx_filechunck_writeint(handle, count);
}

template <class T>
int32_t present(int32_t count, T** array) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) n += array[i] ? 1 : 0;
  return n;
}

template <class T>
void writepointers(int32_t handle, const char* tag, int32_t count, T** array, int32_t (*save)(T*, int32_t)) {
  writelist(handle, tag, present(count, array));
  for (int32_t i = 0; i < count; ++i)
    if (array[i]) save(array[i], handle);
  qx_filechunck_close(handle);
}

void writetriple(int32_t handle, const char* tag, float a, float b, float c) {
  const float v[3] = {a, b, c};
  qx_entitychunk_writefloats(handle, tag, v, 3);
}

void writetriple(int32_t handle, const char* tag, int32_t a, int32_t b, int32_t c) {
  const int32_t v[3] = {a, b, c};
  qx_entitychunk_writeints(handle, tag, v, 3);
}

// What qx_base_loadchunck answered in the last level file read by qx_base_load.
int32_t lastread = 0;

int32_t readuser(qx_tworld3d* world, int32_t handle, int32_t size, int32_t start) {
  lastread = qx_base_loadchunck(world, handle, size, start);
  return lastread;
}

}  // namespace

int32_t qx_base_loadchunck(qx_tworld3d* world, int32_t handle, int32_t size, int32_t start) {
  reader r{handle, size};
  qx_sys_launchprogressbar("Loading base...");
  if (qx_filechunck_openread(handle, size, "BASE", start) < 0 &&
      qx_filechunck_openread(handle, size, "GAME", start) < 0) {
    say("qx_base_loadchunck() error: [BASE] not found!");
    return -1;
  }
  // The top chunk is open from here on and closed once below. Lists are
  // sized by their counts, cut to their chunks; what the heap still cannot
  // give is refused as a short list, not the end of the program.
  qx_tmemsoftscope soft;
  {
    int32_t v = 0;
    if (qx_entitychunk_readints(handle, size, "VERS", &v, 1)) {
      r.version = v;
    } else {
      say("qx_base_loadchunck() warning: obsolete version found, resave file!");
    }
  }
  qx_tbase* base = qx_base_new();
  if (!base) {
    qx_filechunck_close(handle);
    return -1;
  }
  r.base = base;
  base->world = world;
  qx_world3d_setuserptr(world, base);
  qx_entitychunk_readname(handle, size, "NAME", base->name);
  {
    cursor c{handle, size, 0};
    base->field = c.field();
  }
  qx_sys_launchprogressbar("Loading base models...");
  if (!r.readmodels()) {
    qx_filechunck_close(handle);
    return -1;
  }
  qx_sys_launchprogressbar("Loading base actors...");
  {
    const char* tag = "ACTR";
    for (const char* t : {"ACTR", "CHRT", "CTUR"}) {
      qx_filechunckscope probe(handle, size, t, 0);
      if (probe.found()) {
        tag = t;
        break;
      }
    }
    r.readactors(tag, false);
  }
  if (r.version < kmodelchunks) r.readactors("ITEM", true);
  qx_sys_launchprogressbar("Loading base lights...");
  r.readlights();
  qx_sys_launchprogressbar("Loading base shadows...");
  r.readshadows();
  qx_sys_launchprogressbar("Loading base bitmaps...");
  r.readbitmaps();
  qx_sys_launchprogressbar("Loading base paths...");
  r.readpointers("PT3D", "PT3D", &base->pathcount, &base->paths, qx_path_loadchunck);
  qx_sys_launchprogressbar("Loading base pathfinds...");
  r.readpointers("PATH", "PATH", &base->pathfindcount, &base->pathfinds, qx_pathfind_loadchunck);
  qx_sys_launchprogressbar("Loading base eventboxes...");
  r.readeventboxes();
  qx_sys_launchprogressbar("Loading base Kes classes...");
  r.readprogram();
  qx_filechunck_close(handle);
  // Installing takes each actor's model at its index.
  for (int32_t i = base->actorcount - 1; i >= 0; --i) {
    const int32_t m = base->actors[i].modelindex;
    if (m < 0 || m >= base->modelcount) qx_base_deleteactor(base, i);
  }
  for (int32_t i = 0; i < base->actorcount; ++i) base->actors[i].model = &base->models[base->actors[i].modelindex];
  return 0;
}

int32_t qx_base_savechunck(qx_tworld3d* world, int32_t handle) {
  // The user pointer is the level only when it is a live one.
  qx_tbase* base = qx_base_find(qx_world3d_getuserptr(world));
  if (!base) return 0;
  qx_filechunck_openwrite(handle, "BASE");
  const int32_t version = QX_BASE_VERSION;
  qx_entitychunk_writeints(handle, "VERS", &version, 1);
  qx_entitychunk_writename(handle, "NAME", base->name);
  qx_field_savechunck(base->field, handle);
  writelist(handle, "MDEL", base->modelcount);
  for (int32_t i = 0; i < base->modelcount; ++i) qx_model_savechunck(&base->models[i], handle);
  qx_filechunck_close(handle);
  writelist(handle, "ACTR", base->actorcount);
  for (int32_t i = 0; i < base->actorcount; ++i) {
    const qx_tactor& a = base->actors[i];
    qx_entitychunk_writename(handle, "NAME", a.name);
    qx_entitychunk_writename(handle, "CLAS", a.classname);
    qx_entitychunk_writeints(handle, "MDEL", &a.modelindex, 1);
    writetriple(handle, "POS_", a.firstx, a.firsty, a.firstz);
    writetriple(handle, "ANG_", a.firstax, a.firstay, a.firstaz);
    qx_field_savechunck(a.field, handle);
  }
  qx_filechunck_close(handle);
  writelist(handle, "LIGH", base->lightcount);
  for (int32_t i = 0; i < base->lightcount; ++i) {
    const qx_tlight& l = base->lights[i];
    qx_entitychunk_writename(handle, "NAME", l.name);
    qx_entitychunk_writeints(handle, "FLAG", &l.flags, 1);
    writetriple(handle, "POS_", l.firstx, l.firsty, l.firstz);
    qx_entitychunk_writefloats(handle, "RADS", &l.radius, 1);
    writetriple(handle, "COLO", l.red, l.green, l.blue);
    qx_field_savechunck(l.field, handle);
  }
  qx_filechunck_close(handle);
  writelist(handle, "SHAD", base->shadowcount);
  for (int32_t i = 0; i < base->shadowcount; ++i) {
    const qx_tshadow& s = base->shadows[i];
    qx_entitychunk_writename(handle, "SECT", s.sectorname);
    qx_entitychunk_writename(handle, "SOBJ", s.objectname);
    qx_entitychunk_writename(handle, "MATE", s.materialname);
    qx_entitychunk_writeints(handle, "REND", &s.render, 1);
    writetriple(handle, "SPOS", s.x, s.y, s.z);
    writetriple(handle, "SANG", s.ax, s.ay, s.az);
    qx_entitychunk_writeints(handle, "COLO", s.color, 4);
    qx_entitychunk_writefloats(handle, "PREC", &s.precision, 1);
    qx_entitychunk_writefloats(handle, "ZLIM", &s.zlimit, 1);
  }
  qx_filechunck_close(handle);
  writepointers(handle, "BITM", base->bitmapcount, base->bitmaps, qx_material3d_savechunck);
  writepointers(handle, "PT3D", base->pathcount, base->paths, qx_path_savechunck);
  writepointers(handle, "PATH", base->pathfindcount, base->pathfinds, qx_pathfind_savechunck);
  {
    const int32_t n = base->eventboxes ? qx_xarray_getnbcell(base->eventboxes) : 0;
    int32_t stored = 0;
    for (int32_t i = 0; i < n; ++i)
      stored += *static_cast<qx_teventbox**>(qx_xarray_getcell(base->eventboxes, i, 0)) ? 1 : 0;
    writelist(handle, "EVTB", stored);
    for (int32_t i = 0; i < n; ++i)
      if (qx_teventbox* box = *static_cast<qx_teventbox**>(qx_xarray_getcell(base->eventboxes, i, 0)))
        qx_eventbox_savechunck(box, handle);
    qx_filechunck_close(handle);
  }
  if (base->kezsize > 0 && base->kez) {
    qx_filechunck_openwrite(handle, "KESX");
    qx_filechunck_writeint(handle, base->kezsize);
    qx_filechunck_write(handle, base->kez, base->kezsize);
    qx_filechunck_close(handle);
  }
  return qx_filechunck_close(handle);
}

qx_tbase* qx_base_load(const char* name) {
  if (!name) return nullptr;
  lastread = 0;
  // A list the heap refused was read short: the level is not whole.
  const qx_tshortagewatch shortage;
  qx_tworld3d* world = qx_world3d_load(name, readuser);
  if (!world) return nullptr;
  qx_tbase* base = qx_base_find(qx_world3d_getuserptr(world));
  if (base && lastread == 0 && !shortage.ranshort()) return base;
  // A level that failed half-way is not handed out: saving it would lose
  // the collections it did not reach.
  if (base)
    qx_base_free(base);  // with its world
  else
    qx_world3d_free(world);
  say("qx_base_load() error: no level read from:");
  say(name);
  return nullptr;
}

int32_t qx_base_save(qx_tbase* base, const char* name) {
  if (!base) return -1;
  // A level lives inside its world's file: without a world there is none.
  if (!base->world) return qx_filereplace_refuse("qx_base_save", name, "the level has no world to be saved in");
  qx_world3d_setuserptr(base->world, base);
  return qx_world3d_savenamed(base->world, name, qx_base_savechunck, "qx_base_save");
}
