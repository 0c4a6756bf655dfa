// The level database's record and its files: level files of every layout
// the reader converts, written by the Python generator, read as it says
// (adversarial ones included) and the current ones written back to the
// same bytes; the model chunks and the models' groups and clips; the
// record's release, check and model and actor arrays; the model bindings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_arena.h"
#include "qx_array.h"
#include "qx_base.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_kesbind.h"
#include "qx_list.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_sys.h"
#include "qx_test_chunks3d.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// Fixture for the tests below. Members are built before SetUp and destroyed after TearDown, so the
// folder and the script state outlast the settings sheet at both ends. Tests name their files
// without a path.
class qx_base : public ::testing::Test {
 protected:
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  // Owned by the fixture and lent to the system layer between SetUp and TearDown; no test may free
  // or replace it.
  qx_tfield* settings = nullptr;
  void SetUp() override {
    // Chunks written unpacked, as the generator writes them.
    settings = qx_field_new();
    qx_field_insertkey(settings, "morvatin_pack", "0", "");
    qx_sys_setfield(settings);
    qx_eng3d_getweldingsize();
  }
  // The system layer is given null before the sheet is freed, so that it never holds a pointer to
  // a freed sheet between two tests.
  void TearDown() override {
    qx_sys_setfield(nullptr);
    qx_field_free(settings);
  }
};

// The single spaces count: lines are compared as whole strings with the generator's, so a change
// of separator here fails each case.
std::string hex3(float x, float y, float z) {
  auto h = qx_test_chunks3dhex;
  return h(x) + " " + h(y) + " " + h(z);
}

// Joins with single spaces and none at the ends: {2, 3} gives "2 3" and an empty list gives "".
// Testing out for emptiness finds the first value, since std::to_string never returns an empty
// string.
std::string ints(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
  return out;
}

// The array of event boxes may be null; it then counts as zero, which also keeps the loop in
// baselines from touching it.
int32_t boxes(qx_tbase* b) { return b->eventboxes ? qx_xarray_getnbcell(b->eventboxes) : 0; }

// Appends a zeroed model of that name, as the editor's insertion does.
qx_tmodel* addmodel(qx_tbase* b, const char* name) {
  // The insertion raises modelcount and may move the whole array. A pointer returned by an earlier
  // call must not be used after another insertion; tests that add several models fetch them again
  // by index.
  auto* m = static_cast<qx_tmodel*>(
      qx_array_insertcellend(&b->modelcount, reinterpret_cast<void**>(&b->models), sizeof(qx_tmodel), "test", __LINE__));
  qx_model_setname(m, name);
  return m;
}

// The level in the generator's lines (qx_chunks3d.base_expected).
std::vector<std::string> baselines(qx_tbase* b) {
  if (!b) return {"null"};
  std::vector<std::string> out;
  // The first line holds the name, eight counts in a fixed order and the program size. A level
  // with 2 models, 3 actors, nothing else and 37 program bytes ends in "| 2 3 0 0 0 0 0 0 | 37".
  out.push_back(std::string("base ") + b->name + " | " +
                ints({b->modelcount, b->actorcount, b->lightcount, b->shadowcount, b->bitmapcount, b->pathcount,
                      b->pathfindcount, boxes(b)}) +
                " | " + std::to_string(b->kezsize));
  for (int32_t i = 0; i < b->modelcount; ++i) {
    const qx_tmodel& m = b->models[i];
    std::string groups;
    for (int32_t g = 0; g < m.groupcount; ++g) {
      // Groups are parted by spaces and members by commas, in stored order. A group "idle" of
      // clips 2 and 1 followed by a group "empty" without members gives "idle:2,1 empty:".
      groups += (g ? " " : "") + std::string(m.groups[g].name) + ":";
      for (int32_t j = 0; j < m.groups[g].membercount; ++j) groups += (j ? "," : "") + std::to_string(m.groups[g].members[j]);
    }
    // Of the skin only its presence is told; its content is not compared here.
    out.push_back(std::string("model ") + m.name + " | " + ints({m.flags, m.dynamiclighttype}) + " | " +
                  qx_test_chunks3dhex(m.colheight) + " " + qx_test_chunks3dhex(m.colradius) + " | " +
                  (m.skin ? "skin" : "-") + " | " + groups);
  }
  for (int32_t i = 0; i < b->actorcount; ++i) {
    const qx_tactor& a = b->actors[i];
    // Compares addresses without reading the model. The index and the pointer are two forms of one
    // link, and code that moves the model array or removes from it has to keep them in step.
    EXPECT_EQ(a.model, &b->models[a.modelindex]) << "each actor points at its model";
    // The first key's name stands for the whole sheet. An actor without a sheet and one with an
    // empty sheet both give "-", and values are not compared.
    const char* key = a.field && qx_field_getnbkey(a.field) > 0 ? qx_field_getindexedkeyname(a.field, 0) : "-";
    out.push_back(std::string("actor ") + a.name + " | " + a.classname + " | " + std::to_string(a.modelindex) + " | " +
                  hex3(a.firstx, a.firsty, a.firstz) + " | " + ints({a.firstax, a.firstay, a.firstaz}) + " | " + key);
  }
  for (int32_t i = 0; i < b->lightcount; ++i) {
    const qx_tlight& l = b->lights[i];
    out.push_back(std::string("light ") + l.name + " | " + std::to_string(l.flags) + " | " +
                  hex3(l.firstx, l.firsty, l.firstz) + " | " + qx_test_chunks3dhex(l.radius) + " | " +
                  ints({l.red, l.green, l.blue}));
  }
  for (int32_t i = 0; i < b->shadowcount; ++i) {
    const qx_tshadow& s = b->shadows[i];
    EXPECT_EQ(s.scene, nullptr) << "resolved at install only";
    out.push_back(std::string("shadow ") + s.sectorname + " " + s.objectname + " " + s.materialname + " | " +
                  std::to_string(s.render) + " | " + hex3(s.x, s.y, s.z) + " | " + ints({s.ax, s.ay, s.az}) + " | " +
                  ints({s.color[0], s.color[1], s.color[2], s.color[3]}) + " | " + qx_test_chunks3dhex(s.precision) +
                  " " + qx_test_chunks3dhex(s.zlimit));
  }
  // Bitmaps, paths and path finders appear in the lines by their count only, so these loops add
  // the check that each counted slot is filled.
  for (int32_t i = 0; i < b->bitmapcount; ++i) EXPECT_NE(b->bitmaps[i], nullptr) << "no empty slot is kept";
  for (int32_t i = 0; i < b->pathcount; ++i) EXPECT_NE(b->paths[i], nullptr);
  for (int32_t i = 0; i < b->pathfindcount; ++i) EXPECT_NE(b->pathfinds[i], nullptr);
  // The cells hold pointers to boxes, so the address of a cell is dereferenced once to reach the
  // box.
  for (int32_t i = 0; i < boxes(b); ++i) EXPECT_NE(*static_cast<qx_teventbox**>(qx_xarray_getcell(b->eventboxes, i, 0)), nullptr);
  return out;
}

// The level of a file as the console and the record tell it.
std::vector<std::string> readlevel(const std::string& file, qx_tbase** kept = nullptr) {
  qx_tbase* b = nullptr;
  // The load runs inside the capture, and b is set through the reference the lambda holds, so the
  // messages and the record come from the same single read.
  const std::vector<std::string> said = qx_test_console([&] { b = qx_base_load(file.c_str()); });
  // A level's world holds no sector here: what the world's reader says of
  // that is its own.
  std::vector<std::string> levelsaid;
  // rfind with position 0 can match only at the start of the line, so this drops lines that begin
  // with the world reader's name and keeps those that merely mention it.
  for (const std::string& line : said)
    if (line.rfind("qx_world3d_loadchunck()", 0) != 0) levelsaid.push_back(line);
  // Messages and record lines are put into one list, so a case fails on a wrong message as well as
  // on a wrong value.
  std::vector<std::string> out = qx_test_chunks3dsaid(levelsaid, baselines(b));
  if (b) {
    EXPECT_EQ(qx_world3d_getuserptr(qx_base_getworld3d(b)), b) << "the world designates its level";
  }
  // Given kept, the caller takes the level over and must free it; it receives null when the file
  // was refused. Without kept the level is freed here, null included, which qx_base_free accepts.
  if (kept)
    *kept = b;
  else
    qx_base_free(b);
  return out;
}

// A seed of the level reader's fuzz target: its first byte picks a level
// file (0) or a model file (1).
std::vector<uint8_t> baseseed(uint8_t kind, const std::string& file) {
  std::vector<uint8_t> seed = qx_test_readfile(file);
  seed.insert(seed.begin(), kind);
  return seed;
}

// Every case of the generator (qx_chunks3d.base_cases), and the files whose
// rewrite is the generator's current file, byte for byte.
struct levelcase {
  // Serves both as the generator's case name and as the stem of the file it is written to.
  const char* name;
  const char* rewrite;  // the case whose file the engine's rewrite equals; null: not compared
};
// Rows that name "current" hold files which differ from it on disk but must load to the same
// level, so writing them gives the bytes of current.lvl: "game_tag" and "count_past_mdel" are two.
// Rows with null are checked by their lines alone. A rewrite must itself be the name of a row,
// since its file is read back for the comparison.
const levelcase kLevels[] = {
    {"current", "current"},
    {"empty", "empty"},
    {"game_tag", "current"},
    {"actors_chrt", "current"},
    {"actors_ctur", "current"},
    {"kinf_actor_fields", nullptr},
    {"no_version", nullptr},
    {"v5974_items", nullptr},
    {"v5639_lmnd_bitmaps", nullptr},
    {"v5632_model_flags", nullptr},
    {"v5633_model_flags", nullptr},
    {"v4612_light_flags", nullptr},
    {"v4613_light_flags", nullptr},
    {"v2051_group_names", nullptr},
    {"v2052_group_names", nullptr},
    {"v257_no_gani", nullptr},
    {"v258_missing_gani", nullptr},
    {"legacy_missing_name", nullptr},
    {"count_past_mdel", "current"},
    {"count_past_actr", "current"},
    {"count_past_ligh", "current"},
    {"count_past_shad", "current"},
    {"count_past_bitm", "current"},
    {"count_past_pt3d", "current"},
    {"count_past_path", "current"},
    {"count_past_evtb", "current"},
    {"count_negative_mdel", nullptr},
    {"count_negative_actr", nullptr},
    {"count_negative_ligh", nullptr},
    {"count_negative_shad", nullptr},
    {"count_negative_bitm", nullptr},
    {"count_negative_pt3d", nullptr},
    {"count_negative_path", nullptr},
    {"count_negative_evtb", nullptr},
    {"kesx_size_past_chunk", "current"},
    {"kesx_size_negative", nullptr},
    {"actor_model_out_of_range", nullptr},
    {"names_unterminated", nullptr},
    {"model_chunk_missing_gani", nullptr},
    {"actor_missing_clas", nullptr},
    {"actor_missing_ang", nullptr},
    {"light_missing_flag", nullptr},
    {"light_missing_colo", nullptr},
    {"shadow_missing_spos", nullptr},
    {"shadow_missing_colo", nullptr},
    {"no_base", nullptr},
};

}  // namespace

TEST_F(qx_base, level_files_of_every_layout_read_as_the_generator_says_and_current_ones_write_back_whole) {
  std::vector<std::vector<std::string>> calls;
  for (const levelcase& c : kLevels) calls.push_back({"base-write", c.name, std::string(c.name) + ".lvl"});
  // All files are written in one batch before the first is read, because a row may be compared
  // with the file of another row. The answers are taken by position: expected[k] belongs to
  // kLevels[k], so calls must be filled in table order.
  const std::vector<std::string> expected = qx_test_chunks3dall(calls);
  for (size_t k = 0; k < std::size(kLevels); ++k) {
    const levelcase& c = kLevels[k];
    const std::string file = std::string(c.name) + ".lvl";
    SCOPED_TRACE(c.name);
    qx_test_fuzzseed("base", c.name, baseseed(0, file));
    // A level refused, or read and freed, leaves nothing allocated.
    const size_t before = qx_arena_inuse();
    readlevel(file);
    EXPECT_EQ(qx_arena_inuse(), before);
    qx_tbase* b = nullptr;
    // A second read, since the first one has already freed its level. This one is compared with
    // the generator and kept for the rewrite.
    EXPECT_EQ(readlevel(file, &b), qx_test_chunks3dlines(expected[k]));
    if (c.rewrite) {
      // A row with a rewrite must load; the assertion ends the test here rather than hand a null
      // level to the writer.
      ASSERT_NE(b, nullptr);
      // The prefix keeps the input files intact. Without it the row "current" would overwrite
      // current.lvl and then compare the file with itself.
      const std::string again = std::string("again_") + c.name + ".lvl";
      EXPECT_EQ(qx_base_save(b, again.c_str()), 0);
      EXPECT_EQ(qx_test_readfile(again), qx_test_readfile(std::string(c.rewrite) + ".lvl"));
    }
    // Reached by refused files too, where b is null.
    qx_base_free(b);
  }
}

TEST_F(qx_base, saved_level_keeps_every_collection_and_its_program_and_a_sheet_on_an_actor) {
  ASSERT_TRUE(qx_test_chunks3dall({{"base-write", "current", "level.lvl"}}).size() == 1);
  qx_tbase* b = qx_base_load("level.lvl");
  ASSERT_NE(b, nullptr);
  // Copies the program's bytes out of the level. When the size is zero both ends are null, which
  // gives an empty vector instead of arithmetic on a pointer that may be null.
  const std::vector<uint8_t> program(b->kezsize > 0 ? static_cast<const uint8_t*>(b->kez) : nullptr,
                                     b->kezsize > 0 ? static_cast<const uint8_t*>(b->kez) + b->kezsize : nullptr);
  // A fixed size that is not zero keeps the later comparison from passing on two empty programs.
  ASSERT_EQ(program.size(), 37u);
  // Sheets the generator does not write: the engine's own, read back.
  qx_tfield* sheet = qx_field_new();
  qx_field_insertkey(sheet, "life", "12", "");
  // The sheet belongs to the actor from here on and the test does not free it. The field is set
  // directly, so an earlier sheet would be lost; the generator writes none for this actor.
  b->actors[1].field = sheet;
  qx_tfield* levelsheet = qx_field_new();
  qx_field_insertkey(levelsheet, "music", "night", "");
  qx_base_setfield(b, levelsheet);
  // Taken after the sheets are attached, so the line of actor 1 ends in "life" and the comparison
  // after reloading covers it.
  const std::vector<std::string> before = baselines(b);
  ASSERT_EQ(qx_base_save(b, "saved.lvl"), 0);
  qx_tbase* back = qx_base_load("saved.lvl");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(baselines(back), before);
  ASSERT_NE(back->actors[1].field, nullptr);
  EXPECT_STREQ(qx_field_getindexedkeyname(back->actors[1].field, 0), "life");
  ASSERT_NE(qx_base_getfield(back), nullptr);
  // The level's own sheet is not part of the lines from baselines, so it needs a check of its own.
  EXPECT_STREQ(qx_field_getindexedkeyname(qx_base_getfield(back), 0), "music");
  EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(back->kez),
                                 static_cast<const uint8_t*>(back->kez) + back->kezsize),
            program);
  // Saving what was just loaded must give the same bytes again, which would show a value the
  // reader alters or the writer fills in differently.
  ASSERT_EQ(qx_base_save(back, "saved2.lvl"), 0);
  EXPECT_EQ(qx_test_readfile("saved2.lvl"), qx_test_readfile("saved.lvl"));
  qx_base_free(back);
  qx_base_free(b);
  // A missing file, a world without a level, and a null level to save.
  EXPECT_EQ(qx_base_load("missing.lvl"), nullptr);
  qx_tworld3d* bare = qx_world3d_new("bare");
  // Produces a valid world file with no level in it, so the null result below comes from the
  // absent level and not from an unreadable file.
  ASSERT_EQ(qx_world3d_save(bare, "bare.wld", nullptr), 0);
  qx_world3d_free(bare);
  EXPECT_EQ(qx_base_load("bare.wld"), nullptr);
  EXPECT_EQ(qx_base_save(nullptr, "none.lvl"), -1);
  // The size of 0 shows that the refused save wrote no bytes under that name.
  EXPECT_EQ(qx_file_getsize("none.lvl"), 0);
}

// ---- Models ----

namespace {

// Reads the model file of a generator case into the level; the console lines.
std::vector<std::string> readmodel(qx_tbase* b, const std::string& file, qx_tmodel** model) {
  // The model is set to null when the file is refused; the rows of the next test rely on that to
  // tell the two outcomes apart.
  return qx_test_console([&] { *model = qx_model_load(b, file.c_str()); });
}

}  // namespace

TEST_F(qx_base, model_chunks_replace_a_same_named_model_only_when_whole) {
  const char* cases[] = {"good", "upper", "no_name", "no_gani", "no_mdel", "gani_count_past_chunk",
                         "gani_members_past_chunk"};
  std::vector<std::vector<std::string>> calls;
  for (const char* c : cases) calls.push_back({"mdel-write", c, std::string(c) + ".mdl"});
  qx_test_chunks3dall(calls);
  for (const char* c : cases) qx_test_fuzzseed("base", std::string("model_") + c, baseseed(1, std::string(c) + ".mdl"));

  qx_tbase* b = qx_base_new();
  b->world = qx_world3d_new("models");
  qx_tmodel* m = nullptr;
  EXPECT_TRUE(readmodel(b, "good.mdl", &m).empty());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(baselines(b)[1], "model Walker | 2 3 | " + qx_test_chunks3dhex(70.0f) + " " + qx_test_chunks3dhex(20.0f) +
                                 " | skin | idle:2,1 empty:");
  EXPECT_EQ(qx_model_getrandomgroupanim(m, 1), 0) << "a group of no member has nothing to pick";
  // Two actors of the model; writing it gives the file's bytes back.
  b->actorcount = 0;
  // Both actors use model 0, so the rows below can tell from the actor count whether the model was
  // replaced: it falls from 2 to 0 at the replacement and stays 2 while files are refused.
  qx_array_create(&b->actorcount, reinterpret_cast<void**>(&b->actors), sizeof(qx_tactor), 2, "test", __LINE__);
  for (int32_t i = 0; i < 2; ++i) {
    b->actors[i].modelindex = 0;
    b->actors[i].model = &b->models[0];
  }
  // Saved with the actors in place, so equal bytes also show that they leave no trace in a model
  // file.
  ASSERT_EQ(qx_model_save(m, "again.mdl"), 0);
  EXPECT_EQ(qx_test_readfile("again.mdl"), qx_test_readfile("good.mdl"));

  struct row {
    const char* file;
    std::vector<std::string> said;
    int32_t models, actors;  // afterwards
  };
  // The rows share one level and depend on their order. Three refusals leave 1 model and 2 actors;
  // the same name in capitals replaces the model, giving 1 and 0; the last two files bring new
  // names, giving 2 and then 3 models. A row moved or added changes the counts expected after it.
  const row rows[] = {
      {"no_name.mdl", {"qx_base_loadchunk() error: [NAME] not found in [MDEL]!"}, 1, 2},
      // The old model and its actors stay when the new one is refused.
      {"no_gani.mdl", {"qx_base_loadchunk() error: [GANI] not found in [MDEL]!"}, 1, 2},
      {"no_mdel.mdl", {"qx_model_loadchunk() error: [MDEL] not found!"}, 1, 2},
      // "WALKER" replaces "Walker" and takes its actors with it.
      {"upper.mdl", {}, 1, 0},
      {"gani_count_past_chunk.mdl", {}, 2, 0},
      {"gani_members_past_chunk.mdl", {}, 3, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    EXPECT_EQ(readmodel(b, r.file, &m), r.said);
    // A file either gives a model and says nothing, or gives null and says why; no row may do
    // both.
    EXPECT_EQ(m == nullptr, !r.said.empty());
    EXPECT_EQ(b->modelcount, r.models);
    EXPECT_EQ(b->actorcount, r.actors);
  }
  // The capitals prove that the new model took the place of the old one at index 0.
  EXPECT_STREQ(b->models[0].name, "WALKER");
  EXPECT_EQ(b->models[0].groupcount, 1);
  EXPECT_EQ(b->models[1].groupcount, 2) << "the count cut to the groups stored";
  ASSERT_EQ(b->models[2].groupcount, 1) << "the group cut short is dropped, the whole one kept";
  EXPECT_STREQ(b->models[2].groups[0].name, "a");
  qx_base_free(b);
}

TEST_F(qx_base, groups_keep_one_member_per_clip_and_follow_deleted_clips) {
  qx_test_chunks3dall({{"mdel-write", "good", "good.mdl"}});
  qx_tbase* b = qx_base_new();
  b->world = qx_world3d_new("models");
  qx_tmodel* m = qx_model_load(b, "good.mdl");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(qx_model_getnbanim(m), 3);
  // Drops the groups that came with the file but leaves its three clips, so the groups below start
  // from none and clips 0 to 2 are valid.
  qx_model_freegroupanim(m);
  EXPECT_EQ(qx_model_insertgroupanim(m, "walk", 2), 1);
  // Group names match without regard to case, so this finds "walk". Inserting a clip that is
  // already a member still returns 1, which means the clip is in the group and not that it was
  // added.
  EXPECT_EQ(qx_model_insertgroupanim(m, "WALK", 2), 1);
  EXPECT_EQ(qx_model_getgroupanimnbanim(m, 0), 1) << "the same clip once";
  EXPECT_EQ(qx_model_insertgroupanim(m, "walk", 3), 0) << "clip = clip count";
  EXPECT_EQ(qx_model_insertgroupanim(m, "walk", -1), 0);
  EXPECT_EQ(qx_model_insertgroupanim(m, "", 0), 0);
  EXPECT_EQ(qx_model_insertgroupanim(m, "walk", 0), 1);
  EXPECT_EQ(qx_model_insertgroupanim(m, "idle", 1), 1);
  EXPECT_EQ(qx_model_getnamedgroupanim(m, "IDLE"), 1);
  // The two lookups differ on an unknown name: this one gives -1, the next gives 0, which can't be
  // told from a hit on the first group.
  EXPECT_EQ(qx_model_getnamedgroupanim(m, "none"), -1);
  EXPECT_EQ(qx_model_getgroupanimindex(m, "none"), 0) << "as the first group";
  EXPECT_STREQ(qx_model_getgroupanimname(m, 1), "idle");
  EXPECT_EQ(qx_model_getgroupanimname(m, 2), nullptr);
  // The members are now {2, 0}, so position 1 holds clip 0. Position 2 is past the end and gives 0
  // as well, so a caller has to check the position against the member count first.
  EXPECT_EQ(qx_model_getgroupanimindexanim(m, 0, 1), 0);
  EXPECT_EQ(qx_model_getgroupanimindexanim(m, 0, 2), 0);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(qx_model_getrandomgroupanim(m, 1), 1) << "one member, always it";
  bool seen[3] = {};
  // Indexing seen with the result relies on picks staying within 0 to 2. Clip 1 is not a member
  // and must never come up, while 200 draws leave practically no chance of missing either member
  // if both are equally likely.
  for (int k = 0; k < 200; ++k) seen[qx_model_getrandomgroupanim(m, 0)] = true;
  EXPECT_TRUE(seen[0] && seen[2] && !seen[1]);
  EXPECT_EQ(qx_model_getrandomgroupanim(m, 5), 0);
  // Deleting clip 1 takes the group of it alone and lowers clip 2 to 1.
  qx_model_deleteanim(m, 1);
  EXPECT_EQ(qx_model_getnbanim(m), 2);
  ASSERT_EQ(qx_model_getnbgroupanim(m), 1);
  EXPECT_EQ(qx_model_getgroupanimindexanim(m, 0, 0), 1);
  EXPECT_EQ(qx_model_getgroupanimindexanim(m, 0, 1), 0);
  qx_model_deletegroupanim(m, "Walk", 1);
  EXPECT_EQ(qx_model_getgroupanimnbanim(m, 0), 1);
  // The last clips deleted: the groups go too.
  qx_model_deleteanim(m, 1);
  qx_model_deleteanim(m, 0);
  EXPECT_EQ(qx_model_getnbanim(m), 0);
  EXPECT_EQ(qx_model_getnbgroupanim(m), 0);
  qx_base_free(b);
}

namespace {
// Stands for a plugin that reports two clips, which makes 0 and 1 the valid clip numbers.
int32_t customclips() { return 2; }
}  // namespace

TEST_F(qx_base, a_custom_skin_takes_its_clip_count_from_the_hook) {
  qx_tbase* b = qx_base_new();
  addmodel(b, "plugin");
  qx_tmodel* m = qx_base_getindexedmodel(b, 0);
  ASSERT_NE(m, nullptr);
  m->groupcount = 0;
  qx_model_setcustomskin(m, 1);
  EXPECT_EQ(qx_model_insertgroupanim(m, "g", 0), 0) << "no hook: the (missing) skin's count";
  // The registry takes hooks of one general function type, hence the cast. The pointer must be
  // cast back to the hook's real type before it is called.
  qx_plugin_callbackinsert("qx_skin_getnbanimcb", reinterpret_cast<void (*)()>(customclips));
  // Clip 2 equals the hook's count and is refused, so the group ends up with the two members 0 and
  // 1.
  for (int32_t clip : {0, 1, 2}) qx_model_insertgroupanim(m, "g", clip);
  ASSERT_EQ(qx_model_getgroupanimnbanim(m, 0), 2);
  // Written past the insertion's range check, to give the state left when the clip count falls
  // after a group was made. The check below must drop clip 5, since 5 is not below 2, and keep
  // clip 0.
  m->groups[0].members[1] = 5;
  qx_model_checkgroupanim(m);
  EXPECT_EQ(qx_model_getgroupanimnbanim(m, 0), 1) << "only members below the hook's count stay";
  qx_base_free(b);
}

TEST_F(qx_base, model_fields_flags_and_cylinder) {
  qx_tbase* b = qx_base_new();
  addmodel(b, "m");
  qx_tmodel* m = qx_base_getindexedmodel(b, 0);
  ASSERT_NE(m, nullptr);
  qx_model_setcolcylinder(m, 60.0f, 12.0f);
  float h = 0, r = 0;
  qx_model_getcolcylinder(m, &h, &r);
  EXPECT_EQ(h, 60.0f);
  EXPECT_EQ(r, 12.0f);
  qx_model_setflagdynamiccollision(m);
  EXPECT_EQ(qx_model_getflagdynamiccollision(m), 1);
  EXPECT_EQ(qx_model_getflagmirrorcolcylinder(m), 0);
  qx_model_setflagmirrorcolcylinder(m);
  qx_model_unsetflagdynamiccollision(m);
  // Compares the whole flag word: setting one flag and clearing the other must leave exactly one
  // bit, with nothing else disturbed.
  EXPECT_EQ(m->flags, QX_MODEL_MIRRORCOLCYLINDER);
  qx_model_setname(m, std::string(600, 'x').c_str());
  // 600 characters are cut to 511, the longest name a model keeps.
  EXPECT_EQ(std::string(qx_model_getname(m)).size(), 511u);
  qx_model_getcolcylinder(nullptr, &h, &r);
  EXPECT_EQ(qx_model_getname(nullptr), nullptr);
  EXPECT_EQ(qx_model_getflagdynamiccollision(nullptr), 0);
  EXPECT_EQ(qx_model_getrandomgroupanim(nullptr, 0), 0);
  qx_base_free(b);
}

namespace {
// The caller owns the returned scene. The tests pass it straight into a skin call, which must take
// it over or free it on each path, failures included.
qx_tscn3d* boxscene(const char* name) {
  qx_tscn3d* scene = qx_scn3d_new();
  qx_scn3d_createbox(scene, name, 0.0f, 0.0f, 0.0f, 4.0f, 8.0f, 4.0f, -1, 0, 255, 200, 100, 50);
  return scene;
}
}  // namespace

// Scenes handed to the skin editing are the model's to keep or free (the
// leak check sees a scene kept by neither).
TEST_F(qx_base, skins_are_built_from_scenes_and_deleted_with_their_groups) {
  qx_tbase* b = qx_base_new();
  b->world = qx_world3d_new("skins");
  qx_tmodel* m = addmodel(b, "m");
  // With a null level no skin is made even though the model is valid, and the scene still has to
  // be released by the call.
  qx_model_insertskin(nullptr, m, boxscene("lvod0_body"));
  qx_model_insertanim(m, boxscene("lvod0_body"), "walk");  // no skin: freed
  EXPECT_EQ(qx_model_getskin(m), nullptr);
  qx_model_insertskin(b, m, boxscene("lvod0_body"));
  ASSERT_NE(qx_model_getskin(m), nullptr);
  ASSERT_NE(qx_skin_getscn3d(qx_model_getskin(m), 0), nullptr);
  // The object was named "lvod0_body" and is found in scene 0 as "body", so the prefix is cut from
  // the name when the skin is built.
  EXPECT_STREQ(qx_skin_getscn3d(qx_model_getskin(m), 0)->objects[0]->name, "body");
  m->groupcount = 0;
  qx_model_insertweld(m);
  qx_model_deleteweld(m);
  EXPECT_EQ(qx_skin_getnbweld(qx_model_getskin(m), 0), 0);
  // A new skin replaces the old one; deleting it takes the groups along.
  qx_model_insertskin(b, m, boxscene("lvod0_head"));
  EXPECT_STREQ(qx_skin_getscn3d(qx_model_getskin(m), 0)->objects[0]->name, "head");
  // The hook reports two clips, which lets clip 1 into a group although no clip was ever added to
  // the skin.
  qx_plugin_callbackinsert("qx_skin_getnbanimcb", reinterpret_cast<void (*)()>(customclips));
  qx_model_setcustomskin(m, 1);
  EXPECT_EQ(qx_model_insertgroupanim(m, "g", 1), 1);
  qx_model_deleteskin(b, m);
  EXPECT_EQ(qx_model_getskin(m), nullptr);
  EXPECT_EQ(qx_model_getnbgroupanim(m), 0);
  qx_model_replaceanim(nullptr, boxscene("x"), 0, "x");  // no model: freed
  qx_base_free(b);
}

// ---- The record ----

namespace {
// Counts calls without telling who made them, so it must be set to zero right before each step
// that is measured.
int32_t released = 0;
void countrelease(void*) { ++released; }
}  // namespace

TEST_F(qx_base, record_release_check_and_the_model_and_actor_arrays) {
  // A level freed right after it was made.
  qx_base_free(qx_base_new());
  qx_base_free(nullptr);

  qx_tbase* b = qx_base_new();
  b->world = qx_world3d_new("w");
  for (const char* name : {"a", "b"}) addmodel(b, name);
  struct placed {
    const char* name;
    int32_t model;
  };
  // There are two models, so index 2 is one past the end: "two" is the actor the check must drop.
  // The last one has a valid model but an empty name, which the check must fill in.
  for (const placed& p : {placed{"zero", 0}, placed{"two", 2}, placed{"one", 1}, placed{"", 0}}) {
    qx_tactor* a = static_cast<qx_tactor*>(qx_array_insertcellend(&b->actorcount, reinterpret_cast<void**>(&b->actors),
                                                                  sizeof(qx_tactor), "test", __LINE__));
    std::strcpy(a->name, p.name);
    a->modelindex = p.model;
  }
  b->models[1].name[0] = 0;
  int token = 0;
  released = 0;
  for (int32_t i = 0; i < b->actorcount; ++i) {
    // The address of token serves only as an owner that is not null; nothing here reads through
    // it.
    b->actors[i].owner = &token;
    b->actors[i].destroy = countrelease;
  }
  // Four actors become three: "two" goes, "one" moves down to index 1 and the unnamed actor
  // becomes "Null_actor". The remaining actors move in memory, so their wrappers are released
  // along with the dropped one's.
  qx_base_check(b);
  EXPECT_EQ(released, 4) << "the actor array moved: every wrapper let go";
  ASSERT_EQ(b->actorcount, 3);
  EXPECT_STREQ(b->actors[0].name, "zero");
  EXPECT_STREQ(b->actors[1].name, "one");
  EXPECT_STREQ(b->actors[2].name, "Null_actor");
  EXPECT_STREQ(b->models[1].name, "Null_model");
  EXPECT_EQ(qx_base_getnamedmodel(b, "NULL_MODEL"), &b->models[1]);

  // Deleting model 0 takes its actors and lowers the others' index.
  for (int32_t i = 0; i < b->actorcount; ++i) b->actors[i].model = &b->models[b->actors[i].modelindex];
  // "zero" and "Null_actor" use model 0 and go with it. "one" used model 1, which slides to index
  // 0, so its index falls from 1 to 0.
  qx_base_deletemodel(b, 0);
  ASSERT_EQ(b->modelcount, 1);
  ASSERT_EQ(b->actorcount, 1);
  EXPECT_STREQ(b->actors[0].name, "one");
  EXPECT_EQ(b->actors[0].modelindex, 0);
  EXPECT_EQ(b->actors[0].model, &b->models[0]);
  // Indexes outside the arrays are ignored; 5 is past the single model left and -1 is below the
  // first actor.
  qx_base_deletemodel(b, 5);
  qx_base_deleteactor(b, -1);
  EXPECT_EQ(qx_base_getnbactor(b), 1);

  // Accessors and flags.
  qx_base_setname(b, std::string(700, 'n').c_str());
  EXPECT_EQ(std::string(qx_base_getname(b)).size(), 511u);
  qx_base_lock(b);
  qx_base_lockdisplay(b);
  EXPECT_EQ(qx_base_getlock(b) + qx_base_getlockdisplay(b), 2);
  qx_base_unlock(b);
  EXPECT_EQ(qx_base_getlock(b), 0);
  qx_base_setflagquit(b, 7);
  // The plain lock was cleared above and the display lock was not, so asking to quit must add its
  // flag and leave the display lock set.
  EXPECT_EQ(b->flags, QX_BASE_QUIT | QX_BASE_LOCKDISPLAY);
  EXPECT_EQ(b->quitcode, 7);

  // Deleting a light frees its sheet (the leak check sees one kept) and
  // lets every light's wrapper go, the array moving.
  for (const char* name : {"lamp", "torch"}) {
    auto* l = static_cast<qx_tlight*>(qx_array_insertcellend(&b->lightcount, reinterpret_cast<void**>(&b->lights),
                                                             sizeof(qx_tlight), "test", __LINE__));
    qx_light_setname(l, name);
    l->field = qx_field_new();
    l->owner = &token;
    l->destroy = countrelease;
  }
  released = 0;
  qx_base_deletelight(b, 0);
  // After the first deletion one light is left, at index 0, so index 1 is out of range and must
  // change nothing. The count of 2 below therefore comes from the first deletion alone.
  qx_base_deletelight(b, 1);
  EXPECT_EQ(released, 2);
  ASSERT_EQ(b->lightcount, 1);
  EXPECT_STREQ(b->lights[0].name, "torch");

  // The release tells every owner once: the level's, the models' and the actors'.
  released = 0;
  b->owner = &token;
  b->destroy = countrelease;
  b->models[0].owner = &token;
  b->models[0].destroy = countrelease;
  b->actors[0].owner = &token;
  b->actors[0].destroy = countrelease;
  qx_base_setcurrent(b);
  EXPECT_EQ(qx_base_find(b), b);
  qx_base_free(b);
  // One call each from the level, its model and its actor. The light "torch" adds none, as its
  // wrapper was already let go when "lamp" was deleted.
  EXPECT_EQ(released, 3);
  EXPECT_EQ(qx_base_getcurrent(), nullptr) << "a freed level is no longer the installed one";
  EXPECT_EQ(qx_base_find(b), nullptr);
}

// ---- Model bindings ----

namespace {
// The list macro applies its argument to each bound function, here turning it into its name as a
// string. The kinds below expand the same list, so entry i of both arrays is the same function.
#define QX_TEST_NAME(fn) #fn,
const char* const kModelListed[] = {QX_MODEL_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kModelKinds[] = {QX_MODEL_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND
}  // namespace

TEST_F(qx_base, model_operations_registered_with_their_kinds_and_only_live_models_taken) {
  // A function added to the list fails here first, a reminder to put it in pointers if it returns
  // one and in skip if it does not take a model first.
  ASSERT_EQ(std::size(kModelListed), 43u);
  const std::vector<std::string> pointers = {"qx_model_getparentclass", "qx_model_load", "qx_model_loadchunck",
                                             "qx_model_getfield", "qx_model_getcustomskin", "qx_model_getname",
                                             "qx_model_getskin", "qx_model_getindexedgroupanim",
                                             "qx_model_getgroupanimname"};
  for (size_t i = 0; i < std::size(kModelListed); ++i) {
    const std::string name = kModelListed[i];
    const bool pointer = std::find(pointers.begin(), pointers.end(), name) != pointers.end();
    EXPECT_EQ(kModelKinds[i], pointer ? QX_KES_VOID : QX_KES_INT) << name;
  }
  qx_tbase* b = qx_base_new();
  addmodel(b, "kept");
  addmodel(b, "other");
  // Fetched only after both insertions, since the second one may have moved the first model.
  qx_tmodel* kept = qx_base_getindexedmodel(b, 0);
  // Sets the cylinder of the model in $a4, reads it back into $f5 and $f6, then moves the name's
  // address from the result register $a0 to $a7, where the checks below find it.
  qx_tkesclass* c = fresh.assemble("Models",
                                   "callcfunction qx_model_setcolcylinder, $a4, 10.0, 2.5\n"
                                   "callcfunction qx_model_getcolcylinder, $a4, $f5, $f6\n"
                                   "callcfunction qx_model_getname, $a4\n"
                                   "mov $a7, $a0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_model_ginstall(c);
  // Each register number spans three slots, with $f at offset 1 and $a at offset 2. So $a4 is slot
  // 14, $f5 and $f6 are 16 and 19, and $a7 is 23.
  qx_kes_setvariablevoid(3 * 4 + 2, qx_to32(kept));
  EXPECT_TRUE(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }).empty());
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 5 + 1), 10.0f);
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 6 + 1), 2.5f);
  // The script receives the address of the name inside the record, not a copy, so it is valid only
  // as long as the model stays where it is.
  EXPECT_EQ(qx_kes_getvariablevoid(3 * 7 + 2), qx_to32(kept->name));
  // A model inside a record, a freed level's and null are refused; the
  // readers take a level first.
  qx_tbase* gone = qx_base_new();
  addmodel(gone, "gone");
  // The address has to be taken while the level is alive; after the release it serves only as a
  // number that must no longer be accepted.
  const qx_addr32 freed = qx_to32(qx_base_getindexedmodel(gone, 0));
  qx_base_free(gone);
  const std::vector<std::string> skip = {"qx_model_ginstall", "qx_model_load", "qx_model_loadchunck",
                                         "qx_model_insertskin", "qx_model_deleteskin"};
  // The three bad handles are a model of a freed level, an address 4 bytes into a live model, and
  // null.
  qx_test_handlesrefused(qx_model_ginstall, kModelListed, skip, {freed, qx_to32(kept) + 4, 0}, "qx_model", 0,
                         {"qx_model_save"});
  EXPECT_STREQ(kept->name, "kept") << "the live record untouched";
  qx_base_free(b);
}

// ---- What the level asks of the actor module ----

TEST_F(qx_base, an_actor_queue_emptied_into_the_installed_level_pool) {
  qx_tbase* b = qx_base_new();
  b->messages = qx_xarray_newfreelist(sizeof(qx_tactormessage), "test", __LINE__);
  qx_base_setcurrent(b);
  // One of the installed level's actors: the actor module returns cells
  // only to the pool of the level the actor belongs to.
  qx_base_insertmodel(b, "Walker");
  qx_base_insertactor(b, "a0", 0, 0, 0, 0, 0, 0, 0);
  qx_tactor& actor = b->actors[0];
  // Pushed oldest first at the head, as the actor module pushes.
  for (int32_t parameter : {5, 12, 3, 20}) {
    auto* m = static_cast<qx_tactormessage*>(qx_xarray_insertcellend(b->messages, "test", __LINE__));
    m->parameter = parameter;
    // The node carries a pointer to its message, so code that walks the list can get from a node
    // back to the record around it.
    qx_list_setpointer(&m->node, m);
    qx_list_add(&actor.messages, &m->node);
    // Set by the first push only, so it stays on the oldest message, 5, while newer ones are added
    // in front.
    if (!actor.currentmessage) actor.currentmessage = &m->node;
    ++actor.messagecount;
  }
  // With a limit of 10 the messages 12 and 20 go and 5 and 3 stay. The result is the oldest
  // message left, which also remains the current one.
  qx_tactormessage* oldest = qx_actor_freemessage(&actor, 10);
  ASSERT_NE(oldest, nullptr);
  EXPECT_EQ(oldest->parameter, 5);
  EXPECT_EQ(actor.messagecount, 2);
  EXPECT_EQ(actor.currentmessage, &oldest->node);
  EXPECT_EQ(qx_xarray_getnbcell(b->messages), 2) << "the cells went back to the pool";
  // No parameter is as low as -1, so both remaining messages go. The queue must then be back in
  // its empty state: no current message, no head and a count of zero.
  EXPECT_EQ(qx_actor_freemessage(&actor, -1), nullptr);
  EXPECT_EQ(actor.messagecount, 0);
  EXPECT_EQ(actor.currentmessage, nullptr);
  EXPECT_EQ(actor.messages, nullptr);
  EXPECT_EQ(qx_xarray_getnbcell(b->messages), 0);
  // A sound still to start ends without the sound layer; the collision
  // normal and sector of a null actor read as zeros.
  actor.soundstate = QX_ACTORSOUND_START;
  qx_actor_stopsound(&actor);
  EXPECT_EQ(actor.soundstate, QX_ACTORSOUND_NONE);
  // Started at 1 so that the zeros below prove the call wrote to all three even without an actor.
  float x = 1, y = 1, z = 1;
  qx_actor_getcolnorm(nullptr, &x, &y, &z);
  EXPECT_EQ(x + y + z, 0.0f);
  EXPECT_EQ(qx_actor_getcurrentsector(nullptr), 0);
  EXPECT_EQ(qx_actor_getskin(&actor), nullptr);
  qx_xarray_free(b->messages, "test", __LINE__);
  // The pool was made by this test and freed by it. The pointer is cleared so that the level's
  // release does not meet a freed pool.
  b->messages = nullptr;
  qx_base_setcurrent(nullptr);
  qx_base_free(b);
}
