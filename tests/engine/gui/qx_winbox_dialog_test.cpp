// Menus rolled and the stock windows answered under scripted input: the
// drop-down lists and the screen-top bar, the request box, the system
// window, the menu-bar dialogs, the console window and the progress window;
// and each answered by a plug-in's hook instead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qx_filereplace.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_plugin.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_gui.h"
#include "qx_test_kes.h"
#include "qx_winboxwrap.h"

namespace {

std::string line(int32_t index) {
  char text[QX_WINBOX_CONSOLNBCHAR + 1];
  qx_winbox_getconsolline(index, text, nullptr);
  return text;
}

// What a plug-in's hook saw, and what it answers.
struct hookcall {
  int32_t calls = 0;
  void* pointer[2] = {};
  int32_t ints[4] = {};
  int32_t answer = 0;
} seen;

int32_t hook() {
  ++seen.calls;
  for (int32_t i = 0; i < 2; ++i) seen.pointer[i] = qx_plugin_callbackgetvoidparameter(i);
  for (int32_t i = 0; i < 4; ++i) seen.ints[i] = qx_plugin_callbackgetintparameter(i);
  return seen.answer;
}

void* pointerhook() {
  hook();
  return reinterpret_cast<void*>(static_cast<intptr_t>(seen.answer));
}

struct hookedcall {
  qx_tcallback* entry;
  explicit hookedcall(const char* name, void (*f)() = reinterpret_cast<void (*)()>(hook)) {
    seen = hookcall{};
    entry = qx_plugin_callbackinsert(name, f);
  }
  ~hookedcall() { qx_plugin_callbackdelete(entry); }
};

int32_t consolemode() { return 1; }

}  // namespace

class qx_winbox_dialog : public qx_test_gui {
 protected:
  std::vector<uint16_t> screen() const {
    return std::vector<uint16_t>(buffer(), buffer() + qx_screen_getsizex() * qx_screen_getsizey());
  }
  void randomscreen(uint32_t seed) {
    std::mt19937 random(seed);
    for (int32_t i = 0; i < qx_screen_getsizex() * qx_screen_getsizey(); ++i)
      buffer()[i] = static_cast<uint16_t>(random());
  }
  // Screen corner of the content of a centred window of w x h units.
  static int32_t contentx(int32_t w) {
    return ((qx_screen_getsizex() - (2 * w + 2)) >> 1) + qx_test_skinx(QX_WB_SKIN_BORDERLEFT);
  }
  static int32_t contenty(int32_t h) {
    int32_t th = qx_test_skiny(QX_WB_SKIN_WINBUTTON);
    return ((qx_screen_getsizey() - (2 * h + 2) - th) >> 1) + th;
  }
  // The close box of a centred window of w x h units.
  static int32_t closex(int32_t w) {
    int32_t frame = 2 * w + 2 + 2 * qx_test_skinx(QX_WB_SKIN_BORDERLEFT);
    return ((qx_screen_getsizex() - (2 * w + 2)) >> 1) + frame - 2;
  }
  static int32_t closey(int32_t h) { return contenty(h) - qx_test_skiny(QX_WB_SKIN_WINBUTTON) + 2; }
  // The request box answered Ok: the pixels of its text area (eight rows,
  // or as many as asked, the box extra units taller) in the frame it was
  // answered in.
  std::vector<uint16_t> requestrows(const char* message, int32_t extra = 0, int32_t count = 8) {
    const int32_t h = 72 + extra;
    click(contentx(286) + 6, contenty(h) + 2 * (60 + extra) + 6);
    play();
    qx_winbox_request(message, -1, -1);
    stop();
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    std::vector<uint16_t> rows;
    for (int32_t y = contenty(h) + 7; y < contenty(h) + 7 + count * 12; ++y)
      for (int32_t x = contentx(286) + 7; x < contentx(286) + 500; ++x)
        rows.push_back(static_cast<uint16_t>(s->pixels[y * s->pitch + 2 * x] | s->pixels[y * s->pitch + 2 * x + 1] << 8));
    return rows;
  }
  static qx_twinboxmenu* menu(int32_t titles) {
    qx_twinboxmenu* m = qx_winbox_createmenu();
    for (int32_t t = 0; t < titles; ++t) {
      std::string title = "T" + std::to_string(t);
      qx_winbox_addmenu(m, title.c_str(), "One");
      qx_winbox_addmenu(m, title.c_str(), QX_WINBOX_MENUSEPARATOR);
      qx_winbox_addmenu(m, title.c_str(), "Child>");
    }
    return m;
  }
};

// ---- Drop-down lists ----

TEST_F(qx_winbox_dialog, rollmenu_answers_and_restores_the_screen) {
  qx_twinboxmenu* m = menu(3);
  int32_t ch = qx_winbox_getfontsizey(2), x = 100, y = 50;
  struct {
    const char* name;
    int32_t code;
    int32_t px, py, button;
    int32_t expected;
  } cases[] = {
      {"first row", 0, x + 12, y + 10, QX_INPUT_LEFT, 1},
      {"the separator counts", 256, x + 60, y + 10 + ch + 3, QX_INPUT_LEFT, 2},
      {"last row's bottom", 512, x + 14 * 8 + 10, y + 10 + 3 * ch - 1, QX_INPUT_LEFT, 3},
      {"below the rows", 0, x + 20, y + 10 + 3 * ch, QX_INPUT_LEFT, 0},
      {"left of the rows", 0, x + 9, y + 12, QX_INPUT_LEFT, 0},
      {"right button", 0, x + 20, y + 12, QX_INPUT_RIGHT, 0},
      {"middle button", 0, x + 20, y + 12, QX_INPUT_MIDDLE, 0},
  };
  ASSERT_EQ(qx_winbox_getfontsizex(2), 8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    randomscreen(11);
    std::vector<uint16_t> before = screen();
    moveto(c.px, c.py);
    idle(2);
    click(c.px, c.py, c.button);
    play();
    EXPECT_EQ(qx_winbox_rollmenu(m, c.code, x, y), c.expected);
    EXPECT_EQ(remaining(), 1) << "ended on the press";
    stop();
    EXPECT_TRUE(screen() == before);
  }
  for (int32_t code : {3 * 256, -256, 99999}) EXPECT_EQ(qx_winbox_rollmenu(m, code, x, y), 0) << code;
  EXPECT_EQ(qx_winbox_rollmenu(nullptr, 0, x, y), 0);
  qx_twinboxmenu* empty = qx_winbox_createmenu();
  EXPECT_EQ(qx_winbox_rollmenu(empty, 0, x, y), 0) << "at once, without a frame";
  qx_winbox_freemenu(empty);
  qx_winbox_freemenu(m);
}

// A list that the screen cannot hold is cut to it: an item wider than the
// room right of the list's place is cut at the room's edge, and a title of
// more items than the rows below the place holds shows the first ones with
// "..." on the last row, which chooses nothing. The list's frame shows
// whole, its shadow within the screen.
TEST_F(qx_winbox_dialog, rollmenu_cuts_a_list_the_screen_cannot_hold) {
  qx_twinboxmenu* m = qx_winbox_createmenu();
  qx_winbox_addmenu(m, "Wide", std::string(300, 'w').c_str());
  for (int32_t i = 1; i <= 200; ++i) qx_winbox_addmenu(m, "Long", ("Item " + std::to_string(i)).c_str());
  const int32_t ch = qx_winbox_getfontsizey(2), sx = qx_screen_getsizex(), sy = qx_screen_getsizey(), x = 100,
                y = 50;
  const int32_t rows = (sy - y - 27) / ch;  // the rows the list shows, the mark the last of them
  struct {
    const char* name;
    int32_t code, row;  // the row clicked
    int32_t expected;
    int32_t edgex, edgey;  // a point of the frame's far edge, off the highlighted row
  } cases[] = {
      {"the wide item", 0, 0, 1, sx - 7, y + 5},
      {"the last item shown", 256, rows - 2, rows - 1, x + 20, y + 20 + rows * ch},
      {"the mark", 256, rows - 1, 0, x + 20, y + 20 + rows * ch},
  };
  // The frame's colour 1, within the steps its blend over the noise takes.
  const auto frame = [](uint16_t p) {
    const int32_t c = qx_winbox_getcolor1();
    return std::abs((p >> 11) - (c >> 11)) <= 1 && std::abs((p >> 5 & 63) - (c >> 5 & 63)) <= 2 &&
           std::abs((p & 31) - (c & 31)) <= 1;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    randomscreen(12);
    const std::vector<uint16_t> before = screen();
    std::vector<uint16_t> shown;
    const int32_t px = x + 20, py = y + 10 + c.row * ch + ch / 2;
    moveto(px, py);
    idle(2);
    whenpolled([&] { shown = screen(); });
    click(px, py);
    play();
    EXPECT_EQ(qx_winbox_rollmenu(m, c.code, x, y), c.expected);
    stop();
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(frame(shown[c.edgey * sx + c.edgex])) << std::hex << shown[c.edgey * sx + c.edgex];
    EXPECT_TRUE(screen() == before);
  }
  qx_winbox_freemenu(m);
}

// While the list is open the row under the mouse is highlighted: with the
// mouse on row 0 and then on row 2, the presented lists differ in those two
// rows only.
TEST_F(qx_winbox_dialog, rollmenu_highlights_the_row_under_the_mouse) {
  qx_twinboxmenu* m = menu(1);
  int32_t ch = qx_winbox_getfontsizey(2), x = 100, y = 50;
  std::vector<uint16_t> shown[2];
  for (int32_t k = 0; k < 2; ++k) {
    randomscreen(3);
    // The far right end of the rows, away from the text the test compares.
    int32_t mx = x + 14 * 8 + 10, my = y + 10 + 2 * k * ch + 1;
    moveto(mx, my);
    idle(1);
    click(mx, my, QX_INPUT_RIGHT);
    play();
    EXPECT_EQ(qx_winbox_rollmenu(m, 0, x, y), 0);
    stop();
    const qx_tlowdriversurface* surface = qx_lowdriver_headless_getsurface();
    for (int32_t py = 0; py < 480; ++py)
      for (int32_t px = x; px < x + 80; ++px)
        shown[k].push_back(static_cast<uint16_t>(surface->pixels[py * surface->pitch + 2 * px] |
                                                 surface->pixels[py * surface->pitch + 2 * px + 1] << 8));
  }
  auto rows = [&](int32_t k, int32_t from, int32_t to) {
    return std::vector<uint16_t>(shown[k].begin() + from * 80, shown[k].begin() + to * 80);
  };
  int32_t row0 = y + 10, row1 = row0 + ch, row2 = row1 + ch;
  EXPECT_FALSE(rows(0, row0, row1) == rows(1, row0, row1));
  EXPECT_TRUE(rows(0, row1, row2) == rows(1, row1, row2));
  EXPECT_FALSE(rows(0, row2, row2 + ch) == rows(1, row2, row2 + ch));
  EXPECT_TRUE(rows(0, 0, row0) == rows(1, 0, row0));
  qx_winbox_freemenu(m);
}

TEST_F(qx_winbox_dialog, rollchildmenu_returns_the_childs_item) {
  qx_twinboxmenu* m = menu(3);
  qx_twinboxmenu* child = qx_winbox_createmenu();
  qx_winbox_addmenu(child, "Sub", "A");
  qx_winbox_addmenu(child, "Sub", "B");
  randomscreen(4);
  std::vector<uint16_t> before = screen();
  int32_t s = 7 * 8 + 3, ch = qx_winbox_getfontsizey(2);
  // The child list opens at x = 17 + (1 + 2) x s, 12 above the mouse.
  moveto(300, 100);
  int32_t cx = 17 + 3 * s, cy = 100 - 12;
  click(cx + 20, cy + 10 + ch + 2);
  play();
  poll();  // the move
  EXPECT_EQ(qx_winbox_rollchildmenu(m, 256 + 3, child, 0), 2);
  stop();
  EXPECT_TRUE(screen() == before);
  EXPECT_EQ(qx_winbox_rollchildmenu(nullptr, 0, child, 0), 0);
  qx_winbox_freemenu(child);
  qx_winbox_freemenu(m);
}

// The screen-top bar: 11 titles a page on 640 pixels, the page stepped
// back when it lies beyond the titles.
TEST_F(qx_winbox_dialog, drawmenu_pages) {
  qx_twinboxmenu* m = menu(30);
  std::vector<uint16_t> before = screen();
  qx_winbox_setmenupage(2);
  qx_winbox_drawmenu(m);
  EXPECT_EQ(qx_winbox_getmenutitlesperpage(), 11);
  EXPECT_EQ(qx_winbox_getmenupage(), 2);
  EXPECT_FALSE(screen() == before);
  qx_winbox_setmenupage(3);
  qx_winbox_drawmenu(m);
  EXPECT_EQ(qx_winbox_getmenupage(), 2) << "33 is beyond 30 titles";
  qx_winbox_freemenu(m);
}

// ---- The screen-top menu-bar dialogs ----

TEST_F(qx_winbox_dialog, menudynamic_turns_the_pages) {
  qx_twinboxmenu* m = menu(30);
  qx_winbox_setmenupage(0);
  for (int32_t expected : {1, 2, 0, 1}) {
    qx_test_setmouse(300, 300, 1);
    EXPECT_EQ(qx_winbox_menudynamic(m), -1);
    EXPECT_EQ(qx_winbox_getmenupage(), expected);
  }
  qx_test_setmouse(300, 300, 2);
  EXPECT_EQ(qx_winbox_menudynamic(m), -1);
  EXPECT_EQ(qx_winbox_getmenupage(), 1) << "a held button is no click";
  qx_twinboxmenu* small = menu(3);
  qx_test_setmouse(300, 300, 1);
  EXPECT_EQ(qx_winbox_menudynamic(small), -1);
  EXPECT_EQ(qx_winbox_getmenupage(), 0) << "a menu of one page stays on page 0";
  qx_twinboxmenu* empty = qx_winbox_createmenu();
  qx_test_setmouse(100, 5, 1);
  EXPECT_EQ(qx_winbox_menudynamic(empty), -1);
  EXPECT_EQ(qx_winbox_menudynamic(nullptr), -1);
  qx_winbox_freemenu(empty);
  qx_winbox_freemenu(small);
  qx_winbox_freemenu(m);
}

TEST_F(qx_winbox_dialog, menu_bar_choices) {
  qx_twinboxmenu* m = menu(30);
  int32_t s = 7 * 8 + 3, ch = qx_winbox_getfontsizey(2);
  // Page 1: its second title (T12) in the second slot, item 3.
  qx_winbox_setmenupage(1);
  click(17 + s + 4, 6);
  click(17 + s + 20, 18 + 10 + 2 * ch + 2);
  play();
  EXPECT_EQ(qx_winbox_menu(m), 12 * 256 + 3);
  stop();
  EXPECT_EQ(qx_winbox_getmenupage(), 2) << "the click turned the page";
  // Nothing chosen (a click below the list): -1, and the page turns.
  qx_winbox_setmenupage(0);
  click(17 + 4, 6);
  click(17 + 4, 300);
  play();
  EXPECT_EQ(qx_winbox_menu(m), -1);
  stop();
  EXPECT_EQ(qx_winbox_getmenupage(), 1);
  // Sliding along the bar opens the next title's list without a click.
  qx_winbox_setmenupage(0);
  click(17 + 4, 6);
  click(17 + 4, 7);          // on the bar: the list of T0 closes and opens again
  moveto(17 + s + 4, 7);     // the list stays open while the mouse moves
  click(17 + s + 4, 8);      // closes T0 on the bar over T1: T1 opens
  click(17 + s + 20, 18 + 10 + 2);
  play();
  EXPECT_EQ(qx_winbox_menu(m), 1 * 256 + 1);
  stop();
  qx_winbox_freemenu(m);
}

// The system corner of the bar opens the system window.
TEST_F(qx_winbox_dialog, menu_bar_system_corner) {
  qx_twinboxmenu* m = menu(3);
  click(5, 5);
  click(contentx(256) + 8, contenty(231) + 438 + 6);  // the system window's "Ok"
  play();
  EXPECT_EQ(qx_winbox_menu(m), -1);
  EXPECT_EQ(remaining(), 1) << "closed on the press of Ok";
  stop();
  qx_winbox_freemenu(m);
}

// ---- The request box ----

TEST_F(qx_winbox_dialog, request_answers) {
  struct {
    const char* name;
    bool closebox;
    int32_t button;  // content x of the button clicked
    int32_t result;
    const char* echo;
  } cases[] = {
      {"Ok", false, 4, 0, "Ok."},
      {"Cancel", false, 512, -1, "Cancel."},
      {"the close box does nothing", true, 512, -1, "Cancel."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    randomscreen(9);
    std::vector<uint16_t> before = screen();
    if (c.closebox) click(closex(286), closey(72));
    click(contentx(286) + c.button + 6, contenty(72) + 120 + 6);
    play();
    EXPECT_EQ(qx_winbox_request("Sure?", -1, -1), c.result);
    stop();
    EXPECT_EQ(line(497), "");
    EXPECT_EQ(line(498), "Sure?");
    EXPECT_EQ(line(499), c.echo);
    EXPECT_EQ(qx_winbox_getconsolfirstline(), 492);
    EXPECT_TRUE(screen() == before);
  }
  // A plug-in answers instead, seeing the text and the place.
  hookedcall h("qx_winbox_requestcb");
  seen.answer = 0;
  const char* text = "Sure?";
  EXPECT_EQ(qx_winbox_request(text, 12, 34), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.pointer[0], text);
  EXPECT_EQ(seen.ints[1], 12);
  EXPECT_EQ(seen.ints[2], 34);
  EXPECT_EQ(line(499), "Cancel.") << "nothing printed";
}

// A script's message reaches the box whole, however long (the box cuts what
// it cannot hold, its last row the mark); a literal and a bare word are
// their own text, as any text a script passes.
std::vector<std::string> scriptrequests;
int32_t scriptrequesthook() {
  scriptrequests.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  return 0;
}

TEST_F(qx_winbox_dialog, a_script_message_reaches_the_box_whole) {
  qx_test_kesfresh fresh;
  qx_tkesclass* c = fresh.assemble("Ask",
                                   "callcfunction qx_winbox_request, $a0, -1, -1\n"
                                   "callcfunction qx_winbox_request, string::Sure, -1, -1\n"
                                   "callcfunction qx_winbox_request, bareword, -1, -1\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_winbox_ginstall(c);
  std::string message;
  for (int32_t i = 0; message.size() < 10000; ++i) message += "word" + std::to_string(i % 10) + " ";
  message.resize(10000);
  char* block = static_cast<char*>(qx_mem_clearalloc(10001, __FILE__, __LINE__));
  std::memcpy(block, message.data(), message.size());
  scriptrequests.clear();
  {
    hookedcall h("qx_winbox_requestcb", reinterpret_cast<void (*)()>(scriptrequesthook));
    EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, qx_to32(block)), 0);
  }
  EXPECT_EQ(scriptrequests, (std::vector<std::string>{message, "Sure", "bareword"}));
  // Shown, the script's box is the box of the whole text (as tall as the
  // screen allows, its last row the mark), not that of its first 511
  // characters.
  qx_tkesclass* one = fresh.assemble("AskOnce", "callcfunction qx_winbox_request, $a0, -1, -1\nend 0\n");
  ASSERT_NE(one, nullptr);
  qx_winbox_ginstall(one);
  const auto answered = [this](const std::string& text, const std::function<void()>& ask) {
    const int32_t rows = static_cast<int32_t>(qx_winbox_wraptext(text.c_str(), 1, 2 * 280 - 6).size());
    const int32_t room = std::max(qx_screen_getsizey() / 2 - 60, 48);
    const int32_t extra = std::clamp((rows * 12 + 7) / 2, 48, room) - 48;
    click(contentx(286) + 6, contenty(72 + extra) + 2 * (60 + extra) + 6);
    play();
    ask();
    stop();
    // The frame the box was answered in.
    const qx_tlowdriversurface* f = qx_lowdriver_headless_getsurface();
    return std::vector<uint8_t>(f->pixels, f->pixels + static_cast<size_t>(f->pitch) * f->sizey);
  };
  const std::vector<uint8_t> whole = answered(message, [&] { qx_winbox_request(message.c_str(), -1, -1); });
  const std::string cut = message.substr(0, 511);
  const std::vector<uint8_t> first = answered(cut, [&] { qx_winbox_request(cut.c_str(), -1, -1); });
  EXPECT_FALSE(whole == first);
  EXPECT_TRUE(answered(message, [&] { qx_kes_execute(one, 0, 0, 0, qx_to32(block)); }) == whole);
  qx_mem_dealloc(block, __FILE__, __LINE__);
}

// A save that failed is shown once in a box with its file and why, as the
// file layer kept them: nothing when none failed since the mark, the count
// when several did, the caller's line after; a box already shown is not
// shown again to a command around it holding an older mark.
std::vector<std::string> notwrittentexts;
int32_t notwrittenhook() {
  notwrittentexts.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  return 0;
}

TEST_F(qx_winbox_dialog, a_failed_save_is_shown_once_with_its_file_and_why) {
  qx_test_folder folder;
  char here[512];
  qx_file_getcurrentdirectory(here);
  const std::string where = std::string(here) + "nowhere/";
  auto fail = [](const char* name) {
    EXPECT_EQ(qx_filereplace_write("qx_test_save", name, [](int32_t h) { return qx_file_write(h, "x", 1) == 1; }), -1);
  };
  qx_tcallback* entry = qx_plugin_callbackinsert("qx_winbox_requestcb", reinterpret_cast<void (*)()>(notwrittenhook));
  notwrittentexts.clear();
  const int32_t outer = qx_file_getnotwritten()->count;
  EXPECT_EQ(qx_winbox_notwritten(outer), 0) << "nothing failed";
  EXPECT_EQ(qx_filereplace_write("qx_test_save", "good.txt", [](int32_t h) { return qx_file_write(h, "x", 1) == 1; }),
            0);
  EXPECT_EQ(qx_winbox_notwritten(outer), 0) << "a save that worked";
  int32_t mark = qx_file_getnotwritten()->count;
  fail("nowhere/one.txt");
  EXPECT_EQ(qx_winbox_notwritten(mark), 1);
  EXPECT_EQ(qx_winbox_notwritten(mark), 0) << "shown once";
  EXPECT_EQ(qx_winbox_notwritten(outer), 0) << "nor again by the command around it";
  mark = qx_file_getnotwritten()->count;
  fail("nowhere/two.txt");
  fail("nowhere/three.txt");
  EXPECT_EQ(qx_winbox_notwritten(mark, "Nothing was closed."), 1);
  mark = qx_file_getnotwritten()->count;
  qx_filereplace_refuse("qx_test_save", "", "no folder");
  EXPECT_EQ(qx_winbox_notwritten(mark), 1);
  qx_plugin_callbackdelete(entry);
  EXPECT_EQ(notwrittentexts,
            (std::vector<std::string>{
                "The file could not be written:\n" + where + "one.txt\nNo such file or directory.",
                "The file could not be written:\n" + where +
                    "three.txt\nNo such file or directory.\n2 saves failed: the console names each.\nNothing was "
                    "closed.",
                "The file could not be written:\nNo file was named."}));
  EXPECT_STREQ(qx_file_getnotwritten()->reason, "no file named");
}

// The whole question shows, fitted to the box by whole words: a line too
// long for the box breaks at its last blank that fits (no word is cut),
// and a question of more lines than eight makes the box taller.
TEST_F(qx_winbox_dialog, request_fits_its_text_by_whole_words) {
  // As many letters as fill a line but for one word's width, then a word
  // that does not fit after them.
  std::string filler;
  while (qx_winbox_getfonttextsize(1, (filler + " wanted").c_str()) <= 2 * 280 - 6) filler += "a";
  const std::string sentence = filler + " wanted to";
  EXPECT_TRUE(requestrows(sentence.c_str()) == requestrows((filler + "\nwanted to").c_str()))
      << "the line breaks at the blank before the word";
  EXPECT_FALSE(requestrows(sentence.c_str()) == requestrows((filler + "\nwanted").c_str()));
  // Ten lines: the box is (10 x 12 + 7) / 2 - 48 = 15 units taller, every
  // row holds ink.
  const std::vector<uint16_t> ten = requestrows("1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 15, 10);
  const size_t row = ten.size() / 10;
  const auto ink = [](uint16_t p) { return p != 0xFFFF; };
  for (size_t r = 0; r < 10; ++r)
    EXPECT_TRUE(std::any_of(ten.begin() + static_cast<std::ptrdiff_t>(r * row),
                            ten.begin() + static_cast<std::ptrdiff_t>((r + 1) * row), ink))
        << "row " << r;
}

// Text cut to what fits: lines past the room give way to the mark, and a
// line wider than the room keeps what fits before the mark.
TEST_F(qx_winbox_dialog, text_cut_with_its_mark) {
  const int32_t cw = qx_winbox_getfontsizex(1);
  ASSERT_EQ(qx_winbox_getfonttextsize(1, "abcdefghij"), 10 * cw) << "the table below counts fixed cells";
  struct {
    std::vector<std::string> lines;
    int32_t rows;
    std::vector<std::string> kept;
  } cut[] = {
      {{"a", "b", "c"}, 3, {"a", "b", "c"}},
      {{"a", "b", "c", "d"}, 3, {"a", "b", "..."}},
      {{"a", "b"}, 0, {"..."}},
      {{"a"}, 0, {"a"}},
  };
  for (auto& c : cut) {
    qx_winbox_cutlines(c.lines, c.rows);
    EXPECT_EQ(c.lines, c.kept) << c.rows;
  }
  struct {
    const char* text;
    int32_t cells;
    const char* shown;
  } line[] = {
      {"fits", 4, "fits"},        {"abcdefgh", 7, "abcd..."}, {"ab  cdefgh", 7, "ab..."},
      {"abcdefgh", 2, "..."},     {"", 0, ""},                {nullptr, 5, ""},
  };
  for (const auto& c : line) EXPECT_EQ(qx_winbox_cuttext(c.text, 1, c.cells * cw), c.shown) << c.cells;
}

// The text fitted to a width by the font's measure: breaks at blanks, at
// line feeds, and inside a word only when the word alone is wider than
// the line.
TEST_F(qx_winbox_dialog, text_wraps_at_blanks) {
  const int32_t cw = qx_winbox_getfontsizex(1);
  ASSERT_GT(cw, 0);
  ASSERT_EQ(qx_winbox_getfonttextsize(1, "abcdefghij"), 10 * cw) << "the table below counts fixed cells";
  struct {
    const char* text;
    int32_t cells;
    std::vector<std::string> lines;
  } cases[] = {
      {"fits", 10, {"fits"}},
      {"", 10, {""}},
      {"you wan t", 9, {"you wan t"}},
      {"do you want it", 8, {"do you", "want it"}},
      {"do   you", 4, {"do", "you"}},
      {"one\ntwo three", 5, {"one", "two", "three"}},
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
      {"a abcdefghij b", 5, {"a", "abcde", "fghij", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qx_winbox_wraptext(c.text, 1, c.cells * cw), c.lines);
  }
}

// The box shows its question alone, from its top row: what the console
// held before (lines of other tools) stays out of it.
TEST_F(qx_winbox_dialog, request_shows_its_question_alone) {
  qx_winbox_consolclear();
  const std::vector<uint16_t> alone = requestrows("Save the level?\nIt is not saved yet.");
  for (const char* line : {"no sound device: the program runs in silence", "Loading...", "", "x"})
    qx_winbox_printconsol(line);
  EXPECT_TRUE(requestrows("Save the level?\nIt is not saved yet.") == alone);
  // Its first line is the top row: only the two rows of the question hold
  // ink (the eighth row meets the box's lower edge).
  const size_t row = 12 * (500 - 7);
  for (size_t r = 0; r < 7; ++r) {
    const bool ink = std::any_of(alone.begin() + static_cast<std::ptrdiff_t>(r * row),
                                 alone.begin() + static_cast<std::ptrdiff_t>((r + 1) * row),
                                 [](uint16_t p) { return p != 0xFFFF; });
    EXPECT_EQ(ink, r < 2) << "row " << r;
  }
}

// The box as presented: the white console box with its sunken edge, and
// the etched line above the buttons, at the places the layout gives.
TEST_F(qx_winbox_dialog, request_picture) {
  click(contentx(286) + 6, contenty(72) + 120 + 6);
  play();
  qx_winbox_request("Sure?", -1, -1);
  stop();
  const qx_tlowdriversurface* surface = qx_lowdriver_headless_getsurface();
  auto at = [&](int32_t x, int32_t y) {
    const uint8_t* p = surface->pixels + (contenty(72) + y) * surface->pitch + 2 * (contentx(286) + x);
    return static_cast<int32_t>(p[0] | p[1] << 8);
  };
  struct {
    int32_t x, y, colour;
  } cases[] = {
      {4, 4, 0x4208},     {300, 4, 0x4208},   {4, 50, 0x4208},     // the box's top and left edge
      {567, 103, 0xC618}, {300, 103, 0xC618},                      // its bottom and right edge
      {300, 6, 0xFFFF},   {560, 101, 0xFFFF},                      // inside, above and below the text
      {10, 111, 0x4208},  {500, 112, 0xC618},                      // the line at (2, 55) units
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;
}

// A text console answers "Ok." at once; the console window is skipped.
TEST_F(qx_winbox_dialog, console_mode_answers_at_once) {
  hookedcall mode("qx_driver_isconsolemodecb", reinterpret_cast<void (*)()>(consolemode));
  play(0);
  EXPECT_EQ(qx_winbox_request("Sure?", -1, -1), 0);
  EXPECT_EQ(line(499), "Ok.");
  EXPECT_NE(line(498), "Sure?") << "the message is not echoed";
  qx_winbox_consol(-1, -1);
  stop();
}

TEST_F(qx_winbox_dialog, request_without_the_toolkit_cancels) {
  qx_winbox_uninstall();
  play(0);
  EXPECT_EQ(qx_winbox_request("Sure?", -1, -1), -1) << "no frame polled";
  stop();
}

// ---- The system window ----

TEST_F(qx_winbox_dialog, system_window) {
  randomscreen(2);
  std::vector<uint16_t> before = screen();
  int32_t ox = contentx(256), oy = contenty(231);
  click(ox + 230 + 6, oy + 438 + 6);  // "Screen" opens the mode selector,
  idle(2);
  click(contentx(319) + 578 + 10, contenty(205) + 386 + 8);  // whose "Select" chooses nothing
  idle(2);
  click(ox + 4 + 6, oy + 438 + 6);    // "Ok"
  play();
  qx_winbox_system();
  EXPECT_EQ(remaining(), 1) << "closed on the press of Ok";
  stop();
  EXPECT_EQ(qx_screen_getsizex(), 640);
  EXPECT_TRUE(screen() == before);
  // The close box closes it too.
  click(closex(256), closey(231) + 1);
  play();
  qx_winbox_system();
  stop();
  hookedcall h("qx_winbox_systemcb");
  qx_winbox_system();
  EXPECT_EQ(seen.calls, 1);
}

// ---- The console window ----

TEST_F(qx_winbox_dialog, console_runs_commands_and_clears) {
  int32_t ox = contentx(298), oy = contenty(195);
  type("echo hello");
  click(ox + 544 + 6, oy + 366 + 6);  // "Close"
  play();
  qx_winbox_consol(-1, -1);
  stop();
  EXPECT_EQ(line(498), "> echo hello");
  EXPECT_EQ(line(499), "hello");
  click(ox + 4 + 6, oy + 366 + 6);  // "Clear"
  click(closex(298), closey(195) + 1);
  play();
  qx_winbox_consol(-1, -1);
  stop();
  for (int32_t i : {0, 250, 498, 499}) EXPECT_EQ(line(i), "") << i;
  // A click on the scroller's minus-step zone: the view eases eight lines
  // up, a few lines a frame.
  click(ox + 574 + 10, oy + 4 + 30);
  idle(30);
  click(ox + 544 + 6, oy + 366 + 6);
  play();
  qx_winbox_consol(-1, -1);
  stop();
  EXPECT_EQ(qx_winbox_getconsolfirstline(), 473 - 8);
  // An empty command line is not run.
  type("");
  click(closex(298), closey(195) + 1);
  play();
  qx_winbox_consol(-1, -1);
  stop();
  EXPECT_EQ(line(499), "");
  hookedcall h("qx_winbox_consolcb");
  qx_winbox_consol(3, 4);
  EXPECT_EQ(seen.ints[0], 3);
  EXPECT_EQ(seen.ints[1], 4);
}

// The tools' prints show the console after every eighth line, once: a
// build goes on without anybody closing it. A window that waited would go
// on polling after the script's few idle frames and fail here.
TEST_F(qx_winbox_dialog, tool_prints_show_the_console_without_waiting) {
  qx_test_folder folder;
  qx_kestools_install();  // the count of printed lines starts at 0
  qx_test_writefile("inc.kes", qx_test_bytes("include missing.keh\nnop\n"));
  play(20);
  std::vector<int32_t> shown;
  for (int32_t i = 1; i <= 9; ++i) {
    int32_t before = qx_lowdriver_headless_getsurface()->presented;
    qx_kestools_print(("line " + std::to_string(i)).c_str());
    shown.push_back(qx_lowdriver_headless_getsurface()->presented - before);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(line(499), "line 9");
  // An include that is not there is shown the same way while the source is
  // read on, once 50 ms of the clock have passed since the last showing:
  // sooner, the request presents nothing (its lines wait in the ring).
  int32_t waited = 0;
  for (int32_t wait : {0, 49, 50}) {
    SCOPED_TRACE(std::to_string(wait) + " ms after the last showing");
    qx_lowdriver_headless_advance(wait - waited);
    waited = wait;
    int32_t size = 0;
    char* text = nullptr;
    int32_t before = qx_lowdriver_headless_getsurface()->presented;
    qx_kestools_readkes("inc.kes", &size, &text);
    EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented - before, wait < 50 ? 0 : 1);
    EXPECT_EQ(std::string(text ? text : "", static_cast<size_t>(size)), "include missing.keh\nnop\n");
    EXPECT_EQ(line(499), "Warning, include file not found!");
    qx_mem_dealloc(text, "test", __LINE__);
  }
  stop();
  qx_kestools_uninstall();
}

// The console window waits for its user; under the headless back end with
// no input to come nobody can close it, so it does not open. (Run in a
// child that an alarm ends, should the window wait after all.)
TEST_F(qx_winbox_dialog, console_window_without_input_returns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(qx_driver_isinputpossible(), 0);
  EXPECT_EXIT(
      {
        alarm(20);
        int32_t before = qx_lowdriver_headless_getsurface()->presented;
        qx_winbox_consol(-1, -1);
        _exit(qx_lowdriver_headless_getsurface()->presented == before ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // Input waiting to be taken is someone to answer.
  qx_lowdriver_headless_push(QX_INPUT_MOTION, 2, 2);
  EXPECT_EQ(qx_driver_isinputpossible(), 1);
  poll();
  EXPECT_EQ(qx_driver_isinputpossible(), 0);
}

// Under the headless back end with nothing pushed, no input script playing
// and no recording, nobody can answer a dialog: it ends as cancelled and
// says so. Input pushed before it opens is still someone's answer. (Each
// case runs in a child that an alarm ends, should the dialog wait after
// all; the child's status tells what it saw.)
TEST_F(qx_winbox_dialog, dialogs_without_input_end_cancelled) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_EQ(qx_driver_isinputpossible(), 0);
  const int32_t okx = contentx(286) + 4 + 6, oky = contenty(72) + 120 + 6;
  struct {
    const char* name;
    bool pushok;  // a click on "Ok" pushed before the box opens
    std::function<bool()> run;
  } cases[] = {
      {"request, nothing pushed", false,
       [] {
         return qx_winbox_request("Sure?", -1, -1) == -1 && line(498) == "Request cancelled: no input can come." &&
                line(499) == "Cancel.";
       }},
      {"request, Ok pushed", true, [] { return qx_winbox_request("Sure?", -1, -1) == 0 && line(499) == "Ok."; }},
      {"text, nothing pushed", false,
       [] {
         char text[512] = "kept";
         qx_winbox_stringmodify("Name", text, -1, -1);
         return std::string(text) == "kept" && line(499) == "Name cancelled: no input can come.";
       }},
      {"selector, nothing pushed", false,
       [] {
         qx_winbox_addselect(0, "one", 0);
         return qx_winbox_select("Pick one", nullptr, nullptr, -1, -1, 0) == -1 &&
                line(499) == "Pick one cancelled: no input can come." && qx_winbox_getnbselect() == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          alarm(20);
          if (c.pushok) {
            qx_lowdriver_headless_push(QX_INPUT_POSITION, okx, oky);
            qx_lowdriver_headless_push(QX_INPUT_BUTTONDOWN, QX_INPUT_LEFT);
          }
          _exit(c.run() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// ---- The progress window ----

class qx_winbox_progressbar : public qx_winbox_dialog {
 protected:
  static constexpr int32_t kpace = 50;  // ms from the end of a redraw to the next one
  // Columns of the bar's first four rows (above the percentage) that
  // differ from an empty bar.
  // (Each redraw a pace of the clock after the one before: the window
  // redraws at most that often.)
  int32_t barlength(qx_twbwindow* w, int32_t value) {
    qx_lowdriver_headless_advance(kpace);
    qx_winbox_progress(w, "Job", 2, 0);
    std::vector<uint16_t> empty = screen();
    qx_lowdriver_headless_advance(kpace);
    qx_winbox_progress(w, "Job", 2, value);
    int32_t y0 = qx_winbox_windowgetuserposy(w) + 32, x0 = qx_winbox_windowgetuserposx(w);
    int32_t n = 0;
    for (int32_t x = x0; x < 640; ++x) {
      bool differs = false;
      for (int32_t y = y0; y < y0 + 4; ++y) differs |= buffer()[y * 640 + x] != empty[y * 640 + x];
      n += differs;
    }
    return n;
  }
};

TEST_F(qx_winbox_progressbar, bar_lengths) {
  qx_twbwindow* w = qx_winbox_installprogress(-1, -1);
  ASSERT_NE(w, nullptr);
  struct {
    int32_t value, length;
  } cases[] = {{128, 256}, {1, 1}, {2, 4}, {256, 512}, {300, 512}, {-5, 0}};
  for (const auto& c : cases) EXPECT_EQ(barlength(w, c.value), c.length) << c.value;
  EXPECT_EQ(qx_winbox_getconsolfirstline(), 492);
  qx_winbox_uninstallprogress(w);
  int32_t presented = qx_lowdriver_headless_getsurface()->presented;
  qx_winbox_progress(nullptr, "Job", 2, 10);
  EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented, presented) << "no window, no frame";
}

// A text wider than the window is cut at the window's edge, its end
// marked: nothing of it lands beside the window.
TEST_F(qx_winbox_progressbar, a_text_wider_than_the_window_is_cut) {
  randomscreen(6);
  const std::vector<uint16_t> before = screen();
  qx_twbwindow* w = qx_winbox_installprogress(-1, -1);
  ASSERT_NE(w, nullptr);
  const std::string text(200, 'w');
  qx_winbox_progress(w, text.c_str(), 2, 0);
  const int32_t x0 = qx_winbox_windowgetposx(w), y0 = qx_winbox_windowgetposy(w);
  const int32_t x1 = x0 + qx_winbox_windowgetframesizex(w), y1 = y0 + qx_winbox_windowgetframesizey(w);
  const std::vector<uint16_t> after = screen();
  int32_t outside = 0;
  for (int32_t y = 0; y < qx_screen_getsizey(); ++y)
    for (int32_t x = 0; x < qx_screen_getsizex(); ++x)
      if (x < x0 || x >= x1 || y < y0 || y >= y1) outside += after[y * 640 + x] != before[y * 640 + x];
  EXPECT_EQ(outside, 0);
  qx_winbox_uninstallprogress(w);
}

// A long job moves its bar far more often than a frame is worth: the
// window shows the job's first redraw at once, then redraws (and presents)
// at most once a pace of the driver's clock, a new text and the full bar
// included, and never for what it shows already. What a skipped update
// leaves on screen is the last redraw.
TEST_F(qx_winbox_progressbar, redraws_paced_by_the_clock) {
  struct {
    int32_t advance;  // ms of the virtual clock before the update
    const char* text;
    int32_t value;
    bool presents;
    const char* why;
  } steps[] = {
      {0, "Job", 0, true, "the job's first redraw"},
      {0, "Job", 10, false, "within the pace"},
      {kpace - 1, "Job", 20, false, "still within the pace"},
      {1, "Job", 30, true, "a pace after the last redraw"},
      {kpace, "Job", 30, false, "what is shown already"},
      {0, "Job", 40, true, "a new value a pace after the last redraw"},
      {0, "Next stage", 0, false, "a new text within the pace"},
      {0, "Next stage", 256, false, "the full bar within the pace"},
      {kpace, "Next stage", 256, true, "the full bar a pace after the last redraw"},
      {kpace, "Next stage", 300, false, "the full bar again, clamped"},
  };
  qx_twbwindow* w = qx_winbox_installprogress(-1, -1);
  ASSERT_NE(w, nullptr);
  std::vector<uint16_t> drawn = screen();
  for (const auto& s : steps) {
    qx_lowdriver_headless_advance(s.advance);
    const int32_t presented = qx_lowdriver_headless_getsurface()->presented;
    qx_winbox_progress(w, s.text, 2, s.value);
    EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented, presented + (s.presents ? 1 : 0))
        << s.text << " " << s.value << ": " << s.why;
    if (s.presents) {
      EXPECT_NE(screen(), drawn) << s.why;
      drawn = screen();
    } else {
      EXPECT_EQ(screen(), drawn) << s.why;
    }
  }
  // Windows opened inside the job (a pass inside it, or one pass after
  // another) share its pace, their first redraw and full bar too. Once the
  // last window of the job is closed, the next job shows its first redraw
  // at once.
  struct {
    int32_t advance;
    bool nested;  // opened inside the first window, else as the next job
    const char* text;
    int32_t value;
    bool presents;
  } next[] = {{0, true, "Pass", 0, true},           {0, true, "Pass", 256, false},
              {kpace, true, "Pass", 256, true},      {0, true, "Pass", 0, false},
              {0, false, "Another job", 0, true},    {0, false, "Another job", 256, true}};
  for (const auto& s : next) {
    if (!s.nested && w) {
      qx_winbox_uninstallprogress(w);
      w = nullptr;
    }
    qx_lowdriver_headless_advance(s.advance);
    qx_twbwindow* inner = qx_winbox_installprogress(-1, -1);
    ASSERT_NE(inner, nullptr);
    const int32_t presented = qx_lowdriver_headless_getsurface()->presented;
    qx_winbox_progress(inner, s.text, 2, s.value);
    EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented, presented + (s.presents ? 1 : 0))
        << s.text << " " << s.value << (s.nested ? " inside the job" : " as a job of its own");
    qx_winbox_uninstallprogress(inner);
  }
}

// The pace counts from the end of a redraw: a present that takes long
// (a window's) still leaves the work a whole pace before the next one.
TEST_F(qx_winbox_progressbar, pace_counts_from_the_end_of_a_redraw) {
  static int32_t presents;
  presents = 0;
  qx_test_hook slow("qx_driver_screenflush2dcb", reinterpret_cast<void (*)()>(+[]() -> int32_t {
    ++presents;
    qx_lowdriver_headless_advance(30);  // the present's own time
    return 0;
  }));
  struct {
    int32_t advance;  // ms of the clock after the last update returned
    int32_t value;
    int32_t presents;  // in all so far
  } steps[] = {{0, 0, 1}, {kpace - 1, 10, 1}, {1, 20, 2}, {kpace, 30, 3}};
  qx_twbwindow* w = qx_winbox_installprogress(-1, -1);
  ASSERT_NE(w, nullptr);
  for (const auto& s : steps) {
    qx_lowdriver_headless_advance(s.advance);
    qx_winbox_progress(w, "Job", 2, s.value);
    EXPECT_EQ(presents, s.presents) << s.advance << " ms after the update before, value " << s.value;
  }
  qx_winbox_uninstallprogress(w);
}

// The percentage as the console mode prints it, from the value before
// clamping.
TEST_F(qx_winbox_progressbar, console_mode_line) {
  hookedcall mode("qx_driver_isconsolemodecb", reinterpret_cast<void (*)()>(consolemode));
  struct {
    int32_t value;
    const char* line;
  } cases[] = {{64, "25 per cent - T"}, {128, "50 per cent - T"}, {300, "117 per cent - T"}, {-256, "-100 per cent - T"}};
  qx_twbwindow* w = qx_winbox_installprogress(-1, -1);
  for (const auto& c : cases) {
    qx_lowdriver_headless_advance(kpace);
    int32_t presented = qx_lowdriver_headless_getsurface()->presented;
    qx_winbox_progress(w, "T", 2, c.value);
    EXPECT_EQ(line(499), c.line);
    EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented, presented + 1) << "the window is drawn too";
  }
  qx_winbox_uninstallprogress(w);
}

TEST_F(qx_winbox_progressbar, hooks_take_over) {
  int32_t base = qx_lowdriver_headless_getsurface()->presented;
  {
    hookedcall h("qx_winbox_installprogresscb", reinterpret_cast<void (*)()>(pointerhook));
    seen.answer = 0x1234;
    EXPECT_EQ(qx_winbox_installprogress(5, 6), reinterpret_cast<qx_twbwindow*>(0x1234));
    EXPECT_EQ(seen.ints[0], 5);
    EXPECT_EQ(seen.ints[1], 6);
  }
  auto* fake = reinterpret_cast<qx_twbwindow*>(0x1234);
  {
    hookedcall h("qx_winbox_progresscb");
    qx_winbox_progress(fake, "Text", 2, 77);
    EXPECT_EQ(seen.pointer[0], fake);
    EXPECT_STREQ(static_cast<const char*>(seen.pointer[1]), "Text");
    EXPECT_EQ(seen.ints[2], 2);
    EXPECT_EQ(seen.ints[3], 77);
  }
  {
    hookedcall h("qx_winbox_uninstallprogresscb");
    qx_winbox_uninstallprogress(fake);
    EXPECT_EQ(seen.pointer[0], fake);
  }
  EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented, base);
  qx_winbox_uninstall();
  EXPECT_EQ(qx_winbox_installprogress(-1, -1), nullptr);
}
