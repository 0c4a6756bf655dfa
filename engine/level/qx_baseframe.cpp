// qx_baseframe: one frame of a running level: the script passes, the
// automats, the actors' animation and 3D sound, and the drawing of the
// world, the level lights, the static and actor shadows, the actors with
// their attachments, the projectiles and the particles.
//
// The passes are cooperative: a script that has more to do in this frame
// answers nonzero and is run again, the others are not; a frame that never
// settles is cut after pass 256 with the script error report, so a broken
// script costs a frame, not the program.
#include <cstring>

#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_base.h"
#include "qx_basework.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_light.h"
#include "qx_model.h"
#include "qx_particle.h"
#include "qx_eventbox.h"
#include "qx_player.h"
#include "qx_plugin.h"
#include "qx_projectile.h"
#include "qx_scn3d.h"
#include "qx_shadow3d.h"
#include "qx_skin.h"
#include "qx_sound.h"
#include "qx_soundmixer.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_base);

// Passes count from 0 and the limit is tested after the work, so pass 256 still runs: 257 rounds
// at most in one frame.
constexpr int32_t kmaxpass = 256;
constexpr int32_t kplugin3d = 0x40;  // pipeline flag: a 3D plug-in draws
constexpr int32_t ksoundloop = 4;   // actor sound flag: the sound loops

// What a floor above draws over each frame (the editor's test-run line).
void (*overlay)() = nullptr;

// This lock stops the manage entries of actors and projectiles, the automats and the animation.
// The base's own manage script and the manage hook still run, so either of them can lift it.
bool managelocked(const qx_tbase* b) { return (b->flags & QX_BASE_LOCK) != 0; }
// This lock leaves out lights, shadows, actors, projectiles and particles. The base's display
// scripts and the display hooks still run.
bool displaylocked(const qx_tbase* b) { return (b->flags & QX_BASE_LOCKDISPLAY) != 0; }

// Projectile cells of the pool, the next one fetched before the current one
// is handled (a handled one may be deleted).
template <class F>
void eachprojectile(qx_tbase* b, F&& f) {
  if (!b->projectiles) return;
  void* cell = qx_xarray_getcellfirst(b->projectiles, 0);
  while (cell) {
    void* next = qx_xarray_getnextcell(b->projectiles, cell);
    f(static_cast<qx_tactor*>(cell));
    cell = next;
  }
}

// The next light is looked up after f returns, unlike in eachprojectile, so f may change the light
// it gets but must not delete it.
template <class F>
void eachimmediatelight(qx_tbase* b, F&& f) {
  if (!b->immediatelights) return;
  for (void* cell = qx_xarray_getcellfirst(b->immediatelights, 0); cell;
       cell = qx_xarray_getnextcell(b->immediatelights, cell))
    f(static_cast<qx_tlight*>(cell));
}

float camdistance(const qx_tbase* b, float x, float y, float z) {
  const float dx = x - b->camerax, dy = y - b->cameray, dz = z - b->cameraz;
  return qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz);
}

// Removes a dead projectile: its sound, wrapper and variable cell go with it.
void dropprojectile(qx_tbase* b, qx_tactor* p) {
  // The order matters: the sound, the owner and the variable cell are all reached through p, so
  // the cell that holds p is deleted last.
  qx_actor_stopsound(p);
  if (p->owner) {
    qx_tdestroycallback destroy = p->destroy;
    void* owner = p->owner;
    // Both fields are cleared before the call, so a destroy callback that comes back to this actor
    // finds no owner and cannot be run for it twice.
    p->owner = nullptr, p->destroy = nullptr;
    if (destroy) destroy(owner);
  }
  qx_projectile_freeclonedvar(b, p);
  qx_xarray_deletecurrentcell(b->projectiles, p, kSource, __LINE__);
}

// Level of detail by the camera distance and the skin's levels.
int32_t pickdetail(const qx_tbase* b, qx_tskin* skin, float d) {
  // A distance equal to a limit already takes the coarser level. With limits 100 and 300, a skin
  // that has level 2 gives 0 at 99, 1 at 100 and 2 at 300; a skin that stops at level 1 still
  // gives 1 at 300.
  if (qx_skin_getscn3d(skin, 2)) return d >= b->distancelod2 ? 2 : d >= b->distancelod1 ? 1 : 0;
  if (qx_skin_getscn3d(skin, 1)) return d >= b->distancelod1 ? 1 : 0;
  return 0;
}

// The light sums of one drawing: -1 until computed.
struct lightsums {
  // The three sums are set to 0 together before lights are added, so testing red alone is enough.
  // An actor with no light in range has sums of 0, which count as computed.
  float red = -1.0f, green = -1.0f, blue = -1.0f;
  bool computed() const { return red >= 0.0f; }
};

// Dynamic light of a model's actor on its level scene, by the model's type;
// the mode the skin is processed in after it (6 when a pre-pass ran).
int32_t dynamiclight(qx_tbase* b, qx_tmodel* model, qx_tskin* skin, int32_t level, const qx_tactor* where,
                     int32_t actorsector, lightsums* sums, int32_t mode, int32_t prepassmode, const qx_tactor* pose,
                     qx_tskin* parentskin, int32_t parentlevel, qx_tobj3d* attach) {
  // Type 1 sets a light colour on the scene, type 2 multiplies the summed light into it after a
  // pre-pass, and type 3 adds the lights one by one after a pre-pass. With another type neither
  // the scene nor the sums are touched.
  const int32_t type = model->dynamiclighttype;
  if (type < 1 || type > 3) return mode;
  qx_tscn3d* scene = qx_skin_getscn3d(skin, level);
  // The pre-pass takes the same pose, parent and counts as the caller's final qx_skin_process;
  // only the mode differs. Keep the two calls in step, or the light is worked out for another pose
  // than the one drawn.
  auto prepass = [&] {
    qx_skin_process(skin, b->world, level, pose->x, pose->y, pose->z, pose->ax, pose->ay, pose->az, parentskin,
                    parentlevel, attach, pose->lastcount, pose->blendcount, pose->blendfactor, prepassmode);
  };
  // The pre-pass must come before the loop here, because the loop already writes each light to the
  // scene. Type 2 can wait, as it needs the finished sums.
  if (type == 3) {
    prepass();
    mode = 6;
  }
  float cx, cy, cz, reach;
  // Distances are measured from the centre of the actor's sphere. Its reach is not used, so a
  // light counts only when the centre itself lies within the light's radius.
  qx_base_actorsphere(where, &cx, &cy, &cz, &reach);
  // An attached actor takes the sums of its parent when they were made.
  const bool fresh = !sums->computed();
  if (fresh) sums->red = sums->green = sums->blue = 0.0f;
  // Type 3 walks the lights even when the sums exist, since it needs each light's place and colour
  // and not a total.
  if (fresh || type == 3) {
    qx_tmatrix* m = qx_world3d_getmatrix(b->world);
    eachimmediatelight(b, [&](qx_tlight* l) {
      if ((l->flags & QX_LIGHT_DISABLED) || !(l->flags & QX_LIGHT_ACTOR) || l->radius == 0.0f) return;
      if (!qx_world3d_issectorlinked(b->world, l->sector, actorsector)) return;
      const float dx = l->x - cx, dy = l->y - cy, dz = l->z - cz;
      const float k = qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz);
      // Written as a negated range so that a distance that is not a number is refused too. What
      // passes has k below the radius, so the division by the radius further down has a positive
      // divisor.
      if (!(k >= 0.0f && k < l->radius)) return;
      if (type == 3) {
        // The position is converted in local copies, because the same light is used again for
        // other actors and for the shadows and must keep its world coordinates.
        float px = l->x, py = l->y, pz = l->z;
        qx_eng3d_projectpointtocamera3d(b->camerax, b->cameray, b->cameraz, m, &px, &py, &pz);
        if (scene) qx_scn3d_addomnidst(scene, l->red, l->green, l->blue, px, py, pz, l->radius);
        return;
      }
      if (!fresh) return;
      // The light falls off linearly from the centre to the radius. With radius 10 and distance
      // 2.5, a is 0.75, and a red of 200 adds 0.75 * 200 / 255, about 0.59. Several lights add up
      // and are not cut at 1.0 here.
      float a = 1.0f - k / l->radius;
      if (a > 1.0f) a = 1.0f;
      sums->red += a * static_cast<float>(l->red) / 255.0f;
      sums->green += a * static_cast<float>(l->green) / 255.0f;
      sums->blue += a * static_cast<float>(l->blue) / 255.0f;
    });
  }
  // The sums are kept on a scale where 255 became 1.0, so they are scaled back: 0.59 gives about
  // 150.
  if (type == 1) {
    if (scene) qx_scn3d_setenvlightcolor(scene, sums->red * 255.0f, sums->green * 255.0f, sums->blue * 255.0f);
  } else if (type == 2) {
    prepass();
    if (scene)
      qx_scn3d_mulambientdst(scene, qx_ftoi(sums->red * 255.0f), qx_ftoi(sums->green * 255.0f),
                             qx_ftoi(sums->blue * 255.0f));
    mode = 6;
  }
  return mode;
}

// The actor's shadow projected from every shadow-casting light onto the
// sectors drawn this frame.
void actorshadow(qx_tbase* b, qx_tskin* skin, const qx_tactor* owner, const qx_tactor* pose, qx_tskin* parentskin,
                 int32_t parentlevel, qx_tobj3d* attach) {
  // The level comes from qx_base_toplevel and not from the camera distance, so it can differ from
  // the level just drawn. That is why the skin is processed again below before anything is
  // projected.
  const int32_t level = qx_base_toplevel(skin);
  qx_tscn3d* scene = qx_skin_getscn3d(skin, level);
  // An actor whose sector is unknown (-1) can still be drawn, but it casts no shadow.
  if (!scene || owner->sector == -1 || !qx_world3d_issectorrendered(b->world, owner->sector)) return;
  // These settings are not passed with the projection, so all of them are set for each actor
  // first; one left out would keep the value of the shadow before it.
  qx_shadow3d_setmaterial(owner->shadowmaterial);
  qx_shadow3d_setcolor(owner->shadowcolor[0], owner->shadowcolor[1], owner->shadowcolor[2], owner->shadowcolor[3]);
  qx_shadow3d_setrender(owner->shadowrender);
  qx_shadow3d_setprecision(owner->shadowprecision);
  qx_skin_process(skin, b->world, level, pose->x, pose->y, pose->z, pose->ax, pose->ay, pose->az, parentskin,
                  parentlevel, attach, pose->lastcount, pose->blendcount, pose->blendfactor, 3);
  float nx, ny, nz;
  qx_actor_getcolnorm(const_cast<qx_tactor*>(owner), &nx, &ny, &nz);
  qx_tmatrix* m = qx_world3d_getmatrix(b->world);
  for (int32_t s = b->world->sectorcount - 1; s >= 0; --s) {
    if (!(b->world->sectors[s].flags & QX_WORLD3DSECTOR_DRAWN)) continue;
    eachimmediatelight(b, [&](qx_tlight* l) {
      if ((l->flags & QX_LIGHT_DISABLED) || !(l->flags & QX_LIGHT_SHADOW)) return;
      qx_shadow3d_projectdst(b->camerax, b->cameray, b->cameraz, m, scene, pose->x, pose->y, pose->z, nx, ny, nz,
                             l->x, l->y, l->z, l->radius);
    });
  }
}

bool shadowson(const qx_tbase* b) { return (b->flags & QX_BASE_SHADOW) != 0; }

// The hook every drawn model calls, with its model index.
void displaymodelhook(qx_tbase* b, int32_t model) { qx_base_runhook(QX_HOOK_qx_base_displaymodel, b, true, model); }

// Draws one actor (or projectile, which has no shadow and no attachments).
void drawactor(qx_tbase* b, qx_tactor* a, bool projectile) {
  qx_tmodel* model = a->model;
  if (!model || model->customskin) return;
  // Distance and sector are refreshed before the test of the displayed flag, so a hidden actor
  // keeps current values and its sector search can go on from the last known sector when it is
  // shown again.
  const float d = camdistance(b, a->x, a->y, a->z);
  a->cameradistance = d;
  a->sector = qx_world3d_testsector(b->world, a->sector, a->x, a->y, a->z);
  if (!(a->flags & QX_ACTOR_DISPLAYED)) return;
  float cx, cy, cz, reach;
  qx_base_actorsphere(a, &cx, &cy, &cz, &reach);
  if (projectile) {
    // A projectile is tested by its sector alone, and one with no known sector (-1) is drawn. The
    // sphere and occluder tests are for actors.
    if (a->sector != -1 && !qx_world3d_issectorrendered(b->world, a->sector)) return;
  } else if (!qx_world3d_isspheresectorvisible(b->world, a->sector, cx, cy, cz, reach) ||
             !qx_world3d_issphereoccludervisible(b->world, a->sector, cx, cy, cz, reach)) {
    return;
  }
  qx_tskin* skin = model->skin;
  if (!skin) return;
  const int32_t clips = qx_skin_getnbanim(skin);
  // The running clip must exist in the skin: with 5 clips, clip 5 is not drawn. A skin without
  // clips passes whatever the number is.
  if (clips != 0 && a->runninganim >= clips) return;
  // An attached actor is drawn in the loop below when its parent's turn comes, so drawing it here
  // would show it twice. Its distance and sector have been refreshed by now.
  if (!projectile && a->linkparent) return;
  const int32_t level = pickdetail(b, skin, d);
  // One set of sums serves the actor and all that is attached to it. If the parent's type is
  // outside 1 to 3 the sums stay at -1, and the first attached model with such a type begins them,
  // measured from the parent's sphere.
  lightsums sums;
  int32_t mode = dynamiclight(b, model, skin, level, a, a->sector, &sums, 2, 1, a, nullptr, 0, nullptr);
  qx_skin_process(skin, b->world, level, a->x, a->y, a->z, a->ax, a->ay, a->az, nullptr, 0, nullptr, a->lastcount,
                  a->blendcount, a->blendfactor, mode);
  displaymodelhook(b, a->modelindex);
  if (projectile) return;
  const bool shadows = shadowson(b);
  if (shadows && (a->flags & QX_ACTOR_SHADOW) && d < a->shadowzlimit)
    actorshadow(b, skin, a, a, nullptr, 0, nullptr);

  // Attached actors move and animate with this one.
  for (qx_tactor* t = a->linknext; t; t = t->linknext) {
    // Attached actors get no visibility test of their own: they are reached only when the parent
    // has passed its tests, and disappear with it.
    qx_tmodel* tm = t->model;
    if (!tm || !tm->skin || !(t->flags & QX_ACTOR_DISPLAYED)) continue;
    qx_tskin* ts = tm->skin;
    const int32_t tclips = qx_skin_getnbanim(ts);
    // An attached skin plays the parent's clip number, so it needs that clip as well: with the
    // parent in clip 3, an attached skin with 3 clips is left out.
    if (tclips != 0 && tclips <= a->runninganim) continue;
    // The attached skin picks its own level from the parent's distance, while the joint on the
    // next line is indexed by the parent's level, because it belongs to the parent's scene. The
    // two levels may differ.
    const int32_t tlevel = pickdetail(b, ts, d);
    qx_tobj3d* attach = t->linkobj[level];
    // Modes 5 and 4 take the place of the parent's 2 and 1 when a skin is processed on an
    // attachment object.
    int32_t tmode = 5;
    tmode = dynamiclight(b, tm, ts, tlevel, a, a->sector, &sums, tmode, 4, a, skin, level, attach);
    qx_skin_process(ts, b->world, tlevel, a->x, a->y, a->z, a->ax, a->ay, a->az, skin, level, attach, a->lastcount,
                    a->blendcount, a->blendfactor, tmode);
    displaymodelhook(b, a->modelindex);
    // The attached actor's flag decides whether it casts a shadow; the distance limit, colour,
    // material and precision are the parent's.
    if (shadows && (t->flags & QX_ACTOR_SHADOW) && d < a->shadowzlimit) actorshadow(b, ts, a, a, skin, level, attach);
  }
}

// The static shadows of world objects, from every shadow-casting light.
void staticshadows(qx_tbase* b, qx_tmatrix* m) {
  for (int32_t i = 0; i < b->shadowcount; ++i) {
    qx_tshadow* s = &b->shadows[i];
    // The cheap tests come first: a shadow without a scene, in a sector not rendered, or with an
    // object index out of range is dropped before any distance or sphere is worked out.
    if (!s->scene || !qx_world3d_issectorrendered(b->world, s->sector)) continue;
    if (s->object < 0 || s->object >= s->scene->objectcount) continue;
    qx_tobj3d* o = s->scene->objects[s->object];
    if (!o) continue;
    const float cx = o->x + o->centre[0], cy = o->y + o->centre[1], cz = o->z + o->centre[2];
    if (!(qx_eng3d_getdistpoint(b->camerax, b->cameray, b->cameraz, cx, cy, cz) < s->zlimit)) continue;
    // The sphere tested is four times the object's, so a shadow can still be drawn when its object
    // is just out of view. An object of radius 2 is tested with a sphere of 8.
    const float r = 4.0f * o->radius;
    if (!qx_world3d_isspheresectorvisible(b->world, s->sector, cx, cy, cz, r) ||
        !qx_world3d_issphereoccludervisible(b->world, s->sector, cx, cy, cz, r))
      continue;
    qx_shadow3d_setcolor(s->color[0], s->color[1], s->color[2], s->color[3]);
    qx_shadow3d_setrender(s->render);
    qx_shadow3d_setmaterial(s->material);
    qx_shadow3d_setprecision(s->precision);
    eachimmediatelight(b, [&](qx_tlight* l) {
      if ((l->flags & QX_LIGHT_DISABLED) || !(l->flags & QX_LIGHT_SHADOW)) return;
      float nx, ny, nz;
      // The direction is straight down the y axis turned by the shadow's own angles; it does not
      // depend on the light.
      qx_eng3d_rotatepoint3d(0.0f, -1.0f, 0.0f, s->ax, s->ay, s->az, &nx, &ny, &nz);
      qx_shadow3d_projectsrc(b->camerax, b->cameray, b->cameraz, m, s->object, s->scene, s->x, s->y, s->z, nx, ny,
                             nz, l->x, l->y, l->z, l->radius);
    });
  }
}

// The 3D sound of an actor by its state: 1 starts when in range, 2 follows
// the actor and stops out of range (to start again later when it loops).
void actorsound(qx_tbase* b, qx_tactor* a) {
  if (a->soundstate != 1 && a->soundstate != 2) return;
  const float d = camdistance(b, a->x, a->y, a->z);
  const bool inrange = d < a->sounddistance;
  if (a->soundstate == 1) {
    if (!inrange) return;
    a->voice = qx_sound_play3d(a->soundname, b->camerax, b->cameray, b->cameraz, b->cameraax, b->cameraay,
                               b->cameraaz, a->x, a->y, a->z, a->volume, a->pitch, a->sounddistance, a->soundflags);
    // A voice of -1 means the sound did not start. The state then stays 1 and the start is tried
    // again next frame.
    a->soundstate = a->voice == -1 ? 1 : 2;
    return;
  }
  if (inrange) {
    qx_sound_update3d(a->voice, b->camerax, b->cameray, b->cameraz, b->cameraax, b->cameraay, b->cameraaz, a->x, a->y,
                      a->z, a->volume, a->pitch, a->sounddistance);
  } else {
    qx_sound_stop(a->voice);
    // A looping sound goes back to waiting and starts again when in range; one that does not loop
    // ends here. With a sound distance of 50, an actor at exactly 50 is already out of range.
    a->soundstate = (a->soundflags & ksoundloop) ? 1 : 0;
  }
}

// The manage entry of one actor or projectile in pass p.
int32_t manageactor(qx_tactor* a, int32_t p) {
  if (!a->kesclass || a->labels[QX_CLASSLABEL_MANAGE] < 0) return 0;
  // The answer of the last pass decides: pass 0 runs every actor that has the entry, and an actor
  // that answered 0 rests until the next frame.
  if (p != 0 && a->scriptstate == 0) return 0;
  a->scriptstate = qx_base_runactor(a, QX_CLASSLABEL_MANAGE, true, p);
  return a->scriptstate;
}

}  // namespace

// ---- The frame ----

int32_t qx_base_manage(qx_tbase* base) {
  // The two halves can be called apart, with other work between them, but the start must come
  // first: it clears the flags that would make the automats and the drawing be skipped as already
  // done.
  if (!base) return 0;
  qx_base_startmanage(base);
  return qx_base_endmanage(base);
}

void qx_base_startmanage(qx_tbase* base) {
  if (!base) return;
  base->flags &= ~QX_BASE_AUTOMATDONE;
  for (int32_t i = 0; i < base->actorcount; ++i) {
    qx_tactor* a = &base->actors[i];
    // The positions are saved before a manage script or an automat runs in this frame, so prevx,
    // prevy and prevz hold where the actor stood at the start of the frame.
    a->prevx = a->x, a->prevy = a->y, a->prevz = a->z;
  }
  eachprojectile(base, [](qx_tactor* a) { a->prevx = a->x, a->prevy = a->y, a->prevz = a->z; });
  if (base->eventboxes)
    for (int32_t i = qx_xarray_getnbcell(base->eventboxes) - 1; i >= 0; --i) {
      // The cells of this array hold pointers to boxes and not the boxes themselves, hence the
      // second dereference, and a pointer may be null.
      qx_teventbox* box = *static_cast<qx_teventbox**>(qx_xarray_getcell(base->eventboxes, i, 0));
      if (box) box->sector = qx_world3d_testsector(base->world, box->sector, box->x, box->y, box->z);
    }
  // The level lights are copied here, before the manage scripts run, so a level light changed by
  // such a script shows its new values one frame later.
  qx_base_startdisplay(base);
}

int32_t qx_base_endmanage(qx_tbase* base) {
  if (!base) return 0;
  qx_sound_mixer();
  for (int32_t p = 0, hook = 0;; ++p) {
    int32_t r = 0;
    if (base->kesclass && base->labels[QX_CLASSLABEL_MANAGE] >= 0 && (p == 0 || base->baseresult != 0)) {
      // The pass number is pushed as the script's argument, so the script can tell its first run
      // in the frame from the repeated ones.
      qx_kes_pushint(p);
      r = qx_base_runlabel(base->kesclass, base->labels[QX_CLASSLABEL_MANAGE]);
      base->baseresult = r;
    }
    if (p == 0 || hook != 0) {
      hook = qx_base_runhook(QX_HOOK_qx_base_manage, base, true, p);
      // The answers are joined with a bitwise or: one nonzero answer is enough to bring another
      // pass.
      r |= hook;
    }
    // The lock is read again in every pass, so a base script that sets it stops the actors from
    // that same pass on.
    if (!managelocked(base)) {
      for (int32_t i = 0; i < base->actorcount; ++i) r |= manageactor(&base->actors[i], p);
      eachprojectile(base, [&](qx_tactor* a) {
        r |= manageactor(a, p);
        // A projectile is removed right after its own manage entry. Its answer has been counted
        // already, so a dying one can still ask for another pass.
        if (a->flags & QX_ACTOR_DEAD) dropprojectile(base, a);
      });
    }
    if (r == 0) break;
    if (p >= kmaxpass) {
      qx_kestools_reporterror("../../sources/qx_base.cpp", __LINE__);
      break;
    }
  }
  if (!managelocked(base)) {
    // Automats go before the animation, because the animation step also places each actor's 3D
    // sound and should use the position the automats leave.
    qx_base_forcemanageautomat(base);
    for (int32_t i = 0; i < base->actorcount; ++i) qx_base_updateactoranim(base, &base->actors[i]);
    eachprojectile(base, [&](qx_tactor* a) { qx_base_updateactoranim(base, a); });
  }
  qx_base_enddisplay(base);
  qx_eng3d_flush();
  qx_eng3d_clearscreen();
  // The quit flag is tested after the drawing, so the frame in which quitting was asked for is
  // still drawn. It is cleared so that a later call does not quit again; -1 tells the caller to go
  // on.
  if (base->flags & QX_BASE_QUIT) {
    base->flags &= ~QX_BASE_QUIT;
    return base->quitcode;
  }
  return -1;
}

void qx_base_startdisplay(qx_tbase* base) {
  if (!base) return;
  base->flags &= ~QX_BASE_DISPLAYED;
  // The zeros are ignored, because a light is given and is copied whole.
  if (!displaylocked(base))
    for (int32_t i = 0; i < base->lightcount; ++i) qx_base_launchimmediatelight(base, &base->lights[i], 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // The clock advances even when the display is locked, so the time handed to the world does not
  // stand still.
  base->clock += qx_driver_gettimer();
  qx_world3d_setcamera(base->world, base->camerax, base->cameray, base->cameraz, base->cameraax, base->cameraay,
                       base->cameraaz);
  qx_world3d_startdisplay(base->world, base->clock);
  qx_base_runhook(QX_HOOK_qx_base_display3dbegin, base);
}

void qx_base_enddisplay(qx_tbase* base) {
  if (!base || (base->flags & QX_BASE_DISPLAYED)) return;
  // Drawn once a frame: a forced drawing makes the regular one do nothing.
  base->flags |= QX_BASE_DISPLAYED;
  qx_tworld3d* w = base->world;
  // The camera is set again because scripts may have moved it since qx_base_startdisplay.
  qx_world3d_setcamera(w, base->camerax, base->cameray, base->cameraz, base->cameraax, base->cameraay, base->cameraaz);
  if (base->kesclass) qx_base_runlabel(base->kesclass, base->labels[QX_CLASSLABEL_DISPLAY3D]);
  const bool locked = displaylocked(base);
  if (!locked && w)
    eachimmediatelight(base, [&](qx_tlight* l) {
      // The sector is found for every light, even one that does not light the world, because
      // dynamiclight later compares it with the actor's sector.
      l->sector = qx_world3d_testsector(w, l->sector, l->x, l->y, l->z);
      if ((l->flags & QX_LIGHT_DISABLED) || !(l->flags & QX_LIGHT_WORLD)) return;
      qx_world3d_addomni(w, l->red, l->green, l->blue, l->x, l->y, l->z, l->radius);
      if (qx_eng3d_getflag() & kplugin3d)
        qx_driver_render3daddstaticlight(l->x, l->y, l->z, l->radius, l->red, l->green, l->blue);
    });
  qx_tmatrix* m = qx_world3d_getmatrix(w);
  if (!locked && w) {
    if (shadowson(base)) staticshadows(base, m);
    // All the display entries run before the first actor is drawn, so a script may still move any
    // actor, including one earlier in the list.
    for (int32_t i = 0; i < base->actorcount; ++i) {
      qx_tactor* a = &base->actors[i];
      if (a->kesclass && a->labels[QX_CLASSLABEL_DISPLAY3D] >= 0) qx_base_runactor(a, QX_CLASSLABEL_DISPLAY3D, false, 0);
    }
    for (int32_t i = 0; i < base->actorcount; ++i) drawactor(base, &base->actors[i], false);
    eachprojectile(base, [&](qx_tactor* a) { drawactor(base, a, true); });
    qx_particle_display(base);
  }
  qx_base_runhook(QX_HOOK_qx_base_display3dend, base);
  qx_world3d_enddisplay(w, locked ? 0 : 1);
  // Launched lights live for one drawing. One launched after this line, as by a 2D display script,
  // stays in the pool and lights the next frame.
  if (base->immediatelights) qx_xarray_deleteall(base->immediatelights, kSource, __LINE__);
  if (!(qx_eng3d_getflag() & kplugin3d)) {
    if (base->kesclass) qx_base_runlabel(base->kesclass, base->labels[QX_CLASSLABEL_DISPLAY2D]);
    qx_base_runhook(QX_HOOK_qx_base_display2d, base);
  }
  // Called last, so it draws over the 2D scripts as well, and also when a 3D plug-in is active and
  // those scripts are skipped here.
  if (overlay) overlay();
}

// One pointer serves all bases; null turns the overlay off.
void qx_base_setframeoverlay(void (*draw)()) { overlay = draw; }

void qx_base_forcemanageautomat(qx_tbase* base) {
  // A script may call this early to have the automats moved at once; the regular call in
  // qx_base_endmanage then does nothing. While the base is locked the done flag is not set, so the
  // automats can still run later in the frame.
  if (!base || (base->flags & (QX_BASE_AUTOMATDONE | QX_BASE_LOCK))) return;
  for (int32_t i = 0; i < base->actorcount; ++i) {
    qx_tactor* a = &base->actors[i];
    if (!a->automat) continue;
    qx_automat_process(a->automat);
    if (qx_tplayer* player = qx_automat_getptrplayer(a->automat)) qx_player_process(player);
  }
  base->flags |= QX_BASE_AUTOMATDONE;
}

// What a script changes after this call is not drawn until the next frame, since the regular
// drawing is then skipped.
void qx_base_forcedisplay(qx_tbase* base) { qx_base_enddisplay(base); }

void qx_base_launchimmediatelight(qx_tbase* base, qx_tlight* light, int32_t sector, float x, float y, float z,
                                     int32_t red, int32_t green, int32_t blue, float radius, int32_t flags) {
  if (!base || !base->immediatelights) return;
  auto* cell = static_cast<qx_tlight*>(qx_xarray_insertcellfirst(base->immediatelights, kSource, __LINE__));
  if (!cell) return;
  if (light) {
    // The pool holds a copy, so the caller keeps its light, and the sector found while drawing is
    // written to the copy only.
    std::memcpy(cell, light, sizeof(qx_tlight));
    return;
  }
  // The fields that have no argument here start at zero, whatever the cell held before.
  std::memset(cell, 0, sizeof(qx_tlight));
  cell->sector = sector;
  cell->x = x, cell->y = y, cell->z = z;
  cell->red = red, cell->green = green, cell->blue = blue;
  cell->radius = radius;
  cell->flags = flags;
}

// The base keeps ownership, and the cells go at the end of each drawing, so a pointer to one must
// not be held across frames.
qx_txarray* qx_base_getimmediatelightxarray(qx_tbase* base) { return base ? base->immediatelights : nullptr; }

void qx_base_updateactoranim(qx_tbase* base, qx_tactor* a) {
  if (!base || !a) return;
  qx_tmodel* model = a->model;
  qx_tskin* skin = model ? model->skin : nullptr;
  const bool custom = model && model->customskin;
  const int32_t frame = qx_driver_gettimer();
  // Kept before they are overwritten, because the blend below starts from the old clip and the
  // count it had.
  const int32_t oldanim = a->runninganim, oldprevious = a->lastcount;
  // lastcount and animcount bound the stretch played in this frame, and the skin looks for events
  // between them. With a count of 120 and a frame of 20 they become 120 and 140.
  a->lastcount = a->animcount;
  a->animcount += frame;
  if (a->currentanim == a->runninganim) {
    a->animevent = 0;
  } else {
    // currentanim is the clip asked for and runninganim the one played. On a change the count
    // restarts from the clip's first value, and animevent begins at 1 so that the change itself is
    // reported.
    a->runninganim = a->currentanim;
    a->animevent = 1;
    a->lastcount = qx_base_initanim(model, a->runninganim);
    a->animcount = a->lastcount + frame;
  }
  if (a->flags & QX_ACTOR_BLEND) {
    // The sum past 1.0 is kept for the frame that reached it (the skin
    // blends by it); only the next frame holds exactly 1.0.
    if (a->blendfactor < 1.0f) a->blendfactor += qx_driver_getftimer() * 0.003f;
    else a->blendfactor = 1.0f;
    // This follows the growth step on purpose: a clip change replaces the factor with the new
    // blend's starting value.
    if (oldanim != a->runninganim) {
      a->blendanim = qx_skin_initanimblendanim(skin, oldanim, a->runninganim);
      // When the blend starts from the old clip itself it goes on from that clip's last count, so
      // the pose does not jump; a different blend clip starts at its own beginning.
      a->blendcount = a->blendanim != oldanim ? qx_skin_initanim(skin, a->blendanim) : oldprevious;
      a->blendfactor = qx_skin_initanimblend(skin, oldanim, a->runninganim);
    }
  } else {
    a->blendfactor = 1.0f;
  }
  if (custom) {
    qx_tcallback* entry = qx_plugin_gethook(QX_HOOK_qx_skin_updateanim);
    if (entry) {
      qx_plugin_callbacksetvoidparameter(0, model);
      qx_plugin_callbacksetintparameter(1, a->runninganim);
      qx_plugin_callbacksetintparameter(2, a->lastcount);
      // The count is passed by address, so the plug-in can change it, as qx_skin_updateanim can in
      // the other branch.
      qx_plugin_callbacksetvoidparameter(3, &a->animcount);
      a->animevent |= qx_plugin_callbackrunintfunction(entry);
    }
  } else {
    a->animevent |= qx_skin_updateanim(skin, a->runninganim, a->lastcount, &a->animcount);
  }
  actorsound(base, a);
}
