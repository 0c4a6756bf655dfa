// qx_winboxwrap: a tool's text fitted to a width by the toolkit fonts'
// measure, as every request, title and label of the tools is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text's lines no wider than width pixels in the font: broken at line
// feeds and at the last blank that fits (the blanks at a break dropped); a
// word wider than a whole line is broken where the line is full. An empty
// text is one empty line.
std::vector<std::string> qx_winbox_wraptext(const char* text, int32_t font, int32_t width);

// The mark that ends a text cut short.
constexpr char QX_WINBOX_CUTMARK[] = "...";
// At most rows lines (at least one): the lines past the room go, and the
// last row kept becomes the mark, so that a reader sees the text goes on.
void qx_winbox_cutlines(std::vector<std::string>& lines, int32_t rows);
// The text on one line no wider than width pixels in the font: whole when
// it fits, else as many characters as fit before the mark (the blanks at
// the cut dropped).
std::string qx_winbox_cuttext(const char* text, int32_t font, int32_t width);
