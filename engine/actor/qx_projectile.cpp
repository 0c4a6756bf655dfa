// qx_projectile: creation, deletion and the script bindings.
#include "qx_projectile.h"

#include "qx_actorrecord.h"
#include "qx_baserecord.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_skin.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_projectile);
constexpr char kReport[] = "../../sources/qx_projectile.cpp";

// The installed level when it can hold projectiles; otherwise the call is
// reported (a script runs without a level) and refused.
qx_tbase* installed(int32_t line) {
  qx_tbase* base = qx_base_getcurrent();
  if (base && base->projectiles) return base;
  qx_kestools_reporterror(kReport, line);
  return nullptr;
}

// The counter at the start of the model's first clip: a plug-in answers it
// for a model with a custom skin.
int32_t firstcount(qx_tmodel* model) {
  if (!model->customskin) return qx_skin_initanim(model->skin, 0);
  qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_skin_initanim);
  if (!hook) return 0;
  qx_plugin_callbacksetvoidparameter(0, model);
  qx_plugin_callbacksetintparameter(1, 0);
  return qx_plugin_callbackrunintfunction(hook);
}

// The projectile's copy of its class's globals: a cell of the level's pool
// when the class's snapshot fits it, else a zeroed block of the class's own
// size. Without a pool the projectile has none (the class's globals are
// then shared).
void* newclonedvar(qx_tbase* base, qx_tkesclass* c) {
  qx_txarray* pool = base->projectilevars;
  if (!pool) return nullptr;
  const int32_t size = c ? qx_kes_getsizeclonedvar(c) : 0;
  if (size <= pool->cellsize) return qx_xarray_insertcellend(pool, kSource, __LINE__);
  return qx_mem_clearalloc(size, kSource, __LINE__);
}

}  // namespace

qx_tactor* qx_projectile_create(int32_t model, qx_tkesclass* c, int32_t install, int32_t uninstall, int32_t manage,
                                float x, float y, float z, int32_t ax, int32_t ay, int32_t az) {
  qx_tbase* base = installed(__LINE__);
  if (!base || model < 0 || model >= base->modelcount) return nullptr;
  auto* p = static_cast<qx_tactor*>(qx_xarray_insertcellend(base->projectiles, kSource, __LINE__));
  if (!p) return nullptr;
  p->flags = QX_ACTOR_DISPLAYED | QX_ACTOR_BLEND;
  p->kesclass = c;
  p->labels[QX_CLASSLABEL_INSTALL] = install;
  p->labels[QX_CLASSLABEL_UNINSTALL] = uninstall;
  p->labels[QX_CLASSLABEL_MANAGE] = manage;
  qx_tmodel* m = &base->models[model];
  p->model = m;
  p->colheight = m->colheight;
  p->colradius = m->colradius;
  p->blendfactor = 1.0f;
  p->sector = -1;
  p->lastcount = p->animcount = firstcount(m);
  p->firstx = p->prevx = p->x = p->colx = x;
  p->firsty = p->prevy = p->y = p->coly = y;
  p->firstz = p->prevz = p->z = p->colz = z;
  p->firstax = p->ax = ax;
  p->firstay = p->ay = ay;
  p->firstaz = p->az = az;
  p->clonedvar = newclonedvar(base, c);
  if (c) {
    // The first run sees the class's globals as they are: the new copy
    // is filled from them, not the other way round.
    qx_kes_pushvoid(qx_to32(p));
    qx_kes_execute(c, install, 0, 0.0f, 0);
    if (p->clonedvar) qx_kes_clonevar(c, static_cast<uint32_t*>(p->clonedvar));
  }
  return p;
}

void qx_projectile_delete(qx_tactor* projectile) {
  qx_tbase* base = installed(__LINE__);
  if (!base || !qx_xarray_ispoolcell(base->projectiles, projectile)) return;
  qx_tkesclass* c = projectile->kesclass;
  if (projectile->clonedvar) qx_kes_restoreclonedvar(c, static_cast<const uint32_t*>(projectile->clonedvar));
  qx_kes_execute(c, projectile->labels[QX_CLASSLABEL_UNINSTALL], 0, 0.0f, 0);
  projectile->flags |= QX_ACTOR_DEAD;
}

void qx_projectile_freeclonedvar(qx_tbase* base, qx_tactor* projectile) {
  if (!base || !projectile || !projectile->clonedvar) return;
  if (qx_xarray_ispoolcell(base->projectilevars, projectile->clonedvar))
    qx_xarray_deletecurrentcell(base->projectilevars, projectile->clonedvar, kSource, __LINE__);
  else
    qx_mem_dealloc(projectile->clonedvar, kSource, __LINE__);
  projectile->clonedvar = nullptr;
}

// ---- Script operations ----


int32_t qx_projectile_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_PROJECTILE_GFUNCS);
  return 0;
}
