// The stock windows every tool uses: the request box with "Ok" and
// "Cancel", the system information window, and the dialogs of the menu bar
// along the top of the screen. Each first offers its work to a plug-in's
// hook.
#include <algorithm>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_lowmem.h"
#include "qx_morvatinname.h"
#include "qx_mouse.h"
#include "qx_plugin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_winboxgui.h"
#include "qx_winboxstate.h"
#include "qx_winboxwrap.h"

namespace {

// The failures of the file layer's counts (saves, reads) shown in a box so
// far: each is shown once, however many commands around it ask.
int32_t notwrittenshown = 0, notreadshown = 0;

// The text's first letter in capitals, as a sentence begins.
std::string sentence(const char* text) {
  std::string s = text ? text : "";
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// The request box's text, fitted to its white box by whole words, one
// line under another from the top of the box.
void textlines(qx_twbwindow* w, const std::vector<std::string>& lines) {
  int32_t x = qx_winbox_windowgetposxressource(w, "Consol") + 3, y = qx_winbox_windowgetposyressource(w, "Consol") + 3;
  int32_t ch = qx_winbox_getfontsizey(1);
  for (size_t i = 0; i < lines.size(); ++i)
    qx_winbox_windowprint(w, lines[i].c_str(), x, y + static_cast<int32_t>(i) * ch, 1, 0);
}

// ---- The system window ----

struct systemvalues {
  char version[512], machine[512], mode[512];
  int32_t total, heaps, blocks, freeblocks, usedblocks, freememory, allocated, largest, maxused, minfree;
};

int32_t clampint(uint64_t v) { return static_cast<int32_t>(std::min<uint64_t>(v, INT32_MAX)); }

void readvalues(systemvalues& v) {
  qx_str_copy(v.version, qx_morvatin_getname() ? qx_morvatin_getname() : "");
  const char* machine = qx_driver_getmachinename();
  qx_str_copy(v.machine, machine ? machine : "");
  v.mode[0] = 0;
  qx_str_appenddec(v.mode, qx_screen_getsizex());
  qx_str_append(v.mode, " * ");
  qx_str_appenddec(v.mode, qx_screen_getsizey());
  qx_str_append(v.mode, " * ");
  qx_str_appenddec(v.mode, qx_screen_getbitpixel());
  uint32_t total = qx_lowmem_gettotal(), free = qx_lowmem_getfree(), used = qx_lowmem_getused();
  v.total = clampint(total);
  v.heaps = qx_lowmem_getnbheap();
  v.usedblocks = qx_lowmem_getnumblock();
  v.freeblocks = qx_lowmem_getnumfreeblock();
  v.blocks = v.usedblocks + v.freeblocks;
  v.freememory = clampint(free);
  v.allocated = clampint(total - free);
  v.largest = clampint(qx_lowmem_getmax());
  v.maxused = clampint(used);
  v.minfree = clampint(qx_lowmem_gettotalmax() - used);
}

// The bar's t of 0..250 (computed in 64 bits), or -1 for no bar.
int32_t barpart(uint64_t part, uint64_t whole) {
  if (whole == 0) return -1;
  return static_cast<int32_t>(std::min<uint64_t>(part * 250 / whole, 250));
}

void drawbar(qx_twbwindow* w, const char* name, int32_t t) {
  if (t < 0) return;
  int32_t a = 0, r = 0, g = 0, b = 0;
  qx_winbox_getcolorargb(4, &a, &r, &g, &b);
  qx_winbox_windowdrawbox(w, qx_winbox_windowgetposxressource(w, name) + 2,
                          qx_winbox_windowgetposyressource(w, name) + 2, 2 * (250 - t), 16, a, r, g, b, 0, 255, 255,
                          255, 255);
}

void drawbars(qx_twbwindow* w) {
  uint64_t total = qx_lowmem_gettotal(), free = qx_lowmem_getfree(), largest = qx_lowmem_getmax();
  uint64_t used = qx_lowmem_getused(), totalmax = qx_lowmem_gettotalmax();
  drawbar(w, "Freememory", barpart(total - std::min(free, total), total));
  drawbar(w, "Largestblock", barpart(total - std::min(largest, total), total));
  drawbar(w, "Maxusedmemory", barpart(used, totalmax));
}

qx_twbwindow* systemwindow(systemvalues& v) {
  qx_twbwindow* w = qx_winbox_toolwindow("Morvatin Qx", 256, 231, -1, -1);
  if (!w) return nullptr;
  const int32_t kmax = 2147483647;
  qx_winbox_windowcreateinvisiblebuttonressource(w, "Morvatin", "", qx_winbox_getskin(QX_WB_SKIN_LOGO), 1, 1, 256, 62,
                                                 0);
  qx_winbox_windowcreatelineressource(w, "line00", "", 2, 64, 254, 0);
  qx_winbox_windowcreatecharinputressource(w, "Version", "Version", 2, 69, 48, v.version, 0);
  qx_winbox_windowcreatecharinputressource(w, "System name", "System name", 2, 81, 48, v.machine, 0);
  qx_winbox_windowcreatecharinputressource(w, "Screen mode", "Screen mode", 2, 93, 48, v.mode, 0);
  qx_winbox_windowcreatelineressource(w, "line01", "", 2, 105, 254, 0);
  qx_winbox_windowcreateintinputressource(w, "Total memory", "Total memory", 2, 110, 10, 0, kmax, &v.total, 0);
  qx_winbox_windowcreateintinputressource(w, "Nbheap", "", 109, 110, 4, 0, kmax, &v.heaps, 0);
  qx_winbox_windowcreateintinputressource(w, "Total block", "Total block", 140, 110, 10, 0, kmax, &v.blocks, 0);
  qx_winbox_windowcreateintinputressource(w, "Free block", "Free block", 2, 122, 10, 0, kmax, &v.freeblocks, 0);
  qx_winbox_windowcreatetextressource(w, "Heap", "Heap", 112, 122, 0);
  qx_winbox_windowcreateintinputressource(w, "Allocated block", "Allocated block", 140, 122, 10, 0, kmax,
                                          &v.usedblocks, 0);
  qx_winbox_windowcreatelineressource(w, "line02", "", 2, 134, 254, 0);
  qx_winbox_windowcreateintinputressource(w, "Free memory", "Free memory", 2, 139, 10, 0, kmax, &v.freememory, 0);
  qx_winbox_windowcreateintinputressource(w, "Allocated memory", "Allocated memory", 140, 139, 10, 0, kmax,
                                          &v.allocated, 0);
  qx_winbox_windowcreateblackboxressource(w, "Freememory", "", 2, 151, 250, 8, 0);
  qx_winbox_windowcreateintinputressource(w, "Largest block", "Largest block", 2, 164, 10, 0, kmax, &v.largest, 0);
  qx_winbox_windowcreateblackboxressource(w, "Largestblock", "", 2, 176, 250, 8, 0);
  qx_winbox_windowcreateintinputressource(w, "Max used memory", "Max used memory", 2, 189, 10, 0, kmax, &v.maxused,
                                          0);
  qx_winbox_windowcreateintinputressource(w, "Min free memory", "Min free memory", 140, 189, 10, 0, kmax, &v.minfree,
                                          0);
  qx_winbox_windowcreateblackboxressource(w, "Maxusedmemory", "", 2, 201, 250, 8, 0);
  qx_winbox_windowcreatelineressource(w, "line03", "", 2, 214, 254, 0);
  qx_winbox_windowcreatebuttonressource(w, "Ok", "  Ok  ", nullptr, 2, 219, 0, 0, 79);
  qx_winbox_windowcreatebuttonressource(w, "Screen", "Screen", nullptr, 115, 219, 0, 0, 83);
  qx_winbox_windowcreatebuttonressource(w, "Consol", "Consol", nullptr, 226, 219, 0, 0, 67);
  return w;
}

// ---- The screen-top menu bar ----

int32_t titlesperpage() {
  int32_t cw = qx_winbox_getfontsizex(2);
  return cw > 0 ? std::max((qx_screen_getsizex() - 18) / (7 * cw), 1) : 1;
}

// Tracks the pointer along the bar: the code of a title's item, or -1.
// 1 in *system when the system corner was hit.
int32_t trackbar(qx_twinboxmenu* menu, int32_t perpage, bool* system) {
  int32_t cw = qx_winbox_getfontsizex(2), code = -1;
  while (code == -1 && qx_mouse_getposy() <= 18) {
    int32_t mx = qx_mouse_getposx(), first = qx_winbox_getmenupage() * perpage;
    int32_t last = std::min(first + perpage, menu->count);
    if (mx <= 15) {
      *system = true;
      return -1;
    }
    for (int32_t i = std::max(first, 0); i < last; ++i) {
      int32_t x = 17 + (i - first) * (7 * cw + 3);
      if (mx < x || mx > x + 7 * cw) continue;
      int32_t item = qx_winbox_rollmenu(menu, i * 256, x, 18);
      code = item ? i * 256 + item : -1;
      break;
    }
    qx_winbox_drawmenu(menu);
    qx_mouse_displaydynamic();
  }
  return code;
}

}  // namespace

void qx_winbox_pictureerror(const char* file) {
  const char* reason = qx_bitmap_getloaderror();
  std::string text = std::string("The picture cannot be opened:\n") + (file ? file : "") + "\n";
  if (reason[0]) text += sentence(reason) + ".";
  qx_winbox_request(text.c_str(), -1, -1);
}

namespace {

// The box of the failures of a record since mark not shown yet: the head
// line, the last file and why, how many failed when more than one did (what
// each was: "saves", "reads"), then the line after. 1 when it was shown.
int32_t failedbox(const qx_tfilefailed* last, int32_t mark, int32_t* shown, const char* head, const char* what,
                  const char* after) {
  const int32_t from = std::max(mark, *shown);
  if (last->count <= from) return 0;
  *shown = last->count;
  std::string text = std::string(head) + "\n";
  text += last->path[0] ? std::string(last->path) + "\n" + sentence(last->reason) + "." : "No file was named.";
  if (last->count - from > 1)
    text += "\n" + std::to_string(last->count - from) + " " + what + " failed: the console names each.";
  if (after && after[0]) text += std::string("\n") + after;
  qx_winbox_request(text.c_str(), -1, -1);
  return 1;
}

}  // namespace

int32_t qx_winbox_notwritten(int32_t mark, const char* after) {
  return failedbox(qx_file_getnotwritten(), mark, &notwrittenshown, "The file could not be written:", "saves", after);
}

int32_t qx_winbox_notread(int32_t mark, const char* after) {
  return failedbox(qx_file_getnotread(), mark, &notreadshown, "The file could not be read:", "reads", after);
}

int32_t qx_winbox_request(const char* text, int32_t x, int32_t y) {
  if (qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_winbox_request)) {
    qx_plugin_callbacksetvoidparameter(0, const_cast<char*>(text));
    qx_plugin_callbacksetintparameter(1, x);
    qx_plugin_callbacksetintparameter(2, y);
    return qx_plugin_callbackrunintfunction(hook);
  }
  if (qx_driver_isconsolemode()) {
    qx_winbox_printconsol("Ok.");
    return 0;
  }
  qx_winbox_printconsol("");
  qx_winbox_printconsol(text ? text : "");
  // Without the toolkit there is no box to answer: the answer that changes
  // nothing.
  // The white box (280 units of 2 pixels, 3 pixels inside each side)
  // holds eight lines; a longer text makes the box taller, up to the
  // screen's height. What the tallest box cannot hold is cut, its last row
  // saying so; the console keeps the whole text.
  std::vector<std::string> lines = qx_winbox_wraptext(text, 1, 2 * 280 - 6);
  const int32_t ch = std::max(qx_winbox_getfontsizey(1), 1), room = std::max(qx_screen_getsizey() / 2 - 60, 48);
  const int32_t extra = std::clamp((static_cast<int32_t>(lines.size()) * ch + 7) / 2, 48, room) - 48;
  qx_winbox_cutlines(lines, 2 * (48 + extra) / ch);
  qx_twbwindow* w = qx_winbox_toolwindow("Request", 286, 72 + extra, x, y);
  if (!w) {
    qx_winbox_printconsol("Cancel.");
    return -1;
  }
  qx_winbox_windowcreatewhiteboxressource(w, "Consol", "", 2, 2, 280, 48 + extra, 0);
  qx_winbox_windowcreatebuttonressource(w, "Cancel", "Cancel", nullptr, 256, 60 + extra, 0, 0, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 55 + extra, 284, 0);
  qx_winbox_windowcreatebuttonressource(w, "Ok", "Ok", nullptr, 2, 60 + extra, 0, 0, 0);
  // The console window opens on the newest lines, as after any question.
  qx_winbox_setconsolfirstline(QX_WINBOX_CONSOLNBLINE - 8);
  for (;;) {
    qx_winbox_windowdisplay(w);
    textlines(w, lines);
    if (qx_winbox_windowtestressource(w, "Ok")) {
      qx_winbox_printconsol("Ok.");
      qx_winbox_windowkill(w);
      return 0;
    }
    if (qx_winbox_windowtestressource(w, "Cancel")) {
      qx_winbox_printconsol("Cancel.");
      qx_winbox_windowkill(w);
      return -1;
    }
    // Only the two buttons end the box: the close box does not. A step that
    // ended for want of any input to come (it said so) is a cancel.
    int32_t ox = 0, oy = 0;
    if (qx_winbox_windowtest(w, &ox, &oy) == -1 && !qx_driver_isinputpossible()) {
      qx_winbox_printconsol("Cancel.");
      qx_winbox_windowkill(w);
      return -1;
    }
  }
}

void qx_winbox_system() {
  if (qx_tcallback* hook = qx_plugin_gethook(QX_HOOK_qx_winbox_system)) {
    qx_plugin_callbackrunintfunction(hook);
    return;
  }
  systemvalues v{};
  readvalues(v);
  qx_twbwindow* w = systemwindow(v);
  bool closed = false;
  while (w) {
    readvalues(v);
    qx_winbox_windowdisplay(w);
    drawbars(w);
    if (qx_winbox_windowtestressource(w, "Ok") || closed) {
      qx_winbox_windowkill(w);
      return;
    }
    if (qx_winbox_windowtestressource(w, "Screen")) {
      qx_winbox_windowkill(w);
      int32_t mode = qx_winbox_screenselect(-1, -1);
      if (mode != -1) qx_screen_setmode(0, 0, 0, mode, "");
      w = systemwindow(v);
      continue;
    }
    if (qx_winbox_windowtestressource(w, "Consol")) {
      qx_winbox_windowkill(w);
      qx_winbox_consol(-1, -1);
      w = systemwindow(v);
      continue;
    }
    int32_t ox = 0, oy = 0;
    closed = qx_winbox_windowtest(w, &ox, &oy) == -1;
  }
}

int32_t qx_winbox_menudynamic(qx_twinboxmenu* menu) {
  if (!qx_winbox_installed() || !menu) return -1;
  int32_t perpage = titlesperpage();
  if (menu->count <= qx_winbox_getmenupage() * perpage) qx_winbox_setmenupage(0);
  if (qx_mouse_getleftbutton() != 1 || menu->count == 0) return -1;
  int32_t code = -1;
  if (qx_mouse_getposy() <= qx_winbox_getfontsizey(2) + 2) {
    bool system = false;
    code = trackbar(menu, perpage, &system);
    if (system) qx_winbox_system();
    // The bar took the click: a press still shown as new (the system
    // window's Ok, read before any poll) is the bar's, not the caller's.
    if (qx_mouse_getleftbutton() == 1) qx_mouse_setleftbutton(2);
    if (system) return -1;
  }
  // Every click turns the page; the last page leads back to the first.
  int32_t page = qx_winbox_getmenupage() + 1;
  qx_winbox_setmenupage(page * perpage >= menu->count ? 0 : page);
  return code;
}

int32_t qx_winbox_menu(qx_twinboxmenu* menu) {
  if (!qx_winbox_installed() || !menu) return -1;
  qx_winbox_drawmenu(menu);
  for (;;) {
    qx_mouse_display();
    if (qx_mouse_getleftbutton() != 0 || qx_mouse_getmiddlebutton() != 0 || qx_mouse_getrightbutton() != 0) break;
    if (qx_winbox_unanswerable("Menu")) return -1;
  }
  return qx_winbox_menudynamic(menu);
}
