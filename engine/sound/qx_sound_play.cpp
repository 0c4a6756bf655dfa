// Sound playback: the driver's sound device opened and closed, the global
// volume, the cache of 16 named sounds, 3D placement and streamed music.
//
// Every operation first asks the driver whether the device is open and does
// nothing otherwise (the global volume can always be read and set). Channels
// belong to the device, which copies a sound's samples when it starts it, so
// freeing a cached sound never disturbs a channel playing it.
#include "qx_sound.h"

#include <cstring>

#include "qx_driver.h"
#include "qx_file.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_trigtable.h"

constexpr char kSource[] = QX_SOURCE(qx_sound);

namespace {

constexpr int32_t kSlots = 16;
constexpr int32_t kFreshAge = 16;       // the age of the slot the latest lookup used
constexpr int32_t kMusicBuffer = 16384; // bytes of music read per fill, and the stream's half

struct cacheslot {
  char name[512];    // empty: a free slot
  int32_t age;       // 16 just used, 0 free for reuse
  qx_tsound* sound;  // owned by the cache
};

struct soundplaystate {
  int32_t globalvolume = 256;  // 0..256, 256 unity
  cacheslot slots[kSlots];
  // Music: the buffer marks that music runs.
  uint8_t* musicbuffer;
  qx_twavheader* musicheader;
  int32_t musicfile = -1;
  int32_t musicposition;  // bytes of the data chunk read in the current pass
};

soundplaystate soundplay;

bool available() { return qx_driver_issoundenabled() != 0; }

int32_t scaled(int32_t volume) { return (volume * soundplay.globalvolume) >> 8; }

void emptyslot(cacheslot& slot) {
  if (slot.sound) qx_sound_free(slot.sound);
  slot.name[0] = 0;
  slot.age = 0;
  slot.sound = nullptr;
}

// The cache lookup of play2d and cache: ages every slot, then hits, fills
// the first empty slot, or replaces the first slot of age 0 once the new
// sound has loaded. The sound, or null.
qx_tsound* lookup(const char* name) {
  for (cacheslot& slot : soundplay.slots)
    if (slot.age > 0) --slot.age;
  for (cacheslot& slot : soundplay.slots) {
    if (slot.name[0] && qx_str_cmpcase(slot.name, name) == 0) {
      slot.age = kFreshAge;
      return slot.sound;
    }
  }
  cacheslot* target = nullptr;
  for (cacheslot& slot : soundplay.slots) {
    if (!slot.name[0]) {
      target = &slot;
      break;
    }
  }
  if (!target) {
    for (cacheslot& slot : soundplay.slots) {
      if (slot.age == 0) {
        target = &slot;
        break;
      }
    }
  }
  if (!target) return nullptr;
  qx_tsound* loaded = qx_sound_loadall(name);
  if (!loaded) return nullptr;
  emptyslot(*target);
  qx_str_copy(target->name, name);
  target->sound = loaded;
  target->age = kFreshAge;
  return loaded;
}

// The device reads a record through this (lent at install): unpacked first,
// as every operation that needs samples does.
int32_t readsound(qx_tsound* s, qx_tsounddata* data) {
  if (!s) return -1;
  qx_sound_crunch(s, 0);
  if (s->crunch != 0 || !s->buffer || s->size <= 0) return -1;
  *data = qx_tsounddata{s->buffer, s->size, s->freq, s->stereo};
  return 0;
}

// ---- 3D placement ----

struct placement {
  int32_t volume;  // distance volume, before the global volume
  int32_t pan;
};

placement place(float lx, float ly, float lz, int32_t yaw, float sx, float sy, float sz, int32_t volume,
                float maxdistance) {
  float dx = sx - lx, dy = sy - ly, dz = sz - lz;
  float d = qx_driver_fastsqrt(dx * dx + dy * dy + dz * dz);
  int32_t attenuation = d > maxdistance ? 0 : qx_ftoi(255.0f - d * 255.0f / maxdistance);
  volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
  int32_t direction = qx_eng3d_getargument(dx, dz);
  return {(attenuation * volume) >> 8, qx_ftoi(255.0f * qx_eng3d_getfsin(yaw - direction - 2048))};
}

// ---- Music ----

// One fill of the buffer from the data chunk, looping over it as often as
// the buffer needs (a chunk shorter than the buffer wraps more than once;
// an empty one gives silence). True when the fill went back to the start.
bool fillmusic() {
  const int32_t size = soundplay.musicheader->datasize;
  if (size <= 0) {
    std::memset(soundplay.musicbuffer, 0, kMusicBuffer);
    return true;
  }
  bool wrapped = false;
  int32_t filled = 0;
  while (filled < kMusicBuffer) {
    if (soundplay.musicposition >= size) {
      qx_file_seek(soundplay.musicfile, soundplay.musicheader->dataoffset, 0);
      soundplay.musicposition = 0;
      wrapped = true;
    }
    int32_t n = size - soundplay.musicposition;
    if (n > kMusicBuffer - filled) n = kMusicBuffer - filled;
    int32_t got = qx_file_read(soundplay.musicfile, soundplay.musicbuffer + filled, n);
    if (got < n) std::memset(soundplay.musicbuffer + filled + got, 0, static_cast<size_t>(n - got));
    soundplay.musicposition += n;
    filled += n;
  }
  return wrapped;
}

// Stops the stream (when the device is open) and frees the music's state.
void freemusic() {
  if (soundplay.musicbuffer && available()) qx_driver_soundresetdoublebuffer();
  if (soundplay.musicfile >= 0) qx_file_close(soundplay.musicfile);
  soundplay.musicfile = -1;
  if (soundplay.musicbuffer) qx_mem_dealloc(soundplay.musicbuffer, kSource, __LINE__);
  soundplay.musicbuffer = nullptr;
  if (soundplay.musicheader) qx_mem_dealloc(soundplay.musicheader, kSource, __LINE__);
  soundplay.musicheader = nullptr;
  soundplay.musicposition = 0;
}

}  // namespace

// ---- Playback ----

void qx_sound_install() { qx_driver_setsoundreader(readsound); }

void qx_sound_uninstall() { qx_driver_setsoundreader(nullptr); }

void qx_sound_init() {
  qx_sound_install();
  // A second init while sound is on keeps the device, its channels and the
  // cache: only the global volume starts again.
  if (!available()) {
    qx_driver_soundinit();
    for (cacheslot& slot : soundplay.slots) emptyslot(slot);
  }
  soundplay.globalvolume = 256;
}

void qx_sound_reset() {
  // The cache and the music are freed whether or not the device is still
  // open, so that nothing outlives the sound layer.
  for (cacheslot& slot : soundplay.slots) emptyslot(slot);
  freemusic();
  qx_driver_soundreset();
}

int32_t qx_sound_getglobalvolume() { return soundplay.globalvolume; }

int32_t qx_sound_setglobalvolume(int32_t volume) {
  soundplay.globalvolume = volume < 0 ? 0 : volume > 256 ? 256 : volume;
  return soundplay.globalvolume;
}

void qx_sound_mixer() {
  if (available()) qx_driver_soundmixer();
}

int32_t qx_sound_play2d(const char* name, int32_t volume, int32_t pitch, int32_t pan, int32_t flags) {
  if (!available() || !name || !name[0]) return -1;
  qx_tsound* s = lookup(name);
  qx_sound_crunch(s, 0);
  return qx_driver_soundplay(s, scaled(volume), pitch, pan, flags);
}

int32_t qx_sound_play3d(const char* name, float listenerx, float listenery, float listenerz, int32_t, int32_t yaw,
                        int32_t, float sourcex, float sourcey, float sourcez, int32_t volume, int32_t pitch,
                        float maxdistance, int32_t flags) {
  if (!available()) return -1;
  placement p = place(listenerx, listenery, listenerz, yaw, sourcex, sourcey, sourcez, volume, maxdistance);
  return qx_sound_play2d(name, p.volume, pitch, p.pan, flags);
}

void qx_sound_cache(const char* name) {
  if (available() && name && name[0]) lookup(name);
}

void qx_sound_uncache(const char* name) {
  if (!available() || !name || !name[0]) return;
  for (cacheslot& slot : soundplay.slots) {
    if (slot.name[0] && qx_str_cmpcase(slot.name, name) == 0) {
      emptyslot(slot);
      return;
    }
  }
}

void qx_sound_stop(int32_t channel) {
  if (available()) qx_driver_soundstop(channel);
}

void qx_sound_update2d(int32_t channel, int32_t volume, int32_t pitch, int32_t pan) {
  if (available()) qx_driver_soundupdate(channel, scaled(volume), pitch, pan);
}

void qx_sound_update3d(int32_t channel, float listenerx, float listenery, float listenerz, int32_t, int32_t yaw,
                       int32_t, float sourcex, float sourcey, float sourcez, int32_t volume, int32_t pitch,
                       float maxdistance) {
  if (!available()) return;
  placement p = place(listenerx, listenery, listenerz, yaw, sourcex, sourcey, sourcez, volume, maxdistance);
  qx_driver_soundupdate(channel, scaled(p.volume), pitch, p.pan);
}

int32_t qx_sound_getstate(int32_t channel) { return available() ? qx_driver_soundgetstate(channel) : 0; }

int32_t qx_sound_getpos(int32_t channel) { return available() ? qx_driver_soundgetpos(channel) : 0; }

// ---- Music ----

void qx_sound_initmusic(const char* filename, int32_t volume, int32_t pan) {
  if (!available()) return;
  freemusic();
  qx_twavheader* header = qx_sound_readwavheader(filename);
  if (!header) return;
  soundplay.musicheader = header;
  soundplay.musicbuffer = static_cast<uint8_t*>(qx_mem_clearalloc(kMusicBuffer, kSource, __LINE__));
  if (soundplay.musicbuffer) qx_file_open(filename, &soundplay.musicfile, QX_FILE_READ);
  if (!soundplay.musicbuffer || soundplay.musicfile < 0) {
    freemusic();
    return;
  }
  qx_file_seek(soundplay.musicfile, header->dataoffset, 0);
  soundplay.musicposition = 0;
  fillmusic();
  qx_driver_soundinitdoublebuffer(soundplay.musicbuffer, header->samplerate, header->channels - 1, kMusicBuffer,
                                  scaled(volume), pan);
  fillmusic();
}

int32_t qx_sound_updatemusic(int32_t volume, int32_t pan) {
  if (!available() || !soundplay.musicbuffer) return 1;
  if (qx_driver_soundwritedoublebuffer(soundplay.musicbuffer, scaled(volume), pan) == 0) return 0;
  return fillmusic() ? 1 : 0;
}

void qx_sound_resetmusic() { freemusic(); }
