// The heap's ordered key sets against std::set: random inserts, erases and
// rekeys that split, merge and empty chunks, with every search checked.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "qx_keyset.h"

namespace {

template <typename K>
std::vector<K> contents(const qx_keyset<K>& s) {
  std::vector<K> out;
  if (s.empty()) return out;
  for (auto p = s.lowerbound(0); !s.atend(p); p = s.after(p)) out.push_back(s.at(p));
  return out;
}

template <typename K>
void keysetreplay(uint32_t seed, uint32_t range, int ops, int shift = 0) {
  SCOPED_TRACE(testing::Message() << "seed " << seed << " range " << range << " shift " << shift);
  std::mt19937 rng(seed);
  qx_keyset<K> s;
  std::set<K> m;
  auto randkey = [&] { return static_cast<K>(static_cast<K>(1 + rng() % range) << shift); };
  auto anykey = [&](K* k) {
    if (m.empty()) return false;
    auto it = m.lower_bound(randkey());
    *k = it == m.end() ? *m.begin() : *it;
    return true;
  };
  for (int op = 0; op < ops && !testing::Test::HasFailure(); ++op) {
    // Phases that grow and shrink the set, so chunks split and merge.
    bool growing = (op / 3000) % 2 == 0;
    uint32_t r = rng() % 100;
    K k;
    if (r < (growing ? 60u : 30u)) {
      k = randkey();
      if (m.insert(k).second) {
        if (rng() % 2) s.insert(k);
        else s.insertat(s.lowerbound(k), k);
      }
    } else if (r < 85 && anykey(&k)) {
      m.erase(k);
      if (rng() % 2) s.erase(k);
      else s.eraseat(s.find(k));
    } else if (anykey(&k)) {
      K to = randkey();
      if (m.count(to)) continue;
      m.erase(k);
      m.insert(to);
      s.rekeyat(s.find(k), to);
    }
    K probe = randkey();
    auto p = s.lowerbound(probe);
    auto it = m.lower_bound(probe);
    ASSERT_EQ(s.atend(p), it == m.end()) << "lower bound of " << probe;
    if (it != m.end()) {
      ASSERT_EQ(s.at(p), *it) << "lower bound of " << probe;
    }
    // The keys around the probe: before its place, and after it (after the
    // probe itself where it is present).
    K low = s.keybefore(p), high = s.keyat(p);
    if (it != m.end() && *it == probe) {
      K self = 0;
      s.neighbours(p, &self, &high);
      EXPECT_EQ(self, low) << "below " << probe;
    }
    auto up = m.upper_bound(probe);
    EXPECT_EQ(high, up == m.end() ? 0 : *up) << "above " << probe;
    EXPECT_EQ(low, it == m.begin() ? 0 : *std::prev(it)) << "below " << probe;
    ASSERT_EQ(s.empty(), m.empty());
    if (!m.empty()) {
      ASSERT_EQ(s.last(), *m.rbegin());
    }
    if (op % 500 == 0) {
      ASSERT_EQ(contents(s), std::vector<K>(m.begin(), m.end()));
    }
  }
  EXPECT_EQ(contents(s), std::vector<K>(m.begin(), m.end()));
  s.clear();
  EXPECT_TRUE(s.empty());
}

// Both searches: the wide compares where the processor has them, and the
// bisections every processor takes otherwise.
template <typename F>
void bothsearches(F check) {
#if defined(__x86_64__)
  const bool wide = qx_keyset_wide;
  for (bool use : {false, wide}) {
    qx_keyset_wide = use;
    SCOPED_TRACE(use ? "wide compares" : "bisections");
    check();
  }
  qx_keyset_wide = wide;
#else
  check();
#endif
}

}  // namespace

TEST(qx_keyset, random_operations_match_an_ordered_set) {
  bothsearches([] {
    for (uint32_t seed : {1u, 2u, 3u}) {
      keysetreplay<uint32_t>(seed, 400, 12000);      // dense: chunks fill, split and empty out
      keysetreplay<uint32_t>(seed, 1u << 30, 12000);  // sparse
      keysetreplay<uint64_t>(seed, 5000, 12000);
      keysetreplay<uint64_t>(seed, 5000, 12000, 51);  // up to the top bit: the compares are unsigned
    }
  });
}

// A set of many chunks (the heap's blocks in use run to tens of thousands):
// the chunk search halves down to a window before it counts, and every
// probe, below, between, at and above the keys, finds what std::set finds.
TEST(qx_keyset, a_set_of_many_chunks_finds_what_an_ordered_set_finds) {
  bothsearches([] {
    std::mt19937 rng(7);
    qx_keyset<uint32_t> s;
    std::set<uint32_t> m;
    while (m.size() < 40000) {
      const uint32_t k = 16 + (rng() % 2000000) * 16;
      if (m.insert(k).second) s.insert(k);
    }
    for (int i = 0; i < 200000; ++i) {
      const uint32_t probe = i < 64 ? static_cast<uint32_t>(i) : rng() % (2000000u * 16 + 64);
      const auto p = s.lowerbound(probe);
      const auto it = m.lower_bound(probe);
      ASSERT_EQ(s.atend(p), it == m.end()) << probe;
      if (it != m.end()) { ASSERT_EQ(s.at(p), *it) << probe; }
      ASSERT_EQ(s.keybefore(p), it == m.begin() ? 0 : *std::prev(it)) << probe;
    }
  });
}
