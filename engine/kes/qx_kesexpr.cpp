// qx_kesexpr: expression expansion. A line that holds arithmetic,
// parentheses or calls is lowered into simple lines over temporary registers
// ($d1, $f1, $a1 upwards, numbered afresh for every line), strictly left to
// right without precedence; the lines go onto the pending stack, so they
// compile as if they had been written. Also the headers of for loops and of
// cases with an expression, and the labels that while and elseif need in
// front of their conditions.
#include <array>
#include <cstring>

#include "qx_kes.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kescompile.h"

namespace {

constexpr int32_t kMaxUnits = 512;
const char* const kFamily[3] = {"$d", "$f", "$a"};
const char* const kResult[3] = {"$d0", "$f0", "$a0"};

// The fields of a generated line that the folding reads, each split once
// while the line stays as it is: 0 to 2 as written, 3 and 4 fields 1 and
// 2 expanded as operands.
struct linefields {
  uint8_t known = 0;
  int32_t code[5];
  char text[5][512];
};

// The generated lines of one expansion, in fixed slots kept between
// expansions: order lists the slots of the lines as they stand.
struct linestore {
  std::vector<std::array<char, 512>> slot;
  std::vector<linefields> fields;
  std::vector<int32_t> order;
  size_t used = 0;

  void clear() {
    order.clear();
    used = 0;
  }
  char* next() {
    if (used == slot.size()) {
      slot.emplace_back();
      fields.emplace_back();
    }
    fields[used].known = 0;
    order.push_back(static_cast<int32_t>(used));
    return slot[used++].data();
  }
  char* at(size_t i) { return slot[static_cast<size_t>(order[i])].data(); }
  // Line i is about to be written anew.
  char* rewrite(size_t i) {
    fields[static_cast<size_t>(order[i])].known = 0;
    return at(i);
  }
  size_t size() const { return order.size(); }
  void erase(size_t i) { order.erase(order.begin() + static_cast<std::ptrdiff_t>(i)); }
  // Field k of line i (see linefields); code: what qx_kes_getfield gave.
  const char* field(qx_tkesclass* c, size_t i, int32_t k, int32_t* code = nullptr) {
    linefields& f = fields[static_cast<size_t>(order[i])];
    if (!(f.known & (1u << k))) {
      if (k < 3) {
        f.code[k] = qx_kes_getfield(f.text[k], at(i), k);
      } else {
        const char* raw = field(c, i, k - 2);
        f.code[k] = f.code[k - 2];
        if (f.code[k] < 0) {
          f.text[k][0] = 0;
        } else {
          std::memcpy(f.text[k], raw, std::strlen(raw) + 1);
          qx_kes_expandoperand(c, f.text[k]);
        }
      }
      f.known = static_cast<uint8_t>(f.known | (1u << k));
    }
    if (code) *code = f.code[k];
    return f.text[k];
  }
};

// The units of the expressions being lowered, one level above the other:
// each level appends its units and takes them back when it returns.
struct unitstore {
  std::vector<char> text;
  std::vector<qx_tkesunit> units;
  std::vector<qx_tkessymbol> symbols;

  const char* operator[](size_t i) const { return text.data() + units[i].offset; }
  int32_t length(size_t i) const { return units[i].length; }
  // The units of e appended; false for a line that has none to give.
  bool split(const char* e) {
    qx_kesline_symbols(e, &symbols);
    return qx_kesline_unitsinto(e, symbols, &text, &units);
  }
};

// Gives back what a level of the lowering appended on its way out.
struct unitmark {
  unitstore& store;
  size_t text, units;
  explicit unitmark(unitstore& s) : store(s), text(s.text.size()), units(s.units.size()) {}
  ~unitmark() {
    store.text.resize(text);
    store.units.resize(units);
  }
};

// One expansion: the generated lines and the temporary counter.
struct expansion {
  qx_tkesclass* klass;
  linestore& lines;
  int32_t temporary = 1;
};

linestore& sharedlines() {
  thread_local linestore lines;
  lines.clear();
  return lines;
}

unitstore& sharedunits() {
  thread_local unitstore store;
  return store;
}

void add(expansion& x, std::initializer_list<const char*> parts) {
  if (!qx_kescompile_build(x.lines.next(), parts)) qx_kes_compiler.error = 1;
}

// The temporary n of a family into out (16 characters).
void registerof(char* out, int32_t type, int32_t n) {
  qx_str_copy(out, kFamily[type < 0 || type > 2 ? 0 : type]);
  qx_str_appenddec(out, n);
}

// Copies at most 511 characters of a text.
void copytext(char* out, const char* text) {
  size_t n = std::strlen(text);
  if (n > 511) n = 511;
  std::memcpy(out, text, n);
  out[n] = 0;
}

bool isnumber(const char* s) { return (s[0] >= '0' && s[0] <= '9') || (s[0] == '-' && s[1] >= '0' && s[1] <= '9'); }

// The words of comparisons and logic pass through as operands.
bool isrelation(const char* e) {
  static const char* const kWords[] = {"==", "!=", "<>", "<", "<=", ">", ">=", "||", "!|", "&&", "!&", "^^", "!^"};
  if (!e[0] || (e[1] && e[2])) return false;
  for (const char* w : kWords)
    if (std::strcmp(e, w) == 0) return true;
  return false;
}

const char* mnemonic(char op) {
  switch (op) {
    case '+': return "add";
    case '-': return "sub";
    case '*': return "mul";
    case '/': return "div";
    case '%': return "mod";
    case '&': return "and";
    case '|': return "or";
    case '^': return "xor";
    case '<': return "sal";
    case '>': return "sar";
    default: return nullptr;
  }
}

// The arguments of a call unit "name{(a),(b)}": the units of its braces,
// appended to the store; the commas among them are skipped. The index of
// the first, or the store's end when there are none.
bool iscomma(const unitstore& u, size_t i) { return u.length(i) == 1 && u[i][0] == ','; }

size_t arguments(unitstore& u, const char* braces) {
  const size_t first = u.units.size();
  if (!u.split(braces)) return u.units.size();
  size_t count = 0, empty = 0;
  for (size_t i = first; i < u.units.size(); ++i)
    if (!iscomma(u, i)) {
      ++count;
      if (u.length(i) == 0) ++empty;
    }
  if (count == 1 && empty == 1) return u.units.size();  // f()
  return first;
}

// A plain name or number: one symbol of identifier characters other than
// quotes, so the text is its own single unit.
bool isplainoperand(const char* e) {
  size_t n = 0;
  for (; e[n]; ++n) {
    char ch = e[n];
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '.' || ch == '_' ||
          ch == '$' || ch == '@' || ch == ':'))
      return false;
  }
  return n > 0 && n <= 511;
}

// Lowers e into x.lines; where the value is goes to result (512
// characters). type: 0 int, 1 float, 2 pointer.
void compile(expansion& x, const char* e, int32_t type, char* result) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (isplainoperand(e) || isrelation(e)) {
    copytext(result, e);
    return;
  }
  // e may lie among the units, which move as more are appended.
  char source[512];
  copytext(source, e);
  unitstore& u = sharedunits();
  unitmark mark(u);
  const size_t base = u.units.size();
  if (!u.split(source)) {
    copytext(result, source);
    return;
  }
  const size_t count = u.units.size() - base;
  if (count <= 1) {
    if (count == 0 || std::strcmp(u[base], source) == 0) copytext(result, source);
    else compile(x, u[base], type, result);
    return;
  }
  int32_t n = x.temporary++;
  char out[16];
  registerof(out, type, n);
  copytext(result, out);

  char operand[512];
  const std::vector<qx_tkessymbol>& s = u.symbols;
  if (s.size() > 1 && s[1].length == 1 && source[s[1].start] == '{') {
    // A call: the arguments by the parameters' types, the temporaries in use
    // saved around script functions, the result taken from register 0.
    char name[512], call[512];
    copytext(name, u[base]);
    copytext(call, name);
    bool fits = true;
    const size_t from = arguments(u, u[base + 1]);
    const size_t end = u.units.size();
    int32_t a = 0;
    for (size_t arg = from; arg < end; ++arg) {
      if (iscomma(u, arg)) continue;
      int32_t t = qx_kes_getparametertype(x.klass, name, a);
      compile(x, u[arg], t < 0 ? 0 : t, operand);
      fits = fits && qx_kescompile_append(call, a == 0 ? " " : ",") && qx_kescompile_append(call, operand);
      ++a;
    }
    if (!fits) k.error = 1;
    int32_t kind = qx_kes_getfunctionkind(name);
    bool save = kind >= 0 && kind != 2;
    char number[16];
    for (int32_t r = 1; save && r < n; ++r) {
      qx_str_inttodec(number, r);
      add(x, {"pushreg ", number});
    }
    add(x, {call});
    for (int32_t r = n - 1; save && r >= 1; --r) {
      qx_str_inttodec(number, r);
      add(x, {"popreg ", number});
    }
    int32_t resulttype = qx_kes_getcallresulttype(x.klass, name);
    if (resulttype >= 0) {
      registerof(out, resulttype, x.temporary - 1);
      copytext(result, out);
      add(x, {"mov ", out, ",", kResult[resulttype]});
    }
    return;
  }

  auto is = [&](size_t i, char c) { return u.length(base + i) == 1 && u[base + i][0] == c; };
  size_t start = count > 1 && is(1, '=') ? 2 : count > 2 && is(2, '=') ? 3 : 0;
  size_t i = start;
  if (i >= count) {
    k.error = 1;
    return;
  }
  bool negate = is(i, '-');
  if (negate && ++i >= count) {
    k.error = 1;
    return;
  }
  char first[512];
  compile(x, u[base + i++], type, first);
  int32_t t = qx_kes_getoperandtype(x.klass, first);
  if (t < 0) {
    qx_kes_printerror("Error: Using invalid type", first, k.line);
    k.error = 1;
    return;
  }
  int32_t family = type == 0 ? t : type == 2 ? (t == 1 ? 1 : 2) : 1;
  registerof(out, family, n);
  copytext(result, out);
  add(x, {"mov ", out, ",", first});
  if (negate) add(x, {"neg ", out});
  for (int32_t read = 0; i < count && read < kMaxUnits; ++read) {
    const size_t op = i++;
    const char* m = u.length(base + op) == 1 ? mnemonic(u[base + op][0]) : nullptr;
    if (!m || i >= count) {
      k.error = 1;
      ++i;
      continue;
    }
    compile(x, u[base + i++], type, operand);
    add(x, {m, " ", out, ",", operand});
  }
  if (start == 2) add(x, {"mov ", u[base], ",", out});
  if (start == 3) {
    const char* m = u.length(base + 1) == 1 ? mnemonic(u[base + 1][0]) : nullptr;
    if (m) add(x, {m, " ", u[base], ",", out});
  }
}

bool istemporary(const char* t) {
  if (std::strlen(t) < 3 || t[0] != '$' || !std::strchr("dfaDFA", t[1])) return false;
  int32_t v = 0;
  for (size_t i = 2; t[i]; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  return v >= 16 && v <= 63;
}

// Folds the moves through temporaries that the lowering leaves behind.
void cleanup(qx_tkesclass* c, linestore& lines) {
  static const char* const kFolded[] = {"mov", "or", "and", "xor", "add", "sub", "mul", "div", "mod", "sal", "sar"};
  enum { keyword = 0, destination = 1, source = 2, destinationoperand = 3, sourceoperand = 4 };
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t i = 0; i + 1 < lines.size() && !changed; ++i) {
      if (!qx_kescompile_equal(lines.field(c, i, keyword), "mov")) continue;
      const char* t = lines.field(c, i, destinationoperand);
      int32_t code;
      const char* from = lines.field(c, i, source, &code);
      if (code < 0) continue;
      const char* next = lines.field(c, i + 1, keyword);
      bool folds = false;
      for (const char* f : kFolded) folds = folds || qx_kescompile_equal(next, f);
      if (folds && qx_kescompile_equal(lines.field(c, i + 1, sourceoperand), t)) {
        const char* d = lines.field(c, i + 1, destination);
        char line[512];
        if (!qx_kescompile_build(line, {next, " ", d, ",", from})) qx_kes_compiler.error = 1;
        qx_str_copy(lines.rewrite(i + 1), line);
        lines.erase(i);
        changed = true;
      } else if (isnumber(from) && qx_kescompile_equal(next, "neg") &&
                 qx_kescompile_equal(lines.field(c, i + 1, destinationoperand), t)) {
        const char* d = lines.field(c, i, destination);
        const char* negated = from[0] == '-' ? from + 1 : nullptr;
        char line[512];
        if (!qx_kescompile_build(line, {"mov ", d, ",", negated ? negated : "-", negated ? "" : from}))
          qx_kes_compiler.error = 1;
        qx_str_copy(lines.rewrite(i), line);
        lines.erase(i + 1);
        changed = true;
      }
    }
    if (!changed && lines.size() > 0) {
      const size_t last = lines.size() - 1;
      if (!qx_kescompile_equal(lines.field(c, last, keyword), "mov")) continue;
      const char* s = lines.field(c, last, source);
      bool result = false;
      for (const char* r : kResult) result = result || qx_kescompile_equal(s, r);
      if (result && istemporary(lines.field(c, last, destination))) {
        lines.erase(last);
        changed = true;
      }
    }
  }
}

void pushall(linestore& lines) {
  for (size_t i = lines.size(); i-- > 0;) qx_kes_insertline(lines.at(i));
}

std::string number(const char* prefix, int32_t n) {
  char text[512];
  qx_str_copy(text, prefix);
  qx_str_appenddec(text, n);
  return text;
}

int32_t fail(const char* message, const char* line) {
  qx_kes_printerror(message, line, qx_kes_compiler.line);
  qx_kes_compiler.error = 1;
  return 0;
}

// The arguments of a line written as one call "keyword(a,b,...)"; false when
// it is not.
bool callarguments(const char* line, std::vector<std::string>* args) {
  std::vector<std::string> units;
  if (!qx_kesline_units(line, &units) || units.size() != 1) return false;
  size_t brace = units[0].find("{(");
  if (brace == std::string::npos || units[0].size() < brace + 2 || units[0].back() != '}') return false;
  const std::string braces = units[0].substr(brace + 1, units[0].size() - brace - 2);
  unitstore& u = sharedunits();
  unitmark mark(u);
  args->clear();
  for (size_t i = arguments(u, braces.c_str()); i < u.units.size(); ++i)
    if (!iscomma(u, i)) args->emplace_back(u[i], static_cast<size_t>(u.length(i)));
  return true;
}

// for(var,start,cmp,end,step): the loop's head; next closes it.
int32_t expandfor(const char* line) {
  qx_tkescompiler& k = qx_kes_compiler;
  std::vector<std::string> a;
  if (!callarguments(line, &a) || a.size() != 5) return fail("Error: 'for', invalid argument", line);
  int32_t c = k.labelcounter;
  std::string l0 = qx_kescompile_label(c), l1 = qx_kescompile_label(c + 1), l2 = qx_kescompile_label(c + 2);
  expansion x{nullptr, sharedlines(), 1};
  add(x, {a[0].c_str(), "=", a[1].c_str()});
  add(x, {"goto const::", l1.c_str()});
  add(x, {"label ", l0.c_str()});
  add(x, {a[0].c_str(), "+=", a[4].c_str()});
  add(x, {"label ", l1.c_str()});
  add(x, {"if(", a[0].c_str(), ",", a[2].c_str(), ",", a[3].c_str(), ")"});
  add(x, {"else"});
  add(x, {"goto const::", l2.c_str()});
  add(x, {"endif"});
  if (k.error) return 0;
  pushall(x.lines);
  k.forstack.push_back(c);
  k.loopline[c] = k.line;
  k.labelcounter += 4;
  return -1;
}

// case(value): closes the previous case and opens this one.
int32_t expandcase(const char* line) {
  qx_tkescompiler& k = qx_kes_compiler;
  std::vector<std::string> a;
  if (!callarguments(line, &a) || a.size() != 1) return fail("Error: 'case', invalid argument", line);
  if (k.selectstack.empty()) return fail("Error: 'case', without select", line);
  qx_tkesselect& s = k.selectstack.back();
  if (s.nbcase < 0) return fail("Error: 'case', used after default", line);
  ++s.nbcase;
  std::string end = qx_kescompile_label(s.end);
  std::string selector = number(kFamily[s.type < 0 || s.type > 2 ? 0 : s.type], 127);
  expansion x{nullptr, sharedlines(), 1};
  add(x, {"goto const::", end.c_str()});
  add(x, {"endif"});
  add(x, {"if(", selector.c_str(), ",==,", a[0].c_str(), ")"});
  if (k.error) return 0;
  pushall(x.lines);
  return -1;
}

bool iselseif(const char* word) {
  if (!qx_kescompile_startswith(word, "elseif")) return false;
  const char* rest = word + 6;
  return !rest[0] || (rest[0] >= '2' && rest[0] <= '8' && !rest[1]);
}

}  // namespace

int32_t qx_kes_expandexpression(qx_tkesclass* c, const char* source) {
  qx_tkescompiler& k = qx_kes_compiler;
  char line[512];
  qx_str_copy(line, source);
  if (k.classobject && qx_stringarray_getnbstring(k.classobject) > 0) qx_kes_expandmethodcall(line);

  // Parentheses anywhere, or "=" as the second or third symbol, call for
  // an expansion; the line is scanned once, and not at all when it holds
  // none of those characters.
  if (!std::strpbrk(line, "()=")) return 0;
  thread_local std::vector<qx_tkessymbol> symbols;
  qx_kesline_symbols(line, &symbols);
  int32_t count = 0;
  for (int32_t i = 0; i < kMaxUnits && static_cast<size_t>(i) < symbols.size(); ++i) {
    const qx_tkessymbol& s = symbols[static_cast<size_t>(i)];
    char ch = s.length == 1 ? line[s.start] : 0;
    if (ch == '(' || ch == ')' || (ch == '=' && (i == 1 || i == 2))) ++count;
  }
  if (count == 0) return 0;

  char keyword[512];
  qx_kes_getfield(keyword, line, 0);
  if (qx_kescompile_equal(keyword, "for")) return expandfor(line);
  if (qx_kescompile_equal(keyword, "case")) return expandcase(line);

  expansion x{c, sharedlines(), 1};
  if (iselseif(keyword) && !k.ifstack.empty()) {
    const qx_tkesifblock& b = k.ifstack.back();
    std::string next = qx_kescompile_label(b.next);
    if (!qx_kescompile_islabel(c, next.c_str())) {
      std::string end = qx_kescompile_label(b.end);
      add(x, {"goto const::", end.c_str()});
      add(x, {"label ", next.c_str()});
    }
  } else if (qx_kescompile_equal(keyword, "while")) {
    std::string loop = qx_kescompile_label(k.labelcounter);
    add(x, {"label ", loop.c_str()});
  }

  // The first symbol, as qx_kes_lexicalgetsymbol gives it, tells the type.
  char symbol[512] = {0};
  if (!symbols.empty()) {
    int32_t length = symbols[0].length < 511 ? symbols[0].length : 511;
    std::memcpy(symbol, line + symbols[0].start, static_cast<size_t>(length));
    symbol[length] = 0;
  }
  int32_t type = qx_kes_getoperandtype(c, symbol);
  char result[512];
  compile(x, line, type < 0 ? 0 : type, result);
  if (k.error) return 0;
  cleanup(c, x.lines);
  if (x.lines.size() == 0) return 0;
  pushall(x.lines);
  return 1;
}
