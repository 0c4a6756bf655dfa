// Conditional branches: the six comparisons ifequ .. iflowequ and the six
// bit tests ifor .. ifnotxor, each with operands a, b and a target.
//
// A comparison reads a and b in the value class of a alone: floats by IEEE
// rules (nothing compares true against a value that is not a number except
// "not equal"), ints signed, addresses unsigned. A bit test combines the int
// reads of a and b and tests the result against 0. A branch that holds jumps
// to the int read of the target, checked like every jump.
#include "qx_kesexec.h"

namespace {

// Jumps to operand 2 when the condition holds, else moves on.
inline int32_t branch(bool holds, const char* fault) {
  if (!holds) {
    qx_kesexec_next();
    return 0;
  }
  int32_t target = qx_kesexec_readint(qx_kesexec_operand(2));
  if (!qx_kesexec_isvalidtarget(target)) return qx_kesexec_fault(fault, 1);
  qx_kesexec_jump(target);
  return 0;
}

}  // namespace

#define F(name) "Error: '" #name "' pointer to an invalid address"

#define QX_KES_COMPARE(name, op)                                                        \
  int32_t qx_kes_exec##name(void) {                                                     \
    const qx_tkesoperand* a = qx_kesexec_operand(0);                                    \
    const qx_tkesoperand* b = qx_kesexec_operand(1);                                    \
    switch (qx_kesexec_compareclass(a)) {                                                 \
      case qx_kesclass_float: return branch(qx_kesexec_readfloat(a) op qx_kesexec_readfloat(b), F(name)); \
      case qx_kesclass_void: return branch(qx_kesexec_readaddress(a) op qx_kesexec_readaddress(b), F(name)); \
      default: return branch(qx_kesexec_readint(a) op qx_kesexec_readint(b), F(name));           \
    }                                                                                   \
  }
QX_KES_COMPARE(ifequ, ==)
QX_KES_COMPARE(ifnotequ, !=)
QX_KES_COMPARE(ifgreat, >)
QX_KES_COMPARE(ifgreatequ, >=)
QX_KES_COMPARE(iflow, <)
QX_KES_COMPARE(iflowequ, <=)
#undef QX_KES_COMPARE

#define QX_KES_BITTEST(name, op, test)                                                         \
  int32_t qx_kes_exec##name(void) {                                                            \
    uint32_t v = static_cast<uint32_t>(qx_kesexec_readint(qx_kesexec_operand(0))) op           \
                 static_cast<uint32_t>(qx_kesexec_readint(qx_kesexec_operand(1)));             \
    return branch(v test 0u, F(name));                                                                  \
  }
QX_KES_BITTEST(ifor, |, !=)
QX_KES_BITTEST(ifnotor, |, ==)
QX_KES_BITTEST(ifand, &, !=)
QX_KES_BITTEST(ifnotand, &, ==)
QX_KES_BITTEST(ifxor, ^, !=)
QX_KES_BITTEST(ifnotxor, ^, ==)
#undef QX_KES_BITTEST
#undef F
