// The readers of the level's entities on arbitrary bytes, through a memory
// file: every reader looks for its own chunk (PT3D, EVTB, LIGH), so one
// input feeds them all. A record a reader takes must survive what a level
// and its editor do next: written again, copied, played, edited and tested.
#include <cstddef>
#include <cstdint>

#include "qx_eventbox.h"
#include "qx_filememory.h"
#include "qx_light.h"
#include "qx_path.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  qx_filememory_directinstall("fuzz.ent", data, static_cast<int32_t>(size));
  qx_filememory_directinstall("out.ent", nullptr, 0);
  path();
  eventbox();
  light();
  qx_filememory_uninstall("out.ent");
  qx_filememory_uninstall("fuzz.ent");
  return 0;
}
