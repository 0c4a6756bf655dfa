// qx_kesexpr: expression expansion. A line that holds arithmetic,
// parentheses or calls is lowered into simple lines over temporary registers
// ($d1, $f1, $a1 upwards, numbered afresh for every line), strictly left to
// right without precedence; the lines go onto the pending stack, so they
// compile as if they had been written. Also the headers of for loops and of
// cases with an expression, and the labels that while and elseif need in
// front of their conditions.
#include <cstring>

#include "qx_kes.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kescompile.h"

namespace {

constexpr int32_t kMaxUnits = 512;
const char* const kFamily[3] = {"$d", "$f", "$a"};
const char* const kResult[3] = {"$d0", "$f0", "$a0"};

// One expansion: the generated lines and the temporary counter.
struct expansion {
  qx_tkesclass* klass;
  std::vector<std::string> lines;
  int32_t temporary = 1;
};

void add(expansion& x, std::initializer_list<const char*> parts) {
  char line[512];
  if (!qx_kescompile_build(line, parts)) qx_kes_compiler.error = 1;
  x.lines.emplace_back(line);
}

std::string registerof(int32_t type, int32_t n) {
  char name[16];
  qx_str_copy(name, kFamily[type < 0 || type > 2 ? 0 : type]);
  qx_str_appenddec(name, n);
  return name;
}

bool isnumber(const char* s) { return (s[0] >= '0' && s[0] <= '9') || (s[0] == '-' && s[1] >= '0' && s[1] <= '9'); }

// The words of comparisons and logic pass through as operands.
bool isrelation(const std::string& e) {
  static const char* const kWords[] = {"==", "!=", "<>", "<", "<=", ">", ">=", "||", "!|", "&&", "!&", "^^", "!^"};
  for (const char* w : kWords)
    if (e == w) return true;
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

// The arguments of a call unit "name{(a),(b)}": the units of its braces
// without the commas.
std::vector<std::string> arguments(const std::string& braces) {
  std::vector<std::string> units, args;
  if (!qx_kesline_units(braces.c_str(), &units)) return args;
  for (const std::string& u : units)
    if (u != ",") args.push_back(u);
  if (args.size() == 1 && args[0].empty()) args.clear();  // f()
  return args;
}

// Lowers e into x.lines; the result names where the value is. type: 0 int,
// 1 float, 2 pointer.
// A plain name or number: one symbol of identifier characters other than
// quotes, so the text is its own single unit.
bool isplainoperand(const std::string& e) {
  if (e.empty() || e.size() > 511) return false;
  for (char ch : e)
    if (!((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '.' || ch == '_' ||
          ch == '$' || ch == '@' || ch == ':'))
      return false;
  return true;
}

std::string compile(expansion& x, const std::string& e, int32_t type) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (isrelation(e) || isplainoperand(e)) return e;
  std::vector<std::string> units;
  if (!qx_kesline_units(e.c_str(), &units)) return e;
  if (units.size() <= 1) {
    if (units.empty() || units[0] == e) return e;
    return compile(x, units[0], type);
  }
  int32_t n = x.temporary++;
  std::string out = registerof(type, n);

  char second[512];
  if (qx_kes_lexicalgetsymbol(second, e.c_str(), 1) == 0 && std::strcmp(second, "{") == 0) {
    // A call: the arguments by the parameters' types, the temporaries in use
    // saved around script functions, the result taken from register 0.
    const std::string& name = units[0];
    std::vector<std::string> args = arguments(units[1]);
    std::string call = name;
    for (size_t a = 0; a < args.size(); ++a) {
      int32_t t = qx_kes_getparametertype(x.klass, name.c_str(), static_cast<int32_t>(a));
      call += a == 0 ? " " : ",";
      call += compile(x, args[a], t < 0 ? 0 : t);
    }
    int32_t kind = qx_kes_getfunctionkind(name.c_str());
    bool save = kind >= 0 && kind != 2;
    char count[16];
    for (int32_t r = 1; save && r < n; ++r) {
      qx_str_inttodec(count, r);
      add(x, {"pushreg ", count});
    }
    add(x, {call.c_str()});
    for (int32_t r = n - 1; save && r >= 1; --r) {
      qx_str_inttodec(count, r);
      add(x, {"popreg ", count});
    }
    int32_t result = qx_kes_getcallresulttype(x.klass, name.c_str());
    if (result >= 0) {
      out = registerof(result, x.temporary - 1);
      add(x, {"mov ", out.c_str(), ",", kResult[result]});
    }
    return out;
  }

  size_t start = units.size() > 1 && units[1] == "=" ? 2 : units.size() > 2 && units[2] == "=" ? 3 : 0;
  size_t i = start;
  if (i >= units.size()) {
    k.error = 1;
    return out;
  }
  bool negate = units[i] == "-";
  if (negate && ++i >= units.size()) {
    k.error = 1;
    return out;
  }
  std::string first = compile(x, units[i++], type);
  int32_t t = qx_kes_getoperandtype(x.klass, first.c_str());
  if (t < 0) {
    qx_kes_printerror("Error: Using invalid type", first.c_str(), k.line);
    k.error = 1;
    return out;
  }
  int32_t family = type == 0 ? t : type == 2 ? (t == 1 ? 1 : 2) : 1;
  out = registerof(family, n);
  add(x, {"mov ", out.c_str(), ",", first.c_str()});
  if (negate) add(x, {"neg ", out.c_str()});
  for (int32_t read = 0; i < units.size() && read < kMaxUnits; ++read) {
    const std::string& op = units[i++];
    const char* m = op.size() == 1 ? mnemonic(op[0]) : nullptr;
    if (!m || i >= units.size()) {
      k.error = 1;
      ++i;
      continue;
    }
    std::string operand = compile(x, units[i++], type);
    add(x, {m, " ", out.c_str(), ",", operand.c_str()});
  }
  if (start == 2) add(x, {"mov ", units[0].c_str(), ",", out.c_str()});
  if (start == 3) {
    const char* m = units[1].size() == 1 ? mnemonic(units[1][0]) : nullptr;
    if (m) add(x, {m, " ", units[0].c_str(), ",", out.c_str()});
  }
  return out;
}

// Field n of a generated line, expanded as an operand.
std::string operandof(qx_tkesclass* c, const std::string& line, int32_t n) {
  char field[512];
  if (qx_kes_getfield(field, line.c_str(), n) < 0) return std::string();
  qx_kes_expandoperand(c, field);
  return field;
}

std::string keywordof(const std::string& line) {
  char field[512];
  qx_kes_getfield(field, line.c_str(), 0);
  return field;
}

bool istemporary(const std::string& t) {
  if (t.size() < 3 || t[0] != '$' || !std::strchr("dfaDFA", t[1])) return false;
  int32_t v = 0;
  for (size_t i = 2; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  return v >= 16 && v <= 63;
}

// Folds the moves through temporaries that the lowering leaves behind.
void cleanup(qx_tkesclass* c, std::vector<std::string>& lines) {
  static const char* const kFolded[] = {"mov", "or", "and", "xor", "add", "sub", "mul", "div", "mod", "sal", "sar"};
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t i = 0; i + 1 < lines.size() && !changed; ++i) {
      if (!qx_kescompile_equal(keywordof(lines[i]).c_str(), "mov")) continue;
      std::string t = operandof(c, lines[i], 1);
      char source[512];
      if (qx_kes_getfield(source, lines[i].c_str(), 2) < 0) continue;
      const std::string next = keywordof(lines[i + 1]);
      bool folds = false;
      for (const char* f : kFolded) folds = folds || qx_kescompile_equal(next.c_str(), f);
      if (folds && qx_kescompile_equal(operandof(c, lines[i + 1], 2).c_str(), t.c_str())) {
        char d[512];
        qx_kes_getfield(d, lines[i + 1].c_str(), 1);
        char line[512];
        if (!qx_kescompile_build(line, {next.c_str(), " ", d, ",", source})) qx_kes_compiler.error = 1;
        lines[i + 1] = line;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      } else if (isnumber(source) && qx_kescompile_equal(next.c_str(), "neg") &&
                 qx_kescompile_equal(operandof(c, lines[i + 1], 1).c_str(), t.c_str())) {
        char line[512];
        char d[512];
        qx_kes_getfield(d, lines[i].c_str(), 1);
        const char* negated = source[0] == '-' ? source + 1 : nullptr;
        if (!qx_kescompile_build(line, {"mov ", d, ",", negated ? negated : "-", negated ? "" : source}))
          qx_kes_compiler.error = 1;
        lines[i] = line;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
        changed = true;
      }
    }
    if (!changed && !lines.empty() && qx_kescompile_equal(keywordof(lines.back()).c_str(), "mov")) {
      char t[512], s[512];
      qx_kes_getfield(t, lines.back().c_str(), 1);
      qx_kes_getfield(s, lines.back().c_str(), 2);
      bool result = false;
      for (const char* r : kResult) result = result || qx_kescompile_equal(s, r);
      if (result && istemporary(t)) {
        lines.pop_back();
        changed = true;
      }
    }
  }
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
  *args = arguments(units[0].substr(brace + 1, units[0].size() - brace - 2));
  return true;
}

// for(var,start,cmp,end,step): the loop's head; next closes it.
int32_t expandfor(const char* line) {
  qx_tkescompiler& k = qx_kes_compiler;
  std::vector<std::string> a;
  if (!callarguments(line, &a) || a.size() != 5) return fail("Error: 'for', invalid argument", line);
  int32_t c = k.labelcounter;
  std::string l0 = qx_kescompile_label(c), l1 = qx_kescompile_label(c + 1), l2 = qx_kescompile_label(c + 2);
  expansion x{nullptr, {}, 1};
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
  qx_kescompile_pushall(x.lines);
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
  expansion x{nullptr, {}, 1};
  add(x, {"goto const::", end.c_str()});
  add(x, {"endif"});
  add(x, {"if(", selector.c_str(), ",==,", a[0].c_str(), ")"});
  if (k.error) return 0;
  qx_kescompile_pushall(x.lines);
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

  expansion x{c, {}, 1};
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

  char symbol[512];
  qx_kes_lexicalgetsymbol(symbol, line, 0);
  int32_t type = qx_kes_getoperandtype(c, symbol);
  compile(x, line, type < 0 ? 0 : type);
  if (k.error) return 0;
  cleanup(c, x.lines);
  if (x.lines.empty()) return 0;
  qx_kescompile_pushall(x.lines);
  return 1;
}
