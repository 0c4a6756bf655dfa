// The terrain generator's state: the GRND file both ways with the Python
// writer and reader (layout, packing, a model saved without a scene between
// two with scenes, hostile counts and damaged parts, which keep the state),
// picture normalisation, the texture and model lists at their edges, and
// the script operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_groundgenerator.h"
#include "qx_kesbind.h"
#include "qx_obj3drec.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_builder.h"
#include "qx_test_chunks3d.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_importer.h"
#include "qx_test_kes.h"
#include "qx_test_python.h"

namespace {

// The state in the lines of the Python reader.
std::vector<std::string> groundtestlines() {
  // The state becomes text, a line for each picture, texture and model, so that one vector
  // comparison covers it and can be set against what the Python reader prints. Wording and order
  // of the lines must match that reader exactly. The version is a constant here, not read from the
  // state.
  const qx_tgroundgenerator* s = qx_groundgenerator_getstate();
  std::vector<std::string> out = {"version 5977"};
  // Tags and pictures are paired by index, so the two arrays must be changed together; their order
  // is also the order of the expected lines.
  const char* tags[] = {"BHGH", "BGRD", "BHCL", "BGCL"};
  qx_tbitmap* pictures[] = {s->height, s->ground, s->heightceiling, s->groundceiling};
  for (int32_t k = 0; k < 4; ++k) out.push_back(std::string("picture ") + tags[k] + " " + qx_test_builderpicture(pictures[k]));
  // A null list prints "none" and an allocated list of no entries prints "0". The difference
  // matters: a file without textures leaves no list, while one without models leaves an empty
  // list.
  out.push_back("textures " + (s->textures ? std::to_string(s->nbtexture) : std::string("none")));
  for (int32_t k = 0; k < s->nbtexture; ++k)
    out.push_back("texture " + std::to_string(k) + " " + qx_test_builderpicture(s->textures[k]));
  out.push_back("models " + (s->models ? std::to_string(s->nbmodel) : std::string("none")));
  for (int32_t k = 0; k < s->nbmodel; ++k) {
    const qx_tgroundmodel& m = s->models[k];
    // The radius goes through the hex helper and not through std::to_string, whose six decimals
    // could hide a small difference between two floats.
    out.push_back("model " + std::to_string(k) + " | " + std::to_string(m.nbinstance) + " " +
                  std::to_string(m.anglemax) + " " + std::to_string(m.flag) + " " + std::to_string(m.anglestep) +
                  " " + qx_test_chunks3dhex(m.radius) + " | scene " +
                  (m.scene ? std::string(qx_scn3d_getname(m.scene)) : std::string("none")));
  }
  return out;
}

int32_t groundtestle32(const std::vector<uint8_t>& b, size_t at) {
  // Little-endian: the bytes 59 17 00 00 (hex) give 0x1759 = 5977. The top byte is made unsigned
  // before the shift, so a value of 0x80 or more does not run into the sign bit of an int. The
  // caller must make sure that at + 3 lies inside the vector.
  return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
}

// Empty means null pointers as well as zero counts, so a list that was allocated but holds nothing
// does not pass. The damaged-file cases receive this function and groundtestlines as their two
// views of the state.
bool groundtestempty() {
  const qx_tgroundmodel* none = nullptr;
  const qx_tgroundgenerator* s = qx_groundgenerator_getstate();
  return !s->height && !s->ground && !s->heightceiling && !s->groundceiling && !s->textures &&
         s->models == none && s->nbtexture == 0 && s->nbmodel == 0;
}

// A fresh state, freed again at the end.
struct groundtestfresh {
  // Tests hold this as a local, so the state is also torn down when an ASSERT leaves the test
  // early. The contents are freed before the uninstall, while the state is still there.
  groundtestfresh() { qx_groundgenerator_install(); }
  ~groundtestfresh() {
    qx_groundgenerator_free();
    qx_groundgenerator_uninstall();
  }
};

}  // namespace

// Each fixture goes from the Python writer through the loader, then through save and back through
// both readers, and the text of the state is compared at each step. Errors made alike by the
// loader and the saver would cancel out in a round trip of their own; the Python side is there to
// expose them.
TEST(qx_groundgenerator, grnd_both_ways_with_the_python_writer_and_reader) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  groundtestfresh state;
  qx_test_importersettings settings(std::vector<std::pair<std::string, std::string>>{{"morvatin_pack", "3"}});
  // The order matters twice: "bare" is loaded straight over what "full" left, so the loader has to
  // replace an existing state, and the checks after the loop look at the state of "bare".
  for (const char* fixture : {"full", "bare"}) {
    SCOPED_TRACE(fixture);
    const std::string file = std::string(fixture) + ".grnd";
    qx_test_builderpython({"grnd-write", fixture, file});
    qx_test_fuzzseed("grnd", fixture, qx_test_readfile(file));
    const std::vector<std::string> python = qx_test_chunks3dlines(qx_test_builderpython({"grnd-read", file}));
    EXPECT_TRUE(qx_test_console([&] { qx_groundgenerator_load(file.c_str()); }).empty());
    EXPECT_EQ(groundtestlines(), python);

    // Saved again: everything packed at the system level, in memory too,
    // and read back alike by both readers.
    qx_groundgenerator_save("again.grnd");
    const qx_tgroundgenerator* s = qx_groundgenerator_getstate();
    // The level is that of the morvatin_pack setting above. It is read from the pictures in
    // memory, which the save itself has packed.
    EXPECT_EQ(s->height->crunch, 3);
    for (int32_t k = 0; k < s->nbtexture; ++k) EXPECT_EQ(s->textures[k]->crunch, 3);
    // Taken after the save and not before it, because saving repacks the pictures in memory; this
    // is the text that the file just written has to reproduce.
    const std::vector<std::string> saved = groundtestlines();
    EXPECT_EQ(qx_test_chunks3dlines(qx_test_builderpython({"grnd-read", "again.grnd"})), saved);
    // Freed first, so that what is compared next can have come from the file alone and not from a
    // load that did nothing.
    qx_groundgenerator_free();
    qx_groundgenerator_load("again.grnd");
    EXPECT_EQ(groundtestlines(), saved);

    // The layout checked below: GRND at 0 with its size at 4, VERS at 8 with its size at 12 and
    // its value at 16, then BHGH at 20 with its size at 24. That makes 28 bytes, the least the
    // file must have for these reads to stay inside it.
    const std::vector<uint8_t> bytes = qx_test_readfile("again.grnd");
    ASSERT_GE(bytes.size(), 28u);
    const std::string tags(bytes.begin(), bytes.begin() + 4);
    EXPECT_EQ(tags + std::string(bytes.begin() + 8, bytes.begin() + 12) +
                  std::string(bytes.begin() + 20, bytes.begin() + 24),
              "GRNDVERSBHGH");
    // A chunk's size counts its own 8 byte header. GRND therefore spans the whole file, and VERS
    // has 8 + 4 = 12 for its single number.
    EXPECT_EQ(groundtestle32(bytes, 4), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(groundtestle32(bytes, 12), 12);
    EXPECT_EQ(groundtestle32(bytes, 16), 5977);
  }
  // No textures: no list; no models: an empty list.
  EXPECT_EQ(qx_groundgenerator_getstate()->textures, nullptr);
  EXPECT_NE(qx_groundgenerator_getstate()->models, nullptr);
  EXPECT_EQ(qx_groundgenerator_getnbmodel(), 0);
  // A missing or empty file changes nothing and says nothing.
  qx_test_writefile("empty.grnd", {});
  for (const char* name : {"missing.grnd", "empty.grnd"})
    EXPECT_TRUE(qx_test_console([&] { qx_groundgenerator_load(name); }).empty()) << name;
  // Fourteen characters reach just past the tag to the first letter of the picture's name, enough
  // to show that the height picture is still loaded.
  EXPECT_EQ(groundtestlines()[1].substr(0, 14), "picture BHGH h");
}

// Hostile or damaged files (the reference's cases: counts out of range, a
// picture, a texture or a PARA that does not read, fewer textures than
// counted) are refused with one line, as the reference refuses them; a
// refused file, a scene that does not read, or a file without GRND leaves
// the state there was as it was.
TEST(qx_groundgenerator, damaged_files_are_refused_and_keep_the_state) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  groundtestfresh state;
  // The helper gets what it needs to run the cases against this module: the free and load
  // functions, the test for an empty state and the text of the state. The returned number is
  // pinned, so cases that silently stop running are noticed.
  const int32_t seen = qx_test_buildercases({"grnd-cases", ".grnd", "grnd", qx_groundgenerator_free,
                                              [](const char* f) { qx_groundgenerator_load(f); }, groundtestempty,
                                              groundtestlines});
  EXPECT_EQ(seen, 10);

  // One model whose SCEN, right after its PARA, does not read.
  auto chunk = [](const char* tag, const std::vector<uint8_t>& payload) {
    // Builds one chunk: four tag letters, the size as four little-endian bytes, then the payload.
    // The size includes the 8 header bytes, so chunks can be nested by passing one as the payload
    // of another.
    std::vector<uint8_t> out(tag, tag + 4);
    const uint32_t size = static_cast<uint32_t>(payload.size() + 8);
    for (int32_t k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(size >> (8 * k)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  };
  // The leading four bytes are the model count, 1. With PARA at 8 + 20 = 28 bytes and SCEN at 8 +
  // 8 = 16, the payload comes to 48 bytes, MDEL to 56 and GRND to 64. The sizes agree with each
  // other, so the text inside SCEN is what makes the file unreadable.
  std::vector<uint8_t> models = {1, 0, 0, 0};
  for (const std::vector<uint8_t>& c : {chunk("PARA", std::vector<uint8_t>(20)), chunk("SCEN", qx_test_bytes("no scene"))})
    models.insert(models.end(), c.begin(), c.end());
  qx_test_writefile("badscene.grnd", chunk("GRND", chunk("MDEL", models)));

  qx_test_builderpython({"grnd-write", "full", "full.grnd"});
  qx_groundgenerator_load("full.grnd");
  // A complete state serves as the reference. Starting from an empty one, a loader that cleared
  // everything on failure would look the same as one that kept it.
  const std::vector<std::string> full = groundtestlines();
  // Of these files just badscene is written in this test; the others must already lie in the
  // folder from the cases run above. A missing file loads without a word, so a wrong name here
  // fails at the check for output.
  for (const char* name : {"hugetextures", "badpicture", "badtexture", "fewertextures", "shortpara", "badscene",
                           "nogrnd"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> said =
        qx_test_console([&] { qx_groundgenerator_load((std::string(name) + ".grnd").c_str()); });
    // Must be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), std::string("qx_groundgenerator_loadchunck() error: [GRND] ") +
                               (std::string(name) == "nogrnd" ? "not found!" : "corrupt!"));
    // Compared after each file and not once at the end, so a failure names the file that changed
    // the state.
    EXPECT_EQ(groundtestlines(), full);
  }
}

// The folder in the path does not exist, so the file cannot be opened. The save has to return -1
// and print two lines, its own message and then the path with the system's reason; the size of 0
// shows that nothing was left behind.
TEST(qx_groundgenerator, failed_save_says_so_and_keeps_the_old_file) {
  qx_test_folder dir;
  qx_test_kesfresh fresh;
  groundtestfresh state;
  const std::vector<std::string> said =
      qx_test_console([&] { EXPECT_EQ(qx_groundgenerator_save("nofolder/x.grnd"), -1); });
  EXPECT_EQ(said, (std::vector<std::string>{"qx_groundgenerator_save() error: file not written:",
                                            "nofolder/x.grnd: No such file or directory"}));
  EXPECT_EQ(qx_file_getsize("nofolder/x.grnd"), 0);
}

TEST(qx_groundgenerator, pictures_are_normalised_to_the_height_picture) {
  groundtestfresh state;
  struct row {
    int32_t x, y, wantx, wanty;
  };
  // Each side is handled by itself: rounded up to a power of two and held between 16 and 1024. So
  // 17 becomes 32, 300 becomes 512, 10 is lifted to 16, and 1500 and 2000, which would round to
  // 2048, stop at 1024.
  const row rows[] = {{17, 16, 32, 16}, {2000, 2000, 1024, 1024}, {10, 10, 16, 16}, {300, 1500, 512, 1024},
                      {16, 512, 16, 512}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.x) + "x" + std::to_string(r.y));
    qx_groundgenerator_free();
    // The ground picture before any height picture is not kept, and setting
    // the height picture afterwards does not bring it back.
    qx_tbitmap* early = qx_bitmap_create("early", 8, 8, 24);
    qx_groundgenerator_setbitmapground(early);
    EXPECT_EQ(qx_groundgenerator_getbitmapground(), nullptr);
    qx_groundgenerator_setbitmapheight(qx_bitmap_create("h", r.x, r.y, 24));
    EXPECT_EQ(qx_groundgenerator_getbitmapground(), nullptr);
    // The refused picture is freed by the test, as the generator has not kept it.
    qx_bitmap_free(early);
    qx_tbitmap* h = qx_groundgenerator_getbitmapheight();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->sizex, r.wantx);
    EXPECT_EQ(h->sizey, r.wanty);
    // Ground pictures have 32 times the height picture's side. For 1024 x 1024 that would be 32768
    // x 32768 at three bytes a pixel, or 3 GiB. The limit lets the 32 x 16 and 16 x 16 rows
    // through, and the other three end here.
    if (r.wantx * r.wanty > 64 * 64) continue;  // the ground pictures would be large
    qx_groundgenerator_setbitmapground(qx_bitmap_create("g", 3, 3, 24));
    qx_groundgenerator_setbitmapgroundceiling(qx_bitmap_create("gc", 5, 5, 24));
    qx_groundgenerator_setbitmapheightceiling(qx_bitmap_create("hc", 7, 9, 24));
    // Both ground pictures must reach the same size whatever they started with: with a height
    // picture of 32 x 16, the 3 x 3 and the 5 x 5 picture both become 1024 x 512.
    for (qx_tbitmap* b : {qx_groundgenerator_getbitmapground(), qx_groundgenerator_getbitmapgroundceiling()}) {
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->sizex, 32 * r.wantx) << b->name;
      EXPECT_EQ(b->sizey, 32 * r.wanty) << b->name;
    }
    EXPECT_EQ(qx_groundgenerator_getbitmapheightceiling()->sizex, r.wantx);
    EXPECT_EQ(qx_groundgenerator_getbitmapheightceiling()->sizey, r.wanty);
  }
  // A new height picture resizes the ground picture with it.
  qx_groundgenerator_free();
  qx_groundgenerator_setbitmapheight(qx_bitmap_create("h", 16, 16, 24));
  qx_groundgenerator_setbitmapground(qx_bitmap_create("g", 3, 3, 24));
  // 20 x 16 is normalised to 32 x 16, so the ground picture has to grow from 512 to 32 * 32 = 1024
  // across without being set again.
  qx_groundgenerator_setbitmapheight(qx_bitmap_create("h2", 20, 16, 24));
  EXPECT_EQ(qx_groundgenerator_getbitmapground()->sizex, 1024);
  qx_groundgenerator_setbitmapground(nullptr);
  EXPECT_EQ(qx_groundgenerator_getbitmapground(), nullptr);
}

TEST(qx_groundgenerator, textures_and_models_at_their_edges) {
  groundtestfresh state;
  // Textures: no list until the first insert; outside indices do nothing.
  EXPECT_EQ(qx_groundgenerator_getnbtexture(), 0);
  qx_tbitmap* a = qx_bitmap_create("a", 4, 4, 24);
  qx_tbitmap* b = qx_bitmap_create("b", 4, 4, 24);
  qx_groundgenerator_inserttexture(a);
  qx_groundgenerator_inserttexture(b);
  // With two textures the valid indices are 0 and 1, so -1 and 2 are the nearest outside on either
  // side. The count checked after the loop shows that neither the delete nor the set touched the
  // list.
  for (int32_t index : {-1, 2}) {
    qx_groundgenerator_deletetexture(index);
    qx_groundgenerator_settexture(index, a);
    EXPECT_EQ(qx_groundgenerator_gettexture(index), nullptr);
  }
  EXPECT_EQ(qx_groundgenerator_getnbtexture(), 2);
  qx_groundgenerator_deletetexture(0);
  EXPECT_EQ(qx_groundgenerator_getnbtexture(), 1);
  // The later texture has moved down into the freed place. Comparing pointers also shows that the
  // list holds the bitmap it was given and not a copy.
  EXPECT_EQ(qx_groundgenerator_gettexture(0), b);

  // Models: the new model's values, masks, outside indices.
  qx_groundgenerator_insertmodel();
  EXPECT_EQ(qx_groundgenerator_getnbmodelinstance(0), 500);
  EXPECT_EQ(qx_groundgenerator_getmodelanglemax(0), 0);
  EXPECT_EQ(qx_groundgenerator_getmodelflag(0), 0);
  EXPECT_EQ(qx_groundgenerator_getmodelanglestep(0), 0);
  EXPECT_EQ(qx_groundgenerator_getstate()->models[0].radius, 0.0f);
  qx_groundgenerator_setmodelanglemax(0, 9000);
  qx_groundgenerator_setmodelanglestep(0, 5000);
  // The angles wrap and are not clamped: 9000 - 8192 = 808 for the largest angle and 5000 - 4096 =
  // 904 for the step.
  EXPECT_EQ(qx_groundgenerator_getmodelanglemax(0), 808);
  EXPECT_EQ(qx_groundgenerator_getmodelanglestep(0), 904);
  // There is one model, so both indices are outside. Setters and the delete must do nothing, and
  // the getters must answer 0 or null instead of reading past the list.
  for (int32_t index : {-1, 1}) {
    qx_groundgenerator_setnbmodelinstance(index, 9);
    qx_groundgenerator_setmodelflag(index, 2);
    qx_groundgenerator_deletemodel(index);
    EXPECT_EQ(qx_groundgenerator_getnbmodelinstance(index), 0);
    EXPECT_EQ(qx_groundgenerator_getmodelscn3d(index), nullptr);
  }
  EXPECT_EQ(qx_groundgenerator_getnbmodel(), 1);

  // The exclusion radius of a scene 40 across in x and 30 in z.
  qx_tscn3d* scene = qx_scn3d_new();
  // The scene's box is the one around its objects' spheres: two points'
  // spheres at opposite corners.
  qx_scn3d_createbox(scene, "low", 0, 0, 0, 1, 1, 1, 0, 2, 255, 255, 255, 255);
  qx_scn3d_createbox(scene, "high", 0, 0, 0, 1, 1, 1, 0, 2, 255, 255, 255, 255);
  ASSERT_EQ(scene->objectcount, 2);
  for (int32_t k = 0; k < 2; ++k) {
    const float sign = k ? 1.0f : -1.0f;
    // A centre and radius of zero shrink each object's sphere to a point at the object's position,
    // here (-20, -15) and (20, 15) in x and z. The box around them then has exact sides, which the
    // ASSERTs confirm before a radius is derived from it.
    qx_tobj3d* o = scene->objects[k];
    o->x = 20.0f * sign;
    o->z = 15.0f * sign;
    o->centre[0] = o->centre[1] = o->centre[2] = 0.0f;
    o->radius = 0.0f;
  }
  float minx, maxx, miny, maxy, minz, maxz;
  qx_scn3d_calculatebox(scene, &minx, &maxx, &miny, &maxy, &minz, &maxz);
  ASSERT_EQ(maxx - minx, 40.0f);
  ASSERT_EQ(maxz - minz, 30.0f);
  qx_groundgenerator_setmodelscn3d(0, scene);
  // Half the diagonal of a 40 x 30 box is sqrt(1600 + 900) / 2 = 25. Without the flag the model
  // keeps a tenth of that, 2.5; with flag 2 it keeps the full 25.
  EXPECT_EQ(qx_groundgenerator_getstate()->models[0].radius, 2.5f);
  // Setting the flag has to work out the radius again from the scene already in place. Going back
  // to 0 shows that this holds in both directions, so the order in which scene and flag are set
  // does not matter.
  qx_groundgenerator_setmodelflag(0, 2);
  EXPECT_EQ(qx_groundgenerator_getstate()->models[0].radius, 25.0f);
  qx_groundgenerator_setmodelflag(0, 0);
  EXPECT_EQ(qx_groundgenerator_getstate()->models[0].radius, 2.5f);
  EXPECT_EQ(qx_groundgenerator_getmodelscn3d(0), scene);
  qx_groundgenerator_deletemodel(0);
  EXPECT_EQ(qx_groundgenerator_getnbmodel(), 0);
}

namespace {

// The list macro applies its argument to each operation. Expanding it once for names and once for
// kinds keeps both arrays in the same order, so index i means the same operation in each. The
// comma at the end belongs to the macros because the list puts none between its entries.
#define QX_TEST_NAME(fn) #fn,
const char* const kGroundListed[] = {QX_GROUNDGENERATOR_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kGroundKinds[] = {QX_GROUNDGENERATOR_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND
// The operations that require a bitmap.
const char* const kGroundBitmapTakers[] = {"qx_groundgenerator_setbitmapheightceiling",
                                           "qx_groundgenerator_setbitmapgroundceiling",
                                           "qx_groundgenerator_inserttexture"};

}  // namespace

// Seven pointer results, int for the rest; a script edits the state; the
// operations that require a bitmap report a missing one and change nothing.
TEST(qx_groundgenerator_script, operations_registered_and_missing_bitmaps_reported) {
  // The pinned number makes adding or removing an operation a deliberate change here too; a new
  // one that returns a pointer also has to join the names below.
  ASSERT_EQ(std::size(kGroundListed), 37u);
  const std::vector<std::string> pointers = {
      "qx_groundgenerator_getbitmapheight", "qx_groundgenerator_getbitmapground",
      "qx_groundgenerator_getbitmapheightceiling", "qx_groundgenerator_getbitmapgroundceiling",
      "qx_groundgenerator_gettexture", "qx_groundgenerator_getmodelscn3d", "qx_groundgenerator_generatescn3d"};
  for (size_t i = 0; i < std::size(kGroundListed); ++i) {
    const std::string name = kGroundListed[i];
    const bool pointer = std::find(pointers.begin(), pointers.end(), name) != pointers.end();
    EXPECT_EQ(kGroundKinds[i], pointer ? QX_KES_VOID : QX_KES_INT) << name;
  }

  qx_test_folder dir;
  groundtestfresh state;
  {
    // The script environment lives in this inner block and is gone before the file it saved is
    // loaded, whereas the generator's state is declared outside and outlives it.
    qx_test_kesfresh fresh;
    // A call leaves its result in $d0, where the next call would overwrite it, so each result
    // worth keeping is moved to $d5 or $d6 first. The angle goes to model 1, the second one, which
    // exists only if both inserts worked.
    qx_tkesclass* c = fresh.assemble("Ground",
                                     "callcfunction qx_groundgenerator_insertmodel\n"
                                     "callcfunction qx_groundgenerator_insertmodel\n"
                                     "callcfunction qx_groundgenerator_setmodelanglemax, 1, 9000\n"
                                     "callcfunction qx_groundgenerator_getmodelanglemax, 1\n"
                                     "mov $d5, $d0\n"
                                     "callcfunction qx_groundgenerator_getnbmodel\n"
                                     "mov $d6, $d0\n"
                                     "callcfunction qx_groundgenerator_save, string::script.grnd\n"
                                     "end 0\n");
    ASSERT_NE(c, nullptr);
    // The operations must be installed in the class before it runs, since the script calls them by
    // name.
    qx_groundgenerator_ginstall(c);
    EXPECT_TRUE(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }).empty());
    // $d5 is read at index 3 * 5 and $d6 at 3 * 6. The 808 is the wrapped 9000, so the script's
    // call goes through the same mask as a direct one.
    EXPECT_EQ(qx_kes_getvariableint(3 * 5), 808);
    EXPECT_EQ(qx_kes_getvariableint(3 * 6), 2);
  }
  // Emptied first, so the two models found afterwards can have come only from the file written by
  // the script.
  qx_groundgenerator_free();
  qx_groundgenerator_load("script.grnd");
  EXPECT_EQ(qx_groundgenerator_getnbmodel(), 2);
  EXPECT_EQ(qx_groundgenerator_getmodelanglemax(1), 808);

  // The generator drops a ground picture when there is no height picture. One is set here so that
  // this rule cannot be what leaves the pictures unset; the refusal of the missing bitmap has to
  // be.
  qx_groundgenerator_setbitmapheight(qx_bitmap_create("h", 16, 16, 24));
  qx_test_handlesrefused(qx_groundgenerator_ginstall, kGroundBitmapTakers, {}, {0}, "qx_groundgenerator");
  EXPECT_EQ(qx_groundgenerator_getbitmapheightceiling(), nullptr);
  EXPECT_EQ(qx_groundgenerator_getnbtexture(), 0);
}

namespace {

qx_tbitmap* groundtestflat(const char* name, int32_t size, int32_t grey) {
  qx_tbitmap* b = qx_bitmap_create(name, size, size, 24);
  // The loop runs over bytes, not pixels, and gives the three channels of each pixel the same
  // value, which makes the picture an even grey.
  for (int32_t i = 0; i < b->size; ++i) b->picture[i] = static_cast<uint8_t>(grey);
  return b;
}

// What a generated scene holds, summed over its objects.
struct groundtestcount {
  // The objects and hidden counts and the names take in hidden objects; the remaining numbers come
  // from visible faces alone.
  int32_t objects = 0, faces = 0, floors = 0, roofs = 0, hidden = 0, channels1 = 0, channels2 = 0;
  // These start values survive when no visible face is scanned. The "ceiling met" row relies on
  // that and expects exactly 1e9 and -1e9.
  float lowest = 1e9f, highest = -1e9f;
  std::vector<std::string> names;
  // Bitmap names the faces' channels point at, by kind.
  std::vector<std::string> floortiles, rooftiles, details;
};

std::string groundtestmaterial(qx_tscn3d* scene, int32_t index) {
  // A face without a usable material gives "?" instead of reading outside the list, so the tests
  // can scan scenes made without any picture.
  if (index < 0 || index >= scene->materialcount || !scene->materials[index].bitmap) return "?";
  return scene->materials[index].bitmap->name;
}

groundtestcount groundtestscan(qx_tscn3d* scene) {
  groundtestcount c;
  for (int32_t o = 0; o < scene->objectcount; ++o) {
    qx_tobj3d* object = scene->objects[o];
    ++c.objects;
    c.names.push_back(object->name);
    // Lights and occluders are hidden helpers. They are counted and named, but their faces would
    // spoil the terrain's numbers.
    if (object->flags & QX_OBJ3D_HIDDEN) {
      ++c.hidden;
      continue;
    }
    for (int32_t f = 0; f < object->facecount; ++f) {
      const qx_tobj3dface& face = object->faces[f];
      ++c.faces;
      (face.channelcount == 1 ? c.channels1 : c.channels2) += 1;
      // A floor's corners turn one way seen from above, a ceiling's the other.
      float p[3][3];
      for (int32_t k = 0; k < 3; ++k) {
        // A corner holds the index of a point, and points are stored as three floats each,
        // relative to the object. The object's position is added so that heights and corners can
        // be compared between tiles.
        const float* q = &object->points[3 * object->corners[face.first + k].point];
        p[k][0] = q[0] + object->x, p[k][1] = q[1] + object->y, p[k][2] = q[2] + object->z;
        c.lowest = std::min(c.lowest, p[k][1]);
        c.highest = std::max(c.highest, p[k][1]);
      }
      // The sign of the cross product in x and z. For corners (0,0), (1,0), (1,1) it is 1 * 1 - 0
      // * 1 = 1, a floor; with the last two swapped it is -1, a ceiling. A face standing on edge
      // gives 0 and is counted as a ceiling.
      const float turn = (p[1][0] - p[0][0]) * (p[2][2] - p[0][2]) - (p[1][2] - p[0][2]) * (p[2][0] - p[0][0]);
      const bool floor = turn > 0;
      (floor ? c.floors : c.roofs) += 1;
      (floor ? c.floortiles : c.rooftiles).push_back(groundtestmaterial(scene, face.material[0]));
      if (face.channelcount > 1) c.details.push_back(groundtestmaterial(scene, face.material[1]));
    }
  }
  return c;
}

}  // namespace

TEST(qx_groundgenerator_terrain, pictures_switches_and_models_give_the_expected_scene) {
  qx_test_kesfresh fresh;
  groundtestfresh state;
  // Conversion at scale 1, nothing welded or merged.
  qx_test_importersettings settings(std::vector<std::pair<std::string, std::string>>{{"importer_scale", "256"}});
  struct row {
    const char* what;
    int32_t size, height, ceiling;  // ceiling -1: no height ceiling picture
    bool ground, groundceiling, detail, lights;
    int32_t objects, faces, floors, roofs, hidden;
    float lowest, highest;
  };
  // A 16 x 16 picture gives 256 cells of two triangles, hence 512 faces, and a ceiling doubles
  // that. Height is -12 for each step of grey, so 255 gives -3060. When the ceiling meets the
  // ground no face is left, and no object either. The 32 x 16 picture gives two tiles of 512
  // faces, which with six lights makes eight objects.
  const row rows[] = {
      {"black", 16, 0, -1, true, false, false, false, 1, 512, 512, 0, 0, 0.0f, 0.0f},
      {"white", 16, 255, -1, true, false, false, false, 1, 512, 512, 0, 0, -3060.0f, -3060.0f},
      {"ceiling above", 16, 0, 255, false, false, true, false, 1, 1024, 512, 512, 0, -940.0f, 0.0f},
      {"ceiling met", 16, 255, 100, false, false, false, false, 0, 0, 0, 0, 0, 1e9f, -1e9f},
      {"lights 32x16", 32, 0, -1, false, false, false, true, 8, 1024, 1024, 0, 6, 0.0f, 0.0f},
  };
  // (A tile left without faces is dropped by the conversion.)
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_groundgenerator_free();
    qx_tgroundgenerator* s = qx_groundgenerator_getstate();
    qx_groundgenerator_setbitmapheight(groundtestflat("h", r.size, r.height));
    // groundtestflat makes squares only, so the picture set as 32 x 32 is cut to 32 x 16 directly
    // in the state.
    if (r.size == 32) qx_bitmap_changesize(s->height, 32, 16);
    if (r.ceiling >= 0) qx_groundgenerator_setbitmapheightceiling(groundtestflat("hc", r.size, r.ceiling));
    if (r.ground) qx_groundgenerator_setbitmapground(groundtestflat("g", 8, 50));
    if (r.groundceiling) qx_groundgenerator_setbitmapgroundceiling(groundtestflat("gc", 8, 60));
    if (r.detail) qx_groundgenerator_inserttexture(groundtestflat("d", 16, 70));
    // Written in each row, so no row depends on what the free leaves in the switch.
    s->lights = r.lights;
    qx_tscn3d* scene = qx_groundgenerator_generatescn3d();
    ASSERT_NE(scene, nullptr);
    const groundtestcount c = groundtestscan(scene);
    EXPECT_EQ(c.objects, r.objects);
    EXPECT_EQ(c.hidden, r.hidden);
    if (r.ground) {
      EXPECT_EQ(scene->materialcount, 1) << "one tile";
    }
    EXPECT_EQ(c.faces, r.faces);
    EXPECT_EQ(c.floors, r.floors);
    EXPECT_EQ(c.roofs, r.roofs);
    EXPECT_EQ(c.lowest, r.lowest);
    EXPECT_EQ(c.highest, r.highest);
    EXPECT_EQ(c.channels2, r.detail ? r.faces : 0) << "one channel without detail textures";
    if (r.lights) {
      // 3 x 2 lights, hidden, named in order (the two tiles come first).
      std::vector<std::string> lights;
      // rfind with a start of 0 can match at the beginning only, so this tests for the prefix
      // without searching the whole name.
      for (const std::string& n : c.names)
        if (n.rfind("light_groundgenerator_", 0) == 0) lights.push_back(n);
      EXPECT_EQ(lights, (std::vector<std::string>{"light_groundgenerator_0", "light_groundgenerator_1",
                                                  "light_groundgenerator_2", "light_groundgenerator_3",
                                                  "light_groundgenerator_4", "light_groundgenerator_5"}));
    }
    qx_scn3d_free(scene);
  }

  // Without a height picture: nothing, and the lists are gone.
  qx_groundgenerator_free();
  qx_groundgenerator_inserttexture(groundtestflat("d", 16, 70));
  qx_groundgenerator_insertmodel();
  // Generating uses up the texture and model lists even when there is nothing to build, so a
  // caller has to fill them again before the next attempt.
  EXPECT_EQ(qx_groundgenerator_generatescn3d(), nullptr);
  EXPECT_EQ(qx_groundgenerator_getnbtexture(), 0);
  EXPECT_EQ(qx_groundgenerator_getnbmodel(), 0);
}

// Every face points at a material of its own kind, whichever pictures
// exist: tiles of the ground, tiles of the ceiling, detail textures.
TEST(qx_groundgenerator_terrain, faces_point_at_slots_of_their_own_kind) {
  qx_test_kesfresh fresh;
  groundtestfresh state;
  qx_test_importersettings settings(std::vector<std::pair<std::string, std::string>>{{"importer_scale", "256"}});
  // The three low bits run through the eight combinations of pictures; 5, for example, means
  // ground and detail without a ceiling picture.
  for (int32_t bits = 0; bits < 8; ++bits) {
    const bool ground = bits & 1, groundceiling = bits & 2, detail = bits & 4;
    SCOPED_TRACE(bits);
    qx_groundgenerator_free();
    // Grey 0 under a ceiling of 255 leaves the two apart everywhere, so each combination has the
    // full 512 floors and 512 ceilings to check.
    qx_groundgenerator_setbitmapheight(groundtestflat("h", 16, 0));
    qx_groundgenerator_setbitmapheightceiling(groundtestflat("hc", 16, 255));
    if (ground) qx_groundgenerator_setbitmapground(groundtestflat("g", 8, 50));
    if (groundceiling) qx_groundgenerator_setbitmapgroundceiling(groundtestflat("gc", 8, 60));
    if (detail) {
      qx_groundgenerator_inserttexture(groundtestflat("d0", 16, 70));
      qx_groundgenerator_inserttexture(groundtestflat("d1", 16, 80));
    }
    qx_tscn3d* scene = qx_groundgenerator_generatescn3d();
    ASSERT_NE(scene, nullptr);
    const groundtestcount c = groundtestscan(scene);
    EXPECT_EQ(c.floors, 512);
    EXPECT_EQ(c.roofs, 512);
    if (ground) {
      for (const std::string& n : c.floortiles) ASSERT_EQ(n, "Groundgenerator_0");
    }
    // The ceiling tile is named with 1 even when there is no ground picture, so its number does
    // not slide down into the ground's place.
    if (groundceiling) {
      for (const std::string& n : c.rooftiles) ASSERT_EQ(n, "Groundgenerator_1");
    }
    EXPECT_EQ(c.details.size(), detail ? 1024u : 0u);
    int32_t seen[2] = {};
    for (const std::string& n : c.details) {
      ASSERT_TRUE(n == "d0" || n == "d1") << n;
      // The comparison serves as the index: false counts d0 and true counts d1. Since the choice
      // is random, the test asks just that both turn up, not how often.
      ++seen[n == "d1"];
    }
    if (detail) {
      EXPECT_TRUE(seen[0] > 0 && seen[1] > 0) << "details drawn at random from the list";
    }
    qx_scn3d_free(scene);
  }
}

// Models scattered: of overlapping instances only the later stays, apart
// ones all stay, named after the objects the terrain had; the same seed
// gives the same scene, occluders numbered from 0.
TEST(qx_groundgenerator_terrain, instances_occluders_and_the_seed) {
  qx_test_kesfresh fresh;
  groundtestfresh state;
  qx_test_importersettings settings(std::vector<std::pair<std::string, std::string>>{{"importer_scale", "256"}});
  // Builds a flat terrain with one model placed twice and returns the names of the instances left.
  // The half size of the box sets the exclusion radius, so the callers choose between certain
  // overlap and practically none.
  const auto scatter = [](int32_t flag, float half) {
    qx_groundgenerator_free();
    qx_groundgenerator_setbitmapheight(groundtestflat("h", 16, 0));
    qx_tscn3d* model = qx_scn3d_new();
    qx_scn3d_createbox(model, "rock", 0, 0, 0, half, half, half, 0, 2, 255, 255, 255, 255);
    qx_groundgenerator_insertmodel();
    qx_groundgenerator_setmodelscn3d(0, model);
    qx_groundgenerator_setmodelflag(0, flag);
    qx_groundgenerator_setnbmodelinstance(0, 2);
    qx_tscn3d* scene = qx_groundgenerator_generatescn3d();
    std::vector<std::string> rocks;
    for (const std::string& n : groundtestscan(scene).names)
      if (n.rfind("rock", 0) == 0) rocks.push_back(n);
    qx_scn3d_free(scene);
    return rocks;
  };
  // A radius far beyond the map: the two overlap, the later stays.
  EXPECT_EQ(scatter(QX_GROUNDMODEL_NOOVERLAP, 100000.0f), (std::vector<std::string>{"rock_groundgenerator_1"}));
  // Numbering goes on from the objects already in the scene. The terrain is a single tile with
  // number 0, so the first instance is 1, also in the case above where one of the two was dropped.
  EXPECT_EQ(scatter(0, 0.001f), (std::vector<std::string>{"rock_groundgenerator_1", "rock_groundgenerator_2"}));

  const auto occluded = [] {
    // Seeded inside the function, so both calls draw the same sequence; seeding once outside would
    // give the second call different numbers.
    qx_sys_initrandom(7);
    qx_groundgenerator_free();
    qx_groundgenerator_setbitmapheight(groundtestflat("h", 16, 128));
    qx_groundgenerator_inserttexture(groundtestflat("d0", 16, 70));
    qx_groundgenerator_inserttexture(groundtestflat("d1", 16, 80));
    qx_groundgenerator_getstate()->occluders = 1;
    qx_tscn3d* scene = qx_groundgenerator_generatescn3d();
    const groundtestcount c = groundtestscan(scene);
    qx_scn3d_free(scene);
    return c;
  };
  const groundtestcount a = occluded(), b = occluded();
  EXPECT_EQ(a.names, b.names);
  // The detail textures are drawn at random face by face, so equal lists in equal order show that
  // the same draws were made for them too.
  EXPECT_EQ(a.details, b.details);
  std::vector<std::string> expected;
  for (int32_t k = 0; k < a.hidden; ++k) expected.push_back("occluder_" + std::to_string(k));
  // Without this a run that made no occluders would compare two empty lists and pass.
  EXPECT_GT(a.hidden, 0);
  // The first name is the terrain tile, which comes before the occluders, so it is skipped.
  EXPECT_EQ(std::vector<std::string>(a.names.begin() + 1, a.names.end()), expected);
}

namespace {

// The second passes as the plain walk over every later candidate.
std::vector<qx_tgroundsphere> groundtestwalkoccluders(std::vector<qx_tgroundsphere> list) {
  for (size_t i = 0; i < list.size();) {
    bool again = false;
    for (size_t j = i + 1; j < list.size();) {
      const float dx = list[i].x - list[j].x, dy = list[i].y - list[j].y, dz = list[i].z - list[j].z;
      if (qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz) < 2.0f * (list[i].r + list[j].r) / 3.0f) {
        if (list[i].r < list[j].r) {
          // The next sphere slides into place i, so i must not advance and the inner walk has to
          // start over for the newcomer.
          list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
          again = true;
          break;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
        // After the erase a new sphere stands at j; stepping on would leave it uncompared.
        continue;
      }
      ++j;
    }
    if (!again) ++i;
  }
  return list;
}

// An instance goes if any later one is nearer than the sum of both radii, even if that later one
// is itself dropped afterwards. The last always stays. Models with radii 40 and 300 clash below
// 340 but not at exactly 340, and two of radius 0 never clash, not even on the same spot.
std::vector<qx_tgroundinstance> groundtestwalkinstances(std::vector<qx_tgroundinstance> list, const float* radius) {
  for (size_t i = 0; i < list.size();) {
    bool near = false;
    for (size_t j = i + 1; j < list.size() && !near; ++j) {
      const float dx = list[i].x - list[j].x, dy = list[i].y - list[j].y, dz = list[i].z - list[j].z;
      near = qx_driver_sqrt(dx * dx + dy * dy + dz * dz) < radius[list[i].model] + radius[list[j].model];
    }
    if (near)
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  return list;
}

}  // namespace

// Candidates as the first passes make them on 64 x 64 and 128 x 128 height
// maps (occluders on every pixel's column, instances anywhere on the map):
// the grid keeps exactly what walking every later candidate keeps.
TEST(qx_groundgenerator_terrain, second_passes_through_the_grid_equal_the_plain_walk) {
  qx_sys_initrandom(11);
  for (int32_t side : {64, 128}) {
    SCOPED_TRACE(side);
    std::vector<qx_tgroundsphere> spheres;
    for (int32_t r = 0; r < side; ++r)
      for (int32_t q = 0; q < side; ++q) {
        // The sphere goes in at a random place because the result depends on the order; a list
        // sorted by rows would test the grid on one easy arrangement.
        const int32_t at = qx_sys_getsegmentrandom(0, static_cast<int32_t>(spheres.size()));
        // Radii run from 3060 down to about 500 with a spacing of 256. Even two of 500 clash below
        // 2 * 1000 / 3 = 667, so neighbours at the same height always compete.
        spheres.insert(spheres.begin() + at, {q * 256.0f, 0.0f, r * 256.0f,
                                              static_cast<float>(3060 - 10 * qx_sys_getsegmentrandom(0, 256))});
        if (q % 3 == 0)
          spheres.push_back({q * 256.0f, static_cast<float>(-qx_sys_getsegmentrandom(0, 4000)), r * 256.0f, 500.0f});
      }
    const std::vector<qx_tgroundsphere> walked = groundtestwalkoccluders(spheres);
    std::vector<qx_tgroundsphere> gridded = spheres;
    // The function thins the array in place and returns how many are left; the resize cuts off
    // what lies behind them.
    gridded.resize(qx_groundgenerator_thinoccluders(gridded.data(), static_cast<int32_t>(gridded.size())));
    ASSERT_EQ(gridded.size(), walked.size());
    // Exact float comparison is right here: thinning may drop candidates but must not alter them
    // or change their order.
    for (size_t k = 0; k < walked.size(); ++k)
      ASSERT_TRUE(gridded[k].x == walked[k].x && gridded[k].y == walked[k].y && gridded[k].z == walked[k].z &&
                  gridded[k].r == walked[k].r) << k;
    // Makes sure the data really thins out. If nearly everything survived, a grid that missed
    // clashes could go unnoticed.
    EXPECT_LT(walked.size(), spheres.size() / 4);

    const float radius[3] = {40.0f, 300.0f, 0.0f};
    std::vector<qx_tgroundinstance> instances;
    // Positions are drawn in sixteenths: side << 12 divided by 16 is side * 256, the width of the
    // map. The running number k is stored in ax as a mark, so comparing ax later is enough to tell
    // which instances were kept.
    for (int32_t k = 0; k < side * 40; ++k)
      instances.push_back({k % 3, qx_sys_getsegmentrandom(0, side << 12) / 16.0f, 0.0f,
                           qx_sys_getsegmentrandom(0, side << 12) / 16.0f, k, 0, 0});
    const std::vector<qx_tgroundinstance> kept = groundtestwalkinstances(instances, radius);
    std::vector<qx_tgroundinstance> thinned = instances;
    thinned.resize(qx_groundgenerator_thininstances(thinned.data(), static_cast<int32_t>(thinned.size()), radius));
    ASSERT_EQ(thinned.size(), kept.size());
    for (size_t k = 0; k < kept.size(); ++k) ASSERT_EQ(thinned[k].ax, kept[k].ax) << k;
    // Together with the next check this asks for a real mixture, with some instances dropped and
    // some kept.
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), instances.size());
  }
}

namespace {

// Global because the progress hooks are plain functions and cannot capture a local. Its address
// also serves as the window that the install hook hands back, which only has to be non-null.
std::vector<std::string> groundtestprogress;
void* groundtestinstallprogress() { return &groundtestprogress; }
int32_t groundtestshowprogress() {
  // Stores the text and the value as one string, "text value". The test later cuts at the last
  // space to get the text back.
  groundtestprogress.push_back(std::string(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1))) + " " +
                               std::to_string(qx_plugin_callbackgetintparameter(3)));
  return 0;
}
int32_t groundtestcloseprogress() {
  groundtestprogress.push_back("closed");
  return 0;
}

// A 16 x 16 height ramp: column x at grey 15 x, so the ground falls 180
// units a column toward +x (brighter is higher, toward -y).
void groundtestramp() {
  // The picture is set first and painted afterwards through the state. 16 x 16 is already a normal
  // size, so it keeps its 16 pixels a row, and the brightest column, 15 * 15 = 225, still fits a
  // byte.
  qx_groundgenerator_setbitmapheight(groundtestflat("h", 16, 0));
  qx_tbitmap* h = qx_groundgenerator_getstate()->height;
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x)
      for (int32_t k = 0; k < 3; ++k) h->picture[3 * (y * 16 + x) + k] = static_cast<uint8_t>(15 * x);
}

}  // namespace

// Exact coordinates of a cell's corners in both channels; the console and
// progress texts of every phase; instances tilted to a slope only with the
// perpendicular flag.
TEST(qx_groundgenerator_terrain, coordinates_texts_and_tilted_instances) {
  qx_test_kesfresh fresh;
  groundtestfresh state;
  qx_test_importersettings settings(std::vector<std::pair<std::string, std::string>>{{"importer_scale", "256"}});
  groundtestprogress.clear();
  // This hook returns a pointer where the other two return an int, hence the cast.
  qx_test_hook install("qx_winbox_installprogresscb", reinterpret_cast<void (*)()>(groundtestinstallprogress));
  qx_test_hook show("qx_winbox_progresscb", groundtestshowprogress);
  qx_test_hook close("qx_winbox_uninstallprogresscb", groundtestcloseprogress);
  groundtestramp();
  qx_groundgenerator_setbitmapground(groundtestflat("g", 8, 50));
  qx_groundgenerator_inserttexture(groundtestflat("d0", 16, 70));
  qx_groundgenerator_getstate()->lights = 1;
  qx_groundgenerator_getstate()->occluders = 1;
  std::vector<std::string> said;
  qx_tscn3d* scene = nullptr;
  said = qx_test_console([&] { scene = qx_groundgenerator_generatescn3d(); });
  ASSERT_NE(scene, nullptr);
  // The generation's own lines come before the conversion's.
  said.resize(std::find(said.begin(), said.end(), "") - said.begin());
  EXPECT_EQ(said, (std::vector<std::string>{"Ground generator starting...", "Generating textures...",
                                            "Generating ground...", "Generating lights...", "Creating octree...",
                                            "Generating occluders...", "Generating instances..."}));
  // The phases of the generation's window, each with its first value, up
  // to the conversion (the octree build shows a window of its own).
  std::vector<std::string> phases;
  // Keeps the first entry of each run with the same text: of "Generating geometry... 0" followed
  // by the same text with a higher value, the second is skipped. Values after the first are thus
  // left free, as they depend on the size of the work.
  for (const std::string& p : groundtestprogress) {
    if (p.rfind("Importing", 0) == 0) break;
    if (p == "closed" || p.rfind("Creating octree", 0) == 0) continue;
    if (phases.empty() || p.substr(0, p.rfind(' ')) != phases.back().substr(0, phases.back().rfind(' ')))
      phases.push_back(p);
  }
  // No model is set, and the list goes straight to instance pass 2/3.
  EXPECT_EQ(phases, (std::vector<std::string>{"Generating ground textures... 0", "Generating detail textures... 0",
                                              "Generating geometry... 0", "Generating lights... 0",
                                              "Generating occluders pass 1/3... 0", "Generating occluders pass 2/3... 0",
                                              "Generating occluders pass 3/3... 0", "Generating instance pass 2/3... 0",
                                              "Generating instance pass 3/3... 0"}));

  // Cell (1, 2) of the tile: triangle A from (1, 2) to (2, 2) to (2, 3).
  qx_tobj3d* tile = qx_scn3d_getnamedobj3d(scene, "Groundgenerator_0");
  ASSERT_NE(tile, nullptr);
  bool found = false;
  for (int32_t f = 0; f < tile->facecount && !found; ++f) {
    const qx_tobj3dface& face = tile->faces[f];
    const qx_tobj3dcorner& first = tile->corners[face.first];
    const float* p = &tile->points[3 * first.point];
    if (p[0] + tile->x != 256.0f || p[2] + tile->z != 512.0f) continue;
    const qx_tobj3dcorner& second = tile->corners[face.first + 1];
    const float* q = &tile->points[3 * second.point];
    // The first corner alone does not settle which of the cell's triangles this is; a second
    // corner one column on, in the same row, picks triangle A.
    if (q[0] + tile->x != 512.0f || q[2] + tile->z != 512.0f) continue;
    found = true;
    std::vector<float> got;
    for (int32_t c = 0; c < 3; ++c) {
      const qx_tobj3dcorner& k = tile->corners[face.first + c];
      const float* r = &tile->points[3 * k.point];
      got.insert(got.end(), {r[1] + tile->y, k.u[0], k.v[0], k.u[1], k.v[1]});
    }
    // Five numbers a corner: height, then u and v of the ground tile, then of the detail texture.
    // Column 1 lies at -180 and column 2 at -360. On the tile a line n falls at 16 n - 1, so
    // columns 1 and 2 give 15 and 31, and rows 2 and 3 give 31 and 47. The detail texture runs
    // from 0 to 511 across the one cell.
    EXPECT_EQ(got, (std::vector<float>{-180, 15, 31, 0, 0, -360, 31, 31, 511, 0, -360, 31, 47, 511, 511}));
  }
  EXPECT_TRUE(found);
  qx_scn3d_free(scene);

  // A flat box on the ramp: upright without the flag, tilted with it. The
  // last column is flat (the edge pixels repeat): a seed that places the
  // plate elsewhere is looked for first.
  const auto place = [](int32_t flag, uint32_t seed, float* x) {
    qx_groundgenerator_free();
    qx_groundgenerator_getstate()->lights = qx_groundgenerator_getstate()->occluders = 0;
    groundtestramp();
    qx_tscn3d* model = qx_scn3d_new();
    qx_scn3d_createbox(model, "rock", 0, 0, 0, 100, 1, 100, 0, 2, 255, 255, 255, 255);
    qx_groundgenerator_insertmodel();
    qx_groundgenerator_setmodelscn3d(0, model);
    qx_groundgenerator_setmodelflag(0, flag);
    qx_groundgenerator_setnbmodelinstance(0, 1);
    // Seeded last, right before generating, so nothing in the set-up can use up random numbers
    // first.
    qx_sys_initrandom(seed);
    qx_tscn3d* placed = nullptr;
    qx_test_console([&] { placed = qx_groundgenerator_generatescn3d(); });
    // If no plate is found, x becomes 1e9 and the spread a large negative number, so the checks
    // below fail instead of following a null pointer.
    qx_tobj3d* rock = nullptr;
    for (int32_t o = 0; placed && o < placed->objectcount; ++o)
      if (std::string(placed->objects[o]->name).rfind("rock_groundgenerator_", 0) == 0) rock = placed->objects[o];
    float low = 1e9f, high = -1e9f;
    *x = rock ? rock->x : 1e9f;
    for (int32_t i = 0; rock && i < rock->pointcount; ++i) {
      // Heights relative to the object are enough, since its position drops out of the difference.
      low = std::min(low, rock->points[3 * i + 1]);
      high = std::max(high, rock->points[3 * i + 1]);
    }
    qx_scn3d_free(placed);
    return high - low;
  };
  uint32_t seed = 1;
  float x = 1e9f;
  for (; seed < 40; ++seed) {
    place(0, seed, &x);
    // Stops at the first seed that puts the plate left of column 14, on the slope. If none of the
    // 39 seeds does, x is still too large and the ASSERT after the loop ends the test.
    if (x < 14 * 256.0f) break;
  }
  ASSERT_LT(x, 14 * 256.0f);
  // The box has a half height of 1, so an upright plate spreads over 2. The seed found above is
  // used again, which puts both plates on the slope.
  EXPECT_NEAR(place(0, seed, &x), 2.0f, 0.01f);
  // The slope falls 180 in 256: a tilted plate of 200 spans about 115.
  EXPECT_GT(place(QX_GROUNDMODEL_PERPENDICULAR, seed, &x), 100.0f);
}
