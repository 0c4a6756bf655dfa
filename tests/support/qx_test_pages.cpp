/*
 * Sets up a game test with its data archive, fonts and French texts, and builds page chunks in
 * memory. Numbers and fixed-size text fields are appended to one payload, which is then wrapped
 * with a tag and a size. The archive is mounted before the fonts and texts are loaded, and
 * teardown undoes these steps in reverse.
 */
#include "qx_test_pages.h"

#include <fstream>
#include <sstream>

#include "ge_font.h"
#include "ge_subtitle.h"
#include "qx_filevirtual.h"
#include "qx_test_files.h"

void qx_test_pages::SetUp() {
  qx_test_game::SetUp();
  archive = qx_filevirtual_insert(qx_test_gamedataarchive().c_str(), 0);
  ASSERT_NE(archive, nullptr) << qx_test_gamedataarchive();
  ge_font_install();
  ge_subtitle_install();
  ge_font_loadscaled("bitmaps/font0.lmd", 32, 224, 48, 48, 21, 1);
  ge_font_loadscaled("bitmaps/font1.lmd", 32, 224, 68, 68, 15, 1);
  ge_subtitle_load("locales/locales_fr.txt");
  // The scene is drawn on screen 1, the one presented.
  engine()->setscreen(1);
}

void qx_test_pages::TearDown() {
  // Cleared first, so that no frame calls back into a finished test.
  engine()->setframecallback(nullptr);
  ge_subtitle_freeall();
  ge_subtitle_uninstall();
  ge_font_uninstall();
  qx_filevirtual_delete(archive);
  qx_test_game::TearDown();
}

// Lowest byte first on any host: 520 (0x208) gives 08 02 00 00, and -1 gives four FF bytes.
std::vector<uint8_t> qx_test_pageint(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 24)};
}

std::vector<uint8_t> qx_test_pagetext(const std::string& text) {
  std::vector<uint8_t> field(512, 0);
  // Stops at 511 characters, so the last byte stays zero and longer text is cut.
  for (size_t i = 0; i < text.size() && i < 511; ++i) field[i] = static_cast<uint8_t>(text[i]);
  return field;
}

std::vector<uint8_t> qx_test_pagechunk(const std::string& tag, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> c(tag.begin(), tag.end());
  // The size counts the four-letter tag and itself: a 4-byte payload gives 12.
  std::vector<uint8_t> size = qx_test_pageint(static_cast<int32_t>(payload.size() + 8));
  c.insert(c.end(), size.begin(), size.end());
  c.insert(c.end(), payload.begin(), payload.end());
  return c;
}

namespace {
void add(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }
}  // namespace

std::vector<uint8_t> qx_test_pagezones(const std::vector<qx_test_zone>& zones, int32_t count) {
  // INT32_MIN means the real number of zones; any other count is written unchecked, so it can
  // disagree with the zones that follow.
  std::vector<uint8_t> p = qx_test_pageint(count == INT32_MIN ? static_cast<int32_t>(zones.size()) : count);
  for (const qx_test_zone& z : zones) {
    for (const std::string* t : {&z.name, &z.text1, &z.text2, &z.cursor}) add(p, qx_test_pagetext(*t));
    // Both x come before both y, unlike the manifest's order.
    for (int32_t v : {z.x1, z.x2, z.y1, z.y2}) add(p, qx_test_pageint(v));
  }
  return qx_test_pagechunk("EVEN", p);
}

std::vector<uint8_t> qx_test_pagelabels(const std::vector<qx_test_label>& labels, int32_t count) {
  std::vector<uint8_t> p = qx_test_pageint(count == INT32_MIN ? static_cast<int32_t>(labels.size()) : count);
  for (const qx_test_label& l : labels) {
    add(p, qx_test_pagetext(l.name));
    add(p, qx_test_pagetext(l.key));
    // A label takes 2 * 512 + 8 * 4 = 1056 bytes.
    for (int32_t v : {l.font, l.x, l.y, l.r, l.g, l.b, l.width, l.alignment}) add(p, qx_test_pageint(v));
  }
  return qx_test_pagechunk("LABE", p);
}

std::vector<int32_t> qx_test_manifestzone(const std::string& page, const std::string& zone) {
  std::ifstream in(qx_test_gamedatamanifest());
  std::string line;
  bool inpage = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind >> name;
    // Zone names are matched only under their page; the next page line ends it.
    if (kind == "page") inpage = name == page;
    if (inpage && kind == "zone" && name == zone) {
      std::vector<int32_t> r(4);
      for (int32_t& v : r) words >> v;
      return r;
    }
  }
  // Also reached when the manifest cannot be opened.
  return {-1, -1, -1, -1};
}
