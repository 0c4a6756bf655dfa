// A story told outside the levels, read in order: Lina walking in over the
// lawn to places kept in a table of records, walked in a loop (the first
// on the grass, the second above it: fault) and picked at run time (each
// record read: both on the grass), then to a place the code computes
// (fault).
namespace {

struct walk {
  const char* picture;
  int32_t x, y;
};
constexpr walk kWalks[] = {{"bitmaps/walker.lmd", 400, 300}, {"bitmaps/walker.lmd", 400, -240}};
constexpr walk kStands[] = {{"bitmaps/walker.lmd", 200, 300}, {"bitmaps/walker.lmd", 600, 300}};

}  // namespace

void walks() {
  ge_effect* effect = ge_effect::getinstance();
  for (const walk& w : kWalks) {
    effect->drawflatsprite("bitmaps/lawn.lmd", 0, 0);
    effect->slide(w.picture, 1024, w.y, w.x, w.y, 250, "", 0, 0);
  }
}

void story() {
  ge_effect* effect = ge_effect::getinstance();
  const int32_t picked = ge_game::getsoundvolume() % 2;
  effect->drawflatsprite("bitmaps/lawn.lmd", 0, 0);
  effect->slide(kStands[picked].picture, 1024, kStands[picked].y, kStands[picked].x, kStands[picked].y, 250, "", 0, 0);
  effect->drawflatsprite("bitmaps/lawn.lmd", 0, 0);
  effect->slide("bitmaps/walker.lmd", 1024, 300, picked, 300, 250, "", 0, 0);
}
