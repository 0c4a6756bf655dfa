// Names typed into the toolkit's own file selector by the tools that ask
// for a file: the typed folder kept, a typed extension the tool reads or
// writes deciding the format whatever the type row shows, a name without
// one taking the row's, and any other refused with the reason in a request
// box. The selector's passes are answered by its hooks: the type row turned
// first when asked, then the name typed and "Select" pressed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_converter3d.h"
#include "qx_groundgenerator.h"
#include "qx_scn3d.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_groundgenerator.h"

namespace {

qx_tgroundgenerator& typedground = *qx_groundgenerator_getstate();

constexpr char kGroundCloseAsked[] = "Close the ground generator?";

// The selector as a person uses it: the type row's field chosen first
// (row >= 0), then the name typed; the request boxes' texts.
struct typist {
  static inline int32_t row = -1;
  static inline std::string name;
  static inline int32_t passes = 0;
  static inline std::vector<std::string> said;
  static int32_t select() {
    qx_winbox_freeselect();
    if (passes++ == 0 && row >= 0) return 2;  // the type row
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), name.c_str());
    return -1;  // "Select" pressed on the typed name
  }
  static int32_t listselect() {
    qx_winbox_freeselect();
    return row;
  }
  static int32_t request() {
    const std::string text = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
    if (text.rfind(kGroundCloseAsked, 0) != 0) said.push_back(text);
    return 0;
  }
};

// Every file under the folder, relative to it.
std::set<std::string> filesunder(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.insert(std::filesystem::relative(e.path(), folder).string());
  return out;
}

}  // namespace

class qx_typedname : public qx_test_dialog {
 protected:
  qx_test_folder folder;
  place window{};
  std::vector<std::unique_ptr<qx_test_hook>> hooks;

  void SetUp() override {
    qx_test_dialog::SetUp();
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_selectcb", typist::select));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_listselectcb", typist::listselect));
    hooks.push_back(std::make_unique<qx_test_hook>("qx_winbox_requestcb", typist::request));
    qx_test_groundgeneratorinstall();
    window = unitwindow(qx_test_groundgeneratorwidth, qx_test_groundgeneratorheight);
    for (const char* sub : {"mine", "files", "pics"}) ASSERT_EQ(mkdir(sub, 0755), 0);
    qx_tscn3d* crate = qx_scn3d_new();
    qx_scn3d_createbox(crate, "lid", 0, 0, 0, 40, 10, 40, 0, 0, 255, 200, 100, 50);
    qx_scn3d_createbox(crate, "body", 0, 20, 0, 40, 30, 40, 0, 0, 255, 200, 100, 50);
    ASSERT_EQ(qx_converter3d_exportobj(crate, "mine/crate.obj"), 0);
    qx_scn3d_free(crate);
    qx_tbitmap* height = qx_bitmap_create("x", 16, 16, 24);
    ASSERT_GE(qx_bitmap_saveall(height, "x.bmp"), 0);
    ASSERT_GE(qx_bitmap_saveall(height, "pics/x.bmp"), 0);
    qx_bitmap_free(height);
  }
  void TearDown() override {
    stop();
    qx_test_groundgeneratoruninstall();
    hooks.clear();
    ASSERT_EQ(chdir(folder.folder.c_str()), 0);
    qx_test_dialog::TearDown();
  }
  // A button of the ground generator's window clicked, what seen() tells
  // of the state noted, and the window closed.
  std::string ground(int32_t ux, int32_t uy, std::function<std::string()> seen) {
    std::string out;
    click(window.gx(ux), window.gy(uy + qx_test_groundgeneratortitle));
    idle(3);  // the button's action comes after the poll that released it
    whenpolled([&] { out = seen(); });
    click(window.closex, window.closey);  // released too: the next run starts with the button up
    play();
    qx_groundgenerator_launch();
    stop();
    return out;
  }
};

TEST_F(qx_typedname, each_tool_keeps_the_typed_folder_and_takes_the_typed_format) {
  const std::string f = folder.folder;
  const auto saveasbase = [] {
    qx_tbase* level = qx_baseed_newbase(nullptr);
    qx_baseed_saveasbase(level);
    qx_base_free(level);
    return std::string();
  };
  const auto import = [] {
    qx_tscn3d* scene = qx_baseed_importscn3d(nullptr);
    const std::string out = scene ? std::to_string(qx_scn3d_getnbobj3d(scene)) + " objects" : "";
    qx_scn3d_free(scene);
    return out;
  };
  const auto groundsave = [this] { return ground(134, 137, [] { return std::string(); }); };
  const auto heightbitmap = [this] {
    return ground(4, 42, [] {
      const qx_tbitmap* h = typedground.height;
      return h ? "height " + std::to_string(h->sizex) + " x " + std::to_string(h->sizey) : "";
    });
  };
  struct typedcase {
    const char* tool;
    std::function<std::string()> run;
    std::string typed;
    int32_t row;          // the type row's field chosen first, -1 left at the first
    std::string outcome;  // what the tool read, then the files it wrote (relative)
    std::string said;     // the request box's text, "" for none
  };
  const typedcase cases[] = {
      {"Save as base, a folder and no extension", saveasbase, f + "mine/mylevel", -1, "mine/mylevel.bse", ""},
      {"Save as base, a bare name", saveasbase, "plain", -1, "plain.bse", ""},
      {"Save as base, its own extension in capitals", saveasbase, f + "mine/UPPER.BSE", -1, "mine/UPPER.BSE", ""},
      {"Save as base, an extension it does not write", saveasbase, f + "mine/mylevel.txt", -1, "",
       "The name cannot be used:\n" + f + "mine/mylevel.txt\nSave base takes .bse files."},
      {"Scene > Import, OBJ typed with the row at axa", import, f + "mine/crate.obj", 0, "2 objects", ""},
      {"Scene > Import, OBJ typed with the row at rtg", import, f + "mine/crate.obj", 2, "2 objects", ""},
      {"Scene > Import, a scene file it does not import", import, f + "mine/crate.scn", -1, "",
       "The name cannot be used:\n" + f + "mine/crate.scn\nImport 3d scene file takes .axa, .obj or .rtg files."},
      {"Ground generator > Save, a folder and no extension", groundsave, f + "files/hills3", -1, "files/hills3.gnd",
       ""},
      {"Ground generator > Save, an extension it does not write", groundsave, f + "files/hills3.bmp", -1, "",
       "The name cannot be used:\n" + f + "files/hills3.bmp\nSave ground generator takes .gnd files."},
      {"Ground generator > Height bitmap, x.bmp with the row at lmd", heightbitmap, "x.bmp", 0, "height 16 x 16", ""},
      {"Ground generator > Height bitmap, a folder and the row at bmp", heightbitmap, f + "pics/x.bmp", 4,
       "height 16 x 16", ""},
  };
  for (const typedcase& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + ": " + c.typed);
    ASSERT_EQ(chdir(f.c_str()), 0);
    qx_winbox_forgetfileselectfolders();
    typist::row = c.row;
    typist::name = c.typed;
    typist::passes = 0;
    typist::said.clear();
    const std::set<std::string> before = filesunder(f);
    std::string outcome = c.run();
    for (const std::string& file : filesunder(f))
      if (!before.count(file)) outcome += (outcome.empty() ? "" : " ") + file;
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(typist::said, std::vector<std::string>(c.said.empty() ? 0 : 1, c.said));
    for (const std::string& file : filesunder(f))
      if (!before.count(file)) std::filesystem::remove(f + file);
  }
}
