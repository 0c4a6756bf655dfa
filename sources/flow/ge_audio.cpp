// ge_audio: the game's sound manager (see ge_audio.hpp).
#include "ge_audio.hpp"

#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "qx_driver.h"
#include "qx_file.h"
#include "qx_lowmem.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_sys.h"

namespace {

// Guards the two per-channel arrays; the -1 that play2d gives for a sound played once or refused
// fails here.
bool ischannel(int32_t c) { return c >= 0 && c < GE_AUDIO_NBCHANNEL; }

}  // namespace

// Types start at 0, so applyvolumes treats a channel as started outside the manager until play
// records it.
ge_audio::ge_audio() {
  for (int32_t& v : volumes) v = 255;
}

ge_audio::~ge_audio() { clearplaylist(); }

int32_t ge_audio::getlevel(int32_t type) {
  if (type == GE_AUDIO_SOUND) return ge_game::getsoundvolume();
  if (type == GE_AUDIO_MUSIC) return ge_game::getmusicvolume();
  return 0;
}

// ---- Playing ----

int32_t ge_audio::play(const char* name, int32_t type, int32_t flags, int32_t volume, int32_t pitch, int32_t pan) {
  // The product is divided last, in integers: volume 200 at level 128 gives 25600 / 255 = 100. A
  // type other than the two known ones has level 0 and plays silent.
  int32_t level = getlevel(type);
  int32_t channel = qx_sound_play2d(name, volume * level / 255, pitch, pan, flags);
  // Every play reads the file afresh.
  qx_sound_uncache(name);
  // The unscaled volume is recorded, so applyvolumes can rescale from the base after each change
  // of level without piling up rounding.
  if (ischannel(channel)) {
    types[channel] = type;
    volumes[channel] = volume;
  }
  char line[512];
  qx_str_copy(line, "Memory used: ");
  qx_str_appenddec(line, static_cast<int32_t>(qx_lowmem_getblock()));
  qx_driver_printconsol(line);
  return channel;
}

void ge_audio::stop(int32_t channel) { qx_sound_stop(channel); }

void ge_audio::stopall() {
  for (int32_t c = 0; c < GE_AUDIO_NBCHANNEL; ++c) qx_sound_stop(c);
}

void ge_audio::applyvolumes() {
  // Unmuted, a channel started outside the manager (level music of a scene,
  // a sound played once) gets the music level, so what a mute silenced
  // comes back with it.
  int32_t music = getlevel(GE_AUDIO_MUSIC);
  for (int32_t c = 0; c < GE_AUDIO_NBCHANNEL; ++c) {
    int32_t v = 0;
    if (!muted) {
      if (types[c] == GE_AUDIO_SOUND || types[c] == GE_AUDIO_MUSIC) v = volumes[c] * getlevel(types[c]) / 255;
      else v = music;
    }
    qx_sound_update2d(c, v, 256, 0);
  }
}

int32_t ge_audio::getchanneltype(int32_t channel) const { return ischannel(channel) ? types[channel] : 0; }

int32_t ge_audio::getchannelvolume(int32_t channel) const { return ischannel(channel) ? volumes[channel] : 0; }

// ---- The play-list ----

void ge_audio::setplaylist(const char* const* names, int32_t count, int32_t low, int32_t high) {
  minimum = low;
  maximum = high;
  // Null names still leave an empty list behind, which addtoplaylist can fill later.
  wait = high;
  elapsed = 0;
  clearplaylist();
  playlist = qx_xarraytemplate<qx_string>::create();
  for (int32_t i = 0; names && i < count; ++i) {
    if (!names[i]) continue;
    addtoplaylist(names[i]);
    if (qx_file_getsize(names[i]) == 0) {
      ge_gameengine::print("sound does not exist : ");
      ge_gameengine::print(names[i]);
    }
  }
}

void ge_audio::addtoplaylist(const char* name) {
  if (playlist && name) playlist->append(qx_string(name));
}

void ge_audio::clearplaylist() {
  // Releasing the last reference runs the container's destroy callback, which deletes the handle
  // too; a delete here would free it twice.
  if (playlist) playlist->free();
  playlist = nullptr;
}

int32_t ge_audio::getplaylistcount() const { return playlist ? playlist->getnbcell() : 0; }

void ge_audio::updateplaylist() {
  int32_t count = getplaylistcount();
  if (count == 0) return;
  // With a wait of 1000 and frames of 16 ms, elapsed reaches 1008 on the 63rd call and the sound
  // starts on the 64th. An empty list returns earlier and leaves the timer as it is.
  if (elapsed < wait) {
    elapsed += qx_driver_gettimer();
    return;
  }
  int32_t index = qx_sys_getsegmentrandom(0, count - 1);
  // A copy: playing may not keep a pointer into the list.
  qx_string name(*playlist->get(index));
  play(name.getstr(), GE_AUDIO_MUSIC, 0, 255, 256, 0);
  elapsed = 0;
  wait = qx_sys_getsegmentrandom(minimum, maximum);
}
