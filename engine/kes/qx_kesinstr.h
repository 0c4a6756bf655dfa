// qx_kesinstr: the Kes machine's instruction set, declared once.
//
// QX_KES_INSTRUCTIONS is the single list of the 77 instructions. Its position
// is the opcode stored in every compiled class, so rows are append-only and
// never reordered. It expands into the opcode enum, the mnemonics that the
// listing and the test assembler use, the operand counts every reader of a
// class checks before an executor may touch an operand, and the table that
// gives each opcode its executor (qx_kesinstr.cpp).
//
// Columns: X(name, minimum operands, maximum operands (-1: any number),
// executor flag (0: the row has no executor)), then the meaning.
#pragma once

#include <cstdint>

// clang-format off
#define QX_KES_INSTRUCTIONS(X)                                                      \
  X(rem,             0,  -1, 0) /* comment; the compiler drops it, never runs */    \
  X(nop,             0,   0, 1) /* next instruction */                              \
  X(goto,            1,   1, 1) /* jump to an index of the class */                 \
  X(gosub,           1,   1, 1) /* push the return index, jump */                   \
  X(callfunction,    1,  -1, 1) /* push arguments and the return index, jump */     \
  X(callkesfunction, 2,  -1, 1) /* push arguments, run an entry of a class nested */\
  X(pushreg,         1,   1, 1) /* push $dn, $fn, $an on the data stack */          \
  X(popreg,          1,   1, 1) /* pop $an, $fn, $dn from the data stack */         \
  X(setreg,          2,   2, 1) /* $dn, $fn, $an := a value in three forms */       \
  X(return,          1,   1, 1) /* result registers := value; return or stop */     \
  X(ret,             0,   0, 1) /* return from gosub, or stop at the run's bottom */\
  X(end,             1,   1, 1) /* result registers := value; stop the run */       \
  X(breakpoint,      0,   0, 1) /* next instruction under the debugger */           \
  X(getstackpointer, 1,   1, 1) /* d := the data stack's top */                     \
  X(push,            1,   1, 1) /* push a value as a typed cell */                  \
  X(pop,             1,   1, 1) /* pop the top cell into d */                       \
  X(pushstring,      1,   1, 1) /* d := address of a new empty 512-byte text */     \
  X(popstring,       0,   0, 1) /* drop the newest text */                          \
  X(get,             2,   2, 1) /* d := the cell at a depth */                      \
  X(put,             2,   2, 1) /* the cell at a depth := a value */                \
  X(mov,             2,   2, 1) /* d := s */                                        \
  X(xchg,            2,   2, 1) /* d, s := s, d */                                  \
  X(not,             1,   1, 1) /* d := ~d */                                       \
  X(or,              2,   2, 1) /* d := d | s */                                    \
  X(and,             2,   2, 1) /* d := d & s */                                    \
  X(xor,             2,   2, 1) /* d := d ^ s */                                    \
  X(neg,             1,   1, 1) /* d := -d */                                       \
  X(add,             2,   2, 1) /* d := d + s */                                    \
  X(sub,             2,   2, 1) /* d := d - s */                                    \
  X(mul,             2,   2, 1) /* d := d * s */                                    \
  X(div,             2,   2, 1) /* d := d / s, 0 when s is 0 */                     \
  X(mod,             2,   2, 1) /* d := d % s, 0 when s is 0 */                     \
  X(abs,             2,   2, 1) /* d := |s| */                                      \
  X(sqrt,            1,   2, 1) /* d := fast square root of d */                    \
  X(sal,             2,   2, 1) /* d := d << (s & 31) */                            \
  X(sar,             2,   2, 1) /* d := d >> (s & 31), sign-filled */               \
  X(ifequ,           3,   3, 1) /* jump when a = b */                               \
  X(ifnotequ,        3,   3, 1) /* jump when a != b */                              \
  X(ifgreat,         3,   3, 1) /* jump when a > b */                               \
  X(ifgreatequ,      3,   3, 1) /* jump when a >= b */                              \
  X(iflow,           3,   3, 1) /* jump when a < b */                               \
  X(iflowequ,        3,   3, 1) /* jump when a <= b */                              \
  X(ifor,            3,   3, 1) /* jump when (a | b) != 0 */                        \
  X(ifnotor,         3,   3, 1) /* jump when (a | b) = 0 */                         \
  X(ifand,           3,   3, 1) /* jump when (a & b) != 0 */                        \
  X(ifnotand,        3,   3, 1) /* jump when (a & b) = 0 */                         \
  X(ifxor,           3,   3, 1) /* jump when (a ^ b) != 0 */                        \
  X(ifnotxor,        3,   3, 1) /* jump when (a ^ b) = 0 */                         \
  X(peekint8,        2,   2, 1) /* result registers := signed byte at a + o */      \
  X(peekuint8,       2,   2, 1) /* ... unsigned byte */                             \
  X(peekint16,       2,   2, 1) /* ... signed 16 bits */                            \
  X(peekuint16,      2,   2, 1) /* ... unsigned 16 bits */                          \
  X(peekint32,       2,   2, 1) /* ... 32 bits */                                   \
  X(peekuint32,      2,   2, 1) /* ... 32 bits */                                   \
  X(peekint64,       2,   2, 1) /* ... the low 32 bits of a 64-bit word */          \
  X(peekuint64,      2,   2, 1) /* ... the low 32 bits of a 64-bit word */          \
  X(peekfloat16,     2,   2, 1) /* ... half float */                                \
  X(peekfloat32,     2,   2, 1) /* ... float */                                     \
  X(peekfloat64,     2,   2, 1) /* ... double rounded to float */                   \
  X(peekint,         2,   2, 1) /* ... 32-bit int */                                \
  X(peekfloat,       2,   2, 1) /* ... float */                                     \
  X(peekvoid,        2,   2, 1) /* ... 32-bit address */                            \
  X(pokeint8,        3,   3, 1) /* byte at a + o := v */                            \
  X(pokeint16,       3,   3, 1) /* 16 bits at a + o := v */                         \
  X(pokeint32,       3,   3, 1) /* 32 bits at a + o := v */                         \
  X(pokeint64,       3,   3, 1) /* low 32 bits of a 64-bit word := v */             \
  X(pokefloat16,     3,   3, 1) /* half float at a + o := v */                      \
  X(pokefloat32,     3,   3, 1) /* float at a + o := v */                           \
  X(pokefloat64,     3,   3, 1) /* double at a + o := v */                          \
  X(pokeint,         3,   3, 1) /* 32-bit int at a + o := v */                      \
  X(pokefloat,       3,   3, 1) /* float at a + o := v */                           \
  X(pokevoid,        3,   3, 1) /* 32-bit address at a + o := v */                  \
  X(addressof,       1,   1, 1) /* result registers := address of the operand */    \
  X(casttoint,       1,   1, 1) /* result registers := the value read as int */     \
  X(casttofloat,     1,   1, 1) /* result registers := the value read as float */   \
  X(casttovoid,      1,   1, 1) /* result registers := the value read as address */ \
  X(callcfunction,   1,  -1, 1) /* call a bound engine function */
// clang-format on

// Opcodes: the list's positions.
enum qx_tkesopcodeid : int32_t {
#define QX_KES_ENUM(name, lo, hi, ex) qx_kesop_##name,
  QX_KES_INSTRUCTIONS(QX_KES_ENUM)
#undef QX_KES_ENUM
  qx_kesop_count  // 77: opcodes at or above this are statements or invalid
};

// An executor: runs the current instruction; 0 goes on, anything else stops.
typedef int32_t (*qx_tkesexecutor)();

// ---- Lookups (every one takes untrusted opcodes) ----

// Mnemonic of an instruction; null outside 0 .. qx_kesop_count - 1.
const char* qx_kesinstr_getname(int32_t opcode);
// Opcode of a mnemonic (compared ignoring case of A-Z), or -1.
int32_t qx_kesinstr_getopcode(const char* name);
// 1 when an instruction of that opcode may hold count operands, else 0.
// Every reader of a class checks this before an executor can run, since
// executors read their fixed operands without looking at the count.
int32_t qx_kesinstr_isvalidcount(int32_t opcode, int32_t count);
// The executor of an opcode; null for rows without one (rem) and for any
// opcode outside the instruction list.
qx_tkesexecutor qx_kesinstr_getexecutor(int32_t opcode);
