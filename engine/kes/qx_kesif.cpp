// qx_kesif: the conditional statements. They emit nothing themselves: each
// lowers into generated lines, compiled before the next source line, in
// stages. «if a,<,b» becomes the then-form «iflow_then a,b», which becomes
// the instruction «ifgreatequ a,b,const::label@<n>»: the negated comparison
// jumps past the branch when the condition fails. A condition of k
// comparisons becomes a chain of one-comparison blocks that leaves its truth
// value in $d127, then a test of $d127.
//
// Every open block is an entry of the if stack: the label a failing test
// jumps to (the next branch) and the label after the block. Labels come
// from one counter that only grows, so a block or loop opened later always
// has greater label numbers than everything still open around it; endif
// relies on that to find loops left open inside its block.
#include "qx_kes.h"
#include "qx_kescompile.h"

namespace {

// The comparators, their then-forms and the instruction each finally emits:
// the negation of the comparison.
struct comparator {
  const char* text;
  const char* then;         // then-form after "if" or "elseif"
  const char* instruction;  // the compare-and-jump instruction
};
const comparator kComparators[] = {
    {"==", "equ_then", "ifnotequ"},       {"!=", "notequ_then", "ifequ"},     {"<>", "notequ_then", "ifequ"},
    {"<", "low_then", "ifgreatequ"},      {"<=", "lowequ_then", "ifgreat"},   {">", "great_then", "iflowequ"},
    {">=", "greatequ_then", "iflow"},     {"||", "or_then", "ifnotor"},       {"!|", "notor_then", "ifor"},
    {"&&", "and_then", "ifnotand"},       {"!&", "notand_then", "ifand"},     {"^^", "xor_then", "ifnotxor"},
    {"!^", "notxor_then", "ifxor"},
};

const comparator* findcomparator(const char* text) {
  for (const comparator& m : kComparators)
    if (qx_kescompile_equal(text, m.text)) return &m;
  return nullptr;
}

// The instruction of a then-form (its keyword without "if"/"elseif").
const char* instructionof(const char* then) {
  for (const comparator& m : kComparators)
    if (qx_kescompile_equal(then, m.then)) return m.instruction;
  return nullptr;
}

int32_t toolong(const char* line, int32_t number) { return qx_kescompile_fail("Error: Line too long", line, number); }

// Pushes the lines, or reports a line that would not fit.
int32_t emit(const std::vector<std::string>& lines, bool fits, const char* line, int32_t number) {
  if (!fits) return toolong(line, number);
  qx_kescompile_pushall(lines);
  return 1;
}

// Before an elseif evaluates its condition, the branch before it must end
// with a jump to the end of the block and the next branch must begin. The
// first stage of the lowering that meets the elseif does it; the later ones
// find the branch label in place.
bool closebranch(qx_tkesclass* c, std::vector<std::string>* lines) {
  const qx_tkesifblock& b = qx_kes_compiler.ifstack.back();
  std::string next = qx_kescompile_label(b.next);
  if (qx_kescompile_islabel(c, next.c_str())) return true;
  std::string end = qx_kescompile_label(b.end);
  return qx_kescompile_add(lines, {"goto const::", end.c_str()}) && qx_kescompile_add(lines, {"label ", next.c_str()});
}

// if and elseif: one comparison becomes a then-form, several the form of
// their count.
int32_t condition(qx_tkesclass* c, const char* line, int32_t number, const char* keyword, bool iselse) {
  qx_tkescompiler& k = qx_kes_compiler;
  int32_t n = qx_kescompile_conditioncount(line);
  if (!n) return qx_kescompile_failkeyword(keyword, "invalid argument", line, number);
  if (iselse && k.ifstack.empty()) return qx_kescompile_failkeyword(keyword, "without if", line, number);
  std::vector<std::string> lines;
  bool fits = !iselse || closebranch(c, &lines);
  if (n == 1) {
    char a[512], cmp[512], b[512];
    qx_kescompile_field(c, line, 1, a);
    qx_kescompile_field(c, line, 2, cmp);
    qx_kescompile_field(c, line, 3, b);
    const comparator* m = findcomparator(cmp);
    if (!m) return qx_kescompile_failkeyword(keyword, "invalid comparator.", line, number);
    fits = fits && qx_kescompile_add(&lines, {keyword, m->then, " ", a, ",", b});
  } else {
    std::string fields;
    char digit[2] = {static_cast<char>('0' + n), 0};
    fits = fits && qx_kescompile_joinfields(c, line, 1, 4 * n - 1, &fields) &&
           qx_kescompile_add(&lines, {keyword, digit, "(", fields.c_str(), ")"});
  }
  return emit(lines, fits, line, number);
}

// if2 ... if8 and elseif2 ... elseif8: the chain of comparison j from 1 to
// n into $d127, combined left to right by the connecting words, which are
// compiled as the instructions and, or, xor on the register.
int32_t chain(qx_tkesclass* c, const char* line, int32_t number, int32_t n, bool iselse) {
  qx_tkescompiler& k = qx_kes_compiler;
  const char digit[2] = {static_cast<char>('0' + n), 0};
  char keyword[16];
  qx_kescompile_build(keyword, {iselse ? "elseif" : "if", digit});
  if (qx_kescompile_conditioncount(line) != n) return qx_kescompile_failkeyword(keyword, "invalid argument", line, number);
  if (iselse && k.ifstack.empty()) return qx_kescompile_failkeyword(keyword, "without if", line, number);
  std::vector<std::string> lines;
  bool fits = true;
  if (iselse) {
    // The chain is an if block of its own; its truth value, made exactly 0
    // or 1, is what the elseif tests.
    std::string fields;
    fits = closebranch(c, &lines) && qx_kescompile_joinfields(c, line, 1, 4 * n - 1, &fields) &&
           qx_kescompile_add(&lines, {"if", digit, "(", fields.c_str(), ")"}) &&
           qx_kescompile_add(&lines, {"$d127=1"}) && qx_kescompile_add(&lines, {"else"}) &&
           qx_kescompile_add(&lines, {"$d127=0"}) && qx_kescompile_add(&lines, {"endif"}) &&
           qx_kescompile_add(&lines, {"elseif($d127,==,1)"});
    return emit(lines, fits, line, number);
  }
  for (int32_t j = 1; j <= n && fits; ++j) {
    std::string test;
    fits = qx_kescompile_joinfields(c, line, 4 * j - 3, 4 * j - 1, &test) &&
           qx_kescompile_add(&lines, {"if(", test.c_str(), ")"});
    if (j == 1) {
      fits = fits && qx_kescompile_add(&lines, {"$d127=1"}) && qx_kescompile_add(&lines, {"else"}) &&
             qx_kescompile_add(&lines, {"$d127=0"});
    } else {
      char word[512];
      qx_kescompile_field(c, line, 4 * j - 4, word);
      fits = fits && qx_kescompile_add(&lines, {word, " $d127,1"}) && qx_kescompile_add(&lines, {"else"}) &&
             qx_kescompile_add(&lines, {word, " $d127,0"});
    }
    fits = fits && qx_kescompile_add(&lines, {"endif"});
  }
  fits = fits && qx_kescompile_add(&lines, {"if($d127,!=,0)"});
  return emit(lines, fits, line, number);
}

// A then-form: one compare-and-jump to the block's false label. The if form
// opens a block; the elseif form moves the open block's false label on.
int32_t thenform(qx_tkesclass* c, const char* line, int32_t number, const char* keyword, bool iselse) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 2) < 0) return qx_kescompile_failkeyword(keyword, "invalid argument", line, number);
  if (iselse && k.ifstack.empty()) return qx_kescompile_failkeyword(keyword, "without if", line, number);
  char a[512], b[512];
  qx_kescompile_field(c, line, 1, a);
  qx_kescompile_field(c, line, 2, b);
  const int32_t label = k.labelcounter;
  std::string target = qx_kescompile_label(label);
  std::vector<std::string> lines;
  bool fits = !iselse || closebranch(c, &lines);
  fits = fits && qx_kescompile_add(&lines, {instructionof(keyword + (iselse ? 6 : 2)), " ", a, ",", b, ",const::",
                                            target.c_str()});
  if (!emit(lines, fits, line, number)) return 0;
  if (iselse) {
    k.ifstack.back().next = label;
    k.labelcounter += 1;
  } else {
    k.ifstack.push_back({label, label + 1});
    k.labelcounter += 2;
  }
  return 1;
}

}  // namespace

bool qx_kescompile_blocksclosed(int32_t base, int32_t closer, const char* keyword, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  char message[512];
  auto open = [&](int32_t kind, bool after, const char* what) {
    if (kind == closer || !after) return false;
    qx_kescompile_build(message, {"Error: '", keyword, "', ", what});
    qx_kescompile_fail(message, line, number);
    return true;
  };
  // The offending stack is emptied, so that the end of the source does not
  // report the same block again.
  if (open(0, !k.ifstack.empty() && k.ifstack.back().next > base, "'if' used without 'endif'")) {
    k.ifstack.clear();
  } else if (open(1, !k.forstack.empty() && k.forstack.back() > base, "'for' used without 'next'")) {
    k.forstack.clear();
  } else if (open(2, !k.whilestack.empty() && k.whilestack.back() > base, "'while' used without 'wend'")) {
    k.whilestack.clear();
  } else if (open(3, !k.dostack.empty() && k.dostack.back() > base, "'while' used without 'wend'")) {
    k.dostack.clear();
  } else {
    return true;
  }
  return false;
}

int32_t qx_kes_compileif(qx_tkesclass* c, const char* line, int32_t number) {
  return condition(c, line, number, "if", false);
}

int32_t qx_kes_compileelseif(qx_tkesclass* c, const char* line, int32_t number) {
  return condition(c, line, number, "elseif", true);
}

#define QX_KES_CHAIN(n)                                                                  \
  int32_t qx_kes_compileif##n(qx_tkesclass* c, const char* line, int32_t number) {     \
    return chain(c, line, number, n, false);                                           \
  }                                                                                    \
  int32_t qx_kes_compileelseif##n(qx_tkesclass* c, const char* line, int32_t number) { \
    return chain(c, line, number, n, true);                                            \
  }
QX_KES_CHAIN(2)
QX_KES_CHAIN(3)
QX_KES_CHAIN(4)
QX_KES_CHAIN(5)
QX_KES_CHAIN(6)
QX_KES_CHAIN(7)
QX_KES_CHAIN(8)
#undef QX_KES_CHAIN

#define QX_KES_THEN(name)                                                                         \
  int32_t qx_kes_compileif##name##_then(qx_tkesclass* c, const char* line, int32_t number) {     \
    return thenform(c, line, number, "if" #name "_then", false);                                \
  }                                                                                             \
  int32_t qx_kes_compileelseif##name##_then(qx_tkesclass* c, const char* line, int32_t number) { \
    return thenform(c, line, number, "elseif" #name "_then", true);                             \
  }
QX_KES_THEN(equ)
QX_KES_THEN(notequ)
QX_KES_THEN(great)
QX_KES_THEN(greatequ)
QX_KES_THEN(low)
QX_KES_THEN(lowequ)
QX_KES_THEN(or)
QX_KES_THEN(notor)
QX_KES_THEN(and)
QX_KES_THEN(notand)
QX_KES_THEN(xor)
QX_KES_THEN(notxor)
#undef QX_KES_THEN

int32_t qx_kes_compileelse(qx_tkesclass*, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 0) < 0) return qx_kescompile_failkeyword("else", "invalid argument", line, number);
  if (k.ifstack.empty()) return qx_kescompile_failkeyword("else", "without if", line, number);
  // The entry stays as it is: a second else places the same label again,
  // which the label directive refuses.
  const qx_tkesifblock& b = k.ifstack.back();
  std::string end = qx_kescompile_label(b.end), next = qx_kescompile_label(b.next);
  std::vector<std::string> lines;
  bool fits = qx_kescompile_add(&lines, {"goto const::", end.c_str()}) && qx_kescompile_add(&lines, {"label ", next.c_str()});
  return emit(lines, fits, line, number);
}

int32_t qx_kes_compileendif(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 0) < 0) return qx_kescompile_failkeyword("endif", "invalid argument", line, number);
  if (k.ifstack.empty()) return qx_kescompile_failkeyword("endif", "without if", line, number);
  const qx_tkesifblock b = k.ifstack.back();
  if (!qx_kescompile_blocksclosed(b.next, 0, "endif", line, number)) return 0;
  // Both labels mark the instruction after the block; an else has placed
  // the false label already.
  std::vector<std::string> lines;
  bool fits = true;
  for (int32_t n : {b.end, b.next}) {
    std::string label = qx_kescompile_label(n);
    if (!qx_kescompile_islabel(c, label.c_str())) fits = fits && qx_kescompile_add(&lines, {"label ", label.c_str()});
  }
  if (!emit(lines, fits, line, number)) return 0;
  k.ifstack.pop_back();
  return 1;
}
