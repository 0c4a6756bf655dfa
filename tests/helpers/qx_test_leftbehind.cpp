// A test program with a test that relies on what another leaves behind, for
// the check of the shuffle sweep (scripts/shuffle.sh): "reads" fails in
// every order that runs "leaves" before it in the same process.
#include <gtest/gtest.h>

namespace {
int left = 0;
}  // namespace

TEST(qx_leftbehind, leaves) { left = 1; }

TEST(qx_leftbehind, reads) { EXPECT_EQ(left, 0) << "left behind by qx_leftbehind.leaves"; }

TEST(qx_leftbehind, stands_alone) { EXPECT_EQ(1 + 1, 2); }
