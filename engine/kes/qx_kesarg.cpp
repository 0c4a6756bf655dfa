// qx_kesarg: registration of script bindings and their argument access.
//
// While a binding runs from a script, the current instruction is the calling
// callcfunction: argument n is its operand n + 1. In plug-in argument mode
// argument n is word n of the plug-in parameter block instead.
#include "qx_kes.h"

#include <cstring>

#include "qx_kesexec.h"
#include "qx_kesform.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kesstate.h"

// ---- Registration ----

namespace {

// Binds every operand of the class named by the text to the function id.
// Only constants take a binding (the callcfunction operand, or a name used
// as a value); a variable or label operand keeps its meaning, so nothing a
// script writes through can point at a function id.
int32_t bind(qx_tkesclass* c, const char* name, qx_tkesbinding function, int32_t type) {
  if (!name) return -1;
  qx_addr32 id = qx_kes_getfunctionid(function, type);
  int32_t found = -1;
  for (int32_t e = qx_stringarray_getstringindex(c->operandname, name); e >= 0;
       e = qx_stringarray_getnextstringindex(c->operandname, e)) {
    int32_t i = qx_stringarray_getuservalue(c->operandname, e);
    int32_t k = qx_stringarray_getuserid(c->operandname, e);
    if (i < 0 || i >= c->nbinstruction || k < 0 || k >= c->instruction[i].nboperand) continue;
    qx_tkesoperand* o = &c->instruction[i].operand[k];
    if (o->variable != QX_KES_FUNCTION && o->variable != QX_KES_CONST) continue;
    o->intvalue = type;
    o->floatvalue = 0.0f;
    o->voidvalue = id;
    found = 0;
  }
  // A constant that took the binding may be a jump target.
  if (found == 0) qx_kesform_link(c);
  return found;
}

}  // namespace

int32_t qx_kes_registerintfunction(qx_tkesclass* c, const char* name, int32_t (*function)()) {
  if (!c) {
    qx_plugin_callbackinsert(name, reinterpret_cast<qx_tkesbinding>(function));
    return -1;
  }
  return bind(c, name, reinterpret_cast<qx_tkesbinding>(function), QX_KES_INT);
}

int32_t qx_kes_registerfloatfunction(qx_tkesclass* c, const char* name, float (*function)()) {
  if (!c) {
    qx_plugin_callbackinsert(name, reinterpret_cast<qx_tkesbinding>(function));
    return -1;
  }
  return bind(c, name, reinterpret_cast<qx_tkesbinding>(function), QX_KES_FLOAT);
}

int32_t qx_kes_registervoidfunction(qx_tkesclass* c, const char* name, qx_addr32 (*function)()) {
  if (!c) {
    qx_plugin_callbackinsert(name, reinterpret_cast<qx_tkesbinding>(function));
    return -1;
  }
  return bind(c, name, reinterpret_cast<qx_tkesbinding>(function), QX_KES_VOID);
}

// ---- Argument access ----

namespace {

// The operand of argument n of the running callcfunction; null when no class
// runs (status -1, out untouched) or n is out of range (status -1, out cleared).
qx_tkesoperand* argument(int32_t n, int32_t* status) {
  *status = -1;
  const qx_tkesposition& p = qx_kes_position;
  if (!qx_kes_machine.nbclass || !p.klass || !p.instruction) return nullptr;
  *status = -2;
  if (n < 0 || n >= p.instruction->nboperand - 1) return nullptr;
  *status = 0;
  return &p.instruction->operand[n + 1];
}

// Copies at most 511 characters of a text that lies in the script arena;
// false when the address is not there.
bool copyscripttext(char* out, qx_addr32 a) {
  int32_t i = 0;
  for (; i < 511; ++i) {
    if (!qx_is32range(a + static_cast<uint32_t>(i), 1)) {
      if (i == 0) return false;
      break;
    }
    char ch = static_cast<const char*>(qx_from32(a))[i];
    out[i] = ch;
    if (!ch) return true;
  }
  out[i] = 0;
  return true;
}

void operandtext(char* out, const qx_tkesoperand* o) {
  qx_str_copy(out, qx_stringarray_getstring(qx_kes_position.klass->operandname, o->name));
}

}  // namespace

int32_t qx_kes_getargumentint(int32_t n, int32_t* out) {
  if (qx_kes_machine.pluginargument) {
    if (out) *out = qx_plugin_callbackgetintparameter(n);
    return 0;
  }
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) {
    if (status == -2 && out) *out = 0;
    return -1;
  }
  if (out) *out = qx_kesexec_readint(o);
  return 0;
}

int32_t qx_kes_getargumentfloat(int32_t n, float* out) {
  if (qx_kes_machine.pluginargument) {
    if (out) *out = qx_plugin_callbackgetfloatparameter(n);
    return 0;
  }
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) {
    if (status == -2 && out) *out = 0.0f;
    return -1;
  }
  if (out) *out = qx_kesexec_readfloat(o);
  return 0;
}

namespace {

// A plug-in passes engine records by their native address; one outside the
// script arena has no 32-bit form and reads as 0.
uint32_t pluginaddress(int32_t n) {
  void* p = qx_plugin_callbackgetvoidparameter(n);
  return qx_is32(p) ? qx_to32(p) : 0;
}

}  // namespace

int32_t qx_kes_getargumentvoid(int32_t n, uint32_t* out) {
  if (qx_kes_machine.pluginargument) {
    if (out) *out = pluginaddress(n);
    return 0;
  }
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) {
    if (status == -2 && out) *out = 0;
    return -1;
  }
  if (out) *out = qx_kesexec_readaddress(o);
  return 0;
}

namespace {

// Native plug-in code hands texts by native address.
int32_t plugintext(int32_t n, char* out) {
  const char* text = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(n));
  if (!text) return -1;
  if (out) qx_str_copy(out, text);
  return 0;
}

}  // namespace

int32_t qx_kes_getargumentstring(int32_t n, char* out) {
  if (qx_kes_machine.pluginargument) return plugintext(n, out);
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) {
    if (status == -2 && out) out[0] = 0;
    return -1;
  }
  if (!out) return 0;
  // A value that is no address of the script arena (0, or a plain number)
  // is not read from: the operand's own text stands for it.
  qx_addr32 a = qx_kesexec_readaddress(o);
  if (!a || !copyscripttext(out, a)) operandtext(out, o);
  return 0;
}

int32_t qx_kes_getargumentstringonly(int32_t n, char* out) {
  if (qx_kes_machine.pluginargument) return plugintext(n, out);
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) {
    if (status == -2 && out) out[0] = 0;
    return -1;
  }
  if (!out) return 0;
  const char* text = qx_stringarray_getstring(qx_kes_position.klass->operandname, o->name);
  if (!text) text = "";
  static const char kPrefix[] = "string::";
  bool prefixed = std::strlen(text) > 7;
  for (int i = 0; prefixed && i < 8; ++i) {
    char ch = text[i];
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    prefixed = ch == kPrefix[i];
  }
  qx_str_copy(out, prefixed ? text + 8 : text);
  return 0;
}

int32_t qx_kes_getargumenttype(int32_t n) {
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  return o ? qx_kes_getoperandclass(o) : -1;
}

int32_t qx_kes_getargument(int32_t n, uint32_t* out) {
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) {
    if (status == -2 && out) *out = 0;
    return -1;
  }
  if (out) *out = o->variable >= 0 ? qx_kes_machine.variable[o->variable].value : o->voidvalue;
  return 0;
}

int32_t qx_kes_setargumentint(int32_t n, int32_t value) {
  if (qx_kes_machine.pluginargument) {
    qx_plugin_callbacksetintparameter(n, value);
    return 0;
  }
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) return -1;
  qx_kesexec_storeint(o, value);
  return 0;
}

int32_t qx_kes_setargumentfloat(int32_t n, float value) {
  if (qx_kes_machine.pluginargument) {
    qx_plugin_callbacksetfloatparameter(n, value);
    return 0;
  }
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) return -1;
  qx_kesexec_storefloat(o, value);
  return 0;
}

int32_t qx_kes_setargumentvoid(int32_t n, uint32_t value) {
  if (qx_kes_machine.pluginargument) {
    qx_plugin_callbacksetvoidparameter(n, qx_from32(value));
    return 0;
  }
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) return -1;
  qx_kesexec_storeint(o, static_cast<int32_t>(value));
  return 0;
}

int32_t qx_kes_setargument(int32_t n, uint32_t value) {
  int32_t status;
  const qx_tkesoperand* o = argument(n, &status);
  if (!o) return -1;
  if (o->variable >= 0) qx_kes_machine.variable[o->variable].value = value;
  return 0;
}

int32_t qx_kes_pluginargumentbegin() {
  qx_kes_machine.pluginargument = 1;
  return 0;
}

int32_t qx_kes_pluginargumentend() {
  qx_kes_machine.pluginargument = 0;
  return 0;
}

int32_t qx_kes_ispluginargument() { return qx_kes_machine.pluginargument & 0xFF ? 1 : 0; }
