// Typed memory access and casts: the fourteen peeks, the ten pokes,
// addressof, casttoint, casttofloat and casttovoid.
//
// A peek reads the element at address + offset (operands 0 and 1) into the
// result registers; a poke writes operand 2 there. The address is checked
// against the script address space: a null or outside address reads 0 and
// takes no write. The "64-bit" integer forms move the low 32 bits only.
#include "qx_kesexec.h"

namespace {

// Peek of element type e: integer forms give $d0 = $a0 = the value and $f0
// its signed float; float forms give $f0 and the truncated int.
inline int32_t peek(int32_t e) {
  int32_t iv;
  float fv;
  qx_addr32 base = qx_kesexec_readaddress(qx_kesexec_operand(0));
  int32_t offset = qx_kesexec_readint(qx_kesexec_operand(1));
  if (qx_kesexec_peek(base, offset, e, &iv, &fv))
    qx_kesexec_setresultfloat(fv);
  else
    qx_kesexec_setresultint(iv);
  qx_kesexec_next();
  return 0;
}

// Pokes: kind 0 writes the int read of operand 2, 1 its float read, 2 its
// address read.
inline int32_t poke(int32_t e, int32_t kind) {
  qx_addr32 base = qx_kesexec_readaddress(qx_kesexec_operand(0));
  int32_t offset = qx_kesexec_readint(qx_kesexec_operand(1));
  const qx_tkesoperand* v = qx_kesexec_operand(2);
  if (kind == 1)
    qx_kesexec_poke(base, offset, e, 0, qx_kesexec_readfloat(v), 1);
  else
    qx_kesexec_poke(base, offset, e, kind ? static_cast<int32_t>(qx_kesexec_readaddress(v)) : qx_kesexec_readint(v),
                    0.0f, 0);
  qx_kesexec_next();
  return 0;
}

}  // namespace

// clang-format off
int32_t qx_kes_execpeekint8(void)    { return peek(5); }
int32_t qx_kes_execpeekuint8(void)   { return peek(6); }
int32_t qx_kes_execpeekint16(void)   { return peek(7); }
int32_t qx_kes_execpeekuint16(void)  { return peek(8); }
int32_t qx_kes_execpeekint32(void)   { return peek(9); }
int32_t qx_kes_execpeekuint32(void)  { return peek(10); }
int32_t qx_kes_execpeekint64(void)   { return peek(11); }
int32_t qx_kes_execpeekuint64(void)  { return peek(12); }
int32_t qx_kes_execpeekfloat16(void) { return peek(13); }
int32_t qx_kes_execpeekfloat32(void) { return peek(14); }
int32_t qx_kes_execpeekfloat64(void) { return peek(15); }
int32_t qx_kes_execpeekint(void)     { return peek(1); }
int32_t qx_kes_execpeekfloat(void)   { return peek(2); }
int32_t qx_kes_execpeekvoid(void)    { return peek(4); }

int32_t qx_kes_execpokeint8(void)    { return poke(5, 0); }
int32_t qx_kes_execpokeint16(void)   { return poke(7, 0); }
int32_t qx_kes_execpokeint32(void)   { return poke(9, 0); }
int32_t qx_kes_execpokeint64(void)   { return poke(11, 0); }
int32_t qx_kes_execpokefloat16(void) { return poke(13, 1); }
int32_t qx_kes_execpokefloat32(void) { return poke(14, 1); }
int32_t qx_kes_execpokefloat64(void) { return poke(15, 1); }
int32_t qx_kes_execpokeint(void)     { return poke(1, 0); }
int32_t qx_kes_execpokefloat(void)   { return poke(2, 1); }
int32_t qx_kes_execpokevoid(void)    { return poke(4, 2); }
// clang-format on

int32_t qx_kes_execaddressof(void) {
  const qx_tkesoperand* o = qx_kesexec_operand(0);
  // A plain operand gives its void field (a variable's value cell, a
  // constant's address form); an element its own address.
  qx_addr32 a = qx_kesexec_element(o) ? qx_kesexec_elementaddress(o) : o->voidvalue;
  qx_kesexec_setresultint(static_cast<int32_t>(a));
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execcasttoint(void) {
  qx_kesexec_setresultint(qx_kesexec_readint(qx_kesexec_operand(0)));
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execcasttofloat(void) {
  qx_kesexec_setresultfloat(qx_kesexec_readfloat(qx_kesexec_operand(0)));
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execcasttovoid(void) {
  qx_kesexec_setresultint(static_cast<int32_t>(qx_kesexec_readaddress(qx_kesexec_operand(0))));
  qx_kesexec_next();
  return 0;
}
