// The software sound device: channels, the stream's double buffer and the
// resampling mix. See the header for the device values.
#include "qx_lowdriver_sounddevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Channel flags (bit 0 is added to the caller's).
constexpr uint32_t kInUse = 1;
constexpr uint32_t kKeep = 2;
constexpr uint32_t kLoop = 4;
constexpr uint32_t kNoTakeover = 8;

// Stream flags: active, and the next refill goes to the first half.
constexpr uint32_t kStreamActive = 1;
constexpr uint32_t kStreamFirstHalf = 2;

// Output frames mixed per pass of the render (the accumulator's size).
constexpr int32_t kBlock = 1024;
constexpr uint64_t kOne = uint64_t{1} << 32;  // one frame in cursor units

struct channel {
  uint32_t flags;          // 0 free, else the play flags with kInUse
  int32_t basefrequency;   // the sound's rate, Hz
  int16_t* samples;        // frames x (1 + stereo) samples
  int32_t frames;          // whole frames held
  int32_t stereo;          // 0 mono, 1 stereo
  bool owned;              // the channel frees samples (not the stream's buffer)
  bool playing;            // the cursor runs; cleared when a one-shot ends
  // Play cursor and its step per output frame, in frames with 32 fraction
  // bits; the step is frequency / output rate.
  uint64_t cursor;
  uint64_t step;
  int32_t attenuation;     // hundredths of a decibel
  int32_t frequency;       // Hz
  int32_t pan;             // -2550..2550
  int32_t gainleft;        // sample scale of each side, 65536 = unity
  int32_t gainright;
};

struct sounddevicestate {
  std::mutex lock;  // every operation and the render
  bool enabled;
  channel channels[QX_SOUNDDEVICE_NBCHANNEL];
  uint32_t streamflags;
  int32_t streamchannel;
  int16_t* streambuffer;  // two halves, owned by the stream
  int32_t streamhalf;     // bytes of one half, whole frames
};

sounddevicestate sounddevice;

using guard = std::lock_guard<std::mutex>;

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Volume 0..255 to hundredths of a decibel.
int32_t attenuation(int32_t volume) {
  if (volume <= 0) return -10000;
  if (volume >= 255) return 0;
  return static_cast<int32_t>(-2000.0 * std::log10(255.0 / volume));
}

void setvolume(channel& c, int32_t volume, int32_t pitch, int32_t pan) {
  volume = clamp(volume, 0, 255);
  pitch = clamp(pitch, 0, 8192);
  pan = clamp(pan, -255, 255);
  c.attenuation = attenuation(volume);
  c.frequency = static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>((static_cast<int64_t>(c.basefrequency) * pitch) >> 8, 100), 100000));
  c.step = (static_cast<uint64_t>(c.frequency) << 32) / QX_SOUNDDEVICE_RATE;
  c.pan = pan * 10;
  double gain = std::pow(10.0, c.attenuation / 2000.0) * 65536.0;
  double left = c.pan > 0 ? (2550 - c.pan) / 2550.0 : 1.0;
  double right = c.pan < 0 ? (2550 + c.pan) / 2550.0 : 1.0;
  c.gainleft = static_cast<int32_t>(std::lround(gain * left));
  c.gainright = static_cast<int32_t>(std::lround(gain * right));
}

void release(channel& c) {
  if (c.owned) std::free(c.samples);
  c = channel{};
}

// The channel a new sound takes: the first free one, else the first whose
// flags hold none of keep, loop and never-taken-over (released); -1 if none.
int32_t takechannel() {
  for (int32_t i = 0; i < QX_SOUNDDEVICE_NBCHANNEL; ++i)
    if (sounddevice.channels[i].flags == 0) return i;
  for (int32_t i = 0; i < QX_SOUNDDEVICE_NBCHANNEL; ++i) {
    if ((sounddevice.channels[i].flags & (kKeep | kLoop | kNoTakeover)) == 0) {
      release(sounddevice.channels[i]);
      return i;
    }
  }
  return -1;
}

// Starts samples on a channel taken by the rule above; the channel, or -1
// (samples are then the caller's to free).
int32_t start(int16_t* samples, bool owned, int32_t frames, int32_t stereo, int32_t frequency, int32_t volume,
              int32_t pitch, int32_t pan, int32_t flags) {
  int32_t n = takechannel();
  if (n < 0) return -1;
  channel& c = sounddevice.channels[n];
  c.flags = static_cast<uint32_t>(flags) | kInUse;
  c.basefrequency = frequency;
  c.samples = samples;
  c.owned = owned;
  c.frames = frames;
  c.stereo = stereo;
  c.playing = true;
  c.cursor = 0;
  setvolume(c, volume, pitch, pan);
  return n;
}

channel* inuse(int32_t n) {
  if (!sounddevice.enabled || n < 0 || n >= QX_SOUNDDEVICE_NBCHANNEL) return nullptr;
  channel& c = sounddevice.channels[n];
  return c.flags ? &c : nullptr;
}

int32_t position(const channel& c) { return static_cast<int32_t>(c.cursor >> 32) * (2 << c.stereo); }

void stopstream() {
  if (!(sounddevice.streamflags & kStreamActive)) return;
  channel& c = sounddevice.channels[sounddevice.streamchannel];
  if (c.flags && c.samples == sounddevice.streambuffer) release(c);
  std::free(sounddevice.streambuffer);
  sounddevice.streambuffer = nullptr;
  sounddevice.streamflags = 0;
  sounddevice.streamhalf = 0;
}

// ---- The mix ----

// n frames of a channel whose every frame pair (i, i + 1) lies inside the
// samples, into acc; linear interpolation on 15 fraction bits. Frames at the
// sound's own rate take the straight loop.
template <int Stereo>
void run(channel& c, int32_t* acc, int32_t n) {
  const int16_t* s = c.samples;
  const int32_t gl = c.gainleft, gr = c.gainright;
  uint64_t cur = c.cursor;
  if (c.step == kOne && (cur & (kOne - 1)) == 0) {
    const int16_t* p = s + (cur >> 32) * (1 + Stereo);
    for (int32_t j = 0; j < n; ++j) {
      int32_t l = p[j * (1 + Stereo)];
      int32_t r = Stereo ? p[j * 2 + 1] : l;
      acc[2 * j] += (l * gl) >> 16;
      acc[2 * j + 1] += (r * gr) >> 16;
    }
    c.cursor = cur + static_cast<uint64_t>(n) * kOne;
    return;
  }
  const uint64_t step = c.step;
  for (int32_t j = 0; j < n; ++j) {
    const int16_t* p = s + (cur >> 32) * (1 + Stereo);
    int32_t f = static_cast<int32_t>((cur >> 17) & 0x7FFF);
    int32_t l = p[0] + (((p[1 + Stereo] - p[0]) * f) >> 15);
    int32_t r = l;
    if (Stereo) r = p[1] + (((p[3] - p[1]) * f) >> 15);
    acc[2 * j] += (l * gl) >> 16;
    acc[2 * j + 1] += (r * gr) >> 16;
    cur += step;
  }
  c.cursor = cur;
}

// The last frame, whose partner is the first frame of a looping sound and
// itself otherwise.
void lastframe(channel& c, int32_t* acc) {
  const int32_t width = 1 + c.stereo;
  const int16_t* p = c.samples + static_cast<size_t>(c.frames - 1) * width;
  const int16_t* q = (c.flags & kLoop) ? c.samples : p;
  int32_t f = static_cast<int32_t>((c.cursor >> 17) & 0x7FFF);
  int32_t l = p[0] + (((q[0] - p[0]) * f) >> 15);
  int32_t r = c.stereo ? p[1] + (((q[1] - p[1]) * f) >> 15) : l;
  acc[0] += (l * c.gainleft) >> 16;
  acc[1] += (r * c.gainright) >> 16;
  c.cursor += c.step;
}

// A looping cursor past the end wraps; a one-shot's ends the sound (cursor
// back to 0). False when the channel stopped.
bool wrap(channel& c) {
  const uint64_t end = static_cast<uint64_t>(c.frames) << 32;
  if (c.cursor < end) return true;
  if (c.flags & kLoop) {
    c.cursor %= end;
    return true;
  }
  c.playing = false;
  c.cursor = 0;
  return false;
}

void mixchannel(channel& c, int32_t* acc, int32_t n) {
  const uint64_t last = static_cast<uint64_t>(c.frames - 1) << 32;
  while (n > 0 && wrap(c)) {
    int32_t k = 1;
    if (c.cursor < last) {
      uint64_t room = (last - c.cursor + c.step - 1) / c.step;
      k = room < static_cast<uint64_t>(n) ? static_cast<int32_t>(room) : n;
      if (c.stereo) run<1>(c, acc, k);
      else run<0>(c, acc, k);
    } else {
      lastframe(c, acc);
    }
    acc += 2 * k;
    n -= k;
  }
  wrap(c);
}

}  // namespace

// ---- The driver's sound operations ----

int32_t qx_sounddevice_issoundenabled() {
  guard g(sounddevice.lock);
  return sounddevice.enabled ? 1 : 0;
}

int32_t qx_sounddevice_soundinit() {
  guard g(sounddevice.lock);
  if (sounddevice.enabled) return -1;
  for (channel& c : sounddevice.channels) c = channel{};
  sounddevice.streamflags = 0;
  sounddevice.enabled = true;
  return 0;
}

int32_t qx_sounddevice_soundreset() {
  guard g(sounddevice.lock);
  if (!sounddevice.enabled) return 0;
  stopstream();
  for (channel& c : sounddevice.channels) release(c);
  sounddevice.enabled = false;
  return 0;
}

int32_t qx_sounddevice_soundplay(qx_tsound* sound, int32_t volume, int32_t pitch, int32_t pan, int32_t flags) {
  // The sound is read and copied before the lock is taken, so that a long
  // unpack never holds up the mix; the device is opened and closed only by
  // the caller's own thread, so enabled does not change meanwhile.
  if (!qx_sounddevice_issoundenabled() || !sound) return -1;
  qx_tsounddata d{};
  if (qx_lowdriver_services()->soundread(sound, &d) != 0 || !d.samples || d.stereo < 0 || d.stereo > 1) return -1;
  int32_t frames = d.size / (2 << d.stereo);
  if (frames <= 0) return -1;
  size_t bytes = static_cast<size_t>(frames) * (2u << d.stereo);
  auto* copy = static_cast<int16_t*>(std::malloc(bytes));
  if (!copy) return -1;
  std::memcpy(copy, d.samples, bytes);
  guard g(sounddevice.lock);
  int32_t n = sounddevice.enabled
                  ? start(copy, true, frames, d.stereo, d.frequency < 1 ? 1 : d.frequency, volume, pitch, pan, flags)
                  : -1;
  if (n < 0) {
    std::free(copy);
    return -1;
  }
  return (flags & (kKeep | kLoop)) ? n : -1;
}

int32_t qx_sounddevice_soundstop(int32_t n) {
  guard g(sounddevice.lock);
  if (channel* c = inuse(n)) release(*c);
  return 0;
}

int32_t qx_sounddevice_soundupdate(int32_t n, int32_t volume, int32_t pitch, int32_t pan) {
  guard g(sounddevice.lock);
  channel* c = inuse(n);
  if (c && c->playing) setvolume(*c, volume, pitch, pan);
  return 0;
}

int32_t qx_sounddevice_soundmixer() {
  guard g(sounddevice.lock);
  if (!sounddevice.enabled) return 0;
  for (channel& c : sounddevice.channels)
    if (c.flags && !c.playing && !(c.flags & kKeep)) release(c);
  return 0;
}

int32_t qx_sounddevice_soundgetstate(int32_t n) {
  guard g(sounddevice.lock);
  channel* c = inuse(n);
  return c && c->playing ? 0 : -1;
}

int32_t qx_sounddevice_soundgetpos(int32_t n) {
  guard g(sounddevice.lock);
  channel* c = inuse(n);
  return c ? position(*c) : 0;
}

int32_t qx_sounddevice_soundinitdoublebuffer(const void* data, int32_t frequency, int32_t stereo, int32_t size,
                                             int32_t volume, int32_t pan) {
  guard g(sounddevice.lock);
  if (!sounddevice.enabled || (sounddevice.streamflags & kStreamActive) || !data) return -1;
  stereo = clamp(stereo, 0, 1);
  const int32_t frame = 2 << stereo;
  const int32_t half = size > 0 ? size / frame * frame : 0;
  if (half <= 0 || half > INT32_MAX / 2) return -1;
  auto* buffer = static_cast<int16_t*>(std::calloc(2, static_cast<size_t>(half)));
  if (!buffer) return -1;
  std::memcpy(buffer, data, static_cast<size_t>(half));
  int32_t n = start(buffer, false, 2 * half / frame, stereo, frequency < 1 ? 1 : frequency, volume, 256, pan,
                    kLoop | kNoTakeover);
  if (n < 0) {
    std::free(buffer);
    return -1;
  }
  sounddevice.streamflags = kStreamActive;
  sounddevice.streamchannel = n;
  sounddevice.streambuffer = buffer;
  sounddevice.streamhalf = half;
  return 0;
}

int32_t qx_sounddevice_soundwritedoublebuffer(const void* data, int32_t volume, int32_t pan) {
  guard g(sounddevice.lock);
  if (!sounddevice.enabled || !(sounddevice.streamflags & kStreamActive)) return -1;
  const int32_t half = sounddevice.streamhalf;
  channel& c = sounddevice.channels[sounddevice.streamchannel];
  const bool ours = c.flags && c.samples == sounddevice.streambuffer;
  const int32_t at = ours ? position(c) : 0;
  const bool first = sounddevice.streamflags & kStreamFirstHalf;
  if (first ? at < half : at >= half) return 0;
  sounddevice.streamflags ^= kStreamFirstHalf;
  if (data)
    std::memcpy(reinterpret_cast<uint8_t*>(sounddevice.streambuffer) + (first ? 0 : half), data,
                static_cast<size_t>(half));
  if (ours && c.playing) setvolume(c, volume, 256, pan);
  return 1;
}

uint32_t qx_sounddevice_streamhalf() {
  guard g(sounddevice.lock);
  return sounddevice.enabled && (sounddevice.streamflags & kStreamActive) ? static_cast<uint32_t>(sounddevice.streamhalf)
                                                                           : 0;
}

int32_t qx_sounddevice_soundresetdoublebuffer() {
  guard g(sounddevice.lock);
  if (sounddevice.enabled) stopstream();
  return 0;
}

void qx_sounddevice_fill(qx_tlowdriver* t) {
  t->issoundenabled = qx_sounddevice_issoundenabled;
  t->soundinit = qx_sounddevice_soundinit;
  t->soundreset = qx_sounddevice_soundreset;
  t->soundplay = qx_sounddevice_soundplay;
  t->soundstop = qx_sounddevice_soundstop;
  t->soundupdate = qx_sounddevice_soundupdate;
  t->soundmixer = qx_sounddevice_soundmixer;
  t->soundgetstate = qx_sounddevice_soundgetstate;
  t->soundgetpos = qx_sounddevice_soundgetpos;
  t->soundinitdoublebuffer = qx_sounddevice_soundinitdoublebuffer;
  t->soundwritedoublebuffer = qx_sounddevice_soundwritedoublebuffer;
  t->soundresetdoublebuffer = qx_sounddevice_soundresetdoublebuffer;
}

// ---- The mix ----

void qx_sounddevice_render(int16_t* out, int32_t frames) {
  int32_t acc[2 * kBlock];
  guard g(sounddevice.lock);
  while (frames > 0) {
    const int32_t n = frames < kBlock ? frames : kBlock;
    std::memset(acc, 0, sizeof(int32_t) * 2 * static_cast<size_t>(n));
    if (sounddevice.enabled) {
      for (channel& c : sounddevice.channels)
        if (c.flags && c.playing) mixchannel(c, acc, n);
    }
    for (int32_t i = 0; i < 2 * n; ++i) out[i] = static_cast<int16_t>(clamp(acc[i], -32768, 32767));
    out += 2 * n;
    frames -= n;
  }
}

// ---- Inspection ----

int32_t qx_sounddevice_getchannel(int32_t n, qx_tsounddevicechannel* info) {
  guard g(sounddevice.lock);
  if (!sounddevice.enabled || n < 0 || n >= QX_SOUNDDEVICE_NBCHANNEL || !info) return -1;
  const channel& c = sounddevice.channels[n];
  *info = qx_tsounddevicechannel{c.flags,      c.basefrequency, c.attenuation,
                                 c.frequency,  c.pan,           c.playing ? 1 : 0,
                                 c.flags ? position(c) : 0, c.frames * (2 << c.stereo)};
  return 0;
}
