#include "qx_crunch.h"

#include <algorithm>
#include <cstring>
#include <random>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "qx_kesbind.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_types.h"
#include "qx_unwind.h"

constexpr char kSource[] = QX_SOURCE(qx_crunch);

namespace {

// Codes up to this many bits decode through one table look-up; deeper codes
// continue from the table's internal node one bit at a time.
constexpr int32_t kTableBits = 11;
constexpr uint16_t kTableInner = 0x8000;  // entry names an internal node
constexpr int32_t kWindow = 65536;
constexpr int32_t kMaxMatch = 64;
constexpr int32_t kMaxToken = 128;

}  // namespace

struct qx_tcrunchhuffmancontext {
  qx_tcrunchnode leaf[256];   // symbol s is leaf[s]
  qx_tcrunchnode inner[256];  // internal nodes, taken in merge order
  qx_tcrunchnode* root;
  // Entry for each kTableBits-bit prefix: symbol | code length << 8 when the
  // code is that short, else kTableInner | index of the node at that depth.
  uint16_t table[1 << kTableBits];
  // Method 4 reads up to two symbols per look-up: first | second << 8 |
  // bits used << 16 | symbols << 24; 0 symbols sends the code to the tree.
  uint32_t pair[1 << kTableBits];
};

// ---- Code tree ----

namespace {

// The searches of the merge rule below, over the list's weights w[0..n).
// The slots from n up to a multiple of four hold INT32_MAX, which is never
// below a weight, so the vector forms read whole groups of four.
#if defined(__SSE2__)
int32_t lightestof(const int32_t* w, int32_t n) {
  __m128i m = _mm_set1_epi32(INT32_MAX);
  for (int32_t i = 0; i < n; i += 4) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
    const __m128i above = _mm_cmpgt_epi32(m, x);
    m = _mm_or_si128(_mm_and_si128(above, x), _mm_andnot_si128(above, m));
  }
  int32_t v[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v), m);
  const int32_t a = v[0] < v[1] ? v[0] : v[1], b = v[2] < v[3] ? v[2] : v[3];
  return a < b ? a : b;
}

// The highest index below n whose weight is v (there is one).
int32_t lastof(const int32_t* w, int32_t n, int32_t v) {
  const __m128i k = _mm_set1_epi32(v);
  int32_t i = (n - 1) & ~3;
  // Lanes from n on are not in the list.
  int32_t mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)), k))) &
                 ((1 << (n - i)) - 1);
  while (!mask) {
    i -= 4;
    mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)), k)));
  }
  return i + 31 - __builtin_clz(static_cast<uint32_t>(mask));
}

// The lowest index whose weight is below v, or n when there is none.
int32_t firstbelow(const int32_t* w, int32_t n, int32_t v) {
  const __m128i k = _mm_set1_epi32(v);
  for (int32_t i = 0; i < n; i += 4) {
    const int32_t mask =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(k, _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i)))));
    if (mask) return i + __builtin_ctz(static_cast<uint32_t>(mask));
  }
  return n;
}
#else
int32_t lightestof(const int32_t* w, int32_t n) {
  int32_t lightest = w[0];
  for (int32_t i = 1; i < n; ++i) lightest = w[i] < lightest ? w[i] : lightest;
  return lightest;
}

int32_t lastof(const int32_t* w, int32_t n, int32_t v) {
  int32_t i = n - 1;
  while (w[i] != v) --i;
  return i;
}

int32_t firstbelow(const int32_t* w, int32_t n, int32_t v) {
  int32_t i = 0;
  while (i < n && !(w[i] < v)) ++i;
  return i;
}
#endif

// Builds the tree of the 256 weights. Nodes are merged by the engine's own
// rule (not the textbook one): m is the first lightest node of the list, b the
// head (or the second node when the head is m), a the last node lighter than
// b (or m when there is none); a + b takes a's place and b leaves the list.
//
// The list is held backwards in two arrays (weights apart, so that the
// searches run over plain words): the head is the last element, so b always
// leaves from the end, and "first in list order" is the highest index.
qx_tcrunchnode* buildtree(qx_tcrunchhuffmancontext* cx, const int32_t* weights) {
  int32_t w[256 + 4];
  qx_tcrunchnode* node[256];
  for (int32_t s = 0; s < 256; ++s) {
    qx_tcrunchnode* n = &cx->leaf[s];
    n->symbol = s;
    n->weight = weights[s];
    n->length = 0;
    n->child[0] = n->child[1] = nullptr;
    n->parent = n->prev = n->next = nullptr;
    w[255 - s] = weights[s];
    node[255 - s] = n;
  }
  for (int32_t i = 256; i < 260; ++i) w[i] = INT32_MAX;
  // The lightest weight and m, the highest index holding it, are carried
  // from one merge to the next: a merge changes only a's weight and the
  // place of the head, and b is never m. The list is searched again only
  // when m itself was merged.
  int32_t lightest = lightestof(w, 256), m = lastof(w, 256, lightest);
  for (int32_t n = 256, used = 0; n > 1; --n, ++used) {
    const int32_t b = m == n - 1 ? n - 2 : n - 1;
    int32_t a = firstbelow(w, n, w[b]);
    if (a == n) a = m;

    qx_tcrunchnode* t = &cx->inner[used];
    t->symbol = -1;
    t->weight = static_cast<int32_t>(static_cast<uint32_t>(w[a]) + static_cast<uint32_t>(w[b]));
    t->length = 0;
    t->child[0] = node[a];
    t->child[1] = node[b];
    t->parent = t->prev = t->next = nullptr;
    node[a]->parent = t;
    node[b]->parent = t;
    w[a] = t->weight;
    node[a] = t;
    const bool merged = a == m;
    // b leaves: it is the last element, or the one before it (the head
    // then moves down, and with it m, which was the head).
    if (b == n - 2) w[b] = w[n - 1], node[b] = node[n - 1], m = n - 2;
    w[n - 1] = INT32_MAX;
    if (n == 2) break;
    if (merged) {
      lightest = lightestof(w, n - 1);
      m = lastof(w, n - 1, lightest);
    } else if (w[a] < lightest) {
      lightest = w[a];
      m = a;
    } else if (w[a] == lightest && a > m) {
      m = a;
    }
  }
  cx->root = node[0];
  return node[0];
}

// Fills the prefix table below a node at the given depth.
void filltable(qx_tcrunchhuffmancontext* cx, const qx_tcrunchnode* n, int32_t depth, uint32_t prefix) {
  if (n->symbol >= 0) {
    uint32_t span = 1u << (kTableBits - depth);
    uint16_t e = static_cast<uint16_t>(n->symbol | (depth << 8));
    for (uint32_t i = 0, at = prefix << (kTableBits - depth); i < span; ++i) cx->table[at + i] = e;
  } else if (depth == kTableBits) {
    cx->table[prefix] = static_cast<uint16_t>(kTableInner | (n - cx->inner));
  } else {
    filltable(cx, n->child[0], depth + 1, prefix << 1);
    filltable(cx, n->child[1], depth + 1, (prefix << 1) | 1);
  }
}

// Fills the two-symbol table from the one-symbol table: a second symbol is
// taken when its whole code lies within the prefix after the first.
void fillpairs(qx_tcrunchhuffmancontext* cx) {
  const uint32_t mask = (1u << kTableBits) - 1;
  for (uint32_t i = 0; i <= mask; ++i) {
    uint16_t a = cx->table[i];
    if (a & kTableInner) {
      cx->pair[i] = 0;
      continue;
    }
    uint32_t la = a >> 8;
    uint16_t b = cx->table[(i << la) & mask];
    uint32_t lb = b >> 8;
    if (!(b & kTableInner) && la + lb <= static_cast<uint32_t>(kTableBits))
      cx->pair[i] = (a & 0xFFu) | (b & 0xFFu) << 8 | (la + lb) << 16 | 2u << 24;
    else
      cx->pair[i] = (a & 0xFFu) | la << 16 | 1u << 24;
  }
}

}  // namespace

// ---- Bit streams (most significant bit of each byte first) ----

namespace {

struct bitwriter {
  uint8_t* out;
  uint64_t acc;  // pending bits in the low n bits
  int32_t n;
};

inline void putbits(bitwriter& w, uint32_t v, int32_t k) {  // k <= 32
  w.acc = (w.acc << k) | v;
  w.n += k;
  if (w.n >= 32) {
    w.n -= 32;
    qx_wrbe32(w.out, static_cast<uint32_t>(w.acc >> w.n));
    w.out += 4;
  }
}

inline void flushbits(bitwriter& w) {
  while (w.n >= 8) {
    w.n -= 8;
    *w.out++ = static_cast<uint8_t>(w.acc >> w.n);
  }
  if (w.n > 0) *w.out++ = static_cast<uint8_t>(w.acc << (8 - w.n));
  w.n = 0;
}

struct bitreader {
  const uint8_t* begin;
  const uint8_t* p;
  const uint8_t* end;
  uint64_t buf;  // next bits, first one at bit 63
  int32_t cnt;   // valid bits in buf, zero padding past the end included
  int32_t pad;   // padding bits appended past the end
};

// The last bytes of the stream, one at a time, then zero padding.
__attribute__((noinline)) void refilltail(bitreader& r) {
  while (r.cnt <= 56) {
    uint64_t byte = 0;
    if (r.p < r.end) byte = *r.p++;
    else if (r.pad < 64) r.pad += 8;
    else break;  // far past the end: the caller sees cnt < pad and fails
    r.buf |= byte << (56 - r.cnt);
    r.cnt += 8;
  }
}

inline void refill(bitreader& r) {
  if (r.end - r.p < 8) {
    refilltail(r);
    return;
  }
  uint64_t v = (static_cast<uint64_t>(qx_rdbe32(r.p)) << 32) | qx_rdbe32(r.p + 4);
  r.buf |= v >> r.cnt;
  r.p += (63 - r.cnt) >> 3;
  r.cnt |= 56;
}

inline uint32_t getbits(bitreader& r, int32_t k) {  // 1 <= k <= 32
  if (r.cnt < k) refill(r);
  uint32_t v = static_cast<uint32_t>(r.buf >> (64 - k));
  r.buf <<= k;
  r.cnt -= k;
  return v;
}

inline bool overrun(const bitreader& r) { return r.cnt < r.pad; }

// Bytes fully read: the byte holding the next unread bit comes next.
inline int32_t bytesread(const bitreader& r) {
  int64_t bits = static_cast<int64_t>(r.p - r.begin) * 8 - (r.cnt - r.pad);
  return static_cast<int32_t>(bits >> 3);
}

}  // namespace

namespace {

// The rest of a code deeper than the table, from the node the table gave,
// one bit at a time.
__attribute__((noinline)) int32_t deepsymbol(const qx_tcrunchhuffmancontext* cx, bitreader& r, uint16_t e) {
  r.buf <<= kTableBits;
  r.cnt -= kTableBits;
  const qx_tcrunchnode* n = &cx->inner[e & 0xFF];
  while (n->symbol < 0) {
    if (r.cnt < 1) {
      refill(r);
      if (r.cnt < 1) return -1;
    }
    n = n->child[r.buf >> 63];
    r.buf <<= 1;
    r.cnt -= 1;
  }
  return n->symbol;
}

// Next symbol: one table look-up, then the tree for codes deeper than it.
__attribute__((always_inline)) inline int32_t getsymbol(const qx_tcrunchhuffmancontext* cx, bitreader& r) {
  if (r.cnt < kTableBits) refill(r);
  uint16_t e = cx->table[r.buf >> (64 - kTableBits)];
  if (__builtin_expect(e & kTableInner, 0)) return deepsymbol(cx, r, e);
  int32_t len = e >> 8;
  r.buf <<= len;
  r.cnt -= len;
  return e & 0xFF;
}

// Reads the weight table and prepares the context for decoding.
bool readtree(qx_tcrunchhuffmancontext* cx, bitreader& r) {
  int32_t weights[256];
  for (int32_t s = 0; s < 256; ++s) {
    if (!getbits(r, 1)) {
      weights[s] = 0;
      continue;
    }
    int32_t bits = 8 * (static_cast<int32_t>(getbits(r, 2)) + 1);
    weights[s] = static_cast<int32_t>(getbits(r, bits));
    if (overrun(r)) return false;
  }
  if (overrun(r)) return false;
  filltable(cx, buildtree(cx, weights), 0, 0);
  return true;
}

// ---- Packers ----

// Method 1. The candidate position is the first byte after the pending
// literals; no run is measured at the very first byte of the input. A run is
// taken at 3 equal bytes, or at 2 once more than 124 literals are pending.
//
// The rule is applied a token at a time rather than a byte at a time: the
// first 125 candidates of a token only ask "do three equal bytes start
// here?", which 16 candidates answer at once; the last three ask for two.
// The tokens are those of the byte-by-byte walk.

// Length of the run of the byte at s, at most lim bytes.
inline int32_t runat(const uint8_t* s, int32_t lim) {
  const uint64_t pattern = 0x0101010101010101ull * s[0];
  int32_t r = 0;
  for (; r + 8 <= lim; r += 8) {
    uint64_t x;
    std::memcpy(&x, s + r, 8);
    if (x != pattern) return r + (__builtin_ctzll(x ^ pattern) >> 3);
  }
  while (r < lim && s[r] == s[0]) ++r;
  return r;
}

// The first position c in [from, to) where three equal bytes start within
// the n bytes of the input; to when there is none.
inline int32_t findtriple(const uint8_t* s, int32_t from, int32_t to, int32_t n) {
  int32_t c = from;
#if defined(__SSE2__)
  // A step may look past to (never past the input): what it finds there
  // only says that nothing before to qualifies.
  for (; c < to && c + 18 <= n; c += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c + 1));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c + 2));
    const int m = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, d)));
    if (m) {
      const int32_t at = c + __builtin_ctz(static_cast<unsigned>(m));
      return at < to ? at : to;
    }
  }
#endif
  for (; c < to; ++c)
    if (c + 2 < n && s[c] == s[c + 1] && s[c] == s[c + 2]) return c;
  return to;
}

#if defined(__x86_64__)
// The same search 32 candidates a step, on processors that have the wider
// compares (chosen once at start-up); the last steps are findtriple's.
__attribute__((target("avx2"))) int32_t findtriplewide(const uint8_t* s, int32_t from, int32_t to, int32_t n) {
  int32_t c = from;
  for (; c < to && c + 34 <= n; c += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + c));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + c + 1));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + c + 2));
    const uint32_t m =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, b), _mm256_cmpeq_epi8(b, d))));
    if (m) {
      const int32_t at = c + __builtin_ctz(m);
      return at < to ? at : to;
    }
  }
  return c < to ? findtriple(s, c, to, n) : to;
}

// A token of 128 literals, the token of data without runs, found and copied
// in one pass from s to out: the end of the token written, or null when the
// token at s is another one (a run starts in it; the walk then takes it).
// Reads 129 bytes.
__attribute__((target("avx2"))) inline __m256i load32(const uint8_t* s) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
}

// Bit i: the 32 bytes at s and at s + 1 agree at i.
__attribute__((target("avx2"))) inline uint64_t pairsat(__m256i at, const uint8_t* s) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(at, load32(s + 1))));
}

__attribute__((target("avx2"))) uint8_t* wideliterals(const uint8_t* s, uint8_t* out) {
  const __m256i a0 = load32(s), a1 = load32(s + 32), a2 = load32(s + 64), a3 = load32(s + 96);
  // Bit i: s[i] == s[i + 1].
  const uint64_t lo = pairsat(a0, s) | pairsat(a1, s + 32) << 32;
  const uint64_t hi = pairsat(a2, s + 64) | pairsat(a3, s + 96) << 32;
  // Candidates 0..124 take three equal bytes (a pair followed by a pair),
  // 125..127 two.
  const uint64_t tripleslo = lo & (lo >> 1 | hi << 63);
  const uint64_t tripleshi = hi & (hi >> 1) & ((uint64_t{1} << 61) - 1);
  if (tripleslo | tripleshi | (hi >> 61)) return nullptr;
  out[0] = 0x80 | (kMaxToken - 1);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 1), a0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 33), a1);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 65), a2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 97), a3);
  return out + 1 + kMaxToken;
}

bool widescan() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool kWideScan = widescan();
#else
const bool kWideScan = false;
inline int32_t findtriplewide(const uint8_t* s, int32_t from, int32_t to, int32_t n) {
  return findtriple(s, from, to, n);
}
inline uint8_t* wideliterals(const uint8_t*, uint8_t*) { return nullptr; }
#endif

// One token of the walk at pos (its literals, then its run; either may be
// absent); the position after it. first: pos is the start of the input.
inline int32_t rletoken(const uint8_t* src, int32_t pos, int32_t n, uint8_t*& out, bool first) {
  constexpr int32_t kTripleOnly = 125;  // candidates 0..124 of a token need three equal bytes
  int32_t p, run = 0;
  const int32_t end = n - pos < kTripleOnly ? n : pos + kTripleOnly;
  const int32_t from = first ? 1 : pos;
  const int32_t c = kWideScan ? findtriplewide(src, from, end, n) : findtriple(src, from, end, n);
  if (c < end) {
    p = c - pos;
  } else {
    p = end - pos;
    // Past 124 pending literals two equal bytes make a run.
    for (; p < kMaxToken && pos + p < n; ++p)
      if (pos + p + 1 < n && src[pos + p] == src[pos + p + 1]) break;
  }
  if (p < kMaxToken && pos + p < n) {
    const int32_t at = pos + p;
    run = runat(src + at, n - at < kMaxToken ? n - at : kMaxToken);
  }
  if (p) {
    *out++ = static_cast<uint8_t>(0x80 | (p - 1));
    // Full tokens, the common case of data without runs, copy inline.
    if (p == kMaxToken) std::memcpy(out, src + pos, kMaxToken);
    else std::memcpy(out, src + pos, p);
    out += p;
  }
  if (run) {
    *out++ = static_cast<uint8_t>(run - 1);
    *out++ = src[pos + p];
  }
  return pos + p + run;
}

// The tokens from pos to the end of the input. After a token of 128
// literals the next one is tried as another in one pass first.
uint8_t* packrlefrom(const uint8_t* src, int32_t pos, int32_t n, uint8_t* out) {
  bool literals = kWideScan;
  while (pos < n) {
    if (literals && n - pos > kMaxToken) {
      if (uint8_t* end = wideliterals(src + pos, out)) {
        out = end;
        pos += kMaxToken;
        continue;
      }
    }
    const uint8_t* token = out;
    pos = rletoken(src, pos, n, out, false);
    // 128 literals and no run: the token byte and its bytes alone.
    literals = kWideScan && out - token == 1 + kMaxToken && token[0] == (0x80 | (kMaxToken - 1));
  }
  return out;
}

int32_t packrle(const uint8_t* src, int32_t n, uint8_t* dst) {
  uint8_t* out = dst;
  if (n > 0) {
    const int32_t next = rletoken(src, 0, n, out, true);
    out = packrlefrom(src, next, n, out);
  }
  return static_cast<int32_t>(out - dst);
}

// The bytes a token at the start of the input reads: 125 candidates (the
// last one looks 17 bytes on), then a run of up to 128 bytes from one of
// the first 128. A window of this many bytes makes the same token as the
// whole input.
constexpr int32_t kFirstTokenReach = 256;

// Equal bytes at q and c, at most max; a match may overlap the bytes it
// produces, which compares the same as the plain comparison.
inline int32_t matchlength(const uint8_t* s, int32_t q, int32_t c, int32_t max) {
  int32_t i = 0;
  while (i + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, s + q + i, 8);
    std::memcpy(&y, s + c + i, 8);
    if (x != y) return i + (__builtin_ctzll(x ^ y) >> 3);
    i += 8;
  }
  while (i < max && s[q + i] == s[c + i]) ++i;
  return i;
}

}  // namespace

// ---- Method 3 match search ----
//
// The stored format fixes which match is chosen at each position c: among
// the earlier positions q of the window [c - 65,536, c) that start with the
// same two bytes, the oldest one whose match reaches the cap (64 bytes, or
// the end of the input) when there is one; otherwise the longest match, ties
// going to the nearest q. A plain walk over every such q is quadratic on
// repetitive data, so the search keeps binary trees keyed by the 64 bytes
// that start at each position, newer positions above older ones. One search
// path then meets, for each match length, the nearest position that reaches
// it (the newest node of a key range that holds c's key lies on c's path).
//
// A tree holds the positions whose first four bytes share a hash, so a
// search meets only candidates for 4 bytes or more; lengths below 4 found on
// the way belong to other prefixes and are ignored. A length of exactly 3
// or 2 is the best only when no position of the window shares four (three)
// bytes with c, and then every position that shares them ties: the nearest
// one is found on a chain that links each position to the previous one with
// the same byte pair, from a table of the newest position per pair. Those
// short matches matter only at the positions where a token may start, and
// there only as far as the packer can take them: within 256 bytes unless
// nearly a whole literal token is pending, so the chain is walked that far
// and no further in the common case.
//
// Positions whose 64 bytes are equal form a class: only the newest member
// stands in the tree, older members are linked in order of position, and
// the member in the tree carries the oldest member still inside the window,
// which is the match the format wants at the cap. Every position enters the
// tree, also those inside matches, so the trees always hold the whole
// window; the last 63 positions, where the cap is the end of the input,
// walk the window directly.
//
// Keys that open with one byte pair repeated (flat runs of 16-bit pixels,
// zero padding) would crowd a few trees: every position of every run of a
// pair has the same first four bytes. Such a run key's run length is the
// number of leading bytes that keep repeating the pair (up to 64); a key
// sharing more than its run length with another has the same run length.
// A run key goes to a tree of its pair, its run length and the next kSplit
// bytes after the run (fewer when the 64 bytes end sooner), so a tree holds
// only keys that share all of those with each other: the trees of a picture
// codec's zero runs, which differ mostly in the few bytes after the run,
// stay a few nodes deep. The lengths a tree cannot show (the run length up
// to the bytes its key adds) come from chains, one per level: level 0 links
// the keys of one pair and run length, level j those that also share the
// first j bytes after the run, each from a table of the newest position per
// level key; the newest position of a chain that really shares the level's
// bytes is the nearest with that length (see runmatch).
//
// Positions passed over by a match enter two at a time when their trees
// differ: the two descents take their turns without branches (a turn is a
// coin toss that a branch would guess wrong half the time) and run side by
// side, so the loads of one overlap those of the other.
//
// Per-position arrays are rings indexed by position modulo a power of two
// of at least 2 x 65,536 slots (or the input, when smaller). Links hold
// absolute positions and a search stops at the first one below the window,
// so a slot is read only while its position is inside the window of the
// position being entered; the ring keeps a second window's worth so that
// the class walk, which may start at a member one window before the tree's
// member, still finds its links before the position being entered reuses
// the slot.

namespace {
constexpr int32_t kRingMax = 2 * kWindow;
constexpr int32_t kPairs = 65536;
constexpr int32_t kSplit = 2;  // bytes after a run that pick its key's tree

struct matcher {
  const uint8_t* s;
  int32_t end;        // first position after the input
  int32_t treeend;    // positions below it hold 64 bytes and enter the trees
  int32_t inserted;   // next position to enter the trees
  uint32_t ringmask;  // slots - 1
  int32_t hashshift;  // 32 - bits of the tree hash
  uint64_t multiplier;  // of the level key hash (see levelslot)
  int32_t* head;      // per tree (see treeroot): newest position, root of the tree
  int32_t* last2;     // per byte pair: newest position entered
  int32_t* prev2;     // previous position with the same byte pair
  int32_t* son;       // son[2k] subtree of smaller keys, son[2k + 1] of greater
  int32_t* eqnext;    // next newer member of the class, -1 for the newest
  int32_t* oldest;    // at the member in the tree: oldest member not yet found outside the window
  int32_t* levelhead[kSplit];  // per level j key (see levelslot): newest position entered
  int32_t* levelnext[kSplit];  // previous position with the same level j key
  uint8_t* runof;     // run length of the key at each position (0 for other keys)
};

inline uint32_t hash4(const matcher& m, const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return (v * 2654435761u) >> m.hashshift;
}

// The 64 bytes of a key, and the number of leading bytes another key shares
// with it (64 when all are equal). The comparison does the same work
// whatever the answer: a loop that stops at the first difference would
// mispredict its exit at almost every node of a descent.
#if defined(__SSE2__)
struct key64 {
  __m128i v[4];
};

inline key64 loadkey(const uint8_t* p) {
  key64 k;
  for (int i = 0; i < 4; ++i) k.v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  return k;
}

inline int32_t sharedbytes(const key64& a, const uint8_t* p) {
  uint64_t eq = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    eq |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a.v[i], b)))) << (16 * i);
  }
  return eq == ~uint64_t{0} ? kMaxMatch : __builtin_ctzll(~eq);
}
#else
struct key64 {
  const uint8_t* p;
};

inline key64 loadkey(const uint8_t* p) { return key64{p}; }

inline int32_t sharedbytes(const key64& a, const uint8_t* p) { return matchlength(a.p, 0, static_cast<int32_t>(p - a.p), kMaxMatch); }
#endif

// The run length of a key: how many of its first bytes repeat its first byte
// pair (64 at most), when that is 4 or more; 0 for any other key.
#if defined(__SSE2__)
inline int32_t runlength(const key64& k, const uint8_t* p) {
  if (p[2] != p[0] || p[3] != p[1]) return 0;
  // Bit i: byte i + 2 equals byte i, for i below 62 (the key's own bytes).
  uint64_t eq = 0;
  for (int i = 0; i < 3; ++i) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 + 16 * i));
    eq |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(k.v[i], b)))) << (16 * i);
  }
  __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 46));
  uint32_t tail = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, k.v[3])));
  eq |= static_cast<uint64_t>(tail >> 2) << 48;
  return 2 + __builtin_ctzll(~eq);
}
#else
inline int32_t runlength(const key64& k, const uint8_t* p) {
  (void)k;
  if (p[2] != p[0] || p[3] != p[1]) return 0;
  int32_t r = 4;
  while (r < kMaxMatch && p[r] == p[r - 2]) ++r;
  return r;
}
#endif

// The bytes after the run that pick a run key's tree: kSplit, or those left
// of the 64.
inline int32_t splitof(int32_t run) { return run < kMaxMatch - kSplit ? kSplit : kMaxMatch - run; }

// The slot, in a table of the tree hash's size, of a run key's first four
// bytes, its run length and the first j bytes after the run (j <= kSplit),
// by multiplying with the matcher's odd multiplier. A chain walk passes
// the positions of the other level keys that share its slot; the multiplier
// is drawn at random once per process, so no input can be made to crowd a
// slot. Which keys share a slot changes the time, never the match found.
static_assert(kSplit <= 2, "the level key holds two bytes after the run");
inline uint32_t levelslot(const matcher& m, const uint8_t* p, int32_t run, int32_t j) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  uint64_t key = v | static_cast<uint64_t>(run * 4 + j) << 48;
  for (int32_t i = 0; i < j; ++i) key |= static_cast<uint64_t>(p[run + i]) << (32 + 8 * i);
  return static_cast<uint32_t>((key * m.multiplier) >> (32 + m.hashshift));
}

// The tree of a key: by the hash of its first four bytes, for a run key by
// its level key at the split.
inline int32_t* treeroot(const matcher& m, const uint8_t* p, int32_t run) {
  return &m.head[run ? levelslot(m, p, run, splitof(run)) : hash4(m, p)];
}

// Links position p, whose key has run length run (0 for other keys), into
// the chains of its levels below the split (level 0 at least).
inline void enterlevels(matcher& m, int32_t p, int32_t run) {
  const uint32_t kp = static_cast<uint32_t>(p) & m.ringmask;
  m.runof[kp] = static_cast<uint8_t>(run);
  if (!run) return;
  const int32_t levels = run < kMaxMatch ? splitof(run) : 1;
  for (int32_t j = 0; j < levels; ++j) {
    int32_t* h = &m.levelhead[j][levelslot(m, m.s + p, run, j)];
    m.levelnext[j][kp] = *h;
    *h = p;
  }
}

// One descent of a position being entered, for entering two side by side.
struct descent {
  const uint8_t* pc;
  key64 k;
  int32_t c, lo, cur;
  int32_t oldest;  // c's class at the cap: its oldest member in the window; else c
  int32_t* smaller;
  int32_t* greater;
};

// Links c into the chain of its byte pair; returns c's slot.
inline uint32_t chainpair(matcher& m, int32_t c) {
  int32_t* last2 = &m.last2[(static_cast<uint32_t>(m.s[c]) << 8) | m.s[c + 1]];
  const uint32_t kc = static_cast<uint32_t>(c) & m.ringmask;
  m.prev2[kc] = *last2;
  *last2 = c;
  return kc;
}

// Enters c into the pair chain and takes the root of its tree.
inline void descentstart(matcher& m, descent& d, int32_t c, int32_t* root) {
  d.pc = m.s + c;
  d.c = c;
  d.lo = c - (c < kWindow ? c : kWindow);
  d.oldest = c;
  const uint32_t kc = chainpair(m, c);
  d.smaller = &m.son[2 * kc];
  d.greater = &m.son[2 * kc + 1];
  d.cur = *root;
  *root = c;
}

// At the cap: c takes the place of node k, the newest member of its class,
// and the descent ends with the class's oldest member in c's window.
inline void takeclass(matcher& m, descent& d, uint32_t k) {
  *d.smaller = m.son[2 * k];
  *d.greater = m.son[2 * k + 1];
  d.smaller = d.greater = nullptr;
  int32_t o = m.oldest[k];
  while (o < d.lo) o = m.eqnext[static_cast<uint32_t>(o) & m.ringmask];
  m.eqnext[k] = d.c;
  d.oldest = o;
  d.cur = -1;
  d.lo = 0;
}

// One step of a descent, the turn taken without a branch. At the cap, c
// takes the node's place and the descent ends.
inline void descentstep(matcher& m, descent& d) {
  int32_t* const son = m.son;
  const uint32_t mask = m.ringmask;
  const int32_t cur = d.cur;
  const uint8_t* pb = m.s + cur;
  const uint32_t k = static_cast<uint32_t>(cur) & mask;
  const int32_t len = sharedbytes(d.k, pb);
  if (len == kMaxMatch) {
    takeclass(m, d, k);
    return;
  }
  const bool lt = pb[len] < d.pc[len];
  int32_t* at = lt ? d.smaller : d.greater;
  *at = cur;
  int32_t* next = &son[2 * k + lt];
  d.smaller = lt ? next : d.smaller;
  d.greater = lt ? d.greater : next;
  d.cur = *next;
}

// Closes c's links and starts its class. Both descents of a pair finish
// before either writes its class links: c + 1's slot is also that of the
// position two windows before it, which the class walk of c may still read.
inline void descentend(matcher& m, const descent& d) {
  if (d.smaller) *d.smaller = *d.greater = -1;
  const uint32_t kc = static_cast<uint32_t>(d.c) & m.ringmask;
  m.eqnext[kc] = -1;
  m.oldest[kc] = d.oldest;
}

// Enters position c into its tree and returns the length of the longest
// match of 4 bytes or more with a position of [lo, c) and in *q the
// position the format picks for it: the nearest for lengths below the cap,
// the oldest in the window at the cap. Returns 0 when there is none. One
// descent alone takes its turns by branches: with no second descent to
// overlap, running ahead on a guess beats waiting for every turn.
int32_t treeinsert(matcher& m, int32_t c, int32_t lo, int32_t* root, const key64& kcur, int32_t* q) {
  // Everything in locals: the stores into the links may alias any field
  // under the project's aliasing rules, which would force reloads.
  const uint8_t* const s = m.s;
  int32_t* const son = m.son;
  const uint32_t mask = m.ringmask;
  const uint8_t* pc = s + c;
  const uint32_t kc = chainpair(m, c);
  int32_t cur = *root;
  *root = c;
  // Where the next node smaller (greater) than c's key hangs.
  int32_t* smaller = &son[2 * kc];
  int32_t* greater = &son[2 * kc + 1];
  int32_t best = 0, bestq = -1;
  while (cur >= lo) {
    const uint8_t* pb = s + cur;
    const uint32_t k = static_cast<uint32_t>(cur) & mask;
    const int32_t len = sharedbytes(kcur, pb);
    if (len == kMaxMatch) {
      descent d;
      d.c = c;
      d.lo = lo;
      d.smaller = smaller;
      d.greater = greater;
      takeclass(m, d, k);
      descentend(m, d);
      *q = d.oldest;
      return kMaxMatch;
    }
    if (len > best) {  // the first node reaching a length is the nearest
      best = len;
      bestq = cur;
    }
    // A node whose key is smaller than c's stays with its smaller subtree on
    // c's smaller side, and its greater subtree is searched next; the other
    // way round for a greater key.
    if (pb[len] < pc[len]) {
      *smaller = cur;
      smaller = &son[2 * k + 1];
      cur = *smaller;
    } else {
      *greater = cur;
      greater = &son[2 * k];
      cur = *greater;
    }
  }
  *smaller = *greater = -1;
  m.eqnext[kc] = -1;
  m.oldest[kc] = c;
  if (best >= 4) {
    *q = bestq;
    return best;
  }
  return 0;
}

// Enters p and p + 1 when their trees differ, the two descents side by
// side: no step waits on a mispredicted turn, and the two chains of loads
// overlap.
bool enterpair(matcher& m, int32_t p) {
  const uint8_t* s = m.s;
  descent a, b;
  a.k = loadkey(s + p);
  b.k = loadkey(s + p + 1);
  const int32_t runa = runlength(a.k, s + p), runb = runlength(b.k, s + p + 1);
  int32_t* ra = treeroot(m, s + p, runa);
  int32_t* rb = treeroot(m, s + p + 1, runb);
  if (ra == rb) return false;
  descentstart(m, a, p, ra);
  descentstart(m, b, p + 1, rb);
  while (a.cur >= a.lo && b.cur >= b.lo) {
    descentstep(m, a);
    descentstep(m, b);
  }
  while (a.cur >= a.lo) descentstep(m, a);
  while (b.cur >= b.lo) descentstep(m, b);
  descentend(m, a);
  descentend(m, b);
  enterlevels(m, p, runa);
  enterlevels(m, p + 1, runb);
  return true;
}

// The newest position of [lo, c) whose key has c's first byte pair and run
// length run and, at a level j above 0, shares its first run + j bytes with
// c's key (which then has that run length too); -1 when none does. The
// chain of a level key may hold other keys of the same slot.
int32_t newestat(const matcher& m, int32_t c, int32_t lo, const key64& kc, int32_t run, int32_t j) {
  const uint8_t* const s = m.s;
  const int32_t* next = m.levelnext[j];
  int32_t q = m.levelhead[j][levelslot(m, s + c, run, j)];
  while (q >= lo) {
    const uint32_t k = static_cast<uint32_t>(q) & m.ringmask;
    if (j ? sharedbytes(kc, s + q) >= run + j : m.runof[k] == run && s[q] == s[c] && s[q + 1] == s[c + 1]) return q;
    q = next[k];
  }
  return -1;
}

// The match at a run key c with run length run, given what the search of
// its own tree found (found, *q). Keys sharing the run and the split bytes
// after it with c are all in that tree: its answer stands when it reaches
// that far (at the cap, too). Otherwise the longest is the highest level
// below the split whose chain holds a key of the window, and at level 0 the
// best length is run when any key of the window has a run of at least run:
// the nearest such is c - 1 or c - 2, or the newest key of run length run
// or run + 1 (any older key with a longer run has a key two bytes later
// whose run is still at least run). Failing that, the best length is the
// longest run below run in the window, at the newest key that has it.
int32_t runmatch(const matcher& m, int32_t c, int32_t lo, const key64& kc, int32_t run, int32_t found, int32_t* q) {
  const int32_t split = splitof(run);
  if (found >= run + split) return found;
  for (int32_t j = split - 1; j >= 1; --j) {
    const int32_t n = newestat(m, c, lo, kc, run, j);
    if (n >= 0) {
      *q = n;
      return run + j;
    }
  }
  const uint8_t* const s = m.s;
  if (run < kMaxMatch) {
    int32_t best;
    if (sharedbytes(kc, s + c - 1) >= run) {
      best = c - 1;
    } else if (c - 2 >= lo && sharedbytes(kc, s + c - 2) >= run) {
      best = c - 2;
    } else {
      best = newestat(m, c, lo, kc, run, 0);
      const int32_t n = newestat(m, c, lo, kc, run + 1, 0);
      if (n > best) best = n;
    }
    if (best >= 0) {
      *q = best;
      return run;
    }
  }
  for (int32_t r = run - 1; r >= 4; --r) {
    const int32_t n = newestat(m, c, lo, kc, r, 0);
    if (n >= 0) {
      *q = n;
      return r;
    }
  }
  return 0;
}

// The nearest position of [lo, c) that shares three bytes with c, walking
// back the chain of c's byte pair; -1 when none does.
int32_t nearest3(const matcher& m, int32_t c, int32_t lo) {
  const uint8_t third = m.s[c + 2];
  int32_t q = m.prev2[static_cast<uint32_t>(c) & m.ringmask];
  while (q >= lo && m.s[q + 2] != third) q = m.prev2[static_cast<uint32_t>(q) & m.ringmask];
  return q >= lo ? q : -1;
}

// The match the format chooses at c, with the pending literals before it:
// length (0 for none) and distance. Below 4 bytes, a match the packer would
// not take with these pending literals may be reported as none.
void findmatch(matcher& m, int32_t c, int32_t pending, int32_t* blen, int32_t* bdist) {
  *blen = *bdist = 0;
  const uint8_t* const s = m.s;
  int32_t lo = c - (c < kWindow ? c : kWindow);
  if (c < m.treeend) {
    int32_t q = -1;
    while (m.inserted < c) {  // positions passed over by matches
      if (m.inserted + 2 <= c && enterpair(m, m.inserted)) {
        m.inserted += 2;
        continue;
      }
      int32_t p = m.inserted++;
      const key64 k = loadkey(s + p);
      const int32_t run = runlength(k, s + p);
      treeinsert(m, p, p - (p < kWindow ? p : kWindow), treeroot(m, s + p, run), k, &q);
      enterlevels(m, p, run);
    }
    m.inserted = c + 1;
    const key64 k = loadkey(s + c);
    const int32_t run = runlength(k, s + c);
    int32_t len = treeinsert(m, c, lo, treeroot(m, s + c, run), k, &q);
    if (run) len = runmatch(m, c, lo, k, run, len, &q);
    enterlevels(m, c, run);
    if (len == 0) {
      // A 3-byte match is taken within 256 bytes, or beyond with more than
      // 124 literals pending; a 2-byte one only within 256 with more than
      // 123 pending, and only when no 3-byte match exists at all.
      const bool far = pending > 123;
      const int32_t near = c - 256 > lo ? c - 256 : lo;
      q = nearest3(m, c, far ? lo : near);
      if (q >= 0) {
        len = 3;
      } else if (far) {
        q = m.prev2[static_cast<uint32_t>(c) & m.ringmask];
        if (q >= lo) len = 2;
      }
    }
    if (len >= 2) {
      *blen = len;
      *bdist = c - q;
    }
    return;
  }
  int32_t max = m.end - c < kMaxMatch ? m.end - c : kMaxMatch;
  for (int32_t q = lo; q < c; ++q) {
    if (s[q] != s[c] || s[q + 1] != s[c + 1]) continue;
    if (*blen > 2 && s[q + *blen - 1] != s[c + *blen - 1]) continue;
    int32_t l = matchlength(s, q, c, max);
    if (l >= *blen) {
      *blen = l;
      *bdist = c - q;
      if (l == max) return;
    }
  }
}

// Positions before start - 65,536 are never in a window, so they are not
// entered. The tables shrink with small inputs: the ring to the positions
// that enter the trees, the hash to about one entry per position.
bool matcherinit(matcher& m, const uint8_t* s, int32_t start, int32_t end) {
  static const uint64_t multiplier = [] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32 | device()) | 1;
  }();
  m = matcher{s, end, end - kMaxMatch + 1, start - kWindow, 0, 0, multiplier, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              {}, {}, nullptr};
  if (m.treeend < 0) m.treeend = 0;
  if (m.inserted < 0) m.inserted = 0;
  int32_t want = m.treeend - m.inserted;
  int32_t ring = 1, bits = 0;
  while (ring < want && ring < kRingMax) ring <<= 1;
  while (bits < 16 && (1 << bits) < want) ++bits;
  if (bits < 8) bits = 8;
  m.ringmask = static_cast<uint32_t>(ring - 1);
  m.hashshift = 32 - bits;
  const uint32_t heads = ((1u + kSplit) << bits) + kPairs;
  uint32_t words = heads + (5u + kSplit) * static_cast<uint32_t>(ring);
  m.head = static_cast<int32_t*>(qx_mem_alloc(words * 4 + static_cast<uint32_t>(ring), kSource, __LINE__));
  if (!m.head) return false;
  std::memset(m.head, 0xFF, heads * 4);
  for (int32_t j = 0; j < kSplit; ++j) m.levelhead[j] = m.head + ((1u + j) << bits);
  m.last2 = m.head + ((1u + kSplit) << bits);
  m.son = m.last2 + kPairs;
  m.eqnext = m.son + 2 * ring;
  m.oldest = m.eqnext + ring;
  m.prev2 = m.oldest + ring;
  for (int32_t j = 0; j < kSplit; ++j) m.levelnext[j] = m.prev2 + (j + 1) * ring;
  m.runof = reinterpret_cast<uint8_t*>(m.prev2 + (kSplit + 1) * ring);
  return true;
}

void matcherfree(matcher& m) {
  if (m.head) qx_mem_dealloc(m.head, kSource, __LINE__);
}
}  // namespace

namespace {

// Method 3 over source[start .. start + n), with the start bytes as a preset
// window that matches may reach into.
int32_t packlz(const uint8_t* src, int32_t start, int32_t n, uint8_t* dst) {
  const int32_t end = start + n;
  matcher m;
  if (!matcherinit(m, src, start, end)) {
    matcherfree(m);
    return -1;
  }
  uint8_t* out = dst;
  int32_t pos = start;
  while (pos < end) {
    int32_t p = 0, len = 0, dist = 0;
    for (;;) {
      int32_t c = pos + p;
      if (c >= end) break;
      int32_t blen = 0, bdist = 0;
      if (c != 0 && c != end - 1) findmatch(m, c, p, &blen, &bdist);
      bool take = bdist <= 256 ? (blen >= 3 || (blen >= 2 && p > 123)) : (blen >= 4 || (blen >= 3 && p > 124));
      if (take) {
        len = blen;
        dist = bdist;
        break;
      }
      if (++p == kMaxToken) break;
    }
    if (p) {
      *out++ = static_cast<uint8_t>(p - 1);
      std::memcpy(out, src + pos, p);
      out += p;
    }
    if (len) {
      int32_t d = dist - 1;
      if (dist <= 256) {
        *out++ = static_cast<uint8_t>(0xC0 | (len - 1));
        *out++ = static_cast<uint8_t>(d);
      } else {
        *out++ = static_cast<uint8_t>(0x80 | (len - 1));
        *out++ = static_cast<uint8_t>(d >> 8);
        *out++ = static_cast<uint8_t>(d);
      }
    }
    pos += p + len;
  }
  matcherfree(m);
  return static_cast<int32_t>(out - dst);
}

// Method 4: weight table, then each byte's code, nearest the root first.
// Codes are taken by walking the tree, so they may be of any depth (a symbol
// seen once among many can sit far deeper than 32 levels). The stream is
// measured before it is written: one that would not fit the limit (possible
// only for enormous, peculiarly skewed inputs) fails instead.
int32_t packhuffman(const uint8_t* src, int32_t n, uint8_t* dst, int64_t limit) {
  auto* cx = qx_crunch_newhuffmancontext();
  if (!cx) return -1;
  int32_t weights[256] = {};
  for (int32_t i = 0; i < n; ++i) ++weights[src[i]];
  buildtree(cx, weights);

  // code[s][k] holds bits 32k .. 32k + 31 of the code, the first bit highest.
  uint32_t code[256][8];
  int32_t length[256];
  for (int32_t s = 0; s < 256; ++s) {
    uint8_t path[256];
    int32_t d = 0;
    for (const qx_tcrunchnode* c = &cx->leaf[s]; c->parent; c = c->parent)
      path[d++] = c->parent->child[1] == c;
    length[s] = d;
    cx->leaf[s].length = d;
    std::memset(code[s], 0, sizeof code[s]);
    for (int32_t i = 0; i < d; ++i)
      if (path[d - 1 - i]) code[s][i >> 5] |= 0x80000000u >> (i & 31);
  }

  uint64_t bits = 0;
  for (int32_t s = 0; s < 256; ++s) {
    auto v = static_cast<uint32_t>(weights[s]);
    bits += v == 0 ? 1 : v < 0x100 ? 11 : v < 0x10000 ? 19 : v < 0x1000000 ? 27 : 35;
    bits += static_cast<uint64_t>(v) * static_cast<uint64_t>(length[s]);
  }
  if (static_cast<int64_t>((bits + 7) >> 3) > limit) {
    qx_crunch_freehuffmancontext(cx);
    return -1;
  }

  bitwriter w{dst, 0, 0};
  for (int32_t s = 0; s < 256; ++s) {
    auto v = static_cast<uint32_t>(weights[s]);
    if (!v) putbits(w, 0, 1);
    else if (v < 0x100) putbits(w, 4, 3), putbits(w, v, 8);
    else if (v < 0x10000) putbits(w, 5, 3), putbits(w, v, 16);
    else if (v < 0x1000000) putbits(w, 6, 3), putbits(w, v, 24);
    else putbits(w, 7, 3), putbits(w, v, 32);
  }
  for (int32_t i = 0; i < n; ++i) {
    int32_t s = src[i], len = length[s];
    if (len <= 32) {
      putbits(w, code[s][0] >> (32 - len), len);
      continue;
    }
    int32_t k = 0;
    for (; len > 32; len -= 32) putbits(w, code[s][k++], 32);
    putbits(w, code[s][k] >> (32 - len), len);
  }
  flushbits(w);
  qx_crunch_freehuffmancontext(cx);
  return static_cast<int32_t>(w.out - dst);
}

// Method 2 or 5: a first pass into a work block, then Huffman.
int32_t packtwostage(const uint8_t* src, int32_t start, int32_t n, uint8_t* dst, int32_t method) {
  const int64_t limit = 2 * static_cast<int64_t>(n) + 65536;
  if (limit > INT32_MAX) return -1;
  qx_townedblock<uint8_t> block(static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(limit), kSource, __LINE__)));
  uint8_t* work = block.get();
  if (!work) return -1;
  int32_t size;
  if (method == 2) {
    int32_t l = packrle(src, n, work);
    qx_wr32(dst, static_cast<uint32_t>(l));
    size = packhuffman(work, l, dst + 4, limit - 4);
    if (size >= 0) size += 4;
  } else {
    int32_t l = packlz(src, start, n, work);
    size = l < 0 ? -1 : packhuffman(work, l, dst, limit);
  }
  return size;
}

}  // namespace

// ---- Decoders ----
//
// Each works on local cursors and reports the bytes read and written; the
// public functions move the caller's pointers only on success.

namespace {
struct span {
  const uint8_t* src;
  int32_t srclen;
  uint8_t* dst;
  int32_t cap;
  int32_t size;
  int32_t preset;
  int32_t read;     // out: source bytes consumed
  int32_t written;  // out: bytes produced
};
}  // namespace

namespace {

#if defined(__x86_64__)
// Tokens of 128 literals, one after another (data without runs), copied 32
// bytes a step while the stream and the bytes to produce hold them whole.
__attribute__((target("avx2"))) void wideliteralcopy(const uint8_t*& src, const uint8_t* inend, uint8_t*& dst,
                                                     const uint8_t* stop) {
  const uint8_t* in = src;
  uint8_t* out = dst;
  while (inend - in > kMaxToken && stop - out >= kMaxToken && in[0] == (0x80 | (kMaxToken - 1))) {
    for (int32_t k = 0; k < kMaxToken; k += 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), load32(in + 1 + k));
    in += 1 + kMaxToken;
    out += kMaxToken;
  }
  src = in;
  dst = out;
}
#else
inline void wideliteralcopy(const uint8_t*&, const uint8_t*, uint8_t*&, const uint8_t*) {}
#endif

bool unpackrle(span& s) {
  const uint8_t* in = s.src;
  const uint8_t* inend = s.src + s.srclen;
  uint8_t* out = s.dst;
  uint8_t* outend = s.dst + s.cap;
  uint8_t* stop = s.dst + s.size;
  while (out < stop) {
    if (in >= inend) return false;
    int32_t t = *in++;
    int32_t len = (t & 0x7F) + 1;
    if (outend - out < len) return false;
    // Short tokens, the common ones, copy and fill in whole 16-byte steps
    // where the bytes after them are still to be produced and to be read.
    const bool room = stop - out >= 16 + len;
    if (t & 0x80) {
      if (inend - in < len) return false;
      if (len == kMaxToken && kWideScan && stop - out >= kMaxToken) {
        --in;  // this token and the full ones after it
        wideliteralcopy(in, inend, out, stop);
        continue;
      }
      if (room && len <= 16 && inend - in >= 16) std::memcpy(out, in, 16);
      else if (len == kMaxToken) std::memcpy(out, in, kMaxToken);
      else std::memcpy(out, in, len);
      in += len;
    } else {
      if (in >= inend) return false;
      if (room && len <= 16) std::memset(out, *in, 16);
      else std::memset(out, *in, len);
      ++in;
    }
    out += len;
  }
  s.read = static_cast<int32_t>(in - s.src);
  s.written = static_cast<int32_t>(out - s.dst);
  return true;
}

// Copies a match as if byte by byte, so a distance below the length repeats
// the bytes it produces. When the bytes up to 8 past the match are still to
// be produced (room), a distance of 8 or more copies in 8-byte steps, each
// reading only bytes already in place.
inline void copymatch(uint8_t* out, int32_t dist, int32_t len, bool room) {
  const uint8_t* from = out - dist;
  if (room && dist >= 8) {
    for (int32_t i = 0; i < len; i += 8) {
      uint64_t v;
      std::memcpy(&v, from + i, 8);
      std::memcpy(out + i, &v, 8);
    }
    return;
  }
  if (dist >= len) {
    std::memcpy(out, from, len);
    return;
  }
  for (int32_t i = 0; i < len; ++i) out[i] = from[i];
}

bool unpacklz(span& s) {
  const uint8_t* in = s.src;
  const uint8_t* inend = s.src + s.srclen;
  uint8_t* out = s.dst;
  uint8_t* outend = s.dst + s.cap;
  uint8_t* stop = s.dst + s.size;
  while (out < stop) {
    if (in >= inend) return false;
    int32_t t = *in++;
    if (t < 0x80) {
      int32_t len = t + 1;
      if (inend - in < len || outend - out < len) return false;
      std::memcpy(out, in, len);
      in += len;
      out += len;
      continue;
    }
    int32_t len = (t & 0x3F) + 1, dist;
    if (t >= 0xC0) {
      if (inend - in < 1) return false;
      dist = in[0] + 1;
      in += 1;
    } else {
      if (inend - in < 2) return false;
      dist = in[0] * 256 + in[1] + 1;
      in += 2;
    }
    if (outend - out < len || dist > (out - s.dst) + s.preset) return false;
    copymatch(out, dist, len, stop - out >= len + 8);
    out += len;
  }
  s.read = static_cast<int32_t>(in - s.src);
  s.written = static_cast<int32_t>(out - s.dst);
  return true;
}

bool unpackhuff(qx_tcrunchhuffmancontext* cx, span& s) {
  if (s.size == 0) {
    s.read = s.written = 0;
    return true;
  }
  if (s.cap < s.size) return false;
  bitreader r{s.src, s.src, s.src + s.srclen, 0, 0, 0};
  if (!readtree(cx, r)) return false;
  fillpairs(cx);
  uint8_t* out = s.dst;
  uint8_t* stop = s.dst + s.size;
  const uint32_t* pair = cx->pair;
  while (out < stop) {
    // Four look-ups fit one refill, each giving one or two bytes (both are
    // stored; the second is overwritten when it was not decoded); a code
    // longer than the table takes the general step.
    if (r.cnt < 4 * kTableBits) refill(r);
    if (r.cnt >= 4 * kTableBits && stop - out >= 8) {
      int32_t k = 0;
      for (; k < 4; ++k) {
        uint32_t e = pair[r.buf >> (64 - kTableBits)];
        if (!e) break;
        int32_t len = (e >> 16) & 0xFF;
        r.buf <<= len;
        r.cnt -= len;
        out[0] = static_cast<uint8_t>(e);
        out[1] = static_cast<uint8_t>(e >> 8);
        out += e >> 24;
      }
      if (k == 4) continue;
    }
    int32_t sym = getsymbol(cx, r);
    if (sym < 0 || overrun(r)) return false;
    *out++ = static_cast<uint8_t>(sym);
  }
  if (overrun(r)) return false;
  s.read = bytesread(r);
  s.written = s.size;
  return true;
}

bool unpackhufflz(qx_tcrunchhuffmancontext* cx, span& s) {
  if (s.size == 0) {
    s.read = s.written = 0;
    return true;
  }
  bitreader r{s.src, s.src, s.src + s.srclen, 0, 0, 0};
  if (!readtree(cx, r)) return false;
  uint8_t* out = s.dst;
  uint8_t* outend = s.dst + s.cap;
  uint8_t* stop = s.dst + s.size;
  while (out < stop) {
    int32_t t = getsymbol(cx, r);
    if (t < 0 || overrun(r)) return false;
    if (t < 0x80) {
      int32_t len = t + 1;
      if (outend - out < len) return false;
      // Four table look-ups per refill while the codes fit the table.
      int32_t i = 0;
      while (len - i >= 4) {
        if (r.cnt < 4 * kTableBits) refill(r);
        if (r.cnt < 4 * kTableBits) break;
        int32_t k = 0;
        for (; k < 4; ++k) {
          uint16_t e = cx->table[r.buf >> (64 - kTableBits)];
          if (e & kTableInner) break;
          int32_t l = e >> 8;
          r.buf <<= l;
          r.cnt -= l;
          out[i++] = static_cast<uint8_t>(e);
        }
        if (k < 4) break;
      }
      for (; i < len; ++i) {
        int32_t b = getsymbol(cx, r);
        if (b < 0) return false;
        out[i] = static_cast<uint8_t>(b);
      }
      if (overrun(r)) return false;
      out += len;
      continue;
    }
    int32_t len = (t & 0x3F) + 1, dist;
    if (t >= 0xC0) {
      dist = getsymbol(cx, r) + 1;
    } else {
      int32_t h = getsymbol(cx, r), l = getsymbol(cx, r);
      dist = (h < 0 || l < 0) ? 0 : h * 256 + l + 1;
    }
    if (dist <= 0 || overrun(r)) return false;
    if (outend - out < len || dist > (out - s.dst) + s.preset) return false;
    copymatch(out, dist, len, stop - out >= len + 8);
    out += len;
  }
  s.read = bytesread(r);
  s.written = static_cast<int32_t>(out - s.dst);
  return true;
}

// Method 2: the length L of the run-length stream, then L bytes of Huffman.
bool unpackrlehuff(qx_tcrunchhuffmancontext* cx, span& s) {
  if (s.size == 0) {
    s.read = s.written = 0;
    return true;
  }
  if (s.srclen < 4) return false;
  int32_t l = static_cast<int32_t>(qx_rd32(s.src));
  int64_t most = 2 * static_cast<int64_t>(s.size) + 65536;
  if (l < 0 || l > most) return false;
  auto* work = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(l > 0 ? l : 1), kSource, __LINE__));
  if (!work) return false;
  qx_tonunwind drop([&] { qx_mem_dealloc(work, kSource, __LINE__); });
  span h{s.src + 4, s.srclen - 4, work, l, l, 0, 0, 0};
  span rle{work, l, s.dst, s.cap, s.size, 0, 0, 0};
  bool ok = unpackhuff(cx, h) && unpackrle(rle);
  qx_mem_dealloc(work, kSource, __LINE__);
  if (!ok) return false;
  s.read = 4 + h.read;
  s.written = rle.written;
  return true;
}

bool validspan(const uint8_t* const* source, int32_t sourcesize, uint8_t* const* destination,
                      int32_t capacity, int32_t size, int32_t preset) {
  if (!source || !destination || sourcesize < 0 || capacity < 0 || size < 0 || preset < 0) return false;
  if ((sourcesize > 0 && !*source) || (capacity > 0 && !*destination)) return false;
  return true;
}

int32_t finish(const uint8_t** source, uint8_t** destination, const span& s, bool ok) {
  if (!ok) return -1;
  *source += s.read;
  *destination += s.written;
  return 0;
}

}  // namespace

// ---- Public operations ----

int32_t qx_crunch_getsize(int32_t n) {
  return static_cast<int32_t>(2u * static_cast<uint32_t>(n) + 65536u);
}

int32_t qx_crunch_pack(const void* source, const void* unused, void* destination, int32_t start, int32_t* size,
                       int32_t method) {
  (void)unused;
  if (method < 0 || method > 5 || !size || *size < 0 || start < 0) return -1;
  const auto* src = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  int32_t n = *size, packed = -1;
  switch (method) {
    case 0:
      if (n) std::memcpy(dst, src, n);
      packed = n;
      break;
    case 1: packed = packrle(src, n, dst); break;
    case 2: packed = packtwostage(src, 0, n, dst, 2); break;
    case 3: packed = packlz(src, start, n, dst); break;
    case 4: packed = packhuffman(src, n, dst, 2 * static_cast<int64_t>(n) + 65536); break;
    case 5: packed = packtwostage(src, start, n, dst, 5); break;
  }
  if (packed < 0) return -1;
  *size = packed;
  return 0;
}

int32_t qx_crunch_packrlewithlead(uint8_t lead, const void* source, int32_t size, void* destination) {
  if (size < 0 || (!source && size > 0) || !destination) return -1;
  const auto* src = static_cast<const uint8_t*>(source);
  // The first token is made from a copy of its window with the lead byte in
  // front; the tokens after it read the source in place, one position on.
  uint8_t head[kFirstTokenReach];
  const int32_t window = size + 1 < kFirstTokenReach ? size + 1 : kFirstTokenReach;
  head[0] = lead;
  if (window > 1) std::memcpy(head + 1, src, static_cast<size_t>(window - 1));
  auto* dst = static_cast<uint8_t*>(destination);
  uint8_t* out = dst;
  const int32_t next = rletoken(head, 0, window, out, true);
  out = packrlefrom(src, next - 1, size, out);
  return static_cast<int32_t>(out - dst);
}

int32_t qx_crunch_unpackrlewithlead(const void* source, int32_t sourcesize, uint8_t* lead, void* destination,
                                    int32_t size) {
  if (sourcesize < 2 || !source || !lead || size < 0 || (!destination && size > 0)) return -1;
  const auto* in = static_cast<const uint8_t*>(source);
  auto* dst = static_cast<uint8_t*>(destination);
  // The first token gives the lead byte and the first bytes of the rest.
  const int32_t t = in[0];
  const int32_t rest = t & 0x7F;  // the token's bytes after the lead
  if (rest > size) return -1;
  int32_t used;
  *lead = in[1];
  if (t & 0x80) {
    used = 2 + rest;
    if (sourcesize < used) return -1;
    if (rest) std::memcpy(dst, in + 2, static_cast<size_t>(rest));
  } else {
    used = 2;
    if (rest) std::memset(dst, in[1], static_cast<size_t>(rest));
  }
  if (rest == size) return 0;
  span s{in + used, sourcesize - used, dst + rest, size - rest, size - rest, 0, 0, 0};
  return unpackrle(s) ? 0 : -1;
}

int32_t qx_crunch_unpack(const uint8_t** source, int32_t sourcesize, uint8_t** destination, int32_t capacity,
                         int32_t size, int32_t method, int32_t preset) {
  if (method < 0 || method > 5) return -1;
  if (!validspan(source, sourcesize, destination, capacity, size, preset)) return -1;
  span s{*source, sourcesize, *destination, capacity, size, preset, 0, 0};
  if (size == 0) return 0;
  if (capacity < size) return -1;
  bool ok = false;
  switch (method) {
    case 0:
      if (sourcesize < size) return -1;
      std::memmove(s.dst, s.src, size);
      s.read = s.written = size;
      ok = true;
      break;
    case 1: ok = unpackrle(s); break;
    case 3: ok = unpacklz(s); break;
    default: {
      qx_towned<qx_tcrunchhuffmancontext, qx_crunch_freehuffmancontext> owned(qx_crunch_newhuffmancontext());
      qx_tcrunchhuffmancontext* cx = owned.get();
      if (!cx) return -1;
      ok = method == 2 ? unpackrlehuff(cx, s) : method == 4 ? unpackhuff(cx, s) : unpackhufflz(cx, s);
    }
  }
  return finish(source, destination, s, ok);
}

qx_tcrunchhuffmancontext* qx_crunch_newhuffmancontext() {
  return static_cast<qx_tcrunchhuffmancontext*>(
      qx_mem_clearalloc(sizeof(qx_tcrunchhuffmancontext), kSource, __LINE__));
}

void qx_crunch_freehuffmancontext(qx_tcrunchhuffmancontext* context) {
  if (context) qx_mem_dealloc(context, kSource, __LINE__);
}

int32_t qx_crunch_unpackhuffman(qx_tcrunchhuffmancontext* context, const uint8_t** source, int32_t sourcesize,
                                uint8_t** destination, int32_t capacity, int32_t count) {
  if (!context || !validspan(source, sourcesize, destination, capacity, count, 0)) return -1;
  span s{*source, sourcesize, *destination, capacity, count, 0, 0, 0};
  return finish(source, destination, s, unpackhuff(context, s));
}

int32_t qx_crunch_unpackhuffmanlz(qx_tcrunchhuffmancontext* context, const uint8_t** source, int32_t sourcesize,
                                  uint8_t** destination, int32_t capacity, int32_t size, int32_t preset) {
  if (!context || !validspan(source, sourcesize, destination, capacity, size, preset)) return -1;
  if (size > 0 && capacity < size) return -1;
  span s{*source, sourcesize, *destination, capacity, size, preset, 0, 0};
  return finish(source, destination, s, unpackhufflz(context, s));
}

// ---- Script operations ----

uint32_t qx_crunch_touchpacksource(const qx_tkesvalues& v) {
  const int64_t size = v.number[4] > 0 ? v.number[4] : 0;
  const int64_t start = (v.number[5] == 3 || v.number[5] == 5) && v.number[3] > 0 ? v.number[3] : 0;
  return static_cast<uint32_t>(std::min<int64_t>(size + start, 0xFFFFFFFF));
}

uint32_t qx_crunch_touchpackdestination(const qx_tkesvalues& v) {
  return v.number[4] < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(2 * v.number[4] + 65536, 0xFFFFFFFF));
}

int32_t qx_crunch_scriptpack(const void* source, const void* unused, void* destination, int32_t start,
                             int32_t* size, int32_t method) {
  if (start < 0 || *size < 0) return -1;
  return qx_crunch_pack(static_cast<const uint8_t*>(source), unused, destination, start, size, method);
}

int32_t qx_crunch_scriptunpack(const uint8_t** source, uint8_t** destination, int32_t size, int32_t method) {
  if (size < 0 || !*source || !*destination) return -1;
  const uint32_t room = qx_lowmem_scriptroom(*source);
  if (room == 0) return -1;
  return qx_crunch_unpack(source, static_cast<int32_t>(std::min<uint32_t>(room, INT32_MAX)), destination, size,
                          size, method);
}

int32_t qx_crunch_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_CRUNCH_GFUNCS);
  return 0;
}
