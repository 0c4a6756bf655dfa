// qx_wbuilder: the editor window. A top view of 32 x 32 grid cells where
// the designer picks blocks (and, in copy mode, paints the first block's
// properties along a drag), a block editor working on the surfaces the mode
// boxes name, a strip of the grid's textures, and menus over the editing
// operations. It reads the grid afresh in every pass: any menu command may
// replace or free it.
#include "qx_wbuilderwindow.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_filewritten.h"
#include "qx_morvatinentry.h"
#include "qx_mouse.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_wbuilder.h"
#include "qx_wbuilderchoose.h"
#include "qx_wbuilderdialog.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

constexpr int32_t kcells = 32;
constexpr int32_t kcell = 8;

qx_twbuilder& state = *qx_wbuilder_getstate();
qx_twbuilderwindow win;
// Whether the left button has been seen up since the last menu action: a
// button still down from the click that closed a dialog (a file selector's
// chosen row over the block view) is not a click on the view.
bool armed = true;
// The grid's file when the window last closed: the window opened again
// forgets it, but the grid it holds is saved all the same.
char lastfile[512] = {};
// A save of the window failed since its last good one: the close says so
// once and stays open.
bool savefailed = false;

// ---- Menus ----

void pluginlaunch() { qx_morvatinentry_pluginlaunch("", nullptr, nullptr, nullptr); }
void newgrid() {
  qx_wbuilder_new();
  state.filename[0] = 0;
}
// Generate says what it made, or that there was no grid to make it from.
void generate(qx_tbase* level) {
  const bool grid = state.block && state.nbblockx > 0 && state.nbblocky > 0;
  qx_wbuilder_generate(level);
  state.flags &= ~QX_WBUILDER_EDITION;
  char text[256];
  if (!grid)
    std::snprintf(text, sizeof text, "%s",
                  "There is no grid to generate a world from.\n"
                  "Make one with File > New, or open one with File > Load.");
  else
    std::snprintf(text, sizeof text, "The world is generated from the grid: %d sectors.\nIt is the level's world now.",
                  qx_world3d_getnbsector(qx_base_getworld3d(level)));
  qx_winbox_request(text, -1, -1);
}
void ungenerate(qx_tbase* level) {
  qx_wbuilder_ungenerate(level);
  state.flags |= QX_WBUILDER_EDITION;
}
void importbitmap() { qx_wbuilder_importbitmap(nullptr); }

// A menu item and what it runs (plain, or on the level); neither: the item
// ends the window.
struct menuitem {
  const char* title;
  const char* item;
  void (*plain)();
  void (*onlevel)(qx_tbase*);
};

const menuitem kmenu[] = {
    {"File", ">New", newgrid, nullptr},
    {"File", "Load", qx_wbuilder_editorload, nullptr},
    {"File", "Save", qx_wbuilder_editorsave, nullptr},
    {"File", "Save as", qx_wbuilder_editorsaveas, nullptr},
    {"File", "Import bitmap", importbitmap, nullptr},
    {"File", "Generate", nullptr, generate},
    {"File", "Ungenerate", nullptr, ungenerate},
    {"File", "Close", qx_wbuilder_free, nullptr},
    {"File", QX_WINBOX_MENUSEPARATOR, nullptr, nullptr},
    {"File", "Import model", qx_wbuilder_importmodeldialog, nullptr},
    {"File", "Import texture", qx_wbuilder_importtexturedialog, nullptr},
    {"File", QX_WINBOX_MENUSEPARATOR, nullptr, nullptr},
    {"File", "Options", qx_morvatinentry_option, nullptr},
    {"File", "View", nullptr, qx_baseed_move},
    {"File", QX_WINBOX_MENUSEPARATOR, nullptr, nullptr},
    {"File", "Exit", nullptr, nullptr},
    {"Bitmap", "Insert", qx_wbuilder_bitmapinsert, nullptr},
    {"Bitmap", "Delete", qx_wbuilder_bitmapdelete, nullptr},
    {"Bitmap", "Edit", qx_wbuilder_bitmapedit, nullptr},
    {"Model", "Insert", qx_wbuilder_modelinsert, nullptr},
    {"Model", "Delete", qx_wbuilder_modeldelete, nullptr},
    {"Model", "Replace", qx_wbuilder_modelreplace, nullptr},
    {"Instanc", "Insert", nullptr, qx_wbuilder_instanceinsert},
    {"Instanc", "Delete", qx_wbuilder_instancedelete, nullptr},
    {"Instanc", "Property", nullptr, qx_wbuilder_instanceproperty},
    {"Light", "Insert", nullptr, qx_wbuilder_lightinsert},
    {"Light", "Delete", qx_wbuilder_lightdelete, nullptr},
    {"Light", "Property", nullptr, qx_wbuilder_lightproperty},
    {"Light", "Export", nullptr, qx_wbuilder_lightexport},
    {"Plugin", "Load", qx_morvatinentry_pluginload, nullptr},
    {"Plugin", "Close", qx_morvatinentry_pluginclose, nullptr},
    {"Plugin", "Launch", pluginlaunch, nullptr},
};

qx_twinboxmenu* makemenu() {
  qx_twinboxmenu* menu = qx_winbox_createmenu();
  for (const menuitem& m : kmenu) qx_winbox_addmenu(menu, m.title, m.item);
  return menu;
}

// Runs the item of the code (title index x 256 + item from 1, the
// separators counted); false when it was "Exit".
bool runmenu(int32_t code) {
  const int32_t title = code >> 8, item = code & 255;
  const qx_twinboxmenu* menu = win.menu;
  if (!menu || title < 0 || title >= menu->count || item < 1 || item > menu->titles[title].itemcount) return true;
  int32_t k = item;
  for (const menuitem& m : kmenu) {
    if (std::strcmp(m.title, menu->titles[title].title) != 0 || --k != 0) continue;
    const int32_t mark = qx_file_getnotwritten()->count, readmark = qx_file_getnotread()->count;
    if (m.plain) m.plain();
    else if (m.onlevel) m.onlevel(win.level);
    else if (std::strcmp(m.item, "Exit") == 0) return false;
    // A load of the item that failed is shown with its file and why.
    qx_winbox_notread(readmark);
    // A save of the item that failed is shown with its file and why, and
    // remembered for the close; a save that works forgets it.
    if (qx_file_getnotwritten()->count != mark) {
      qx_winbox_notwritten(mark);
      savefailed = true;
    } else if (m.plain == qx_wbuilder_editorsave || m.plain == qx_wbuilder_editorsaveas) {
      savefailed = false;
    }
    return true;
  }
  return true;
}

// ---- The selected block and its surfaces ----

qx_twbuilderblock* blockat(int32_t c, int32_t r) {
  return qx_wbuilder_getblock(state.scrollx + c, state.nbblocky - 1 - state.scrolly - r);
}
qx_twbuilderblock* selected() { return blockat(state.cursorx, state.cursory); }

// The surfaces of the active modes, in the order ceiling, ceiling wall,
// floor, floor wall; their count.
int32_t activesurfaces(qx_twbuilderblock* b, qx_twbuildersurface** out) {
  int32_t n = 0;
  if (state.flags & QX_WBUILDER_CEIL) out[n++] = &b->ceil;
  if (state.flags & QX_WBUILDER_CEILWALL) out[n++] = &b->ceilwall;
  if (state.flags & QX_WBUILDER_FLOOR) out[n++] = &b->floor;
  if (state.flags & QX_WBUILDER_FLOORWALL) out[n++] = &b->floorwall;
  return n;
}

// The last used channel of a surface; -1 for a count outside 1..4 (a grid
// loaded from a file may hold any).
int32_t lastchannel(const qx_twbuildersurface& s) { return s.nbchannel >= 1 && s.nbchannel <= 4 ? s.nbchannel - 1 : -1; }

template <class F>
void eachsurface(qx_twbuilderblock* b, F f) {
  qx_twbuildersurface* s[4];
  const int32_t n = activesurfaces(b, s);
  for (int32_t i = 0; i < n; ++i) f(*s[i]);
}

void setchannelfield(qx_twbuilderblock* b, int32_t (qx_twbuildersurface::*field)[4], int32_t value) {
  eachsurface(b, [&](qx_twbuildersurface& s) {
    const int32_t k = lastchannel(s);
    if (k >= 0) (s.*field)[k] = value;
  });
}

bool ceilmode() { return state.flags & (QX_WBUILDER_CEIL | QX_WBUILDER_CEILWALL); }
bool floormode() { return state.flags & (QX_WBUILDER_FLOOR | QX_WBUILDER_FLOORWALL); }

// ---- Copy mode ----

void copybits(qx_twbuilderblock* to, const qx_twbuilderblock* from, int32_t bits) {
  to->flags = (to->flags & ~bits) | (from->flags & bits);
}

void copyblock(qx_twbuilderblock* to, const qx_twbuilderblock* from) {
  const int32_t f = state.flags;
  const bool level = f & QX_WBUILDER_LEVELMOD, shad = f & QX_WBUILDER_SHADMOD, prim = f & QX_WBUILDER_PRIMMOD;
  constexpr int32_t kceilbits = 0x2554, kfloorbits = 0x4AA8;
  if (f & QX_WBUILDER_MODELMOD) {
    std::memcpy(to->modelindex, from->modelindex, sizeof to->modelindex);
    std::memcpy(to->modelposx, from->modelposx, sizeof to->modelposx);
    std::memcpy(to->modelposy, from->modelposy, sizeof to->modelposy);
    std::memcpy(to->modelposz, from->modelposz, sizeof to->modelposz);
    std::memcpy(to->modelangx, from->modelangx, sizeof to->modelangx);
    std::memcpy(to->modelangy, from->modelangy, sizeof to->modelangy);
    std::memcpy(to->modelangz, from->modelangz, sizeof to->modelangz);
  }
  if (f & QX_WBUILDER_COLLISMOD) to->collisionid = from->collisionid;
  if (f & QX_WBUILDER_SECTMOD) {
    to->sector = from->sector;
    to->portal = from->portal;
    to->portalsize = from->portalsize;
  }
  if (f & QX_WBUILDER_CEIL) {
    if (level) copybits(to, from, QX_WBUILDERBLOCK_SHOWCEIL), to->ceilheight = from->ceilheight;
    if (shad) copybits(to, from, kceilbits), to->ceil = from->ceil;
    if (prim) to->ceilprim = from->ceilprim;
  }
  if (f & QX_WBUILDER_CEILWALL) {
    if (level) copybits(to, from, QX_WBUILDERBLOCK_SHOWWALL);
    if (shad) copybits(to, from, kceilbits), to->ceilwall = from->ceilwall;
  }
  if (f & QX_WBUILDER_FLOOR) {
    if (level) copybits(to, from, QX_WBUILDERBLOCK_SHOWFLOOR), to->floorheight = from->floorheight;
    if (shad) copybits(to, from, kfloorbits), to->floor = from->floor;
    if (prim) to->floorprim = from->floorprim;
  }
  if ((f & QX_WBUILDER_FLOORWALL) && shad) copybits(to, from, kfloorbits), to->floorwall = from->floorwall;
}

// ---- Block view input ----

bool inblockview() {
  const int32_t gx = qx_winbox_windowgetrealposxressource(win.window, "Blockeditor");
  const int32_t gy = qx_winbox_windowgetrealposyressource(win.window, "Blockeditor");
  const int32_t mx = qx_mouse_getposx(), my = qx_mouse_getposy();
  return mx >= gx && my >= gy && mx < gx + qx_winbox_windowgetsizexressource(win.window, "Blockeditor") &&
         my < gy + qx_winbox_windowgetsizeyressource(win.window, "Blockeditor");
}

int32_t cellof(int32_t mouse, int32_t gadget) {
  const int32_t c = (mouse - gadget - 4) / kcell;
  return c > kcells - 1 ? kcells - 1 : c;
}

void blockinput() {
  if (!qx_mouse_getleftbutton()) {
    armed = true;
    return;
  }
  if (!armed || !inblockview()) return;
  qx_twbuilderblock* before = selected();
  const int32_t oldx = state.cursorx, oldy = state.cursory;
  state.cursorx = cellof(qx_mouse_getposx(), qx_winbox_windowgetrealposxressource(win.window, "Blockeditor"));
  state.cursory = cellof(qx_mouse_getposy(), qx_winbox_windowgetrealposyressource(win.window, "Blockeditor"));
  qx_twbuilderblock* now = selected();
  if ((state.flags & QX_WBUILDER_COPY) && (oldx != state.cursorx || oldy != state.cursory) && before && now)
    copyblock(now, before);
}

// ---- Gadget actions ----

bool tested(const char* name) { return qx_winbox_windowtestressource(win.window, name) != 0; }

const char* modelname(int32_t i) {
  return i >= 0 && i < state.nbmodel && state.model[i] ? qx_scn3d_getname(state.model[i]) : "";
}

void selectmodel(qx_twbuilderblock* b) {
  const int32_t k = win.index & 3;
  std::string question;
  if (b->modelindex[k] == -1)
    question = "Currently no model are present in current bank, do you want to select one?";
  else
    question = std::string("Currently the model '") + modelname(b->modelindex[k]) +
               "' in present in current bank, do you want to change it?";
  if (qx_winbox_request(question.c_str(), -1, -1) != 0) return;
  b->modelindex[k] = qx_wbuilder_choose("Select model", state.nbmodel, modelname);
}

// Toggles the ceiling bit of a floor bit (one to the left) by mode.
void togglebit(qx_twbuilderblock* b, int32_t floorbit) {
  if (ceilmode()) b->flags ^= floorbit >> 1;
  if (floormode()) b->flags ^= floorbit;
}

void blockactions(qx_twbuilderblock* b) {
  if (tested("Floor")) b->floorheight = win.floor;
  if (tested("Ceiling")) b->ceilheight = win.ceil;
  for (const char* name : {"Disp floor", "Disp ceil", "Disp wall"})
    if (tested(name)) b->flags = win.blockflags;
  if (tested("Sector")) b->sector = win.sector;
  if (tested("Portal")) b->portal = win.portal;
  if (tested("Psiz")) b->portalsize = win.psiz;
  if (tested("Collision")) qx_winbox_idmodify("Collision id", &b->collisionid, -1, -1);
  if (tested("Prim")) {
    if (state.flags & QX_WBUILDER_CEIL) b->ceilprim = win.prim;
    if (state.flags & QX_WBUILDER_FLOOR) b->floorprim = win.prim;
  }
  if (tested("Shader")) {
    const int32_t shader = qx_baseed_selectnamedrender();
    if (shader != -1) setchannelfield(b, &qx_twbuildersurface::shader, shader);
  }
  if (tested("Channel")) eachsurface(b, [](qx_twbuildersurface& s) { s.nbchannel = win.channel; });
  if (tested("Color")) {
    const uint32_t c = static_cast<uint32_t>(win.color[0]) << 24 | static_cast<uint32_t>(win.color[1]) << 16 |
                       static_cast<uint32_t>(win.color[2]) << 8 | static_cast<uint32_t>(win.color[3]);
    eachsurface(b, [c](qx_twbuildersurface& s) {
      const int32_t k = lastchannel(s);
      if (k >= 0) s.color[k] = c;
    });
  }
  if (tested("Select model")) selectmodel(b);
  const int32_t k = win.index & 3;
  int32_t* slots[6] = {b->modelposx, b->modelposy, b->modelposz, b->modelangx, b->modelangy, b->modelangz};
  const char* names[6] = {"Mpx", "Mpy", "Mpz", "Max", "May", "Maz"};
  for (int32_t i = 0; i < 6; ++i)
    if (tested(names[i])) slots[i][k] = i < 3 ? win.modelpos[i] : win.modelang[i - 3];
  const struct {
    const char* name;
    int32_t floorbit;
  } bits[] = {{"Hide", QX_WBUILDERBLOCK_HIDEFLOOR},           {"Two sided", QX_WBUILDERBLOCK_TWOSIDEDFLOOR},
              {"Refmap", QX_WBUILDERBLOCK_REFMAPFLOOR},       {"Envlight", QX_WBUILDERBLOCK_ENVLIGHTFLOOR},
              {"Envmap", QX_WBUILDERBLOCK_ENVMAPFLOOR},       {"Mirrormap", QX_WBUILDERBLOCK_MIRRORMAPFLOOR}};
  for (const auto& bit : bits)
    if (tested(bit.name)) togglebit(b, bit.floorbit);
}

// Slot n of the strip: bitmap first + n, limited to the last one.
void picktexture(qx_twbuilderblock* b, int32_t n) {
  int32_t t = win.texturefirst + n;
  if (t > state.nbbitmap - 1) t = state.nbbitmap - 1;
  if (t >= 0) setchannelfield(b, &qx_twbuildersurface::texture, t);
}

const char* const kslots[8] = {"Texture0", "Texture1", "Texture2", "Texture3",
                               "Texture4", "Texture5", "Texture6", "Texture7"};

void actions() {
  if (qx_twbuilderblock* b = selected()) blockactions(b);
  if (tested("Size")) state.blocksize = static_cast<float>(win.size);
  if (tested("Update view")) qx_wbuilderdialog_preview(win.level);
  if (tested("Move view")) qx_baseed_move(win.level);
  for (int32_t n = 0; n < 8; ++n)
    if (tested(kslots[n]))
      if (qx_twbuilderblock* b = selected()) picktexture(b, n);
}

// ---- Refresh and drawing ----

void refresh() {
  if (qx_twbuilderblock* b = selected()) {
    win.blockflags = b->flags;
    win.floor = b->floorheight;
    win.ceil = b->ceilheight;
    win.sector = b->sector;
    win.portal = b->portal;
    win.psiz = b->portalsize;
    if (state.flags & QX_WBUILDER_CEIL) win.prim = b->ceilprim;
    if (state.flags & QX_WBUILDER_FLOOR) win.prim = b->floorprim;
    const int32_t k = win.index & 3;
    win.modelpos[0] = b->modelposx[k], win.modelpos[1] = b->modelposy[k], win.modelpos[2] = b->modelposz[k];
    win.modelang[0] = b->modelangx[k], win.modelang[1] = b->modelangy[k], win.modelang[2] = b->modelangz[k];
    qx_twbuildersurface* s[4];
    const int32_t n = activesurfaces(b, s);
    if (n > 0) {
      const qx_twbuildersurface& last = *s[n - 1];
      win.channel = last.nbchannel;
      const int32_t c = lastchannel(last);
      if (c >= 0) {
        const uint32_t v = last.color[c];
        win.color[0] = static_cast<int32_t>(v >> 24), win.color[1] = static_cast<int32_t>(v >> 16 & 255);
        win.color[2] = static_cast<int32_t>(v >> 8 & 255), win.color[3] = static_cast<int32_t>(v & 255);
      }
    }
  }
  win.size = static_cast<int32_t>(state.blocksize + (state.blocksize < 0 ? -0.5f : 0.5f));
  win.texturemax = state.nbbitmap - 1;
}

bool built(const qx_twbuilderblock* b) {
  return (b->flags & QX_WBUILDERBLOCK_SHOWFLOOR) || b->floorheight != 0 || b->ceilheight != 0;
}

// A neighbour that differs: it exists and its heights or its shown floor do not match.
bool differs(const qx_twbuilderblock* b, const qx_twbuilderblock* n) {
  return n && (n->floorheight != b->floorheight || n->ceilheight != b->ceilheight ||
               !(n->flags & QX_WBUILDERBLOCK_SHOWFLOOR));
}

void box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r, int32_t g, int32_t b) {
  qx_winbox_windowdrawbox(win.window, x, y, w, h, 255, r, g, b, 0, 255, 255, 255, 255);
}
void pixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
  qx_winbox_windowdrawpixel(win.window, x, y, 255, r, g, b, 0, 255, 255, 255, 255);
}

// The cells in passes (fills, shapes, model dots, edges), so that a later
// cell's fill does not cover an earlier cell's edge.
void drawblockview() {
  const qx_twbressource* g = qx_winbox_windowgetressource(win.window, "Blockeditor");
  if (!g) return;
  const int32_t ox = g->x + 4, oy = g->y + 4;
  const bool sectors = state.flags & QX_WBUILDER_SHOWSECTOR;
  for (int32_t r = 0; r < kcells; ++r)
    for (int32_t c = 0; c < kcells; ++c) {
      const qx_twbuilderblock* b = blockat(c, r);
      if (!b || !built(b)) continue;
      if (sectors) box(ox + kcell * c, oy + kcell * r, kcell, kcell, 0, 16 * (b->sector & 15), 0);
      else box(ox + kcell * c, oy + kcell * r, kcell, kcell, 0, 0, 16 * (b->floorheight & 15));
    }
  for (int32_t r = 0; r < kcells; ++r)
    for (int32_t c = 0; c < kcells; ++c) {
      const qx_twbuilderblock* b = blockat(c, r);
      if (!b || b->floorprim < 1 || b->floorprim > 4) continue;
      for (int32_t dy = 0; dy <= kcell; ++dy)
        for (int32_t dx = 0; dx <= kcell; ++dx) {
          const int32_t p = b->floorprim;
          if ((p == 1 && dx >= dy) || (p == 2 && dx + dy >= kcell) || (p == 3 && dx + dy <= kcell) ||
              (p == 4 && dy >= dx))
            pixel(ox + kcell * c + dx, oy + kcell * r + dy, 128, 128, 128);
        }
    }
  const int32_t k = win.index & 3;
  for (int32_t r = 0; r < kcells; ++r)
    for (int32_t c = 0; c < kcells; ++c) {
      const qx_twbuilderblock* b = blockat(c, r);
      if (b && b->modelindex[k] != -1) pixel(ox + kcell * c + 4, oy + kcell * r + 4, 255, 255, 255);
    }
  for (int32_t r = 0; r < kcells; ++r)
    for (int32_t c = 0; c < kcells; ++c) {
      const qx_twbuilderblock* b = blockat(c, r);
      if (!b) continue;
      const int32_t x = ox + kcell * c, y = oy + kcell * r;
      if (r > 0 && differs(b, blockat(c, r - 1))) box(x, y, kcell, 1, 255, 255, 255);
      if (c > 0 && differs(b, blockat(c - 1, r))) box(x, y, 1, kcell, 255, 255, 255);
      if (differs(b, blockat(c, r + 1))) box(x, y + kcell, kcell, 1, 255, 255, 255);
      if (differs(b, blockat(c + 1, r))) box(x + kcell, y, 1, kcell, 255, 255, 255);
    }
  box(ox + kcell * state.cursorx, oy + kcell * state.cursory, kcell, kcell, 255, 255, 255);
}

// The scroller's shown position eases toward the value it was clicked to:
// both are limited, or the strip would drift past the last full page.
void limitstrip(int32_t* v) {
  if (*v > state.nbbitmap - 8) *v = state.nbbitmap - 8;
  if (*v < 0) *v = 0;
}

void drawstrip() {
  limitstrip(&win.texturefirst);
  limitstrip(&win.texturevalue);
  for (int32_t n = 0; n < 8 && win.texturefirst + n < state.nbbitmap; ++n) {
    const qx_twbressource* g = qx_winbox_windowgetressource(win.window, kslots[n]);
    qx_tbitmap* copy = qx_bitmap_copy(state.bitmap[win.texturefirst + n]);
    if (!g || !copy) {
      qx_bitmap_free(copy);
      continue;
    }
    qx_bitmap_changesize(copy, 64, 64);
    qx_winbox_windowdrawbitmap(win.window, g->x + 4, g->y + 4, copy, 0, 255, 255, 255, 255);
    qx_bitmap_free(copy);
  }
}

// ---- The window ----

void checkbox(const char* name, int32_t x, int32_t y, int32_t bit, int32_t* bound) {
  qx_winbox_windowcreatecheckboxressource(win.window, name, name, x, y, bit, 0, bound, 0);
}
void number(const char* name, int32_t x, int32_t y, int32_t digits, int32_t lo, int32_t hi, int32_t* bound) {
  qx_winbox_windowcreateintinputressource(win.window, name, name, x, y, digits, lo, hi, bound, 0);
}
void button(const char* name, const char* text, int32_t x, int32_t y) {
  qx_winbox_windowcreatebuttonressource(win.window, name, text, nullptr, x, y, 0, 0, 0);
}

void addgadgets() {
  qx_twbwindow* w = win.window;
  qx_winbox_windowcreateboxressource(w, "Blockeditor", "", 2, 10, 128, 128, 0);
  const int32_t slotx[8] = {2, 39, 76, 113, 150, 187, 224, 261};
  for (int32_t n = 0; n < 8; ++n) qx_winbox_windowcreateblackboxressource(w, kslots[n], "", slotx[n], 179, 32, 32, 0);
  qx_winbox_windowcreatehscrollerressource(w, "Pointertext", "", 2, 216, &win.texturemin, &win.texturemax, 4,
                                           &win.texturefirst, &win.texturevalue, 0);
  number("Floor", 150, 19, 5, 0, 255, &win.floor);
  number("Ceiling", 150, 31, 5, 0, 255, &win.ceil);
  button("Update view", "Update view", 96, 143);
  number("Posx", 130, 216, 5, -65535, 65535, &state.posx);
  number("Posy", 177, 216, 5, -65535, 65535, &state.posy);
  number("Posz", 225, 216, 5, -65535, 65535, &state.posz);
  number("Size", 272, 216, 5, -65535, 65535, &win.size);
  qx_winbox_windowcreategroupboxressource(w, "Grid", "Grid", 147, 123, 166, 48, 0);
  qx_winbox_windowcreategroupboxressource(w, "Block", "Block", 147, 10, 166, 108, 0);
  checkbox("Disp floor", 150, 43, QX_WBUILDERBLOCK_SHOWFLOOR, &win.blockflags);
  checkbox("Disp ceil", 150, 53, QX_WBUILDERBLOCK_SHOWCEIL, &win.blockflags);
  checkbox("Disp wall", 150, 63, QX_WBUILDERBLOCK_SHOWWALL, &win.blockflags);
  qx_winbox_windowcreatehscrollerressource(w, "Hscroller", "", 2, 143, &win.hmin, &state.nbblockx, 4, &state.scrollx,
                                           &win.hvalue, 0);
  qx_winbox_windowcreatevscrollerressource(w, "Vscroller", "", 135, 58, &win.vmin, &state.nbblocky, 4,
                                           &state.scrolly, &win.vvalue, 0);
  const struct {
    const char* name;
    int32_t x, y, bit;
  } modes[] = {{"Copy mode", 150, 132, QX_WBUILDER_COPY},       {"Ceiling mod", 203, 133, QX_WBUILDER_CEIL},
               {"Floor mode", 262, 133, QX_WBUILDER_FLOOR},     {"Cwall mode", 203, 143, QX_WBUILDER_CEILWALL},
               {"Fwall mode", 262, 143, QX_WBUILDER_FLOORWALL}, {"Disp sect", 150, 142, QX_WBUILDER_SHOWSECTOR},
               {"Level mod", 150, 153, QX_WBUILDER_LEVELMOD},   {"Shad mode", 203, 153, QX_WBUILDER_SHADMOD},
               {"Collis mod", 262, 153, QX_WBUILDER_COLLISMOD}, {"Sect mod", 150, 163, QX_WBUILDER_SECTMOD},
               {"Prim mod", 203, 163, QX_WBUILDER_PRIMMOD},     {"Model mod", 262, 163, QX_WBUILDER_MODELMOD},
               {"Enabled", 87, 216, QX_WBUILDER_EDITION}};
  for (const auto& m : modes) checkbox(m.name, m.x, m.y, m.bit, &state.flags);
  number("Sector", 210, 52, 5, 0, 255, &win.sector);
  number("Portal", 210, 64, 5, 0, 4, &win.portal);
  number("Psiz", 269, 64, 5, 0, 255, &win.psiz);
  button("Collision", "Collision", 150, 73);
  button("Shader", "Shader", 150, 87);
  number("Channel", 210, 87, 5, 1, 4, &win.channel);
  qx_winbox_windowcreatecolorressource(w, "Color", "Color", 269, 87, &win.color[0], &win.color[1], &win.color[2],
                                       &win.color[3], 0);
  number("Prim", 269, 52, 5, 0, 4, &win.prim);
  number("Index", 265, 14, 5, 0, 3, &win.index);
  button("Select model", "Select model", 210, 13);
  const char* pos[3] = {"Mpx", "Mpy", "Mpz"};
  const char* ang[3] = {"Max", "May", "Maz"};
  for (int32_t i = 0; i < 3; ++i) {
    number(pos[i], 210 + 35 * i, 26, 3, INT32_MIN, INT32_MAX, &win.modelpos[i]);
    number(ang[i], 210 + 35 * i, 38, 3, 0, 8191, &win.modelang[i]);
  }
  checkbox("Hide", 150, 100, QX_WBUILDERBLOCK_HIDEFLOOR, &win.blockflags);
  checkbox("Two sided", 150, 110, QX_WBUILDERBLOCK_TWOSIDEDFLOOR, &win.blockflags);
  checkbox("Envlight", 210, 100, QX_WBUILDERBLOCK_ENVLIGHTFLOOR, &win.blockflags);
  checkbox("Envmap", 210, 110, QX_WBUILDERBLOCK_ENVMAPFLOOR, &win.blockflags);
  checkbox("Refmap", 269, 100, QX_WBUILDERBLOCK_REFMAPFLOOR, &win.blockflags);
  checkbox("Mirrormap", 269, 110, QX_WBUILDERBLOCK_MIRRORMAPFLOOR, &win.blockflags);
  qx_winbox_windowcreatelineressource(w, "Line", "", 2, 175, 315, 0);
  qx_winbox_windowcreatelineressource(w, "Line", "", 210, 79, 104, 0);
  button("Move view", " Move view ", 96, 157);
}

// The close (its box or File > Exit) asks first when no file holds the grid
// as it is: neither the one it was loaded from or saved to, in this window or
// when it last closed, nor the project's grid file. Closed, the grid stays
// until the editor's end frees it. Unanswered for want of input, the
// question leaves as well.
bool gridsaved() {
  if (!state.block || state.nbblockx <= 0 || state.nbblocky <= 0) return true;
  const std::vector<uint8_t> grid = qx_filewritten_bytes([](const char* name) { qx_wbuilder_save(name); });
  return qx_filewritten_holds(state.filename, grid) || qx_filewritten_holds(lastfile, grid) ||
         qx_filewritten_holds(qx_baseed_getstate()->wbuilderfilename, grid);
}
bool leaving() {
  if (gridsaved()) return true;
  if (savefailed && qx_driver_isinputpossible()) {
    savefailed = false;
    qx_winbox_request("The grid was not saved: its save failed.\nThe world builder stays open: File > Save as keeps "
                      "the grid in another file.",
                      -1, -1);
    return false;
  }
  return qx_winbox_request("The grid is not saved: File > Save keeps it in a .wbr file.\nClose the world builder?", -1,
                           -1) == 0 ||
         !qx_driver_isinputpossible();
}

void draw() {
  qx_winbox_windowdisplay(win.window);
  drawblockview();
  drawstrip();
}

void run() {
  int32_t event = 0;
  for (;;) {
    if (event > 0) {
      if (!runmenu(event) && leaving()) break;
      armed = false;
    }
    blockinput();
    actions();
    refresh();
    draw();
    int32_t x = 0, y = 0;
    if (qx_mouse_getleftbutton() && inblockview()) {
      qx_mouse_displaydynamic();
      event = qx_winbox_windowtestdynamic(win.window, &x, &y);
    } else {
      event = qx_winbox_windowtest(win.window, &x, &y);
      // The test drew the window again over the block view after a click
      // on a gadget: the view is drawn back before the actions, so that
      // the dialog a button opens stands over the whole tool.
      draw();
    }
    if (event == -1) {
      if (leaving()) break;
      // Staying: the click that answered the question is not a click on
      // the block view beneath it.
      armed = false;
    }
  }
}

}  // namespace

qx_twbuilderwindow* qx_wbuilder_getwindow() { return &win; }

void qx_wbuilder_launch(qx_tbase* level) {
  if (win.window || !qx_baseed_runnable(level, "for the world builder")) return;
  if (state.filename[0]) qx_str_copy(lastfile, state.filename);
  state.filename[0] = 0;
  state.flags &= ~QX_WBUILDER_COPY;
  win = qx_twbuilderwindow{};
  savefailed = false;
  win.level = level;
  win.menu = makemenu();
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("World builder", 317, 218, 1, qx_winbox_getcolor1(),
                                                     qx_winbox_getcolor2(), qx_winbox_getcolor3());
  win.window = qx_winbox_windowcreate("World builder", content, win.menu, 0, -1, -1);
  if (!win.window) {
    qx_bitmap_free(content);
    qx_winbox_freemenu(win.menu);
    win = qx_twbuilderwindow{};
    return;
  }
  win.channel = 1;
  win.texturemax = state.nbbitmap - 1;
  win.hvalue = state.scrollx;
  win.vvalue = state.scrolly;
  addgadgets();
  run();
  qx_winbox_windowkill(win.window);
  win = qx_twbuilderwindow{};
}
