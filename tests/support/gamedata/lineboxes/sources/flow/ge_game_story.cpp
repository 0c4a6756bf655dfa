// The fixture's story, written as the flow writes its own: an opening in
// the steps of a script, and the captions of a briefing. Each look marked
// "fault" carries one fault, the others keep the rule.
#include "ge_game.hpp"

namespace {

struct storyscript {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_effect* effect = ge_effect::getinstance();
  int32_t shown = 0;

  void view(const char* file) { engine->viewpicture(file); }
  void slide(const char* file, int32_t x, int32_t y) { effect->slide(file, 1024, y, x, y, 250, "", 0, 0); }
  void caption(const char* key) {
    effect->progressivetext(key, 10, 500, 20, "", 0, 1);
    ge_clickhint_wait();
    shown = count();
  }
  int32_t count() { return shown + 1; }
};

}  // namespace

void ge_game::openingsequence() {
  storyscript s;
  // Kept: the card slid clear of Lina in the hall.
  s.view("bitmaps/hall.lmd");
  s.slide("bitmaps/card.lmd", 700, 40);
  s.caption("ab04capt");
  // Fault: the card slid over her face.
  s.view("bitmaps/hall.lmd");
  s.slide("bitmaps/card.lmd", 400, 200);
  s.caption("ab04capt");
}

void ge_game::showcaptionsequence(const char* picture1, const char* key1, const char* picture2, const char* key2) {
  ge_effect* effect = ge_effect::getinstance();
  const char* pairs[2][2] = {{picture1, key1}, {picture2, key2}};
  for (int32_t i = 0; i < 2; ++i) {
    const char* picture = pairs[i][0];
    if (i > 0 && (!picture || !picture[0])) continue;
    effect->drawflatsprite(picture, 0, 0);
    effect->progressivetext(pairs[i][1], 20, 20, 15, "", 0, 1);
    ge_clickhint_wait();
  }
}
