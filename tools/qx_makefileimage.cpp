// qx_makefileimage: makes the engine's file image, the container the program
// carries inside itself and mounts while the engine installs.
//
//   qx_makefileimage <image> <notice> <standard header> [<font folder>]
//
// Every picture is drawn here: the toolkit's skins procedurally, in the five
// interface colours, at the sizes the toolkit's geometry expects of them;
// the four toolkit fonts from the X11 misc bitmap fonts (read with FreeType,
// which only this build tool links). Pictures are written with the engine's
// own LMND writer and the container with its own builder, members in their
// fixed order, so the same sources always give the same bytes. The notice
// file receives the copyright and licence notices of the fonts used.
//
// The standard script header (the packed precompiled header made by
// qx_makekespch) is the last member, "qx_morvatin.khz", taken as it is.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_filevirtual.h"

namespace {

// ---- Drawing surface ----

// The five interface colours of the toolkit, as grey levels.
constexpr uint8_t kgrey[5] = {0, 64, 128, 192, 255};

struct argb {
  uint8_t a, r, g, b;
};
argb grey(int32_t index, uint8_t alpha = 255) { return {alpha, kgrey[index], kgrey[index], kgrey[index]}; }
constexpr argb kclear = {0, 0, 0, 0};

// A picture being drawn: 32-bit pixels, transparent until painted.
struct canvas {
  int32_t w = 0, h = 0;
  std::vector<argb> p;
  canvas(int32_t width, int32_t height, argb fill = kclear) : w(width), h(height), p(size_t(width) * height, fill) {}
  void set(int32_t x, int32_t y, argb c) {
    if (x >= 0 && y >= 0 && x < w && y < h) p[size_t(y) * w + x] = c;
  }
  argb get(int32_t x, int32_t y) const { return p[size_t(y) * w + x]; }
  void box(int32_t x, int32_t y, int32_t bw, int32_t bh, argb c) {
    for (int32_t j = y; j < y + bh; ++j)
      for (int32_t i = x; i < x + bw; ++i) set(i, j, c);
  }
  // A bevel of one pixel: top and left in one colour, bottom and right in
  // the other (raised: light over dark; sunken: the reverse).
  void bevel(int32_t x, int32_t y, int32_t bw, int32_t bh, argb topleft, argb bottomright) {
    box(x, y, bw, 1, topleft);
    box(x, y, 1, bh, topleft);
    box(x, y + bh - 1, bw, 1, bottomright);
    box(x + bw - 1, y, 1, bh, bottomright);
  }
  // A raised panel: light and mid bevels around a fill.
  void raised(int32_t x, int32_t y, int32_t bw, int32_t bh, int32_t fill) {
    box(x, y, bw, bh, grey(fill));
    bevel(x, y, bw, bh, grey(4), grey(0));
    bevel(x + 1, y + 1, bw - 2, bh - 2, grey(3), grey(1));
  }
  void sunken(int32_t x, int32_t y, int32_t bw, int32_t bh, int32_t fill) {
    box(x, y, bw, bh, grey(fill));
    bevel(x, y, bw, bh, grey(1), grey(4));
    bevel(x + 1, y + 1, bw - 2, bh - 2, grey(0), grey(3));
  }
  // The same picture with rows and columns exchanged.
  canvas transposed() const {
    canvas t(h, w);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) t.set(y, x, get(x, y));
    return t;
  }
};

// A filled triangle pointing left (dir -1) or right (dir 1), centred at
// (cx, cy), of the given half height.
void arrow(canvas& c, int32_t cx, int32_t cy, int32_t half, int32_t dir, argb colour) {
  for (int32_t i = 0; i <= half; ++i) {
    int32_t x = cx + dir * (i - half / 2);
    for (int32_t j = -(half - i); j <= half - i; ++j) c.set(x, cy + j, colour);
  }
}

// ---- Writing pictures ----

struct writer {
  std::string folder;  // where the member files are written before the container takes them
  std::vector<std::pair<std::string, std::string>> members;  // file, member name
  bool ok = true;

  // Saves a bitmap as the member, packed in memory with LZ77 (mode 3).
  void add(qx_tbitmap* b, const char* member) {
    if (!b) {
      std::fprintf(stderr, "qx_makefileimage: no picture for %s\n", member);
      ok = false;
      return;
    }
    qx_bitmap_crunch(b, 3);
    std::string file = folder + "/" + std::to_string(members.size()) + ".lmd";
    if (qx_bitmap_save(b, file.c_str()) != 0) {
      std::fprintf(stderr, "qx_makefileimage: cannot write %s\n", file.c_str());
      ok = false;
    }
    qx_bitmap_free(b);
    members.emplace_back(file, member);
  }

  // A canvas as a 32-bit picture (with alpha) or a 16-bit one.
  void add(const canvas& c, const char* name, const char* member, int32_t bitpixel) {
    qx_tbitmap* b = qx_bitmap_create(name, c.w, c.h, bitpixel);
    if (b) {
      uint8_t* q = qx_bitmap_getpicture(b);
      for (const argb& px : c.p) {
        if (bitpixel == 32) {
          *q++ = px.a, *q++ = px.r, *q++ = px.g, *q++ = px.b;
        } else {
          uint16_t v = static_cast<uint16_t>((px.r >> 3) << 11 | (px.g >> 2) << 5 | px.b >> 3);
          *q++ = static_cast<uint8_t>(v), *q++ = static_cast<uint8_t>(v >> 8);
        }
      }
    }
    add(b, member);
  }
};

// ---- Skins ----

// The engine's mark: a ring with a tail, white on a dark disc. The toolkit
// counts itself installed while it holds this picture.
canvas logo() {
  canvas c(64, 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      double dx = x - 31.5, dy = y - 31.5, r = std::sqrt(dx * dx + dy * dy);
      if (r < 31) c.set(x, y, grey(r < 29 ? 1 : 0));
      if (r >= 14 && r < 21) c.set(x, y, grey(4));
      if (std::fabs(dx - dy) < 3.5 && dx > 8 && dx < 22) c.set(x, y, grey(4));
    }
  return c;
}

// A plain window fill; content bitmaps are resampled or cut from it.
canvas winbackground() { return canvas(32, 32, grey(2)); }

// The menu strip: its first column is repeated along every menu bar.
canvas mainmenu() {
  canvas c(4, 16, grey(1));
  c.box(0, 0, 4, 1, grey(2));
  c.box(0, 15, 4, 1, grey(0));
  return c;
}

canvas submenuselect() {
  canvas c(4, 12, grey(2));
  c.box(0, 0, 4, 1, grey(3));
  c.box(0, 11, 4, 1, grey(1));
  return c;
}

// 24 x 24 icons, 20 to a row, three rows (the image editor's buttons use
// icons up to 58): simple shapes on raised tiles, each row in its own
// colours (ink on fill: black on mid grey, white on mid grey, black on
// light grey), so that no two icons are the same picture.
canvas icons() {
  constexpr int32_t kcount = 60;
  constexpr int32_t kfill[3] = {2, 2, 3}, kink[3] = {0, 4, 0};
  canvas c(20 * 24, (kcount + 19) / 20 * 24);
  for (int32_t n = 0; n < kcount; ++n) {
    int32_t x0 = n % 20 * 24, y0 = n / 20 * 24;
    c.raised(x0, y0, 24, 24, kfill[n / 20]);
    argb ink = grey(kink[n / 20]);
    for (int32_t y = 4; y < 20; ++y)
      for (int32_t x = 4; x < 20; ++x) {
        double dx = x - 11.5, dy = y - 11.5;
        bool on = false;
        switch (n % 8) {
          case 0: on = std::fabs(std::sqrt(dx * dx + dy * dy) - 6) < 1.2; break;        // ring
          case 1: on = std::max(std::fabs(dx), std::fabs(dy)) < 6; break;               // square
          case 2: on = dy > -6 && std::fabs(dx) * 2 < dy + 6; break;                    // triangle
          case 3: on = std::fabs(dx - dy) < 1.5 || std::fabs(dx + dy) < 1.5; break;     // cross
          case 4: on = std::fabs(dx) < 1.5 || std::fabs(dy) < 1.5; break;               // plus
          case 5: on = std::fabs(dx) + std::fabs(dy) < 7; break;                        // diamond
          case 6: on = dx * dx + dy * dy < 40; break;                                   // disc
          case 7: on = static_cast<int32_t>(y) % 4 < 2 && std::fabs(dx) < 6; break;     // lines
        }
        if (on) c.set(x0 + x, y0 + y, ink);
      }
    // The tile's number in the row as dots along its foot.
    for (int32_t d = 0; d < (n % 20) / 8 + 1; ++d) c.set(x0 + 3 + 2 * d, y0 + 21, grey(kfill[n / 20] == 3 ? 1 : 3));
  }
  return c;
}

// The title bar: the left half is the system button, the right half the
// close box, the middle column fills the bar.
canvas winbutton() {
  constexpr int32_t kw = 41, kh = 20, khalf = kw / 2;
  canvas c(kw, kh);
  for (int32_t y = 0; y < kh; ++y) c.box(0, y, kw, 1, grey(y < kh / 2 ? 3 : 2));
  c.box(0, 0, kw, 1, grey(4));
  c.box(0, kh - 1, kw, 1, grey(1));
  c.box(0, 0, 1, kh, grey(4));
  c.box(kw - 1, 0, 1, kh, grey(1));
  c.set(0, 0, kclear);
  c.set(kw - 1, 0, kclear);
  // System button: a raised square with the three lines of a menu.
  c.raised(3, 3, 14, 14, 2);
  for (int32_t k = 0; k < 3; ++k) c.box(6, 6 + 3 * k, 8, 1, grey(0));
  // Close box: a raised square with a cross.
  c.raised(kw - 17, 3, 14, 14, 2);
  for (int32_t i = 0; i < 8; ++i) {
    c.set(kw - 14 + i, 6 + i, grey(0));
    c.set(kw - 14 + i, 13 - i, grey(0));
  }
  (void)khalf;
  return c;
}

canvas winborder(bool left) {
  static const int32_t kleft[4] = {4, 3, 2, 2}, kright[4] = {2, 2, 1, 0};
  canvas c(4, 1);
  for (int32_t x = 0; x < 4; ++x) c.set(x, 0, grey(left ? kleft[x] : kright[x]));
  return c;
}

canvas winborderbottom() {
  static const int32_t krows[4] = {2, 2, 1, 0};
  canvas c(9, 4);
  for (int32_t y = 0; y < 4; ++y) c.box(0, y, 9, 1, grey(krows[y]));
  c.box(0, 0, 1, 3, grey(4));
  c.box(8, 0, 1, 4, grey(0));
  c.set(0, 3, kclear);
  c.set(8, 3, kclear);
  return c;
}

// The push button: columns 0 to 3 its left end, column 4 repeated along
// it, columns 5 to 8 its right end; as high as the 12-pixel font plus 8.
canvas button() {
  canvas c(9, 20);
  c.raised(0, 0, 9, 20, 1);
  for (int32_t y = 2; y < 10; ++y) c.box(2, y, 5, 1, grey(2));
  c.set(0, 0, kclear);
  c.set(8, 0, kclear);
  c.set(0, 19, kclear);
  c.set(8, 19, kclear);
  return c;
}

// The horizontal scroller's track with its zones: step by 1 and by the
// step on each side, the knob's lane in the middle.
canvas hscroller() {
  canvas c(168, 22);
  c.sunken(0, 0, 168, 22, 2);
  const int32_t zones[4][2] = {{2, 21}, {26, 21}, {120, 21}, {144, 21}};
  for (int32_t z = 0; z < 4; ++z) {
    int32_t x = zones[z][0];
    c.raised(x, 2, zones[z][1], 18, 2);
    int32_t dir = z < 2 ? -1 : 1;
    arrow(c, x + 10, 10, 4, dir, grey(0));
    if (z == 1 || z == 2) arrow(c, x + 10 + 4 * dir, 10, 4, dir, grey(0));
  }
  c.sunken(50, 2, 68, 18, 1);
  return c;
}

canvas hcursor() {
  canvas c(12, 18);
  c.raised(0, 0, 12, 18, 3);
  for (int32_t k = 0; k < 3; ++k) c.box(3 + 2 * k, 5, 1, 8, grey(1));
  return c;
}

// The colour picker: a palette of hues over brightness on the left (the
// dialog picks colours from it), a panel for the sliders on the right.
canvas colorpck() {
  constexpr int32_t kw = 352, kh = 216, kpalette = 196;
  canvas c(kw, kh, grey(2));
  c.bevel(0, 0, kw, kh, grey(3), grey(1));
  for (int32_t y = 2; y < kh - 2; ++y)
    for (int32_t x = 2; x < kpalette; ++x) {
      double h = 6.0 * (x - 2) / (kpalette - 2), v = 1.0 - double(y - 2) / (kh - 4);
      int32_t sector = static_cast<int32_t>(h) % 6;
      double f = h - std::floor(h);
      double rgb[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
      // Brightness rises to full colour at mid height and to white above.
      auto level = [&](double k) {
        double t = v < 0.5 ? k * v * 2 : k + (1 - k) * (v - 0.5) * 2;
        return static_cast<uint8_t>(std::lround(t * 255));
      };
      c.set(x, y, {255, level(rgb[sector][0]), level(rgb[sector][1]), level(rgb[sector][2])});
    }
  c.sunken(kpalette + 2, 2, kw - kpalette - 4, kh - 4, 2);
  return c;
}

canvas progressbar() {
  canvas c(3, 16);
  for (int32_t y = 0; y < 16; ++y) {
    c.set(0, y, grey(4));
    c.set(1, y, grey(y < 8 ? 3 : 2));
    c.set(2, y, grey(1));
  }
  return c;
}

// A white well; the window draws the check mark inside it.
canvas checkbox() {
  canvas c(14, 14);
  c.sunken(0, 0, 14, 14, 4);
  return c;
}

// An arrow with a black outline and a soft shadow; its tip at (0, 0).
canvas cursor() {
  canvas c(16, 24);
  auto inside = [](int32_t x, int32_t y) {
    if (y < 16) return x <= y * 2 / 3 + 0 && x >= 0;
    return x >= y - 13 && x <= y - 10 && y < 22;  // the tail
  };
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 16; ++x)
      if (inside(x - 2, y - 2) && !inside(x, y)) c.set(x, y, grey(0, 64));
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      if (!inside(x, y)) continue;
      bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      c.set(x, y, grey(edge ? 0 : 4));
    }
  return c;
}

// The splash: rings of light around the mark on a dark field.
canvas splash() {
  canvas c(320, 240);
  canvas mark = logo();
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      double dx = x - 160, dy = y - 128, r = std::sqrt(dx * dx + dy * dy);
      double wave = 0.5 + 0.5 * std::cos(r / 6.0);
      auto v = static_cast<uint8_t>(16 + 40 * wave * std::max(0.0, 1 - r / 200));
      c.set(x, y, {255, static_cast<uint8_t>(v / 2), v, static_cast<uint8_t>(v + 24)});
    }
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      if (mark.get(x, y).a) c.set(128 + x, 96 + y, mark.get(x, y));
  return c;
}

// ---- Fonts ----

struct fontsource {
  const char* file;    // under the font folder
  const char* member;
  const char* name;    // the sheet's name
  int32_t cellx, celly;
  bool leftalign;      // glyphs moved to their cell's left edge
};

// Reads a BDF property of the font as text (empty when absent).
std::string property(FT_Face face, const char* name) {
  BDF_PropertyRec p;
  if (FT_Get_BDF_Property(face, name, &p) != 0) return "";
  if (p.type == BDF_PROPERTY_TYPE_ATOM && p.u.atom) return p.u.atom;
  return "";
}

// Renders codes 32 to 127 into a 16-cell-wide 8-bit sheet: palette entry 0
// transparent, entry 1 opaque white, so the palette alpha carries the ink.
qx_tbitmap* rasterfont(FT_Library ft, const std::string& folder, const fontsource& s, std::string& notice) {
  FT_Face face = nullptr;
  std::string path = folder + "/" + s.file;
  if (FT_New_Face(ft, path.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "qx_makefileimage: cannot read the font %s\n", path.c_str());
    return nullptr;
  }
  qx_tbitmap* sheet = nullptr;
  // The baseline lies the font's ascent below the top of the cell.
  int32_t ascent = 0;
  if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) == 0) {
    ascent = static_cast<int32_t>(face->size->metrics.ascender >> 6);
    constexpr int32_t kcolumns = 16, kcount = 96;
    sheet = qx_bitmap_create(s.name, kcolumns * s.cellx, kcount / kcolumns * s.celly, 8);
  }
  if (sheet) {
    qx_bitmap_setpalette(sheet, 0, 0, 255, 255, 255);
    qx_bitmap_setpalette(sheet, 1, 255, 255, 255, 255);
    uint8_t* pic = qx_bitmap_getpicture(sheet);
    int32_t pitch = qx_bitmap_getsizex(sheet);
    for (int32_t code = 32; code < 128; ++code) {
      FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
      if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
      const FT_Bitmap& g = face->glyph->bitmap;
      if (g.pixel_mode != FT_PIXEL_MODE_MONO) continue;
      // Ink of the glyph in cell coordinates, clipped to the cell.
      std::vector<uint8_t> cell(size_t(s.cellx) * s.celly, 0);
      int32_t top = ascent - face->glyph->bitmap_top;
      for (uint32_t r = 0; r < g.rows; ++r)
        for (uint32_t k = 0; k < g.width; ++k) {
          if (!(g.buffer[r * g.pitch + k / 8] >> (7 - k % 8) & 1)) continue;
          int32_t x = face->glyph->bitmap_left + static_cast<int32_t>(k), y = top + static_cast<int32_t>(r);
          if (x >= 0 && y >= 0 && x < s.cellx && y < s.celly) cell[size_t(y) * s.cellx + x] = 1;
        }
      int32_t shift = 0;
      if (s.leftalign) {
        shift = s.cellx;
        for (int32_t y = 0; y < s.celly; ++y)
          for (int32_t x = 0; x < s.cellx; ++x)
            if (cell[size_t(y) * s.cellx + x]) shift = std::min(shift, x);
        if (shift == s.cellx) shift = 0;
      }
      int32_t cx = (code - 32) % 16 * s.cellx, cy = (code - 32) / 16 * s.celly;
      for (int32_t y = 0; y < s.celly; ++y)
        for (int32_t x = shift; x < s.cellx; ++x)
          pic[size_t(cy + y) * pitch + cx + x - shift] = cell[size_t(y) * s.cellx + x];
    }
    std::string line = std::string(s.file) + " (" + property(face, "FONT") + ")\n";
    for (const char* key : {"COPYRIGHT", "NOTICE"}) {
      std::string v = property(face, key);
      if (!v.empty()) line += "  " + v + "\n";
    }
    if (notice.find(line) == std::string::npos) notice += line;
  }
  FT_Done_Face(face);
  return sheet;
}

// The licence texts of the font families used, as their package gives them.
constexpr char klicences[] =
    "\nLicences, as the X11 misc font families state them:\n\n"
    "4x6 (misc-misc): \"Public domain font.  Share and enjoy.\"\n\n"
    "clR8x12 and clB8x12 (schumacher-misc):\n"
    "    Copyright 1989 Dale Schumacher, dal@syntel.mn.org\n"
    "                   399 Beacon Ave.\n"
    "                   St. Paul, MN  55104-3527\n\n"
    "    Permission to use, copy, modify, and distribute this software and its\n"
    "    documentation for any purpose and without fee is hereby granted, provided\n"
    "    that the above copyright notice appear in all copies and that both that\n"
    "    copyright notice and this permission notice appear in supporting\n"
    "    documentation, and that the name of Dale Schumacher not be used in\n"
    "    advertising or publicity pertaining to distribution of the software without\n"
    "    specific, written prior permission.  Dale Schumacher makes no\n"
    "    representations about the suitability of this software for any purpose.  It\n"
    "    is provided \"as is\" without express or implied warranty.\n";

std::string absolute(const char* path) {
  if (path[0] == '/') return path;
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr,
                 "usage: qx_makefileimage <image> <notice> <standard header> <header source> [<font folder>]\n");
    return 2;
  }
  // The driver makes the program's folder current: every path is made
  // absolute first.
  std::string image = absolute(argv[1]), noticefile = absolute(argv[2]);
  std::string header = absolute(argv[3]), headersource = absolute(argv[4]);
  std::string fonts = argc > 5 ? absolute(argv[5]) : "/usr/share/fonts/X11/misc";
  setenv("QX_DRIVER", "headless", 1);
  void* host = qx_driver_start(-1, "", 32 << 20, nullptr, nullptr, nullptr, nullptr, nullptr);
  qx_bitmap_install();
  qx_filevirtual_install();

  writer w;
  w.folder = image + ".parts";
  std::string command = "rm -rf '" + w.folder + "' && mkdir -p '" + w.folder + "'";
  if (std::system(command.c_str()) != 0) return 1;

  FT_Library ft = nullptr;
  if (FT_Init_FreeType(&ft) != 0) return 1;
  const fontsource kfonts[4] = {
      {"4x6.pcf.gz", "winbox/font_morvatinlow.lmd", "font_morvatinlow", 4, 6, false},
      {"clB8x12.pcf.gz", "winbox/font_morvatinbold.lmd", "font_morvatinbold", 8, 12, false},
      {"clR8x12.pcf.gz", "winbox/font_morvatinmonospaced.lmd", "font_morvatinmonospaced", 8, 12, false},
      {"clR8x12.pcf.gz", "winbox/font_morvatinproportional.lmd", "font_morvatinproportional", 8, 12, true},
  };
  std::string notice =
      "The toolkit fonts of the engine's file image are drawn from these X11 misc\n"
      "bitmap fonts (package xfonts-base):\n\n";

  // Members in the image's fixed order.
  w.add(logo(), "logomorvatin", "winbox/logomorvatin.lmd", 32);
  for (const fontsource& f : kfonts) w.add(rasterfont(ft, fonts, f, notice), f.member);
  w.add(icons(), "icons", "winbox/icons.lmd", 16);
  w.add(mainmenu(), "mainmenu", "winbox/mainmenu.lmd", 16);
  w.add(submenuselect(), "submenuselect", "winbox/submenuselect.lmd", 16);
  w.add(winbackground(), "winbackground", "winbox/winbackground.lmd", 16);
  w.add(winbutton(), "winbutton", "winbox/winbutton.lmd", 32);
  w.add(winborder(true), "winborderleft", "winbox/winborderleft.lmd", 32);
  w.add(winborder(false), "winborderright", "winbox/winborderright.lmd", 32);
  w.add(winborderbottom(), "winborderbottom", "winbox/winborderbottom.lmd", 32);
  w.add(button(), "button", "winbox/button.lmd", 32);
  w.add(hscroller(), "hscroller", "winbox/hscroller.lmd", 32);
  w.add(hcursor(), "hcursor", "winbox/hcursor.lmd", 32);
  w.add(hscroller().transposed(), "vscroller", "winbox/vscroller.lmd", 32);
  w.add(hcursor().transposed(), "vcursor", "winbox/vcursor.lmd", 32);
  w.add(colorpck(), "colorpck", "winbox/colorpck.lmd", 16);
  w.add(checkbox(), "checkbox", "winbox/checkbox.lmd", 32);
  w.add(cursor(), "cursor", "winbox/cursor.lmd", 32);
  w.add(progressbar(), "progressbar", "winbox/progressbar.lmd", 16);
  w.add(splash(), "splashscreen", "splashscreen.lmd", 16);
  w.members.emplace_back(header, "qx_morvatin.khz");
  w.members.emplace_back(headersource, "qx_morvatin.khs");
  FT_Done_FreeType(ft);

  if (w.ok) {
    qx_filevirtual_createopen(image.c_str());
    for (const auto& [file, member] : w.members)
      if (qx_filevirtual_createaddfile(file.c_str(), member.c_str()) != 0) {
        std::fprintf(stderr, "qx_makefileimage: cannot add %s\n", member.c_str());
        w.ok = false;
      }
    qx_filevirtual_createclose();
  }
  command = "rm -rf '" + w.folder + "'";
  if (std::system(command.c_str()) != 0) w.ok = false;
  qx_filevirtual_uninstall();
  qx_driver_stop(host, 0);

  FILE* out = w.ok ? std::fopen(noticefile.c_str(), "w") : nullptr;
  if (out) {
    std::fputs(notice.c_str(), out);
    std::fputs(klicences, out);
    w.ok = std::fclose(out) == 0;
  }
  if (!w.ok) {
    std::fprintf(stderr, "qx_makefileimage: the file image was not made\n");
    std::remove(image.c_str());
    return 1;
  }
  return 0;
}
