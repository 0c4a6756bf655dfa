// ge_audio: the game's sound manager.
//
// One lazily created singleton through which every screen, level and
// minigame plays its sound files. Each sound is scaled by the player's
// volume for its type (1 sound effects, 2 music and ambience; both read from
// the current profile slot at each use); for every channel a looping sound
// is started on, the type and the base volume are kept, so that a change of
// the volumes (or a mute) can be applied to sounds already running. It also
// runs the ambience play-list: a random file of the list is played as music
// every random number of milliseconds between a minimum and a maximum.
//
// Calls: qx_sound (play, stop, channel updates, cache), qx_sys (random
// numbers), qx_driver (frame time, console), qx_file (sizes), qx_lowmem (the
// heap figure printed after each play), ge_game (the volumes), the module
// manager (messages).
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"
#include "qx_string.hpp"
#include "qx_xarraytemplate.hpp"

enum : int32_t {
  GE_AUDIO_NBCHANNEL = 16,
  GE_AUDIO_SOUND = 1,  // sound effect: scaled by the sound-effects volume
  GE_AUDIO_MUSIC = 2,  // music and ambience: scaled by the music volume
  GE_AUDIO_LOOP = 4,   // the sound layer's flag of a looping sound
};

class ge_audio : public qx_singleton<ge_audio> {
 public:
  ge_audio();
  ~ge_audio() override;
  ge_audio(const ge_audio&) = delete;
  ge_audio& operator=(const ge_audio&) = delete;
  // Zero-filled, tagged with this header.
  static void* operator new(std::size_t size) noexcept { return allocatetagged(size, kFile, 28); }
  static void operator delete(void* block) noexcept { qx_mem_dealloc(block, kFile, 28); }

  // Plays the file at volume * level / 255 (flags, pitch and pan as the
  // sound layer takes them); the channel 0..15 of a looping sound, -1 for a
  // sound played once or refused.
  int32_t play(const char* name, int32_t type, int32_t flags, int32_t volume, int32_t pitch, int32_t pan);
  // The channel's type and base volume stay recorded.
  void stop(int32_t channel);
  void stopall();
  // The flag only: heard at the next applyvolumes.
  void mute() { muted = 1; }
  void unmute() { muted = 0; }
  int32_t ismuted() const { return muted; }
  // Sends every channel its volume: 0 when muted; else base * level / 255
  // for sound effects and music, the music level for any other channel.
  void applyvolumes();

  // ---- The ambience play-list ----

  // Replaces the list; the first sound comes after the maximum wait. A file
  // that does not exist is reported and kept.
  void setplaylist(const char* const* names, int32_t count, int32_t minimum, int32_t maximum);
  // Appends to an existing list; nothing without one.
  void addtoplaylist(const char* name);
  void clearplaylist();
  // One step of the play-list timer, once per frame.
  void updateplaylist();
  int32_t getplaylistcount() const;
  int32_t getwait() const { return wait; }
  int32_t getelapsed() const { return elapsed; }

  void setsoundvolume(int32_t value) { soundvolume = value; }
  void setmusicvolume(int32_t value) { musicvolume = value; }
  int32_t getsoundvolumecopy() const { return soundvolume; }
  int32_t getmusicvolumecopy() const { return musicvolume; }

  // The recorded type (0 none, 1, 2) and base volume of channel 0..15; 0
  // outside.
  int32_t getchanneltype(int32_t channel) const;
  int32_t getchannelvolume(int32_t channel) const;

  // The level of a type from the current profile: the sound-effects volume
  // for 1, the music volume for 2, 0 for any other type.
  static int32_t getlevel(int32_t type);

 private:
  qx_xarraytemplate<qx_string>* playlist = nullptr;  // owned; null when there is none
  int32_t elapsed = 0;      // ms since the last play-list sound
  int32_t wait = 0;         // ms before the next one
  int32_t minimum = 0;      // bounds of the random wait, ms
  int32_t maximum = 0;
  int32_t soundvolume = 0;  // copies kept for callers; the manager reads the profile
  int32_t musicvolume = 0;
  int32_t types[GE_AUDIO_NBCHANNEL] = {};    // 0 none, 1 sound effect, 2 music
  int32_t volumes[GE_AUDIO_NBCHANNEL] = {};  // base volumes before scaling
  int32_t muted = 0;

  static constexpr const char* kFile = "sources/ge_audio_hpp";
};
