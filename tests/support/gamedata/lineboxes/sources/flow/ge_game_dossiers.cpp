// The fixture's briefings, a table the flow shows one record of: the first
// record's captions stand clear of what they lie over, the second's second
// one over Lina in the corner (fault); the third has one picture only, its
// second caption never typed.
#include "ge_game.hpp"

namespace {

struct briefing {
  const char* pictures[2];
  const char* captions[2];
};
constexpr briefing kBriefings[3] = {
    {{"bitmaps/chest.lmd", "bitmaps/room.lmd"}, {"ab16top1", "ab17top2"}},
    {{"bitmaps/room.lmd", "bitmaps/corner.lmd"}, {"ab16top1", "ab17top2"}},
    {{"bitmaps/chest.lmd", ""}, {"ab16top1", "ab09none"}},
};

}  // namespace

int32_t ge_game::showbriefing(int32_t index) {
  const briefing& b = kBriefings[index];
  showcaptionsequence(b.pictures[0], b.captions[0], b.pictures[1], b.captions[1]);
  return 0;
}
