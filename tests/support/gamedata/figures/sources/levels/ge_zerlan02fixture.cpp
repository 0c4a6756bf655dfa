// Level 2 of the fixture: its own moon, and the two pictures it shares
// with level 1.
void ownpictures() {
  engine->viewpicture("bitmaps/moon.lmd");
  engine->viewpicture("bitmaps/sharedqueen.lmd");
  engine->viewpicture("bitmaps/sharedmoon.lmd");
}
