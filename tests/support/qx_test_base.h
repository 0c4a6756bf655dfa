// qx_test_base: levels for the level database's run-time tests: a level on
// a world of box rooms, models whose skin is one box with clips of key
// tracks, actors placed on them, and script classes assembled for the
// level's entry points.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_kes.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_sys.h"
#include "qx_test_kes.h"
#include "qx_world3d.h"

// While it lives: the engine settings of a level test (no packing, shadows
// as asked), a fresh script machine and a level on an empty world, freed
// (uninstalled first when it was installed) at its end.
struct qx_test_level {
  qx_tfield* settings = nullptr;
  qx_test_kesfresh fresh;
  qx_tbase* base = nullptr;
  bool installed = false;

  explicit qx_test_level(int32_t shadows = 0, qx_tworld3d* world = nullptr) {
    settings = qx_field_new();
    qx_field_insertkey(settings, "morvatin_pack", "0", "");
    qx_field_insertkey(settings, "render_shadow", shadows ? "1" : "0", "");
    qx_sys_setfield(settings);
    qx_eng3d_getweldingsize();
    base = qx_base_new();
    base->world = world ? world : qx_world3d_createemptyworld3d();
    qx_world3d_setuserptr(base->world, base);
  }
  ~qx_test_level() {
    if (installed) qx_base_uninstall(base);
    qx_base_free(base);
    qx_sys_forcetimer(0);
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
  }
  void install() {
    qx_base_install(base);
    installed = true;
  }
  void uninstall() {
    qx_base_uninstall(base);
    installed = false;
  }
  qx_tactor* actor(int32_t i) { return &base->actors[i]; }

  // A model whose skin is a box of the half size (its object "body"), with a
  // clip of each length given (keys moving the box along x), and the
  // collision cylinder; its index.
  int32_t model(const char* name, const std::vector<int32_t>& clips = {}, float half = 10.0f, float height = 40.0f,
                float radius = 10.0f, int32_t levels = 1) {
    qx_base_insertmodel(base, name);
    const int32_t m = base->modelcount - 1;
    qx_tmodel* model = &base->models[m];
    model->colheight = height, model->colradius = radius;
    qx_tscn3d* scene = qx_scn3d_new();
    const char* prefixes[3] = {"lvod0_", "lvod1_", "lvod2_"};
    for (int32_t l = 0; l < levels; ++l)
      qx_scn3d_createbox(scene, levels > 1 ? (std::string(prefixes[l]) + "body").c_str() : "body", 0, -half, 0, half,
                         half, half, 0, 2, 255, 200, 100, 50);
    model->skin = qx_skin_new();
    qx_skin_setscn3d(base->world, model->skin, scene);
    int32_t k = 0;
    for (int32_t length : clips) {
      qx_tscn3d* clip = qx_scn3d_new();
      qx_scn3d_createbox(clip, "body", 0, -half, 0, half, half, half, 0, 2, 255, 200, 100, 50);
      qx_tobj3d* o = qx_scn3d_getnamedobj3d(clip, "body");
      for (int32_t j = 0; j < length; ++j) {
        qx_tquatern q{};
        q.px = static_cast<float>(j), q.py = -half, q.qw = 1.0f;
        qx_obj3d_insertquaternanim(o, j, &q);
      }
      qx_skin_insertanim(model->skin, clip, ("clip" + std::to_string(k++)).c_str());
      qx_scn3d_free(clip);
    }
    return m;
  }
  // A model without a skin; its index.
  int32_t bare(const char* name) {
    qx_base_insertmodel(base, name);
    return base->modelcount - 1;
  }
};

// The int variable of a class by name.
inline int32_t qx_test_basevar(qx_tkesclass* c, const char* name) {
  return qx_kes_getvariableint(qx_kes_getnamedvariable(c, name));
}
