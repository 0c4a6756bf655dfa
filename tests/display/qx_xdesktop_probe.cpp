// Another program on the X desktop, for the window checks: it reads and
// sets what the server keeps for every client (XKB's AccessX controls, the
// screensaver), asks whether the keyboard is grabbed, and takes the input
// focus away. One command per run, one line of answer on standard output.
//
//   qx_xdesktop_probe accessx                 "accessx <enabled controls, hex>"
//   qx_xdesktop_probe accessx <mask> <values> sets the enabled controls of mask to values (hex)
//   qx_xdesktop_probe grab                    "grab free" (another client may grab the keyboard), "grab taken"
//   qx_xdesktop_probe saver <seconds>         the screensaver's timeout
//   qx_xdesktop_probe saverstate              "saver on", "saver off" or "saver disabled"
//   qx_xdesktop_probe unfocus                 the input focus to no window
//   qx_xdesktop_probe rootkey <keysym>        "rootkey free" (this client may grab the key on the
//                                             root window, with any modifiers), "rootkey taken"
//   qx_xdesktop_probe typed <seconds>         opens a window of its own with the focus, prints
//                                             "ready", then after the seconds "typed" and the
//                                             keys pressed into it (keysym names) and
//                                             released ("-" and the name), in order
// Status 0, or 1 with the reason on standard error.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int fail(const char* why) {
  std::fprintf(stderr, "qx_xdesktop_probe: %s\n", why);
  return 1;
}

int accessx(Display* d, int argc, char** argv) {
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) return fail("the server has no XKB");
  if (argc >= 4) {
    const auto mask = static_cast<unsigned int>(std::strtoul(argv[2], nullptr, 16));
    const auto values = static_cast<unsigned int>(std::strtoul(argv[3], nullptr, 16));
    if (!XkbChangeEnabledControls(d, XkbUseCoreKbd, mask, values)) return fail("XkbChangeEnabledControls");
    XSync(d, False);
  }
  XkbDescPtr desc = XkbAllocKeyboard();
  if (!desc) return fail("XkbAllocKeyboard");
  if (XkbGetControls(d, XkbControlsEnabledMask, desc) != Success || !desc->ctrls) return fail("XkbGetControls");
  std::printf("accessx %x\n", desc->ctrls->enabled_ctrls);
  XkbFreeKeyboard(desc, 0, True);
  return 0;
}

int grab(Display* d) {
  const int r = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (r == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
  if (r != GrabSuccess && r != AlreadyGrabbed) return fail("XGrabKeyboard gave neither success nor already grabbed");
  std::printf("grab %s\n", r == GrabSuccess ? "free" : "taken");
  return 0;
}

int saver(Display* d, const char* seconds) {
  XSetScreenSaver(d, std::atoi(seconds), 0, DontPreferBlanking, AllowExposures);
  XSync(d, False);
  return 0;
}

int saverstate(Display* d) {
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(d, &event, &error)) return fail("the server has no MIT-SCREEN-SAVER");
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info || !XScreenSaverQueryInfo(d, DefaultRootWindow(d), info)) return fail("XScreenSaverQueryInfo");
  std::printf("saver %s\n", info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled");
  XFree(info);
  return 0;
}

// Whether another client holds the key: a grab of it on the root window
// with any modifiers is refused (BadAccess) while one does.
int refusedgrab = 0;
int grabrefused(Display*, XErrorEvent* e) {
  refusedgrab = e->error_code == BadAccess;
  return 0;
}

int rootkey(Display* d, const char* name) {
  const KeySym sym = XStringToKeysym(name);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (code == 0) return fail("no such key");
  XSync(d, False);
  XErrorHandler previous = XSetErrorHandler(grabrefused);
  XGrabKey(d, code, AnyModifier, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  XUngrabKey(d, code, AnyModifier, DefaultRootWindow(d));
  XSync(d, False);
  XSetErrorHandler(previous);
  std::printf("rootkey %s\n", refusedgrab ? "taken" : "free");
  return 0;
}

// Whether an event of the type came within five seconds.
bool eventcame(Display* d, int type) {
  for (int i = 0; i < 250; ++i) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == type) return true;
    }
    usleep(20000);
  }
  return false;
}

int typed(Display* d, const char* seconds) {
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 200, 200, 200, 100, 0, 0, 0xFFFFFF);
  XStoreName(d, w, "qx_xdesktop_typed");
  XSelectInput(d, w, KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
  XMapRaised(d, w);
  if (!eventcame(d, MapNotify)) return fail("the window was not mapped");
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  if (!eventcame(d, FocusIn)) return fail("the window did not get the focus");
  std::printf("ready\n");
  std::fflush(stdout);
  std::string keys;
  XEvent e;
  const long end = std::time(nullptr) + std::atol(seconds);
  while (std::time(nullptr) < end) {
    while (XPending(d)) {
      XNextEvent(d, &e);
      if (e.type != KeyPress && e.type != KeyRelease) continue;
      const char* name = XKeysymToString(XLookupKeysym(&e.xkey, 0));
      keys += std::string(e.type == KeyPress ? " " : " -") + (name ? name : "?");
    }
    usleep(20000);
  }
  std::printf("typed%s\n", keys.c_str());
  XDestroyWindow(d, w);
  XSync(d, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return fail("no command");
  Display* d = XOpenDisplay(nullptr);
  if (!d) return fail("no display");
  int r = 1;
  if (std::strcmp(argv[1], "accessx") == 0) r = accessx(d, argc, argv);
  else if (std::strcmp(argv[1], "grab") == 0) r = grab(d);
  else if (std::strcmp(argv[1], "saver") == 0 && argc >= 3) r = saver(d, argv[2]);
  else if (std::strcmp(argv[1], "saverstate") == 0) r = saverstate(d);
  else if (std::strcmp(argv[1], "unfocus") == 0) {
    XSetInputFocus(d, None, RevertToNone, CurrentTime);
    XSync(d, False);
    r = 0;
  } else if (std::strcmp(argv[1], "rootkey") == 0 && argc >= 3) {
    r = rootkey(d, argv[2]);
  } else if (std::strcmp(argv[1], "typed") == 0 && argc >= 3) {
    r = typed(d, argv[2]);
  } else {
    r = fail("unknown command");
  }
  XCloseDisplay(d);
  return r;
}
