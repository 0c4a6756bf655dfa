// qx_modelrecord: the model record's group questions.
#include "qx_modelrecord.h"

#include "qx_str.h"
#include "qx_sys.h"

namespace {

// Every indexed group question passes through this test before it touches the groups array, so a
// null model or an index equal to groupcount is refused.
bool validgroup(qx_tmodel* model, int32_t i) { return model && i >= 0 && i < model->groupcount; }

}  // namespace

int32_t qx_model_getnbgroupanim(qx_tmodel* model) { return model ? model->groupcount : 0; }

qx_tgroupanim* qx_model_getindexedgroupanim(qx_tmodel* model, int32_t i) {
  return validgroup(model, i) ? &model->groups[i] : nullptr;
}

int32_t qx_model_getnamedgroupanim(qx_tmodel* model, const char* name) {
  if (!model || !name) return -1;
  for (int32_t i = 0; i < model->groupcount; ++i)
    if (qx_str_cmpcase(model->groups[i].name, name) == 0) return i;
  return -1;
}

// A missing name and the first group both answer 0; a caller that must tell them apart needs
// qx_model_getnamedgroupanim.
int32_t qx_model_getgroupanimindex(qx_tmodel* model, const char* name) {
  const int32_t i = qx_model_getnamedgroupanim(model, name);
  return i < 0 ? 0 : i;
}

char* qx_model_getgroupanimname(qx_tmodel* model, int32_t i) {
  return validgroup(model, i) ? model->groups[i].name : nullptr;
}

int32_t qx_model_getgroupanimnbanim(qx_tmodel* model, int32_t i) {
  return validgroup(model, i) ? model->groups[i].membercount : 0;
}

int32_t qx_model_getgroupanimindexanim(qx_tmodel* model, int32_t i, int32_t j) {
  // The group is checked first because the limit for j is read from that group.
  if (!validgroup(model, i) || j < 0 || j >= model->groups[i].membercount) return 0;
  return model->groups[i].members[j];
}

int32_t qx_model_getrandomgroupanim(qx_tmodel* model, int32_t i) {
  // A group read from a file may hold no member: nothing to pick from.
  if (!validgroup(model, i) || model->groups[i].membercount <= 0) return 0;
  // Clearing the top bit leaves 0..0x7FFFFFFF: a draw of 0x80000007 becomes 7, and with 3 members
  // 7 % 3 picks members[1].
  const uint32_t r = qx_sys_getrandom() & 0x7FFFFFFFu;
  return model->groups[i].members[r % static_cast<uint32_t>(model->groups[i].membercount)];
}
