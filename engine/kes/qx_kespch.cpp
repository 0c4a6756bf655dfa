// qx_kespch: precompiled headers (KPCH chunk files).
//
// A header holds the compile-time tables of a source (defines, templates,
// typed constant names, function declarations, user types, class types and
// class objects), each in its own chunk inside KPCH, so that a compilation
// starts with them without compiling their source again. The writer stores
// only what the current compilation added (each table from its mark on);
// the reader appends to the tables, keeping their parallel parts at the same
// index.
//
// A header is outside data. The reader takes the whole file into plain
// records first, checking every text length (1 to 512, the last byte the
// terminator) and every count against the bytes left in its chunk; only a
// header read whole and sound reaches the compiler tables, so a damaged file
// leaves them as they were.
#include <cstring>
#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kescompile.h"
#include "qx_kesio.h"

namespace {

// Files up to this version are refused; TYPE changed at 5970 and 5973, and
// CLST exists from 5971.
enum : int32_t {
  kRefusedVersion = 5714,
  kMemberTypeVersion = 5970,
  kClassTypeVersion = 5971,
  kTypeWordVersion = 5973,
};

// Smallest stored sizes of the entries, for bounding counts: an int32 is 4
// bytes, a text at least 5 (its length and a terminator).
enum : int32_t {
  kText = 5,
  kWord = 4,
};

// ---- A header read whole, before anything is appended ----

struct pchtemplate {
  std::string name;
  std::string declaration;
  int32_t nbparam = 0;
  std::vector<std::string> line;  // "template <name>", then the body lines
};

struct pchtype {
  std::string name;
  int32_t size = 0;
  std::vector<std::string> membername;
  std::vector<qx_tkesmember> member;
};

struct pchfunction {
  std::string name;
  qx_tkesdecl decl;
};

struct pchnamed {
  std::string name;
  std::string text;  // define value, class type's second text
  int32_t value = 0; // constant type code, class object's class type index
};

struct pchheader {
  std::vector<pchnamed> define;
  std::vector<pchtemplate> templates;
  std::vector<pchnamed> constant;
  std::vector<pchfunction> function;
  std::vector<pchtype> type;
  std::vector<pchnamed> classtype;
  std::vector<pchnamed> classobject;
};

// A table name: a text that is not empty (the tables hold no empty name).
bool readname(qx_tkeschunkreader& r, std::string* out) {
  char text[512];
  if (!qx_kesio_readtext(r, text, 1)) return false;
  if (!text[0]) return r.ok = false;
  *out = text;
  return true;
}

bool readtext(qx_tkeschunkreader& r, std::string* out) {
  char text[512];
  if (!qx_kesio_readtext(r, text, 1)) return false;
  *out = text;
  return true;
}

// The count that opens a table chunk, bounded by entries of entrysize bytes.
bool readcount(qx_tkeschunkreader& r, int32_t* count, int32_t entrysize) {
  return qx_kesio_readcount(r, count, entrysize, qx_kesio_left(r) - kWord);
}

bool readdefines(qx_tkeschunkreader& r, pchheader& h, int32_t) {
  int32_t n;
  if (!readcount(r, &n, 2 * kText)) return false;
  h.define.resize(static_cast<size_t>(n));
  for (pchnamed& d : h.define)
    if (!readname(r, &d.name) || !readtext(r, &d.text)) return false;
  return true;
}

bool readtemplates(qx_tkeschunkreader& r, pchheader& h, int32_t) {
  int32_t n;
  if (!readcount(r, &n, 2 * kText + 2 * kWord)) return false;
  h.templates.resize(static_cast<size_t>(n));
  for (pchtemplate& t : h.templates) {
    int32_t body;
    if (!readname(r, &t.name) || !readtext(r, &t.declaration) || !qx_kesio_readword(r, &t.nbparam) ||
        !qx_kesio_readcount(r, &body, kText, qx_kesio_left(r) - kWord))
      return false;
    t.line.resize(static_cast<size_t>(body));
    for (std::string& line : t.line)
      if (!readtext(r, &line)) return false;
  }
  return true;
}

bool readconstants(qx_tkeschunkreader& r, pchheader& h, int32_t) {
  int32_t n;
  if (!readcount(r, &n, kText + kWord)) return false;
  h.constant.resize(static_cast<size_t>(n));
  for (pchnamed& c : h.constant)
    if (!readname(r, &c.name) || !qx_kesio_readword(r, &c.value)) return false;
  return true;
}

bool readfunctions(qx_tkeschunkreader& r, pchheader& h, int32_t) {
  int32_t n;
  if (!readcount(r, &n, 2 * kText + 2 * kWord)) return false;
  h.function.resize(static_cast<size_t>(n));
  for (pchfunction& f : h.function) {
    int32_t nbparam;
    if (!qx_kesio_readword(r, &f.decl.kind) || !readname(r, &f.name) || !readtext(r, &f.decl.text) ||
        !qx_kesio_readcount(r, &nbparam, 2 * kWord, qx_kesio_left(r) - kWord))
      return false;
    f.decl.param.resize(static_cast<size_t>(nbparam));
    for (qx_tkesparam& p : f.decl.param)
      if (!qx_kesio_readword(r, &p.type) || !qx_kesio_readword(r, &p.usertype)) return false;
  }
  return true;
}

bool readtypes(qx_tkeschunkreader& r, pchheader& h, int32_t version) {
  const int32_t typeword = version < kTypeWordVersion ? kWord : 0;
  const int32_t membertext = version < kMemberTypeVersion ? kText : 0;
  int32_t n;
  if (!readcount(r, &n, kText + 2 * kWord + typeword)) return false;
  h.type.resize(static_cast<size_t>(n));
  for (pchtype& t : h.type) {
    int32_t ignored, nbmember;
    if (!readname(r, &t.name) || !qx_kesio_readword(r, &t.size) || (typeword && !qx_kesio_readword(r, &ignored)) ||
        !qx_kesio_readcount(r, &nbmember, kText + 3 * kWord + membertext, qx_kesio_left(r) - kWord))
      return false;
    t.membername.resize(static_cast<size_t>(nbmember));
    t.member.resize(static_cast<size_t>(nbmember));
    for (int32_t i = 0; i < nbmember; ++i) {
      std::string skipped;
      qx_tkesmember& m = t.member[static_cast<size_t>(i)];
      if (!readname(r, &t.membername[static_cast<size_t>(i)]) || (membertext && !readtext(r, &skipped)) ||
          !qx_kesio_readword(r, &m.kind) || !qx_kesio_readword(r, &m.size) || !qx_kesio_readword(r, &m.offset))
        return false;
    }
  }
  return true;
}

bool readclasstypes(qx_tkeschunkreader& r, pchheader& h, int32_t) {
  int32_t n;
  if (!readcount(r, &n, 2 * kText)) return false;
  h.classtype.resize(static_cast<size_t>(n));
  for (pchnamed& c : h.classtype)
    if (!readname(r, &c.name) || !readtext(r, &c.text)) return false;
  return true;
}

bool readclassobjects(qx_tkeschunkreader& r, pchheader& h, int32_t) {
  int32_t n;
  if (!readcount(r, &n, kText + kWord)) return false;
  h.classobject.resize(static_cast<size_t>(n));
  for (pchnamed& c : h.classobject)
    if (!readname(r, &c.name) || !qx_kesio_readword(r, &c.value)) return false;
  return true;
}

// The table chunks in file order, each with its reader.
struct pchchunk {
  const char* tag;
  bool (*read)(qx_tkeschunkreader& r, pchheader& h, int32_t version);
  int32_t since;  // the first version that has the chunk
};
constexpr pchchunk kChunks[] = {
    {"DEFI", readdefines, 0},    {"TMPL", readtemplates, 0}, {"CONS", readconstants, 0},
    {"FUNC", readfunctions, 0},  {"TYPE", readtypes, 0},     {"CLST", readclasstypes, kClassTypeVersion},
    {"CLSL", readclassobjects, 0},
};

// Reads every table chunk of the open KPCH chunk; false when one is damaged.
bool readtables(int32_t handle, pchheader& h, int32_t version) {
  for (const pchchunk& c : kChunks) {
    if (version < c.since) continue;
    bool found;
    qx_tkeschunkreader r = qx_kesio_openchild(handle, c.tag, 0, &found);
    if (!found) continue;  // a missing chunk adds nothing
    bool ok = c.read(r, h, version) && r.ok;
    qx_filechunck_close(handle);
    if (!ok) return false;
  }
  return true;
}

// ---- Appending to the compiler tables ----

void ensure(qx_tstringarray** table) {
  if (!*table) *table = qx_stringarray_new();
}

// Keeps a parallel vector as long as its string array, with the entry at i.
template <class T>
void place(std::vector<T>& v, int32_t i, T value) {
  if (i < 0) return;
  if (v.size() <= static_cast<size_t>(i)) v.resize(static_cast<size_t>(i) + 1);
  v[static_cast<size_t>(i)] = std::move(value);
}

void append(pchheader& h) {
  qx_tkescompiler& k = qx_kes_compiler;
  for (qx_tstringarray** t : {&k.definename, &k.constname, &k.functionname, &k.templatename, &k.typename_,
                              &k.sizeofname, &k.membername, &k.classtypename, &k.classobject})
    ensure(t);
  for (pchnamed& d : h.define) place(k.definevalue, qx_stringarray_insertstring(k.definename, d.name.c_str()), d.text);
  for (pchtemplate& t : h.templates) {
    qx_tkestemplate record;
    record.declaration = std::move(t.declaration);
    record.nbparam = t.nbparam;
    record.line = std::move(t.line);
    place(k.templates, qx_stringarray_insertstring(k.templatename, t.name.c_str()), std::move(record));
  }
  for (const pchnamed& c : h.constant) {
    int32_t i = qx_stringarray_insertstring(k.constname, c.name.c_str());
    if (i >= 0) qx_stringarray_setuservalue(k.constname, i, c.value);
  }
  for (pchfunction& f : h.function)
    place(k.function, qx_stringarray_insertstring(k.functionname, f.name.c_str()), std::move(f.decl));
  for (pchtype& t : h.type) {
    int32_t i = qx_stringarray_insertstring(k.typename_, t.name.c_str());
    if (i < 0) continue;
    std::string size = "sizeof::" + t.name;
    qx_stringarray_insertstring(k.sizeofname, size.c_str());
    for (size_t m = 0; m < t.member.size(); ++m) {
      int32_t e = qx_stringarray_insertstring(k.membername, t.membername[m].c_str());
      if (e < 0) continue;
      qx_stringarray_setuservalue(k.membername, e, i);
      qx_stringarray_setuserid(k.membername, e, static_cast<int32_t>(m));
      t.member[m].name = e;
    }
    place(k.type, i, qx_tkestype{t.size, std::move(t.member)});
  }
  for (pchnamed& c : h.classtype)
    place(k.classtyperecord, qx_stringarray_insertstring(k.classtypename, c.name.c_str()), std::move(c.text));
  for (const pchnamed& c : h.classobject) {
    int32_t i = qx_stringarray_insertstring(k.classobject, c.name.c_str());
    if (i >= 0) qx_stringarray_setuservalue(k.classobject, i, c.value);
  }
}

// ---- Writing ----

int32_t count(qx_tstringarray* table, int32_t mark) {
  int32_t n = qx_stringarray_getnbstring(table) - mark;
  return n > 0 ? n : 0;
}

const char* name(qx_tstringarray* table, int32_t i) {
  const char* s = qx_stringarray_getstring(table, i);
  return s ? s : "";
}

template <class T>
const T* at(const std::vector<T>& v, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
}

// Opens a table chunk with its count; the first entry's index.
int32_t opentable(int32_t handle, const char* tag, qx_tstringarray* table, int32_t mark) {
  qx_filechunck_openwrite(handle, tag);
  qx_kesio_writeword(handle, count(table, mark));
  return mark;
}

int32_t writeheader(int32_t handle) {
  const qx_tkescompiler& k = qx_kes_compiler;
  qx_filechunck_openwrite(handle, "KPCH");
  qx_filechunck_openwrite(handle, "VERS");
  qx_kesio_writeword(handle, QX_ENGINE_VERSION);
  qx_filechunck_close(handle);

  int32_t end = qx_stringarray_getnbstring(k.definename);
  for (int32_t i = opentable(handle, "DEFI", k.definename, k.markdefine); i < end; ++i) {
    const std::string* v = at(k.definevalue, i);
    qx_kesio_writetext(handle, name(k.definename, i));
    qx_kesio_writetext(handle, v ? v->c_str() : "");
  }
  qx_filechunck_close(handle);

  end = qx_stringarray_getnbstring(k.templatename);
  for (int32_t i = opentable(handle, "TMPL", k.templatename, k.marktemplate); i < end; ++i) {
    const qx_tkestemplate* t = at(k.templates, i);
    qx_kesio_writetext(handle, name(k.templatename, i));
    qx_kesio_writetext(handle, t ? t->declaration.c_str() : "");
    qx_kesio_writeword(handle, t ? t->nbparam : 0);
    qx_kesio_writeword(handle, t ? static_cast<int32_t>(t->line.size()) : 0);
    if (t)
      for (const std::string& line : t->line) qx_kesio_writetext(handle, line.c_str());
  }
  qx_filechunck_close(handle);

  end = qx_stringarray_getnbstring(k.constname);
  for (int32_t i = opentable(handle, "CONS", k.constname, k.markconst); i < end; ++i) {
    qx_kesio_writetext(handle, name(k.constname, i));
    qx_kesio_writeword(handle, qx_stringarray_getuservalue(k.constname, i));
  }
  qx_filechunck_close(handle);

  end = qx_stringarray_getnbstring(k.functionname);
  for (int32_t i = opentable(handle, "FUNC", k.functionname, k.markfunction); i < end; ++i) {
    const qx_tkesdecl* d = at(k.function, i);
    qx_kesio_writeword(handle, d ? d->kind : 0);
    qx_kesio_writetext(handle, name(k.functionname, i));
    qx_kesio_writetext(handle, d ? d->text.c_str() : "");
    qx_kesio_writeword(handle, d ? static_cast<int32_t>(d->param.size()) : 0);
    if (d)
      for (const qx_tkesparam& p : d->param) {
        qx_kesio_writeword(handle, p.type);
        qx_kesio_writeword(handle, p.usertype);
      }
  }
  qx_filechunck_close(handle);

  end = qx_stringarray_getnbstring(k.typename_);
  for (int32_t i = opentable(handle, "TYPE", k.typename_, k.marktype); i < end; ++i) {
    const qx_tkestype* t = at(k.type, i);
    qx_kesio_writetext(handle, name(k.typename_, i));
    qx_kesio_writeword(handle, t ? t->size : 0);
    qx_kesio_writeword(handle, t ? static_cast<int32_t>(t->member.size()) : 0);
    if (t)
      for (const qx_tkesmember& m : t->member) {
        qx_kesio_writetext(handle, name(k.membername, m.name));
        qx_kesio_writeword(handle, m.kind);
        qx_kesio_writeword(handle, m.size);
        qx_kesio_writeword(handle, m.offset);
      }
  }
  qx_filechunck_close(handle);

  end = qx_stringarray_getnbstring(k.classtypename);
  for (int32_t i = opentable(handle, "CLST", k.classtypename, k.markclasstype); i < end; ++i) {
    const std::string* record = at(k.classtyperecord, i);
    qx_kesio_writetext(handle, name(k.classtypename, i));
    qx_kesio_writetext(handle, record ? record->c_str() : "");
  }
  qx_filechunck_close(handle);

  end = qx_stringarray_getnbstring(k.classobject);
  for (int32_t i = opentable(handle, "CLSL", k.classobject, k.markclassobject); i < end; ++i) {
    qx_kesio_writetext(handle, name(k.classobject, i));
    qx_kesio_writeword(handle, qx_stringarray_getuservalue(k.classobject, i));
  }
  qx_filechunck_close(handle);
  return qx_filechunck_close(handle);
}

void reportload(const char* what) {
  char text[512];
  qx_str_copy(text, "qx_kes_loadprecompiledheader() error: ");
  qx_str_append(text, what);
  qx_kes_printerror("Internal error", text, 0);
}

}  // namespace

int32_t qx_kes_saveprecompiledheader(const char* filename) {
  return qx_kesio_writefile("qx_kes_saveprecompiledheader", filename, writeheader) == 0 ? 1 : 0;
}

int32_t qx_kes_loadprecompiledheader(const char* filename) {
  int32_t size = filename ? qx_file_getsize(filename) : 0;
  if (size <= 0) return 0;
  int32_t handle = -1;
  qx_file_open(filename, &handle, QX_FILE_READ);
  qx_tfileowner owned(handle);
  if (handle < 0) return 0;
  if (qx_filechunck_openread(handle, size, "KPCH", 0) < 0) {
    qx_file_close(handle);
    return 0;
  }
  int32_t version = 0;
  bool found;
  qx_tkeschunkreader r = qx_kesio_openchild(handle, "VERS", 0, &found);
  if (found) {
    if (!qx_kesio_readword(r, &version)) version = 0;
    qx_filechunck_close(handle);
  }
  pchheader header;
  bool ok = version > kRefusedVersion && readtables(handle, header, version);
  qx_filechunck_close(handle);
  qx_file_close(handle);
  if (version <= kRefusedVersion) {
    reportload("wrong version found");
    return 0;
  }
  if (!ok) {
    reportload("damaged file");
    return 0;
  }
  append(header);
  return 1;
}
