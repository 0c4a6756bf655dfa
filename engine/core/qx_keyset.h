// qx_keyset: an ordered set of unsigned integer keys for the heap manager's
// free-block indexes.
//
// The keys live in chunks of up to 64 sorted keys; a vector of the chunks in
// order, with each chunk's first key beside it, is searched by bisection. A
// search reads two short runs of contiguous memory, an insert or erase moves
// at most one chunk's keys, and no node is allocated per key, which is what
// the indexes do on every allocation and free. Chunks that empty are kept
// for reuse; a chunk that falls below a quarter is merged into a neighbour
// with room, so the chunk vector stays near n / 32 entries. The unused
// slots of a chunk hold the largest value of K, so a search inside a chunk
// always bisects all 64 slots, in six fixed steps; keys must stay below that
// value. Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#if defined(__x86_64__)
// Counting searches with 512-bit compares, taken when the processor has
// them: a lookup then waits for a few compares side by side rather than for
// a chain of dependent steps. The counts are those of the bisections below.
extern bool qx_keyset_wide;
// Keys of a padded 64-slot chunk below k.
uint32_t qx_keyset_inside(const uint64_t* a, uint64_t k);
uint32_t qx_keyset_inside(const uint32_t* a, uint32_t k);
// Keys of the n sorted keys at a at or below k.
size_t qx_keyset_notabove(const uint64_t* a, size_t n, uint64_t k);
size_t qx_keyset_notabove(const uint32_t* a, size_t n, uint32_t k);
#endif

template <typename K>
class qx_keyset {
 public:
  static constexpr uint32_t kChunk = 64;
  static constexpr K kPad = std::numeric_limits<K>::max();  // the unused slots

  // A place in the set: chunk c, key i of it; c == chunks() is the end.
  struct place {
    size_t c;
    uint32_t i;
  };

  bool empty() const { return chunks_.empty(); }
  bool atend(place p) const { return p.c >= chunks_.size(); }
  K at(place p) const { return chunks_[p.c]->k[p.i]; }
  K first() const { return chunks_.front()->k[0]; }
  K last() const { return chunks_.back()->k[chunks_.back()->n - 1]; }

  void clear() {
    for (auto& c : chunks_) spare_.push_back(std::move(c));
    chunks_.clear();
    first_.clear();
  }

  // The first key at or above k.
  place lowerbound(K k) const {
    if (chunks_.empty()) return {0, 0};
    size_t c = chunkfor(k);
    const chunk& h = *chunks_[c];
    uint32_t i = inside(h.k, k);
    if (i == h.n) return {c + 1, 0};
    return {c, i};
  }

  // The place before p (p must not be the first).
  place before(place p) const {
    if (p.i > 0) return {p.c, p.i - 1};
    return {p.c - 1, chunks_[p.c - 1]->n - 1};
  }
  // The place after p (p must not be the end).
  place after(place p) const {
    if (p.i + 1 < chunks_[p.c]->n) return {p.c, p.i + 1};
    return {p.c + 1, 0};
  }

  // The key before p and the key at p; 0 where there is none.
  K keybefore(place p) const { return p.c == 0 && p.i == 0 ? 0 : at(before(p)); }
  K keyat(place p) const { return atend(p) ? 0 : at(p); }

  // The keys before and after the one at p (p not the end); 0 for none.
  void neighbours(place p, K* low, K* high) const {
    *low = keybefore(p);
    *high = keyat(after(p));
  }

  // Adds k (not yet present).
  void insert(K k) {
    if (chunks_.empty()) {
      chunks_.push_back(fresh());
      first_.push_back(k);
    }
    size_t c = chunkfor(k);
    if (chunks_[c]->n == kChunk) {
      split(c);
      if (k >= first_[c + 1]) ++c;
    }
    chunk& h = *chunks_[c];
    uint32_t i = inside(h.k, k);
    std::copy_backward(h.k + i, h.k + h.n, h.k + h.n + 1);
    h.k[i] = k;
    ++h.n;
    if (i == 0) first_[c] = k;
  }

  // The place of k (present).
  place find(K k) const {
    size_t c = chunkfor(k);
    return {c, inside(chunks_[c]->k, k)};
  }

  // Adds k (absent) at p, the place lowerbound(k) gave with no change since.
  void insertat(place p, K k) {
    if (chunks_.empty()) return insert(k);
    size_t c = p.c;
    uint32_t i = p.i;
    if (c == chunks_.size()) i = chunks_[--c]->n;
    chunk& h = *chunks_[c];
    if (h.n == kChunk) return insert(k);
    std::copy_backward(h.k + i, h.k + h.n, h.k + h.n + 1);
    h.k[i] = k;
    ++h.n;
    if (i == 0) first_[c] = k;
  }

  // Removes k (present), or the key at p.
  void erase(K k) { eraseat(find(k)); }
  void eraseat(place p) {
    chunk& h = *chunks_[p.c];
    std::copy(h.k + p.i + 1, h.k + h.n, h.k + p.i);
    h.k[--h.n] = kPad;
    if (h.n == 0) {
      drop(p.c);
      return;
    }
    if (p.i == 0) first_[p.c] = h.k[0];
    if (h.n < kChunk / 4) mergearound(p.c);
  }

  // Changes the key at p into to (absent): in place when to keeps the key's
  // place in the order, else an erase and an insert.
  void rekeyat(place p, K to) {
    size_t c = p.c;
    uint32_t i = p.i;
    chunk& h = *chunks_[c];
    bool abovelow = i > 0 ? h.k[i - 1] < to : (c == 0 || chunks_[c - 1]->k[chunks_[c - 1]->n - 1] < to);
    bool belowhigh = i + 1 < h.n ? to < h.k[i + 1] : (c + 1 == chunks_.size() || to < first_[c + 1]);
    if (abovelow && belowhigh) {
      h.k[i] = to;
      if (i == 0) first_[c] = to;
      return;
    }
    // Within the chunk: the keys between the old and the new place shift by
    // one, when to lies between the chunks before and after.
    bool fromlow = c == 0 || chunks_[c - 1]->k[chunks_[c - 1]->n - 1] < to;
    bool fromhigh = c + 1 == chunks_.size() || to < first_[c + 1];
    if (fromlow && fromhigh) {
      uint32_t j = inside(h.k, to);  // counts the old key when it is below to
      if (j <= i) {
        std::copy_backward(h.k + j, h.k + i, h.k + i + 1);
        h.k[j] = to;
      } else {
        std::copy(h.k + i + 1, h.k + j, h.k + i);
        h.k[j - 1] = to;
      }
      first_[c] = h.k[0];
      return;
    }
    eraseat(p);
    insert(to);
  }

 private:
  struct chunk {
    uint32_t n;
    K k[kChunk];  // k[n] on hold kPad
  };

  std::vector<std::unique_ptr<chunk>> chunks_;  // in key order, none empty
  std::vector<K> first_;                        // first key of each chunk
  std::vector<std::unique_ptr<chunk>> spare_;   // emptied chunks kept for reuse

  // How many of the n sorted keys at a lie below k (with Equal: at or below
  // k). Without branches on the keys: the searches go wherever the sizes
  // and addresses of free blocks lead, which no branch predictor follows.
  template <bool Equal>
  static size_t count(const K* a, size_t n, K k) {
    if (n == 0) return 0;
    const K* base = a;
    while (n > 1) {
      size_t half = n / 2;
      base = (Equal ? base[half - 1] <= k : base[half - 1] < k) ? base + half : base;
      n -= half;
    }
    return static_cast<size_t>(base - a) + (Equal ? *base <= k : *base < k);
  }
  // How many of the n sorted keys at a lie at or below k: halvings down to
  // a window of a few registers, then the wide count over it, so that a
  // search stays logarithmic in the number of chunks.
  static size_t notabove(const K* a, size_t n, K k) {
#if defined(__x86_64__)
    if (qx_keyset_wide) {
      constexpr size_t kWindow = 64;
      const K* base = a;
      while (n > kWindow) {
        const size_t half = n / 2;
        base += half * static_cast<size_t>(base[half - 1] <= k);  // no branch to mispredict
        n -= half;
      }
      return static_cast<size_t>(base - a) + qx_keyset_notabove(base, n, k);
    }
#endif
    return count<true>(a, n, k);
  }

  // How many keys of a chunk lie below k: the padding never does, so the
  // bisection runs over all the slots without a count to follow.
  static uint32_t inside(const K* a, K k) {
    static_assert(kChunk == 64, "six halvings");
#if defined(__x86_64__)
    if (qx_keyset_wide) return qx_keyset_inside(a, k);
#endif
    uint32_t i = 0;
    i += a[i + 31] < k ? 32 : 0;
    i += a[i + 15] < k ? 16 : 0;
    i += a[i + 7] < k ? 8 : 0;
    i += a[i + 3] < k ? 4 : 0;
    i += a[i + 1] < k ? 2 : 0;
    i += a[i] < k ? 1 : 0;
    return i + (a[i] < k);
  }

  // The chunk that holds k or would take it: the last whose first key is at
  // or below k, else the first.
  size_t chunkfor(K k) const {
    size_t c = notabove(first_.data(), first_.size(), k);
    return c ? c - 1 : 0;
  }

  std::unique_ptr<chunk> fresh() {
    std::unique_ptr<chunk> h;
    if (spare_.empty()) {
      h = std::make_unique<chunk>();
    } else {
      h = std::move(spare_.back());
      spare_.pop_back();
    }
    h->n = 0;
    std::fill(h->k, h->k + kChunk, kPad);
    return h;
  }

  void split(size_t c) {
    std::unique_ptr<chunk> h = fresh();
    chunk& full = *chunks_[c];
    h->n = kChunk / 2;
    std::copy(full.k + kChunk / 2, full.k + kChunk, h->k);
    std::fill(full.k + kChunk / 2, full.k + kChunk, kPad);
    full.n = kChunk / 2;
    first_.insert(first_.begin() + static_cast<std::ptrdiff_t>(c + 1), h->k[0]);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c + 1), std::move(h));
  }

  void drop(size_t c) {
    spare_.push_back(std::move(chunks_[c]));
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
    first_.erase(first_.begin() + static_cast<std::ptrdiff_t>(c));
  }

  // Moves the keys of chunk c into its next or previous chunk when one of
  // them has room for all of them.
  void mergearound(size_t c) {
    chunk& h = *chunks_[c];
    if (c + 1 < chunks_.size() && chunks_[c + 1]->n + h.n <= kChunk * 3 / 4) {
      chunk& n = *chunks_[c + 1];
      std::copy_backward(n.k, n.k + n.n, n.k + n.n + h.n);
      std::copy(h.k, h.k + h.n, n.k);
      n.n += h.n;
      first_[c + 1] = n.k[0];
      drop(c);
    } else if (c > 0 && chunks_[c - 1]->n + h.n <= kChunk * 3 / 4) {
      chunk& p = *chunks_[c - 1];
      std::copy(h.k, h.k + h.n, p.k + p.n);
      p.n += h.n;
      drop(c);
    }
  }
};
