// The fixture's lines: dialogue lines over close-ups of Lina, over a
// statue and a chest; captions over a photo slid where they are typed.
void lines() {
  playdialogue("hall", "aa00lina", "face", "under");
  playdialogue("hall", "aa01lina", "face", "right");
  playdialogue("hall", "aa02lina", "face", "low");
  playdialogue("hall", "aa03lina", "face", "low");
  playdialogue("hall", "aa04stat", "face", "statue");
  playdialogue("hall", "aa05stat", "face", "statue");
  playdialogue("hall", "aa06ches", "face", "chest");
  playdialogue("hall", "aa10lina", "face", "corner");
}
constexpr ge_levelkit_step kPhoto[] = {
    ge_levelkit_view(1, "bitmaps/room.lmd"),
    ge_levelkit_slide("bitmaps/photo.lmd", 1024, 440, 300, 440, 250, "", 6),
    ge_levelkit_lowcaption("aa07capt"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/room.lmd"),
    ge_levelkit_slide("bitmaps/photo.lmd", 1024, 60, 300, 60, 250, "", 6),
    ge_levelkit_lowcaption("aa08capt"),
    ge_levelkit_click(),
    ge_levelkit_view(1, "bitmaps/room.lmd"),
    ge_levelkit_lowcaption("aa09wide"),
    ge_levelkit_click(),
};

// A story told outside the levels, read in order: a card zoomed in over
// Lina's face (fault), then a drawing the check does not know (fault).
void story() {
  ge_effect* effect = ge_effect::getinstance();
  effect->drawflatsprite("bitmaps/hall.lmd", 0, 0);
  effect->zoomin("bitmaps/card.lmd", 0, 0, 400, 250, 50, 50, 250, "", 0, 0);
  effect->progressivetext("ab04capt", 10, 500, 20, "", 0, 1);
  ge_clickhint_wait();
  effect->doubleslide("bitmaps/card.lmd", "bitmaps/card.lmd", 1024, 0, 0, 0, 250, "", 0);
}

// Fault: a story whose card stands where the code computes it.
void computed() {
  ge_effect* effect = ge_effect::getinstance();
  const int32_t x = 700;
  effect->drawflatsprite("bitmaps/hall.lmd", 0, 0);
  effect->slide("bitmaps/card.lmd", 1024, 40, x, 40, 250, "", 0, 0);
  effect->progressivetext("ab04capt", 10, 500, 20, "", 0, 1);
}

// Kept: a screen that types no line (a minigame's own board) is no story.
void board() {
  ge_effect* effect = ge_effect::getinstance();
  const int32_t x = 400;
  effect->drawflatsprite("bitmaps/hall.lmd", 0, 0);
  effect->slide("bitmaps/card.lmd", 1024, 40, x, 40, 250, "", 0, 0);
  ge_clickhint_wait();
}

// Fault: a caption typed over a photo slid onto a screen the function does
// not draw first; kept: the same over the screen it darkened first.
void unknownground() {
  ge_effect* effect = ge_effect::getinstance();
  effect->slide("bitmaps/photo.lmd", 1024, 60, 300, 60, 250, "", 0, 0);
  effect->progressivetext("ab05capt", 10, 500, 20, "", 0, 1);
  ge_clickhint_wait();
}
void darkground() {
  ge_effect* effect = ge_effect::getinstance();
  effect->fadeout(250);
  effect->slide("bitmaps/photo.lmd", 1024, 60, 300, 60, 250, "", 0, 0);
  effect->progressivetext("ab06capt", 10, 500, 20, "", 0, 1);
  ge_clickhint_wait();
}

// Fault: a dialogue line said over a photo that leaves the screen under it
// unknown.
void smallground() { playdialogue("hall", "aa05stat", "face", "photo"); }

// Fault: a minigame's card kept in a table, its speaker's portrait over
// Lina's face; fault: a card that leaves the screen under it in view.
struct card {
  const char *picture, *portrait, *key;
};
constexpr card kCards[] = {{"bitmaps/cornercard.lmd", "bitmaps/face.lmd", "aa02lina"},
                           {"bitmaps/card.lmd", "bitmaps/face.lmd", "ab18card"}};
