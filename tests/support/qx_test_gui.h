// qx_test_gui: scripted mouse and key input for the toolkit's own loops.
//
// The toolkit's dialogs and event steps poll input by themselves (through
// the mouse module's waits and every present). An input script is a list of
// frames, each a few events; while it plays, every poll of the headless back
// end takes the next frame's events. A loop that is still polling when the
// script has run out (and a number of idle frames more) is stuck: the poll
// throws qx_test_gui_stuck, which ends the call under test and fails the
// test, so no loop can hang a test.
//
// Every window on top at a poll is looked over once (qx_test_layout.h): a
// label of it that is cut or covered fails the test, whichever dialog of
// the engine the test opened.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_lowdriver.h"
#include "qx_mouse.h"
#include "qx_test_winbox.h"

// The size of a toolkit skin.
inline int32_t qx_test_skinx(int32_t skin) { return qx_bitmap_getsizex(qx_winbox_getskin(skin)); }
inline int32_t qx_test_skiny(int32_t skin) { return qx_bitmap_getsizey(qx_winbox_getskin(skin)); }

// Sets the mouse as the poll would leave it, for a loop's non-blocking step.
inline void qx_test_setmouse(int32_t x, int32_t y, int32_t left, int32_t right = 0) {
  qx_mouse_setposx(x);
  qx_mouse_setposy(y);
  qx_mouse_setleftbutton(left);
  qx_mouse_setrightbutton(right);
}

struct qx_test_gui_stuck : std::runtime_error {
  qx_test_gui_stuck() : std::runtime_error("a toolkit loop went on polling after its input script had run out") {}
};

// One frame of a script: the pointer moved to an absolute place (when
// move is set) and the events queued after it.
struct qx_test_guiframe {
  bool move = false;
  int32_t x = 0, y = 0;
  std::vector<qx_tinputevent> events;
  std::function<void()> call;  // run at the frame's poll, before its input
};

class qx_test_gui : public qx_test_winbox {
 protected:
  // The mouse may reach the whole screen.
  void SetUp() override;
  void TearDown() override;

  // ---- Building the script (each helper appends frames) ----
  void moveto(int32_t x, int32_t y);
  // press, then the button up in the next frame.
  void click(int32_t x, int32_t y, int32_t button = QX_INPUT_LEFT);
  // Pointer to (x, y) in one frame, the button down in the next (held
  // until release).
  void press(int32_t x, int32_t y, int32_t button = QX_INPUT_LEFT);
  void release(int32_t x, int32_t y, int32_t button = QX_INPUT_LEFT);
  // A click at a place found only when its first frame is polled (a gadget
  // of a window the code under test opened meanwhile): where gives it.
  void clickat(std::function<void(int32_t* x, int32_t* y)> where, int32_t button = QX_INPUT_LEFT);
  // A key typed: down with its character in one frame, up in the next.
  void key(int32_t scancode, int32_t character);
  // Each character of the text typed, then Enter.
  void type(const char* text);
  // One frame of the events given, the pointer moved to (x, y) first when
  // move is set: several keys, or a key and a click, within one poll.
  void events(std::vector<qx_tinputevent> events, bool move = false, int32_t x = 0, int32_t y = 0);
  // n frames without input.
  void idle(int32_t n);
  // The wheel turned by n notches (negative: the other way) in one frame.
  void wheel(int32_t n);
  // A frame without input whose poll runs f first: the frame presented
  // just before that poll is on the headless surface then.
  void whenpolled(std::function<void()> f);

  // ---- Playing ----
  // Starts feeding the script to the polls; idlelimit polls after its end
  // the next poll throws. The script is emptied at the end of the test.
  void play(int32_t idlelimit = 400);
  // Frames of the script not taken yet.
  int32_t remaining() const { return static_cast<int32_t>(script.size() - next); }
  // Plays the frames not taken yet, one poll each, and stops feeding.
  void stop();

  // Polls one frame without playing a script: feeds the events given now.
  static void poll() { qx_driver_readinput(); }

 private:
  static void observe(void* self);
  // The window on top, looked over when it was not yet: its labels.
  void lookover();
  std::set<std::string> looked;  // the windows looked over, by place, gadgets and title
  std::vector<qx_test_guiframe> script;
  size_t next = 0;
  int32_t idles = 0;
  int32_t limit = 0;
  bool playing = false;
};
