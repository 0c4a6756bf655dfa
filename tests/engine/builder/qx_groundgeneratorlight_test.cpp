// The ground generator's lighting and occluder probes as they ran before
// they were made fast, on the same terrains: every corner colour the
// raytraced omni bakes against the plain walk of the move test over every
// face, the light smoothing against the pairwise rule, and every occluder
// probe against the whole sphere test; and the progress of the lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_groundgenerator.h"
#include "qx_morvatin.h"
#include "qx_obj3d.h"
#include "qx_obj3drec.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_heightmap.h"
#include "qx_test_kes.h"
#include "qx_test_options.h"

namespace {

qx_tbitmap* groundlightnoise(const char* name, int32_t size, uint32_t seed) {
  return qx_test_heightmap(name, size, 16, seed);
}

// The engine's options with their defaults, as the editor mode runs the
// generator (optimisation level 2, ray-traced lights, welding, octrees).
struct groundlightoptions {
  qx_tfield* saved = qx_sys_getfield();
  qx_tfield* field = qx_test_defaultoptions();
  groundlightoptions() { qx_sys_setfield(field); }
  ~groundlightoptions() {
    qx_sys_setfield(saved);
    qx_field_free(field);
    qx_eng3d_setweldingsize(1.0f);
  }
};

// A terrain as the generator makes it (octrees built, polygons merged,
// hidden occluder spheres), without its own lights; placed for baking as
// the conversion places it.
struct groundlightterrain {
  qx_test_kesfresh fresh;
  groundlightoptions options;
  qx_tscn3d* scene = nullptr;
  explicit groundlightterrain(bool ceiling) {
    qx_groundgenerator_install();
    qx_groundgenerator_setbitmapheight(groundlightnoise("height", 32, 7));
    if (ceiling) qx_groundgenerator_setbitmapheightceiling(groundlightnoise("ceiling", 32, 99));
    qx_groundgenerator_getstate()->occluders = 1;
    scene = qx_groundgenerator_generatescn3d();
    qx_groundgenerator_free();
    if (!scene) return;
    qx_eng3d_getweldingsize();
    place();
  }
  ~groundlightterrain() {
    qx_scn3d_free(scene);
    qx_groundgenerator_uninstall();
  }
  void place() {
    qx_scn3d_setcameracount(scene, 0);
    qx_scn3d_setquaterncount(scene, 0);
    qx_scn3d_setmorphcount(scene, 0);
    qx_scn3d_setcamera(scene, 0.0f, 0.0f, 0.0f, 0, 0, 0);
    qx_scn3d_transform3d(scene);
  }
  // Every corner's source colour, object after object.
  std::vector<uint8_t> colours() const {
    std::vector<uint8_t> c;
    for (int32_t k = 0; k < scene->objectcount; ++k)
      for (int32_t n = 0; n < scene->objects[k]->cornercount; ++n) {
        const qx_tobj3dcorner& corner = scene->objects[k]->corners[n];
        c.insert(c.end(), {corner.sa, corner.sr, corner.sg, corner.sb});
      }
    return c;
  }
  void setcolours(const std::vector<uint8_t>& c) {
    size_t i = 0;
    for (int32_t k = 0; k < scene->objectcount; ++k)
      for (int32_t n = 0; n < scene->objects[k]->cornercount; ++n, i += 4) {
        qx_tobj3dcorner& corner = scene->objects[k]->corners[n];
        corner.sa = c[i], corner.sr = c[i + 1], corner.sg = c[i + 2], corner.sb = c[i + 3];
      }
  }
};

// The raytraced omni as the engine baked it before: each lit corner's
// shadow ray through the plain move test, which walks every face of every
// object near the ray.
void groundlightplainomni(qx_tscn3d* scene, int32_t r, int32_t g, int32_t b, float x, float y, float z, float radius) {
  const float colour[3] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
  const float weld = qx_eng3d_state.weldingsize;
  auto length = [](float dx, float dy, float dz) { return qx_driver_sqrt(dx * dx + dy * dy + dz * dz); };
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* o = scene->objects[k];
    const float c[3] = {o->posdst[0] + o->tcentre[0], o->posdst[1] + o->tcentre[1], o->posdst[2] + o->tcentre[2]};
    if (!(length(c[0] - x, c[1] - y, c[2] - z) <= radius + o->radius)) continue;
    const bool simple = (o->flags & QX_OBJ3D_SIMPLELIGHT) != 0;
    for (int32_t n = 0; n < o->cornercount; ++n) {
      qx_tobj3dcorner& corner = o->corners[n];
      if (!o->transformed || corner.point < 0 || corner.point >= o->pointcount) continue;
      const float* p = o->transformed + 3 * corner.point;
      const float dist = length(p[0] - x, p[1] - y, p[2] - z);
      if (!(dist < radius)) continue;
      float e[3] = {p[0], p[1], p[2]}, nn[3] = {0, 0, 0};
      int32_t object = -1, face = -1;
      if (qx_scn3d_testcol3dcylinderdst(scene, 0, x, y, z, 0.0f, &e[0], &e[1], &e[2], &object, &face, &nn[0], &nn[1],
                                        &nn[2]) &&
          length(e[0] - p[0], e[1] - p[1], e[2] - p[2]) >= weld)
        continue;
      float shade = 0.5f;
      if (!simple) {
        int32_t f = 0;
        while (f < o->facecount && !(n >= o->faces[f].first && n < o->faces[f].first + o->faces[f].cornercount)) ++f;
        float nv[3] = {0, 0, 0}, v[3] = {x - p[0], y - p[1], z - p[2]};
        if (f < o->facecount && o->faces[f].cornercount >= 3) {
          const float* q[3];
          for (int32_t a = 0; a < 3; ++a) q[a] = o->transformed + 3 * o->corners[o->faces[f].first + a].point;
          qx_eng3d_getcrossproduct(q[0][0], q[0][1], q[0][2], q[1][0], q[1][1], q[1][2], q[2][0], q[2][1], q[2][2],
                                   &nv[0], &nv[1], &nv[2]);
          const float l = length(nv[0], nv[1], nv[2]);
          if (l != 0.0f) nv[0] /= l, nv[1] /= l, nv[2] /= l;
        }
        const float l = length(v[0], v[1], v[2]);
        if (l != 0.0f) v[0] /= l, v[1] /= l, v[2] /= l;
        const float facing = nv[0] * v[0] + nv[1] * v[1] + nv[2] * v[2];
        shade = facing > 0.0f ? facing : 0.0f;
      }
      uint8_t* channel[3] = {&corner.sr, &corner.sg, &corner.sb};
      for (int32_t a = 0; a < 3; ++a) {
        const int32_t sum = *channel[a] + static_cast<int32_t>((colour[a] - dist * colour[a] / radius) * shade);
        *channel[a] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
      }
    }
  }
}

// The light smoothing as it ran before: every corner against every corner
// of every object whose sphere comes near.
void groundlightplainsmooth(qx_tscn3d* scene) {
  const float limit = qx_obj3d_weldlimit();
  auto place = [](const qx_tobj3d* o, const qx_tobj3dcorner& c, float* p) {
    if (c.point < 0 || c.point >= o->pointcount) return false;
    const float at[3] = {o->x, o->y, o->z};
    for (int32_t a = 0; a < 3; ++a) p[a] = at[a] + o->points[3 * c.point + a];
    return true;
  };
  auto dist2 = [](const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
  };
  for (int32_t k = 0; k < scene->objectcount; ++k) {
    qx_tobj3d* object = scene->objects[k];
    if (!(object->flags & QX_OBJ3D_LIGHTING)) continue;
    const float ck[3] = {object->x + object->centre[0], object->y + object->centre[1], object->z + object->centre[2]};
    for (int32_t c = 0; c < object->cornercount; ++c) {
      qx_tobj3dcorner& cc = object->corners[c];
      float pc[3];
      if (!place(object, cc, pc)) continue;
      int32_t sum[3] = {cc.sr, cc.sg, cc.sb}, count = 1;
      const qx_tobj3dcorner* earlier = nullptr;
      for (int32_t oi = 0; oi < scene->objectcount && !earlier; ++oi) {
        const qx_tobj3d* o = scene->objects[oi];
        const float co[3] = {o->x + o->centre[0], o->y + o->centre[1], o->z + o->centre[2]};
        const float reach = o->radius + object->radius;
        if (!(dist2(ck, co) < reach * reach)) continue;
        for (int32_t e = 0; e < o->cornercount; ++e) {
          float pe[3];
          if ((oi == k && e == c) || !place(o, o->corners[e], pe) || !(dist2(pc, pe) < limit)) continue;
          if (oi < k || (oi == k && e < c)) {
            earlier = &o->corners[e];
            break;
          }
          sum[0] += o->corners[e].sr, sum[1] += o->corners[e].sg, sum[2] += o->corners[e].sb;
          ++count;
        }
      }
      if (earlier) {
        cc.sa = earlier->sa, cc.sr = earlier->sr, cc.sg = earlier->sg, cc.sb = earlier->sb;
      } else {
        cc.sr = static_cast<uint8_t>(sum[0] / count);
        cc.sg = static_cast<uint8_t>(sum[1] / count);
        cc.sb = static_cast<uint8_t>(sum[2] / count);
      }
    }
  }
}

// Where the generator puts its lights over a 2 x 2 tile terrain: the tile
// corners high above the ground, or four low ones a tile under a ceiling.
struct groundlightlamp {
  float x, y, z, radius;
};
std::vector<groundlightlamp> groundlightlamps(bool ceiling) {
  std::vector<groundlightlamp> lamps;
  for (int32_t ty = 0; ty <= 2; ++ty)
    for (int32_t tx = 0; tx <= 2; ++tx) {
      if (!ceiling) {
        lamps.push_back({tx * 4096.0f, -6120.0f, ty * 4096.0f, 6120.0f});
        continue;
      }
      for (int32_t s = 0; s < 4; ++s)
        lamps.push_back({tx * 4096.0f + (s & 1) * 2048.0f, -2000.0f, ty * 4096.0f + (s >> 1) * 2048.0f, 3000.0f});
    }
  return lamps;
}

}  // namespace

// Every texel of the terrain's baked light as before: the lights one after
// the other over the ground alone and between a ground and a ceiling, the
// light then smoothed, with the same colours as the plain walks give.
TEST(qx_groundgenerator_light, baked_light_is_the_plain_walks_light) {
  for (bool ceiling : {false, true}) {
    SCOPED_TRACE(ceiling ? "ground and ceiling" : "ground");
    groundlightterrain t(ceiling);
    ASSERT_NE(t.scene, nullptr);
    int32_t hidden = 0;
    for (int32_t k = 0; k < t.scene->objectcount; ++k) hidden += (t.scene->objects[k]->flags & QX_OBJ3D_HIDDEN) != 0;
    ASSERT_GT(hidden, 0) << "occluder spheres, which no ray may meet";
    const std::vector<uint8_t> start = t.colours();
    std::vector<uint8_t> plain;
    for (int32_t fast = 0; fast < 2; ++fast) {
      t.setcolours(start);
      for (const groundlightlamp& l : groundlightlamps(ceiling)) {
        if (fast) qx_scn3d_addomniraytrace(t.scene, 255, 230, 200, l.x, l.y, l.z, l.radius);
        else groundlightplainomni(t.scene, 255, 230, 200, l.x, l.y, l.z, l.radius);
      }
      if (fast) qx_scn3d_smoothlight(t.scene);
      else groundlightplainsmooth(t.scene);
      if (!fast) plain = t.colours();
    }
    const std::vector<uint8_t> now = t.colours();
    ASSERT_EQ(now.size(), plain.size());
    int32_t differ = 0, lit = 0;
    for (size_t i = 0; i < now.size(); ++i) differ += now[i] != plain[i], lit += now[i] != start[i];
    EXPECT_EQ(differ, 0);
    EXPECT_GT(lit, static_cast<int32_t>(now.size() / 8)) << "the lights reach much of the ground";
    // Some corners lie in shadow: the rays do meet faces.
    t.setcolours(start);
    const groundlightlamp l = groundlightlamps(ceiling)[4];
    qx_scn3d_addomni(t.scene, 255, 230, 200, l.x, l.y, l.z, l.radius);
    const std::vector<uint8_t> open = t.colours();
    t.setcolours(start);
    qx_scn3d_addomniraytrace(t.scene, 255, 230, 200, l.x, l.y, l.z, l.radius);
    EXPECT_NE(t.colours(), open);
  }
}

// Each occluder probe answers as the whole sphere test does: radii down
// from 3060 and small spheres climbing from the surface, as the generator
// asks them, one memo kept over all of them.
TEST(qx_groundgenerator_light, occluder_probes_answer_as_the_sphere_test) {
  groundlightterrain t(true);
  ASSERT_NE(t.scene, nullptr);
  qx_tscn3dtouch memo{-1, -1, 0, {}};
  int32_t asked = 0, free = 0, differ = 0;
  auto ask = [&](float x, float y, float z, float r) {
    float ox = 0, oy = 0, oz = 0, nx = 0, ny = 0, nz = 0;
    int32_t object = -1, face = -1;
    const bool whole = qx_scn3d_testcol3dspheresrc(t.scene, 0, x, y, z, r, &ox, &oy, &oz, &object, &face, &nx, &ny,
                                                   &nz) != 0;
    const bool touch = qx_scn3d_touchsphere3dsrc(t.scene, 0, x, y, z, r, &memo) != 0;
    ++asked, free += !whole, differ += whole != touch;
  };
  for (int32_t q = 0; q < 32; q += 3)
    for (int32_t r = 0; r < 32; r += 5) {
      for (int32_t radius = 3060; radius >= 500; radius -= 30) ask(q * 256.0f, 0.0f, r * 256.0f, radius);
      for (int32_t radius = 3060; radius >= 500; radius -= 30) ask(q * 256.0f, -4000.0f, r * 256.0f, radius);
      for (int32_t k = 0; k <= 3990; k += 90) ask(q * 256.0f, -2500.0f + k, r * 256.0f, 500.0f);
    }
  EXPECT_EQ(differ, 0) << asked << " probes";
  EXPECT_GT(free, asked / 20);
  EXPECT_LT(free, asked - asked / 20);
}

// While the lights are baked one after the other, a window above each
// light's own pass shows how many are done: 0 before the first, a ninth
// more before each of the nine lights of a 2 x 2 tile terrain, 256 at the
// end, each light's pass run to its end in between.
class qx_groundgenerator_lightprogress : public qx_test_dialog {};

TEST_F(qx_groundgenerator_lightprogress, the_lights_progress_shows_above_each_lights_pass) {
  groundlightoptions options;
  struct shown {
    std::string text;
    int32_t value, top, bottom;
  };
  static std::vector<shown> log;
  log.clear();
  qx_test_hook hook("qx_winbox_progresscb", +[]() -> int32_t {
    auto* w = static_cast<qx_twbwindow*>(qx_plugin_callbackgetvoidparameter(0));
    const int32_t top = qx_winbox_windowgetposy(w);
    log.push_back({static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)), qx_plugin_callbackgetintparameter(3),
                   top, top + qx_winbox_windowgetframesizey(w)});
    return 0;
  });
  qx_groundgenerator_install();
  qx_groundgenerator_setbitmapheight(groundlightnoise("height", 32, 7));
  qx_groundgenerator_getstate()->lights = 1;
  qx_tscn3d* scene = qx_groundgenerator_generatescn3d();
  qx_groundgenerator_free();
  qx_groundgenerator_uninstall();
  ASSERT_NE(scene, nullptr);
  qx_scn3d_free(scene);

  std::vector<int32_t> lights;
  int32_t passes = 0, lastpass = -1;
  for (const shown& s : log) {
    if (s.text == "Rendering lights...") {
      EXPECT_EQ(lastpass, lights.empty() ? -1 : 256) << "each light's pass runs to its end first";
      lights.push_back(s.value);
      lastpass = -1;
    } else if (s.text == "Adding raytraced omni...") {
      passes += s.value == 256;
      lastpass = s.value;
      const shown& outer = *std::find_if(log.begin(), log.end(), [](const shown& o) { return o.text == "Rendering lights..."; });
      EXPECT_LE(outer.bottom, s.top) << "the lights' window stands above the light's own";
    }
  }
  EXPECT_EQ(lights, (std::vector<int32_t>{0, 28, 56, 85, 113, 142, 170, 199, 227, 256}));
  EXPECT_EQ(passes, 9);
}
