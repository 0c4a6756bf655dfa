// ge_game: the country dossiers of levels 2 to 12 and the briefings shown
// before a level, run on the dossier screen (see ge_game.hpp).
#include "ge_cursor.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_interfacedata.hpp"
#include "ge_level.hpp"
#include "qx_str.h"

namespace {

// A page: its photo (a, c, d: nNN_ph01a, c, d; b: the language photo
// nNN_ph01b_ + language code) and its texts.
struct dossierpage {
  char photo;
  const char* texts[6];
};
struct dossier {
  const char* photos;  // the nNN of the photo names
  const char* title;
  dossierpage pages[8];  // up to the first page without a photo letter
};

// Levels 2 to 12. The first page carries six texts; the last ends with
// the closing line every dossier shares.
constexpr dossier kDossiers[11] = {
    {"n02", "3le277t0",
     {{'a', {"l31g9lp3", "nol1u2v3", "6yw65m80", "10l0bi8e", "el51pmw4", "042a8h63"}},
      {'b', {"8g40ls6i"}}, {'c', {"a4ie4rvk"}}, {'d', {"r8hm1v9w"}}, {'a', {"5op3it45", "2oh7e6o1"}}}},
    {"n03", "3fvn7l0q",
     {{'a', {"89i0z4i1", "v9f41n8i", "u6h2yz5h", "k9krf9mk", "wg2fll5t", "l24e5158"}},
      {'b', {"xo20r3nz"}}, {'c', {"8s0l2xw9"}}, {'d', {"k3rl4k71"}}, {'a', {"48lz5qd4", "2oh7e6o1"}}}},
    {"n04", "mvfypb6w",
     {{'a', {"g4cr8bcj", "v55t4i57", "sox81hqa", "6s2l4kb6", "e69gu0i6", "eh0p3n8s"}},
      {'b', {"i12m5000"}}, {'c', {"ytvqha12"}}, {'d', {"l7c026t4"}}, {'a', {"dh9h1h9q"}},
      {'b', {"tp2bs9r7", "2oh7e6o1"}}}},
    {"n05", "2gq67b7l",
     {{'a', {"3356hmf5", "pl51zx1y", "c43df8r3", "xz0qe5ya", "7gpz78ho", "l24e5158"}},
      {'b', {"842qr1in"}}, {'c', {"vkm97811"}}, {'d', {"055582kw"}}, {'a', {"3306qx7g"}},
      {'b', {"z1f7a876", "2oh7e6o1"}}}},
    {"n06", "4nik3w6r",
     {{'a', {"065kupdo", "5cof85f7", "ieu6ba78", "74w8843s", "nnvh0xml", "91i4kn99"}},
      {'b', {"2tg4hcrz"}}, {'c', {"hj196nwo"}}, {'d', {"2tf3tkc8"}}, {'a', {"w59lji9l"}}, {'b', {"fo2kvk6d"}},
      {'c', {"4x3esq53"}}, {'d', {"6t7ktfnx", "2oh7e6o1"}}}},
    {"n07", "1053q545",
     {{'a', {"f6q3gpr7", "nmbni9io", "23045yd8", "152m3t3t", "5t8gukd7", "l24e5158"}},
      {'b', {"0r5icc04"}}, {'b', {"9h39179p"}}, {'c', {"o1q493xv"}}, {'d', {"50u99kbk"}},
      {'a', {"8hvmcq70", "2oh7e6o1"}}}},
    {"n08", "q142v138",
     {{'a', {"r7vpvi1f", "4990k03c", "ehy87858", "hy9fn407", "7gpz78ho", "9tm2x8n8"}},
      {'b', {"g443wi5b"}}, {'c', {"ifqe2fly"}}, {'d', {"21f64s30"}}, {'a', {"qzwgu40c"}},
      {'b', {"9v3q98ga", "2oh7e6o1"}}}},
    {"n09", "11302b6d",
     {{'a', {"7dq6zv7u", "jqj3truz", "n7qe4ym8", "2nmsm1j0", "wg2fll5t", "l24e5158"}},
      {'b', {"t1y3k674"}}, {'c', {"8iouv11u"}}, {'d', {"4027o6pe"}}, {'a', {"sw8rfb75"}}, {'b', {"y1i6u81l"}},
      {'c', {"02dfri03", "2oh7e6o1"}}}},
    {"n10", "755ut0s8",
     {{'a', {"uf4q0e8s", "3c6uxn7l", "ra85u4w5", "uer76xvq", "5t8gukd7", "w4g58ud5"}},
      {'b', {"b11j60tw"}}, {'c', {"e2h43e88"}}, {'d', {"n1w8o0rz"}}, {'a', {"5nn108f3", "2oh7e6o1"}}}},
    {"n11", "uy389cy3",
     {{'a', {"j88tgqur", "0bcbrh44", "6f3ijizw", "b8u9sdb9", "550rooe0", "7898i5ux"}},
      {'b', {"4o6ax26a"}}, {'c', {"sl7fvoi9"}}, {'d', {"cf647wf5"}}, {'a', {"b8590ps7"}},
      {'b', {"q08d8kh7", "2oh7e6o1"}}}},
    {"n01", "5h027v4s",
     {{'a', {"f4d8lex8", "7p75q9w4", "jj8d4056", "h6a4k6d9", "e69gu0i6", "i0rap89i"}},
      {'b', {"6yua0v8g"}}, {'c', {"p0k5n9l1"}}, {'d', {"sid67g2c"}}, {'a', {"7y54sc0k", "2oh7e6o1"}}}},
};

// The briefing of each level 2..12 (index = level - 2): the photos' nNN
// (its language photo and caption background), the title, the text, the
// two caption pictures and their texts.
struct briefing {
  const char* photos;
  const char* title;
  const char* text;
  const char* pictures[2];
  const char* captions[2];
};
constexpr briefing kBriefings[11] = {
    {"n02", "3le277t0", "u1s98k53", {"bitmaps/n02_ph02.lmd", "bitmaps/n02_ph03.lmd"}, {"673eb6w0", "s7d6x0c3"}},
    {"n03", "3fvn7l0q", "i21d9326", {"bitmaps/n03_ph02.lmd", "bitmaps/n03_ph03.lmd"}, {"7cmdu3c9", "vc42t57j"}},
    {"n04", "mvfypb6w", "h989erf8", {"bitmaps/n04_ph02.lmd", "bitmaps/n04_ph03.lmd"}, {"9m2m7i5t", "m9i27l3m"}},
    {"n05", "2gq67b7l", "ug97471m", {"bitmaps/n05_ph02.lmd", "bitmaps/n05_ph03.lmd"}, {"q3vb2934", "qsl15bqd"}},
    {"n06", "4nik3w6r", "d772mss5", {"bitmaps/n06_ph02.lmd", "bitmaps/n06_ph03.lmd"}, {"s98j0765", "p829s8af"}},
    {"n07", "1053q545", "5b595h9h", {"bitmaps/n07_ph02.lmd", "bitmaps/n07_ph03.lmd"}, {"hpf6l5ah", "air4k7n3"}},
    {"n08", "q142v138", "m35y4x7g", {"bitmaps/n08_ph02.lmd", "bitmaps/n08_ph03.lmd"}, {"xne2b3z7", "fk8d3l76"}},
    {"n09", "11302b6d", "35v1j7qp", {"bitmaps/n09_ph02.lmd", "bitmaps/n09_ph03.lmd"}, {"bon6v297", "c0x76y26"}},
    {"n10", "755ut0s8", "g706w9h5", {"bitmaps/n10_ph02.lmd", "bitmaps/n10_ph03.lmd"}, {"p1o3p0w1", "wk5h31q8"}},
    {"n11", "uy389cy3", "uei53l43", {"bitmaps/n11_ph02.lmd", "bitmaps/n11_ph03.lmd"}, {"rtt0w3f7", "nxr6zh8e"}},
    {"n01", "5h027v4s", "49a72r3o", {"bitmaps/n00_vgs002b.lmd", "bitmaps/n12_ph02.lmd"}, {"ly4w9v47", "fu23c3x3"}},
};

// The briefings of levels 9, 10 and 11 while the level before is not done:
// no way on but back.
struct waiting {
  int32_t index;
  int32_t before;  // the level that must be done first
  const char* text;
};
constexpr waiting kWaiting[3] = {{7, 8, "x6y7ub6k"}, {8, 9, "t9fn4glv"}, {9, 10, "j06cv212"}};

// "bitmaps/" + nNN + suffix [+ language code] + ".lmd".
void photoname(char* out, const char* photos, const char* suffix, bool language) {
  qx_str_copy(out, "bitmaps/");
  qx_str_append(out, photos);
  qx_str_append(out, suffix);
  if (language) qx_str_append(out, ge_gameengine::getinstance()->getlanguage());
  qx_str_append(out, ".lmd");
}

// The built screen run at the current modal level, then deleted.
void rundossierscreen(ge_gameengine* engine, ge_interfacedata* screen) {
  engine->addmodule(screen);
  engine->resetexit();
  engine->run();
  engine->resetexit();
  engine->removemodule("ge_interfacedata");
  ge_interfacedata::deleteinstance();
}

// A one-page briefing: the language photo of nNN and the text.
void runbriefingpage(ge_gameengine* engine, const char* photos, const char* title, const char* text,
                     int32_t onwardstyle) {
  ge_interfacedata* screen = ge_interfacedata::getinstance();
  screen->init(title, 1, onwardstyle, 0);
  char photo[64];
  photoname(photo, photos, "_ph01b_", true);
  screen->addpage(photo);
  screen->addtext(text);
  rundossierscreen(engine, screen);
}

// The dossier of level 2..12 (another level: the buttons alone), with no
// onward button when travelling.
int32_t showdossier(int32_t level, uint8_t travelling) {
  ge_gameengine* engine = ge_gameengine::getinstance();
  engine->pushlevel();
  ge_interfacedata* screen = ge_interfacedata::getinstance();
  const bool known = level >= 2 && level <= 12;
  screen->init(known ? kDossiers[level - 2].title : "", 1, travelling ? 1 : 0, 0);
  if (known) {
    const dossier& d = kDossiers[level - 2];
    for (const dossierpage& page : d.pages) {
      if (!page.photo) break;
      char photo[64];
      const char suffix[] = {'_', 'p', 'h', '0', '1', page.photo, page.photo == 'b' ? '_' : '\0', '\0'};
      photoname(photo, d.photos, suffix, page.photo == 'b');
      screen->addpage(photo);
      for (const char* text : page.texts)
        if (text) screen->addtext(text);
    }
  }
  rundossierscreen(engine, screen);
  engine->poplevel();
  return ge_interfacedata::getresult();
}

}  // namespace

int32_t ge_game::showdossieregypte(uint8_t t) { return showdossier(2, t); }
int32_t ge_game::showdossierfrance(uint8_t t) { return showdossier(3, t); }
int32_t ge_game::showdossierrussie(uint8_t t) { return showdossier(4, t); }
int32_t ge_game::showdossierallemagne(uint8_t t) { return showdossier(5, t); }
int32_t ge_game::showdossierinde(uint8_t t) { return showdossier(6, t); }
int32_t ge_game::showdossierespagne(uint8_t t) { return showdossier(7, t); }
int32_t ge_game::showdossiertanzanie(uint8_t t) { return showdossier(8, t); }
int32_t ge_game::showdossieritalie(uint8_t t) { return showdossier(9, t); }
int32_t ge_game::showdossierjapon(uint8_t t) { return showdossier(10, t); }
int32_t ge_game::showdossierperou(uint8_t t) { return showdossier(11, t); }
int32_t ge_game::showdossierusa(uint8_t t) { return showdossier(12, t); }

int32_t ge_game::showbriefing(int32_t index) {
  ge_interfacedata::getinstance();
  ge_level* levels = ge_level::getinstance();
  ge_cursor* cursor = ge_cursor::getinstance();
  const int32_t lock = cursor->getlock();
  cursor->setlock(1);
  engine->pushlevel();
  const bool known = index >= 0 && index <= 10;
  const waiting* wait = nullptr;
  for (const waiting& w : kWaiting)
    if (w.index == index && !levels->isdone(w.before)) wait = &w;
  if (wait) {
    runbriefingpage(engine, kBriefings[index].photos, kBriefings[index].title, wait->text, 1);
  } else if (known) {
    const briefing& b = kBriefings[index];
    runbriefingpage(engine, b.photos, b.title, b.text, 2);
    if (ge_interfacedata::getresult() == 1) {
      ge_game_storypart = 1;
      char background[64];
      photoname(background, b.photos, "_ph04_", true);
      showcaptionsequence(background, b.pictures[0], b.captions[0], b.pictures[1], b.captions[1], "", "", "", "");
    }
  } else {
    // No page to show for another index: the buttons alone.
    ge_interfacedata* screen = ge_interfacedata::getinstance();
    screen->init("", 1, 2, 0);
    rundossierscreen(engine, screen);
  }
  engine->poplevel();
  cursor->setlock(lock);
  return ge_interfacedata::getresult();
}
