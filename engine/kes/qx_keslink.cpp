// qx_keslink: the class linker.
//
// Gives every operand its kind and values and every instruction its
// executor. A class is linked many times: the first link (flag bit 0 clear)
// parses operand texts; a class read from a file (bit 0 set, bit 1 clear)
// keeps its stored kinds and only recomputes addresses; a relink (bit 1 set)
// refreshes variable addresses and retries open names against classes that
// came later in other load calls. Names compare ignoring the case of A-Z.
#include "qx_kes.h"

#include <cstring>
#include <unordered_map>

#include "qx_kesexec.h"
#include "qx_kesform.h"
#include "qx_kesinstr.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kesstate.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool isdigit(char c) { return c >= '0' && c <= '9'; }

// When text starts with name followed by "::" (ignoring case), the rest.
const char* afterscope(const char* text, const char* name) {
  size_t i = 0;
  for (; name[i]; ++i)
    if (lower(text[i]) != lower(name[i])) return nullptr;
  if (i == 0 || text[i] != ':' || text[i + 1] != ':') return nullptr;
  return text + i + 2;
}

// "string::" at the start of a text, ignoring case.
bool isstringprefix(const char* text) {
  static const char kPrefix[] = "string::";
  for (int i = 0; i < 8; ++i)
    if (lower(text[i]) != kPrefix[i]) return false;
  return true;
}

bool samecase(const char* a, const char* b) {
  size_t i = 0;
  for (; a[i] && b[i]; ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return a[i] == b[i];
}

void setconst(qx_tkesoperand* o, int32_t kind, int32_t intvalue, float floatvalue, qx_addr32 voidvalue) {
  o->variable = kind;
  o->intvalue = intvalue;
  o->floatvalue = floatvalue;
  o->voidvalue = voidvalue;
}

// A constant whose int and void values are one address.
void setaddress(qx_tkesoperand* o, int32_t kind, const void* p) {
  qx_addr32 a = qx_to32(p);
  setconst(o, kind, static_cast<int32_t>(a), static_cast<float>(a), a);
}

// Entry index of a table named by text, or -1.
int32_t tableindex(qx_tstringarray* names, int32_t count, const char* text) {
  int32_t i = qx_stringarray_getstringindex(names, text);
  return i < count ? i : -1;
}

qx_addr32 instructionaddress(const qx_tkesclass* k, int32_t index) {
  if (index < 0 || index >= k->nbinstruction) return 0;
  return qx_to32(&k->instruction[index]);
}

// Addresses of the own tables' entries, 0 for an entry or offset out of range.
qx_addr32 stringaddress(const qx_tkesclass* k, int32_t entry) {
  if (entry < 0 || entry >= k->nbstring) return 0;
  int32_t off = k->stringoffset[entry];
  return off >= 0 && off < k->stringsize ? qx_to32(k->stringblock + off) : 0;
}
qx_addr32 wordaddress(const qx_tkesclass* k, int32_t entry) {
  if (entry < 0 || entry >= k->nbwordlabel) return 0;
  int32_t cell = k->wordlabel[entry];
  return cell >= 0 && cell < k->nbword ? qx_to32(k->wordblock + cell) : 0;
}
qx_addr32 byteaddress(const qx_tkesclass* k, int32_t entry) {
  if (entry < 0 || entry >= k->nbbytelabel) return 0;
  int32_t off = k->bytelabel[entry];
  return off >= 0 && off < k->bytesize ? qx_to32(k->byteblock + off) : 0;
}

void setentry(qx_tkesoperand* o, int32_t kind, int32_t entry, qx_addr32 a) {
  setconst(o, kind, entry, static_cast<float>(entry), a);
}

// The link group whose members include the class (relinks search outside it).
const qx_tkeslinkgroup* groupof(const qx_tkesclass* c) {
  for (int32_t g = 0; g < qx_kes_machine.nblinkgroup; ++g) {
    const qx_tkeslinkgroup& lg = qx_kes_machine.linkgroup[g];
    for (int32_t i = 0; i < lg.nbmember; ++i)
      if (lg.member[i] == c) return &lg;
  }
  return nullptr;
}

// Whether class k is searched for open names of class c: on a first link
// every class; on a relink only later classes of other link groups.
bool searched(const qx_tkesclass* c, bool relink, const qx_tkeslinkgroup* group, int32_t own, int32_t k) {
  if (!relink) return true;
  if (own < 0 || k < own) return false;
  const qx_tkesclass* kc = qx_kes_machine.klass[k];
  if (group)
    for (int32_t i = 0; i < group->nbmember; ++i)
      if (group->member[i] == kc) return false;
  return kc != c;
}

}  // namespace

int32_t qx_kes_compilesetreference(qx_tkesclass* c) {
  if (!c) return -1;
  qx_tkesmachine& m = qx_kes_machine;
  const bool fresh = !(c->flag & QX_KES_RESOLVED);
  const bool relink = (c->flag & QX_KES_LINKED) != 0;
  const qx_tkeslinkgroup* group = relink ? groupof(c) : nullptr;
  int32_t own = -1;
  for (int32_t k = 0; k < m.nbclass; ++k)
    if (m.klass[k] == c) {
      own = k;
      break;
    }
  char scoped[512];
  std::unordered_map<const char*, qx_tkesoperand> resolved;

  for (int32_t i = 0; i < c->nbinstruction; ++i) {
    qx_tkesinstruction& in = c->instruction[i];
    for (int32_t n = 0; n < in.nboperand; ++n) {
      qx_tkesoperand* o = &in.operand[n];
      // stored is the operand's text inside the operand-name table, or null
      // when the table has no such entry (the text then reads as empty).
      const char* stored = qx_stringarray_getstring(c->operandname, o->name);
      const char* text = stored ? stored : "";
      const char t = lower(text[0]);

      // On the first link every operand of one text outside the call forms
      // resolves alike, whatever it held before: the first one's result
      // serves the others (operands of one text share its stored copy).
      const bool alike = fresh && !relink && stored && !(in.opcode == 76 && n == 0) && !(in.opcode == 5 && n <= 1);
      if (alike) {
        auto known = resolved.find(stored);
        if (known != resolved.end()) {
          setconst(o, known->second.variable, known->second.intvalue, known->second.floatvalue, known->second.voidvalue);
          continue;
        }
      }
      // Kept as the operand stands when its resolution below ends.
      struct keep {
        bool on;
        const char* text;
        const qx_tkesoperand* o;
        std::unordered_map<const char*, qx_tkesoperand>& into;
        ~keep() {
          if (on) into.emplace(text, *o);
        }
      } keep{alike, stored, o, resolved};

      // 1. Numbers.
      if (fresh) {
        bool dot = std::strchr(text, '.') != nullptr;
        float f = qx_str_dectofloat(text);
        int32_t v = dot ? qx_ftoi(f) : qx_str_dectoint(text);
        bool isfloat = dot && (isdigit(text[0]) || qx_str_dectoint(text) != qx_ftoi(f));
        setconst(o, isfloat ? QX_KES_CONSTFLOAT : QX_KES_CONST, v, f, static_cast<qx_addr32>(v));
      }
      if (isdigit(text[0]) || text[0] == '-') continue;

      // 2. The engine function of callcfunction keeps its binding on relinks.
      if (in.opcode == 76 && n == 0) {
        if (!relink) setconst(o, QX_KES_FUNCTION, -1, -1.0f, 0);
        continue;
      }
      // 3. The class of callkesfunction: filled in by its entry below.
      if (in.opcode == 5 && n == 0) {
        if (!relink && o->variable < 0) setconst(o, QX_KES_CALLCLASS, -1, -1.0f, 0);
        continue;
      }
      // 4. The entry of callkesfunction: "class::label"; a later class of
      // the same name wins.
      if (in.opcode == 5 && n == 1) {
        if (o->variable >= 0) continue;
        if (!relink) setconst(o, QX_KES_CALLENTRY, -1, -1.0f, 0);
        for (int32_t k = 0; k < m.nbclass; ++k) {
          if (!searched(c, relink, group, own, k)) continue;
          qx_tkesclass* kc = m.klass[k];
          const char* rest = afterscope(text, kc->name);
          if (!rest) continue;
          int32_t l = tableindex(kc->labelname, kc->nblabel, rest);
          if (l < 0) continue;
          if (in.operand[0].variable < 0) setaddress(&in.operand[0], QX_KES_CALLCLASS, kc);
          int32_t target = kc->label[l].index;
          setconst(o, QX_KES_CALLENTRY, target, static_cast<float>(target), instructionaddress(kc, target));
        }
        continue;
      }
      // 5. Labels of the own class.
      if (fresh) {
        int32_t l = tableindex(c->labelname, c->nblabel, text);
        if (l >= 0) {
          int32_t target = c->label[l].index;
          setconst(o, QX_KES_LABEL, target, static_cast<float>(target), instructionaddress(c, target));
          continue;
        }
      } else if (o->variable == QX_KES_LABEL) {
        o->voidvalue = instructionaddress(c, o->intvalue);
        continue;
      }
      // 6. Texts, the class itself and the own tables (never on a relink).
      if (!relink) {
        int32_t kind = o->variable;
        if (fresh ? (t == 's' && isstringprefix(text)) : kind == QX_KES_TEXT) {
          // The text lives in the operand-name table; without an entry
          // there it has no address (the loader refuses such classes).
          if (stored) setaddress(o, QX_KES_TEXT, std::strlen(stored) >= 8 ? stored + 8 : stored + std::strlen(stored));
          else setconst(o, QX_KES_TEXT, 0, 0.0f, 0);
          continue;
        }
        if (fresh ? (t == 't' && samecase(text, "this")) : kind == QX_KES_THIS) {
          setaddress(o, QX_KES_THIS, c);
          continue;
        }
        int32_t e = fresh ? tableindex(c->stringname, c->nbstring, text) : (kind == QX_KES_STRING ? o->intvalue : -1);
        if (e >= 0 || (!fresh && kind == QX_KES_STRING)) {
          setentry(o, QX_KES_STRING, e, stringaddress(c, e));
          continue;
        }
        e = fresh ? tableindex(c->wordlabelname, c->nbwordlabel, text) : (kind == QX_KES_WORDLABEL ? o->intvalue : -1);
        if (e >= 0 || (!fresh && kind == QX_KES_WORDLABEL)) {
          setentry(o, QX_KES_WORDLABEL, e, wordaddress(c, e));
          continue;
        }
        e = fresh ? tableindex(c->bytelabelname, c->nbbytelabel, text) : (kind == QX_KES_BYTELABEL ? o->intvalue : -1);
        if (e >= 0 || (!fresh && kind == QX_KES_BYTELABEL)) {
          setentry(o, QX_KES_BYTELABEL, e, byteaddress(c, e));
          continue;
        }
        setconst(o, QX_KES_CONST, 0, 0.0f, 0);
      }
      // 7. Variables: the class-scoped name first, then the plain one.
      int32_t v = -1;
      if (text[0]) {
        qx_str_copy(scoped, c->name);
        qx_str_append(scoped, "::");
        qx_str_append(scoped, text);
        v = qx_stringarray_getstringindex(m.variablename, scoped);
        if (v < 0) v = qx_stringarray_getstringindex(m.variablename, text);
        if (v >= m.nbvariable) v = -1;
      }
      if (v >= 0) {
        qx_tkesvariable& cell = m.variable[v];
        if (cell.type > 2) cell.type = QX_KES_VOID;
        o->variable = v;
        o->intvalue = cell.type;
        o->floatvalue = static_cast<float>(v);
        o->voidvalue = qx_to32(&cell.value);
        continue;
      }
      // 8. A variable whose name is gone (its class was freed) leaves the
      // operand the int constant 0, so it never points at a freed cell.
      if (o->variable >= 0) {
        setconst(o, QX_KES_CONST, 0, 0.0f, 0);
        continue;
      }
      for (int32_t k = 0; k < m.nbclass; ++k) {
        if (!searched(c, relink, group, own, k)) continue;
        qx_tkesclass* kc = m.klass[k];
        if (t == 'c') {
          const char* rest = afterscope(text, "class");
          if (rest && samecase(rest, kc->name)) {
            setaddress(o, QX_KES_CLASS, kc);
            break;
          }
        }
        if (t != lower(kc->name[0])) continue;
        const char* rest = afterscope(text, kc->name);
        if (!rest) continue;
        int32_t e = tableindex(kc->labelname, kc->nblabel, rest);
        if (e >= 0) {
          int32_t target = kc->label[e].index;
          setconst(o, QX_KES_CLASSLABEL, target, static_cast<float>(target), instructionaddress(kc, target));
          break;
        }
        if ((e = tableindex(kc->stringname, kc->nbstring, rest)) >= 0) {
          setentry(o, QX_KES_CLASSSTRING, e, stringaddress(kc, e));
          break;
        }
        if ((e = tableindex(kc->wordlabelname, kc->nbwordlabel, rest)) >= 0) {
          setentry(o, QX_KES_CLASSWORD, e, wordaddress(kc, e));
          break;
        }
        if ((e = tableindex(kc->bytelabelname, kc->nbbytelabel, rest)) >= 0) {
          setentry(o, QX_KES_CLASSBYTE, e, byteaddress(kc, e));
          break;
        }
      }
    }
    in.executor = qx_kesinstr_isvalidcount(in.opcode, in.nboperand) ? qx_kesinstr_getexecutor(in.opcode) : nullptr;
    if (!in.executor) {
      qx_kes_printerror("Internal error", "In function qx_kes_compilesetreference(), error #0", 0);
      in.executor = qx_kes_execinternalerror;
    }
  }
  qx_kesform_link(c);
  c->flag |= QX_KES_RESOLVED | QX_KES_LINKED;
  return 0;
}

// Operands of other classes that point into a class about to be freed:
// a relink neither resets them nor searches older classes, so they are
// made unresolved here and never reach freed memory.
void qx_kes_unlinkclass(const qx_tkesclass* gone) {
  auto inside = [](qx_addr32 a, const void* block, size_t size) {
    if (!block || !a) return false;
    qx_addr32 b = qx_to32(block);
    return a >= b && a - b < size;
  };
  qx_addr32 self = qx_to32(gone);
  for (int32_t k = 0; k < qx_kes_machine.nbclass; ++k) {
    qx_tkesclass* c = qx_kes_machine.klass[k];
    if (c == gone) continue;
    for (int32_t i = 0; i < c->nbinstruction; ++i) {
      qx_tkesinstruction& in = c->instruction[i];
      for (int32_t n = 0; n < in.nboperand; ++n) {
        qx_tkesoperand* o = &in.operand[n];
        qx_addr32 a = o->voidvalue;
        switch (o->variable) {
          case QX_KES_CLASS:
            if (a == self) setconst(o, QX_KES_CONST, 0, 0.0f, 0);
            break;
          case QX_KES_CALLCLASS:
            if (a == self) setconst(o, QX_KES_CALLCLASS, -1, -1.0f, 0);
            break;
          case QX_KES_CALLENTRY:
            if (inside(a, gone->instruction, sizeof(qx_tkesinstruction) * gone->nbinstruction))
              setconst(o, QX_KES_CALLENTRY, -1, -1.0f, 0);
            break;
          case QX_KES_CLASSLABEL:
            if (inside(a, gone->instruction, sizeof(qx_tkesinstruction) * gone->nbinstruction))
              setconst(o, QX_KES_CONST, 0, 0.0f, 0);
            break;
          case QX_KES_CLASSSTRING:
          case QX_KES_CLASSWORD:
          case QX_KES_CLASSBYTE:
            if (inside(a, gone->stringblock, gone->stringsize) || inside(a, gone->wordblock, 4u * gone->nbword) ||
                inside(a, gone->byteblock, gone->bytesize))
              setconst(o, QX_KES_CONST, 0, 0.0f, 0);
            break;
          default:
            break;
        }
      }
    }
  }
}
