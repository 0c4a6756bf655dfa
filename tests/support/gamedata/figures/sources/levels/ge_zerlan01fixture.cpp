// Level 1 of the fixture: its own pictures, the two it shares with level
// 2, and the slides and zooms.
void ownpictures() {
  engine->viewpicture("bitmaps/queen.lmd");
  engine->viewpicture("bitmaps/moon.lmd");
  engine->viewpicture("bitmaps/sharedqueen.lmd");
  engine->viewpicture("bitmaps/sharedmoon.lmd");
}
void moves() {
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->slide("bitmaps/opaque.lmd", 1024, 200, 300, 200, 250, kSlide, volume, 0);
  effect->slide("bitmaps/clear.lmd", 1024, 200, 300, 200, 250, kSlide, volume, 0);
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->zoomout("bitmaps/night.lmd", 300, 280, 168, 424, 50, 50, 250, kShrink, volume, 0);
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->zoomout("bitmaps/runner.lmd", 300, 280, 168, 424, 50, 50, 250, kShrink, volume, 0);
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->slide("bitmaps/walker.lmd", 1024, 300, 400, 300, 250, kSlide, volume, 0);
  engine->viewpicture("bitmaps/lawn.lmd");
  effect->slide("bitmaps/walker.lmd", 1024, -250, 400, -250, 250, kSlide, volume, 0);
}
