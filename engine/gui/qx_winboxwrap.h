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
