// qx_actor: identity, model, class and owner link, display and shadow
// settings, the link chain, the record check scripts go through, and the
// script bindings of every actor operation.
#include "qx_actor.h"

#include "qx_actorwork.h"
#include "qx_baserecord.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_modelrecord.h"
#include "qx_obj3drec.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_xarray.h"

// ---- Identity, model, class, owner ----

void* qx_actor_getparentclass(qx_tactor* actor) { return actor ? actor->owner : nullptr; }

// The callback is only stored beside the owner; nothing is called here, not even for an owner
// being replaced.
void qx_actor_setparentclass(qx_tactor* actor, void* owner, qx_tdestroycallback destroy) {
  if (!actor) return;
  actor->owner = owner;
  actor->destroy = destroy;
}

char* qx_actor_getname(qx_tactor* actor) { return actor ? actor->name : nullptr; }

void qx_actor_setname(qx_tactor* actor, const char* name) {
  if (actor) qx_str_copy(actor->name, name);
}

int32_t qx_actor_getmodelindex(qx_tactor* actor) { return actor ? actor->modelindex : 0; }

void qx_actor_setmodelindex(qx_tbase* level, qx_tactor* actor, int32_t index) {
  if (!level || !actor || index < 0 || index >= level->modelcount) return;
  // Index and pointer change together. The pointer leads into the level's own model array, so it
  // is good only as long as that array stays where it is.
  actor->modelindex = index;
  actor->model = &level->models[index];
}

// Looks the index up in the level passed in, whereas qx_actor_getmodel returns the stored pointer;
// for a level other than the one the model was set from, the two can differ.
qx_tmodel* qx_actor_getmodelname(qx_tbase* level, qx_tactor* actor) {
  if (!level || !actor || actor->modelindex < 0 || actor->modelindex >= level->modelcount) return nullptr;
  return &level->models[actor->modelindex];
}

void qx_actor_setmodelname(qx_tbase* level, qx_tactor* actor, const char* name) {
  if (!level || !actor) return;
  for (int32_t i = 0; i < level->modelcount; ++i) {
    // The scan stops at the first match, so of two models with the same name the lower index wins.
    if (qx_str_cmpcase(level->models[i].name, name) == 0) {
      actor->modelindex = i;
      actor->model = &level->models[i];
      return;
    }
  }
}

qx_tkesclass* qx_actor_getclass(qx_tactor* actor) { return actor ? actor->kesclass : nullptr; }

// Changes the class pointer alone; the class name is a separate label, set through
// qx_actor_setclassname.
void qx_actor_setclass(qx_tactor* actor, qx_tkesclass* c) {
  if (actor) actor->kesclass = c;
}


char* qx_actor_getclassname(qx_tactor* actor) { return actor ? actor->classname : nullptr; }

void qx_actor_setclassname(qx_tactor* actor, const char* name) {
  if (actor) qx_str_copy(actor->classname, name);
}

qx_tmodel* qx_actor_getmodel(qx_tactor* actor) { return actor ? actor->model : nullptr; }

// The skin is reached through the stored model pointer, so it follows the model setters without
// being set itself.
qx_tskin* qx_actor_getskin(qx_tactor* actor) { return actor && actor->model ? actor->model->skin : nullptr; }

qx_tfield* qx_actor_getfield(qx_tactor* actor) { return actor ? actor->field : nullptr; }

void qx_actor_setfield(qx_tactor* actor, qx_tfield* field) {
  if (actor) actor->field = field;
}

qx_tautomat* qx_actor_getptrautomat(qx_tactor* actor) { return actor ? actor->automat : nullptr; }

int32_t qx_actor_getuserpointer(qx_tactor* actor) { return actor ? actor->userpointer : 0; }

void qx_actor_setuserpointer(qx_tactor* actor, int32_t value) {
  if (actor) actor->userpointer = value;
}

int32_t qx_actor_getcurrentsector(qx_tactor* actor) { return actor ? actor->sector : 0; }

// ---- Display and shadow ----

namespace {

// Touches only the given bit, so display and shadow can be switched independently in the shared
// flags word.
void setflag(qx_tactor* actor, int32_t bit, bool on) {
  if (!actor) return;
  if (on) actor->flags |= bit;
  else actor->flags &= ~bit;
}

// Reduces the masked bit to 1 or 0, whatever its position in the word.
int32_t hasflag(const qx_tactor* actor, int32_t bit) { return actor && (actor->flags & bit) ? 1 : 0; }

}  // namespace

int32_t qx_actor_getdisplaystate(qx_tactor* actor) { return hasflag(actor, QX_ACTOR_DISPLAYED); }
void qx_actor_setdisplayon(qx_tactor* actor) { setflag(actor, QX_ACTOR_DISPLAYED, true); }
void qx_actor_setdisplayoff(qx_tactor* actor) { setflag(actor, QX_ACTOR_DISPLAYED, false); }
void qx_actor_enableshadow(qx_tactor* actor) { setflag(actor, QX_ACTOR_SHADOW, true); }
void qx_actor_disableshadow(qx_tactor* actor) { setflag(actor, QX_ACTOR_SHADOW, false); }
int32_t qx_actor_isshadowenabled(qx_tactor* actor) { return hasflag(actor, QX_ACTOR_SHADOW); }

int32_t qx_actor_getshadowmaterial(qx_tactor* actor) { return actor ? actor->shadowmaterial : 0; }

void qx_actor_setshadowmaterial(qx_tactor* actor, int32_t material) {
  if (actor) actor->shadowmaterial = material;
}

// Each output is optional. A null actor writes zeros, so the caller's variables are set either
// way.
void qx_actor_getshadowcolor(qx_tactor* actor, int32_t* r, int32_t* g, int32_t* b, int32_t* strength) {
  int32_t* out[4] = {r, g, b, strength};
  for (int32_t i = 0; i < 4; ++i)
    if (out[i]) *out[i] = actor ? actor->shadowcolor[i] : 0;
}

// Values are stored as given, without the 0..255 limit that qx_shadow3d_setcolor applies.
void qx_actor_setshadowcolor(qx_tactor* actor, int32_t r, int32_t g, int32_t b, int32_t strength) {
  if (!actor) return;
  actor->shadowcolor[0] = r;
  actor->shadowcolor[1] = g;
  actor->shadowcolor[2] = b;
  actor->shadowcolor[3] = strength;
}

int32_t qx_actor_getshadowrender(qx_tactor* actor) { return actor ? actor->shadowrender : 0; }

void qx_actor_setshadowrender(qx_tactor* actor, int32_t render) {
  if (actor) actor->shadowrender = render;
}

float qx_actor_getshadowprecision(qx_tactor* actor) { return actor ? actor->shadowprecision : 0.0f; }

void qx_actor_setshadowprecision(qx_tactor* actor, float precision) {
  if (actor) actor->shadowprecision = precision;
}

float qx_actor_getshadowzlimit(qx_tactor* actor) { return actor ? actor->shadowzlimit : 0.0f; }

void qx_actor_setshadowzlimit(qx_tactor* actor, float limit) {
  if (actor) actor->shadowzlimit = limit;
}

// ---- Link chain ----

void qx_actor_link(qx_tactor* actor, qx_tactor* parent, qx_tobj3d* object0, qx_tobj3d* object1,
                   qx_tobj3d* object2) {
  // The actor must be unlinked before it can go to another parent; linking it again does not move
  // it.
  if (!actor || !parent || !object0 || actor->linkparent) return;
  // One field is a top-level actor's first attachment and an attached
  // actor's next sibling: an actor that is its own parent, a grandchild,
  // or a parent that becomes a child would send the walks round forever.
  if (parent == actor || parent->linkparent || actor->linknext) return;
  // Walks the address of each link field, so an empty chain and a long one end the same way. With
  // A already attached to P, at moves from P's field to A's, finds null there and stores the new
  // actor.
  qx_tactor** at = &parent->linknext;
  while (*at) at = &(*at)->linknext;
  *at = actor;
  // This pointer marks the actor as attached: the checks above and qx_actor_unlink go by it.
  actor->linkparent = parent;
  actor->linkobj[0] = object0;
  actor->linkobj[1] = object1;
  actor->linkobj[2] = object2;
}

void qx_actor_unlink(qx_tactor* actor) {
  if (!actor || !actor->linkparent) return;
  // The walk starts at the parent because its own field holds the first attachment. Removing A
  // from P, A, B makes P point to B.
  for (qx_tactor* at = actor->linkparent; at; at = at->linknext) {
    if (at->linknext == actor) {
      at->linknext = actor->linknext;
      break;
    }
  }
  actor->linkparent = nullptr;
  actor->linkobj[0] = actor->linkobj[1] = actor->linkobj[2] = nullptr;
  // Cleared last, after the chain has taken over the next sibling. Left set, it would read as an
  // attachment of this actor's own, and qx_actor_link would refuse the actor.
  actor->linknext = nullptr;
}

// ---- The current level and the record checks ----

qx_tbase* qx_actor_level(const char* operation) {
  // Fetched anew on each call, so the result follows whichever level is installed at that moment.
  // The operation's name is passed without parentheses; the message adds them.
  qx_tbase* level = qx_base_getcurrent();
  if (!level) {
    char text[512];
    qx_str_copy(text, operation);
    qx_str_append(text, "() error: No base installed!");
    qx_winbox_printcolorconsol(text, 0x8000);
  }
  return level;
}

// Turns an untrusted address into an actor of the current level by arithmetic and a pool lookup,
// without reading through it here.
qx_tactor* qx_actor_find(const void* address) {
  qx_tbase* level = qx_base_getcurrent();
  if (!address || !level) return nullptr;
  // Compared as numbers: the address may lie anywhere, in no array at all.
  const auto p = reinterpret_cast<uintptr_t>(address), first = reinterpret_cast<uintptr_t>(level->actors);
  // Requiring p >= first keeps the unsigned subtraction from wrapping to a huge offset.
  if (first && level->actorcount > 0 && p >= first) {
    const uintptr_t offset = p - first;
    // The address must be the exact start of a record: an offset of two record sizes gives index
    // 2, while four bytes more leaves a remainder and is refused.
    if (offset % sizeof(qx_tactor) == 0 && offset / sizeof(qx_tactor) < static_cast<uintptr_t>(level->actorcount))
      return &level->actors[offset / sizeof(qx_tactor)];
  }
  // Projectiles are actors too but live in a pool outside the array, so the pool itself is asked
  // whether the address is one of its cells.
  if (level->projectiles && qx_xarray_ispoolcell(level->projectiles, address))
    return const_cast<qx_tactor*>(static_cast<const qx_tactor*>(address));
  return nullptr;
}

// Accepts only cells of the current level's message pool; a message of another level comes back as
// null.
qx_tactormessage* qx_actor_findmessage(const void* address) {
  qx_tbase* level = qx_base_getcurrent();
  if (!address || !level || !level->messages || !qx_xarray_ispoolcell(level->messages, address)) return nullptr;
  return const_cast<qx_tactormessage*>(static_cast<const qx_tactormessage*>(address));
}

// ---- Script operations ----

int32_t qx_actor_ginstall(qx_tkesclass* c) { return QX_KES_BIND(c, QX_ACTOR_GFUNCS); }
