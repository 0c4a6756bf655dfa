// Moves, logic, arithmetic and shifts: mov, xchg, not, or, and, xor, neg,
// add, sub, mul, div, mod, abs, sqrt, sal and sar.
//
// Two-address forms: operand 0 is the destination and, except for mov and
// abs, also the first input. Most work in the value class of the
// destination (float arithmetic for the float class, 32-bit wrapping integer
// arithmetic otherwise); the bitwise ones, mod and the shifts are integer
// only and sqrt is float only. None of them faults.
#include "qx_kesexec.h"

#include <cmath>

#include "qx_driver.h"

namespace {

inline const qx_tkesoperand* dst() { return qx_kesexec_operand(0); }
inline const qx_tkesoperand* src() { return qx_kesexec_operand(1); }

// Integer arithmetic wraps at 32 bits; done on unsigned words so that no
// overflow is ever undefined.
inline int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
inline uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

int32_t qx_kes_execmov(void) {
  const qx_tkesoperand* d = dst();
  const qx_tkesoperand* s = src();
  switch (qx_kesexec_valueclass(d)) {
    case qx_kesclass_float: qx_kesexec_storefloat(d, qx_kesexec_readfloat(s)); break;
    case qx_kesclass_void: qx_kesexec_storeint(d, wrap(qx_kesexec_readaddress(s))); break;
    default: qx_kesexec_storeint(d, qx_kesexec_readint(s)); break;
  }
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execxchg(void) {
  const qx_tkesoperand* d = dst();
  const qx_tkesoperand* s = src();
  switch (qx_kesexec_valueclass(d)) {
    case qx_kesclass_float: {
      float a = qx_kesexec_readfloat(d), b = qx_kesexec_readfloat(s);
      qx_kesexec_storefloat(d, b);
      qx_kesexec_storefloat(s, a);
      break;
    }
    case qx_kesclass_void: {
      uint32_t a = qx_kesexec_readaddress(d), b = qx_kesexec_readaddress(s);
      qx_kesexec_storeint(d, wrap(b));
      qx_kesexec_storeint(s, wrap(a));
      break;
    }
    default: {
      int32_t a = qx_kesexec_readint(d), b = qx_kesexec_readint(s);
      qx_kesexec_storeint(d, b);
      qx_kesexec_storeint(s, a);
      break;
    }
  }
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execnot(void) {
  qx_kesexec_storeint(dst(), ~qx_kesexec_readint(dst()));
  qx_kesexec_next();
  return 0;
}

// The integer-only binary forms: d := d op s on the int reads.
#define QX_KES_INTBINARY(name, expression)         \
  int32_t qx_kes_exec##name(void) {                \
    const qx_tkesoperand* d = dst();               \
    uint32_t a = u(qx_kesexec_readint(d));         \
    uint32_t b = u(qx_kesexec_readint(src()));     \
    qx_kesexec_storeint(d, wrap(expression));      \
    qx_kesexec_next();                             \
    return 0;                                      \
  }
QX_KES_INTBINARY(or, a | b)
QX_KES_INTBINARY(and, a & b)
QX_KES_INTBINARY(xor, a ^ b)
QX_KES_INTBINARY(sal, a << (b & 31u))
QX_KES_INTBINARY(sar, u(static_cast<int32_t>(a) >> (b & 31u)))
#undef QX_KES_INTBINARY

int32_t qx_kes_execneg(void) {
  const qx_tkesoperand* d = dst();
  if (qx_kesexec_valueclass(d) == qx_kesclass_float)
    qx_kesexec_storefloat(d, -qx_kesexec_readfloat(d));
  else
    qx_kesexec_storeint(d, wrap(0u - u(qx_kesexec_readint(d))));
  qx_kesexec_next();
  return 0;
}

// The destination-class binary forms: float arithmetic in the float class,
// wrapping integer arithmetic on the int reads otherwise (constants read by
// their int value also in the void class).
#define QX_KES_CLASSBINARY(name, op)                                                        \
  int32_t qx_kes_exec##name(void) {                                                         \
    const qx_tkesoperand* d = dst();                                                        \
    const qx_tkesoperand* s = src();                                                        \
    if (qx_kesexec_valueclass(d) == qx_kesclass_float)                                      \
      qx_kesexec_storefloat(d, qx_kesexec_readfloat(d) op qx_kesexec_readfloat(s));         \
    else                                                                                    \
      qx_kesexec_storeint(d, wrap(u(qx_kesexec_readint(d)) op u(qx_kesexec_readint(s))));   \
    qx_kesexec_next();                                                                      \
    return 0;                                                                               \
  }
QX_KES_CLASSBINARY(add, +)
QX_KES_CLASSBINARY(sub, -)
QX_KES_CLASSBINARY(mul, *)
#undef QX_KES_CLASSBINARY

int32_t qx_kes_execdiv(void) {
  const qx_tkesoperand* d = dst();
  const qx_tkesoperand* s = src();
  if (qx_kesexec_valueclass(d) == qx_kesclass_float) {
    float b = qx_kesexec_readfloat(s);
    // Plus and minus zero store 0; a divisor that is not a number divides.
    qx_kesexec_storefloat(d, b == 0.0f ? 0.0f : qx_kesexec_readfloat(d) / b);
  } else {
    int32_t b = qx_kesexec_readint(s);
    int32_t a = b ? qx_kesexec_readint(d) : 0;
    // INT32_MIN / -1 has no 32-bit quotient: it wraps to INT32_MIN.
    qx_kesexec_storeint(d, b == 0 ? 0 : (b == -1 ? wrap(0u - u(a)) : a / b));
  }
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execmod(void) {
  const qx_tkesoperand* d = dst();
  int32_t b = qx_kesexec_readint(src());
  int32_t a = b ? qx_kesexec_readint(d) : 0;
  // The remainder takes the dividend's sign; any value mod -1 is 0.
  qx_kesexec_storeint(d, b == 0 || b == -1 ? 0 : a % b);
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execabs(void) {
  const qx_tkesoperand* d = dst();
  const qx_tkesoperand* s = src();
  if (qx_kesexec_valueclass(d) == qx_kesclass_float) {
    float v = qx_kesexec_readfloat(s);
    qx_kesexec_storefloat(d, v < 0.0f ? -v : v);
  } else {
    int32_t v = qx_kesexec_readint(s);
    qx_kesexec_storeint(d, v < 0 ? wrap(0u - u(v)) : v);
  }
  qx_kesexec_next();
  return 0;
}

int32_t qx_kes_execsqrt(void) {
  const qx_tkesoperand* d = dst();
  float v = qx_kesexec_readfloat(d);
  qx_kesexec_storefloat(d, v > 0.0f || std::isnan(v) ? qx_driver_fastsqrt(v) : 0.0f);
  qx_kesexec_next();
  return 0;
}
