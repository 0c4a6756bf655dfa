// Hostile records from scripts, on the floors from scenes up (scenes and
// objects, octrees, worlds, skins, levels and their entities, actors, the
// importers): every script operation that takes a record is called
// from a script, on the whole engine installed, with each record argument
// in turn a freed record, a record of another kind, a text, and a record
// that another record holds, the other arguments live records of their own.
// Nothing may end the program (the sanitized build runs the same), an
// operation that frees or takes over a record refuses a held one naming its
// holder, and no holder is left with a record freed under it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "qx_actorrecord.h"
#include "qx_hold.h"
#include "qx_kesbind.h"
#include "qx_kesstate.h"
#include "qx_lowdriver_headless.h"
#include "qx_modules.h"
#include "qx_scn3dlive.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_kes.h"

namespace {

// What an argument is, read off the binding's parameter type.
enum srkind : int32_t {
  SR_VALUE,  // a number, a callback, a class, a field: 0
  SR_TEXT,   // an empty text
  SR_REFD,   // by reference, into $d
  SR_REFF,   // by reference, into $f
  SR_REFA,   // by reference, into $a
  SR_SCENE, SR_OBJECT, SR_WORLD, SR_SECTOR, SR_LEVEL, SR_PATH, SR_GRAPH, SR_BOX, SR_LIGHT, SR_SKIN, SR_MODEL,
  SR_BITMAP, SR_MATERIAL, SR_ACTOR,
  SR_KINDS
};

template <class T>
constexpr srkind srof() {
  using R = std::remove_cv_t<std::remove_pointer_t<T>>;
  if constexpr (std::is_same_v<T, const char*>) return SR_TEXT;
  else if constexpr (std::is_same_v<T, int32_t*> || std::is_same_v<T, uint32_t*>) return SR_REFD;
  else if constexpr (std::is_same_v<T, float*>) return SR_REFF;
  else if constexpr (std::is_pointer_v<T> && std::is_pointer_v<std::remove_pointer_t<T>>) return SR_REFA;
  else if constexpr (!std::is_pointer_v<T>) return SR_VALUE;
  else if constexpr (std::is_same_v<R, qx_tscn3d>) return SR_SCENE;
  else if constexpr (std::is_same_v<R, qx_tobj3d>) return SR_OBJECT;
  else if constexpr (std::is_same_v<R, qx_tworld3d>) return SR_WORLD;
  else if constexpr (std::is_same_v<R, qx_tworld3dsector>) return SR_SECTOR;
  else if constexpr (std::is_same_v<R, qx_tbase>) return SR_LEVEL;
  else if constexpr (std::is_same_v<R, qx_tpath>) return SR_PATH;
  else if constexpr (std::is_same_v<R, qx_tpathfind>) return SR_GRAPH;
  else if constexpr (std::is_same_v<R, qx_teventbox>) return SR_BOX;
  else if constexpr (std::is_same_v<R, qx_tlight>) return SR_LIGHT;
  else if constexpr (std::is_same_v<R, qx_tskin>) return SR_SKIN;
  else if constexpr (std::is_same_v<R, qx_tmodel>) return SR_MODEL;
  else if constexpr (std::is_same_v<R, qx_tbitmap>) return SR_BITMAP;
  else if constexpr (std::is_same_v<R, qx_tmaterial3d>) return SR_MATERIAL;
  else if constexpr (std::is_same_v<R, qx_tactor>) return SR_ACTOR;
  else return SR_VALUE;
}

struct srop {
  std::string name;
  std::vector<srkind> params;
  uint32_t consumes;  // the parameters it frees or takes over
  bool others;        // it takes records of kinds not made here (given as null)
};

template <auto F>
srop srdescribe(const char* name) {
  constexpr auto G = qx_kes_bindscript<F>;
  using A = typename qx_kesglue::traits<G>::args;
  srop o{name, {}, qx_kes_bindconsumes<G>, false};
  [&]<size_t... I>(std::index_sequence<I...>) {
    (o.params.push_back(srof<std::tuple_element_t<I, A>>()), ...);
    ((o.others = o.others || (srof<std::tuple_element_t<I, A>>() == SR_VALUE &&
                              qx_kesglue::isrecord<std::tuple_element_t<I, A>>)),
     ...);
  }(std::make_index_sequence<std::tuple_size_v<A>>{});
  return o;
}

// The operations: those of the floors' modules that take a record, and
// those of the tools that keep records in a state of their own across
// calls (the level editor, the world builder, the ground generator, the
// start-up module, whose operations take script classes and none of the
// records made here): each call's sweep has the tools let go of what they
// kept (srforget), and the image editor, whose main operation runs its
// window until closed.
std::vector<srop> sroperations() {
  std::vector<srop> all;
#define QX_SR_OP(fn) all.push_back(srdescribe<fn>(#fn));
  QX_OBJ3D_GFUNCS(QX_SR_OP)
  QX_SCN3D_GFUNCS(QX_SR_OP)
  QX_OCTREE_GFUNCS(QX_SR_OP)
  QX_WORLD3D_GFUNCS(QX_SR_OP)
  QX_SKIN_GFUNCS(QX_SR_OP)
  QX_PATH_GFUNCS(QX_SR_OP)
  QX_PATHFIND_GFUNCS(QX_SR_OP)
  QX_EVENTBOX_GFUNCS(QX_SR_OP)
  QX_LIGHT_GFUNCS(QX_SR_OP)
  QX_BASE_GFUNCS(QX_SR_OP)
  QX_MODEL_GFUNCS(QX_SR_OP)
  QX_ACTOR_GFUNCS(QX_SR_OP)
  QX_AUTOMAT_GFUNCS(QX_SR_OP)
  QX_PLAYER_GFUNCS(QX_SR_OP)
  QX_PROJECTILE_GFUNCS(QX_SR_OP)
  QX_PARTICLE_GFUNCS(QX_SR_OP)
  QX_WEAPON_GFUNCS(QX_SR_OP)
  QX_IMPORTER3D_GFUNCS(QX_SR_OP)
  QX_CONVERTER3D_GFUNCS(QX_SR_OP)
  QX_BASEED_GFUNCS(QX_SR_OP)
  QX_WBUILDER_GFUNCS(QX_SR_OP)
  QX_GROUNDGENERATOR_GFUNCS(QX_SR_OP)
  QX_MORVATIN_GFUNCS(QX_SR_OP)
  QX_LIMNAR_GFUNCS(QX_SR_OP)
#undef QX_SR_OP
  std::vector<srop> kept;
  for (srop& o : all) {
    bool record = false;
    for (srkind k : o.params) record = record || k >= SR_SCENE;
    if (record) kept.push_back(std::move(o));
  }
  return kept;
}

// ---- The records of one call ----

qx_tscn3d* srbox(const char* name) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, name);
  qx_scn3d_insertmaterial3d(s, qx_bitmap_create(name, 16, 16, 16));
  qx_scn3d_createbox(s, name, 0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 4.0f, 0, 2, 255, 255, 255, 255);
  return s;
}

// A level with every kind of record in it: its world with a sector, a
// skinned model with an actor, a light, a path, a graph, an event box and a
// bitmap in its material.
qx_tbase* srlevel(const char* name) {
  qx_tbase* b = qx_base_new();
  qx_base_setname(b, name);
  qx_tworld3d* w = qx_world3d_new(name);
  qx_world3d_insertsector(w, srbox("sector"));
  qx_base_insertworld3d(b, w);
  qx_base_insertmodel(b, "walker");
  qx_model_insertskin(b, qx_base_getindexedmodel(b, 0), srbox("body"));
  qx_base_insertactor(b, "a", 0, 0.0f, 0.0f, 0.0f, 0, 0, 0);
  qx_base_insertlight(b, "lamp");
  qx_base_insertpath(b, qx_path_new());
  qx_base_insertpathfind(b, qx_pathfind_new());
  qx_base_inserteventbox(b, qx_eventbox_new());
  qx_base_insertbitmap(b, qx_bitmap_create("decal", 16, 16, 16));
  return b;
}

struct srset {
  qx_tbase* level = nullptr;  // its records are the held ones
  void* live[SR_KINDS] = {};   // standalone live records (cells of standalone ones)
  void* held[SR_KINDS] = {};
  void* freed[SR_KINDS] = {};
  std::vector<void*> records;     // every record made, freed at the end when live and unheld
  std::vector<std::pair<const void*, const void*>> holds;  // (held, holder) as made
  qx_tworld3d* skinworld = nullptr;
  char* text = nullptr;   // 200 'A's
  char* empty = nullptr;  // ""
};

bool srlive(const void* r) {
  return r && (qx_base_find(r) || qx_world3d_find(r) || qx_skin_find(r) || qx_scn3dlive_findscene(r) ||
               qx_bitmap_find(r) || qx_material3d_isrecord(static_cast<const qx_tmaterial3d*>(r)) ||
               qx_path_find(r) || qx_pathfind_find(r) || qx_eventbox_find(r) || qx_light_find(r));
}

void srfree(srset& s, void* r) {
  if (!srlive(r) || qx_hold_find(r).kind) return;
  if (qx_base_find(r)) qx_base_free(static_cast<qx_tbase*>(r));
  else if (qx_skin_find(r)) qx_skin_free(qx_world3d_find(s.skinworld), static_cast<qx_tskin*>(r));
  else if (qx_world3d_find(r)) qx_world3d_free(static_cast<qx_tworld3d*>(r));
  else if (qx_material3d_isrecord(static_cast<const qx_tmaterial3d*>(r))) qx_material3d_free(static_cast<qx_tmaterial3d*>(r));
  else if (qx_scn3dlive_findscene(r)) qx_scn3d_free(static_cast<qx_tscn3d*>(r));
  else if (qx_path_find(r)) qx_path_free(static_cast<qx_tpath*>(r));
  else if (qx_pathfind_find(r)) qx_pathfind_free(static_cast<qx_tpathfind*>(r));
  else if (qx_eventbox_find(r)) qx_eventbox_free(static_cast<qx_teventbox*>(r));
  else if (qx_light_find(r)) qx_light_free(static_cast<qx_tlight*>(r));
  else if (qx_bitmap_find(r)) qx_bitmap_free(static_cast<qx_tbitmap*>(r));
}

// The records of each kind a level made by srlevel holds (its own slot
// left as it is).
void srrecordsof(qx_tbase* b, void* out[SR_KINDS]) {
  qx_tworld3d* w = b->world;
  out[SR_WORLD] = w;
  out[SR_SCENE] = w->sectors[0].scene;
  out[SR_SECTOR] = &w->sectors[0];
  out[SR_OBJECT] = w->sectors[0].scene->objects[0];
  out[SR_SKIN] = b->models[0].skin;
  out[SR_MODEL] = &b->models[0];
  out[SR_ACTOR] = &b->actors[0];
  out[SR_LIGHT] = &b->lights[0];
  out[SR_PATH] = b->paths[0];
  out[SR_GRAPH] = b->pathfinds[0];
  out[SR_BOX] = *static_cast<qx_teventbox**>(qx_xarray_getcell(b->eventboxes, 0, 0));
  out[SR_MATERIAL] = b->bitmaps[0];
  out[SR_BITMAP] = b->bitmaps[0]->bitmap;
}

void srmake(srset& s) {
  // Held: the records of a level.
  s.level = srlevel("held");
  s.held[SR_LEVEL] = nullptr;
  srrecordsof(s.level, s.held);
  for (void* h : s.held)
    if (h && srlive(h)) s.holds.emplace_back(h, qx_hold_find(h).holder);
  // Live: standalone records of every kind, and cells of a second level.
  qx_tbase* other = srlevel("other");
  qx_tworld3d* ow = qx_world3d_new("alone");
  qx_world3d_insertsector(ow, srbox("sector"));
  qx_tskin* skin = qx_skin_new();
  qx_skin_setscn3d(ow, skin, srbox("body"));
  s.skinworld = ow;
  qx_tmaterial3d* m = qx_material3d_new();
  qx_material3d_setbitmap(m, qx_bitmap_create("stone", 16, 16, 16));
  qx_tscn3d* scene = srbox("alone");
  s.live[SR_LEVEL] = other;
  s.live[SR_WORLD] = ow;
  s.live[SR_SECTOR] = &ow->sectors[0];
  s.live[SR_SCENE] = scene;
  s.live[SR_OBJECT] = scene->objects[0];
  s.live[SR_SKIN] = skin;
  s.live[SR_MODEL] = &other->models[0];
  s.live[SR_ACTOR] = &other->actors[0];
  s.live[SR_LIGHT] = qx_light_new();
  s.live[SR_PATH] = qx_path_new();
  s.live[SR_GRAPH] = qx_pathfind_new();
  s.live[SR_BOX] = qx_eventbox_new();
  s.live[SR_MATERIAL] = m;
  s.live[SR_BITMAP] = qx_bitmap_create("brick", 16, 16, 16);
  // Freed: one of each kind, made and freed (cells of a freed level).
  qx_tbase* gone = srlevel("gone");
  s.freed[SR_LEVEL] = gone;
  srrecordsof(gone, s.freed);
  qx_base_free(gone);
  s.text = static_cast<char*>(qx_mem_clearalloc(512, "test", __LINE__));
  std::memset(s.text, 'A', 200);
  s.empty = static_cast<char*>(qx_mem_clearalloc(512, "test", __LINE__));
  s.records = {s.level, other, skin, ow, m, scene, s.live[SR_LIGHT], s.live[SR_PATH], s.live[SR_GRAPH],
               s.live[SR_BOX], s.live[SR_BITMAP]};
}

// The tools let go of what a call left in their state, through their own
// operations: the level editor forgets what it edits (it frees none of it)
// and frees its project; the world builder, the ground generator and the
// image editor free what they took.
void srforget() {
  qx_baseed_setptrbase(nullptr);
  qx_baseed_setptrworld3d(nullptr);
  qx_baseed_setptrscn3d(nullptr);
  qx_baseed_freeproject();
  qx_wbuilder_free();
  qx_groundgenerator_free();
  qx_limnar_setbitmap(nullptr);
  qx_limnar_setbrush(nullptr);
}

void srsweep(srset& s) {
  srforget();
  for (int32_t pass = 0; pass < 3; ++pass)
    for (void* r : s.records) srfree(s, r);
  qx_mem_dealloc(s.text, "test", __LINE__);
  qx_mem_dealloc(s.empty, "test", __LINE__);
}

enum srvariant : int32_t { SR_FREED, SR_FOREIGN, SR_TEXTFOR, SR_HELD, SR_VARIANTS };
const char* const kSrVariants[] = {"freed", "another kind", "a text", "held"};

// Every operation in one class, each at a label of its own: a call site
// "callcfunction <op>, <registers>" then "end 0", its arguments in $a10
// onwards (by reference in $d or $f of the same number), its result in $a9.
std::string srsource(const std::vector<srop>& ops) {
  std::string source;
  for (size_t n = 0; n < ops.size(); ++n) {
    source += "op" + std::to_string(n) + ":\ncallcfunction " + ops[n].name;
    for (size_t i = 0; i < ops[n].params.size(); ++i) {
      const srkind k = ops[n].params[i];
      const char* bank = k == SR_REFD ? "$d" : k == SR_REFF ? "$f" : "$a";
      source += ", " + std::string(bank) + std::to_string(10 + i);
    }
    // Its result kept from the end's own.
    source += "\nmov $a9, $a0\nend 0\n";
  }
  return source;
}

// A dialog an operation opens is answered as a person in a hurry would,
// once the call has polled more than the script machine's own look at the
// keyboard between instructions does: Escape typed (the fly-throughs and
// the camera recording end on it), and a click on the close box of the
// window the operation opens, when it opens one (the create dialogs,
// centred windows of w x h units). One that stays open that long is a
// failure.
struct srstuck : std::runtime_error {
  srstuck() : std::runtime_error("an operation kept polling for input") {}
};
struct srpolls {
  int32_t n = 0;
  int32_t units[2] = {};  // the window's size in units, or none
};
void srescape(void* state) {
  srpolls& p = *static_cast<srpolls*>(state);
  const int32_t n = ++p.n;
  if (n > 600) throw srstuck();
  if (n <= 100) return;
  if (n % 4 == 1) {
    qx_lowdriver_headless_push(QX_INPUT_KEYDOWN, 1);
    qx_lowdriver_headless_push(QX_INPUT_CHAR, 27);
  } else if (n % 4 == 2) {
    qx_lowdriver_headless_push(QX_INPUT_KEYUP, 1);
  } else if (p.units[0] && n % 4 == 3) {
    // The close box of the centred window; the poll halves relative motion.
    const int32_t width = 2 * p.units[0] + 2, height = 2 * p.units[1] + 2;
    const int32_t title = qx_bitmap_getsizey(qx_winbox_getskin(QX_WB_SKIN_WINBUTTON));
    const int32_t border = qx_bitmap_getsizex(qx_winbox_getskin(QX_WB_SKIN_BORDERLEFT));
    const int32_t x = (qx_screen_getsizex() - width) >> 1, y = (qx_screen_getsizey() - height - title) >> 1;
    const int32_t cx = x + width + 2 * border - 2, cy = y + 2;
    qx_lowdriver_headless_push(QX_INPUT_MOTION, 2 * (cx - qx_mouse_getposx()), 2 * (cy - qx_mouse_getposy()));
    qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
  } else if (p.units[0]) {
    qx_lowdriver_headless_push(QX_INPUT_BUTTONUP, QX_INPUT_LEFT);
  }
}

// The windows of w x h units some operations open and run until closed.
struct srwindow {
  const char* op;
  int32_t units[2];
};
const srwindow kSrWindows[] = {
    {"qx_baseed_scn3dobj3dcreatebox", {294, 38}},
    {"qx_baseed_scn3dobj3dcreatesphere", {294, 38}},
    {"qx_limnar_main", {315, 208}},
};

// One call of operation n of the class from a script: argument at takes
// the variant's record, the others live records of their kinds, empty
// texts, zeros and registers.
std::vector<std::string> srcall(qx_tkesclass* c, int32_t n, const srop& op, size_t at, srvariant v, srset& s,
                                qx_addr32* result) {
  for (int32_t r = 3 * 9; r < 3 * 40; ++r) qx_kes_setvariablevoid(r, 0);
  for (size_t i = 0; i < op.params.size(); ++i) {
    const srkind k = op.params[i];
    if (k == SR_REFD || k == SR_REFF) continue;
    void* value = nullptr;
    if (k == SR_TEXT) value = s.empty;
    else if (k >= SR_SCENE && i != at) value = s.live[k];
    else if (k >= SR_SCENE) {
      if (v == SR_FREED) value = s.freed[k];
      else if (v == SR_TEXTFOR) value = s.text;
      else if (v == SR_HELD) value = s.held[k];
      else value = k == SR_SCENE ? s.live[SR_WORLD] : s.live[SR_SCENE];
    }
    qx_kes_setvariablevoid(3 * static_cast<int32_t>(10 + i) + 2, value ? qx_to32(value) : 0);
  }
  srpolls polls;
  for (const srwindow& w : kSrWindows)
    if (op.name == w.op) polls.units[0] = w.units[0], polls.units[1] = w.units[1];
  qx_lowdriver_headless_setpollobserver(srescape, &polls);
  std::vector<std::string> said;
  const qx_tkesposition before = qx_kes_position;
  try {
    said = qx_test_printed([&] { qx_kes_execute(c, c->label[n].index, 0, 0, 0); }, true);
  } catch (const srstuck&) {
    ADD_FAILURE() << op.name << " waits for a person";
    // The run cut short left its record, on a stack that is gone, as the
    // machine's innermost: the machine goes back to where it was, so that
    // the sweep goes on (its string stack kept).
    qx_txarray* strings = qx_kes_position.stringstack;
    qx_kes_position = before;
    qx_kes_position.stringstack = strings;
  }
  qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
  *result = qx_kes_getvariablevoid(3 * 9 + 2);  // $a9
  return said;
}

}  // namespace

class qx_scriptrecords : public qx_test_engine {};

TEST_F(qx_scriptrecords, every_operation_takes_freed_foreign_and_held_records_without_harm) {
  const std::vector<srop> ops = sroperations();
  ASSERT_GT(ops.size(), 500u);
  const int32_t scenes = qx_scn3dlive_count();
  // The reports go to the console; no debugger window stops the calls,
  // and the dialogs some operations open answer closed or cancelled (the
  // image editor's "quit?" once its window is closed with its first
  // button).
  qx_sys_setdebugmode(0);
  const qx_test_dialogsclosed dialogs;
  std::string error;
  qx_tkesclass* c = qx_test_kesasm("Hostile", srsource(ops).c_str(), &error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_EQ(c->nblabel, static_cast<int32_t>(ops.size()));
  qx_kestools_ginstall(c);
  int32_t refused = 0;
  for (size_t n = 0; n < ops.size(); ++n) {
    const srop& op = ops[n];
    for (size_t at = 0; at < op.params.size(); ++at) {
      const srkind k = op.params[at];
      if (k < SR_SCENE) continue;
      for (int32_t v = 0; v < SR_VARIANTS; ++v) {
        srset s;
        srmake(s);
        if (v == SR_HELD && !s.held[k]) {
          srsweep(s);
          continue;
        }
        SCOPED_TRACE(op.name + " argument " + std::to_string(at) + ": " + kSrVariants[v]);
        // A held record the operation would free or take: refused, naming
        // the holder (unless a null record of a kind not made here is
        // reported first).
        const bool owned =
            v == SR_HELD && !op.others && ((op.consumes >> at) & 1) && qx_hold_find(s.held[k]).kind;
        qx_addr32 result = 0;
        const std::vector<std::string> said = srcall(c, static_cast<int32_t>(n), op, at, static_cast<srvariant>(v), s, &result);
        if (owned) {
          ++refused;
          EXPECT_NE(said.empty() ? std::string::npos : said[0].find("error: held by a "), std::string::npos)
              << said.size() << (said.empty() ? std::string() : " " + said[0]);
        }
        // No holder keeps a record freed under it.
        for (const auto& [held, holder] : s.holds) {
          if (srlive(holder) && qx_hold_find(held).holder == holder) {
            EXPECT_TRUE(srlive(held)) << "held by " << holder;
          }
        }
        // What the call made goes, then the records of the call.
        void* made = qx_from32(result);
        if (srlive(made)) {
          s.records.push_back(made);
        }
        srsweep(s);
      }
    }
  }
  qx_kes_free(c);
  EXPECT_GT(refused, 20);
  EXPECT_EQ(qx_scn3dlive_count(), scenes);
}
