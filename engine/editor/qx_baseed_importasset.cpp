// qx_baseed_importasset: level objects placed in a modelling tool. The
// artist names scene objects after what they stand for ("light_lamp",
// "actor-guard1-soldier", "path-road-3", "pathfind-hall-door",
// "eventbox_exit"); importing the scene makes those objects in the level, or
// moves the ones it already has, so a scene can be imported again after the
// artist moved things.
//
// The names come from a file: every field is read within the name's own
// bytes, and a path key index is bounded, so that no name can make the
// import allocate more than a path of 65536 keys.
#include <cstdint>
#include <cstring>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_eventbox.h"
#include "qx_kesread.h"
#include "qx_light.h"
#include "qx_obj3d.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// The largest key index an object name may ask for: a path of more keys is
// no path a level uses, and the index comes from the file.
constexpr int64_t kMaxKey = 65535;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The name begins with the prefix, A-Z compared as a-z.
bool startswith(const char* name, const char* prefix) {
  for (; *prefix; ++name, ++prefix)
    if (lower(*name) != *prefix) return false;
  return true;
}

// Field n of the name split at "-" and "," (the two read alike), copied into
// out (512 bytes); empty when the name has fewer fields.
void field(const char* name, int32_t n, char* out) {
  int32_t at = 0;
  size_t o = 0;
  for (const char* p = name; *p; ++p) {
    if (*p == '-' || *p == ',') {
      if (at++ == n) break;
      continue;
    }
    if (at == n && o < 511) out[o++] = *p;
  }
  out[o] = 0;
}

// The decimal int at the start of the text (sign, digits); 0 without digits,
// and past the int range it stays at the range's edge.
int64_t number(const char* text) {
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v < (int64_t{1} << 40)) v = v * 10 + (*p - '0');
  return negative ? -v : v;
}

void importlight(qx_tbase* level, qx_tobj3d* object, const char* name) {
  qx_tlight* light = qx_base_getnamedlight(level, name);
  if (!light) {
    qx_base_insertlight(level, name);
    light = qx_base_getindexedlight(level, qx_base_getnblight(level) - 1);
    if (!light) return;
    qx_light_setactor(light);
  }
  qx_obj3d_getpos(object, &light->firstx, &light->firsty, &light->firstz);
  light->radius = qx_obj3d_getsphere(object);
  int32_t a = 0;
  qx_obj3d_getfacecolor(object, 0, 0, &a, &light->red, &light->green, &light->blue);
}

void importactor(qx_tbase* level, const float* p, const char* name, const char* model) {
  qx_tmodel* m = qx_base_getnamedmodel(level, model);
  if (!m) return;
  if (qx_tactor* actor = qx_base_getnamedactor(level, name)) {
    qx_actor_setfirstpos(actor, p[0], p[1], p[2]);
    qx_actor_setmodelname(level, actor, model);
    return;
  }
  qx_base_insertactor(level, name, static_cast<int32_t>(m - qx_base_getindexedmodel(level, 0)), p[0], p[1], p[2], 0,
                      0, 0);
}

void importpathkey(qx_tbase* level, const float* p, const char* name, const char* key) {
  qx_tpath* path = qx_base_getnamedpath(level, name);
  if (!path) {
    path = qx_path_new();
    if (!path) return;
    qx_path_setname(path, name);
    qx_base_insertpath(level, path);
  }
  int64_t k = number(key);
  if (k < 0 || k > kMaxKey) return;
  while (qx_path_getnbkey(path) <= k) {
    int32_t before = qx_path_getnbkey(path);
    qx_path_insertkey(path, before);
    if (qx_path_getnbkey(path) == before) return;  // out of memory: leave the path as it is
  }
  qx_path_setkey(path, static_cast<int32_t>(k), p[0], p[1], p[2], 0, 0, 0);
}

void importnode(qx_tbase* level, qx_tobj3d* object, const float* p, const char* graphname, const char* nodename) {
  qx_tpathfind* graph = qx_base_getnamedpathfind(level, graphname);
  if (!graph) {
    graph = qx_pathfind_new();
    if (!graph) return;
    qx_pathfind_setname(graph, graphname);
    qx_base_insertpathfind(level, graph);
  }
  int32_t node = qx_pathfind_getnamednode(graph, nodename);
  if (node < 0) {
    qx_pathfind_insertnode(graph);
    node = qx_pathfind_getnbnode(graph) - 1;
    if (node < 0) return;
    qx_pathfind_setnodename(graph, node, nodename);
  }
  qx_pathfind_setnodepos(graph, node, p[0], p[1], p[2]);
  qx_pathfind_setnoderadius(graph, node, qx_obj3d_getsphere(object));
}

void importbox(qx_tbase* level, qx_tobj3d* object, const char* name) {
  qx_teventbox* box = qx_base_getnamedeventbox(level, name);
  if (!box) {
    box = qx_eventbox_new();
    if (!box) return;
    qx_eventbox_setname(box, name);
    qx_base_inserteventbox(level, box);
  }
  float lo[3], hi[3];
  qx_obj3d_calculatebox(object, &lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2]);
  qx_eventbox_setfirstpos(box, (lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f);
  qx_eventbox_setsize(box, (hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f);
}

// The object's rule of field 0: at most one of actor, path and graph node.
void importnamed(qx_tbase* level, qx_tobj3d* object, const char* name) {
  char rule[512], a[512], b[512];
  field(name, 0, rule);
  field(name, 1, a);
  field(name, 2, b);
  float p[3];
  qx_obj3d_getpos(object, &p[0], &p[1], &p[2]);
  if (std::strcmp(rule, "actor") == 0)
    importactor(level, p, a, b);
  else if (std::strcmp(rule, "path") == 0)
    importpathkey(level, p, a, b);
  else if (std::strcmp(rule, "pathfind") == 0)
    importnode(level, object, p, a, b);
}

}  // namespace

void qx_baseed_importassetfromscn3d(qx_tbase* level, qx_tscn3d* scene) {
  if (!level) return;
  if (!scene) {
    char path[512] = {};
    qx_winbox_fileselect("Select scene to import", "scn", path, -1, -1);
    if (!path[0]) return;
    scene = QX_KES_READSAID(qx_scn3d_load, path);
    if (!scene) return;
  }
  int32_t count = qx_scn3d_getnbobj3d(scene);
  for (int32_t i = 0; i < count; ++i) {
    qx_tobj3d* object = qx_scn3d_getindexedobj3d(scene, i);
    const char* name = qx_obj3d_getname(object);
    if (name && startswith(name, "light_")) importlight(level, object, name + 6);
  }
  for (int32_t i = 0; i < count; ++i) {
    qx_tobj3d* object = qx_scn3d_getindexedobj3d(scene, i);
    if (const char* name = qx_obj3d_getname(object)) importnamed(level, object, name);
  }
  for (int32_t i = 0; i < count; ++i) {
    qx_tobj3d* object = qx_scn3d_getindexedobj3d(scene, i);
    const char* name = qx_obj3d_getname(object);
    if (name && startswith(name, "eventbox_")) importbox(level, object, name + 9);
  }
  qx_scn3d_free(scene);
}
