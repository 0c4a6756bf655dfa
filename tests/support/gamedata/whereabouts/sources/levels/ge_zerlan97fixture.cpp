// The fixture's lines, written as the levels write them, each over a
// picture of where its words say things stand. Each fault below is the
// one fault of its line.
#include "ge_levelkit.hpp"

namespace {

// Kept: the statuette in the curator's hand; the fault: on its plinth.
constexpr ge_levelkit_line kHeld = {"halldialogue", "aa00held", "face", "held"};
constexpr ge_levelkit_line kPlinth = {"halldialogue", "aa01held", "face", "plinth"};
// The fault: the statuette in the air between his hands, its edge
// touching one.
constexpr ge_levelkit_line kBetween = {"halldialogue", "aa14held", "face", "between"};
// The fault: the statuette before the curator seen close, his hands out
// of the picture.
constexpr ge_levelkit_line kClose = {"halldialogue", "aa13held", "face", "close"};
// Kept: the statuette in both of the curator's hands before him; the
// fault: said in both hands over it hanging in one at his side.
constexpr ge_levelkit_line kBoth = {"halldialogue", "aa15hand", "face", "bothhands"};
constexpr ge_levelkit_line kOnehand = {"halldialogue", "aa16hand", "face", "held"};
// Kept: the shrine on the summit; the fault: in the sky beside it.
constexpr ge_levelkit_line kSummit = {"halldialogue", "aa02sumt", "face", "summit"};
constexpr ge_levelkit_line kBeside = {"halldialogue", "aa03sumt", "face", "beside"};
// Kept: the door half under the lake; the fault: standing dry above it.
constexpr ge_levelkit_line kSunk = {"halldialogue", "aa04sunk", "face", "sunk"};
constexpr ge_levelkit_line kDry = {"halldialogue", "aa05sunk", "face", "dry"};
// The fault: the director drawn while on her way; kept: not there yet.
constexpr ge_levelkit_line kCome = {"halldialogue", "aa06come", "face", "withorla"};
constexpr ge_levelkit_line kComing = {"halldialogue", "aa07come", "face", "withoutorla"};
// Kept: the showcase holding the statuette, or drawn full; the fault: said
// full over the empty one.
constexpr ge_levelkit_line kHolding = {"halldialogue", "aa08full", "face", "incase"};
constexpr ge_levelkit_line kFull = {"halldialogue", "aa09full", "face", "fullcase"};
constexpr ge_levelkit_line kNotfull = {"halldialogue", "aa10full", "face", "emptycase"};
// Kept: the empty showcase; the fault: said empty over the one holding
// the statuette.
constexpr ge_levelkit_line kEmpty = {"halldialogue", "aa11empt", "face", "emptycase"};
constexpr ge_levelkit_line kNotempty = {"halldialogue", "aa12empt", "face", "incase"};
// Kept: the statuette standing on its plinth; the fault: in the air just
// above it.
constexpr ge_levelkit_line kStands = {"halldialogue", "aa15stnd", "face", "plinth"};
constexpr ge_levelkit_line kHovers = {"halldialogue", "aa16stnd", "face", "hovering"};
// The fault: a treasure's page whose title says the statuette on its
// plinth over a photo of it in the air above.
struct treasure {
  int32_t level;
  const char* picture;
  const char* photo;
  const char* title;
  const char* text;
};
constexpr treasure kTreasure = {3, "bitmaps/face.lmd", "bitmaps/hovering.lmd", "aa17stnd", "aa18stnd"};

}  // namespace

// Questions: what their answers say held is held behind them. Kept: the
// statuette in the curator's hand; the fault: on its plinth beside him.
void ge_zerlan97fixture::asked() {
  ge_game* game = ge_game::getinstance();
  game->askquestion("held", "face", "aa19held", "", "");
  game->askquestion2("plinth", "face", "", "", "", "face", "aa20held", "", "");
}
