#include "qx_list.h"

#include "qx_kesbind.h"
#include "qx_keshook.h"

void qx_list_init(qx_tlistnode** head) {
  if (head) *head = nullptr;
}

void qx_list_setpointer(qx_tlistnode* node, void* pointer) {
  if (node) node->pointer = pointer;
}

void* qx_list_getpointer(const qx_tlistnode* node) { return node ? node->pointer : nullptr; }

void qx_list_add(qx_tlistnode** head, qx_tlistnode* node) {
  if (!head || !node) return;
  node->last = nullptr;
  node->next = *head;
  if (*head) (*head)->last = node;
  *head = node;
}

void qx_list_addlast(qx_tlistnode** head, qx_tlistnode* node, qx_tlistnode* newnode) {
  if (!head || !node || !newnode) return;
  qx_tlistnode* before = node->last;
  if (!before) {
    qx_list_add(head, newnode);
    return;
  }
  newnode->last = before;
  newnode->next = node;
  node->last = newnode;
  before->next = newnode;
}

void qx_list_addnext(qx_tlistnode* node, qx_tlistnode* newnode) {
  if (!node || !newnode) return;
  qx_tlistnode* after = node->next;
  newnode->last = node;
  newnode->next = after;
  node->next = newnode;
  if (after) after->last = newnode;
}

void qx_list_delete(qx_tlistnode** head, qx_tlistnode* node) {
  if (!head || !node) return;
  if (!node->last) {
    // The first node: its successor becomes the head.
    *head = node->next;
    if (node->next) node->next->last = nullptr;
    return;
  }
  node->last->next = node->next;
  if (node->next) node->next->last = node->last;
}

qx_tlistnode* qx_list_getlast(const qx_tlistnode* node) { return node ? node->last : nullptr; }

qx_tlistnode* qx_list_getnext(const qx_tlistnode* node) { return node ? node->next : nullptr; }

// ---- Script operations ----

namespace {

constexpr char kReportFile[] = QX_SOURCEFILE;

}  // namespace

void qx_list_scriptadd(qx_tlistnode** head, qx_tlistnode* node) {
  if (!*head || !node) {
    qx_keshook_reporterror(kReportFile, __LINE__);
    return;
  }
  qx_list_add(head, node);
}

void qx_list_scriptaddlast(qx_tlistnode** head, qx_tlistnode* node, qx_tlistnode* newnode) {
  if (!*head || !node || !newnode) {
    qx_keshook_reporterror(kReportFile, __LINE__);
    return;
  }
  qx_list_addlast(head, node, newnode);
}

int32_t qx_list_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_LIST_GFUNCS);
  return 0;
}
