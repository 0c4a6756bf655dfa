// The video player: shows an open stream on the screen frame by frame, in
// step with its sound. Frames are paced by the driver's streaming sound
// channel (one frame per refilled half) when the stream's sound plays, else
// by the frame timer and the stream's frame rate.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_dsp.h"
#include "qx_joystick.h"
#include "qx_keyboard.h"
#include "qx_mem.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_videostream.h"
#include "qx_liveset.h"
#include "qx_lowmem.h"

constexpr char kSource[] = QX_SOURCE(qx_videostream);

namespace {

// Frames per second assumed for a stream that has none and no sound rate
// to take its pace from.
constexpr int32_t kDefaultRate = 15;

// Milliseconds per frame when pacing by the timer, never below 1: from the
// frame rate, or for a stream without one (sound only, its sound output
// gone) from the duration of one frame of its samples.
int32_t periodof(const qx_tvideostream* s, int32_t frequency) {
  int64_t period = 0;
  if (s->framepersecond > 0) period = 1000 / s->framepersecond;
  else if (frequency > 0 && s->sampleperframe > 0) period = int64_t{s->sampleperframe} * 1000 / frequency;
  else period = 1000 / kDefaultRate;
  return period < 1 ? 1 : period > INT32_MAX ? INT32_MAX : static_cast<int32_t>(period);
}

// The engine key numbers of Escape, Enter and Space (the held keys are read
// by engine key, not by character: 27, 32 and 13 would be function keys).
constexpr int32_t kEscapeKey = 0, kEnterKey = 1, kSpaceKey = 4;

// Escape, Space or Enter typed or held, joystick 0's buttons 0 or 1, or a
// mouse button held.
bool interrupted() {
  int32_t c = qx_keyboard_inkey();
  if (c == 27 || c == 32 || c == 13) return true;
  if (qx_keyboard_getkey(kEscapeKey) || qx_keyboard_getkey(kEnterKey) || qx_keyboard_getkey(kSpaceKey)) return true;
  if (qx_joystick_getbutton(0, 0) || qx_joystick_getbutton(0, 1)) return true;
  return qx_mouse_getleftbutton() || qx_mouse_getrightbutton();
}

// Draws the frame into the back buffer: scaled over the whole screen with
// flag 4, else centred, cut to the screen where the frame is larger.
void show(const qx_tvideoplayer* p, qx_tbitmap* frame) {
  auto* screen = static_cast<uint8_t*>(qx_screen_getbuffer());
  const int32_t sw = qx_screen_getsizex(), sh = qx_screen_getsizey();
  const int32_t fw = frame->sizex, fh = frame->sizey;
  if (!screen || sw < 1 || sh < 1 || frame->crunch != 0 || frame->bitpixel != 16) return;
  if (p->flags & 4) {
    qx_dsp_boxzoom16(frame->picture, fw, fh, screen, sw, sh);
    return;
  }
  // Columns: the whole frame at (sw - fw) / 2, or the frame's middle sw.
  const int32_t tox = sw > fw ? (sw - fw) >> 1 : 0, fromx = sw > fw ? 0 : (fw - sw) >> 1;
  const int32_t width = sw > fw ? fw : sw;
  const int32_t toy = sh > fh ? (sh - fh) >> 1 : 0, fromy = sh > fh ? 0 : (fh - sh) >> 1;
  const int32_t height = sh > fh ? fh : sh;
  for (int32_t row = 0; row < height; ++row)
    qx_dsp_move(frame->picture + (static_cast<size_t>(fromy + row) * fw + fromx) * 2,
                screen + (static_cast<size_t>(toy + row) * sw + tox) * 2, width * 2);
}

}  // namespace

namespace {
// The players made and not freed (qx_videostream_findplayer).
QX_LIVESET(players, "qx_videostream")
}  // namespace

qx_tvideoplayer* qx_videostream_findplayer(const void* address) {
  return players().has(address) ? static_cast<qx_tvideoplayer*>(const_cast<void*>(address)) : nullptr;
}

qx_tvideoplayer* qx_videostream_newplayer(qx_tvideostream* stream, int32_t flags) {
  if (!stream || (!stream->bitmap && !stream->sound)) return nullptr;
  auto* p = static_cast<qx_tvideoplayer*>(qx_mem_clearalloc(sizeof(qx_tvideoplayer), kSource, __LINE__));
  if (!p) return nullptr;
  if (!players().add(p)) {
    qx_mem_dealloc(p, kSource, __LINE__);
    qx_lowmem_noteshortage();
    return nullptr;
  }
  p->stream = stream;
  p->flags = flags;
  const int32_t fw = stream->bitmap ? stream->bitmap->sizex : 0, fh = stream->bitmap ? stream->bitmap->sizey : 0;
  const int32_t sw = qx_screen_getsizex(), sh = qx_screen_getsizey();
  // A frame as wide or as high as the screen is never stretched; a larger
  // one always is; a smaller one only on request.
  if (fw == sw || fh == sh) p->flags &= ~4;
  else if (fw > sw || fh > sh) p->flags |= 4;
  if (!(p->flags & 4)) {
    p->x = (sw - fw) >> 1;
    p->y = (sh - fh) >> 1;
  }
  p->period = periodof(stream, stream->soundfrequency);
  if (qx_tsound* s = stream->sound) {
    qx_sound_crunch(s, 0);
    if (qx_driver_soundinitdoublebuffer(qx_sound_getbuffer(s), qx_sound_getfreq(s), qx_sound_getstereo(s),
                                        qx_sound_getsize(s), 255, 0) == -1) {
      // No sound output, or the streaming channel is taken: the stream
      // plays silently, paced by the timer.
      stream->soundfrequency = 0;
      qx_sound_free(s);
      stream->sound = nullptr;
    }
  }
  return p;
}

qx_tvideostream* qx_videostream_getplayervideostream(qx_tvideoplayer* player) {
  return player ? player->stream : nullptr;
}

void qx_videostream_setplayeraudiostream(qx_tvideoplayer* player, const char* name) {
  if (player) qx_str_copy(player->audiostream, name);
}

int32_t qx_videostream_streamplayer(qx_tvideoplayer* player) {
  if (!player) return 0;
  qx_tvideostream* s = player->stream;
  if (s->sound && qx_driver_issoundenabled()) {
    // The half to refill still plays: no frame is due yet.
    if (qx_driver_soundwritedoublebuffer(qx_sound_getbuffer(s->sound), 255, 0) == 0) return 0;
  } else {
    player->time += qx_driver_gettimer();
    if (player->time < player->period) return 0;
    player->time %= player->period;
  }
  qx_videostream_read(s);
  if ((player->flags & 2) && s->bitmap) show(player, s->bitmap);
  return 1;
}

void qx_videostream_runplayer(qx_tvideoplayer* player) {
  if (!player) return;
  qx_tvideostream* s = player->stream;
  // A key still held from the menu must not end the video at once.
  do {
    qx_screen_flush();
  } while (interrupted());
  int32_t channel = -1;
  if (s->soundfrequency == 0) {
    char name[520];
    if (player->audiostream[0]) qx_str_copy(name, player->audiostream);
    else std::snprintf(name, sizeof name, "%s.snd", s->name);
    channel = qx_sound_play2d(name, 255, 256, 0, 2);
  }
  for (;;) {
    if (qx_videostream_streamplayer(player)) qx_screen_flush();
    else qx_driver_readinput();
    qx_sound_mixer();
    if (s->currentframe == s->nbframe - 1 || interrupted()) break;
  }
  if (channel >= 0) qx_sound_stop(channel);
}

void qx_videostream_freeplayer(qx_tvideoplayer* player) {
  if (!player) return;
  if (player->stream && player->stream->sound) qx_driver_soundresetdoublebuffer();
  players().remove(player);
  qx_mem_dealloc(player, kSource, __LINE__);
}
