// qx_test_wrapformer: the toolkit's word wrap as it was before it was made
// one pass, kept as the reference the new one must give the same lines as:
// each line measured the whole rest of its paragraph, then each start of
// that rest, one character longer at a time.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "qx_winboxgui.h"

inline int32_t qx_test_wrapmeasure(const std::string& text, int32_t font) {
  return qx_winbox_getfonttextsize(font, text.c_str());
}

inline void qx_test_wrapformerparagraph(const std::string& text, int32_t font, int32_t width,
                                        std::vector<std::string>& lines) {
  size_t start = 0;
  while (start < text.size() || lines.empty()) {
    std::string rest = text.substr(start);
    if (qx_test_wrapmeasure(rest, font) <= width) {
      lines.push_back(rest);
      return;
    }
    size_t cut = 0, fits = 0;
    for (size_t n = 1; n <= rest.size() && qx_test_wrapmeasure(rest.substr(0, n), font) <= width; ++n) {
      fits = n;
      if (n < rest.size() && rest[n] == ' ') cut = n;
    }
    size_t take = cut > 0 ? cut : (fits > 0 ? fits : 1);
    std::string line = rest.substr(0, take);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    start += take;
    while (start < text.size() && text[start] == ' ') ++start;
    if (start >= text.size()) return;
  }
}

inline std::vector<std::string> qx_test_wrapformer(const char* text, int32_t font, int32_t width) {
  std::vector<std::string> lines;
  const char* p = text;
  for (;;) {
    const char* end = std::strchr(p, '\n');
    std::string part(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    if (!part.empty() && part.back() == '\r') part.pop_back();
    std::vector<std::string> some;
    qx_test_wrapformerparagraph(part, font, width, some);
    lines.insert(lines.end(), some.begin(), some.end());
    if (!end) return lines;
    p = end + 1;
  }
}
