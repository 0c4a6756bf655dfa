/*
 * Reads text files line by line into plain structs for tests to compare against. One reader takes
 * a language's file from the manifest's own folder and turns its UTF-8 into UTF-16. The other
 * walks the manifest once, top to bottom, merging repeated keys. Nothing is kept between calls, so
 * each call reads its file again.
 */
#include "qx_test_texts.h"

#include <fstream>
#include <map>
#include <sstream>

#include "qx_test_files.h"

namespace {

// UTF-8 of one, two or three bytes to UTF-16; a broken sequence gives
// U+FFFD, which no test expects.
std::u16string utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Zero marks a byte that cannot start a sequence here: a stray continuation byte or a
    // four-byte lead. Only one byte is then skipped, so a four-byte character gives four U+FFFD.
    const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    if (n == 0 || i + n > utf8.size()) {
      out.push_back(0xFFFD), ++i;
      continue;
    }
    // For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives U+00E9. Three bytes carry at most 16
    // bits, so the result fits one char16_t.
    uint32_t code = n == 1 ? c : n == 2 ? c & 0x1F : c & 0x0F;
    for (size_t k = 1; k < n; ++k) code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(static_cast<char16_t>(code));
    i += n;
  }
  return out;
}

std::string folder() {
  const std::string manifest = qx_test_gamedatamanifest();
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, leaving an empty folder.
  return manifest.substr(0, manifest.rfind('/') + 1);
}

}  // namespace

qx_test_gametexts qx_test_readgametexts(const std::string& language) {
  qx_test_gametexts t;
  std::ifstream in(folder() + "texts_" + language + ".txt");
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '#') continue;
    const size_t gap = line.find(' ', first);
    const std::string word = line.substr(first, gap == std::string::npos ? std::string::npos : gap - first);
    if (word == "credits") {
      // Only one space is dropped, so further indentation stays in the credit; a bare "credits"
      // adds an empty line.
      t.credits.push_back(utf16(gap == std::string::npos ? "" : line.substr(gap + 1)));
    } else if (gap != std::string::npos) {
      // Trailing spaces are already trimmed, so a gap means text follows. A repeated key keeps its
      // last text.
      t.texts[word] = utf16(line.substr(line.find_first_not_of(' ', gap)));
    }
  }
  return t;
}

std::vector<qx_test_manifestkey> qx_test_manifestkeys() {
  std::vector<qx_test_manifestkey> keys;
  auto add = [&](const qx_test_manifestkey& k) {
    for (qx_test_manifestkey& have : keys)
      if (have.key == k.key) {
        // A repeat keeps the key's first position and replaces its fit only when it brings one.
        if (k.font >= 0) have = k;
        return;
      }
    keys.push_back(k);
  };
  // Named text places (place NAME X Y FONT CELLS LINES ...), which a key's
  // fit= may name instead of giving the numbers.
  std::map<std::string, qx_test_manifestkey> places;
  std::ifstream in(qx_test_gamedatamanifest());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string kind;
    words >> kind;
    std::vector<std::string> rest;
    for (std::string w; words >> w;) rest.push_back(w);
    if (kind == "label" && rest.size() > 1) add({rest[1]});
    if (kind == "place" && rest.size() >= 6)
      places[rest[0]] = {rest[0], std::stoi(rest[3]), std::stoi(rest[4]), std::stoi(rest[5])};
    if (kind != "key") continue;
    // The fit is found before any key is added, since it may follow the names it applies to. A
    // place must stand above the key lines using it.
    qx_test_manifestkey fit;
    for (const std::string& w : rest)
      if (w.rfind("fit=", 0) == 0 && places.count(w.substr(4))) {
        fit = places.at(w.substr(4));
      } else if (w.rfind("fit=", 0) == 0) {
        char comma;
        std::istringstream(w.substr(4)) >> fit.font >> comma >> fit.cells >> comma >> fit.lines;
      }
    for (const std::string& w : rest)
      if (w.find('=') == std::string::npos) add({w, fit.font, fit.cells, fit.lines});
  }
  return keys;
}
