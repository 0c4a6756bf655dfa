/*
 * Assembles a small line language into a class record in two stages. parse reads the source into a
 * Program of plain containers and stops at the first bad line; build then copies these into name
 * tables and blocks from the engine's allocator. Operands stay names throughout: binding them is
 * left to the linker, which qx_kes_finishprecompilation runs once the record has been put into
 * qx_kes_machine.compiling. Labels and data positions are counts taken while parsing, so source
 * order decides them.
 */
#include "qx_test_kesasm.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "qx_kesinstr.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kesstate.h"

namespace {

const char kFile[] = "tests/support/qx_test_kesasm";

// An operand split into its name and typed element. elementtype is an index into kSuffixes, with 0
// for an operand without a suffix; byteoffset is set only together with a type.
struct Operand {
  std::string text;
  int32_t elementtype = 0;
  int32_t byteoffset = 0;
};

struct Instruction {
  int32_t line = 0;
  int32_t opcode = 0;
  std::vector<Operand> operands;
};

struct Named {
  std::string name;
  int32_t position = 0;  // instruction index, block offset or cell index
  int32_t line = 0;
};

struct Variable {
  std::string name;
  int32_t type = 0;
  uint32_t value = 0;
};

struct Program {
  std::vector<Instruction> instructions;
  std::vector<Named> labels, strings, wordlabels, bytelabels;
  std::vector<Variable> variables;
  std::vector<uint8_t> stringblock, byteblock;
  std::vector<uint32_t> words;
};

// A suffix's index is its element type number, so the order matters; slot 0 is null because 0
// means untyped, and the search starts at 1.
const char* const kSuffixes[16] = {nullptr, "int",    "float",  "long",  "void",   "int8",    "uint8",   "int16",
                                   "uint16", "int32", "uint32", "int64", "uint64", "float16", "float32", "float64"};

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return s;
}

// An empty text gives no parts, but a trailing comma gives an empty last one: "a," becomes "a" and
// "". parse relies on this to reject a missing operand.
std::vector<std::string> splitcommas(const std::string& s) {
  std::vector<std::string> parts;
  std::string cur;
  for (char ch : s) {
    if (ch == ',') {
      parts.push_back(trim(cur));
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!trim(cur).empty() || !parts.empty()) parts.push_back(trim(cur));
  return parts;
}

// base.suffix or base.offset.suffix; anything else is the operand's text.
Operand parseoperand(const std::string& text) {
  // For "$a5.4.int" the last dot gives type 1 and base "$a5.4", then the second split gives offset
  // 4 and base "$a5". A constant such as "1.5" keeps its whole text, since "5" is no suffix.
  Operand o;
  o.text = text;
  if (lower(text).rfind("string::", 0) == 0) return o;
  size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot == 0) return o;
  std::string suffix = lower(text.substr(dot + 1));
  int32_t type = 0;
  for (int32_t t = 1; t < 16; ++t)
    if (suffix == kSuffixes[t]) type = t;
  if (!type) return o;
  std::string base = text.substr(0, dot);
  int32_t offset = 0;
  size_t dot2 = base.rfind('.');
  if (dot2 != std::string::npos && dot2 > 0) {
    char* end = nullptr;
    std::string number = base.substr(dot2 + 1);
    long v = std::strtol(number.c_str(), &end, 0);
    // A middle part that is not wholly a number belongs to the name: "a.b.int" is element type 1
    // of "a.b" at offset 0.
    if (!number.empty() && *end == 0) {
      offset = static_cast<int32_t>(v);
      base = base.substr(0, dot2);
    }
  }
  o.text = base;
  o.elementtype = type;
  o.byteoffset = offset;
  return o;
}

// Reads a wider integer and keeps the low 32 bits, so -1 and 0xFFFFFFFF give the same value. Base
// 0 accepts hexadecimal and also reads a leading 0 as octal: 010 is 8. Trailing characters refuse
// the text.
bool parseint(const std::string& s, uint32_t* out) {
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (s.empty() || *end) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

// The whole text must be consumed. *out is written even on failure, so use it only when the result
// is true.
bool parsefloat(const std::string& s, float* out) {
  char* end = nullptr;
  *out = std::strtof(s.c_str(), &end);
  return !s.empty() && !*end;
}

int32_t parsetype(const std::string& s) {
  std::string t = lower(s);
  return t == "int" ? 0 : t == "float" ? 1 : t == "void" ? 2 : -1;
}

bool fail(std::string* error, int32_t line, const std::string& why) {
  if (error) *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

bool parse(const char* source, Program* p, std::string* error) {
  std::istringstream in(source ? source : "");
  std::string raw;
  int32_t line = 0;
  while (std::getline(in, raw)) {
    ++line;
    // The comment is cut before the statement is looked at, so the text of a string ends at "//"
    // too.
    size_t comment = raw.find("//");
    std::string text = trim(comment == std::string::npos ? raw : raw.substr(0, comment));
    if (text.empty()) continue;
    // The test for a space keeps a statement that merely ends in a colon, such as a conststring
    // text, from being taken for a label.
    if (text.back() == ':' && text.find(' ') == std::string::npos) {
      // The count so far is the index of the next instruction; a label after the last one gets the
      // count itself, one past the end.
      p->labels.push_back({text.substr(0, text.size() - 1), static_cast<int32_t>(p->instructions.size()), line});
      continue;
    }
    size_t space = text.find_first_of(" \t");
    std::string word = lower(text.substr(0, space));
    std::string rest = space == std::string::npos ? "" : trim(text.substr(space));
    std::vector<std::string> args = splitcommas(rest);
    if (word == "label") {
      if (args.size() != 1) return fail(error, line, "label takes a name");
      p->labels.push_back({args[0], static_cast<int32_t>(p->instructions.size()), line});
    } else if (word == "dim") {
      if (args.size() < 2 || args.size() > 3 || parsetype(args[1]) < 0) return fail(error, line, "dim name, type [, value]");
      Variable v{args[0], parsetype(args[1]), 0};
      if (args.size() == 3) {
        float f;
        if (v.type == 1 && parsefloat(args[2], &f))
          v.value = qx_fbits(f);
        else if (v.type == 1 || !parseint(args[2], &v.value))
          return fail(error, line, "bad value " + args[2]);
      }
      p->variables.push_back(v);
    } else if (word == "conststring" || word == "datastring") {
      bool named = word == "conststring";
      // The text is taken from rest, not from args, so commas after the first stay part of it.
      size_t comma = rest.find(',');
      if (named && comma == std::string::npos) return fail(error, line, "conststring name, text");
      std::string body = named ? trim(rest.substr(comma + 1)) : rest;
      std::vector<uint8_t>& block = named ? p->stringblock : p->byteblock;
      // The offset is noted before the text is appended: "ab" then "c" get offsets 0 and 3, since
      // each text ends with a zero byte.
      if (named) p->strings.push_back({trim(rest.substr(0, comma)), static_cast<int32_t>(block.size()), line});
      block.insert(block.end(), body.begin(), body.end());
      block.push_back(0);
    } else if (word == "labeldata") {
      if (args.size() != 1) return fail(error, line, "labeldata name");
      p->wordlabels.push_back({args[0], static_cast<int32_t>(p->words.size()), line});
    } else if (word == "labeldatabyte") {
      if (args.size() != 1) return fail(error, line, "labeldatabyte name");
      p->bytelabels.push_back({args[0], static_cast<int32_t>(p->byteblock.size()), line});
    } else if (word == "dataint" || word == "datavoid" || word == "datafloat" || word == "databyte") {
      // databyte keeps the low 8 bits of each value (300 becomes 44) and shares the byte block
      // with datastring; the other kinds add one 32-bit word per value.
      for (const std::string& a : args) {
        uint32_t v;
        float f;
        if (word == "datafloat" && parsefloat(a, &f))
          p->words.push_back(qx_fbits(f));
        else if (word != "datafloat" && parseint(a, &v))
          word == "databyte" ? p->byteblock.push_back(static_cast<uint8_t>(v)) : p->words.push_back(v);
        else
          return fail(error, line, "bad value " + a);
      }
    } else {
      int32_t opcode = qx_kesinstr_getopcode(word.c_str());
      if (opcode < 0) return fail(error, line, "unknown instruction " + word);
      Instruction ins;
      ins.line = line;
      ins.opcode = opcode;
      for (const std::string& a : args) {
        if (a.empty()) return fail(error, line, "empty operand");
        ins.operands.push_back(parseoperand(a));
      }
      p->instructions.push_back(ins);
    }
  }
  return true;
}

template <typename T>
T* copyblock(const std::vector<T>& v) {
  // An empty block becomes a null pointer, so its count or size in the record has to be checked
  // before it is read.
  if (v.empty()) return nullptr;
  auto* b = static_cast<T*>(qx_mem_alloc(static_cast<uint32_t>(v.size() * sizeof(T)), kFile, __LINE__));
  std::memcpy(b, v.data(), v.size() * sizeof(T));
  return b;
}

// A name table and the positions it names, as the class keeps them.
qx_tstringarray* nametable(const std::vector<Named>& named, int32_t** positions) {
  qx_tstringarray* names = qx_stringarray_new();
  std::vector<int32_t> at;
  for (const Named& n : named) {
    qx_stringarray_insertstring(names, n.name.c_str());
    at.push_back(n.position);
  }
  *positions = copyblock(at);
  return names;
}

qx_tkesclass* build(const char* name, const Program& p) {
  auto* c = static_cast<qx_tkesclass*>(qx_mem_clearalloc(sizeof(qx_tkesclass), kFile, __LINE__));
  qx_str_copy(c->name, name);
  qx_kes_createregisters();
  for (const Variable& v : p.variables)
    qx_kes_insertvariable(c, (std::string(name) + "::" + v.name).c_str(), v.type, v.value);

  c->nblabel = static_cast<int32_t>(p.labels.size());
  c->labelname = qx_stringarray_new();
  std::vector<qx_tkeslabel> labels;
  for (const Named& l : p.labels) {
    qx_stringarray_insertstring(c->labelname, l.name.c_str());
    labels.push_back({l.position, l.line});
  }
  c->label = copyblock(labels);

  c->nbinstruction = static_cast<int32_t>(p.instructions.size());
  c->instruction = static_cast<qx_tkesinstruction*>(
      qx_mem_clearalloc(static_cast<uint32_t>(p.instructions.size() * sizeof(qx_tkesinstruction)), kFile, __LINE__));
  c->operandname = qx_stringarray_new();
  for (int32_t i = 0; i < c->nbinstruction; ++i) {
    const Instruction& src = p.instructions[i];
    qx_tkesinstruction& in = c->instruction[i];
    in.line = src.line;
    in.sourceline = src.line;
    in.opcode = src.opcode;
    in.nboperand = static_cast<int32_t>(src.operands.size());
    if (!in.nboperand) continue;
    in.operand = static_cast<qx_tkesoperand*>(
        qx_mem_clearalloc(static_cast<uint32_t>(in.nboperand * sizeof(qx_tkesoperand)), kFile, __LINE__));
    for (int32_t k = 0; k < in.nboperand; ++k) {
      qx_tkesoperand& o = in.operand[k];
      int32_t e = qx_stringarray_insertstring(c->operandname, src.operands[k].text.c_str());
      // Ties the name's entry to instruction i and operand k, while o.name ties the operand to its
      // entry.
      qx_stringarray_setuservalue(c->operandname, e, i);
      qx_stringarray_setuserid(c->operandname, e, k);
      o.name = e;
      o.variable = QX_KES_CONST;  // not bound yet: the linker decides
      o.elementtype = src.operands[k].elementtype;
      o.byteoffset = src.operands[k].byteoffset;
    }
  }

  c->nbstring = static_cast<int32_t>(p.strings.size());
  c->stringname = nametable(p.strings, &c->stringoffset);
  c->stringsize = static_cast<int32_t>(p.stringblock.size());
  c->stringblock = copyblock(p.stringblock);
  c->nbwordlabel = static_cast<int32_t>(p.wordlabels.size());
  c->wordlabelname = nametable(p.wordlabels, &c->wordlabel);
  c->nbword = static_cast<int32_t>(p.words.size());
  c->wordblock = copyblock(p.words);
  c->nbbytelabel = static_cast<int32_t>(p.bytelabels.size());
  c->bytelabelname = nametable(p.bytelabels, &c->bytelabel);
  c->bytesize = static_cast<int32_t>(p.byteblock.size());
  c->byteblock = copyblock(p.byteblock);
  return c;
}

}  // namespace

qx_tkesclass* qx_test_kesasm(const char* name, const char* source, std::string* error) {
  Program p;
  // A bad line returns here, before a class is allocated or the machine's state is touched.
  if (!parse(source, &p, error)) return nullptr;
  qx_tkesclass* c = build(name, p);
  qx_kes_reservecallstack(256);
  qx_kes_reservedatastack(256);
  // qx_kes_finishprecompilation takes no argument, so the class is handed over here; the error
  // flag is reset with it so that a failure of an earlier compilation is not left standing.
  qx_kes_machine.compiling = c;
  qx_kes_machine.compileerror = 0;
  return qx_kes_finishprecompilation();
}
