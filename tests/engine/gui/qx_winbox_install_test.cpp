// The toolkit's install from the file image: skins and fonts found, the
// font queries and measures, icons, replacing fonts, and the uninstalled
// toolkit that draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "qx_mouse.h"
#include "qx_test_winbox.h"

class qx_winboxinstall : public qx_test_winbox {};

TEST_F(qx_winboxinstall, skins_fonts_colours_and_cursor) {
  EXPECT_EQ(qx_winbox_isinstalled(), 1);
  for (int32_t s = 0; s < QX_WB_NBSKIN; ++s) EXPECT_NE(qx_winbox_getskin(s), nullptr) << "skin " << s;
  // The window buttons and borders are kept unpacked.
  for (int32_t s : {QX_WB_SKIN_LOGO, QX_WB_SKIN_WINBUTTON, QX_WB_SKIN_BORDERLEFT, QX_WB_SKIN_BORDERRIGHT,
                    QX_WB_SKIN_BORDERBOTTOM})
    EXPECT_EQ(qx_bitmap_getcrunch(qx_winbox_getskin(s)), 0) << "skin " << s;
  ASSERT_NE(qx_mouse_getcursorbitmap(), nullptr);
  EXPECT_EQ(qx_mouse_getcursordrawtype(), 8);
  const int32_t colours[5] = {qx_winbox_getcolor0(), qx_winbox_getcolor1(), qx_winbox_getcolor2(),
                              qx_winbox_getcolor3(), qx_winbox_getcolor4()};
  const int32_t expected[5] = {0x0000, 0x4208, 0x8410, 0xC618, 0xFFFF};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(colours[i], expected[i]);
}

TEST_F(qx_winboxinstall, font_table_queries) {
  struct {
    int32_t font, cellx, celly, type;
    const char* name;
  } cases[] = {
      {0, 4, 6, 0, "font_morvatinlow"},       {1, 8, 12, 0, "font_morvatinmonospaced"},
      {2, 8, 12, 1, "font_morvatinproportional"}, {3, 8, 12, 0, "font_morvatinbold"},
      {4, 0, 0, 0, nullptr},                  {-1, 0, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    EXPECT_EQ(qx_winbox_getfontsizex(c.font), c.cellx);
    EXPECT_EQ(qx_winbox_getfontsizey(c.font), c.celly);
    EXPECT_EQ(qx_winbox_getfonttype(c.font), c.type);
    if (c.name) {
      EXPECT_STREQ(qx_winbox_getfontname(c.font), c.name);
      EXPECT_EQ(qx_winbox_getnamedfont(c.name), c.font);
      EXPECT_EQ(qx_bitmap_getbitpixel(qx_winbox_getfont(c.font)->bitmap), 8);
    } else {
      EXPECT_EQ(qx_winbox_getfontname(c.font), nullptr);
      EXPECT_EQ(qx_winbox_getfontcellsize(c.font, 'a'), 0);
    }
  }
  EXPECT_EQ(qx_winbox_getnamedfont("FONT_MORVATINBOLD"), 3) << "names compare ignoring case";
  EXPECT_EQ(qx_winbox_getnamedfont("none"), -1);
  for (int32_t code = 32; code < 256; ++code)
    EXPECT_EQ(qx_winbox_getfontcellsize(1, code), 8) << code;
  for (int32_t font = 0; font < 4; ++font) {
    // No character: the advance of '.'; a letter past ASCII its own.
    for (int32_t code : {9, 0x80, 0x9F, 256, -1})
      EXPECT_EQ(qx_winbox_getfontcellsize(font, code), qx_winbox_getfontcellsize(font, '.')) << code;
  }
  EXPECT_GT(qx_winbox_getfontcellsize(2, 0xC8), qx_winbox_getfontcellsize(2, '.')) << "È measured as itself";
  EXPECT_EQ(qx_winbox_getfontcellsize(2, ' '), 8) << "a glyph without ink is a full cell";
  EXPECT_LT(qx_winbox_getfontcellsize(2, 'i'), 8) << "the proportional font is narrow where its glyphs are";
  EXPECT_EQ(qx_winbox_getfonttextsize(1, "abc"), 24);
  EXPECT_EQ(qx_winbox_getfonttextsize(1, ""), 0);
  EXPECT_EQ(qx_winbox_getfonttextsize(1, nullptr), 0);
  EXPECT_EQ(qx_winbox_getfonttextsize(7, "abc"), 0);
  std::string long600(600, 'w');
  EXPECT_EQ(qx_winbox_getfonttextsize(1, long600.c_str()), 512 * 8) << "at most 512 characters";
}

// Every built-in font draws the whole character set: each sign from 161
// on has ink, and each accented letter is its letter with a mark (its cell
// not the letter's). The cells of 128 to 159 are no glyphs.
TEST_F(qx_winboxinstall, fonts_hold_the_letters_past_ascii) {
  const char* bases = "AAAAAA-CEEEEIIII-NOOOOO--UUUUY--aaaaaa-ceeeeiiii-nooooo--uuuuy-y";
  for (int32_t font = 0; font < 4; ++font) {
    SCOPED_TRACE(font);
    const qx_twbfont* f = qx_winbox_getfont(font);
    ASSERT_NE(f, nullptr);
    const int32_t perrow = f->bitmap->sizex / f->cellx;
    const uint8_t* palette = qx_bitmap_getptrpalette(f->bitmap);
    auto cell = [&](int32_t code) {
      std::string ink;
      const int32_t x0 = (code - 32) % perrow * f->cellx, y0 = (code - 32) / perrow * f->celly;
      for (int32_t y = 0; y < f->celly; ++y)
        for (int32_t x = 0; x < f->cellx; ++x)
          ink += palette[4 * f->bitmap->picture[(y0 + y) * f->bitmap->sizex + x0 + x]] ? '#' : '.';
      return ink;
    };
    const std::string blank(static_cast<size_t>(f->cellx * f->celly), '.');
    for (int32_t code = 128; code < 256; ++code) {
      EXPECT_EQ(qx_bitmap_fontcode(*f, code), code < 160 ? '.' : code) << code;
      if (code > 160) {
        EXPECT_NE(cell(code), blank) << code;
      }
    }
    for (int32_t code = 192; code < 256; ++code) {
      if (bases[code - 192] != '-') {
        EXPECT_NE(cell(code), cell(bases[code - 192])) << code;
      }
    }
  }
}

// A sheet measured by the install: a glyph's advance is its rightmost
// column with a non-zero palette alpha + 3, at most the cell.
TEST_F(qx_winboxinstall, inserted_fonts_are_measured_and_replaced_by_kind) {
  qx_tbitmap* sheet = qx_bitmap_create("tiny", 16 * 8, 6 * 10, 8);
  qx_bitmap_setpalette(sheet, 1, 255, 255, 255, 255);
  qx_bitmap_setpalette(sheet, 2, 0, 255, 255, 255);  // colour without alpha: no ink
  uint8_t* p = qx_bitmap_getpicture(sheet);
  auto set = [&](int32_t code, int32_t x, int32_t y, uint8_t v) {
    int32_t cell = code - 32;
    p[(cell / 16 * 10 + y) * 128 + cell % 16 * 8 + x] = v;
  };
  set('A', 2, 3, 1);
  set('B', 7, 9, 1);
  set('C', 0, 0, 1);
  set('D', 6, 5, 2);
  set('.', 0, 8, 1);
  int32_t index = qx_winbox_insertfont(sheet, 8, 10, 1);
  ASSERT_EQ(index, 4);
  struct {
    char code;
    int32_t advance;
  } cases[] = {{'A', 5}, {'B', 8}, {'C', 3}, {'D', 8}, {' ', 8}, {'.', 3}};
  for (const auto& c : cases) EXPECT_EQ(qx_winbox_getfontcellsize(index, c.code), c.advance) << c.code;
  EXPECT_EQ(qx_winbox_insertfont(nullptr, 8, 8, 0), -1);
  EXPECT_EQ(qx_winbox_insertfont(qx_bitmap_create("odd", 8, 8, 8), 8, 8, 7), 5);
  EXPECT_EQ(qx_winbox_getfontcellsize(5, 'a'), 0) << "another proportional value leaves the advances 0";

  // Replacing keeps the advances; a kind that differs changes nothing.
  qx_tbitmap* wider = qx_bitmap_create("wider", 16 * 9, 6 * 10, 8);
  qx_winbox_replacefont(wider, 9, 10, index, 0);
  EXPECT_EQ(qx_winbox_getfontsizex(index), 8);
  qx_winbox_replacefont(wider, 9, 10, index, 1);
  EXPECT_EQ(qx_winbox_getfontsizex(index), 9);
  EXPECT_EQ(qx_winbox_getfontcellsize(index, 'A'), 5);
  EXPECT_EQ(qx_winbox_getfontcellsize(index, 0xE9), 3) << "a sheet of the 96 ASCII cells: é takes the advance of .";
  EXPECT_STREQ(qx_winbox_getfontname(index), "wider");
  // A sheet narrower than its cell is not measured out of bounds.
  EXPECT_EQ(qx_winbox_insertfont(qx_bitmap_create("narrow", 4, 4, 8), 8, 8, 1), 6);
  EXPECT_EQ(qx_winbox_getfontcellsize(6, 'A'), 8);
}

TEST_F(qx_winboxinstall, icon_is_its_block_of_the_sheet) {
  qx_tbitmap* sheet = qx_bitmap_copy(qx_winbox_getskin(QX_WB_SKIN_ICONS));
  qx_bitmap_crunch(sheet, 0);
  qx_bitmap_convert(sheet, 16);
  qx_tbitmap* icon = qx_winbox_createicon(21);
  ASSERT_NE(icon, nullptr);
  EXPECT_STREQ(qx_bitmap_getname(icon), "Icon");
  ASSERT_EQ(qx_bitmap_getsizex(icon), 24);
  ASSERT_EQ(qx_bitmap_getsizey(icon), 24);
  ASSERT_EQ(qx_bitmap_getbitpixel(icon), 16);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 24; ++x)
      ASSERT_EQ(qx_bitmap_getrawpixel(icon, x, y), qx_bitmap_getrawpixel(sheet, 24 + x, 24 + y)) << x << "," << y;
  qx_bitmap_free(icon);
  qx_bitmap_free(sheet);
}

// Every icon the toolkit's users name (the image editor's reach 58) is drawn:
// its inside holds a shape, not one flat colour (a blank tile, or the black
// of a block beyond the sheet), and no two icons are the same picture.
TEST_F(qx_winboxinstall, all_sixty_icons_are_drawn_and_distinct) {
  std::vector<std::vector<uint32_t>> seen;
  for (int32_t n = 0; n < 60; ++n) {
    SCOPED_TRACE(n);
    qx_tbitmap* icon = qx_winbox_createicon(n);
    ASSERT_NE(icon, nullptr);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 24; ++x) pixels.push_back(qx_bitmap_getrawpixel(icon, x, y));
    qx_bitmap_free(icon);
    std::vector<uint32_t> inside;
    for (int32_t y = 4; y < 20; ++y)
      for (int32_t x = 4; x < 20; ++x) inside.push_back(pixels[static_cast<size_t>(y) * 24 + x]);
    std::sort(inside.begin(), inside.end());
    EXPECT_GE(std::unique(inside.begin(), inside.end()) - inside.begin(), 2) << "a flat tile";
    for (size_t k = 0; k < seen.size(); ++k) EXPECT_NE(seen[k], pixels) << "the same as icon " << k;
    seen.push_back(pixels);
  }
}

TEST_F(qx_winboxinstall, uninstalled_toolkit_draws_nothing_and_reinstalls) {
  qx_winbox_uninstall();
  EXPECT_EQ(qx_winbox_isinstalled(), 0);
  EXPECT_EQ(qx_mouse_getcursorbitmap(), nullptr);
  qx_winbox_uninstall();  // a second uninstall does nothing
  std::memset(buffer(), 0x5A, 640 * 480 * 2);
  qx_winbox_printfont("Hello", 10, 10, 1, 0xFFFF);
  qx_winbox_showdirectconsol();
  qx_tbitmap* content = qx_winbox_windowcreatebitmap("w", 50, 50, 0, 0x4208, 0x8410, 0xC618);
  EXPECT_EQ(qx_winbox_windowcreate("w", content, nullptr, 0, -1, -1), nullptr);
  qx_bitmap_free(content);
  for (int32_t i = 0; i < 640 * 480; ++i) ASSERT_EQ(buffer()[i], 0x5A5A) << i;
  // Without the image the logo is missing: no install, and no ring left over.
  EXPECT_EQ(qx_winbox_install(), -1);
  EXPECT_EQ(qx_winbox_isinstalled(), 0);
  qx_winbox_printdirectconsol("not kept", 0);
  char text[71];
  qx_winbox_getconsolline(499, text, nullptr);
  EXPECT_STREQ(text, "");
  mountimage();
  EXPECT_EQ(qx_winbox_install(), 0);
  unmountimage();
  EXPECT_EQ(qx_winbox_getfontsizex(3), 8);
}
