// Texts of the data-set generator (see qx_gamedata_text.h).
#include "qx_gamedata_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "gamedata/qx_gamedata_glyphs.h"
#include "qx_file.h"
#include "qx_filereplace.h"

namespace {

// The game's line reader gives at most 511 units a line, CR LF included;
// a locale line adds the key and four quotes and a blank around the text.
constexpr size_t kMaxText = 480;
// A text file holds a few thousand lines at most.
constexpr std::streamoff kMaxFile = 4 << 20;
// Credits lines are centred on the 1024-unit screen; this keeps a margin.
constexpr int32_t kCreditsWidth = 984;

// Ends the whole run with exit status 1, so the checks return no error result and code after one
// may count on its having passed.
[[noreturn]] void fault(const std::string& where, const std::string& what) {
  std::fprintf(stderr, "qx_gamedata: %s: %s\n", where.c_str(), what.c_str());
  std::exit(1);
}

// UTF-8 to UTF-16 for the Latin-1 range only; anything else is a fault.
std::u16string latin1(const std::string& utf8, const std::string& where) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(c);
      continue;
    }
    // Only the lead bytes 0xC2 and 0xC3 encode U+0080 to U+00FF, each with one continuation byte.
    // A lead byte that ends the string gets 0 as its partner, which fails the 0x80 test, so
    // nothing is read past the end.
    const unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
    if ((c != 0xC2 && c != 0xC3) || (next & 0xC0) != 0x80)
      fault(where, "only Latin-1 letters are drawn by the game fonts");
    // The lead's low five bits go above the partner's low six: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
    // The extra step of i skips the partner byte.
    out.push_back(static_cast<char16_t>((c & 0x1F) << 6 | (next & 0x3F)));
    ++i;
  }
  for (char16_t u : out)
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) fault(where, "a control character in a text");
  return out;
}

bool iskey(const std::string& word) {
  return word.size() == 8 && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") == std::string::npos;
}

// The advances of a font as the game measures them when it inserts the
// glyph sheet: the rightmost inked column plus 2, at most the cell; a blank
// glyph half a cell. Loading then halves the space to a quarter cell and
// makes "_" an eighth.
const std::array<int32_t, 256>& advances(const qx_gamedata_fontcell& font) {
  // Each cell size is measured once and kept for the run. A std::map never moves its elements on
  // insertion, so references returned earlier stay valid when another font is added.
  static std::map<std::pair<int32_t, int32_t>, std::array<int32_t, 256>> measured;
  auto found = measured.find({font.cellw, font.cellh});
  if (found != measured.end()) return found->second;
  std::array<int32_t, 256> table{};
  const int32_t space = font.cellw / 2 / 2;
  // The fill serves codes 0 to 32, which the loop leaves alone: a cell 30 wide gives 30 / 2 / 2 =
  // 7 for the space, while a blank glyph from 33 up gets 15.
  table.fill(space);
  for (int32_t code = 33; code < 256; ++code) {
    int32_t right = -1;
    qx_gamedata_printglyph(code, font.cellw, font.cellh, [&](int32_t x, int32_t y, int32_t cover) {
      if (x >= 0 && y >= 0 && x < font.cellw && y < font.cellh && cover > 0) right = std::max(right, x);
    });
    // right stays -1 when no pixel has cover. In a cell 30 wide, a last inked column of 10 gives
    // 12, and one of 29 gives 30 rather than 31.
    table[code] = right < 0 ? font.cellw / 2 : std::min(right + 2, font.cellw);
  }
  // This has to follow the loop, which measures "_" like the other glyphs and would overwrite the
  // value.
  table['_'] = space / 2;
  return measured.emplace(std::make_pair(font.cellw, font.cellh), table).first->second;
}

int32_t width(const std::u16string& text, const std::array<int32_t, 256>& table) {
  int32_t sum = 0;
  for (char16_t u : text) sum += u < 256 ? table[u] : table[' '];
  return sum;
}

// Locale texts stand between double quotes; a quote inside would end them
// and let the line reader take a later ";" for a comment.
void checklocale(const std::u16string& text, const std::string& key, const std::string& language,
                 const std::string& where) {
  if (text.empty()) fault(where, "key " + key + " has no text");
  if (text.size() > kMaxText) fault(where, "text of " + key + " longer than the game reads");
  if (text.find(u'"') != std::u16string::npos) fault(where, "a double quote in the text of " + key);
  std::u16string bare(key.begin(), key.end()), tagged = bare;
  tagged.insert(0, std::u16string(language.begin(), language.end()) + u":");
  if (text == bare || text == tagged) fault(where, "key " + key + " stands in for its own text");
}

// Credits lines are read unquoted: ";", "//" and "/*" would start a
// comment.
void checkcredits(const std::u16string& line, const std::vector<qx_gamedata_fontcell>& fonts,
                  const std::string& where) {
  if (line.size() > kMaxText) fault(where, "credits line longer than the game reads");
  if (line.find(u';') != std::u16string::npos || line.find(u"//") != std::u16string::npos ||
      line.find(u"/*") != std::u16string::npos)
    fault(where, "a credits line may not hold ; // or /*");
  // Font 0 serves a line without a digit. The digit is cut off before measuring, as it only picks
  // the font: 2Hello is measured as Hello in font 2. An empty line passes.
  size_t font = 0;
  std::u16string shown = line;
  if (!line.empty() && line[0] >= u'0' && line[0] <= u'2') font = line[0] - u'0', shown.erase(0, 1);
  if (font >= fonts.size()) fault(where, "credits font " + std::to_string(font) + " is not in the manifest");
  if (qx_gamedata_linewidth(shown, fonts[font]) > kCreditsWidth) fault(where, "credits line wider than the screen");
}

void writeutf16(const std::string& file, const std::u16string& text) {
  // The mark FF FE comes first, then each unit low byte first. The file is built whole in memory,
  // so one write is compared with the full byte count and a short write counts as a failure.
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) bytes.push_back(static_cast<char>(u & 0xFF)), bytes.push_back(static_cast<char>(u >> 8));
  const int32_t n = static_cast<int32_t>(bytes.size());
  auto write = [&](int32_t h) { return qx_file_write(h, bytes.data(), n) == n; };
  if (qx_filereplace_write("qx_gamedata", file.c_str(), write) != 0) fault(file, "cannot write");
}

std::u16string ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

int32_t qx_gamedata_linewidth(const std::u16string& text, const qx_gamedata_fontcell& font) {
  return width(text, advances(font));
}

int32_t qx_gamedata_countlines(const std::u16string& text, const qx_gamedata_fontcell& font, int32_t cells) {
  const std::array<int32_t, 256>& table = advances(font);
  // Text is taken word by word, each word keeping its trailing blank, which counts in the width.
  // With 10 cells of 20 the limit is 200: words of 90, 90 and 80 put 180 on the first line, 260 is
  // too wide, so the third starts a second line and the result is 2.
  const int32_t limit = cells * font.cellw;
  std::u16string line, word;
  int32_t count = 0;
  // Position size() reads as 0 and closes the last word. The bound of 512 lies above the longest
  // text checklocale accepts.
  for (size_t i = 0; i < 512; ++i) {
    const char16_t c = i < text.size() ? text[i] : 0;
    if (c != 0 && c != u'\\') {
      word.push_back(c);
      // The space before French :;!? and a closing quote never breaks.
      const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
      const bool glued = next == u':' || next == u';' || next == u'!' || next == u'?' || next == 0xBB;
      if (c != u' ' || glued) continue;
    }
    const bool fits = width(line, table) + width(word, table) <= limit;
    if (fits && c != u'\\') {
      line += word;
    } else if (line.empty()) {
      // With nothing on the line yet, the word forms a line by itself, either because it is wider
      // than the limit or because a backslash ends it. Two backslashes in a row thus count an
      // empty line.
      line.clear(), ++count;
    } else if (c == u'\\' && fits) {
      line.clear(), ++count;
    } else if (c == u'\\') {
      // The word no longer fits before the break, so it moves to a new line and the same backslash
      // is read again with word empty. i is at least 1 here, because line already holds something.
      ++count, line = word, word.clear();
      --i;  // the backslash ends the moved word too
      continue;
    } else {
      ++count, line = word;
    }
    word.clear();
    if (c == 0) break;
  }
  // word is empty here unless the loop ran out of its 512 units. A final backslash leaves line
  // empty, so it adds no extra line.
  line += word;
  return count + (line.empty() ? 0 : 1);
}

qx_gamedata_texts qx_gamedata_readtexts(const std::string& folder, const std::string& language,
                                        const std::vector<qx_gamedata_key>& keys,
                                        const std::vector<qx_gamedata_fontcell>& fonts) {
  const std::string path = folder + "/texts_" + language + ".txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) fault(path, "cannot read");
  in.seekg(0, std::ios::end);
  if (in.tellg() > kMaxFile) fault(path, "larger than a text file of the game can be");
  in.seekg(0);
  std::map<std::string, const qx_gamedata_key*> wanted;
  for (const qx_gamedata_key& k : keys) wanted[k.key] = &k;
  qx_gamedata_texts t;
  t.language = language;
  std::set<std::string> seen;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string where = path + ":" + std::to_string(n);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '#') continue;
    // A word that ends the line has no blank after it; min turns npos into the line's length, so
    // rest comes out empty and checklocale reports the missing text.
    const size_t gap = std::min(line.find(' ', first), line.size());
    const std::string word = line.substr(first, gap - first);
    const std::string rest = line.substr(std::min(line.find_first_not_of(' ', gap), line.size()));
    if (word == "credits") {
      // Only one blank after credits is dropped, while key entries skip them all. Further blanks
      // stay in the text and count in its width, so a font digit has to follow that single blank
      // directly.
      const std::u16string text = latin1(line.substr(std::min(gap + 1, line.size())), where);
      checkcredits(text, fonts, where);
      t.credits.push_back(text);
      continue;
    }
    if (!iskey(word)) fault(where, "neither a key of eight lower-case letters and digits nor credits: " + word);
    if (!wanted.count(word)) fault(where, "key " + word + " is not in the manifest");
    if (!seen.insert(word).second) fault(where, "key " + word + " given twice");
    const std::u16string text = latin1(rest, where);
    checklocale(text, word, language, where);
    const qx_gamedata_fit& fit = wanted[word]->fit;
    if (fit.font >= 0) {
      if (static_cast<size_t>(fit.font) >= fonts.size()) fault(where, "fit names a font the manifest lacks");
      const int32_t lines = qx_gamedata_countlines(text, fonts[fit.font], fit.cells);
      if (lines > fit.lines)
        fault(where, "text of " + word + " takes " + std::to_string(lines) + " lines of " +
                         std::to_string(fit.cells) + " cells in font " + std::to_string(fit.font) + ", room for " +
                         std::to_string(fit.lines));
    }
    t.keys.push_back(word);
    t.texts.push_back(text);
  }
  for (const qx_gamedata_key& k : keys)
    if (!seen.count(k.key)) fault(path, "no text for key " + k.key);
  return t;
}

void qx_gamedata_writetexts(const qx_gamedata_texts& texts, const std::vector<qx_gamedata_key>& keys,
                            std::vector<std::string>& files) {
  std::u16string locale;
  for (const qx_gamedata_key& k : keys) {
    // A key that is not found gives at == size(), which must be refused before texts.texts[at] is
    // read.
    const size_t at = static_cast<size_t>(std::find(texts.keys.begin(), texts.keys.end(), k.key) - texts.keys.begin());
    if (at == texts.keys.size()) fault(texts.language, "no text for key " + k.key);
    locale += u"\"" + ascii(k.key) + u"\" \"" + texts.texts[at] + u"\"\r\n";
  }
  std::string file = "locales/locales_" + texts.language + ".txt";
  writeutf16(file, locale);
  files.push_back(file);
  std::u16string credits;
  for (const std::u16string& line : texts.credits) credits += line + u"\r\n";
  file = "locales/credits_" + texts.language + ".txt";
  writeutf16(file, credits);
  files.push_back(file);
}
