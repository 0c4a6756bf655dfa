// The image editor's window: a menu bar, a panel of icon buttons, check
// boxes, inputs and palette swatches over the full-screen picture view;
// every entry and button dispatched to the editor's operations until the
// user quits.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_limnar.h"
#include "qx_limnarstate.h"
#include "qx_morvatinentry.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

qx_tlimnarstate& S = qx_limnar_state;

constexpr const char* kQuestion = "Do you want to quit Limnar?";
// Units the swatches sit lower in the "Palette" box (and the window is
// taller) than a box without a title would need: the box's title shows
// above them, not under them.
constexpr int32_t kPaletteTitle = 7;

const char* const kMenu[][19] = {
    {"File", "New picture", "Set size", "Change size", QX_WINBOX_MENUSEPARATOR, "Load", "Save", "Save as",
     QX_WINBOX_MENUSEPARATOR, "Load brush", "Save brush", QX_WINBOX_MENUSEPARATOR, "Option", "View file",
     "Shift view", "Shift picture", "Undo", QX_WINBOX_MENUSEPARATOR, "Quit limnar"},
    {"Draw", "Point", "Line", "Square", "Box", "Curve", "Circle", "Elipse", "Fill", "Fill h line", "Fill v line"},
    {"Brush", "Get point", "Get color", "Create", "Create smooth", "Move", "Copy", "Mirror h", "Mirror v", "Rotate",
     "Set size", "Change size", "Set small text", "Set text"},
    {"Colors", "Import", "Default", "Copy", "Gradient", "Scan", "Monochrome", "Adjust", "Copy block", "Reduce",
     "Organize"},
    {"Filter", "Smooth", "Monochrome", "Add color", "Replace color", "Rgb to alpha", "Alpha to rgb",
     "Height to norm", "Norm to height"},
    {"Video", "Make video", "Video info"},
    {"Plugin", "Load", "Close", "Launch"},
};

struct iconbutton {
  const char* name;
  int32_t x, y, icon;
};
constexpr iconbutton kIcons[] = {
    {"Quit", 2, 10, 56},          {"New", 15, 10, 18},           {"Change size", 2, 23, 19},
    {"Set size", 15, 23, 20},     {"Load", 2, 36, 16},           {"Save", 15, 36, 17},
    {"Undo", 2, 49, 39},          {"Option", 15, 49, 27},        {"View", 2, 62, 28},
    {"Shift picture", 15, 62, 48}, {"Get point", 2, 75, 0},      {"Draw point", 15, 75, 1},
    {"Draw line", 2, 88, 2},      {"Draw square", 15, 88, 3},    {"Draw box", 2, 101, 4},
    {"Draw curve", 15, 101, 5},   {"Draw circle", 2, 114, 6},    {"Draw elipse", 15, 114, 7},
    {"Fill", 2, 127, 8},          {"Fillh", 15, 127, 9},         {"Fillv", 2, 140, 10},
    {"Draw text", 15, 140, 11},   {"Load brush", 2, 153, 16},    {"Save brush", 15, 153, 17},
    {"Move", 2, 166, 23},         {"Copy", 15, 166, 22},         {"Mirrorh", 2, 179, 24},
    {"Mirrorv", 15, 179, 25},     {"Rotate", 2, 192, 26},        {"Empty", 15, 192, 58},
    {"Brush set size", 2, 205, 20}, {"Brush change size", 15, 205, 19}, {"Shift view", 161, 159, 48},
    {"Make video", 229, 154, 12}, {"Video info", 242, 154, 15},  {"Filter smooth", 261, 154, 37},
    {"Filter monochrome", 274, 154, 32}, {"Filter add color", 287, 154, 33},
    {"Filter replace color", 300, 154, 29}, {"Color import", 183, 179, 16}, {"Color default", 196, 179, 21},
    {"Color copy", 209, 179, 29}, {"Color gradient", 222, 179, 30}, {"Color scan", 235, 179, 31},
    {"Color monochrome", 248, 179, 32}, {"Color adjust", 261, 179, 33}, {"Color copy block", 274, 179, 34},
    {"Color reduce", 287, 179, 35}, {"Color organize", 300, 179, 36},
};
constexpr int32_t kNbIcon = sizeof kIcons / sizeof kIcons[0];

// Ends the loop when set by an action.
bool leaving;

void asknew() {
  if (qx_winbox_request("Delete current picture?", -1, -1) == 0) qx_limnar_newpicture();
}
// A load cancelled or refused (the refusal said in a box) keeps the picture
// being edited: nothing drawn is lost for a file that was not read.
void load() {
  qx_tbitmap* loaded = qx_limnar_load();
  if (!loaded) return;
  qx_limnar_recordundo();
  qx_bitmap_free(S.bitmap);
  S.bitmap = loaded;
  qx_bitmap_crunch(S.bitmap, 0);
}
void save() {
  qx_limnar_save(S.bitmap);
  qx_bitmap_crunch(S.bitmap, 0);
}
void saveas() {
  qx_limnar_saveas(S.bitmap);
  qx_bitmap_crunch(S.bitmap, 0);
}
// A brush is read from its own file: the picture keeps its file name, so
// that a later Save does not write the picture over the brush's file. A
// load cancelled or refused (the refusal said in a box) keeps the brush
// there is.
void loadbrush() {
  qx_tbitmap* loaded = qx_limnar_loadfile(false);
  if (!loaded) return;
  qx_limnar_setbrush(loaded);
  qx_bitmap_crunch(S.brush, 0);
  qx_bitmap_crunch(S.bitmap, 0);
}
void savebrush() {
  if (!S.brush) return;
  qx_limnar_saveas(S.brush);
  qx_bitmap_crunch(S.brush, 0);
}
void quit() {
  if (qx_winbox_request(kQuestion, -1, -1) == 0) leaving = true;
}
void heighttonorm() {
  qx_limnar_recordundo();
  qx_bitmap_heighttonormalmap(S.bitmap);
}
void normtoheight() {
  qx_limnar_recordundo();
  qx_bitmap_normaltoheightmap(S.bitmap);
}
void pluginlaunch() { qx_morvatinentry_pluginlaunch("", nullptr, nullptr, nullptr); }

// Menu entry (title, item), its button (or none) and the action, in the
// order they are tested.
struct dispatch {
  const char* title;
  const char* item;
  const char* button;
  void (*action)();
};
constexpr dispatch kDispatch[] = {
    {"File", "New picture", "New", asknew},
    {"File", "Set size", "Set size", qx_limnar_setsize},
    {"File", "Change size", "Change size", qx_limnar_changesize},
    {"File", "Load", "Load", load},
    {"File", "Save", "Save", save},
    {"File", "Save as", nullptr, saveas},
    {"File", "Load brush", "Load brush", loadbrush},
    {"File", "Save brush", "Save brush", savebrush},
    {"File", "Shift view", "Shift view", qx_limnar_shiftview},
    {"File", "Shift picture", "Shift picture", qx_limnar_shiftpicture},
    {"File", "Undo", "Undo", qx_limnar_undo},
    {"File", "Option", "Option", qx_morvatinentry_option},
    {"File", "View file", "View", qx_limnar_viewpict},
    {"File", "Quit limnar", "Quit", quit},
    {"Draw", "Point", "Draw point", qx_limnar_drawpoint},
    {"Draw", "Line", "Draw line", qx_limnar_drawline},
    {"Draw", "Square", "Draw square", qx_limnar_drawsquare},
    {"Draw", "Box", "Draw box", qx_limnar_drawbox},
    {"Draw", "Curve", "Draw curve", qx_limnar_drawcurve},
    {"Draw", "Circle", "Draw circle", qx_limnar_drawcircle},
    {"Draw", "Elipse", "Draw elipse", qx_limnar_drawelipse},
    {"Draw", "Fill", "Fill", qx_limnar_drawfill},
    {"Draw", "Fill h line", "Fillh", qx_limnar_drawfillh},
    {"Draw", "Fill v line", "Fillv", qx_limnar_drawfillv},
    {"Brush", "Get point", "Get point", qx_limnar_brushgetpoint},
    {"Brush", "Get color", nullptr, qx_limnar_brushgetcolor},
    {"Brush", "Create", nullptr, qx_limnar_brushcreate},
    {"Brush", "Create smooth", nullptr, qx_limnar_brushcreatesmooth},
    {"Brush", "Move", "Move", qx_limnar_brushmove},
    {"Brush", "Copy", "Copy", qx_limnar_brushcopy},
    {"Brush", "Mirror h", "Mirrorh", qx_limnar_brushmirrorh},
    {"Brush", "Mirror v", "Mirrorv", qx_limnar_brushmirrorv},
    {"Brush", "Rotate", "Rotate", qx_limnar_brushrotate},
    {"Brush", "Set size", "Brush set size", qx_limnar_brushsetsize},
    {"Brush", "Change size", "Brush change size", qx_limnar_brushchangesize},
    {"Brush", "Set small text", nullptr, qx_limnar_brushsetsmalltext},
    {"Brush", "Set text", "Draw text", qx_limnar_brushsettext},
    {"Colors", "Import", "Color import", qx_limnar_colorsimport},
    {"Colors", "Default", "Color default", qx_limnar_colorsdefault},
    {"Colors", "Copy", "Color copy", qx_limnar_colorscopy},
    {"Colors", "Gradient", "Color gradient", qx_limnar_colorsgradient},
    {"Colors", "Scan", "Color scan", qx_limnar_colorsscan},
    {"Colors", "Monochrome", "Color monochrome", qx_limnar_colorsmonochrome},
    {"Colors", "Adjust", "Color adjust", qx_limnar_colorsadjust},
    {"Colors", "Copy block", "Color copy block", qx_limnar_colorscopyblock},
    {"Colors", "Reduce", "Color reduce", qx_limnar_colorsreduce},
    {"Colors", "Organize", "Color organize", qx_limnar_colorsorganize},
    {"Filter", "Smooth", "Filter smooth", qx_limnar_filtersmooth},
    {"Filter", "Monochrome", "Filter monochrome", qx_limnar_filtermonochrome},
    {"Filter", "Add color", "Filter add color", qx_limnar_filteraddcolor},
    {"Filter", "Replace color", "Filter replace color", qx_limnar_filterreplacecolor},
    {"Filter", "Rgb to alpha", nullptr, qx_limnar_filterrgbtoalpha},
    {"Filter", "Alpha to rgb", nullptr, qx_limnar_filteralphatorgb},
    {"Filter", "Height to norm", nullptr, heighttonorm},
    {"Filter", "Norm to height", nullptr, normtoheight},
    {"Video", "Make video", "Make video", qx_limnar_createvideo},
    {"Video", "Video info", "Video info", qx_limnar_printvideoinfo},
    {"Plugin", "Load", nullptr, qx_morvatinentry_pluginload},
    {"Plugin", "Close", nullptr, qx_morvatinentry_pluginclose},
    {"Plugin", "Launch", nullptr, pluginlaunch},
};

qx_twinboxmenu* makemenu() {
  qx_twinboxmenu* menu = qx_winbox_createmenu();
  for (const auto& title : kMenu)
    for (int32_t i = 1; i < 19 && title[i]; ++i) qx_winbox_addmenu(menu, title[0], title[i]);
  return menu;
}

void addgadgets(qx_twbwindow* w, qx_tbitmap* const* icons) {
  qx_winbox_windowcreatecharinputressource(w, "Name", "Name", 28, 10, 64, S.namebuffer, 0);
  qx_winbox_windowcreateintinputressource(w, "Size x", "Size x", 28, 22, 5, 0, 4096, &S.sizex, 0);
  qx_winbox_windowcreateintinputressource(w, "Size y", "Size y", 103, 22, 5, 0, 4096, &S.sizey, 0);
  qx_winbox_windowcreateintinputressource(w, "Bit per pixel [8;16;24;32]", "Bit per pixel [8;16;24;32]", 176, 22, 5,
                                          0, 32, &S.bitpixel, 0);
  qx_winbox_windowcreatelineressource(w, "Line0", "Line0", 28, 34, 287, 0);
  qx_winbox_windowcreateboxressource(w, "Picture", "Picture", 28, 39, 128, 128, 0);
  qx_winbox_windowcreateboxressource(w, "Brush", "Brush", 247, 39, 64, 64, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Draw bar", "Draw bar", 161, 39, QX_LIMNAR_DRAWBAR, QX_LIMNAR_DRAWBAR,
                                          &S.flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Coordinate", "Coordinate", 161, 49, QX_LIMNAR_COORDINATE,
                                          QX_LIMNAR_COORDINATE, &S.flags, 0);
  qx_winbox_windowcreatecheckboxressource(w, "Change palette", "Change palette", 161, 59, QX_LIMNAR_CHANGEPALETTE,
                                          QX_LIMNAR_CHANGEPALETTE, &S.flags, 0);
  qx_winbox_windowcreateintinputressource(w, "Zoom", "Zoom", 161, 69, 5, 0, 3, &S.zoom, 0);
  qx_winbox_windowcreateintinputressource(w, "Precision", "Precision", 161, 81, 5, 0, 255, &S.precision, 0);
  qx_winbox_windowcreatecharinputressource(w, "Render", "Render", 161, 93, 14, S.modename, 0);
  // Right of the "Render" label, which it would cover at the input's end.
  qx_winbox_windowcreatebuttonressource(w, "Mode", "Mode", nullptr, 247, 93, 0, 0, 0);
  const struct {
    const char* name;
    int32_t y, bit;
  } channels[] = {{"Alpha", 105, QX_LIMNAR_ALPHA},
                  {"Red", 115, QX_LIMNAR_RED},
                  {"Green", 125, QX_LIMNAR_GREEN},
                  {"Blue", 135, QX_LIMNAR_BLUE}};
  for (const auto& c : channels)
    qx_winbox_windowcreatecheckboxressource(w, c.name, c.name, 161, c.y, c.bit, c.bit, &S.flags, 0);
  qx_winbox_windowcreatecolorressource(w, "Brush color", "Brush color", 247, 108, &S.brushcolor[0], &S.brushcolor[1],
                                       &S.brushcolor[2], &S.brushcolor[3], 0);
  qx_winbox_windowcreategroupboxressource(w, "Video", "Video", 226, 145, 27, 20, 0);
  qx_winbox_windowcreategroupboxressource(w, "Filter", "Filter", 258, 145, 53, 20, 0);
  qx_winbox_windowcreategroupboxressource(w, "Color", "Color", 180, 170, 131, 20, 0);
  qx_winbox_windowcreategroupboxressource(w, "Palette", "Palette", 53, 195, 258, 18 + kPaletteTitle, 0);
  for (int32_t k = 0; k < kNbIcon; ++k)
    qx_winbox_windowcreateinvisiblebuttonressource(w, kIcons[k].name, "", icons[k], kIcons[k].x, kIcons[k].y, 12, 12,
                                                   0);
  for (int32_t n = 0; n < 256; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Color%d", n);
    qx_winbox_windowcreateboxressource(w, name, "", 53 + 4 * (n % 64) + 2, 195 + kPaletteTitle + 4 * (n / 64) + 2, 2,
                                       2, 0);
  }
}

void depthtyped() {
  qx_limnar_recordundo();
  const int32_t depth = S.bitpixel;
  if (depth == 8 || depth == 16) {
    const bool dither = qx_field_getnamedkeyint(qx_sys_getfield(), "morvatin_dithering", -1) != 0;
    qx_tbitmap* reference = dither ? qx_bitmap_copy(S.bitmap) : nullptr;
    qx_bitmap_convert(S.bitmap, depth);
    if (reference) qx_bitmap_dither(S.bitmap, reference);
    qx_bitmap_free(reference);
  } else if (depth == 24 || depth == 32) {
    qx_bitmap_convert(S.bitmap, depth);
  } else {
    S.bitpixel = qx_bitmap_getbitpixel(S.bitmap);
  }
}

// Every drawing mode by the name the "Render" field shows, in mode order;
// the current one armed.
void choosemode() {
  qx_winbox_freeselect();
  for (int32_t mode = 0; qx_limnar_modename(mode); ++mode) qx_winbox_addselect(0, qx_limnar_modename(mode), 0);
  int32_t value = 0;
  char buffer[512] = {};
  if (const char* current = qx_limnar_modename(S.brushmode)) qx_str_copy(buffer, current);
  const int32_t chosen = qx_winbox_select("Select brush mode", &value, buffer, -1, -1, 0);
  if (qx_limnar_modename(chosen)) S.brushmode = chosen;
}

// The checks of one pass, with the event of the last wait.
void checks(qx_twbwindow* w, qx_twinboxmenu* menu, int32_t event) {
  if (qx_winbox_windowtestressource(w, "Name")) qx_bitmap_setname(S.bitmap, S.namebuffer);
  if (qx_winbox_windowtestressource(w, "Bit per pixel [8;16;24;32]")) depthtyped();
  for (const char* seen : {"Line0", "Picture", "Brush", "Zoom", "Draw bar", "Coordinate"})
    qx_winbox_windowtestressource(w, seen);
  if (qx_winbox_windowtestressource(w, "Brush color"))
    qx_bitmap_setpalette(S.bitmap, S.currentpalette, S.brushcolor[0], S.brushcolor[1], S.brushcolor[2],
                         S.brushcolor[3]);
  if (qx_winbox_windowtestressource(w, "Mode")) choosemode();
  for (int32_t n = 0; n < 256; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Color%d", n);
    if (!qx_winbox_windowtestressource(w, name)) continue;
    S.oldpalette = S.lastpalette;
    S.lastpalette = S.currentpalette;
    S.currentpalette = n;
    // The entry's colour with the alpha stored in it ("Brush color" keeps
    // the dialog's alpha there); an entry never set holds alpha 0 (the
    // colour cube a deeper picture gets), which would draw nothing: it is
    // taken opaque.
    int32_t* c = S.brushcolor;
    qx_bitmap_getpalette(S.bitmap, n, &c[0], &c[1], &c[2], &c[3]);
    if (c[0] == 0) c[0] = 255;
    qx_limnar_setbrush(nullptr);
  }
  for (const dispatch& d : kDispatch) {
    const bool chosen = event > 0 && event == qx_winbox_getmenu(menu, d.title, d.item);
    if (chosen || (d.button && qx_winbox_windowtestressource(w, d.button))) {
      // A save or load of the entry that failed is shown with its file
      // and why (once: the picture's own save shows it already).
      const int32_t mark = qx_file_getnotwritten()->count, readmark = qx_file_getnotread()->count;
      // The window's test drew the window again over the picture, the
      // brush and the palette: they are shown again first, so that a
      // question or a selector the action opens stands over them.
      qx_limnar_displaywindow();
      d.action();
      qx_winbox_notwritten(mark);
      qx_winbox_notread(readmark);
      return;
    }
  }
}

void run() {
  qx_tbitmap* icons[kNbIcon];
  for (int32_t k = 0; k < kNbIcon; ++k) icons[k] = qx_winbox_createicon(kIcons[k].icon);
  qx_twinboxmenu* menu = makemenu();
  S.menu = menu;
  S.windowbitmap = qx_winbox_windowcreatebitmap("Limnar", 315, 208 + kPaletteTitle, 1, qx_winbox_getcolor1(),
                                                qx_winbox_getcolor2(), qx_winbox_getcolor3());
  S.window = qx_winbox_windowcreate("Limnar", S.windowbitmap, menu, 0, -1, -1);
  if (!S.window) {
    qx_bitmap_free(S.windowbitmap);
    qx_winbox_freemenu(menu);
  } else {
    addgadgets(S.window, icons);
    S.precision = 255;
    qx_limnar_displaywindow();
    int32_t event = 0;
    leaving = false;
    for (;;) {
      checks(S.window, menu, event);
      if (leaving) break;
      qx_limnar_displaywindow();
      int32_t x = 0, y = 0;
      event = qx_winbox_windowtest(S.window, &x, &y);
      if (event == -1) {
        event = 0;
        qx_limnar_displaywindow();
        // Unanswered for want of input, the question leaves as well.
        if (qx_winbox_request(kQuestion, -1, -1) == 0 || !qx_driver_isinputpossible()) break;
      }
    }
    leaving = false;
  }
  qx_limnar_setbrush(nullptr);
  qx_bitmap_free(S.undobitmap);
  S.undobitmap = nullptr;
  qx_winbox_windowkill(S.window);
  S.window = nullptr;
  S.windowbitmap = nullptr;
  S.menu = nullptr;
  for (qx_tbitmap* icon : icons) qx_bitmap_free(icon);
}

}  // namespace

// A run works on a state of its own: the one of a run going on (the editor
// opened again from its options or a tool) comes back when it ends.
qx_tbitmap* qx_limnar_main(qx_tbitmap* bitmap) {
  const qx_tlimnarstate outer = S;
  qx_screen_clear();
  std::memset(&S, 0, sizeof S);
  if (!bitmap) bitmap = qx_limnar_screenpicture();
  S.brushmode = 8;
  S.flags = QX_LIMNAR_CHANNELS;
  S.bitmap = bitmap;
  run();
  qx_tbitmap* result = S.bitmap;
  S = outer;
  return result;
}
