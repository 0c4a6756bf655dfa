// The checks of the data set's layout and words: what a page shows (its
// zones with the buttons laid over them, its labels, and what the game
// draws at fixed places) stays on the page and apart, and no picture shows
// its own file name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A box on a page, in design units, right and bottom edges excluded.
struct qx_gamedata_box {
  std::string name;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// What is wrong with the boxes of one page of size w x h: an empty box, a
// box leaving the page, two boxes overlapping. One line a fault.
std::vector<std::string> qx_gamedata_layoutfaults(const std::string& page, const std::vector<qx_gamedata_box>& boxes,
                                                  int32_t w, int32_t h);

// True when the words (lines between '|') name the picture file: its
// name without folder and extension, or that name without the button
// letter and language ending, in any case.
bool qx_gamedata_showsfilename(const std::string& file, const std::string& words);
