// The heap's size index against std::set: random inserts and erases that
// fill bins past what they take (the rest spill to the ordered set), empty
// them again, and straddle the largest binned size, with every search and
// the largest key checked after each step.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "qx_sizeindex.h"

namespace {

struct shape {
  const char* name;
  uint32_t minsize, maxsize;  // sizes drawn from [minsize, maxsize]
  uint32_t addresses;         // addresses drawn from [1, addresses]: few make many keys per size
};

void sizeindexreplay(const shape& sh, uint32_t seed, int ops) {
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
    for (uint32_t seed : {1u, 2u, 3u}) sizeindexreplay(sh, seed, 10000);
}

// A bin's first key is kept apart from its others: the steps that move keys
// between the two, and between a full bin and the set, one table row each.
// Keys are (size, address); every row starts from an empty index.
TEST(qx_sizeindex, bin_heads_and_spills) {
  auto key = [](uint32_t size, uint32_t a) { return uint64_t(size) << 32 | a; };
  struct step {
    bool insert;  // else erase
    uint32_t size, a;
  };
  struct row {
    const char* name;
    std::vector<step> steps;
  };
  std::vector<step> full;  // a bin filled to what it takes, addresses 100 up
  for (uint32_t i = 0; i < qx_sizeindex::kBinMax; ++i) full.push_back({true, 64, 100 + i});
  auto with = [&](std::vector<step> more) {
    std::vector<step> s = full;
    s.insert(s.end(), more.begin(), more.end());
    return s;
  };
  const row rows[] = {
      {"lower address becomes the head", {{true, 64, 9}, {true, 64, 5}}},
      {"head erased, the next one follows", {{true, 64, 5}, {true, 64, 9}, {true, 64, 7}, {false, 64, 5}}},
      {"last other key erased, head alone", {{true, 64, 5}, {true, 64, 9}, {false, 64, 9}}},
      {"the only key erased", {{true, 64, 5}, {false, 64, 5}, {true, 68, 3}}},
      {"lower key at a full bin goes to the set", with({{true, 64, 1}})},
      {"that key erased again", with({{true, 64, 1}, {false, 64, 1}})},
      {"full bin's head erased, the set's key stays", with({{true, 64, 1}, {false, 64, 100}})},
      {"higher key at a full bin", with({{true, 64, 500}, {false, 64, 131}})},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    qx_sizeindex s;
    std::set<uint64_t> m;
    for (const step& st : r.steps) {
      if (st.insert) {
        s.insert(key(st.size, st.a));
        m.insert(key(st.size, st.a));
      } else {
        s.erase(key(st.size, st.a));
        m.erase(key(st.size, st.a));
      }
      for (uint32_t size : {60u, 64u, 68u})
        for (uint32_t a : {0u, 1u, 6u, 120u, 1000u}) {
          auto it = m.lower_bound(key(size, a));
          ASSERT_EQ(s.atleast(key(size, a)), it == m.end() ? 0 : *it) << size << ":" << a;
        }
      ASSERT_EQ(s.last(), m.empty() ? 0 : *m.rbegin());
    }
    // Taken out in order, every key comes back once.
    for (uint64_t want : m) {
      ASSERT_EQ(s.atleast(key(0, 1)), want);
      s.erase(want);
    }
    EXPECT_EQ(s.atleast(1), 0u);
    // Reset with keys in it: nothing stays behind.
    for (uint64_t k : m) s.insert(k);
    s.clear();
    EXPECT_EQ(s.last(), 0u);
    s.insert(key(64, 2));
    EXPECT_EQ(s.atleast(key(64, 0)), key(64, 2));
    EXPECT_EQ(s.last(), key(64, 2));
  }
}
