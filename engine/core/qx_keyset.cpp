/*
 * Counts sorted keys with 512-bit compares: each compare yields one bit per lane, and the number
 * of set bits is the position searched for. The processor is asked once, at static set-up, and
 * callers must test that answer before they enter a wide function.
 */
#include "qx_keyset.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

// Enables these instructions per function, so the rest of the program need not be built for them.
// Helpers that use the intrinsics need it too.
#define QX_WIDE __attribute__((target("avx512f,avx512bw,popcnt")))

bool widekeys() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt");
}

// One register of keys: how many lanes, and the two compares with k (only
// the lanes of mask m are read and compared).
template <typename K>
struct lanes;

template <>
struct lanes<uint64_t> {
  static constexpr uint32_t n = 8;
  QX_WIDE static __m512i splat(uint64_t k) { return _mm512_set1_epi64(static_cast<long long>(k)); }
  // The mask is needed twice: the load leaves masked-off lanes unread and zero, and the compare
  // then keeps those zeros from counting as keys below k.
  QX_WIDE static uint64_t below(uint32_t m, const uint64_t* a, __m512i k) {
    return _mm512_mask_cmplt_epu64_mask(static_cast<__mmask8>(m), _mm512_maskz_loadu_epi64(static_cast<__mmask8>(m), a), k);
  }
  QX_WIDE static uint64_t notabove(uint32_t m, const uint64_t* a, __m512i k) {
    return _mm512_mask_cmple_epu64_mask(static_cast<__mmask8>(m), _mm512_maskz_loadu_epi64(static_cast<__mmask8>(m), a), k);
  }
};

template <>
struct lanes<uint32_t> {
  static constexpr uint32_t n = 16;
  QX_WIDE static __m512i splat(uint32_t k) { return _mm512_set1_epi32(static_cast<int>(k)); }
  QX_WIDE static uint64_t below(uint32_t m, const uint32_t* a, __m512i k) {
    return _mm512_mask_cmplt_epu32_mask(static_cast<__mmask16>(m), _mm512_maskz_loadu_epi32(static_cast<__mmask16>(m), a), k);
  }
  QX_WIDE static uint64_t notabove(uint32_t m, const uint32_t* a, __m512i k) {
    return _mm512_mask_cmple_epu32_mask(static_cast<__mmask16>(m), _mm512_maskz_loadu_epi32(static_cast<__mmask16>(m), a), k);
  }
};

// Reads all 64 slots without asking how many are used, since padding of the largest value is never
// below k. The masks fill one 64-bit word exactly: 8 rounds of 8 lanes, or 4 of 16.
template <typename K>
QX_WIDE uint32_t inside(const K* a, K k) {
  constexpr uint32_t w = lanes<K>::n, all = (1u << w) - 1;
  const __m512i key = lanes<K>::splat(k);
  uint64_t m = 0;
  for (uint32_t j = 0; j < qx_keyset<K>::kChunk / w; ++j) m |= lanes<K>::below(all, a + w * j, key) << (w * j);
  return static_cast<uint32_t>(_mm_popcnt_u64(m));
}

template <typename K>
QX_WIDE size_t notabove(const K* a, size_t n, K k) {
  constexpr uint32_t w = lanes<K>::n, all = (1u << w) - 1;
  const __m512i key = lanes<K>::splat(k);
  size_t c = 0;
  for (; n >= w; a += w, n -= w) c += _mm_popcnt_u64(lanes<K>::notabove(all, a, key));
  // The run has no padding to rely on, so the tail is masked: 21 keys in 8 lanes leave 5, mask
  // 0x1F, and nothing past the end is read.
  if (n) c += _mm_popcnt_u64(lanes<K>::notabove((1u << n) - 1, a, key));
  return c;
}

}  // namespace

// Read before this is set (during another module's static set-up) it is
// false, and the searches bisect: both give the same counts.
bool qx_keyset_wide = widekeys();

QX_WIDE uint32_t qx_keyset_inside(const uint64_t* a, uint64_t k) { return inside(a, k); }
QX_WIDE uint32_t qx_keyset_inside(const uint32_t* a, uint32_t k) { return inside(a, k); }
QX_WIDE size_t qx_keyset_notabove(const uint64_t* a, size_t n, uint64_t k) { return notabove(a, n, k); }
QX_WIDE size_t qx_keyset_notabove(const uint32_t* a, size_t n, uint32_t k) { return notabove(a, n, k); }

#endif
