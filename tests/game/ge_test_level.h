// The harness of the level tests: a country level played headless from its
// first picture to its end through the real input path, as the game flow
// starts it, and what it leaves checked before the flow's clean-up.
//
// The fixture is the minigames' one (the data set, fonts, French texts, the
// mouse module, a reset profile record) with what the flow gives a level:
// the game flow (its per-frame hook: quit box, ambience, cursor), the item
// bar, the country table, a current profile slot in use with its story byte
// and held items, saved to disk as the flow saves it before a level. It
// runs the level through the flow's own way into the levels and logs the
// console lines meanwhile; it then offers the flow's clean-up after the
// level (and, after a quit, the profile read back from disk).
//
// The player (ge_test_levelplayer) is a scripted player under the virtual
// clock whose steps are what a person does in a level: click a zone of a
// page once that page is the one being played, drop an item of the bar on
// a zone, choose an answer of the question screen, listen to a phone call
// to its end, take a call from the pocket device, play a minigame with
// gestures, quit. While a step waits for its page or screen, everything
// else that waits for a click (dialogue lines, captions, pictures,
// effects, intro cards) is clicked through at a point where no zone is.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ge_audio.hpp"
#include "ge_cellular.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_inventory.hpp"
#include "ge_ipocket.hpp"
#include "ge_level.hpp"
#include "ge_levelkit.hpp"
#include "ge_message.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"
#include "ge_subtitle.h"
#include "ge_test_minigame.h"
#include "ge_test_player.h"
#include "ge_zerlan.hpp"
#include "qx_bitmap.h"
#include "qx_lowdriver_headless.h"
#include "qx_plugin.h"
#include "qx_winbox.h"

// The items in the bar, sorted.
inline std::vector<int32_t> ge_test_helditems() {
  std::vector<int32_t> ids;
  ge_inventory* bar = ge_inventory::peekinstance();
  for (int32_t i = 0; bar && i < bar->getslotcount(); ++i)
    if (bar->getslotitem(i) >= 0) ids.push_back(bar->getslotitem(i));
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The mails received in the level.
inline int32_t ge_test_mailcount() { return ge_message::peekinstance() ? ge_message::peekinstance()->getcount() : 0; }

// The console lines printed while it lives, each whole, as the driver's
// console receives them.
class ge_test_consolelog {
 public:
  ge_test_consolelog() {
    lines().clear();
    entry = qx_plugin_callbackinsert("qx_driver_printconsolcb", reinterpret_cast<void (*)()>(&take));
  }
  ~ge_test_consolelog() { qx_plugin_callbackdelete(entry); }
  ge_test_consolelog(const ge_test_consolelog&) = delete;
  ge_test_consolelog& operator=(const ge_test_consolelog&) = delete;

  static std::vector<std::string>& lines() {
    static std::vector<std::string> list;
    return list;
  }
  // Every report of a missing file or locale key, with the line after it
  // (the name the framework could not find).
  static std::vector<std::string> missing() {
    std::vector<std::string> found;
    const std::vector<std::string>& l = lines();
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].find("file not found") != std::string::npos || l[i].find("localeid not found") != std::string::npos)
        found.push_back(l[i] + " " + (i + 1 < l.size() ? l[i + 1] : ""));
    return found;
  }

 private:
  static int32_t take() {
    const char* text = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
    lines().emplace_back(text ? text : "");
    return 0;
  }
  qx_tcallback* entry = nullptr;
};

// Locale keys taken out of the text table while it lives, so that every
// showing of one is reported on the console by the operation that shows it
// ("ge_effect::progressivetext() error: localeid not found:", then the
// key): the order in which a level shows them, read from the console lines.
// The table's keys are put back on destruction.
class ge_test_keywatch {
 public:
  explicit ge_test_keywatch(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      const int32_t index = ge_subtitle_find(key.c_str());
      EXPECT_GE(index, 0) << "no text " << key;
      if (index < 0) continue;
      watched.emplace_back(index, key);
      ge_subtitle_setkey(index, ("-" + key).c_str());
    }
  }
  ~ge_test_keywatch() {
    for (const auto& [index, key] : watched) ge_subtitle_setkey(index, key.c_str());
  }
  ge_test_keywatch(const ge_test_keywatch&) = delete;
  ge_test_keywatch& operator=(const ge_test_keywatch&) = delete;

  // The watched keys shown, in order, each as "operation key" (the
  // operation without its class: "progressivetext 099fh6b0",
  // "textmonologue vp3l3h69").
  std::vector<std::string> shown(const std::vector<std::string>& lines) const {
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string& l = lines[i];
      const size_t end = l.find("() error: localeid not found:");
      if (end == std::string::npos || !iswatched(lines[i + 1])) continue;
      const size_t colons = l.rfind("::", end);
      const size_t begin = colons == std::string::npos ? 0 : colons + 2;
      out.push_back(l.substr(begin, end - begin) + " " + lines[i + 1]);
    }
    return out;
  }
  bool iswatched(const std::string& key) const {
    for (const auto& w : watched)
      if (w.second == key) return true;
    return false;
  }

 private:
  std::vector<std::pair<int32_t, std::string>> watched;
};

// A picture of the data set as the presented frame shows it drawn flat at
// (x, y): its pixels (RGB565) at a grid of screen points inside it, above
// the band of the captions at the bottom of the screen, kept only where it
// differs from each of the full-screen pictures unlike (so that it tells
// itself from them on the frame).
struct ge_test_picturesample {
  std::string file;
  std::vector<std::array<int32_t, 3>> points;  // x, y, pixel
};
inline uint16_t ge_test_pixel565(qx_tbitmap* b, int32_t x, int32_t y) {
  int32_t a = 0, r = 0, g = 0, bl = 0;
  qx_bitmap_getpixel(b, x, y, &a, &r, &g, &bl);
  return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | bl >> 3);
}
inline ge_test_picturesample ge_test_samplepicture(const char* file, int32_t x = 0, int32_t y = 0,
                                                   const std::vector<const char*>& unlike = {}) {
  ge_test_picturesample sample{file, {}};
  qx_tbitmap* b = qx_bitmap_load(file);
  EXPECT_NE(b, nullptr) << file;
  std::vector<qx_tbitmap*> others;
  for (const char* other : unlike) {
    others.push_back(qx_bitmap_load(other));
    EXPECT_NE(others.back(), nullptr) << other;
  }
  const int32_t w = b ? qx_bitmap_getsizex(b) : 0, h = b ? qx_bitmap_getsizey(b) : 0;
  for (int32_t py = 4; py < h && y + py < 460; py += 11)
    for (int32_t px = 4; px < w && x + px < 1024; px += 13) {
      const int32_t sx = x + px, sy = y + py;
      if (sx < 0 || sy < 0) continue;
      const uint16_t pixel = ge_test_pixel565(b, px, py);
      bool distinct = true;
      for (qx_tbitmap* o : others)
        if (o && sx < qx_bitmap_getsizex(o) && sy < qx_bitmap_getsizey(o))
          distinct = distinct && ge_test_distance565(pixel, ge_test_pixel565(o, sx, sy)) > 12;
      if (distinct) sample.points.push_back({sx, sy, pixel});
    }
  for (qx_tbitmap* o : others)
    if (o) qx_bitmap_free(o);
  if (b) qx_bitmap_free(b);
  return sample;
}
// The share of the sample's points that the presented frame shows within
// the dither of 16 bits.
inline double ge_test_showing(const ge_test_picturesample& sample) {
  const qx_tlowdriversurface* s = qx_lowdriver_headless_getsurface();
  if (!s || sample.points.empty()) return 0.0;
  int32_t same = 0;
  for (const auto& [x, y, pixel] : sample.points) {
    const uint8_t* p = s->pixels + static_cast<size_t>(y) * s->pitch + 2 * static_cast<size_t>(x);
    same += ge_test_distance565(static_cast<uint16_t>(p[0] | p[1] << 8), static_cast<uint16_t>(pixel)) <= 6 ? 1 : 0;
  }
  return static_cast<double>(same) / static_cast<double>(sample.points.size());
}

// A module updated in every frame of the module manager at every modal
// level: frames counts the frames run, so that the player can tell a
// scene's frame loop from the waits, effects and lines that only present
// the screen.
class ge_test_frameprobe : public ge_gameenginemodule {
 public:
  ge_test_frameprobe() {
    setname("levelframes");
    setgroup(0x7FFFFFFF);
  }
  void update() override { ++frames; }
  static inline int32_t frames = 0;
};

class ge_test_levelplayer {
 public:
  // Frames a page must have been played (listed, running, the cursor free)
  // before its zone is clicked; frames between two click-throughs.
  static constexpr int32_t kSettle = 12;
  static constexpr int32_t kThrough = 6;
  // The top rows of the screen that the item bar covers when open.
  static constexpr int32_t kBarband = 208;

  // A clocked player lasts every frame the harness's frame time. An
  // unclocked one leaves the clock to the driver alone and does everything
  // by input, as a person at the program would: its input can then be
  // recorded and replayed by the program.
  explicit ge_test_levelplayer(bool clocked = true) : player(clocked), byinput(!clocked) {}

  // ---- Steps ----

  // Clicks the zone of the page (its file name, "pages/....pge") once the
  // page is being played.
  void click(const std::string& page, const std::string& zone) {
    player.add(page + " " + zone, playing(page), [this, page, zone] { player.clickzone(page.c_str(), zone.c_str()); });
  }
  // Drags the item from its slot of the bar onto the zone of the page
  // being played: the bar opened first when closed.
  void drop(const std::string& page, const std::string& zone, int32_t item) {
    const std::string name = page + " " + zone + " <- " + std::to_string(item);
    player.add(name, playing(page), [this] { openbar(); });
    auto from = std::make_shared<std::pair<int32_t, int32_t>>();
    auto to = std::make_shared<std::pair<int32_t, int32_t>>();
    player.add(name, [] { return ge_inventory::peekinstance() && ge_inventory::peekinstance()->getoffset() == 0; },
               [this, page, zone, item, from, to] {
                 ge_inventory* bar = ge_inventory::peekinstance();
                 int32_t slot = -1;
                 for (int32_t i = 0; i < bar->getslotcount(); ++i)
                   if (bar->getslotitem(i) == item) slot = i;
                 int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                 if (slot < 0 || !ge_test_player::zonecentre(page.c_str(), zone.c_str(), &to->first, &to->second)) {
                   ADD_FAILURE() << "no item " << item << " in the bar or no zone " << zone << " on " << page;
                   return;
                 }
                 bar->getslotrect(slot, &x1, &y1, &x2, &y2);
                 *from = {(x1 + x2) / 2, (y1 + y2) / 2};
                 player.press(from->first, from->second);
               });
    for (int32_t i = 1; i <= 4; ++i)
      player.add(name, ge_test_player::after(0), [this, from, to, i] {
        player.moveto(from->first + (to->first - from->first) * i / 4,
                      from->second + (to->second - from->second) * i / 4);
      });
    player.add(name, ge_test_player::after(0), [this] { player.letgo(); });
  }
  // Chooses answer line 0..2 (counted on the panel as shown) of the
  // question screen.
  void answer(int32_t line) {
    player.add("answer " + std::to_string(line), shown("ge_question", 30), [this, line] {
      player.click(kAnswerx, kAnswery + kAnswerlines * line + 32);
    });
  }
  // Chooses answer line 0..2 of speaker 0 or 1 of a two-speaker question:
  // the speaker's portrait first, then the line on the panel it raises.
  void answer2(int32_t speaker, int32_t line) {
    const std::string name = "answer " + std::to_string(speaker) + " " + std::to_string(line);
    player.add(name, shown("ge_question", 30),
               [this, speaker] { player.click(speaker == 0 ? kPortraitx0 : kPortraitx1, kPortraity); });
    player.add(name, ge_test_player::after(30),
               [this, line] { player.click(kAnswerx, kAnswery + kAnswerlines * line + 32); });
  }
  // Listens to the phone's lines to the last one, then hangs up.
  void hangup() {
    player.add("phone", shown("ge_cellular", 4), [] {});
    player.add(
        "phone lines",
        [this] {
          const ge_cellular* phone = ge_cellular::peekinstance();
          if (!phone) return true;
          if (++pace % (kThrough * ge_test_player::stretch)) return false;
          if (phone->getcurrent() + 1 < phone->getcount()) {
            player.clickbutton(phone->getnextbutton());
            return false;
          }
          player.clickbutton(phone->getclosebutton());
          return true;
        },
        [] {});
  }
  // From the scene being played: the bar opened, the pocket device's
  // button (it answers once the level has given it a look), the hub's
  // phone button, then the call heard and hung up.
  void takecall(const std::string& page) {
    player.add("open the bar", playing(page), [this] { openbar(); });
    player.add("pocket device",
               [] { return ge_inventory::peekinstance() && ge_inventory::peekinstance()->getoffset() == 0; },
               [this] { player.clickbutton(ge_inventory::peekinstance()->getipocketbutton()); });
    player.add("hub phone", ge_test_player::listed("ge_ipocket", 4),
               [this] { player.clickbutton(ge_ipocket::peekinstance()->getbutton(2)); });
    hangup();
  }
  // A minigame: once its module is listed (its intro card clicked through
  // before), the gestures, which the build function adds with the
  // minigame tests' gesture script on this player.
  void minigame(const std::string& module, const std::function<void(ge_test_gestures&)>& build) {
    player.add(module, shown(module, 1), [] {});
    ge_test_gestures gestures(player);
    build(gestures);
  }
  // Asks the game to quit once the page is being played.
  void quit(const std::string& page) {
    player.add("quit", playing(page), [] { ge_gameengine::getinstance()->quit(); });
  }
  // Runs an action (checks of the level's state) once the page is being
  // played, without input.
  void at(const std::string& page, const std::string& name, std::function<void()> action) {
    player.add(name, playing(page), std::move(action));
  }
  // Clicks through until the condition holds.
  void until(const std::string& name, std::function<bool()> condition) {
    player.add(name, through(std::move(condition)), [] {});
  }

  // Clicks through whatever the level still shows after the last step,
  // until it ends (added by the fixture's run; not counted as left).
  void totheend() {
    if (ended) return;
    ended = true;
    player.add("to the end", through([] { return false; }), [] {});
  }
  size_t left() const { return player.left() - (ended ? 1 : 0); }
  const std::vector<std::string>& done() const { return player.done(); }
  ge_test_player& raw() { return player; }

  // ---- Conditions ----

  // The page is listed, running at the current modal level in the
  // manager's frames (not under a line, a wait or an effect), the cursor
  // shown and the working screen displayed, for kSettle frames in a row;
  // clicks through until then.
  std::function<bool()> playing(const std::string& page) {
    auto seen = std::make_shared<int32_t>(0);
    auto frames = std::make_shared<int32_t>(-1);
    return through([page, seen, frames] {
      ge_gameengine* engine = ge_gameengine::getinstance();
      ge_page* p = ge_test_player::findpage(page.c_str());
      ge_cursor* cursor = ge_cursor::getinstance();
      // Shown by a frame of the manager, not by a wait.
      const bool framed = ge_test_frameprobe::frames != *frames;
      *frames = ge_test_frameprobe::frames;
      const bool now = framed && p && p->getsuspendcount() == 0 && cursor->isshown() && engine->getdisplayscreen() == 1;
      *seen = now ? *seen + 1 : 0;
      return *seen > kSettle * ge_test_player::stretch;
    });
  }
  // The module listed for that many frames; clicks through while it is not
  // listed at all.
  std::function<bool()> shown(const std::string& module, int32_t frames) {
    auto seen = std::make_shared<int32_t>(0);
    return [this, module, frames, seen] {
      const bool listed = ge_gameengine::getinstance()->findmodule(module.c_str()) != nullptr;
      *seen = listed ? *seen + 1 : 0;
      if (!listed) clickthrough();
      return *seen > frames * ge_test_player::stretch;
    };
  }
  std::function<bool()> through(std::function<bool()> condition) {
    return [this, condition] {
      if (condition()) return true;
      clickthrough();
      return false;
    };
  }

  // A point of the screen where no zone of a listed page is, below the
  // item bar's band.
  static std::pair<int32_t, int32_t> freepoint() {
    static constexpr std::pair<int32_t, int32_t> kCandidates[] = {
        {1018, 762}, {5, 762}, {1018, 400}, {5, 400}, {512, 762}};
    ge_gameengine* engine = ge_gameengine::getinstance();
    for (const auto& c : kCandidates) {
      bool free = true;
      for (int32_t m = 0; m < engine->getnbmodule() && free; ++m) {
        const ge_page* p = dynamic_cast<const ge_page*>(engine->getmodule(m));
        if (!p) continue;
        for (int32_t i = 0; i < p->getnbevent() && free; ++i)
          free = !p->isinevent(i, c.first, c.second);
      }
      if (free) return c;
    }
    return kCandidates[0];
  }

 private:
  // The question panel's answer lines (design units of the screen).
  static constexpr int32_t kAnswerx = 48 + 200, kAnswery = 475, kAnswerlines = 94;
  // The two speakers' portraits of a two-speaker question.
  static constexpr int32_t kPortraitx0 = 250 + 110, kPortraitx1 = 1024 - 250 - 110, kPortraity = 200;

  // The item bar opened when closed: by its open tab for a player by
  // input, else at once.
  void openbar() {
    ge_inventory* bar = ge_inventory::peekinstance();
    if (!bar || bar->getoffset() >= 0) return;
    if (byinput) player.clickbutton(bar->getopentab());
    else bar->open();
  }
  void clickthrough() {
    if (++pace % (kThrough * ge_test_player::stretch)) return;
    const auto [x, y] = freepoint();
    player.click(x, y);
  }

  ge_test_player player;
  bool byinput = false;
  int32_t pace = 0;
  bool ended = false;
};

class ge_test_levelfixture : public ge_test_minigamefixture {
 protected:
  void SetUp() override {
    ge_test_minigamefixture::SetUp();
    qx_winbox_consolinstall();
    game = ge_zerlan::getinstance();
    game->setcurrentprofile(0);
    game->getcurrentprofile()->used = 1;
    ge_level::getinstance()->buildtable();
    flow = ge_game::getinstance();
    // The game's pointer shapes, as the flow builds them at its start: the
    // pages name them by their places in the set.
    ge_cursor_global::getinstance()->init();
    ge_game::prepareitembar();
    ge_game_quitallowed = 1;
    engine()->addmodule(&probe);
    probe.setgroup(0x7FFFFFFF);
  }
  void TearDown() override {
    delete player;
    player = nullptr;
    engine()->removemodule(&probe);
    afterlevel();
    ge_game_quitallowed = 0;
    ge_cellular::deleteinstance();
    ge_ipocket::deleteinstance();
    ge_question::deleteinstance();
    ge_game::deleteitembar();
    ge_effect::deleteinstance();
    ge_cursor_global::deleteinstance();
    ge_game::deleteinstance();
    ge_level::deleteinstance();
    engine()->resetexit();
    engine()->resetquit();
    qx_winbox_consoluninstall();
    ge_test_minigamefixture::TearDown();
  }

  // The slot as the flow leaves it before the level: the story byte, the
  // held items in the bar, saved to disk; the score it starts with.
  void start(uint8_t story, const std::vector<int32_t>& items = {}) {
    game->setstory(story);
    ge_inventory* bar = ge_inventory::peekinstance();
    for (int32_t id : items) bar->additem(id);
    bar->savetoprofile();
    game->saveprofiles();
    startscore = game->getcurrentprofile()->score;
  }
  // A new player for the next run (the last one deleted).
  ge_test_levelplayer& play() {
    delete player;
    player = new ge_test_levelplayer();
    return *player;
  }
  // The level played through the flow's way into the levels, its console
  // lines logged.
  void run(int32_t level) {
    if (player) player->totheend();
    ge_test_consolelog log;
    ge_game_runlevel(level);
    printed = ge_test_consolelog::lines();
    missing = ge_test_consolelog::missing();
  }
  // The flow's clean-up after a level; after a quit, the profile read
  // back from disk as the flow does.
  void afterlevel() {
    engine()->freepictures();
    if (ge_audio* audio = ge_audio::peekinstance()) {
      audio->clearplaylist();
      audio->stopall();
    }
    ge_message::deleteinstance();
    ge_question::clearhistory();
    ge_game_callscene = 0;
    if (engine()->isquit()) {
      game->loadprofiles();
      engine()->resetquit();
    }
    engine()->resetexit();
  }

  // ---- What the level left ----

  int32_t gained() const { return game->getcurrentprofile()->score - startscore; }
  int32_t story() const { return game->getcurrentprofile()->story; }
  static std::vector<int32_t> items() { return ge_test_helditems(); }
  static int32_t mails() { return ge_test_mailcount(); }
  static int32_t savedstory() { return ge_test_savedstory(); }

  ge_zerlan* game = nullptr;
  ge_game* flow = nullptr;
  ge_test_frameprobe probe;
  ge_test_levelplayer* player = nullptr;
  int32_t startscore = 0;
  std::vector<std::string> printed;
  std::vector<std::string> missing;
};
