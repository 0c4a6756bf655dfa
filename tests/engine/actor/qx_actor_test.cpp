// qx_actor: the actor operations on an installed fixture level: the record
// operations and link chain, animation choice, placement and collision (on
// recording world hooks: a floor at y = 0, a wall at x = 100), messages and
// cloned variables, and the direction and distance maths against the
// Python reference (tests/support/qx_actor_reference.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_array.h"
#include "qx_base.h"
#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_model.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"
#include "qx_types.h"
#include "qx_winbox.h"
#include "qx_world3d.h"

namespace {

// A skin of n clips of ten keys each, back to back, one key a 256th of a
// counter unit; clip i blends with value blend[i].
qx_tskin* actskin(int32_t n, const std::vector<int32_t>& blend = {}) {
  qx_tskin* skin = qx_skin_new();
  skin->scene[0] = qx_scn3d_new();
  skin->scene[0]->quaternspeed = 256;
  qx_array_create(&skin->animcount, reinterpret_cast<void**>(&skin->anims), static_cast<int32_t>(sizeof(qx_tskinanim)),
                  n, __FILE__, __LINE__);
  for (int32_t i = 0; i < n; ++i) {
    std::snprintf(skin->anims[i].name, sizeof skin->anims[i].name, "clip%d", i);
    skin->anims[i].start = 10 * i;
    skin->anims[i].size = 10;
    skin->anims[i].event = 5;
    skin->anims[i].blendanim = -1;
    skin->anims[i].blend = i < static_cast<int32_t>(blend.size()) ? blend[i] : 0;
  }
  return skin;
}

// An installed level of three actors ("a0" at the origin, "a1" 30 along x,
// "a2" 10 below a0) of the model "Walker" (cylinder 50 high, radius 10),
// and the models "Door" and "Crate" (no skin). With a world, the world's
// collision hooks answer for it.
struct actlevel {
  qx_tbase* base = nullptr;
  qx_test_kesfresh kes;
  explicit actlevel(bool world = false, qx_tskin* skin = nullptr) {
    base = qx_base_new();
    if (world) base->world = qx_world3d_new("actors");
    qx_base_insertmodel(base, "Walker");
    qx_base_insertmodel(base, "Door");
    qx_base_insertmodel(base, "Crate");
    base->models[0].colheight = 50.0f;
    base->models[0].colradius = 10.0f;
    base->models[0].skin = skin;
    qx_base_insertactor(base, "a0", 0, 0, 0, 0, 0, 0, 0);
    qx_base_insertactor(base, "a1", 0, 30, 0, 0, 0, 0, 0);
    qx_base_insertactor(base, "a2", 0, 0, 10, 0, 0, 0, 0);
    qx_base_install(base);
  }
  ~actlevel() {
    qx_base_uninstall(base);
    qx_base_free(base);
  }
  qx_tactor* operator[](int32_t i) const { return &base->actors[i]; }
};

// What the Python reference of tests/support answers to the input lines.
std::string actreference(const char* name, const std::string& input) {
  std::ifstream file(qx_test_sourcepath(std::string("support/") + name));
  std::stringstream script;
  script << file.rdbuf();
  bool ok = false;
  const std::string out = qx_test_python(script.str(), input, &ok);
  EXPECT_TRUE(ok) << out;
  return out;
}

std::string acthex(float v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", qx_fbits(v));
  return text;
}

}  // namespace

// ---- Record, model, class, link chain ----

TEST(qx_actor, install_state_and_record_operations) {
  actlevel l;
  // Installed again after a run: the tracked sound's state goes, what the
  // install does not set stays.
  qx_tactor* run = l[2];
  run->soundstate = 2;
  qx_actor_setheadang(run, 1, 2, 3);
  qx_actor_setuserpointer(run, 44);
  run->col3dnormy = 0.5f;
  run->cameradistance = 12.0f;
  qx_base_uninstall(l.base);
  qx_base_install(l.base);
  EXPECT_EQ(run->soundstate, 0);
  EXPECT_EQ(run->headay, 2);
  EXPECT_EQ(qx_actor_getuserpointer(run), 44);
  EXPECT_EQ(run->col3dnormy, 0.5f);
  EXPECT_EQ(qx_actor_getcameradistance(run), 12.0f);
  for (int32_t i = 0; i < 3; ++i) {
    qx_tactor* a = l[i];
    SCOPED_TRACE(a->name);
    EXPECT_EQ(qx_actor_getdisplaystate(a), 1);
    EXPECT_EQ(qx_actor_isblendanim(a), 1);
    EXPECT_EQ(qx_actor_isshadowenabled(a), 0);
    int32_t c[4] = {9, 9, 9, 9};
    qx_actor_getshadowcolor(a, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(std::vector<int32_t>(c, c + 4), (std::vector<int32_t>{255, 0, 0, 0}));
    EXPECT_EQ(qx_actor_getshadowprecision(a), 3.0f);
    EXPECT_EQ(qx_actor_getshadowzlimit(a), 2048.0f);
    EXPECT_EQ(qx_actor_getcurrentsector(a), -1);
    EXPECT_EQ(qx_actor_getsoundstate(a), 0);
    EXPECT_EQ(qx_actor_getnbmessage(a), 0);
    EXPECT_EQ(qx_actor_getblendanimfactor(a), 1.0f);
    float nx, ny, nz, h, r;
    qx_actor_getcolnorm(a, &nx, &ny, &nz);
    EXPECT_EQ(ny, -1.0f);
    qx_actor_getcolcylinder(a, &h, &r);
    EXPECT_EQ(h, 50.0f);
    EXPECT_EQ(r, 10.0f);
  }
  qx_tactor* a = l[0];
  // The name is copied, at most 511 characters.
  std::string longname(600, 'n');
  qx_actor_setname(a, longname.c_str());
  EXPECT_EQ(std::string(qx_actor_getname(a)), longname.substr(0, 511));
  // Model index: only inside the model array; the cylinder is not refreshed.
  qx_actor_setcolcylinder(a, 7.0f, 3.0f);
  qx_actor_setmodelindex(l.base, a, 3);
  EXPECT_EQ(qx_actor_getmodelindex(a), 0) << "an index equal to the model count";
  qx_actor_setmodelindex(l.base, a, 2);
  EXPECT_EQ(qx_actor_getmodel(a), &l.base->models[2]);
  EXPECT_STREQ(qx_model_getname(qx_actor_getmodelname(l.base, a)), "Crate");
  float h, r;
  qx_actor_getcolcylinder(a, &h, &r);
  EXPECT_EQ(h, 7.0f);
  // By name, ignoring case; no match changes nothing.
  qx_actor_setmodelname(l.base, a, "dOOr");
  EXPECT_EQ(qx_actor_getmodelindex(a), 1);
  qx_actor_setmodelname(l.base, a, "Nothing");
  EXPECT_EQ(qx_actor_getmodelindex(a), 1);
  EXPECT_EQ(qx_actor_getmodel(a), &l.base->models[1]);
  // Tolerated nulls.
  EXPECT_EQ(qx_actor_getskin(nullptr), nullptr);
  EXPECT_EQ(qx_actor_getclass(nullptr), nullptr);
  qx_actor_setclassname(nullptr, "x");
  EXPECT_EQ(qx_actor_getmodelname(nullptr, a), nullptr);
  EXPECT_EQ(qx_actor_interpolang(nullptr, 1, 2, 3, 4), 1);
}

TEST(qx_actor, link_chain_and_refused_loops) {
  actlevel l;
  qx_tactor *p = l[0], *b = l[1], *c = l[2];
  auto* o = reinterpret_cast<qx_tobj3d*>(l.base);  // any non-null attach point: the chain only stores it
  qx_actor_link(b, p, nullptr, o, o);
  EXPECT_EQ(b->linkparent, nullptr) << "no first object";
  qx_actor_link(b, p, o, nullptr, nullptr);
  qx_actor_link(c, p, o, nullptr, nullptr);
  EXPECT_EQ(p->linknext, b);
  EXPECT_EQ(b->linknext, c);
  qx_actor_link(b, p, o, o, o);
  EXPECT_EQ(b->linkobj[1], nullptr) << "already linked";
  // Unlinking the first of the chain starts at the parent's own field.
  qx_actor_unlink(b);
  EXPECT_EQ(p->linknext, c);
  EXPECT_EQ(b->linkparent, nullptr);
  EXPECT_EQ(b->linknext, nullptr);
  // Loops: the actor itself, a parent that is attached, an actor that has
  // attachments of its own.
  qx_actor_link(b, b, o, o, o);
  EXPECT_EQ(b->linkparent, nullptr);
  qx_actor_link(b, c, o, o, o);
  EXPECT_EQ(b->linkparent, nullptr);
  EXPECT_EQ(c->linknext, nullptr);
  qx_actor_unlink(c);
  qx_actor_link(c, b, o, o, o);
  qx_actor_link(b, p, o, o, o);
  EXPECT_EQ(b->linkparent, nullptr) << "b carries c";
  EXPECT_EQ(p->linknext, nullptr);
  qx_actor_unlink(c);
  EXPECT_EQ(b->linknext, nullptr);
}

// ---- Animation choice ----

TEST(qx_actor, next_animation_is_clamped_and_reset_restarts_it) {
  actlevel l(false, actskin(5));
  qx_tactor* a = l[0];
  struct row {
    int32_t asked, stored;
  };
  for (const row& r : {row{99, 4}, row{-3, 0}, row{2, 2}}) {
    qx_actor_setnextanim(a, r.asked);
    EXPECT_EQ(qx_actor_getcurrentanim(a), r.stored) << r.asked;
  }
  EXPECT_EQ(qx_actor_getnbanim(a), 5);
  EXPECT_EQ(a->runninganim, 0) << "nothing else until the level's step";
  a->blendfactor = 0.5f;
  a->blendanim = 3;
  qx_actor_resetanimcount(a);
  EXPECT_EQ(a->runninganim, 2);
  EXPECT_EQ(qx_actor_getanimcount(a), 20 * 256);
  EXPECT_EQ(qx_actor_getlastcount(a), 20 * 256);
  EXPECT_EQ(qx_actor_getblendanimfactor(a), 1.0f);
  EXPECT_EQ(qx_actor_getblendanimnumber(a), 3) << "the blend source is left";
  EXPECT_EQ(qx_actor_getanimevent(a), 0);
  // A model without clips: 0.
  qx_tactor* b = l[1];
  qx_actor_setmodelindex(l.base, b, 1);
  qx_actor_setnextanim(b, 7);
  EXPECT_EQ(qx_actor_getcurrentanim(b), 0);
}

// The level's animation step with blending, frame by frame at 20 ms: a
// change to a clip of blend value 2 starts at 0.75, rises by 0.003 a
// millisecond, the sum past 1.0 is stored once, the next frame holds 1.0.
TEST(qx_actor, animation_change_blends_frame_by_frame) {
  actlevel l(false, actskin(3, {0, 0, 2}));
  qx_tactor* a = l[0];
  qx_sys_forcetimer(20.0f);
  float expected = 1.0f;
  bool passed = false;
  for (int32_t frame = 0; frame <= 20; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 1) qx_actor_setnextanim(a, 2);
    if (frame == 3) qx_actor_setnextanim(a, 2);  // asked again: no restart
    const int32_t before = a->animcount;
    qx_base_updateactoranim(l.base, a);
    if (frame == 1) {
      EXPECT_EQ(a->runninganim, 2);
      EXPECT_EQ(a->animevent & 1, 1);
      EXPECT_EQ(a->blendanim, 0);
      EXPECT_EQ(a->lastcount, 20 * 256);
      EXPECT_EQ(a->animcount, 20 * 256 + 20);
      expected = 0.75f;
    } else {
      EXPECT_EQ(a->animevent & 1, 0);
      if (frame > 1) {
        EXPECT_EQ(a->lastcount, before);
      }
      if (frame >= 2) {
        if (passed) {
          expected = 1.0f;
        } else {
          expected = expected + qx_driver_getftimer() * 0.003f;
          passed = expected >= 1.0f;
        }
      }
    }
    EXPECT_EQ(qx_fbits(a->blendfactor), qx_fbits(expected)) << a->blendfactor << " want " << expected;
  }
  EXPECT_TRUE(passed);
  // Clearing the event bits holds until the next step sets them again.
  qx_actor_setnextanim(a, 0);
  qx_base_updateactoranim(l.base, a);
  EXPECT_EQ(qx_actor_getanimevent(a) & 1, 1);
  qx_actor_resetanimevent(a);
  EXPECT_EQ(qx_actor_getanimevent(a), 0);
  qx_actor_setnextanim(a, 2);
  qx_base_updateactoranim(l.base, a);
  EXPECT_EQ(qx_actor_getanimevent(a) & 1, 1);
  // Without blending the factor stays 1.0 whatever changes.
  qx_actor_disableblendanim(a);
  qx_actor_setnextanim(a, 1);
  qx_base_updateactoranim(l.base, a);
  EXPECT_EQ(a->blendfactor, 1.0f);
  qx_sys_forcetimer(0.0f);
}

// ---- Placement ----

TEST(qx_actor, placement_and_angles) {
  actlevel l;
  qx_tactor* a = l[0];
  qx_actor_setfirstpos(a, 1, 2, 3);
  float x, y, z;
  qx_actor_getpos(a, &x, &y, &z);
  EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1, 2, 3}));
  qx_actor_move(a, 1, 1, 1);
  a->flags |= QX_ACTOR_FORCECOL;
  qx_actor_resetpos(a);
  EXPECT_EQ(a->prevx, 2.0f);
  EXPECT_EQ(a->colz, 4.0f);
  EXPECT_EQ(a->flags & QX_ACTOR_FORCECOL, 0);
  // The short way through a whole turn, snapping once within the step.
  qx_actor_setang(a, 0, 8100, 0);
  EXPECT_EQ(qx_actor_interpolang(a, 0, 100, 0, 100), 1);
  EXPECT_EQ(a->ay, 100);
  qx_actor_setang(a, 0, 7900, 0);
  EXPECT_EQ(qx_actor_interpolang(a, 0, 100, 0, 100), 0);
  EXPECT_EQ(a->ay, 8000);
  EXPECT_EQ(qx_actor_interpolang(a, 0, 100, 0, 100), 0);
  EXPECT_EQ(a->ay, 8100);
  EXPECT_EQ(qx_actor_interpolang(a, 0, 100, 0, 100), 1);
  EXPECT_EQ(a->ay, 100);
  // Looking from p to t; straight down with no horizontal distance.
  qx_actor_setcameratarget(a, 0, 0, 0, 0, 10, 0, 5);
  EXPECT_EQ(a->ax, 2048);
  EXPECT_EQ(a->az, 5);
  qx_actor_setcamerafollow(a, 10, 20, 30, 0, 0, 0, 5, 100);
  EXPECT_EQ(std::vector<float>({a->x, a->y, a->z}), std::vector<float>({10, 25, -70}));
}

// ---- 2D and 3D collision on recording world hooks ----

namespace {

// The world's hooks: a floor at y = 0 (+y is down) and a wall at x = 100,
// both only where x < 1000.
// A cylinder is stopped with its base radius above the floor or its side
// radius before the wall; a sphere is pushed out of both.
struct colcall {
  char kind;  // 'c' cylinder, 's' sphere
  float x, y, z, size, ex, ey, ez;
};
std::vector<colcall> colcalls;

void colparams(float* v, float** end) {
  for (int32_t i = 0; i < 4; ++i) v[i] = qx_plugin_callbackgetfloatparameter(2 + i);
  for (int32_t i = 0; i < 3; ++i) end[i] = static_cast<float*>(qx_plugin_callbackgetvoidparameter(6 + i));
}

void colnormal(float x, float y, float z) {
  *static_cast<float*>(qx_plugin_callbackgetvoidparameter(9)) = x;
  *static_cast<float*>(qx_plugin_callbackgetvoidparameter(10)) = y;
  *static_cast<float*>(qx_plugin_callbackgetvoidparameter(11)) = z;
}

int32_t colcylinder() {
  float v[4], *e[3];
  colparams(v, e);
  colcalls.push_back({'c', v[0], v[1], v[2], v[3], *e[0], *e[1], *e[2]});
  int32_t hit = 0;
  if (*e[0] < 1000.0f && *e[0] + v[3] > 100.0f && v[0] + v[3] <= 100.0f) {
    *e[0] = 100.0f - v[3];
    colnormal(-1, 0, 0);
    hit = 1;
  }
  if (*e[0] < 1000.0f && *e[1] + v[3] > 0.0f && v[1] + v[3] <= 0.0f) {
    *e[1] = -v[3];
    colnormal(0, -1, 0);
    hit = 1;
  }
  return hit;
}

int32_t colsphere() {
  float v[4], *e[3];
  colparams(v, e);
  colcalls.push_back({'s', v[0], v[1], v[2], v[3], *e[0], *e[1], *e[2]});
  int32_t hit = 0;
  if (*e[0] < 1000.0f && *e[0] + v[3] > 100.0f) {
    *e[0] = 100.0f - v[3];
    colnormal(-1, 0, 0);
    hit = 1;
  }
  if (*e[0] < 1000.0f && *e[1] + v[3] > 0.0f) {
    *e[1] = -v[3];
    colnormal(0, -1, 0);
    hit = 1;
  }
  return hit;
}

struct colhooks {
  qx_tcallback* c = qx_plugin_callbackinsert("qx_world3d_testcol3dcylindercb", reinterpret_cast<void (*)()>(colcylinder));
  qx_tcallback* s = qx_plugin_callbackinsert("qx_world3d_testcol3dspherecb", reinterpret_cast<void (*)()>(colsphere));
  colhooks() { colcalls.clear(); }
  ~colhooks() {
    qx_plugin_callbackdelete(c);
    qx_plugin_callbackdelete(s);
  }
};

std::string colstring(const std::vector<colcall>& calls) {
  std::string out;
  char text[160];
  for (const colcall& c : calls) {
    std::snprintf(text, sizeof text, "%c(%g,%g,%g r%g -> %g,%g,%g) ", c.kind, c.x, c.y, c.z, c.size, c.ex, c.ey, c.ez);
    out += text;
  }
  return out;
}

}  // namespace

// Worked by hand from the algorithm: the actor (cylinder 50 high, radius 10)
// moves along x at height y to x = 95 (or stays there); base offset -5,
// cylinder radius 4. Sphere radius 0 takes the actor's own radius and makes
// no head test; 8 gives a head test (8 + 5 < 50 - 8); 30 does not. Past
// x = 1000 there is neither floor nor wall.
TEST(qx_actor, test2d_table_on_recording_hooks) {
  actlevel l(true);
  qx_tactor* a = l[0];
  struct row {
    const char* what;
    float prevx, x, y, sphere;
    int32_t flags;  // set before the test
    const char* calls;
    int32_t result, lasthit;
    float colx, coly;
    int32_t flagsafter;  // bits 3 and 8
  };
  const row rows[] = {
      {"moved, own radius", 80, 95, 0, 0, 0,
       "c(80,-5,0 r4 -> 95,-5,0) s(95,-5,0 r10 -> 95,-5,0) c(90,-5,0 r4 -> 90,32763,0) ", 1, 1, 90, 0, 0x100},
      {"moved, head test", 80, 95, 0, 8, 0,
       "c(80,-46,0 r4 -> 95,-42,0) s(95,-42,0 r8 -> 95,-42,0) c(80,-5,0 r4 -> 92,-5,0) s(92,-5,0 r8 -> 92,-5,0) "
       "c(92,-5,0 r4 -> 92,32763,0) ",
       1, 1, 92, 0, 0x100},
      {"moved, too short for a head test", 80, 95, 0, 30, 0,
       "c(80,-5,0 r4 -> 95,-5,0) s(95,-5,0 r30 -> 95,-5,0) c(70,-5,0 r4 -> 70,32763,0) ", 1, 1, 70, 0, 0x100},
      {"moved over no ground at all", 1480, 1495, -500, 0, 0,
       "c(1480,-505,0 r4 -> 1495,-505,0) s(1495,-505,0 r10 -> 1495,-505,0) c(1495,-505,0 r4 -> 1495,32263,0) "
       "c(1495,-33273,0 r4 -> 1495,-505,0) ",
       0, 0, 1495, 0, 0},
      {"moved below the floor: the second test finds it above", 80, 90, 40, 0, 0,
       "c(80,35,0 r4 -> 90,35,0) s(90,35,0 r10 -> 90,35,0) c(90,35,0 r4 -> 90,32803,0) "
       "c(90,-32733,0 r4 -> 90,35,0) ",
       1, 1, 90, 0, 0x100},
      {"unmoved: the ground without the world", 95, 95, 0, 0, 0, "", 0, 0, 95, 0, 0},
      {"unmoved over nothing keeps its height", 1495, 1495, -500, 0, 0, "", 0, 0, 1495, -500, 0},
      {"unmoved and forced", 95, 95, 0, 0, QX_ACTOR_FORCECOL, "", 1, 1, 95, 0, 0x100},
      {"2D off: only the ground", 80, 95, 0, 0, QX_ACTOR_NOCOL2D, "c(95,-5,0 r4 -> 95,32763,0) ", 0, 0, 95, 0, 0},
      {"3D off with a forced hit: nothing", 80, 95, 0, 0, QX_ACTOR_NOCOL3D | QX_ACTOR_FORCECOL | QX_ACTOR_LASTHIT, "",
       0, 1, 95, 0, 0x108},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    colhooks hooks;
    a->flags = 5 | r.flags;
    a->x = r.x, a->y = r.y, a->z = 0;
    a->prevx = r.prevx, a->prevy = r.y, a->prevz = 0;
    a->coly = 77.0f;
    a->colnormx = a->colnormy = a->colnormz = 5.0f;
    const int32_t got = qx_actor_testcol2d(a, 1, -5.0f, 4.0f, r.sphere);
    EXPECT_EQ(colstring(colcalls), r.calls);
    EXPECT_EQ(got, r.result);
    EXPECT_EQ(qx_actor_getlastcollision(a), r.lasthit);
    EXPECT_EQ(a->colx, r.colx);
    EXPECT_EQ(a->x, (r.flags & QX_ACTOR_NOCOL3D) ? r.x : r.colx);
    EXPECT_EQ(a->y, r.y) << "the height is the caller's";
    EXPECT_EQ(a->coly, r.coly) << "the ground height";
    EXPECT_EQ(a->flags & (QX_ACTOR_FORCECOL | QX_ACTOR_LASTHIT), r.flagsafter);
    // The ground's normal where one was found or none anywhere; untouched
    // where the test did not look or found nothing standing still.
    const bool untouched = r.calls[0] == 0;
    EXPECT_EQ(a->colnormy, untouched ? 5.0f : -1.0f);
  }

  // 3D: the whole move, the collision position follows the position.
  colhooks hooks;
  a->flags = 5;
  a->prevx = 80, a->prevy = -20, a->prevz = 0;
  a->x = 120, a->y = -20, a->z = 0;
  EXPECT_EQ(qx_actor_testcol3d(a, 1, 6.0f), 1);
  EXPECT_EQ(colstring(colcalls), "c(80,-20,0 r6 -> 120,-20,0) ");
  EXPECT_EQ(a->x, 94.0f);
  EXPECT_EQ(a->colx, 94.0f);
  EXPECT_EQ(a->col3dnormx, -1.0f);
  EXPECT_EQ(qx_actor_getlastcollision(a), 1);
}

TEST(qx_actor, actors_pushed_apart_and_touch_tests) {
  actlevel l;
  qx_tactor *a = l[0], *b = l[1];
  // 16 apart, radii 10 + 10: overlap 4, each moved by half.
  a->x = 0, b->x = 16, a->y = b->y = 0;
  EXPECT_EQ(qx_actor_recalecol2dactor(a, b), 1);
  EXPECT_EQ(a->x, -2.0f);
  EXPECT_EQ(b->x, 18.0f);
  a->x = 0, b->x = 16;
  qx_actor_disablecollisionactor(b);
  EXPECT_EQ(qx_actor_recalecol2dactor(a, b), 1);
  EXPECT_EQ(a->x, -4.0f);
  EXPECT_EQ(b->x, 16.0f);
  // Too far apart vertically, actor collision off, the same actor.
  b->y = -51;
  EXPECT_EQ(qx_actor_recalecol2dactor(a, b), 0);
  b->y = 0;
  qx_actor_disablecollisionactor(a);
  EXPECT_EQ(qx_actor_recalecol2dactor(a, b), 0);
  EXPECT_EQ(qx_actor_recalecol2dactor(b, b), 0);
  qx_actor_enablecollisionactor(a);
  // Touch: a's move passes 15 from b's axis, below both radii (20).
  a->prevx = -50, a->prevy = -10, a->prevz = 15;
  a->x = 50, a->y = -10, a->z = 15;
  b->x = 0, b->z = 0;
  EXPECT_EQ(qx_actor_testcol2dactor(a, b), 1);
  a->prevz = a->z = 25;
  EXPECT_EQ(qx_actor_testcol2dactor(a, b), 0);
}

// ---- Messages ----

TEST(qx_actor, message_queue_edge_cases) {
  actlevel l;
  qx_tactor* a = l[0];
  qx_tactormessage* m1 = qx_actor_pushmessage(a, 1, 5, 7);
  qx_tactormessage* m2 = qx_actor_pushmessage(a, 2, 20, 8);
  qx_tactormessage* m3 = qx_actor_pushmessage(a, 3, 9, 7);
  ASSERT_NE(m3, nullptr);
  int32_t type = -5, parameter = -5, id = -1;
  EXPECT_EQ(qx_actor_getnextmessage(a, &type, &parameter, &id), m1);
  EXPECT_EQ(std::vector<int32_t>({type, parameter, id}), std::vector<int32_t>({1, 5, 7}));
  id = 8;
  EXPECT_EQ(qx_actor_getnextmessage(a, &type, &parameter, &id), m2);
  EXPECT_EQ(std::vector<int32_t>({type, parameter, id}), std::vector<int32_t>({2, 20, 8}));
  // Not found: null, type and parameter 0, the id kept.
  id = 99;
  EXPECT_EQ(qx_actor_getnextmessage(a, &type, &parameter, &id), nullptr);
  EXPECT_EQ(std::vector<int32_t>({type, parameter, id}), std::vector<int32_t>({0, 0, 99}));
  // Pops by id take the oldest first.
  EXPECT_EQ(qx_actor_popmessage(a, 7), 0);
  EXPECT_EQ(a->currentmessage, &m2->node);
  EXPECT_EQ(qx_actor_popmessage(a, 7), 0);
  EXPECT_EQ(qx_actor_getnbmessage(a), 1);
  EXPECT_EQ(qx_actor_popmessage(a, 7), -1);
  EXPECT_EQ(qx_actor_popmessage(a, -1), 0);
  EXPECT_EQ(qx_actor_popmessage(a, -1), -1);
  EXPECT_EQ(a->currentmessage, nullptr);
  // Top bits cleared.
  qx_tactormessage* m = qx_actor_pushmessage(a, 0, -1, -1);
  EXPECT_EQ(m->parameter, 2147483647);
  EXPECT_EQ(m->id, 2147483647);
  // Slots: 0..15 only.
  qx_actor_writemessageint(m, 15, 42);
  qx_actor_writemessagefloat(m, 0, 2.5f);
  qx_actor_writemessageint(m, 16, 1);
  qx_actor_writemessageint(m, -1, 1);
  EXPECT_EQ(qx_actor_readmessageint(m, 15), 42);
  EXPECT_EQ(qx_actor_readmessagefloat(m, 0), 2.5f);
  EXPECT_EQ(qx_actor_readmessageint(m, 16), 0);
  EXPECT_EQ(qx_actor_readmessageint(m, -1), 0);
  EXPECT_EQ(m->node.pointer, m);
  // Free with a limit keeps the lower parameters, the oldest current.
  qx_actor_freemessage(a, -1);
  EXPECT_EQ(qx_actor_getnbmessage(a), 0);
  for (int32_t p : {3, 12, 7, 10, 1}) qx_actor_pushmessage(a, p, p, 0);
  qx_tactormessage* kept = qx_actor_freemessage(a, 10);
  EXPECT_EQ(qx_actor_getnbmessage(a), 3);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->parameter, 3);
  std::vector<int32_t> order;
  for (qx_tlistnode* n = a->currentmessage; n; n = qx_list_getlast(n))
    order.push_back(static_cast<qx_tactormessage*>(n->pointer)->parameter);
  EXPECT_EQ(order, std::vector<int32_t>({3, 7, 1}));
  EXPECT_EQ(qx_actor_freemessage(a, 0), nullptr);
  EXPECT_EQ(a->messages, nullptr);
  EXPECT_EQ(qx_actor_getnbmessage(a), 0);
}

// 501 pushes in debug mode: the warning from the 501st on, in dark red, and
// the debugger asked to stop; nothing is dropped. Then drained.
TEST(qx_actor, five_hundred_and_one_messages_in_debug_mode) {
  actlevel l;
  qx_tactor* a = l[1];
  qx_sys_setdebugmode(1);
  for (int32_t i = 0; i < 500; ++i) qx_actor_pushmessage(a, 1, i, 0);
  EXPECT_EQ(qx_actor_getnbmessage(a), 500);
  std::vector<std::string> said = qx_test_console([&] { qx_actor_pushmessage(a, 1, 500, 0); });
  EXPECT_EQ(said, std::vector<std::string>({"qx_actor_pushmessage() warning: More than 500 messages in actor:", "a1"}));
  char text[128];
  int32_t colour = 0;
  for (int32_t back : {1, 2}) {
    qx_winbox_getconsolline(qx_winbox_getconsolnbline() - back, text, &colour);
    EXPECT_EQ(colour, 0x8000) << text;
  }
  EXPECT_EQ(qx_actor_getnbmessage(a), 501);
  int32_t type, parameter, id = -1;
  EXPECT_EQ(qx_actor_getnextmessage(a, &type, &parameter, &id)->parameter, 0) << "the oldest stays current";
  // Outside debug mode no word.
  qx_sys_setdebugmode(0);
  EXPECT_TRUE(qx_test_console([&] { qx_actor_pushmessage(a, 1, 501, 0); }).empty());
  int32_t drained = 0;
  while (qx_actor_popmessage(a, -1) == 0) ++drained;
  EXPECT_EQ(drained, 502);
  EXPECT_EQ(qx_actor_getnbmessage(a), 0);
}

TEST(qx_actor, messages_refused_without_the_level) {
  actlevel l;
  qx_tactor* a = l[0];
  qx_tactormessage* m = qx_actor_pushmessage(a, 1, 2, 3);
  ASSERT_NE(m, nullptr);
  // Another level installed: a's level is no longer the current one.
  qx_tbase* other = qx_base_new();
  qx_base_install(other);
  std::vector<std::string> said = qx_test_console([&] { EXPECT_EQ(qx_actor_pushmessage(a, 1, 2, 3), nullptr); });
  EXPECT_EQ(said, std::vector<std::string>({"qx_actor_pushmessage() error: Actor not in the installed base!"}));
  EXPECT_EQ(qx_actor_popmessage(a, -1), -1);
  EXPECT_EQ(qx_actor_getnbmessage(a), 1);
  qx_base_uninstall(other);
  qx_base_free(other);
  said = qx_test_console([&] { EXPECT_EQ(qx_actor_pushmessage(a, 1, 2, 3), nullptr); });
  EXPECT_EQ(said, std::vector<std::string>({"qx_actor_pushmessage() error: No base installed!"}));
  float x = 5, y = 5, z = 5;
  (void)x, (void)y, (void)z;
  EXPECT_EQ(qx_actor_testcol3d(a, 1, 1.0f), 0);
  EXPECT_EQ(qx_actor_checkactorvisible(a, l[1], 0, 100, 1000, 0, 0, 1, 1, 2), 65536.0f);
  qx_base_setcurrent(l.base);
}

TEST(qx_actor, cloned_variables_follow_the_class) {
  actlevel l;
  qx_tactor* a = l[0];
  qx_actor_clonevar(a);
  EXPECT_EQ(qx_actor_getclonedvar(a), nullptr) << "no class";
  qx_tkesclass* c = l.kes.assemble("Cloned", "mov $d0, 1\nend 0\n");
  ASSERT_NE(c, nullptr);
  qx_kes_insertvariable(c, "g1", QX_KES_INT, 7);
  qx_kes_insertvariable(c, "g2", QX_KES_INT, 8);
  qx_actor_setclass(a, c);
  qx_actor_clonevar(a);
  auto* block = static_cast<uint32_t*>(qx_actor_getclonedvar(a));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0u) << "zeroed";
  // A second snapshot replaces the first (a leak the address sanitizer
  // would report otherwise).
  qx_actor_clonevar(a);
  EXPECT_NE(qx_actor_getclonedvar(a), nullptr);
  qx_actor_freeclonedvar(a);
  EXPECT_EQ(qx_actor_getclonedvar(a), nullptr);
  qx_actor_setclass(a, nullptr);
}

// ---- Sound ----

TEST(qx_actor, sound_states_without_a_voice) {
  actlevel l;
  qx_tactor* a = l[0];
  a->x = 0, a->y = 0, a->z = 0;
  l.base->camerax = 1000.0f;
  // Untracked and out of range: nothing at all.
  qx_actor_playsound(l.base, a, "shot.snd", 200, 0, 100.0f, 0);
  EXPECT_EQ(a->soundstate, 0);
  EXPECT_EQ(a->soundname[0], 0);
  // Tracked out of range: waiting with bit 2, none without.
  qx_actor_playsound(l.base, a, "loop.snd", 200, 3, 100.0f, 4);
  EXPECT_EQ(a->soundstate, 1);
  EXPECT_STREQ(a->soundname, "loop.snd");
  EXPECT_EQ(a->sounddistance, 100.0f);
  qx_actor_playsound(l.base, a, "loop.snd", 200, 3, 100.0f, 2);
  EXPECT_EQ(a->soundstate, 0);
  // In range but no voice (sound off): bit 2 waits.
  l.base->camerax = 10.0f;
  qx_actor_playsound(l.base, a, "loop.snd", 200, 3, 100.0f, 6);
  EXPECT_EQ(a->soundstate, 1);
  // Stopping a waiting sound does not touch the sound layer.
  qx_actor_stopsound(a);
  EXPECT_EQ(a->soundstate, 0);
  qx_actor_updatesound(a, 9, 8, 7.0f);
  EXPECT_EQ(a->volume, 9);
  EXPECT_EQ(a->pitch, 8);
}

// ---- Directions, distances, sight ----

TEST(qx_actor, directions_and_distances_agree_with_the_reference) {
  actlevel l;
  qx_tactor *a = l[0], *b = l[1];
  std::string input, got;
  auto f = [](float v) { return std::to_string(qx_fbits(v)); };
  const int32_t angles[][3] = {{0, 0, 0}, {1024, 2048, 0}, {-300, 7000, 123}, {8191, 4096, -2048}, {100000, -9999, 5}};
  const float v[][3] = {{1, 0, 0}, {3.5f, -2.25f, 100}, {-0.1f, 1e5f, 7}};
  for (const auto& ang : angles) {
    qx_actor_setang(a, ang[0], ang[1], ang[2]);
    const std::string as = "[" + std::to_string(ang[0]) + "," + std::to_string(ang[1]) + "," + std::to_string(ang[2]) + "]";
    float x, y, z;
    qx_actor_getvector3d(a, &x, &y, &z);
    input += "{\"op\":\"vector3d\",\"ang\":" + as + "}\n";
    got += acthex(x) + " " + acthex(y) + " " + acthex(z) + "\n";
    for (const auto& p : v) {
      float px = p[0], pz = p[2];
      qx_actor_transformvector2d(a, &px, &pz);
      input += "{\"op\":\"transform2d\",\"ang\":" + as + ",\"v\":[" + f(p[0]) + "," + f(p[2]) + "]}\n";
      got += acthex(px) + " " + acthex(pz) + "\n";
      x = p[0], y = p[1], z = p[2];
      qx_actor_transformvector3d(a, &x, &y, &z);
      input += "{\"op\":\"transform3d\",\"ang\":" + as + ",\"v\":[" + f(p[0]) + "," + f(p[1]) + "," + f(p[2]) + "]}\n";
      got += acthex(x) + " " + acthex(y) + " " + acthex(z) + "\n";
      qx_actor_setcamerafollow(b, p[0], p[1], p[2], ang[0], ang[1], ang[2], 12.5f, 250.0f);
      input += "{\"op\":\"camerafollow\",\"p\":[" + f(p[0]) + "," + f(p[1]) + "," + f(p[2]) + "],\"ang\":" + as +
               ",\"height\":" + f(12.5f) + ",\"distance\":" + f(250.0f) + "}\n";
      got += acthex(b->x) + " " + acthex(b->y) + " " + acthex(b->z) + "\n";
    }
  }
  const float places[][6] = {{0, 0, 0, 0, 10, 0}, {1, 2, 3, -4, 5.5f, 60}, {100, -7, 3, 2, 2, 2}};
  for (const auto& p : places) {
    a->x = p[0], a->y = p[1], a->z = p[2];
    b->x = p[3], b->y = p[4], b->z = p[5];
    const std::string ab = "\"a\":[" + f(p[0]) + "," + f(p[1]) + "," + f(p[2]) + "],\"b\":[" + f(p[3]) + "," +
                           f(p[4]) + "," + f(p[5]) + "]";
    input += "{\"op\":\"distance2d\"," + ab + "}\n{\"op\":\"distance3d\"," + ab + "}\n";
    got += acthex(qx_actor_getactordistance2d(a, b)) + "\n" + acthex(qx_actor_getactordistance3d(a, b)) + "\n";
  }
  for (float s : {1600.0f, 2.0f, 0.0f, 1e-30f, 3e38f}) {
    input += "{\"op\":\"fastsqrt\",\"x\":" + f(s) + "}\n";
    got += acthex(qx_driver_fastsqrt(s)) + "\n";
  }
  EXPECT_EQ(got, actreference("qx_actor_reference.py", input));
  // The hand-worked cases: 10 apart vertically is 41.0 by the approximate
  // root (the exact 40.0 is not what the actors see); following at angles 0.
  a->x = a->y = a->z = 0;
  b->x = 0, b->y = 10, b->z = 0;
  EXPECT_EQ(qx_actor_getactordistance2d(a, b), 41.0f);
  EXPECT_EQ(qx_actor_getactordistance2d(a, nullptr), 0.0f);
}

TEST(qx_actor, angle_deltas_and_sight) {
  actlevel l(true);
  qx_tactor *a = l[0], *b = l[1];
  a->x = a->y = a->z = 0;
  a->ax = a->ay = 0;
  b->x = 0, b->y = 0, b->z = -100;
  int32_t pitch = 9, pitchdelta = 9, heading = 9, headingdelta = 9;
  qx_actor_getactorangdelta(a, b, &pitch, &pitchdelta, &heading, &headingdelta);
  EXPECT_EQ(heading, (qx_eng3d_getargument(0.0f, -100.0f) + 2048) & 8191);
  EXPECT_EQ(headingdelta, heading - a->ay);
  EXPECT_EQ(pitchdelta, pitch - a->ax);
  colhooks hooks;
  // Nearer than near: seen, whatever lies between; beyond far: the distance.
  EXPECT_EQ(qx_actor_checkactorvisible(a, b, 200, 1000, 1, 0, 0, 5, 1, 3), 0.0f);
  EXPECT_EQ(qx_actor_checkactorvisible(a, b, 0, 50, 1, 0, 0, 5, 1, 3), qx_driver_fastsqrt(10000.0f));
  EXPECT_TRUE(colcalls.empty());
  // Mode 3 with sight radius 0: the view angle alone.
  const int32_t h = (qx_eng3d_getargument(0.0f, -100.0f) + 2048) & 8191;
  a->ay = h;
  EXPECT_EQ(qx_actor_checkactorvisible(a, b, 0, 1000, 10, 0, 0, 0, 1, 3), 0.0f);
  EXPECT_TRUE(colcalls.empty());
  a->ay = h + 2000;
  EXPECT_EQ(qx_actor_checkactorvisible(a, b, 0, 1000, 10, 0, 0, 0, 1, 3), 65536.0f);
  EXPECT_EQ(qx_actor_checkactorvisible(a, b, 0, 1000, 10, 0, 0, 0, 1, 1), 65536.0f);
  EXPECT_EQ(qx_actor_checkactorvisible(a, b, 0, 1000, 10, 0, 0, 0, 1, 0), 65536.0f);
  EXPECT_EQ(qx_actor_checkactorvisible(a, a, 0, 1000, 10, 0, 0, 0, 1, 2), 65536.0f);
  // Mode 2: the sight line from eye to eye; the floor stops a line to a
  // target below it: the shortfall is the distance left.
  b->y = 40;
  EXPECT_EQ(qx_actor_checkactorvisible(a, b, 0, 1000, 10, -20, 0, 2, 1, 2), qx_driver_fastsqrt(42.0f * 42.0f));
  EXPECT_EQ(colstring(colcalls), "c(0,-20,0 r2 -> 0,40,-100) ");
  // Mode 3 inside the view with a sight radius: the same line.
  a->ay = h;
  colcalls.clear();
  EXPECT_EQ(qx_actor_checkactorvisible(a, b, 0, 1000, 10, -20, 0, 2, 1, 3), qx_driver_fastsqrt(42.0f * 42.0f));
  EXPECT_EQ(colcalls.size(), 1u);
  b->y = -10;
  EXPECT_EQ(qx_actor_checkactorvisible(a, b, 0, 1000, 10, -20, 0, 2, 1, 2), 0.0f) << "nothing in the way";
}

namespace {

// The sound device as the driver's hooks: open, every start answered with
// voice 3, and every start, update and stop recorded.
std::string soundcalls;
int32_t soundon() { return 1; }
int32_t soundplayed() {
  soundcalls += "p";
  return 3;
}
int32_t soundupdated() {
  soundcalls += "u" + std::to_string(qx_plugin_callbackgetintparameter(0));
  return 0;
}
int32_t soundstopped() {
  soundcalls += "s" + std::to_string(qx_plugin_callbackgetintparameter(0));
  return 0;
}

}  // namespace

// A tracked sound (flag bit 2) on an actor walking 10 a frame away from the
// listener and back, frame by frame: started in range, updated while in
// range, stopped and waiting (state 1) out of it, started again on return.
TEST(qx_actor, tracked_sound_walks_out_of_range_and_back) {
  actlevel l;
  qx_tactor* a = l[0];
  qx_tcallback* hooks[] = {
      qx_plugin_callbackinsert("qx_driver_issoundenabledcb", reinterpret_cast<void (*)()>(soundon)),
      qx_plugin_callbackinsert("qx_driver_soundplaycb", reinterpret_cast<void (*)()>(soundplayed)),
      qx_plugin_callbackinsert("qx_driver_soundupdatecb", reinterpret_cast<void (*)()>(soundupdated)),
      qx_plugin_callbackinsert("qx_driver_soundstopcb", reinterpret_cast<void (*)()>(soundstopped))};
  soundcalls.clear();
  a->x = a->y = a->z = 0;
  qx_actor_playsound(l.base, a, "loop.snd", 200, 0, 150.0f, 4);
  EXPECT_EQ(soundcalls, "p");
  EXPECT_EQ(a->soundstate, 2);
  EXPECT_EQ(a->voice, 3);
  qx_sys_forcetimer(20.0f);
  int32_t state = 2;
  for (int32_t frame = 0; frame <= 60; ++frame) {
    SCOPED_TRACE(frame);
    a->x = static_cast<float>(frame <= 30 ? frame * 10 : (60 - frame) * 10);
    soundcalls.clear();
    qx_base_updateactoranim(l.base, a);
    const bool near = qx_driver_fastsqrt(a->x * a->x) < 150.0f;
    std::string want;
    if (state == 2 && near) {
      want = "u3";
    } else if (state == 2) {
      want = "s3", state = 1;
    } else if (near) {
      want = "p", state = 2;
    }
    EXPECT_EQ(soundcalls, want);
    EXPECT_EQ(qx_actor_getsoundstate(a), state);
  }
  EXPECT_EQ(state, 2);
  // Stopped while waiting: state 0 and no word to the sound layer.
  a->soundstate = 1;
  soundcalls.clear();
  qx_actor_stopsound(a);
  EXPECT_EQ(soundcalls, "");
  EXPECT_EQ(a->soundstate, 0);
  a->soundstate = 2;
  // Stopped while playing: the voice goes, state 0; out of range without
  // bit 2 the sound ends instead of waiting.
  soundcalls.clear();
  qx_actor_stopsound(a);
  EXPECT_EQ(soundcalls, "s3");
  EXPECT_EQ(a->soundstate, 0);
  qx_actor_playsound(l.base, a, "loop.snd", 200, 0, 150.0f, 2);
  a->x = 1000.0f;
  soundcalls.clear();
  qx_base_updateactoranim(l.base, a);
  EXPECT_EQ(soundcalls, "s3");
  EXPECT_EQ(a->soundstate, 0);
  for (qx_tcallback* h : hooks) qx_plugin_callbackdelete(h);
  qx_sys_forcetimer(0.0f);
}

// A level of actors saved, read back and installed: every actor in the
// install state, whatever the run before the save had left in its record.
TEST(qx_actor, saved_level_installs_every_actor_afresh) {
  qx_test_folder folder;
  {
    actlevel l(true);
    for (int32_t i = 0; i < 3; ++i) {
      qx_tactor* a = l[i];
      qx_actor_setfirstpos(a, 10.0f * i, -5.0f, 3.0f);
      qx_actor_setfirstang(a, i, 2 * i, 3 * i);
      qx_actor_move(a, 7, 7, 7);
      qx_actor_enableshadow(a);
      qx_actor_setshadowcolor(a, 1, 2, 3, 4);
      qx_actor_setshadowzlimit(a, 5.0f);
      qx_actor_disablecollision3d(a);
      a->blendfactor = 0.25f;
      a->soundstate = 1;
    }
    qx_actor_pushmessage(l[0], 1, 2, 3);
    qx_base_save(l.base, "actors.wld");
  }
  qx_test_kesfresh kes;
  qx_tbase* base = qx_base_load("actors.wld");
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(base->actorcount, 3);
  qx_base_install(base);
  for (int32_t i = 0; i < 3; ++i) {
    qx_tactor* a = &base->actors[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(a->flags, 5);
    EXPECT_EQ(std::vector<float>({a->x, a->y, a->z}), std::vector<float>({10.0f * i, -5.0f, 3.0f}));
    EXPECT_EQ(std::vector<float>({a->prevx, a->colx, a->coly}), std::vector<float>({10.0f * i, 10.0f * i, -5.0f}));
    EXPECT_EQ(std::vector<int32_t>({a->ax, a->ay, a->az}), std::vector<int32_t>({i, 2 * i, 3 * i}));
    EXPECT_EQ(std::vector<int32_t>(a->shadowcolor, a->shadowcolor + 4), std::vector<int32_t>({255, 0, 0, 0}));
    EXPECT_EQ(a->shadowprecision, 3.0f);
    EXPECT_EQ(a->shadowzlimit, 2048.0f);
    EXPECT_EQ(a->shadowmaterial, 0);
    EXPECT_EQ(a->shadowrender, 0);
    EXPECT_EQ(std::vector<float>({a->colnormx, a->colnormy, a->colnormz}), std::vector<float>({0, -1, 0}));
    EXPECT_EQ(a->sector, -1);
    EXPECT_EQ(a->messagecount, 0);
    EXPECT_EQ(a->messages, nullptr);
    EXPECT_EQ(a->currentmessage, nullptr);
    EXPECT_EQ(a->soundstate, 0);
    EXPECT_EQ(a->blendfactor, 1.0f);
    EXPECT_EQ(a->runninganim, 0);
    EXPECT_EQ(a->currentanim, 0);
    EXPECT_EQ(a->clonedvar, nullptr);
    EXPECT_EQ(a->automat, nullptr);
    EXPECT_EQ(a->linkparent, nullptr);
    EXPECT_EQ(a->colheight, 50.0f);
    EXPECT_EQ(a->colradius, 10.0f);
  }
  qx_base_uninstall(base);
  qx_base_free(base);
}
