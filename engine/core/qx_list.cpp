/*
 * Links and unlinks caller-owned nodes by rewriting neighbour pointers, without searching the
 * list. The plain operations follow links as they find them. The script forms first test each link
 * the operation would write through, then call the plain one, so a refused call changes neither
 * head nor nodes. Registration at the end binds the operations for scripts, with the header
 * choosing the script forms for the four that link or unlink.
 */
#include "qx_list.h"

#include "qx_kesbind.h"
#include "qx_keshook.h"
#include "qx_lowmem.h"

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
  // Read before the head is overwritten; on an empty list it is null, so the node becomes both
  // first and last.
  node->next = *head;
  if (*head) (*head)->last = node;
  *head = node;
}

void qx_list_addlast(qx_tlistnode** head, qx_tlistnode* node, qx_tlistnode* newnode) {
  if (!head || !node || !newnode) return;
  qx_tlistnode* before = node->last;
  // A null previous link is taken to mean the node is first, so it must belong to this head's
  // list.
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
  // With A, B, C, deleting B sets A's next to C and C's last to A.
  node->last->next = node->next;
  if (node->next) node->next->last = node->last;
}

qx_tlistnode* qx_list_getlast(const qx_tlistnode* node) { return node ? node->last : nullptr; }

qx_tlistnode* qx_list_getnext(const qx_tlistnode* node) { return node ? node->next : nullptr; }

// ---- Script operations ----

namespace {

constexpr char kReportFile[] = QX_SOURCEFILE;

// Whether a link the operation follows (and writes through) leads where a
// node may lie: nowhere, or a whole node in a block in use. A fresh block
// holds whatever the heap left there.
bool followable(const char* operation, const qx_tlistnode* link) {
  // With 8-byte pointers a node takes 24 bytes, so a link with only 16 bytes of room is refused.
  if (!link || qx_lowmem_scriptroom(link) >= sizeof(qx_tlistnode)) return true;
  qx_lowmem_scriptrefuseat(operation, "a link to no node in a block in use", link, kReportFile, __LINE__);
  return false;
}

}  // namespace

void qx_list_scriptadd(qx_tlistnode** head, qx_tlistnode* node) {
  if (!*head || !node) {
    qx_keshook_reporterror(kReportFile, __LINE__);
    return;
  }
  if (followable("qx_list_add", *head)) qx_list_add(head, node);
}

void qx_list_scriptaddlast(qx_tlistnode** head, qx_tlistnode* node, qx_tlistnode* newnode) {
  if (!*head || !node || !newnode) {
    qx_keshook_reporterror(kReportFile, __LINE__);
    return;
  }
  // Before the first node it is an add, which follows the head.
  if (followable("qx_list_addlast", node->last) && (node->last || followable("qx_list_addlast", *head)))
    qx_list_addlast(head, node, newnode);
}

void qx_list_scriptaddnext(qx_tlistnode* node, qx_tlistnode* newnode) {
  // Neither node is tested for null here: the binding's mask 3 (bits 0 and 1) covers both
  // arguments.
  if (followable("qx_list_addnext", node->next)) qx_list_addnext(node, newnode);
}

void qx_list_scriptdelete(qx_tlistnode** head, qx_tlistnode* node) {
  // Both neighbours are tested before either is written, so a bad next link cannot leave the node
  // half unlinked.
  if (followable("qx_list_delete", node->last) && followable("qx_list_delete", node->next))
    qx_list_delete(head, node);
}

int32_t qx_list_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_LIST_GFUNCS);
  return 0;
}
