// The video viewer: one stream, one player, run to the end.
#include "qx_limnar.h"

#include <cstdio>

#include "qx_driver.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_videostream.h"

void qx_limnar_viewvideo(const char* file, const char* soundfile, int32_t, int32_t, int32_t flags) {
  qx_sound_init();
  qx_driver_settimer();
  qx_tvideostream* stream = qx_videostream_new();
  if (file && qx_videostream_open(stream, file, 1)) {
    // The stream's name leads the player to its default sound file: the
    // video's own folder and name, whatever name the file stores inside.
    char folder[512], name[512], full[1024];
    qx_str_getfiledirectory(folder, file);
    qx_str_getfilename(name, file);
    std::snprintf(full, sizeof full, "%s%s", folder, name);
    qx_videostream_setname(stream, full);
    qx_tvideoplayer* player = qx_videostream_newplayer(stream, flags | 2);
    if (player) {
      qx_videostream_setplayeraudiostream(player, soundfile ? soundfile : "");
      qx_videostream_runplayer(player);
      qx_videostream_freeplayer(player);
    }
    qx_videostream_close(stream);
  }
  qx_videostream_free(stream);
  qx_driver_resettimer();
  qx_sound_reset();
}
