// FreeType side of the data-set generator (see qx_gamedata_glyphs.h).
#include "qx_gamedata_glyphs.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Shared by all the functions here and set by qx_gamedata_glyphsopen, which must run first. A face
// remembers its last pixel size, so each function sets its own before measuring or drawing.
FT_Library library = nullptr;
FT_Face sans = nullptr;
FT_Face bold = nullptr;

// Ends the program on failure, so the faces are never null once opening has returned.
FT_Face open(const char* path) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, path, 0, &face) != 0) {
    std::fprintf(stderr, "qx_gamedata: cannot open %s (Debian package fonts-dejavu-core)\n", path);
    std::exit(1);
  }
  return face;
}

// Renders the code at the pen (x, baseline) and plots its pixels; returns
// the advance in pixels.
int32_t render(FT_Face face, uint32_t code, int32_t x, int32_t baseline, const qx_gamedata_plot& plot) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  // Index 0 means the font lacks the code. It advances by 0, so the next glyph takes its place
  // without a gap.
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return 0;
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& b = g->bitmap;
  for (unsigned row = 0; row < b.rows; ++row)
    for (unsigned col = 0; col < b.width; ++col) {
      // Rows are pitch bytes apart, which can be more than the bitmap's width.
      const int32_t cover = b.buffer[row * b.pitch + col];
      // FreeType counts bitmap_top upwards from the baseline while y grows downwards: baseline 20
      // and top 15 put the first row at y = 5.
      if (cover) plot(x + g->bitmap_left + static_cast<int32_t>(col), baseline - g->bitmap_top + static_cast<int32_t>(row), cover);
    }
  // Advances come in 64ths of a pixel: 640 is 10 pixels, and a fraction is dropped.
  return static_cast<int32_t>(g->advance.x >> 6);
}

// The code points of UTF-8 text; a broken sequence reads as its bytes.
std::vector<uint32_t> codes(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte at the very end sees 0 here, which is no continuation byte, so it is kept as a
    // plain byte.
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    // Only two-byte sequences are joined: C3 A9 gives 3 * 64 + 41 = 233, an accented e. Longer
    // sequences come out byte by byte.
    if ((c & 0xE0) == 0xC0 && (next & 0xC0) == 0x80) {
      out.push_back(static_cast<uint32_t>((c & 0x1F) << 6 | (next & 0x3F)));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

void qx_gamedata_glyphsopen() {
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "qx_gamedata: FreeType does not start\n");
    std::exit(1);
  }
  sans = open(kSans);
  bold = open(kBold);
}

// The faces belong to the library, so they are released before it.
void qx_gamedata_glyphsclose() {
  FT_Done_Face(sans);
  FT_Done_Face(bold);
  FT_Done_FreeType(library);
}

void qx_gamedata_printglyph(int32_t code, int32_t cellw, int32_t cellh, const qx_gamedata_plot& plot) {
  // DejaVu's ascender and descender together are about 1.17 em: this size
  // keeps accented capitals and descenders inside the cell.
  FT_Set_Pixel_Sizes(sans, 0, static_cast<FT_UInt>(cellh * 80 / 100));
  const int32_t ascender = static_cast<int32_t>(sans->size->metrics.ascender >> 6);
  // FreeType gives the descender as a negative number below the baseline; it is turned positive
  // for the sum below.
  const int32_t descender = static_cast<int32_t>(-(sans->size->metrics.descender >> 6));
  const int32_t pen = 1;
  // A glyph that would start left of the cell is moved in.
  const FT_UInt index = FT_Get_Char_Index(sans, static_cast<FT_ULong>(code));
  int32_t shift = 0;
  // Loaded here for its metrics alone; render loads it again to draw it. A left bearing of -2 with
  // the pen at 1 would start at -1, so the glyph moves right by 1.
  if (index != 0 && FT_Load_Glyph(sans, index, FT_LOAD_DEFAULT) == 0) {
    const int32_t left = static_cast<int32_t>(sans->glyph->metrics.horiBearingX >> 6);
    if (pen + left < 0) shift = -(pen + left);
  }
  (void)cellw;
  // The height left over is split above and below: ascender 15 and descender 4 in a cell of 20
  // leave 1, which halves to 0, so the baseline is at 15.
  render(sans, static_cast<uint32_t>(code), pen + shift, ascender + (cellh - ascender - descender) / 2, plot);
}

void qx_gamedata_printtext(const std::string& text, int32_t x, int32_t y, int32_t size, int32_t maxwidth,
                           const qx_gamedata_plot& plot) {
  FT_Set_Pixel_Sizes(bold, 0, static_cast<FT_UInt>(size));
  const int32_t ascender = static_cast<int32_t>(bold->size->metrics.ascender >> 6);
  int32_t pen = 0;
  for (uint32_t c : codes(text)) {
    // Stops at the first glyph that would start past the limit; the test inside the plot cuts the
    // one that straddles it.
    if (pen >= maxwidth) break;
    pen += render(bold, c, x + pen, y + ascender * 85 / 100, [&](int32_t px, int32_t py, int32_t cover) {
      if (px - x < maxwidth) plot(px, py, cover);
    });
  }
}

// Adds the same whole-pixel advances by which qx_gamedata_printtext moves its pen, so measured and
// printed widths agree; missing codes add nothing.
int32_t qx_gamedata_textwidth(const std::string& text, int32_t size) {
  FT_Set_Pixel_Sizes(bold, 0, static_cast<FT_UInt>(size));
  int32_t width = 0;
  for (uint32_t c : codes(text)) {
    const FT_UInt index = FT_Get_Char_Index(bold, c);
    if (index != 0 && FT_Load_Glyph(bold, index, FT_LOAD_DEFAULT) == 0)
      width += static_cast<int32_t>(bold->glyph->advance.x >> 6);
  }
  return width;
}
