// The software voice mixer. See the header for what a buffer holds.
#include "qx_soundmixer.h"
#include "qx_kesbind.h"

#include <cstring>

#include "qx_driver.h"
#include "qx_kestools.h"
#include "qx_mem.h"
#include "qx_virtualmem.h"

constexpr char kSource[] = QX_SOURCE(qx_soundmixer);

namespace {

// The final shift in update stops at 4, enough for 16 full-scale voices, and init asks for 16
// block descriptors, so a higher count has to change both.
constexpr int32_t kVoices = 16;
constexpr int32_t kAllocated = 1, kPlaying = 2, kLoop = 4, kEnd = 8;
// The largest output rate whose 8.8 step stays within 32 bits.
constexpr int32_t kMaxRate = 0x7FFFFF;

// The source path and line the ginstall binding's report names.
constexpr const char* kReportFile = "../../sources/qx_soundmixer";
constexpr int32_t kGinstallLine = 45;

struct soundmixerstate {
  int32_t installed;
  int32_t memorysize;
  void* memory;           // the voices' samples live here
  qx_tvirtualmem* range;  // hands out blocks of memory, 16 descriptors
  qx_tsoundmixervoice voices[kVoices];
  int32_t channels;       // 1 or 2, kept; the mix is always stereo
  int32_t rate;           // output rate, Hz
  int32_t buffersize;     // bytes of the mix buffer
  // Owned here although init hands the pointer out, so a caller's copy dies with reset.
  int32_t* buffer;        // buffersize / 8 frames of two sums
  int32_t peak;           // most voices mixed by one update since init
};

soundmixerstate soundmixer;

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Gate for the voice calls: null unless the mixer is installed, n is in range and the voice is
// allocated. Flags left over after a reset therefore stay out of reach.
qx_tsoundmixervoice* allocated(int32_t n) {
  if (!soundmixer.installed || n < 0 || n >= kVoices) return nullptr;
  qx_tsoundmixervoice& v = soundmixer.voices[n];
  return (v.flags & kAllocated) ? &v : nullptr;
}

qx_tsoundmixervoice* playing(int32_t n) {
  qx_tsoundmixervoice* v = allocated(n);
  return v && (v->flags & kPlaying) ? v : nullptr;
}

// Rate, volume and pan as play and change store them.
void setsound(qx_tsoundmixervoice& v, int32_t rate, int32_t volume, int32_t pan) {
  // A rate of 0 gives a step of 0 in the mix, so the voice holds one sample and does not reach its
  // end.
  v.rate = rate < 0 ? 0 : rate;
  v.pan = clamp(pan, -255, 255);
  v.volume = clamp(volume, 0, 255);
}

// The end of the samples reached: a loop wraps the index (and marks the
// wrap), a one-shot ends with its index at 0. True while the voice goes on.
bool atend(qx_tsoundmixervoice& v, int64_t& index, int64_t end) {
  if (index < end) return true;
  v.flags |= kEnd;
  if (v.flags & kLoop) {
    // Modulo rather than one subtraction, because a high voice rate can jump several lengths at
    // once: with end 2, index 7 becomes 1.
    index %= end;
    return true;
  }
  v.flags &= ~kPlaying;
  index = 0;
  return false;
}

// One voice into the buffer; one loop per combination of mono or stereo,
// the output rate or another, unity or scaled gain. The step and index are
// 64-bit so that no voice rate can make them wrap.
template <int Stereo, bool SameRate, bool Unity>
void mixvoice(qx_tsoundmixervoice& v, int32_t* out, int32_t frames, int64_t& index, int64_t end, int64_t step,
              int32_t gl, int32_t gr) {
  const auto* s = static_cast<const int16_t*>(v.data);
  int64_t fraction = 0;
  // The starting index can already equal end: a stereo voice of 6 bytes holds one whole frame, and
  // position 5 gives index 1. Testing first keeps the read below inside the samples.
  if (!atend(v, index, end)) return;
  for (int32_t j = 0; j < frames; ++j) {
    int32_t l = s[index * (1 + Stereo)];
    int32_t r = Stereo ? s[index * 2 + 1] : l;
    if (Unity) {
      out[2 * j] += l;
      out[2 * j + 1] += r;
    } else {
      // Gain is in 256ths: gain 128 turns a sample of 1000 into 500. The result is added, since
      // earlier voices have already left their sums here.
      out[2 * j] += (gl * l) >> 8;
      out[2 * j + 1] += (gr * r) >> 8;
    }
    if (SameRate) {
      ++index;
    } else {
      // Carries the 8.8 remainder from frame to frame. With step 384 (1.5 samples) the index moves
      // by 1 and keeps 128, then moves by 2 and keeps 0.
      fraction += step;
      index += fraction >> 8;
      fraction &= 255;
    }
    if (!atend(v, index, end)) return;
  }
}

// Picks the specialised loop once per voice, so the tests on rate and gain stay out of the
// per-sample work.
template <int Stereo>
void mixvoice(qx_tsoundmixervoice& v, int32_t* out, int32_t frames, int64_t& index, int64_t end, int32_t gl,
              int32_t gr) {
  const bool same = v.rate == soundmixer.rate;
  // Full volume needs its own case, because a gain of 255 in the scaled path would turn 1000 into
  // 996.
  const bool unity = v.volume == 255 && v.pan == 0;
  // Source samples per output frame, times 256: a 22050 Hz voice at 44100 Hz output gives 128, so
  // each sample is used twice.
  const int64_t step = (static_cast<int64_t>(v.rate) << 8) / soundmixer.rate;
  if (same && unity) mixvoice<Stereo, true, true>(v, out, frames, index, end, step, gl, gr);
  else if (same) mixvoice<Stereo, true, false>(v, out, frames, index, end, step, gl, gr);
  else if (unity) mixvoice<Stereo, false, true>(v, out, frames, index, end, step, gl, gr);
  else mixvoice<Stereo, false, false>(v, out, frames, index, end, step, gl, gr);
}

}  // namespace

// ---- Mixer ----

void* qx_soundmixer_init(int32_t channels, int32_t buffersize, int32_t rate, int32_t memorysize) {
  if (soundmixer.installed) return nullptr;
  // Reset leaves the voices' flags and the peak as they were, so they are wiped here. This happens
  // even if the arguments are then refused.
  soundmixer = soundmixerstate{};
  if (buffersize < 1024 || buffersize % 4 != 0 || (channels != 1 && channels != 2)) return nullptr;
  // The rate divides the step, and rate << 8 must stay within 32 bits.
  if (rate < 1 || rate > kMaxRate) return nullptr;
  void* memory = qx_mem_alloc(static_cast<uint32_t>(memorysize), kSource, __LINE__);
  // A null block is accepted only for a memory size of 0. Any earlier failure leaves range null,
  // which also skips the buffer, so one test of buffer below covers all three allocations.
  qx_tvirtualmem* range =
      memory || memorysize == 0 ? qx_virtualmem_new(qx_to32(memory), static_cast<uint32_t>(memorysize), 16) : nullptr;
  auto* buffer = range ? static_cast<int32_t*>(qx_mem_alloc(static_cast<uint32_t>(buffersize), kSource, __LINE__))
                       : nullptr;
  if (!buffer) {
    if (range) qx_virtualmem_free(range);
    if (memory) qx_mem_dealloc(memory, kSource, __LINE__);
    return nullptr;
  }
  // State is stored only once everything is allocated, so a failed init leaves the mixer not
  // installed.
  soundmixer.installed = 1;
  soundmixer.memorysize = memorysize;
  soundmixer.memory = memory;
  soundmixer.range = range;
  soundmixer.channels = channels;
  soundmixer.rate = rate;
  soundmixer.buffersize = buffersize;
  soundmixer.buffer = buffer;
  return buffer;
}

void qx_soundmixer_reset() {
  if (!soundmixer.installed) return;
  soundmixer.installed = 0;
  qx_virtualmem_free(soundmixer.range);
  if (soundmixer.memory) qx_mem_dealloc(soundmixer.memory, kSource, __LINE__);
  qx_mem_dealloc(soundmixer.buffer, kSource, __LINE__);
  soundmixer.range = nullptr;
  soundmixer.memory = nullptr;
  soundmixer.buffer = nullptr;
}

void qx_soundmixer_update() {
  if (!soundmixer.installed) return;
  // Voices add into the buffer, so it has to start from silence.
  std::memset(soundmixer.buffer, 0, static_cast<size_t>(soundmixer.buffersize));
  const int32_t frames = soundmixer.buffersize / 8;
  int32_t count = 0;
  for (qx_tsoundmixervoice& v : soundmixer.voices) {
    if ((v.flags & (kAllocated | kPlaying)) != (kAllocated | kPlaying)) continue;
    // The estimate is pulled forward to the mixed position when it lags behind, and left alone
    // when it is ahead.
    if (v.position > v.estimated) v.estimated = v.position;
    const int32_t width = 2 << v.stereo;
    // Bytes become whole samples or frames here, and are turned back after mixvoice has moved
    // index by reference.
    int64_t index = v.position / width;
    const int64_t end = v.size / width;
    int32_t gl = v.volume, gr = v.volume;
    // Pan only lowers the opposite side: pan 100 at volume 200 gives left 155 * 200 / 255 = 121
    // and leaves right at 200.
    if (v.pan > 0) gl = (255 - v.pan) * v.volume / 255;
    if (v.pan < 0) gr = (255 + v.pan) * v.volume / 255;
    if (v.stereo) mixvoice<1>(v, soundmixer.buffer, frames, index, end, gl, gr);
    else mixvoice<0>(v, soundmixer.buffer, frames, index, end, gl, gr);
    v.position = static_cast<int32_t>(index * width);
    ++count;
  }
  if (count > soundmixer.peak) soundmixer.peak = count;
  // The peak does not fall between inits, so the level does not jump up when voices stop. Four
  // voices at 32767 sum to 131068, and a shift of 2 brings that back to 32767; a single voice is
  // shifted by 2 as well.
  const int32_t shift = soundmixer.peak == 0 ? 0 : soundmixer.peak <= 4 ? 2 : soundmixer.peak <= 8 ? 3 : 4;
  if (shift) {
    for (int32_t i = 0; i < soundmixer.buffersize / 4; ++i) soundmixer.buffer[i] >>= shift;
  }
}

void qx_soundmixer_updateestimation() {
  if (!soundmixer.installed) return;
  for (qx_tsoundmixervoice& v : soundmixer.voices) {
    if ((v.flags & (kAllocated | kPlaying)) != (kAllocated | kPlaying)) continue;
    int32_t t = qx_driver_gettimer();
    // Milliseconds times bytes per second: 20 ms of a mono voice at 44100 Hz is 1764 bytes.
    int32_t advance = t * v.rate * (2 << v.stereo) / 1000;
    v.estimated = (v.estimated + advance) % v.size;
  }
}

// ---- Voices ----

void* qx_soundmixer_allocvoice(int32_t n, int32_t stereo, int32_t size) {
  // The minimum of 4 bytes guarantees one whole frame even in stereo, so the modulo by length in
  // atend and in the estimation has a non-zero divisor.
  if (!soundmixer.installed || n < 0 || n >= kVoices || (stereo != 0 && stereo != 1) || size < 4 || size % 2 != 0)
    return nullptr;
  qx_tsoundmixervoice& v = soundmixer.voices[n];
  if (v.flags & kAllocated) return nullptr;
  // Position, rate, volume and pan keep the values of the voice's previous use until playvoice
  // sets them.
  v.flags = kAllocated;
  v.stereo = stereo;
  v.size = size;
  qx_tvirtualmemblock* block = nullptr;
  uint32_t address = qx_virtualmem_alloc(soundmixer.range, &block, static_cast<uint32_t>(size), kSource, __LINE__);
  if (!block) {
    v.flags = 0;
    return nullptr;
  }
  v.block = block;
  v.data = qx_from32(address);
  return v.data;
}

void qx_soundmixer_freevoice(int32_t n) {
  qx_tsoundmixervoice* v = allocated(n);
  if (!v) return;
  v->flags = 0;
  qx_virtualmem_dealloc(soundmixer.range, v->block, kSource, __LINE__);
  v->block = nullptr;
  v->data = nullptr;
}

int32_t qx_soundmixer_findfreevoice() {
  if (!soundmixer.installed) return -1;
  for (int32_t i = 0; i < kVoices; ++i)
    if (!(soundmixer.voices[i].flags & kAllocated)) return i;
  return -1;
}

void qx_soundmixer_playvoice(int32_t n, int32_t position, int32_t rate, int32_t volume, int32_t pan,
                             int32_t flags) {
  qx_tsoundmixervoice* v = allocated(n);
  if (!v || (v->flags & kPlaying)) return;
  // Assigning the whole word also drops an end mark left by the previous run.
  v->flags = kAllocated | kPlaying | (flags & kLoop);
  v->position = v->estimated = clamp(position, 0, v->size - 1);
  setsound(*v, rate, volume, pan);
}

void qx_soundmixer_stopvoice(int32_t n) {
  // A one-shot that finished by itself is no longer playing, so its end mark survives this call
  // and can still be read.
  if (qx_tsoundmixervoice* v = playing(n)) v->flags &= ~(kPlaying | kLoop | kEnd);
}

void qx_soundmixer_getvoicestate(int32_t n, int32_t* position, int32_t* estimated, int32_t* rate, int32_t* volume,
                                 int32_t* pan, int32_t* flags) {
  const qx_tsoundmixervoice* v = allocated(n);
  // A zeroed voice supplies the answers for a refused number, and null out-pointers are skipped.
  const qx_tsoundmixervoice none{};
  if (!v) v = &none;
  if (position) *position = v->position;
  if (estimated) *estimated = v->estimated;
  if (rate) *rate = v->rate;
  if (volume) *volume = v->volume;
  if (pan) *pan = v->pan;
  if (flags) *flags = v->flags;
}

void qx_soundmixer_changevoicestate(int32_t n, int32_t position, int32_t estimated, int32_t rate, int32_t volume,
                                    int32_t pan, int32_t flags) {
  qx_tsoundmixervoice* v = playing(n);
  if (!v) return;
  v->flags = (v->flags & ~(kLoop | kEnd)) | (flags & kLoop);
  if (position >= v->size) position = estimated = v->size - 1;
  else if (position < 0) position = estimated = 0;
  v->position = position;
  v->estimated = estimated;
  setsound(*v, rate, volume, pan);
}

// ---- Script operations ----

int32_t qx_soundmixer_scriptginstall(qx_tkesclass* c) {
  // Caught before the binding below uses the class.
  if (!c) {
    qx_kestools_reporterror(kReportFile, kGinstallLine);
    return 0;
  }
  return qx_soundmixer_ginstall(c);
}

int32_t qx_soundmixer_ginstall(qx_tkesclass* c) {
  QX_KES_BIND(c, QX_SOUNDMIXER_GFUNCS);
  return 0;
}
