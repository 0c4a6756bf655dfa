// The picture cap of the image fuzz targets.
//
// A picture file may legitimately declare a huge picture in few bytes (a
// GIF of 260 million pixels fits in 99 KB): the reader then allocates,
// clears and decodes all of it, which is its job, and only slows a fuzz run
// past its time limit. So the targets skip an input whose declared picture
// is larger than kFuzzMostBytes, unless it is larger than the engine's whole
// memory arena (kFuzzArenaBytes): those still reach the reader, which must
// refuse them, or fail them softly at the allocation, at once. The readers'
// own tests cover large sizes; nothing here bounds what a reader accepts.
//
// Each peek reads the declared sizes where its reader finds them (the first
// picture of a GIF, every SIZX/SIZY child of a chunk file) and gives the
// raw bytes of that picture at 4 bytes a pixel, or 0 when the input is too
// short to say.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int64_t kFuzzMostBytes = int64_t{1} << 26;   // 16 M pixels of 4 bytes
constexpr int64_t kFuzzArenaBytes = int64_t{1} << 30;  // the engine's memory arena

inline uint32_t fuzz_le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
inline uint32_t fuzz_le32(const uint8_t* p) { return fuzz_le16(p) | fuzz_le16(p + 2) << 16; }
inline uint32_t fuzz_be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }

// Whether the target skips a picture of the declared bytes.
inline bool fuzz_pictureskipped(int64_t bytes) { return bytes > kFuzzMostBytes && bytes <= kFuzzArenaBytes; }

inline int64_t fuzz_pixels(int64_t sizex, int64_t sizey) {
  return sizex < 0 || sizey < 0 ? 0 : 4 * sizex * sizey;
}

// The first tag of four bytes (any case) at or after from; -1 for none.
inline int64_t fuzz_findtag(const uint8_t* d, size_t n, const char* tag, size_t from = 0) {
  for (size_t i = from; i + 4 <= n; ++i) {
    bool same = true;
    for (int k = 0; k < 4 && same; ++k) same = (d[i + k] | 0x20) == (tag[k] | 0x20);
    if (same) return static_cast<int64_t>(i);
  }
  return -1;
}

// The largest value of a child chunk of the tag (8-byte header, then a
// little-endian int), wherever one stands.
inline int64_t fuzz_largestchild(const uint8_t* d, size_t n, const char* tag) {
  int64_t most = 0;
  for (int64_t at = fuzz_findtag(d, n, tag); at >= 0; at = fuzz_findtag(d, n, tag, static_cast<size_t>(at) + 1))
    if (static_cast<size_t>(at) + 12 <= n) {
      const int64_t v = static_cast<int32_t>(fuzz_le32(d + at + 8));
      most = v > most ? v : most;
    }
  return most;
}

inline int64_t fuzz_peekchunks(const uint8_t* d, size_t n) {
  return fuzz_pixels(fuzz_largestchild(d, n, "sizx"), fuzz_largestchild(d, n, "sizy"));
}

inline int64_t fuzz_peekgif(const uint8_t* d, size_t n) {
  if (n < 13) return 0;
  size_t at = 13;
  if (d[10] & 0x80) at += 3 * (size_t{2} << (d[10] & 7));
  while (at < n && d[at] != 0x2C) {
    if (d[at] != 0x21) {
      ++at;
      continue;
    }
    at += 2;
    while (at < n && d[at] != 0) at += 1 + d[at];
    ++at;
  }
  return at + 10 <= n ? fuzz_pixels(fuzz_le16(d + at + 5), fuzz_le16(d + at + 7)) : 0;
}

inline int64_t fuzz_peekpcx(const uint8_t* d, size_t n) {
  if (n < 128) return 0;
  const int64_t sizex = int64_t{fuzz_le16(d + 8)} - fuzz_le16(d + 4) + 1;
  const int64_t stride = fuzz_le16(d + 66) > sizex ? fuzz_le16(d + 66) : sizex;
  return fuzz_pixels(stride, int64_t{fuzz_le16(d + 10)} - fuzz_le16(d + 6) + 1);
}

inline int64_t fuzz_peektga(const uint8_t* d, size_t n) {
  return n < 18 ? 0 : fuzz_pixels(fuzz_le16(d + 12), fuzz_le16(d + 14));
}

inline int64_t fuzz_peekbmp(const uint8_t* d, size_t n) {
  if (n < 26) return 0;
  const int64_t sizey = static_cast<int32_t>(fuzz_le32(d + 22));
  return fuzz_pixels(static_cast<int32_t>(fuzz_le32(d + 18)), sizey < 0 ? -sizey : sizey);
}

inline int64_t fuzz_peekdds(const uint8_t* d, size_t n) {
  return n < 20 ? 0 : fuzz_pixels(fuzz_le32(d + 16), fuzz_le32(d + 12));
}

inline int64_t fuzz_peekiff(const uint8_t* d, size_t n) {
  const int64_t at = fuzz_findtag(d, n, "BMHD");
  return at < 0 || static_cast<size_t>(at) + 12 > n ? 0 : fuzz_pixels(fuzz_be16(d + at + 8), fuzz_be16(d + at + 10));
}

// .lmr: two fields of four hexadecimal digits holding the size - 1.
inline int64_t fuzz_peeklmr(const uint8_t* d, size_t n) {
  if (n < 15) return 0;
  auto field = [d](size_t at) {
    int64_t v = 0;
    for (size_t i = at; i < at + 4; ++i) {
      const int c = d[i] | 0x20;
      v = v * 16 + (c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 0);
    }
    return v + 1;
  };
  return fuzz_pixels(field(6), field(11));
}
