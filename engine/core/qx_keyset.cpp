#include "qx_keyset.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

#define QX_WIDE __attribute__((target("avx512f,avx512bw,popcnt")))

bool widekeys() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt");
}

}  // namespace

// Read before this is set (during another module's static set-up) it is
// false, and the searches bisect: both give the same counts.
bool qx_keyset_wide = widekeys();

QX_WIDE uint32_t qx_keyset_inside(const uint64_t* a, uint64_t k) {
  const __m512i key = _mm512_set1_epi64(static_cast<long long>(k));
  uint64_t m = 0;
  for (int j = 0; j < 8; ++j)
    m |= static_cast<uint64_t>(_mm512_cmplt_epu64_mask(_mm512_loadu_si512(a + 8 * j), key)) << (8 * j);
  return static_cast<uint32_t>(_mm_popcnt_u64(m));
}

QX_WIDE uint32_t qx_keyset_inside(const uint32_t* a, uint32_t k) {
  const __m512i key = _mm512_set1_epi32(static_cast<int>(k));
  uint64_t m = 0;
  for (int j = 0; j < 4; ++j)
    m |= static_cast<uint64_t>(_mm512_cmplt_epu32_mask(_mm512_loadu_si512(a + 16 * j), key)) << (16 * j);
  return static_cast<uint32_t>(_mm_popcnt_u64(m));
}

QX_WIDE size_t qx_keyset_notabove(const uint64_t* a, size_t n, uint64_t k) {
  const __m512i key = _mm512_set1_epi64(static_cast<long long>(k));
  size_t c = 0;
  for (; n >= 8; a += 8, n -= 8) c += _mm_popcnt_u32(_mm512_cmple_epu64_mask(_mm512_loadu_si512(a), key));
  if (n) {
    const __mmask8 m = static_cast<__mmask8>((1u << n) - 1);
    c += _mm_popcnt_u32(_mm512_mask_cmple_epu64_mask(m, _mm512_maskz_loadu_epi64(m, a), key));
  }
  return c;
}

QX_WIDE size_t qx_keyset_notabove(const uint32_t* a, size_t n, uint32_t k) {
  const __m512i key = _mm512_set1_epi32(static_cast<int>(k));
  size_t c = 0;
  for (; n >= 16; a += 16, n -= 16) c += _mm_popcnt_u32(_mm512_cmple_epu32_mask(_mm512_loadu_si512(a), key));
  if (n) {
    const __mmask16 m = static_cast<__mmask16>((1u << n) - 1);
    c += _mm_popcnt_u32(_mm512_mask_cmple_epu32_mask(m, _mm512_maskz_loadu_epi32(m, a), key));
  }
  return c;
}

#endif
