// The flow's launchers of the minigames not built yet: each says so on the
// console and leaves as a player's quit would, returning what the minigame's
// result gives then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ge_game.hpp"
#include "ge_test_minigame.h"
#include "qx_test_kes.h"
#include "qx_winbox.h"

namespace {

class ge_game_minigames_f : public ge_test_minigamefixture {
 protected:
  void TearDown() override {
    ge_game::deleteinstance();
    engine()->resetquit();
    ge_test_minigamefixture::TearDown();
  }
};

}  // namespace

TEST_F(ge_game_minigames_f, launchers_of_minigames_not_built_yet_say_so_and_leave) {
  struct row {
    int32_t (ge_game::*launch)();
    const char* line;
    int32_t result;
  };
  const row rows[] = {
      {&ge_game::playn07mg01, "ge_minigame_n07_mg01: not built yet", 1},
  };
  ge_game* flow = ge_game::getinstance();
  qx_winbox_consolinstall();
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    int32_t result = -1;
    const std::vector<std::string> lines = qx_test_console([&] { result = (flow->*r.launch)(); });
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(lines, std::vector<std::string>{r.line});
    EXPECT_EQ(engine()->isquit(), 1);
    engine()->resetquit();
  }
  qx_winbox_consoluninstall();
}
