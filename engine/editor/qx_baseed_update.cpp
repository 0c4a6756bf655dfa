// qx_baseed_update: the project's settings applied to the editor: every list
// of the project and of the level put in name order, and the texture cache
// set from the project field's keys.
//
// The name order copies both names, turns A-Z into lower case and compares
// the bytes as unsigned values; a name that ends first comes first and equal
// names keep their order. Levels hold thousands of actors, so the order is
// found by a merge sort of indexes over lower-cased copies made once, and
// each list is then permuted in one pass.
#include <cstring>
#include <vector>

#include "qx_base.h"
#include "qx_basework.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_material3d.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_winboxgui.h"
#include "qx_xarray.h"

namespace {

// Runs shorter than this are sorted by insertion before merging: below it
// the merge's bookkeeping costs more than the few moves it saves.
constexpr int32_t kRun = 16;

// The key of a name in the name order: its lower-cased copy.
struct keys {
  std::vector<char> text;
  std::vector<size_t> at;  // offset of each key in text
};

void makekeys(int32_t count, const char* const* names, keys* k) {
  size_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += (names[i] ? std::strlen(names[i]) : 0) + 1;
  k->text.resize(total);
  k->at.resize(static_cast<size_t>(count));
  size_t o = 0;
  for (int32_t i = 0; i < count; ++i) {
    k->at[static_cast<size_t>(i)] = o;
    for (const char* p = names[i] ? names[i] : ""; *p; ++p)
      k->text[o++] = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
    k->text[o++] = 0;
  }
}

// strcmp compares as unsigned char, which is the order asked for.
bool before(const keys& k, int32_t a, int32_t b) {
  return std::strcmp(&k.text[k.at[static_cast<size_t>(a)]], &k.text[k.at[static_cast<size_t>(b)]]) < 0;
}

void insertionsort(const keys& k, int32_t* order, int32_t from, int32_t to) {
  for (int32_t i = from + 1; i < to; ++i) {
    int32_t v = order[i], j = i;
    for (; j > from && before(k, v, order[j - 1]); --j) order[j] = order[j - 1];
    order[j] = v;
  }
}

// Moves the record at order[i] to place i for every i.
template <class T>
void permute(T* cells, int32_t count, const int32_t* order) {
  std::vector<unsigned char> copy(sizeof(T) * static_cast<size_t>(count));
  if (count > 0) std::memcpy(copy.data(), cells, copy.size());
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(&cells[i], &copy[sizeof(T) * static_cast<size_t>(order[i])], sizeof(T));
}

// The list of count cells put in the name order of name(i).
template <class T, class F>
void sortcells(T* cells, int32_t count, F name) {
  if (!cells || count < 2) return;
  std::vector<const char*> names(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) names[static_cast<size_t>(i)] = name(i);
  std::vector<int32_t> order(static_cast<size_t>(count));
  qx_baseed_nameorder(count, names.data(), order.data());
  permute(cells, count, order.data());
}

const char* templatename(qx_tfield* f) {
  if (!f || qx_field_getkeyindex(f, "baseed_field") < 0) return "No name";
  return qx_field_getnamedkeyvalue(f, "baseed_field");
}

void sortproject(qx_tbaseedstate* s) {
  sortcells(s->basic, s->nbbasic, [s](int32_t i) -> const char* {
    qx_ttexteditor* d = s->basic[i].source;
    return d ? qx_winbox_texteditorgetname(d) : "";
  });
  sortcells(s->field, s->nbfield, [s](int32_t i) { return templatename(s->field[i]); });
  sortcells(s->grapheditor, s->nbgrapheditor, [s](int32_t i) -> const char* {
    return s->grapheditor[i] ? qx_grapheditor_getname(s->grapheditor[i]) : "";
  });
}

int32_t keyint(qx_tfield* f, const char* name) {
  return f && qx_field_getkeyindex(f, name) >= 0 ? qx_field_getnamedkeyint(f, name, 0) : 0;
}

void settexturecache(qx_tfield* f) {
  if (keyint(f, "cachedtexturememory") == 0)
    qx_material3d_setcachedtexturememory(0);
  else if (!qx_material3d_iscachedtexturememory())
    qx_material3d_setcachedtexturememory(1);
  if (!f || qx_field_getkeyindex(f, "cachedtexturedir") < 0) return;
  qx_material3d_setcachedtexturedirectory(qx_field_getnamedkeyvalue(f, "cachedtexturedir"));
  static const char* const kinds[] = {"cachedtexturepalettedmask", "cachedtextures3t1mask", "cachedtextures3t5mask",
                                      "cachedtexture16bitmask", "cachedtexture12bitmask"};
  for (int32_t kind = 0; kind < 5; ++kind) qx_material3d_setcachedtexturedirectorymask(kind, keyint(f, kinds[kind]));
}

void sortmodels(qx_tbase* level) {
  if (level->modelcount < 2) return;
  // Actors hold their model by index: remember the names, find them again.
  std::vector<char> modelof(512 * static_cast<size_t>(level->actorcount), 0);
  std::vector<int32_t> had(static_cast<size_t>(level->actorcount), 0);
  for (int32_t i = 0; i < level->actorcount; ++i) {
    int32_t m = level->actors[i].modelindex;
    if (m < 0 || m >= level->modelcount) continue;
    had[static_cast<size_t>(i)] = 1;
    std::memcpy(&modelof[512 * static_cast<size_t>(i)], level->models[m].name, 512);
    modelof[512 * static_cast<size_t>(i) + 511] = 0;
  }
  qx_base_releasemodels(level);
  sortcells(level->models, level->modelcount, [level](int32_t i) { return level->models[i].name; });
  for (int32_t i = 0; i < level->actorcount; ++i) {
    if (!had[static_cast<size_t>(i)]) continue;
    qx_tmodel* m = qx_base_getnamedmodel(level, &modelof[512 * static_cast<size_t>(i)]);
    if (m) level->actors[i].modelindex = static_cast<int32_t>(m - level->models);
  }
  qx_base_repointactors(level);
}

void sortlevel(qx_tbase* level) {
  sortmodels(level);
  qx_base_releaseactors(level);
  sortcells(level->actors, level->actorcount, [level](int32_t i) { return level->actors[i].name; });
  qx_base_repointactors(level);
  qx_base_releaselights(level);
  sortcells(level->lights, level->lightcount, [level](int32_t i) { return level->lights[i].name; });
  std::vector<std::vector<char>> shadownames(static_cast<size_t>(level->shadowcount));
  for (int32_t i = 0; i < level->shadowcount; ++i) {
    const qx_tshadow& h = level->shadows[i];
    std::vector<char>& t = shadownames[static_cast<size_t>(i)];
    size_t a = strnlen(h.sectorname, 512), b = strnlen(h.objectname, 512);
    t.assign(h.sectorname, h.sectorname + a);
    t.push_back(':');
    t.insert(t.end(), h.objectname, h.objectname + b);
    t.push_back(0);
  }
  sortcells(level->shadows, level->shadowcount, [&shadownames](int32_t i) {
    return shadownames[static_cast<size_t>(i)].data();
  });
  sortcells(level->bitmaps, level->bitmapcount, [level](int32_t i) -> const char* {
    qx_tbitmap* b = qx_base_getindexedbitmap(level, i);
    return b ? qx_bitmap_getname(b) : "";
  });
  sortcells(level->paths, level->pathcount, [level](int32_t i) -> const char* {
    return level->paths[i] ? qx_path_getname(level->paths[i]) : "";
  });
  sortcells(level->pathfinds, level->pathfindcount, [level](int32_t i) -> const char* {
    return level->pathfinds[i] ? qx_pathfind_getname(level->pathfinds[i]) : "";
  });
  int32_t boxes = level->eventboxes ? qx_xarray_getnbcell(level->eventboxes) : 0;
  if (boxes > 1) {
    std::vector<qx_teventbox*> cells(static_cast<size_t>(boxes));
    for (int32_t i = 0; i < boxes; ++i)
      cells[static_cast<size_t>(i)] = *static_cast<qx_teventbox**>(qx_xarray_getcell(level->eventboxes, i, 0));
    sortcells(cells.data(), boxes, [&cells](int32_t i) -> const char* {
      return cells[static_cast<size_t>(i)] ? qx_eventbox_getname(cells[static_cast<size_t>(i)]) : "";
    });
    for (int32_t i = 0; i < boxes; ++i)
      *static_cast<qx_teventbox**>(qx_xarray_getcell(level->eventboxes, i, 0)) = cells[static_cast<size_t>(i)];
  }
}

}  // namespace

void qx_baseed_nameorder(int32_t count, const char* const* names, int32_t* order) {
  if (count <= 0) return;
  keys k;
  makekeys(count, names, &k);
  for (int32_t i = 0; i < count; ++i) order[i] = i;
  for (int32_t from = 0; from < count; from += kRun)
    insertionsort(k, order, from, from + kRun < count ? from + kRun : count);
  std::vector<int32_t> scratch(static_cast<size_t>(count));
  int32_t* src = order;
  int32_t* dst = scratch.data();
  for (int32_t width = kRun; width < count; width *= 2) {
    for (int32_t lo = 0; lo < count; lo += 2 * width) {
      int32_t mid = lo + width < count ? lo + width : count;
      int32_t hi = lo + 2 * width < count ? lo + 2 * width : count;
      int32_t a = lo, b = mid, o = lo;
      // Taking the left one on a tie keeps equal names in their order.
      while (a < mid && b < hi) dst[o++] = before(k, src[b], src[a]) ? src[b++] : src[a++];
      while (a < mid) dst[o++] = src[a++];
      while (b < hi) dst[o++] = src[b++];
    }
    int32_t* t = src;
    src = dst;
    dst = t;
  }
  if (src != order) std::memcpy(order, src, sizeof(int32_t) * static_cast<size_t>(count));
}

void qx_baseed_update(qx_tbase* level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  sortproject(s);
  settexturecache(s->projectfield);
  if (level) sortlevel(level);
}
