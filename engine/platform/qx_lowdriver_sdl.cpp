// The sdl back end, the one people run: an SDL2 window showing the engine's
// RGB565 back buffer, scaled to the window with its aspect ratio kept
// (see "Showing a frame" below); full screen on request
// (QX_FULLSCREEN=1); SDL scan codes as the engine's set-1 scan codes; the
// pointer given where the desktop's is, brought from the window to the
// mode's pixels (the pointer stays free to leave the window); game
// controllers in the engine's pad layout. Each frame is written into a
// surface of the script address space (scripts read it through the screen's
// buffer1 and buffer2). Files, threads,
// libraries, processes, time and sockets come from posix; sound is the
// software sound device, its mix pulled by an SDL audio callback
// (qx_lowdriver_sdlaudio.cpp).
//
// While an input recording is replayed (QX_INPUT_REPLAY names one at
// start), the run keeps the recording's time instead of the wall clock's:
// the clock, the sleep and the fast timer are the headless back end's
// virtual ones (a frame's sleep moves the clock, nothing waits), and the
// sound device is the headless one, mixed into memory as that clock moves
// (the run is silent). The recording's events are keyed by frame, so every
// frame must last what it lasted when the recording was made: with the wall
// clock the frames of a window differ in length and the replay falls out of
// step with the game. The window still opens, shows every frame and takes
// its close; its other events do not reach the program while the recording
// plays (the front keeps them out), so a wait in the background does not
// wait for them: the recording brings the program back a frame later.
//
// The background: in full screen the window is minimised, giving the
// desktop back; in a window it stays where it is, beside the others, and
// keeps showing the last frame (redrawn from the texture when the window
// system asks), and its place and size are kept when the display comes
// back.
//
// The keyboard hook of an installed keyboard: SDL's keyboard grab, so that
// while the window has the focus the keys of the system and of window
// switching (Alt+Tab, the Super keys) reach the program rather than the
// desktop (on Wayland where the compositor allows it); on X, the Super keys
// and Alt+Tab grabbed on the root window as well, so that typed into
// another window they do nothing (qx_lowdriver_sdlrootkeys.h), and the hot
// keys of XKB's AccessX controls turned off as long as their features are
// (see below); and the screensaver kept off. Uninstalled, all of it is as
// it was.
//
// On X the loss of the connection to the server ends the program at once,
// with a failure status, without a word to the gone server (see below).
//
// Showing a frame costs what changed in it. The picture shown is kept
// apart (qx_lowdriver_dirty.h): a frame that draws what is already shown is
// not presented at all, and of one that changes, only the rectangle around
// its changes is uploaded. Two ways to the window: with a renderer that
// draws on the graphics hardware, an RGB565 streaming texture (no
// conversion) updated over that rectangle and drawn scaled into the
// window; where the only renderer is a software one (SDL's own, or OpenGL
// emulated on the processor, as on a display without a graphics card),
// which would redraw the whole window on the processor every frame, the
// window's own surface instead, in the display's format, where the window
// pixels the rectangle covers are scaled and converted and sent alone
// (SDL_UpdateWindowSurfaceRects). Either way the window is drawn whole
// again after it was exposed, resized, or its surface replaced.
//
// Frames on the wall clock are shown no faster than the display refreshes:
// the renderer waits for the display's vertical blank where the display
// gives one, and where a present comes back sooner (no vsync, a hidden
// window, a display that does not give one) the rest of the refresh period
// is slept after it. The frame timer's own least time between two input
// reads stays as it is, and so does the clock the program reads. A run on a
// recording's time never waits.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>

#include "qx_lowdriver_sdlrootkeys.h"
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qx_arena.h"
#include "qx_charset.h"
#include "qx_lowdriver.h"
#include "qx_lowdriver_dirty.h"
#include "qx_lowdriver_headless.h"
#include "qx_lowdriver_letterbox.h"

namespace {

constexpr int32_t kPads = 4;

// The refresh rate assumed of a display that does not tell its own.
constexpr int32_t kDefaultrefresh = 60;

// The longest a wait for events goes without looking at the signals (ms).
constexpr int kSignalStep = 100;

using paceclock = std::chrono::steady_clock;

// The sizes every display offers a window at, besides its own modes.
constexpr int32_t kStandardSizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};

struct sdlstate {
  int32_t video = 0;  // SDL's video and controller subsystems are up
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // none while the frames go to the window's surface
  SDL_Texture* texture = nullptr;
  int32_t direct = 0;  // the frames go to the window's own surface: the only renderer is a software one
  std::vector<uint16_t> shown;  // the picture shown, sizex x sizey (empty: no mode set)
  int32_t redraw = 0;           // the window is drawn whole at the next present (exposed, resized, new mode)
  // The window surface drawn last, its pixels and size: another one (made
  // anew when the window's size changed) is drawn whole.
  SDL_Surface* windowsurface = nullptr;
  void* windowpixels = nullptr;
  int32_t windoww = 0, windowh = 0;
  uint32_t tableformat = 0;              // the pixel format the table converts to
  std::vector<uint32_t> table;           // each RGB565 value in the window surface's format
  int32_t sizex = 0, sizey = 0;  // the mode set
  int32_t open = 0;
  int32_t unshown = 0;  // a mode is set but the window waits for its first frame to be shown
  int32_t background = 0;  // the display given up in a window: the texture keeps the last frame
  int32_t pointerstale = 0;  // the window moved, changed size or was shown: the pointer is read again
  uint8_t* surface = nullptr;  // the frame as the texture gets it, RGB565 rows of sizex x 2 bytes (script arena)
  int32_t surfacestale = 0;     // the surface is new: the next frame is copied into it whole
  int32_t hooked = 0;          // the keyboard hook is on (the keyboard installed)
  char title[512] = {};  // the window's (and its message boxes')
  SDL_GameController* pads[kPads] = {};
  SDL_JoystickID padids[kPads] = {};
  int32_t vsync = 0;                 // the renderer's presents wait for the vertical blank
  paceclock::time_point lastpresent;  // the end of the last paced present (none: the epoch)
};

sdlstate D;

// 1 from a start with an input recording named until the stop: the run
// keeps the recording's time (the clock, sleep, fast timer and sound of the
// headless back end).
int32_t RecordedTime = 0;

#if defined(SDL_VIDEO_DRIVER_X11)
// The window on the x11 video driver, kept over a stop: once a window is
// lost, SDL's video side is never shut down (it would wait for the gone
// window to be unmapped), so our error handler stays with it.
struct xstate {
  unsigned long window = 0;  // the window's X id
  Display* display = nullptr;
  int (*previous)(Display*, XErrorEvent*) = nullptr;  // the handler ours passes other errors to
  int32_t watching = 0;      // our error handler is installed
  int32_t gone = 0;          // a window was destroyed under us: its close is posted
  int32_t iowatching = 0;    // our handler of a lost connection is installed
  int32_t lost = 0;          // the connection to the server is gone
  int32_t ending = 0;        // the process's exit handlers run
  // AccessX's hot keys, turned off by the keyboard's install: put back by
  // its uninstall, the stop or the end of the process.
  int32_t accessxoff = 0;
};

xstate X;
#endif

const qx_tlowdriverservices* services() { return qx_lowdriver_services(); }

void post(int32_t kind, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
  qx_tinputevent e = {kind, a, b, c};
  services()->postevent(&e);
}

// A fatal display failure: the message (a box when a display exists, the
// console and standard error always) and the end of the process.
[[noreturn]] void fatal(const char* what) {
  char text[512];
  std::snprintf(text, sizeof text, "%s error: %s", what, SDL_GetError());
  if (services()->front) services()->front->messagebox(text);
  else qx_lowdriver_sayline(1, text);
  std::exit(-1);
}

// ---- Keys: SDL scan codes (USB usage) to set-1 scan codes ----

// 0x100 marks an extended (E0) key; 0 is a key the engine has no code for.
uint16_t set1(SDL_Scancode s) {
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return letters[s - SDL_SCANCODE_A];
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return static_cast<uint16_t>(0x02 + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return static_cast<uint16_t>(0x3B + (s - SDL_SCANCODE_F1));
  switch (s) {
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_PRINTSCREEN: return 0x137;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_PAUSE: return 0x45;
    case SDL_SCANCODE_INSERT: return 0x152;
    case SDL_SCANCODE_HOME: return 0x147;
    case SDL_SCANCODE_PAGEUP: return 0x149;
    case SDL_SCANCODE_DELETE: return 0x153;
    case SDL_SCANCODE_END: return 0x14F;
    case SDL_SCANCODE_PAGEDOWN: return 0x151;
    case SDL_SCANCODE_RIGHT: return 0x14D;
    case SDL_SCANCODE_LEFT: return 0x14B;
    case SDL_SCANCODE_DOWN: return 0x150;
    case SDL_SCANCODE_UP: return 0x148;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_KP_DIVIDE: return 0x135;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_ENTER: return 0x11C;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_APPLICATION: return 0x15D;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_LGUI: return 0x15B;
    case SDL_SCANCODE_RCTRL: return 0x11D;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_RALT: return 0x138;
    case SDL_SCANCODE_RGUI: return 0x15C;
    default: return 0;
  }
}

// The engine expects these key-downs as characters as well; SDL's text input
// does not.
int32_t controlcharacter(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    default: return 0;
  }
}

// Each code point of a UTF-8 text as one typed character.
void posttext(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = *p++;
    int32_t more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3Fu >> more;
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = c << 6 | (*p++ & 0x3F);
    post(QX_INPUT_CHAR, static_cast<int32_t>(c));
  }
}

// ---- Game controllers ----

int32_t padslot(SDL_JoystickID id) {
  for (int32_t i = 0; i < kPads; ++i)
    if (D.pads[i] && D.padids[i] == id) return i;
  return -1;
}

void openpad(int32_t index) {
  for (int32_t i = 0; i < kPads; ++i) {
    if (D.pads[i]) continue;
    SDL_GameController* c = SDL_GameControllerOpen(index);
    if (!c) return;
    D.pads[i] = c;
    D.padids[i] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    post(QX_INPUT_PADADD, i);
    return;
  }
}

void closepad(int32_t slot) {
  if (slot < 0 || !D.pads[slot]) return;
  SDL_GameControllerClose(D.pads[slot]);
  D.pads[slot] = nullptr;
  post(QX_INPUT_PADREMOVE, slot);
}

int32_t padbutton(uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return QX_PAD_A;
    case SDL_CONTROLLER_BUTTON_B: return QX_PAD_B;
    case SDL_CONTROLLER_BUTTON_X: return QX_PAD_X;
    case SDL_CONTROLLER_BUTTON_Y: return QX_PAD_Y;
    case SDL_CONTROLLER_BUTTON_BACK: return QX_PAD_BACK;
    case SDL_CONTROLLER_BUTTON_START: return QX_PAD_START;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return QX_PAD_LEFTTHUMB;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return QX_PAD_RIGHTTHUMB;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return QX_PAD_LEFTSHOULDER;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return QX_PAD_RIGHTSHOULDER;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return QX_PAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return QX_PAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return QX_PAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return QX_PAD_RIGHT;
    default: return -1;
  }
}

// SDL's sticks grow downwards and its triggers reach 32767; the engine's pad
// y grows upwards and its triggers reach 255.
void postaxis(int32_t slot, uint8_t axis, int32_t v) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: post(QX_INPUT_PADAXIS, slot, QX_PAD_LEFTX, v); break;
    case SDL_CONTROLLER_AXIS_RIGHTX: post(QX_INPUT_PADAXIS, slot, QX_PAD_RIGHTX, v); break;
    case SDL_CONTROLLER_AXIS_LEFTY: post(QX_INPUT_PADAXIS, slot, QX_PAD_LEFTY, v == -32768 ? 32767 : -v); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: post(QX_INPUT_PADAXIS, slot, QX_PAD_RIGHTY, v == -32768 ? 32767 : -v); break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: post(QX_INPUT_PADAXIS, slot, QX_PAD_LEFTTRIGGER, v > 0 ? v >> 7 : 0); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: post(QX_INPUT_PADAXIS, slot, QX_PAD_RIGHTTRIGGER, v > 0 ? v >> 7 : 0); break;
    default: break;
  }
}

// ---- The window destroyed by another program ----
//
// On X another program can destroy the window. The window's destruction
// (its DestroyNotify, seen through SDL's window-system events) and any error
// naming it on a request made before that was seen are taken as the
// window's close, posted once: Xlib's default answer to an error would end
// the process with status 1. The calls that still name the window fail
// quietly until the close ends the program, and the frame no longer waits
// for events a gone window cannot send.

bool onx11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "x11") == 0;
}

#if defined(SDL_VIDEO_DRIVER_X11)
void windowgone() {
  if (!X.gone) post(QX_INPUT_CLOSE);
  X.gone = 1;
}

// Errors naming our window once it is gone; everything else goes to the
// handler that was there (SDL's).
int xerror(Display* display, XErrorEvent* e) {
  if ((e->error_code == BadWindow || e->error_code == BadDrawable) && X.window && e->resourceid == X.window) {
    windowgone();
    return 0;
  }
  return X.previous ? X.previous(display, e) : 0;
}

void windowevent(const SDL_SysWMmsg* m) {
  if (!m || m->subsystem != SDL_SYSWM_X11) return;
  if (m->msg.x11.event.type == DestroyNotify && X.window && m->msg.x11.event.xdestroywindow.window == X.window)
    windowgone();
  if (!X.lost && X.display) qx_rootkeys_event(X.display, &m->msg.x11.event);
}

// Xlib comes with SDL's x11 video driver: it is reached through the library
// already loaded, so that the program needs no link of its own.
template <class F>
F xfunction(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}
typedef int (*xhandler)(Display*, XErrorEvent*);
typedef xhandler (*xsethandlerfn)(xhandler);
xsethandlerfn xsethandler() { return xfunction<xsethandlerfn>("XSetErrorHandler"); }

void xsync() {
  if (auto sync = xfunction<int (*)(Display*, int)>("XSync"); sync && X.display) sync(X.display, 0);
}

// ---- The connection to the X server lost ----
//
// When the server ends (a logout, a remote display dropping) Xlib calls
// this handler from whatever request or read found the connection gone.
// Xlib's own ends the process through its exit handlers, where SDL's shut
// down would wait on the dead connection for ever. Here the loss is said
// once, what a close of the window keeps is kept (the front's service),
// and the process ends with a failure status; the exit handlers know the
// display is gone and leave it alone. Xlib never gets control back.
int xioerror(Display* display) {
  if (X.lost) _exit(QX_LOWDRIVER_FATALSTATUS);  // reached again while the process ends
  X.lost = 1;
  std::fprintf(stderr, "the display %s is gone (its X server ended or the connection to it broke): the program ends\n",
               display ? DisplayString(display) : "");
  std::fflush(stderr);
  if (X.ending) _exit(QX_LOWDRIVER_FATALSTATUS);  // the exit handlers run already: exit cannot be called again
  services()->displaylost();
  _exit(QX_LOWDRIVER_FATALSTATUS);
}

void watchxconnection() {
  typedef int (*xiohandler)(Display*);
  auto set = xfunction<xiohandler (*)(xiohandler)>("XSetIOErrorHandler");
  if (X.iowatching || !set) return;
  set(xioerror);  // for the life of the process: it never gives control back
  X.iowatching = 1;
}

// ---- AccessX: the accessibility hot keys ----
//
// XKB's AccessXKeys control is the hot key of two features: Shift pressed
// five times turns sticky keys on, Shift held eight seconds slow keys (the
// filter keys). The install turns it off when neither feature (nor bounce
// keys, the other filter) is on, as the hot keys of features that are off
// are cleared; with a feature on, its hot key stays so that the user can
// turn it off. Toggle keys (a sound for the lock keys: AccessX's indicator
// feedback) have no hot key on X, and XKB asks for no confirmation, so
// there is nothing else to clear. The uninstall puts the control back as
// it was.
constexpr unsigned int kFeatures = XkbStickyKeysMask | XkbSlowKeysMask | XkbBounceKeysMask;

// The enabled controls of the core keyboard: 0 with them in *enabled, -1
// when the server has no XKB or the functions are missing.
int32_t xkbenabled(unsigned int* enabled) {
  auto query = xfunction<Bool (*)(Display*, int*, int*, int*, int*, int*)>("XkbQueryExtension");
  auto alloc = xfunction<XkbDescPtr (*)()>("XkbAllocKeyboard");
  auto get = xfunction<Status (*)(Display*, unsigned long, XkbDescPtr)>("XkbGetControls");
  auto release = xfunction<void (*)(XkbDescPtr, unsigned int, Bool)>("XkbFreeKeyboard");
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!query || !alloc || !get || !release || !X.display || !query(X.display, &opcode, &event, &error, &major, &minor))
    return -1;
  XkbDescPtr desc = alloc();
  if (!desc) return -1;
  const bool read = get(X.display, XkbControlsEnabledMask, desc) == Success && desc->ctrls;
  if (read) *enabled = desc->ctrls->enabled_ctrls;
  release(desc, 0, True);
  return read ? 0 : -1;
}

void xkbsetaccessxkeys(bool on) {
  auto change = xfunction<Bool (*)(Display*, unsigned int, unsigned int, unsigned int)>("XkbChangeEnabledControls");
  if (!change || !X.display) return;
  change(X.display, XkbUseCoreKbd, XkbAccessXKeysMask, on ? XkbAccessXKeysMask : 0);
  xsync();
}

void accessxoff() {
  unsigned int enabled = 0;
  if (X.lost || X.accessxoff || xkbenabled(&enabled) != 0) return;
  if (!(enabled & XkbAccessXKeysMask) || (enabled & kFeatures)) return;
  xkbsetaccessxkeys(false);
  X.accessxoff = 1;
}

void accessxback() {
  if (!X.accessxoff) return;
  X.accessxoff = 0;
  if (!X.lost) xkbsetaccessxkeys(true);
}

// The keys taken on the root window; a refusal is said on the console.
void sayconsole(const char* text) { services()->printconsol(text); }
void rootkeystake() {
  if (!X.lost && X.display) qx_rootkeys_take(X.display, sayconsole);
}
void rootkeysgive() {
  if (!X.lost && X.display) qx_rootkeys_give(X.display);
}

// Installs the handler once and notes the window's X id, again after each
// change that may give the window a new one (SDL makes the window anew when
// its renderer needs another visual).
void watchxwindow() {
  if (!onx11()) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(D.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  X.window = info.info.x11.window;
  X.display = info.info.x11.display;
  watchxconnection();
  auto set = xsethandler();
  if (X.watching || !set) return;
  X.previous = set(xerror);
  X.watching = 1;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// After the window's own end, once the errors of its last requests are in:
// the handler that was there before ours (unless a window was lost).
void unwatchxwindow() {
  auto set = xsethandler();
  if (!X.watching || X.gone || !set) return;
  xsync();
  auto current = set(X.previous);
  if (current != xerror) set(current);  // replaced since: left as it is
  X.watching = 0;
  X.window = 0;
}

// ---- The screensaver given back ----
//
// SDL_EnableScreenSaver (2.26) gives the X server's screensaver back only
// when SDL_DisableScreenSaver held it through D-Bus: held through the X
// server (no D-Bus screensaver service), it stays held. The server keeps a
// count per client and ignores a release from a client that holds none,
// so the release is sent here as well.
void xscreensaverback() {
  auto version = xfunction<Status (*)(Display*, int*, int*)>("XScreenSaverQueryVersion");
  auto suspend = xfunction<void (*)(Display*, Bool)>("XScreenSaverSuspend");
  int major = 0, minor = 0;
  if (X.lost || !X.display || !version || !suspend || !version(X.display, &major, &minor)) return;
  if (major > 1 || (major == 1 && minor >= 1)) {  // the suspension came with 1.1
    suspend(X.display, False);
    xsync();
  }
}

bool xgone() { return X.gone != 0; }
bool xlost() { return X.lost != 0; }
void xending() { X.ending = 1; }
#else
void watchxwindow() {}
void unwatchxwindow() {}
bool xgone() { return false; }
bool xlost() { return false; }
void xending() {}
void accessxoff() {}
void accessxback() {}
void rootkeystake() {}
void rootkeysgive() {}
void xscreensaverback() {}
#endif

// At the process's end (qx_driver_exit ends it without a stop): the
// AccessX hot keys put back (the server keeps them past our end), SDL shut
// down, but for its video side once a window or the display was lost.
void quitsdl() {
  xending();
  accessxback();
  if (xgone() || xlost()) SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER);
  else SDL_Quit();
}

// ---- The pointer ----

// The mode's pixel under a point of the window (SDL's window coordinates,
// which are not the drawable's pixels on a scaled desktop).
void postpointer(int32_t x, int32_t y) {
  if (!D.window || D.sizex <= 0 || D.sizey <= 0) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(D.window, &w, &h);
  const qx_tletterbox box = qx_letterbox_fit(w, h, D.sizex, D.sizey);
  int32_t px = 0, py = 0;
  qx_letterbox_topicture(&box, D.sizex, D.sizey, x, y, &px, &py);
  post(QX_INPUT_POSITION, px, py);
}

// A window that moves or grows under a pointer that stays still gets no
// motion, and the crossing event of its first place can come after it has
// moved: the pointer's place over the window is asked of the server once
// the events that came with the change are taken. Outside the window the
// game's pointer stays where it was.
void placepointer() {
  D.pointerstale = 0;
  if (!D.window || D.unshown || (SDL_GetWindowFlags(D.window) & SDL_WINDOW_HIDDEN)) return;
  int gx = 0, gy = 0, wx = 0, wy = 0, w = 0, h = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_GetWindowPosition(D.window, &wx, &wy);
  SDL_GetWindowSize(D.window, &w, &h);
  const int x = gx - wx, y = gy - wy;
  if (x >= 0 && y >= 0 && x < w && y < h) postpointer(x, y);
}

// ---- One SDL event into the funnel ----

void showwhole();

void translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      post(QX_INPUT_CLOSE);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      uint16_t code = set1(e.key.keysym.scancode);
      if (code) post(e.type == SDL_KEYDOWN ? QX_INPUT_KEYDOWN : QX_INPUT_KEYUP, code & 0x7F, code >> 8);
      if (e.type == SDL_KEYDOWN) {
        if (int32_t c = controlcharacter(e.key.keysym.scancode)) post(QX_INPUT_CHAR, c);
      }
      break;
    }
    case SDL_TEXTINPUT:
      posttext(e.text.text);
      break;
    case SDL_MOUSEMOTION:
      postpointer(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int32_t b = e.button.button == SDL_BUTTON_LEFT    ? QX_INPUT_LEFT
                  : e.button.button == SDL_BUTTON_RIGHT ? QX_INPUT_RIGHT
                  : e.button.button == SDL_BUTTON_MIDDLE ? QX_INPUT_MIDDLE
                                                         : -1;
      if (b >= 0) post(e.type == SDL_MOUSEBUTTONDOWN ? QX_INPUT_BUTTONDOWN : QX_INPUT_BUTTONUP, b);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int32_t y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (y) post(QX_INPUT_WHEEL, y);
      break;
    }
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          post(QX_INPUT_ACTIVATE);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          post(QX_INPUT_DEACTIVATE);
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_ENTER:
          D.pointerstale = 1;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) D.pointerstale = 1;
          // Drawn whole at the next present, which may show an unchanged
          // frame; in the background nothing presents: at once.
          D.redraw = 1;
          if (D.background && !D.shown.empty() && !xgone()) showwhole();
          break;
        default:
          break;
      }
      break;
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWMEVENT:
      windowevent(e.syswm.msg);
      break;
#endif
    case SDL_CONTROLLERDEVICEADDED:
      openpad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      closepad(padslot(e.cdevice.which));
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      int32_t slot = padslot(e.cbutton.which), b = padbutton(e.cbutton.button);
      if (slot >= 0 && b >= 0) post(QX_INPUT_PADBUTTON, slot, b, e.type == SDL_CONTROLLERBUTTONDOWN ? 1 : 0);
      break;
    }
    case SDL_CONTROLLERAXISMOTION: {
      int32_t slot = padslot(e.caxis.which);
      if (slot >= 0) postaxis(slot, e.caxis.axis, e.caxis.value);
      break;
    }
    default:
      break;
  }
}

// ---- Start and stop ----

// Which display the user named, for the reasons a window cannot open.
void displaynamed(char* text, size_t size) {
  const char* names[] = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "DISPLAY"};
  text[0] = 0;
  for (const char* name : names) {
    const char* v = std::getenv(name);
    if (v && v[0]) {
      std::snprintf(text, size, "%s=%s", name, v);
      return;
    }
  }
  std::snprintf(text, size, "no DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER set");
}

// A window nobody would see is no window: SDL falls back to its invisible
// drivers when the display named has no server.
[[noreturn]] void nodisplay(const char* why) {
  char named[256], text[768];
  displaynamed(named, sizeof named);
  std::snprintf(text, sizeof text,
                "cannot open the display (%s): %s; QX_DRIVER=headless runs without one", named, why);
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  std::exit(QX_LOWDRIVER_FATALSTATUS);
}

// ---- Frame pacing ----

// Whether the renderer's presents wait for the vertical blank.
void notevsync() {
  SDL_RendererInfo info{};
  const bool known = D.renderer && SDL_GetRendererInfo(D.renderer, &info) == 0;
  D.vsync = known && (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0;
}

// The refresh period of the display the window is on.
paceclock::duration refreshperiod() {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(D.window);
  int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  if (hz <= 0) hz = kDefaultrefresh;
  return std::chrono::duration_cast<paceclock::duration>(std::chrono::duration<double>(1.0 / hz));
}

// After a present on the wall clock: sleeps what is left of the refresh
// period since the last one. A present that waited for the blank has used
// it up already; with vsync an eighth of the period is left as slack, so
// that a display a little faster than its rounded rate never has a frame
// slept past its blank.
void pace() {
  if (RecordedTime) {
    D.lastpresent = {};
    return;
  }
  paceclock::duration period = refreshperiod();
  if (D.vsync) period -= period / 8;
  const paceclock::time_point now = paceclock::now();
  if (D.lastpresent != paceclock::time_point{} && now < D.lastpresent + period) {
    std::this_thread::sleep_until(D.lastpresent + period);
    D.lastpresent = paceclock::now();
  } else {
    D.lastpresent = now;
  }
}

// Whether the renderer draws on the processor: SDL's software renderer, or
// OpenGL emulated in software (asked of OpenGL itself, its context being
// the renderer's current one).
bool drawsinsoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (!info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using getstring = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto get = reinterpret_cast<getstring>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  return name && qx_dirty_softwaregl(reinterpret_cast<const char*>(name));
}

// The frames go to the window's own surface, in the display's format (the
// native one: SDL would otherwise put it on a renderer again). Where the
// window system gives no such surface, SDL's software renderer.
void usewindowsurface() {
  SDL_DestroyRenderer(D.renderer);
  D.renderer = nullptr;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(D.window)) {
    D.direct = 1;
    return;
  }
  D.renderer = SDL_CreateRenderer(D.window, -1, SDL_RENDERER_SOFTWARE);
  if (!D.renderer) fatal("SDL_CreateRenderer()");
}

int32_t sd_start(int32_t value, const qx_twindowparams* wp) {
  int32_t r = qx_lowdriver_posix()->start(value, wp);
  D = sdlstate{};
  const char* replay = std::getenv("QX_INPUT_REPLAY");
  RecordedTime = replay && replay[0] ? 1 : 0;
  // The window system reads a title in UTF-8; the program's path is in it already.
  const char* title = wp && wp->title && wp->title[0] ? wp->title : qx_lowdriver_programpath();
  std::snprintf(D.title, sizeof D.title, "%s", qx_charset_tosystem(title, std::strlen(title)).c_str());
  // The screensaver is the installed keyboard's to keep off.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    char why[512];
    std::snprintf(why, sizeof why, "SDL_Init() error: %s", SDL_GetError());
    nodisplay(why);
  }
  if (!qx_lowdriver_isvisiblevideo(SDL_GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"))) {
    char why[512];
    std::snprintf(why, sizeof why, "no window system answers (SDL fell back to its \"%s\" video driver)",
                  SDL_GetCurrentVideoDriver());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
    nodisplay(why);
  }
  D.video = 1;
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(quitsdl);
  }
  uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  const char* full = std::getenv("QX_FULLSCREEN");
  if (full && full[0] && std::strcmp(full, "0") != 0) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  D.window = SDL_CreateWindow(D.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, flags);
  if (!D.window) fatal("SDL_CreateWindow()");
  // A run on a recording's time does not wait for the display.
  D.renderer = SDL_CreateRenderer(D.window, -1, RecordedTime ? 0 : SDL_RENDERER_PRESENTVSYNC);
  if (!D.renderer) D.renderer = SDL_CreateRenderer(D.window, -1, 0);
  if (!D.renderer) fatal("SDL_CreateRenderer()");
  if (drawsinsoftware(D.renderer)) usewindowsurface();
  notevsync();
  watchxwindow();
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return r;
}

void freesurface() {
  qx_arena_free(D.surface);
  D.surface = nullptr;
}

// The keyboard hook (the keyboard's install and uninstall).
void sd_keyboardhook(int32_t on) {
  on = on ? 1 : 0;
  if (!D.video || on == D.hooked) return;
  D.hooked = on;
  const bool window = D.window && !xgone() && !xlost();
  if (on) {
    SDL_DisableScreenSaver();
    if (window) SDL_SetWindowKeyboardGrab(D.window, SDL_TRUE);
    if (window) rootkeystake();
    accessxoff();
  } else {
    accessxback();
    rootkeysgive();
    if (window) SDL_SetWindowKeyboardGrab(D.window, SDL_FALSE);
    SDL_EnableScreenSaver();
    xscreensaverback();
  }
}

int32_t sd_stop(int32_t value) {
  sd_keyboardhook(0);
  freesurface();
  for (int32_t i = 0; i < kPads; ++i)
    if (D.pads[i]) SDL_GameControllerClose(D.pads[i]);
  // A lost window's resources stay with SDL's video side, which is kept.
  if (!xgone()) {
    if (D.texture) SDL_DestroyTexture(D.texture);
    if (D.renderer) SDL_DestroyRenderer(D.renderer);
    if (D.window) SDL_DestroyWindow(D.window);
  }
  unwatchxwindow();
  if (D.video) {
    if (!xgone()) SDL_ShowCursor(SDL_ENABLE);
    SDL_QuitSubSystem(xgone() ? SDL_INIT_GAMECONTROLLER : SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
  }
  D = sdlstate{};
  const int32_t r = qx_lowdriver_posix()->stop(value);
  RecordedTime = 0;
  return r;
}

const char* sd_getmachinename() { return "x86_64_linux_sdl"; }

// The box needs a display; the text always goes to standard error too.
int32_t sd_messagebox(const char* text) {
  qx_lowdriver_sayline(1, text);
  if (D.video && !std::getenv("QX_NO_MESSAGEBOX")) {
    const char* t = text ? text : "";
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, D.title, qx_charset_tosystem(t, std::strlen(t)).c_str(), D.window);
  }
  return 1;
}

// ---- Display ----

void sd_displayopen() { D.open = 1; }

bool fullscreen() { return D.window && (SDL_GetWindowFlags(D.window) & SDL_WINDOW_FULLSCREEN) != 0; }

void sd_displayclose(int32_t minimise) {
  D.open = 0;
  freesurface();
  if (minimise && D.window && !fullscreen()) {
    D.background = !D.shown.empty();
    return;
  }
  if (D.texture) SDL_DestroyTexture(D.texture);
  D.texture = nullptr;
  D.shown.clear();
  if (!D.window) return;
  if (minimise) SDL_MinimizeWindow(D.window);
  else SDL_HideWindow(D.window);
}

void sd_displayrestore() {
  if (!D.window) return;
  if (!fullscreen()) {
    // Brought back from wherever the window manager put it, not moved.
    if (SDL_GetWindowFlags(D.window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(D.window);
    // Back without the focus (a close from the task bar or a signal, to be
    // answered): raised over the others, so that what it asks is seen.
    if (!(SDL_GetWindowFlags(D.window) & SDL_WINDOW_INPUT_FOCUS)) SDL_RaiseWindow(D.window);
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_RestoreWindow(D.window);
  SDL_ShowWindow(D.window);
  SDL_RaiseWindow(D.window);
  SDL_ShowCursor(SDL_DISABLE);
}

// The display's own sizes and the standard ones that fit on it, each at 16
// then 32 bits (the texture shows either without a change of mode).
int32_t sd_displaymodes(qx_tlowdrivermode* modes, int32_t max) {
  if (!D.open) return 0;
  std::vector<qx_tlowdrivermode> list;
  auto add = [&](int32_t x, int32_t y) {
    for (const qx_tlowdrivermode& m : list)
      if (m.sizex == x && m.sizey == y) return;
    list.push_back({x, y, 16});
    list.push_back({x, y, 32});
  };
  SDL_DisplayMode desktop{};
  bool known = SDL_GetDesktopDisplayMode(0, &desktop) == 0;
  for (auto& s : kStandardSizes)
    if (!known || (s[0] <= desktop.w && s[1] <= desktop.h)) add(s[0], s[1]);
  int32_t n = SDL_GetNumDisplayModes(0);
  for (int32_t i = n - 1; i >= 0; --i) {
    SDL_DisplayMode m{};
    if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0) add(m.w, m.h);
  }
  if (list.empty()) add(640, 480);
  for (size_t i = 0; modes && i < list.size() && static_cast<int32_t>(i) < max; ++i) modes[i] = list[i];
  return static_cast<int32_t>(list.size());
}

// A window of the mode's size, made smaller with the same shape where it
// and the window manager's frame would not fit the desktop's usable area
// (without the panels), centred in that area. The texture is scaled to it.
void fitwindow(int32_t sizex, int32_t sizey) {
  int32_t w = sizex, h = sizey, x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  int display = SDL_GetWindowDisplayIndex(D.window);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // On X the frame's size comes as a property the window manager sets
    // once it manages the window: a tenth of a second at most to see it.
    int top = 0, left = 0, bottom = 0, right = 0;
    for (int32_t tries = onx11() ? 10 : 1;; SDL_Delay(10)) {
      SDL_PumpEvents();
      if (SDL_GetWindowBordersSize(D.window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
      if (top || left || bottom || right || --tries <= 0) break;
    }
    const int64_t room_w = usable.w - left - right, room_h = usable.h - top - bottom;
    if (room_w > 0 && room_h > 0 && (w > room_w || h > room_h)) {
      if (static_cast<int64_t>(w) * room_h > static_cast<int64_t>(h) * room_w) {
        h = static_cast<int32_t>(h * room_w / w), w = static_cast<int32_t>(room_w);
      } else {
        w = static_cast<int32_t>(w * room_h / h), h = static_cast<int32_t>(room_h);
      }
      if (w < 1) w = 1;
      if (h < 1) h = 1;
    }
    if (room_w > 0 && room_h > 0) {
      x = usable.x + left + static_cast<int32_t>((room_w - w) / 2);
      y = usable.y + top + static_cast<int32_t>((room_h - h) / 2);
    }
  }
  SDL_SetWindowSize(D.window, w, h);
  SDL_SetWindowPosition(D.window, x, y);
}

// Shows the window at the mode's size, fitted to the desktop.
void showwindow() {
  D.unshown = 0;
  const bool full = (SDL_GetWindowFlags(D.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!full) SDL_SetWindowSize(D.window, D.sizex, D.sizey);
  SDL_ShowWindow(D.window);  // shown first: the window manager's frame is known from then on
  watchxwindow();
  if (!full) fitwindow(D.sizex, D.sizey);
  SDL_RaiseWindow(D.window);
  D.pointerstale = 1;
}

// The window is shown at the first frame of a mode, so that a program that
// sets several modes before it draws opens its window once, at the last
// mode's size. A window already shown is fitted to the new mode at once.
int32_t sd_displaysetmode(int32_t sizex, int32_t sizey, int32_t) {
  if (sizex <= 0 || sizey <= 0) return 16;
  // The mode set again on the way back from the background in a window:
  // the window keeps its place and size, and its picture until the next
  // frame.
  const bool back = D.background && sizex == D.sizex && sizey == D.sizey;
  D.background = 0;
  if (D.texture) SDL_DestroyTexture(D.texture);
  D.texture = nullptr;
  // A new mode starts black, in the texture as in the picture kept; back
  // from the background the picture is the one the window shows.
  const size_t pixels = static_cast<size_t>(sizex) * static_cast<size_t>(sizey);
  if (!back || D.shown.size() != pixels) D.shown.assign(pixels, 0);
  if (!D.direct) {
    D.texture = SDL_CreateTexture(D.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, sizex, sizey);
    if (!D.texture) fatal("SDL_CreateTexture()");
    SDL_UpdateTexture(D.texture, nullptr, D.shown.data(), sizex * 2);
  }
  D.sizex = sizex;
  D.sizey = sizey;
  D.redraw = 1;
  // Without room for the surface scripts get none; the window shows the frames all the same.
  freesurface();
  D.surface = static_cast<uint8_t*>(qx_arena_alloc(static_cast<size_t>(sizex) * static_cast<size_t>(sizey) * 2));
  if (D.surface) std::memset(D.surface, 0, static_cast<size_t>(sizex) * static_cast<size_t>(sizey) * 2);
  D.surfacestale = 1;
  if (SDL_GetWindowFlags(D.window) & SDL_WINDOW_HIDDEN) {
    D.unshown = 1;
  } else if (!back) {
    showwindow();
    showwhole();
  }
  return 16;
}

// The texture scaled into the drawable with its shape kept, black bars
// around it.
void showtexture() {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(D.renderer, &w, &h) != 0) w = D.sizex, h = D.sizey;
  const qx_tletterbox box = qx_letterbox_fit(w, h, D.sizex, D.sizey);
  const SDL_Rect to = {box.x, box.y, box.w, box.h};
  SDL_SetRenderDrawColor(D.renderer, 0, 0, 0, 255);
  SDL_RenderClear(D.renderer);
  SDL_RenderCopy(D.renderer, D.texture, nullptr, &to);
  SDL_RenderPresent(D.renderer);
}

// The table from the RGB565 values to the surface's pixels (each 5 or 6
// bits widened to 8 by repeating its top bits), made once per format.
void maketable(const SDL_PixelFormat* format) {
  if (!D.table.empty() && D.tableformat == format->format) return;
  D.table.resize(65536);
  for (uint32_t v = 0; v < 65536; ++v) {
    const uint32_t r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
    D.table[v] = SDL_MapRGB(format, static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
                            static_cast<uint8_t>(b << 3 | b >> 2));
  }
  D.tableformat = format->format;
}

// The picture kept, drawn into the window's surface: the window pixels
// over the changed rectangle, or the whole window (black bars around the
// picture) when it asks to be redrawn or its surface is a new one.
void showonsurface(qx_tdirtyrect changed) {
  SDL_Surface* surface = SDL_GetWindowSurface(D.window);
  if (!surface || surface->w <= 0 || surface->h <= 0) return;
  const int32_t bytes = surface->format->BytesPerPixel;
  if (bytes < 2 || bytes > 4) return;
  const bool whole = D.redraw || surface != D.windowsurface || surface->pixels != D.windowpixels ||
                     surface->w != D.windoww || surface->h != D.windowh;
  D.windowsurface = surface;
  D.windowpixels = surface->pixels;
  D.windoww = surface->w;
  D.windowh = surface->h;
  const qx_tletterbox box = qx_letterbox_fit(surface->w, surface->h, D.sizex, D.sizey);
  const qx_tdirtyrect area = whole ? qx_tdirtyrect{0, 0, surface->w, surface->h}
                                   : qx_dirty_towindow(&box, D.sizex, D.sizey, changed);
  if (area.w <= 0 || area.h <= 0) return;
  maketable(surface->format);
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  qx_dirty_scale(D.shown.data(), D.sizex, D.sizey, &box, area, D.table.data(), bytes,
                 static_cast<uint8_t*>(surface->pixels), surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect rect = {area.x, area.y, area.w, area.h};
  SDL_UpdateWindowSurfaceRects(D.window, &rect, 1);
}

// The window drawn whole from the picture kept.
void showwhole() {
  D.redraw = 1;
  if (D.direct) showonsurface({0, 0, 0, 0});
  else showtexture();
  D.redraw = 0;
}

// The frame, shown: compared with the picture kept, and nothing presented
// when it draws what is shown already, unless the window asks to be drawn
// again. A frame without pixels (the flip) shows what the window has.
int32_t sd_displaypresent(const qx_tlowdriverframe* frame) {
  if (D.shown.empty() || !frame) return 0;
  if (D.unshown) {
    showwindow();
    D.redraw = 1;
  }
  qx_tdirtyrect changed = {0, 0, 0, 0};
  if (frame->pixels && frame->bitpixel == 16 && frame->sizex == D.sizex && frame->sizey == D.sizey) {
    changed = qx_dirty_take(D.shown.data(), frame->pixels, frame->pitch, D.sizex, D.sizey);
    if (D.surface) {
      // The surface holds the frame before: only what changed is copied
      // (a still frame copies nothing), all of a new surface.
      const qx_tdirtyrect copied = D.surfacestale ? qx_tdirtyrect{0, 0, D.sizex, D.sizey} : changed;
      D.surfacestale = 0;
      const size_t row = static_cast<size_t>(D.sizex) * 2, left = static_cast<size_t>(copied.x) * 2;
      const auto* from = static_cast<const uint8_t*>(frame->pixels);
      for (int32_t y = copied.y; y < copied.y + copied.h; ++y)
        std::memcpy(D.surface + row * y + left, from + static_cast<size_t>(frame->pitch) * y + left,
                    static_cast<size_t>(copied.w) * 2);
    }
    if (D.texture && changed.w > 0) {
      const SDL_Rect rect = {changed.x, changed.y, changed.w, changed.h};
      const size_t first = static_cast<size_t>(changed.y) * static_cast<size_t>(D.sizex) + changed.x;
      SDL_UpdateTexture(D.texture, &rect, D.shown.data() + first, D.sizex * 2);
    }
  }
  if (D.redraw) {
    showwhole();
  } else if (changed.w > 0) {
    if (D.direct) showonsurface(changed);
    else showtexture();
  }
  pace();
  return 0;
}

void* sd_displaysurface() { return D.open ? D.surface : nullptr; }

// ---- Input ----

int32_t sd_pollevents(int32_t wait) {
  int32_t n = 0;
  SDL_Event e;
  if (wait && (xgone() || RecordedTime)) {
    // The window's close is posted: a gone window sends nothing to wait for,
    // and while a recording plays the window's other events are not taken.
    while (SDL_PollEvent(&e)) translate(e), ++n;
    return n ? n : -1;
  }
  if (wait) {
    // Waited for in short steps: each looks at the signals too, so that a
    // SIGTERM, which becomes the window's close, is not left for the next
    // event of the window system to bring.
    int got = 0;
    while (!(got = SDL_WaitEventTimeout(&e, kSignalStep)) && SDL_WasInit(SDL_INIT_EVENTS)) {
    }
    if (!got) return -1;
    translate(e);
    ++n;
  }
  while (SDL_PollEvent(&e)) {
    translate(e);
    ++n;
  }
  if (D.pointerstale) placepointer();
  return n;
}

// ---- Time and sound: the wall clock's, or the recording's ----

int32_t sd_sleep(int32_t ms) {
  return RecordedTime ? qx_lowdriver_headless()->sleep(ms) : qx_lowdriver_posix()->sleep(ms);
}

uint32_t sd_getclock() {
  return RecordedTime ? qx_lowdriver_headless()->getclock() : qx_lowdriver_posix()->getclock();
}

int32_t sd_getfasttimer() {
  return RecordedTime ? qx_lowdriver_headless()->getfasttimer() : qx_lowdriver_posix()->getfasttimer();
}

// 1 while the device open is the one on the recording's clock: its reset
// goes to the device that was opened.
int32_t SoundOnClock = 0;
qx_tlowdriver SdlSound;  // the sound slots of the SDL audio device

int32_t sd_soundinit() {
  SoundOnClock = RecordedTime;
  return SoundOnClock ? qx_lowdriver_headless()->soundinit() : SdlSound.soundinit();
}

int32_t sd_soundreset() {
  const int32_t r = SoundOnClock ? qx_lowdriver_headless()->soundreset() : SdlSound.soundreset();
  SoundOnClock = 0;
  return r;
}

// The recording ran out or was refused: the wall clock again, and the sound
// the headless device mixed on the recording's clock is handed, device and
// voices as they are, to SDL's output.
void sd_replayended() {
  if (!RecordedTime) return;
  RecordedTime = 0;
  if (D.renderer && SDL_RenderSetVSync(D.renderer, 1) == 0) notevsync();
  if (!SoundOnClock) return;
  SoundOnClock = 0;
  qx_lowdriver_headless_unclocksound();
  qx_lowdriver_sdlaudio_takeover();
}

qx_tlowdriver build() {
  qx_tlowdriver t = *qx_lowdriver_headless();
  qx_lowdriver_sdlaudio_fill(&t);
  SdlSound = t;
  t.soundinit = sd_soundinit;
  t.soundreset = sd_soundreset;
  t.name = "sdl";
  t.start = sd_start;
  t.stop = sd_stop;
  t.getmachinename = sd_getmachinename;
  t.messagebox = sd_messagebox;
  t.sleep = sd_sleep;
  t.getclock = sd_getclock;
  t.getfasttimer = sd_getfasttimer;
  t.displayopen = sd_displayopen;
  t.displayclose = sd_displayclose;
  t.displayrestore = sd_displayrestore;
  t.displaymodes = sd_displaymodes;
  t.displaysetmode = sd_displaysetmode;
  t.displaypresent = sd_displaypresent;
  t.displaysurface = sd_displaysurface;
  t.keyboardhook = sd_keyboardhook;
  t.pollevents = sd_pollevents;
  t.inputpossible = nullptr;  // a person at the window
  t.replayended = sd_replayended;
  return t;
}

}  // namespace

const qx_tlowdriver* qx_lowdriver_sdl() {
  static const qx_tlowdriver table = build();
  return &table;
}
