// qx_kesclass: the life of a class record after it was read or compiled:
// the end of a compilation, generated labels, the operand block, link
// groups and the three ways of freeing classes.
#include "qx_kes.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "qx_mem.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_kescompile.h"
#include "qx_kesstate.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_kes);

void release(void* block) {
  if (block) qx_mem_dealloc(block, kSource, __LINE__);
}

}  // namespace

// ---- Link groups ----

int32_t qx_kes_newlinkgroup() {
  qx_tkesmachine& m = qx_kes_machine;
  auto* g = static_cast<qx_tkeslinkgroup*>(
      qx_mem_realloc(m.linkgroup, static_cast<uint32_t>(m.nblinkgroup + 1) * sizeof(qx_tkeslinkgroup), kSource, __LINE__));
  if (!g) return -1;
  m.linkgroup = g;
  g[m.nblinkgroup].nbmember = 0;
  g[m.nblinkgroup].member = nullptr;
  return m.nblinkgroup++;
}

void qx_kes_addtolinkgroup(int32_t group, qx_tkesclass* c) {
  qx_tkesmachine& m = qx_kes_machine;
  if (group < 0 || group >= m.nblinkgroup || !c) return;
  qx_tkeslinkgroup& g = m.linkgroup[group];
  auto* p = static_cast<qx_tkesclass**>(
      qx_mem_realloc(g.member, static_cast<uint32_t>(g.nbmember + 1) * sizeof(qx_tkesclass*), kSource, __LINE__));
  if (!p) return;
  g.member = p;
  g.member[g.nbmember++] = c;
}

namespace {

void removegroup(int32_t group) {
  qx_tkesmachine& m = qx_kes_machine;
  release(m.linkgroup[group].member);
  std::memmove(m.linkgroup + group, m.linkgroup + group + 1,
               static_cast<size_t>(m.nblinkgroup - group - 1) * sizeof(qx_tkeslinkgroup));
  if (--m.nblinkgroup == 0) {
    release(m.linkgroup);
    m.linkgroup = nullptr;
  }
}

int32_t findgroup(const qx_tkesclass* c) {
  const qx_tkesmachine& m = qx_kes_machine;
  for (int32_t g = 0; g < m.nblinkgroup; ++g)
    for (int32_t i = 0; i < m.linkgroup[g].nbmember; ++i)
      if (m.linkgroup[g].member[i] == c) return g;
  return -1;
}

}  // namespace

void qx_kes_removeemptylinkgroup(int32_t group) {
  if (group >= 0 && group < qx_kes_machine.nblinkgroup && qx_kes_machine.linkgroup[group].nbmember == 0)
    removegroup(group);
}

// ---- Variables ----

void qx_kes_freevariables() {
  qx_tkesmachine& m = qx_kes_machine;
  qx_stringarray_free(m.variablename);
  m.variablename = nullptr;
  release(m.variable);
  m.variable = nullptr;
  m.nbvariable = 0;
}

namespace {

void deletevariable(qx_tkesclass* owner, int32_t v) {
  qx_tkesmachine& m = qx_kes_machine;
  if (v < 0 || v >= m.nbvariable) return;
  std::memmove(m.variable + v, m.variable + v + 1, static_cast<size_t>(m.nbvariable - v - 1) * sizeof(qx_tkesvariable));
  --m.nbvariable;
  qx_stringarray_deletestring(m.variablename, v);
  auto renumber = [v](qx_tkesclass* c) {
    for (int32_t i = 0; i < c->nbvariable; ++i)
      if (c->variable[i] > v) --c->variable[i];
  };
  renumber(owner);
  for (int32_t k = 0; k < m.nbclass; ++k)
    if (m.klass[k] != owner) renumber(m.klass[k]);
}

// ---- Freeing ----

// Steps common to every free: out of the table, its records and variables
// gone, the owner told; the record itself is released last.
void destroy(qx_tkesclass* c) {
  qx_kes_unlinkclass(c);
  qx_kes_deletecontainer(c);
  release(c->label);
  qx_stringarray_free(c->labelname);
  if (c->operandblock) {
    release(c->operandblock);
  } else if (c->instruction) {
    for (int32_t i = 0; i < c->nbinstruction; ++i) release(c->instruction[i].operand);
  }
  release(c->instruction);
  qx_stringarray_free(c->operandname);
  for (int32_t i = 0; i < c->nbvariable; ++i) deletevariable(c, c->variable[i]);
  release(c->variable);
  release(c->stringoffset);
  qx_stringarray_free(c->stringname);
  release(c->stringblock);
  release(c->wordlabel);
  qx_stringarray_free(c->wordlabelname);
  release(c->wordblock);
  release(c->bytelabel);
  qx_stringarray_free(c->bytelabelname);
  release(c->byteblock);
  qx_winbox_texteditorfree(static_cast<qx_ttexteditor*>(c->source));
  c->source = nullptr;
  if (c->parent && c->destroy) c->destroy(c->parent);
}

void relinkall() {
  qx_tkesmachine& m = qx_kes_machine;
  if (m.nbclass == 0) {
    qx_kes_freevariables();
    return;
  }
  for (int32_t k = 0; k < m.nbclass; ++k) qx_kes_compilesetreference(m.klass[k]);
}

// A class that is running is never freed: its run would go on in freed
// memory once the operation that asked returns. The refusal is told on the
// console, at the instruction that asked when a script did.
bool refused(const char* message, const char* name) {
  const qx_tkesposition& p = qx_kes_position;
  qx_kes_printerror(message, name, p.instruction ? p.instruction->line : 0);
  return true;
}

bool grouprunning(int32_t group) {
  const qx_tkeslinkgroup& lg = qx_kes_machine.linkgroup[group];
  for (int32_t i = 0; i < lg.nbmember; ++i)
    if (qx_kes_isrunning(lg.member[i])) return true;
  return false;
}

}  // namespace

int32_t qx_kes_isrunning(const qx_tkesclass* c) {
  if (!c) return 0;
  for (const qx_tkesrun* r = qx_kes_position.run; r; r = r->outer)
    if (r->klass == c) return 1;
  return 0;
}

int32_t qx_kes_islinkrunning(const qx_tkesclass* c) {
  int32_t g = findgroup(c);
  return g >= 0 ? grouprunning(g) : qx_kes_isrunning(c);
}

int32_t qx_kes_free(qx_tkesclass* c) {
  if (!c) return 0;
  if (qx_kes_isrunning(c) && refused("Error: qx_kes_free() class is running", c->name)) return -1;
  destroy(c);
  int32_t g = findgroup(c);
  if (g >= 0) {
    qx_tkeslinkgroup& lg = qx_kes_machine.linkgroup[g];
    for (int32_t i = 0; i < lg.nbmember; ++i)
      if (lg.member[i] == c) {
        std::memmove(lg.member + i, lg.member + i + 1, static_cast<size_t>(lg.nbmember - i - 1) * sizeof(qx_tkesclass*));
        --lg.nbmember;
        break;
      }
    qx_kes_removeemptylinkgroup(g);
  }
  release(c);
  relinkall();
  return 0;
}

void qx_kes_release(qx_tkesclass* c) {
  if (!c) return;
  destroy(c);
  release(c);
}

int32_t qx_kes_freelink(qx_tkesclass* c) {
  int32_t g = findgroup(c);
  if (g < 0) return 0;
  if (grouprunning(g) && refused("Error: qx_kes_freelink() class is running", c->name)) return -1;
  qx_tkeslinkgroup& lg = qx_kes_machine.linkgroup[g];
  for (int32_t i = 0; i < lg.nbmember; ++i) {
    destroy(lg.member[i]);
    release(lg.member[i]);
  }
  removegroup(g);
  relinkall();
  return 0;
}

int32_t qx_kes_freeall() {
  qx_tkesmachine& m = qx_kes_machine;
  if (qx_kes_position.run && refused("Error: qx_kes_freeall() class is running", qx_kes_position.run->klass->name))
    return -1;
  while (m.nbclass > 0) {
    qx_tkesclass* c = m.klass[m.nbclass - 1];
    destroy(c);
    release(c);
  }
  while (m.nblinkgroup > 0) removegroup(m.nblinkgroup - 1);
  qx_kes_freevariables();
  return 0;
}

// ---- Operand block ----

void qx_kes_compactoperands(qx_tkesclass* c) {
  if (!c || c->operandblock) return;
  uint32_t total = 0;
  for (int32_t i = 0; i < c->nbinstruction; ++i) total += static_cast<uint32_t>(c->instruction[i].nboperand);
  if (total == 0) return;
  auto* block = static_cast<qx_tkesoperand*>(qx_mem_alloc(total * sizeof(qx_tkesoperand), kSource, __LINE__));
  if (!block) return;
  qx_tkesoperand* p = block;
  for (int32_t i = 0; i < c->nbinstruction; ++i) {
    qx_tkesinstruction& in = c->instruction[i];
    if (in.nboperand > 0 && in.operand) std::memcpy(p, in.operand, static_cast<size_t>(in.nboperand) * sizeof(qx_tkesoperand));
    else if (in.nboperand > 0) std::memset(p, 0, static_cast<size_t>(in.nboperand) * sizeof(qx_tkesoperand));
    release(in.operand);
    in.operand = in.nboperand > 0 ? p : nullptr;
    p += in.nboperand;
  }
  c->operandblock = block;
}

// ---- Generated labels ----
//
// Statements place many generated labels ("label@<n>"): some no jump names,
// several often mark one instruction. The unused ones go, and the later
// ones of an instruction give way to its first, their operands renamed.
// A class of many statements has tens of thousands of them, so the work is
// one pass over the labels and one over the operand names, each table then
// rebuilt in its order (operands keep their entry indices).

namespace {

bool generated(const char* name) {
  static const char kPrefix[] = "label@";
  if (!name) return false;
  for (int i = 0; i < 6; ++i) {
    char ch = name[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    if (ch != kPrefix[i]) return false;
  }
  return true;
}

// Every entry of the table whose text equals name (ignoring case) is to
// read as text.
void renameall(qx_tstringarray* table, const char* name, const char* text, std::vector<const char*>& rename) {
  for (int32_t e = qx_stringarray_getstringindex(table, name); e >= 0; e = qx_stringarray_getnextstringindex(table, e))
    rename[static_cast<size_t>(e)] = text;
}

}  // namespace

// The operand-name table answers both questions asked of it here, whether
// a label is used and which operands name it, through its own index (its
// texts compare ignoring the case of A-Z, as labels do).
int32_t qx_kes_optimizelabels(qx_tkesclass* c) {
  if (!c || !c->labelname) return 0;
  const int32_t nboperand = qx_stringarray_getnbstring(c->operandname);

  std::vector<int32_t> keep;
  keep.reserve(static_cast<size_t>(c->nblabel));
  std::unordered_map<int32_t, int32_t> first;  // instruction index -> its first generated label
  std::vector<const char*> rename;             // per operand entry: its new text, or null
  std::vector<std::string> scoped;             // the class-qualified texts renamed to
  std::vector<int32_t> renamedlabel;
  const std::string scope = std::string(c->name) + "::";
  for (int32_t l = 0; l < c->nblabel; ++l) {
    const char* name = qx_stringarray_getstring(c->labelname, l);
    if (!generated(name)) {
      keep.push_back(l);
      continue;
    }
    if (qx_stringarray_getstringindex(c->operandname, name) < 0) continue;
    auto [at, fresh] = first.emplace(c->label[l].index, l);
    if (fresh) {
      keep.push_back(l);
      continue;
    }
    renamedlabel.push_back(l);
    renamedlabel.push_back(at->second);
  }
  if (static_cast<int32_t>(keep.size()) == c->nblabel) return 0;

  if (!renamedlabel.empty()) {
    // Renamed in label order: a later label of the same text overrides.
    rename.assign(static_cast<size_t>(nboperand), nullptr);
    scoped.reserve(renamedlabel.size() / 2);
    for (size_t i = 0; i < renamedlabel.size(); i += 2) {
      const char* name = qx_stringarray_getstring(c->labelname, renamedlabel[i]);
      const char* to = qx_stringarray_getstring(c->labelname, renamedlabel[i + 1]);
      renameall(c->operandname, name, to, rename);
      scoped.push_back(scope + to);
      renameall(c->operandname, (scope + name).c_str(), scoped.back().c_str(), rename);
    }
    qx_tstringarray* operands = qx_stringarray_copyentries(c->operandname, nullptr, nboperand, rename.data());
    if (!operands) return 0;  // every label stays: still correct, only larger
    qx_stringarray_free(c->operandname);
    c->operandname = operands;
  }
  qx_tstringarray* labels =
      qx_stringarray_copyentries(c->labelname, keep.data(), static_cast<int32_t>(keep.size()), nullptr);
  if (!labels) return 0;
  qx_stringarray_free(c->labelname);
  c->labelname = labels;
  for (size_t i = 0; i < keep.size(); ++i) c->label[i] = c->label[keep[i]];
  c->nblabel = static_cast<int32_t>(keep.size());
  return 0;
}

// ---- End of a compilation ----

namespace {

qx_tkesclass* finish() {
  qx_tkesmachine& m = qx_kes_machine;
  qx_tkesclass* c = m.compiling;
  // A type left open is the one block the compile driver cannot see end.
  if (qx_kes_compiler.currenttype >= 0) {
    qx_kes_printerror("Error: 'type' used without 'endtype'", nullptr, qx_kes_compiler.line);
    m.compileerror = 1;
  }
  bool failed = m.compileerror != 0;
  if (c) {
    qx_kes_optimizelabels(c);
    qx_kes_insertclass(c);
    qx_kes_compactoperands(c);
    if (!failed)
      for (int32_t k = 0; k < m.nbclass; ++k) qx_kes_compilesetreference(m.klass[k]);
    qx_kes_addtolinkgroup(qx_kes_newlinkgroup(), c);
  }
  // The class stays the compilation's until it is whole: a shortage before
  // here abandons it.
  m.compiling = nullptr;
  m.compileerror = 0;
  qx_kes_freecompiler();
  if (!c) return nullptr;
  if (failed) {
    qx_kes_free(c);
    return nullptr;
  }
  return c;
}

}  // namespace

qx_tkesclass* qx_kes_finishprecompilation() {
  // A shortage unwinding through the end abandons the compilation whole.
  qx_tonunwind abandon([] { qx_kes_abandoncompilation(); });
  return finish();
}

void qx_kes_abandoncompilation() {
  qx_tkesmachine& m = qx_kes_machine;
  qx_tkesclass* c = m.compiling;
  m.compiling = nullptr;
  m.compileerror = 0;
  qx_kes_freecompiler();
  if (c) qx_kes_free(c);
  // A class never entered leaves the stacks and registers it made for
  // itself behind: with no class left they go, as they go after the last.
  if (m.nbclass == 0) {
    qx_kes_freeidlestacks();
    qx_kes_freevariables();
  }
}
