// qx_sizeindex: the free blocks of one heap ordered by size, then address,
// for the heap manager's best fit.
//
// Keys are size << 32 | address (never 0: a block has a size). Sizes below
// kSmall go to a bin per four bytes of size, each bin a short sorted run,
// with a two-level bitmap of the bins that hold keys: a best fit is then a
// couple of bit scans and an insert or erase touches one short run, which
// is what every allocation and free does. A bin's smallest key sits in one
// array of all the bins and only the others in a vector of their own: most
// bins of a fragmented heap hold one key, and a search or change of those
// then reads one word of a compact array rather than a vector and then its
// keys, both likely gone from the cache since the last visit. Larger sizes, and the keys that
// meet a full bin (many free blocks of about one size), go to an ordered
// key set, so no operation moves more than a bin's worth of keys. A search
// takes the smaller of what the bins and the set offer. Not thread-safe.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "qx_keyset.h"

class qx_sizeindex {
 public:
  static constexpr uint32_t kSmall = 8192;       // sizes below go to the bins
  static constexpr uint32_t kBins = kSmall / 4;  // one per four bytes of size
  static constexpr uint32_t kBinMax = 32;        // keys a bin takes; more go to the set

  void clear() {
    for (uint32_t w = 0; w < kWords; ++w)
      for (uint64_t m = words_[w]; m; m &= m - 1) {
        uint32_t b = w * 64 + static_cast<uint32_t>(std::countr_zero(m));
        head_[b] = 0;
        if (hasrest(b)) rest_[b].clear();
      }
    std::fill(more_, more_ + kWords, 0);
    std::fill(words_, words_ + kWords, 0);
    summary_ = 0;
    large_.clear();
  }

  // Adds key (absent).
  void insert(uint64_t key) {
    uint32_t size = static_cast<uint32_t>(key >> 32);
    if (size < kSmall) {
      uint32_t b = size >> 2;
      if (!head_[b]) {
        head_[b] = key;
        words_[b >> 6] |= uint64_t(1) << (b & 63);
        summary_ |= 1u << (b >> 6);
        return;
      }
      std::vector<uint64_t>& v = rest_[b];
      if (v.size() + 1 < kBinMax) {
        if (key < head_[b]) std::swap(key, head_[b]);
        v.push_back(key);
        more_[b >> 6] |= uint64_t(1) << (b & 63);
        uint64_t* k = v.data();
        size_t i = v.size() - 1;
        for (; i > 0 && k[i - 1] > key; --i) k[i] = k[i - 1];
        k[i] = key;
        return;
      }
    }
    largeinsert(key);
  }

  // Removes key (present).
  void erase(uint64_t key) {
    uint32_t size = static_cast<uint32_t>(key >> 32);
    if (size < kSmall && head_[size >> 2]) {
      uint32_t b = size >> 2;
      if (!hasrest(b)) {
        if (head_[b] == key) {
          head_[b] = 0;
          words_[b >> 6] &= ~(uint64_t(1) << (b & 63));
          if (!words_[b >> 6]) summary_ &= ~(1u << (b >> 6));
          return;
        }
      } else {
        std::vector<uint64_t>& v = rest_[b];
        auto at = v.begin();
        if (head_[b] == key) {
          head_[b] = v.front();
        } else {
          while (at != v.end() && *at != key) ++at;
        }
        if (at != v.end()) {
          v.erase(at);
          if (v.empty()) more_[b >> 6] &= ~(uint64_t(1) << (b & 63));
          return;
        }
      }
    }
    largeerase(key);
  }

  // The smallest key at or above key; 0 when there is none.
  uint64_t atleast(uint64_t key) const {
    uint64_t found = 0;
    uint32_t size = static_cast<uint32_t>(key >> 32);
    if (size < kSmall) {
      uint32_t b = nextbin(size >> 2);
      if (b == size >> 2 && head_[b] < key) {
        // The bin of key's own size may hold keys below it, and only those.
        if (hasrest(b))
          for (uint64_t k : rest_[b])
            if (k >= key) {
              found = k;
              break;
            }
        if (!found) b = nextbin(b + 1);
      }
      if (!found && b < kBins) found = head_[b];
    }
    if (large_.empty() || (found && found < large_.first())) return found;
    uint64_t k = largeatleast(key);
    return found && (!k || found < k) ? found : k;
  }

  // The largest key; 0 when empty.
  uint64_t last() const {
    uint64_t top = 0;
    if (summary_) {
      uint32_t w = 31 - static_cast<uint32_t>(std::countl_zero(summary_));
      uint32_t b = w * 64 + 63 - static_cast<uint32_t>(std::countl_zero(words_[w]));
      top = hasrest(b) ? rest_[b].back() : head_[b];
    }
    if (!large_.empty() && large_.last() > top) top = large_.last();
    return top;
  }

 private:
  static constexpr uint32_t kWords = kBins / 64;
  static_assert(kWords <= 32, "the summary is one 32-bit word");

  bool hasrest(uint32_t b) const { return more_[b >> 6] >> (b & 63) & 1; }

  // The first bin at or after b that holds keys; kBins when none does.
  uint32_t nextbin(uint32_t b) const {
    if (b >= kBins) return kBins;
    uint32_t w = b >> 6;
    uint64_t m = words_[w] & (~uint64_t(0) << (b & 63));
    if (m) return w * 64 + static_cast<uint32_t>(std::countr_zero(m));
    uint32_t s = w + 1 < 32 ? summary_ & (~0u << (w + 1)) : 0;
    if (!s) return kBins;
    w = static_cast<uint32_t>(std::countr_zero(s));
    return w * 64 + static_cast<uint32_t>(std::countr_zero(words_[w]));
  }

  // The set's side, kept out of line so that the bins' side inlines.
  [[gnu::noinline]] void largeinsert(uint64_t key) { large_.insert(key); }
  [[gnu::noinline]] void largeerase(uint64_t key) { large_.erase(key); }
  [[gnu::noinline]] uint64_t largeatleast(uint64_t key) const {
    auto at = large_.lowerbound(key);
    return large_.atend(at) ? 0 : large_.at(at);
  }

  uint64_t head_[kBins] = {};             // smallest key of each size step, 0 for none
  std::vector<uint64_t> rest_[kBins];     // its other keys, sorted
  uint64_t more_[kWords] = {};            // bit b: rest_[b] holds keys
  uint64_t words_[kWords] = {};        // bit b: bin b holds keys
  uint32_t summary_ = 0;               // bit w: words_[w] is not zero
  qx_keyset<uint64_t> large_;          // large sizes and what full bins refused
};
