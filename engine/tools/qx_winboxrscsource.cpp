// The window editor's generated source: after the resource statements, a C
// section that builds and runs the designed window with the toolkit's
// functions, and a Kes section that does the same through the toolkit's
// script class. Never read back; a developer copies them into a program,
// so both always compile: variable names left empty get defaults, names are
// made identifiers, and bare fields are written as code (see bare).
//
// Part of qx_winbox (declared in qx_winboxgui.h), beside the resource file.
// Calls: qx_file (writes), qx_winbox (console), qx_morvatin (the engine's
// name).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_morvatinname.h"
#include "qx_wbeditorstate.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

// The Kes compiler reads lines of at most 511 characters.
constexpr size_t kMaxKesLine = 511;

// A gadget argument: the position, or a text field written bare.
constexpr int32_t kX = -1;
constexpr int32_t kY = -2;
constexpr int32_t kEnd = -3;

struct gadget {
  const char* constructor;  // the C function; the Kes method drops "qx_winbox_"
  int32_t args[9];          // after the window, the name and the text
};
const gadget kGadgets[QX_WBEDITOR_NBTYPE] = {
    {"qx_winbox_windowcreatetextressource", {kX, kY, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatecheckboxressource",
     {kX, kY, QX_WBEDITOR_MASK, QX_WBEDITOR_COMP, QX_WBEDITOR_LONG, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreateinvcheckboxressource",
     {kX, kY, QX_WBEDITOR_MASK, QX_WBEDITOR_COMP, QX_WBEDITOR_LONG, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatebuttonressource",
     {QX_WBEDITOR_BITMAP, kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_SIZEY, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreateinvisiblebuttonressource",
     {QX_WBEDITOR_BITMAP, kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_SIZEY, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreateintinputressource",
     {kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_MIN, QX_WBEDITOR_MAX, QX_WBEDITOR_LONG, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatecharinputressource",
     {kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_CHAR, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatelineressource", {kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatecolorressource",
     {kX, kY, QX_WBEDITOR_ALPHA, QX_WBEDITOR_RED, QX_WBEDITOR_GREEN, QX_WBEDITOR_BLUE, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreateboxressource",
     {kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_SIZEY, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreateblackboxressource",
     {kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_SIZEY, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatewhiteboxressource",
     {kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_SIZEY, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreategroupboxressource",
     {kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_SIZEY, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatehscrollerressource",
     {kX, kY, QX_WBEDITOR_PTRMIN, QX_WBEDITOR_PTRMAX, QX_WBEDITOR_COMP, QX_WBEDITOR_LONG, QX_WBEDITOR_INERTIA,
      QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatevscrollerressource",
     {kX, kY, QX_WBEDITOR_PTRMIN, QX_WBEDITOR_PTRMAX, QX_WBEDITOR_COMP, QX_WBEDITOR_LONG, QX_WBEDITOR_INERTIA,
      QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatesimplebuttonressource",
     {kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_SIZEY, QX_WBEDITOR_SHORTCUT, kEnd}},
    {"qx_winbox_windowcreatecharpasswordinputressource",
     {kX, kY, QX_WBEDITOR_SIZEX, QX_WBEDITOR_CHAR, QX_WBEDITOR_SHORTCUT, kEnd}},
};

// A C string literal: backslashes, quotes and control bytes escaped, so
// that any name or text gives a literal that compiles and reads back as it
// was typed. Octal escapes, as a hexadecimal one would swallow digits that
// follow it.
std::string cquoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    const auto b = static_cast<unsigned char>(*c);
    if (b == '\\' || b == '"') {
      out += '\\';
      out += *c;
    } else if (b < 32 || b == 127) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", b);
      out += octal;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

// "qx_wbwindow_flagnone", or the names of bits 0 to 2 joined by "|"; flags
// that hold none of them are written as their number, which the window
// takes as it is. The names are the toolkit's own, which the standard
// script header defines too.
std::string flagstext(int32_t flags) {
  struct flagname {
    const char* name;
    int32_t value;
  };
  static const flagname kFlags[] = {
#define QX_WBEDITOR_FLAGNAME(name, value) {#name, (value)},
      QX_WBWINDOW_FLAGS(QX_WBEDITOR_FLAGNAME)
#undef QX_WBEDITOR_FLAGNAME
  };
  std::string out;
  for (const flagname& f : kFlags)
    if (f.value == 0 ? flags == 0 : (flags & f.value) != 0) out += (out.empty() ? "" : "|") + std::string(f.name);
  return out.empty() ? std::to_string(flags) : out;
}

// A bare field as code: "0" for an empty one; a number followed by a
// remark in parentheses (a scroller's step "10 (fast)") as the number; in
// Kes, which passes a variable's address by naming it, without the C
// address operator "&".
std::string bare(const char* field, bool kes) {
  std::string text = field;
  const size_t open = text.find(" (");
  if (open != std::string::npos && open > 0 && text.back() == ')' &&
      text.find_first_not_of("+-0123456789abcdefxABCDEFX") >= open)
    text.resize(open);
  if (kes && !text.empty() && text[0] == '&') text.erase(0, 1);
  return text.empty() ? "0" : text;
}

std::string arguments(const qx_twbeditorresource& r, bool kes) {
  const gadget& g = kGadgets[r.type];
  std::string out;
  for (const int32_t a : g.args) {
    if (a == kEnd) break;
    out += ",";
    out += a == kX ? std::to_string(r.x) : a == kY ? std::to_string(r.y) : bare(r.fields[a], kes);
  }
  return out;
}

bool known(const qx_twbeditorresource& r) { return r.type >= 0 && r.type < QX_WBEDITOR_NBTYPE; }

std::string rule(int32_t width) { return "/* " + std::string(width, '=') + " */"; }

// A section's header: its comment between two rules, and an empty line.
std::string banner(int32_t width, const char* language) {
  return rule(width) + "\n/* " + language + " resource, written by " + qx_morvatin_getname() + " */\n" +
         rule(width) + "\n\n";
}

// A variable name both languages take: letters, digits and "_" (any other
// character becomes "_", a leading digit gets one before it), the fallback
// for an empty name, and "_" added until it differs from the names taken
// (the loop's x and y, the other variables).
std::string identifier(const char* name, const char* fallback, std::vector<std::string>& taken) {
  std::string out;
  for (const char* c = name; *c; ++c) {
    const auto b = static_cast<unsigned char>(*c);
    out += std::isalnum(b) || b == '_' ? *c : '_';
  }
  if (out.empty()) out = fallback;
  if (std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(0, "_");
  while (std::find(taken.begin(), taken.end(), out) != taken.end()) out += '_';
  taken.push_back(out);
  return out;
}

// The variables both sections name; the menu argument is "0" without a
// menu. A name left empty in the design gets a default, so that the
// sections always compile.
struct variables {
  std::string win, bitmap, menuarg;
  bool menu;
  explicit variables(const qx_twbeditorwindow* w) : menu(w->menuname[0] != 0) {
    std::vector<std::string> taken = {"x", "y"};
    win = identifier(w->ptrwindowname, "window", taken);
    bitmap = identifier(w->bitmapname, "windowbitmap", taken);
    menuarg = menu ? identifier(w->menuname, "menu", taken) : "0";
  }
};

std::string csection(const qx_twbeditorwindow* w) {
  const variables v(w);
  const std::string &win = v.win, &bitmap = v.bitmap, &menuarg = v.menuarg;
  const bool menu = v.menu;
  std::string s = banner(77, "C");
  s += "  qx_twbwindow *" + win + ";\n";
  if (menu) s += "  qx_twinboxmenu *" + menuarg + ";\n";
  s += "  qx_tbitmap *" + bitmap + ";\n";
  s += "  qx_int x,y;\n\n";
  // The bitmap takes the menu as a flag (a strip is drawn for a menu), the
  // window takes the menu itself.
  s += "  " + bitmap + "=qx_winbox_windowcreatebitmap(" + cquoted(w->windowname) + "," + std::to_string(w->sizex) +
       "," + std::to_string(w->sizey) + "," + (menu ? menuarg + "!=0" : menuarg) +
       ",qx_winbox_getcolor1(),qx_winbox_getcolor2(),qx_winbox_getcolor3());\n";
  s += "  " + win + "=qx_winbox_windowcreate(" + cquoted(w->windowname) + "," + bitmap + "," + menuarg + "," +
       flagstext(w->flags) + ",-1,-1);\n\n";
  for (int32_t i = 0; i < w->count; ++i) {
    const qx_twbeditorresource& r = w->resources[i];
    if (!known(r)) continue;
    s += std::string("  ") + kGadgets[r.type].constructor + "(" + win + "," + cquoted(r.fields[QX_WBEDITOR_NAME]) +
         "," + cquoted(r.fields[QX_WBEDITOR_TEXTFIELD]) + arguments(r, false) + ");\n";
  }
  s += "\n  x=-1;\n  y=-1;\n  do\n  {\n    qx_keyboard_inkey();\n";
  for (int32_t i = 0; i < w->count; ++i)
    s += "    if(qx_winbox_windowtestressource(" + win + "," + cquoted(w->resources[i].fields[QX_WBEDITOR_NAME]) +
         ")!=0)\n    {\n    }\n";
  s += "    qx_winbox_windowdisplay(" + win + ");\n";
  s += "  }while(qx_winbox_windowtest(" + win + ",&x,&y)!=-1);\n\n";
  s += "  qx_winbox_windowkill(" + win + ");\n\n";
  return s;
}

// Appends a Kes line, naming on the console one the compiler would read in
// pieces.
void kesline(std::string& s, const std::string& line) {
  if (line.size() + 1 > kMaxKesLine) {
    char message[512];
    std::snprintf(message, sizeof message, "Window editor: Kes line of %d characters: %.200s...",
                  static_cast<int32_t>(line.size()), line.c_str());
    qx_winbox_printconsol(message);
  }
  s += line + "\n";
}

std::string kessection(const qx_twbeditorwindow* w) {
  const variables v(w);
  const std::string &win = v.win, &bitmap = v.bitmap, &menuarg = v.menuarg;
  const bool menu = v.menu;
  std::string s = banner(79, "Kes");
  kesline(s, "  dim " + win + ",qx_twbwindow:useclass " + win + ",qx_winbox");
  if (menu) kesline(s, "  dim " + menuarg + ",qx_twinboxmenu");
  kesline(s, "  dim " + bitmap + ",qx_tbitmap");
  // Both typed: the compiler takes no declaration without its type.
  s += "  dim x,int\n  dim y,int\n\n";
  kesline(s, "  " + bitmap + "=qx_winbox::windowcreatebitmap(string::" + qx_winbox_wbeditorquote(w->windowname) + "," +
                 std::to_string(w->sizex) + "," + std::to_string(w->sizey) + "," + menuarg +
                 ",qx_winbox::getcolor1(),qx_winbox::getcolor2(),qx_winbox::getcolor3())");
  kesline(s, "  " + win + "=qx_winbox::windowcreate(string::" + qx_winbox_wbeditorquote(w->windowname) + "," + bitmap + "," +
                 menuarg + "," + flagstext(w->flags) + ",-1,-1)");
  s += "\n";
  for (int32_t i = 0; i < w->count; ++i) {
    const qx_twbeditorresource& r = w->resources[i];
    if (!known(r)) continue;
    const std::string method = std::string(kGadgets[r.type].constructor).substr(10);
    kesline(s, "  " + win + "->" + method + "(string::" + qx_winbox_wbeditorquote(r.fields[QX_WBEDITOR_NAME]) + ",string::" +
                   qx_winbox_wbeditorquote(r.fields[QX_WBEDITOR_TEXTFIELD]) + arguments(r, true) + ")");
  }
  s += "\n  x=-1\n  y=-1\n  do\n    qx_keyboard::inkey()\n";
  for (int32_t i = 0; i < w->count; ++i) {
    kesline(s, "    if(" + win + "->windowtestressource(string::" + qx_winbox_wbeditorquote(w->resources[i].fields[QX_WBEDITOR_NAME]) +
                   "),!=,0)");
    s += "    endif\n";
  }
  kesline(s, "    " + win + "->windowdisplay()");
  kesline(s, "  loopwhile(" + win + "->windowtest(x,y),!=,-1)");
  s += "\n";
  kesline(s, "  " + win + "->windowkill()");
  return s;
}

}  // namespace

int32_t qx_winbox_wbeditorwritesource(const qx_twbeditorwindow* window, int32_t handle) {
  if (!window || handle < 0) return -1;
  const std::string text = csection(window) + kessection(window);
  const auto size = static_cast<int32_t>(text.size());
  return qx_file_write(handle, text.data(), size) == size ? 0 : -1;
}
