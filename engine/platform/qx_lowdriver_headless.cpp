// The headless back end, the one every test runs on: files, threads,
// libraries, processes and memory come from posix; display, input and the
// frame timer answer as a machine without such devices does; sound is the
// software device, its mix pulled by the virtual clock (the test interface
// in qx_lowdriver_headless.h); sockets are the posix ones.
#include "qx_lowdriver_headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qx_lowdriver.h"
#include "qx_lowdriver_sounddevice.h"

namespace {

// Device state, cleared by start.
struct headlessstate {
  int32_t framems;   // frame time in ms; 30 while no frame timer runs
  float framemsf;    // the same as a float
  int32_t timeron;   // 1 between settimer and resettimer
};

headlessstate H = {30, 30.0f, 0};

int32_t hl_start(int32_t value, const qx_twindowparams* wp) {
  H = headlessstate{30, 30.0f, 0};
  return qx_lowdriver_posix()->start(value, wp);
}

int32_t hl_stop(int32_t value) { return qx_lowdriver_posix()->stop(value); }

const char* hl_getmachinename() { return "x86_64_linux_headless"; }

// ---- Display: no display to set a mode on ----

int32_t hl_screensetmode(int32_t) { return -1; }
int32_t hl_screensetdefaultmode() { return -1; }

// Nothing to present; a present still ends by reading input (through the
// front, so that a plug-in's input hook sees it).
int32_t readinput() {
  const qx_tlowdriver* front = qx_lowdriver_services()->front;
  return front ? front->readinput() : 0;
}
int32_t hl_screenflush2d() { return readinput(); }
int32_t hl_screenflush3d() { return readinput(); }

// ---- Input and the frame timer: no events, a frame always reads the frame time ----

int32_t hl_readinput() { return 0; }
int32_t hl_inkey() { return 0; }
int32_t hl_installkeyboard() { return 0; }
int32_t hl_uninstallkeyboard() { return 0; }
int32_t hl_gettimer() { return H.framems; }
float hl_getftimer() { return H.framemsf; }
int32_t hl_settimer() {
  H.timeron = 1;
  return 0;
}
int32_t hl_resettimer() {
  H.timeron = 0;
  return 0;
}

// ---- The virtual clock and the sound it mixes ----

struct headlessclock {
  int64_t ms;                    // advanced by tests only
  bool soundclocked;             // the device was opened by this back end: the clock pulls its mix
  bool capturing;
  std::vector<int16_t> capture;  // frames kept while capturing, left then right
};

headlessclock C = {0, false, false, {}};

// Output frames mixed from the start of the clock up to ms.
int64_t framesat(int64_t ms) { return ms * QX_SOUNDDEVICE_RATE / 1000; }

int32_t hl_soundinit() {
  int32_t r = qx_sounddevice_soundinit();
  if (r == 0) C.soundclocked = true;
  return r;
}
int32_t hl_soundreset() {
  C.soundclocked = false;
  return qx_sounddevice_soundreset();
}

void putle(std::FILE* f, uint32_t v, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

qx_tlowdriver build() {
  qx_tlowdriver t = *qx_lowdriver_posix();
  t.name = "headless";
  t.start = hl_start;
  t.stop = hl_stop;
  t.getmachinename = hl_getmachinename;
  t.screensetmode = hl_screensetmode;
  t.screensetdefaultmode = hl_screensetdefaultmode;
  t.readinput = hl_readinput;
  t.screenflush2d = hl_screenflush2d;
  t.screenflush3d = hl_screenflush3d;
  t.inkey = hl_inkey;
  t.installkeyboard = hl_installkeyboard;
  t.uninstallkeyboard = hl_uninstallkeyboard;
  t.gettimer = hl_gettimer;
  t.getftimer = hl_getftimer;
  t.settimer = hl_settimer;
  t.resettimer = hl_resettimer;
  qx_sounddevice_fill(&t);
  t.soundinit = hl_soundinit;
  t.soundreset = hl_soundreset;
  return t;
}

}  // namespace

const qx_tlowdriver* qx_lowdriver_headless() {
  static const qx_tlowdriver table = build();
  return &table;
}

// ---- Test interface ----

void qx_lowdriver_headless_advance(int32_t ms) {
  if (ms <= 0) return;
  int64_t frames = framesat(C.ms + ms) - framesat(C.ms);
  C.ms += ms;
  int16_t block[2 * 4096];
  while (frames > 0) {
    const int32_t n = frames < 4096 ? static_cast<int32_t>(frames) : 4096;
    if (C.soundclocked) qx_sounddevice_render(block, n);
    else std::memset(block, 0, sizeof block);
    if (C.capturing) C.capture.insert(C.capture.end(), block, block + 2 * n);
    frames -= n;
  }
}

int64_t qx_lowdriver_headless_getclock() { return C.ms; }

void qx_lowdriver_headless_capturestart() {
  C.capture.clear();
  C.capturing = true;
}

void qx_lowdriver_headless_capturestop() {
  C.capturing = false;
  std::vector<int16_t>().swap(C.capture);
}

const int16_t* qx_lowdriver_headless_capturedata(int32_t* frames) {
  if (frames) *frames = static_cast<int32_t>(C.capture.size() / 2);
  return C.capture.data();
}

int32_t qx_lowdriver_headless_capturesave(const char* path) {
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return -1;
  const uint32_t data = static_cast<uint32_t>(C.capture.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  putle(f, 36 + data, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  putle(f, 16, 4);
  putle(f, 1, 2);  // PCM
  putle(f, 2, 2);  // stereo
  putle(f, QX_SOUNDDEVICE_RATE, 4);
  putle(f, QX_SOUNDDEVICE_RATE * 4, 4);
  putle(f, 4, 2);
  putle(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  putle(f, data, 4);
  for (int16_t v : C.capture) putle(f, static_cast<uint16_t>(v), 2);
  bool ok = !std::ferror(f);
  return std::fclose(f) == 0 && ok ? 0 : -1;
}
