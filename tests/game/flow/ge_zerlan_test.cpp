// The design-screen scaling the buttons and screens place themselves with.
#include <gtest/gtest.h>

#include "ge_zerlan.hpp"
#include "qx_screen.h"
#include "qx_test_game.h"

// Switches through three screen sizes and checks how design coordinates, 1024 by 768, scale to
// each one.
class ge_zerlan_scale : public qx_test_game {};

TEST_F(ge_zerlan_scale, truncates_toward_zero_on_every_screen) {
  // At 640 wide, -513 scales to -320.625 and must give -320, where rounding down would give -321.
  struct {
    int32_t sizex, sizey, value, x, y;
  } cases[] = {
      {1024, 768, -1, -1, -1}, {1024, 768, 1023, 1023, 1023}, {800, 600, -1, 0, 0},   {800, 600, 1023, 799, 799},
      {800, 600, 767, 599, 599}, {640, 480, 512, 320, 320},   {640, 480, -513, -320, -320}, {640, 480, -1025, -640, -640},
  };
  for (auto& c : cases) {
    qx_screen_setmode(c.sizex, c.sizey, 16, -1, "");
    // The expected values hold only for this size, so a failed mode change ends the test here.
    ASSERT_EQ(qx_screen_getsizex(), c.sizex);
    EXPECT_EQ(ge_zerlan_scalex(c.value), c.x) << c.sizex << " " << c.value;
    EXPECT_EQ(ge_zerlan_scaley(c.value), c.y) << c.sizey << " " << c.value;
  }
}
