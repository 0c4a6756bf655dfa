// qx_kesfile: compiled classes in KESX chunks (read, written, loaded from
// .kex and packed .kez files) and the class listing file.
//
// A class file is outside data: every count, size, offset and name length is
// checked against the chunk that holds it before anything is allocated or
// copied, and a malformed class is released whole.
#include "qx_kes.h"

#include <cstring>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filereplace.h"
#include "qx_filememory.h"
#include "qx_kescompile.h"
#include "qx_kescompiler.h"
#include "qx_kesinstr.h"
#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_kesio.h"
#include "qx_kesstate.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_kes);

// The language's banner, stored in every class file's INFO chunk.
const char kBanner[] = "Kes script language, compiled class";

}  // namespace

enum : int32_t {
  kOldestVersion = 5715,
  kMaxStack = 1 << 20,  // larger stack capacities in a file are refused
};

// ---- Reading ----

namespace {

void* allocate(int32_t count, uint32_t size) {
  if (count <= 0) return nullptr;
  return qx_mem_clearalloc(static_cast<uint32_t>(count) * size, kSource, __LINE__);
}

// Reads one int32 chunk (NLAB, NKWD ...) into out; false when it is missing
// or short.
bool readsingle(int32_t handle, const char* tag, int32_t position, int32_t* out, int32_t* after) {
  bool found;
  qx_tkeschunkreader r = qx_kesio_openchild(handle, tag, position, &found);
  if (!found) return false;
  bool ok = qx_kesio_readword(r, out);
  int32_t next = qx_filechunck_close(handle);
  if (after) *after = next;
  return ok;
}

// A table of named entries, each followed by one int32 (LABE has one before
// as well): names into a string array, positions into an int array.
bool readtable(int32_t handle, const char* tag, int32_t count, qx_tstringarray** names, int32_t** positions) {
  bool found;
  qx_tkeschunkreader r = qx_kesio_openchild(handle, tag, 0, &found);
  if (!found) return false;
  *names = qx_stringarray_new();
  if (count > qx_kesio_left(r) / 9) r.ok = false;
  if (r.ok) *positions = static_cast<int32_t*>(allocate(count, 4));
  char name[512];
  for (int32_t i = 0; r.ok && i < count; ++i)
    if (qx_kesio_readname(r, name) && qx_kesio_readword(r, &(*positions)[i])) qx_stringarray_insertstring(*names, name);
  qx_filechunck_close(handle);
  return r.ok;
}

bool readblock(int32_t handle, const char* tag, int32_t size, uint8_t** out) {
  bool found;
  qx_tkeschunkreader r = qx_kesio_openchild(handle, tag, 0, &found);
  if (!found) return false;
  if (size > qx_kesio_left(r)) r.ok = false;
  if (r.ok && size > 0) {
    *out = static_cast<uint8_t*>(allocate(size, 1));
    // A block that could not be had is no block: its size would otherwise
    // make the linker take addresses inside a null block.
    if (!*out) r.ok = false;
    qx_kesio_readbytes(r, *out, size);
  }
  qx_filechunck_close(handle);
  return r.ok;
}

bool readlabels(int32_t handle, qx_tkesclass* c) {
  bool found;
  qx_tkeschunkreader r = qx_kesio_openchild(handle, "LABE", 0, &found);
  if (!found) return false;
  c->labelname = qx_stringarray_new();
  if (c->nblabel > qx_kesio_left(r) / 13) r.ok = false;
  if (r.ok) c->label = static_cast<qx_tkeslabel*>(allocate(c->nblabel, sizeof(qx_tkeslabel)));
  char name[512];
  for (int32_t i = 0; r.ok && i < c->nblabel; ++i)
    if (qx_kesio_readword(r, &c->label[i].index) && qx_kesio_readname(r, name) && qx_kesio_readword(r, &c->label[i].line))
      qx_stringarray_insertstring(c->labelname, name);
  qx_filechunck_close(handle);
  return r.ok;
}

bool readinstructions(int32_t handle, qx_tkesclass* c, int32_t version) {
  bool found;
  qx_tkeschunkreader r = qx_kesio_openchild(handle, "KYWD", 0, &found);
  if (!found) return false;
  const int32_t head = version > 5968 ? 16 : 12;
  if (c->nbinstruction > qx_kesio_left(r) / head) r.ok = false;
  if (r.ok) c->instruction = static_cast<qx_tkesinstruction*>(allocate(c->nbinstruction + 1, sizeof(qx_tkesinstruction)));
  uint8_t b[28];
  for (int32_t i = 0; r.ok && i < c->nbinstruction; ++i) {
    qx_tkesinstruction& in = c->instruction[i];
    if (version > 5968 && !qx_kesio_readword(r, &in.line)) break;
    if (!qx_kesio_readword(r, &in.sourceline) || !qx_kesio_readword(r, &in.opcode) || !qx_kesio_readcount(r, &in.nboperand, 28, qx_kesio_left(r))) break;
    in.operand = static_cast<qx_tkesoperand*>(allocate(in.nboperand, sizeof(qx_tkesoperand)));
    for (int32_t k = 0; k < in.nboperand && qx_kesio_readbytes(r, b, 28); ++k) {
      qx_tkesoperand& o = in.operand[k];
      o.name = static_cast<int32_t>(qx_rd32(b));
      o.variable = static_cast<int32_t>(qx_rd32(b + 4));
      o.intvalue = static_cast<int32_t>(qx_rd32(b + 8));
      o.floatvalue = qx_rdf32(b + 12);
      o.voidvalue = qx_rd32(b + 16);
      o.elementtype = static_cast<int32_t>(qx_rd32(b + 20));
      o.byteoffset = static_cast<int32_t>(qx_rd32(b + 24));
    }
  }
  qx_filechunck_close(handle);
  return r.ok;
}

// Operand texts of the layouts up to 5971: a block of zero-terminated texts,
// each operand naming its text by byte offset. Gives the tag of the chunk
// that is missing or malformed, or null.
const char* readoldtexts(int32_t handle, qx_tkesclass* c) {
  int32_t size;
  if (!readsingle(handle, "NKWT", 0, &size, nullptr) || size < 0) return "NKWT";
  uint8_t* block = nullptr;
  const bool found = readblock(handle, "KYWT", size, &block);
  const qx_townedblock<uint8_t> owned(block);
  if (!found) return "KYWT";
  c->operandname = qx_stringarray_new();
  for (int32_t i = 0; i < c->nbinstruction; ++i)
    for (int32_t k = 0; k < c->instruction[i].nboperand; ++k) {
      qx_tkesoperand& o = c->instruction[i].operand[k];
      int32_t at = o.name;
      const void* end = at >= 0 && at < size ? std::memchr(block + at, 0, static_cast<size_t>(size - at)) : nullptr;
      o.name = end ? qx_stringarray_insertstring(c->operandname, reinterpret_cast<const char*>(block + at)) : -1;
      if (o.name >= 0) {
        qx_stringarray_setuservalue(c->operandname, o.name, i);
        qx_stringarray_setuserid(c->operandname, o.name, k);
      }
    }
  return nullptr;
}

bool readvariables(int32_t handle, qx_tkesclass* c, int32_t count) {
  bool found;
  qx_tkeschunkreader r = qx_kesio_openchild(handle, "VARB", 0, &found);
  if (!found) return false;
  if (count > qx_kesio_left(r) / 10) r.ok = false;
  char name[512];
  for (int32_t i = 0; r.ok && i < count; ++i) {
    int32_t type, value = 0;
    if (!qx_kesio_readname(r, name) || !qx_kesio_readword(r, &type)) break;
    if (type >= 0 && type <= 2 && !qx_kesio_readword(r, &value)) break;
    qx_kes_insertvariable(c, name, type, static_cast<uint32_t>(value));
  }
  qx_filechunck_close(handle);
  return r.ok;
}

// Operands stored as variables name a cell of the writer's table; they are
// bound again by name here (or become the int constant 0), so no stored
// index or address is ever used as one of this machine.
void rebindvariables(qx_tkesclass* c) {
  char scoped[512];
  for (int32_t i = 0; i < c->nbinstruction; ++i)
    for (int32_t k = 0; k < c->instruction[i].nboperand; ++k) {
      qx_tkesoperand& o = c->instruction[i].operand[k];
      if (o.variable < 0) continue;
      const char* text = qx_stringarray_getstring(c->operandname, o.name);
      int32_t v = -1;
      if (text) {
        qx_str_copy(scoped, c->name);
        qx_str_append(scoped, "::");
        qx_str_append(scoped, text);
        v = qx_stringarray_getstringindex(qx_kes_machine.variablename, scoped);
        if (v < 0) v = qx_stringarray_getstringindex(qx_kes_machine.variablename, text);
      }
      if (v >= 0 && v < qx_kes_machine.nbvariable) {
        o.variable = v;
        o.voidvalue = qx_to32(&qx_kes_machine.variable[v].value);
      } else {
        o.variable = QX_KES_CONST;
        o.intvalue = 0;
        o.floatvalue = 0.0f;
        o.voidvalue = 0;
      }
    }
}

// Every operand stored as a text (kind -5) points into its own text: one
// whose name entry is absent (no KYWT chunk, or an index outside the table)
// has nothing to point at, and the class is refused.
bool textsfound(qx_tkesclass* c) {
  for (int32_t i = 0; i < c->nbinstruction; ++i)
    for (int32_t k = 0; k < c->instruction[i].nboperand; ++k) {
      const qx_tkesoperand& o = c->instruction[i].operand[k];
      if (o.variable == QX_KES_TEXT && !qx_stringarray_getstring(c->operandname, o.name)) return false;
    }
  return true;
}

void missing(const char* tag) {
  char text[512];
  qx_str_copy(text, "qx_kes_loadchunck() error: [");
  qx_str_append(text, tag);
  qx_str_append(text, "] not found!");
  qx_kes_printerror("Internal error", text, 0);
}

// Releases a class that never entered the class table.
void discard(qx_tkesclass* c) { qx_kes_release(c); }

// Reads the class of the open KESX chunk. Null with *bad set when a
// required chunk is missing or malformed; null alone for a wrong version.
qx_tkesclass* readclass(int32_t handle, bool* bad) {
  *bad = true;
  int32_t version, n;
  if (!readsingle(handle, "VERS", 0, &version, nullptr)) return missing("VERS"), nullptr;
  auto* c = static_cast<qx_tkesclass*>(qx_mem_clearalloc(sizeof(qx_tkesclass), kSource, __LINE__));
  if (!c) return nullptr;
  // A shortage that unwinds through the read takes the part-read class.
  qx_tonunwind drop([&] { discard(c); });
  bool found;
  qx_tkeschunkreader r = qx_kesio_openchild(handle, "CLAS", 0, &found);
  if (found) qx_kesio_readbytes(r, c->name, 512);
  if (found) qx_filechunck_close(handle);
  c->name[511] = 0;
  if (!found || !r.ok) return missing("CLAS"), discard(c), nullptr;
  if (version < kOldestVersion || version > QX_ENGINE_VERSION) {
    char text[512];
    qx_str_copy(text, "qx_kes_loadchunck() error: wrong version found, class: ");
    qx_str_append(text, c->name);
    qx_kes_printerror("Internal error", text, 0);
    discard(c);
    *bad = false;
    return nullptr;
  }
  int32_t after;
  if (!readsingle(handle, "NSTK", 0, &n, &after) || n < 0 || n > kMaxStack) return missing("NSTK"), discard(c), nullptr;
  qx_kes_reservecallstack(n);
  if (!readsingle(handle, "NSTK", after, &n, nullptr) || n < 0 || n > kMaxStack)
    return missing("NSTD"), discard(c), nullptr;
  qx_kes_reservedatastack(n);
  if (!readsingle(handle, "NLAB", 0, &c->nblabel, nullptr) || c->nblabel < 0) return missing("NLAB"), discard(c), nullptr;
  if (!readlabels(handle, c)) return missing("LABE"), discard(c), nullptr;
  if (!readsingle(handle, "NKWD", 0, &c->nbinstruction, nullptr) || c->nbinstruction < 0)
    return c->nbinstruction = 0, missing("NKWD"), discard(c), nullptr;
  if (!readinstructions(handle, c, version)) return missing("KYWD"), discard(c), nullptr;
  if (version > 5971) {
    if (qx_filechunck_openread(handle, INT32_MAX, "KYWT", 0) >= 0) {
      c->operandname = qx_stringarray_loadchunck(handle, INT32_MAX, 0);
      qx_filechunck_close(handle);
    }
    if (!c->operandname) c->operandname = qx_stringarray_new();
  } else if (const char* tag = readoldtexts(handle, c)) {
    return missing(tag), discard(c), nullptr;
  }
  if (!textsfound(c)) return missing("KYWT"), discard(c), nullptr;
  // The tables: count chunk, then its entries or block.
  struct {
    const char *counttag, *tag;
    int32_t* count;
    qx_tstringarray** names;
    int32_t** positions;
    uint8_t** block;
    int32_t unit;
  } tables[] = {
      {"NTBS", "TABS", &c->nbstring, &c->stringname, &c->stringoffset, nullptr, 0},
      {"NDTS", "DATS", &c->stringsize, nullptr, nullptr, &c->stringblock, 1},
      {"NTAB", "TABL", &c->nbwordlabel, &c->wordlabelname, &c->wordlabel, nullptr, 0},
      {"NDAT", "DATA", &c->nbword, nullptr, nullptr, reinterpret_cast<uint8_t**>(&c->wordblock), 4},
      {"NTBB", "TABB", &c->nbbytelabel, &c->bytelabelname, &c->bytelabel, nullptr, 0},
      {"NDTB", "DATB", &c->bytesize, nullptr, nullptr, &c->byteblock, 1},
  };
  for (auto& t : tables) {
    if (!readsingle(handle, t.counttag, 0, t.count, nullptr) || *t.count < 0 || *t.count > (1 << 28))
      return *t.count = 0, missing(t.counttag), discard(c), nullptr;
    bool ok = t.block ? readblock(handle, t.tag, *t.count * t.unit, t.block)
                      : readtable(handle, t.tag, *t.count, t.names, t.positions);
    if (!ok) return missing(t.tag), discard(c), nullptr;
  }
  for (int32_t i = 0; i < c->nbword; ++i) c->wordblock[i] = qx_rd32(&c->wordblock[i]);
  if (!readsingle(handle, "NVAR", 0, &n, nullptr) || n < 0) return missing("NVAR"), discard(c), nullptr;
  if (!readvariables(handle, c, n)) return missing("VARB"), discard(c), nullptr;
  // KSRC, when present, holds the source document; one without lines is
  // no source.
  if (qx_filechunck_openread(handle, INT32_MAX, "KSRC", 0) >= 0) {
    auto* document = qx_winbox_texteditorloadchunck(handle, INT32_MAX, 0);
    qx_filechunck_close(handle);
    if (qx_winbox_texteditorgetnbline(document) > 0) c->source = document;
    else qx_winbox_texteditorfree(document);
  }
  rebindvariables(c);
  *bad = false;
  return c;
}

// A file cut short (a copy or download that stopped) ends inside its last
// class chunk, which the chunk search then does not find: the classes before
// the cut load, and the cut is said once. Read at the top level only, where
// positions are the file's own.
void reportcut(int32_t handle, int32_t limit, int32_t position) {
  if (qx_filechunck_getsize(handle) != 0 || position < 0 || position >= limit) return;
  uint8_t head[8] = {};
  const int32_t n = limit - position < 8 ? limit - position : 8;
  qx_file_seek(handle, position, 0);
  if (qx_file_read(handle, head, n) != n || std::memcmp(head, "KESX", n < 4 ? n : 4) != 0) return;
  if (n == 8 && position + static_cast<int64_t>(qx_rd32(head + 4)) <= limit) return;
  qx_winbox_printconsol("qx_kes_loadchunck() error: class file cut short");
}

}  // namespace

namespace {

qx_tkesclass* loadinto(int32_t group, int32_t handle, int32_t limit, int32_t position) {
  qx_tkesmachine& m = qx_kes_machine;
  qx_kes_createregisters();
  qx_tkesclass* first = nullptr;
  int32_t read = 0;
  bool bad = false;
  while (qx_filechunck_openread(handle, limit, "KESX", position) >= 0) {
    qx_tkesclass* c = readclass(handle, &bad);
    position = qx_filechunck_close(handle);
    if (bad) break;
    if (!c) continue;
    {
      // The class is this loop's until it is a member of the load's group.
      qx_tonunwind drop([&] { qx_kes_release(c); });
      qx_kes_insertclass(c);
      qx_kes_compactoperands(c);
      c->flag |= QX_KES_RESOLVED;
      qx_kes_addtolinkgroup(group, c);
    }
    if (!first) first = c;
    ++read;
  }
  if (!bad) reportcut(handle, limit, position);
  if (m.nbclass == 0) qx_kes_freevariables();
  if (read)
    for (int32_t k = 0; k < m.nbclass; ++k) qx_kes_compilesetreference(m.klass[k]);
  qx_kes_removeemptylinkgroup(group);
  return first;
}

// Frees the classes of a load that failed, with their group; the registers
// and the stacks the load reserved go when no class is left.
void dropgroup(int32_t group) {
  qx_tkesmachine& m = qx_kes_machine;
  if (group >= 0 && group < m.nblinkgroup && m.linkgroup[group].nbmember > 0)
    qx_kes_freelink(m.linkgroup[group].member[0]);
  qx_kes_removeemptylinkgroup(group);
  if (m.nbclass > 0) return;
  qx_kes_freevariables();
  qx_kes_freeidlestacks();
}

}  // namespace

qx_tkesclass* qx_kes_loadchunck(int32_t handle, int32_t limit, int32_t position) {
  const int32_t group = qx_kes_newlinkgroup();
  const int32_t open = qx_filechunck_getdepth(handle);
  const qx_tshortagewatch shortage;
  qx_tkesclass* first = nullptr;
  {
    // Nothing a load a shortage unwinds through read stays: its classes,
    // its group, the chunks it had open on the caller's handle.
    qx_tonunwind drop([&] {
      qx_filechunck_closeto(handle, open);
      dropgroup(group);
    });
    first = loadinto(group, handle, limit, position);
  }
  // A request the heap refused without throwing fails the load whole too.
  // (A load that read no class has already taken its empty group away.)
  if (!shortage.ranshort()) return first;
  qx_tmemsoftscope soft;
  if (first) dropgroup(group);
  else if (qx_kes_machine.nbclass == 0) qx_kes_freeidlestacks();
  return nullptr;
}

namespace {

// Reads the whole of a file into a new block; null when it cannot.
qx_townedblock<uint8_t> readall(const char* filename, int32_t size) {
  qx_tkesopenfile file(filename);
  if (file.handle < 0) return nullptr;
  qx_townedblock<uint8_t> data(static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(size), kSource, __LINE__)));
  if (data && qx_file_read(file.handle, data.get(), size) != size) data.reset();
  return data;
}

// A file of the memory file system, taken out again when its reader is
// done, a shortage included.
struct memoryfile {
  const char* name;
  ~memoryfile() { qx_filememory_uninstall(name); }
};

}  // namespace

qx_tkesclass* qx_kes_load(const char* filename) {
  if (!filename) return nullptr;
  int32_t size = qx_file_getsize(filename);
  if (size <= 0) return nullptr;
  qx_tkesclass* c = nullptr;
  {
    qx_tkesopenfile file(filename);
    if (file.handle < 0) return nullptr;
    c = qx_kes_loadchunck(file.handle, size, 0);
  }
  if (c) return c;
  // No class: the file may be packed (a .kez, which may hold another).
  char temporary[512];
  qx_sys_getfiletmp(temporary);
  qx_townedblock<void> unpacked;
  int32_t unpackedsize = 0;
  {
    qx_townedblock<uint8_t> data = readall(filename, size);
    if (!data) return nullptr;
    memoryfile packed{temporary};
    qx_filememory_directinstall(temporary, data.get(), size);
    data.reset();
    void* bytes = nullptr;
    qx_packfile_load(temporary, nullptr, &bytes, &unpackedsize);
    unpacked.reset(bytes);
  }
  if (unpackedsize > 0 && unpacked) {
    memoryfile plain{temporary};
    qx_filememory_directinstall(temporary, unpacked.get(), unpackedsize);
    c = qx_kes_load(temporary);
  }
  return c;
}

qx_tkesclass* qx_kes_compile(const char* filename) {
  qx_tkesclass* c = qx_kes_load(filename);
  if (c) return c;
  // Not a class file: source text, read in one go and compiled line by
  // line from its bytes (the lines a document of it would hold).
  int32_t size = qx_file_getsize(filename);
  // The block before the handle: a shortage leaves no handle open.
  qx_townedblock<char> text(
      size > 0 ? static_cast<char*>(qx_mem_alloc(static_cast<uint32_t>(size), kSource, __LINE__)) : nullptr);
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return nullptr;
  int32_t length = text ? qx_file_read(handle, text.get(), size) : 0;
  qx_file_close(handle);
  if (length < 0) length = 0;
  qx_kescompile_precompiletext(text.get(), length);
  text.reset();
  return qx_kes_finishprecompilation();
}

// ---- Writing ----

namespace {

void writesingle(int32_t handle, const char* tag, int32_t v) {
  qx_filechunck_openwrite(handle, tag);
  qx_kesio_writeword(handle, v);
  qx_filechunck_close(handle);
}

void writetable(int32_t handle, const char* tag, int32_t count, qx_tstringarray* names, const int32_t* positions) {
  qx_filechunck_openwrite(handle, tag);
  for (int32_t i = 0; i < count; ++i) {
    qx_kesio_writetext(handle, qx_stringarray_getstring(names, i));
    qx_kesio_writeword(handle, positions[i]);
  }
  qx_filechunck_close(handle);
}

void writeblock(int32_t handle, const char* tag, const void* block, int32_t size) {
  qx_filechunck_openwrite(handle, tag);
  if (size > 0 && block) qx_filechunck_write(handle, block, size);
  qx_filechunck_close(handle);
}

}  // namespace

int32_t qx_kes_savechunck(qx_tkesclass* c, int32_t handle) {
  const qx_tkesmachine& m = qx_kes_machine;
  qx_filechunck_openwrite(handle, "KESX");
  if (!c || (c->flag & QX_KES_NOSAVE)) return qx_filechunck_close(handle);
  writesingle(handle, "VERS", QX_ENGINE_VERSION);
  char name[512] = {};
  qx_str_copy(name, c->name);
  qx_filechunck_openwrite(handle, "CLAS");
  qx_filechunck_write(handle, name, 512);
  qx_filechunck_close(handle);
  writesingle(handle, "NSTK", m.callcapacity);
  writesingle(handle, "NSTK", m.datacapacity);
  writesingle(handle, "NLAB", c->nblabel);
  qx_filechunck_openwrite(handle, "LABE");
  for (int32_t i = 0; i < c->nblabel; ++i) {
    qx_kesio_writeword(handle, c->label[i].index);
    qx_kesio_writetext(handle, qx_stringarray_getstring(c->labelname, i));
    qx_kesio_writeword(handle, c->label[i].line);
  }
  qx_filechunck_close(handle);
  writesingle(handle, "NKWD", c->nbinstruction);
  qx_filechunck_openwrite(handle, "KYWD");
  for (int32_t i = 0; i < c->nbinstruction; ++i) {
    const qx_tkesinstruction& in = c->instruction[i];
    qx_kesio_writeword(handle, in.line);
    qx_kesio_writeword(handle, in.sourceline);
    qx_kesio_writeword(handle, in.opcode);
    qx_kesio_writeword(handle, in.nboperand);
    for (int32_t k = 0; k < in.nboperand; ++k) {
      const qx_tkesoperand& o = in.operand[k];
      uint8_t b[28];
      qx_wr32(b, static_cast<uint32_t>(o.name));
      qx_wr32(b + 4, static_cast<uint32_t>(o.variable));
      qx_wr32(b + 8, static_cast<uint32_t>(o.intvalue));
      qx_wrf32(b + 12, o.floatvalue);
      qx_wr32(b + 16, o.voidvalue);
      qx_wr32(b + 20, static_cast<uint32_t>(o.elementtype));
      qx_wr32(b + 24, static_cast<uint32_t>(o.byteoffset));
      qx_filechunck_write(handle, b, 28);
    }
  }
  qx_filechunck_close(handle);
  qx_filechunck_openwrite(handle, "KYWT");
  qx_stringarray_savechunck(c->operandname, handle);
  qx_filechunck_close(handle);
  writesingle(handle, "NTBS", c->nbstring);
  writetable(handle, "TABS", c->nbstring, c->stringname, c->stringoffset);
  writesingle(handle, "NDTS", c->stringsize);
  writeblock(handle, "DATS", c->stringblock, c->stringsize);
  writesingle(handle, "NTAB", c->nbwordlabel);
  writetable(handle, "TABL", c->nbwordlabel, c->wordlabelname, c->wordlabel);
  writesingle(handle, "NDAT", c->nbword);
  qx_filechunck_openwrite(handle, "DATA");
  for (int32_t i = 0; i < c->nbword; ++i) qx_kesio_writeword(handle, static_cast<int32_t>(c->wordblock[i]));
  qx_filechunck_close(handle);
  writesingle(handle, "NTBB", c->nbbytelabel);
  writetable(handle, "TABB", c->nbbytelabel, c->bytelabelname, c->bytelabel);
  writesingle(handle, "NDTB", c->bytesize);
  writeblock(handle, "DATB", c->byteblock, c->bytesize);
  writesingle(handle, "NVAR", c->nbvariable);
  qx_filechunck_openwrite(handle, "VARB");
  for (int32_t i = 0; i < c->nbvariable; ++i) {
    int32_t v = c->variable[i];
    const qx_tkesvariable cell = v >= 0 && v < m.nbvariable ? m.variable[v] : qx_tkesvariable{-1, 0};
    qx_kesio_writetext(handle, qx_stringarray_getstring(m.variablename, v));
    qx_kesio_writeword(handle, cell.type);
    if (cell.type >= 0 && cell.type <= 2) qx_kesio_writeword(handle, static_cast<int32_t>(cell.value));
  }
  qx_filechunck_close(handle);
  // The source document, packed at level 2 (classes keep their sources
  // packed), or an empty ETXT chunk when there is none.
  qx_filechunck_openwrite(handle, "KSRC");
  qx_winbox_texteditorcrunch(static_cast<qx_ttexteditor*>(c->source), 2);
  qx_winbox_texteditorsavechunck(static_cast<qx_ttexteditor*>(c->source), handle);
  qx_filechunck_close(handle);
  writeblock(handle, "INFO", kBanner, static_cast<int32_t>(sizeof(kBanner) - 1));
  return qx_filechunck_close(handle);
}

int32_t qx_kes_save(qx_tkesclass* c, const char* filename) {
  return qx_kesio_writefile("qx_kes_save", filename, [c](int32_t handle) { return qx_kes_savechunck(c, handle); });
}

namespace {

// Every class chunk in table order; the bytes written.
int32_t writeall(int32_t handle) {
  int32_t size = 0;
  for (int32_t k = 0; k < qx_kes_machine.nbclass; ++k) size += qx_kes_savechunck(qx_kes_machine.klass[k], handle);
  return size;
}

}  // namespace

int32_t qx_kes_saveallchunck(int32_t handle) {
  writeall(handle);
  return 0;
}

int32_t qx_kes_saveall(const char* filename) { return qx_kesio_writefile("qx_kes_saveall", filename, writeall); }

// ---- Listing file ----

namespace {

// Suffixes of the element types 0 to 15 as listings print them.
const char* const kSuffix[16] = {"",       ".int",    ".float",  ".long",   ".void",   ".int8",
                                        ".uint8", ".int16",  ".uint16", ".int32",  ".uint32", ".int64",
                                        ".uint64", ".float16", ".float32", ".float64"};

void appendelement(char* text, const qx_tkesoperand* o) {
  if (o->elementtype < 1 || o->elementtype > 15) return;
  qx_str_append(text, ".");
  qx_str_appenddec(text, o->byteoffset);
  qx_str_append(text, kSuffix[o->elementtype]);
}

void writeline(int32_t handle, const char* text) {
  qx_file_write(handle, text, qx_str_getsize(text));
  qx_file_write(handle, "\n", 1);
}

// " //" and a source line without its leading blanks and tabs; nothing
// when there is no such line.
void appendsource(char* text, const char* line) {
  if (!line) return;
  while (*line == ' ' || *line == '\t') ++line;
  qx_str_append(text, " //");
  qx_str_append(text, line);
}

void padto(char* text, int32_t length) {
  while (qx_str_getsize(text) < length && qx_str_getsize(text) < 511) qx_str_append(text, " ");
}

bool isstringoperand(const char* t) {
  static const char kPrefix[] = "string::";
  for (int i = 0; i < 8; ++i) {
    char ch = t[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    if (ch != kPrefix[i]) return false;
  }
  return true;
}

// The listing of the whole class, line by line.
void disassemble(qx_tkesclass* c, int32_t handle) {
  char line[512];
  qx_str_copy(line, "class ");
  qx_str_append(line, c->name);
  writeline(handle, line);
  writeline(handle, "");
  for (int32_t i = 0; i < c->nbvariable; ++i) {
    int32_t v = c->variable[i];
    if (v < 0 || v >= qx_kes_machine.nbvariable) continue;
    qx_str_copy(line, "dim ");
    qx_str_append(line, qx_stringarray_getstring(qx_kes_machine.variablename, v));
    qx_str_append(line, ",");
    static const char* const kType[3] = {"int", "float", "void"};
    int32_t t = qx_kes_machine.variable[v].type;
    if (t >= 0 && t <= 2) qx_str_append(line, kType[t]);
    writeline(handle, line);
  }
  for (int32_t i = 0; i < c->nbinstruction; ++i) {
    for (int32_t l = 0; l < c->nblabel; ++l)
      if (c->label[l].index == i) {
        qx_str_copy(line, "label ");
        qx_str_append(line, qx_stringarray_getstring(c->labelname, l));
        if (c->source) {
          padto(line, 57);
          appendsource(line, qx_kes_getsourceline(c, c->label[l].line));
        }
        writeline(handle, line);
      }
    const qx_tkesinstruction& in = c->instruction[i];
    qx_str_copy(line, "  ");
    const char* mnemonic = qx_kesinstr_getname(in.opcode);
    qx_str_append(line, mnemonic ? mnemonic : "");
    padto(line, 21);
    qx_str_append(line, " ");
    const bool jump = in.opcode == 2 || in.opcode == 3;
    const bool branch = in.opcode >= 36 && in.opcode <= 47;
    for (int32_t n = 0; n < in.nboperand; ++n) {
      const qx_tkesoperand& o = in.operand[n];
      const char* t = qx_stringarray_getstring(c->operandname, o.name);
      if (!t) t = "";
      if (n > 0) qx_str_append(line, ",");
      if (isstringoperand(t)) {
        qx_str_append(line, "string::\"");
        qx_str_append(line, t + 8);
        qx_str_append(line, "\"");
      } else {
        if (jump || (branch && n == 2)) qx_str_append(line, "const::");
        qx_str_append(line, t);
      }
      appendelement(line, &o);
    }
    if (qx_kes_isnewsourceline(c, i)) appendsource(line, qx_kes_getsourceline(c, in.sourceline));
    writeline(handle, line);
  }
}

}  // namespace

int32_t qx_kes_disassembletofile(qx_tkesclass* c, const char* filename) {
  if (!c) return -1;
  return qx_filereplace_write("qx_kes_disassembletofile", filename, [c](int32_t handle) {
    disassemble(c, handle);
    return true;
  });
}
