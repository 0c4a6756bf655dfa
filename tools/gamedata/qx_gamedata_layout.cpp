// Layout and word checks of the data set (see qx_gamedata_layout.h).
#include "qx_gamedata_layout.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char may hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string describe(const qx_gamedata_box& b) {
  return b.name + " (" + std::to_string(b.x1) + "," + std::to_string(b.y1) + ")-(" + std::to_string(b.x2) + "," +
         std::to_string(b.y2) + ")";
}

}  // namespace

std::vector<std::string> qx_gamedata_layoutfaults(const std::string& page, const std::vector<qx_gamedata_box>& boxes,
                                                  int32_t w, int32_t h) {
  std::vector<std::string> faults;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const qx_gamedata_box& a = boxes[i];
    // An empty box is reported as that alone, not also as leaving the page.
    if (a.x2 <= a.x1 || a.y2 <= a.y1)
      faults.push_back(page + ": " + describe(a) + " is empty");
    else if (a.x1 < 0 || a.y1 < 0 || a.x2 > w || a.y2 > h)
      faults.push_back(page + ": " + describe(a) + " leaves the page");
    // Starting after i reports each pair once.
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const qx_gamedata_box& b = boxes[j];
      // Edges are exclusive, so boxes ending and starting at 10 touch without overlapping.
      if (a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2)
        faults.push_back(page + ": " + describe(a) + " overlaps " + describe(b));
    }
  }
  return faults;
}

bool qx_gamedata_showsfilename(const std::string& file, const std::string& words) {
  // Without a slash, rfind gives npos and adding 1 wraps to 0, keeping the whole name.
  std::string stem = file.substr(file.rfind('/') + 1);
  stem = lower(stem.substr(0, stem.rfind('.')));
  // The family: without a two-letter language ending and a button letter.
  std::string family = stem;
  // The ending goes before the letter: "art/start3a_en.png" gives "start3a_en", then "start3a",
  // then "start3".
  if (family.size() > 3 && family[family.size() - 3] == '_') family.resize(family.size() - 3);
  if (family.size() > 1 && std::isdigit(static_cast<unsigned char>(family[family.size() - 2])) &&
      std::isalpha(static_cast<unsigned char>(family.back())))
    family.pop_back();
  const std::string text = lower(words);
  // The size tests above keep family non-empty when stem is; an empty one would be found in any
  // text.
  return !stem.empty() && (text.find(stem) != std::string::npos || text.find(family) != std::string::npos);
}
