// Text fitted to a width: whole words to a line, measured by the font's
// own advances.
#include "qx_winboxwrap.h"

#include <algorithm>
#include <cstring>

#include "qx_winboxgui.h"

namespace {

int32_t measure(const std::string& text, int32_t font) { return qx_winbox_getfonttextsize(font, text.c_str()); }

// One paragraph (no line feed) into lines.
void paragraph(const std::string& text, int32_t font, int32_t width, std::vector<std::string>& lines) {
  size_t start = 0;
  while (start < text.size() || lines.empty()) {
    std::string rest = text.substr(start);
    if (measure(rest, font) <= width) {
      lines.push_back(rest);
      return;
    }
    // The longest run of whole words that fits, else as many characters
    // as fit (at least one, so that the text always advances).
    size_t cut = 0, fits = 0;
    for (size_t n = 1; n <= rest.size() && measure(rest.substr(0, n), font) <= width; ++n) {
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

}  // namespace

std::vector<std::string> qx_winbox_wraptext(const char* text, int32_t font, int32_t width) {
  std::vector<std::string> lines;
  const char* p = text ? text : "";
  for (;;) {
    const char* end = std::strchr(p, '\n');
    std::string part(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    if (!part.empty() && part.back() == '\r') part.pop_back();
    std::vector<std::string> some;
    paragraph(part, font, width, some);
    lines.insert(lines.end(), some.begin(), some.end());
    if (!end) return lines;
    p = end + 1;
  }
}

void qx_winbox_cutlines(std::vector<std::string>& lines, int32_t rows) {
  const size_t keep = static_cast<size_t>(std::max(rows, 1));
  if (lines.size() <= keep) return;
  lines.resize(keep);
  lines.back() = QX_WINBOX_CUTMARK;
}

std::string qx_winbox_cuttext(const char* text, int32_t font, int32_t width) {
  std::string line(text ? text : "");
  if (measure(line, font) <= width) return line;
  // The longest start that fits before the mark; the start grows one
  // character at a time, so the measure stops at the first that does not.
  size_t fits = 0;
  while (fits < line.size() && measure(line.substr(0, fits + 1) + QX_WINBOX_CUTMARK, font) <= width) ++fits;
  line.resize(fits);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + QX_WINBOX_CUTMARK;
}
