// qx_videostream: video streams, the engine's one record for reading and
// writing a timed sequence of pictures with an optional sound track.
//
// Whatever the kind of stream, the current frame is always found in the same
// two places: a 16-bit frame bitmap and a frame sound holding the samples
// that go with that frame. Reading a frame fills them; writing a frame codes
// what the caller put into them. The kind is chosen by the file's extension:
//
//   kind  extension   read                       write
//   0     "wav"       WAV samples frame by frame  no (-1)
//         "snd"       never opens                 never opens
//   1..8  "pcx" "iff" "bmp" "gif" "tga" "dds" "lmr" "lmd": numbered image
//                     sequences; all read, gif, tga, lmr and lmd write
//   9     "avi"       never opens                 never opens
//   10    "vid"       the QXVD container           the QXVD container
//   11    other       a plug-in handler registered under
//                     "qx_videostream_extension"
//
// The module is spread over sources that share this header:
//   qx_videostream.cpp        the record, the dispatch to the kinds, the
//                             properties, the script bindings
//   qx_videostream_kinds.cpp  extension table, image sequences, the WAV
//                             track, the plug-in kind
//   qx_videostream_qxvd.cpp   the QXVD format and its frame coding
//   qx_videostream_player.cpp the player that shows a stream on the screen
//
// Calls: qx_mem, qx_str, qx_file and qx_filechunck, qx_crunch and its image
// codecs, qx_bitmap (frame bitmaps, image files), qx_sound (frame sounds,
// WAV headers, the 4-bit logarithmic coder), qx_plugin (plug-in kinds),
// qx_winbox (the QXVD writer's console lines); the player: qx_screen, the
// keyboard, mouse and joystick, qx_driver (frame timer, streaming sound
// channel, input), qx_dsp (copy and zoom), qx_sound (separate sound files).
#pragma once

#include <cstdint>

#include "qx_types.h"

struct qx_tbitmap;
struct qx_tsound;
struct qx_tcallback;

// Stream kinds (see the table above).
enum : int32_t {
  QX_VIDEO_WAV = 0,
  QX_VIDEO_PCX = 1,
  QX_VIDEO_IFF = 2,
  QX_VIDEO_BMP = 3,
  QX_VIDEO_GIF = 4,
  QX_VIDEO_TGA = 5,
  QX_VIDEO_DDS = 6,
  QX_VIDEO_LMR = 7,
  QX_VIDEO_LMD = 8,
  QX_VIDEO_AVI = 9,
  QX_VIDEO_QXVD = 10,
  QX_VIDEO_PLUGIN = 11,
};

// Sound track kinds.
enum : int32_t {
  QX_VIDEO_NOTRACK = 0,
  QX_VIDEO_WAVTRACK = 1,
  QX_VIDEO_SNDTRACK = 2,  // a ".snd" stream: never opens
};

// One stream. Every integer is 32-bit; the record is an engine block.
struct qx_tvideostream {
  char name[512];               // open: the file name without folder and extension
  void* owner;                  // the header-class object wrapping the record, or null
  qx_tdestroycallback destroy;  // called with owner by qx_videostream_free
  int32_t filemode;             // -1 closed, 1 reading, anything else writing
  int32_t kind;                 // 0..11
  int32_t soundtrack;           // sound track kind 0..2
  int32_t videocrunch;          // QXVD frame coding mode 0..9
  int32_t soundcrunch;          // stored in the QXVD header, informative only
  int32_t quantization;         // lowest quantisation the QXVD block coder may use
  // Byte budget of one coded QXVD frame (0: none); without a frame rate it
  // also sets the samples per frame of the sound (bytes / 4 stereo, / 2 mono).
  int32_t maxsizeperframe;
  int32_t sizex, sizey;         // frame size; open sets 320 x 240 for sizes below 1
  int32_t framepersecond;       // 0: no picture track, so no frame bitmap
  int32_t soundfrequency;       // Hz; 0: no sound track
  int32_t soundstereo;          // 0 mono, 1 stereo
  int32_t sampleperframe;       // samples per channel that go with one frame
  qx_tbitmap* bitmap;           // the current frame, 16-bit, sizex x sizey; null without pictures
  qx_tsound* sound;             // the current frame's samples; null without sound
  int32_t nbframe;              // frames in the stream (QXVD writing: frames written)
  int32_t currentframe;         // index of the frame now shown, -1 before the first
  void* videopointer;           // state of the kind (sequence base name, QXVD state, plug-in's)
  void* soundpointer;           // state of the sound track (WAV track, plug-in's)
  qx_tcallback* handler;        // the plug-in entry that opened a kind 11 stream
};

// ---- Lifecycle ----
//
// Every operation accepts a null stream: getters give 0 or null, the others
// do nothing.

// A closed record: all zero but current frame and file mode -1.
qx_tvideostream* qx_videostream_new();
// Calls the owner's destroy callback when an owner is set, then frees the
// record. It does not close the stream.
void qx_videostream_free(qx_tvideostream* stream);
void* qx_videostream_getparentclass(qx_tvideostream* stream);
void qx_videostream_setparentclass(qx_tvideostream* stream, void* owner, qx_tdestroycallback destroy);
// Opens the file for reading (mode 1) or writing (any other mode): the kind
// by extension opens, then the frame bitmap (frame rate not 0) and the frame
// sound (frequency and samples per frame not 0) are made. 1, or 0 with the
// record closed and its properties cleared (the owner link stays). A QXVD
// file to write that cannot be started is said on the console with the file
// and why.
int32_t qx_videostream_open(qx_tvideostream* stream, const char* file, int32_t mode);
// Completes or releases the file, frees the frame bitmap and sound and
// clears every property (the owner link stays): set them again before the
// next open for writing. A QXVD file written whole takes its old one's
// place; one that is not (a frame the disk refused) leaves the old file and
// is said on the console with the file and why.
void qx_videostream_close(qx_tvideostream* stream);
// The next frame (each kind goes back to its first frame after the last):
// its index, 0 for a WAV file alone, a closed stream or one opened for
// writing.
int32_t qx_videostream_read(qx_tvideostream* stream);
// Appends the frame now in the frame bitmap and frame sound: its index; -1
// for a kind that cannot write; 0 for a stream opened for reading.
int32_t qx_videostream_write(qx_tvideostream* stream);

// ---- Properties ----
//
// Setters check nothing: sizes, frame rate and the sound format take effect
// at the next open, the coding settings at the next write.

char* qx_videostream_getname(qx_tvideostream* stream);
// Copies at most 511 characters.
void qx_videostream_setname(qx_tvideostream* stream, const char* name);
// The frame bitmap's sizes when there is one, else the fields.
int32_t qx_videostream_getsizex(qx_tvideostream* stream);
int32_t qx_videostream_getsizey(qx_tvideostream* stream);
// The frame sound's rate and stereo flag when there is one, else the fields.
int32_t qx_videostream_getsoundfrequency(qx_tvideostream* stream);
int32_t qx_videostream_getsoundstereo(qx_tvideostream* stream);
int32_t qx_videostream_getnbframe(qx_tvideostream* stream);
int32_t qx_videostream_getframepersecond(qx_tvideostream* stream);
qx_tbitmap* qx_videostream_getbitmap(qx_tvideostream* stream);
qx_tsound* qx_videostream_getsound(qx_tvideostream* stream);
int32_t qx_videostream_getvideocrunch(qx_tvideostream* stream);
int32_t qx_videostream_getquantization(qx_tvideostream* stream);
int32_t qx_videostream_getcurrentframe(qx_tvideostream* stream);
void* qx_videostream_getvideopointer(qx_tvideostream* stream);
void* qx_videostream_getsoundpointer(qx_tvideostream* stream);
int32_t qx_videostream_getsoundcrunch(qx_tvideostream* stream);
int32_t qx_videostream_getsampleperframe(qx_tvideostream* stream);
int32_t qx_videostream_getfilemode(qx_tvideostream* stream);
int32_t qx_videostream_getmaxsizeperframe(qx_tvideostream* stream);
void qx_videostream_setsizex(qx_tvideostream* stream, int32_t sizex);
void qx_videostream_setsizey(qx_tvideostream* stream, int32_t sizey);
void qx_videostream_setvideocrunch(qx_tvideostream* stream, int32_t crunch);
void qx_videostream_setquantization(qx_tvideostream* stream, int32_t quantization);
void qx_videostream_setmaxsizeperframe(qx_tvideostream* stream, int32_t size);
void qx_videostream_setframepersecond(qx_tvideostream* stream, int32_t framepersecond);
// 0 keeps the frequency set before.
void qx_videostream_setsoundfrequency(qx_tvideostream* stream, int32_t frequency);
// Stores the lowest bit.
void qx_videostream_setsoundstereo(qx_tvideostream* stream, int32_t stereo);
void qx_videostream_setcurrentframe(qx_tvideostream* stream, int32_t frame);
void qx_videostream_setvideopointer(qx_tvideostream* stream, void* pointer);
void qx_videostream_setsoundpointer(qx_tvideostream* stream, void* pointer);
void qx_videostream_setsoundcrunch(qx_tvideostream* stream, int32_t crunch);
void qx_videostream_setsampleperframe(qx_tvideostream* stream, int32_t samples);
void qx_videostream_setnbframe(qx_tvideostream* stream, int32_t count);
// A 16-bit copy of the picture at the stream's size becomes the frame
// picture; the bitmap given is not changed. Nothing without a frame bitmap.
void qx_videostream_setbitmap(qx_tvideostream* stream, qx_tbitmap* bitmap);
// The sound, converted to the stream's rate and channels, overwrites the
// frame sound from its first sample (what does not fit is dropped, what it
// does not reach keeps its values). Nothing without a frame sound.
void qx_videostream_setsound(qx_tvideostream* stream, qx_tsound* sound);

// ---- Player ----
//
// Calling order: open the stream for reading, newplayer, optionally
// setplayeraudiostream, then runplayer or streamplayer in the caller's own
// frame loop, then freeplayer, then close the stream. While a player of a
// stream with sound exists, the driver's single streaming sound channel is
// its own.

struct qx_tvideoplayer {
  qx_tvideostream* stream;  // shown, not owned
  // A separate sound file played with a stream that has no sound of its own;
  // empty: the stream name + ".snd".
  char audiostream[512];
  int32_t flags;  // 2: show each new frame in the back buffer; 4: stretch it over the whole screen
  int32_t x, y;   // the frame's top-left corner when centred; 0, 0 when stretched
  int32_t time;   // ms gathered towards the next frame when pacing by the timer
  // Ms per frame when pacing by the timer, at least 1: 1000 / frames per
  // second, or for a stream without a frame rate the length of one frame
  // of its samples.
  int32_t period;
};

// A player of the stream, or null for a null stream or one with neither a
// frame bitmap nor a frame sound. A frame as wide or as high as the screen
// is never stretched, a larger one always; a smaller one as flag 4 says.
// The stream's sound starts on the streaming channel; when it cannot (no
// sound output, or the channel is taken) the stream loses its frame sound
// and its sound frequency becomes 0.
qx_tvideoplayer* qx_videostream_newplayer(qx_tvideostream* stream, int32_t flags);
qx_tvideostream* qx_videostream_getplayervideostream(qx_tvideoplayer* player);
// Copies at most 511 characters.
void qx_videostream_setplayeraudiostream(qx_tvideoplayer* player, const char* name);
// Reads the next frame when it is due (the streaming channel took the last
// frame's samples, or the period passed): 1, else 0. With flag 2 the frame
// is drawn into the back buffer (the pixels around it keep their values).
int32_t qx_videostream_streamplayer(qx_tvideoplayer* player);
// Plays the stream once to its last frame, presenting each frame, until
// Escape, Space or Enter, joystick button 0 or 1 or a mouse button; it
// first waits until none of them is held.
void qx_videostream_runplayer(qx_tvideoplayer* player);
// Stops the streaming channel when the stream has a frame sound and frees
// the player; the stream stays open.
void qx_videostream_freeplayer(qx_tvideoplayer* player);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_videostream_ginstall(qx_tkesclass* c);

// Registered by qx_videostream_ginstall in this order; the operations giving
// a record, a name or a pointer are pointer functions, the others int
// functions. A null stream is reported and answers 0.
// The stream (player) made and not yet freed at that address, or null for
// anything else: the only ones a script may name.
qx_tvideostream* qx_videostream_find(const void* address);
qx_tvideoplayer* qx_videostream_findplayer(const void* address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tvideostream*, Name, false> : liverecord<qx_tvideostream, qx_videostream_find, "qx_videostream"> {};
template <bool Name>
struct argument<qx_tvideoplayer*, Name, false>
    : liverecord<qx_tvideoplayer, qx_videostream_findplayer, "qx_videostream"> {};
}  // namespace qx_kesglue

#define QX_VIDEOSTREAM_GFUNCS(X)                                                                                    \
  X(qx_videostream_ginstall) X(qx_videostream_getparentclass) X(qx_videostream_setparentclass)                     \
  X(qx_videostream_new) X(qx_videostream_free) X(qx_videostream_open) X(qx_videostream_close)                      \
  X(qx_videostream_getname) X(qx_videostream_getnbframe) X(qx_videostream_getframepersecond)                       \
  X(qx_videostream_getbitmap) X(qx_videostream_getsound) X(qx_videostream_getsizex) X(qx_videostream_getsizey)     \
  X(qx_videostream_getvideocrunch) X(qx_videostream_getquantization) X(qx_videostream_getsoundfrequency)           \
  X(qx_videostream_getsoundstereo) X(qx_videostream_getcurrentframe) X(qx_videostream_getvideopointer)             \
  X(qx_videostream_getsoundpointer) X(qx_videostream_getsoundcrunch) X(qx_videostream_getsampleperframe)           \
  X(qx_videostream_getfilemode) X(qx_videostream_getmaxsizeperframe) X(qx_videostream_read)                        \
  X(qx_videostream_setname) X(qx_videostream_setsizex) X(qx_videostream_setsizey)                                  \
  X(qx_videostream_setvideocrunch) X(qx_videostream_setquantization) X(qx_videostream_setmaxsizeperframe)          \
  X(qx_videostream_setframepersecond) X(qx_videostream_setsoundfrequency) X(qx_videostream_setsoundstereo)         \
  X(qx_videostream_setbitmap) X(qx_videostream_setsound) X(qx_videostream_setcurrentframe)                         \
  X(qx_videostream_setvideopointer) X(qx_videostream_setsoundpointer) X(qx_videostream_setsoundcrunch)             \
  X(qx_videostream_setsampleperframe) X(qx_videostream_setnbframe) X(qx_videostream_write)                         \
  X(qx_videostream_newplayer) X(qx_videostream_getplayervideostream) X(qx_videostream_setplayeraudiostream)        \
  X(qx_videostream_streamplayer) X(qx_videostream_runplayer) X(qx_videostream_freeplayer)

// The script form of open: a stream a script opens for reading and that
// does not open says which file and why.
int32_t qx_videostream_scriptopen(qx_tvideostream* stream, const char* file, int32_t mode);
template <> inline constexpr auto qx_kes_bindscript<qx_videostream_open> = &qx_videostream_scriptopen;

// A parent value and the user's video and sound pointers are values kept
// and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_videostream_setparentclass, 1, qx_kes_kept())
QX_KES_TOUCH(qx_videostream_setvideopointer, 1, qx_kes_kept())
QX_KES_TOUCH(qx_videostream_setsoundpointer, 1, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_videostream_free, 0x1)
QX_KES_FREES(qx_videostream_freeplayer, 0x1)

// The state a stream's kind keeps and frees with the stream.
QX_KES_HOLDS(qx_videostream_getvideopointer, -1, 0, "qx_videostream")
QX_KES_HOLDS(qx_videostream_getsoundpointer, -1, 0, "qx_videostream")
