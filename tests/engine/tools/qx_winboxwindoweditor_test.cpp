// The window editor under scripted mouse and keys, clicking where a user
// would: gadgets created at a click and typed into the resource dialog,
// dragged by their handles (halved movement), moved all together, chosen
// with a rubber band, deleted and copied; the window's property dialog;
// "Test" ended by Escape and by the close box; Exit's question; and the
// file commands through the file selector's hook. The toolkit harness's
// idle limit stops a loop that would not end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_keyboard.h"
#include "qx_str.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_limnar.h"
#include "qx_wbeditorstate.h"
#include "qx_winboxgui.h"

namespace {

qx_twbeditorstate& WE = qx_winbox_wbeditorstate;

// A resource as a test compares it.
struct weitem {
  int32_t type, x, y;
  std::string name;
  bool operator==(const weitem&) const = default;
};
std::ostream& operator<<(std::ostream& o, const weitem& r) {
  return o << "{" << r.type << "," << r.x << "," << r.y << "," << r.name << "}";
}
std::vector<weitem> weitems(const qx_twbeditorwindow& w) {
  std::vector<weitem> out;
  for (int32_t i = 0; i < w.count; ++i)
    out.push_back({w.resources[i].type, w.resources[i].x, w.resources[i].y, w.resources[i].fields[QX_WBEDITOR_NAME]});
  return out;
}

// The screen place of the handle of the first gadget named so in the
// preview open now.
void wehandle(const char* name, int32_t* x, int32_t* y) {
  *x = WE.preview ? qx_winbox_windowgetrealposxressource(WE.preview, name) : 0;
  *y = WE.preview ? qx_winbox_windowgetrealposyressource(WE.preview, name) : 0;
}

}  // namespace

class qx_winboxwindoweditor : public qx_test_dialog {
 protected:
  qx_test_folder folder;
  std::unique_ptr<qx_test_limnardialogs> dialogs;

  void SetUp() override {
    qx_test_dialog::SetUp();
    dialogs = std::make_unique<qx_test_limnardialogs>();
  }
  void TearDown() override {
    stop();
    // What an editor stopped by a failure left.
    if (WE.preview) qx_winbox_windowkill(WE.preview);
    qx_winbox_freemenu(WE.bar);
    qx_winbox_freemenu(WE.popup);
    qx_winbox_wbeditorfree(&WE.design);
    WE = qx_twbeditorstate{};
    dialogs.reset();
    qx_test_dialog::TearDown();
  }

  static int32_t cw() { return qx_winbox_getfontsizex(2); }
  static int32_t ch() { return qx_winbox_getfontsizey(2); }
  // Item (from 1) of a title (from 0) of the screen-top bar.
  void menu(int32_t title, int32_t item) {
    const int32_t x = 17 + title * (7 * cw() + 3);
    click(x + 3 * cw(), 8);
    click(x + 20, 18 + 10 + (item - 1) * ch() + ch() / 2);
  }
  // Where each pop-up item was clicked, in script order.
  std::vector<std::pair<int32_t, int32_t>> items;
  // The pop-up opened by a right click at a place found when polled, and
  // its item (from 1) chosen.
  void popup(std::function<void(int32_t*, int32_t*)> where, int32_t item) {
    auto at = std::make_shared<std::pair<int32_t, int32_t>>();
    auto* clicked = &items;
    clickat(
        [=](int32_t* x, int32_t* y) {
          where(x, y);
          *at = {*x, *y};
        },
        QX_INPUT_RIGHT);
    clickat([=](int32_t* x, int32_t* y) {
      *x = at->first + 20;
      *y = at->second + 10 + (item - 1) * ch() + ch() / 2;
      clicked->emplace_back(*x, *y);
    });
  }
  void popupat(int32_t x, int32_t y, int32_t item) {
    popup([=](int32_t* px, int32_t* py) { *px = x, *py = y; }, item);
  }
  // A handle's place, a few pixels inside it.
  static std::function<void(int32_t*, int32_t*)> onhandle(const std::string& name) {
    return [name](int32_t* x, int32_t* y) {
      wehandle(name.c_str(), x, y);
      *x += 2;
      *y += 2;
    };
  }
  // The preview's content corner (the window is centred).
  place preview() { return unitwindow(WE.design.sizex, WE.design.sizey); }
  void exitok() {
    dialogs->requests.push_back(0);
    menu(0, 9);
  }
  // Takes the design at this point of the script.
  void snapshot(std::vector<weitem>* out) {
    whenpolled([out] { *out = weitems(WE.design); });
  }
  // Plays the script into the editor; it must end with the script.
  void run() {
    play();
    qx_winbox_windoweditor();
    EXPECT_LE(remaining(), 1) << "the editor left before the script ended";
    stop();
    EXPECT_EQ(WE.preview, nullptr);
    EXPECT_EQ(WE.design.count, 0);
  }
  // A design file of Text resources at the places given, loaded first.
  void loaddesign(const std::vector<weitem>& items) {
    qx_twbeditorwindow w{};
    qx_winbox_wbeditorreset(&w);
    for (const weitem& i : items) {
      qx_twbeditorresource* r = qx_winbox_wbeditoradd(&w, i.x, i.y);
      r->type = i.type;
      qx_str_copy(r->fields[QX_WBEDITOR_NAME], i.name.c_str());
    }
    ASSERT_EQ(qx_winbox_wbeditorsave(&w, "start.rsc", 0), 0);
    qx_winbox_wbeditorfree(&w);
    dialogs->paths.push_back(folder.folder + "start.rsc");
    menu(0, 2);
  }
  std::vector<weitem> readback(const char* name) {
    qx_twbeditorwindow w{};
    EXPECT_EQ(qx_winbox_wbeditorload(&w, name), 0);
    std::vector<weitem> items = weitems(w);
    qx_winbox_wbeditorfree(&w);
    return items;
  }
};

// Create places the gadget where the right click was; the dialog sets its
// type through the selector and its name through the input; Save as writes
// it; Exit asks, Cancel stays, Ok leaves.
TEST_F(qx_winboxwindoweditor, create_at_the_click_with_the_property_dialog) {
  const place p = unitwindow(256, 128);
  popupat(p.cx + 41, p.cy + 30, 1);
  const place d = unitwindow(300, 242);
  dialogs->rows = {3};
  click(d.gx(2), d.gy(2));  // "Type"
  std::vector<weitem> typed;
  click(d.gx(2), d.gy(15));  // "Name"
  type("Hello");
  snapshot(&typed);
  close(d);
  dialogs->paths.push_back(folder.folder + "made.rsc");
  menu(0, 4);
  dialogs->requests = {-1};
  menu(0, 9);
  std::vector<weitem> stayed;
  snapshot(&stayed);
  exitok();
  run();
  EXPECT_EQ(typed, (std::vector<weitem>{{3, 20, 15, "Hello"}}));
  EXPECT_EQ(stayed.size(), 1u) << "Cancel keeps the editor";
  EXPECT_EQ(readback("made.rsc"), (std::vector<weitem>{{3, 20, 15, "Hello"}}));
  std::vector<std::string> types;
  for (const auto& a : dialogs->log)
    if (a.title == "Select resource type") types = a.rows;
  EXPECT_EQ(types, (std::vector<std::string>{"Text", "Checkbox", "Invcheckbox", "Button", "Invisiblebutton",
                                             "Intinput", "Charinput", "Line", "Color", "Box", "Blackbox",
                                             "Whitebox", "Groupbox", "Hscroller", "Vscroller", "Simplebutton",
                                             "Charinputpassword"}));
  EXPECT_EQ(dialogs->titles(),
            (std::vector<std::string>{"Select resource type", "Save resource", "Do you want to quit window editor?",
                                      "Do you want to quit window editor?"}));
}

// A drag moves by the halved movement rounded down: a pixel right per poll
// moves nothing, a pixel left moves a unit per poll. Move all moves every
// gadget by half the pointer's way until a click.
TEST_F(qx_winboxwindoweditor, drag_and_move_all_by_halved_deltas) {
  loaddesign({{0, 10, 10, "A"}, {0, 60, 10, "B"}});
  std::vector<weitem> right, left, all;
  const place p = unitwindow(256, 128);
  const int32_t ax = p.cx + 20 + 2, ay = p.cy + 20 + 2;
  press(ax, ay);
  for (int32_t k = 1; k <= 4; ++k) moveto(ax + k, ay);
  release(ax + 4, ay);
  snapshot(&right);
  press(ax + 4, ay);
  for (int32_t k = 1; k <= 4; ++k) moveto(ax + 4 - k, ay);
  release(ax, ay);
  snapshot(&left);
  menu(0, 6);
  const int32_t mx = 600, my = 100;
  moveto(mx, my);
  moveto(mx + 6, my + 10);
  moveto(mx + 10, my + 14);
  click(mx + 10, my + 14);
  snapshot(&all);
  exitok();
  run();
  EXPECT_EQ(right, (std::vector<weitem>{{0, 10, 10, "A"}, {0, 60, 10, "B"}}));
  EXPECT_EQ(left, (std::vector<weitem>{{0, 6, 10, "A"}, {0, 60, 10, "B"}}));
  // Move all counts the pointer's way from where its item was clicked.
  const int32_t ix = 17 + 20, iy = 18 + 10 + 5 * ch() + ch() / 2;
  const int32_t dx = ((mx - ix) >> 1) + 3 + 2, dy = ((my - iy) >> 1) + 5 + 2;
  EXPECT_EQ(all, (std::vector<weitem>{{0, 6 + dx, 10 + dy, "A"}, {0, 60 + dx, 10 + dy, "B"}}));
}

// The rubber band: one that holds no handle deletes nothing, one around
// two handles deletes both; Delete and Copy act on the handle clicked;
// Select & copy copies what the band holds; Move follows until a click.
TEST_F(qx_winboxwindoweditor, rubber_band_delete_copy_and_move) {
  loaddesign({{0, 10, 10, "A"}, {0, 40, 10, "B"}, {0, 10, 50, "C"}, {0, 100, 80, "D"}});
  const place p = unitwindow(256, 128);
  std::vector<weitem> emptyband, band, deleted, copied, selectcopied, moved;
  // An empty band, right of every handle.
  popupat(p.cx + 300, p.cy + 10, 3);
  moveto(p.cx + 400, p.cy + 200);
  click(p.cx + 400, p.cy + 200);
  snapshot(&emptyband);
  // A band around A and B (handles at 20..28 and 80..88 across, 20..28 down).
  popupat(p.cx + 10, p.cy + 10, 3);
  moveto(p.cx + 100, p.cy + 40);
  click(p.cx + 100, p.cy + 40);
  snapshot(&band);
  // Delete on C's handle.
  popup(onhandle("C"), 2);
  snapshot(&deleted);
  // Copy of D: it follows the pointer until a click, then its dialog opens.
  popup(onhandle("D"), 6);
  moveto(500, 500);
  moveto(510, 490);
  click(510, 490);
  close(unitwindow(300, 242));
  snapshot(&copied);
  // Select & copy around D's handle: one more copy, following the pointer.
  popupat(p.cx + 190, p.cy + 150, 7);
  moveto(p.cx + 230, p.cy + 190);
  click(p.cx + 230, p.cy + 190);
  moveto(p.cx + 236, p.cy + 190);
  click(p.cx + 236, p.cy + 190);
  snapshot(&selectcopied);
  // Move D: follows until a click.
  popup(onhandle("D"), 4);
  moveto(700, 700);
  moveto(700, 690);
  click(700, 690);
  snapshot(&moved);
  exitok();
  run();
  EXPECT_EQ(emptyband.size(), 4u);
  EXPECT_EQ(band, (std::vector<weitem>{{0, 10, 50, "C"}, {0, 100, 80, "D"}}));
  EXPECT_EQ(deleted, (std::vector<weitem>{{0, 100, 80, "D"}}));
  // The copy moved by the halved way from where its item was clicked.
  ASSERT_EQ(items.size(), 6u);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[1].name, "D");
  EXPECT_EQ(copied[1].x, 100 + ((500 - items[3].first) >> 1) + 5);
  EXPECT_EQ(copied[1].y, 80 + ((500 - items[3].second) >> 1) - 5);
  ASSERT_EQ(selectcopied.size(), 4u) << "a copy of D and of its copy: both show at D's handle";
  EXPECT_EQ(selectcopied[2], (weitem{0, 100 + 3, 80, "D"}));
  EXPECT_EQ(selectcopied[3], (weitem{0, copied[1].x + 3, copied[1].y, "D"}));
  // Hit from the last: of the three at D's handle, the last copy moves.
  ASSERT_EQ(moved.size(), 4u);
  EXPECT_EQ(std::vector<weitem>(moved.begin(), moved.begin() + 3),
            std::vector<weitem>(selectcopied.begin(), selectcopied.begin() + 3));
  EXPECT_EQ(moved[3].x, selectcopied[3].x + ((700 - items[5].first) >> 1));
  EXPECT_EQ(moved[3].y, selectcopied[3].y + ((700 - items[5].second) >> 1) - 5);
}

// Test runs the preview until Escape or its close box; the window's
// property dialog edits the flags and the names.
TEST_F(qx_winboxwindoweditor, test_until_escape_or_close_box_and_window_property) {
  const place p = unitwindow(256, 128);
  menu(0, 7);
  key(0x01, 27);
  click(p.cx + 200, p.cy + 200);
  menu(0, 7);
  clickat([](int32_t* x, int32_t* y) {
    *x = qx_winbox_windowgetposx(WE.preview) + qx_winbox_windowgetframesizex(WE.preview) - 2;
    *y = qx_winbox_windowgetposy(WE.preview) + 2;
  });
  menu(0, 5);
  const place d = unitwindow(300, 97);
  click(d.gx(2), d.gy(2));  // Size x, typed 8: refused below 16
  for (int32_t k = 0; k < 3; ++k) key(0x0E, 8);
  type("8");
  click(d.gx(2), d.gy(34));  // Lock posy
  click(d.gx(2), d.gy(63));  // Window
  type("mywindow");
  close(d);
  dialogs->paths.push_back(folder.folder + "flags.rsc");
  menu(0, 4);
  exitok();
  run();
  qx_twbeditorwindow w{};
  ASSERT_EQ(qx_winbox_wbeditorload(&w, "flags.rsc"), 0);
  EXPECT_EQ(w.flags, 4);
  EXPECT_EQ(w.sizex, 16);
  EXPECT_STREQ(w.ptrwindowname, "mywindow");
  qx_winbox_wbeditorfree(&w);
}

// Save writes to the file loaded, keeping a ".bak" copy; New forgets the
// file, so the next Save asks for a name; cancelled selectors change
// nothing; a Load of a file that holds no window is said in a box with the
// file and why and keeps the design and its file.
TEST_F(qx_winboxwindoweditor, load_save_new_and_cancelled_selectors) {
  loaddesign({{5, 1, 2, "Number"}});
  qx_test_writefile(folder.folder + "notes.rsc", qx_test_bytes("some notes, no window\n"));
  dialogs->paths.push_back(folder.folder + "notes.rsc");
  menu(0, 2);  // Load of the notes: refused
  std::vector<weitem> kept;
  snapshot(&kept);
  menu(0, 3);  // Save: over start.rsc
  menu(0, 1);  // New
  std::vector<weitem> fresh;
  snapshot(&fresh);
  dialogs->paths.push_back("");  // Save asks, and is cancelled
  menu(0, 3);
  dialogs->paths.push_back("");  // Load cancelled
  menu(0, 2);
  exitok();
  run();
  EXPECT_TRUE(fresh.empty());
  EXPECT_EQ(kept, (std::vector<weitem>{{5, 1, 2, "Number"}}));
  EXPECT_EQ(readback("start.rsc"), (std::vector<weitem>{{5, 1, 2, "Number"}}));
  EXPECT_EQ(readback("start.rsc.bak"), (std::vector<weitem>{{5, 1, 2, "Number"}}));
  std::vector<std::string> files, boxes;
  for (const auto& a : dialogs->log)
    if (a.title.rfind("The file could not be read:", 0) == 0) boxes.push_back(a.title);
    else if (a.title != "Do you want to quit window editor?") files.push_back(a.title + " " + a.rows[0]);
  EXPECT_EQ(files, (std::vector<std::string>{"Load resource rsc", "Load resource rsc", "Save resource rsc",
                                             "Load resource rsc"}));
  EXPECT_EQ(boxes, std::vector<std::string>{"The file could not be read:\n" + folder.folder +
                                            "notes.rsc\nNot a window resource file."});
  // The normalised fields were saved with it.
  qx_twbeditorwindow w{};
  ASSERT_EQ(qx_winbox_wbeditorload(&w, "start.rsc"), 0);
  EXPECT_STREQ(w.resources[0].fields[QX_WBEDITOR_MAX], "65535");
  qx_winbox_wbeditorfree(&w);
}

// The script operation: no arguments; it runs the editor and answers 0.
TEST_F(qx_winboxwindoweditor, script_operation_runs_the_editor) {
  auto fresh = std::make_unique<qx_test_kesfresh>();
  qx_tkesclass* c = fresh->assemble("Editor", "mov $d0, 7\ncallcfunction qx_winbox_windoweditor\nend $d0\n");
  ASSERT_NE(c, nullptr);
  qx_winbox_ginstall(c);
  exitok();
  play();
  qx_kes_execute(c, 0, 0, 0, 0);
  stop();
  EXPECT_EQ(qx_kes_getvariabledresult(), 0);
  EXPECT_EQ(dialogs->titles(), std::vector<std::string>{"Do you want to quit window editor?"});
  // The machine's end frees every callback: the hooks go first.
  dialogs.reset();
  fresh.reset();
}

// The "Plugin" title's items open the engine's plug-in dialogs: the script
// file to load, the plug-in to close, the plug-in to launch (all cancelled
// here).
TEST_F(qx_winboxwindoweditor, plugin_items_open_the_plugin_dialogs) {
  menu(1, 1);
  menu(1, 2);
  menu(1, 3);
  exitok();
  run();
  EXPECT_EQ(dialogs->titles(),
            (std::vector<std::string>{"Load Kes", "Close plugin", "", "Do you want to quit window editor?"}));
}
