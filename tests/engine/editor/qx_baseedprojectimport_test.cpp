// The project's assets imported into the level being edited: the forced
// placeholders, the asset list with its marks, "All assets", single
// entries by selector and through the dialog, and the ways an import fails
// (a missing key, a missing file, a name outside the working folder).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_model.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_skin.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_kes.h"
#include "qx_winboxgui.h"

namespace {

struct assetdialog {
  static inline std::vector<int32_t> rows;  // rows chosen in turn; closed after them
  static inline std::vector<std::vector<std::string>> shown;
  static inline int32_t consoles = 0;
  static int32_t select() {
    shown.push_back(qx_test_selectrows());
    if (rows.empty()) return -1;
    const int32_t row = rows.front();
    rows.erase(rows.begin());
    int32_t v = 0, colour = 0;
    char text[512];
    qx_winbox_getselect(row, &v, text, &colour);
    qx_plugin_callbacksetintparameter(1, v);
    return row;
  }
  static int32_t console() {
    ++consoles;
    return 0;
  }
};

class qx_baseed_projectimport : public qx_test_engine {
 protected:
  std::vector<std::unique_ptr<qx_test_hook>> hooks;
  qx_tbase* level = nullptr;
  void SetUp() override {
    qx_test_engine::SetUp();
    assetdialog::rows.clear();
    assetdialog::shown.clear();
    assetdialog::consoles = 0;
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", assetdialog::select));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_showconsolcb", assetdialog::console));
    qx_tscn3d* box = qx_scn3d_new();
    qx_scn3d_createbox(box, "body", 0, -40, 0, 40, 40, 40, 0, 2, 255, 200, 120, 60);
    qx_scn3d_save(box, "crate.scn");
    // The clip: the box moving along x over three keys.
    qx_tobj3d* body = qx_scn3d_getnamedobj3d(box, "body");
    for (int32_t j = 0; j < 3; ++j) {
      qx_tquatern q{};
      q.px = static_cast<float>(j), q.py = -40.0f, q.qw = 1.0f;
      qx_obj3d_insertquaternanim(body, j, &q);
    }
    qx_scn3d_save(box, "walk.scn");
    qx_scn3d_free(box);
    qx_tbitmap* picture = qx_bitmap_create("pic", 64, 64, 24);
    qx_bitmap_save(picture, "pic.lmd");
    qx_bitmap_free(picture);
    level = qx_baseed_newbase(nullptr);
    qx_base_setname(level, "Lvl");
    qx_baseed_setptrbase(level);
    qx_tfield* f = qx_field_new();
    const char* const keys[][2] = {
        {"world", "other,other.wld"},
        {"model", "crate,all"},
        {"skin", "crate.scn"},
        {"anim", "walk.scn,walk,moving,100,"},
        {"model", "ghost,nowhere"},
        {"skin", "crate.scn"},
        {"bitmap", "pic,pic.lmd,lvl"},
        {"model", "broken,all"},
        {"model", "lost"},
        {"skin", "missing.scn"},
        {"model", "outside"},
        {"skin", "../crate.scn"},
    };
    for (const auto& k : keys) qx_field_insertkey(f, k[0], k[1], "string");
    qx_baseed_getstate()->projectfield = f;
  }
  void TearDown() override {
    qx_baseed_freeproject();
    hooks.clear();
    qx_test_engine::TearDown();
  }
  std::vector<std::string> import(const char* selector) {
    return qx_test_console([&] { qx_baseed_projectimportasset(selector); });
  }
  int32_t anims(const char* model) {
    qx_tmodel* m = qx_base_getnamedmodel(level, model);
    qx_tskin* s = m ? qx_model_getskin(m) : nullptr;
    return s ? qx_skin_getnbanim(s) : -1;
  }
};

TEST_F(qx_baseed_projectimport, selectors_and_all_assets) {
  // A selector that names nothing: only the forced placeholders.
  EXPECT_TRUE(import("Nothing").empty());
  ASSERT_NE(qx_base_getnamedmodel(level, "crate"), nullptr);
  ASSERT_NE(qx_base_getnamedmodel(level, "broken"), nullptr);
  EXPECT_EQ(qx_base_getnamedmodel(level, "ghost"), nullptr) << "forced for another level";
  ASSERT_NE(qx_base_getnamedbitmap(level, "pic"), nullptr);
  EXPECT_LT(qx_bitmap_getsizex(qx_base_getnamedbitmap(level, "pic")), 64) << "the placeholder";
  EXPECT_EQ(anims("crate"), -1) << "no skin yet";

  // "All assets": the models already in the level and the bitmap; the
  // model without a skin key ends it with the field error.
  std::vector<std::string> said = import("all ASSETS");
  EXPECT_EQ(said, (std::vector<std::string>{"", "Importing asset...", "crate", "broken", "Field error found."}));
  EXPECT_EQ(assetdialog::consoles, 1);
  EXPECT_EQ(anims("crate"), 1);
  qx_tmodel* crate = qx_base_getnamedmodel(level, "crate");
  EXPECT_GE(qx_model_getnamedgroupanim(crate, "moving"), 0);
  EXPECT_LT(qx_bitmap_getsizex(qx_base_getnamedbitmap(level, "pic")), 64) << "ended before the bitmaps";

  // One entry: the model the level lacks is added and its skin loaded.
  said = import("Model:ghost");
  EXPECT_EQ(said, (std::vector<std::string>{"", "Importing asset...", "crate.scn"}));
  EXPECT_EQ(anims("ghost"), 0);
  said = import("Bitmap:pic");
  EXPECT_EQ(said, (std::vector<std::string>{"", "Importing asset...", "pic.lmd"}));
  EXPECT_EQ(qx_bitmap_getsizex(qx_base_getnamedbitmap(level, "pic")), 64);

  // A missing file, and a name leaving the working folder.
  assetdialog::consoles = 0;
  said = import("Model:lost");
  EXPECT_EQ(said, (std::vector<std::string>{"", "Importing asset...", "missing.scn", "Error, file not found:",
                                            "missing.scn"}));
  said = import("Model:outside");
  ASSERT_GE(said.size(), 6u) << "the name refused, then not found";
  EXPECT_EQ(said[3].rfind("qx_baseed_projectimportasset() error: file name outside", 0), 0u) << said[3];
  EXPECT_EQ(said[said.size() - 2], "Error, file not found:");
  EXPECT_EQ(said.back(), "../crate.scn");
  EXPECT_EQ(assetdialog::consoles, 2);
  EXPECT_EQ(anims("outside"), -1);
}

// The dialog lists the entries with their marks and runs until closed;
// without a level or a project field nothing happens.
TEST_F(qx_baseed_projectimport, the_dialog_until_closed) {
  qx_base_insertmodel(level, "crate");
  qx_base_insertactor(level, "a", 0, 0, 0, 0, 0, 0, 0);
  assetdialog::rows = {4};  // Model:ghost
  import(nullptr);
  ASSERT_EQ(assetdialog::shown.size(), 2u);
  EXPECT_EQ(assetdialog::shown[0],
            (std::vector<std::string>{"All assets", "Wbuilder model", "Textures", "Model:crate (*)", "Model:ghost",
                                      "Model:broken", "Model:lost", "Model:outside", "Bitmap:pic (*)"}));
  EXPECT_EQ(anims("ghost"), 0);
  qx_baseed_getstate()->base = nullptr;
  assetdialog::shown.clear();
  EXPECT_TRUE(import(nullptr).empty());
  EXPECT_TRUE(assetdialog::shown.empty());
  qx_baseed_getstate()->base = level;
}

}  // namespace
