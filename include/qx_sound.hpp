// Header class of the sound module: a wrapper around one sound record, and
// the module's playback operations as static members.
//
// A wrapper registers itself as its record's owner, so that freeing the
// record (through the wrapper, the module, the cache or the editor) deletes
// the wrapper through the destroy callback: a record has at most one
// wrapper, and a wrapper is never deleted by its user. Wrappers live in
// zeroed qx_mem blocks tagged with this header's source path and line.
#pragma once

#include <new>

#include "qx_kes.hpp"
#include "qx_mem.h"
#include "qx_sound.h"

class qx_sound {
 public:
  explicit qx_sound(qx_tsound* s) : sound(s) { qx_sound_setparentclass(s, this, destroy); }
  ~qx_sound() {}

  qx_tsound* getsound() const { return sound; }

  // The record's wrapper: its owner when it has one, else a new one.
  static qx_sound* getparentclass(qx_tsound* s) {
    if (!s) return nullptr;
    if (void* owner = qx_sound_getparentclass(s)) return static_cast<qx_sound*>(owner);
    return wrap(s);
  }
  void setparentclass(void* owner, qx_tdestroycallback callback) { qx_sound_setparentclass(sound, owner, callback); }
  // Frees the record and, through its callback, this wrapper.
  int32_t free() { return qx_sound_free(sound); }
  static int32_t ginstall(qx_kes* k) { return qx_sound_ginstall(k ? k->gethandle() : nullptr); }

  // New records come in new wrappers; a failed load gives no wrapper.
  static qx_sound* load(const char* filename) { return wrapnew(qx_sound_load(filename)); }
  static qx_sound* loadchunck(int32_t handle, int32_t end, int32_t start) {
    return wrapnew(qx_sound_loadchunck(handle, end, start));
  }
  static qx_sound* loadall(const char* filename) { return wrapnew(qx_sound_loadall(filename)); }
  static qx_sound* loadwav(const char* filename) { return wrapnew(qx_sound_loadwav(filename)); }
  static qx_sound* editorload() { return wrapnew(qx_sound_editorload()); }
  // A wrapper even when the record could not be made (it then holds null).
  static qx_sound* create(const char* name, int32_t freq, int32_t stereo, int32_t samples) {
    return wrap(qx_sound_create(name, freq, stereo, samples));
  }
  qx_sound* copy() const { return wrap(qx_sound_copy(sound)); }
  // The editor takes the wrapper's record over and frees it (and so the
  // wrapper) when it closes.
  static qx_sound* editor(qx_sound* s) { return wrapnew(qx_sound_editor(s ? s->sound : nullptr)); }

  // On the wrapped record.
  int32_t save(const char* filename) const { return qx_sound_save(sound, filename); }
  int32_t savechunck(int32_t handle) const { return qx_sound_savechunck(sound, handle); }
  int32_t saveall(const char* filename) { return qx_sound_saveall(sound, filename); }
  int32_t savewav(const char* filename) { return qx_sound_savewav(sound, filename); }
  char* getname() { return qx_sound_getname(sound); }
  void setname(const char* name) { qx_sound_setname(sound, name); }
  int32_t getsize() const { return qx_sound_getsize(sound); }
  void* getbuffer() const { return qx_sound_getbuffer(sound); }
  int32_t getfreq() const { return qx_sound_getfreq(sound); }
  void setfreq(int32_t freq) { qx_sound_setfreq(sound, freq); }
  int32_t getstereo() const { return qx_sound_getstereo(sound); }
  void crunch(int32_t level) { qx_sound_crunch(sound, level); }
  int32_t getcrunch() const { return qx_sound_getcrunch(sound); }
  int32_t getcrunchsize() const { return qx_sound_getcrunchsize(sound); }
  void convert(int32_t freq, int32_t stereo) { qx_sound_convert(sound, freq, stereo); }
  int32_t getnbsample() const { return qx_sound_getnbsample(sound); }
  void insertsample(int32_t count, int32_t position) { qx_sound_insertsample(sound, count, position); }
  void deletesample(int32_t count, int32_t position) { qx_sound_deletesample(sound, count, position); }
  void getsample(int32_t index, int32_t* left, int32_t* right) { qx_sound_getsample(sound, index, left, right); }
  void setsample(int32_t index, int32_t left, int32_t right) { qx_sound_setsample(sound, index, left, right); }
  void clear() { qx_sound_clear(sound); }
  void generatesinus(int32_t freq, int32_t amplitude) { qx_sound_generatesinus(sound, freq, amplitude); }
  void generatesquare(int32_t freq, int32_t amplitude) { qx_sound_generatesquare(sound, freq, amplitude); }
  void changevolume(float factor) { qx_sound_changevolume(sound, factor); }
  void normalize(int32_t level) { qx_sound_normalize(sound, level); }
  void smooth() { qx_sound_smooth(sound); }
  void smoothmore() { qx_sound_smoothmore(sound); }
  void removesilence() { qx_sound_removesilence(sound); }
  void editorsave() { qx_sound_editorsave(sound); }
  void editorsaveas() { qx_sound_editorsaveas(sound); }

  // With a second wrapper, passing its record.
  int32_t copysound(int32_t position, qx_sound* other) {
    if (!other) return 0;
    qx_sound_copysound(sound, position, other->sound);
    return 0;
  }
  void appendsound(qx_sound* other, int32_t position) { qx_sound_appendsound(sound, other->sound, position); }
  void mixsound(qx_sound* other) { qx_sound_mixsound(sound, other->sound); }

  // The module's own operations.
  static void insertloadextension(qx_tsoundloadextension f) { qx_sound_insertloadextension(f); }
  static void insertsaveextension(qx_tsoundsaveextension f) { qx_sound_insertsaveextension(f); }
  static void deleteloadextension(qx_tsoundloadextension f) { qx_sound_deleteloadextension(f); }
  static void deletesaveextension(qx_tsoundsaveextension f) { qx_sound_deletesaveextension(f); }
  static void init() { qx_sound_init(); }
  static void reset() { qx_sound_reset(); }
  static int32_t getglobalvolume() { return qx_sound_getglobalvolume(); }
  static int32_t setglobalvolume(int32_t volume) { return qx_sound_setglobalvolume(volume); }
  static int32_t play2d(const char* name, int32_t volume, int32_t pitch, int32_t pan, int32_t flags) {
    return qx_sound_play2d(name, volume, pitch, pan, flags);
  }
  static void cache(const char* name) { qx_sound_cache(name); }
  static void uncache(const char* name) { qx_sound_uncache(name); }
  static void stop(int32_t channel) { qx_sound_stop(channel); }
  static void update2d(int32_t channel, int32_t volume, int32_t pitch, int32_t pan) {
    qx_sound_update2d(channel, volume, pitch, pan);
  }
  static void mixer() { qx_sound_mixer(); }
  static int32_t getstate(int32_t channel) { return qx_sound_getstate(channel); }
  static int32_t getpos(int32_t channel) { return qx_sound_getpos(channel); }
  static int32_t play3d(const char* name, float lx, float ly, float lz, int32_t a, int32_t yaw, int32_t c, float sx,
                        float sy, float sz, int32_t volume, int32_t pitch, float maxdistance, int32_t flags) {
    return qx_sound_play3d(name, lx, ly, lz, a, yaw, c, sx, sy, sz, volume, pitch, maxdistance, flags);
  }
  static void update3d(int32_t channel, float lx, float ly, float lz, int32_t a, int32_t yaw, int32_t c, float sx,
                       float sy, float sz, int32_t volume, int32_t pitch, float maxdistance) {
    qx_sound_update3d(channel, lx, ly, lz, a, yaw, c, sx, sy, sz, volume, pitch, maxdistance);
  }
  static void initmusic(const char* filename, int32_t volume, int32_t pan) { qx_sound_initmusic(filename, volume, pan); }
  static int32_t updatemusic(int32_t volume, int32_t pan) { return qx_sound_updatemusic(volume, pan); }
  static void resetmusic() { qx_sound_resetmusic(); }

  // The tag of the wrappers' blocks: the header's own source path and line.
  static constexpr const char* kFile = "../../sources/qx_sound_hpp";
  static constexpr int32_t kLine = 24;

 private:
  // A new zeroed wrapper registered as the record's owner (also for null).
  static qx_sound* wrap(qx_tsound* s) {
    void* block = qx_mem_clearalloc(sizeof(qx_sound), kFile, kLine);
    return block ? new (block) qx_sound(s) : nullptr;
  }
  static qx_sound* wrapnew(qx_tsound* s) { return s ? wrap(s) : nullptr; }
  static void destroy(void* wrapper) {
    if (!wrapper) return;
    static_cast<qx_sound*>(wrapper)->~qx_sound();
    qx_mem_dealloc(wrapper, kFile, kLine);
  }

  qx_tsound* sound = nullptr;
};
