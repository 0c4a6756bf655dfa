// qx_kesdefine: the directives that fill the compiler's name tables rather
// than the class: text definitions, typed constants, enumerations, user
// types and their members, templates, the class name and includes. The
// expansion of names (qx_kesname.cpp) reads what they leave: a define's
// value, "sizeof::<name>" sizes, member offsets, template bodies.
//
// Every table keeps its parallel parts at one index: a define's name and
// value, a type's record, name and size name; a member's record holds the
// index of its name, whose entry carries the type and the member's position.
#include <cstring>

#include "qx_kes.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kescompile.h"

namespace {

int32_t find(qx_tstringarray* a, const char* s) { return a ? qx_stringarray_getstringindex(a, s) : -1; }

bool isdigit(char ch) { return ch >= '0' && ch <= '9'; }

bool field(const char* line, int32_t n, char* out) { return qx_kes_getfield(out, line, n) >= 0; }

void adddefine(const char* name, const char* value) {
  qx_tkescompiler& k = qx_kes_compiler;
  qx_stringarray_insertstring(k.definename, name);
  k.definevalue.emplace_back(value);
}

void adddefine(const char* name, int32_t value) {
  char text[16];
  qx_str_inttodec(text, value);
  adddefine(name, text);
}

// "sizeof::<name>"; false when it would not fit.
bool sizename(const char* name, char* out) { return qx_kescompile_build(out, {"sizeof::", name}); }

// A new type of that size, without members: its record, name and size name.
int32_t addtype(const char* name, int32_t size) {
  qx_tkescompiler& k = qx_kes_compiler;
  char sizeof_[512];
  sizename(name, sizeof_);
  k.type.push_back({size, {}});
  qx_stringarray_insertstring(k.typename_, name);
  qx_stringarray_insertstring(k.sizeofname, sizeof_);
  return static_cast<int32_t>(k.type.size()) - 1;
}

// Appends a member to type t at the type's current end.
void addmember(int32_t t, const char* name, int32_t kind, int32_t size) {
  qx_tkescompiler& k = qx_kes_compiler;
  qx_tkestype& type = k.type[static_cast<size_t>(t)];
  const int32_t position = static_cast<int32_t>(type.member.size());
  int32_t entry = qx_stringarray_insertstring(k.membername, name);
  qx_stringarray_setuservalue(k.membername, entry, t);
  qx_stringarray_setuserid(k.membername, entry, position);
  type.member.push_back({entry, kind, size, type.size});
  type.size += size;
  char sizeof_[512];
  if (sizename(name, sizeof_)) adddefine(sizeof_, size);
}

// Element kind and size of a member's type text.
struct membertype {
  const char* text;
  int32_t kind;
  int32_t size;
};
const membertype kMemberTypes[] = {
    {"int", 1, 4},     {"float", 2, 4},   {"long", 3, 4},    {"void", 4, 4},    {"string", 4, 512},
    {"int8", 5, 1},    {"uint8", 6, 1},   {"int16", 7, 2},   {"uint16", 8, 2},  {"int32", 9, 4},
    {"uint32", 10, 4}, {"int64", 11, 4},  {"uint64", 12, 4}, {"float16", 13, 2}, {"float32", 14, 4},
    {"float64", 15, 8},
};

// false for a text that names no type.
bool typeofmember(const char* text, int32_t* kind, int32_t* size) {
  for (const membertype& m : kMemberTypes)
    if (qx_kescompile_equal(text, m.text)) {
      *kind = m.kind;
      *size = m.size;
      return true;
    }
  int32_t user = find(qx_kes_compiler.typename_, text);
  if (user >= 0) {
    *kind = 16 + user;
    *size = 4;
    return true;
  }
  if (!isdigit(text[0])) return false;
  // A byte count: its kind tells how a single element of that width reads.
  int32_t n = qx_kescompile_readint(text);
  *kind = n < 2 ? 6 : n <= 3 ? 8 : 1;
  *size = n;
  return true;
}

// A member may repeat the name of a member of another type (lookups take
// the first), so the check of its name looks past the member names.
bool membernamecheck(qx_tkesclass* c, const char* written, char* stored) {
  qx_tkescompiler& k = qx_kes_compiler;
  qx_tstringarray* members = k.membername;
  k.membername = nullptr;
  bool ok = qx_kescompile_namecheck(c, written, stored);
  k.membername = members;
  return ok;
}

int32_t internal(const char* keyword, const char* line, int32_t number) {
  return qx_kescompile_failkeyword(keyword, "internal error", line, number);
}

}  // namespace

// ---- Definitions ----

int32_t qx_kes_compiledefine(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512], stored[512], value[512];
  if (qx_kes_checknbargument(line, 2) < 0 || !field(line, 1, name))
    return qx_kescompile_failkeyword("define", "invalid argument", line, number);
  if (!qx_kescompile_namecheck(c, name, stored))
    return qx_kescompile_failkeyword("define", "define_name error", line, number);
  if (find(qx_kes_compiler.definename, name) >= 0)
    return qx_kescompile_failkeyword("define", "define_name allready defined", line, number);
  // The value is expanded once, now: later changes of what it names do not
  // reach it.
  qx_kescompile_field(c, line, 2, value);
  adddefine(stored, value);
  return 1;
}

int32_t qx_kes_compileundefine(qx_tkesclass*, const char* line, int32_t number) {
  char name[512];
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 1) < 0 || !field(line, 1, name))
    return qx_kescompile_failkeyword("undefine", "invalid argument", line, number);
  int32_t d = find(k.definename, name);
  if (d < 0) return qx_kescompile_failkeyword("undefine", "define_name not defined", line, number);
  qx_stringarray_deletestring(k.definename, d);
  k.definevalue.erase(k.definevalue.begin() + d);
  return 1;
}

int32_t qx_kes_compileconst(qx_tkesclass* c, const char* line, int32_t number) {
  char written[512], name[512], type[512];
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 2) < 0 || !field(line, 1, written) || !field(line, 2, type))
    return qx_kescompile_failkeyword("const", "invalid argument", line, number);
  qx_str_copy(name, written);
  qx_kes_expandoperand(c, name);
  if (find(k.constname, name) >= 0) return qx_kescompile_failkeyword("const", "const_name error", line, number);
  if (find(k.definename, written) >= 0)
    return qx_kescompile_failkeyword("const", "const_name allready defined", line, number);
  // The name goes in first; a refused type fails the whole compilation,
  // which discards it.
  int32_t entry = qx_stringarray_insertstring(k.constname, name);
  qx_kes_expandname(c, type);
  int32_t code = -1;
  if (qx_kescompile_equal(type, "const") || qx_kescompile_equal(type, "int")) code = 0;
  else if (qx_kescompile_equal(type, "float")) code = 1;
  else if (qx_kescompile_equal(type, "void") || qx_kescompile_equal(type, "string")) code = 2;
  else if (int32_t user = find(k.typename_, type); user >= 0) code = 3 + user;
  if (code < 0) return qx_kescompile_failkeyword("const", "const_type invalid", line, number);
  qx_stringarray_setuservalue(k.constname, entry, code);
  return 1;
}

// ---- Enumerations ----

int32_t qx_kes_compileenum(qx_tkesclass* c, const char* line, int32_t number) {
  char start[512];
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 1) < 0) return qx_kescompile_failkeyword("enum", "invalid argument", line, number);
  if (k.enummode) return qx_kescompile_failkeyword("enum", "can not be used in an 'enum'", line, number);
  qx_kescompile_field(c, line, 1, start);
  k.enummode = 1;
  k.enumcounter = qx_kescompile_readint(start);
  return 1;
}

int32_t qx_kes_compileendenum(qx_tkesclass*, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 0) < 0) return qx_kescompile_failkeyword("endenum", "invalid argument", line, number);
  if (!k.enummode) return qx_kescompile_failkeyword("endenum", "used without 'enum'", line, number);
  k.enummode = 0;
  return 1;
}

// dim name,size inside an enumeration: the name is defined as the running
// total of the sizes before it.
int32_t qx_kescompile_dimenum(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512], stored[512], size[512];
  qx_tkescompiler& k = qx_kes_compiler;
  field(line, 1, name);
  if (!qx_kescompile_namecheck(c, name, stored)) return qx_kescompile_fail("Error: 'dim', name error", line, number);
  if (find(k.definename, name) >= 0) return qx_kescompile_fail("Error: 'dim' name allready defined", line, number);
  adddefine(stored, k.enumcounter);
  qx_kescompile_field(c, line, 2, size);
  if (!isdigit(size[0]))
    return qx_kescompile_fail("Error: 'dim', invalid argument 2, must be a valid type.", line, number);
  k.enumcounter = static_cast<int32_t>(static_cast<uint32_t>(k.enumcounter) +
                                       static_cast<uint32_t>(qx_kescompile_readint(size)));
  return 1;
}

// ---- User types ----

int32_t qx_kes_compiletypedef(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512], stored[512];
  if (qx_kes_checknbargument(line, 1) < 0 || !field(line, 1, name))
    return qx_kescompile_failkeyword("typedef", "invalid argument", line, number);
  if (qx_kes_compiler.currenttype >= 0)
    return qx_kescompile_failkeyword("typedef", "can not be used in an other 'type'.", line, number);
  if (!qx_kescompile_namecheck(c, name, stored)) return qx_kescompile_failkeyword("typedef", "type_name error", line, number);
  addtype(stored, 4);
  return 1;
}

int32_t qx_kes_compiletype(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512], stored[512], parent[512];
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 2) < 0 || !field(line, 1, name) || !field(line, 2, parent))
    return qx_kescompile_failkeyword("type", "invalid argument", line, number);
  if (k.currenttype >= 0) return qx_kescompile_failkeyword("type", "can not be used in an other 'type'.", line, number);
  if (!qx_kescompile_namecheck(c, name, stored)) return qx_kescompile_failkeyword("type", "type_name error", line, number);
  int32_t t = addtype(stored, 0);
  k.currenttype = t;
  qx_kes_expandname(c, parent);
  if (qx_kescompile_equal(parent, "nothing")) return 1;
  int32_t p = find(k.typename_, parent);
  if (p < 0) return qx_kescompile_failkeyword("type", "inherited_name error", line, number);
  // The parent is the first member, at offset 0: its members' offsets hold
  // in the child as they are.
  char member[512];
  if (!qx_kescompile_build(member, {stored, "_@parent"})) return qx_kescompile_fail("Error: Line too long", line, number);
  addmember(t, member, 4, k.type[static_cast<size_t>(p)].size);
  return 1;
}

// dim member,type inside a type body: the member goes at the type's end.
int32_t qx_kescompile_dimmember(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512], stored[512], type[512];
  field(line, 1, name);
  field(line, 2, type);
  if (!membernamecheck(c, name, stored)) return qx_kescompile_fail("Error: 'dim', name error.", line, number);
  qx_kes_expandname(c, type);
  int32_t kind = 0, size = 0;
  if (!typeofmember(type, &kind, &size))
    return qx_kescompile_fail("Error: 'dim', invalid argument 2, must be a valid type.", line, number);
  addmember(qx_kes_compiler.currenttype, stored, kind, size);
  qx_kescompile_addclassobject(stored, type);
  return 1;
}

int32_t qx_kes_compileendtype(qx_tkesclass*, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 0) < 0) return qx_kescompile_failkeyword("endtype", "invalid argument", line, number);
  if (k.currenttype < 0) return qx_kescompile_failkeyword("endtype", "used without 'type'.", line, number);
  qx_tkestype& t = k.type[static_cast<size_t>(k.currenttype)];
  if (t.size == 0) t.size = 4;
  k.currenttype = -1;
  return 1;
}

// ---- Templates ----

// The template reads its body itself, up to the endtemplate that matches
// it; nested template lines are stored with the body.
int32_t qx_kes_compiletemplate(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  int32_t count = qx_kes_getnbargument(line);
  char name[512], first[512], text[512], keyword[512];
  if (count < 2 || !field(line, 1, name)) return qx_kescompile_failkeyword("template", "invalid argument", line, number);
  qx_tkestemplate t;
  t.declaration = line;
  field(line, 2, first);
  qx_kes_expandname(c, first);
  t.nbparam = qx_kescompile_equal(first, "nothing") ? 0 : count - 1;
  if (!qx_kescompile_build(text, {"template ", name})) return qx_kescompile_fail("Error: Line too long", line, number);
  t.line.emplace_back(text);
  for (int32_t depth = 1;;) {
    if (qx_kescompile_readline(c, text) < 0)
      return qx_kescompile_failkeyword("template", "'endtemplate' instruction missing", line, k.line);
    qx_kes_getfield(keyword, text, 0);
    qx_kes_expandoperand(c, keyword);
    if (qx_kescompile_equal(keyword, "template")) {
      ++depth;
    } else if (qx_kescompile_equal(keyword, "endtemplate")) {
      if (qx_kes_checknbargument(text, 0) < 0)
        return qx_kescompile_failkeyword("endtemplate", "invalid argument", text, number);
      if (--depth == 0) break;
    }
    t.line.emplace_back(text);
  }
  qx_kes_expandoperand(c, name);
  qx_stringarray_insertstring(k.templatename, name);
  k.templates.push_back(std::move(t));
  return 1;
}

int32_t qx_kes_compileendtemplate(qx_tkesclass*, const char* line, int32_t number) {
  return qx_kescompile_failkeyword("endtemplate", "'template' instruction missing", line, number);
}

// ---- Conditional compilation: the driver takes these words first ----

int32_t qx_kes_compileifdef(qx_tkesclass*, const char* line, int32_t number) { return internal("ifdef", line, number); }
int32_t qx_kes_compileifndef(qx_tkesclass*, const char* line, int32_t number) { return internal("ifndef", line, number); }
int32_t qx_kes_compileelsedef(qx_tkesclass*, const char* line, int32_t number) { return internal("elsedef", line, number); }
int32_t qx_kes_compileenddef(qx_tkesclass*, const char* line, int32_t number) { return internal("enddef", line, number); }

// ---- Class name and includes ----

int32_t qx_kes_compileclass(qx_tkesclass* c, const char* line, int32_t number) {
  char name[512];
  if (qx_kes_checknbargument(line, 1) < 0) return qx_kescompile_failkeyword("class", "invalid argument", line, number);
  qx_kescompile_field(c, line, 1, name);
  qx_str_copy(c->name, name);
  return 1;
}

// The tool layer inserts the file's text before compiling; here the line
// only has to be well formed.
int32_t qx_kes_compileinclude(qx_tkesclass*, const char* line, int32_t number) {
  if (qx_kes_checknbargument(line, 1) < 0) return qx_kescompile_failkeyword("include", "invalid argument", line, number);
  return 1;
}
