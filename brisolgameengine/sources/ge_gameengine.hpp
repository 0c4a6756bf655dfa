// ge_gameengine: the module base and the module manager, the heartbeat of
// the game.
//
// Everything the player sees is a module (ge_gameenginemodule): a page, a
// screen, a minigame, the mouse module, a button. The manager (one lazily
// created ge_gameengine) keeps the active modules in priority order and runs
// them frame by frame: the update pass from the highest priority down, the
// display pass from the lowest up (so higher priorities draw on top), the
// present, then the post-present pass. Screens, levels and minigames run
// their own loops of frames (frame, run, wait); once the player asks to
// quit, every drawing and waiting operation returns at once, so nested loops
// unwind by themselves.
//
// Modal levels: pushlevel raises the level and suspends every listed module;
// a module added afterwards takes the new level as its group, and only
// modules whose group is at least the level take part in the passes until
// poplevel lowers it and resumes them.
//
// Two drawing screens: the screen module has one back buffer; the manager
// keeps a second buffer of the same size and swaps the two pointers to
// switch the drawing screen (ge_morvatinwrapper_getscreen). The game draws
// the scene on screen 1 and full-screen overlays on screen 0. The manager
// listens to mode changes so both buffers always have the screen's size.
//
// Calls: qx_mouse (buttons, position, cursor present, idle time), qx_screen
// (back buffer, flush, clear, drawing, mode changes), qx_driver (input,
// frame timer), qx_sound (start, stop, mixer), qx_bitmap (pictures),
// qx_winbox (console lines), qx_xarray (the lists).
#pragma once

#include <cstdint>

#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"
#include "qx_xarraytemplate.hpp"

class ge_mouse;
class ge_gameengine;
class ge_page;

enum : int32_t {
  GE_MODULE_ENABLED = 1,    // the update pass calls the module
  GE_MODULE_DISPLAYED = 2,  // the display and post-present passes call it
};

// ---- The module base ----

class ge_gameenginemodule : public qx_object {
 public:
  ge_gameenginemodule() {}
  virtual ~ge_gameenginemodule() {}

  // Owners call it for their children with the mouse module (the manager
  // never does); 0 when the child took the mouse, 1 otherwise.
  virtual int32_t input(ge_mouse* mouse);
  virtual void update() {}
  virtual void display() {}
  // After the frame was presented.
  virtual void postpresent() {}
  // The first of the modal levels pushed over the module / the pop that
  // leaves none.
  virtual void suspend() {}
  virtual void resume() {}

  char* getname() { return name; }
  // Copied, cut at 511 characters.
  void setname(const char* text);
  int32_t getflags() const { return flags; }
  void setflags(int32_t value) { flags = value; }
  void setflagenabled() { flags |= GE_MODULE_ENABLED; }
  void resetflagenabled() { flags &= ~GE_MODULE_ENABLED; }
  int32_t getflagenabled() const { return flags & GE_MODULE_ENABLED ? 1 : 0; }
  void setflagdisplay() { flags |= GE_MODULE_DISPLAYED; }
  void resetflagdisplay() { flags &= ~GE_MODULE_DISPLAYED; }
  int32_t getflagdisplay() const { return flags & GE_MODULE_DISPLAYED ? 1 : 0; }
  int32_t getpriority() const { return priority; }
  void setpriority(int32_t value) { priority = value; }
  int32_t getgroup() const { return group; }
  void setgroup(int32_t value) { group = value; }
  // How many modal levels are pushed over the module.
  int32_t getsuspendcount() const { return suspendcount; }

 private:
  friend class ge_gameengine;

  char name[512] = {};   // compared without regard to case by the manager
  int32_t flags = GE_MODULE_ENABLED | GE_MODULE_DISPLAYED;
  int32_t priority = 0;  // position key of the manager's list
  int32_t group = 0;     // the modal level the module belongs to (addmodule sets it)
  int32_t suspendcount = 0;
};

// Called at the end of every present.
typedef void (*ge_tframecallback)(ge_gameengine* engine);

// ---- The module manager ----

class ge_gameengine : public qx_singleton<ge_gameengine> {
 public:
  ge_gameengine();
  ~ge_gameengine() override;
  ge_gameengine(const ge_gameengine&) = delete;
  ge_gameengine& operator=(const ge_gameengine&) = delete;

  // ---- Module list (the modules stay their owners') ----

  // Gives the module the current modal level as group, appends it and
  // sorts the list; a null module is ignored.
  void addmodule(ge_gameenginemodule* module);
  // Stable insertion sort, ascending by priority (setpriority does not sort).
  void sortmodules();
  // 1 when a's priority is greater than b's.
  static int32_t comparepriority(const ge_gameenginemodule* a, const ge_gameenginemodule* b);
  // Removes the last listed module of that name (case ignored) / that
  // pointer; nothing when none matches. The module is not deleted.
  void removemodule(const char* name);
  void removemodule(ge_gameenginemodule* module);
  // The last listed module of that name (case ignored), or null.
  ge_gameenginemodule* findmodule(const char* name);
  // Its index from 0, or -1 (also for null).
  int32_t findmoduleindex(const ge_gameenginemodule* module);
  // Null outside the list.
  ge_gameenginemodule* getmodule(int32_t index);
  int32_t getnbmodule();
  // The named module's flag; 0 when not found.
  int32_t getmoduleflagdisplay(const char* name);
  int32_t getmoduleflagenabled(const char* name);

  // By name, on the instance's list (created when there is none): the found
  // module changes silently; a missing one prints the command's message
  // line and then the name.
  void exec_setmoduleflagdisplay(const char* name);
  void exec_resetmoduleflagdisplay(const char* name);
  void exec_setmoduleflagenabled(const char* name);
  void exec_resetmoduleflagenabled(const char* name);
  // No re-sort: the next addmodule sorts.
  void setmodulepriority(const char* name, int32_t priority);
  void exec_setmodulegroup(const char* name, int32_t group);

  // ---- Frames ----

  // One frame (pending click, button latch, update pass, display pass,
  // present or input only, post-present pass); the leave bit, 0 or 1.
  int32_t frame();
  // Pages (created, loaded and added; removed and deleted; both around run)
  // and game fonts loaded scaled to the screen: the page and font modules'.
  ge_page* loadpage(const char* filename);
  void unloadpage(const char* name);
  void runpage(const char* name);
  void loadfont(const char* file, int32_t first, int32_t count, int32_t glyphwidth, int32_t glyphheight,
                int32_t perrow, int32_t proportional);
  // Frames until one returns 1 or quit is requested; the leave bit is clear
  // on entry and on exit.
  void run();
  void exitloop() { flags |= kLeave; }
  // Leave and quit: every drawing and waiting operation returns at once
  // until resetquit.
  void quit() { flags |= kLeave | kQuit; }
  void resetquit() { flags &= ~kQuit; }
  int32_t isexit() const { return flags & kLeave ? 1 : 0; }
  int32_t isquit() const { return flags & kQuit ? 1 : 0; }
  // Clears the leave bit and resets the mouse idle time.
  void resetexit();
  // Presents frames (no module runs) for ms milliseconds of frame time (0:
  // without limit); with skippable 1 a left click released during the wait
  // ends it. 1 when skipped or quit is set, 0 when the time ran out.
  int32_t wait(int32_t ms, int32_t skippable);
  // Shows the displayed screen once, then runs the sound mixer and the frame
  // callback.
  void present();
  // The display pass alone, without presenting.
  void displaymodules();
  void postpresentmodules();
  void pushlevel();
  void poplevel();
  int32_t getlevel() const { return level; }
  // 1 from a push or a pop to the end of that frame.
  int32_t islevelchanged() const { return levelchanged; }
  void setframecallback(ge_tframecallback callback) { framecallback = callback; }
  // A press belongs to the screen where it began. A screen begins with a
  // raise or a drop of the modal level and with a wait for a click (wait
  // with 0 ms, skippable), or where beginscreen is called: a left button
  // then down stays the screen's before, and until it is let go every
  // frame and wait (and whatever reads getleftbutton) sees the button up:
  // its release is no click. The serial counts the screens begun, for
  // modules that keep a press across frames.
  void beginscreen();
  uint32_t getscreenserial() const { return screenserial; }
  // The left button as the current screen owns it: 0 while a press carried
  // from the screen before is held, else qx_mouse's reading.
  int32_t getleftbutton();
  // Holds the next click back: the modules see no press and screen 0 is
  // shown until the button is released.
  void holdbutton() { hold = 1; }
  // A left click at (x, y), screen pixels, applied by the next frame.
  void setclick(int32_t x, int32_t y) {
    clickx = x;
    clicky = y;
  }
  // A click made on what a screen uncovered as it went (a line's portrait
  // leaving the scene), handed to the screen under it: the pending click of
  // the next frame, dropped when another screen begins or anything is
  // presented first.
  void handclick(int32_t x, int32_t y) {
    setclick(x, y);
    handed = 1;
  }

  // ---- Screens and pictures ----

  int32_t getscreen();
  // Swaps the back buffer with the second buffer when n is not the drawing
  // screen already.
  void setscreen(int32_t n);
  int32_t getdisplayscreen() const { return displayscreen; }
  void setdisplayscreen(int32_t n) { displayscreen = n; }
  // Zeroes screen n (the back buffer or the second buffer).
  void clearscreen(int32_t n);
  void clearscreens();
  void updatescreen();
  // Draws the picture file over the whole back buffer, resized from the
  // 1024 x 768 design screen; a missing file prints its message.
  void viewpicture(const char* name);
  // Plays the video file over the whole screen with its sound; the frame
  // timer and sound are stopped around it and started again after.
  void playvideo(const char* name);
  // The list owns its pictures: freepictures and the destructor free them.
  int32_t addpicture(qx_bitmap* picture);
  qx_bitmap* getpicture(int32_t index);
  int32_t getnbpicture();
  // The first picture of that name (case ignored), or -1.
  int32_t findpicture(const char* name);
  void freepictures();

  // ---- Other ----

  char* getlanguage() { return language; }
  void setlanguage(const char* text);
  // One console line: every message of the framework and the game.
  static void print(const char* text);
  void setcursorhidden(int32_t value) { cursorhidden = value; }
  int32_t getcursorhidden() const { return cursorhidden; }
  int32_t getuservalue() const { return uservalue; }
  void setuservalue(int32_t value) { uservalue = value; }

 private:
  enum : int32_t { kLeave = 1, kQuit = 2 };

  void show();
  // Forgets a handed click not applied yet.
  void dropclick();
  static void modechange(int32_t after);

  qx_xarraytemplate<ge_gameenginemodule*>* modules = nullptr;  // ascending by priority
  qx_xarraytemplate<qx_bitmap*>* pictures = nullptr;            // owned
  int32_t flags = 0;                   // kLeave, kQuit
  char language[512] = {};             // the language code ("fr", "uk" ...)
  int32_t displayscreen = 1;           // the screen present shows
  void* secondbuffer = nullptr;        // the pixels of the screen not drawn into
  int32_t uservalue = 0;               // kept for the game, used by nothing here
  int32_t level = 0;                   // the modal level, never below 0
  int32_t hold = 0;                    // 1 while a click is held back
  ge_tframecallback framecallback = nullptr;
  int32_t cursorhidden = 0;            // written by the cursor manager
  int32_t clickx = -1, clicky = -1;    // the pending click; -1 none
  int32_t handed = 0;                  // 1 while the pending click is a handed one
  int32_t levelchanged = 0;
  int32_t carried = 0;                 // 1 while a press of the screen before is held
  uint32_t screenserial = 0;           // screens begun
};
