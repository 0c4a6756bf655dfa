// The headless back end, the one every test runs on: files, threads,
// libraries, processes and memory come from posix; display, input, the frame
// timer and sound answer as a machine without such devices does; sockets
// are the posix ones.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx_lowdriver.h"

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

// ---- Sound: no device opens ----

int32_t hl_issoundenabled() { return 0; }
int32_t hl_soundinit() { return -1; }
int32_t hl_soundreset() { return 0; }
int32_t hl_soundplay(qx_tsound*, int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t hl_soundstop(int32_t) { return -1; }
int32_t hl_soundupdate(int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t hl_soundmixer() { return 0; }
int32_t hl_soundgetstate(int32_t) { return -1; }
int32_t hl_soundgetpos(int32_t) { return 0; }
int32_t hl_soundinitdoublebuffer(const void*, int32_t, int32_t, int32_t, int32_t, int32_t) { return -1; }
int32_t hl_soundwritedoublebuffer(const void*, int32_t, int32_t) { return -1; }
int32_t hl_soundresetdoublebuffer() { return 0; }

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
  t.issoundenabled = hl_issoundenabled;
  t.soundinit = hl_soundinit;
  t.soundreset = hl_soundreset;
  t.soundplay = hl_soundplay;
  t.soundstop = hl_soundstop;
  t.soundupdate = hl_soundupdate;
  t.soundmixer = hl_soundmixer;
  t.soundgetstate = hl_soundgetstate;
  t.soundgetpos = hl_soundgetpos;
  t.soundinitdoublebuffer = hl_soundinitdoublebuffer;
  t.soundwritedoublebuffer = hl_soundwritedoublebuffer;
  t.soundresetdoublebuffer = hl_soundresetdoublebuffer;
  return t;
}

}  // namespace

const qx_tlowdriver* qx_lowdriver_headless() {
  static const qx_tlowdriver table = build();
  return &table;
}
