// qx_actor: the choice of animation. The level advances the counters once a
// frame (qx_base_updateactoranim); these operations only ask for a clip,
// restart one, or read and clear what the step left.
#include "qx_actor.h"
#include "qx_actorwork.h"
#include "qx_modelrecord.h"
#include "qx_plugin.h"
#include "qx_skin.h"

namespace {

// The plug-in's answer for a custom-skin model, or null when it has none.
qx_tcallback* customhook(qx_tmodel* model, int32_t hook) {
  // Models without the customskin mark never query the plug-in. Null sends the caller on to the
  // built-in skin code, so a custom-skin model whose hook is not set still gets an answer.
  return model && model->customskin ? qx_plugin_gethook(hook) : nullptr;
}

}  // namespace

int32_t qx_actor_modelnbanim(qx_tmodel* model) {
  if (qx_tcallback* entry = customhook(model, QX_HOOK_qx_skin_getnbanim)) {
    qx_plugin_callbacksetvoidparameter(0, model);
    return qx_plugin_callbackrunintfunction(entry);
  }
  return model ? qx_skin_getnbanim(model->skin) : 0;
}

int32_t qx_actor_modelinitanim(qx_tmodel* model, int32_t clip) {
  if (qx_tcallback* entry = customhook(model, QX_HOOK_qx_skin_initanim)) {
    qx_plugin_callbacksetvoidparameter(0, model);
    // The slots follow the built-in call's order, the model in 0 and the clip in 1, and both must
    // be filled before the callback runs.
    qx_plugin_callbacksetintparameter(1, clip);
    return qx_plugin_callbackrunintfunction(entry);
  }
  return model ? qx_skin_initanim(model->skin, clip) : 0;
}

int32_t qx_actor_getnbanim(qx_tactor* actor) { return actor ? qx_actor_modelnbanim(actor->model) : 0; }

int32_t qx_actor_getcurrentanim(qx_tactor* actor) { return actor ? actor->currentanim : 0; }

int32_t qx_actor_getanimcount(qx_tactor* actor) { return actor ? actor->animcount : 0; }

// Makes the requested clip the running one and restarts it, even if it was running already. Both
// counters take the start value the model gives for that clip, or 0 without a model.
void qx_actor_resetanimcount(qx_tactor* actor) {
  if (!actor) return;
  actor->runninganim = actor->currentanim;
  actor->lastcount = actor->animcount = qx_actor_modelinitanim(actor->model, actor->runninganim);
  actor->blendfactor = 1.0f;
}

// Records the request only: runninganim and the counters keep their values until something else
// takes up currentanim, as qx_actor_resetanimcount does.
void qx_actor_setnextanim(qx_tactor* actor, int32_t index) {
  if (!actor) return;
  const int32_t n = qx_actor_modelnbanim(actor->model);
  // The upper bound has to come first. With no clips, index 5 becomes -1 here and the next test
  // lifts it to 0, so currentanim is never negative.
  if (index >= n) index = n - 1;
  if (index < 0) index = 0;
  actor->currentanim = index;
}

int32_t qx_actor_getlastcount(qx_tactor* actor) { return actor ? actor->lastcount : 0; }
int32_t qx_actor_getblendanimcount(qx_tactor* actor) { return actor ? actor->blendcount : 0; }
int32_t qx_actor_getblendanimnumber(qx_tactor* actor) { return actor ? actor->blendanim : 0; }
float qx_actor_getblendanimfactor(qx_tactor* actor) { return actor ? actor->blendfactor : 0.0f; }
int32_t qx_actor_getanimevent(qx_tactor* actor) { return actor ? actor->animevent : 0; }

void qx_actor_resetanimevent(qx_tactor* actor) {
  if (actor) actor->animevent = 0;
}

void qx_actor_enableblendanim(qx_tactor* actor) {
  if (actor) actor->flags |= QX_ACTOR_BLEND;
}

void qx_actor_disableblendanim(qx_tactor* actor) {
  if (actor) actor->flags &= ~QX_ACTOR_BLEND;
}

int32_t qx_actor_isblendanim(qx_tactor* actor) { return actor && (actor->flags & QX_ACTOR_BLEND) ? 1 : 0; }
