// Text rendering of the data-set generator: the DejaVu fonts through
// FreeType, handed out as coverage values 0..255 per pixel. A host tool
// only; the engine never links FreeType.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Receives one pixel of a glyph: position and coverage (1..255).
using qx_gamedata_plot = std::function<void(int32_t x, int32_t y, int32_t cover)>;

// Opens the fonts (DejaVu Sans for the glyph sheets, DejaVu Sans Bold for
// the names printed on pictures); the program ends with a message when
// they are missing.
void qx_gamedata_glyphsopen();
void qx_gamedata_glyphsclose();

// The glyph of a Latin-1 code in a cell: its pen starts one pixel in from
// the left, its baseline sits where the font's full height fits the cell.
// A code the font lacks plots nothing.
void qx_gamedata_printglyph(int32_t code, int32_t cellw, int32_t cellh, const qx_gamedata_plot& plot);

// A line of UTF-8 text (two-byte sequences: Latin-1) in the bold face, its top at (x, y), pixel height
// size, cut at maxwidth pixels.
void qx_gamedata_printtext(const std::string& text, int32_t x, int32_t y, int32_t size, int32_t maxwidth,
                           const qx_gamedata_plot& plot);
int32_t qx_gamedata_textwidth(const std::string& text, int32_t size);
