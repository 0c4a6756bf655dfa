// qx_kesname: what a name on a line stands for. Defines, class-qualified
// names, type aliases, size names, user types, members, locals and the
// current class name are rewritten into what they denote; names are
// classified by the kind of value they hold, which picks the register family
// ($d int, $f float, $a pointer) of the code generated for them. Every
// comparison ignores the case of A-Z.
#include <cstring>

#include "qx_kes.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kescompile.h"
#include "qx_kesstate.h"

namespace {

// Bounds chains that never settle. With a defined as b and b as a, pass would swap them for ever;
// after 65536 replacements it stops applying defines and locals and lets the remaining rules
// decide. qx_kes_expandlocal uses the same limit for its rounds.
constexpr int32_t kMaxReplace = 65536;  // define and local replacements per pass

bool isdigit(char c) { return c >= '0' && c <= '9'; }

// An empty table (most are, in most programs) answers without a call.
int32_t find(qx_tstringarray* a, const char* s) { return a && a->count > 0 ? qx_stringarray_getstringindex(a, s) : -1; }

// A name looked up in several tables, hashed on the first lookup that
// needs it (an empty table answers without).
struct hashedname {
  // Borrowed, not copied: the text must outlive this object and stay unchanged after the first
  // get(), because crc is kept and would then belong to another name.
  const char* s;
  uint32_t crc = 0;
  bool known = false;
  uint32_t get() {
    if (!known) {
      crc = qx_str_getcrccase(s);
      known = true;
    }
    return crc;
  }
};

// The hash is taken only once a non-empty table is met, so a name tested against several tables is
// hashed at most once.
int32_t find(qx_tstringarray* a, hashedname& h) {
  return a && a->count > 0 ? qx_stringarray_getstringindexcrc(a, h.s, h.get()) : -1;
}

// Used by pass to keep a declared function whose own name contains "::" from being rewritten as a
// class-qualified name.
bool isfunction(const char* s) { return find(qx_kes_compiler.functionname, s) >= 0; }

// The 32-bit sizes of the built-in types: 64-bit integers are stored in 4
// bytes, as every script value is 32 bits.
struct sizename {
  const char* name;
  int32_t size;
};
const sizename kSizes[] = {
    {"sizeof::var", 4},     {"sizeof::int8", 1},    {"sizeof::uint8", 1},    {"sizeof::int16", 2},
    {"sizeof::uint16", 2},  {"sizeof::int32", 4},   {"sizeof::uint32", 4},   {"sizeof::int64", 4},
    {"sizeof::uint64", 4},  {"sizeof::float16", 2}, {"sizeof::float32", 4},  {"sizeof::float64", 8},
    {"sizeof::int", 4},     {"sizeof::float", 4},   {"sizeof::void", 4},     {"sizeof::string", 512},
    {"sizeof::unicode", 1024},
};

int32_t builtinsize(const char* s) {
  // The first letter is tested by hand so that most names are turned down without a call. Sizes
  // are positive, so -1 can stand for "not a built-in size".
  if ((s[0] != 's' && s[0] != 'S') || !qx_kescompile_startswith(s, "sizeof::")) return -1;
  for (const sizename& z : kSizes)
    if (qx_kescompile_equal(s, z.name)) return z.size;
  return -1;
}

struct alias {
  const char* from;
  const char* to;
};
const alias kAliases[] = {{"rint", "int"},   {"rfloat", "float"}, {"rvoid", "void"}, {"rstring", "string"},
                          {"pint", "void"},  {"pfloat", "void"},  {"pvoid", "void"}, {"pstring", "void"}};

// Rules of one pass over a name without a dot (see qx_kes_expandoperand).
// full: the operand rules (user types, members, locals, classname) too.
bool pass(qx_tkesclass* c, char* s, bool first, bool full) {
  qx_tkescompiler& k = qx_kes_compiler;
  bool replaced = false;
  // Shared by defines and locals, so a cycle that runs through both still ends. Joining a class
  // name is not counted, as each join uses up one "::" of the name.
  int32_t count = 0;
  // Lets "classname" be replaced once per call; a class that is itself named classname would
  // otherwise be replaced by itself endlessly.
  bool classname = false;
  for (;;) {
    // Defines come first, and each replacement restarts the loop, so the new text meets all the
    // rules again: with N defined as M and M as 5, N ends as 5 after two rounds.
    int32_t d = find(k.definename, s);
    if (d >= 0 && count < kMaxReplace) {
      qx_str_copy(s, k.definevalue[static_cast<size_t>(d)].c_str());
      ++count;
      replaced = true;
      continue;
    }
    // With a class type ship, "ship::move" becomes "ship_move", the same form
    // qx_kes_expandmethodcall generates. The joined name then starts over, so a define for it
    // still applies.
    const char* scope = std::strchr(s, ':') ? std::strstr(s, "::") : nullptr;
    if (scope && !isfunction(s)) {
      char before[512];
      qx_str_copy(before, s);
      before[scope - s] = 0;
      if (find(k.classtypename, before) >= 0) {
        // Built in a separate buffer because scope points into s, which the final copy overwrites.
        char joined[512];
        qx_str_copy(joined, before);
        qx_str_append(joined, "_");
        qx_str_append(joined, scope + 2);
        qx_str_copy(s, joined);
        replaced = true;
        continue;
      }
    }
    // Every alias begins with r or p.
    const char lead = s[0] >= 'A' && s[0] <= 'Z' ? static_cast<char>(s[0] + 32) : s[0];
    // Aliases, sizes, type names and member offsets are final: the function returns at once, so a
    // define is not applied to their result.
    if (lead == 'r' || lead == 'p')
      for (const alias& a : kAliases)
        if (qx_kescompile_equal(s, a.from)) {
          qx_str_copy(s, a.to);
          return true;
        }
    int32_t size = builtinsize(s);
    if (size >= 0) {
      qx_str_inttodec(s, size);
      return true;
    }
    // qx_kes_expandname stops here. Without this, a name being declared could be turned into void,
    // an offset or a local's replacement.
    if (!full) return replaced;
    // As an operand a user type is only a pointer, hence void. Which type it was is lost here, so
    // callers that need it must ask before expanding.
    if (find(k.typename_, s) >= 0) {
      qx_str_copy(s, "void");
      return true;
    }
    int32_t t = find(k.sizeofname, s);
    if (t >= 0) {
      // The index in sizeofname is also the index in k.type, so the two must be filled in step.
      qx_str_inttodec(s, k.type[static_cast<size_t>(t)].size);
      return true;
    }
    // Not applied to the half after a dot: there the member name must survive, since member()
    // looks it up by name to find its kind.
    if (first) {
      int32_t m = find(k.membername, s);
      if (m >= 0) {
        // Each member name carries two numbers: the user value is the index of its type, the user
        // id its index within that type.
        int32_t type = qx_stringarray_getuservalue(k.membername, m);
        int32_t member = qx_stringarray_getuserid(k.membername, m);
        qx_str_inttodec(s, k.type[static_cast<size_t>(type)].member[static_cast<size_t>(member)].offset);
        return true;
      }
    }
    if (count < kMaxReplace) {
      bool local = false;
      // A local whose replacement equals its own name is passed over, as replacing it would change
      // nothing and only use up the count. The use count grows with each replacement made.
      for (qx_tkeslocal& l : k.local)
        if (qx_kescompile_equal(l.name, s) && !qx_kescompile_equal(l.replacement, l.name)) {
          qx_str_copy(s, l.replacement);
          ++l.usecount;
          local = true;
          break;
        }
      if (local) {
        ++count;
        replaced = true;
        continue;
      }
    }
    if (!classname && c && qx_kescompile_equal(s, "classname")) {
      qx_str_copy(s, c->name);
      classname = true;
      replaced = true;
      continue;
    }
    return replaced;
  }
}

// Dotted names expand as two names; numbers and texts stay whole.
int32_t expand(qx_tkesclass* c, char* s, bool full) {
  if (!s) return 0;
  const char* dot = std::strchr(s, '.');
  // The dot in 3.14 or inside a "string::" text does not separate two names, so these go through
  // one pass undivided.
  if (isdigit(s[0]) || qx_kescompile_startswith(s, "string::") || !dot) return pass(c, s, true, full) ? 1 : 0;
  char a[512], b[512];
  qx_str_copy(a, s);
  // Only the first dot splits: "a.b.c" gives "a" and "b.c".
  a[dot - s] = 0;
  qx_str_copy(b, dot + 1);
  bool r = pass(c, a, true, full);
  // The call stands before "|| r" on purpose: the other way round, a change in the first half
  // would skip expanding the second.
  r = pass(c, b, false, full) || r;
  if (!r) return 0;
  char joined[512];
  qx_str_copy(joined, a);
  qx_kescompile_append(joined, ".");
  qx_kescompile_append(joined, b);
  qx_str_copy(s, joined);
  return 1;
}

// The member named after the first dot, or null.
const qx_tkesmember* member(const char* s) {
  // The member is found by its name alone; what stands before the dot plays no part. The result
  // points into the type table and is not a copy.
  const char* dot = std::strchr(s, '.');
  if (!dot) return nullptr;
  int32_t m = find(qx_kes_compiler.membername, dot + 1);
  if (m < 0) return nullptr;
  const qx_tkescompiler& k = qx_kes_compiler;
  int32_t type = qx_stringarray_getuservalue(k.membername, m);
  int32_t index = qx_stringarray_getuserid(k.membername, m);
  return &k.type[static_cast<size_t>(type)].member[static_cast<size_t>(index)];
}

int32_t globalvariable(qx_tkesclass* c, hashedname& h, bool scoped) {
  const char* s = h.s;
  qx_tstringarray* names = qx_kes_machine.variablename;
  int32_t v = find(names, h);
  // The plain name wins over the qualified one. Inside class main, "speed" is tried first and then
  // "main::speed", which needs a lookup with its own hash.
  if (v < 0 && scoped && c) {
    char qualified[512];
    qx_str_copy(qualified, c->name);
    qx_str_append(qualified, "::");
    qx_str_append(qualified, s);
    v = find(names, qualified);
  }
  return v;
}

bool isowntable(qx_tkesclass* c, hashedname& h) {
  return c && (find(c->stringname, h) >= 0 || find(c->wordlabelname, h) >= 0 || find(c->bytelabelname, h) >= 0);
}

bool islabel(qx_tkesclass* c, hashedname& h) { return c && find(c->labelname, h) >= 0; }

// Results of instructions written as functions: 0 int, 1 float, 2 pointer.
struct pseudo {
  const char* name;
  int32_t type;
};
const pseudo kPseudo[] = {
    {"peekint8", 0},    {"peekuint8", 0},   {"peekint16", 0},   {"peekuint16", 0},  {"peekint32", 0},
    {"peekuint32", 0},  {"peekint64", 0},   {"peekuint64", 0},  {"peekint", 0},     {"casttoint", 0},
    {"peekfloat16", 1}, {"peekfloat32", 1}, {"peekfloat64", 1}, {"peekfloat", 1},   {"casttofloat", 1},
    {"peekvoid", 2},    {"addressof", 2},   {"casttovoid", 2},
};

// The characters that make a symbol an expression.
struct operatortable {
  bool is[256];
  constexpr operatortable() : is() {
    // Filled at compile time. The cast to unsigned keeps characters above 127 from giving a
    // negative index, here and in isexpression. Dot, colon, "$" and "_" are absent because they
    // occur within names.
    for (const char* p = "!%&()*+-/<=>[]^{|}~"; *p; ++p) is[static_cast<uint8_t>(*p)] = true;
  }
};
constexpr operatortable kOperators;

bool isexpression(const char* s) {
  for (; *s; ++s)
    if (kOperators.is[static_cast<uint8_t>(*s)]) return true;
  return false;
}

int32_t pseudotype(const char* s) {
  for (const pseudo& p : kPseudo)
    if (qx_kescompile_equal(s, p.name)) return p.type;
  return -1;
}

// 0 int, 1 float, 2 pointer of a type text; -1 for "nothing" or another text.
int32_t typetext(qx_tkesclass* c, const char* field) {
  char t[512];
  // Expanding a copy first folds the spellings together: "rint" arrives as int and gives 0, while
  // "pfloat" or a user type arrives as void and gives 2.
  qx_str_copy(t, field);
  qx_kes_expandoperand(c, t);
  if (qx_kescompile_equal(t, "int")) return 0;
  if (qx_kescompile_equal(t, "float")) return 1;
  if (qx_kescompile_equal(t, "void") || qx_kescompile_equal(t, "string") || find(qx_kes_compiler.typename_, t) >= 0)
    return 2;
  return -1;
}

const qx_tkesdecl* declaration(hashedname& h) {
  int32_t f = find(qx_kes_compiler.functionname, h);
  return f >= 0 ? &qx_kes_compiler.function[static_cast<size_t>(f)] : nullptr;
}

const qx_tkesdecl* declaration(const char* name) {
  hashedname h{name};
  return declaration(h);
}

}  // namespace

int32_t qx_kes_expandname(qx_tkesclass* c, char* s) { return expand(c, s, false); }

int32_t qx_kes_expandoperand(qx_tkesclass* c, char* s) { return expand(c, s, true); }

int32_t qx_kes_expandlocal(char* s) {
  if (!s) return 0;
  bool replaced = false;
  // Applies the local rule alone, following chains: with x replaced by y and y by $d3, x ends as
  // $d3 and both locals count a use. The limit ends a cycle.
  for (int32_t round = 0; round < kMaxReplace; ++round) {
    qx_tkeslocal* found = nullptr;
    for (qx_tkeslocal& l : qx_kes_compiler.local)
      if (qx_kescompile_equal(l.name, s) && !qx_kescompile_equal(l.replacement, l.name)) {
        found = &l;
        break;
      }
    if (!found) break;
    qx_str_copy(s, found->replacement);
    ++found->usecount;
    replaced = true;
  }
  return replaced ? 1 : 0;
}

void qx_kes_expandmethodcall(char* line) {
  if (!line) return;
  // Rewrites calls through bound objects in place. With object ship of class type cship,
  // "ship->move(1,2)" becomes "cship_move(ship,1,2)", "ship->stop()" becomes "cship_stop(ship)",
  // and "ship->x" without a parenthesis after it becomes "cship_x".
  qx_tkescompiler& k = qx_kes_compiler;
  auto isobjectchar = [](char ch) {
    return isdigit(ch) || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '$' || ch == '.' ||
           ch == ':' || ch == '_';
  };
  int32_t from = 0;
  for (int32_t guard = 0; guard < 512; ++guard) {
    // The next "->" outside quotes.
    int32_t n = qx_str_getsize(line);
    int32_t arrow = -1;
    int32_t quote = 0;
    for (int32_t i = from; i + 1 < n; ++i) {
      char ch = line[i];
      if (quote) {
        // A doubled quote inside a text stands for the character itself, so both are skipped and
        // the text stays open.
        if (ch == quote && line[i + 1] == quote) ++i;
        else if (ch == quote) quote = 0;
      } else if (ch == '"' || ch == '\'') {
        quote = ch;
      } else if (ch == '-' && line[i + 1] == '>') {
        arrow = i;
        break;
      }
    }
    if (arrow < 0) return;
    int32_t end = arrow;
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    int32_t start = end;
    while (start > 0 && isobjectchar(line[start - 1])) --start;
    char object[512];
    qx_str_middle(object, line, start, end - start);
    if (end == start) object[0] = 0;
    // The whole dotted text is looked up first, then the part after its last dot. For
    // "a.ship->move(1)" either match passes the full "a.ship" as the first argument.
    const char* last = std::strrchr(object, '.');
    int32_t o = object[0] ? find(k.classobject, object) : -1;
    if (o < 0 && last) o = find(k.classobject, last + 1);
    if (o < 0) {
      // An arrow after an unknown object is left as it is. The search goes on behind it, which is
      // outside quotes, so starting with quote at 0 is right.
      from = arrow + 2;
      continue;
    }
    int32_t classtype = qx_stringarray_getuservalue(k.classobject, o);
    const char* after = line + arrow + 2;
    const char* paren = std::strchr(after, '(');
    char rebuilt[512];
    char head[512];
    qx_str_middle(head, line, 0, start);
    if (start == 0) head[0] = 0;
    bool fits = qx_kescompile_build(rebuilt, {head, qx_stringarray_getstring(k.classtypename, classtype), "_"});
    if (!paren) {
      fits = fits && qx_kescompile_append(rebuilt, after);
    } else {
      char method[512];
      // The added 1 keeps the "(" with the method name, so the object can follow directly.
      qx_str_middle(method, after, 0, static_cast<int32_t>(paren - after) + 1);
      const char* rest = paren + 1;
      while (*rest == ' ' || *rest == '\t') ++rest;
      // The comma is added only if arguments follow; blanks were skipped so that "( )" counts as
      // empty.
      fits = fits && qx_kescompile_append(rebuilt, method) && qx_kescompile_append(rebuilt, object) &&
             (*rest == ')' || qx_kescompile_append(rebuilt, ",")) && qx_kescompile_append(rebuilt, rest);
    }
    // A result that does not fit leaves the line as it stood after the last rewrite that did.
    if (!fits) return;
    qx_str_copy(line, rebuilt);
    // Starts over from the beginning, since the moved text may hold further arrows, as in an
    // argument that is itself a method call.
    from = 0;
  }
}

namespace {

int32_t callresulttype(qx_tkesclass* c, hashedname& h) {
  const char* name = h.s;
  if (!name || !name[0]) return -1;
  // Instructions written as functions are tested before declarations, so a declared function of
  // the same name does not change their type.
  int32_t p = pseudotype(name);
  if (p >= 0) return p;
  const qx_tkesdecl* d = declaration(h);
  if (!d) return -1;
  char field[512];
  if (qx_kes_getfield(field, d->text.c_str(), 1) < 0) return -1;
  return typetext(c, field);
}

}  // namespace

int32_t qx_kes_getsymboltype(qx_tkesclass* c, const char* s, int32_t scoped) {
  // Answers on its own scale: -1 unknown, 0 no value type (empty, expression, keyword, "const::"
  // name), 1 int, 2 float, 3 pointer, 4+i the user type of index i. The order of the tests decides
  // which meaning wins when a name has several.
  if (!s || !s[0]) return 0;
  if (isdigit(s[0])) return std::strchr(s, '.') ? 2 : 1;
  if (isexpression(s)) return 0;
  qx_tkescompiler& k = qx_kes_compiler;
  if (std::strchr(s, '.') && !qx_kescompile_startswith(s, "string::")) {
    const qx_tkesmember* m = member(s);
    if (!m) return -1;
    // Kinds from 16 on name a user type: kind 18 gives 6, the type of index 2.
    if (m->kind >= 16) return 4 + m->kind - 16;
    if (m->kind == 4) return 3;
    if (m->kind == 2 || m->kind >= 13) return 2;
    return 1;
  }
  hashedname h{s};
  if (islabel(c, h)) return 1;
  if (const qx_tkesdecl* d = declaration(h))
    if (d->kind >= 1) return 3;
  if (isowntable(c, h)) return 3;
  // Keywords come before locals and variables, so one of those sharing a keyword's name is
  // reported as 0.
  if (qx_kescompile_keywordrow(s, h.get()) >= 0) return 0;
  for (const qx_tkeslocal& l : k.local) {
    if (!qx_kescompile_equal(l.name, s)) continue;
    // The type is compared as it was written, without expansion. A local whose type matches none
    // of these does not end the search.
    int32_t t = find(k.typename_, l.type);
    if (t >= 0) return 4 + t;
    if (qx_kescompile_equal(l.type, "int")) return 1;
    if (qx_kescompile_equal(l.type, "float")) return 2;
    if (qx_kescompile_equal(l.type, "void") || qx_kescompile_equal(l.type, "string")) return 3;
  }
  int32_t v = globalvariable(c, h, scoped != 0);
  // Variables store 0 int, 1 float, 2 pointer and up; adding 1 moves that to this function's
  // scale.
  if (v >= 0) return qx_kes_machine.variable[v].type + 1;
  if (qx_kescompile_startswith(s, "const::")) return 0;
  if (scoped) {
    int32_t n = find(k.constname, h);
    if (n >= 0) return qx_stringarray_getuservalue(k.constname, n) + 1;
  }
  if (qx_kescompile_startswith(s, "string::") || qx_kescompile_equal(s, "this")) return 3;
  if (builtinsize(s) >= 0) return 1;
  if (find(k.typename_, h) >= 0) return 3;
  if (find(k.sizeofname, h) >= 0) return 1;
  if (find(k.membername, h) >= 0) return 1;
  return -1;
}

int32_t qx_kes_getoperandtype(qx_tkesclass* c, const char* operand) {
  if (!operand || !operand[0]) return -1;
  char s[512];
  // Works on an expanded copy, so the caller's text is untouched. The answer is 0 int, 1 float, 2
  // pointer or -1 unknown, one below the scale of qx_kes_getsymboltype, so the two must not be
  // mixed.
  qx_str_copy(s, operand);
  qx_kes_expandoperand(c, s);
  // A leading minus is accepted only before a digit: "-5" gives 0 and "-1.5" gives 1.
  if (isdigit(s[0]) || (s[0] == '-' && isdigit(s[1]))) return std::strchr(s, '.') ? 1 : 0;
  qx_tkescompiler& k = qx_kes_compiler;
  hashedname h{s};
  int32_t n = find(k.constname, h);
  if (n >= 0) {
    int32_t t = qx_stringarray_getuservalue(k.constname, n);
    // Values above 2 stand for user types, which are held as pointers.
    return t > 2 ? 2 : t;
  }
  int32_t v = globalvariable(c, h, true);
  if (v >= 0) {
    int32_t t = qx_kes_machine.variable[v].type;
    return t > 2 ? 2 : t;
  }
  if (const qx_tkesmember* m = member(s)) {
    if (m->kind == 2 || (m->kind >= 13 && m->kind <= 15)) return 1;
    if (m->kind == 4 || m->kind >= 16) return 2;
    return 0;
  }
  if (islabel(c, h)) return 0;
  if (qx_kescompile_startswith(s, "string::") || qx_kescompile_equal(s, "this") || isowntable(c, h)) return 2;
  if (qx_kescompile_startswith(s, "class::")) return 2;
  if (qx_kescompile_startswith(s, "const::")) return 0;
  // Last resort: the name of a function or instruction takes the type of its result, so
  // "peekfloat" gives 1.
  return callresulttype(c, h);
}

int32_t qx_kes_getcallresulttype(qx_tkesclass* c, const char* name) {
  // A null name is fine here: callresulttype checks it before it is hashed.
  hashedname h{name};
  return callresulttype(c, h);
}

int32_t qx_kes_getparametertype(qx_tkesclass* c, const char* name, int32_t k) {
  const qx_tkesdecl* d = name ? declaration(name) : nullptr;
  if (!d || k < 0) return -1;
  char field[512];
  // Parameter types stand in every second field from the third: k 0 reads field 3, k 1 reads field
  // 5. "nothing" counts as int here, while as a result type it gives -1.
  if (qx_kes_getfield(field, d->text.c_str(), 2 * k + 3) < 0) return -1;
  if (qx_kescompile_equal(field, "nothing")) return 0;
  return typetext(c, field);
}

int32_t qx_kes_getfunctionkind(const char* name) {
  const qx_tkesdecl* d = name ? declaration(name) : nullptr;
  return d ? d->kind : -1;
}

int32_t qx_kes_insertintvariable(const char* name) { return qx_kes_insertvariable(nullptr, name, 0, 0); }

int32_t qx_kes_insertfloatvariable(const char* name) { return qx_kes_insertvariable(nullptr, name, 1, 0); }

int32_t qx_kes_insertvoidvariable(const char* name) { return qx_kes_insertvariable(nullptr, name, 2, 0); }
