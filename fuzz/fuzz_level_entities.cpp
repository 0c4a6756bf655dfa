// The readers of the level's entities on arbitrary bytes, through a memory
// file: every reader looks for its own chunk (PT3D, EVTB, LIGH, PATH), so
// one input feeds them all. A record a reader takes must survive what a
// level and its editor do next: written again, copied, played, edited and
// tested; a path-finding graph its node searches, table lookups, a copy, the
// way build, cleanup and node deletion (the last three on graphs small
// enough to keep one input fast).
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "qx_eventbox.h"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_light.h"
#include "qx_path.h"
#include "qx_pathfind.h"

namespace {

void path() {
  qx_tpath* p = qx_path_load("fuzz.ent");
  if (!p) return;
  qx_path_save(p, "out.ent");
  float x = 1.0f, y = 2.0f, z = 3.0f;
  int32_t ax = 0, ay = 0, az = 0, segment = 0;
  for (int32_t counter : {0, 1, 7, -1, 65535}) {
    qx_path_setcount(p, counter);
    qx_path_getcurrentkey(p, &x, &y, &z, &ax, &ay, &az);
  }
  qx_path_getmaxcount(p, 0);
  qx_path_getmaxcount(p, 1);
  qx_path_getdistancefrompoint(p, &x, &y, &z, &segment);
  qx_tpath* c = qx_path_copy(p);
  // One pass at most doubles the keys: kept small enough to stay fast.
  if (qx_path_getnbkey(c) <= 4096) qx_path_tessellate(c, 0.5f);
  qx_path_deletekey(c, 0);
  qx_path_free(c);
  qx_path_free(p);
}

void eventbox() {
  qx_teventbox* b = qx_eventbox_load("fuzz.ent");
  if (!b) return;
  qx_eventbox_save(b, "out.ent");
  qx_teventbox* c = qx_eventbox_copy(b);
  float first[3];
  qx_eventbox_getfirstpos(b, &first[0], &first[1], &first[2]);
  qx_eventbox_setpos(b, first[0], first[1], first[2]);
  qx_eventbox_enable(b);
  const int32_t clid = b->collisionid;
  qx_eventbox_test(b, first[0] - 5.0f, first[1], first[2], first[0] + 5.0f, first[1], first[2], 0.0f, 3);
  float o[3], n[3];
  qx_eventbox_testcol3dsphere(b, ~0, first[0] + 1.0f, first[1], first[2], 2.0f, &o[0], &o[1], &o[2], &n[0], &n[1],
                              &n[2]);
  float e[3] = {first[0] + 50.0f, first[1], first[2]};
  qx_eventbox_testcol3dcylinder(b, clid ? clid : 1, first[0] - 50.0f, first[1], first[2], 2.0f, &e[0], &e[1], &e[2],
                                &n[0], &n[1], &n[2]);
  qx_eventbox_free(c);
  qx_eventbox_free(b);
}

void light() {
  qx_tlight* l = qx_light_load("fuzz.ent");
  if (!l) return;
  qx_tlight* c = qx_light_copy(l);
  qx_light_save(c, "out.ent");
  qx_light_free(c);
  qx_light_free(l);
}

void graph() {
  qx_tpathfind* g = qx_pathfind_load("fuzz.ent");
  if (!g) return;
  float radius = 0, distance = 0, length = 0;
  int32_t next = 0;
  const int32_t n = qx_pathfind_getnbnode(g);
  for (float at : {-100.0f, 0.0f, 37.5f}) {
    const int32_t i = qx_pathfind_findnode3d(g, nullptr, at, at, -at, 0, &radius, &distance);
    const int32_t j = qx_pathfind_findnode2d(g, nullptr, -at, at, at, 0, &radius, &distance);
    qx_pathfind_getnodeway(g, i, j, &next, &radius, &length);
  }
  for (int32_t i = 0; i < n && i < 8; ++i)
    for (int32_t j = 0; j < n && j < 8; ++j) qx_pathfind_getnodeway(g, i, j, &next, &radius, &length);
  qx_tpathfind* c = qx_pathfind_copy(g);
  qx_pathfind_free(g);
  int32_t links = 0;
  for (int32_t i = 0; i < n; ++i) links += qx_pathfind_getnodenblink(c, i);
  if (n <= 48 && links <= 192) {
    qx_pathfind_buildway(c);
    qx_pathfind_findnode3d(c, nullptr, 1.0f, 2.0f, 3.0f, 0, &radius, &distance);
    qx_pathfind_cleanup(c);
  }
  qx_pathfind_deletenode(c, 0);
  qx_pathfind_free(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("level_entities")) return 0;
  qx_filememory_directinstall("fuzz.ent", data, static_cast<int32_t>(size));
  qx_filememory_directinstall("out.ent", nullptr, 0);
  path();
  eventbox();
  light();
  graph();
  qx_filememory_uninstall("out.ent");
  qx_filememory_uninstall("fuzz.ent");
  return 0;
}
