// qx_actor: the message queue of an actor, whose cells come from the
// current level's pool, and the actor's own copy of its class's globals.
//
// Queue: messages are pushed at the head (the newest); the current message
// is the oldest one still queued, and walking from it towards the head
// visits the queue in arrival order. The count always equals the number of
// queued messages.
#include <cstring>

#include "qx_actor.h"
#include "qx_actorwork.h"
#include "qx_baserecord.h"
#include "qx_kes.h"
#include "qx_list.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_actor);

qx_tactormessage* cellof(const qx_tlistnode* node) {
  return node ? static_cast<qx_tactormessage*>(node->pointer) : nullptr;
}

// The current level when the actor is one of its actors or projectiles:
// the cells of its queue belong to that level's pool.
qx_tbase* queuelevel(qx_tactor* actor, const char* operation) {
  qx_tbase* level = qx_actor_level(operation);
  if (level && qx_actor_find(actor) != actor) {
    char text[512];
    qx_str_copy(text, operation);
    qx_str_append(text, "() error: Actor not in the installed base!");
    qx_winbox_printcolorconsol(text, 0x8000);
    return nullptr;
  }
  return level;
}

void removemessage(qx_tbase* level, qx_tactor* actor, qx_tlistnode* node) {
  qx_list_delete(&actor->messages, node);
  qx_xarray_deletecurrentcell(level->messages, cellof(node), kSource, __LINE__);
  --actor->messagecount;
}

// From the oldest message towards the newest, the first with that id.
qx_tlistnode* findid(qx_tactor* actor, int32_t id) {
  for (qx_tlistnode* n = actor->currentmessage; n; n = qx_list_getlast(n))
    if (cellof(n)->id == id) return n;
  return nullptr;
}

bool slotok(int32_t slot) { return slot >= 0 && slot < 16; }

}  // namespace

qx_tactormessage* qx_actor_pushmessage(qx_tactor* actor, int32_t type, int32_t parameter, int32_t id) {
  if (!actor) return nullptr;
  qx_tbase* level = queuelevel(actor, "qx_actor_pushmessage");
  if (!level || !level->messages) return nullptr;
  auto* m = static_cast<qx_tactormessage*>(qx_xarray_insertcell(level->messages, 0, kSource, __LINE__));
  if (!m) return nullptr;
  m->node.pointer = m;
  qx_list_add(&actor->messages, &m->node);
  if (!m->node.next) actor->currentmessage = &m->node;
  m->type = type;
  m->parameter = parameter & 0x7FFFFFFF;
  m->id = id & 0x7FFFFFFF;
  ++actor->messagecount;
  if (qx_sys_getdebugmode() != 0 && actor->messagecount > 500) {
    qx_winbox_printcolorconsol("qx_actor_pushmessage() warning: More than 500 messages in actor:", 0x8000);
    qx_winbox_printcolorconsol(actor->name, 0x8000);
    qx_kes_setbreakpoint();
  }
  return m;
}

int32_t qx_actor_getnbmessage(qx_tactor* actor) {
  if (!actor) return -1;
  return actor->messagecount;
}

qx_tactormessage* qx_actor_getnextmessage(qx_tactor* actor, int32_t* type, int32_t* parameter, int32_t* id) {
  qx_tlistnode* n = nullptr;
  const int32_t wanted = id ? *id : -1;
  if (actor && queuelevel(actor, "qx_actor_getnextmessage"))
    n = wanted == -1 ? actor->currentmessage : findid(actor, wanted);
  qx_tactormessage* m = cellof(n);
  if (type) *type = m ? m->type : 0;
  if (parameter) *parameter = m ? m->parameter : 0;
  if (m && id && wanted == -1) *id = m->id;
  return m;
}

int32_t qx_actor_readmessageint(qx_tactormessage* message, int32_t slot) {
  return message && slotok(slot) ? message->values[slot] : 0;
}

float qx_actor_readmessagefloat(qx_tactormessage* message, int32_t slot) {
  float f = 0.0f;
  if (message && slotok(slot)) std::memcpy(&f, &message->values[slot], sizeof f);
  return f;
}

void* qx_actor_readmessagevoid(qx_tactormessage* message, int32_t slot) {
  if (!message || !slotok(slot)) return nullptr;
  const auto a = static_cast<qx_addr32>(message->values[slot]);
  return a && qx_is32range(a, 1) ? qx_from32(a) : nullptr;
}

void qx_actor_writemessageint(qx_tactormessage* message, int32_t slot, int32_t value) {
  if (message && slotok(slot)) message->values[slot] = value;
}

void qx_actor_writemessagefloat(qx_tactormessage* message, int32_t slot, float value) {
  if (message && slotok(slot)) std::memcpy(&message->values[slot], &value, sizeof value);
}

void qx_actor_writemessagevoid(qx_tactormessage* message, int32_t slot, void* value) {
  if (message && slotok(slot)) message->values[slot] = static_cast<int32_t>(qx_is32(value) ? qx_to32(value) : 0);
}

int32_t qx_actor_popmessage(qx_tactor* actor, int32_t id) {
  if (!actor) return -1;
  qx_tbase* level = queuelevel(actor, "qx_actor_popmessage");
  if (!level) return -1;
  qx_tlistnode* n = id == -1 ? actor->currentmessage : findid(actor, id);
  if (!n) return -1;
  if (n == actor->currentmessage) actor->currentmessage = qx_list_getlast(n);
  removemessage(level, actor, n);
  return 0;
}

qx_tactormessage* qx_actor_freemessage(qx_tactor* actor, int32_t limit) {
  if (!actor) return nullptr;
  qx_tbase* level = qx_actor_level("qx_actor_freemessage");
  if (!level || qx_actor_find(actor) != actor) {
    // Not the installed level's: its cells are not this pool's to take
    // back, and its own pool goes whole with its uninstall.
    actor->messages = actor->currentmessage = nullptr;
    actor->messagecount = 0;
    return nullptr;
  }
  qx_tlistnode* n = actor->messages;
  actor->currentmessage = nullptr;
  int32_t kept = 0;
  while (n) {
    qx_tlistnode* older = qx_list_getnext(n);
    if (cellof(n)->parameter >= limit) {
      removemessage(level, actor, n);
    } else {
      actor->currentmessage = n;
      ++kept;
    }
    n = older;
  }
  actor->messagecount = kept;
  return cellof(actor->currentmessage);
}

// ---- Cloned variables ----

void qx_actor_clonevar(qx_tactor* actor) {
  if (!actor || !actor->kesclass) return;
  // A second snapshot replaces the first, which nothing else holds.
  qx_mem_dealloc(actor->clonedvar, kSource, __LINE__);
  const int32_t size = qx_kes_getsizeclonedvar(actor->kesclass);
  actor->clonedvar = size > 0 ? qx_mem_clearalloc(static_cast<uint32_t>(size), kSource, __LINE__) : nullptr;
}

void* qx_actor_getclonedvar(qx_tactor* actor) { return actor ? actor->clonedvar : nullptr; }

void qx_actor_freeclonedvar(qx_tactor* actor) {
  if (!actor || !actor->kesclass || !actor->clonedvar) return;
  qx_mem_dealloc(actor->clonedvar, kSource, __LINE__);
  actor->clonedvar = nullptr;
}
