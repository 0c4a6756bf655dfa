// qx_kesarg: what a script binding sees of the machine.
//
// The argument access of the running call (by operand number), the
// registration of engine functions under a name, the ids under which
// functions travel as script values, and where the running script stands.
// The binding glue (qx_kesbind.h) needs nothing else of the machine, so the
// modules that bind their operations do not depend on the machine's records.
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_types.h"

// ---- Functions as script values ----

// Engine functions reach scripts as ids into this table (id 0: unbound).
// type: 0 int32_t(), 1 float(), 2 qx_addr32().
typedef void (*qx_tkesbinding)();
struct qx_tkesfunction {
  qx_tkesbinding function;
  int32_t type;
};
// The id of a function (the same function always gets the same id); 0 for null.
qx_addr32 qx_kes_getfunctionid(qx_tkesbinding function, int32_t type);
// The entry of an id, or null when the id names no function.
const qx_tkesfunction* qx_kes_getfunction(qx_addr32 id);

// ---- Bindings: registration and argument access ----

int32_t qx_kes_registerintfunction(qx_tkesclass* c, const char* name, int32_t (*function)());
int32_t qx_kes_registerfloatfunction(qx_tkesclass* c, const char* name, float (*function)());
int32_t qx_kes_registervoidfunction(qx_tkesclass* c, const char* name, qx_addr32 (*function)());
int32_t qx_kes_getargumentint(int32_t n, int32_t* out);
int32_t qx_kes_getargumentfloat(int32_t n, float* out);
int32_t qx_kes_getargumentvoid(int32_t n, uint32_t* out);
int32_t qx_kes_getargumentstring(int32_t n, char* out);
int32_t qx_kes_getargumentstringonly(int32_t n, char* out);
int32_t qx_kes_getargumenttype(int32_t n);
int32_t qx_kes_getargument(int32_t n, uint32_t* out);
int32_t qx_kes_setargumentint(int32_t n, int32_t value);
int32_t qx_kes_setargumentfloat(int32_t n, float value);
int32_t qx_kes_setargumentvoid(int32_t n, uint32_t value);
int32_t qx_kes_setargument(int32_t n, uint32_t value);
int32_t qx_kes_pluginargumentbegin();
int32_t qx_kes_pluginargumentend();
int32_t qx_kes_ispluginargument();

// The running script's class name (512 bytes), class, instruction index and
// source line; each output may be null. 0 outside a run, then 1.
int32_t qx_kes_getcurrentclass(char* name, qx_tkesclass** c, int32_t* index, int32_t* line);
