// The stamps played through the real input path after the intro card:
// stamps laid at the centre point and markers dragged onto spots frame by
// frame under the virtual clock. Spots 7, 4, 1 win; a wrong third spot
// plays the placing and then the reset sound and puts everything back; a
// marker dropped on the print away from its own spot goes back. The
// scene's first frame as PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ge_minigame_estampes.hpp"
#include "ge_test_minigame.h"

namespace {

class ge_minigame_estampes_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_minigame_estampes::deleteinstance();
    ge_test_minigamefixture::TearDown();
  }
};

constexpr int32_t kEstampesCentrex = 512, kEstampesCentrey = 407;

bool estampesidle() {
  const ge_minigame_estampes* m = ge_minigame_estampes::peekinstance();
  return m && m->isidle();
}

// Pressed on the piece's middle, moved to (x, y), released there.
void estampesdrag(ge_test_gestures& g, int32_t piece, int32_t x, int32_t y) {
  g.until("idle", estampesidle);
  auto from = [piece](int32_t* px, int32_t* py) {
    const ge_estampes_piece& p = ge_minigame_estampes::peekinstance()->getpiece(piece);
    *px = p.x + p.width / 2, *py = p.y + p.height / 2;
  };
  g.act("press", [&g, from] {
    int32_t px = 0, py = 0;
    from(&px, &py);
    g.raw().press(px, py);
  });
  g.move((x + kEstampesCentrex) / 2, (y + kEstampesCentrey) / 2);
  g.move(x, y);
  g.release();
}

// A stamp laid at the centre point.
void estampesstamp(ge_test_gestures& g, int32_t stamp) { estampesdrag(g, stamp, kEstampesCentrex, kEstampesCentrey); }

// A marker (0 to 2) dropped on a spot.
void estampesmark(ge_test_gestures& g, int32_t marker, int32_t spot) {
  estampesdrag(g, 3 + marker, ge_minigame_estampes_spotplaces[spot][0], ge_minigame_estampes_spotplaces[spot][1]);
}

struct estampesstate {
  int32_t placed = -1;
  int32_t visible = 0;  // pieces shown
  int32_t filled = 0;   // spots filled
};

void estampesread(ge_test_gestures& g, estampesstate* out) {
  g.until("idle", estampesidle);
  g.act("read", [out] {
    const ge_minigame_estampes* m = ge_minigame_estampes::peekinstance();
    out->placed = m->getplaced();
    out->visible = out->filled = 0;
    for (int32_t i = 0; i < GE_ESTAMPES_PIECES; ++i) out->visible += m->getpiece(i).visible;
    for (int32_t i = 0; i < GE_ESTAMPES_SPOTS; ++i) out->filled += m->getspot(i).filled;
  });
}

}  // namespace

TEST_F(ge_minigame_estampes_f, each_stamp_laid_and_its_spot_marked_wins) {
  ge_test_soundlog sounds;
  ge_test_gestures g("ge_minigame_estampes", true);
  g.until("slid in", estampesidle);
  g.idle(1);
  g.shoot("estampes_first");
  std::vector<uint16_t> spotpixels, scenepixels;
  uint16_t stamp = 0;
  g.act("read", [&] {
    for (const auto& s : ge_minigame_estampes_spotplaces) spotpixels.push_back(shown(s[0] + 24, s[1]));
    stamp = shown(16 + 150, 24 + 60);
  });
  estampesstate printed;
  for (int32_t k = 0; k < 3; ++k) {
    estampesstamp(g, k);
    if (k == 0) estampesread(g, &printed);
    estampesmark(g, k, ge_minigame_estampes_answers[k]);
  }
  EXPECT_EQ(ge_minigame_n10_mg01_estampes_play(), 1);
  EXPECT_EQ(g.left(), 0u);
  EXPECT_EQ(ge_minigame_estampes::peekinstance()->result, GE_MINIGAME_WON);
  EXPECT_EQ(printed.visible, GE_ESTAMPES_PIECES - 1) << "the stamp whose print is out is hidden";
  // The scene's spots (each a ring around its number, 24 units out) and the stamp, as
  // the pictures hold them.
  for (size_t i = 0; i < spotpixels.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& s = ge_minigame_estampes_spotplaces[i];
    EXPECT_LE(ge_test_distance565(spotpixels[i], picturepixel("bitmaps/n10_mg01_fe00.lmd", s[0] + 24, s[1])), 3);
    EXPECT_GT(ge_test_distance565(spotpixels[i], picturepixel("bitmaps/n10_mg01_fe00.lmd", s[0] + 60, s[1])), 20)
        << "the spot's ring stands out of the scene";
  }
  EXPECT_LE(ge_test_distance565(stamp, picturepixel("bitmaps/n10_mg01_fe02a.lmd", 150, 60)), 3);
  EXPECT_EQ(sounds.count("sounds/n10_sf22.snd"), 3);
  EXPECT_EQ(sounds.count("sounds/n10_sf23.snd"), 3) << "each print snapped to the centre point";
  EXPECT_EQ(sounds.count("sounds/n10_sf24.snd"), 3);
  EXPECT_EQ(sounds.count("sounds/n10_sf25.snd"), 3);
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
  EXPECT_EQ(engine()->findmodule("ge_minigame_estampes"), nullptr);
  EXPECT_EQ(engine()->getlevel(), 0);
  EXPECT_EQ(ge_cursor::getinstance()->getlock(), 0);
}

TEST_F(ge_minigame_estampes_f, a_wrong_third_spot_resets_and_a_marker_off_the_prints_spot_goes_back) {
  ge_test_soundlog sounds;
  ge_test_gestures g("ge_minigame_estampes", true);
  // Markers away from any print are taken on any spot; the third on a
  // wrong spot resets everything.
  estampesmark(g, 0, 7);
  estampesmark(g, 1, 4);
  estampesstate two, reset, refused;
  estampesread(g, &two);
  std::vector<std::string> heard;
  estampesmark(g, 2, 3);
  estampesread(g, &reset);
  g.act("heard", [&heard, &sounds] { heard = sounds.names(); });
  // Stamp 1's print at the centre point covers spot 3: a marker dropped
  // there is not on the print's own spot (4) and goes back.
  estampesstamp(g, 1);
  estampesmark(g, 0, 3);
  estampesread(g, &refused);
  // On its own spot it stays; then the other stamps' prints show theirs.
  estampesmark(g, 0, 4);
  estampesstamp(g, 0);
  estampesmark(g, 1, 7);
  estampesstamp(g, 2);
  estampesmark(g, 2, 1);
  EXPECT_EQ(ge_minigame_n10_mg01_estampes_play(), 1);
  EXPECT_EQ(g.left(), 0u);
  EXPECT_EQ(two.placed, 2);
  EXPECT_EQ(two.filled, 2);
  EXPECT_EQ(two.visible, GE_ESTAMPES_PIECES - 2);
  EXPECT_EQ(reset.placed, 0);
  EXPECT_EQ(reset.filled, 0);
  EXPECT_EQ(reset.visible, GE_ESTAMPES_PIECES) << "every marker and stamp back in its place";
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard[heard.size() - 2], "n10_sf25") << "placed";
  EXPECT_EQ(heard.back(), "n10_sf23") << "then reset";
  EXPECT_EQ(refused.placed, 0);
  EXPECT_EQ(refused.filled, 0);
  EXPECT_EQ(refused.visible, GE_ESTAMPES_PIECES - 1) << "the marker went back; the stamp's print is out";
  EXPECT_EQ(sounds.count("sounds/n10_sf25.snd"), 6);
  EXPECT_EQ(sounds.count("sounds/n00_sf06a.snd"), 1);
  EXPECT_EQ(ge_minigame_estampes::peekinstance()->result, GE_MINIGAME_WON);
}

// Each print of the data set rings its own stamp's spot when laid at the
// centre point.
TEST_F(ge_minigame_estampes_f, each_print_of_the_data_set_rings_its_stamps_spot) {
  std::ifstream in(qx_test_gamedatamanifest());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::string name = "picture bitmaps/n10_mg01_fe0" + std::to_string(k + 2) + "b.lmd ";
    int32_t w = 0, h = 0, x = -1, y = -1;
    for (const std::string& line : lines) {
      if (line.rfind(name, 0) != 0) continue;
      std::istringstream words(line.substr(name.size()));
      words >> w >> h;
      const std::string shape = line.substr(line.find("shape=\"") + 7);
      x = std::stoi(shape);
      y = std::stoi(shape.substr(shape.find(',') + 1));
    }
    const auto& spot = ge_minigame_estampes_spotplaces[ge_minigame_estampes_answers[k]];
    EXPECT_EQ(kEstampesCentrex - w / 2 + x, spot[0]);
    EXPECT_EQ(kEstampesCentrey - h / 2 + y, spot[1]);
  }
}

// While a print is carried away from the centre point, a gold frame of the
// print's size stands where it would snap; once let go elsewhere, the
// frame goes.
TEST_F(ge_minigame_estampes_f, a_carried_print_shows_where_it_snaps) {
  qx_tbitmap* print = qx_bitmap_load("bitmaps/n10_mg01_fe02b.lmd");
  ASSERT_NE(print, nullptr);
  const int32_t fx = kEstampesCentrex - qx_bitmap_getsizex(print) / 2 + 1;
  const int32_t fy = kEstampesCentrey - qx_bitmap_getsizey(print) / 2 + 1;
  qx_bitmap_free(print);
  const uint16_t gold = static_cast<uint16_t>((236 >> 3) << 11 | (190 >> 2) << 5 | 84 >> 3);
  ge_test_gestures g("ge_minigame_estampes", true);
  g.until("idle", estampesidle);
  uint16_t carried = 0, dropped = 0;
  g.act("press", [&g] {
    const ge_estampes_piece& p = ge_minigame_estampes::peekinstance()->getpiece(0);
    g.raw().press(p.x + p.width / 2, p.y + p.height / 2);
  });
  // Far enough that the print itself does not cover the frame's corner.
  g.move(900, 600);
  g.idle(2);
  g.act("carried", [&] { carried = shown(fx, fy); });
  g.release();
  g.idle(2);
  g.act("dropped", [&] {
    dropped = shown(fx, fy);
    ge_gameengine::getinstance()->quit();
  });
  ge_minigame_n10_mg01_estampes_play();
  engine()->resetquit();
  const uint16_t scene = picturepixel("bitmaps/n10_mg01_fe00.lmd", fx, fy);
  EXPECT_LE(ge_test_distance565(carried, gold), 24) << "the frame where the print snaps";
  EXPECT_GT(ge_test_distance565(carried, scene), 24) << "the frame stands out of the scene";
  EXPECT_LE(ge_test_distance565(dropped, scene), 3) << "no frame once the print is let go";
}

// Each stamp's own spot is marked on the scene with the stamp's sign (the
// icon on the stamp), in a badge above the spot, and the stamp's print
// carries the same badge above its ring; the other spots have none. On the
// shown scene the three badges stand out (a paper disc in a gold ring), and
// no decoy spot shows one.
TEST_F(ge_minigame_estampes_f, each_stamps_own_spot_shows_the_stamps_sign) {
  std::ifstream in(qx_test_gamedatamanifest());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto field = [&lines](const std::string& file, const std::string& key) {
    for (const std::string& line : lines) {
      if (line.rfind("picture " + file + " ", 0) != 0) continue;
      const size_t at = line.find(" " + key + "=");
      if (at == std::string::npos) return std::string();
      size_t from = at + key.size() + 2, to = std::string::npos;
      if (line[from] == '"') to = line.find('"', ++from);
      else to = line.find(' ', from);
      return line.substr(from, to == std::string::npos ? std::string::npos : to - from);
    }
    return std::string();
  };
  // The scene's points in order, each with its sign ("" for none).
  std::vector<std::string> signs;
  std::istringstream points(field("bitmaps/n10_mg01_fe00.lmd", "shape"));
  for (std::string w; points >> w;) signs.push_back(w.find(':') == std::string::npos ? "" : w.substr(w.find(':') + 1));
  ASSERT_EQ(signs.size(), static_cast<size_t>(GE_ESTAMPES_SPOTS));
  for (int32_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const std::string stamp = "bitmaps/n10_mg01_fe0" + std::to_string(k + 2);
    const std::string icon = field(stamp + "a.lmd", "icon");
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(signs[ge_minigame_estampes_answers[k]], icon) << "the stamp's own spot";
    const std::string print = field(stamp + "b.lmd", "shape");
    EXPECT_EQ(print.substr(print.find(':') + 1), icon) << "its print";
  }
  EXPECT_EQ(std::count(signs.begin(), signs.end(), ""), GE_ESTAMPES_SPOTS - 3) << "decoys carry no sign";

  ge_test_gestures g("ge_minigame_estampes", true);
  g.until("slid in", estampesidle);
  g.idle(1);
  std::vector<std::pair<uint16_t, uint16_t>> badges;  // rim, inside
  g.act("read", [&badges] {
    for (const auto& s : ge_minigame_estampes_spotplaces)
      badges.emplace_back(shown(s[0] - 23, s[1] - 60), shown(s[0] - 18, s[1] - 60));
    ge_gameengine::getinstance()->quit();
  });
  ge_minigame_n10_mg01_estampes_play();
  engine()->resetquit();
  ASSERT_EQ(badges.size(), static_cast<size_t>(GE_ESTAMPES_SPOTS));
  const uint16_t gold = static_cast<uint16_t>((236 >> 3) << 11 | (190 >> 2) << 5 | 84 >> 3);
  const uint16_t paper = static_cast<uint16_t>((250 >> 3) << 11 | (248 >> 2) << 5 | 240 >> 3);
  for (int32_t i = 0; i < GE_ESTAMPES_SPOTS; ++i) {
    SCOPED_TRACE(i);
    const bool own = !signs[i].empty();
    EXPECT_EQ(ge_test_distance565(badges[i].first, gold) <= 12, own) << "the badge's gold rim";
    EXPECT_EQ(ge_test_distance565(badges[i].second, paper) <= 12, own) << "the badge's paper";
  }
}
