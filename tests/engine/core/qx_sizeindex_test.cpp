// The heap's size index against std::set: random inserts and erases that
// fill bins past what they take (the rest spill to the ordered set), empty
// them again, and straddle the largest binned size, with every search and
// the largest key checked after each step.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

#include "qx_sizeindex.h"

namespace {

struct shape {
  const char* name;
  uint32_t minsize, maxsize;  // sizes drawn from [minsize, maxsize]
  uint32_t addresses;         // addresses drawn from [1, addresses]: few make many keys per size
};

void replay(const shape& sh, uint32_t seed, int ops) {
  SCOPED_TRACE(testing::Message() << sh.name << ", seed " << seed);
  std::mt19937 rng(seed);
  qx_sizeindex s;
  std::set<uint64_t> m;
  auto randsize = [&] { return sh.minsize + rng() % (sh.maxsize - sh.minsize + 1); };
  auto randkey = [&] { return uint64_t(randsize()) << 32 | (1 + rng() % sh.addresses); };
  for (int op = 0; op < ops && !testing::Test::HasFailure(); ++op) {
    // Phases that grow and shrink the index, so bins fill, spill and empty.
    bool growing = (op / 2000) % 2 == 0;
    if (rng() % 100 < (growing ? 65u : 35u)) {
      uint64_t k = randkey();
      if (m.insert(k).second) s.insert(k);
    } else if (!m.empty()) {
      auto it = m.lower_bound(randkey());
      if (it == m.end()) it = m.begin();
      s.erase(*it);
      m.erase(it);
    }
    // A best fit asks for a size at address 0; any key is a fair probe too.
    for (uint64_t probe : {uint64_t(randsize()) << 32, randkey()}) {
      auto it = m.lower_bound(probe);
      ASSERT_EQ(s.atleast(probe), it == m.end() ? 0 : *it) << "at least " << (probe >> 32) << ":" << uint32_t(probe);
    }
    ASSERT_EQ(s.atleast(1) == 0, m.empty());
    ASSERT_EQ(s.last(), m.empty() ? 0 : *m.rbegin());
  }
  // Everything comes out in order, then the index starts again empty.
  uint64_t k = 0;
  for (uint64_t want : m) {
    k = s.atleast(k + 1);
    ASSERT_EQ(k, want);
  }
  EXPECT_EQ(s.atleast(k + 1), 0u);
  s.clear();
  EXPECT_EQ(s.last(), 0u);
  EXPECT_EQ(s.atleast(1), 0u);
  s.insert(uint64_t(24) << 32 | 7);
  EXPECT_EQ(s.atleast(uint64_t(16) << 32), uint64_t(24) << 32 | 7);
  EXPECT_EQ(s.last(), uint64_t(24) << 32 | 7);
}

}  // namespace

TEST(qx_sizeindex, random_operations_match_an_ordered_set) {
  constexpr uint32_t small = qx_sizeindex::kSmall;
  const shape shapes[] = {
      // A few bins, each holding far more keys than it takes.
      {"crowded bins", 16, 40, 5000},
      // Sizes that are not multiples of four share a bin, in any order.
      {"one bin", 101, 103, 400},
      // Both sides of the largest binned size: bins and set answer together.
      {"around the last bin", small - 12, small + 8, 200},
      // Heap-like: every binned size, some larger, few keys per size.
      {"spread", 16, 3 * small, 1u << 30},
  };
  for (const shape& sh : shapes)
    for (uint32_t seed : {1u, 2u, 3u}) replay(sh, seed, 10000);
}
