// qx_baseinstall: a loaded level made playable and back: its program
// unpacked and bound, its pictures, world and model skins handed to the
// renderer, the run-time pools made and the script classes' install passes
// run; uninstall, restart, the save-game entry points, and the level-wide
// editing of the level editor (merge, world replacement, texture import and
// reduction, clip shortening).
//
// Each actor with a class runs with its own copy of the class's variables,
// made when install binds the class: the class's variables are a single set
// shared by every actor of the class, and the copy is written into them
// before each of the actor's runs and taken back after.
#include <cstring>
#include <string>

#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_base.h"
#include "qx_basework.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_filememory.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_light.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_model.h"
#include "qx_packfile.h"
#include "qx_particle.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_plugin.h"
#include "qx_projectile.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_base);

// The level editor's edit mode, set by the editor.
using editmode = int32_t (*)();
// Null until an editor sets it. While it is null fastrendering answers false, so install and
// restart load the level's program.
constinit editmode editmodehook = nullptr;

// Limit on the install pass number. Passes count from 0 and the test comes after a pass has run,
// so passes 0 to 256, 257 in all, can run before the loop is given up.
constexpr int32_t kmaxpass = 256;
constexpr int32_t kmessagecell = static_cast<int32_t>(sizeof(qx_tactormessage));  // one actor message (native widths)

// Both pointers are cleared before the callback runs, so a callback that comes back to the record
// finds no owner, and a second release of the same record does nothing.
void release(void** owner, qx_tdestroycallback* destroy) {
  if (!*owner) return;
  void* o = *owner;
  qx_tdestroycallback d = *destroy;
  *owner = nullptr, *destroy = nullptr;
  if (d) d(o);
}

bool samename(const char* a, const char* b) { return qx_str_cmpcase(a, b) == 0; }

// All three must hold: a hook is set, it reports a non-zero mode, and the baseeditor_fastrendering
// key is not 0. The level is then shown without its program, so no script of the level is loaded
// or run.
bool fastrendering() {
  return editmodehook && editmodehook() != 0 &&
         qx_field_getnamedkeyint(qx_sys_getfield(), "baseeditor_fastrendering", -1) != 0;
}

// The stored program unpacked through the memory files and loaded; its
// classes given the engine's operations.
void loadprogram(qx_tbase* b) {
  // The stored bytes go through two memory files: they are installed as base.pak and unpacked into
  // a new block, and that block is installed as base.kex for the script loader. A level without a
  // program skips this, and its link stays as it was.
  if (b->kezsize > 0 && b->kez) {
    qx_filememory_directinstall("base.pak", b->kez, b->kezsize);
    void* bytes = nullptr;
    int32_t size = 0;
    qx_packfile_load("base.pak", nullptr, &bytes, &size);
    qx_filememory_uninstall("base.pak");
    if (bytes) {
      qx_filememory_directinstall("base.kex", bytes, size);
      // The handle is the first class of the program's link group, which
      // frees every class loaded with it.
      if (qx_tkesclass* c = qx_kes_load("base.kex")) b->link = static_cast<int32_t>(qx_to32(c));
      // The memory file is withdrawn before its block is freed, so the name base.kex does not
      // outlast the bytes behind it.
      qx_filememory_uninstall("base.kex");
      qx_mem_dealloc(bytes, kSource, __LINE__);
    }
  }
  // Goes over the whole class table, not just the classes loaded above, so it also runs when the
  // level has no program of its own.
  for (int32_t i = 0; i < qx_kes_getnbclass(); ++i) qx_kestools_ginstall(qx_kes_getindexedclass(i));
}

// A link of 0 means no program is loaded. It is set back to 0 after the free, so a second call, or
// an uninstall after a fast-rendering restart, does nothing. The class pointers held by the level
// and its actors must not be used after this.
void freeprogram(qx_tbase* b) {
  if (!b->link) return;
  qx_kes_freelink(static_cast<qx_tkesclass*>(qx_from32(static_cast<uint32_t>(b->link))));
  b->link = 0;
}

// Looks every entry point up by name once, so that later runs only index the table. Without a
// class each entry becomes -1, the value the run functions take as "no such label".
void resolvelabels(qx_tkesclass* c, int32_t* labels) {
  for (int32_t k = 0; k < QX_CLASSLABEL_COUNT; ++k) labels[k] = c ? qx_kes_getlabeladress(c, qx_classlabel_names[k]) : -1;
}

void freesnapshot(qx_tactor* a) {
  if (a->clonedvar) qx_mem_dealloc(a->clonedvar, kSource, __LINE__);
  a->clonedvar = nullptr;
}

// The actor takes the class: its labels and its own copy of the variables.
void bindclass(qx_tactor* a, qx_tkesclass* c) {
  a->kesclass = c;
  resolvelabels(c, a->labels);
  // If two loaded classes carry the actor's class name, the later one in the table binds it again,
  // and the copy made for the first is freed here.
  freesnapshot(a);
  // A class without variables gives size 0. The copy then stays null, and qx_base_runactor skips
  // both the write into the class and the taking back.
  const int32_t size = qx_kes_getsizeclonedvar(c);
  if (size > 0) {
    a->clonedvar = qx_mem_clearalloc(static_cast<uint32_t>(size), kSource, __LINE__);
    // The copy starts with the values the class's variables hold at this moment, before any
    // install pass has run.
    if (a->clonedvar) qx_kes_clonevar(c, static_cast<uint32_t*>(a->clonedvar));
  }
}

// The placed state of an actor (flags 5: displayed, blending).
void placeactor(qx_tbase* b, qx_tactor* a) {
  freesnapshot(a);
  a->flags = QX_ACTOR_DISPLAYED | QX_ACTOR_BLEND;
  // The class is dropped here and bound again by name later in qx_base_installruntime. Actors must
  // therefore be placed before the class loop, or this would undo the binding.
  a->kesclass = nullptr;
  resolvelabels(nullptr, a->labels);
  a->linkparent = nullptr;
  a->linkobj[0] = a->linkobj[1] = a->linkobj[2] = nullptr;
  a->linknext = nullptr;
  // The pointer is found again from the stored index. An index such as -1, or one at or past
  // modelcount, gives no model, and the collision height and radius below then become 0.
  a->model = a->modelindex >= 0 && a->modelindex < b->modelcount ? &b->models[a->modelindex] : nullptr;
  a->automat = nullptr;
  a->currentanim = a->runninganim = 0;
  a->sector = -1;
  float h = 0.0f, r = 0.0f;
  if (a->model) h = a->model->colheight, r = a->model->colradius;
  a->colheight = h, a->colradius = r;
  a->blendfactor = 1.0f;
  a->messagecount = 0;
  a->messages = a->currentmessage = nullptr;
  // A state left by an earlier run would update or stop a voice of that run.
  a->soundstate = QX_ACTORSOUND_NONE;
  // Both counters start at the first value of clip 0. Without a model qx_base_initanim gives 0.
  a->animcount = a->lastcount = qx_base_initanim(a->model, 0);
  a->colnormx = 0.0f, a->colnormy = -1.0f, a->colnormz = 0.0f;
  a->ax = a->firstax, a->ay = a->firstay, a->az = a->firstaz;
  // The current, previous and collision positions all start at the placed point, so the first
  // comparison of position with previous position shows no movement.
  a->prevx = a->x = a->colx = a->firstx;
  a->prevy = a->y = a->coly = a->firsty;
  a->prevz = a->z = a->colz = a->firstz;
  a->shadowmaterial = 0;
  a->shadowcolor[0] = 255, a->shadowcolor[1] = a->shadowcolor[2] = a->shadowcolor[3] = 0;
  a->shadowrender = 0;
  a->shadowprecision = 3.0f;
  a->shadowzlimit = 2048.0f;
}

// The static shadow's sector, object and material found in the world.
void resolveshadow(qx_tworld3d* w, qx_tshadow* s) {
  qx_tworld3dsector* sector = qx_world3d_getnamedsector(w, s->sectorname);
  // With an unknown sector name the shadow keeps the scene, object and material it had.
  if (!sector) return;
  s->scene = sector->scene;
  s->sector = qx_world3d_getsectorindex(w, sector);
  s->object = -1;
  for (int32_t i = 0; s->scene && i < s->scene->objectcount; ++i)
    if (s->scene->objects[i] && std::strcmp(s->scene->objects[i]->name, s->objectname) == 0) {
      s->object = i;
      break;
    }
  // Without a matching object the scene is cleared too, so a set scene means that object is a
  // valid index into it. The sector index stays, and the material is still looked up.
  if (s->object < 0) s->scene = nullptr;
  s->material = qx_world3d_getmaterial3dindex(w, qx_world3d_getnamedmaterial3d(w, s->materialname));
}

// Every actor with a class runs the label with the arguments of its kind.
void everyactor(qx_tbase* b, int32_t which, void* record) {
  // Actors run in array order. Both callers have already refused a null record, so each run gets
  // the record as its one argument.
  for (int32_t i = 0; i < b->actorcount; ++i) {
    qx_tactor* a = &b->actors[i];
    if (a->kesclass && a->labels[which] >= 0) qx_base_runactor(a, which, false, 0, record);
  }
}

}  // namespace

void qx_base_seteditmodehook(int32_t (*editmode)()) { editmodehook = editmode; }

// ---- What the run-time sources share ----

int32_t qx_base_runlabel(qx_tkesclass* c, int32_t label) {
  // Label 0 is a real entry point and only negative ones are missing. Nothing is executed for a
  // missing one, so arguments already pushed would stay behind: callers that push must test the
  // label first, as the ones here do.
  if (!c || label < 0) return 0;
  qx_kes_execute(c, label, 0, 0.0f, 0);
  return qx_kes_getvariabledresult();
}

int32_t qx_base_runactor(qx_tactor* a, int32_t which, bool withpass, int32_t pass, void* record, bool pushactor) {
  // Tested before anything is pushed or written into the class, so a refused run leaves the script
  // stack and the shared variables alone.
  if (!a->kesclass || a->labels[which] < 0) return 0;
  if (a->clonedvar) qx_kes_restoreclonedvar(a->kesclass, static_cast<uint32_t*>(a->clonedvar));
  // The push order is pass, actor, record. An install run pushes the pass number and the actor,
  // while a load or save run pushes only the record.
  if (withpass) qx_kes_pushint(pass);
  if (pushactor) qx_kes_pushvoid(qx_to32(a));
  if (record) qx_kes_pushvoid(qx_to32(record));
  const int32_t result = qx_base_runlabel(a->kesclass, a->labels[which]);
  // Takes back what the script changed. Without this the next actor of the same class would
  // overwrite the values with its own copy, and this actor would lose its changes.
  if (a->clonedvar) qx_kes_clonevar(a->kesclass, static_cast<uint32_t*>(a->clonedvar));
  return result;
}

int32_t qx_base_runhook(int32_t hook, qx_tbase* base, bool withint, int32_t value) {
  qx_tcallback* entry = qx_plugin_gethook(hook);
  // The 0 given for an unregistered hook is also what the install loop reads as "finished", so a
  // level without plug-ins asks for no further passes.
  if (!entry) return 0;
  qx_plugin_callbacksetvoidparameter(0, base);
  if (withint) qx_plugin_callbacksetintparameter(1, value);
  return qx_plugin_callbackrunintfunction(entry);
}

qx_tskin* qx_base_actorskin(const qx_tactor* a) { return a && a->model ? a->model->skin : nullptr; }

int32_t qx_base_initanim(qx_tmodel* model, int32_t clip) {
  if (!model) return 0;
  if (!model->customskin) return qx_skin_initanim(model->skin, clip);
  qx_tcallback* entry = qx_plugin_gethook(QX_HOOK_qx_skin_initanim);
  // A custom-skin model whose hook is not registered gets 0. It does not fall back to the built-in
  // skin's counter.
  if (!entry) return 0;
  qx_plugin_callbacksetvoidparameter(0, model);
  qx_plugin_callbacksetintparameter(1, clip);
  return qx_plugin_callbackrunintfunction(entry);
}

void qx_base_releasemodels(qx_tbase* b) {
  for (int32_t i = 0; i < b->modelcount; ++i) release(&b->models[i].owner, &b->models[i].destroy);
}

void qx_base_releaseactors(qx_tbase* b) {
  for (int32_t i = 0; i < b->actorcount; ++i) release(&b->actors[i].owner, &b->actors[i].destroy);
}

void qx_base_releaselights(qx_tbase* b) {
  for (int32_t i = 0; i < b->lightcount; ++i) release(&b->lights[i].owner, &b->lights[i].destroy);
}

// ---- Install and uninstall ----

void qx_base_install(qx_tbase* base) {
  if (!base) return;
  qx_sys_launchprogressbar("Installing base...");
  // Runs before the level becomes the current one and before its program is loaded, so no class of
  // that program exists yet.
  qx_base_runhook(QX_HOOK_qx_base_preinstall, base);
  qx_base_setcurrent(base);
  qx_sys_launchprogressbar("Installing base classes...");
  if (!fastrendering()) {
    loadprogram(base);
    // The level's kesclass is only set later, in qx_base_installruntime, so the class is searched
    // by name here. Each loaded class named base that has a preinstall label is run, with the
    // level as its argument.
    for (int32_t i = 0; i < qx_kes_getnbclass(); ++i) {
      qx_tkesclass* c = qx_kes_getindexedclass(i);
      if (!samename(qx_kes_getclassname(c), "base")) continue;
      const int32_t label = qx_kes_getlabeladress(c, "preinstall");
      if (label < 0) continue;
      qx_kes_pushvoid(qx_to32(base));
      qx_base_runlabel(c, label);
    }
  }
  qx_tworld3d* w = base->world;
  qx_sys_launchprogressbar("Installing base bitmaps...");
  for (int32_t i = 0; i < base->bitmapcount; ++i) {
    qx_tmaterial3d* src = base->bitmaps[i];
    // A picture is skipped when there is no world to take it, the slot is empty or the material
    // has no bitmap.
    if (!w || !src || !src->bitmap) continue;
    qx_tmaterial3d* m = qx_material3d_new();
    // The world's material gets a copy of the bitmap, so the level keeps its own picture and can
    // be installed again from it.
    qx_material3d_setbitmap(m, qx_bitmap_copy(src->bitmap));
    m->animation = src->animation;
    m->animationspeed = src->animationspeed;
    m->blocksizex = src->blocksizex, m->blocksizey = src->blocksizey;
    m->flags = src->flags;
    // The pictures must be in the world before qx_world3d_install below, so that it covers them
    // together with the world's own materials.
    qx_world3d_insertmaterial3d(w, m);
  }
  qx_world3d_install(w);
  qx_sys_launchprogressbar("Installing base models...");
  for (int32_t i = 0; i < base->modelcount; ++i) {
    qx_tmodel* model = &base->models[i];
    if (w && model->skin) qx_skin_install(w, model->skin);
    // Each model remembers its place in the array, and the flag bit is added to up to three scenes
    // of its skin without touching their other flags.
    model->installindex = i;
    for (int32_t l = 0; l < 3; ++l)
      if (qx_tscn3d* s = qx_skin_getscn3d(model->skin, l)) qx_scn3d_setflag(s, qx_scn3d_getflag(s) | 1);
  }
  qx_world3d_installmaterial3d(w);
  // Kept apart from the steps above so that qx_base_restart can repeat the run-time half while
  // world, pictures and skins stay installed.
  qx_base_installruntime(base);
}

void qx_base_installruntime(qx_tbase* b) {
  if (!b) return;
  qx_sys_launchprogressbar("Installing base parameters...");
  // The whole flag word is replaced, so any bit left by an earlier run is gone. Only a
  // render_shadow value of 0 turns shadows off.
  b->flags = qx_field_getnamedkeyint(qx_sys_getfield(), "render_shadow", -1) != 0 ? QX_BASE_SHADOW : 0;
  b->distancelod1 = 1000.0f, b->distancelod2 = 2000.0f;
  b->camerax = b->cameray = b->cameraz = 0.0f;
  b->cameraax = b->cameraay = b->cameraaz = 0;
  b->clock = 0;
  b->camerasector = -1;
  qx_sys_launchprogressbar("Installing base actors...");
  for (int32_t i = 0; i < b->actorcount; ++i) placeactor(b, &b->actors[i]);
  qx_sys_launchprogressbar("Installing base lights...");
  for (int32_t i = 0; i < b->lightcount; ++i) {
    qx_tlight* l = &b->lights[i];
    // Lights go back to their placed position, which undoes any movement of an earlier run. The
    // sector is set to -1, as for actors and event boxes.
    qx_light_setpos(l, l->firstx, l->firsty, l->firstz);
    l->sector = -1;
  }
  qx_sys_launchprogressbar("Installing base shadows...");
  for (int32_t i = 0; i < b->shadowcount; ++i) resolveshadow(b->world, &b->shadows[i]);
  qx_sys_launchprogressbar("Installing base eventboxes...");
  for (int32_t i = 0; b->eventboxes && i < qx_xarray_getnbcell(b->eventboxes); ++i) {
    // The cells hold pointers to boxes, not the boxes themselves, hence the double pointer. Empty
    // cells are passed over.
    qx_teventbox* box = *static_cast<qx_teventbox**>(qx_xarray_getcell(b->eventboxes, i, 0));
    if (!box) continue;
    box->sector = -1;
    qx_eventbox_setpos(box, box->firstx, box->firsty, box->firstz);
    // A box that was switched off during an earlier run is active again after a restart.
    qx_eventbox_enable(box);
  }
  qx_sys_launchprogressbar("Installing base Kes classes...");
  // The pools are only made when absent. After qx_base_uninstallruntime they are all null, so a
  // restart gets fresh ones.
  if (!b->messages) b->messages = qx_xarray_newfreelist(kmessagecell, kSource, __LINE__);
  b->kesclass = nullptr;
  resolvelabels(nullptr, b->labels);
  // One pool holds the variable copies of all projectile classes, so its cell must fit the
  // largest. With classes of 12 and 40 bytes the cell is 40, and with none it stays at 4.
  int32_t projectilevars = 4;
  for (int32_t i = 0; i < qx_kes_getnbclass(); ++i) {
    qx_tkesclass* c = qx_kes_getindexedclass(i);
    if (qx_kes_getlabeladress(c, "base::classprojectile") >= 0) {
      const int32_t size = qx_kes_getsizeclonedvar(c);
      if (size > projectilevars) projectilevars = size;
    }
    const char* name = qx_kes_getclassname(c);
    if (samename(name, "base")) {
      // If several classes are named base, the last in the table is the one the level keeps.
      b->kesclass = c;
      resolvelabels(c, b->labels);
    }
    for (int32_t k = 0; k < b->actorcount; ++k) {
      qx_tactor* a = &b->actors[k];
      // An empty class name means an actor without a script. The names must match exactly here,
      // while the level's own class is found through samename.
      if (a->classname[0] && std::strcmp(a->classname, name) == 0) bindclass(a, c);
    }
  }
  qx_sys_launchprogressbar("Installing base projectiles...");
  if (!b->projectiles) b->projectiles = qx_xarray_newfreelist(static_cast<int32_t>(sizeof(qx_tactor)), kSource, __LINE__);
  if (!b->projectilevars) b->projectilevars = qx_xarray_newfreelist(projectilevars, kSource, __LINE__);
  qx_sys_launchprogressbar("Installing base particles...");
  qx_particle_install();
  if (!b->particles) b->particles = qx_xarray_newfreelist(static_cast<int32_t>(sizeof(qx_tparticle)), kSource, __LINE__);
  if (!b->immediatelights)
    b->immediatelights = qx_xarray_newfreelist(static_cast<int32_t>(sizeof(qx_tlight)), kSource, __LINE__);

  qx_sys_launchprogressbar("Executing base Kes classes...");
  // Pass 0 runs everybody; later passes run only those whose last result was non-zero. If the base
  // class returns 1 then 0, and one actor 1, 1, 0, then pass 1 runs both, pass 2 only the actor,
  // and the loop ends after pass 2 because r stays 0.
  for (int32_t p = 0, hook = 0;; ++p) {
    int32_t r = 0;
    if (p == 0 || hook != 0) {
      hook = qx_base_runhook(QX_HOOK_qx_base_install, b, true, p);
      r = hook;
    }
    // The level's class runs ahead of the actors in each pass, so an actor's install can rely on
    // what the base script set up in the same pass.
    if (b->kesclass && b->labels[QX_CLASSLABEL_INSTALL] >= 0 && (p == 0 || b->baseresult != 0)) {
      qx_kes_pushint(p);
      qx_kes_pushvoid(qx_to32(b));
      b->baseresult = qx_base_runlabel(b->kesclass, b->labels[QX_CLASSLABEL_INSTALL]);
      r |= b->baseresult;
    }
    for (int32_t i = 0; i < b->actorcount; ++i) {
      qx_tactor* a = &b->actors[i];
      // The state of an earlier run does not matter on pass 0, where the test on scriptstate is
      // not applied.
      if (!a->kesclass || a->labels[QX_CLASSLABEL_INSTALL] < 0 || (p != 0 && a->scriptstate == 0)) continue;
      a->scriptstate = qx_base_runactor(a, QX_CLASSLABEL_INSTALL, true, p, nullptr, true);
      r |= a->scriptstate;
    }
    if (r == 0) break;
    if (p >= kmaxpass) {
      qx_kestools_reporterror("../../sources/qx_base.cpp", __LINE__);
      break;
    }
  }
}

void qx_base_uninstallruntime(qx_tbase* b) {
  if (!b) return;
  // The hook and the base script run first, while actors, projectiles and pools still exist.
  qx_base_runhook(QX_HOOK_qx_base_uninstall, b);
  if (b->kesclass) qx_base_runlabel(b->kesclass, b->labels[QX_CLASSLABEL_UNINSTALL]);
  int32_t automats = 0;
  for (int32_t i = 0; i < b->actorcount; ++i) {
    qx_tactor* a = &b->actors[i];
    // Messages go back while their pool still exists; the pools are freed further down.
    qx_actor_freemessage(a, -1);
    if (a->kesclass) {
      // The uninstall script must see this actor's own values. They are not taken back afterwards,
      // since the copy is freed right below.
      if (a->clonedvar) qx_kes_restoreclonedvar(a->kesclass, static_cast<uint32_t*>(a->clonedvar));
      qx_base_runlabel(a->kesclass, a->labels[QX_CLASSLABEL_UNINSTALL]);
      a->kesclass = nullptr;
    }
    freesnapshot(a);
    if (a->automat) {
      qx_automat_free(a->automat);
      ++automats;
    }
    a->automat = nullptr;
  }
  // Freeing an automat leaves the family table for the others; it goes
  // with the level's last automat.
  if (automats > 0) qx_automat_freefamily();
  if (b->projectiles) {
    void* cell = qx_xarray_getcellfirst(b->projectiles, 0);
    while (cell) {
      // The next cell is fetched before this one is deleted, because the walk cannot go on from a
      // deleted cell.
      void* next = qx_xarray_getnextcell(b->projectiles, cell);
      auto* p = static_cast<qx_tactor*>(cell);
      qx_actor_freemessage(p, -1);
      if (p->kesclass) {
        if (p->clonedvar) qx_kes_restoreclonedvar(p->kesclass, static_cast<uint32_t*>(p->clonedvar));
        qx_base_runlabel(p->kesclass, p->labels[QX_CLASSLABEL_UNINSTALL]);
      }
      release(&p->owner, &p->destroy);
      // Hands the variable copy back to its pool, so it must come after the uninstall script that
      // reads it and before the pools are freed.
      qx_projectile_freeclonedvar(b, p);
      qx_xarray_deletecurrentcell(b->projectiles, cell, kSource, __LINE__);
      cell = next;
    }
  }
  // Each pool is set to null after its free, which is what lets qx_base_installruntime make it
  // again.
  qx_txarray** pools[] = {&b->messages, &b->projectiles, &b->projectilevars, &b->particles};
  for (qx_txarray** pool : pools) {
    if (*pool) qx_xarray_free(*pool, kSource, __LINE__);
    *pool = nullptr;
  }
  qx_particle_uninstall();
  if (b->immediatelights) qx_xarray_free(b->immediatelights, kSource, __LINE__);
  b->immediatelights = nullptr;
}

void qx_base_uninstall(qx_tbase* base) {
  if (!base) return;
  // Run-time things go first, because their uninstall scripts still need the program and the
  // world. The level's kesclass is left set for the postuninstall step below.
  qx_base_uninstallruntime(base);
  qx_world3d_uninstallmaterial3d(base->world);
  qx_world3d_uninstall(base->world);
  for (int32_t i = 0; i < base->modelcount; ++i)
    if (base->world && base->models[i].skin) qx_skin_uninstall(base->world, base->models[i].skin);
  qx_base_runhook(QX_HOOK_qx_base_postuninstall, base);
  if (base->kesclass) {
    const int32_t label = qx_kes_getlabeladress(base->kesclass, "postuninstall");
    if (label >= 0) {
      qx_kes_pushvoid(qx_to32(base));
      qx_base_runlabel(base->kesclass, label);
    }
  }
  // The last script has run by now. Freed any earlier, the postuninstall label would be called in
  // a class that is gone.
  freeprogram(base);
  base->kesclass = nullptr;
  // Another level may have become current in the meantime, and it is left in place.
  if (qx_base_getcurrent() == base) qx_base_setcurrent(nullptr);
}

void qx_base_restart(qx_tbase* base) {
  if (!base) return;
  qx_base_uninstallruntime(base);
  // The program is freed and loaded again so that the class variables start from their stored
  // values instead of those the last run left. World, pictures and skins are untouched, and
  // neither the preinstall hook nor the preinstall label runs.
  freeprogram(base);
  base->kesclass = nullptr;
  if (!fastrendering()) loadprogram(base);
  qx_base_installruntime(base);
}

void qx_base_loadsequence(qx_tbase* base, void* record) {
  if (!base || !record) return;
  // The level's class gets the record first, then the actors in array order. It has no variable
  // copy, so it works directly on the class's variables.
  if (base->kesclass && base->labels[QX_CLASSLABEL_MEMORYCARDLOAD] >= 0) {
    qx_kes_pushvoid(qx_to32(record));
    qx_base_runlabel(base->kesclass, base->labels[QX_CLASSLABEL_MEMORYCARDLOAD]);
  }
  everyactor(base, QX_CLASSLABEL_MEMORYCARDLOAD, record);
}

void qx_base_savesequence(qx_tbase* base, void* record) {
  if (!base || !record) return;
  // Same order as in qx_base_loadsequence: level first, then actors by index. Scripts that write
  // and read the record one after another depend on the two staying alike.
  if (base->kesclass && base->labels[QX_CLASSLABEL_MEMORYCARDSAVE] >= 0) {
    qx_kes_pushvoid(qx_to32(record));
    qx_base_runlabel(base->kesclass, base->labels[QX_CLASSLABEL_MEMORYCARDSAVE]);
  }
  everyactor(base, QX_CLASSLABEL_MEMORYCARDSAVE, record);
}
