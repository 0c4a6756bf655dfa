// The gallery of the country levels: the first frame of every level scene
// and close-up (each group of pages the manifest says a level loads
// together), every video-phone call and every minigame (its intro card
// first where it has one), in French and in English, written as PNG under
// the build folder (frames/ge_levels_gallery.*-<language>-<what>.png) so
// that a person can look at what a player sees. Kept cheap: nothing is
// played to get there, each scene, call and minigame is opened alone, shot
// and left.
//
// Checked: every frame written; within a language no two scenes alike (a
// page drawing nothing of its own would look like another), no two
// minigames alike; a call, and an intro card, read differently in French
// and in English (their words are translated).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ge_cellular.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_interfacedata.hpp"
#include "ge_interfaceearth.hpp"
#include "ge_level.hpp"
#include "ge_levelkit.hpp"
#include "ge_minigame_amulette.hpp"
#include "ge_minigame_escalade.hpp"
#include "ge_minigame_estampes.hpp"
#include "ge_minigame_lab_inca.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_minigame_n01_mg01.hpp"
#include "ge_minigame_n05_mg03.hpp"
#include "ge_minigame_n09_mg01.hpp"
#include "ge_minigame_taquin.hpp"
#include "ge_minigamecachecache.hpp"
#include "ge_minigamecombinerobjets.hpp"
#include "ge_minigameempreintes.hpp"
#include "ge_minigamelabycode.hpp"
#include "ge_minigameporte.hpp"
#include "ge_minigameprendredeplacer.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"
#include "ge_test_dossier.h"
#include "ge_test_level.h"
#include "ge_test_player.h"
#include "qx_mouse.h"
#include "qx_test_files.h"

namespace {

constexpr const char* kGallerylanguages[] = {"fr", "uk"};

// Two lines as a level says them: page, key, portrait, background.
constexpr const char* kChestopen[4] = {"japon02dialogue", "897ozzs9", "n00_pe02_dg_xp04", "n10_de02e"};
constexpr const char* kBoxopen[4] = {"allemagne01dialogue", "vna59396", "n00_pe03_dg_xp05", "n05_de01d"};

// The groups of pages a level loads together, as the manifest lists them
// ("# loaded together: pages/a.pge pages/b.pge").
std::vector<std::vector<std::string>> gallerypagegroups() {
  std::ifstream in(qx_test_gamedatamanifest());
  std::vector<std::vector<std::string>> groups;
  const std::string mark = "# loaded together:";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(mark, 0) != 0) continue;
    std::istringstream words(line.substr(mark.size()));
    std::vector<std::string> group;
    for (std::string w; words >> w;) group.push_back(w);
    if (!group.empty()) groups.push_back(group);
  }
  return groups;
}

// A group's name for its frame: its last page's stem (a close-up's or a
// scene's props come after what they lie on).
std::string gallerygroupname(const std::vector<std::string>& group) {
  const std::string& page = group.back();
  const size_t from = page.rfind('/') + 1, to = page.rfind('.');
  return page.substr(from, to - from);
}

// The zones of the level pages that show an object, with its kind, by page
// file, as the manifest declares them.
struct galleryzone {
  std::string name, kind;
};
std::map<std::string, std::vector<galleryzone>> galleryobjectzones() {
  std::ifstream in(qx_test_gamedatamanifest());
  std::map<std::string, std::vector<galleryzone>> pages;
  std::string page;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind >> name;
    if (kind == "page") page = name;
    if (kind != "zone" || page.empty()) continue;
    for (std::string w; words >> w;)
      if (w.rfind("object=", 0) == 0) pages[page].push_back({name, w.substr(7)});
  }
  return pages;
}

struct galleryminigame {
  const char* name;
  std::function<void()> launch;
};

// Lines of the people who stand in the place they speak in, each over the
// picture of the place with them in it (the elder as the words show him):
// its page, key, portrait, picture.
struct galleryline {
  const char* name;
  const char* page;
  const char* key;
  const char* portrait;
  const char* background;
};
constexpr galleryline kGallerylines[] = {
    {"curator", "france02dialogue", "q7e61flt", "n03_pe10_dg_xp01", "n03_de02e"},
    {"princess", "inde01dialogue", "406r25yz", "n06_pe11_dg_xp07", "n06_de01f"},
    {"crypt-sooty", "espagne02dialogue", "3697k8mm", "n00_pe04_dg_xp01", "n07_de02e"},
    {"crypt-restored", "espagne02dialogue", "954s99y9", "n00_pe04_dg_xp07", "n07_de02d"},
    {"headquarters-lina", "usa12dialogue", "2d5k98t0", "n00_pe04_dg_xp04", "n12_de01c"},
    {"headquarters-kip", "usa12dialogue", "4xv10324", "n00_pe05_dg_xp01", "n12_de01c"},
    {"elder-points", "tanzanie01dialogue", "0qo3y5g6", "n00_pe02_dg_xp17", "n08_de01e"},
    // Close-ups and scenes whose faces and named things stand clear of the
    // line's box, the click hint and the speaker's portrait.
    {"lina-closeup", "labotarndialog", "e7wvs6v3", "n00_pe04_dg_xp06", "n01_de02c"},
    {"tarek", "egypte01dialogue", "t6yxq6b6", "n02_pe10_dg_xp08", "n02_de01d"},
    {"nour", "egypte01dialogue", "7nd1p8an", "n02_pe11_dg_xp01", "n02_de01c"},
    {"nadia", "russie01dialogue", "k7l353h4", "n04_pe10_dg_xp01", "n04_de01d"},
    {"reading-room", "russie02dialogue", "tgfxirjd", "n00_pe03_dg_xp40", "n04_de02c"},
    {"statues", "allemagne01dialogue", "h809t13y", "n00_pe02_dg_xp31", "n05_de01c"},
    {"ravi", "inde01dialogue", "bi548sr0", "n06_pe10_dg_xp02", "n06_de01c"},
    {"anjali", "inde02dialogue", "sg5b3388", "n06_pe11_dg_xp08", "n06_de02c"},
    {"tiles", "espagne01dialogue", "4zl1grmb", "n00_pe02_dg_xp42", "n07_de01d"},
    {"village", "tanzanie01dialogue", "52vp3cbm", "n00_pe02_dg_xp41", "n08_de01d"},
    {"livia-marco", "italie01dialogue", "l306bz2n", "n09_pe11_dg_xp01", "n09_de01c"},
    {"livia-serena", "italie02dialogue", "9prw5vyt", "n09_pe11_dg_xp05", "n09_de02d"},
    {"ball", "italie02dialogue", "cdj3zm8e", "n00_pe03_dg_xp35", "n09_de02e"},
    {"kenji", "japon01dialogue", "y4b25k79", "n10_pe10_dg_xp01", "n10_de01c"},
};

class ge_levels_gallery : public ge_test_levelfixture {
 protected:
  // The minigames a launcher keeps between runs, and those a quit left.
  void TearDown() override {
    ge_minigamelabyrinthe::deleteinstance();
    ge_minigame_escalade::deleteinstance();
    ge_minigame_estampes::deleteinstance();
    ge_minigame_lab_inca::deleteinstance();
    ge_minigame_taquin::deleteinstance();
    ge_minigamecachecache::deleteinstance();
    ge_minigamecombinerobjets::deleteinstance();
    ge_minigameempreintes::deleteinstance();
    ge_minigamelabycode::deleteinstance();
    ge_minigameporte::deleteinstance();
    ge_minigameprendredeplacer::deleteinstance();
    ge_test_levelfixture::TearDown();
  }
  void speak(const char* code) {
    engine()->setlanguage(code);
    flow->loadlocales();
  }
  void shoot(const std::string& code, const std::string& what) {
    EXPECT_TRUE(saveframe(framepath(code + "-" + what))) << what;
    shots[code][what] = framecrc();
  }
  std::set<std::string> listednames() {
    std::set<std::string> names;
    for (int32_t i = 0; i < engine()->getnbmodule(); ++i) names.insert(engine()->getmodule(i)->getname());
    return names;
  }

  // Opens a launcher and plays its first frames by hand: a phone call it
  // starts with is shot and closed, an intro card is shot and clicked
  // away, and the first frame of the minigame's own module is shot before
  // the game is asked to quit (every launcher closes its minigame then).
  void minigame(const std::string& code, const galleryminigame& m) {
    const std::set<std::string> before = listednames();
    ge_test_player p(true);
    auto frames = std::make_shared<int32_t>(0), seen = std::make_shared<int32_t>(0);
    auto callframes = std::make_shared<int32_t>(0);
    auto intro = std::make_shared<bool>(false);
    const std::string name = m.name;
    p.add(name, [&, frames, seen, intro, callframes, name] {
      ge_gameengine* e = engine();
      if (ge_cellular* phone = ge_cellular::peekinstance(); phone && e->findmodule("ge_cellular")) {
        ++*callframes;
        *frames = 0;  // an intro card comes after the call: shot then
        *intro = false;
        if (*callframes == 4) shoot(code, name + "-call");
        if (*callframes > 4 && *callframes % 6 == 0)
          p.clickbutton(phone->getcurrent() + 1 < phone->getcount() ? phone->getnextbutton()
                                                                     : phone->getclosebutton());
        return false;
      }
      ++*frames;
      std::string found;
      for (int32_t i = 0; i < e->getnbmodule() && found.empty(); ++i) {
        const std::string n = e->getmodule(i)->getname();
        if (!before.count(n) && n != "ge_cellular" && n.rfind("pages/", 0) != 0) found = n;
      }
      if (!found.empty()) {
        if (++*seen < 2) return false;
        shoot(code, name);
        e->quit();
        return true;
      }
      if (*frames == 3 && !*intro) {
        shoot(code, name + "-intro");
        *intro = true;
      }
      if (*frames % 6 == 0) p.click(512, 384);
      // A launcher that never shows its module is given up.
      if (*frames > 600) {
        ADD_FAILURE() << name << " showed nothing of its own";
        e->quit();
        return true;
      }
      return false;
    }, [] {});
    m.launch();
    EXPECT_EQ(p.left(), 0u) << name;
    engine()->resetquit();
    engine()->resetexit();
  }

  std::map<std::string, std::map<std::string, uint32_t>> shots;  // language, what: CRC
};

}  // namespace

TEST_F(ge_levels_gallery, every_scene_call_and_minigame_in_french_and_english) {
  start(3);
  const std::vector<std::vector<std::string>> groups = gallerypagegroups();
  ASSERT_GT(groups.size(), 40u) << "the manifest's groups of pages";
  const std::vector<galleryminigame> minigames = {
      {"n01keypad", [] { ge_minigame_n01_mg01_play(); }},
      {"n02maze", [] { ge_minigame_labyrinthe_play(); }},
      {"n02takeandplace", [] { ge_minigame_prendredeplacer_play(); }},
      {"n03fingerprints", [this] { flow->playempreintes(); }},
      {"n04codelabyrinth", [this] { flow->playlabycode(); }},
      {"n05combine", [this] { flow->playcombinerobjets(); }},
      {"n05door", [this] { flow->playporte(); }},
      {"n05mg03", [] { ge_minigame_n05_mg03_play(); }},
      {"n06hideandseek", [] { ge_minigame_cachecache_play(); }},
      {"n07restore", [this] { flow->playn07mg01(); }},
      {"n08amulet", [] { ge_minigame_n08_mg01_amulette_play(0); }},
      {"n08maze", [this] { flow->playlabyrinthe(); }},
      {"n09mg01", [] { ge_minigame_n09_mg01_play(); }},
      {"n10stamps", [] { ge_minigame_n10_mg01_estampes_play(); }},
      {"n10climbing", [] { ge_minigame_n10_mg02_escalade_play(); }},
      {"n11incamaze", [] { ge_minigame_n11_mg02_lab_inca_play(); }},
      {"n11amulet", [] { ge_minigame_n08_mg01_amulette_play(1); }},
      {"n12sliding", [] { ge_minigame_n12_mg01_taquin_play(); }},
  };
  constexpr int32_t kCalls = 14;

  for (const char* code : kGallerylanguages) {
    SCOPED_TRACE(code);
    speak(code);
    // Scenes and close-ups: the pages of a group loaded at a level of their
    // own, as a level loads them, drawn on the working screen.
    for (const std::vector<std::string>& group : groups) {
      engine()->pushlevel();
      engine()->setdisplayscreen(1);
      engine()->setscreen(1);
      for (const std::string& page : group) EXPECT_NE(engine()->loadpage(page.c_str()), nullptr) << page;
      for (int32_t i = 0; i < 3; ++i) engine()->frame();
      shoot(code, "scene-" + gallerygroupname(group));
      for (auto page = group.rbegin(); page != group.rend(); ++page) engine()->unloadpage(page->c_str());
      engine()->poplevel();
    }
    // The calls: each scene's first line on the phone, then hung up.
    for (int32_t scene = 2; scene <= kCalls; ++scene) {
      ge_test_player p(true);
      // Left by quitting: some calls keep their close button until their
      // last line.
      p.add("call", ge_test_player::listed("ge_cellular", 3), [&, scene] {
        shoot(code, "call" + std::to_string(scene));
        engine()->quit();
      });
      ge_game_callscene = scene;
      flow->playphonescene();
      EXPECT_EQ(p.left(), 0u) << "call " << scene;
      engine()->resetquit();
      engine()->resetexit();
    }
    // The finale's call line by line: Otto's card between the director's
    // lines, her welcome where the agent stands with her.
    {
      constexpr int32_t kFinale = 12;
      ge_test_player p(true);
      p.add("finale call", ge_test_player::listed("ge_cellular", 3), [] {});
      for (int32_t line = 1; line <= 4; ++line) {
        p.add("line " + std::to_string(line), ge_test_player::after(3), [&, line] {
          shoot(code, "call" + std::to_string(kFinale) + "-" + std::to_string(line));
          const ge_cellular* phone = ge_cellular::peekinstance();
          if (!phone || phone->getcurrent() + 1 >= phone->getcount()) engine()->quit();
          else p.clickbutton(phone->getnextbutton());
        });
      }
      ge_game_callscene = kFinale;
      flow->playphonescene();
      EXPECT_EQ(p.left(), 0u) << "the finale's call";
      engine()->resetquit();
      engine()->resetexit();
    }
    for (const galleryminigame& m : minigames) minigame(code, m);
  }

  // Within a language no two scenes or close-ups alike: each place shows
  // its own things (a page drawing nothing of its own, or places told apart
  // by what they show drawn the same, would look like another).
  for (const char* code : kGallerylanguages) {
    std::map<uint32_t, std::string> scenes;
    for (const auto& [what, crc] : shots[code]) {
      if (what.rfind("scene-", 0) != 0) continue;
      EXPECT_EQ(scenes.count(crc), 0u) << code << ": " << what << " looks like " << scenes[crc];
      scenes[crc] = what;
    }
  }
  // Calls and intro cards carry words: translated, they read differently.
  for (const auto& [what, crc] : shots["fr"]) {
    ASSERT_EQ(shots["uk"].count(what), 1u) << what << " shot in French only";
    if (what.rfind("call", 0) == 0 || what.find("-call") != std::string::npos) {
      EXPECT_NE(crc, shots["uk"][what]) << what << " reads the same in French and English";
    }
  }
  for (const char* intro : {"n02takeandplace", "n03fingerprints", "n04codelabyrinth", "n05door", "n06hideandseek", "n07restore",
                            "n08amulet", "n09mg01", "n11amulet", "n12sliding"}) {
    const std::string what = std::string(intro) + "-intro";
    ASSERT_EQ(shots["fr"].count(what), 1u) << what;
    EXPECT_NE(shots["fr"][what], shots["uk"][what]) << what << " reads the same in French and English";
  }
}

// The screens between and within the scenes, as a player meets them, in
// French and in English: the world map with a country chosen (its plate by
// its marker), a treasure's photo waiting for a click (saying so) and its
// page, a dossier's pages with their photos, a refused keypad code, an
// answer under the pointer, and a character's picture slid in over a
// story picture (no dark box around it). Checked: every frame written;
// the words differ between the languages where the screen has words.
TEST_F(ge_levels_gallery, the_screens_between_and_within_the_scenes_in_french_and_english) {
  start(3);
  for (int32_t level = 1; level <= 3; ++level) ge_level::getinstance()->setdone(level);
  for (const char* code : kGallerylanguages) {
    SCOPED_TRACE(code);
    speak(code);
    // The world map: France chosen, the pointer resting over the map.
    {
      ge_interfaceearth::resetselection();
      engine()->pushlevel();
      ge_interfaceearth* earth = ge_interfaceearth::getinstance();
      earth->init(GE_EARTH_TRAVEL, 182, 52, 6000, 8000);
      engine()->addmodule(earth);
      runframes(40);
      ge_levellist* list = ge_level::getinstance()->getreachablelevels();
      int32_t france = -1;
      for (int32_t i = 0; list && i < list->getnbcell(); ++i)
        if ((*list->get(i))->number == 3) france = i;
      ASSERT_GE(france, 0);
      const ge_button* m = earth->getmarker(france);
      const int32_t x = m->getposition().x + m->getsize().x / 2, y = m->getposition().y + m->getsize().y / 2;
      press(x, y);
      runframes(1);
      release(x, y);
      moveto(512, 600);
      runframes(3);
      EXPECT_EQ(ge_interfaceearth::getselectedlevel(), 3);
      shoot(code, "map-chosen");
      ge_interfaceearth::deleteinstance();
      engine()->poplevel();
    }
    // France's treasure from the map: its photo alone, then its page.
    {
      ge_test_player p(true);
      auto backbutton = [] {
        const ge_button* b = ge_interfacedata::peekinstance()->getbackbutton();
        return ge_vec2d(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
      };
      ge_test_dossierclick(p, "photo", ge_test_dossiershown(0), [&] {
        shoot(code, "treasure-photo");
        return ge_vec2d(512, 384);
      });
      ge_test_dossierclick(p, "page", ge_test_dossiershown(1), [&] {
        shoot(code, "treasure-page");
        return backbutton();
      });
      flow->showtreasure(1, 1);
      EXPECT_EQ(p.left(), 0u);
      // France's dossier, its first two pages.
      ge_test_dossierclick(p, "first", ge_test_dossiershown(1), [&] {
        shoot(code, "dossier-1");
        const ge_button* b = ge_interfacedata::peekinstance()->getnextbutton();
        return ge_vec2d(b->getposition().x + b->getsize().x / 2, b->getposition().y + b->getsize().y / 2);
      });
      p.add("turned", ge_test_player::after(10), [] {});
      ge_test_dossierclick(p, "second", ge_test_dossiershown(1), [&] {
        shoot(code, "dossier-2");
        return backbutton();
      });
      flow->showdossierfrance(1);
      EXPECT_EQ(p.left(), 0u);
    }
    // The keypad refusing a code.
    {
      ge_test_player p(true);
      p.add("intro", ge_test_player::after(5), [&] { p.click(512, 384); });
      p.add("symbol", ge_test_player::listed("ge_minigame_n01_mg01", 30),
            [&] { p.clickbutton(ge_minigame_n01_mg01::peekinstance()->getsymbolbutton(1)); });
      p.add("validate", ge_test_player::after(4),
            [&] { p.clickbutton(ge_minigame_n01_mg01::peekinstance()->getvalidatebutton()); });
      p.add("refused", ge_test_player::after(4), [&] {
        shoot(code, "keypad-refused");
        p.clickbutton(ge_minigame_n01_mg01::peekinstance()->getleavebutton());
      });
      ge_minigame_n01_mg01_play();
      ge_minigame_n01_mg01_failures = 0;
      EXPECT_EQ(p.left(), 0u);
    }
    // The code labyrinth telling where its path starts.
    {
      ge_test_player p(true);
      p.add("intro", ge_test_player::after(5), [&] { p.click(512, 384); });
      p.add("wrong start", ge_test_player::listed("labycode", 10), [&] { p.click(80 + 48, 72 + 4 * 96 + 48); });
      p.add("told", ge_test_player::after(4), [&] {
        shoot(code, "labyrinth-wrongstart");
        p.click(512, 700);
      });
      const int32_t errors = ge_minigamelabycode_errors;
      flow->playlabycode();
      ge_minigamelabycode_errors = errors;
      EXPECT_EQ(p.left(), 0u);
    }
    // Lines that once gave a thing a state their picture did not draw:
    // level 10's chest said open, level 5's box said open, level 9's
    // dancer said gone over her picture.
    for (const auto& [what, line] : {std::pair{"line-chestopen", kChestopen}, std::pair{"line-boxopen", kBoxopen}}) {
      ge_test_player p(true);
      p.add("typed", ge_test_player::after(400), [&, what = what] {
        shoot(code, what);
        p.click(500, 700);
      });
      flow->playdialogue(line[0], line[1], line[2], line[3]);
      EXPECT_EQ(p.left(), 0u) << what;
    }
    {
      ge_test_player p(true);
      p.add("typed", ge_test_player::after(200), [&] {
        shoot(code, "caption-dancerlost");
        p.click(500, 700);
      });
      ge_levelkit_cutscene({ge_levelkit_view(1, "bitmaps/n09_bg005b.lmd"), ge_levelkit_present(),
                            ge_levelkit_lowcaption("rtj1ma7c"), ge_levelkit_click()});
      EXPECT_EQ(p.left(), 0u);
    }
    // An answer under the pointer.
    {
      ge_question::newquestion();
      ge_test_player p(true);
      p.add("hover", ge_test_player::listed("ge_question", 40), [&] { p.moveto(300, 475 + 94 + 32); });
      p.add("shot", ge_test_player::after(2), [&] {
        shoot(code, "question-hover");
        p.click(300, 475 + 32);
      });
      flow->askquestion("n03_de01b", "n00_fg_fe17a", "7efghau9", "moi5vpv4", "");
      EXPECT_EQ(p.left(), 0u);
      ge_question::clearhistory();
    }
    // Lines said where the speaker stands, typed out.
    for (const galleryline& l : kGallerylines) {
      ge_test_player p(true);
      p.add("typed", ge_test_player::after(400), [&] {
        shoot(code, std::string("line-") + l.name);
        p.click(500, 700);
      });
      flow->playdialogue(l.page, l.key, l.portrait, l.background);
      EXPECT_EQ(p.left(), 0u) << l.name;
    }
  }
  // Lina slides in over her laboratory (a picture with a clear surround).
  engine()->setdisplayscreen(1);
  engine()->setscreen(1);
  engine()->viewpicture("bitmaps/n01_bg004b.lmd");
  ge_effect::getinstance()->slide("bitmaps/n01_vgs004b.lmd", 1024, 64, 544, 64, 250, "", 0, 6);
  engine()->present();
  shoot("all", "slid-in");
  // The screens with words read differently in the two languages.
  for (const char* what : {"treasure-photo", "treasure-page", "dossier-1", "keypad-refused", "labyrinth-wrongstart",
                           "question-hover", "line-chestopen", "line-boxopen", "caption-dancerlost"}) {
    ASSERT_EQ(shots["fr"].count(what), 1u) << what;
    EXPECT_NE(shots["fr"][what], shots["uk"][what]) << what << " reads the same in French and English";
  }
}

// Over every zone of a level page that shows an object the pointer tells
// that it can be clicked, and how: the talking pointer over people, the
// hand over anything else (taking over the finds), never the plain arrow.
TEST_F(ge_levels_gallery, the_pointer_over_every_object_of_a_level_page_tells_how_to_use_it) {
  ge_cursor_global::getinstance()->init();
  ge_cursor* cursor = ge_cursor::getinstance();
  const std::set<std::string> people = {"tarek",   "nour",     "henri",    "guard",   "lina",
                                        "ravi",    "nadia",    "youri",    "keeper",  "villager",
                                        "aldo",    "guest",    "kenji",    "robot",   "elder:seated",
                                        "dancer1", "dancer2",  "dancer3",  "dancer4", "livia+marco",
                                        "dancer1+dancer2+dancer3+dancer4",
                                        "waltzer1:waveright+partner1:waveleft",
                                        "waltzer2:waveright+partner2:waveleft",
                                        "waltzer3:waveright+partner3:waveleft"};
  const int32_t talk = cursor->findshape("talk");
  ASSERT_GT(talk, 0);
  int32_t checked = 0;
  for (const auto& [file, zones] : galleryobjectzones()) {
    engine()->pushlevel();
    ge_page* page = engine()->loadpage(file.c_str());
    ASSERT_NE(page, nullptr) << file;
    cursor->setpage(page);
    cursor->show();
    for (const galleryzone& z : zones) {
      int32_t x = 0, y = 0;
      ASSERT_TRUE(ge_test_player::zonecentre(file.c_str(), z.name.c_str(), &x, &y)) << file << " " << z.name;
      qx_mouse_setposx(x);
      qx_mouse_setposy(y);
      cursor->update();
      const int32_t shape = cursor->getcurrent();
      EXPECT_NE(shape, 0) << file << " " << z.name << ": the plain arrow over a " << z.kind;
      if (people.count(z.kind)) {
        EXPECT_EQ(shape, talk) << file << " " << z.name << ": a " << z.kind;
      }
      ++checked;
    }
    cursor->setpage(nullptr);
    engine()->unloadpage(file.c_str());
    engine()->poplevel();
  }
  EXPECT_GT(checked, 200) << "object zones checked";
}
