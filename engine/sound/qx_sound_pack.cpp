// Sound pack levels: five lossy sample coders and the moves between levels.
//
// Each level turns the 16-bit samples into a stream of 8-, 4- or 2-bit codes
// (levels 1 to 5), and the code bytes go through the compressor's method 5.
// The stored streams are fixed by the files that hold them, so the coders
// reproduce them bit for bit, including two quirks of the stereo layout of
// levels 4 and 5:
//
//  - the right channel's codes start at the first code of the byte in which
//    the left channel's codes stopped, so when the left stream ends inside a
//    byte its last codes are replaced by the first right codes, and the
//    decoder decodes the last left samples from those right codes;
//  - the code count K then counts one byte past the last byte written. The
//    encoders leave that byte as the caller gave it, so the code buffer is
//    zeroed first and a sound always packs to the same bytes.
//
// A code stream is read and written as code positions: position p of a
// stream of b-bit codes lies in byte p / (8 / b), the first position of a
// byte in its most significant bits. Each level places the codes of a
// channel at base + k * stride for frame k (see lanefor).
#include "qx_sound.h"

#include <cstdlib>

#include "qx_array.h"
#include "qx_crunch.h"
#include "qx_mem.h"

constexpr char kSource[] = QX_SOURCE(qx_sound);

namespace {

// Logarithmic table of levels 1, 4 and 5: increasing, T[128] = 0.
constexpr int16_t kLog[256] = {
    -32765, -32411, -32059, -31709, -31360, -31014, -30670, -30327, -29986, -29647, -29310, -28975, -28642, -28310,
    -27980, -27652, -27326, -27001, -26678, -26357, -26038, -25721, -25405, -25091, -24778, -24467, -24158, -23851,
    -23545, -23241, -22938, -22638, -22338, -22041, -21745, -21450, -21158, -20866, -20577, -20289, -20002, -19717,
    -19434, -19152, -18872, -18593, -18315, -18039, -17765, -17492, -17221, -16951, -16682, -16415, -16150, -15885,
    -15623, -15361, -15101, -14843, -14586, -14330, -14076, -13823, -13571, -13321, -13072, -12825, -12578, -12333,
    -12090, -11848, -11607, -11367, -11129, -10892, -10656, -10421, -10188, -9956,  -9725,  -9496,  -9268,  -9041,
    -8815,  -8590,  -8367,  -8145,  -7924,  -7704,  -7486,  -7268,  -7052,  -6837,  -6623,  -6410,  -6199,  -5988,
    -5779,  -5571,  -5364,  -5158,  -4953,  -4750,  -4547,  -4345,  -4145,  -3946,  -3747,  -3550,  -3354,  -3159,
    -2965,  -2772,  -2580,  -2389,  -2199,  -2011,  -1823,  -1636,  -1450,  -1265,  -1082,  -899,   -717,   -536,
    -356,   -177,   0,      179,    359,    540,    723,    906,    1090,   1276,   1462,   1649,   1837,   2027,
    2217,   2409,   2601,   2795,   2989,   3185,   3382,   3580,   3779,   3979,   4180,   4382,   4585,   4790,
    4995,   5202,   5409,   5618,   5828,   6040,   6252,   6466,   6680,   6896,   7113,   7331,   7551,   7772,
    7993,   8216,   8441,   8666,   8893,   9121,   9350,   9581,   9813,   10046,  10280,  10515,  10752,  10990,
    11230,  11471,  11713,  11956,  12201,  12447,  12694,  12943,  13193,  13445,  13698,  13952,  14208,  14465,
    14723,  14983,  15245,  15507,  15771,  16037,  16304,  16573,  16843,  17114,  17387,  17662,  17938,  18215,
    18494,  18775,  19057,  19340,  19626,  19912,  20201,  20490,  20782,  21075,  21370,  21666,  21964,  22263,
    22564,  22867,  23172,  23478,  23786,  24095,  24406,  24719,  25034,  25350,  25668,  25988,  26310,  26633,
    26958,  27285,  27613,  27944,  28276,  28610,  28946,  29284,  29623,  29965,  30308,  30653,  31000,  31349,
    31700,  32053,  32408,  32765};

// The 89 ADPCM steps (levels 2 and 3).
constexpr int16_t kStep[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int8_t kIndex4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int8_t kIndex2[4] = {-1, 1, -1, 1};
// Table index moves of levels 4 and 5, by code.
constexpr int16_t kLogStep4[16] = {-128, -64, -32, -16, -8, -4, -2, 0, 1, 2, 4, 8, 16, 32, 64, 128};
constexpr int8_t kLogStep2[4] = {-4, -1, 1, 4};

inline int32_t clamp16(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
inline int32_t clampindex(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// ---- One channel's coder state per level ----

// Level 1: the nearest table step that keeps the reconstruction in range.
struct log8 {
  static constexpr int kBits = 8;
  int32_t r = 0;
  int encode(int32_t s) {
    int32_t d = s - r, best = INT32_MAX;
    int code = 128;
    for (int c = 0; c < 256; ++c) {
      int32_t v = r + kLog[c];
      if (v < -32768 || v > 32767) continue;
      int32_t e = std::abs(d - kLog[c]);
      if (e < best) best = e, code = c;
    }
    r += kLog[code];
    return code;
  }
  int32_t decode(int code) {
    r = static_cast<int16_t>(r + kLog[code]);
    return r;
  }
};

// Levels 2 and 3: the engine's own ADPCM over the standard step table.
// Bits is 4 (sign 8, magnitude 0..7) or 2 (sign 2, magnitude 0..1).
template <int Bits>
struct adpcm {
  static constexpr int kBits = Bits;
  static constexpr int kSign = 1 << (Bits - 1);
  static constexpr int kMax = kSign - 1;
  int32_t p = 0, i = 0, step = kStep[0];
  static int move(int code) { return Bits == 4 ? kIndex4[code & 7] : kIndex2[code]; }
  void advance(int code, int32_t delta) {
    p = clamp16(code & kSign ? p - delta : p + delta);
    i = clampindex(i + move(code), 0, 88);
    step = kStep[i];
  }
  int encode(int32_t s) {
    int32_t d = s - p;
    int sign = 0;
    if (d < 0) sign = kSign, d = -d;
    int32_t q = (4 * d) / step;
    if (q > kMax) q = kMax;
    int code = static_cast<int>(q) | sign;
    advance(code, (q * step) >> 2);
    return code;
  }
  int32_t decode(int code) {
    advance(code, ((code & kMax) * step) >> 2);
    return p;
  }
};

// Levels 4 and 5: codes move an index into the table and add its entry. The
// encoder keeps the index within [Lo, Hi]; the decoder clamps it to the
// table, so a damaged stream cannot read outside it.
template <int Bits, int Lo, int Hi>
struct logstep {
  static constexpr int kBits = Bits;
  static constexpr int kCodes = 1 << Bits;
  int32_t j = 128, v = 0;
  static int move(int code) { return Bits == 4 ? kLogStep4[code] : kLogStep2[code]; }
  int encode(int32_t s) {
    int32_t d = s - v, best = INT32_MAX;
    int code = 0;
    for (int c = 0; c < kCodes; ++c) {
      int32_t k = j + move(c);
      if (k < Lo || k > Hi) continue;
      int32_t e = d - kLog[k];
      int32_t err = e < -32768 ? 32768 : e > 32767 ? 32767 : std::abs(e);
      if (err < best) best = err, code = c;
    }
    j += move(code);
    v = clamp16(v + kLog[j]);
    return code;
  }
  int32_t decode(int code) {
    j = clampindex(j + move(code), 0, 255);
    v = clamp16(v + kLog[j]);
    return v;
  }
};

// Where the codes of one channel lie: position base + k * stride for frame k.
struct lane {
  int32_t base, stride;
};

lane lanefor(int level, int32_t stereo, int32_t frames, int channel, int perbyte) {
  if (!stereo) return {0, 1};
  switch (level) {
    case 1: return {channel ? frames : 0, 1};             // left codes, then right codes
    case 2: case 3: return {channel, 2};                  // frames side by side
    default: return {channel ? frames - frames % perbyte : 0, 1};  // right from the byte where left stopped
  }
}

template <int Bits>
inline void putcode(uint8_t* codes, int32_t at, int code) {
  constexpr int per = 8 / Bits;
  constexpr int mask = (1 << Bits) - 1;
  int shift = 8 - Bits * (at % per + 1);
  uint8_t& b = codes[at / per];
  b = static_cast<uint8_t>((b & ~(mask << shift)) | (code << shift));
}

template <int Bits>
inline int getcode(const uint8_t* codes, int32_t at) {
  constexpr int per = 8 / Bits;
  return (codes[at / per] >> (8 - Bits * (at % per + 1))) & ((1 << Bits) - 1);
}

// Frames per channel: values in mono, frames in stereo.
int32_t framesof(int32_t size, int32_t stereo) { return size > 0 ? size >> (stereo + 1) : 0; }

template <class C, int Level>
void encodewith(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count) {
  int32_t size = *count, frames = framesof(size, stereo);
  const auto* in = static_cast<const uint8_t*>(samples);
  const int channels = stereo ? 2 : 1;
  // Channel by channel, left first: the right codes of levels 4 and 5 land
  // over the last left codes as the stored format has it.
  for (int ch = 0; ch < channels; ++ch) {
    C coder;
    lane l = lanefor(Level, stereo, frames, ch, 8 / C::kBits);
    for (int32_t k = 0; k < frames; ++k) {
      int32_t s = static_cast<int16_t>(qx_rd16(in + (static_cast<size_t>(k) * channels + ch) * 2));
      putcode<C::kBits>(codes, l.base + k * l.stride, coder.encode(s));
    }
  }
  *count = qx_sound_getcodecount(Level, size, stereo);
}

template <class C, int Level>
void decodewith(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size) {
  int32_t frames = framesof(size, stereo), last = -1;
  const int channels = stereo ? 2 : 1;
  uint8_t* out = *samples;
  for (int ch = 0; ch < channels; ++ch) {
    C coder;
    lane l = lanefor(Level, stereo, frames, ch, 8 / C::kBits);
    for (int32_t k = 0; k < frames; ++k)
      qx_wr16(out + (static_cast<size_t>(k) * channels + ch) * 2,
              static_cast<uint32_t>(coder.decode(getcode<C::kBits>(*codes, l.base + k * l.stride))));
    if (frames > 0 && l.base + (frames - 1) * l.stride > last) last = l.base + (frames - 1) * l.stride;
  }
  *codes += last < 0 ? 0 : last / (8 / C::kBits) + 1;
  *samples += size > 0 ? size : 0;
}

typedef void (*tencoder)(const void*, uint8_t*, int32_t, int32_t*);
typedef void (*tdecoder)(const uint8_t**, uint8_t**, int32_t, int32_t);
constexpr tencoder kEncoders[6] = {nullptr, qx_sound_encodelog8, qx_sound_encodeadpcm4, qx_sound_encodeadpcm2,
                                   qx_sound_encodelog4, qx_sound_encodelog2};
constexpr tdecoder kDecoders[6] = {nullptr, qx_sound_decodelog8, qx_sound_decodeadpcm4, qx_sound_decodeadpcm2,
                                   qx_sound_decodelog4, qx_sound_decodelog2};

// Unpacks the stored buffer (a stream of the method holding the K codes of
// the sound's level) and decodes it into a new sample array, which replaces
// the buffer at level 0. A stream that does not give the K codes decodes to
// silence when tolerated, otherwise the result is -1 and the sound is left
// as it was. Memory is taken before the stream is read, so that running out
// of it leaves the sound packed (-1) rather than silent.
int32_t unpackcodes(qx_tsound* s, int32_t method, bool tolerate) {
  int32_t k = qx_sound_getcodecount(s->crunch, s->size, s->stereo);
  // The size may come from a file: one the heap cannot give leaves the
  // sound packed with a console line rather than ending the program.
  qx_tmemsoftscope soft;
  // Not cleared: a stream that unpacks writes all k bytes, and one that
  // does not is never decoded.
  auto* codes = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(k) + 1, kSource, __LINE__));
  qx_tcrunchhuffmancontext* context = method == 5 && k > 0 ? qx_crunch_newhuffmancontext() : nullptr;
  int32_t count = 0;
  void* cells = nullptr;
  if (s->size > 0) qx_array_create(&count, &cells, 1, s->size, kSource, __LINE__);
  bool memory = codes && (cells || s->size == 0) && (context || method != 5 || k == 0), ok = false;
  if (memory) {
    const uint8_t* src = s->buffer;
    uint8_t* dst = codes;
    int32_t r = k == 0 ? 0
                : !src  ? -1
                : method == 5 ? qx_crunch_unpackhuffmanlz(context, &src, s->crunchsize, &dst, k, k)
                              : qx_crunch_unpack(&src, s->crunchsize, &dst, k, k, method);
    ok = r == 0 && dst == codes + k;
  }
  qx_crunch_freehuffmancontext(context);
  if (!memory || (!ok && !tolerate)) {
    if (codes) qx_mem_dealloc(codes, kSource, __LINE__);
    if (cells) qx_mem_dealloc(cells, kSource, __LINE__);
    return -1;
  }
  if (ok && cells) {
    const uint8_t* c = codes;
    auto* out = static_cast<uint8_t*>(cells);
    kDecoders[s->crunch](&c, &out, s->stereo, s->size);
  }
  qx_mem_dealloc(codes, kSource, __LINE__);
  if (s->buffer) qx_mem_dealloc(s->buffer, kSource, __LINE__);
  s->buffer = static_cast<uint8_t*>(cells);
  s->crunch = 0;
  s->crunchsize = s->size;
  return ok ? 0 : -1;
}

// Codes the level-0 samples at the level and packs the codes with method 5
// into a block of exactly the packed size. Nothing changes when memory is
// short or the sound is too large for the compressor's output bound.
void packcodes(qx_tsound* s, int32_t level) {
  int32_t k = qx_sound_getcodecount(level, s->size, s->stereo);
  if (k > (INT32_MAX - 65536) / 2) return;
  auto* codes = static_cast<uint8_t*>(qx_mem_clearalloc(static_cast<uint32_t>(k) + 1, kSource, __LINE__));
  auto* out = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(qx_crunch_getsize(k)), kSource, __LINE__));
  int32_t n = s->size;
  bool ok = codes && out;
  if (ok) {
    kEncoders[level](s->buffer, codes, s->stereo, &n);
    ok = qx_crunch_pack(codes, nullptr, out, 0, &n, 5) == 0;
  }
  uint8_t* packed = nullptr;
  if (ok && n > 0) {
    packed = static_cast<uint8_t*>(qx_mem_copyalloc(out, static_cast<uint32_t>(n), kSource, __LINE__));
    ok = packed != nullptr;
  }
  if (codes) qx_mem_dealloc(codes, kSource, __LINE__);
  if (out) qx_mem_dealloc(out, kSource, __LINE__);
  if (!ok) return;
  if (s->buffer) qx_mem_dealloc(s->buffer, kSource, __LINE__);
  s->buffer = packed;
  s->crunch = level;
  s->crunchsize = n;
}

}  // namespace

void qx_sound_crunch(qx_tsound* s, int32_t level) {
  if (!s) return;
  level = clampindex(level, 0, 5);
  if (level == s->crunch) return;
  if (s->crunch != 0) {
    unpackcodes(s, 5, true);
    if (s->crunch != 0) return;  // short of memory: still packed
  }
  if (level != 0) packcodes(s, level);
}

int32_t qx_sound_convertoldpack(qx_tsound* s) {
  if (!s || s->crunch < 1 || s->crunch > 3) return 0;
  int32_t level = s->crunch;
  if (unpackcodes(s, 2, false) != 0) return -1;
  if (level != 2) qx_sound_crunch(s, 3);
  return 0;
}

int32_t qx_sound_getcodecount(int32_t level, int32_t size, int32_t stereo) {
  if (size <= 0) return 0;
  int32_t n = size >> 1, f = size >> 2;
  switch (level) {
    case 1: return stereo ? 2 * f : n;
    case 2: return stereo ? f : (n >> 1) + (n & 1);
    case 3: return stereo ? (f >> 1) + (f & 1) : (n >> 2) + (n % 4 != 0);
    case 4: return stereo ? f + (f & 1) : (n >> 1) + (n & 1);
    case 5: return stereo ? (f >> 1) + (f % 4 != 0) : (n >> 2) + (n % 4 != 0);
    default: return 0;
  }
}

void qx_sound_encodelog8(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count) {
  encodewith<log8, 1>(samples, codes, stereo, count);
}
void qx_sound_encodeadpcm4(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count) {
  encodewith<adpcm<4>, 2>(samples, codes, stereo, count);
}
void qx_sound_encodeadpcm2(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count) {
  encodewith<adpcm<2>, 3>(samples, codes, stereo, count);
}
void qx_sound_encodelog4(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count) {
  encodewith<logstep<4, 0, 255>, 4>(samples, codes, stereo, count);
}
void qx_sound_encodelog2(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count) {
  encodewith<logstep<2, 96, 160>, 5>(samples, codes, stereo, count);
}

void qx_sound_decodelog8(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size) {
  decodewith<log8, 1>(codes, samples, stereo, size);
}
void qx_sound_decodeadpcm4(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size) {
  decodewith<adpcm<4>, 2>(codes, samples, stereo, size);
}
void qx_sound_decodeadpcm2(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size) {
  decodewith<adpcm<2>, 3>(codes, samples, stereo, size);
}
void qx_sound_decodelog4(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size) {
  decodewith<logstep<4, 0, 255>, 4>(codes, samples, stereo, size);
}
void qx_sound_decodelog2(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size) {
  decodewith<logstep<2, 96, 160>, 5>(codes, samples, stereo, size);
}
