// qx_modelrecord: the model record and the questions the actors ask of it:
// its clip groups, looked up by name and picked from at random.
//
// Models live inline in the level database's model array; the model module
// (qx_model, on the level's floor above the actors) reads, writes and edits
// them. The record is declared here, below the actors, so that actors can
// point at their model and ask for its groups.
//
// Sources:
//   qx_modelrecord.cpp  the group questions
//   qx_baserecord.cpp   qx_model_find (the live levels answer for their arrays)
//
// Calls: qx_str (names, case ignored) and qx_sys (random).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_types.h"

struct qx_tfield;
struct qx_tskin;

// Model flag bits.
enum : int32_t {
  QX_MODEL_MIRRORCOLCYLINDER = 1,  // the actors' cylinder reaches both above and below their position
  QX_MODEL_DYNAMICCOLLISION = 2,   // actors of this model are collided against
};

// A named group of clips.
struct qx_tgroupanim {
  char name[512];
  int32_t membercount;
  int32_t* members;   // engine array of clip indexes, no index twice
};

struct qx_tmodel {
  char name[512];               // first: the record's address is its name's; unique in a level (case ignored)
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the link is released
  int32_t flags;                // QX_MODEL_* bits
  int32_t installindex;         // the model's index while its level is installed
  qx_tfield* field;             // property sheet, owned; null when none
  qx_tskin* skin;               // owned; null when none
  int32_t customskin;           // nonzero: a plug-in supplies the clips
  int32_t groupcount;
  qx_tgroupanim* groups;        // engine array
  float colheight;
  float colradius;
  int32_t dynamiclighttype;     // 0 none, 1 environment colour, 2 ambient multiply, 3 omni lights
};

// ---- Groups ----

int32_t qx_model_getnbgroupanim(qx_tmodel* model);
qx_tgroupanim* qx_model_getindexedgroupanim(qx_tmodel* model, int32_t i);
// Index of the first group of that name (case ignored), -1 when none.
int32_t qx_model_getnamedgroupanim(qx_tmodel* model, const char* name);
// The same, but 0 when none.
int32_t qx_model_getgroupanimindex(qx_tmodel* model, const char* name);
char* qx_model_getgroupanimname(qx_tmodel* model, int32_t i);
int32_t qx_model_getgroupanimnbanim(qx_tmodel* model, int32_t i);
// Member j of group i; 0 out of range.
int32_t qx_model_getgroupanimindexanim(qx_tmodel* model, int32_t i, int32_t j);
// A member of group i picked by the engine's random generator; 0 for a group
// of no members or out of range.
int32_t qx_model_getrandomgroupanim(qx_tmodel* model, int32_t i);

// The model at that address in a live level's model array, else null: what
// a script may hand back.
qx_tmodel* qx_model_find(const void* address);

// A model handed over by a script counts only while it is a cell of a live
// level's model array: the array moves on every insertion and deletion.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tmodel*, Name, false> : liverecord<qx_tmodel, qx_model_find, "qx_model"> {};
}  // namespace qx_kesglue
