// Sound editing: conversion, inserting and deleting samples, tones, copying,
// appending and mixing, volume, normalisation, smoothing and trimming.
//
// Every operation works on unpacked samples and leaves the sound at level 0.
// All but clear, insert, delete and append walk the samples through the
// per-sample access, whose bounds (reads outside are 0, writes outside are
// dropped) and clamping they rely on: the filters read their neighbours past
// either end as 0, and mono sounds store (left + right) >> 1.
#include "qx_sound.h"

#include <algorithm>
#include <cstring>

#include "qx_array.h"
#include "qx_mem.h"
#include "qx_trigtable.h"

constexpr char kSource[] = QX_SOURCE(qx_sound);

namespace {

// Bytes per frame.
int32_t framebytes(const qx_tsound* s) { return 2 << s->stereo; }

// Unpacks; false when the samples could not be had (short of memory).
bool unpacked(qx_tsound* s) {
  if (!s) return false;
  qx_sound_crunch(s, 0);
  return s->crunch == 0;
}

// A filter pass over both channels, in place and front to back: value i
// becomes the weighted sum of the values from i - Half to i + Half (those
// before i already filtered) shifted right by 4.
template <int Half>
void filter(qx_tsound* s, const int32_t (&weight)[2 * Half + 1]) {
  if (!unpacked(s)) return;
  int32_t n = qx_sound_getnbsample(s);
  for (int32_t i = 0; i < n; ++i) {
    int32_t l = 0, r = 0;
    for (int32_t k = -Half; k <= Half; ++k) {
      int32_t a, b;
      qx_sound_getsample(s, i + k, &a, &b);
      l += weight[k + Half] * a;
      r += weight[k + Half] * b;
    }
    qx_sound_setsample(s, i, l >> 4, r >> 4);
  }
}

// The tone generators' walk: from the last sample to the first, with the
// engine's sine of the truncated angle.
template <class F>
void tone(qx_tsound* s, int32_t freq, F add) {
  if (!unpacked(s)) return;
  float step = s->freq ? (static_cast<float>(freq) * 8192.0f) / static_cast<float>(s->freq) : 0.0f;
  float angle = 0.0f;
  for (int32_t i = qx_sound_getnbsample(s) - 1; i >= 0; --i) {
    int32_t l, r;
    qx_sound_getsample(s, i, &l, &r);
    int32_t d = add(qx_eng3d_getfsin(qx_ftoi(angle)));
    qx_sound_setsample(s, i, l + d, r + d);
    angle += step;
  }
}

}  // namespace

void qx_sound_convert(qx_tsound* s, int32_t freq, int32_t stereo) {
  if (!unpacked(s)) return;
  freq = freq < 1 ? 1 : freq;
  stereo = stereo < 0 ? 0 : stereo > 1 ? 1 : stereo;
  if (freq == s->freq && stereo == s->stereo) return;
  int32_t n = qx_sound_getnbsample(s);
  float count = static_cast<float>(n) * static_cast<float>(freq) / static_cast<float>(s->freq);
  if (!(count < 2147483648.0f)) return;  // more samples than a sound can hold
  qx_tsound* t = qx_sound_create(s->name, freq, stereo, qx_ftoi(count));
  if (!t) return;
  int32_t m = qx_sound_getnbsample(t);
  if (freq == s->freq) {
    for (int32_t i = 0; i < m; ++i) {
      int32_t l, r;
      qx_sound_getsample(s, i, &l, &r);
      qx_sound_setsample(t, i, l, r);
    }
  } else {
    if (s->freq > freq) {
      qx_sound_smooth(s);
      if ((s->freq >> 1) >= freq) qx_sound_smooth(s);
    }
    float step = static_cast<float>(s->freq) / static_cast<float>(freq), position = 0.0f;
    for (int32_t i = 0; i < m; ++i) {
      int32_t l, r;
      qx_sound_getsample(s, qx_ftoi(position), &l, &r);
      qx_sound_setsample(t, i, l, r);
      position += step;
    }
  }
  // The record keeps its address and its owner, and takes the new samples.
  if (s->buffer) qx_mem_dealloc(s->buffer, kSource, __LINE__);
  s->freq = t->freq;
  s->stereo = t->stereo;
  s->size = t->size;
  s->buffer = t->buffer;
  s->crunch = 0;
  s->crunchsize = t->size;
  t->buffer = nullptr;
  t->size = 0;
  qx_sound_free(t);
}

void qx_sound_insertsample(qx_tsound* s, int32_t count, int32_t position) {
  if (!s || count < 1 || position < 0 || position > qx_sound_getnbsample(s) || !unpacked(s)) return;
  // Counted in 64 bits: what would not fit a 32-bit size is refused.
  int64_t bytes = static_cast<int64_t>(count) * framebytes(s);
  if (bytes > INT32_MAX - 31 - static_cast<int64_t>(s->size)) return;
  void* cells = s->buffer;
  qx_array_insertblock(&s->size, &cells, 1, position * framebytes(s), static_cast<int32_t>(bytes), kSource, __LINE__);
  s->buffer = static_cast<uint8_t*>(cells);
  s->crunchsize = s->size;
}

void qx_sound_deletesample(qx_tsound* s, int32_t count, int32_t position) {
  int32_t n = qx_sound_getnbsample(s);
  if (!s || count < 1 || position < 0 || position > n || !unpacked(s)) return;
  if (static_cast<int64_t>(position) + count > n) return;
  void* cells = s->buffer;
  qx_array_deleteblock(&s->size, &cells, 1, position * framebytes(s), count * framebytes(s), kSource, __LINE__);
  s->buffer = static_cast<uint8_t*>(cells);
  s->crunchsize = s->size;
}

void qx_sound_clear(qx_tsound* s) {
  if (unpacked(s) && s->buffer) std::memset(s->buffer, 0, static_cast<size_t>(s->size));
}

void qx_sound_generatesinus(qx_tsound* s, int32_t freq, int32_t amplitude) {
  float a = static_cast<float>(amplitude);
  tone(s, freq, [a](float sine) { return qx_ftoi(sine * a); });
}

void qx_sound_generatesquare(qx_tsound* s, int32_t freq, int32_t amplitude) {
  tone(s, freq, [amplitude](float sine) { return sine >= 0.0f ? -amplitude : amplitude; });
}

void qx_sound_copysound(qx_tsound* s, int32_t position, qx_tsound* source) {
  if (!unpacked(s) || !unpacked(source)) return;
  int32_t n = qx_sound_getnbsample(source);
  for (int32_t i = 0; i < n; ++i) {
    int32_t l, r;
    qx_sound_getsample(source, i, &l, &r);
    qx_sound_setsample(s, position + i, l, r);
  }
}

void qx_sound_appendsound(qx_tsound* s, qx_tsound* source, int32_t position) {
  if (!unpacked(s) || !unpacked(source) || position < 0 || position > qx_sound_getnbsample(s)) return;
  int32_t bytes = source->size;
  if (bytes <= 0 || !source->buffer || bytes > INT32_MAX - 31 - s->size) return;
  // The source's bytes are copied out first: a sound appended to itself
  // would otherwise read its own array while it moves.
  void* copy = qx_mem_copyalloc(source->buffer, static_cast<uint32_t>(bytes), kSource, __LINE__);
  if (!copy) return;
  void* cells = s->buffer;
  qx_array_insertarray(&s->size, &cells, 1, position * framebytes(s), bytes, copy, kSource, __LINE__);
  s->buffer = static_cast<uint8_t*>(cells);
  s->crunchsize = s->size;
  qx_mem_dealloc(copy, kSource, __LINE__);
}

void qx_sound_changevolume(qx_tsound* s, float factor) {
  if (!unpacked(s)) return;
  for (int32_t i = qx_sound_getnbsample(s) - 1; i >= 0; --i) {
    int32_t l, r;
    qx_sound_getsample(s, i, &l, &r);
    qx_sound_setsample(s, i, qx_ftoi(static_cast<float>(l) * factor), qx_ftoi(static_cast<float>(r) * factor));
  }
}

void qx_sound_mixsound(qx_tsound* s, qx_tsound* source) {
  if (!unpacked(s) || !unpacked(source)) return;
  for (int32_t i = qx_sound_getnbsample(s) - 1; i >= 0; --i) {
    int32_t l, r, a, b;
    qx_sound_getsample(s, i, &l, &r);
    qx_sound_getsample(source, i, &a, &b);
    qx_sound_setsample(s, i, l + a, r + b);
  }
}

void qx_sound_normalize(qx_tsound* s, int32_t level) {
  if (!unpacked(s)) return;
  level = level < 0 ? 0 : level > 65535 ? 65535 : level;
  int32_t n = qx_sound_getnbsample(s), peak = 0;
  for (int32_t i = 0; i < n; ++i) {
    int32_t l, r;
    qx_sound_getsample(s, i, &l, &r);
    peak = std::max(peak, std::max(l < 0 ? -l : l, r < 0 ? -r : r));
  }
  if (peak == 0) return;  // silence has no scale: it stays silent
  for (int32_t i = 0; i < n; ++i) {
    int32_t l, r;
    qx_sound_getsample(s, i, &l, &r);
    qx_sound_setsample(s, i, level * l / peak, level * r / peak);
  }
}

void qx_sound_smooth(qx_tsound* s) {
  static constexpr int32_t kWeights[5] = {1, 3, 8, 3, 1};
  filter<2>(s, kWeights);
}

void qx_sound_smoothmore(qx_tsound* s) {
  static constexpr int32_t kWeights[9] = {1, 1, 2, 2, 4, 2, 2, 1, 1};
  filter<4>(s, kWeights);
}

void qx_sound_removesilence(qx_tsound* s) {
  if (!unpacked(s)) return;
  int32_t n = qx_sound_getnbsample(s);
  auto quiet = [s](int32_t i) {
    int32_t l, r;
    qx_sound_getsample(s, i, &l, &r);
    return l >= -2048 && l <= 2048 && r >= -2048 && r <= 2048;
  };
  int32_t lead = 0, trail = 0;
  while (lead < n && quiet(lead)) ++lead;
  while (trail < n && quiet(n - 1 - trail)) ++trail;
  if (static_cast<int64_t>(lead) + trail < n) {
    qx_sound_deletesample(s, trail, n - trail);
    qx_sound_deletesample(s, lead, 0);
  } else {
    qx_sound_deletesample(s, n, 0);
  }
}
