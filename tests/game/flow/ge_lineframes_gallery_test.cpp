// The last frame of every line a player reads, and the verdicts on them.
//
// Every dialogue line, caption, call line, answer, mail and minigame card a
// player reads in the levels, and the opening's captions, the briefings and
// the treasures' pages between them, is drawn through the game's own code,
// in French and English, and its last frame taken: the frame the player
// looks at once the words are typed out and the game waits (for the click
// that ends the line, or a timed wait). The lines of the levels come from
// the level play, on every way through each level
// (qx_gamedata_lineframes.py plan: each line with what to play to show it,
// in the story's state of that moment); a line met in two states with two
// frames gives two entries. The story between the levels is played whole,
// each of its stops clicked through; a briefing both with the level before
// it done and with it still to do.
//
// Each line on a frame gives a row: its key, the language, the CRC-32 of
// the frame and of its words. People judge the frames by eye and record
// their verdict with both hashes (tests/game/ge_lineframes.txt): the test
// fails on a line without a verdict, or whose frame or words changed since
// (qx_gamedata_lineframes.py check), so that no picture, place or text
// changes unseen, and on a line of the game's lists no frame shows. The
// rows are written to frames/lines/index.txt under the build's test folder;
// with QX_LINEFRAMES=1 the frames too, as KEY-LANGUAGE-FRAME.png, for the
// people judging (qx_gamedata_lineframes.py todo lists what needs a look,
// seen records it); QX_LINEFRAMES_ONLY=TEXT plays the entries whose kind
// or place holds TEXT alone.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_clickhint.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_interfacedata.hpp"
#include "ge_levelkit.hpp"
#include "ge_message.hpp"
#include "ge_minigame_amulette.hpp"
#include "ge_minigame_escalade.hpp"
#include "ge_minigame_estampes.hpp"
#include "ge_minigame_lab_inca.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_minigame_n05_mg03.hpp"
#include "ge_minigame_n09_mg01.hpp"
#include "ge_minigame_helper.hpp"
#include "ge_minigame_taquin.hpp"
#include "ge_minigamecachecache.hpp"
#include "ge_minigamecombinerobjets.hpp"
#include "ge_minigameempreintes.hpp"
#include "ge_minigamelabycode.hpp"
#include "ge_minigameporte.hpp"
#include "ge_minigameprendredeplacer.hpp"
#include "ge_question.hpp"
#include "ge_tresor.hpp"
#include "ge_subtitle.h"
#include "ge_test_dossier.h"
#include "ge_test_level.h"
#include "ge_test_player.h"
#include "ge_textboxes.h"
#include "qx_test_files.h"
#include "qx_test_python.h"

namespace {

constexpr const char* kLinelanguages[] = {"fr", "uk"};
// Where the pointer rests between clicks: a corner no screen uses.
constexpr int32_t kRestx = 1016, kResty = 760;
// Frames long enough that every slide, zoom and curtain ends in a few.
constexpr int32_t kLineframe = 300;

using lfwords = std::vector<std::string>;

// An entry of the plan: its words, and the steps on the lines after it.
struct lfentry {
  lfwords head;
  std::vector<lfwords> steps;
};

// A line on a frame.
struct lfrow {
  std::string key, language, where;
  uint32_t frame = 0, words = 0;
};

// The click hint's band drawn: the screen waits for a click.
bool lfbanded = false;
void lfonband(const ge_clickhintlayout&) { lfbanded = true; }

lfwords lfsplit(const std::string& line) {
  std::istringstream in(line);
  lfwords words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string lfhex(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The key of a locale entry, "" for none.
std::string lfkey(int32_t index) {
  const ge_tsubtitle* entry = ge_subtitle_getentry(index);
  return entry ? entry->key : "";
}

class ge_lineframes_gallery : public ge_test_levelfixture {
 protected:
  void SetUp() override {
    ge_test_levelfixture::SetUp();
    start(3);
    setframetime(kLineframe);
    ge_clickhint_setobserver(lfonband);
    pictures = std::getenv("QX_LINEFRAMES") != nullptr;
  }
  void TearDown() override {
    ge_clickhint_setobserver(nullptr);
    ge_message::deleteinstance();
    ge_interfacedata::deleteinstance();
    for (void (*deleter)() : {ge_minigamelabyrinthe::deleteinstance, ge_minigame_escalade::deleteinstance,
                              ge_minigame_estampes::deleteinstance, ge_minigame_lab_inca::deleteinstance,
                              ge_minigame_taquin::deleteinstance, ge_minigamecachecache::deleteinstance,
                              ge_minigamecombinerobjets::deleteinstance, ge_minigameempreintes::deleteinstance,
                              ge_minigamelabycode::deleteinstance, ge_minigameporte::deleteinstance,
                              ge_minigameprendredeplacer::deleteinstance})
      deleter();
    ge_test_levelfixture::TearDown();
  }

  // ---- Frames and rows ----

  static std::string framesfolder() { return qx_test_binarypath("frames/lines"); }

  // The presented frame is the last frame of these lines.
  void shoot(const std::vector<std::string>& keys) {
    const uint32_t frame = framecrc();
    for (const std::string& key : keys) {
      if (key.empty() || key == "-") continue;
      if (!row(key, frame)) {
        ADD_FAILURE() << where << ": line " << key << " has no text in " << language;
        continue;
      }
      if (pictures) picture(key, frame);
    }
  }
  // The line's row on a frame, its words the CRC-32 of its text in the
  // language (UTF-16, little-endian); false for a key without a text.
  bool row(const std::string& key, uint32_t frame) {
    const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(key.c_str()));
    if (!text) return false;
    std::string bytes;
    for (size_t i = 0; text[i]; ++i) {
      bytes.push_back(static_cast<char>(text[i] & 0xFF));
      bytes.push_back(static_cast<char>(text[i] >> 8));
    }
    const auto words = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    rows.push_back({key, language, where, frame, words});
    return true;
  }
  // The frame as KEY-LANGUAGE-FRAME.png (a frame already written for
  // another line linked).
  void picture(const std::string& key, uint32_t frame) {
    namespace fs = std::filesystem;
    const std::string path = framesfolder() + "/" + key + "-" + language + "-" + lfhex(frame) + ".png";
    std::error_code error;
    fs::remove(path, error);
    const std::string first = language + lfhex(frame);
    if (written.count(first) && (fs::create_hard_link(written[first], path, error), !error)) return;
    EXPECT_TRUE(saveframe(path)) << path;
    written[first] = path;
  }

  // ---- Input ----

  // The clocked player of an entry, the pointer at rest.
  std::unique_ptr<ge_test_player> player() {
    auto p = std::make_unique<ge_test_player>(true);
    p->moveto(kRestx, kResty);
    lfbanded = false;
    return p;
  }
  // The pointer back at rest, a frame after a click elsewhere.
  static void rest(ge_test_player& p) {
    p.add("rest", ge_test_player::after(1), [&p] { p.moveto(kRestx, kResty); });
  }
  static void clickbutton(ge_test_player& p, const ge_button* b) {
    if (b) p.click(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
  }
  // Holds once the module is listed and the presented frame has stood
  // still for two frames.
  static std::function<bool()> settled(const std::string& module) {
    auto last = std::make_shared<uint32_t>(0);
    auto still = std::make_shared<int32_t>(0);
    return [module, last, still] {
      if (!engine()->findmodule(module.c_str())) return *still = 0, false;
      const uint32_t crc = framecrc();
      *still = crc == *last ? *still + 1 : 0;
      *last = crc;
      return *still >= 2;
    };
  }
  // The end of an entry's run: quit asked for, taken back afterwards.
  static void leave() { engine()->quit(); }
  static void after() {
    engine()->resetquit();
    engine()->resetexit();
  }
  void expectdone(const ge_test_player& p) {
    EXPECT_EQ(p.left(), 0u) << where << ": the gallery did not reach the line's frame (" << language << ")";
  }

  // ---- The plan's entries ----

  void play(const lfentry& e) {
    if (e.head.size() < 2) return malformed(e);
    where = e.head[1];
    const std::string& kind = e.head[0];
    if (kind == "say") return say(e);
    if (kind == "look") return look(e);
    if (kind == "ask") return ask(e);
    if (kind == "call") return call(e);
    if (kind == "phone") return phone(e);
    if (kind == "mail") return mail(e);
    if (kind == "minigame") return minigame(e);
    if (kind == "story") return story(e);
    ADD_FAILURE() << where << ": an entry of kind " << kind << " the gallery cannot play";
  }

  // A dialogue line: typed out (a click ends the typing), shot while it
  // waits for the click that ends it.
  void say(const lfentry& e) {
    if (e.head.size() != 7) return malformed(e);
    auto p = player();
    auto typed = std::make_shared<bool>(false);
    p->add("typing", [] { return ge_textboxes_count() > 0; }, [&p] { p->click(kRestx, kResty); });
    p->add("waiting", [] { return lfbanded; }, [&] {
      shoot({e.head[4]});
      leave();
    });
    flow->setdialoguemode(std::stoi(e.head[2]));
    flow->playdialogue(e.head[3].c_str(), e.head[4].c_str(), e.head[5].c_str(), e.head[6].c_str());
    after();
    expectdone(*p);
  }

  // Captions: the drawing calls replayed on the screen, each text typed
  // out, then the wait the player looks through.
  void look(const lfentry& e) {
    if (e.head.size() != 5) return malformed(e);
    const int32_t screen = std::stoi(e.head[2]);
    const std::string wait = e.head[3];
    std::vector<std::string> keys;
    std::istringstream list(e.head[4]);
    for (std::string k; std::getline(list, k, ',');) keys.push_back(k);
    auto p = player();
    auto boxes = std::make_shared<int32_t>(0);
    // Each text box that appears is a text typing itself: a click ends it.
    p->add("typing", [&p, boxes] {
      if (ge_textboxes_count() > *boxes) p->click(kRestx, kResty);
      *boxes = ge_textboxes_count();
      return false;
    }, [] {});
    clearscreens();
    engine()->pushlevel();
    engine()->setdisplayscreen(screen);
    engine()->setscreen(screen);
    std::vector<std::string> pages;
    for (const lfwords& step : e.steps) replay(step, &pages);
    if (wait == "click") {
      lfbanded = false;
      ge_test_player q(true);
      q.add("waiting", [] { return lfbanded; }, [&] {
        shoot(keys);
        leave();
      });
      engine()->setscreen(screen);
      ge_clickhint_wait();
      after();
      expectdone(q);
    } else {
      engine()->present();
      shoot(keys);
    }
    for (auto page = pages.rbegin(); page != pages.rend(); ++page) engine()->unloadpage(page->c_str());
    engine()->poplevel();
    engine()->setdisplayscreen(1);
    engine()->setscreen(1);
  }
  static void clearscreens() {
    for (int32_t s : {0, 1}) {
      engine()->setscreen(s);
      qx_screen_clear();
    }
  }
  // One drawing call of the plan, through the framework.
  void replay(const lfwords& call, std::vector<std::string>* pages) {
    const std::string& name = call[0];
    bool ok = true;
    auto text = [&](size_t i) -> const char* {
      if (i >= call.size() || call[i] == "?") ok = false;
      return i < call.size() && call[i] != "-" && call[i] != "?" ? call[i].c_str() : nullptr;
    };
    auto number = [&](size_t i) -> int32_t {
      if (i >= call.size() || call[i] == "?") ok = false;
      return i < call.size() && call[i] != "-" && call[i] != "?" ? std::stoi(call[i]) : 0;
    };
    // A sound and its volume are not seen: whatever the code gave.
    auto sound = [&](size_t i) -> const char* {
      return i < call.size() && call[i] != "-" && call[i] != "?" ? call[i].c_str() : nullptr;
    };
    auto volume = [&](size_t i) -> int32_t {
      return i < call.size() && call[i] != "-" && call[i] != "?" ? std::stoi(call[i]) : 0;
    };
    ge_effect* effect = ge_effect::getinstance();
    if (name == "viewpicture") engine()->viewpicture(text(1));
    else if (name == "drawflatsprite") effect->drawflatsprite(text(1), number(2), number(3));
    else if (name == "drawalphasprite") effect->drawalphasprite(text(1), number(2), number(3));
    else if (name == "slide")
      effect->slide(text(1), number(2), number(3), number(4), number(5), number(6), sound(7), volume(8), number(9));
    else if (name == "slidemode")
      effect->slidemode(text(1), number(2), number(3), number(4), number(5), number(6), sound(7), volume(8),
                        number(9));
    else if (name == "slidealpha")
      effect->slidealpha(text(1), number(2), number(3), number(4), sound(5), volume(6));
    else if (name == "slidealphacorner")
      effect->slidealphacorner(text(1), number(2), number(3), number(4), sound(5), volume(6));
    else if (name == "slidealphashrink")
      effect->slidealphashrink(text(1), number(2), number(3), number(4), sound(5), volume(6));
    else if (name == "slidealphashrinkcorner")
      effect->slidealphashrinkcorner(text(1), number(2), number(3), number(4), sound(5), volume(6));
    else if (name == "zoomin")
      effect->zoomin(text(1), number(2), number(3), number(4), number(5), number(6), number(7), number(8), sound(9),
                     volume(10), number(11));
    else if (name == "zoomout")
      effect->zoomout(text(1), number(2), number(3), number(4), number(5), number(6), number(7), number(8),
                      sound(9), volume(10), number(11));
    else if (name == "showsprite") effect->showsprite(text(1), number(2), number(3), number(4));
    else if (name == "strandin") effect->strandin(text(1), text(2));
    else if (name == "strandinkeyed") effect->strandinkeyed(text(1), text(2));
    else if (name == "strandinclosing") effect->strandinclosing(text(1));
    else if (name == "strandinkeyedclosing") effect->strandinkeyedclosing(text(1));
    else if (name == "fadeout") effect->fadeout(number(1));
    else if (name == "irisclose") effect->irisclose(number(1));
    else if (name == "progressivetext")
      effect->progressivetext(text(1), number(2), number(3), number(4), sound(5), volume(6), number(7));
    else if (name == "drawtext" && call.size() == 5) effect->drawtext(text(1), number(2), number(3), number(4));
    else if (name == "scene") {
      // The scene's pages as the modules draw them.
      const int32_t screen = engine()->getscreen();
      for (size_t i = 1; i < call.size(); ++i) {
        engine()->loadpage(call[i].c_str());
        pages->push_back(call[i]);
      }
      engine()->displaymodules();
      engine()->setscreen(screen);
    } else if (name == "showzoompage" || name == "getendingclick") {
      // A close-up of its own, over when the screen is looked at again.
    } else {
      ADD_FAILURE() << where << ": a drawing call " << name << " the gallery cannot replay";
    }
    if (!ok) ADD_FAILURE() << where << ": " << name << " is drawn where the code computes at run time";
  }

  // A question: the speaker picked (two speakers), the panel of answers
  // risen and still, the answers chosen before in grey.
  void ask(const lfentry& e) {
    if (e.head.size() != 8 && e.head.size() != 12) return malformed(e);
    const int32_t speaker = std::stoi(e.head[2]);
    const bool two = e.head.size() == 12;
    ge_question::clearhistory();
    for (const lfwords& step : e.steps)
      if (step.size() == 2 && step[0] == "chosen") ge_question::addhistory(ge_subtitle_find(step[1].c_str()));
    ge_question::newquestion();
    std::vector<std::string> keys(e.head.begin() + 5 + 4 * speaker, e.head.begin() + 8 + 4 * speaker);
    auto p = player();
    if (two) {
      p->add("speakers", settled("ge_question"), [&p, speaker] {
        const ge_question* q = ge_question::peekinstance();
        const ge_question::speaker& s = q->getspeaker(speaker);
        const int32_t w = s.portrait ? s.portrait->getsizex() : 0, h = s.portrait ? s.portrait->getsizey() : 0;
        p->click(static_cast<int32_t>(s.position.x) + w / 2, static_cast<int32_t>(s.position.y) + h / 2);
      });
      rest(*p);
    }
    p->add("answers", settled("ge_question"), [&] {
      shoot(keys);
      leave();
    });
    const auto arg = [&](size_t i) { return e.head[i] == "-" ? "" : e.head[i].c_str(); };
    if (two) {
      flow->askquestion2(arg(3), arg(4), arg(5), arg(6), arg(7), arg(8), arg(9), arg(10), arg(11));
    } else {
      flow->askquestion(arg(3), arg(4), arg(5), arg(6), arg(7));
    }
    after();
    ge_question::clearhistory();
    expectdone(*p);
  }

  // A call's lines one by one, each shot once still; the phone left after
  // its last.
  void listen(ge_test_player& p) {
    auto step = std::make_shared<std::function<void()>>();
    *step = [this, &p, step] {
      p.add("line", settled("ge_cellular"), [this, &p, step] {
        ge_cellular* phone = ge_cellular::peekinstance();
        const ge_cellular::line& l = phone->getline(phone->getcurrent());
        shoot({lfkey(l.text)});
        if (phone->getcurrent() + 1 < phone->getcount()) {
          clickbutton(p, phone->getnextbutton());
          rest(p);
          (*step)();
        } else {
          leave();
        }
      });
    };
    (*step)();
  }
  // A call the level fills itself.
  void call(const lfentry& e) {
    if (e.head.size() != 3) return malformed(e);
    std::vector<ge_levelkit_callline> lines;
    for (const lfwords& step : e.steps) {
      if (step.size() != 7 || step[0] != "line") return malformed(e);
      lines.push_back({step[1].c_str(), step[2].c_str(), {step[3].c_str(), step[4].c_str(), step[5].c_str()},
                       std::stoi(step[6])});
    }
    auto p = player();
    listen(*p);
    ge_levelkit_call(std::stoi(e.head[2]), lines.data(), static_cast<int32_t>(lines.size()));
    after();
  }
  // A call of the game's table of scenes (0: the answers when none
  // waits, by the idle counter). The scenes that can only be closed are
  // the minigames' calls, played as they play them: on the screen shown.
  void phonescene(int32_t scene, int32_t idle) {
    auto p = player();
    listen(*p);
    ge_game_callscene = scene;
    ge_game_callidlecount = idle;
    if (ge_game_iscloseonlyscene(scene)) ge_minigame_phonescene(scene);
    else flow->playphonescene();
    after();
    ge_game_callscene = 0;
    ge_game_callscene2done = ge_game_callscene3done = ge_game_callscene4done = ge_game_callscene5done = 0;
  }
  void phone(const lfentry& e) {
    if (e.head.size() != 3 || e.head[2] == "?") return malformed(e);
    phonescene(std::stoi(e.head[2]), 0);
  }

  // A mail, opened in an inbox holding it alone.
  void mail(const lfentry& e) {
    if (e.head.size() != 8) return malformed(e);
    ge_message::deleteinstance();
    ge_message::getinstance()->addemail(e.head[2].c_str(), e.head[3].c_str(), e.head[4].c_str(),
                                        e.head[5].c_str(), e.head[6].c_str(), e.head[7].c_str());
    auto p = player();
    p->add("list", settled("ge_message"), [&p] { p->click(112 + 5, 20 + 5); });
    rest(*p);
    p->add("mail", settled("ge_message"), [&] {
      EXPECT_EQ(ge_message::peekinstance()->getopenmail(), 0) << where;
      shoot({e.head[3], e.head[7]});
      leave();
    });
    flow->showmessages();
    after();
    ge_message::deleteinstance();
    expectdone(*p);
  }

  // A minigame's card before its game: the stops up to the game's own
  // module.
  void minigame(const lfentry& e) {
    if (e.head.size() < 3) return malformed(e);
    const std::string& name = e.head[2];
    const int32_t variant = e.head.size() > 3 ? std::stoi(e.head[3]) : 0;
    const std::map<std::string, std::function<void()>> launchers = {
        {"ge_minigame_n01_mg01_play", [] { ge_minigame_n01_mg01_play(); }},
        {"ge_minigame_labyrinthe_play", [] { ge_minigame_labyrinthe_play(); }},
        {"ge_minigame_prendredeplacer_play", [] { ge_minigame_prendredeplacer_play(); }},
        {"playempreintes", [this] { flow->playempreintes(); }},
        {"playlabycode", [this] { flow->playlabycode(); }},
        {"playcombinerobjets", [this] { flow->playcombinerobjets(); }},
        {"playporte", [this] { flow->playporte(); }},
        {"ge_minigame_n05_mg03_play", [] { ge_minigame_n05_mg03_play(); }},
        {"ge_minigame_cachecache_play", [] { ge_minigame_cachecache_play(); }},
        {"playn07mg01", [this] { flow->playn07mg01(); }},
        {"ge_minigame_n08_mg01_amulette_play", [variant] { ge_minigame_n08_mg01_amulette_play(variant); }},
        {"playlabyrinthe", [this] { flow->playlabyrinthe(); }},
        {"ge_minigame_n09_mg01_play", [] { ge_minigame_n09_mg01_play(); }},
        {"ge_minigame_n10_mg01_estampes_play", [] { ge_minigame_n10_mg01_estampes_play(); }},
        {"ge_minigame_n10_mg02_escalade_play", [] { ge_minigame_n10_mg02_escalade_play(); }},
        {"ge_minigame_n11_mg02_lab_inca_play", [] { ge_minigame_n11_mg02_lab_inca_play(); }},
        {"ge_minigame_n12_mg01_taquin_play", [] { ge_minigame_n12_mg01_taquin_play(); }},
    };
    const auto launcher = launchers.find(name);
    if (launcher == launchers.end()) {
      ADD_FAILURE() << where << ": a minigame " << name << " the gallery cannot start";
      return;
    }
    stops(launcher->second, 0);
  }

  // The story outside the levels, played whole: its stops.
  void story(const lfentry& e) {
    if (e.head.size() != 2) return malformed(e);
    const std::string& part = e.head[1];
    if (part == "opening") return stops([this] { flow->openingsequence(); }, 0);
    const size_t colon = part.find(':');
    const int32_t index = colon == std::string::npos ? -1 : std::stoi(part.substr(colon + 1));
    // The briefings as met once the level before them is done, and while
    // it still waits to be done (briefing N leads to level N + 2).
    const bool waiting = part.rfind("briefing-waiting:", 0) == 0;
    if (waiting || part.rfind("briefing:", 0) == 0) {
      ge_level* levels = ge_level::getinstance();
      for (int32_t l = 1; l <= 12; ++l)
        if (!waiting || l != index + 1) levels->setdone(l);
      stops([this, index] { flow->showbriefing(index); }, 0);
      ge_level::deleteinstance();
      ge_level::getinstance()->buildtable();
      ge_game_storypart = 0;
      return;
    }
    if (part.rfind("treasure:", 0) == 0) return stops([this, index] { flow->showtreasure(1, index); }, 0);
    // The phone's scenes, wherever they are called from; 0 with the idle
    // counter at each of the replies when no call waits.
    if (part.rfind("phone:", 0) == 0) return phonescene(index % 100, index / 100);
    ADD_FAILURE() << "a part of the story the gallery cannot play: " << part;
  }

  // ---- Stops ----

  // Plays the run to its end, shooting the frame at every stop (a click
  // awaited, the click hint shown) and clicking on; a minigame's own
  // module listed ends it. Then plays it again with every text but the
  // click hint's taken out of the table, so that each text the run shows
  // says its key on the console: the lines of each stop are those shown
  // since the stop before. A stop without a line is a picture alone.
  void stops(const std::function<void()>& run, int32_t expected) {
    std::vector<uint32_t> frames;
    std::vector<std::string> framefiles;
    const auto listed = [] {
      std::set<std::string> names;
      for (int32_t i = 0; i < engine()->getnbmodule(); ++i) names.insert(engine()->getmodule(i)->getname());
      return names;
    }();
    const auto playing = [listed] {
      for (int32_t i = 0; i < engine()->getnbmodule(); ++i) {
        const std::string n = engine()->getmodule(i)->getname();
        if (!listed.count(n) && n.rfind("pages/", 0) != 0 && n != "ge_cellular" && n != "ge_interfacedata")
          return true;
      }
      return false;
    };
    {
      auto p = player();
      auto boxes = std::make_shared<int32_t>(0);
      auto phone = phonestops(*p, true);
      auto dossier = dossierstops(*p, true);
      p->add("stops", [&, boxes, phone, dossier] {
        if ((*phone)() || (*dossier)()) {
        } else if (lfbanded) {
          lfbanded = false;
          frames.push_back(framecrc());
          if (pictures) {
            framefiles.push_back(framesfolder() + "/stop-" + language + "-" + lfhex(frames.back()) + ".png");
            EXPECT_TRUE(saveframe(framefiles.back()));
          }
          p->click(kRestx, kResty);
        } else if (playing()) {
          leave();
        } else if (ge_textboxes_count() > *boxes) {
          p->click(kRestx, kResty);
        }
        *boxes = ge_textboxes_count();
        return false;
      }, [] {});
      run();
      after();
    }
    std::vector<std::vector<std::string>> keys;
    {
      std::vector<std::string> watched;
      for (int32_t i = 0; i < ge_subtitle_getnbentry(); ++i)
        if (lfkey(i) != "dsclick1" && !lfkey(i).empty()) watched.push_back(lfkey(i));
      ge_test_consolelog log;
      ge_test_keywatch watch(watched);
      auto p = player();
      size_t seen = 0;
      auto phone = phonestops(*p, false);
      auto dossier = dossierstops(*p, false);
      p->add("stops", [&, phone, dossier] {
        if ((*phone)() || (*dossier)()) {
        } else if (lfbanded) {
          lfbanded = false;
          keys.push_back(watch.shown(ge_test_consolelog::lines()));
          keys.back().erase(keys.back().begin(), keys.back().begin() + static_cast<long>(seen));
          seen += keys.back().size();
          for (std::string& k : keys.back()) k = k.substr(k.find(' ') + 1);
          p->click(kRestx, kResty);
        } else if (playing()) {
          leave();
        }
        return false;
      }, [] {});
      run();
      after();
    }
    ASSERT_EQ(keys.size(), frames.size()) << where << ": the stops differ once the texts are taken out";
    if (expected) {
      EXPECT_EQ(static_cast<int32_t>(frames.size()), expected) << where;
    }
    for (size_t i = 0; i < frames.size(); ++i)
      for (const std::string& key : keys[i]) rowfor(key, frames[i], pictures ? framefiles[i] : "");
    for (const std::string& f : framefiles) std::remove(f.c_str());
  }
  // A call in a run of stops: each line shot once still (when rows are
  // kept), then the next line asked for, or the phone closed after the
  // last. Holds while the phone is up.
  std::shared_ptr<std::function<bool()>> phonestops(ge_test_player& p, bool keep) {
    auto still = std::make_shared<std::function<bool()>>(settled("ge_cellular"));
    auto moved = std::make_shared<bool>(false);
    return std::make_shared<std::function<bool()>>([this, &p, keep, still, moved] {
      ge_cellular* phone = ge_cellular::peekinstance();
      if (!phone || !engine()->findmodule("ge_cellular")) return false;
      if (*moved) {
        *moved = false;
        p.moveto(kRestx, kResty);
        return true;
      }
      if (!(*still)()) return true;
      if (keep) shoot({lfkey(phone->getline(phone->getcurrent()).text)});
      clickbutton(p, phone->getcurrent() + 1 < phone->getcount() ? phone->getnextbutton() : phone->getclosebutton());
      *moved = true;
      return true;
    });
  }
  // A dossier's screen in a run of stops: its photo shown alone with the
  // title, then each page with its texts, shot once still (when rows are
  // kept) and clicked on: the next page asked for, or the screen left
  // onward (back when it has no way onward). Holds while the screen is up.
  std::shared_ptr<std::function<bool()>> dossierstops(ge_test_player& p, bool keep) {
    auto photo = std::make_shared<std::function<bool()>>(ge_test_dossiershown(0));
    auto page = std::make_shared<std::function<bool()>>(ge_test_dossiershown(1));
    auto held = std::make_shared<int32_t>(-1);
    return std::make_shared<std::function<bool()>>([this, &p, keep, photo, page, held] {
      const ge_interfacedata* d = ge_interfacedata::peekinstance();
      if (!d || !engine()->findmodule("ge_interfacedata")) return *held = -1, false;
      // A press lasts two presents (the screen presents twice a frame);
      // the pointer goes back to rest once the button is let go.
      if (*held >= 0) {
        if (++*held == 2) p.letgo();
        if (*held == 3) {
          p.moveto(kRestx, kResty);
          *held = -1;
          *photo = ge_test_dossiershown(0);
          *page = ge_test_dossiershown(1);
        }
        return true;
      }
      const auto press = [&p, held](const ge_button* b) {
        if (b) p.press(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
        *held = 0;
      };
      if ((*photo)()) {
        if (keep) shoot({lfkey(d->gettitle())});
        p.press(512, 384);
        *held = 0;
        return true;
      }
      if (!(*page)()) return true;
      const ge_interfacedatapage* shown = d->getpage(d->getcurrentpage());
      if (keep) {
        std::vector<std::string> keys;
        for (int32_t i = 0; shown && i < shown->count; ++i) keys.push_back(lfkey(shown->texts[i]));
        shoot(keys);
      }
      if (d->getcurrentpage() + 1 < d->getnbpage()) press(d->getnextbutton());
      else press(d->getonwardbutton() ? d->getonwardbutton() : d->getbackbutton());
      return true;
    });
  }
  // A row for a line shown on a frame the run has presented earlier, its
  // picture copied from the stop's.
  void rowfor(const std::string& key, uint32_t frame, const std::string& file) {
    if (!row(key, frame) || file.empty()) return;
    namespace fs = std::filesystem;
    const std::string path = framesfolder() + "/" + key + "-" + language + "-" + lfhex(frame) + ".png";
    std::error_code error;
    fs::remove(path, error);
    fs::copy_file(file, path, error);
    EXPECT_FALSE(error) << path;
  }

  void malformed(const lfentry& e) {
    std::string words;
    for (const std::string& w : e.head) words += " " + w;
    ADD_FAILURE() << "an entry of the plan the gallery cannot read:" << words;
  }

  bool pictures = false;
  std::string language, where;
  std::vector<lfrow> rows;
  std::map<std::string, std::string> written;
};

// The plan of the levels' lines, from the level play.
std::vector<lfentry> lfplan() {
  const std::string script = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                             "')\nimport qx_gamedata_lineframes as f\nsys.exit(f.main(['', 'plan', '" +
                             qx_test_sourcepath("..") + "', '" + qx_test_gamedatamanifest() + "']))\n";
  bool ok = false;
  const std::string out = qx_test_python(script, "", &ok);
  EXPECT_TRUE(ok) << out;
  std::vector<lfentry> plan;
  if (!ok) return plan;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    lfwords words = lfsplit(line);
    if (words.empty()) continue;
    if (words[0] == "|") {
      if (plan.empty()) continue;
      plan.back().steps.emplace_back(words.begin() + 1, words.end());
    } else if (words[0] == "fault") {
      ADD_FAILURE() << line;
    } else {
      plan.push_back({words, {}});
    }
  }
  return plan;
}

}  // namespace

TEST_F(ge_lineframes_gallery, every_line_is_judged) {
  const std::vector<lfentry> plan = lfplan();
  ASSERT_FALSE(plan.empty());
  // The story between the levels, played after them (the briefings mark
  // the levels done).
  std::vector<lfentry> story = {{{"story", "opening"}, {}}};
  for (int32_t i = 0; i <= 10; ++i)
    for (const char* state : {"briefing:", "briefing-waiting:"})
      story.push_back({{"story", state + std::to_string(i)}, {}});
  for (int32_t i = 0; i < ge_tresor::kTreasures; ++i)
    story.push_back({{"story", "treasure:" + std::to_string(i)}, {}});
  for (int32_t scene : {0, 100, 200, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
    story.push_back({{"story", "phone:" + std::to_string(scene)}, {}});
  const char* only = std::getenv("QX_LINEFRAMES_ONLY");
  std::error_code error;
  std::filesystem::create_directories(framesfolder(), error);
  ASSERT_FALSE(error) << framesfolder();
  for (const std::vector<lfentry>* entries : {&plan, static_cast<const std::vector<lfentry>*>(&story)})
    for (const char* code : kLinelanguages) {
      language = code;
      engine()->setlanguage(code);
      flow->loadlocales();
      for (const lfentry& e : *entries)
        if (!only || (e.head[0] + " " + e.head[1]).find(only) != std::string::npos) play(e);
    }
  // The index: a row a line on a frame, the first place it is met at.
  std::map<std::string, std::string> index;
  for (const lfrow& r : rows) {
    const std::string entry = r.key + " " + r.language + " " + lfhex(r.frame);
    index.emplace(entry, entry + " " + lfhex(r.words) + " " + r.where + " " + r.key + "-" + r.language + "-" +
                             lfhex(r.frame) + ".png\n");
  }
  const std::string indexpath = framesfolder() + "/index.txt";
  {
    std::ofstream out(indexpath, std::ios::trunc);
    if (only) out << "# part " << only << "\n";
    for (const auto& [entry, line] : index) out << line;
    ASSERT_TRUE(out.good()) << indexpath;
  }
  const std::string script = "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
                             "')\nimport qx_gamedata_lineframes as f\nr = f.main(['', 'check', '" +
                             qx_test_sourcepath("game/ge_lineframes.txt") + "', '" + qx_test_gamedatamanifest() +
                             "', '" + indexpath + "'" + (only ? ", '--part'" : "") + "])\nsys.exit(r)\n";
  bool ok = false;
  const std::string faults = qx_test_python(script, "", &ok);
  EXPECT_TRUE(ok && faults.empty()) << faults;
}
