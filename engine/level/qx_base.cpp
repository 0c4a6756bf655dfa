// qx_base: the level record, its release, its check and accessors, and the
// model and actor arrays.
#include "qx_base.h"

#include <cstring>

#include "qx_array.h"
#include "qx_entitychunk.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_base);

// A typed array's address converts to void* without a cast, so this yields the untyped cell
// pointer that qx_array_deletecell takes, whatever the record type.
void** cells(void* pointer) { return static_cast<void**>(pointer); }

// Frees the array block and takes the count by address along with it. Whatever the cells own must
// be released first, since nothing here looks inside them.
template <class T>
void freearray(int32_t* count, T** array) {
  qx_array_free(count, reinterpret_cast<void**>(array), kSource, __LINE__);
}

}  // namespace

// ---- Life ----

qx_tbase* qx_base_new() {
  auto* base = static_cast<qx_tbase*>(qx_mem_clearalloc(sizeof(qx_tbase), kSource, __LINE__));
  // A level that cannot be entered among the live ones is given back at once, so a caller gets
  // either a registered level or null.
  if (base && !qx_base_addlive(base)) {
    qx_mem_dealloc(base, kSource, __LINE__);
    return nullptr;
  }
  return base;
}

// Contents go first and the record last. Models must go before the world, because releasing them
// still needs it, and the level's own owner is told while the record's fields can still be read.
void qx_base_free(qx_tbase* base) {
  if (!base) return;
  if (base->kez) qx_mem_dealloc(base->kez, kSource, __LINE__);
  base->kez = nullptr;
  base->kezsize = 0;
  qx_base_freeeventbox(base);
  qx_base_freepathfind(base);
  qx_base_freepath(base);
  qx_base_freebitmap(base);
  qx_base_freeshadow(base);
  qx_base_freelight(base);
  // The actor array holds records by value, so each actor's script wrapper and sheet must be let
  // go before the block that holds them.
  for (int32_t i = 0; i < base->actorcount; ++i) {
    qx_tactor& a = base->actors[i];
    qx_entitychunk_releaseowner(&a.owner, &a.destroy);
    qx_field_free(a.field);
    a.field = nullptr;
  }
  freearray(&base->actorcount, &base->actors);
  for (int32_t i = 0; i < base->modelcount; ++i) qx_model_release(&base->models[i], base->world);
  freearray(&base->modelcount, &base->models);
  qx_field_free(base->field);
  base->field = nullptr;
  if (base->world) {
    // The world must not keep designating a freed level.
    if (qx_world3d_getuserptr(base->world) == base) qx_world3d_setuserptr(base->world, nullptr);
    qx_world3d_free(base->world);
    base->world = nullptr;
  }
  qx_entitychunk_releaseowner(&base->owner, &base->destroy);
  // Leaves the live levels before the memory is returned, so that no entry there outlives the
  // record.
  qx_base_droplive(base);
  qx_mem_dealloc(base, kSource, __LINE__);
}

void qx_base_check(qx_tbase* base) {
  if (!base) return;
  for (int32_t i = 0; i < base->modelcount; ++i) {
    qx_tmodel& m = base->models[i];
    if (m.skin) qx_skin_check(m.skin);
    if (!m.name[0]) qx_entitychunk_setname(m.name, "Null_model");
  }
  // The index advances only past an actor that stays: after a deletion the same slot must be
  // tested again. With 3 models, an actor whose index is 3 or -1 is deleted, while 0 to 2 are
  // kept.
  for (int32_t i = 0; i < base->actorcount;) {
    qx_tactor& a = base->actors[i];
    if (a.modelindex >= base->modelcount || a.modelindex < 0) {
      qx_base_deleteactor(base, i);
      continue;
    }
    if (!a.name[0]) qx_entitychunk_setname(a.name, "Null_actor");
    ++i;
  }
}

void qx_base_freeshadow(qx_tbase* base) {
  if (base) freearray(&base->shadowcount, &base->shadows);
}

void qx_base_freelight(qx_tbase* base) {
  if (!base) return;
  for (int32_t i = 0; i < base->lightcount; ++i) {
    qx_tlight& l = base->lights[i];
    qx_entitychunk_releaseowner(&l.owner, &l.destroy);
    qx_field_free(l.field);
    l.field = nullptr;
  }
  freearray(&base->lightcount, &base->lights);
}

void qx_base_freebitmap(qx_tbase* base) {
  if (!base) return;
  // This array holds pointers, so each material is freed by itself before the array of pointers.
  for (int32_t i = 0; i < base->bitmapcount; ++i) qx_material3d_free(base->bitmaps[i]);
  freearray(&base->bitmapcount, &base->bitmaps);
}

void qx_base_freepath(qx_tbase* base) {
  if (!base) return;
  for (int32_t i = 0; i < base->pathcount; ++i) qx_path_free(base->paths[i]);
  freearray(&base->pathcount, &base->paths);
}

void qx_base_freepathfind(qx_tbase* base) {
  if (!base) return;
  for (int32_t i = 0; i < base->pathfindcount; ++i) qx_pathfind_free(base->pathfinds[i]);
  freearray(&base->pathfindcount, &base->pathfinds);
}

void qx_base_freeeventbox(qx_tbase* base) {
  if (!base || !base->eventboxes) return;
  const int32_t n = qx_xarray_getnbcell(base->eventboxes);
  for (int32_t i = 0; i < n; ++i) {
    // The container hands back the address of its cell, and the cell holds the box pointer, hence
    // the double pointer and the dereference below.
    auto** cell = static_cast<qx_teventbox**>(qx_xarray_getcell(base->eventboxes, i, 0));
    if (cell) qx_eventbox_free(*cell);
  }
  qx_xarray_free(base->eventboxes, kSource, __LINE__);
  base->eventboxes = nullptr;
}

// ---- Accessors ----

char* qx_base_getname(qx_tbase* base) { return base ? base->name : nullptr; }

void qx_base_setname(qx_tbase* base, const char* name) {
  if (base) qx_entitychunk_setname(base->name, name);
}

qx_tfield* qx_base_getfield(qx_tbase* base) { return base ? base->field : nullptr; }

void qx_base_setfield(qx_tbase* base, qx_tfield* field) {
  if (base) base->field = field;
}

qx_tworld3d* qx_base_getworld3d(qx_tbase* base) { return base ? base->world : nullptr; }

// Either output may be null when the caller wants just the other. The program pointer is the
// level's own block, not a copy, so it goes stale when the program is replaced or the level freed.
void qx_base_getkez(qx_tbase* base, int32_t* size, void** program) {
  if (size) *size = base ? base->kezsize : 0;
  if (program) *program = base ? base->kez : nullptr;
}

void qx_base_setkez(qx_tbase* base, int32_t size, void* program) {
  if (!base) return;
  // The size is kept only with a program and a positive value: a null program with size 64 stores
  // 0. The pointer is stored as given in either case.
  base->kezsize = program && size > 0 ? size : 0;
  base->kez = program;
}

void qx_base_scriptsetkez(qx_tbase* base, int32_t size, const void* program) {
  if (!base) return;
  void* copy = nullptr;
  if (program && size > 0) {
    // The copy is made before the old block is freed, so a script may pass back the very block it
    // got from qx_base_getkez, and a failed allocation leaves the old program in place.
    copy = qx_mem_copyalloc(program, static_cast<uint32_t>(size), kSource, __LINE__);
    if (!copy) return;
  }
  // Also reached with a null program or a size of 0 or less; the level then ends up with no
  // program and size 0.
  if (base->kez) qx_mem_dealloc(base->kez, kSource, __LINE__);
  base->kez = copy;
  base->kezsize = copy ? size : 0;
}

void qx_base_setflagquit(qx_tbase* base, int32_t code) {
  if (!base) return;
  base->flags |= QX_BASE_QUIT;
  base->quitcode = code;
}

// The lock is one flag bit, not a counter: a single unlock undoes any number of locks. The display
// lock uses its own bit in the same way.
void qx_base_lock(qx_tbase* base) {
  if (base) base->flags |= QX_BASE_LOCK;
}

void qx_base_unlock(qx_tbase* base) {
  if (base) base->flags &= ~QX_BASE_LOCK;
}

int32_t qx_base_getlock(qx_tbase* base) { return base && (base->flags & QX_BASE_LOCK) ? 1 : 0; }

void qx_base_lockdisplay(qx_tbase* base) {
  if (base) base->flags |= QX_BASE_LOCKDISPLAY;
}

void qx_base_unlockdisplay(qx_tbase* base) {
  if (base) base->flags &= ~QX_BASE_LOCKDISPLAY;
}

int32_t qx_base_getlockdisplay(qx_tbase* base) { return base && (base->flags & QX_BASE_LOCKDISPLAY) ? 1 : 0; }

float qx_base_getdistancelod1(qx_tbase* base) { return base ? base->distancelod1 : 0.0f; }

void qx_base_setdistancelod1(qx_tbase* base, float distance) {
  if (base) base->distancelod1 = distance;
}

float qx_base_getdistancelod2(qx_tbase* base) { return base ? base->distancelod2 : 0.0f; }

void qx_base_setdistancelod2(qx_tbase* base, float distance) {
  if (base) base->distancelod2 = distance;
}

void* qx_base_getparentclass(qx_tbase* base) { return base ? base->owner : nullptr; }

// Owner and callback are replaced as a pair, without notifying the previous owner.
void qx_base_setparentclass(qx_tbase* base, void* owner, qx_tdestroycallback destroy) {
  if (!base) return;
  base->owner = owner;
  base->destroy = destroy;
}

// ---- Models and actors ----

int32_t qx_base_getnbmodel(qx_tbase* base) { return base ? base->modelcount : 0; }

qx_tmodel* qx_base_getindexedmodel(qx_tbase* base, int32_t i) {
  return base && i >= 0 && i < base->modelcount ? &base->models[i] : nullptr;
}

// Searches in array order, so among models with equal names the first one is returned.
qx_tmodel* qx_base_getnamedmodel(qx_tbase* base, const char* name) {
  if (!base || !name) return nullptr;
  for (int32_t i = 0; i < base->modelcount; ++i)
    if (qx_str_cmpcase(base->models[i].name, name) == 0) return &base->models[i];
  return nullptr;
}

// Actors on the deleted model go with it, and the others are renumbered to keep naming the same
// model. The model pointers are set again only once the array has its final place.
void qx_base_deletemodel(qx_tbase* base, int32_t i) {
  if (!base || i < 0 || i >= base->modelcount) return;
  for (int32_t a = 0; a < base->actorcount;) {
    if (base->actors[a].modelindex == i) {
      qx_base_deleteactor(base, a);
      continue;
    }
    // Deleting model 1 turns an actor's index 2 into 1. The actor is then stepped over, so its new
    // index is not mistaken for the deleted one.
    if (base->actors[a].modelindex > i) --base->actors[a].modelindex;
    ++a;
  }
  // Must precede the cell's removal: afterwards a wrapper's address could designate a different
  // model.
  for (int32_t m = 0; m < base->modelcount; ++m) {
    qx_tmodel& r = base->models[m];
    qx_entitychunk_releaseowner(&r.owner, &r.destroy);
  }
  qx_model_release(&base->models[i], base->world);
  qx_array_deletecell(&base->modelcount, cells(&base->models), sizeof(qx_tmodel), i, kSource, __LINE__);
  // An empty collection is kept as count 0 with no array, the same state the free functions leave.
  if (base->modelcount == 0) freearray(&base->modelcount, &base->models);
  // Removal can shift the later models, so every pointer is looked up again from the index
  // corrected above.
  for (int32_t a = 0; a < base->actorcount; ++a)
    base->actors[a].model = qx_base_getindexedmodel(base, base->actors[a].modelindex);
  qx_base_check(base);
}

int32_t qx_base_getnbactor(qx_tbase* base) { return base ? base->actorcount : 0; }

qx_tactor* qx_base_getindexedactor(qx_tbase* base, int32_t i) {
  return base && i >= 0 && i < base->actorcount ? &base->actors[i] : nullptr;
}

void qx_base_deleteactor(qx_tbase* base, int32_t i) {
  if (!base || i < 0 || i >= base->actorcount) return;
  for (int32_t a = 0; a < base->actorcount; ++a) {
    qx_tactor& r = base->actors[a];
    qx_entitychunk_releaseowner(&r.owner, &r.destroy);
  }
  // The sheet is freed while the cell still holds its address; the removal below drops the only
  // copy kept in the array.
  qx_field_free(base->actors[i].field);
  qx_array_deletecell(&base->actorcount, cells(&base->actors), sizeof(qx_tactor), i, kSource, __LINE__);
  if (base->actorcount == 0) freearray(&base->actorcount, &base->actors);
}

// Deleting a light frees its sheet too: nothing else holds it, and the cell
// that pointed at it is gone.
void qx_base_deletelight(qx_tbase* base, int32_t i) {
  // An index out of range is ignored before any wrapper is released, so a refused call leaves the
  // scripts' light wrappers intact.
  if (!base || i < 0 || i >= base->lightcount) return;
  for (int32_t l = 0; l < base->lightcount; ++l)
    qx_entitychunk_releaseowner(&base->lights[l].owner, &base->lights[l].destroy);
  qx_field_free(base->lights[i].field);
  qx_array_deletecell(&base->lightcount, cells(&base->lights), sizeof(qx_tlight), i, kSource, __LINE__);
  if (base->lightcount == 0) freearray(&base->lightcount, &base->lights);
}
