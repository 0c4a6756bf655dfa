// The fixture's lines, one form of each a level writes them in.
constexpr ge_levelkit_line kKept = {"hall", "aa00door", "face", "shut"};
constexpr ge_levelkit_line kOpenovershut = {"hall", "aa01door", "face", "shut"};
constexpr ge_levelkit_line hallline(const char* key, const char* portrait) { return {"hall", key, portrait, "chest"}; }
constexpr ge_levelkit_line kDoorunseen = hallline("aa02door", "face");
constexpr ge_levelkit_line kFrenchonly = {"hall", "aa03door", "face", "shut"};
constexpr ge_levelkit_line kUnsaid = {"hall", "aa04door", "face", "shut"};
constexpr ge_levelkit_line kNotinenglish = {"hall", "aa05door", "face", "shut"};
constexpr ge_levelkit_step kStory[] = {
    ge_levelkit_view(1, "bitmaps/open.lmd"), ge_levelkit_lowcaption("aa07capt"), ge_levelkit_click(),
};
void nothingdrawn() { ge_levelkit_lowcaption("aa08capt"); }
void overbare() {
  playdialogue("hall", "aa00door", "face", "bare");
}
