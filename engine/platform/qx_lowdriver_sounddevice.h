// qx_lowdriver_sounddevice: the software sound device behind the driver's
// sound operations, shared by the headless and sdl back ends.
//
// Sixteen channels each play one sound's samples (copied at play time) with
// their own volume, frequency and pan; one of them may be the streaming
// channel, a looping buffer of two halves that music and video sound refill
// half by half. Nothing here knows a clock: the back end pulls the mix with
// qx_sounddevice_render, the headless one as its virtual clock advances, the
// sdl one from its audio callback. Every play cursor moves only there, so
// positions, channel ends and the stream's halves follow what was mixed.
//
// Device values (as the driver's callers see them):
//   volume 0..255 becomes an attenuation in hundredths of a decibel: 0 gives
//     -10000, 255 gives 0, v gives -2000 log10(255 / v) truncated toward 0;
//     the samples are scaled by 10^(attenuation / 2000);
//   pitch 0..8192 in 256ths: the channel plays at (sound rate x pitch) >> 8
//     Hz, clamped to 100..100000, resampled (linear interpolation) to the
//     output rate;
//   pan -255..255 is kept as pan x 10 (-2550..2550); the side away from the
//     pan is scaled by (2550 - |pan x 10|) / 2550, so 255 silences the left
//     and -255 the right;
//   flags, the caller's bit set with bit 0 added: 2 keeps the channel after
//     the sound ends, 4 loops, 8 never taken over for another sound.
//
// Every operation and the render take one lock, so the sdl back end's audio
// thread and the program's thread may use the device at the same time.
#pragma once

#include <cstdint>

#include "qx_lowdriver.h"

// The mix: 16-bit signed stereo frames (left, right) at this rate.
constexpr int32_t QX_SOUNDDEVICE_RATE = 44100;
constexpr int32_t QX_SOUNDDEVICE_NBCHANNEL = 16;

// ---- The driver's sound operations (slots of a back-end table) ----

int32_t qx_sounddevice_issoundenabled();
// Opens the device: 0, or -1 when it is open already (it stays open and
// nothing changes) or short of memory.
int32_t qx_sounddevice_soundinit();
// Stops the stream and every channel and closes the device.
int32_t qx_sounddevice_soundreset();
// Starts the sound on a channel: the channel when flags hold 2 or 4, else -1
// (the sound plays all the same); -1 when closed, for a sound the service
// table cannot read, or when every channel carries 2, 4 or 8.
int32_t qx_sounddevice_soundplay(qx_tsound* sound, int32_t volume, int32_t pitch, int32_t pan, int32_t flags);
int32_t qx_sounddevice_soundstop(int32_t channel);
// Changes volume, frequency and pan of a channel that still plays.
int32_t qx_sounddevice_soundupdate(int32_t channel, int32_t volume, int32_t pitch, int32_t pan);
// Frees every channel whose sound has ended and that does not carry flag 2.
int32_t qx_sounddevice_soundmixer();
// 0 while the channel plays, else -1.
int32_t qx_sounddevice_soundgetstate(int32_t channel);
// The play cursor in bytes of the sound's samples; 0 for a free channel.
int32_t qx_sounddevice_soundgetpos(int32_t channel);
// Starts the streaming channel over two halves of size bytes (rounded down
// to whole frames), the first filled from data: 0, or -1 when closed, a
// stream runs already or no channel is left.
int32_t qx_sounddevice_soundinitdoublebuffer(const void* data, int32_t frequency, int32_t stereo, int32_t size,
                                             int32_t volume, int32_t pan);
// Refills the half the cursor is not in: 1 when it copied a half from data,
// 0 while the half due is still playing, -1 without a stream.
int32_t qx_sounddevice_soundwritedoublebuffer(const void* data, int32_t volume, int32_t pan);
int32_t qx_sounddevice_soundresetdoublebuffer();
// The bytes a refill copies (a half of the stream); 0 without a stream.
uint32_t qx_sounddevice_streamhalf();

// Fills the sound slots of a back-end table with the operations above.
void qx_sounddevice_fill(qx_tlowdriver* table);

// ---- The mix ----

// Mixes the next frames output frames into out (2 x frames values) and moves
// every cursor past them; silence while the device is closed.
void qx_sounddevice_render(int16_t* out, int32_t frames);

// ---- Inspection (tests, tools) ----

// What the device holds for a channel.
struct qx_tsounddevicechannel {
  uint32_t flags;         // 0 free; else the play flags with bit 0
  int32_t basefrequency;  // the sound's own rate, Hz
  int32_t attenuation;    // hundredths of a decibel, -10000..0
  int32_t frequency;      // playing rate, Hz, 100..100000
  int32_t pan;            // -2550..2550
  int32_t playing;        // 1 while the cursor runs
  int32_t position;       // play cursor, bytes
  int32_t size;           // bytes of samples held
};
// 0 with *info filled, -1 for a channel outside 0..15 or a closed device.
int32_t qx_sounddevice_getchannel(int32_t channel, qx_tsounddevicechannel* info);
