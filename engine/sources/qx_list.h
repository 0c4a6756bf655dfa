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
