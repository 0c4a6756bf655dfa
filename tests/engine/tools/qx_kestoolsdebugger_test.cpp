// The script debugger: the console dump (heading, machine state, 40 lines
// with the stop highlighted, the class running on); the "Kes debugger"
// window under scripted input (its first frame at the listing's places, the
// buttons' codes, closing and "Quit", the view before the code, the
// vertical scroller, "Registers", "Change class", "Consol"); stops made by a
// running script's breakpoint in both faces; the plug-in replacement; and
// the script operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_lowdriver_headless.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_kes.h"
#include "qx_test_kescompile.h"

namespace {

// A console line with its colour.
struct printedline {
  std::string text;
  int32_t colour;
};

// The ring lines printed while f runs, with their colours.
template <class F>
std::vector<printedline> printed(F f) {
  static const char kMarker[] = "\x01qx_kestoolsdebugger";
  qx_winbox_printdirectconsol(kMarker, 0);
  f();
  std::vector<printedline> lines;
  for (int32_t i = qx_winbox_getconsolnbline() - 1; i >= 0; --i) {
    char text[128];
    int32_t colour = 0;
    qx_winbox_getconsolline(i, text, &colour);
    if (std::string(text) == kMarker) break;
    lines.insert(lines.begin(), {text, colour});
  }
  return lines;
}

// 40 instructions (indexes 0 to 39), labels at 0 and 20: $d1 counts to 38.
std::string program() {
  std::string s = "top:\nmov $d1, 0\n";
  for (int32_t i = 1; i < 39; ++i) s += i == 20 ? "middle:\nadd $d1, 1\n" : "add $d1, 1\n";
  return s + "end $d1\n";
}

int32_t consolemode() { return 1; }

// What the plug-in replacement was handed.
struct pluginstop {
  static inline std::vector<std::pair<void*, int32_t>> calls;
  static int32_t answer() {
    calls.emplace_back(qx_plugin_callbackgetvoidparameter(0), qx_plugin_callbackgetintparameter(1));
    return 5;
  }
};

// The rows and titles a select dialog was opened with; it chooses the row
// whose text is the next answer (none: -1) and empties the list.
struct selecthook {
  static inline std::vector<std::string> titles;
  static inline std::vector<std::vector<std::string>> rows;
  static inline std::vector<std::string> answers;
  static int32_t select() {
    titles.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    std::vector<std::string> shown;
    int32_t chosen = -1;
    std::string want = rows.size() < answers.size() ? answers[rows.size()] : "";
    for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
      char text[512];
      int32_t value = 0, colour = 0;
      qx_winbox_getselect(i, &value, text, &colour);
      shown.emplace_back(text);
      if (chosen < 0 && shown.back() == want) chosen = i;
    }
    rows.push_back(shown);
    qx_winbox_freeselect();
    return chosen;
  }
  static void reset(std::vector<std::string> a = {}) {
    titles.clear();
    rows.clear();
    answers = std::move(a);
  }
};

class qx_kestoolsdebugger : public qx_test_dialog {
 protected:
  std::optional<qx_test_kesfresh> kes;
  void SetUp() override {
    qx_test_dialog::SetUp();
    kes.emplace();
    qx_winbox_setmenupage(0);
  }
  void TearDown() override {
    kes.reset();
    qx_sys_setdebugmode(0);
    qx_test_dialog::TearDown();
  }
  qx_tkesclass* assemble(const char* name, const std::string& source) { return kes->assemble(name, source.c_str()); }

  // The debugger's window: 318 x 217 units and the menu strip, centred.
  static place debugwindow() { return window(2 * 318 + 2, 2 * 217 + 20); }
  // A point on the button at ux units along the bottom row.
  void clickbutton(const place& p, int32_t ux) { click(p.gx(ux, 6), p.gy(214, 6)); }
  // Drops the "Debug" menu and clicks its item (1 "Change class", 3 "Quit").
  void menuitem(const place& p, int32_t item) {
    int32_t ch = qx_winbox_getfontsizey(2);
    int32_t th = skiny(QX_WB_SKIN_WINBUTTON);
    int32_t x = p.cx + 5, listy = p.y + th + ch + 4;
    click(x + 3, p.y + th + 4);
    click(x + 20, listy + 10 + (item - 1) * ch + 2);
  }

  // A pixel of the last frame presented.
  static uint16_t shown(int32_t x, int32_t y) {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    const uint8_t* q = s->pixels + static_cast<size_t>(y) * s->pitch + 2 * static_cast<size_t>(x);
    return static_cast<uint16_t>(q[0] | q[1] << 8);
  }
  // Pixels of the colour in row r of the listing (75 characters from 3
  // pixels inside the "Disassembly" box at (2, 11) units), as last presented.
  static int32_t inrow(const place& p, int32_t r, uint16_t colour) {
    int32_t cw = qx_winbox_getfontsizex(1), ch = qx_winbox_getfontsizey(1);
    int32_t n = 0;
    for (int32_t y = 0; y < ch; ++y)
      for (int32_t x = 0; x < 75 * cw; ++x) n += shown(p.cx + 4 + 3 + x, p.cy + 22 + 3 + r * ch + y) == colour;
    return n;
  }
  // The pixel value that font 1 prints in the colour (glyphs tint their
  // sheet), read from a glyph printed on white.
  static uint16_t ink(int32_t colour) {
    uint16_t* screen = buffer();
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 8; ++x) screen[y * 1024 + x] = 0xFFFF;
    qx_winbox_printfont("#", 0, 0, 1, colour);
    uint16_t value = 0xFFFF;
    for (int32_t i = 0; i < 12 * 1024 && value == 0xFFFF; ++i)
      if (i % 1024 < 8) value = screen[i];
    return value;
  }
  // Whether row r of the listing shows the text as font 1 prints it in the
  // colour on the white box (compared over the text and one cell more).
  static bool rowshows(const place& p, int32_t r, const std::string& text, int32_t colour) {
    uint16_t* screen = buffer();
    int32_t cw = qx_winbox_getfontsizex(1), ch = qx_winbox_getfontsizey(1);
    int32_t w = (static_cast<int32_t>(text.size()) + 1) * cw, top = 700;
    for (int32_t y = 0; y < ch; ++y)
      for (int32_t x = 0; x < w; ++x) screen[(top + y) * 1024 + x] = qx_winbox_getcolor4();
    qx_winbox_printfont(text.c_str(), 0, top, 1, colour);
    for (int32_t y = 0; y < ch; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (screen[(top + y) * 1024 + x] != shown(p.cx + 4 + 3 + x, p.cy + 22 + 3 + r * ch + y)) return false;
    return true;
  }
  // The row of the listing that shows the stop (in 0xC400), -1 for none.
  static int32_t highlighted(const place& p) {
    int32_t row = -1;
    uint16_t stopped = ink(0xC400);
    EXPECT_NE(stopped, ink(0)) << "the two colours print apart";
    for (int32_t r = 0; r < 31; ++r)
      if (inrow(p, r, stopped) > 0) {
        EXPECT_EQ(row, -1) << "one row only";
        row = r;
      }
    return row;
  }
};

// ---- Text console ----

// A stop prints the heading in red, the machine state, and the 40
// instructions from index - 20 on, the stopped one in 0xC400; the class
// runs on (-2). Positions are padded to 11 characters, mnemonics to 21.
TEST_F(qx_kestoolsdebugger, console_dump_lists_forty_lines_and_runs_on) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  qx_test_hook mode("qx_driver_isconsolemodecb", &consolemode);
  int32_t presented = qx_lowdriver_headless_getsurface()->presented;
  std::vector<printedline> lines = printed([&] { EXPECT_EQ(qx_kestools_debugger(c, 3), -2); });
  EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented, presented) << "no window";
  ASSERT_GT(lines.size(), 42u);
  EXPECT_EQ(lines[0].text, "Breakpoint detected, disassembling:");
  EXPECT_EQ(lines[0].colour, 0xF800);
  EXPECT_EQ(lines[1].text, "Kes state informations") << "the machine state follows";
  std::vector<printedline> listing(lines.end() - 40, lines.end());
  EXPECT_EQ(listing.front().text, "-17:0       (out of code)         ");
  EXPECT_EQ(listing[16].text, "-1:0        (out of code)         ");
  EXPECT_EQ(listing[17].text, "0:2 top     mov                   $d1(0),0(0)");
  EXPECT_EQ(listing[20].text, "3:5         add                   $d1(0),1(1)");
  EXPECT_EQ(listing[37].text, "20:23 middle add                   $d1(0),1(1)") << "12 characters: not padded";
  EXPECT_EQ(listing.back().text, "22:25       add                   $d1(0),1(1)");
  for (int32_t k = 0; k < 40; ++k) EXPECT_EQ(listing[k].colour, k == 20 ? 0xC400 : 0) << "line " << k;
  // Everything before the listing is the heading and the state.
  for (size_t k = 1; k + 40 < lines.size(); ++k) EXPECT_EQ(lines[k].text.find("(out of code)"), std::string::npos);
}

// With the class's source kept (compiled in debug mode), the source line
// follows " ;" after the line was filled to 57 characters; an instruction
// without a source line (the closing end) shows none.
TEST_F(qx_kestoolsdebugger, console_dump_shows_the_source_at_column_57) {
  qx_sys_setdebugmode(1);
  qx_tkesclass* c = qx_test_kescompile("dim x, int\nx = 4\nend x\n");
  ASSERT_NE(c, nullptr);
  qx_test_hook mode("qx_driver_isconsolemodecb", &consolemode);
  std::vector<printedline> lines = printed([&] { EXPECT_EQ(qx_kestools_debugger(c, 0), -2); });
  ASSERT_GT(lines.size(), 40u);
  std::vector<printedline> listing(lines.end() - 40, lines.end());
  const std::string& first = listing[20].text;
  ASSERT_GT(first.size(), 59u) << first;
  EXPECT_EQ(first.substr(0, 57).find_last_not_of(' ') < 56, true) << "blanks up to column 57";
  EXPECT_EQ(first.substr(57), " ;x = 4");
  EXPECT_EQ(listing[20].colour, 0xC400);
  EXPECT_EQ(listing[21].text.substr(55), "   ;end x");
  EXPECT_EQ(listing[22].text, "2:4         end                   0(0)");
}

// A breakpoint in a running script stops in the console face, which lets
// the class run on to its end.
TEST_F(qx_kestoolsdebugger, console_breakpoint_lets_the_script_run_on) {
  qx_tkesclass* c = assemble("Stops", "mov $d1, 5\nbreakpoint\nadd $d1, 2\nend $d1\n");
  ASSERT_NE(c, nullptr);
  qx_test_hook mode("qx_driver_isconsolemodecb", &consolemode);
  qx_sys_setdebugmode(1);
  std::vector<printedline> lines = printed([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(qx_kes_getvariabledresult(), 7);
  ASSERT_GT(lines.size(), 40u);
  EXPECT_EQ(lines[0].text, "Breakpoint detected, disassembling:");
  std::vector<printedline> listing(lines.end() - 40, lines.end());
  EXPECT_EQ(listing[20].text, "2:3         add                   $d1(5),2(2)") << "stopped after the breakpoint";
  EXPECT_EQ(listing[20].colour, 0xC400);
}

// ---- The window ----

// The first frame: the stop in 0xC400 on row 15 of 31 (the view starts 15
// instructions before it), text in colour 0 on every row, the box white
// past the 75th column; the heading in red; the screen under the window
// given back.
TEST_F(qx_kestoolsdebugger, window_first_frame_lists_around_the_stop) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  uint16_t* screen = buffer();
  for (int32_t i = 0; i < 1024 * 768; ++i) screen[i] = 0x1234;
  place p = debugwindow();
  idle(2);
  close(p);
  play();
  std::vector<printedline> lines = printed([&] { EXPECT_EQ(qx_kestools_debugger(c, 20), -2); });
  stop();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Breakpoint detected, calling debugger.");
  EXPECT_EQ(lines[0].colour, 0xF800);
  EXPECT_EQ(highlighted(p), 15);
  for (int32_t r = 0; r < 31; ++r) {
    if (r != 15) {
      EXPECT_GT(inrow(p, r, 0x0000), 0) << "row " << r;
    }
  }
  // Position to 11 characters (a longer one as it is), mnemonic to 21.
  EXPECT_TRUE(rowshows(p, 0, "5:7         add                   $d1(0),1(1)", 0));
  EXPECT_TRUE(rowshows(p, 15, "20:23 middle add                   $d1(0),1(1)", 0xC400));
  EXPECT_EQ(shown(p.cx + 4 + 590, p.cy + 22 + 100), qx_winbox_getcolor4()) << "the white box past the text";
  EXPECT_EQ(shown(p.cx + 2 * 2 - 1, p.cy + 22 + 100), qx_winbox_getcolor2()) << "left of the box at 2 units";
  EXPECT_EQ(screen[p.y * 1024 + p.x + 40], 0x1234) << "the window is gone";
  EXPECT_EQ(screen[(p.cy + 200) * 1024 + p.cx + 200], 0x1234);
}

// Each button of the bottom row at its place answers its code.
TEST_F(qx_kestoolsdebugger, window_buttons_answer_their_codes) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  const struct {
    const char* name;
    int32_t x;  // units
    int32_t code;
  } buttons[] = {{"Run", 2, -2}, {"Trace into", 21, 0}, {"Trace over", 68, -1}, {"Terminate", 115, -3}};
  place p = debugwindow();
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    clickbutton(p, b.x);
    play();
    EXPECT_EQ(qx_kestools_debugger(c, 10), b.code);
    stop();
  }
}

// The close box and "Quit" of the "Debug" menu let the class run on; the
// separator decides nothing.
TEST_F(qx_kestoolsdebugger, window_closed_or_quit_runs_on) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  place p = debugwindow();
  close(p);
  play();
  EXPECT_EQ(qx_kestools_debugger(c, 10), -2);
  stop();
  menuitem(p, 2);
  menuitem(p, 3);
  play();
  EXPECT_EQ(qx_kestools_debugger(c, 10), -2);
  EXPECT_LE(remaining(), 1) << "the separator was passed over (only the last release is left)";
  stop();
}

// A stop at instruction 3 starts the view at -12 (rows 0 to 11 out of the
// code), so the stop is still on row 15.
TEST_F(qx_kestoolsdebugger, window_view_starts_before_the_code) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  place p = debugwindow();
  idle(1);
  close(p);
  play();
  EXPECT_EQ(qx_kestools_debugger(c, 3), -2);
  stop();
  EXPECT_EQ(highlighted(p), 15);
}

// The vertical scroller's page step moves the view by 8 instructions (the
// rows shown let it reach past its starting maximum of 31); the horizontal
// one's step moves the text by one column.
TEST_F(qx_kestoolsdebugger, window_scrollers_move_the_listing) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  place p = debugwindow();
  idle(1);
  click(p.cx + 2 * 307 + 10, p.cy + 2 * 11 + 130);  // the vertical scroller's page step down
  click(p.cx + 2 * 2 + 154, p.cy + 2 * 202 + 10);   // the horizontal scroller's step right
  idle(12);
  close(p);
  play();
  EXPECT_EQ(qx_kestools_debugger(c, 30), -2);
  stop();
  EXPECT_EQ(highlighted(p), 7) << "first shown 15 + 8 = 23";
  EXPECT_TRUE(rowshows(p, 7, "0:33       add                   $d1(0),1(1)", 0xC400)) << "from the second column";
}

// "Registers": one row per global variable, registers first, the value by
// the variable's type.
TEST_F(qx_kestoolsdebugger, window_registers_lists_every_variable) {
  qx_tkesclass* c = assemble("Listed", "dim counter, int, 9\n" + program());
  ASSERT_NE(c, nullptr);
  qx_kes_setvariableint(qx_kes_getnamedvariable(c, "$d5"), -77);
  qx_kes_setvariablefloat(qx_kes_getnamedvariable(c, "$f3"), 1.5f);
  qx_kes_setvariablevoid(qx_kes_getnamedvariable(c, "$a2"), 0x1234ABu);
  selecthook::reset();
  qx_test_hook select("qx_winbox_selectcb", &selecthook::select);
  place p = debugwindow();
  clickbutton(p, 220);
  clickbutton(p, 2);
  play();
  EXPECT_EQ(qx_kestools_debugger(c, 10), -2) << "Run after the list";
  stop();
  ASSERT_EQ(selecthook::titles, std::vector<std::string>{"View registers"});
  const std::vector<std::string>& rows = selecthook::rows[0];
  ASSERT_EQ(static_cast<int32_t>(rows.size()), qx_kes_getnbvariable());
  EXPECT_EQ(rows[0].rfind("$d0=(int)", 0), 0u);
  EXPECT_EQ(rows[1].rfind("$f0=(float)", 0), 0u);
  EXPECT_EQ(rows[2].rfind("$a0=(void)0x", 0), 0u);
  auto has = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
  EXPECT_TRUE(has("$d5=(int)-77"));
  EXPECT_TRUE(has("$f3=(float)1.50000"));
  EXPECT_TRUE(has("$a2=(void)0x001234ab"));
  EXPECT_EQ(rows.back().find("=(int)9"), rows.back().size() - 7) << "the class variable after the registers";
}

// "Change class" lists the loaded classes; the chosen one is listed without
// the highlight from the same first instruction, and "Trace into" still
// answers 0 for the stopped class.
TEST_F(qx_kestoolsdebugger, window_change_class_shows_another_class) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(assemble("Other", program()), nullptr);
  selecthook::reset({"Other"});
  qx_test_hook select("qx_winbox_selectcb", &selecthook::select);
  place p = debugwindow();
  menuitem(p, 1);
  idle(2);
  clickbutton(p, 21);
  play();
  EXPECT_EQ(qx_kestools_debugger(c, 20), 0);
  stop();
  ASSERT_EQ(selecthook::titles, std::vector<std::string>{"Select class"});
  EXPECT_EQ(selecthook::rows[0], (std::vector<std::string>{"Listed", "Other"}));
  EXPECT_EQ(highlighted(p), -1) << "another class: no highlight";
  for (int32_t r = 0; r < 31; ++r) EXPECT_GT(inrow(p, r, 0x0000), 0) << "row " << r;
}

// "Consol" runs the console window at its default place.
TEST_F(qx_kestoolsdebugger, window_consol_opens_the_console_window) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  static std::vector<std::pair<int32_t, int32_t>> opened;
  opened.clear();
  qx_test_hook consol("qx_winbox_consolcb", +[]() -> int32_t {
    opened.emplace_back(qx_plugin_callbackgetintparameter(0), qx_plugin_callbackgetintparameter(1));
    return 0;
  });
  place p = debugwindow();
  clickbutton(p, 189);
  clickbutton(p, 115);
  play();
  EXPECT_EQ(qx_kestools_debugger(c, 10), -3);
  stop();
  EXPECT_EQ(opened, (std::vector<std::pair<int32_t, int32_t>>{{-1, -1}}));
}

// "Memory", between "Terminate" and "Consol", runs the memory editor at
// address 0: its window (centred, 298 x 187 units) shows the light bands
// behind every second byte column, and its close box brings the debugger
// back.
TEST_F(qx_kestoolsdebugger, window_memory_opens_the_memory_editor_at_address_zero) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  place p = debugwindow();
  place memory = window(2 * 298 + 2, 2 * 187 + 2);
  int32_t banded = 0;
  clickbutton(p, 158);
  moveto(5, 5);
  idle(3);
  whenpolled([&] {
    const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
    // Band 1 of the "Memory" box, below its text.
    int32_t x0 = memory.cx + 2 + 2 + 2 * qx_winbox_getfontsizex(1), y0 = memory.cy + 30 + 3;
    for (int32_t y = y0; y < y0 + 300; ++y)
      for (int32_t x = x0; x < x0 + 2 * qx_winbox_getfontsizex(1); ++x)
        banded += (s->pixels[y * s->pitch + 2 * x] | s->pixels[y * s->pitch + 2 * x + 1] << 8) == 0xF79E;
  });
  close(memory);
  clickbutton(p, 115);
  play();
  EXPECT_EQ(qx_kestools_debugger(c, 10), -3);
  stop();
  EXPECT_GT(banded, 100) << "the memory editor's bands were on the screen";
}

// A running script's breakpoint opens the window at the next instruction;
// "Trace into" stops again one instruction on, "Run" lets it end, and
// "Terminate" ends the run before the rest.
TEST_F(qx_kestoolsdebugger, window_steps_a_running_script) {
  qx_tkesclass* c = assemble("Stops", "mov $d1, 5\nbreakpoint\nadd $d1, 2\nadd $d1, 3\nend $d1\n");
  ASSERT_NE(c, nullptr);
  qx_sys_setdebugmode(1);
  place p = debugwindow();
  clickbutton(p, 21);
  clickbutton(p, 2);
  play();
  std::vector<printedline> lines = printed([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  stop();
  EXPECT_EQ(qx_kes_getvariabledresult(), 10);
  EXPECT_EQ(lines.size(), 2u) << "two stops: after the breakpoint, and one step on";
  clickbutton(p, 115);
  play();
  EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  stop();
  EXPECT_EQ(qx_kes_getvariableint(qx_kes_getnamedvariable(c, "$d1")), 5) << "terminated before the adds";
}

// ---- Plug-in replacement and the script operation ----

// A plug-in's callback decides alone: it gets the class and the index, its
// code is the answer, and neither face shows anything.
TEST_F(qx_kestoolsdebugger, plugin_callback_replaces_both_faces) {
  qx_tkesclass* c = assemble("Listed", program());
  ASSERT_NE(c, nullptr);
  qx_test_hook hook("qx_kestools_debuggercb", &pluginstop::answer);
  for (bool console : {false, true}) {
    SCOPED_TRACE(console ? "console" : "window");
    std::optional<qx_test_hook> mode;
    if (console) mode.emplace("qx_driver_isconsolemodecb", &consolemode);
    pluginstop::calls.clear();
    int32_t presented = qx_lowdriver_headless_getsurface()->presented;
    std::vector<printedline> lines = printed([&] { EXPECT_EQ(qx_kestools_debugger(c, 12), 5); });
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(qx_lowdriver_headless_getsurface()->presented, presented);
    EXPECT_EQ(pluginstop::calls, (std::vector<std::pair<void*, int32_t>>{{c, 12}}));
  }
}

// The script operation answers the debugger's entry as a function id of the
// machine, of a kind that no binding taking a function calls.
TEST_F(qx_kestoolsdebugger, script_operation_answers_the_entry) {
  qx_tkesclass* c = assemble("Asks", "callcfunction qx_kestools_debugger\nmov $a5, $a0\nend 0\n");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(qx_kestools_ginstall(c), 1);
  ASSERT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0);
  uint32_t id = qx_kes_getvariablevoid(qx_kes_getnamedvariable(c, "$a5"));
  const qx_tkesfunction* f = qx_kes_getfunction(id);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->function, reinterpret_cast<qx_tkesbinding>(&qx_kestools_debugger));
  EXPECT_TRUE(f->type != QX_KES_INT && f->type != QX_KES_FLOAT && f->type != QX_KES_VOID);
}

}  // namespace
