// qx_world3dbuild: a world from one modelled scene, and back. The level's
// author marks the parts by object names: "sector_" roots are sectors
// (with all their descendants), "portal_" objects the openings between
// them, "occluder_" objects occluder spheres, and "light_" objects are
// dropped. Progress goes to the console and a progress window.
#include <string>
#include <vector>

#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_scn3dwork.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_world3d.h"
#include "qx_world3dwork.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_world3d);
constexpr int32_t kmessagecolour = 0x8000;

// The name begins with the prefix, the case of A-Z ignored.
bool named(const char* name, const char* prefix) {
  for (; *prefix; ++name, ++prefix) {
    char a = *name, b = *prefix;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

void say(const std::string& text) {
  qx_winbox_printconsol(text.c_str());
  qx_winbox_showconsol(-1, -1);
}

void spherecentre(const qx_tobj3d* o, float c[3]) {
  c[0] = o->x + o->centre[0], c[1] = o->y + o->centre[1], c[2] = o->z + o->centre[2];
}

bool anyrootnamed(const qx_tscn3d* s, const char* prefix) {
  for (int32_t r = 0; r < s->rootcount; ++r) {
    const int32_t o = s->roots[r];
    if (o >= 0 && o < s->objectcount && named(s->objects[o]->name, prefix)) return true;
  }
  return false;
}

// Without any sector the whole scene becomes one, under a hidden box just
// larger than the scene.
void wrapinsector(qx_tscn3d* s) {
  float x = 0, y = 0, z = 0, r = 0;
  qx_scn3d_calculatesphere(s, &x, &y, &z, &r);
  if (!qx_world3d_boxobject(s, "sector_null", x, y, z, r)) return;
  const int32_t box = s->objectcount - 1;
  for (int32_t o = 0; o < box; ++o)
    if (s->objects[o]->parent < 0) qx_scn3d_linkobj3d(s, o, box);
}

// Every root that is no sector goes under the sector that holds its sphere
// centre, else under the nearest one; without sectors it goes.
void attachloose(qx_tscn3d* s) {
  for (int32_t i = 0; i < s->objectcount;) {
    qx_tobj3d* o = s->objects[i];
    if (named(o->name, "sector_") || o->parent >= 0) {
      ++i;
      continue;
    }
    float c[3];
    spherecentre(o, c);
    int32_t holder = -1, nearest = -1;
    float best = 0.0f;
    for (int32_t k = 0; k < s->objectcount && holder < 0; ++k) {
      qx_tobj3d* sector = s->objects[k];
      if (k == i || !named(sector->name, "sector_")) continue;
      if (qx_obj3d_testcol3dinsidesrc(sector, c[0], c[1], c[2], c[0], c[1], c[2], -1)) holder = k;
      float d[3];
      spherecentre(sector, d);
      const float dist = (d[0] - c[0]) * (d[0] - c[0]) + (d[1] - c[1]) * (d[1] - c[1]) + (d[2] - c[2]) * (d[2] - c[2]);
      if (nearest < 0 || dist < best) nearest = k, best = dist;
    }
    if (holder < 0) holder = nearest;
    if (holder < 0) {
      qx_scn3d_deleteobj3d(s, i);
      continue;
    }
    qx_scn3d_linkobj3d(s, i, holder);
    ++i;
  }
}

// The sector of root R: a copy of the scene holding R and its descendants.
qx_tscn3d* cutsector(qx_tscn3d* scene, int32_t root, bool sound) {
  say(std::string("Sector found: ") + scene->objects[root]->name);
  qx_scn3dprogress bar("Creating sector...");
  bar.show(0);
  // A sound hierarchy copies the sector's objects alone, which is what the
  // whole copy becomes once the others are deleted one by one; a damaged
  // one is cut that way.
  qx_tscn3d* copy = sound ? qx_scn3d_copytree(scene, root) : nullptr;
  const bool cut = copy != nullptr;
  if (!copy) copy = qx_scn3d_copy(scene);
  if (!copy) return nullptr;
  qx_scn3d_setname(copy, scene->objects[root]->name);
  bar.text = "Building sector...";
  const int32_t count = scene->objectcount;
  int32_t r = root;
  for (int32_t i = 0, seen = 0; cut ? seen < count : i < copy->objectcount; ++seen) {
    bar.share(seen, count, 256);
    if (cut) continue;
    if (i == r || qx_scn3d_isparentobj3d(copy, i, r)) {
      ++i;
      continue;
    }
    qx_scn3d_deleteobj3d(copy, i);
    if (i < r) --r;
  }
  bar.text = "Creating sector...";
  bar.show(256);
  for (int32_t i = 0; i < copy->objectcount; ++i)
    if (named(copy->objects[i]->name, "sector_")) qx_scn3d_unlinkobj3d(copy, i);
  qx_scn3d_check(copy);
  return copy;
}

void buildoccluders(qx_tworld3d* w, int32_t s) {
  say("Building occluders sector: " + std::to_string(s));
  qx_tworld3dsector* sector = &w->sectors[s];
  qx_tscn3d* scene = sector->scene;
  for (int32_t i = 0; scene && i < scene->objectcount;) {
    qx_tobj3d* o = scene->objects[i];
    if (!named(o->name, "occluder_")) {
      ++i;
      continue;
    }
    say(o->name);
    if (!sector->occluders) sector->occluders = qx_xarray_newarray(sizeof(qx_tworld3doccluder), kSource, __LINE__);
    auto* cell = sector->occluders
                     ? static_cast<qx_tworld3doccluder*>(qx_xarray_insertcellend(sector->occluders, kSource, __LINE__))
                     : nullptr;
    if (cell) {
      *cell = {};
      qx_obj3d_getpos(o, &cell->x, &cell->y, &cell->z);
      cell->radius = qx_obj3d_getsphere(o);
    }
    qx_scn3d_deleteobj3d(scene, i);
  }
  qx_world3d_checksector(w, s);
}

// A sector's objects named "portal_": index and position, in object order.
struct portalat {
  int32_t index;
  float x, y, z;
};

std::vector<portalat> portalsof(const qx_tscn3d* scene) {
  std::vector<portalat> list;
  for (int32_t k = 0; scene && k < scene->objectcount; ++k) {
    const qx_tobj3d* p = scene->objects[k];
    if (named(p->name, "portal_")) list.push_back({k, p->x, p->y, p->z});
  }
  return list;
}

// Every sector's portal objects as the pass finds them: a sector's own list
// is taken again after its check, which may reorder its objects.
void buildportals(qx_tworld3d* w, int32_t s, std::vector<std::vector<portalat>>* portals) {
  say("Building portals sector: " + std::to_string(s));
  qx_tscn3d* scene = w->sectors[s].scene;
  for (int32_t j = 0; scene && j < scene->objectcount; ++j) {
    const qx_tobj3d* o = scene->objects[j];
    if (!named(o->name, "portal_")) continue;
    int32_t target = -1;
    float best = 0.0f;
    for (int32_t t = 0; t < w->sectorcount; ++t) {
      if (t == s || !w->sectors[t].scene) continue;
      for (const portalat& p : (*portals)[t]) {
        const float dx = p.x - o->x, dy = p.y - o->y, dz = p.z - o->z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (target < 0 || d < best) target = t, best = d;
      }
    }
    if (target >= 0) qx_world3d_linksector(&w->sectors[s], target, j);
  }
  if (w->sectors[s].portalcount == 0) {
    qx_winbox_printcolorconsol(("qx_world3d_build() warning: no portal found in sector: " + std::to_string(s)).c_str(),
                               kmessagecolour);
    qx_winbox_showconsol(-1, -1);
  }
  qx_world3d_checksector(w, s);
  (*portals)[s] = portalsof(w->sectors[s].scene);
}

}  // namespace

qx_tworld3d* qx_world3d_build(const char* name, qx_tscn3d* scene) {
  if (!scene) return nullptr;
  qx_tworld3d* w = qx_world3d_new(name);
  qx_scn3d_deleteoctree(scene);
  for (int32_t i = 0; i < scene->objectcount;) {
    if (named(scene->objects[i]->name, "light_"))
      qx_scn3d_deleteobj3d(scene, i);
    else
      ++i;
  }
  qx_winbox_printconsol("");
  qx_winbox_printconsol("Building level");
  say("--------------");
  say("Building sectors...");
  if (!anyrootnamed(scene, "sector_")) wrapinsector(scene);
  attachloose(scene);
  // The roots as they stand: the cuts work on copies and leave them so.
  const std::vector<int32_t> roots(scene->roots, scene->roots + scene->rootcount);
  const bool sound = qx_scn3d_ishierarchysound(scene);
  for (int32_t root : roots) {
    if (root < 0 || root >= scene->objectcount || !named(scene->objects[root]->name, "sector_")) continue;
    if (qx_tscn3d* sector = cutsector(scene, root, sound)) qx_world3d_insertsector(w, sector);
  }
  qx_scn3d_free(scene);
  for (int32_t s = 0; s < w->sectorcount; ++s) buildoccluders(w, s);
  std::vector<std::vector<portalat>> portals(w->sectorcount);
  for (int32_t s = 0; s < w->sectorcount; ++s) portals[s] = portalsof(w->sectors[s].scene);
  for (int32_t s = 0; s < w->sectorcount; ++s) buildportals(w, s, &portals);
  say("Building octree...");
  qx_world3d_insertoctree(w);
  say("Checking world...");
  qx_world3d_check(w);
  return w;
}

qx_tscn3d* qx_world3d_converttoscn3d(qx_tworld3d* world) {
  if (!world || world->sectorcount == 0) return nullptr;
  qx_scn3dprogress bar("Converting world3d to scn3d...");
  bar.show(0);
  qx_tscn3d* result = nullptr;
  const int32_t n = world->sectorcount;
  for (int32_t i = 0; i < n; ++i) {
    bar.share(i, n, 256);
    qx_tscn3d* copy = qx_scn3d_copy(world->sectors[i].scene);
    if (!copy) continue;
    // Each sector's roots hang under its object with the most children.
    for (;;) {
      int32_t parent = -1;
      for (int32_t k = 0; k < copy->objectcount; ++k)
        if (parent < 0 || copy->objects[k]->childcount > copy->objects[parent]->childcount) parent = k;
      if (parent < 0 || copy->objects[parent]->childcount == 0) break;
      int32_t loose = -1;
      for (int32_t r = 0; r < copy->rootcount && loose < 0; ++r)
        if (copy->roots[r] != parent) loose = copy->roots[r];
      if (loose < 0) break;
      const int32_t roots = copy->rootcount;
      qx_scn3d_linkobj3d(copy, loose, parent);
      if (copy->rootcount >= roots) break;  // refused (it would close a cycle): nothing more to hang
    }
    if (!result) {
      result = copy;
      continue;
    }
    qx_scn3d_mergescn3d(result, copy);
    qx_scn3d_free(copy);
  }
  return result;
}
