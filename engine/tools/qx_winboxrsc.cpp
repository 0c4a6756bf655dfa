// The window editor's design and its resource file: the window description
// and its gadget resources, the rules that fill and clear a resource's
// fields by type, and the statements "wbeditor_start" .. "wbeditor_end()"
// written and read back (the generated source that follows them is written
// by qx_winboxrscsource.cpp).
//
// Part of qx_winbox (declared in qx_winboxgui.h); it sits on the tools floor
// with the editor that uses it.
// Calls: qx_array (the list), qx_file (lines, the replacement, the copy),
// qx_kescompiler (the line reader and field splitter), qx_str, qx_winbox
// (console), qx_morvatin (the engine's name and version).
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "qx_array.h"
#include "qx_file.h"
#include "qx_filereplace.h"
#include "qx_kescompiler.h"
#include "qx_morvatinname.h"
#include "qx_str.h"
#include "qx_wbeditorstate.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_winbox);

// Files older than this have no "wbeditor_flag" statement.
constexpr int32_t kFlagVersion = 4688;
// More resources than a window could show; 9,740 bytes each, so a count
// read from a file is bounded before anything is allocated.
constexpr int32_t kMaxResources = 4096;
// A statement's line, its LF included, fits a 512-byte text.
constexpr size_t kMaxLine = 511;

const char* const kTypeNames[QX_WBEDITOR_NBTYPE] = {
    "Text",  "Checkbox", "Invcheckbox", "Button",    "Invisiblebutton", "Intinput",  "Charinput",
    "Line",  "Color",    "Box",         "Blackbox",  "Whitebox",        "Groupbox",  "Hscroller",
    "Vscroller", "Simplebutton", "Charinputpassword"};

#define QX_WBEDITOR_FIELDWORD(index, word) #word,
const char* const kFieldNames[QX_WBEDITOR_NBFIELD] = {QX_WBEDITOR_FIELDS(QX_WBEDITOR_FIELDWORD)};
#undef QX_WBEDITOR_FIELDWORD

// The fields each type uses: null for a field it does not use, "" for one
// used without a default, else the text an empty field receives. Every type
// uses the shortcut, default "0" (added below, not repeated per row).
struct typefields {
  const char* fields[QX_WBEDITOR_NBFIELD];
};
constexpr const char* U = "";  // used, no default

typefields row(std::initializer_list<std::pair<int32_t, const char*>> used) {
  typefields t{};
  for (const auto& [field, text] : used) t.fields[field] = text;
  t.fields[QX_WBEDITOR_SHORTCUT] = "0";
  return t;
}

const typefields* types() {
  static const std::array<typefields, QX_WBEDITOR_NBTYPE> kTypes = [] {
    const typefields checkbox = row({{QX_WBEDITOR_NAME, "Name"},
                                     {QX_WBEDITOR_TEXTFIELD, "Text"},
                                     {QX_WBEDITOR_MASK, "0"},
                                     {QX_WBEDITOR_COMP, "0"},
                                     {QX_WBEDITOR_LONG, "&value"}});
    const typefields box =
        row({{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_TEXTFIELD, U}, {QX_WBEDITOR_SIZEX, "64"}, {QX_WBEDITOR_SIZEY, "64"}});
    const typefields charinput =
        row({{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_TEXTFIELD, U}, {QX_WBEDITOR_SIZEX, "64"}, {QX_WBEDITOR_CHAR, "name"}});
    const typefields scroller = row({{QX_WBEDITOR_NAME, "Name"},
                                     {QX_WBEDITOR_TEXTFIELD, U},
                                     {QX_WBEDITOR_PTRMIN, "&valuemin"},
                                     {QX_WBEDITOR_PTRMAX, "&valuemax"},
                                     {QX_WBEDITOR_COMP, "10 (fast)"},
                                     {QX_WBEDITOR_LONG, "&value"},
                                     {QX_WBEDITOR_INERTIA, "&inertia"}});
    return std::array<typefields, QX_WBEDITOR_NBTYPE>{
        row({{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_TEXTFIELD, "Text"}}),
        checkbox,
        checkbox,
        row({{QX_WBEDITOR_NAME, "Name"},
             {QX_WBEDITOR_TEXTFIELD, "Text"},
             {QX_WBEDITOR_BITMAP, "0"},
             {QX_WBEDITOR_SIZEX, "0"},
             {QX_WBEDITOR_SIZEY, "0"}}),
        row({{QX_WBEDITOR_NAME, "Name"},
             {QX_WBEDITOR_TEXTFIELD, U},
             {QX_WBEDITOR_BITMAP, "0"},
             {QX_WBEDITOR_SIZEX, "16"},
             {QX_WBEDITOR_SIZEY, "16"}}),
        row({{QX_WBEDITOR_NAME, "Name"},
             {QX_WBEDITOR_TEXTFIELD, U},
             {QX_WBEDITOR_SIZEX, "5"},
             {QX_WBEDITOR_MIN, "0"},
             {QX_WBEDITOR_MAX, "65535"},
             {QX_WBEDITOR_LONG, "&value"}}),
        charinput,
        row({{QX_WBEDITOR_NAME, "Name"}, {QX_WBEDITOR_TEXTFIELD, U}, {QX_WBEDITOR_SIZEX, "64"}}),
        row({{QX_WBEDITOR_NAME, "Name"},
             {QX_WBEDITOR_TEXTFIELD, "Text"},
             {QX_WBEDITOR_ALPHA, "&alphavalue"},
             {QX_WBEDITOR_RED, "&redvalue"},
             {QX_WBEDITOR_GREEN, "&greenvalue"},
             {QX_WBEDITOR_BLUE, "&bluevalue"}}),
        box,
        box,
        box,
        box,
        scroller,
        scroller,
        row({{QX_WBEDITOR_NAME, "Name"},
             {QX_WBEDITOR_TEXTFIELD, U},
             {QX_WBEDITOR_BITMAP, U},
             {QX_WBEDITOR_SIZEX, "0"},
             {QX_WBEDITOR_SIZEY, "0"}}),
        charinput,
    };
  }();
  return kTypes.data();
}

// ---- Writing ----

// keyword(number)
std::string numberline(const char* keyword, int32_t value) {
  return std::string(keyword) + "(" + std::to_string(value) + ")\n";
}

// keyword("text"), the text cut where the line would pass 511 characters
// (never inside a doubled quote); what is cut is named on the console.
std::string textline(const char* keyword, const char* text, const char* owner) {
  std::string line = std::string(keyword) + "(" + qx_winbox_wbeditorquote(text) + ")\n";
  if (line.size() <= kMaxLine) return line;
  const size_t room = kMaxLine - std::strlen(keyword) - 5;  // ( " " ) LF
  std::string kept;
  size_t used = 0;
  for (const char* c = text; *c; ++c) {
    const size_t cost = *c == '"' ? 2 : 1;
    if (used + cost > room) break;
    kept += *c;
    used += cost;
  }
  char message[512];
  std::snprintf(message, sizeof message, "Window editor: %s of %.300s cut to %d characters", keyword, owner,
                static_cast<int32_t>(kept.size()));
  qx_winbox_printconsol(message);
  return std::string(keyword) + "(" + qx_winbox_wbeditorquote(kept.c_str()) + ")\n";
}

std::string rule(int32_t width) { return "/* " + std::string(width, '=') + " */\n"; }

std::string statements(const qx_twbeditorwindow* w) {
  std::string out = rule(103);
  out += std::string("/* Winbox resource, written by ") + qx_morvatin_getname() + " */\n";
  out += rule(103) + "\n";
  char version[512];
  qx_str_inttohex(version, static_cast<uint32_t>(qx_morvatin_getversion()));
  out += std::string("wbeditor_start(") + version + ")\n";
  out += numberline("wbeditor_sizex", w->sizex);
  out += numberline("wbeditor_sizey", w->sizey);
  out += numberline("wbeditor_flag", w->flags);
  out += textline("wbeditor_windowname", w->windowname, "the window");
  out += textline("wbeditor_ptrwindowname", w->ptrwindowname, "the window");
  out += textline("wbeditor_menuname", w->menuname, "the window");
  out += textline("wbeditor_bitmapname", w->bitmapname, "the window");
  out += numberline("wbeditor_nbresource", w->count) + "\n";
  for (int32_t i = 0; i < w->count; ++i) {
    const qx_twbeditorresource& r = w->resources[i];
    char owner[512];
    std::snprintf(owner, sizeof owner, "resource %d \"%.200s\"", i, r.fields[QX_WBEDITOR_NAME]);
    out += numberline("wbeditor_resourcetype", r.type);
    out += numberline("wbeditor_resourceposx", r.x);
    out += numberline("wbeditor_resourceposy", r.y);
    for (int32_t f = 0; f < QX_WBEDITOR_NBFIELD; ++f) {
      const std::string keyword = std::string("wbeditor_resource") + kFieldNames[f];
      out += textline(keyword.c_str(), r.fields[f], owner);
    }
    if (i == w->count - 1) out += "\n";
  }
  return out + "wbeditor_end()\n\n";
}

// ---- Reading ----

struct reader {
  int32_t handle;
  int32_t size;
  int32_t position;
};

// Skips lines up to the statement of the keyword (case of A-Z ignored) and
// copies its first argument into out: true, or false at the end of the file.
bool find(reader& r, const char* keyword, char* out) {
  char line[512];
  char word[512];
  while (qx_kes_readline(r.handle, r.size, line, &r.position) == 0) {
    if (qx_kes_getfield(word, line, 0) < 0 || qx_str_cmpcase(word, keyword) != 0) continue;
    qx_kes_getfield(out, line, 1);
    return true;
  }
  return false;
}

bool findnumber(reader& r, const char* keyword, int32_t* value) {
  char text[512];
  if (!find(r, keyword, text)) return false;
  *value = qx_str_dectoint(text);
  return true;
}

bool findtext(reader& r, const char* keyword, char* text) {
  char found[512];
  if (!find(r, keyword, found)) return false;
  qx_str_copy(text, found);
  return true;
}

// The statements after the first ("wbeditor_start", of the version) in
// their written order; false once the file has ended.
bool readwindow(reader& r, qx_twbeditorwindow* w, int32_t version) {
  if (!findnumber(r, "wbeditor_sizex", &w->sizex)) return false;
  if (w->sizex < 8) w->sizex = 8;
  if (!findnumber(r, "wbeditor_sizey", &w->sizey)) return false;
  if (w->sizey < 8) w->sizey = 8;
  if (version >= kFlagVersion) {
    if (!findnumber(r, "wbeditor_flag", &w->flags)) return false;
  } else {
    w->flags = 0;
  }
  if (!findtext(r, "wbeditor_windowname", w->windowname)) return false;
  if (!findtext(r, "wbeditor_ptrwindowname", w->ptrwindowname)) return false;
  if (!findtext(r, "wbeditor_menuname", w->menuname)) return false;
  if (!findtext(r, "wbeditor_bitmapname", w->bitmapname)) return false;
  int32_t count = 0;
  if (!findnumber(r, "wbeditor_nbresource", &count) || count <= 0) return false;
  if (count > kMaxResources) {
    char message[512];
    std::snprintf(message, sizeof message, "Window editor: %d resources are more than %d, none read", count,
                  kMaxResources);
    qx_winbox_printconsol(message);
    return false;
  }
  void* cells = nullptr;
  qx_array_create(&w->count, &cells, sizeof(qx_twbeditorresource), count, kSource, __LINE__);
  w->resources = static_cast<qx_twbeditorresource*>(cells);
  if (!w->resources) {
    w->count = 0;
    qx_winbox_printconsol("Window editor: no memory for the resources, none read");
    return false;
  }
  for (int32_t i = 0; i < w->count; ++i) {
    qx_twbeditorresource& res = w->resources[i];
    if (!findnumber(r, "wbeditor_resourcetype", &res.type)) return false;
    if (!findnumber(r, "wbeditor_resourceposx", &res.x)) return false;
    if (!findnumber(r, "wbeditor_resourceposy", &res.y)) return false;
    for (int32_t f = 0; f < QX_WBEDITOR_NBFIELD; ++f) {
      const std::string keyword = std::string("wbeditor_resource") + kFieldNames[f];
      if (!findtext(r, keyword.c_str(), res.fields[f])) return false;
    }
  }
  return true;
}

}  // namespace

std::string qx_winbox_wbeditorquote(const char* text) { return qx_kes_quotefield(text); }

void qx_winbox_wbeditorfree(qx_twbeditorwindow* window) {
  if (!window) return;
  void* cells = window->resources;
  qx_array_free(&window->count, &cells, kSource, __LINE__);
  window->resources = nullptr;
  window->count = 0;
}

void qx_winbox_wbeditorreset(qx_twbeditorwindow* window) {
  if (!window) return;
  qx_winbox_wbeditorfree(window);
  window->sizex = 256;
  window->sizey = 128;
  window->flags = 0;
  window->windowname[0] = 0;
  window->ptrwindowname[0] = 0;
  window->menuname[0] = 0;
  window->bitmapname[0] = 0;
}

const char* qx_winbox_wbeditortypename(int32_t type) {
  return type >= 0 && type < QX_WBEDITOR_NBTYPE ? kTypeNames[type] : "";
}

const char* qx_winbox_wbeditorfieldname(int32_t field) {
  return field >= 0 && field < QX_WBEDITOR_NBFIELD ? kFieldNames[field] : "";
}

void qx_winbox_wbeditornormalise(qx_twbeditorresource* resource) {
  if (!resource || resource->type < 0 || resource->type >= QX_WBEDITOR_NBTYPE) return;
  const typefields& t = types()[resource->type];
  for (int32_t f = 0; f < QX_WBEDITOR_NBFIELD; ++f) {
    char* field = resource->fields[f];
    if (!t.fields[f])
      field[0] = 0;
    else if (!field[0])
      qx_str_copy(field, t.fields[f]);
  }
}

qx_twbeditorresource* qx_winbox_wbeditoradd(qx_twbeditorwindow* window, int32_t x, int32_t y) {
  if (!window) return nullptr;
  void* cells = window->resources;
  auto* r = static_cast<qx_twbeditorresource*>(
      qx_array_insertcellend(&window->count, &cells, sizeof(qx_twbeditorresource), kSource, __LINE__));
  window->resources = static_cast<qx_twbeditorresource*>(cells);
  if (r) {
    r->x = x;
    r->y = y;
  }
  return r;
}

void qx_winbox_wbeditordelete(qx_twbeditorwindow* window, int32_t index) {
  if (!window || index < 0 || index >= window->count) return;
  void* cells = window->resources;
  qx_array_deletecell(&window->count, &cells, sizeof(qx_twbeditorresource), index, kSource, __LINE__);
  window->resources = static_cast<qx_twbeditorresource*>(cells);
}

int32_t qx_winbox_wbeditorsave(const qx_twbeditorwindow* window, const char* filename, int32_t backup) {
  if (!window || !filename || !filename[0]) return -1;
  if (backup && qx_file_getsize(filename) > 0) qx_file_backup(filename);
  const std::string text = statements(window);
  return qx_filereplace_write("qx_winbox_wbeditorsave", filename, [&](int32_t handle) {
    const int32_t n = static_cast<int32_t>(text.size());
    const bool ok = qx_file_write(handle, text.data(), n) == n;
    return qx_winbox_wbeditorwritesource(window, handle) == 0 && ok;
  });
}

int32_t qx_winbox_wbeditorload(qx_twbeditorwindow* window, const char* filename) {
  if (!window) return -1;
  qx_winbox_wbeditorfree(window);
  if (!filename || !filename[0]) return -1;
  reader r{-1, qx_file_getsize(filename), 0};
  qx_file_open(filename, &r.handle, QX_FILE_READ);
  if (r.handle < 0) return -1;
  // A file without the window's first statement holds no design.
  int32_t version = 0;
  const bool started = findnumber(r, "wbeditor_start", &version);
  if (started) readwindow(r, window, version);
  qx_file_close(r.handle);
  return started ? 0 : -1;
}
