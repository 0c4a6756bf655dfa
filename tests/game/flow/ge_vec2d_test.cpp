/*
 * Checks that a coordinate pair starts at zero, survives self-assignment, adds and subtracts in
 * place, and wraps at the 32-bit limits.
 */
#include <gtest/gtest.h>

#include "ge_vec2d.hpp"

TEST(ge_vec2d, construction_assignment_and_arithmetic) {
  ge_vec2d zero;
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.y, 0);
  ge_vec2d p(3, 4);
  ge_vec2d& self = p;
  p = self;
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(&(p += ge_vec2d(-5, 10)), &p);
  EXPECT_EQ(p.x, -2);
  EXPECT_EQ(p.y, 14);
  ge_vec2d copy(p);
  p -= copy;
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // 32-bit signed arithmetic wraps.
  ge_vec2d big(0x7FFFFFFF, -0x7FFFFFFF - 1);
  big += ge_vec2d(1, 0);
  big -= ge_vec2d(0, 1);
  // The literal 0x80000000 would be unsigned, so the lowest int is spelled as a subtraction.
  EXPECT_EQ(big.x, -0x7FFFFFFF - 1);
  EXPECT_EQ(big.y, 0x7FFFFFFF);
  // Two 4-byte coordinates leave no room for padding or a virtual table pointer.
  EXPECT_EQ(sizeof(ge_vec2d), 8u);
}
