// The display, input and frame-timer operations of the driver, written once over the back end's display, event and clock
// slots so that headless and sdl share every rule: the mode set and the
// present, the minimise and restore, the window procedure's handling of
// events, the frame timer, the typed character, and the funnel with its
// queue, recordings and replays. qx_driver.cpp runs a registered hook first
// and otherwise calls the functions here.
//
// One frame (qx_driver_readinput): read the frame timer; take the back
// end's pending events and dispatch the queue in order (the window
// procedure's rules); while the program is in the background give the
// display up and wait for events; bring it back when the program returns;
// then the screen floor's poll reads the frame's events into the key table,
// the mouse and the joystick state.
#include "qx_driverframe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qx_charset.h"
#include "qx_driver.h"
#include "qx_driverreset.h"
#include "qx_lowdriver.h"
#include "qx_mem.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = QX_SOURCE(qx_driver);
// Events kept between two frames and within one; more are dropped with a
// console line (a frame that long is stuck anyway).
constexpr int32_t kQueueSize = 4096;
// Typed characters waiting for qx_driver_inkey. A loop that takes them gets
// every one in order, however many one frame brought; while nothing takes
// any for kTypedStale input reads, those that came before that are dropped,
// so that what was typed while no field listened never lands in the next one.
constexpr int32_t kTypedSize = 256;
constexpr int32_t kTypedStale = 16;
// The driver name of every enumerated mode; scripts and options name it.
constexpr char kModeDriverName[] = "ddraw5";
constexpr int32_t kMaxModes = 256;

const char* const kKindNames[QX_INPUT_KINDS] = {
    "",         "keydown", "keyup",      "char",     "wheel",     "buttondown", "buttonup",  "motion",
    "activate", "deactivate", "close",   "padadd",   "padremove", "padbutton",  "padaxis", "position",
};

struct frameevent {
  int32_t replayed;  // 1 for an event of a replayed script
  qx_tinputevent event;
};

// The front's frame state (what a back end would otherwise keep for itself).
struct driverframestate {
  const qx_tdriverscreen* screen = nullptr;  // the screen floor's link
  int32_t open = 0;        // the display is open (its modes listed)
  int32_t displayset = 0;  // 1 after a mode set, 0 after a release that is not a minimise
  int32_t minimised = 0;   // 1 while the display is given up in the background
  int32_t active = 1;      // 1 in the foreground
  // The typed characters not yet taken, oldest first, each with the input
  // read that brought it (dispatched).
  struct typedchar {
    int32_t code, at;
  } typed[kTypedSize] = {};
  int32_t typedfirst = 0, typedcount = 0;
  int32_t typedtaken = 0;  // dispatched at the last qx_driver_inkey
  int32_t keyboard = 0;    // keyboard installed
  int32_t keepclose = 0;   // a close is noted rather than ending the program
  // The picture of the back buffer on the way back from the background,
  // and its size: put into the buffer the mode set again makes, so that a
  // program that draws only what changes shows what it showed.
  std::vector<uint8_t> away;
  int32_t awayx = 0, awayy = 0;
  int32_t closepending = 0;
  int32_t timer = 0;       // timer started
  float factor = 0.0f;     // milliseconds per clock unit while the timer runs
  uint32_t last = 0, previous = 0;  // the last two frame-timer readings
  int32_t frametime = 30;
  float frametimef = 30.0f;
  // Events posted since the last dispatch, and those the last frame kept.
  frameevent queue[kQueueSize];
  int32_t queued = 0;
  frameevent taking[kQueueSize];  // the queue as one dispatch takes it
  qx_tinputevent frame[kQueueSize];
  int32_t kept = 0;
  int32_t overflow = 0;    // 1 once the overflow line was printed
  int32_t dispatched = 0;  // dispatches since start
  // Recording and replay.
  void* record = nullptr;  // the temporary being written, or null
  std::string recordname;  // the file it becomes when the recording stops
  char recordtemporary[512] = {0};
  int32_t recordfailed = 0;  // a write fell short: the file is not replaced
  int32_t recordbase = 0;    // dispatched at the start of the recording
  std::vector<std::pair<int32_t, qx_tinputevent>> replay;  // (frame, event) in file order
  std::string replayname;
  size_t replaynext = 0;
  int32_t replaybase = 0;
  int32_t replayover = 0;  // the replay's end was handled
};

driverframestate F;
// Kept across starts: a program sets it before it starts the driver.
constinit qx_tdriverinputreport InputReport = nullptr;

void inputreport(int32_t what, const std::string& text) {
  if (InputReport) InputReport(what, text.c_str());
  else qx_winbox_printconsol(text.c_str());
}

const qx_tlowdriver* low() { return qx_driver_getbackend(); }

// ---- The screen floor's link ----

void* backbuffer() { return F.screen ? F.screen->getbuffer() : nullptr; }

// Lists the open display's modes into the screen's mode list.
void insertmodes() {
  if (!F.screen || !F.open) return;
  qx_tlowdrivermode modes[kMaxModes];
  int32_t n = low()->displaymodes(modes, kMaxModes);
  if (n > kMaxModes) n = kMaxModes;
  for (int32_t i = 0; i < n; ++i)
    F.screen->insertmode(modes[i].sizex, modes[i].sizey, modes[i].bitpixel, 0, nullptr, nullptr, kModeDriverName);
}

// Open display (start and restore).
void opendisplay() {
  low()->displayopen();
  F.open = 1;
  insertmodes();
}

// The back end's surface as the screen's buffer1 and buffer2 (none: null),
// for scripts to read.
void handoutsurface(void* surface) {
  if (!F.screen) return;
  F.screen->setbuffer1(surface);
  F.screen->setbuffer2(surface);
}

// Release display (stop and minimise): the back end gives the display up
// (its surface with it) and the screen's mode list is emptied.
void releasedisplay(int32_t minimise) {
  if (!F.minimised) F.displayset = 0;
  handoutsurface(nullptr);
  low()->displayclose(minimise);
  F.open = 0;
  if (F.screen) F.screen->freemode();
}

void keeppicture() {
  F.away.clear();
  void* buffer = backbuffer();
  if (!buffer) return;
  F.awayx = F.screen->getsizex(), F.awayy = F.screen->getsizey();
  if (F.awayx <= 0 || F.awayy <= 0) return;
  const auto* from = static_cast<const uint8_t*>(buffer);
  F.away.assign(from, from + static_cast<size_t>(F.awayx) * static_cast<size_t>(F.awayy) * 2);
}

void putbackpicture() {
  void* buffer = backbuffer();
  if (buffer && !F.away.empty() && F.screen->getsizex() == F.awayx && F.screen->getsizey() == F.awayy)
    std::memcpy(buffer, F.away.data(), F.away.size());
  F.away.clear();
  F.away.shrink_to_fit();
}

// Frees the buffer the driver allocated, never a script's block drawn
// into in its place (which the screen lets go with the empty pointer).
void freebackbuffer() {
  if (!F.screen) return;
  void* own = F.screen->getownbuffer();
  if (own) qx_mem_dealloc(own, kSource, __LINE__);
  if (own || backbuffer()) F.screen->setbuffer(nullptr);
}

// ---- The queue ----

void enqueue(const qx_tinputevent* e, int32_t replayed) {
  if (F.queued >= kQueueSize) {
    if (!F.overflow) qx_winbox_printconsol("qx_driver_postevent() error: input queue full, events dropped");
    F.overflow = 1;
    return;
  }
  F.queue[F.queued++] = {replayed, *e};
}

void stoprecord();

void keep(const qx_tinputevent& e) {
  if (F.kept < kQueueSize) F.frame[F.kept++] = e;
}

// ---- Typed characters ----

void droptyped() {
  F.typedfirst = (F.typedfirst + 1) % kTypedSize;
  --F.typedcount;
}

// A full queue gives up its oldest character: the newest are what the
// reader, once it comes, is waiting for.
void pushtyped(int32_t code) {
  if (F.typedcount == kTypedSize) droptyped();
  F.typed[(F.typedfirst + F.typedcount++) % kTypedSize] = {code, F.dispatched};
}

// At every input read: once nothing has taken a character for kTypedStale
// reads, the characters that came before then are dropped.
void droptypedstale() {
  if (F.dispatched - F.typedtaken < kTypedStale) return;
  while (F.typedcount > 0 && F.dispatched - F.typed[F.typedfirst].at >= kTypedStale) droptyped();
}

// The typed-character code of a key-down (the window procedure's table):
// the dedicated editing and arrow keys (extended scan codes) and F1 to F12.
int32_t typedcode(int32_t scan, int32_t extended) {
  if (extended) {
    switch (scan) {
      case 0x52: return 1;   // Insert
      case 0x47: return 2;   // Home
      case 0x4F: return 3;   // End
      case 0x53: return 4;   // Delete
      case 0x48: return 17;  // Up
      case 0x50: return 18;  // Down
      case 0x4B: return 19;  // Left
      case 0x4D: return 20;  // Right
      case 0x49: return 22;  // Page Up
      case 0x51: return 23;  // Page Down
      default: return 0;
    }
  }
  if (scan >= 0x3B && scan <= 0x44) return 128 + scan - 0x3B;  // F1 to F10
  if (scan == 0x57) return 138;                                // F11
  if (scan == 0x58) return 139;                                // F12
  return 0;
}

// The window procedure for one event. Before the screen has a
// back buffer it gets the default processing: nothing happens (a close does
// not end the process). Motion, buttons and pads are not window messages
// there (the poll reads the devices), so they always pass.
void dispatch(const qx_tinputevent& e) {
  switch (e.kind) {
    case QX_INPUT_MOTION:
    case QX_INPUT_POSITION:
    case QX_INPUT_BUTTONDOWN:
    case QX_INPUT_BUTTONUP:
    case QX_INPUT_PADADD:
    case QX_INPUT_PADREMOVE:
    case QX_INPUT_PADBUTTON:
    case QX_INPUT_PADAXIS:
      keep(e);
      return;
    default:
      break;
  }
  if (!backbuffer()) return;
  switch (e.kind) {
    case QX_INPUT_KEYDOWN:
      if (int32_t code = typedcode(e.a & 0x7F, e.b)) pushtyped(code);
      keep(e);
      break;
    case QX_INPUT_KEYUP:
    case QX_INPUT_WHEEL:
      keep(e);
      break;
    case QX_INPUT_CHAR:
      // A character comes as its code point (the window system's text, a
      // recording): typed as its byte of the engine's character set, or
      // not at all when the set lacks it.
      if (int32_t code = qx_charset_fromunicode(static_cast<uint32_t>(e.a)); code > 0) pushtyped(code);
      keep(e);
      break;
    case QX_INPUT_ACTIVATE:
      F.active = 1;
      keep(e);
      break;
    case QX_INPUT_DEACTIVATE:
      F.active = 0;
      keep(e);
      break;
    case QX_INPUT_CLOSE:
      if (F.keepclose) {
        // Answered at once, in the background too: the program comes to the
        // front, to ask about unsaved work or to end.
        F.closepending = 1;
        F.active = 1;
        keep(e);
        break;
      }
      qx_driver_endclose();
      break;
    default:
      break;
  }
}

// Takes the queue in order: first the replayed events due in this frame,
// then what was posted.
void dispatchqueue() {
  // Still here a frame after the replay's last event: its close (if any)
  // did not end the program, and nothing more will come from it. The
  // system's own input takes over; a back end on the recording's time goes
  // back to the wall clock (the frame of the last event kept the recording's
  // time whole); whoever reads the report decides whether the run goes on.
  if (!F.replay.empty() && F.replaynext == F.replay.size() && !F.replayover) {
    F.replayover = 1;
    if (low()->replayended) low()->replayended();
    // A close kept for the program was there, but the program goes on.
    const bool closed = F.replay.back().second.kind == QX_INPUT_CLOSE;
    inputreport(QX_DRIVER_INPUTRANOUT, "the input recording " + F.replayname + " ran out at frame " +
                                           std::to_string(F.replay.back().first) +
                                           (closed ? " after its close, which the program kept" : " without a close event"));
  }
  while (F.replaynext < F.replay.size() && F.replay[F.replaynext].first <= F.dispatched - F.replaybase) {
    enqueue(&F.replay[F.replaynext].second, 1);
    ++F.replaynext;
  }
  // The queue is taken whole first: a hook may post while it is dispatched.
  int32_t n = F.queued;
  std::memcpy(F.taking, F.queue, sizeof(frameevent) * static_cast<size_t>(n));
  F.queued = 0;
  for (int32_t i = 0; i < n; ++i) dispatch(F.taking[i].event);
}

// ---- The frame timer ----

// A millisecond count: the clock times the factor, truncated, plus one.
uint32_t readcount() {
  return static_cast<uint32_t>(static_cast<float>(low()->getclock()) * F.factor) + 1u;
}

// Waits until more than 6 ms have passed since the previous reading, one
// millisecond sleep at a time; returns the delta modulo 65536.
uint32_t waitframe() {
  F.previous = F.last;
  for (;;) {
    F.last = readcount();
    uint32_t delta = (F.last - F.previous) & 0xFFFFu;
    if (delta > 6) return delta;
    qx_driver_sleep(1);
  }
}

void readtimer() {
  if (!F.timer) {
    F.factor = 1.0f;  // the back end's clock counts milliseconds
    waitframe();
    F.frametime = 30;
    F.frametimef = 30.0f;
    return;
  }
  auto delta = static_cast<int32_t>(waitframe());
  if (4 * F.frametime > delta) F.frametime = delta;
  else F.frametime = F.frametime + (F.frametime >> 2) + 1;
  F.frametimef = static_cast<float>(F.frametime);
}

// ---- Recording and replay ----

void writerecord(const qx_tinputevent* e) {
  char line[80];
  qx_driver_formatevent(F.dispatched - F.recordbase, e, line);
  std::strcat(line, "\n");
  const auto n = static_cast<int32_t>(std::strlen(line));
  if (qx_driver_filewrite(F.record, line, n) != n) F.recordfailed = 1;
}

// Closes the recording and puts it in its file's place; one that could not
// be written whole leaves the file as it was, and says so.
void stoprecord() {
  if (!F.record) return;
  const bool closed = qx_driver_fileclose(F.record) == 0;
  F.record = nullptr;
  if (F.recordfailed || !closed || qx_driver_filereplace(F.recordtemporary, F.recordname.c_str()) != 0) {
    qx_driver_filekill(F.recordtemporary);
    inputreport(QX_DRIVER_INPUTUNWRITTEN, "the input recording " + F.recordname +
                                              " could not be written (the disk full or the folder gone?): not kept");
  }
  F.recordname.clear();
  F.recordtemporary[0] = 0;
  F.recordfailed = 0;
}

int32_t kindbyname(const char* word, size_t n) {
  for (int32_t k = 1; k < QX_INPUT_KINDS; ++k)
    if (std::strlen(kKindNames[k]) == n && std::strncmp(kKindNames[k], word, n) == 0) return k;
  return 0;
}

// Reads a decimal int32 (with a sign); advances p. 0 when none is there,
// -1 for a number out of range.
int32_t readint(const char*& p, int32_t* v) {
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  errno = 0;
  long long x = std::strtoll(p, &end, 10);
  if (end == p) return 0;
  if (errno == ERANGE || x < INT32_MIN || x > INT32_MAX) return -1;
  *v = static_cast<int32_t>(x);
  p = end;
  return 1;
}

// One line of an input script: 1 for an event, 0 for a blank or comment
// line, -1 for a line that is neither, what is wrong with it in why.
int32_t parseline(const char* line, int32_t* frame, qx_tinputevent* event, const char** why) {
  const char* p = line;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == 0 || *p == '#' || *p == '\n' || *p == '\r') return 0;
  int32_t at = 0;
  const int32_t read = readint(p, &at);
  if (read <= 0 || at < 0) {
    *why = read < 0 || at < 0 ? "the frame number is out of range (0 to 2147483647)"
                              : "it does not start with a frame number";
    return -1;
  }
  while (*p == ' ' || *p == '\t') ++p;
  const char* word = p;
  while (*p >= 'a' && *p <= 'z') ++p;
  qx_tinputevent e = {kindbyname(word, static_cast<size_t>(p - word)), 0, 0, 0};
  if (e.kind == 0) {
    *why = "no event kind after the frame number (keydown, keyup, char, wheel, buttondown, buttonup, motion, ...)";
    return -1;
  }
  int32_t* values[] = {&e.a, &e.b, &e.c};
  for (int32_t* v : values) {
    const int32_t r = readint(p, v);
    if (r < 0) {
      *why = "a value is out of range (-2147483648 to 2147483647)";
      return -1;
    }
    if (r == 0) break;
  }
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  if (*p != 0) {
    *why = "more than three numbers, or something else, after the event";
    return -1;
  }
  if (frame) *frame = at;
  if (event) *event = e;
  return 1;
}

}  // namespace

// ---- What qx_driver.cpp calls ----

void qx_driver_resetframe() {
  qx_driver_recordinput(nullptr);
  qx_driver_replayinput(nullptr);
  const qx_tdriverscreen* screen = F.screen;
  const int32_t open = F.open, displayset = F.displayset, minimised = F.minimised;
  F.~driverframestate();
  new (&F) driverframestate();
  F.screen = screen;
  F.open = open, F.displayset = displayset, F.minimised = minimised;
}

void qx_driverframe_start() {
  qx_driver_resetframe();
  F.open = F.displayset = F.minimised = 0;
  opendisplay();
  // The replay first: a recording is refused when it names the same file.
  if (const char* name = std::getenv("QX_INPUT_REPLAY"); name && name[0]) {
    if (qx_driver_replayinput(name) != 0 && low()->replayended) low()->replayended();
  }
  if (const char* name = std::getenv("QX_INPUT_RECORD"); name && name[0]) qx_driver_recordinput(name);
}

void qx_driverframe_stop() {
  stoprecord();
  qx_driver_replayinput(nullptr);
  if (F.open || F.displayset) releasedisplay(0);
  F.displayset = 0;
  F.minimised = 0;
  freebackbuffer();
}

// Mode set: the size and depth come from the screen's current
// mode; the back end switches and reports the surface's depth; the back
// buffer is allocated anew, zeroed. In the background the buffer follows
// the mode all the same (drawing goes on into it), while the display stays
// given up: the back end is switched when the program comes back, as the
// mode is set again then.
int32_t qx_driverframe_screensetmode(int32_t) {
  if (!F.screen) return 0;
  freebackbuffer();
  int32_t sizex = F.screen->getsizex();
  int32_t sizey = F.screen->getsizey();
  // The surface goes with the mode: none until the first present.
  handoutsurface(nullptr);
  if (!F.minimised) {
    int32_t depth = low()->displaysetmode(sizex, sizey, F.screen->getbitpixel());
    if (depth == 15 || depth == 16 || depth == 24 || depth == 32) F.screen->setbitpixel(depth);
    F.displayset = 1;
  }
  if (sizex > 0 && sizey > 0 && sizex <= 16384 && sizey <= 16384) {
    uint32_t bytes = static_cast<uint32_t>(sizex) * static_cast<uint32_t>(sizey) * 2u;
    // Without memory for it the screen has no buffer: it sets the mode
    // before again.
    F.screen->setbuffer(qx_mem_tryclearalloc(bytes, kSource, __LINE__));
  }
  return 0;
}

int32_t qx_driverframe_screensetdefaultmode() {
  if (F.screen) F.screen->setmode(640, 480, 16, -1, "");
  return 0;
}

int32_t qx_driverframe_screenflush(int32_t flip) {
  if (!F.active) {
    qx_driver_readinput();
    return 0;
  }
  if (void* pixels = backbuffer()) {
    int32_t sizex = F.screen->getsizex();
    qx_tlowdriverframe frame = {sizex, F.screen->getsizey(), 16, flip ? nullptr : pixels, sizex * 2};
    if (low()->displaypresent(&frame) < 0) {
      F.active = 0;  // a lost surface: no input this frame
      return 0;
    }
    // The surface the frame was written into (the flip writes none).
    if (!flip) handoutsurface(low()->displaysurface ? low()->displaysurface() : nullptr);
  }
  qx_driver_readinput();
  return 0;
}

int32_t qx_driverframe_readinput() {
  readtimer();
  F.kept = 0;
  droptypedstale();
  low()->pollevents(0);
  dispatchqueue();
  if (!F.active) {
    if (F.displayset && !F.minimised) {
      F.minimised = 1;
      releasedisplay(1);
    }
    while (!F.active) {
      int32_t n = low()->pollevents(1);
      dispatchqueue();
      if (n < 0) break;  // nothing can come: the frame goes on in the background
    }
  }
  if (F.displayset && F.minimised && F.active) {
    F.minimised = 0;
    low()->displayrestore();
    opendisplay();
    keeppicture();
    qx_driver_screensetmode(F.screen ? F.screen->getcurrentmode() : 0);
    putbackpicture();
  }
  ++F.dispatched;
  if (F.screen) F.screen->poll();
  return 0;
}

int32_t qx_driverframe_inkey() {
  F.typedtaken = F.dispatched;
  if (F.typedcount == 0) return 0;
  const int32_t c = F.typed[F.typedfirst].code;
  droptyped();
  return c;
}

// The keyboard hook and the system switches are the back end's (the
// screensaver, the keys of the system and of window switching, the
// accessibility hot keys); the front keeps the flag and clears the key table.
int32_t qx_driverframe_installkeyboard() {
  if (low()->keyboardhook) low()->keyboardhook(1);
  if (F.screen) F.screen->cleartable();
  F.keyboard = 1;
  return 0;
}

int32_t qx_driverframe_uninstallkeyboard() {
  F.keyboard = 0;
  for (int32_t i = 0; i < 1024 && qx_driver_inkey() != 0; ++i) {
  }
  if (low()->keyboardhook) low()->keyboardhook(0);
  return 0;
}

void qx_driverframe_displaylost() {
  stoprecord();
  std::exit(QX_LOWDRIVER_FATALSTATUS);
}

int32_t qx_driverframe_gettimer() { return F.frametime; }
float qx_driverframe_getftimer() { return F.frametimef; }

int32_t qx_driverframe_settimer() {
  if (F.timer) return 0;
  F.timer = 1;
  F.factor = 1.0f;
  F.last = static_cast<uint32_t>(static_cast<float>(low()->getclock()) * F.factor);
  F.previous = F.last;
  F.frametime = 14;
  F.frametimef = 14.0f;
  return 0;
}

int32_t qx_driverframe_resettimer() {
  if (!F.timer) return 0;
  F.timer = 0;
  F.factor = 0.0f;
  return 0;
}

// ---- Public: events ----

void qx_driver_postevent(const qx_tinputevent* event) {
  if (!event || event->kind <= 0 || event->kind >= QX_INPUT_KINDS) return;
  if (F.record) writerecord(event);
  if (F.replaynext < F.replay.size() && event->kind != QX_INPUT_CLOSE) return;
  enqueue(event, 0);
}

int32_t qx_driver_getnbevent() { return F.kept; }

const qx_tinputevent* qx_driver_getevent(int32_t index) {
  return index >= 0 && index < F.kept ? &F.frame[index] : nullptr;
}

int32_t qx_driver_isactive() { return F.active; }

int32_t qx_driverframe_getnbtyped() { return F.typedcount; }

int32_t qx_driver_iskeyboardinstalled() { return F.keyboard; }

void qx_driver_formatevent(int32_t frame, const qx_tinputevent* e, char* text) {
  if (!text) return;
  if (!e || e->kind <= 0 || e->kind >= QX_INPUT_KINDS) {
    text[0] = 0;
    return;
  }
  std::snprintf(text, 64, "%d %s %d %d %d", static_cast<int>(frame), kKindNames[e->kind], static_cast<int>(e->a),
                static_cast<int>(e->b), static_cast<int>(e->c));
}

int32_t qx_driver_parseevent(const char* line, int32_t* frame, qx_tinputevent* event) {
  if (!line) return -1;
  const char* why = nullptr;
  return parseline(line, frame, event, &why);
}

int32_t qx_driver_recordinput(const char* name) {
  stoprecord();
  if (!name || !name[0]) return 0;
  // Written over while it is read, the recording being replayed would be
  // lost: whatever the names, one file cannot be both.
  if (!F.replayname.empty() && qx_lowdriver_samefile(name, F.replayname.c_str())) {
    inputreport(QX_DRIVER_RECORDREFUSED, std::string("the input recording ") + name +
                                            " is the file being replayed (" + F.replayname +
                                            "): not recorded, so that it is not written over");
    return -1;
  }
  F.record = qx_driver_filecreatetemporary(name, F.recordtemporary);
  if (!F.record) {
    const int error = errno;
    F.recordtemporary[0] = 0;
    inputreport(QX_DRIVER_RECORDREFUSED, std::string("the input recording ") + name + " cannot be written (" +
                                            (error ? std::strerror(error) : "no file can be made beside it") + ")");
    return -1;
  }
  F.recordname = name;
  F.recordfailed = 0;
  static const char kHeader[] = "# zerlan input script: frame kind a b c\n";
  if (qx_driver_filewrite(F.record, kHeader, static_cast<int32_t>(sizeof kHeader - 1)) !=
      static_cast<int32_t>(sizeof kHeader - 1))
    F.recordfailed = 1;
  F.recordbase = F.dispatched;
  return 0;
}

int32_t qx_driver_replayinput(const char* name) {
  F.replay.clear();
  F.replayname.clear();
  F.replaynext = 0;
  F.replayover = 0;
  if (!name || !name[0]) return 0;
  const std::string what = std::string("the input recording ") + name;
  char why[256];
  if (qx_lowdriver_fileproblem(name, why, sizeof why) != 0) {
    inputreport(QX_DRIVER_REPLAYREFUSED, what + " cannot be read: " + why);
    return -1;
  }
  if (F.record && qx_lowdriver_samefile(name, F.recordname.c_str())) {
    inputreport(QX_DRIVER_REPLAYREFUSED, what + " is the file being recorded: not replayed");
    return -1;
  }
  int32_t size = 0;
  void* file = qx_driver_fileopen(name, 1, &size);
  if (!file) {
    inputreport(QX_DRIVER_REPLAYREFUSED, what + " cannot be read");
    return -1;
  }
  // Every line is an event of a few bytes held until it plays: the file's
  // size bounds what the replay holds.
  if (size > QX_DRIVER_REPLAYMAXSIZE || size < 0) {
    qx_driver_fileclose(file);
    inputreport(QX_DRIVER_REPLAYREFUSED, what + " is " + std::to_string(size) + " bytes, more than a recording may hold (" +
                                            std::to_string(QX_DRIVER_REPLAYMAXSIZE) + ")");
    return -1;
  }
  std::string text(static_cast<size_t>(size), '\0');
  int32_t got = size > 0 ? qx_driver_fileread(file, text.data(), size) : 0;
  qx_driver_fileclose(file);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  std::vector<std::pair<int32_t, qx_tinputevent>> events;
  size_t at = 0;
  int32_t lineno = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineno;
    int32_t frame = 0;
    qx_tinputevent e{};
    const char* wrong = "";
    if (line.find('\0') != std::string::npos) {
      wrong = "it holds a NUL byte (not a text file)";
    } else {
      const int32_t r = parseline(line.c_str(), &frame, &e, &wrong);
      if (r > 0) events.emplace_back(frame, e);
      if (r >= 0) continue;
    }
    if (line.size() > 60) line = line.substr(0, 60) + "...";
    for (char& c : line)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    inputreport(QX_DRIVER_REPLAYREFUSED, what + ", line " + std::to_string(lineno) + ": not an event (" + wrong + "): \"" +
                                            line + "\"");
    return -1;
  }
  if (events.empty()) {
    inputreport(QX_DRIVER_REPLAYREFUSED, what + " holds no event");
    return -1;
  }
  F.replay = std::move(events);
  F.replayname = name;
  F.replaybase = F.dispatched;
  return 0;
}

void qx_driver_setinputreport(qx_tdriverinputreport report) { InputReport = report; }

int32_t qx_driver_isreplaying() { return F.replaynext < F.replay.size() ? 1 : 0; }

int32_t qx_driver_isinputpossible() {
  if (F.queued > 0 || qx_driver_isreplaying()) return 1;
  return !low()->inputpossible || low()->inputpossible() ? 1 : 0;
}

int32_t qx_driver_readfasttimer() { return low()->getfasttimer(); }
int32_t qx_driver_getframetime() { return F.frametime; }
float qx_driver_getframetimef() { return F.frametimef; }
uint32_t qx_driver_getframeclock() { return F.last; }
uint32_t qx_driver_readclock() { return low()->getclock(); }

void qx_driver_keepclose(int32_t on) {
  F.keepclose = on ? 1 : 0;
  if (!on) F.closepending = 0;
}
int32_t qx_driver_isclosepending() { return F.closepending; }
void qx_driver_dropclose() { F.closepending = 0; }

// The process ends here: the recording is put in place first.
void qx_driver_endclose() {
  stoprecord();
  qx_driver_exit();
}

void qx_driver_setscreen(const qx_tdriverscreen* screen) {
  if (screen && (screen->version != QX_DRIVERSCREEN_VERSION || screen->size != sizeof(qx_tdriverscreen))) {
    qx_winbox_printconsol("qx_driver_setscreen() error: screen link of another version refused");
    return;
  }
  F.screen = screen;
  insertmodes();
}
