#include "qx_kesform.h"

#include "qx_kesexec.h"

namespace {

// Shape of one operand as the rows name it: i, v, f, k, or x for anything
// the forms leave to the executor (typed elements, unknown variable types).
int32_t shapeof(const qx_tkesoperand* o) {
  if (qx_kesexec_element(o)) return qx_kesshape_x;
  if (o->variable < 0) return qx_kesshape_k;
  switch (o->intvalue) {
    case QX_KES_INT: return qx_kesshape_i;
    case QX_KES_FLOAT: return qx_kesshape_f;
    case QX_KES_VOID: return qx_kesshape_v;
    default: return qx_kesshape_x;
  }
}

// 1 when operand o of instruction in (absent when past its count) has a
// shape that the row's shape accepts.
bool accepts(int32_t want, const qx_tkesclass* c, const qx_tkesinstruction& in, int32_t n) {
  if (want == qx_kesshape_x) return true;
  if (n >= in.nboperand) return false;
  const qx_tkesoperand* o = in.operand + n;
  int32_t got = shapeof(o);
  switch (want) {
    case qx_kesshape_w: return got == qx_kesshape_i || got == qx_kesshape_v;
    case qx_kesshape_t: return got == qx_kesshape_k && o->intvalue >= 0 && o->intvalue < c->nbinstruction;
    default: return got == want;
  }
}

// Where a row's jump target stands: operand 2 of a compare, operand 0 of a
// jump, none (-1) for the rest.
constexpr int32_t targetof(const char* family) {
  return family[0] == 'c' ? 2 : family[0] == 'j' ? 0 : -1;
}

}  // namespace

struct formrow {
  const char* name;
  int32_t opcode;
  int32_t target;  // operand holding the jump target, -1 when the form does not jump
  int32_t a, b;    // shapes of operands 0 and 1
};

namespace {

const formrow rows[qx_kesform_count] = {
    {"executor", -1, -1, qx_kesshape_x, qx_kesshape_x},
#define QX_KES_FORMROW(opcode, family, a, b) \
  {#opcode "_" #a #b, qx_kesop_##opcode, targetof(#family), qx_kesshape_##a, qx_kesshape_##b},
    QX_KES_FORMS(QX_KES_FORMROW)
#undef QX_KES_FORMROW
};

}  // namespace

int32_t qx_kesform_choose(const qx_tkesclass* c, int32_t index) {
  if (!c || !c->instruction || index < 0 || index >= c->nbinstruction - 1) return qx_kesform_executor;
  // Jump offsets are int32 byte counts.
  if (c->nbinstruction > INT32_MAX / static_cast<int32_t>(sizeof(qx_tkesinstruction))) return qx_kesform_executor;
  const qx_tkesinstruction& in = c->instruction[index];
  if (!qx_kesinstr_isvalidcount(in.opcode, in.nboperand) || !in.operand) return qx_kesform_executor;
  if (in.executor != qx_kesinstr_getexecutor(in.opcode)) return qx_kesform_executor;
  for (int32_t f = 1; f < qx_kesform_count; ++f) {
    const formrow& r = rows[f];
    if (r.opcode == in.opcode && accepts(r.a, c, in, 0) && accepts(r.b, c, in, 1) &&
        (r.target != 2 || accepts(qx_kesshape_t, c, in, 2)))
      return f;
  }
  return qx_kesform_executor;
}

const char* qx_kesform_getname(int32_t form) {
  return static_cast<uint32_t>(form) < qx_kesform_count ? rows[form].name : nullptr;
}

void qx_kesform_link(qx_tkesclass* c) {
  if (!c || !c->instruction) return;
  for (int32_t i = 0; i < c->nbinstruction; ++i) {
    qx_tkesinstruction& in = c->instruction[i];
    in.form = qx_kesform_choose(c, i);
    int32_t t = rows[in.form].target;
    in.jumpoffset = t >= 0 ? in.operand[t].intvalue * static_cast<int32_t>(sizeof(qx_tkesinstruction)) : 0;
  }
}
