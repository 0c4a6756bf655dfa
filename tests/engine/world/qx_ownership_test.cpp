// Records other records hold, as scripts see them: one table of holder x
// held x operation. A script's free of a held record, or its hand-over to a
// second holder, is refused with the script error naming the holder, and
// the holder goes on with the record; after the holder's own remove the
// record is gone (or let go) and the free is the one of any dead (or free)
// record; while the open 3D frame draws a record, its free, or the free of
// what holds it, waits for the frame's end, and the frame then draws what
// it queued. Each row was a console script of a few lines that ended the
// program (the heap's fatal report or a fault) before scripts were refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_hold.h"
#include "qx_light.h"
#include "qx_material3d.h"
#include "qx_model.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_skin.h"
#include "qx_test_eng3d.h"
#include "qx_test_kes.h"
#include "qx_world3d.h"

namespace {

// What one row builds: the holder with the held record, and a second
// holder of each kind for the hand-over. Everything still live and held by
// nothing at the end is freed, holders first, so a row leaves nothing.
struct ownset {
  qx_tbase* level = nullptr;
  qx_tworld3d* world = nullptr;
  qx_tskin* skin = nullptr;
  qx_tscn3d* scene = nullptr;
  qx_tmaterial3d* material = nullptr;
  qx_tbase* otherlevel = nullptr;
  qx_tworld3d* otherworld = nullptr;
  qx_tscn3d* otherscene = nullptr;
  qx_tskin* otherskin = nullptr;
  const void* held = nullptr;
  const void* holder = nullptr;
  std::vector<const void*> made;  // every record the row made or took, freed at the end when still live
};

qx_addr32 ownaddress(const void* p) { return qx_to32(const_cast<void*>(p)); }

// A box with one textured slot, drawn with a sorted textured shader: its
// faces wait in the frame's buckets until the end, pointing at the slot.
qx_tscn3d* ownbox(ownset& o, const char* name) {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, name);
  qx_scn3d_insertmaterial3d(s, qx_bitmap_create(name, 32, 32, 16));
  // On both sides of a camera at the origin, whichever way it looks.
  for (const float z : {200.0f, -200.0f})
    qx_scn3d_createbox(s, name, 0.0f, 0.0f, z, 50.0f, 50.0f, 50.0f, 0, 18, 255, 255, 255, 255);
  qx_scn3d_setcamera(s, 0.0f, 0.0f, 0.0f, 0, 0, 0);
  o.made.push_back(s);
  return s;
}

qx_tbase* ownlevel(ownset& o) {
  qx_tbase* b = qx_base_new();
  o.made.push_back(b);
  return b;
}

qx_tworld3d* ownworld(ownset& o, const char* name) {
  qx_tworld3d* w = qx_world3d_new(name);
  o.made.push_back(w);
  return w;
}

// The seconds holders every row may hand its record to.
void ownothers(ownset& o) {
  o.otherlevel = ownlevel(o);
  o.otherworld = ownworld(o, "other");
  o.otherscene = ownbox(o, "otherbox");
  o.otherskin = qx_skin_new();
  o.made.push_back(o.otherskin);
}

bool ownlive(const void* r) {
  return qx_base_find(r) || qx_world3d_find(r) || qx_skin_find(r) || qx_scn3dlive_findscene(r) ||
         qx_bitmap_find(r) || qx_material3d_isrecord(static_cast<const qx_tmaterial3d*>(r)) || qx_path_find(r) ||
         qx_pathfind_find(r) || qx_eventbox_find(r) || qx_base_findlight(r);
}

void ownsweep(ownset& o) {
  // Holders first, what they hold goes with them: levels, skins (against
  // the row's world, before it), worlds, materials, then the rest.
  auto each = [&](auto live, auto free) {
    for (const void* r : o.made)
      if (live(r) && !qx_hold_find(r).kind) free(const_cast<void*>(r));
  };
  each([](const void* r) { return qx_base_find(r) != nullptr; }, [](void* r) { qx_base_free(static_cast<qx_tbase*>(r)); });
  each([](const void* r) { return qx_skin_find(r) != nullptr; },
       [&](void* r) { qx_skin_free(qx_world3d_find(o.world), static_cast<qx_tskin*>(r)); });
  each([](const void* r) { return qx_world3d_find(r) != nullptr; },
       [](void* r) { qx_world3d_free(static_cast<qx_tworld3d*>(r)); });
  each([](const void* r) { return qx_material3d_isrecord(static_cast<const qx_tmaterial3d*>(r)); },
       [](void* r) { qx_material3d_free(static_cast<qx_tmaterial3d*>(r)); });
  each([](const void* r) { return qx_scn3dlive_findscene(r) != nullptr; },
       [](void* r) { qx_scn3d_free(static_cast<qx_tscn3d*>(r)); });
  each([](const void* r) { return qx_path_find(r) != nullptr; }, [](void* r) { qx_path_free(static_cast<qx_tpath*>(r)); });
  each([](const void* r) { return qx_pathfind_find(r) != nullptr; },
       [](void* r) { qx_pathfind_free(static_cast<qx_tpathfind*>(r)); });
  each([](const void* r) { return qx_eventbox_find(r) != nullptr; },
       [](void* r) { qx_eventbox_free(static_cast<qx_teventbox*>(r)); });
  each([](const void* r) { return qx_bitmap_find(r) != nullptr; },
       [](void* r) { qx_bitmap_free(static_cast<qx_tbitmap*>(r)); });
}

// One operation run from a script with the values as its arguments ($a5
// onwards); the console lines it printed.
std::vector<std::string> owncall(const std::string& op, const std::vector<qx_addr32>& args) {
  std::string source = "callcfunction " + op;
  for (size_t i = 0; i < args.size(); ++i) source += ", $a" + std::to_string(5 + i);
  source += "\nend 0\n";
  std::string error;
  qx_tkesclass* k = qx_test_kesasm("Owner", source.c_str(), &error);
  EXPECT_NE(k, nullptr) << error;
  if (!k) return {};
  for (auto ginstall : {qx_scn3d_ginstall, qx_world3d_ginstall, qx_base_ginstall, qx_skin_ginstall, qx_model_ginstall,
                        qx_path_ginstall, qx_pathfind_ginstall, qx_eventbox_ginstall, qx_light_ginstall,
                        qx_bitmap_ginstall, qx_material3d_ginstall, qx_eng3d_ginstall})
    ginstall(k);
  for (size_t i = 0; i < args.size(); ++i) qx_kes_setvariablevoid(3 * static_cast<int32_t>(5 + i) + 2, args[i]);
  std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); });
  qx_kes_free(k);
  return said;
}

std::string ownrefusal(const std::string& op, const char* kind, const void* holder) {
  char text[160];
  std::snprintf(text, sizeof text, "%s() error: held by a %s (0x%08x)", op.c_str(), kind, ownaddress(holder));
  return text;
}

using ownargs = std::function<std::vector<qx_addr32>(ownset&)>;

struct ownrow {
  const char* what;
  const char* kind;  // the holder the refusal names
  std::function<void(ownset&)> make;
  std::string free;  // the script's free of the held record
  ownargs freeargs;
  std::string take;  // a second holder taking it ("" for none)
  ownargs takeargs;
  std::string remove;  // the holder's own remove
  ownargs removeargs;
  bool gone;      // the remove frees the record (else it lets it go, and the free then frees it)
};

ownargs ownheld() {
  return [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.held)}; };
}

const std::vector<ownrow>& ownrows() {
  static const std::vector<ownrow> rows = {
      {"a world's sector scene", "world",
       [](ownset& o) {
         o.world = ownworld(o, "w");
         o.scene = ownbox(o, "sector");
         qx_world3d_insertsector(o.world, o.scene);
         o.held = o.scene, o.holder = o.world;
       },
       "qx_scn3d_free", ownheld(), "qx_world3d_insertsector",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherworld), ownaddress(o.held)}; },
       "qx_world3d_deletesector", [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.world), 0}; }, true},
      {"a world's sector scene, by the world's scene free", "world",
       [](ownset& o) {
         o.world = ownworld(o, "w");
         o.scene = ownbox(o, "sector");
         qx_world3d_insertsector(o.world, o.scene);
         o.held = o.scene, o.holder = o.world;
       },
       "qx_world3d_freescn3d",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.world), ownaddress(o.held)}; },
       "qx_world3d_updatescn3d",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherworld), ownaddress(o.held)}; },
       "qx_world3d_deletesector", [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.world), 0}; }, true},
      {"a skin's scene", "skin",
       [](ownset& o) {
         o.world = ownworld(o, "w");
         o.skin = qx_skin_new();
         o.made.push_back(o.skin);
         o.scene = ownbox(o, "body");
         qx_skin_setscn3d(o.world, o.skin, o.scene);
         o.held = o.scene, o.holder = o.skin;
       },
       "qx_scn3d_free", ownheld(), "qx_skin_setscn3d",
       [](ownset& o) {
         return std::vector<qx_addr32>{ownaddress(o.world), ownaddress(o.otherskin), ownaddress(o.held)};
       },
       "qx_skin_freescn3d",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.world), ownaddress(o.skin)}; }, true},
      {"a level's world", "level",
       [](ownset& o) {
         o.level = ownlevel(o);
         o.world = ownworld(o, "w");
         qx_base_insertworld3d(o.level, o.world);
         o.held = o.world, o.holder = o.level;
       },
       "qx_world3d_free", ownheld(), "qx_base_insertworld3d",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherlevel), ownaddress(o.held)}; },
       "qx_base_insertworld3d",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.level), ownaddress(o.otherworld)}; }, true},
      {"a level's path", "level",
       [](ownset& o) {
         o.level = ownlevel(o);
         qx_tpath* p = qx_path_new();
         o.made.push_back(p);
         qx_base_insertpath(o.level, p);
         o.held = p, o.holder = o.level;
       },
       "qx_path_free", ownheld(), "qx_base_insertpath",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherlevel), ownaddress(o.held)}; },
       "qx_base_deletepath", [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.level), 0}; }, true},
      {"a level's path-finding graph", "level",
       [](ownset& o) {
         o.level = ownlevel(o);
         qx_tpathfind* g = qx_pathfind_new();
         o.made.push_back(g);
         qx_base_insertpathfind(o.level, g);
         o.held = g, o.holder = o.level;
       },
       "qx_pathfind_free", ownheld(), "qx_base_insertpathfind",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherlevel), ownaddress(o.held)}; },
       "qx_base_deletepathfind", [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.level), 0}; }, true},
      {"a level's event box", "level",
       [](ownset& o) {
         o.level = ownlevel(o);
         qx_teventbox* b = qx_eventbox_new();
         o.made.push_back(b);
         qx_base_inserteventbox(o.level, b);
         o.held = b, o.holder = o.level;
       },
       "qx_eventbox_free", ownheld(), "qx_base_inserteventbox",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherlevel), ownaddress(o.held)}; },
       "qx_base_deleteeventbox", [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.level), 0}; }, true},
      {"a level's light", "level",
       [](ownset& o) {
         o.level = ownlevel(o);
         qx_base_insertlight(o.level, "lamp");
         qx_base_insertlight(o.level, "spare");
         o.held = &o.level->lights[1], o.holder = o.level;
       },
       "qx_light_free", ownheld(), "", nullptr, "qx_base_freelight",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.level)}; }, true},
      {"a scene's bitmap", "scene",
       [](ownset& o) {
         o.scene = ownbox(o, "textured");
         o.held = o.scene->materials[0].bitmap, o.holder = o.scene;
       },
       "qx_bitmap_free", ownheld(), "qx_scn3d_insertmaterial3d",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherscene), ownaddress(o.held)}; },
       "qx_scn3d_deletematerial3d", [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.scene), 0}; }, true},
      {"a material's bitmap", "material",
       [](ownset& o) {
         o.material = qx_material3d_new();
         o.made.push_back(o.material);
         qx_tbitmap* b = qx_bitmap_create("stone", 16, 16, 16);
         o.made.push_back(b);
         qx_material3d_setbitmap(o.material, b);
         o.held = b, o.holder = o.material;
       },
       "qx_bitmap_free", ownheld(), "qx_base_insertbitmap",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherlevel), ownaddress(o.held)}; },
       // Setting another bitmap lets the first go (the material frees no
       // bitmap it no longer has): the script's free then frees it.
       "qx_material3d_setbitmap",
       [](ownset& o) {
         qx_tbitmap* b = qx_bitmap_create("brick", 16, 16, 16);
         o.made.push_back(b);
         return std::vector<qx_addr32>{ownaddress(o.material), ownaddress(b)};
       },
       false},
      {"a level's bitmap, in the level's material", "material",
       [](ownset& o) {
         o.level = ownlevel(o);
         qx_tbitmap* b = qx_bitmap_create("decal", 16, 16, 16);
         o.made.push_back(b);
         qx_base_insertbitmap(o.level, b);
         o.held = b, o.holder = o.level->bitmaps[0];
       },
       "qx_bitmap_free", ownheld(), "qx_scn3d_replacematerial3d",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherscene), ownaddress(o.held), 0}; },
       "qx_base_deletebitmap", [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.level), 0}; }, true},
      {"a level's bitmap material", "level",
       [](ownset& o) {
         o.level = ownlevel(o);
         qx_tbitmap* b = qx_bitmap_create("decal", 16, 16, 16);
         o.made.push_back(b);
         qx_base_insertbitmap(o.level, b);
         o.held = o.level->bitmaps[0], o.holder = o.level;
       },
       "qx_material3d_free", ownheld(), "qx_world3d_insertmaterial3d",
       [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.otherworld), ownaddress(o.held)}; },
       "qx_base_deletebitmap", [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.level), 0}; }, true},
      {"a level model's skin", "level",
       [](ownset& o) {
         o.level = ownlevel(o);
         o.world = ownworld(o, "w");
         qx_base_insertworld3d(o.level, o.world);
         qx_base_insertmodel(o.level, "walker");
         qx_model_insertskin(o.level, qx_base_getindexedmodel(o.level, 0), ownbox(o, "body"));
         o.skin = qx_model_getskin(qx_base_getindexedmodel(o.level, 0));
         o.held = o.skin, o.holder = o.level;
       },
       "qx_skin_free", [](ownset& o) { return std::vector<qx_addr32>{ownaddress(o.world), ownaddress(o.held)}; },
       "", nullptr, "qx_model_deleteskin",
       [](ownset& o) {
         return std::vector<qx_addr32>{ownaddress(o.level), ownaddress(qx_base_getindexedmodel(o.level, 0))};
       },
       true},
  };
  return rows;
}

}  // namespace

class qx_ownership : public qx_test_eng3d {};

TEST_F(qx_ownership, a_held_record_belongs_to_its_holder_until_the_holder_lets_it_go) {
  qx_test_kesfresh fresh;
  const int32_t scenes = qx_scn3dlive_count();
  for (const ownrow& row : ownrows()) {
    SCOPED_TRACE(row.what);
    // Free, and hand-over to a second holder: refused naming the holder,
    // which still holds the record.
    for (const bool take : {false, true}) {
      if (take && row.take.empty()) continue;
      ownset o;
      ownothers(o);
      row.make(o);
      ASSERT_EQ(qx_hold_find(o.held).holder, o.holder);
      const std::string op = take ? row.take : row.free;
      const std::vector<std::string> said = owncall(op, take ? row.takeargs(o) : row.freeargs(o));
      ASSERT_EQ(said.size(), 6u) << op;
      EXPECT_EQ(said[0], ownrefusal(op, row.kind, o.holder));
      EXPECT_EQ(said[1], "Kes execution error detected:");
      EXPECT_TRUE(ownlive(o.held)) << op;
      EXPECT_EQ(qx_hold_find(o.held).holder, o.holder) << op;
      ownsweep(o);
    }
    // The holder's own remove, then the free: a dead record's (refused, no
    // live record of its module), or the free of the record it let go.
    ownset o;
    ownothers(o);
    row.make(o);
    EXPECT_TRUE(owncall(row.remove, row.removeargs(o)).empty()) << row.remove;
    EXPECT_EQ(qx_hold_find(o.held).kind, nullptr);
    EXPECT_EQ(ownlive(o.held), !row.gone);
    const std::vector<std::string> said = qx_test_afterrefusal(owncall(row.free, row.freeargs(o)), "qx_");
    if (row.gone) {
      ASSERT_EQ(said.size(), 5u);
      EXPECT_EQ(said[0], "Kes execution error detected:");
    } else {
      EXPECT_TRUE(said.empty());
    }
    EXPECT_FALSE(ownlive(o.held));
    ownsweep(o);
  }
  EXPECT_EQ(qx_scn3dlive_count(), scenes);
}

// The frame column: what a drawn scene's faces point into is not freed
// before the frame ends, whoever asks: the scene alone, the world of a
// sector drawn through its display, the level of that world, the skin whose
// pose was drawn. The frame then draws every face it queued, and the frees
// afterwards go through.
TEST_F(qx_ownership, what_the_open_frame_draws_is_freed_only_after_its_end) {
  qx_test_kesfresh fresh;
  qx_eng3d_uninstall();
  qx_eng3d_install(0, 0);
  // A world's display: the camera at the origin, every sector drawn.
  auto showworld = [](qx_tworld3d* w) {
    qx_world3d_setcamera(w, 0.0f, 0.0f, 0.0f, 0, 0, 0);
    qx_world3d_install(w);
    qx_world3d_installmaterial3d(w);
    qx_world3d_startdisplay(w, 0);
    qx_world3d_enddisplay(w, 1);
  };
  auto hideworld = [](qx_tworld3d* w) {
    qx_world3d_uninstallmaterial3d(w);
    qx_world3d_uninstall(w);
  };
  struct framerow {
    const char* what;
    std::function<const void*(ownset&)> draw;  // displays inside the open frame; the record to free
    std::function<void(ownset&)> undraw;       // takes it out of the renderer after the frame
    std::string free;
    std::function<std::vector<qx_addr32>(ownset&, const void*)> args;
  };
  auto one = [](ownset&, const void* r) { return std::vector<qx_addr32>{ownaddress(r)}; };
  const std::vector<framerow> rows = {
      {"a scene displayed alone",
       [](ownset& o) {
         o.scene = ownbox(o, "alone");
         qx_scn3d_install(o.scene);
         qx_scn3d_display(o.scene);
         return static_cast<const void*>(o.scene);
       },
       [](ownset& o) { qx_scn3d_uninstall(o.scene); }, "qx_scn3d_free", one},
      {"the world of a sector drawn by the world's display",
       [&](ownset& o) {
         o.world = ownworld(o, "w");
         qx_world3d_insertsector(o.world, ownbox(o, "sector"));
         showworld(o.world);
         return static_cast<const void*>(o.world);
       },
       [&](ownset& o) { hideworld(o.world); }, "qx_world3d_free", one},
      {"the level of that world",
       [&](ownset& o) {
         o.level = ownlevel(o);
         o.world = ownworld(o, "w");
         qx_world3d_insertsector(o.world, ownbox(o, "sector"));
         qx_base_insertworld3d(o.level, o.world);
         showworld(o.world);
         return static_cast<const void*>(o.level);
       },
       [&](ownset& o) { hideworld(o.world); }, "qx_base_free", one},
      {"a skin whose pose was drawn",
       [](ownset& o) {
         o.world = ownworld(o, "w");
         o.skin = qx_skin_new();
         o.made.push_back(o.skin);
         qx_skin_setscn3d(o.world, o.skin, ownbox(o, "body"));
         qx_world3d_setcamera(o.world, 0.0f, 0.0f, 0.0f, 0, 0, 0);
         qx_world3d_install(o.world);
         qx_skin_install(o.world, o.skin);
         qx_world3d_installmaterial3d(o.world);
         for (const float z : {200.0f, -200.0f})
           qx_skin_process(o.skin, o.world, 0, 0.0f, 0.0f, z, 0, 0, 0, nullptr, 0, nullptr, 0, 0, 1.0f, 2);
         return static_cast<const void*>(o.skin);
       },
       [](ownset& o) {
         qx_world3d_uninstallmaterial3d(o.world);
         qx_skin_uninstall(o.world, o.skin);
         qx_world3d_uninstall(o.world);
       },
       "qx_skin_free",
       [](ownset& o, const void* r) { return std::vector<qx_addr32>{ownaddress(o.world), ownaddress(r)}; }},
  };
  const int32_t scenes = qx_scn3dlive_count();
  for (const framerow& row : rows) {
    SCOPED_TRACE(row.what);
    ownset o;
    qx_eng3d_begin3d();
    const void* drawn = row.draw(o);
    EXPECT_GT(qx_eng3d_state.queued, 0) << "faces wait in the frame";
    const std::vector<std::string> said = owncall(row.free, row.args(o, drawn));
    ASSERT_EQ(said.size(), 6u);
    EXPECT_EQ(said[0], row.free + "() error: queued for drawing until the frame ends");
    EXPECT_TRUE(ownlive(drawn));
    qx_eng3d_end3d();
    row.undraw(o);
    EXPECT_TRUE(owncall(row.free, row.args(o, drawn)).empty()) << "after the frame";
    EXPECT_FALSE(ownlive(drawn));
    ownsweep(o);
  }
  EXPECT_EQ(qx_scn3dlive_count(), scenes);
}
