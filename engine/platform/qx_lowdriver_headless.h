// qx_lowdriver_headless: the test interface of the headless back end.
//
// The headless back end simulates; it does not stub. Its display is a fixed
// list of modes whose surfaces live in memory (every conversion of the
// present runs into them), its input is a script of events that tests push
// and that the next frame takes, its sound device mixes into memory, and its
// clock is virtual: it moves only when a test advances it or something sleeps
// (a frame never waits for real time). What follows the clock follows it
// here and nowhere else: the frame timer, the fast timer (QX_HEADLESS_FASTRATE
// ticks a millisecond of the clock, so whatever seeds from it replays the
// same), and the sound device's play cursors
// (each advance mixes the output frames of that span, so channel ends,
// looping, positions and the stream's halves move with it).
// Set QX_HEADLESS_DUMP=dir before the driver starts to have every presented
// frame written as dir/frame-NNNNNN.png (8-bit RGB, as the surface shows it),
// or with QX_HEADLESS_DUMPFRAMES=n,n,... only the frames of those numbers.
//
// The capture: while it runs, every frame the clock mixes is kept, so a test
// can read or save what a listener would have heard (16-bit stereo at the
// device's rate, QX_SOUNDDEVICE_RATE).
//
// Everything here belongs to tests and tools; the engine reaches the back
// end only through its table (qx_lowdriver.h).
#pragma once

#include <cstdint>

#include "qx_lowdriver.h"

// ---- Clock ----

// Moves the virtual clock on by ms (0 or less: nothing) and mixes the sound
// of that span while the headless sound device is open. The back end's
// sleep is this advance: the frame timer's wait moves the clock instead of
// waiting, so a frame never sleeps.
void qx_lowdriver_headless_advance(int32_t ms);
// The sound device opened through the headless slots stops being mixed as
// the clock moves (its state stays): another output pulls it from now on.
void qx_lowdriver_headless_unclocksound();
// Milliseconds the clock has advanced since the process started (the back
// end's getclock slot gives its low 32 bits).
int64_t qx_lowdriver_headless_getclock();
// Fast-timer ticks per millisecond of the virtual clock (the slot gives the
// low 32 bits of clock x rate, as a cycle counter's low bits wrap).
constexpr int64_t QX_HEADLESS_FASTRATE = 1000;

// ---- Input ----

// Queues one event; the next frame's poll posts it through the front's
// funnel, in the order pushed.
void qx_lowdriver_headless_pushevent(const qx_tinputevent* event);
// Shorthand for pushevent of {kind, a, b, c}.
void qx_lowdriver_headless_push(int32_t kind, int32_t a = 0, int32_t b = 0, int32_t c = 0);
// Events pushed and not yet taken.
int32_t qx_lowdriver_headless_getnbpending();
// Calls observer(context) at the start of every poll, before the pending
// events are taken (null: none), so a test can feed input frame by frame to
// a loop that polls by itself, and end a loop that waits for too long.
void qx_lowdriver_headless_setpollobserver(void (*observer)(void* context), void* context);

// ---- Display ----

// The modes every headless display offers: 640x480, 800x600 and 1024x768,
// each at 16 then 32 bits.
int32_t qx_lowdriver_headless_getnbmode();
// Makes the next mode sets give a surface of this depth whatever the mode
// asks: 15 (a 16-bit surface with 5-5-5 masks), 16, 24 or 32; 0 puts back
// the mode's own depth.
void qx_lowdriver_headless_setsurfacedepth(int32_t depth);
// Makes the next present find its surface lost (as a display taken away by
// another program does): the frame is skipped.
void qx_lowdriver_headless_losesurface();

// The last presented frame, as the surface holds it.
struct qx_tlowdriversurface {
  int32_t sizex, sizey;  // pixels; 0 before the first mode set
  int32_t bitpixel;      // 15, 16, 24 or 32
  int32_t pitch;         // bytes per row
  const uint8_t* pixels; // sizey rows: 15 and 16 bits little-endian words, 24 bits bytes blue, green, red, 32 bits
                         // little-endian words 0x00RRGGBB
  int32_t presented;     // frames presented since start
  int32_t shown;         // 1 while a mode is set and the window is not iconified
};
const qx_tlowdriversurface* qx_lowdriver_headless_getsurface();
// The conversion table of the current surface (65,536 entries indexed by
// the RGB565 value), or null at depth 16.
const uint32_t* qx_lowdriver_headless_gettable();

// ---- The capture of the mix ----

// Starts (or restarts) keeping the mix; what was kept before is dropped.
void qx_lowdriver_headless_capturestart();
// Stops keeping the mix and drops it.
void qx_lowdriver_headless_capturestop();
// The frames kept so far: left, right, left, ...; *frames their count.
const int16_t* qx_lowdriver_headless_capturedata(int32_t* frames);
// Writes the frames kept so far as a 16-bit stereo PCM WAV file: 0, or -1
// when the file could not be written.
int32_t qx_lowdriver_headless_capturesave(const char* path);
