// The sdl back end's sound: the software sound device, its mix pulled by an
// SDL audio callback on SDL's audio thread (16-bit stereo at the device's
// rate; SDL converts when the hardware wants another format). The device
// guards its own state, so the callback and the program's thread share it.
//
// Opening asks SDL for the system's default output once, without waiting: on
// a machine without a sound card SDL's audio drivers fail at once and the
// device reports -1, so start-up goes on without sound.
#include <SDL.h>

#include "qx_lowdriver.h"
#include "qx_lowdriver_sounddevice.h"

namespace {

struct sdlaudiostate {
  SDL_AudioDeviceID device;  // 0 while closed
};

sdlaudiostate sdlaudio = {0};

void SDLCALL pull(void*, Uint8* stream, int length) {
  qx_sounddevice_render(reinterpret_cast<int16_t*>(stream), length / 4);
}

int32_t sdl_soundinit() {
  // Open already: the device refuses and nothing changes.
  if (sdlaudio.device || qx_sounddevice_soundinit() != 0) return -1;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    qx_sounddevice_soundreset();
    return -1;
  }
  SDL_AudioSpec want = {};
  want.freq = QX_SOUNDDEVICE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = pull;
  SDL_AudioSpec have = {};
  sdlaudio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!sdlaudio.device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    qx_sounddevice_soundreset();
    return -1;
  }
  SDL_PauseAudioDevice(sdlaudio.device, 0);
  return 0;
}

int32_t sdl_soundreset() {
  // The callback is stopped before the device is closed, so that it never
  // waits on the device's lock while SDL waits for it.
  if (sdlaudio.device) {
    SDL_CloseAudioDevice(sdlaudio.device);
    sdlaudio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  return qx_sounddevice_soundreset();
}

}  // namespace

void qx_lowdriver_sdlaudio_fill(qx_tlowdriver* t) {
  qx_sounddevice_fill(t);
  t->soundinit = sdl_soundinit;
  t->soundreset = sdl_soundreset;
}
