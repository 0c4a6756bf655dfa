// qx_kesasm: the instruction parsers, one per machine instruction, named
// qx_kes_asm<mnemonic>. Each checks its line's operand form and appends one
// instruction; the operands are recorded by name, and the linker binds them.
#include <cstring>

#include "qx_kes.h"
#include "qx_str.h"
#include "qx_kescompile.h"

namespace {

// The three calls take any number of operands; they stop at the first
// undefined one and check the separators themselves.
int32_t asmcall(qx_tkesclass* c, const char* line, int32_t number, int32_t opcode, int32_t fewest) {
  const char* keyword = qx_kesinstr_getname(opcode);
  const bool extern_ = opcode == qx_kesop_callcfunction;
  int32_t in = qx_kescompile_newinstruction(c, opcode);
  if (in < 0) return 0;
  char field[512];
  int32_t count = 0;
  for (int32_t i = 1; i <= 511; ++i) {
    int32_t code = qx_kes_getfield(field, line, i);
    if (code < 0) break;
    if (!(code & QX_KES_FIELDQUOTED)) {
      char s[512];
      qx_str_copy(s, field);
      if (!qx_kes_expandoperand(c, s) && qx_kes_getsymboltype(c, s, 1) == -1) {
        if (extern_) return qx_kescompile_fail("Error: 'callcfunction', function not found.", line, number);
        char message[512];
        qx_kescompile_build(message, {"Error: 'callfunction' argument undefined: ", field});
        return qx_kescompile_fail(message, line, number);
      }
    }
    if ((code & 127) != (i == 1 ? QX_KES_FIELDBLANK : QX_KES_FIELDCOMMA))
      return qx_kescompile_failkeyword(keyword, i == 1 ? "' ' not found" : "',' not found", line, number);
    const int32_t r = qx_kescompile_operand(c, field, code, in, i - 1, false, line, number, false);
    if (r == -1) return qx_kescompile_fail("Error: Line too long", line, number);
    if (r == -2) return 0;
    count = i;
  }
  if (count < fewest)
    return qx_kescompile_failkeyword(keyword, extern_ ? "fonction_name not found" : "fonction does not exist", line,
                                     number);
  return 1;
}

// return: a plain return outside functions with locals; inside one, the
// value goes to register 0 and the epilogue restores the locals.
int32_t asmreturn(qx_tkesclass* c, const char* line, int32_t number) {
  qx_tkescompiler& k = qx_kes_compiler;
  if (qx_kes_checknbargument(line, 1) < 0) return qx_kescompile_failkeyword("return", "invalid argument", line, number);
  k.returnseen = 1;
  if (k.local.empty() || k.currentfunction < 0) return qx_kes_insertinstruction(c, line, qx_kesop_return, 1, number);
  char value[512], name[512];
  int32_t code = qx_kes_getfield(value, line, 1);
  if (code & QX_KES_FIELDQUOTED) {
    char text[512];
    if (!qx_kescompile_build(text, {"\"", value, "\""})) return qx_kescompile_fail("Error: Line too long", line, number);
    qx_str_copy(value, text);
  } else {
    qx_kes_expandoperand(c, value);
  }
  const char* function = k.currentfunction >= 0 ? k.function[static_cast<size_t>(k.currentfunction)].text.c_str() : "";
  qx_kes_getfield(name, function, 2);
  if (!qx_kescompile_push({"goto const::", name, "@end"}) || !qx_kescompile_push({"setreg 0,", value}))
    return qx_kescompile_fail("Error: Line too long", line, number);
  return 1;
}

// A register index written as a number must name one of the 128 register
// sets: the machine could only refuse it when it runs.
bool registeroutside(qx_tkesclass* c, const char* line) {
  char index[512];
  if (qx_kes_getfield(index, line, 1) < 0) return false;
  qx_kes_expandoperand(c, index);
  const char* text = std::strncmp(index, "const::", 7) == 0 ? index + 7 : index;
  if (!(text[0] >= '0' && text[0] <= '9') && text[0] != '-') return false;
  int32_t n = std::strchr(text, '.') ? qx_ftoi(qx_str_dectofloat(text)) : qx_str_dectoint(text);
  return n < 0 || n > 127;
}

int32_t asmrow(qx_tkesclass* c, const char* line, int32_t number, int32_t opcode, int32_t count) {
  switch (opcode) {
    case qx_kesop_rem:
      return 1;
    case qx_kesop_ret:
      qx_kes_compiler.returnseen = 1;
      [[fallthrough]];
    case qx_kesop_nop:
      return qx_kescompile_newinstruction(c, opcode) >= 0 ? 1 : 0;
    case qx_kesop_return:
      return asmreturn(c, line, number);
    case qx_kesop_callfunction:
    case qx_kesop_callcfunction:
      return asmcall(c, line, number, opcode, 1);
    case qx_kesop_callkesfunction:
      return asmcall(c, line, number, opcode, 2);
    default:
      break;
  }
  const char* keyword = qx_kesinstr_getname(opcode);
  if (qx_kes_checknbargument(line, count) < 0) {
    bool jump = opcode == qx_kesop_goto || opcode == qx_kesop_gosub;
    return qx_kescompile_failkeyword(keyword, jump ? "label does not exist" : "invalid argument", line, number);
  }
  bool registers = opcode == qx_kesop_pushreg || opcode == qx_kesop_popreg || opcode == qx_kesop_setreg;
  if (registers && registeroutside(c, line)) return qx_kescompile_failkeyword(keyword, "invalid argument", line, number);
  return qx_kes_insertinstruction(c, line, opcode, count, number);
}

}  // namespace

// Every parser requires the fewest operands its instruction runs with.
#define QX_KES_ASMDEFINE(name, lo, hi, ex)                                     \
  int32_t qx_kes_asm##name(qx_tkesclass* c, const char* line, int32_t number) { \
    return asmrow(c, line, number, qx_kesop_##name, lo);                        \
  }
QX_KES_INSTRUCTIONS(QX_KES_ASMDEFINE)
#undef QX_KES_ASMDEFINE
