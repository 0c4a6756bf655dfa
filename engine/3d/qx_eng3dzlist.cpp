// qx_eng3d: depth-sorted lists of script nodes, kept in one registry (newest
// first) that the frame clears at its start and walks, index by index, while
// it closes.
#include <algorithm>

#include "qx_eng3d.h"
#include "qx_liveset.h"
#include "qx_mem.h"
#include "qx_owner.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_eng3d);

qx_tzlist* registry = nullptr;
// The lists of the registry: the records a script may name.
QX_LIVESET(zlists, "qx_eng3d")

void markempty(qx_tzlist* list) {
  list->min = 0x3FFFFFFF;
  list->max = -0x40000000;
}

bool inrange(int32_t index) { return index >= 0 && index < QX_ENG3D_NBBUCKET; }

}  // namespace

qx_tzlist* qx_eng3d_newzlist() {
  auto* list = static_cast<qx_tzlist*>(qx_mem_clearalloc(sizeof(qx_tzlist), kSource, __LINE__));
  if (!list) return nullptr;
  list->heads =
      static_cast<qx_tlistnode**>(qx_mem_clearalloc(sizeof(qx_tlistnode*) * QX_ENG3D_NBBUCKET, kSource, __LINE__));
  if (!list->heads || !zlists().add(list)) {
    qx_mem_dealloc(list->heads, kSource, __LINE__);
    qx_mem_dealloc(list, kSource, __LINE__);
    return nullptr;
  }
  markempty(list);
  list->next = registry;
  registry = list;
  return list;
}

void qx_eng3d_freezlist(qx_tzlist* list) {
  if (!list) return;
  for (qx_tzlist** at = &registry; *at; at = &(*at)->next) {
    if (*at != list) continue;
    qx_eng3d_clearzlist(list);
    *at = list->next;
    zlists().remove(list);
    qx_mem_dealloc(list->heads, kSource, __LINE__);
    qx_mem_dealloc(list, kSource, __LINE__);
    return;
  }
}

void qx_eng3d_clearzlist(qx_tzlist* list) {
  if (!list) return;
  // The nodes are the script's again.
  if (list->kept) qx_owner_unmarkall(QX_OWNER_KEPT, list);
  list->kept = false;
  if (list->max >= list->min) std::fill(list->heads + list->min, list->heads + list->max + 1, nullptr);
  markempty(list);
}

int32_t qx_eng3d_getzlistmin(qx_tzlist* list) { return list ? list->min : 0; }
int32_t qx_eng3d_getzlistmax(qx_tzlist* list) { return list ? list->max : 0; }

void qx_eng3d_addzlistobject(qx_tzlist* list, int32_t index, qx_tlistnode* node) {
  if (!list || !node || !inrange(index)) return;
  // The list keeps the script's node until its next clear: a free of it is
  // refused meanwhile. A chain whose first node went all the same (freed
  // with its record) is dropped rather than followed.
  if (!qx_owner_mark(node, qx_towner{QX_OWNER_KEPT, "qx_eng3d", list})) return;
  list->kept = true;
  if (list->heads[index] && !qx_owner_has(list->heads[index], QX_OWNER_KEPT, list)) list->heads[index] = nullptr;
  qx_list_add(&list->heads[index], node);
  list->min = std::min(list->min, index);
  list->max = std::max(list->max, index);
}

qx_tlistnode* qx_eng3d_getzlistobject(qx_tzlist* list, int32_t index) {
  return list && inrange(index) ? list->heads[index] : nullptr;
}

void qx_eng3d_setzlistcallback(qx_tzlist* list, qx_addr32 callback) {
  if (list) list->callback = callback;
}

qx_tzlist* qx_eng3d_findzlist(const void* address) {
  return zlists().has(address) ? static_cast<qx_tzlist*>(const_cast<void*>(address)) : nullptr;
}

qx_tzlist* qx_eng3d_firstzlist() { return registry; }
