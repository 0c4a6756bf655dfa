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
