// qx_sound: the engine's sound object and everything that holds sound as
// data.
//
// A qx_tsound is one block of signed 16-bit samples, mono or stereo, at a
// sample rate. It may be held packed at one of five lossy pack levels (a
// sample coder whose code bytes go through the compressor's method 5) and is
// unpacked whenever samples are needed: level 0 is the working state, and
// every per-sample access and editing operation leaves the sound there.
//
// The module is spread over four sources that share this header:
//   qx_sound.cpp       the record, its getters and setters, per-sample access,
//                      the script bindings
//   qx_sound_pack.cpp  the pack levels: their coders and qx_sound_crunch
//   qx_sound_file.cpp  the SOUN chunk, WAV files, loading and saving by
//                      extension with the plug-in handlers
//   qx_sound_edit.cpp  the editing operations
//   qx_sound_play.cpp  playback through the driver's sound device, the cache
//                      of 16 named sounds, 3D placement and streamed music
// The sound editor is declared here too (an operation of this module and of
// its script list) but answered elsewhere until it is built.
//
// Calls: qx_mem and qx_array (records and sample arrays), qx_str, qx_file and
// qx_filechunck (files), qx_crunch (method 2 and 5 streams), qx_plugin (the
// extension handlers), qx_morvatin (the version written into SOUN), qx_driver
// (the sound device), the 3D maths (angles of 3D placement).
#pragma once

#include <cstdint>

#include "qx_types.h"

// One sound. Records and their buffers are engine blocks (script addresses).
struct qx_tsound {
  char name[512];               // at most 511 characters and a terminating zero
  void* parent;                 // the header-class object wrapping this record, or null
  qx_tdestroycallback destroy;  // called with parent when the record is freed
  int32_t freq;                 // samples per second per channel, never below 1
  int32_t stereo;               // 0 mono, 1 stereo
  // Bytes of the unpacked samples (2 per sample per channel), whatever the
  // pack level: the number of samples is size >> (stereo + 1).
  int32_t size;
  // Level 0: an engine array of size 1-byte cells (capacity size | 31) holding
  // little-endian samples, stereo frames left then right; null when size is
  // 0. Levels 1 to 5: a plain block of crunchsize packed bytes.
  uint8_t* buffer;
  int32_t crunch;      // pack level 0..5
  int32_t crunchsize;  // bytes of the packed data; equal to size at level 0
};

// The header of a WAV file as the readers find it (every field int32).
struct qx_twavheader {
  int32_t formtype;       // the 4 bytes after the RIFF size, little-endian ("WAVE")
  int32_t formattag;      // "fmt " bytes 0-1, sign-extended
  int32_t channels;       // "fmt " bytes 2-3
  int32_t samplerate;     // "fmt " bytes 4-7
  int32_t byterate;       // "fmt " bytes 8-11
  int32_t blockalign;     // "fmt " bytes 12-13
  int32_t bitspersample;  // "fmt " bytes 14-15
  int32_t datasize;       // bytes of the "data" payload present in the file
  int32_t dataoffset;     // file offset of the first "data" payload byte
};

// Plug-in handlers of other sound file formats (see qx_sound_loadall).
typedef void* (*qx_tsoundloadextension)();
typedef int32_t (*qx_tsoundsaveextension)();

// ---- Record ----
//
// Every operation accepts a null sound: getters give 0 or null, the others
// do nothing.

// A silent sound of samples frames. A frequency below 1 becomes 1, stereo is
// clamped to 0..1; 0 or fewer samples give an empty sound (size 0, null
// buffer). Null when the samples do not fit 32-bit sizes or memory is short.
qx_tsound* qx_sound_create(const char* name, int32_t freq, int32_t stereo, int32_t samples);
// Frees the buffer, then calls the owner's destroy callback, then frees the
// record. 0, or -1 for a null sound.
int32_t qx_sound_free(qx_tsound* s);
// Notes a sound the module made (every maker hands its record through it)
// and returns it; frees it and answers null when memory is short. A sound
// made and not yet freed is live (qx_sound_islive, qx_kestraits.h): the
// only sounds a script may name.
qx_tsound* qx_sound_made(qx_tsound* s);
// A copy in the same form (packed copies stay packed) without owner link.
qx_tsound* qx_sound_copy(const qx_tsound* s);
void* qx_sound_getparentclass(const qx_tsound* s);
void qx_sound_setparentclass(qx_tsound* s, void* parent, qx_tdestroycallback destroy);
// The record's own name text (not a copy).
char* qx_sound_getname(qx_tsound* s);
void qx_sound_setname(qx_tsound* s, const char* name);
int32_t qx_sound_getsize(const qx_tsound* s);
void* qx_sound_getbuffer(const qx_tsound* s);
int32_t qx_sound_getnbsample(const qx_tsound* s);
int32_t qx_sound_getfreq(const qx_tsound* s);
// Below 1 becomes 1. The samples are not resampled.
void qx_sound_setfreq(qx_tsound* s, int32_t freq);
int32_t qx_sound_getstereo(const qx_tsound* s);
int32_t qx_sound_getcrunch(const qx_tsound* s);
int32_t qx_sound_getcrunchsize(const qx_tsound* s);
// Frame index of the sound, unpacked first; outside 0..samples - 1 (or for a
// null sound) both values are 0. In mono both receive the sample.
void qx_sound_getsample(qx_tsound* s, int32_t index, int32_t* left, int32_t* right);
// Unpacks, clamps both values to 16 bits and stores them; mono stores
// (left + right) >> 1. Nothing outside 0..samples - 1.
void qx_sound_setsample(qx_tsound* s, int32_t index, int32_t left, int32_t right);

// ---- Pack levels ----
//
// Level 1 8-bit logarithmic, 2 4-bit ADPCM, 3 2-bit ADPCM, 4 4-bit
// logarithmic, 5 2-bit logarithmic. Codes are packed from the most
// significant bits of each byte down.

// Moves the sound to the level (clamped to 0..5): decodes from the current
// level, encodes at the new one. A packed stream that does not unpack leaves
// silence of the recorded size; short of memory the sound stays as it was.
void qx_sound_crunch(qx_tsound* s, int32_t level);
// Files of engine versions up to 5200 hold levels 1 to 3 as method 2
// streams: decodes them and packs levels 1 and 3 again at level 3 (level 2
// stays unpacked). -1 when the stream does not give the level's codes.
int32_t qx_sound_convertoldpack(qx_tsound* s);
// Code bytes K of the level's coder for size bytes of samples (0 for level 0
// or a negative size); the encoders report it and the decoders read at most
// that many bytes.
int32_t qx_sound_getcodecount(int32_t level, int32_t size, int32_t stereo);
// Encoders: *count is the bytes of samples on entry and K on return; codes
// holds K bytes and must be zeroed by the caller for a reproducible last
// byte (levels 4 and 5 in stereo count one byte they may not write).
void qx_sound_encodelog8(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count);
void qx_sound_encodeadpcm4(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count);
void qx_sound_encodeadpcm2(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count);
void qx_sound_encodelog4(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count);
void qx_sound_encodelog2(const void* samples, uint8_t* codes, int32_t stereo, int32_t* count);
// Decoders: decode size bytes of samples from the codes (which hold the
// level's K bytes), advancing *samples by size and *codes past the last code
// byte read.
void qx_sound_decodelog8(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size);
void qx_sound_decodeadpcm4(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size);
void qx_sound_decodeadpcm2(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size);
void qx_sound_decodelog4(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size);
void qx_sound_decodelog2(const uint8_t** codes, uint8_t** samples, int32_t stereo, int32_t size);

// ---- SOUN chunks and files ----

// Writes the sound as a SOUN chunk at the handle's position, in its current
// form; a null sound gives an empty chunk. The chunk's size.
int32_t qx_sound_savechunck(const qx_tsound* s, int32_t handle);
// Reads the first SOUN chunk from start (see qx_filechunck_openread); null
// when there is none or it does not describe a sound.
qx_tsound* qx_sound_loadchunck(int32_t handle, int32_t end, int32_t start);
// Replaces the file with one SOUN chunk. 0, or -1 when it could not be written
// (the old file kept, the console told which file and why).
int32_t qx_sound_save(const qx_tsound* s, const char* filename);
// A sound whose stored name is empty is named after the file.
qx_tsound* qx_sound_load(const char* filename);

// ---- WAV files ----

// Searches the named file for the first chunk of the tag (any case) whose
// header lies in [*start, *end); on success 0 with *start at the chunk and
// *end after its payload, else -1.
int32_t qx_sound_findwavchunk(const char* filename, const char* tag, int32_t* start, int32_t* end);
// A new header (freed with qx_mem_dealloc), or null for a file without RIFF
// WAVE, "fmt " or "data". A RIFF or data size running past the file (as in
// streamed files) is taken as reaching its end.
qx_twavheader* qx_sound_readwavheader(const char* filename);
// 8-bit unsigned or 16-bit PCM, mono or stereo; null for anything else.
qx_tsound* qx_sound_loadwav(const char* filename);
// Replaces the file with a 16-bit PCM WAV of the sound (unpacked first). 0,
// -1 when it could not be written (said as qx_sound_save says it); 0 and no
// file for a null sound.
int32_t qx_sound_savewav(qx_tsound* s, const char* filename);

// ---- By file extension ----
//
// "snd" is SOUN and "wav" WAV. Plug-ins add formats through the callback
// registry under "qx_sound_extensionload" and "qx_sound_extensionsave", one
// handler per name. A load handler is run as a pointer function: asked with
// parameter 0 null and parameter 1 a 512-byte text, it writes the extension
// it reads; asked with parameter 0 the file name, it returns a new sound or
// null. A save handler is run as an int function: asked with parameters 0
// and 1 null and 2 a 512-byte text, it writes its extension; asked with 0 the
// sound and 1 the file name, it writes the file.

// The reader of the extension, then the load handler, then SOUN whatever the
// extension.
qx_tsound* qx_sound_loadall(const char* filename);
// The writer of the extension or the save handler; SOUN when none claims it.
int32_t qx_sound_saveall(qx_tsound* s, const char* filename);
void qx_sound_insertloadextension(qx_tsoundloadextension handler);
void qx_sound_insertsaveextension(qx_tsoundsaveextension handler);
// Removes the registration when it holds this handler.
void qx_sound_deleteloadextension(qx_tsoundloadextension handler);
void qx_sound_deletesaveextension(qx_tsoundsaveextension handler);

// ---- Editing ----
//
// Each operation unpacks its sounds first and leaves them at level 0; null
// sounds and counts or positions outside the sound change nothing.

// Resamples (nearest sample, smoothing first when the rate drops) and
// converts the channels, in place; the record keeps its address, name and
// owner.
void qx_sound_convert(qx_tsound* s, int32_t freq, int32_t stereo);
// count silent frames before frame position (position samples appends).
void qx_sound_insertsample(qx_tsound* s, int32_t count, int32_t position);
// count frames from position; nothing when they run past the end.
void qx_sound_deletesample(qx_tsound* s, int32_t count, int32_t position);
void qx_sound_clear(qx_tsound* s);
// Add a tone whose phase 0 lies at the last sample.
void qx_sound_generatesinus(qx_tsound* s, int32_t freq, int32_t amplitude);
void qx_sound_generatesquare(qx_tsound* s, int32_t freq, int32_t amplitude);
// Overwrites the frames from position on with the source's (dropped past the end).
void qx_sound_copysound(qx_tsound* s, int32_t position, qx_tsound* source);
// Inserts the source's sample bytes as they are before frame position.
void qx_sound_appendsound(qx_tsound* s, qx_tsound* source, int32_t position);
void qx_sound_changevolume(qx_tsound* s, float factor);
// Adds the source's frames (cut at the sound's length).
void qx_sound_mixsound(qx_tsound* s, qx_tsound* source);
// Scales so that the peak becomes level (0..65535, saturating); a silent
// sound stays as it is.
void qx_sound_normalize(qx_tsound* s, int32_t level);
// Low-pass filters of 5 and 9 taps, in place, per channel.
void qx_sound_smooth(qx_tsound* s);
void qx_sound_smoothmore(qx_tsound* s);
// Cuts the frames whose values lie within -2048..2048 at both ends.
void qx_sound_removesilence(qx_tsound* s);

// ---- Playback and cache ----
//
// Sounds play on the 16 channels of the driver's sound device. Values as the
// device takes them: volume 0..255, pitch in 256ths of the sound's own rate,
// pan -255 (left) .. 255 (right), flags 4 loop, 2 keep the channel after the
// end (its number stays valid), 8 never taken over for another sound; the
// device answers a channel only when flag 2 or 4 is set. Every volume handed
// to the device is first scaled by the global volume: (volume x global) >> 8.
// While the device is closed every operation below does nothing and answers
// -1 (plays) or 0 (queries); the global volume can still be read and set.
//
// The cache keeps 16 named sounds, each with an age: every lookup ages all
// slots by one, a hit (names compared ignoring the case of A-Z) or a new load
// takes age 16, and a miss loads into the first empty slot, else replaces
// the first slot of age 0 once the new sound has loaded. The cache owns its
// sounds; a play unpacks a sound and it stays unpacked.

// Lends the driver the reading of sound records (qx_driver_setsoundreader),
// so that the device can start them; init does it too.
void qx_sound_install();
void qx_sound_uninstall();
// Opens the device and starts with an empty cache and global volume 256.
// While sound is on already it only sets the global volume back to 256.
void qx_sound_init();
// Frees the cache and the music, then closes the device (stopping every
// channel). The frees happen whether or not the device is still open.
void qx_sound_reset();
int32_t qx_sound_getglobalvolume();
// Stores the volume clamped to 0..256 and returns it; playing channels keep
// their volume until they are updated.
int32_t qx_sound_setglobalvolume(int32_t volume);
// Frees the channels whose sound has ended, unless they carry flag 2; once a
// frame.
void qx_sound_mixer();
// Looks the name up in the cache (loading it by extension on a miss) and
// starts it: the device's channel, or -1 (also for an empty name or a file
// that does not load).
int32_t qx_sound_play2d(const char* name, int32_t volume, int32_t pitch, int32_t pan, int32_t flags);
// The cache lookup of play2d without playing; uncache frees the first slot
// of that name (playing channels go on).
void qx_sound_cache(const char* name);
void qx_sound_uncache(const char* name);
void qx_sound_stop(int32_t channel);
// Changes a channel that still plays.
void qx_sound_update2d(int32_t channel, int32_t volume, int32_t pitch, int32_t pan);
// 0 while the channel plays, -1 otherwise.
int32_t qx_sound_getstate(int32_t channel);
// The channel's play position in bytes of the sound's samples.
int32_t qx_sound_getpos(int32_t channel);

// ---- 3D sound ----
//
// A listener position and yaw (the second angle, 8192 units a turn; y is
// vertical) and a source position give a distance volume and a pan: the
// distance d (approximate square root) attenuates linearly, 255 at 0 to 0 at
// the maximum distance, distance volume = (attenuation x volume) >> 8; the
// pan is 255 sin(yaw - direction - 2048), direction being the angle of the
// horizontal offset (dx, dz). The other two angles are not used.

int32_t qx_sound_play3d(const char* name, float listenerx, float listenery, float listenerz, int32_t anglea,
                        int32_t yaw, int32_t anglec, float sourcex, float sourcey, float sourcez, int32_t volume,
                        int32_t pitch, float maxdistance, int32_t flags);
void qx_sound_update3d(int32_t channel, float listenerx, float listenery, float listenerz, int32_t anglea,
                       int32_t yaw, int32_t anglec, float sourcex, float sourcey, float sourcez, int32_t volume,
                       int32_t pitch, float maxdistance);

// ---- Music ----
//
// One WAV file streamed through the device's streaming channel: its data
// chunk is read 16384 bytes at a time into a buffer that the device takes as
// one half of its double buffer, looping over the data forever (a chunk
// shorter than the buffer loops within one fill). The samples play as 16-bit
// PCM at the header's rate, stereo for two channels.

// Starts the file, replacing music that runs; a file that is not a readable
// WAV leaves no music.
void qx_sound_initmusic(const char* filename, int32_t volume, int32_t pan);
// Hands the buffer to the device when it wants the next half and reads the
// next one: 1 when that read went back to the start of the data (or no
// music runs, or sound is off), else 0. Call it at least once a half played.
int32_t qx_sound_updatemusic(int32_t volume, int32_t pan);
// Stops the music and frees its file, buffer and header.
void qx_sound_resetmusic();

// ---- Sound editor (engine/tools/qx_sound_editor.cpp) ----

// The modal "Sound editor": takes over the sound (null: a new "Sound" of
// 11050 Hz, mono, 500 samples), frees the one in place when the window
// closes, and returns null.
qx_tsound* qx_sound_editor(qx_tsound* s);
// The "Load sound" selector (filter "snd,wav" and every load handler's
// extension); the sound loaded from the chosen file, null when cancelled or
// not read (said with the file and why). The file read becomes the
// editor's current file.
qx_tsound* qx_sound_editorload();
// Saves to the current file (a ".bak" copy of it first), or as saveas does
// when there is none; an "snd" file asks the pack level. Null does nothing.
void qx_sound_editorsave(qx_tsound* s);
// The "Save sound" selector, then as save to the chosen file.
void qx_sound_editorsaveas(qx_tsound* s);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_sound_ginstall(qx_tkesclass* c);

// Registered by qx_sound_ginstall in this order; the operations giving a
// sound, a name, a buffer or an owner are pointer functions, the others int
// functions. (The mixer was registered a second time after update3d; a
// repeated registration changes nothing, so it is listed once.)
#define QX_SOUND_GFUNCS(X)                                                                                       \
  X(qx_sound_ginstall) X(qx_sound_getparentclass) X(qx_sound_setparentclass) X(qx_sound_load)                  \
  X(qx_sound_loadchunck) X(qx_sound_loadall) X(qx_sound_loadwav) X(qx_sound_save) X(qx_sound_savechunck)       \
  X(qx_sound_saveall) X(qx_sound_savewav) X(qx_sound_insertloadextension) X(qx_sound_insertsaveextension)      \
  X(qx_sound_deleteloadextension) X(qx_sound_deletesaveextension) X(qx_sound_free) X(qx_sound_create)          \
  X(qx_sound_copy) X(qx_sound_getname) X(qx_sound_setname) X(qx_sound_getsize) X(qx_sound_getbuffer)           \
  X(qx_sound_getfreq) X(qx_sound_setfreq) X(qx_sound_getstereo) X(qx_sound_crunch) X(qx_sound_getcrunch)       \
  X(qx_sound_getcrunchsize) X(qx_sound_convert) X(qx_sound_getnbsample) X(qx_sound_insertsample)               \
  X(qx_sound_deletesample) X(qx_sound_getsample) X(qx_sound_setsample) X(qx_sound_clear)                       \
  X(qx_sound_generatesinus) X(qx_sound_generatesquare) X(qx_sound_copysound) X(qx_sound_appendsound)           \
  X(qx_sound_changevolume) X(qx_sound_mixsound) X(qx_sound_normalize) X(qx_sound_smooth)                       \
  X(qx_sound_smoothmore) X(qx_sound_removesilence) X(qx_sound_init) X(qx_sound_reset)                          \
  X(qx_sound_getglobalvolume) X(qx_sound_setglobalvolume) X(qx_sound_mixer) X(qx_sound_play2d)                 \
  X(qx_sound_play3d) X(qx_sound_cache) X(qx_sound_uncache) X(qx_sound_stop) X(qx_sound_update2d)               \
  X(qx_sound_update3d) X(qx_sound_getstate) X(qx_sound_getpos) X(qx_sound_initmusic)                           \
  X(qx_sound_updatemusic) X(qx_sound_resetmusic) X(qx_sound_editor) X(qx_sound_editorload)                     \
  X(qx_sound_editorsave) X(qx_sound_editorsaveas)

// A null sound is reported and answers -1.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_sound_free> = -1;
// Both sounds are required; copysound needs only its target.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_sound_appendsound> = 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_sound_mixsound> = 3;
// The editor takes a null sound (it then makes one).
template <> inline constexpr bool qx_kes_bindnullok<qx_sound_editor> = true;

// Script forms. load and loadwav report a file of size 0 and give null;
// initmusic reports one and answers -1 (and says a file that is no WAV
// sound, which plays nothing); editorsave and editorsaveas report a
// null sound at their own lines; the saves answer the save's result; the
// others only answer 0 where the operation has a result.
qx_tsound* qx_sound_scriptload(const char* filename);
qx_tsound* qx_sound_scriptloadwav(const char* filename);
int32_t qx_sound_scriptsave(qx_tsound* s, const char* filename);
int32_t qx_sound_scriptsaveall(qx_tsound* s, const char* filename);
int32_t qx_sound_scriptsavewav(qx_tsound* s, const char* filename);
int32_t qx_sound_scriptsetglobalvolume(int32_t volume);
int32_t qx_sound_scriptinitmusic(const char* filename, int32_t volume, int32_t pan);
int32_t qx_sound_scripteditorsave(qx_tsound* s);
int32_t qx_sound_scripteditorsaveas(qx_tsound* s);
template <> inline constexpr auto qx_kes_bindscript<qx_sound_load> = &qx_sound_scriptload;
template <> inline constexpr auto qx_kes_bindscript<qx_sound_loadwav> = &qx_sound_scriptloadwav;
template <> inline constexpr auto qx_kes_bindscript<qx_sound_save> = &qx_sound_scriptsave;
template <> inline constexpr auto qx_kes_bindscript<qx_sound_saveall> = &qx_sound_scriptsaveall;
template <> inline constexpr auto qx_kes_bindscript<qx_sound_savewav> = &qx_sound_scriptsavewav;
// The bindings run the script forms: a null sound answers -1 there.
template <> inline constexpr int32_t qx_kes_bindfailure<qx_sound_scriptsave> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_sound_scriptsaveall> = -1;
template <> inline constexpr int32_t qx_kes_bindfailure<qx_sound_scriptsavewav> = -1;
template <> inline constexpr auto qx_kes_bindscript<qx_sound_setglobalvolume> = &qx_sound_scriptsetglobalvolume;
template <> inline constexpr auto qx_kes_bindscript<qx_sound_initmusic> = &qx_sound_scriptinitmusic;
template <> inline constexpr auto qx_kes_bindscript<qx_sound_editorsave> = &qx_sound_scripteditorsave;
template <> inline constexpr auto qx_kes_bindscript<qx_sound_editorsaveas> = &qx_sound_scripteditorsaveas;
// A script's load that fails says which file and why.
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_sound_scriptload> = {
    .name = 0, .content = "damaged or not a sound file"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_sound_scriptloadwav> = {
    .name = 0, .content = "damaged or not a WAV sound"};
template <> inline constexpr qx_tkesbindread qx_kes_bindreads<qx_sound_loadall> = {
    .name = 0, .content = "damaged or not a sound file"};
template <> inline constexpr bool qx_kes_bindnullok<qx_sound_scripteditorsave> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_sound_scripteditorsaveas> = true;

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_sound_setparentclass, 1, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_sound_free, 0x1)

// The samples a sound holds and frees, handed to a script.
QX_KES_HOLDS(qx_sound_getbuffer, -1, 0, "qx_sound")
