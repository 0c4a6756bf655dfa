// qx_hold: the holder queries and the records displayed in the open frame.
// A handful of queries and the few records one frame displays: plain
// arrays searched in order. The frame's list is a standard vector, outside
// the engine heap, so that nothing of it shows in the heap's report of
// blocks left at exit.
#include "qx_hold.h"

#include <vector>

namespace {

constexpr int32_t kQueries = 16;  // holder modules: worlds, skins, levels, scenes, materials, ...

struct holdstate {
  qx_tholdquery queries[kQueries] = {};
  int32_t count = 0;
  bool open = false;                          // a frame is open
  std::vector<const void*>* drawn = nullptr;  // displayed in the open frame
};

// Constant-initialised: nothing runs to fill it before main, so the queries
// added at install stay whatever order the program's objects start in.
constinit holdstate H;

std::vector<const void*>& drawn() {
  if (!H.drawn) H.drawn = new std::vector<const void*>;
  return *H.drawn;
}

bool above(const void* holder, const void* record, int32_t depth);

// The record's own holder. Several may answer for one record (a level's
// material and the level for the material's bitmap, a sector's scene and
// its world for a slot's bitmap): the one the others hold is the direct
// holder, whatever order the queries were added in.
qx_tholder owner(const void* record, int32_t depth = 0) {
  qx_tholder answers[kQueries];
  int32_t n = 0;
  for (int32_t i = 0; record && i < H.count; ++i) {
    const qx_tholder h = H.queries[i](record);
    if (h.kind) answers[n++] = h;
  }
  for (int32_t i = 0; i < n; ++i) {
    bool outer = false;
    for (int32_t k = 0; k < n && !outer; ++k)
      outer = k != i && answers[k].holder != answers[i].holder && above(answers[i].holder, answers[k].holder, depth);
    if (!outer) return answers[i];
  }
  return n ? answers[0] : qx_tholder{nullptr, nullptr};
}

// Whether holder holds record, directly or through the records between.
// The holders are a few records deep; a cycle is cut at that depth.
constexpr int32_t kDepth = 8;
bool above(const void* holder, const void* record, int32_t depth) {
  for (const void* at = record; at && depth < kDepth; ++depth) {
    at = owner(at, depth + 1).holder;
    if (at == holder) return true;
  }
  return false;
}

}  // namespace

void qx_hold_addquery(qx_tholdquery query) {
  for (int32_t i = 0; i < H.count; ++i)
    if (H.queries[i] == query) return;
  if (query && H.count < kQueries) H.queries[H.count++] = query;
}

qx_tholder qx_hold_find(const void* record) {
  if (!record) return {nullptr, nullptr};
  const qx_tholder h = owner(record);
  if (h.kind || !H.open) return h;
  // A record the frame draws, or one holding it (the world of a sector
  // scene displayed, the level of that world).
  for (const void* d : drawn())
    if (d == record || above(record, d, 0)) return {"frame", nullptr};
  return {nullptr, nullptr};
}

qx_tholder qx_hold_findbeside(const void* record, const void* holder) {
  for (int32_t i = 0; record && i < H.count; ++i) {
    const qx_tholder h = H.queries[i](record);
    if (h.kind && h.holder != holder) return h;
  }
  return {nullptr, nullptr};
}

void qx_hold_openframe() {
  H.open = true;
  drawn().clear();
}

void qx_hold_closeframe() {
  H.open = false;
  drawn().clear();
}

void qx_hold_drawn(const void* record) {
  if (!H.open || !record) return;
  // One entry per display: a frame displays no more than it draws.
  std::vector<const void*>& d = drawn();
  if (d.empty() || d.back() != record) d.push_back(record);
}
