// qx_kesdisasm: instruction texts, class listings and the status printout.
#include "qx_kes.h"

#include "qx_kesinstr.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_winbox.h"
#include "qx_kesstate.h"

namespace {

// Suffixes of the element types 0 to 15 as listings print them.
const char* const kSuffix[16] = {"",       ".int",    ".float",  ".long",   ".void",   ".int8",
                                        ".uint8", ".int16",  ".uint16", ".int32",  ".uint32", ".int64",
                                        ".uint64", ".float16", ".float32", ".float64"};

// Resolves the name index stored in the operand by qx_kescompile_operand; a missing entry becomes
// an empty text, so callers can append the result without a test.
const char* operandtext(const qx_tkesclass* c, const qx_tkesoperand* o) {
  const char* t = qx_stringarray_getstring(c->operandname, o->name);
  return t ? t : "";
}

}  // namespace

// Line n (1-based) of the class's source document, or null.
const char* qx_kes_getsourceline(const qx_tkesclass* c, int32_t n) {
  // Stays null when the class has no source document, which the compile driver creates in debug
  // mode. The editor counts lines from 0, hence n - 1.
  char* text = nullptr;
  if (c && c->source) qx_winbox_texteditorgetline(static_cast<qx_ttexteditor*>(c->source), &text, nullptr, nullptr, n - 1);
  return text;
}

// Whether instruction i starts a new source line (the first one does).
int32_t qx_kes_isnewsourceline(const qx_tkesclass* c, int32_t i) {
  // The test for 0 comes first, so instruction[-1] is not read. The upper bound is not tested: i
  // must be below nbinstruction.
  return i == 0 || c->instruction[i].sourceline != c->instruction[i - 1].sourceline;
}

namespace {

const char* instructionname(int32_t opcode) {
  const char* n = qx_kesinstr_getname(opcode);
  return n ? n : "";
}

// Appends the byte offset and type of a member access: offset 8 with element type 2 gives
// ".8.float". Type 0, a plain operand, adds nothing.
void appendelement(char* text, const qx_tkesoperand* o) {
  if (o->elementtype < 1 || o->elementtype > 15) return;
  qx_str_append(text, ".");
  qx_str_appenddec(text, o->byteoffset);
  qx_str_append(text, kSuffix[o->elementtype]);
}

// Kinds from -5 down to -16 print as hexadecimal; -11 lies inside that range but is left out, so
// appendvalue prints its intvalue in decimal.
bool addresskind(int32_t kind) { return kind <= -5 && kind >= -16 && kind != -11; }

// "(value)" of an operand: the constant in the form of its kind, a
// variable's cell by its type.
void appendvalue(char* text, const qx_tkesoperand* o) {
  qx_str_append(text, "(");
  // Zero and above is an index into the machine's variables, negative values are constant kinds.
  // An index past nbvariable leaves the parentheses empty.
  if (o->variable >= 0) {
    if (o->variable < qx_kes_machine.nbvariable) {
      const qx_tkesvariable& v = qx_kes_machine.variable[o->variable];
      // A cell is 32 raw bits; its type decides whether they are read as an integer, a float or an
      // address-like hexadecimal number.
      if (v.type == QX_KES_INT) qx_str_appenddec(text, static_cast<int32_t>(v.value));
      else if (v.type == QX_KES_FLOAT) qx_str_appendfloat(text, qx_bitsf(v.value));
      else if (v.type == QX_KES_VOID) qx_str_appendhex(text, v.value);
    }
  } else if (o->variable == QX_KES_CONSTFLOAT) {
    qx_str_appendfloat(text, o->floatvalue);
  } else if (addresskind(o->variable)) {
    qx_str_appendhex(text, o->voidvalue);
  } else {
    qx_str_appenddec(text, o->intvalue);
  }
  qx_str_append(text, ")");
}

}  // namespace

// Fills up to four texts for one instruction, of which the caller may pass null for any. Returns
// 0, or -1 for a null class or an index outside the code.
int32_t qx_kes_disassemble(qx_tkesclass* c, int32_t index, char* position, char* mnemonic, char* operands, char* source) {
  char* texts[4] = {position, mnemonic, operands, source};
  // Done before the class is tested, so a null class still leaves empty strings behind.
  for (char* t : texts)
    if (t) t[0] = 0;
  if (!c) return -1;
  char scratch[4][512] = {};
  // Unwanted texts go to scratch buffers, which spares the code below a null test at each append.
  for (int i = 0; i < 4; ++i)
    if (!texts[i]) texts[i] = scratch[i];
  // Index 900 in a shorter class gives "900:0" and "(out of code)", so a listing has something to
  // show although the result is -1.
  if (index < 0 || index >= c->nbinstruction) {
    qx_str_inttodec(texts[0], index);
    qx_str_append(texts[0], ":0");
    qx_str_copy(texts[1], "(out of code)");
    return -1;
  }
  const qx_tkesinstruction& in = c->instruction[index];
  qx_str_inttodec(texts[0], index);
  qx_str_append(texts[0], ":");
  qx_str_appenddec(texts[0], in.line);
  // Stops at the first label that points here; further labels at the same instruction are not
  // listed.
  for (int32_t l = 0; l < c->nblabel; ++l)
    if (c->label[l].index == index) {
      qx_str_append(texts[0], " ");
      qx_str_append(texts[0], qx_stringarray_getstring(c->labelname, l));
      break;
    }
  int32_t first = 0;
  // These opcodes show the name of their first operand as the mnemonic, with its intvalue in
  // parentheses. The operand list then starts at 1, or at 2 for opcode 5.
  if ((in.opcode == 4 || in.opcode == 5 || in.opcode == 76) && in.nboperand > 0) {
    qx_str_copy(texts[1], operandtext(c, &in.operand[0]));
    appendelement(texts[1], &in.operand[0]);
    qx_str_append(texts[1], "(");
    qx_str_appenddec(texts[1], in.operand[0].intvalue);
    qx_str_append(texts[1], ")");
    first = in.opcode == 5 ? 2 : 1;
  } else {
    qx_str_copy(texts[1], instructionname(in.opcode));
  }
  // Each operand is its name, the member suffix if it has one, and the value: an integer constant
  // 5 named "n" prints as "n(5)".
  for (int32_t n = first; n < in.nboperand; ++n) {
    if (n > first) qx_str_append(texts[2], ",");
    qx_str_append(texts[2], operandtext(c, &in.operand[n]));
    appendelement(texts[2], &in.operand[n]);
    appendvalue(texts[2], &in.operand[n]);
  }
  // Several instructions can come from one source line; its text appears beside the first of them
  // and stays empty for the rest.
  const char* line = qx_kes_isnewsourceline(c, index) ? qx_kes_getsourceline(c, in.sourceline) : nullptr;
  if (line) qx_str_copy(texts[3], line);
  return 0;
}

// ---- Status printout ----

namespace {

void classline(char* line, const char* title, const qx_tkesclass* c) {
  qx_str_copy(line, title);
  qx_str_appendhex(line, c ? qx_to32(c) : 0);
  qx_str_append(line, " \"");
  qx_str_append(line, c ? c->name : "");
  qx_str_append(line, "\"");
  qx_winbox_printconsol(line);
}

// A type other than these three appends nothing.
void appendcell(char* line, int32_t type, uint32_t value) {
  if (type == QX_KES_INT) {
    qx_str_append(line, "(int)");
    qx_str_appenddec(line, static_cast<int32_t>(value));
  } else if (type == QX_KES_FLOAT) {
    qx_str_append(line, "(float)");
    qx_str_appendfloat(line, qx_bitsf(value));
  } else if (type == QX_KES_VOID) {
    qx_str_append(line, "(void)");
    qx_str_appendhex(line, value);
  }
}

}  // namespace

// Reads the machine and the current position without changing them. One buffer serves all lines:
// each qx_str_copy starts it afresh and the print follows before the next copy.
int32_t qx_kes_displaystatus() {
  const qx_tkesmachine& m = qx_kes_machine;
  const qx_tkesposition& p = qx_kes_position;
  char line[512];
  qx_winbox_printconsol("Kes state informations");
  qx_winbox_printconsol("----------------------");
  for (int32_t k = 0; k < m.nbclass; ++k) classline(line, "Loaded class: ", m.klass[k]);
  classline(line, "Current class: ", p.klass);
  qx_str_copy(line, "Adress:line:");
  qx_str_appenddec(line, p.index);
  qx_str_append(line, ":");
  // Without a current instruction the line prints as 0.
  qx_str_appenddec(line, p.instruction ? p.instruction->line : 0);
  qx_winbox_printconsol(line);
  qx_winbox_printconsol("Stack state");
  qx_winbox_printconsol("-----------");
  if (m.calltop <= 0) qx_winbox_printconsol("(Empty)");
  // calltop is a count, so the top entry is calltop - 1; both stacks are printed from the top
  // down.
  for (int32_t i = m.calltop - 1; i >= 0; --i) {
    qx_str_copy(line, "Index:(");
    qx_str_appenddec(line, i);
    qx_str_append(line, ")=");
    qx_str_appenddec(line, m.callstack[i]);
    qx_winbox_printconsol(line);
  }
  qx_winbox_printconsol("Stackdata state");
  qx_winbox_printconsol("---------------");
  if (m.datatop <= 0) qx_winbox_printconsol("(Empty)");
  for (int32_t i = m.datatop - 1; i >= 0; --i) {
    qx_str_copy(line, "Index:(");
    qx_str_appenddec(line, i);
    const qx_tkesvariable& v = m.datastack[i];
    if (v.type >= 0 && v.type <= 2) {
      qx_str_append(line, ")=");
      appendcell(line, v.type, v.value);
    }
    qx_winbox_printconsol(line);
  }
  qx_winbox_printconsol("Variables state");
  qx_winbox_printconsol("---------------");
  for (int32_t i = 0; i < m.nbvariable; ++i) {
    qx_str_copy(line, qx_stringarray_getstring(m.variablename, i));
    qx_str_append(line, "=");
    appendcell(line, m.variable[i].type, m.variable[i].value);
    qx_winbox_printconsol(line);
  }
  return 0;
}
