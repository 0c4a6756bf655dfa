// qx_soundmixer: a software mixer of 16 voices into a buffer of 32-bit
// stereo sums, for scripts that make a sound stream of their own in memory,
// apart from the driver's sound device.
//
// Each voice holds 16-bit little-endian samples (mono, or stereo frames left
// then right) in the mixer's sample memory, handed out by a sub-allocator,
// and plays them at its own rate, volume, pan and loop. One update mixes
// buffer size / 8 output frames at the output rate: 8.8 fixed-point stepping
// without interpolation, each sample scaled by its side's gain, then every
// sum shifted right by 2, 3 or 4 after the largest number of voices ever
// mixed together (1-4, 5-8, 9-16). Between updates the mixer can estimate
// how far each voice has played in real time from the frame timer.
//
// Calls: qx_mem (sample memory and mix buffer), qx_virtualmem (voices' blocks
// inside the sample memory), qx_driver (the frame time), qx_kestools (the
// script error report).
#pragma once

#include <cstdint>

struct qx_tvirtualmemblock;

// One voice (ten 32-bit fields in this order).
struct qx_tsoundmixervoice {
  int32_t flags;      // 1 allocated, 2 playing, 4 loop, 8 end reached (also on each wrap of a loop)
  int32_t position;   // next byte of the samples to mix (2 per mono sample, 4 per stereo frame)
  int32_t estimated;  // where real-time playback is estimated to be, bytes
  int32_t rate;       // rate of the samples, Hz, 0 or more
  int32_t pan;        // -255 left only .. 255 right only
  int32_t volume;     // 0..255
  int32_t stereo;     // 0 mono, 1 stereo
  int32_t size;       // bytes of samples: even, at least 4
  qx_tvirtualmemblock* block;  // the sub-allocator's descriptor of the samples
  void* data;                  // the samples
};

// ---- Mixer ----

// Clears the whole state and installs the mixer: the mix buffer, or null when
// installed already (nothing changes), for a buffer size below 1024 or not a
// multiple of 4, a channel count other than 1 or 2, an output rate outside
// 1..8388607 (rates beyond would overflow the 8.8 step), or short of memory.
void* qx_soundmixer_init(int32_t channels, int32_t buffersize, int32_t rate, int32_t memorysize);
// Frees the sample memory and the mix buffer; every pointer handed out is
// gone.
void qx_soundmixer_reset();
// Mixes one buffer (see the banner).
void qx_soundmixer_update();
// Advances every playing voice's estimated position by the frame time
// (qx_driver_gettimer) at its rate, modulo its size.
void qx_soundmixer_updateestimation();

// ---- Voices (0..15; refused calls do nothing) ----

// Allocates size bytes of samples for a free voice: the pointer to write
// them to, or null (not installed, bad voice, stereo not 0 or 1, size below
// 4 or odd, allocated already, sample memory full).
void* qx_soundmixer_allocvoice(int32_t voice, int32_t stereo, int32_t size);
// Frees an allocated voice (playing or not) and its samples.
void qx_soundmixer_freevoice(int32_t voice);
// The lowest voice not allocated, or -1.
int32_t qx_soundmixer_findfreevoice();
// Starts an allocated voice that does not play: position clamped into the
// samples (also the estimated position), rate raised to 0, volume and pan
// clamped, loop from flags & 4.
void qx_soundmixer_playvoice(int32_t voice, int32_t position, int32_t rate, int32_t volume, int32_t pan,
                             int32_t flags);
// Stops a playing voice; it stays allocated and keeps its position.
void qx_soundmixer_stopvoice(int32_t voice);
// The six values of an allocated voice; zeros otherwise.
void qx_soundmixer_getvoicestate(int32_t voice, int32_t* position, int32_t* estimated, int32_t* rate,
                                 int32_t* volume, int32_t* pan, int32_t* flags);
// Changes a playing voice: loop from flags & 4 (end mark cleared), position
// and estimated position as given (both clamped together when the position
// lies outside the samples), rate, volume and pan clamped as by play.
void qx_soundmixer_changevoicestate(int32_t voice, int32_t position, int32_t estimated, int32_t rate,
                                    int32_t volume, int32_t pan, int32_t flags);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_soundmixer_ginstall(qx_tkesclass* c);

// Registered by qx_soundmixer_ginstall in this order; init and allocvoice
// answer pointers, getvoicestate writes its six values back.
#define QX_SOUNDMIXER_GFUNCS(X)                                                                                \
  X(qx_soundmixer_ginstall) X(qx_soundmixer_init) X(qx_soundmixer_reset) X(qx_soundmixer_update)              \
  X(qx_soundmixer_updateestimation) X(qx_soundmixer_allocvoice) X(qx_soundmixer_freevoice)                   \
  X(qx_soundmixer_findfreevoice) X(qx_soundmixer_playvoice) X(qx_soundmixer_stopvoice)                       \
  X(qx_soundmixer_getvoicestate) X(qx_soundmixer_changevoicestate)

// A null class is reported at the line the engine's own source gave.
int32_t qx_soundmixer_scriptginstall(qx_tkesclass* c);
template <> inline constexpr auto qx_kes_bindscript<qx_soundmixer_ginstall> = &qx_soundmixer_scriptginstall;
template <> inline constexpr bool qx_kes_bindnullok<qx_soundmixer_scriptginstall> = true;
