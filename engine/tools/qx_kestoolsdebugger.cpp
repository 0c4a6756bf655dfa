// qx_kestoolsdebugger: the script debugger, the stop the machine makes at a
// breakpoint instruction, after qx_kes_setbreakpoint, and before every
// instruction while the user steps (the engine's start-up hands it to the
// machine with qx_kes_setdebugger). It shows where the class stands and
// answers with the machine's code: 0 trace into, -1 trace over, -2 run, -3
// terminate.
//
// Three faces, tried in this order: a plug-in's "qx_kestools_debuggercb"
// decides alone; a text console gets the code around the stop and the class
// runs on; otherwise the modal "Kes debugger" window runs until the user
// decides. Nothing is kept between stops: each one builds its window and
// kills it before answering, and while it is open only its own loop draws.
//
// Part of qx_kestools (declared in qx_kestools.h); it sits on the tools
// floor because the window is made of the toolkit's gadgets.
// Calls: qx_plugin (the callback), qx_driver (console mode), qx_kes
// (disassembly, machine state, classes, variables), qx_winbox (console,
// window, gadgets, menu, select dialog, console window, memory editor),
// qx_mouse (cursor and input poll), qx_str (numbers as text).
#include "qx_kestools.h"

#include <string>

#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_winboxgui.h"

namespace {

// The machine's codes.
constexpr int32_t ktraceinto = 0;
constexpr int32_t ktraceover = -1;
constexpr int32_t krun = -2;
constexpr int32_t kterminate = -3;

constexpr int32_t kred = 0xF800;      // the headings
constexpr int32_t kstopped = 0xC400;  // the line of the stopped instruction

// The kind under which the debugger entry sits in the machine's function
// table. Kinds 0 to 2 are functions without arguments that bindings call;
// this entry takes a class and an index, so no binding may ever take it.
constexpr int32_t kentrykind = 3;

// ---- Listing lines ----

// The four texts of one instruction as the machine formats them: index and
// line (with the label marking it), the mnemonic, the operands, and the
// source line when the instruction is the first of it.
struct listing {
  char position[512];
  char mnemonic[512];
  char operands[512];
  char source[512];
};

// 0 when the index lies in the class's code; else the texts say
// "(out of code)".
int32_t disassemble(qx_tkesclass* c, int32_t index, listing* l) {
  return qx_kes_disassemble(c, index, l->position, l->mnemonic, l->operands, l->source);
}

// The text with blanks up to width when it is shorter than below.
std::string padded(const char* text, size_t below, size_t width) {
  std::string s = text;
  if (s.size() < below && s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The console's columns: position to 11 when shorter than 10, mnemonic to
// 21 when shorter than 20, and the source after the line was filled to 57
// characters when it was shorter than 56.
std::string consoleline(const listing& l) {
  std::string line = padded(l.position, 10, 11) + ' ' + padded(l.mnemonic, 20, 21) + ' ' + l.operands;
  if (l.source[0]) {
    if (line.size() < 56) line.append(57 - line.size(), ' ');
    line += " ;";
    line += l.source;
  }
  return line;
}

// The window's columns: position to 11, mnemonic to 21, the source right
// after the operands.
std::string windowline(const listing& l) {
  std::string line = padded(l.position, 11, 11) + ' ' + padded(l.mnemonic, 21, 21) + ' ' + l.operands;
  if (l.source[0]) {
    line += " ;";
    line += l.source;
  }
  return line;
}

// ---- Text console ----

constexpr int32_t kconsolebefore = 20;  // instructions listed before the stop
constexpr int32_t kconsolelines = 40;

int32_t consoledump(qx_tkesclass* c, int32_t index) {
  qx_winbox_printcolorconsol("Breakpoint detected, disassembling:", kred);
  qx_kes_displaystatus();
  for (int32_t k = 0; k < kconsolelines; ++k) {
    int32_t i = index - kconsolebefore + k;
    listing l;
    disassemble(c, i, &l);
    qx_winbox_printcolorconsol(consoleline(l).c_str(), i == index ? kstopped : 0);
  }
  return krun;
}

// ---- The window ----

constexpr char ktitle[] = "Kes debugger";
constexpr int32_t kwidth = 318, kheight = 217;  // content, in units of 2 pixels
constexpr int32_t krows = 31;                   // instructions shown
constexpr int32_t kcolumns = 75;                // characters shown of a line
constexpr int32_t kbefore = 15;                 // rows above the stop at first
constexpr int32_t kbelow = 8;                   // rows the scroller reaches past an instruction
constexpr int32_t kcolumnmaximum = 204;

// What one stop's window works on. The scrollers are bound to the fields
// (the shown position eases toward the value the clicks set), so the record
// stays where it is until the window is killed.
struct debugwindow {
  qx_twbwindow* window;
  qx_tkesclass* stopped;  // the class the machine stopped in
  int32_t index;          // and the instruction
  qx_tkesclass* shown;    // the class listed, the stopped one until "Change class"
  int32_t firstminimum, firstmaximum, first, firstvalue;  // the first instruction listed
  int32_t columnminimum, columnmaximum, column, columnvalue;  // the first character listed
  int32_t changeclass, quit;  // the menu's codes
};

bool loaded(const qx_tkesclass* c) {
  for (int32_t k = 0; k < qx_kes_getnbclass(); ++k)
    if (qx_kes_getindexedclass(k) == c) return true;
  return false;
}

// The 31 rows of the listing inside the "Disassembly" box; every
// instruction shown lets the scroller reach 8 rows past it.
void drawlisting(debugwindow& d) {
  int32_t x = qx_winbox_windowgetposxressource(d.window, "Disassembly") + 3;
  int32_t y = qx_winbox_windowgetposyressource(d.window, "Disassembly") + 3;
  int32_t height = qx_winbox_getfontsizey(1);
  size_t column = d.column > 0 ? static_cast<size_t>(d.column) : 0;
  for (int32_t r = 0; r < krows; ++r) {
    int32_t i = d.first + r;
    listing l;
    if (disassemble(d.shown, i, &l) == 0 && d.firstmaximum < i + kbelow) d.firstmaximum = i + kbelow;
    std::string line = windowline(l);
    line = column < line.size() ? line.substr(column, kcolumns) : std::string();
    int32_t colour = d.shown == d.stopped && i == d.index ? kstopped : 0;
    qx_winbox_windowprint(d.window, line.c_str(), x, y + r * height, 1, colour);
  }
}

// "Change class": the loaded classes by name; a class other than the one
// shown is listed from the same first instruction on.
void changeclass(debugwindow& d) {
  for (int32_t k = 0; k < qx_kes_getnbclass(); ++k) {
    const char* name = qx_kes_getclassname(qx_kes_getindexedclass(k));
    qx_winbox_addselect(k, name ? name : "", 0);
  }
  int32_t chosen = qx_winbox_select("Select class", nullptr, nullptr, -1, -1, 0);
  qx_tkesclass* c = chosen >= 0 ? qx_kes_getindexedclass(chosen) : nullptr;
  if (c && c != d.shown) d.shown = c;
}

// "Registers": every global variable of the machine, the registers first,
// with its value by its type.
void viewregisters() {
  for (int32_t i = 0; i < qx_kes_getnbvariable(); ++i) {
    const char* name = qx_kes_getvariablename(i);
    std::string line = name ? name : "";
    char value[512] = {};
    switch (qx_kes_getindexedvariabletype(i)) {
      case QX_KES_INT:
        line += "=(int)";
        qx_str_inttodec(value, qx_kes_getvariableint(i));
        break;
      case QX_KES_FLOAT:
        line += "=(float)";
        qx_str_floattodec(value, qx_kes_getvariablefloat(i));
        break;
      case QX_KES_VOID:
        line += "=(void)";
        qx_str_inttohex(value, qx_kes_getvariablevoid(i));
        break;
      default:
        break;
    }
    line += value;
    qx_winbox_addselect(i, line.c_str(), 0);
  }
  qx_winbox_select("View registers", nullptr, nullptr, -1, -1, 0);
}

// Builds the window over its menu: null (nothing left behind) when the
// toolkit cannot make it.
qx_twbwindow* makewindow(debugwindow& d) {
  qx_twinboxmenu* menu = qx_winbox_createmenu();
  qx_winbox_addmenu(menu, "Debug", "Change class");
  qx_winbox_addmenu(menu, "Debug", QX_WINBOX_MENUSEPARATOR);
  qx_winbox_addmenu(menu, "Debug", "Quit");
  d.changeclass = qx_winbox_getmenu(menu, "Debug", "Change class");
  d.quit = qx_winbox_getmenu(menu, "Debug", "Quit");
  qx_tbitmap* content = qx_winbox_windowcreatebitmap(ktitle, kwidth, kheight, 1, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  qx_twbwindow* w = qx_winbox_windowcreate(ktitle, content, menu, 0, -1, -1);
  if (!w) {
    qx_bitmap_free(content);
    qx_winbox_freemenu(menu);
    return nullptr;
  }
  qx_winbox_windowcreatewhiteboxressource(w, "Disassembly", "", 2, 11, 300, 186, 0);
  qx_winbox_windowcreatevscrollerressource(w, "Vscroller_disassembly", "", 307, 11, &d.firstminimum,
                                           &d.firstmaximum, 8, &d.first, &d.firstvalue, 0);
  qx_winbox_windowcreatehscrollerressource(w, "Hscroller_disassembly", "", 2, 202, &d.columnminimum,
                                           &d.columnmaximum, 8, &d.column, &d.columnvalue, 0);
  const struct {
    const char* name;
    int32_t x;
  } buttons[] = {{"Run", 2},     {"Trace into", 21}, {"Trace over", 68}, {"Terminate", 115},
                 {"Memory", 158}, {"Consol", 189},    {"Registers", 220}};
  for (const auto& b : buttons) qx_winbox_windowcreatebuttonressource(w, b.name, b.name, nullptr, b.x, 214, 0, 0, 0);
  return w;
}

int32_t runwindow(qx_tkesclass* c, int32_t index) {
  qx_winbox_printcolorconsol("Breakpoint detected, calling debugger.", kred);
  debugwindow d = {};
  d.stopped = d.shown = c;
  d.index = index;
  d.firstmaximum = krows;
  d.first = d.firstvalue = index - kbefore;
  d.columnmaximum = kcolumnmaximum;
  d.window = makewindow(d);
  // Without a window there is nothing to decide: as closed.
  if (!d.window) return krun;
  int32_t event = 0;  // the last poll's answer, read by the menu tests
  int32_t code = krun;
  for (;;) {
    // A class freed from the console window is listed no more.
    if (d.shown != d.stopped && !loaded(d.shown)) d.shown = d.stopped;
    qx_winbox_windowdisplay(d.window);
    drawlisting(d);
    if (event == d.quit) break;
    if (event == d.changeclass) changeclass(d);
    if (qx_winbox_windowtestressource(d.window, "Run")) break;
    if (qx_winbox_windowtestressource(d.window, "Trace into")) {
      code = ktraceinto;
      break;
    }
    if (qx_winbox_windowtestressource(d.window, "Trace over")) {
      code = ktraceover;
      break;
    }
    if (qx_winbox_windowtestressource(d.window, "Terminate")) {
      code = kterminate;
      break;
    }
    if (qx_winbox_windowtestressource(d.window, "Memory")) qx_winbox_memoryedit(nullptr);
    else if (qx_winbox_windowtestressource(d.window, "Consol")) qx_winbox_consol(-1, -1);
    else if (qx_winbox_windowtestressource(d.window, "Registers")) viewregisters();
    qx_mouse_displaydynamic();
    int32_t x = 0, y = 0;
    event = qx_winbox_windowtestdynamic(d.window, &x, &y);
    if (event == -1) break;
  }
  qx_winbox_windowkill(d.window);
  return code;
}

}  // namespace

int32_t qx_kestools_debugger(qx_tkesclass* c, int32_t index) {
  if (qx_tcallback* hook = qx_plugin_callbackgetnamedfunction("qx_kestools_debuggercb")) {
    qx_plugin_callbacksetvoidparameter(0, c);
    qx_plugin_callbacksetintparameter(1, index);
    return qx_plugin_callbackrunintfunction(hook);
  }
  if (qx_driver_isconsolemode() == 1 || !qx_driver_isinputpossible()) return consoledump(c, index);
  return runwindow(c, index);
}

int32_t qx_kestools_debuggercanstop() {
  if (qx_plugin_callbackgetnamedfunction("qx_kestools_debuggercb")) return 1;
  return qx_driver_isconsolemode() != 1 && qx_winbox_isinstalled() && qx_driver_isinputpossible() ? 1 : 0;
}

uint32_t qx_kestools_scriptdebugger() {
  return qx_kes_getfunctionid(reinterpret_cast<qx_tkesbinding>(&qx_kestools_debugger), kentrykind);
}
