// qx_list: intrusive doubly linked lists whose nodes the caller owns.
//
// A list is a head variable holding its first node, or null when empty. The
// first node's previous link and the last node's next link are null. Nothing
// here allocates: nodes live inside their owners' records (the pooled cells
// and blocks of the cell container keep their lists this way).
#pragma once

#include <cstdint>

struct qx_tlistnode {
  void* pointer;        // the owner's user pointer
  qx_tlistnode* last;   // previous node, null for the first
  qx_tlistnode* next;   // next node, null for the last
};

// ---- Nodes ----

// Empties the head (the nodes are left as they are).
void qx_list_init(qx_tlistnode** head);
void qx_list_setpointer(qx_tlistnode* node, void* pointer);
void* qx_list_getpointer(const qx_tlistnode* node);

// ---- Linking ----

// Pushes the node in front of the first node.
void qx_list_add(qx_tlistnode** head, qx_tlistnode* node);
// Links the new node just before the node; before the first node it is an add.
void qx_list_addlast(qx_tlistnode** head, qx_tlistnode* node, qx_tlistnode* newnode);
// Links the new node just after the node.
void qx_list_addnext(qx_tlistnode* node, qx_tlistnode* newnode);
// Unlinks the node; its own links are left as they were.
void qx_list_delete(qx_tlistnode** head, qx_tlistnode* node);

// ---- Walking ----

qx_tlistnode* qx_list_getlast(const qx_tlistnode* node);
qx_tlistnode* qx_list_getnext(const qx_tlistnode* node);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registers the operations below into c (into the plug-in registry for null).
int32_t qx_list_ginstall(qx_tkesclass* c);

// Registered by qx_list_ginstall in this order. A script keeps a head in a
// variable and passes that variable to init, add, addlast and delete, which
// write the new head back into it; add and addlast refuse an empty head.
#define QX_LIST_GFUNCS(X)                                                                                          \
  X(qx_list_ginstall) X(qx_list_init) X(qx_list_setpointer) X(qx_list_getpointer) X(qx_list_add)                   \
  X(qx_list_addlast) X(qx_list_addnext) X(qx_list_delete) X(qx_list_getlast) X(qx_list_getnext)
// A node from a script lies whole in the arena, else it reads as null (the
// 3D pipeline's depth-sorted lists take nodes too, and read them alike).
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tlistnode*, Name, false> : wholerecord<qx_tlistnode> {};
}  // namespace qx_kesglue
// Script forms of add and addlast: the head variable must hold a node, and
// every node must be there; otherwise the error report and nothing done.
// Every link the four linking operations follow (the first node a head
// holds, a node's previous or next link) is a script's word: it must be
// null or lead to a whole node in a block in use, else the call is refused
// with "<operation>() error: a link to no node in a block in use: 0x..."
// and the script's error report, nothing linked, and the script goes on.
void qx_list_scriptadd(qx_tlistnode** head, qx_tlistnode* node);
void qx_list_scriptaddlast(qx_tlistnode** head, qx_tlistnode* node, qx_tlistnode* newnode);
void qx_list_scriptaddnext(qx_tlistnode* node, qx_tlistnode* newnode);
void qx_list_scriptdelete(qx_tlistnode** head, qx_tlistnode* node);
template <> inline constexpr auto qx_kes_bindscript<qx_list_add> = &qx_list_scriptadd;
template <> inline constexpr auto qx_kes_bindscript<qx_list_addlast> = &qx_list_scriptaddlast;
template <> inline constexpr auto qx_kes_bindscript<qx_list_addnext> = &qx_list_scriptaddnext;
template <> inline constexpr auto qx_kes_bindscript<qx_list_delete> = &qx_list_scriptdelete;
// Null nodes are reported where a node is taken.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_list_scriptaddnext> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_list_scriptdelete> = 2;

// A node's pointer is a value kept, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_list_setpointer, 1, qx_kes_kept())

// The head variable of init, add, addlast and delete holds a node (or
// none), read whole; init only writes it (qx_kestraits.h).
QX_KES_TOUCH(qx_list_init, 0, qx_kes_kept())
QX_KES_TOUCH(qx_list_scriptadd, 0, qx_kes_fixed(1).writes().orNull())
QX_KES_TOUCH(qx_list_scriptaddlast, 0, qx_kes_fixed(1).writes().orNull())
QX_KES_TOUCH(qx_list_scriptdelete, 0, qx_kes_fixed(1).writes().orNull())
