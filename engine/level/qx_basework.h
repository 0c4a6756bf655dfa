// qx_basework: what the level's run-time sources share and nothing else
// calls: running the level's script entry points and the plug-in hooks,
// the actors' skins and clip counters (their reach is qx_baserecord's).
#pragma once

#include <cstdint>
#include <cstring>

#include "qx_array.h"

#include "qx_base.h"

struct qx_tkesclass;
struct qx_tskin;

// Runs the label of the class (nothing for -1 or no class); the script's
// int result.
int32_t qx_base_runlabel(qx_tkesclass* c, int32_t label);
// Runs one of the actor's entry points the way every actor run goes: its
// own copy of the class's variables written into the class first, the
// arguments pushed (pass and the actor itself when withpass; the save
// record when record is set), and the variables kept again after. The
// script's int result; 0 when the actor has no class or no such label.
int32_t qx_base_runactor(qx_tactor* actor, int32_t which, bool withpass, int32_t pass, void* record = nullptr,
                         bool pushactor = false);
// Runs the named hook with the level in parameter 0 (and the int in 1 when
// given); its int result, 0 when no plug-in registered it.
int32_t qx_base_runhook(int32_t hook, qx_tbase* base, bool withint = false, int32_t value = 0);

// The skin of an actor's model, or null.
qx_tskin* qx_base_actorskin(const qx_tactor* actor);
// The start counter of a clip, through the custom-skin hook for such a model.
int32_t qx_base_initanim(qx_tmodel* model, int32_t clip);
// Releases the script wrapper of every record of one kind (their cells are
// about to move).
void qx_base_releasemodels(qx_tbase* base);
void qx_base_releaseactors(qx_tbase* base);
void qx_base_releaselights(qx_tbase* base);
// Every actor's model pointer set again from its model index (the model
// array moved); null for an index outside it.
void qx_base_repointactors(qx_tbase* base);

// Appends a zeroed cell to an engine array of records; null when it could
// not grow.
template <class T>
T* qx_base_append(int32_t* count, T** cells) {
  void* cell = qx_array_insertcellend(count, reinterpret_cast<void**>(cells), static_cast<int32_t>(sizeof(T)),
                                      QX_SOURCE(qx_base), __LINE__);
  if (cell) std::memset(cell, 0, sizeof(T));
  return static_cast<T*>(cell);
}
template <class T>
void qx_base_remove(int32_t* count, T** cells, int32_t i) {
  qx_array_deletecell(count, reinterpret_cast<void**>(cells), static_cast<int32_t>(sizeof(T)), i, QX_SOURCE(qx_base),
                      __LINE__);
}

