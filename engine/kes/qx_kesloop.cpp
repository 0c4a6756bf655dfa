// qx_kesloop: selection, loops and jumps, the class-binding directives and
// the block braces. Like the conditional statements they lower into
// generated lines; their blocks are if blocks and generated labels.
//
// A loop takes a block of consecutive labels from the counter when it opens
// and keeps the first, its base b, on the stack of its kind:
//   for    b step, b+1 test, b+2 exit, b+3 continue point
//   while  b head (before the test), b+1 exit, b+2 continue point
//   do     b top, b+1 exit, b+2 continue point (before the test)
// so break and continue anywhere inside name their target directly, and the
// innermost loop is the one with the greatest base.
//
// A select holds its value in register 127 of its family from select to
// endselect; every case is an if block comparing against it. Nothing
// protects that register: a condition of several comparisons or a nested
// select of the same family inside a case overwrites it.
#include "qx_kes.h"
#include "qx_stringarray.h"
#include "qx_kescompile.h"

namespace {

const char* const kSelector[3] = {"$d127", "$f127", "$a127"};

const char* selectorof(const qx_tkesselect& s) { return kSelector[s.type == 1 || s.type == 2 ? s.type : 0]; }

int32_t emit(const std::vector<std::string>& lines, bool fits, const char* line, int32_t number) {
  if (!fits) return qx_kescompile_fail("Error: Line too long", line, number);
  qx_kescompile_pushall(lines);
  return 1;
}

bool none(const char* line) { return qx_kes_checknbargument(line, 0) == 0; }

// "goto const::label@<n>"
bool jump(std::vector<std::string>* lines, int32_t n) {
  std::string target = qx_kescompile_label(n);
  return qx_kescompile_add(lines, {"goto const::", target.c_str()});
}

// "label label@<n>"
bool place(std::vector<std::string>* lines, int32_t n) {
  std::string name = qx_kescompile_label(n);
  return qx_kescompile_add(lines, {"label ", name.c_str()});
}

// The condition of while and loopwhile as an if line in call form.
bool test(qx_tkesclass* c, const char* line, int32_t n, std::vector<std::string>* lines) {
  std::string condition;
  return qx_kescompile_joinfields(c, line, 1, 4 * n - 1, &condition) &&
         qx_kescompile_add(lines, {"if(", condition.c_str(), ")"});
}

// The innermost open loop: its kind (0 for, 1 while, 2 do) and base, or
// kind -1.
int32_t innermost(int32_t* base) {
  const qx_tkescompiler& k = qx_kes_compiler;
  int32_t kind = -1;
  const std::vector<int32_t>* stacks[3] = {&k.forstack, &k.whilestack, &k.dostack};
  for (int32_t i = 0; i < 3; ++i)
    if (!stacks[i]->empty() && (kind < 0 || stacks[i]->back() > *base)) {
      kind = i;
      *base = stacks[i]->back();
    }
  return kind;
}

// break and continue: offsets of their target from the loop's base, by
// the loop's kind.
int32_t leave(const char* line, int32_t number, const char* keyword, const int32_t (&offset)[3]) {
  if (!none(line)) return qx_kescompile_failkeyword(keyword, "invalid argument", line, number);
  int32_t base = 0;
  int32_t kind = innermost(&base);
  if (kind < 0) return qx_kescompile_failkeyword(keyword, "without 'for', 'while' or 'do' loop", line, number);
  std::vector<std::string> lines;
  bool fits = jump(&lines, base + offset[kind]);
  return emit(lines, fits, line, number);
}

}  // namespace

// ---- Selection ----

int32_t qx_kes_compileselect(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  char value[512];
  if (qx_kes_checknbargument(line, 1) < 0) return qx_kescompile_failkeyword("select", "invalid argument", line, number);
  qx_kescompile_field(c, line, 1, value);
  qx_tkesselect s{0, qx_kes_getoperandtype(c, value), k.labelcounter};
  // The never-entered block that the first case or default closes.
  std::vector<std::string> lines;
  bool fits = qx_kescompile_add(&lines, {"mov ", selectorof(s), ",", value}) && qx_kescompile_add(&lines, {"if(0,!=,0)"});
  if (!emit(lines, fits, line, number)) return 0;
  k.selectstack.push_back(s);
  k.labelcounter += 1;
  return 1;
}

int32_t qx_kes_compilecase(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  char value[512];
  if (qx_kes_checknbargument(line, 1) < 0) return qx_kescompile_failkeyword("case", "invalid argument", line, number);
  if (k.selectstack.empty()) return qx_kescompile_failkeyword("case", "without select", line, number);
  qx_tkesselect& s = k.selectstack.back();
  if (s.nbcase < 0) return qx_kescompile_failkeyword("case", "used after default", line, number);
  qx_kescompile_field(c, line, 1, value);
  // The previous case leaves the select; its block closes.
  std::vector<std::string> lines;
  bool fits = jump(&lines, s.end) && qx_kescompile_add(&lines, {"endif"}) &&
              qx_kescompile_add(&lines, {"if(", selectorof(s), ",==,", value, ")"});
  if (!emit(lines, fits, line, number)) return 0;
  ++s.nbcase;
  return 1;
}

int32_t qx_kes_compiledefault(qx_tkesclass*, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (!none(line)) return qx_kescompile_failkeyword("default", "invalid argument", line, number);
  if (k.selectstack.empty()) return qx_kescompile_failkeyword("default", "without select", line, number);
  qx_tkesselect& s = k.selectstack.back();
  if (s.nbcase < 0) return qx_kescompile_failkeyword("default", "allready used", line, number);
  if (s.nbcase == 0) return qx_kescompile_failkeyword("default", "used without case", line, number);
  std::vector<std::string> lines;
  bool fits = jump(&lines, s.end) && qx_kescompile_add(&lines, {"endif"}) && qx_kescompile_add(&lines, {"if(1,==,1)"});
  if (!emit(lines, fits, line, number)) return 0;
  s.nbcase = -1;
  return 1;
}

int32_t qx_kes_compileendselect(qx_tkesclass*, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (!none(line)) return qx_kescompile_failkeyword("endselect", "invalid argument", line, number);
  if (k.selectstack.empty()) return qx_kescompile_failkeyword("endselect", "used without select", line, number);
  const qx_tkesselect s = k.selectstack.back();
  if (s.nbcase == 0) return qx_kescompile_failkeyword("endselect", "used without case", line, number);
  std::vector<std::string> lines;
  bool fits = qx_kescompile_add(&lines, {"endif"}) && place(&lines, s.end);
  if (!emit(lines, fits, line, number)) return 0;
  k.selectstack.pop_back();
  return 1;
}

// ---- for ... next ----

// «for i,start,cmp,limit,step»: the comparison is the condition to stop.
// (The call form «for(...)», lowered by the expression expansion, takes it
// as the condition to go on.)
int32_t qx_kes_compilefor(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 5) < 0) return qx_kescompile_failkeyword("for", "invalid argument", line, number);
  char f[6][512];
  for (int32_t n = 1; n <= 5; ++n) qx_kescompile_field(c, line, n, f[n]);
  const int32_t b = k.labelcounter;
  std::vector<std::string> lines;
  bool fits = qx_kescompile_add(&lines, {"mov ", f[1], ",", f[2]}) && jump(&lines, b + 1) && place(&lines, b) &&
              qx_kescompile_add(&lines, {"add ", f[1], ",", f[5]}) && place(&lines, b + 1) &&
              qx_kescompile_add(&lines, {"if ", f[1], ",", f[3], ",", f[4]}) && jump(&lines, b + 2) &&
              qx_kescompile_add(&lines, {"endif"});
  if (!emit(lines, fits, line, number)) return 0;
  k.forstack.push_back(b);
  k.loopline[b] = number;
  k.labelcounter += 4;
  return 1;
}

int32_t qx_kes_compilenext(qx_tkesclass*, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (!none(line)) return qx_kescompile_failkeyword("next", "invalid argument", line, number);
  if (k.forstack.empty()) return qx_kescompile_failkeyword("next", "without for", line, number);
  const int32_t b = k.forstack.back();
  if (!qx_kescompile_blocksclosed(b, 1, "next", line, number)) return 0;
  std::vector<std::string> lines;
  bool fits = place(&lines, b + 3) && jump(&lines, b) && place(&lines, b + 2);
  if (!emit(lines, fits, line, number)) return 0;
  k.forstack.pop_back();
  return 1;
}

// ---- while ... wend ----

int32_t qx_kes_compilewhile(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  int32_t n = qx_kescompile_conditioncount(line);
  if (!n) return qx_kescompile_failkeyword("while", "invalid argument", line, number);
  const int32_t b = k.labelcounter;
  // The head stands once, before every line that evaluates the condition:
  // the expression expansion has placed it when it rewrote the line.
  std::string head = qx_kescompile_label(b);
  std::vector<std::string> lines;
  bool fits = (qx_kescompile_islabel(c, head.c_str()) || place(&lines, b)) && test(c, line, n, &lines) &&
              qx_kescompile_add(&lines, {"else"}) && jump(&lines, b + 1) && qx_kescompile_add(&lines, {"endif"});
  if (!emit(lines, fits, line, number)) return 0;
  k.whilestack.push_back(b);
  k.loopline[b] = number;
  k.labelcounter += 3;
  return 1;
}

int32_t qx_kes_compilewend(qx_tkesclass*, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (!none(line)) return qx_kescompile_failkeyword("wend", "invalid argument", line, number);
  if (k.whilestack.empty()) return qx_kescompile_failkeyword("wend", "without while", line, number);
  const int32_t b = k.whilestack.back();
  if (!qx_kescompile_blocksclosed(b, 2, "wend", line, number)) return 0;
  std::vector<std::string> lines;
  bool fits = place(&lines, b + 2) && jump(&lines, b) && place(&lines, b + 1);
  if (!emit(lines, fits, line, number)) return 0;
  k.whilestack.pop_back();
  return 1;
}

// ---- do ... loopwhile ----

int32_t qx_kes_compiledo(qx_tkesclass*, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (!none(line)) return qx_kescompile_failkeyword("do", "invalid argument", line, number);
  const int32_t b = k.labelcounter;
  std::vector<std::string> lines;
  bool fits = place(&lines, b);
  if (!emit(lines, fits, line, number)) return 0;
  k.dostack.push_back(b);
  k.loopline[b] = number;
  k.labelcounter += 3;
  return 1;
}

int32_t qx_kes_compileloopwhile(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  int32_t n = qx_kescompile_conditioncount(line);
  if (!n) return qx_kescompile_failkeyword("while", "invalid argument", line, number);
  if (k.dostack.empty()) return qx_kescompile_failkeyword("loopwhile", "without do", line, number);
  const int32_t b = k.dostack.back();
  if (!qx_kescompile_blocksclosed(b, 3, "loopwhile", line, number)) return 0;
  std::vector<std::string> lines;
  bool fits = place(&lines, b + 2) && test(c, line, n, &lines) && jump(&lines, b) &&
              qx_kescompile_add(&lines, {"endif"}) && place(&lines, b + 1);
  if (!emit(lines, fits, line, number)) return 0;
  k.dostack.pop_back();
  return 1;
}

// ---- break and continue ----

int32_t qx_kes_compilebreak(qx_tkesclass*, const char* line, int32_t number) {
  static const int32_t kExit[3] = {2, 1, 1};
  return leave(line, number, "break", kExit);
}

int32_t qx_kes_compilecontinue(qx_tkesclass*, const char* line, int32_t number) {
  static const int32_t kContinue[3] = {3, 2, 2};
  return leave(line, number, "continue", kContinue);
}

// ---- Class types and objects ----

int32_t qx_kes_compileclasstype(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  char name[512], record[512];
  if (qx_kes_checknbargument(line, 2) < 0) return qx_kescompile_failkeyword("classtype", "invalid argument", line, number);
  qx_kes_getfield(name, line, 1);
  qx_kes_getfield(record, line, 2);
  qx_kes_expandname(c, name);
  qx_kes_expandname(c, record);
  // A name declared again is appended again; lookups find the first.
  qx_stringarray_insertstring(k.classtypename, name);
  k.classtyperecord.emplace_back(record);
  return 1;
}

int32_t qx_kes_compileuseclass(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  char object[512], type[512];
  if (qx_kes_checknbargument(line, 2) < 0) return qx_kescompile_failkeyword("useclass", "invalid argument", line, number);
  qx_kes_getfield(object, line, 1);
  qx_kes_getfield(type, line, 2);
  qx_kes_expandname(c, type);
  int32_t t = qx_stringarray_getstringindex(k.classtypename, type);
  if (t < 0) return qx_kescompile_failkeyword("useclass", "classtype not found", line, number);
  qx_kes_expandname(c, object);
  int32_t o = qx_stringarray_getstringindex(k.classobject, object);
  if (o < 0) o = qx_stringarray_insertstring(k.classobject, object);
  qx_stringarray_setuservalue(k.classobject, o, t);
  return 1;
}

// ---- Braces: counted, nothing generated ----

int32_t qx_kes_compilebraceopen(qx_tkesclass*, const char* line, int32_t number) {
  if (!none(line)) return qx_kescompile_failkeyword("{", "invalid argument", line, number);
  ++qx_kes_compiler.bracedepth;
  return 1;
}

int32_t qx_kes_compilebraceclose(qx_tkesclass*, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (!none(line)) return qx_kescompile_fail("Error: }', invalid argument", line, number);
  if (k.bracedepth == 0) return qx_kescompile_failkeyword("}", "without '{'", line, number);
  --k.bracedepth;
  return 1;
}
