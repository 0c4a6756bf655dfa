// The toolkit's install and uninstall, the interface colours, the font table
// and the icons; the binding list closes the file.
#include "qx_winboxgui.h"

#include "qx_file.h"
#include "qx_kesbind.h"
#include "qx_mem.h"
#include "qx_mouse.h"
#include "qx_str.h"
#include "qx_winboxstate.h"

namespace {

// Brings up and tears down the shared state of the window toolkit, and answers queries on its
// fonts, colours, skins and menu paging. Install resets that state, saves the current volume and
// directory, then loads skins, mouse cursor and fonts; uninstall hands all of it back and restores
// the saved location. The logo skin doubles as the installed mark, so it is loaded before the
// other skins and its absence fails the install. Font queries go through one table whose glyph
// advances are measured once, at insertion, and then only looked up.
constexpr char kSource[] = QX_SOURCE(qx_winbox);

// Static storage keeps the addresses of its members valid for the whole run; install hands two of
// them to the bitmap code.
qx_twinboxstate S;

// The skins after the logo, in their load order; the window buttons and
// the three borders are unpacked at once since every frame reads them.
struct skinfile {
  const char* name;
  bool unpacked;
};
// The position in this table is the skin number used to index S.skins, so the entries must follow
// the order of the QX_WB_SKIN_ constants.
constexpr skinfile kskins[QX_WB_NBSKIN] = {
    {"winbox/logomorvatin.lmd", true},   {"winbox/winbackground.lmd", false}, {"winbox/mainmenu.lmd", false},
    {"winbox/submenuselect.lmd", false}, {"winbox/icons.lmd", false},         {"winbox/winbutton.lmd", true},
    {"winbox/winborderleft.lmd", true},  {"winbox/winborderright.lmd", true}, {"winbox/winborderbottom.lmd", true},
    {"winbox/button.lmd", false},        {"winbox/hscroller.lmd", false},     {"winbox/hcursor.lmd", false},
    {"winbox/vscroller.lmd", false},     {"winbox/vcursor.lmd", false},       {"winbox/colorpck.lmd", false},
    {"winbox/progressbar.lmd", false},   {"winbox/checkbox.lmd", false},
};

// The built-in fonts, inserted in this order so that their indexes are fixed.
struct fontfile {
  const char* name;
  int32_t cellx, celly, proportional;
};
constexpr fontfile kfonts[4] = {
    {"winbox/font_morvatinlow.lmd", 4, 6, 0},
    {"winbox/font_morvatinmonospaced.lmd", 8, 12, 0},
    {"winbox/font_morvatinproportional.lmd", 8, 12, 1},
    {"winbox/font_morvatinbold.lmd", 8, 12, 0},
};

// From darkest to lightest, each with its 16-bit form worked out beforehand: 128, 128, 128 gives
// 16 << 11 | 32 << 5 | 16 = 0x8410. The two forms must be changed together.
constexpr qx_twinboxcolor kcolors[5] = {
    {0x0000, 255, 0, 0, 0},       {0x4208, 255, 64, 64, 64},    {0x8410, 255, 128, 128, 128},
    {0xC618, 255, 192, 192, 192}, {0xFFFF, 255, 255, 255, 255},
};

bool validfont(int32_t index) { return index >= 0 && index < S.fontcount; }

// Converts a sheet to 8 bits and unpacks it, as the font table keeps them.
void prepare(qx_tbitmap* sheet) {
  qx_bitmap_convert(sheet, 8);
  qx_bitmap_crunch(sheet, 0);
}

// Advances of the codes the font draws (qx_bitmap_fontcode; the others
// take the advance of '.'). A proportional glyph is measured from its
// rightmost column with ink (a palette entry of non-zero alpha): that
// column + 3, at most the cell; a glyph without ink, or one whose cell lies
// outside the sheet, is a full cell.
void measure(qx_twbfont& f) {
  // Any other type leaves every width at the zero set by qx_winbox_insertfont.
  if (f.proportional != 0 && f.proportional != 1) return;
  int32_t sizex = qx_bitmap_getsizex(f.bitmap), sizey = qx_bitmap_getsizey(f.bitmap);
  int32_t perrow = f.cellx > 0 ? sizex / f.cellx : 0;
  const uint8_t* pixels = qx_bitmap_getpicture(f.bitmap);
  const uint8_t* palette = qx_bitmap_getptrpalette(f.bitmap);
  for (int32_t c = 32; c < 256; ++c) {
    if (qx_bitmap_fontcode(f, c) != c) continue;
    int32_t advance = f.cellx;
    if (f.proportional == 1 && perrow > 0 && pixels && qx_bitmap_getbitpixel(f.bitmap) == 8) {
      // Cells run left to right, then down, starting at code 32. With 8 x 12 cells, 16 to a row,
      // code 65 is cell 33: column 1, row 2, so x0 = 8 and y0 = 24.
      int32_t x0 = (c - 32) % perrow * f.cellx, y0 = (c - 32) / perrow * f.celly;
      bool inside = static_cast<int64_t>(y0) + f.celly <= sizey;
      for (int32_t col = f.cellx - 1; inside && col >= 0; --col) {
        bool ink = false;
        for (int32_t row = 0; row < f.celly && !ink; ++row)
          ink = palette[4 * pixels[static_cast<size_t>(y0 + row) * sizex + x0 + col]] != 0;
        if (ink) {
          // In an 8-wide cell, ink ending at column 3 advances 6, while ink ending at column 6
          // would give 9 and is held to 8.
          advance = col + 3 < f.cellx ? col + 3 : f.cellx;
          break;
        }
      }
    }
    f.width[c] = static_cast<uint8_t>(advance);
  }
}

}  // namespace

qx_twinboxstate& qx_winbox_state() { return S; }

int32_t qx_winbox_isinstalled() { return qx_winbox_installed() ? 1 : 0; }

// ---- Install ----

int32_t qx_winbox_install() {
  // Must come first: everything below writes into S, and the reset would wipe it.
  S = qx_twinboxstate{};
  qx_winbox_freeselect();
  // The addresses of the pointer and the count are passed rather than their values, because the
  // table is still empty here and moves as fonts are inserted.
  qx_bitmap_setfonttable(&S.fonts, &S.fontcount);
  qx_file_getcurrentvolume(S.volume);
  qx_file_getcurrentdirectory(S.directory);
  S.menutitlesperpage = 2;
  qx_winbox_consolinstall();
  S.skins[QX_WB_SKIN_LOGO] = qx_bitmap_load(kskins[QX_WB_SKIN_LOGO].name);
  if (!S.skins[QX_WB_SKIN_LOGO]) {
    // Uninstall does nothing without the logo, so the ring goes now rather
    // than staying allocated for good.
    qx_winbox_consoluninstall();
    return -1;
  }
  // The logo is skipped for loading but still unpacked here. Another skin that fails to load just
  // stays null and does not fail the install.
  for (int32_t i = 0; i < QX_WB_NBSKIN; ++i) {
    if (i != QX_WB_SKIN_LOGO) S.skins[i] = qx_bitmap_load(kskins[i].name);
    if (S.skins[i] && kskins[i].unpacked) qx_bitmap_crunch(S.skins[i], 0);
  }
  qx_mouse_setcursorbitmap(qx_bitmap_load("winbox/cursor.lmd"), 8);
  for (const fontfile& f : kfonts) qx_winbox_insertfont(qx_bitmap_load(f.name), f.cellx, f.celly, f.proportional);
  for (int32_t i = 0; i < 5; ++i) S.colors[i] = kcolors[i];
  return 0;
}

void qx_winbox_uninstall() {
  if (!qx_winbox_installed()) return;
  // The console window is killed while fonts and skins still exist, and the record is cleared
  // after it so that no stale window pointer remains.
  qx_winbox_windowkill(S.consol.window);
  S.consol = {};
  if (S.clipboard.lines) qx_mem_dealloc(S.clipboard.lines, kSource, __LINE__);
  S.clipboard = {};
  // The bitmap is fetched from the mouse code, its only holder, so it has to be freed before the
  // cursor is set to null.
  qx_bitmap_free(qx_mouse_getcursorbitmap());
  qx_mouse_setcursorbitmap(nullptr, 8);
  qx_file_setcurrentvolume(S.volume);
  qx_file_setcurrentdirectory(S.directory);
  qx_winbox_freefont();
  // Taken by reference so that the slot itself is cleared. This also drops the logo, which makes a
  // second uninstall return at once.
  for (qx_tbitmap*& skin : S.skins) {
    qx_bitmap_free(skin);
    skin = nullptr;
  }
  qx_winbox_consoluninstall();
}

// ---- Colours ----

int32_t qx_winbox_getcolor0() { return S.colors[0].rgb565; }
int32_t qx_winbox_getcolor1() { return S.colors[1].rgb565; }
int32_t qx_winbox_getcolor2() { return S.colors[2].rgb565; }
int32_t qx_winbox_getcolor3() { return S.colors[3].rgb565; }
int32_t qx_winbox_getcolor4() { return S.colors[4].rgb565; }

void qx_winbox_getcolorargb(int32_t index, int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue) {
  // An index outside 0 to 4 reads a value-initialised colour instead of failing, and each output
  // pointer may be null.
  qx_twinboxcolor c = index >= 0 && index < 5 ? S.colors[index] : qx_twinboxcolor{};
  if (alpha) *alpha = c.alpha;
  if (red) *red = c.red;
  if (green) *green = c.green;
  if (blue) *blue = c.blue;
}

// ---- Fonts ----

int32_t qx_winbox_insertfont(qx_tbitmap* bitmap, int32_t cellx, int32_t celly, int32_t proportional) {
  // From here on the function owns the bitmap: it goes into the table, or is freed if the table
  // cannot grow.
  if (!bitmap) return -1;
  prepare(bitmap);
  // The result is kept apart from S.fonts, so a failed growth leaves the existing table and its
  // count usable.
  void* grown = qx_mem_realloc(S.fonts, static_cast<uint32_t>(S.fontcount + 1) * sizeof(qx_twbfont), kSource, __LINE__);
  if (!grown) {
    qx_bitmap_free(bitmap);
    return -1;
  }
  S.fonts = static_cast<qx_twbfont*>(grown);
  qx_twbfont& f = S.fonts[S.fontcount++];
  f = qx_twbfont{};
  f.bitmap = bitmap;
  f.cellx = cellx;
  f.celly = celly;
  f.proportional = proportional;
  measure(f);
  return S.fontcount - 1;
}

void qx_winbox_freefont() {
  for (int32_t i = 0; i < S.fontcount; ++i) qx_bitmap_free(S.fonts[i].bitmap);
  if (S.fonts) qx_mem_dealloc(S.fonts, kSource, __LINE__);
  S.fonts = nullptr;
  S.fontcount = 0;
}

int32_t qx_winbox_getnamedfont(const char* name) {
  // A null name ends the loop before its first pass. If two fonts share a name, the lower index
  // wins.
  for (int32_t i = 0; name && i < S.fontcount; ++i)
    if (qx_str_cmpcase(qx_bitmap_getname(S.fonts[i].bitmap), name) == 0) return i;
  return -1;
}

char* qx_winbox_getfontname(int32_t index) { return validfont(index) ? qx_bitmap_getname(S.fonts[index].bitmap) : nullptr; }

void qx_winbox_replacefont(qx_tbitmap* bitmap, int32_t cellx, int32_t celly, int32_t index, int32_t proportional) {
  // A refused call leaves the bitmap with the caller. Once accepted, the table owns it and the
  // former sheet is freed.
  if (!validfont(index) || !bitmap || S.fonts[index].proportional != proportional) return;
  prepare(bitmap);
  qx_bitmap_free(S.fonts[index].bitmap);
  S.fonts[index].bitmap = bitmap;
  S.fonts[index].cellx = cellx;
  S.fonts[index].celly = celly;
}

int32_t qx_winbox_getfontsizex(int32_t index) { return validfont(index) ? S.fonts[index].cellx : 0; }
int32_t qx_winbox_getfontsizey(int32_t index) { return validfont(index) ? S.fonts[index].celly : 0; }
int32_t qx_winbox_getfonttype(int32_t index) { return validfont(index) ? S.fonts[index].proportional : 0; }

int32_t qx_winbox_getfontcellsize(int32_t index, int32_t code) {
  if (!validfont(index)) return 0;
  // The code is mapped first because codes the font does not draw have no width of their own.
  return S.fonts[index].width[qx_bitmap_fontcode(S.fonts[index], code)];
}

int32_t qx_winbox_getfonttextsize(int32_t index, const char* text) {
  if (!validfont(index) || !text) return 0;
  int32_t width = 0;
  // Stops after 512 bytes. The cast keeps bytes above 127 from turning into negative codes. In a
  // fixed font 8 wide, "abc" measures 24.
  for (int32_t i = 0; i < 512 && text[i]; ++i) width += qx_winbox_getfontcellsize(index, static_cast<uint8_t>(text[i]));
  return width;
}

// The pointer leads into the table itself, so it must not be kept across qx_winbox_insertfont,
// which may move the table, or qx_winbox_freefont.
const qx_twbfont* qx_winbox_getfont(int32_t index) { return validfont(index) ? &S.fonts[index] : nullptr; }

// ---- Icons and skins ----

qx_tbitmap* qx_winbox_createicon(int32_t number) {
  qx_tbitmap* sheet = S.skins[QX_WB_SKIN_ICONS];
  if (!sheet) return nullptr;
  // The unpacking is done on a copy, so the shared skin stays as it was loaded.
  qx_tbitmap* copy = qx_bitmap_copy(sheet);
  qx_bitmap_crunch(copy, 0);
  qx_tbitmap* icon = qx_bitmap_create("Icon", 24, 24, 16);
  // The sheet holds 20 icons of 24 x 24 to a row: number 45 is column 5, row 2, read from (120,
  // 48). The icon returned belongs to the caller.
  qx_bitmap_drawbitmapblock(icon, 0, 0, number % 20 * 24, number / 20 * 24, 24, 24, copy, 0, 255, 255, 255, 255);
  qx_bitmap_free(copy);
  return icon;
}

qx_tbitmap* qx_winbox_getskin(int32_t skin) { return skin >= 0 && skin < QX_WB_NBSKIN ? S.skins[skin] : nullptr; }

int32_t qx_winbox_getmenupage() { return S.menupage; }
// Stored unchecked; qx_winbox_drawmenu steps back one page when this one starts past the last
// title.
void qx_winbox_setmenupage(int32_t page) { S.menupage = page; }
int32_t qx_winbox_getmenutitlesperpage() { return S.menutitlesperpage; }
// The 2 set by install lasts until qx_winbox_drawmenu stores what fits the screen: 640 wide with
// 8-wide cells gives (640 - 16) / 56 = 11.
void qx_winbox_setmenutitlesperpage(int32_t count) { S.menutitlesperpage = count; }

// ---- Script operations ----

int32_t qx_winbox_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_WINBOX_GFUNCS);
  return 0;
}
