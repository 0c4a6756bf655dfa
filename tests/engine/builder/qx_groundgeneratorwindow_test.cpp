// The ground generator's window and model dialog under scripted clicks,
// with the file selector and the choosers answered by hooks: the pictures
// set, emptied and shown, the texture and model lists, Generate into the
// level editor, Load and Save, and nothing left when the window closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_groundgenerator.h"
#include "qx_limnarstate.h"
#include "qx_lowdriver_headless.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_groundgenerator.h"
#include "qx_test_limnar.h"

namespace {

qx_tgroundgenerator& G = *qx_groundgenerator_getstate();

// What the close box asks while the window holds something.
constexpr char kCloseQuestion[] =
    "Close the ground generator? Its pictures, textures and models are dropped: Save keeps them in a .gnd file first.";

// The RGB565 pixel of the last presented frame.
uint16_t shown(int32_t x, int32_t y) {
  const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
  const uint8_t* p = s->pixels + static_cast<size_t>(y) * s->pitch + 2 * static_cast<size_t>(x);
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

class qx_groundgeneratorwindow : public qx_test_dialog {
 protected:
  std::unique_ptr<qx_test_limnardialogs> dialogs;
  qx_test_folder folder;
  place p{};

  void SetUp() override {
    qx_test_dialog::SetUp();
    dialogs = std::make_unique<qx_test_limnardialogs>();
    qx_test_groundgeneratorinstall();
    p = unitwindow(qx_test_groundgeneratorwidth, qx_test_groundgeneratorheight);
  }
  void TearDown() override {
    stop();
    qx_test_groundgeneratoruninstall();
    dialogs.reset();
    qx_test_dialog::TearDown();
  }
  // A button or box of the window at (ux, uy) units of its table (all of
  // them lower by the room of the "Name" box's title).
  static constexpr int32_t ktitle = qx_test_groundgeneratortitle;
  void gadget(int32_t ux, int32_t uy) { click(p.gx(ux), p.gy(uy + ktitle)); }
  // A picture file of one colour; its path.
  std::string picture(const char* name, int32_t w, int32_t h, int32_t red) {
    qx_tbitmap* b = qx_bitmap_create(name, w, h, 24);
    qx_bitmap_drawbox(b, 0, 0, w, h, 255, red, 0, 0, 0, 255, 255, 255, 255);
    const std::string file = folder.folder + name + ".tga";
    EXPECT_EQ(qx_bitmap_savetga(b, file.c_str()), 0);
    qx_bitmap_free(b);
    return file;
  }
  // A scene file whose box is 40 x 30 times k in x and z (two boxes'
  // spheres of no radius at opposite corners): its exclusion radius is 2.5
  // times k, 25 times k without overlap.
  std::string scene(const char* name, float k) {
    qx_tscn3d* s = qx_scn3d_new();
    qx_scn3d_setname(s, name);
    qx_scn3d_createbox(s, "low", 0, 0, 0, 1, 1, 1, 0, 2, 255, 255, 255, 255);
    qx_scn3d_createbox(s, "high", 0, 0, 0, 1, 1, 1, 0, 2, 255, 255, 255, 255);
    for (int32_t i = 0; i < 2; ++i) {
      qx_tobj3d* o = s->objects[i];
      o->x = 20.0f * k * (i ? 1.0f : -1.0f);
      o->z = 15.0f * k * (i ? 1.0f : -1.0f);
      o->centre[0] = o->centre[1] = o->centre[2] = 0.0f;
      o->radius = 0.0f;
    }
    const std::string file = folder.folder + name + ".scn";
    qx_scn3d_save(s, file.c_str());
    qx_scn3d_free(s);
    return file;
  }
  // Closes the image editor's window (its question answered Ok).
  void closeimageeditor() {
    clickat([](int32_t* x, int32_t* y) {
      qx_twbwindow* w = qx_limnar_state.window;
      *x = qx_winbox_windowgetposx(w) + qx_winbox_windowgetframesizex(w) - 2;
      *y = qx_winbox_windowgetposy(w) + 2;
    });
  }
  // Plays the script ended by the close box through the window; afterwards
  // nothing is left in the state.
  void run() {
    press(p.closex, p.closey);
    play();
    qx_groundgenerator_launch();
    EXPECT_EQ(remaining(), 0);
    EXPECT_EQ(G.height, nullptr);
    EXPECT_EQ(G.ground, nullptr);
    EXPECT_EQ(G.heightceiling, nullptr);
    EXPECT_EQ(G.groundceiling, nullptr);
    EXPECT_EQ(G.nbtexture, 0);
    EXPECT_EQ(G.nbmodel, 0);
  }
};

// Pictures loaded are normalised and shown as thumbnails; a file that does
// not load changes nothing; a cancelled selector empties the picture; the
// ground picture waits for a height picture.
TEST_F(qx_groundgeneratorwindow, pictures_set_shown_and_emptied) {
  const std::string height = picture("height", 40, 20, 255), ground = picture("ground", 8, 8, 128);
  const std::string broken = folder.folder + "broken.tga";
  qx_test_writefile(broken, {0x6E, 0x6F, 0x74, 0x20, 0x61, 0x20, 0x70, 0x69, 0x63});
  dialogs->paths = {ground, height, ground, broken, ""};
  whenpolled([] {
    EXPECT_EQ(G.lights, 1);
    EXPECT_EQ(G.occluders, 1);
  });
  gadget(4, 55);  // Ground bitmap without a height picture: not kept
  whenpolled([] { EXPECT_EQ(G.ground, nullptr); });
  gadget(4, 42);  // Height bitmap
  gadget(4, 55);  // Ground bitmap
  whenpolled([&] {
    ASSERT_NE(G.height, nullptr);
    EXPECT_EQ(G.height->sizex, 64);
    EXPECT_EQ(G.height->sizey, 32);
    ASSERT_NE(G.ground, nullptr);
    EXPECT_EQ(G.ground->sizex, 2048);
    EXPECT_EQ(G.ground->sizey, 1024);
    // The thumbnails two pixels inside their boxes, 64 x 64.
    EXPECT_EQ(shown(p.cx + 8 + 2 + 63, p.cy + 2 * (5 + ktitle) + 2 + 63), 0xF800);
    EXPECT_EQ(shown(p.cx + 82 + 2, p.cy + 2 * (5 + ktitle) + 2), 0x8000);
    EXPECT_NE(shown(p.cx + 158 + 2 + 30, p.cy + 2 * (5 + ktitle) + 2 + 30), 0xF800);
  });
  gadget(4, 42);  // Height bitmap: a file that does not load, and why
  whenpolled([] { EXPECT_NE(G.height, nullptr); });
  gadget(4, 42);  // Height bitmap: cancelled
  whenpolled([] { EXPECT_EQ(G.height, nullptr); });
  gadget(1, 121);  // Lightning off
  whenpolled([] { EXPECT_EQ(G.lights, 0); });
  run();
  // The ground picture is still held when the window closes: asked first.
  EXPECT_EQ(dialogs->titles(),
            (std::vector<std::string>{"Select ground bitmap", "Select height bitmap", "Select ground bitmap",
                                      "Select height bitmap",
                                      "The picture cannot be opened:\n" + broken +
                                          "\nThe file is too short for a TGA picture.",
                                      "Select height bitmap", kCloseQuestion}));
}

TEST_F(qx_groundgeneratorwindow, textures_inserted_deleted_and_edited) {
  dialogs->paths = {picture("grass", 8, 8, 10), picture("rock", 8, 8, 20), ""};
  dialogs->rows = {0, 0};
  gadget(1, 77);
  gadget(1, 77);
  gadget(1, 77);  // cancelled: nothing appended
  whenpolled([] { EXPECT_EQ(G.nbtexture, 2); });
  gadget(1, 90);  // Delete texture: grass
  gadget(1, 103);  // Edit texture: rock in the image editor
  closeimageeditor();
  whenpolled([] {
    ASSERT_EQ(G.nbtexture, 1);
    EXPECT_STREQ(qx_bitmap_getname(G.textures[0]), "rock");
  });
  run();
  ASSERT_GE(dialogs->log.size(), 5u);
  EXPECT_EQ(dialogs->log[3].title, "Select texture to delete");
  EXPECT_EQ(dialogs->log[3].rows, (std::vector<std::string>{"grass", "rock"}));
  EXPECT_EQ(dialogs->log[4].title, "Select texture to edit");
}

// The model dialog's close box keeps what was typed, the radius
// recomputed; a model deleted goes.
TEST_F(qx_groundgeneratorwindow, models_inserted_edited_and_deleted) {
  dialogs->paths = {scene("tree", 1.0f), scene("rock", 2.0f), "", folder.folder + "missing.scn"};
  dialogs->rows = {1, 0};
  gadget(102, 77);
  gadget(102, 77);
  gadget(102, 77);  // cancelled
  gadget(102, 77);  // no such file: said in a box
  whenpolled([] {
    ASSERT_EQ(G.nbmodel, 2);
    EXPECT_FLOAT_EQ(G.models[1].radius, 5.0f);
  });
  gadget(102, 103);  // Edit model: rock
  const place d = unitwindow(165, 52);
  click(d.gx(76), d.gy(3));
  for (int32_t k = 0; k < 8; ++k) key(0x0E, 8);
  type("77");
  click(d.gx(76), d.gy(27));  // No overlap
  click(d.gx(76), d.gy(15));  // Perpendicular angle
  press(d.closex, d.closey);
  release(d.closex, d.closey);
  whenpolled([] {
    ASSERT_EQ(G.nbmodel, 2);
    EXPECT_EQ(G.models[1].nbinstance, 77);
    EXPECT_EQ(G.models[1].flag, QX_GROUNDMODEL_PERPENDICULAR | QX_GROUNDMODEL_NOOVERLAP);
    EXPECT_FLOAT_EQ(G.models[1].radius, 50.0f);
    EXPECT_EQ(G.models[0].nbinstance, 500);
  });
  gadget(102, 90);  // Delete model: tree
  whenpolled([] {
    ASSERT_EQ(G.nbmodel, 1);
    EXPECT_STREQ(qx_scn3d_getname(G.models[0].scene), "rock");
  });
  run();
  const std::vector<std::string> titles = dialogs->titles();
  ASSERT_EQ(titles.size(), 8u);
  EXPECT_EQ(titles[4], "The file could not be read:\n" + folder.folder + "missing.scn\nNo such file or directory.");
  EXPECT_EQ(titles[5], "Select model to edit");
  EXPECT_EQ(titles[6], "Select model to delete");
  EXPECT_EQ(titles[7], kCloseQuestion) << "a model is still held";
  EXPECT_EQ(dialogs->log[5].rows, (std::vector<std::string>{"tree", "rock"}));
}

// The dialog alone: "Close" keeps the values too, a bad index opens
// nothing, and "Load model" replaces the scene at once.
TEST_F(qx_groundgeneratorwindow, the_model_dialog) {
  qx_groundgenerator_insertmodel();
  dialogs->paths = {scene("bush", 1.0f)};
  const place d = unitwindow(165, 52);
  click(d.gx(1), d.gy(15));
  for (int32_t k = 0; k < 8; ++k) key(0x0E, 8);
  type("9000");  // above the field's limit
  click(d.gx(1), d.gy(2));  // Load model
  press(d.gx(138), d.gy(39));  // Close acts on the press
  play();
  qx_groundgenerator_editmodel(1);
  qx_groundgenerator_editmodel(-1);
  qx_groundgenerator_editmodel(0);
  EXPECT_EQ(remaining(), 0);
  EXPECT_EQ(G.models[0].anglemax, 2048);
  ASSERT_NE(G.models[0].scene, nullptr);
  EXPECT_STREQ(qx_scn3d_getname(G.models[0].scene), "bush");
  EXPECT_FLOAT_EQ(G.models[0].radius, 2.5f);
}

// The close box drops what the window holds: it asks first when the window
// holds something (Cancel keeps the window and its pictures), and closes at
// once when it holds nothing.
TEST_F(qx_groundgeneratorwindow, close_box_asks_before_dropping_what_it_holds) {
  const char* question = kCloseQuestion;
  dialogs->paths = {picture("height", 8, 8, 255)};
  dialogs->requests = {-1, 0};
  gadget(4, 42);
  press(p.closex, p.closey);
  release(p.closex, p.closey);
  whenpolled([] { EXPECT_NE(G.height, nullptr) << "Cancel keeps it"; });
  run();
  EXPECT_EQ(dialogs->titles(), (std::vector<std::string>{"Select height bitmap", question, question}));
  dialogs->log.clear();
  release(p.closex, p.closey);
  run();
  EXPECT_TRUE(dialogs->titles().empty()) << "nothing held, nothing asked";
}

// Generate does nothing without a height picture; with one the level
// editor's scene is replaced by the terrain. Save writes the state, Load
// reads it back; a file with the ground generator's chunk but damaged
// inside (a texture count below 0) is shown in a box with the file and
// why, and keeps what the window holds.
TEST_F(qx_groundgeneratorwindow, generate_load_and_save) {
  qx_tscn3d* old = qx_scn3d_new();
  qx_baseed_setptrscn3d(old);
  const std::string saved = folder.folder + "land.gnd", damaged = folder.folder + "damaged.gnd";
  qx_test_writefile(damaged, {'G', 'R', 'N', 'D', 20, 0, 0, 0, 'T', 'X', 'T', 'U', 12, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  dialogs->paths = {saved, picture("height", 16, 16, 200), "", damaged, saved};
  gadget(1, 137);  // Generate: no height picture, which it says it needs
  whenpolled([&] { EXPECT_EQ(qx_baseed_getptrscn3d(), old); });
  gadget(134, 137);  // Save (an empty state)
  gadget(4, 42);
  gadget(1, 137);  // Generate
  idle(3000);  // the progress window presents frames of its own
  whenpolled([&] {
    EXPECT_NE(qx_baseed_getptrscn3d(), old);
    EXPECT_NE(qx_baseed_getptrscn3d(), nullptr);
  });
  gadget(110, 137);  // Load: cancelled
  whenpolled([] { EXPECT_NE(G.height, nullptr); });
  gadget(110, 137);  // Load: damaged
  whenpolled([] { EXPECT_NE(G.height, nullptr); });
  gadget(110, 137);  // Load: the empty state saved
  whenpolled([] { EXPECT_EQ(G.height, nullptr); });
  run();
  EXPECT_GT(qx_file_getsize(saved.c_str()), 0);
  EXPECT_EQ(dialogs->titles(), (std::vector<std::string>{"There is no height bitmap to generate the ground from: "
                                                         "choose one with Height bitmap first.",
                                                         "Save ground generator", "Select height bitmap",
                                                         "Load ground generator", "Load ground generator",
                                                         "The file could not be read:\n" + damaged +
                                                             "\nDamaged or not a ground generator file.",
                                                         "Load ground generator"}));
}
