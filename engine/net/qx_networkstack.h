// qx_networkstack: command stacks over one connection of qx_network.
//
// A stack keeps the commands received and not yet read and the commands
// written and not yet sent. Its receive pump files every completed command
// into the received list and starts the next receive; its send pump hands
// the most recently queued command to the connection. Both lists are stacks:
// the newest entry comes out first. Scripts build and read commands in the
// stack's own current command. Every record owns the text cells and blocks
// of its slots: queuing copies them, filing and handing over move them.
// Calls: qx_network (connections, slots, containers), qx_list.
#pragma once

#include <cstdint>

#include "qx_list.h"
#include "qx_network.h"

// One whole command waiting in a list.
struct qx_tnetworkcommand {
  qx_tlistnode node;  // link in its stack's list; pointer: the command itself
  int32_t type;
  int32_t id;
  int32_t transfertype;
  qx_tnetworkslot slots[QX_NETWORK_NBSLOT];
};

struct qx_tnetworkstack {
  qx_tnetwork* connection;
  int32_t nbread;            // received commands waiting
  qx_tlistnode* readlist;    // received commands, newest first
  int32_t nbwrite;           // commands waiting to be sent
  qx_tlistnode* writelist;   // commands to send, newest first
  int32_t type;              // the current command
  int32_t id;
  int32_t transfertype;
  qx_tnetworkslot slots[QX_NETWORK_NBSLOT];
  int32_t awaiting;          // 1 from the start of a receive until its command is filed
};

// ---- Stacks ----

// A connection as qx_network_serverconnect / clientconnect, wrapped in a new
// stack; null when the connection cannot be made.
qx_tnetworkstack* qx_network_stackserverconnect(const char* address);
qx_tnetworkstack* qx_network_stackclientconnect(const char* address);
qx_tnetwork* qx_network_stackgetconnect(qx_tnetworkstack* s);
// Disconnects, frees every queued command and the current one, removes the stack.
void qx_network_stackdisconnect(qx_tnetworkstack* s);

// ---- Pumps: 1 done, 2 in progress, 3 failed (or no stack) ----

// Runs qx_network_manage, files a received command, starts the next receive.
int32_t qx_network_stackread(qx_tnetworkstack* s);
// Runs qx_network_manage, starts sending the newest queued command.
int32_t qx_network_stackwrite(qx_tnetworkstack* s);
int32_t qx_network_stackgetnbcommandtoread(qx_tnetworkstack* s);
int32_t qx_network_stackgetnbcommandtowrite(qx_tnetworkstack* s);

// ---- The current command ----

// Frees the current command, then moves the newest received one into it.
void qx_network_stackreadcommand(qx_tnetworkstack* s);
// Queues a copy of the current command (its own texts and blocks).
void qx_network_stackwritecommand(qx_tnetworkstack* s);
void qx_network_stacksetcommandtype(qx_tnetworkstack* s, int32_t type);
void qx_network_stacksetcommandid(qx_tnetworkstack* s, int32_t id);
void qx_network_stacksetcommandtransferttype(qx_tnetworkstack* s, int32_t type);
void qx_network_stacksetcommandint(qx_tnetworkstack* s, int32_t index, int32_t value);
void qx_network_stacksetcommandfloat(qx_tnetworkstack* s, int32_t index, float value);
void qx_network_stacksetcommandvoid(qx_tnetworkstack* s, int32_t index, qx_addr32 value);
void qx_network_stacksetcommandstring(qx_tnetworkstack* s, int32_t index, const char* text);
void qx_network_stacksetcommandbuffer(qx_tnetworkstack* s, int32_t index, const void* data, int32_t size);
int32_t qx_network_stackgetcommandtype(qx_tnetworkstack* s);
int32_t qx_network_stackgetcommandid(qx_tnetworkstack* s);
int32_t qx_network_stackgetcommandtransferttype(qx_tnetworkstack* s);
// A float parameter truncated toward zero; any other kind's value word.
int32_t qx_network_stackgetcommandint(qx_tnetworkstack* s, int32_t index);
// An integer or pointer parameter converted; any other kind's bits as a float.
float qx_network_stackgetcommandfloat(qx_tnetworkstack* s, int32_t index);
// As the integer getter, as an opaque 32-bit address.
qx_addr32 qx_network_stackgetcommandvoid(qx_tnetworkstack* s, int32_t index);
// The text of a text parameter, else null.
char* qx_network_stackgetcommandstring(qx_tnetworkstack* s, int32_t index);
// The block and size of a buffer parameter, else null and 0.
void qx_network_stackgetcommandbuffer(qx_tnetworkstack* s, int32_t index, void** data, int32_t* size);

#include "qx_kestraits.h"

// The stack made and not yet disconnected at that address, or null for
// anything else: the only ones a script may name.
qx_tnetworkstack* qx_network_findstack(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tnetworkstack*, Name, false> : liverecord<qx_tnetworkstack, qx_network_findstack, "qx_network"> {};
}  // namespace qx_kesglue

// The stacks' script operations, registered by qx_network_ginstall.
#define QX_NETWORKSTACK_GFUNCS(X)                                                                                \
  X(qx_network_stackserverconnect) X(qx_network_stackclientconnect) X(qx_network_stackdisconnect)               \
  X(qx_network_stackgetconnect) X(qx_network_stackread) X(qx_network_stackwrite)                                \
  X(qx_network_stackgetnbcommandtoread) X(qx_network_stackreadcommand) X(qx_network_stackgetcommandtype)        \
  X(qx_network_stackgetcommandid) X(qx_network_stackgetcommandtransferttype) X(qx_network_stackgetcommandint)   \
  X(qx_network_stackgetcommandfloat) X(qx_network_stackgetcommandvoid) X(qx_network_stackgetcommandstring)      \
  X(qx_network_stackgetcommandbuffer) X(qx_network_stackgetnbcommandtowrite) X(qx_network_stackwritecommand)    \
  X(qx_network_stacksetcommandtype) X(qx_network_stacksetcommandtransferttype) X(qx_network_stacksetcommandid)  \
  X(qx_network_stacksetcommandint) X(qx_network_stacksetcommandfloat) X(qx_network_stacksetcommandvoid)         \
  X(qx_network_stacksetcommandstring) X(qx_network_stacksetcommandbuffer)

template <> inline constexpr int32_t qx_kes_bindresult<qx_network_stackgetcommandvoid> = QX_KES_VOID;

// A command's buffer set from a script, its size; the cell getcommandbuffer
// writes is the binding's own (qx_kestraits.h).
QX_KES_TOUCH(qx_network_stackgetcommandbuffer, 2, qx_kes_kept())
QX_KES_TOUCH(qx_network_stacksetcommandbuffer, 2, qx_kes_count(3))
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_network_stackdisconnect, 0x1)
