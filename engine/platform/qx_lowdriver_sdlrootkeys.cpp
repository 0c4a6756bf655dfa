// Root-window key grabs of the sdl back end on X (qx_lowdriver_sdlrootkeys.h).
//
// Xlib is reached through the library SDL's x11 video driver loaded, as the
// rest of the back end does, so the program needs no link of its own; without
// it (another video driver, Xlib missing) nothing is grabbed.
#include "qx_lowdriver_sdlrootkeys.h"

#include <SDL_config.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

struct rootkey {
  KeySym sym;
  unsigned int modifiers;  // AnyModifier, or the combination with the lock keys added below
  const char* name;
};

// What the keyboard hook swallows whatever window has the focus.
constexpr rootkey kKeys[] = {
    {XK_Super_L, AnyModifier, "Super_L"},
    {XK_Super_R, AnyModifier, "Super_R"},
    {XK_Tab, Mod1Mask, "Alt+Tab"},
};
constexpr int kNbkeys = sizeof kKeys / sizeof kKeys[0];

struct grabs {
  KeyCode code[kNbkeys] = {};  // the key's code while grabbed, else 0
  unsigned int locks = 0;      // the Num Lock modifier at the take
  int said = 0;                // a refusal was said (once a process)
  int held = 0;                // the keyboard held after a taken key's press
  unsigned char down[32] = {}; // the keys pressed while held and not yet up, a bit by key code
  int refused = 0;             // set by the handler during a take
  XErrorHandler previous = nullptr;
};

grabs G;

template <class F>
F xfunction(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// During a take: the refusal of a grab is noted, every other error goes to
// the handler that was there.
int takehandler(Display* display, XErrorEvent* e) {
  if (e->error_code == BadAccess && e->request_code == X_GrabKey) {
    G.refused = 1;
    return 0;
  }
  return G.previous ? G.previous(display, e) : 0;
}

// The variants of a key's modifiers grabbed: a combination holds only with
// exactly its modifiers, so it is grabbed again with Caps Lock and Num Lock
// on, which would otherwise let it through.
int variants(unsigned int modifiers, unsigned int numlock, unsigned int* out) {
  if (modifiers == AnyModifier) {
    out[0] = AnyModifier;
    return 1;
  }
  out[0] = modifiers;
  out[1] = modifiers | LockMask;
  out[2] = modifiers | numlock;
  out[3] = modifiers | LockMask | numlock;
  return 4;
}

}  // namespace

void qx_rootkeys_take(Display* display, void (*say)(const char*)) {
  auto tocode = xfunction<KeyCode (*)(Display*, KeySym)>("XKeysymToKeycode");
  auto grab = xfunction<int (*)(Display*, int, unsigned int, Window, Bool, int, int)>("XGrabKey");
  auto ungrab = xfunction<int (*)(Display*, int, unsigned int, Window)>("XUngrabKey");
  auto sethandler = xfunction<XErrorHandler (*)(XErrorHandler)>("XSetErrorHandler");
  auto sync = xfunction<int (*)(Display*, Bool)>("XSync");
  auto tomodifiers = xfunction<unsigned int (*)(Display*, KeySym)>("XkbKeysymToModifiers");
  if (!display || !tocode || !grab || !ungrab || !sethandler || !sync) return;
  const Window root = DefaultRootWindow(display);
  G.locks = tomodifiers ? tomodifiers(display, XK_Num_Lock) : Mod2Mask;
  if (G.locks == 0 || G.locks == LockMask) G.locks = Mod2Mask;
  sync(display, False);  // errors of earlier requests to their own handler
  G.previous = sethandler(takehandler);
  char refused[128] = {};
  for (int k = 0; k < kNbkeys; ++k) {
    const KeyCode code = tocode(display, kKeys[k].sym);
    if (G.code[k] || code == 0) continue;
    unsigned int mods[4];
    const int n = variants(kKeys[k].modifiers, G.locks, mods);
    G.refused = 0;
    for (int i = 0; i < n; ++i) grab(display, code, mods[i], root, False, GrabModeAsync, GrabModeAsync);
    sync(display, False);
    if (!G.refused) {
      G.code[k] = code;
      continue;
    }
    // Held by another client: none of its variants is kept.
    for (int i = 0; i < n; ++i) ungrab(display, code, mods[i], root);
    std::snprintf(refused + std::strlen(refused), sizeof refused - std::strlen(refused), "%s%s", refused[0] ? ", " : "",
                  kKeys[k].name);
  }
  sync(display, False);
  XErrorHandler current = sethandler(G.previous);
  if (current != takehandler) sethandler(current);  // replaced meanwhile: left as it is
  G.previous = nullptr;
  if (refused[0] && !G.said && say) {
    G.said = 1;
    char line[256];
    std::snprintf(line, sizeof line,
                  "keyboard: held by another program (as a rule the window manager), taken only while the window "
                  "has the focus: %s",
                  refused);
    say(line);
  }
}

namespace {

void letgo(Display* display) {
  auto ungrab = xfunction<int (*)(Display*, Time)>("XUngrabKeyboard");
  auto flush = xfunction<int (*)(Display*)>("XFlush");
  if (G.held && display && ungrab) ungrab(display, CurrentTime);
  if (G.held && display && flush) flush(display);
  G.held = 0;
  std::memset(G.down, 0, sizeof G.down);
}

bool taken(unsigned int code) {
  for (KeyCode c : G.code)
    if (c && c == code) return true;
  return false;
}

}  // namespace

void qx_rootkeys_event(Display* display, const void* event) {
  const auto* e = static_cast<const XEvent*>(event);
  if (!display || !e || (e->type != KeyPress && e->type != KeyRelease)) return;
  // The program's own window has its keys, through its own grab.
  if (e->xkey.window != DefaultRootWindow(display)) return;
  const unsigned int code = e->xkey.keycode & 0xFF;
  const unsigned char bit = static_cast<unsigned char>(1u << (code & 7));
  if (e->type == KeyPress) {
    if (!G.held) {
      auto grab = xfunction<int (*)(Display*, Window, Bool, int, int, Time)>("XGrabKeyboard");
      auto flush = xfunction<int (*)(Display*)>("XFlush");
      if (!taken(code) || !grab) return;
      // The key's own grab made an active one of ours: it no longer ends
      // with that key's release.
      if (grab(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
        return;
      if (flush) flush(display);
      G.held = 1;
    }
    G.down[code >> 3] |= bit;
    return;
  }
  if (!G.held) return;
  G.down[code >> 3] &= static_cast<unsigned char>(~bit);
  for (unsigned char d : G.down)
    if (d) return;
  letgo(display);
}

void qx_rootkeys_give(Display* display) {
  auto ungrab = xfunction<int (*)(Display*, int, unsigned int, Window)>("XUngrabKey");
  auto sync = xfunction<int (*)(Display*, Bool)>("XSync");
  letgo(display);
  if (display && ungrab) {
    const Window root = DefaultRootWindow(display);
    for (int k = 0; k < kNbkeys; ++k) {
      if (!G.code[k]) continue;
      unsigned int mods[4];
      const int n = variants(kKeys[k].modifiers, G.locks, mods);
      for (int i = 0; i < n; ++i) ungrab(display, G.code[k], mods[i], root);
    }
    if (sync) sync(display, False);
  }
  for (KeyCode& c : G.code) c = 0;
}

#endif  // SDL_VIDEO_DRIVER_X11
