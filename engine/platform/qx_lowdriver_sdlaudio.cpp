// The sdl back end's sound: the software sound device, its mix pulled by an
// SDL audio callback on SDL's audio thread (16-bit stereo at the device's
// rate; SDL converts when the hardware wants another format). The device
// guards its own state, so the callback and the program's thread share it.
//
// Opening asks SDL for the system's default output, without waiting: on a
// machine without a sound card SDL's audio drivers fail at once and the
// device reports -1, so the program goes on in silence. That is said in one
// line, and not tried again until the device is reset; the line comes again
// only after a device has opened since. The sound libraries SDL tries on
// the way are kept from printing their own errors.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>

#include "qx_lowdriver.h"
#include "qx_lowdriver_sounddevice.h"

namespace {

struct sdlaudiostate {
  SDL_AudioDeviceID device;  // 0 while closed
  int32_t failed;            // an open failed: silence until the next reset
  int32_t said;              // the silence was told and no device opened since
};

sdlaudiostate sdlaudio = {0, 0, 0};

// ALSA's library prints every failure of its configuration on standard
// error (a machine without a card gets a screenful at each open) unless its
// error handler is replaced. The library is loaded here and kept, so that
// SDL, loading it after us, shares the quiet handler.
void quietalsaerror(const char*, int, const char*, int, const char*, ...) {}

void quietalsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return;
  typedef void (*handler)(const char*, int, const char*, int, const char*, ...);
  typedef int (*sethandlerfn)(handler);
  if (auto set = reinterpret_cast<sethandlerfn>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietalsaerror);
}

// The one line of a run without sound: on the console, and on standard error
// when the console does not reach it (debug mode 0).
void saysilence(const char* why) {
  sdlaudio.failed = 1;
  if (sdlaudio.said) return;
  sdlaudio.said = 1;
  char text[512];
  std::snprintf(text, sizeof text, "no sound device (%s): the program runs in silence", why && why[0] ? why : "none found");
  const qx_tlowdriverservices* s = qx_lowdriver_services();
  s->printconsol(text);
  if (!s->getdebugmode()) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
  }
}

void SDLCALL pull(void*, Uint8* stream, int length) {
  qx_sounddevice_render(reinterpret_cast<int16_t*>(stream), length / 4);
}

// Opens SDL's output to pull the software device's mix (open already).
int32_t openpull() {
  quietalsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    saysilence(SDL_GetError());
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
    saysilence(SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return -1;
  }
  sdlaudio.said = 0;
  SDL_PauseAudioDevice(sdlaudio.device, 0);
  return 0;
}

int32_t sdl_soundinit() {
  // Open already: the device refuses and nothing changes.
  if (sdlaudio.failed || sdlaudio.device || qx_sounddevice_soundinit() != 0) return -1;
  if (openpull() == 0) return 0;
  qx_sounddevice_soundreset();
  return -1;
}

int32_t sdl_soundreset() {
  // The callback is stopped before the device is closed, so that it never
  // waits on the device's lock while SDL waits for it.
  if (sdlaudio.device) {
    SDL_CloseAudioDevice(sdlaudio.device);
    sdlaudio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  sdlaudio.failed = 0;
  return qx_sounddevice_soundreset();
}

}  // namespace

int32_t qx_lowdriver_sdlaudio_takeover() {
  if (sdlaudio.failed || sdlaudio.device) return -1;
  return openpull();
}

void qx_lowdriver_sdlaudio_fill(qx_tlowdriver* t) {
  qx_sounddevice_fill(t);
  t->soundinit = sdl_soundinit;
  t->soundreset = sdl_soundreset;
}
