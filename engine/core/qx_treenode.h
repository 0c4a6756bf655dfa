// qx_treenode: trees of typed user pointers for scripts.
//
// A tree is a root record that owns a pool of node records (a pooled cell
// container, so nodes never move); every record carries a caller's type and
// pointer. A node hangs from one record, its parent, and is listed in that
// record's children container, with one exception: a node fresh from
// qx_treenode_insertnode has the root as parent but is not listed until it
// is first linked or unlinked. See qx_treenode.cpp for the relinking rules.
// Calls qx_xarray for the pool and the children lists, qx_mem for roots.
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_txarray;

// The root and every node have this layout.
struct qx_ttreenode {
  void* owner;                  // root only: the wrapping object, or null
  qx_tdestroycallback destroy;  // root only: the owner's callback, or null
  int32_t type;                 // caller's integer
  void* pointer;                // caller's user pointer
  qx_ttreenode* root;           // the root record; null in the root itself
  qx_ttreenode* parent;         // record this node hangs from; null in the root
  qx_txarray* nodes;            // root only: pooled cells holding the node records
  qx_txarray* children;         // cells of qx_ttreenode*, null while there are none
};

// ---- Tree ----

// A new zeroed root.
qx_ttreenode* qx_treenode_new();
// A new zeroed node of the root's pool, with the root as root and parent.
qx_ttreenode* qx_treenode_insertnode(qx_ttreenode* root);
// Frees a node (its children go to its parent) or, given a root, the whole tree.
void qx_treenode_free(qx_ttreenode* record);
// Frees the pool's node at the index.
void qx_treenode_deletenode(qx_ttreenode* root, int32_t index);
int32_t qx_treenode_getnbnode(const qx_ttreenode* root);
qx_ttreenode* qx_treenode_getindexednode(const qx_ttreenode* root, int32_t index);
// Position of the node in its root's pool; 0 when it is not there.
int32_t qx_treenode_getnodeindex(const qx_ttreenode* node);

// ---- Fields ----

int32_t qx_treenode_gettype(const qx_ttreenode* record);
void qx_treenode_settype(qx_ttreenode* record, int32_t type);
void* qx_treenode_getpointer(const qx_ttreenode* record);
void qx_treenode_setpointer(qx_ttreenode* record, void* pointer);
qx_ttreenode* qx_treenode_getroot(const qx_ttreenode* record);
qx_ttreenode* qx_treenode_getparent(const qx_ttreenode* record);

// ---- Links ----

int32_t qx_treenode_getnbchild(const qx_ttreenode* record);
qx_ttreenode* qx_treenode_getchild(const qx_ttreenode* record, int32_t index);
// 1 when a is met walking b's parent links upward (b itself excluded).
int32_t qx_treenode_isparent(const qx_ttreenode* a, const qx_ttreenode* b);
// Hangs the node under the parent, last among its children.
void qx_treenode_link(qx_ttreenode* parent, qx_ttreenode* node);
// Moves the node from under its parent to the root.
void qx_treenode_unlink(qx_ttreenode* node);

// ---- Owner link ----

void* qx_treenode_getparentclass(const qx_ttreenode* record);
void qx_treenode_setparentclass(qx_ttreenode* record, void* owner, qx_tdestroycallback destroy);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registers the operations below into c (into the plug-in registry for null).
int32_t qx_treenode_ginstall(qx_tkesclass* c);

// Registered by qx_treenode_ginstall in this order (each name once). Records
// and the user pointer are pointer results; a null record is reported.
#define QX_TREENODE_GFUNCS(X)                                                                                      \
  X(qx_treenode_ginstall) X(qx_treenode_getparentclass) X(qx_treenode_setparentclass) X(qx_treenode_new)           \
  X(qx_treenode_free) X(qx_treenode_gettype) X(qx_treenode_settype) X(qx_treenode_getpointer)                      \
  X(qx_treenode_setpointer) X(qx_treenode_insertnode) X(qx_treenode_deletenode) X(qx_treenode_getnbnode)           \
  X(qx_treenode_getindexednode) X(qx_treenode_getnodeindex) X(qx_treenode_getroot) X(qx_treenode_getparent)        \
  X(qx_treenode_getnbchild) X(qx_treenode_getchild) X(qx_treenode_isparent) X(qx_treenode_link)                    \
  X(qx_treenode_unlink)
// The root or node made and not yet freed at that address, or null for
// anything else: the only ones a script may name.
qx_ttreenode* qx_treenode_find(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_ttreenode*, Name, false> : liverecord<qx_ttreenode, qx_treenode_find, "qx_treenode"> {};
}  // namespace qx_kesglue
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_treenode_isparent> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_treenode_link> = 3;

// A parent value and a node's pointer are values kept and handed back, never
// followed (qx_kestraits.h).
QX_KES_TOUCH(qx_treenode_setparentclass, 1, qx_kes_kept())
QX_KES_TOUCH(qx_treenode_setpointer, 1, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_treenode_free, 0x1)
