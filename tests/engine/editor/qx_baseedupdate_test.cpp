// The project settings update (every list in the name order, the texture
// cache from the project field) and the import of level objects from the
// names of a scene's objects, with names a file can hold that no artist
// would type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_light.h"
#include "qx_material3d.h"
#include "qx_obj3d.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_winbox.h"

namespace {

// The name order written out plainly: lower-cased copies compared as
// unsigned bytes, a stable sort.
std::vector<int32_t> updreferenceorder(const std::vector<std::string>& names) {
  std::vector<std::string> keys;
  for (std::string k : names) {
    for (char& c : k)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    keys.push_back(k);
  }
  std::vector<int32_t> order(names.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const std::string &x = keys[static_cast<size_t>(a)], &y = keys[static_cast<size_t>(b)];
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
  });
  return order;
}

std::vector<int32_t> updnameorder(const std::vector<std::string>& names) {
  std::vector<const char*> p;
  for (const std::string& n : names) p.push_back(n.c_str());
  std::vector<int32_t> order(names.size(), -1);
  qx_baseed_nameorder(static_cast<int32_t>(names.size()), p.data(), order.data());
  return order;
}

TEST(qx_baseed_update, name_order_is_the_stable_lowercase_byte_order) {
  // Names from a small alphabet so that ties, case twins and prefixes are
  // frequent; bytes above 127 sort after every ASCII letter.
  const char alphabet[] = {'a', 'B', 'b', 'A', '_', '0', '\xe9', '\x80', 'z'};
  std::mt19937 random(72);
  for (int32_t count : {0, 1, 2, 15, 16, 17, 33, 100, 1000}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
      std::string n;
      for (uint32_t k = random() % 4; k > 0; --k) n += alphabet[random() % sizeof alphabet];
      names.push_back(n);
    }
    EXPECT_EQ(updnameorder(names), updreferenceorder(names));
  }
  const std::vector<std::string> fixed = {"b", "A", "c", "a", "ab", "\xe9", "Z"};
  EXPECT_EQ(updnameorder(fixed), (std::vector<int32_t>{1, 3, 4, 0, 2, 6, 5}));
}

// Every update sets the texture memory cache (off without a project
// field): the process-wide switch is put back after each test.
class qx_baseed_updatefixture : public ::testing::Test {
 protected:
  qx_tbase* level = nullptr;
  int32_t memorycache = 0;
  void SetUp() override {
    memorycache = qx_material3d_iscachedtexturememory();
    qx_baseed_install();
    level = qx_base_new();
  }
  void TearDown() override {
    qx_base_free(level);
    qx_baseed_uninstall();
    if (qx_material3d_iscachedtexturememory() != memorycache) qx_material3d_setcachedtexturememory(memorycache);
  }
};

std::vector<std::string> updmodels(qx_tbase* level) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < qx_base_getnbmodel(level); ++i) v.emplace_back(qx_base_getindexedmodel(level, i)->name);
  return v;
}

TEST_F(qx_baseed_updatefixture, update_sorts_every_level_list_and_actors_keep_their_models) {
  for (const char* m : {"b", "A", "c"}) qx_base_insertmodel(level, m);
  // Actor names in reverse, each on a different model.
  qx_base_insertactor(level, "z", 0, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(level, "Y", 1, 0, 0, 0, 0, 0, 0);
  qx_base_insertactor(level, "x", 2, 0, 0, 0, 0, 0, 0);
  for (const char* l : {"lb", "LA"}) qx_base_insertlight(level, l);
  qx_base_insertshadow(level, "s2", "a");
  qx_base_insertshadow(level, "s1", "z");
  qx_base_insertshadow(level, "s", "zz");
  for (const char* b : {"tex2", "Tex1"}) qx_base_insertbitmap(level, qx_bitmap_create(b, 4, 4, 8));
  for (const char* n : {"road", "Alley"}) {
    qx_tpath* p = qx_path_new();
    qx_path_setname(p, n);
    qx_base_insertpath(level, p);
  }
  for (const char* n : {"hall", "cellar"}) {
    qx_tpathfind* g = qx_pathfind_new();
    qx_pathfind_setname(g, n);
    qx_base_insertpathfind(level, g);
  }
  for (const char* n : {"exit", "door", "Door"}) {
    qx_teventbox* e = qx_eventbox_new();
    qx_eventbox_setname(e, n);
    qx_base_inserteventbox(level, e);
  }
  qx_baseed_update(level);
  EXPECT_EQ(updmodels(level), (std::vector<std::string>{"A", "b", "c"}));
  const char* const actormodels[][2] = {{"x", "c"}, {"Y", "A"}, {"z", "b"}};
  ASSERT_EQ(qx_base_getnbactor(level), 3);
  for (int32_t i = 0; i < 3; ++i) {
    qx_tactor* a = qx_base_getindexedactor(level, i);
    EXPECT_STREQ(a->name, actormodels[i][0]);
    EXPECT_STREQ(qx_actor_getmodelname(level, a)->name, actormodels[i][1]) << "the actor keeps its model";
    EXPECT_EQ(a->model, &level->models[a->modelindex]);
  }
  EXPECT_STREQ(qx_base_getindexedlight(level, 0)->name, "LA");
  // "s1:z" < "s2:a" < "s:zz": ':' sorts after the digits.
  std::vector<std::string> shadows;
  for (int32_t i = 0; i < 3; ++i) {
    char sector[512], object[512];
    qx_base_getshadowname(level, i, sector, object);
    shadows.push_back(std::string(sector) + ":" + object);
  }
  EXPECT_EQ(shadows, (std::vector<std::string>{"s1:z", "s2:a", "s:zz"}));
  EXPECT_STREQ(qx_bitmap_getname(qx_base_getindexedbitmap(level, 0)), "Tex1");
  EXPECT_STREQ(qx_path_getname(qx_base_getindexedpath(level, 0)), "Alley");
  EXPECT_STREQ(qx_pathfind_getname(qx_base_getindexedpathfind(level, 0)), "cellar");
  std::vector<std::string> boxes;
  for (int32_t i = 0; i < qx_base_getnbeventbox(level); ++i)
    boxes.emplace_back(qx_eventbox_getname(qx_base_getindexedeventbox(level, i)));
  EXPECT_EQ(boxes, (std::vector<std::string>{"door", "Door", "exit"})) << "equal names keep their order";
}

TEST_F(qx_baseed_updatefixture, update_sorts_the_project_lists_with_or_without_a_level) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  const char* const templates[] = {"zebra", nullptr, "Alpha"};  // null: no "baseed_field" ("No name")
  for (const char* t : templates) {
    qx_tfield* f = qx_field_new();
    if (t) qx_field_insertkey(f, "baseed_field", t, "");
    qx_field_insertkey(f, "mark", t ? t : "none", "");
    s->field = static_cast<qx_tfield**>(std::realloc(s->field, sizeof(qx_tfield*) * (s->nbfield + 1)));
    s->field[s->nbfield++] = f;
  }
  for (const char* g : {"walk", "Idle"}) {
    qx_tgrapheditor* graph = qx_grapheditor_new();
    qx_grapheditor_setname(graph, g);
    s->grapheditor =
        static_cast<qx_tgrapheditor**>(std::realloc(s->grapheditor, sizeof(qx_tgrapheditor*) * (s->nbgrapheditor + 1)));
    s->grapheditor[s->nbgrapheditor++] = graph;
  }
  qx_baseed_update(nullptr);
  std::vector<std::string> marks;
  for (int32_t i = 0; i < s->nbfield; ++i) marks.emplace_back(qx_field_getnamedkeyvalue(s->field[i], "mark"));
  EXPECT_EQ(marks, (std::vector<std::string>{"Alpha", "none", "zebra"}));
  EXPECT_STREQ(qx_grapheditor_getname(s->grapheditor[0]), "Idle");
  for (int32_t i = 0; i < s->nbfield; ++i) qx_field_free(s->field[i]);
  for (int32_t i = 0; i < s->nbgrapheditor; ++i) qx_grapheditor_free(s->grapheditor[i]);
  std::free(s->field);
  std::free(s->grapheditor);
  s->field = nullptr, s->nbfield = 0;
  s->grapheditor = nullptr, s->nbgrapheditor = 0;
}

// The texture cache follows the project field. The cache's settings are
// the 3D floor's; its directory text is allocated on first use, so the test
// ends with the floor's uninstall, which frees it and puts every setting back
// to what a process starts with.
TEST_F(qx_baseed_updatefixture, update_sets_the_texture_cache_from_the_project_keys) {
  struct cachecase {
    const char* what;
    std::vector<std::pair<const char*, const char*>> keys;
    int32_t memory;
    const char* directory;  // null: unchanged
    int32_t masks[5];
  };
  const cachecase cases[] = {
      {"no project field", {}, 0, nullptr, {}},
      {"memory on", {{"cachedtexturememory", "1"}}, 1, nullptr, {}},
      {"memory 0 turns it off", {{"cachedtexturememory", "0"}}, 0, nullptr, {}},
      {"a directory: the masks from their keys, missing ones off",
       {{"cachedtexturememory", "1"},
        {"cachedtexturedir", "cache/tex"},
        {"cachedtexturepalettedmask", "1"},
        {"cachedtextures3t5mask", "1"},
        {"cachedtexture12bitmask", "1"}},
       1,
       "cache/tex",
       {1, 0, 1, 0, 1}},
  };
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_material3d_setcachedtexturedirectory("before");
  for (const cachecase& c : cases) {
    SCOPED_TRACE(c.what);
    qx_tfield* f = nullptr;
    if (!c.keys.empty()) {
      f = qx_field_new();
      for (const auto& [k, v] : c.keys) qx_field_insertkey(f, k, v, "");
    }
    s->projectfield = f;
    qx_baseed_update(nullptr);
    EXPECT_EQ(qx_material3d_iscachedtexturememory() != 0, c.memory != 0);
    if (c.directory) {
      EXPECT_STREQ(qx_material3d_getcachedtexturedirectory(), c.directory);
      for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(qx_material3d_getcachedtexturetypedirectorymask(k) != 0, c.masks[k] != 0) << k;
    } else {
      EXPECT_STREQ(qx_material3d_getcachedtexturedirectory(), "before");
    }
    s->projectfield = nullptr;
    qx_field_free(f);
  }
  qx_material3d_uninstall();
}

// ---- Import from scene object names ----

struct updobject {
  std::string name;
  float x, y, z;
  float half;  // 0: an object without points
};

qx_tscn3d* updscene(const std::vector<updobject>& objects) {
  qx_tscn3d* scene = qx_scn3d_new();
  for (const updobject& o : objects) {
    if (o.half > 0)
      qx_scn3d_createbox(scene, o.name.c_str(), o.x, o.y, o.z, o.half, o.half, o.half, 0, 2, 0, 0, 0, 0);
    else
      qx_scn3d_insertobj3d(scene, o.name.c_str(), o.x, o.y, o.z);
  }
  return scene;
}

// The bytes the import fuzz target reads: per object its name's length and
// bytes, three 16-bit positions and a box half size.
std::vector<uint8_t> updfuzzinput(const std::vector<updobject>& objects) {
  std::vector<uint8_t> bytes;
  for (const updobject& o : objects) {
    size_t n = std::min<size_t>(o.name.size(), 255);
    bytes.push_back(static_cast<uint8_t>(n));
    bytes.insert(bytes.end(), o.name.begin(), o.name.begin() + static_cast<std::ptrdiff_t>(n));
    for (float v : {o.x, o.y, o.z}) {
      int16_t w = static_cast<int16_t>(v);
      bytes.push_back(static_cast<uint8_t>(w & 0xFF));
      bytes.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
    }
    bytes.push_back(static_cast<uint8_t>(o.half));
  }
  return bytes;
}

void updimport(qx_tbase* level, const std::vector<updobject>& objects, const char* seed) {
  qx_test_fuzzseed("baseed_importnames", seed, updfuzzinput(objects));
  qx_baseed_importassetfromscn3d(level, updscene(objects));
}

std::vector<float> updfirstpos(qx_tactor* a) {
  float p[3];
  qx_actor_getfirstpos(a, &p[0], &p[1], &p[2]);
  return {p[0], p[1], p[2]};
}

TEST_F(qx_baseed_updatefixture, import_makes_or_moves_the_objects_the_names_ask_for) {
  qx_base_insertmodel(level, "soldier");
  // Lights: either case of the prefix; radius the bounding sphere's, colour
  // the first face's.
  qx_tscn3d* scene = updscene({{"light_lamp", 5, 6, 7, 10}, {"LIGHT_Sun", 1, 2, 3, 4}});
  qx_obj3d_setfacecolor(qx_scn3d_getindexedobj3d(scene, 0), 0, 0, 255, 10, 20, 30);
  const float sphere = qx_obj3d_getsphere(qx_scn3d_getindexedobj3d(scene, 0));
  EXPECT_NEAR(sphere, 10.0f * std::sqrt(3.0f), 0.1f);
  qx_baseed_importassetfromscn3d(level, scene);
  ASSERT_EQ(qx_base_getnblight(level), 2);
  qx_tlight* lamp = qx_base_getnamedlight(level, "lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_TRUE(qx_light_isactor(lamp));
  EXPECT_EQ((std::vector<float>{lamp->firstx, lamp->firsty, lamp->firstz}), (std::vector<float>{5, 6, 7}));
  EXPECT_EQ(lamp->radius, sphere);
  EXPECT_EQ((std::vector<int32_t>{lamp->red, lamp->green, lamp->blue}), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_NE(qx_base_getnamedlight(level, "Sun"), nullptr);

  // Paths: key 3 makes four keys, the last placed; key 1 then set alone.
  updimport(level, {{"path-road-3", 30, 0, 0, 0}}, "path_key3");
  updimport(level, {{"path-road-1", 10, 0, 0, 0}}, "path_key1");
  qx_tpath* road = qx_base_getnamedpath(level, "road");
  ASSERT_NE(road, nullptr);
  ASSERT_EQ(qx_path_getnbkey(road), 4);
  std::vector<float> xs;
  for (int32_t k = 0; k < 4; ++k) {
    float x, y, z;
    int32_t ax, ay, az;
    qx_path_getkey(road, k, &x, &y, &z, &ax, &ay, &az);
    xs.push_back(x);
  }
  EXPECT_EQ(xs, (std::vector<float>{0, 10, 0, 30}));

  // Actors: added once, moved by the second import; a missing model skips.
  const std::vector<updobject> guard = {{"actor-guard1-soldier", 1, 2, 3, 0}, {"actor-ghost-nomodel", 0, 0, 0, 0}};
  updimport(level, guard, "actors");
  updimport(level, {{"actor-guard1-soldier", 7, 8, 9, 0}}, "actor_moved");
  ASSERT_EQ(qx_base_getnbactor(level), 1);
  EXPECT_EQ(updfirstpos(qx_base_getnamedactor(level, "guard1")), (std::vector<float>{7, 8, 9}));

  // Graph nodes: a graph and a node by name, the node's radius the sphere's.
  updimport(level, {{"pathfind-hall-door", 4, 5, 6, 2}, {"pathfind-hall-door", 40, 50, 60, 2}}, "pathfind");
  qx_tpathfind* hall = qx_base_getnamedpathfind(level, "hall");
  ASSERT_NE(hall, nullptr);
  ASSERT_EQ(qx_pathfind_getnbnode(hall), 1);
  float p[3];
  qx_pathfind_getnodepos(hall, 0, &p[0], &p[1], &p[2]);
  EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{40, 50, 60}));
  EXPECT_NEAR(qx_pathfind_getnoderadius(hall, 0), 2.0f * std::sqrt(3.0f), 0.1f);

  // Event boxes: the centre and half extents of the object's box: a box
  // spanning x from -10 to 30 is centred at 10 with half size 20.
  updimport(level, {{"eventbox_door", 10, 0, 0, 20}}, "eventbox");
  qx_teventbox* door = qx_base_getnamedeventbox(level, "door");
  ASSERT_NE(door, nullptr);
  float c[3], h[3];
  qx_eventbox_getfirstpos(door, &c[0], &c[1], &c[2]);
  qx_eventbox_getsize(door, &h[0], &h[1], &h[2]);
  EXPECT_EQ(c[0], 10.0f);
  EXPECT_EQ(h[0], 20.0f);
}

// Names a file may hold: every one ends in a clear result, none allocates
// more than a path of 65536 keys.
TEST_F(qx_baseed_updatefixture, import_bounds_what_hostile_names_ask_for) {
  qx_base_insertmodel(level, "soldier");
  struct namecase {
    const char* seed;
    std::string name;
    int32_t paths, keys;  // the level's paths after, and the keys of the last
    int32_t actors;
  };
  const namecase cases[] = {
      {"huge_key", "path-x-2000000000", 1, 0, 0},
      {"overflowing_key", "path-x-99999999999999999999", 1, 0, 0},
      {"key_above_limit", "path-x-65536", 1, 0, 0},
      {"negative_key", "path-road--1", 2, 1, 0},  // "road", "", "1": the key field is empty and reads 0
      {"last_key_allowed", "path-big-65535", 3, 65536, 0},
      {"empty_actor", "actor-", 3, 65536, 0},
      {"long_name", "actor-" + std::string(505, 'g'), 3, 65536, 0},
      {"high_bytes", "actor-\xe9\xff-soldier", 3, 65536, 1},
      {"no_rule", "\x80\x81-path-x-1", 3, 65536, 1},
  };
  for (const namecase& c : cases) {
    SCOPED_TRACE(c.seed);
    updimport(level, {{c.name, 1, 2, 3, 0}}, c.seed);
    EXPECT_EQ(qx_base_getnbpath(level), c.paths);
    EXPECT_EQ(qx_path_getnbkey(qx_base_getindexedpath(level, qx_base_getnbpath(level) - 1)), c.keys);
    EXPECT_EQ(qx_base_getnbactor(level), c.actors);
  }
}

std::deque<std::string> updscenesanswered;
int32_t updscenehook() {
  std::string answer;
  if (!updscenesanswered.empty()) answer = updscenesanswered.front(), updscenesanswered.pop_front();
  qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), answer.c_str());
  return 0;
}

// The file selector needs the toolkit.
class qx_baseed_importfile : public qx_test_gui {
 protected:
  qx_tbase* level = nullptr;
  void SetUp() override {
    qx_test_gui::SetUp();
    qx_baseed_install();
    level = qx_base_new();
  }
  void TearDown() override {
    qx_base_free(level);
    qx_baseed_uninstall();
    qx_test_gui::TearDown();
  }
};

// Without a scene the user picks a file; a cancel or a file that does not
// load imports nothing. A null level does nothing.
TEST_F(qx_baseed_importfile, import_without_a_scene_asks_for_a_file) {
  qx_test_folder folder;
  qx_test_hook files("qx_winbox_fileselectcb", updscenehook);
  qx_tscn3d* scene = updscene({{"light_lamp", 1, 2, 3, 1}});
  qx_scn3d_save(scene, "lamp.scn");
  qx_scn3d_free(scene);
  qx_test_writefile("broken.scn", qx_test_bytes("not a scene"));
  updscenesanswered = {"", "broken.scn"};
  qx_baseed_importassetfromscn3d(level, nullptr);
  qx_baseed_importassetfromscn3d(level, nullptr);
  EXPECT_EQ(qx_base_getnblight(level), 0);
  updscenesanswered = {"lamp.scn"};
  qx_baseed_importassetfromscn3d(nullptr, nullptr);
  EXPECT_EQ(updscenesanswered.size(), 1u) << "a null level asks nothing";
  qx_baseed_importassetfromscn3d(level, nullptr);
  EXPECT_EQ(qx_base_getnblight(level), 1);
  updscenesanswered.clear();
}

}  // namespace
