// qx_baseed_projectfile: the project file (PRJT) written and read.
//
// The file is a chunk tree: PRJT holding VERS, PACK, MFLD (the project
// field's FIEL), PCHD (the precompiled header, packed with the PACK level),
// BASI (the scripts, seven chunks each), FIEL (the field templates) and GRPH
// (the graphs). The writer replaces the file whole, so a save that fails
// keeps the previous project file.
//
// The reader takes the file as outside data: every count and size is held
// against the bytes its chunk has left before anything is allocated, and a
// violation ends the read where it stands (the project as read so far) with
// one console line. Each entry's chunks are searched from behind the chunk
// found last, so entries follow one another even when one lacks a chunk.
#include <cstring>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baseedproject.h"
#include "qx_crunch.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_filechunck.h"
#include "qx_grapheditor.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_baseed);
constexpr int32_t kText = 512;
// Console colour of the reader's reports (red 128, green 0, blue 0).
constexpr int32_t kRed = 0x8000;

// ---- Writing ----

void writeint(int32_t h, const char* tag, int32_t value) {
  qx_filechunck_openwrite(h, tag);
  qx_filechunck_writeint32(h, value);
  qx_filechunck_close(h);
}

void writetext(int32_t h, const char* tag, const char* text) {
  char cell[kText] = {};
  std::strncpy(cell, text, kText - 1);
  qx_filechunck_openwrite(h, tag);
  qx_filechunck_write(h, cell, kText);
  qx_filechunck_close(h);
}

void writeentry(int32_t h, const qx_tbaseedbasic& b) {
  writetext(h, "LEVL", b.level);
  writetext(h, "KEXN", b.kexname);
  writetext(h, "LOCA", b.location);
  writeint(h, "FLAG", b.flags);
  qx_filechunck_openwrite(h, "POSI");
  qx_filechunck_writeint32(h, b.posx);
  qx_filechunck_writeint32(h, b.posy);
  qx_filechunck_close(h);
  // Sources are stored packed at level 2; the document's lines read the
  // same packed as unpacked.
  if (b.source) qx_winbox_texteditorcrunch(b.source, 2);
  qx_winbox_texteditorsavechunck(b.source, h);
  qx_filechunck_openwrite(h, "KEXB");
  int32_t size = b.object ? b.objectsize : 0;
  qx_filechunck_writeint32(h, size);
  if (size > 0) qx_filechunck_write(h, b.object, size);
  qx_filechunck_close(h);
}

// An empty FIEL chunk stands for no field.
void writefield(int32_t h, const qx_tfield* f) {
  if (f) {
    qx_field_savechunck(f, h);
    return;
  }
  qx_filechunck_openwrite(h, "FIEL");
  qx_filechunck_close(h);
}

void writeproject(int32_t h, const qx_tbaseedstate& s) {
  const int32_t pack = qx_sys_getpack();
  qx_filechunck_openwrite(h, "PRJT");
  writeint(h, "VERS", QX_ENGINE_VERSION);
  writeint(h, "PACK", pack);
  qx_filechunck_openwrite(h, "MFLD");
  writefield(h, s.projectfield);
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "PCHD");
  const int32_t pchd = s.pchddata ? s.pchdsize : 0;
  qx_filechunck_writeint32(h, pchd);
  if (pchd > 0) qx_filechunck_writedata(h, pchd, s.pchddata, pack);
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "BASI");
  const int32_t nbbasic = s.basic ? s.nbbasic : 0;
  qx_filechunck_writeint32(h, nbbasic);
  // Sources are stored at pack level 2 whatever the current level is.
  qx_sys_setpack(2);
  for (int32_t i = 0; i < nbbasic; ++i) writeentry(h, s.basic[i]);
  qx_sys_setpack(pack);
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "FIEL");
  const int32_t nbfield = s.field ? s.nbfield : 0;
  qx_filechunck_writeint32(h, nbfield);
  for (int32_t i = 0; i < nbfield; ++i) writefield(h, s.field[i]);
  qx_filechunck_close(h);
  qx_filechunck_openwrite(h, "GRPH");
  const int32_t nbgraph = s.grapheditor ? s.nbgrapheditor : 0;
  qx_filechunck_writeint32(h, nbgraph);
  for (int32_t i = 0; i < nbgraph; ++i) qx_grapheditor_savechunck(s.grapheditor[i], h);
  qx_filechunck_close(h);
  qx_filechunck_close(h);
}

// ---- Reading ----

// Ends a read that met damaged data: one console line naming the chunk.
bool refuse(const char* tag) {
  char line[kText];
  qx_str_copy(line, "qx_baseed_loadproject() error: [");
  qx_str_append(line, tag);
  qx_str_append(line, "] corrupt!");
  qx_winbox_printcolorconsol(line, kRed);
  return false;
}

// An int of an open chunk; a chunk too short to hold it reads 0.
int32_t readint(int32_t h) {
  int32_t v = 0;
  if (qx_filechunck_readint32(h, &v) != 4) v = 0;
  return v;
}

// A count of a list chunk: negatives read as 0; more than its chunk's
// bytes can hold ends the read.
bool readcount(int32_t h, const qx_filechunckscope& scope, const char* tag, int32_t* count) {
  *count = readint(h);
  if (*count < 0) *count = 0;
  return *count <= scope.left() / 8 || refuse(tag);
}

void readtext(int32_t h, char* text) {
  std::memset(text, 0, kText);
  qx_filechunck_read(h, text, kText);
  text[kText - 1] = 0;
}

// The entry's chunks, each searched from *at, which moves behind each chunk
// found. False when the entry's data is damaged.
bool readentry(int32_t h, int32_t limit, int32_t* at, qx_tbaseedbasic* b) {
  static const char* const kTexts[] = {"LEVL", "KEXN", "LOCA"};
  char* const fields[] = {b->level, b->kexname, b->location};
  for (int32_t k = 0; k < 3; ++k) {
    qx_filechunckscope c(h, limit, kTexts[k], *at);
    if (!c.found()) continue;
    readtext(h, fields[k]);
    *at = c.close();
  }
  {
    qx_filechunckscope c(h, limit, "FLAG", *at);
    if (c.found()) {
      b->flags = readint(h);
      *at = c.close();
    }
  }
  {
    qx_filechunckscope c(h, limit, "POSI", *at);
    if (c.found()) {
      b->posx = readint(h);
      b->posy = readint(h);
      *at = c.close();
    }
  }
  int32_t behind = -1;
  {
    qx_filechunckscope c(h, limit, "ETXT", *at);
    if (c.found()) behind = c.close();
  }
  if (behind >= 0) {
    // The document reader finds the same chunk again; a damaged one gives
    // no source (it says so itself).
    b->source = qx_winbox_texteditorloadchunck(h, limit, *at);
    *at = behind;
  }
  qx_filechunckscope c(h, limit, "KEXB", *at);
  if (!c.found()) return true;
  int32_t size = readint(h);
  if (size < 0) size = 0;
  if (size > c.left()) return refuse("KEXB");
  if (size > 0) {
    b->object = static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(size), kSource, __LINE__));
    if (!b->object) return refuse("KEXB");
    b->objectsize = size;
    if (qx_filechunck_read(h, b->object, size) != size) return refuse("KEXB");
  }
  *at = c.close();
  return true;
}

bool readpchd(int32_t h, int32_t limit, int32_t pack, qx_tbaseedstate* s) {
  qx_filechunckscope c(h, limit, "PCHD", 0);
  if (!c.found()) return true;
  if (c.size() < 4) return refuse("PCHD");
  int32_t n = readint(h);
  if (n <= 0) return true;
  if (pack < 0 || pack > 5) {
    // A method the compressor does not know: the header is left out and the
    // rest of the project read.
    qx_winbox_printcolorconsol("qx_baseed_loadproject() error: [PACK] unknown, [PCHD] skipped!", kRed);
    return true;
  }
  const int64_t stored = c.left();
  // No method makes more of a packed byte than the compressor's bound, and
  // stored data is exactly as long as it says.
  if ((pack == 0 && n != stored) || n > stored * qx_crunch_maxexpansion) return refuse("PCHD");
  qx_townedblock<uint8_t> data(static_cast<uint8_t*>(qx_mem_tryalloc(static_cast<uint32_t>(n), kSource, __LINE__)));
  if (!data) return refuse("PCHD");
  if (qx_filechunck_readdata(h, static_cast<int32_t>(stored), n, data.get(), pack) != 0) return refuse("PCHD");
  s->pchdsize = n;
  s->pchddata = data.release();
  return true;
}

bool present(int32_t h, int32_t limit, const char* tag) {
  qx_filechunckscope c(h, limit, tag, 0);
  return c.found();
}

// BASI, or SCPT in older files.
bool readbasic(int32_t h, int32_t limit, qx_tbaseedstate* s) {
  const char* tag = present(h, limit, "BASI") ? "BASI" : "SCPT";
  qx_filechunckscope list(h, limit, tag, 0);
  if (!list.found()) return true;
  int32_t n = 0;
  if (!readcount(h, list, tag, &n)) return false;
  if (n == 0) return true;
  auto* entries = static_cast<qx_tbaseedbasic*>(
      qx_mem_tryclearalloc(static_cast<uint32_t>(n) * sizeof(qx_tbaseedbasic), kSource, __LINE__));
  if (!entries) return refuse(tag);
  s->basic = entries;
  s->nbbasic = n;
  int32_t at = 4;
  for (int32_t i = 0; i < n; ++i)
    if (!readentry(h, limit, &at, &entries[i])) return false;
  return true;
}

// A list chunk of FIEL or GRPH elements (the same tag as the list): the
// count, then each element searched from behind the one before.
template <class T>
bool readlist(int32_t h, int32_t limit, const char* tag, T* (*load)(int32_t, int32_t, int32_t), int32_t* count,
              T*** items) {
  qx_filechunckscope c(h, limit, tag, 0);
  if (!c.found()) return true;
  int32_t n = 0;
  if (!readcount(h, c, tag, &n)) return false;
  if (n == 0) return true;
  auto** array = static_cast<T**>(qx_mem_tryclearalloc(static_cast<uint32_t>(n) * sizeof(T*), kSource, __LINE__));
  if (!array) return refuse(tag);
  *items = array;
  *count = n;
  int32_t at = 4;
  for (int32_t i = 0; i < n; ++i) {
    int32_t behind = -1;
    {
      qx_filechunckscope e(h, limit, tag, at);
      if (e.found()) behind = e.close();
    }
    if (behind < 0) break;
    array[i] = load(h, limit, at);
    at = behind;
  }
  return true;
}

// -1 when the file holds no project at all, 0 when a damaged chunk ended
// the read part-way, 1 for the whole project.
int32_t readproject(int32_t h, int32_t limit, qx_tbaseedstate* s) {
  qx_filechunckscope root(h, limit, "PRJT", 0);
  if (!root.found()) {
    qx_winbox_printcolorconsol("qx_baseed_loadproject() error: [PRJT] not found!", kRed);
    return -1;
  }
  int32_t pack = 0;
  {
    qx_filechunckscope c(h, limit, "PACK", 0);
    if (c.found()) pack = readint(h);
  }
  {
    qx_filechunckscope c(h, limit, "MFLD", 0);
    if (c.found()) {
      bool filled = false;
      {
        qx_filechunckscope f(h, limit, "FIEL", 0);
        filled = f.found() && f.size() > 0;
      }
      // The empty FIEL chunk is "no project field", read silently.
      if (filled) s->projectfield = qx_field_loadchunck(h, limit, 0);
    }
  }
  // A damaged chunk ends the read; what was read is still the project.
  const bool whole = readpchd(h, limit, pack, s) && readbasic(h, limit, s) &&
                     readlist(h, limit, "FIEL", qx_field_loadchunck, &s->nbfield, &s->field) &&
                     readlist(h, limit, "GRPH", qx_grapheditor_loadchunck, &s->nbgrapheditor, &s->grapheditor);
  return whole ? 1 : 0;
}

}  // namespace

int32_t qx_baseed_saveproject(const char* filename) {
  return qx_filereplace_write("qx_baseed_saveproject", filename, [](int32_t h) {
    writeproject(h, *qx_baseed_getstate());
    return true;
  });
}

namespace {

// qx_baseed_loadproject, telling in *read how far the file read: -1 not at
// all (no project in it, or a shortage), 0 up to a damaged chunk, 1 whole.
// A file that does not open leaves it as it was.
qx_tbase* loadproject(qx_tbase* level, const char* filename, int32_t* read) {
  if (!filename) return level;
  const int32_t size = qx_file_getsize(filename);
  if (size <= 0) return level;
  qx_tbaseedstate* s = qx_baseed_getstate();
  if (level && level == s->base) level = nullptr;
  // A save asked for that failed keeps the open project: nothing is read.
  if (!qx_baseed_closeprojectasked()) return level;
  int32_t h = -1;
  qx_file_open(filename, &h, QX_FILE_READ);
  qx_tfileowner owned(h);
  if (h < 0) return level;
  // A read that runs short of memory takes no project at all: what it read
  // so far goes again, whether the shortage unwound it or was answered by a
  // reader's own failure.
  qx_tshortagewatch shortage;
  {
    qx_tonunwind drop([] { qx_baseed_freeproject(); });
    *read = readproject(h, size, s);
  }
  qx_file_close(h);
  if (shortage.ranshort()) {
    *read = -1;
    qx_baseed_freeproject();
    return level;
  }
  // The project tree lists scripts, templates and graphs in name order, and
  // the project field's texture-cache keys take effect; a damaged file's
  // project as read so far is brought up to date the same way.
  if (*read >= 0) qx_baseed_update(level);
  return level;
}

}  // namespace

bool qx_baseed_holdsproject(const char* filename) {
  const int32_t size = filename ? qx_file_getsize(filename) : 0;
  if (size <= 0) return false;
  int32_t h = -1;
  qx_file_open(filename, &h, QX_FILE_READ);
  qx_tfileowner owned(h);
  if (h < 0) return false;
  bool found = false;
  {
    qx_filechunckscope root(h, size, "PRJT", 0);
    found = root.found();
  }
  qx_file_close(h);
  return found;
}

qx_tbase* qx_baseed_loadproject(qx_tbase* level, const char* filename) {
  int32_t read = 1;
  return loadproject(level, filename, &read);
}

qx_tbase* qx_baseed_scriptloadproject(qx_tbase* level, const char* filename) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  int32_t read = 1;
  level = loadproject(level, filename, &read);
  // A file that does not open is said by the binding; one that opens and
  // holds no project, or a damaged one, here (a shortage said itself).
  if (read < 1 && qx_lowmem_getnbshortage() == shortages)
    qx_file_saynotread("qx_baseed_loadproject", filename,
                       read < 0 ? "not a project file" : "damaged (read up to the damage)");
  return level;
}
