// The object and scene modules' script operations on arbitrary call
// sequences over scenes the harness builds: every operation reached through
// its binding (registered for plug-ins, whose arguments are plain words),
// with object and scene handles that are live, freed, of the wrong type or
// pointing inside a record, indexes and channel counts from anywhere,
// material indices past the slots, keys, matrices and arrays whole, cut by
// the arena's end or missing. Scenes the calls make, copy, read or free are
// followed; what is left live at the end is freed. Saving and loading by
// path are left out: the input would name the files. The path-finding
// graphs' operations run on graph handles of the same kinds (their file
// operations aside), and the level's entities (paths, event boxes, lights)
// likewise; their operations that make records or write files are left out
// (a script owns what it makes). Worlds likewise: their operations get
// world and sector handles of those kinds (live, freed, of another kind,
// inside a record, null), the ones that make worlds or scenes, name files or
// take the harness's scenes left out. Levels likewise: two levels on worlds
// of their own with models (one skinned, with a clip), actors, lights,
// shadows and an event box, run through their operations with level
// handles of those kinds; the ones that make levels, read or write files,
// take records the harness owns or wait for a person left out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "qx_arena.h"
#include "qx_base.h"
#include "qx_array.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_fuzz_caps.h"
#include "qx_fuzz_ops.h"
#include "qx_fuzz_reader.h"
#include "qx_fuzz_start.h"
#include "qx_hold.h"
#include "qx_eventbox.h"
#include "qx_kesbind.h"
#include "qx_light.h"
#include "qx_mem.h"
#include "qx_obj3d.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_skin.h"
#include "qx_screen.h"
#include "qx_world3d.h"

namespace {

struct reader : qx_fuzzreader {
  // Mostly small indexes and counts, sometimes any 32 bits.
  int32_t index() {
    const uint8_t kind = byte();
    return kind < 32 ? int32() : static_cast<int32_t>(kind % 48) - 4;
  }
  float real() { return qx_fuzzreader::real(64.0f); }
};

// What a parameter of an operation is, read from its signature.
enum param : int32_t {
  P_INT, P_FLOAT, P_OUT, P_OBJECT, P_SCENE, P_KEY, P_MATRIX, P_ADDR, P_TEXT, P_NULL, P_GRAPH, P_PATH, P_BOX, P_LIGHT,
  // Worlds (every operation that takes one: the path tools' too) and sectors.
  P_WORLD, P_SECTOR, P_LEVEL
};

struct kinds {
  template <class T>
  static constexpr param of() {
    if constexpr (std::is_same_v<T, qx_tobj3d*>) return P_OBJECT;
    else if constexpr (std::is_same_v<T, qx_tscn3d*>) return P_SCENE;
    else if constexpr (std::is_same_v<T, qx_tquatern*>) return P_KEY;
    else if constexpr (std::is_same_v<T, qx_tmatrix*>) return P_MATRIX;
    else if constexpr (std::is_same_v<T, qx_addr32>) return P_ADDR;
    else if constexpr (std::is_same_v<T, qx_tpathfind*>) return P_GRAPH;
    else if constexpr (std::is_same_v<T, qx_tpath*>) return P_PATH;
    else if constexpr (std::is_same_v<T, qx_teventbox*>) return P_BOX;
    else if constexpr (std::is_same_v<T, qx_tlight*>) return P_LIGHT;
    else if constexpr (std::is_same_v<T, qx_tworld3d*>) return P_WORLD;
    else if constexpr (std::is_same_v<T, qx_tworld3dsector*>) return P_SECTOR;
    else if constexpr (std::is_same_v<T, qx_tbase*>) return P_LEVEL;
    else if constexpr (std::is_same_v<T, const char*>) return P_TEXT;
    else if constexpr (std::is_same_v<T, float>) return P_FLOAT;
    else if constexpr (std::is_same_v<T, int32_t>) return P_INT;
    else if constexpr (std::is_same_v<T, float*> || std::is_same_v<T, int32_t*>) return P_OUT;
    // Owners, property sheets, callbacks and classes: a script that hands
    // the engine such a pointer owns what follows; null here.
    else return P_NULL;
  }
};

using operation = qx_fuzzop<param>;

template <auto F>
operation describe(const char* name) {
  return qx_fuzz_describe<F, kinds>(name);
}

// Entity operations that make records or write files: left to scripts.
bool maker(const char* name) {
  for (const char* word : {"_ginstall", "_new", "_copy", "_load", "_save"})
    if (std::strstr(name, word)) return true;
  return false;
}

std::vector<operation> operations() {
  std::vector<operation> ops;
#define QX_FUZZ_OP(fn) ops.push_back(describe<fn>(#fn));
  QX_OBJ3D_GFUNCS(QX_FUZZ_OP)
  QX_SCN3D_GFUNCS(QX_FUZZ_OP)
  QX_PATHFIND_GFUNCS(QX_FUZZ_OP)
#undef QX_FUZZ_OP
  std::vector<operation> kept;
  for (operation& o : ops) {
    const std::string name = o.name;
    // The ginstalls take a class; save and load take a path; the graphs'
    // chunk forms a handle of a file never opened here.
    if (name.find("ginstall") != std::string::npos || name == "qx_scn3d_save" || name == "qx_scn3d_load" ||
        name.rfind("qx_pathfind_load", 0) == 0 || name.rfind("qx_pathfind_save", 0) == 0)
      continue;
    kept.push_back(std::move(o));
  }
#define QX_FUZZ_ENTITY(fn) \
  if (!maker(#fn)) kept.push_back(describe<fn>(#fn));
  QX_PATH_GFUNCS(QX_FUZZ_ENTITY)
  QX_EVENTBOX_GFUNCS(QX_FUZZ_ENTITY)
  QX_LIGHT_GFUNCS(QX_FUZZ_ENTITY)
#undef QX_FUZZ_ENTITY
  // ---- Worlds ----
  // Besides the makers: the empty world, a build and a conversion make
  // records; a sector insert takes its scene, a scene free frees it and a
  // material merge hands its bitmaps to the world, and the harness's scenes
  // are its own.
  const char* const worldskipped[] = {"qx_world3d_createemptyworld3d", "qx_world3d_build",
                                      "qx_world3d_converttoscn3d",     "qx_world3d_insertsector",
                                      "qx_world3d_freescn3d",          "qx_world3d_updatescn3d"};
#define QX_FUZZ_WORLD(fn)                                                                                    \
  if (!maker(#fn) && std::none_of(std::begin(worldskipped), std::end(worldskipped),                         \
                                  [](const char* skipped) { return !std::strcmp(skipped, #fn); }))          \
    kept.push_back(describe<fn>(#fn));
  QX_WORLD3D_GFUNCS(QX_FUZZ_WORLD)
#undef QX_FUZZ_WORLD
  // ---- End of worlds ----
  // ---- Levels ----
  // Besides the makers: the chunk forms take file handles, the imports and
  // reductions name folders or wait at the console, and the inserts of
  // paths, graphs, boxes and worlds take records the harness owns.
  const char* const levelskipped[] = {"qx_base_loadchunck",   "qx_base_savechunck",  "qx_base_importtexture",
                                      "qx_base_optimizeanim", "qx_base_optimizetexture", "qx_base_insertpath",
                                      "qx_base_insertpathfind", "qx_base_inserteventbox", "qx_base_insertworld3d"};
#define QX_FUZZ_LEVEL(fn)                                                                                    \
  if (!maker(#fn) && std::none_of(std::begin(levelskipped), std::end(levelskipped),                         \
                                  [](const char* skipped) { return !std::strcmp(skipped, #fn); }))          \
    kept.push_back(describe<fn>(#fn));
  QX_BASE_GFUNCS(QX_FUZZ_LEVEL)
#undef QX_FUZZ_LEVEL
  // ---- End of levels ----
  return kept;
}

struct world {
  std::vector<operation> ops;
  qx_tscn3d* scenes[2] = {};
  std::vector<void*> made;  // scenes the calls made, copied or read
  void* freedscene = nullptr;
  void* freedobject = nullptr;
  qx_tquatern* keys = nullptr;  // harness-owned keys in the arena
  qx_tmatrix* matrix = nullptr;  // a harness-owned matrix in the arena
  qx_tpathfind* graphs[2] = {};
  void* freedgraph = nullptr;
  char text[300] = {};
  // Entities made for each input (an operation may free them), and one of
  // each freed before the calls.
  qx_tpath* paths[2] = {};
  qx_teventbox* boxes[2] = {};
  qx_tlight* lights[2] = {};
  void* freedentity[3] = {};
  // Worlds: two made for each input (an operation may free them), one freed
  // before the calls, and sector addresses that are no sectors any more.
  qx_tworld3d* worlds[2] = {};
  void* freedworld = nullptr;
  void* stalesector[2] = {};
  // Levels: two made for each input (an operation may free them) and one
  // freed before the calls.
  qx_tbase* levels[2] = {};
  void* freedlevel = nullptr;
};
world W;
void buildworlds(reader& r);  // the worlds' part of the build, below
void buildlevels(reader& r);  // the levels' part, below

// The scenes a call may still use: the harness's and the made ones that are
// live (a call may have freed any of them).
// A freed scene's address may come back for a new one: each scene once.
std::vector<qx_tscn3d*> livescenes() {
  std::vector<qx_tscn3d*> live;
  auto add = [&](void* s) {
    qx_tscn3d* l = qx_scn3dlive_findscene(s);
    if (l && std::find(live.begin(), live.end(), l) == live.end()) live.push_back(l);
  };
  for (qx_tscn3d* s : W.scenes) add(s);
  for (void* s : W.made) add(s);
  return live;
}

// Points, faces and slots: a box, a sphere and an object of the input's
// points and faces, with two textured slots (one 256 wide, one not).
void build(reader& r) {
  for (qx_tscn3d*& s : W.scenes) s = qx_scn3d_new();
  qx_tscn3d* a = W.scenes[0];
  for (int32_t w : {256, 8}) {
    auto* slot = static_cast<qx_tmaterial3d*>(qx_array_insertcellend(
        &a->materialcount, qx_obj3d_cells(&a->materials), sizeof(qx_tmaterial3d), "fuzz", __LINE__));
    if (!slot) continue;
    *slot = {};
    slot->nextframe = -1;
    slot->bitmap = qx_bitmap_create("t", w, 4, 32);
  }
  qx_scn3d_createbox(a, "box", 0, 0, 0, 1, 2, 3, 0, 12, 255, 10, 20, 30);
  qx_scn3d_createsphere(a, "ball", 5, 0, 0, 2, 4, 1, 20, 255, 40, 50, 60);
  qx_scn3d_insertobj3d(a, "input", r.real(), r.real(), r.real());
  qx_tobj3d* o = qx_scn3d_getindexedobj3d(a, a->objectcount - 1);
  const int32_t points = r.byte() % 12;
  for (int32_t p = 0; p < points; ++p) qx_obj3d_insertpoint(o, r.real(), r.real(), r.real());
  const int32_t faces = r.byte() % 8;
  for (int32_t f = 0; f < faces; ++f) qx_obj3d_insertface(o, r.byte() % 13, r.byte() % 13, r.byte() % 13);
  qx_obj3d_makepointer(o, a);
  qx_scn3d_createbox(W.scenes[1], "other", 1, 1, 1, 1, 1, 1, 0, 2, 255, 1, 1, 1);
  // A scene freed before the calls: its handles must read as null.
  qx_tscn3d* gone = qx_scn3d_new();
  qx_scn3d_insertobj3d(gone, "gone", 0, 0, 0);
  W.freedscene = gone;
  W.freedobject = gone->objects[0];
  qx_scn3d_free(gone);
  // Two graphs of a few linked nodes, and one freed.
  for (qx_tpathfind*& g : W.graphs) {
    g = qx_pathfind_new();
    const int32_t nodes = r.byte() % 6;
    for (int32_t i = 0; i < nodes; ++i) {
      qx_pathfind_insertnode(g);
      qx_pathfind_setnodepos(g, i, r.real(), r.real(), r.real());
      qx_pathfind_setnoderadius(g, i, r.real());
      qx_pathfind_linknode(g, i, r.byte() % 8, r.real());
    }
  }
  qx_tpathfind* left = qx_pathfind_new();
  W.freedgraph = left;
  qx_pathfind_free(left);
  for (int32_t k = 0; k < 2; ++k) {
    W.paths[k] = qx_path_new();
    const int32_t keys = r.byte() % 6;
    for (int32_t i = 0; i < keys; ++i) {
      qx_path_insertkey(W.paths[k], i);
      qx_path_setkey(W.paths[k], i, r.real(), r.real(), r.real(), r.index(), r.index(), r.index());
    }
    qx_path_setanimationspeed(W.paths[k], r.int32());
    W.boxes[k] = qx_eventbox_new();
    qx_eventbox_settype(W.boxes[k], r.byte() % 3);
    qx_eventbox_setsize(W.boxes[k], r.real(), r.real(), r.real());
    qx_eventbox_setang(W.boxes[k], r.index(), r.index(), r.index());
    W.lights[k] = qx_light_new();
  }
  qx_tpath* path = qx_path_new();
  qx_teventbox* box = qx_eventbox_new();
  qx_tlight* light = qx_light_new();
  W.freedentity[0] = path, W.freedentity[1] = box, W.freedentity[2] = light;
  qx_path_free(path);
  qx_eventbox_free(box);
  qx_light_free(light);
  buildworlds(r);
  buildlevels(r);
}

// ---- Worlds ----

// The empty world with two box rooms, joined by portals whose objects and
// targets the input gives (out of range too), and their octrees; and a
// world freed, its sector and a sector past the end after a delete left
// behind as stale addresses.
void buildworlds(reader& r) {
  for (qx_tworld3d*& w : W.worlds) {
    w = qx_world3d_createemptyworld3d();
    for (int32_t k = 0; k < 2; ++k) {
      qx_tscn3d* room = qx_scn3d_new();
      qx_scn3d_createbox(room, "room", r.real(), r.real(), r.real(), 50, 50, 50, 0, 2, 0, 0, 0, 0);
      qx_scn3d_createbox(room, "portal_a", r.real(), r.real(), r.real(), 5, 5, 5, 0, 2, 0, 0, 0, 0);
      qx_world3d_insertsector(w, room);
    }
    const int32_t links = r.byte() % 6;
    for (int32_t k = 0; k < links; ++k)
      qx_world3d_linksector(qx_world3d_getindexedsector(w, r.byte() % 3), r.index(), r.index());
    qx_world3d_insertoctree(w);
  }
  qx_tworld3d* gone = qx_world3d_createemptyworld3d();
  W.freedworld = gone;
  W.stalesector[0] = qx_world3d_getindexedsector(gone, 0);
  qx_world3d_free(gone);
  qx_tworld3d* w = W.worlds[1];
  W.stalesector[1] = qx_world3d_getindexedsector(w, qx_world3d_getnbsector(w) - 1);
  qx_world3d_deletesector(w, 0);
}

// A world handle: live, freed, of another kind, inside a record, or null.
void* worldhandle(reader& r) {
  switch (r.byte() % 6) {
    case 0: return nullptr;
    case 1: return W.freedworld;
    case 2: return W.graphs[r.byte() & 1];
    case 3: return reinterpret_cast<uint8_t*>(W.worlds[r.byte() & 1]) + 4;
    default: return W.worlds[r.byte() & 1];
  }
}

// A sector handle: one of a live world's sectors, stale, inside a sector,
// a world, or null.
void* sectorhandle(reader& r) {
  qx_tworld3d* w = qx_world3d_find(W.worlds[r.byte() & 1]);
  const int32_t n = qx_world3d_getnbsector(w);
  qx_tworld3dsector* live = n > 0 ? qx_world3d_getindexedsector(w, r.byte() % n) : nullptr;
  switch (r.byte() % 6) {
    case 0: return nullptr;
    case 1: return W.stalesector[r.byte() & 1];
    case 2: return live ? reinterpret_cast<uint8_t*>(live) + 4 : nullptr;
    case 3: return w;
    default: return live;
  }
}

// ---- End of worlds ----

// ---- Levels ----

// A level on an empty world: models (the first with a skin of a box and a
// clip), actors on model indexes the input gives (refused ones included),
// lights, shadows, and an event box.
qx_tbase* makelevel(reader& r) {
  qx_tbase* b = qx_base_new();
  b->world = qx_world3d_createemptyworld3d();
  qx_world3d_setuserptr(b->world, b);
  const int32_t models = 1 + r.byte() % 3;
  for (int32_t m = 0; m < models; ++m) qx_base_insertmodel(b, m ? "bare" : "skinned");
  qx_tscn3d* body = qx_scn3d_new();
  qx_scn3d_createbox(body, "body", 0, -5, 0, 5, 5, 5, 0, 2, 255, 1, 2, 3);
  b->models[0].skin = qx_skin_new();
  qx_skin_setscn3d(b->world, b->models[0].skin, body);
  qx_tscn3d* clip = qx_scn3d_new();
  qx_scn3d_createbox(clip, "body", 0, -5, 0, 5, 5, 5, 0, 2, 255, 1, 2, 3);
  for (int32_t k = 0; k < 3; ++k) {
    qx_tquatern q{};
    q.px = static_cast<float>(k), q.qw = 1.0f;
    qx_obj3d_insertquaternanim(qx_scn3d_getnamedobj3d(clip, "body"), k, &q);
  }
  qx_skin_insertanim(b->models[0].skin, clip, "walk");
  qx_scn3d_free(clip);
  b->models[0].flags = r.byte() & 3;
  b->models[0].dynamiclighttype = r.byte() % 5;
  b->models[0].colheight = r.real(), b->models[0].colradius = r.real();
  const int32_t actors = r.byte() % 5;
  for (int32_t a = 0; a < actors; ++a)
    qx_base_insertactor(b, "actor", r.byte() % 5 - 1, r.real(), r.real(), r.real(), r.index(), r.index(), r.index());
  for (int32_t a = 0; a < b->actorcount; ++a) {
    b->actors[a].flags = r.byte();
    b->actors[a].currentanim = r.byte() % 4 - 1;
  }
  const int32_t lights = r.byte() % 4;
  for (int32_t l = 0; l < lights; ++l) {
    qx_base_insertlight(b, "light");
    b->lights[l].flags = r.byte() & 15;
    b->lights[l].radius = r.real();
    qx_light_setfirstpos(&b->lights[l], r.real(), r.real(), r.real());
  }
  qx_base_insertshadow(b, "sector_null", r.byte() & 1 ? "sector_null" : "none");
  qx_teventbox* box = qx_eventbox_new();
  qx_eventbox_setcollisionid(box, r.byte());
  qx_eventbox_enable(box);
  qx_base_inserteventbox(b, box);
  return b;
}

void buildlevels(reader& r) {
  for (qx_tbase*& b : W.levels) b = makelevel(r);
  qx_tbase* gone = qx_base_new();
  W.freedlevel = gone;
  qx_base_free(gone);
}

// A level handle: live, freed, a world, inside a record, or null.
void* levelhandle(reader& r) {
  switch (r.byte() % 6) {
    case 0: return nullptr;
    case 1: return W.freedlevel;
    case 2: return W.worlds[r.byte() & 1];
    case 3: return reinterpret_cast<uint8_t*>(W.levels[r.byte() & 1]) + 4;
    default: return W.levels[r.byte() & 1];
  }
}

// ---- End of levels ----

// A graph handle: live, freed, a scene, inside a record, or null.
void* graphhandle(reader& r) {
  switch (r.byte() % 6) {
    case 0: return nullptr;
    case 1: return W.freedgraph;
    case 2: return W.scenes[0];
    case 3: return reinterpret_cast<uint8_t*>(W.graphs[0]) + 4;
    default: return W.graphs[r.byte() & 1];
  }
}

// An entity handle of kind k (0 path, 1 box, 2 light): live, freed, of
// another kind, inside a record, or null.
void* entity(reader& r, int32_t k) {
  void* const live[3] = {W.paths[r.byte() & 1], W.boxes[r.byte() & 1], W.lights[r.byte() & 1]};
  switch (r.byte() % 6) {
    case 0: return nullptr;
    case 1: return W.freedentity[k];
    case 2: return live[(k + 1) % 3];
    case 3: return live[k] ? static_cast<uint8_t*>(live[k]) + 4 : nullptr;
    default: return live[k];
  }
}

// Every object of the live scenes, in order.
qx_tobj3d* anyobject(uint8_t pick) {
  const std::vector<qx_tscn3d*> live = livescenes();
  int32_t n = 0;
  for (qx_tscn3d* s : live) n += s->objectcount;
  if (n == 0) return nullptr;
  int32_t i = pick % n;
  for (qx_tscn3d* s : live) {
    if (i < s->objectcount) return s->objects[i];
    i -= s->objectcount;
  }
  return nullptr;
}

// A scene handle: the harness's two (live or freed by a call) or a made one.
void* anyscene(uint8_t pick) {
  const size_t n = 2 + W.made.size();
  const size_t i = pick % n;
  return i < 2 ? static_cast<void*>(W.scenes[i]) : W.made[i - 2];
}

// The first material slot of the first scene, when it is live and has one.
void* slot() {
  qx_tscn3d* s = qx_scn3dlive_findscene(W.scenes[0]);
  return s && s->materialcount ? static_cast<void*>(s->materials) : nullptr;
}

// A record handle: live, freed, of the other type, inside a record, a
// material slot, or null.
void* handle(reader& r, bool scene) {
  switch (r.byte() % 8) {
    case 0: return nullptr;
    case 1: return scene ? W.freedscene : W.freedobject;
    case 2: return scene ? static_cast<void*>(anyobject(r.byte())) : static_cast<void*>(anyscene(r.byte()));
    case 3: {
      qx_tobj3d* o = anyobject(r.byte());
      return o ? reinterpret_cast<uint8_t*>(o) + 4 : nullptr;
    }
    case 4: return slot();
    default: return scene ? static_cast<void*>(anyscene(r.byte())) : static_cast<void*>(anyobject(r.byte()));
  }
}

// A key: harness-owned, cut by the arena's end (refused), or null.
void* key(reader& r) {
  switch (r.byte() % 4) {
    case 0: return nullptr;
    case 1: return reinterpret_cast<void*>(qx_arena_end() - 8 - (r.byte() & 7));
    default: return &W.keys[r.byte() & 3];
  }
}

// A matrix: harness-owned, cut by the arena's end (refused), or null.
void* matrix(reader& r) {
  switch (r.byte() % 3) {
    case 0: return nullptr;
    case 1: return reinterpret_cast<void*>(qx_arena_end() - 20 - (r.byte() & 7));
    default: return W.matrix;
  }
}

// A script address for an array or a slot: the harness's keys (room for
// eight), a slot, one cut by the arena's end, or 0.
qx_addr32 address(reader& r) {
  switch (r.byte() % 4) {
    case 0: return 0;
    case 1: return static_cast<qx_addr32>(qx_arena_end() - 8 - (r.byte() & 7));
    case 2: return slot() ? qx_to32(slot()) : 0;
    default: return qx_to32(W.keys);
  }
}

// Growing an object without bound is a script's own doing; the sequences
// stay within sizes that keep one input fast.
bool toolarge() {
  const std::vector<qx_tscn3d*> live = livescenes();
  if (live.size() > 6) return true;
  for (qx_tscn3d* s : live) {
    if (s->objectcount > 48 || s->materialcount > 16 || s->camerakeycount > 400) return true;
    for (int32_t i = 0; i < s->objectcount; ++i) {
      const qx_tobj3d* o = s->objects[i];
      if (o->pointcount > 400 || o->keycount > 400 || o->morphpointcount > 4000 || o->cornercount > 2000) return true;
    }
  }
  for (qx_tpath* p : W.paths)
    if (qx_path_getnbkey(qx_path_find(p)) > 400) return true;
  return false;
}

// The graph tools cost the square or the cube of the nodes.
bool largegraph() {
  for (const qx_tpathfind* g : W.graphs)
    if (g->nbnode > 40) return true;
  return false;
}

// Operations that make scenes or objects, or more of their cells.
bool grows(const char* name) {
  for (const char* g :
       {"insert", "weld", "merge", "copy", "create", "explode", "new", "loadchunck", "lightmap", "tessellate"})
    if (std::strstr(name, g)) return true;
  return false;
}

// Operations whose counts cost time or room by their size (samples walked,
// sphere bands, passes, key counts read from the harness's eight keys):
// small counts only.
bool smallcounts(const char* name) {
  for (const char* g :
       {"inside", "createsphere", "radiosity", "lightmap", "cameraanimarray", "optimizeface", "eventbox_test"})
    if (std::strstr(name, g)) return true;
  return false;
}

void step(reader& r) {
  const operation& op = W.ops[r.byte() % W.ops.size()];
  if (!op.entry) return;
  if (grows(op.name) && toolarge()) return;
  if (!std::strncmp(op.name, "qx_pathfind_", 12) && largegraph() &&
      (grows(op.name) || std::strstr(op.name, "way") || std::strstr(op.name, "link") ||
       std::strstr(op.name, "cleanup")))
    return;
  for (size_t n = 0; n < op.params.size() && n < 16; ++n) {
    const int32_t i = static_cast<int32_t>(n);
    switch (op.params[n]) {
      case P_INT:
        // Counts of samples walk a segment once each: keep them short.
        qx_plugin_callbacksetintparameter(i, smallcounts(op.name) ? r.byte() % 9 - 1 : r.index());
        break;
      case P_FLOAT: qx_plugin_callbacksetfloatparameter(i, r.real()); break;
      case P_OUT: qx_plugin_callbacksetintparameter(i, r.int32()); break;
      case P_OBJECT: qx_plugin_callbacksetvoidparameter(i, handle(r, false)); break;
      case P_SCENE: qx_plugin_callbacksetvoidparameter(i, handle(r, true)); break;
      case P_KEY: qx_plugin_callbacksetvoidparameter(i, key(r)); break;
      case P_MATRIX: qx_plugin_callbacksetvoidparameter(i, matrix(r)); break;
      case P_ADDR: qx_plugin_callbacksetvoidparameter(i, qx_from32(address(r))); break;
      case P_TEXT: qx_plugin_callbacksetvoidparameter(i, r.byte() & 1 ? W.text : nullptr); break;
      case P_NULL: qx_plugin_callbacksetvoidparameter(i, nullptr); break;
      case P_GRAPH: qx_plugin_callbacksetvoidparameter(i, graphhandle(r)); break;
      case P_PATH: qx_plugin_callbacksetvoidparameter(i, entity(r, 0)); break;
      case P_BOX: qx_plugin_callbacksetvoidparameter(i, entity(r, 1)); break;
      case P_LIGHT: qx_plugin_callbacksetvoidparameter(i, entity(r, 2)); break;
      case P_WORLD: qx_plugin_callbacksetvoidparameter(i, worldhandle(r)); break;
      case P_SECTOR: qx_plugin_callbacksetvoidparameter(i, sectorhandle(r)); break;
      case P_LEVEL: qx_plugin_callbacksetvoidparameter(i, levelhandle(r)); break;
    }
  }
  if (op.kind == QX_KES_FLOAT) {
    qx_plugin_callbackrunfloatfunction(op.entry);
  } else if (op.kind == QX_KES_VOID) {
    // A scene made, copied or read is followed so that it is freed at the end.
    void* made = qx_plugin_callbackrunvoidfunction(op.entry);
    if (qx_scn3dlive_findscene(made) && made != W.scenes[0] && made != W.scenes[1]) W.made.push_back(made);
    // A graph the call made (new, copy) is the script's: the harness frees
    // it at once, so that the inputs do not pile graphs up.
    qx_tpathfind* g = qx_pathfind_find(made);
    if (g && g != W.graphs[0] && g != W.graphs[1]) qx_pathfind_free(g);
  } else {
    qx_plugin_callbackrunintfunction(op.entry);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("scene_script")) return 0;
  static bool attached = [] {
    qx_fuzz_startheadless();
    // Registered for plug-ins: the bindings read plain parameter words.
    qx_obj3d_ginstall(nullptr);
    qx_scn3d_ginstall(nullptr);
    qx_pathfind_ginstall(nullptr);
    qx_path_ginstall(nullptr);
    qx_eventbox_ginstall(nullptr);
    qx_light_ginstall(nullptr);
    qx_world3d_ginstall(nullptr);
    qx_base_ginstall(nullptr);
    W.ops = operations();
    qx_fuzz_attach(W.ops);
    W.keys = static_cast<qx_tquatern*>(qx_mem_clearalloc(8 * sizeof(qx_tquatern), "fuzz", 1));
    W.matrix = static_cast<qx_tmatrix*>(qx_mem_clearalloc(sizeof(qx_tmatrix), "fuzz", 1));
    return true;
  }();
  (void)attached;
  reader r{{data, size, 0}};
  // Every input starts from the same state: new scenes, keys and text.
  std::memset(W.keys, 0, 8 * sizeof(qx_tquatern));
  for (int32_t k = 0; k < 9; ++k) W.matrix->m[k] = k % 4 == 0 ? 1.0f : 0.0f;
  const size_t textsize = r.byte() % (sizeof W.text - 1);
  for (size_t k = 0; k < textsize; ++k) W.text[k] = static_cast<char>(r.byte() | 1);
  W.text[textsize] = 0;
  build(r);
  for (int32_t n = 0; r.more() && n < 500; ++n) step(r);
  // Calls may have freed any scene: only the live ones are freed here, and
  // of those only the ones no record holds (a sector's scene that a getter
  // handed back goes with its world, below).
  for (qx_tscn3d* s : livescenes())
    if (!qx_hold_findbeside(s, nullptr).kind) qx_scn3d_free(s);
  for (qx_tscn3d*& s : W.scenes) s = nullptr;
  W.made.clear();
  // A graph a script freed is no longer live; the harness frees the rest.
  for (qx_tpathfind*& g : W.graphs) {
    qx_pathfind_free(qx_pathfind_find(g));
    g = nullptr;
  }
  // What the calls freed is no longer live; the rest is freed here.
  for (int32_t k = 0; k < 2; ++k) {
    qx_path_free(qx_path_find(W.paths[k]));
    qx_eventbox_free(qx_eventbox_find(W.boxes[k]));
    qx_light_free(qx_light_find(W.lights[k]));
  }
  // A level a script freed is no longer live; the harness uninstalls and
  // frees the rest (with their worlds).
  for (qx_tbase*& b : W.levels) {
    if (qx_tbase* live = qx_base_find(b)) {
      if (qx_base_getcurrent() == live) qx_base_uninstall(live);
      else qx_base_uninstallruntime(live);
      qx_base_free(live);
    }
    b = nullptr;
  }
  // A world a script freed is no longer live; the harness frees the rest.
  for (qx_tworld3d*& w : W.worlds) {
    qx_world3d_free(qx_world3d_find(w));
    w = nullptr;
  }
  qx_eng3d_uninstall();
  return 0;
}
