// The fixture's lines, one form of each a level writes them in.
constexpr ge_levelkit_line kKept = {"hall", "aa00door", "face", "shut"};
constexpr ge_levelkit_line kOpenovershut = {"hall", "aa01door", "face", "shut"};
// Fixes the page and the background, so a line built here names neither: hallline("aa02door",
// "face") gives {"hall", "aa02door", "face", "chest"}.
constexpr ge_levelkit_line hallline(const char* key, const char* portrait) { return {"hall", key, portrait, "chest"}; }
constexpr ge_levelkit_line kDoorunseen = hallline("aa02door", "face");
constexpr ge_levelkit_line kFrenchonly = {"hall", "aa03door", "face", "shut"};
constexpr ge_levelkit_line kUnsaid = {"hall", "aa04door", "face", "shut"};
constexpr ge_levelkit_line kNotinenglish = {"hall", "aa05door", "face", "shut"};
constexpr ge_levelkit_line kHeld = {"hall", "aa19feat", "face", "holding"};
constexpr ge_levelkit_line kNotheld = {"hall", "aa20feat", "face", "emptyhanded"};
constexpr ge_levelkit_step kStory[] = {
    ge_levelkit_view(1, "bitmaps/open.lmd"), ge_levelkit_lowcaption("aa07capt"), ge_levelkit_click(),
};
// No view comes before the caption, so nothing in this function tells which picture it lies over.
void nothingdrawn() { ge_levelkit_lowcaption("aa08capt"); }
void overbare() {
  playdialogue("hall", "aa00door", "face", "bare");
}
constexpr const char* kHallpage = "hall";
// The page comes through a constant, which has to be resolved to "hall" before the background can
// be looked up.
constexpr ge_levelkit_line kNamedpage = {kHallpage, "aa10door", "face", "chest"};
constexpr const char* kAsked[] = {"aa12door"};
void asked() {
  game->askquestion("chest", "face", "aa11door", "", "");
  // The key is read from the table by index; the bound of 1 matches its single entry, so only
  // aa12door is asked. Raise both together.
  for (int32_t i = 0; i < 1; ++i) game->askquestion("chest", "face", kAsked[i], "", "");
  ge_minigame_portraitintro("bitmaps/chest.lmd", "bitmaps/face.lmd", "aa13door");
  ge_minigame_intro("bitmaps/bare.lmd", "aa14door", 255);
}
// The key aa14door is shared: it fills the captions here, four fields of kMail and the last of
// kTreasure, and asked() uses it too.
constexpr ge_levelkit_callline kCall[] = {{"aa15door", "bitmaps/face.lmd", {"aa14door", "aa14door", "aa14door"}, 4}};
constexpr ge_levelkit_step kGone[] = {
    ge_levelkit_view(1, "bitmaps/open.lmd"), ge_levelkit_lowcaption("aa16capt"), ge_levelkit_click(),
};
constexpr ge_levelkit_mail kMail = {"bitmaps/face.lmd", {"aa17door", "aa14door", "aa14door", "aa14door", "aa14door"}};
void inbox() { mailbackground = inboxpicture("bitmaps/sheet.lmd"); }
constexpr treasure kTreasure = {2, "bitmaps/face.lmd", "bitmaps/scarab.lmd", "aa18door", "aa14door"};
// Holds no view of its own: what its caption lies over is set by whatever comes before it, here
// the steps in slidthenplayed().
constexpr ge_levelkit_step kAfterslide[] = {
    ge_levelkit_lowcaption("aa19capt"), ge_levelkit_click(),
};
void slidthenplayed() {
  ge_levelkit_view(1, "bitmaps/open.lmd");
  // Goes from x -1024 to x 0 with y kept at 0, and stands between the view and the captions, so
  // the chest picture belongs to what aa19capt is read over.
  ge_levelkit_slide("bitmaps/chest.lmd", -1024, 0, 0, 0, 250, kSlide, 0);
  ge_levelkit_cutscene(kAfterslide);
}
constexpr treasure kGolden = {2, "bitmaps/face.lmd", "bitmaps/scarab.lmd", "aa20door", "aa21door"};
constexpr treasure kCalled = {2, "bitmaps/face.lmd", "bitmaps/scarab.lmd", "aa22door", "aa23door"};
void goldencard() { ge_minigame_intro("bitmaps/bare.lmd", "aa24door", 255); }
