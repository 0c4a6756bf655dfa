#include "qx_treenode.h"

#include "qx_kesbind.h"
#include "qx_liveset.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_xarray.h"

// Relinking rules.
//
// - A node is listed in the children container of at most one record, and
//   when it is listed that record is its parent link. Nodes fresh from
//   insertnode are the one case of a node not listed: their parent is the
//   root.
// - link(parent, node) acts only on a node of the parent's tree (the parent
//   is the node's root or shares it), never on a root, and never when the
//   node is the parent itself or one of its ancestors: that would close a
//   loop of parent links. The node leaves the list that holds it (the
//   root's included) and is appended to the parent's children; its parent
//   link becomes the parent.
// - unlink(node) does nothing to a node whose parent is its root. Otherwise
//   the node leaves its parent's children (the container is freed when it
//   empties) and is appended to the root's children; its parent link
//   becomes the root.
// - Freeing a node appends its children, in order, to its parent's children
//   and makes that record their parent; the node then leaves the list that
//   holds it and its record goes back to the pool, which is freed with its
//   last node.

namespace {

constexpr char kSource[] = QX_SOURCE(qx_treenode);

// The roots and nodes made and not freed (qx_treenode_find).
QX_LIVESET(live, "qx_treenode")

bool isroot(const qx_ttreenode* record) { return record && !record->root; }

qx_ttreenode* childat(const qx_txarray* children, int32_t index) {
  auto* cell = static_cast<qx_ttreenode**>(qx_xarray_getcell(children, index, 0));
  return cell ? *cell : nullptr;
}

void append(qx_ttreenode* parent, qx_ttreenode* node) {
  if (!parent->children) parent->children = qx_xarray_newarray(sizeof(qx_ttreenode*), kSource, __LINE__);
  auto* cell = static_cast<qx_ttreenode**>(qx_xarray_insertcellend(parent->children, kSource, __LINE__));
  if (cell) *cell = node;
  node->parent = parent;
}

// Removes cell index of the record's children; the container goes when it
// empties.
void removeat(qx_ttreenode* record, int32_t index) {
  qx_xarray_deletecell(record->children, index, kSource, __LINE__);
  if (qx_xarray_getnbcell(record->children) == 0) {
    qx_xarray_free(record->children, kSource, __LINE__);
    record->children = nullptr;
  }
}

// Takes the node out of its parent's children when it is listed there.
void detach(qx_ttreenode* node) {
  qx_ttreenode* parent = node->parent;
  if (!parent) return;
  int32_t n = qx_xarray_getnbcell(parent->children);
  for (int32_t i = 0; i < n; ++i) {
    if (childat(parent->children, i) == node) {
      removeat(parent, i);
      return;
    }
  }
}

void freenode(qx_ttreenode* node) {
  qx_ttreenode* root = node->root;
  qx_ttreenode* parent = node->parent ? node->parent : root;
  while (node->children) {
    qx_ttreenode* child = childat(node->children, 0);
    removeat(node, 0);
    if (child) append(parent, child);
  }
  detach(node);
  live().remove(node);
  qx_xarray_deletecurrentcell(root->nodes, node, kSource, __LINE__);
  if (qx_xarray_getnbcell(root->nodes) == 0) {
    qx_xarray_free(root->nodes, kSource, __LINE__);
    root->nodes = nullptr;
  }
}

}  // namespace

qx_ttreenode* qx_treenode_new() {
  auto* root = static_cast<qx_ttreenode*>(qx_mem_clearalloc(sizeof(qx_ttreenode), kSource, __LINE__));
  if (root && !live().add(root)) {
    qx_mem_dealloc(root, kSource, __LINE__);
    qx_lowmem_noteshortage();
    return nullptr;
  }
  return root;
}

qx_ttreenode* qx_treenode_find(const void* address) {
  return live().has(address) ? static_cast<qx_ttreenode*>(const_cast<void*>(address)) : nullptr;
}

qx_ttreenode* qx_treenode_insertnode(qx_ttreenode* root) {
  if (!isroot(root)) return nullptr;
  if (!root->nodes) root->nodes = qx_xarray_newfreelist(sizeof(qx_ttreenode), kSource, __LINE__);
  auto* node = static_cast<qx_ttreenode*>(qx_xarray_insertcellend(root->nodes, kSource, __LINE__));
  if (!node) return nullptr;
  node->root = root;
  node->parent = root;
  if (!live().add(node)) {
    freenode(node);
    qx_lowmem_noteshortage();
    return nullptr;
  }
  return node;
}

void qx_treenode_free(qx_ttreenode* record) {
  if (!record) return;
  if (!isroot(record)) {
    freenode(record);
    return;
  }
  while (record->nodes) freenode(static_cast<qx_ttreenode*>(qx_xarray_getcellfirst(record->nodes, 0)));
  if (record->children) qx_xarray_free(record->children, kSource, __LINE__);
  if (record->owner && record->destroy) record->destroy(record->owner);
  live().remove(record);
  qx_mem_dealloc(record, kSource, __LINE__);
}

void qx_treenode_deletenode(qx_ttreenode* root, int32_t index) {
  qx_ttreenode* node = qx_treenode_getindexednode(root, index);
  if (node) freenode(node);
}

int32_t qx_treenode_getnbnode(const qx_ttreenode* root) { return root ? qx_xarray_getnbcell(root->nodes) : 0; }

qx_ttreenode* qx_treenode_getindexednode(const qx_ttreenode* root, int32_t index) {
  if (!root) return nullptr;
  return static_cast<qx_ttreenode*>(qx_xarray_getcell(root->nodes, index, 0));
}

int32_t qx_treenode_getnodeindex(const qx_ttreenode* node) {
  if (!node || !node->root) return 0;
  return qx_xarray_getcellindex(node->root->nodes, node);
}

int32_t qx_treenode_gettype(const qx_ttreenode* record) { return record ? record->type : 0; }

void qx_treenode_settype(qx_ttreenode* record, int32_t type) {
  if (record) record->type = type;
}

void* qx_treenode_getpointer(const qx_ttreenode* record) { return record ? record->pointer : nullptr; }

void qx_treenode_setpointer(qx_ttreenode* record, void* pointer) {
  if (record) record->pointer = pointer;
}

qx_ttreenode* qx_treenode_getroot(const qx_ttreenode* record) { return record ? record->root : nullptr; }

qx_ttreenode* qx_treenode_getparent(const qx_ttreenode* record) { return record ? record->parent : nullptr; }

int32_t qx_treenode_getnbchild(const qx_ttreenode* record) {
  return record ? qx_xarray_getnbcell(record->children) : 0;
}

qx_ttreenode* qx_treenode_getchild(const qx_ttreenode* record, int32_t index) {
  return record ? childat(record->children, index) : nullptr;
}

int32_t qx_treenode_isparent(const qx_ttreenode* a, const qx_ttreenode* b) {
  if (!a || !b) return 0;
  for (const qx_ttreenode* p = b->parent; p; p = p->parent) {
    if (p == a) return 1;
  }
  return 0;
}

void qx_treenode_link(qx_ttreenode* parent, qx_ttreenode* node) {
  if (!parent || !node || isroot(node) || parent == node) return;
  if (parent != node->root && parent->root != node->root) return;
  if (qx_treenode_isparent(node, parent)) return;
  detach(node);
  append(parent, node);
}

void qx_treenode_unlink(qx_ttreenode* node) {
  if (!node || isroot(node) || node->parent == node->root) return;
  detach(node);
  append(node->root, node);
}

void* qx_treenode_getparentclass(const qx_ttreenode* record) { return record ? record->owner : nullptr; }

void qx_treenode_setparentclass(qx_ttreenode* record, void* owner, qx_tdestroycallback destroy) {
  if (!record) return;
  record->owner = owner;
  record->destroy = destroy;
}

// ---- Script operations ----

int32_t qx_treenode_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_TREENODE_GFUNCS);
  return 0;
}
