#include "qx_networkstack.h"

#include <cstring>

#include "qx_driver.h"
#include "qx_liveset.h"
#include "qx_xarray.h"

constexpr char kSource[] = QX_SOURCE(qx_networkstack);

namespace {

const qx_tnetworkslot* slotat(const qx_tnetworkstack* s, int32_t index) {
  return s && index >= 0 && index < QX_NETWORK_NBSLOT ? &s->slots[index] : nullptr;
}

// The command stacks made and not yet disconnected: the records a script
// may name, cells of the stacks' pool.
QX_LIVESET(stacks, "qx_network")

qx_tnetworkstack* wrap(qx_tnetwork* n) {
  if (!n) return nullptr;
  // Connects may run on two threads at once (a server waits for its client):
  // the heap is only touched under the driver lock.
  qx_driver_threadlock();
  auto* s = static_cast<qx_tnetworkstack*>(qx_xarray_insertcellend(qx_network_getstacks(), kSource, __LINE__));
  if (s && !stacks().add(s)) {
    qx_xarray_deletecurrentcell(qx_network_getstacks(), s, kSource, __LINE__);
    s = nullptr;
  }
  qx_driver_threadunlock();
  if (!s) {
    qx_network_disconnect(n);
    return nullptr;
  }
  s->connection = n;
  return s;
}

// A new queued command pushed on the list; its slots are empty.
qx_tnetworkcommand* push(qx_tlistnode** list, int32_t* count) {
  auto* q = static_cast<qx_tnetworkcommand*>(qx_xarray_insertcellend(qx_network_getcommands(), kSource, __LINE__));
  if (!q) return nullptr;
  qx_list_setpointer(&q->node, q);
  qx_list_add(list, &q->node);
  ++*count;
  return q;
}

// Unlinks the newest command of the list (its slots stay with the caller).
qx_tnetworkcommand* pop(qx_tlistnode** list, int32_t* count) {
  if (!*list) return nullptr;
  auto* q = static_cast<qx_tnetworkcommand*>(qx_list_getpointer(*list));
  qx_list_delete(list, &q->node);
  --*count;
  return q;
}

void release(qx_tnetworkcommand* q) {
  qx_xarray_deletecurrentcell(qx_network_getcommands(), q, kSource, __LINE__);
}

void freelist(qx_tlistnode** list, int32_t* count) {
  while (qx_tnetworkcommand* q = pop(list, count)) {
    qx_network_freeslots(q->slots);
    release(q);
  }
}

// Moves slots: the destination takes over what the source owned.
void moveslots(qx_tnetworkslot* to, qx_tnetworkslot* from) {
  std::memcpy(to, from, sizeof(qx_tnetworkslot) * QX_NETWORK_NBSLOT);
  std::memset(from, 0, sizeof(qx_tnetworkslot) * QX_NETWORK_NBSLOT);
}

}  // namespace

qx_tnetworkstack* qx_network_stackserverconnect(const char* address) {
  return wrap(qx_network_serverconnect(address));
}

qx_tnetworkstack* qx_network_stackclientconnect(const char* address) {
  return wrap(qx_network_clientconnect(address));
}

qx_tnetwork* qx_network_stackgetconnect(qx_tnetworkstack* s) { return s ? s->connection : nullptr; }

void qx_network_stackdisconnect(qx_tnetworkstack* s) {
  if (!s) return;
  qx_network_disconnect(s->connection);
  freelist(&s->readlist, &s->nbread);
  freelist(&s->writelist, &s->nbwrite);
  qx_network_freeslots(s->slots);
  stacks().remove(s);
  qx_xarray_deletecurrentcell(qx_network_getstacks(), s, kSource, __LINE__);
}

qx_tnetworkstack* qx_network_findstack(const void* address) {
  return stacks().has(address) ? static_cast<qx_tnetworkstack*>(const_cast<void*>(address)) : nullptr;
}

// Moves the connection's received command onto the received list.
static int32_t file(qx_tnetworkstack* s) {
  qx_tnetwork* n = s->connection;
  qx_tnetworkcommand* q = push(&s->readlist, &s->nbread);
  if (!q) return 3;
  q->type = n->type;
  q->id = n->id;
  q->transfertype = n->transfertype;
  moveslots(q->slots, n->slots);
  n->type = n->id = n->transfertype = 0;
  return 1;
}

// True when the receive this stack started has completed and its command is
// still in the connection. The completed state lasts one manage call, and
// any pump (of this stack or another) runs manage, so a receive the stack
// is awaiting that reads idle again has completed too: a receive leaves
// state 5 only for 6 or the failed state.
static bool arrived(qx_tnetworkstack* s) {
  const int32_t state = s->connection->state;
  return s->awaiting && (state == QX_NETWORK_RECEIVED || state == QX_NETWORK_IDLE);
}

// Files the command that arrived: 1 filed, 3 no memory.
static int32_t collect(qx_tnetworkstack* s) {
  s->awaiting = 0;
  return file(s);
}

int32_t qx_network_stackread(qx_tnetworkstack* s) {
  if (!s) return 3;
  qx_tnetwork* n = s->connection;
  // A command completed by an earlier manage call is filed before this
  // call's manage moves the connection on.
  if (arrived(s)) {
    int32_t r = collect(s);
    qx_network_manage();
    return r;
  }
  qx_network_manage();
  if (arrived(s)) return collect(s);
  switch (n->state) {
    case QX_NETWORK_FAILED: s->awaiting = 0; return 3;
    case QX_NETWORK_RECEIVING:
    case QX_NETWORK_SENDING:
    case QX_NETWORK_SENT: return 2;
    default:
      qx_network_resetcommand(n);
      s->awaiting = qx_network_acceptcommand(n);
      return 2;
  }
}

int32_t qx_network_stackwrite(qx_tnetworkstack* s) {
  if (!s) return 3;
  qx_network_manage();
  qx_tnetwork* n = s->connection;
  switch (n->state) {
    case QX_NETWORK_FAILED: return 3;
    case QX_NETWORK_RECEIVING:
    case QX_NETWORK_SENDING: return 2;
    default: break;
  }
  // A received command still in the connection goes to the received list
  // before a send can take the connection's slots.
  if (arrived(s) && collect(s) != 1) return 3;
  if (!s->writelist) return 1;
  if (n->state == QX_NETWORK_RECEIVED || n->state == QX_NETWORK_SENT) return 2;
  qx_network_resetcommand(n);
  qx_tnetworkcommand* q = pop(&s->writelist, &s->nbwrite);
  n->type = q->type;
  n->id = q->id;
  n->transfertype = q->transfertype;
  moveslots(n->slots, q->slots);
  release(q);
  qx_network_sendcommand(n);
  return 2;
}

int32_t qx_network_stackgetnbcommandtoread(qx_tnetworkstack* s) { return s ? s->nbread : 0; }
int32_t qx_network_stackgetnbcommandtowrite(qx_tnetworkstack* s) { return s ? s->nbwrite : 0; }

void qx_network_stackreadcommand(qx_tnetworkstack* s) {
  if (!s) return;
  qx_network_freeslots(s->slots);
  s->type = s->id = s->transfertype = 0;
  qx_tnetworkcommand* q = pop(&s->readlist, &s->nbread);
  if (!q) return;
  s->type = q->type;
  s->id = q->id;
  s->transfertype = q->transfertype;
  moveslots(s->slots, q->slots);
  release(q);
}

void qx_network_stackwritecommand(qx_tnetworkstack* s) {
  if (!s) return;
  qx_tnetworkcommand* q = push(&s->writelist, &s->nbwrite);
  if (!q) return;
  q->type = s->type;
  q->id = s->id;
  q->transfertype = s->transfertype;
  qx_network_copyslots(q->slots, s->slots);
}

void qx_network_stacksetcommandtype(qx_tnetworkstack* s, int32_t type) {
  if (s) s->type = type;
}
void qx_network_stacksetcommandid(qx_tnetworkstack* s, int32_t id) {
  if (s) s->id = id;
}
void qx_network_stacksetcommandtransferttype(qx_tnetworkstack* s, int32_t type) {
  if (s) s->transfertype = type;
}
void qx_network_stacksetcommandint(qx_tnetworkstack* s, int32_t index, int32_t value) {
  if (s) qx_network_setslot(s->slots, index, QX_NETWORK_INT, static_cast<qx_addr32>(value), nullptr, 0);
}
void qx_network_stacksetcommandfloat(qx_tnetworkstack* s, int32_t index, float value) {
  if (s) qx_network_setslot(s->slots, index, QX_NETWORK_FLOAT, qx_fbits(value), nullptr, 0);
}
void qx_network_stacksetcommandvoid(qx_tnetworkstack* s, int32_t index, qx_addr32 value) {
  if (s) qx_network_setslot(s->slots, index, QX_NETWORK_VOID, value, nullptr, 0);
}
void qx_network_stacksetcommandstring(qx_tnetworkstack* s, int32_t index, const char* text) {
  if (s) qx_network_setslot(s->slots, index, QX_NETWORK_STRING, 0, text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}
void qx_network_stacksetcommandbuffer(qx_tnetworkstack* s, int32_t index, const void* data, int32_t size) {
  if (s) qx_network_setslot(s->slots, index, QX_NETWORK_BUFFER, 0, data, size);
}

int32_t qx_network_stackgetcommandtype(qx_tnetworkstack* s) { return s ? s->type : 0; }
int32_t qx_network_stackgetcommandid(qx_tnetworkstack* s) { return s ? s->id : 0; }
int32_t qx_network_stackgetcommandtransferttype(qx_tnetworkstack* s) { return s ? s->transfertype : 0; }

int32_t qx_network_stackgetcommandint(qx_tnetworkstack* s, int32_t index) {
  const qx_tnetworkslot* p = slotat(s, index);
  if (!p) return 0;
  return p->kind == QX_NETWORK_FLOAT ? qx_ftoi(qx_bitsf(p->value)) : static_cast<int32_t>(p->value);
}

float qx_network_stackgetcommandfloat(qx_tnetworkstack* s, int32_t index) {
  const qx_tnetworkslot* p = slotat(s, index);
  if (!p) return 0.0f;
  if (p->kind == QX_NETWORK_INT || p->kind == QX_NETWORK_VOID) return static_cast<float>(static_cast<int32_t>(p->value));
  return qx_bitsf(p->value);
}

qx_addr32 qx_network_stackgetcommandvoid(qx_tnetworkstack* s, int32_t index) {
  return static_cast<qx_addr32>(qx_network_stackgetcommandint(s, index));
}

char* qx_network_stackgetcommandstring(qx_tnetworkstack* s, int32_t index) {
  const qx_tnetworkslot* p = slotat(s, index);
  return p && p->kind == QX_NETWORK_STRING ? static_cast<char*>(qx_from32(p->value)) : nullptr;
}

void qx_network_stackgetcommandbuffer(qx_tnetworkstack* s, int32_t index, void** data, int32_t* size) {
  const qx_tnetworkslot* p = slotat(s, index);
  const bool ok = p && p->kind == QX_NETWORK_BUFFER;
  if (data) *data = ok ? qx_from32(p->value) : nullptr;
  if (size) *size = ok ? p->size : 0;
}
