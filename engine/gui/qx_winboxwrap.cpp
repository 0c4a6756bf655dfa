// Text fitted to a width: whole words to a line, measured by the font's
// own advances.
#include "qx_winboxwrap.h"

#include <algorithm>
#include <cstring>

#include "qx_winboxgui.h"

namespace {

int32_t measure(const std::string& text, int32_t font) { return qx_winbox_getfonttextsize(font, text.c_str()); }

// One paragraph (no line feed) appended to lines, in one pass: the widths
// come from running sums of the characters' advances (cell: the font's
// advance of each byte; sum: scratch), so that a line costs what it holds.
// A line is measured as the font's measure does, on at most its first 512
// characters.
void paragraph(const char* text, size_t size, const int32_t* cell, int32_t width, std::vector<int64_t>& sum,
               std::vector<std::string>& lines) {
  const size_t first = lines.size();
  // sum[i]: the advances of the first i characters.
  sum.assign(size + 1, 0);
  for (size_t i = 0; i < size; ++i) sum[i + 1] = sum[i] + cell[static_cast<uint8_t>(text[i])];
  constexpr size_t kmeasured = 512;
  size_t start = 0;
  while (start < size || lines.size() == first) {
    const size_t rest = size - start;
    const auto wide = [&](size_t n) { return sum[start + std::min(n, kmeasured)] - sum[start]; };
    if (wide(rest) <= width) {
      lines.emplace_back(text + start, rest);
      return;
    }
    // The longest run of whole words that fits, else as many characters
    // as fit (at least one, so that the text always advances).
    size_t cut = 0, fits = 0;
    for (size_t n = 1; n <= rest && wide(n) <= width; ++n) {
      fits = n;
      if (n < rest && text[start + n] == ' ') cut = n;
    }
    const size_t take = std::min(cut > 0 ? cut : (fits > 0 ? fits : 1), rest);
    size_t end = take;
    while (end > 0 && text[start + end - 1] == ' ') --end;
    lines.emplace_back(text + start, end);
    start += take;
    while (start < size && text[start] == ' ') ++start;
    if (start >= size) return;
  }
}

}  // namespace

std::vector<std::string> qx_winbox_wraptext(const char* text, int32_t font, int32_t width) {
  std::vector<std::string> lines;
  int32_t cell[256];
  for (int32_t c = 0; c < 256; ++c) cell[c] = qx_winbox_getfontcellsize(font, c);
  std::vector<int64_t> sum;
  const char* p = text ? text : "";
  for (;;) {
    const char* end = std::strchr(p, '\n');
    size_t size = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (size > 0 && p[size - 1] == '\r') --size;
    paragraph(p, size, cell, width, sum, lines);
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
