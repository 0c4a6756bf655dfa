// ge_question: the question screen (see ge_question.hpp).
#include "ge_question.hpp"

#include "ge_cursor.hpp"
#include "ge_font.h"
#include "ge_subtitle.h"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_mouse.h"
#include "qx_screen.h"
#include "qx_str.h"

namespace {

// The name the module registers under; questionclose() hands the same string to removemodule(), so
// the two uses must stay equal.
constexpr char kName[] = "ge_question";
constexpr char kInventory[] = "inventory";

int32_t sx(int32_t v) { return ge_zerlan_scalex(v); }
// The text window: the answer cells of font 0 (the font's glyphs are
// already scaled to the screen).
int32_t textwindow() { return ge_question::kAnswercells * ge_font_getwidth(0); }
int32_t sy(int32_t v) { return ge_zerlan_scaley(v); }

// A picture resized to the given design size (its own when 0, 0) scaled to
// the screen; a file that is not there is said on the console once, and
// gives null.
qx_bitmap* questionpicture(const char* name, int32_t w = 0, int32_t h = 0) {
  qx_bitmap* b = qx_bitmap::load(name);
  if (!b) {
    ge_gameengine::print("ge_question::loadbitmap() error: file not found:");
    ge_gameengine::print(name);
    return nullptr;
  }
  // The constructor passes 0, 0 when the frame it measures is missing, and each other frame then
  // keeps its own size instead of shrinking to nothing.
  if (w == 0 && h == 0) {
    w = b->getsizex();
    h = b->getsizey();
  }
  b->changesize(sx(w), sy(h));
  return b;
}

// "bitmaps/" + name + ".lmd".
qx_bitmap* questionnamed(const char* name) {
  // Folder, name, extension and the closing zero have to fit in these 512 characters. A null name
  // counts as an empty one.
  char file[512];
  qx_str_copy(file, "bitmaps/");
  qx_str_append(file, name ? name : "");
  qx_str_append(file, ".lmd");
  return questionpicture(file);
}

// Takes the pointer by reference and nulls it, so that freeing the same slot again does nothing
// and setbackground() can replace a picture.
void questionfree(qx_bitmap*& b) {
  if (b) b->free();
  b = nullptr;
}

// A missing picture counts as 0 pixels wide and high, which lets the layout and the hit tests go
// on without it.
int32_t sizex(const qx_bitmap* b) { return b ? b->getsizex() : 0; }
int32_t sizey(const qx_bitmap* b) { return b ? b->getsizey() : 0; }

void questiondraw(qx_bitmap* b, ge_vec2d p, int32_t mode) {
  if (b) qx_screen_drawbitmap(p.x, p.y, b->getbitmap(), mode, 255, 255, 255, 255);
}

// One step of at most step pixels from current toward target.
int32_t stepto(int32_t current, int32_t target, int32_t step) {
  // The last step is cut to land exactly on the target: from 90 toward 100 with a step of 15, 105
  // would pass it, so 100 is returned. The moving flags compare position and target for equality
  // and rely on this.
  if (current < target) return current + step < target ? current + step : target;
  return current - step > target ? current - step : target;
}

bool nonempty(const char* key) { return key && key[0]; }

}  // namespace

ge_question::ge_question() {
  setname(kName);
  // Every frame takes the design size of the lit long line's frame.
  static constexpr const char* kFramefiles[kFrames] = {
      "bitmaps/n00_fg_fe15a.lmd", "bitmaps/n00_fg_fe15b.lmd", "bitmaps/n00_fg_fe15c.lmd", "bitmaps/n00_fg_fe15d.lmd",
      "bitmaps/n00_fg_fe15e.lmd", "bitmaps/n00_fg_fe15f.lmd", "bitmaps/n00_fg_fe15g.lmd"};
  // This first load is unscaled and serves only to read the picture's design size; the loop below
  // loads it again with the other frames.
  frames[kFrameC] = qx_bitmap::load(kFramefiles[kFrameC]);
  // Both sizes are read before the picture is freed on the next line.
  const int32_t w = sizex(frames[kFrameC]), h = sizey(frames[kFrameC]);
  if (frames[kFrameC]) frames[kFrameC]->free();
  for (int32_t i = 0; i < kFrames; ++i) frames[i] = questionpicture(kFramefiles[i], w, h);
  tailpicture = questionpicture("bitmaps/n00_fg_fe16.lmd");
  highlight = questionpicture("bitmaps/n00_fg_fe33.lmd");
}

// Frees the pictures of both speaker slots, used or not; questionfree() accepts the null ones.
ge_question::~ge_question() {
  for (qx_bitmap*& b : frames) questionfree(b);
  for (qx_bitmap** b : {&tailpicture, &highlight, &background}) questionfree(*b);
  for (speaker& s : speakers) {
    questionfree(s.portrait);
    for (answer& a : s.answers) questionfree(a.text);
  }
}

// ---- History ----

void ge_question::newquestion() {
  // entrance() reads this to choose between the slide-in and the standing layout. It stays 1 until
  // choose() takes an answer and sets it to 0.
  isnew = 1;
  lastspeaker = -1;
}

void ge_question::clearhistory() {
  history.fill(-1);
  historycount = 0;
}

int32_t ge_question::inhistory(int32_t index) {
  // Free entries hold -1, so without this test an answer lacking a text would be found in any
  // history that still has room.
  if (index < 0) return 0;
  for (int32_t entry : history)
    if (entry == index) return 1;
  return 0;
}

void ge_question::addhistory(int32_t index) {
  if (index < 0 || inhistory(index)) return;
  // historycount is the slot written next, not a count of what is remembered. After 30 different
  // answers it is 30, goes back to 0, and the 31st answer replaces entry 0.
  if (historycount >= kHistorysize || historycount < 0) historycount = 0;
  history[historycount++] = index;
}

// ---- Building the question ----

void ge_question::setbackground(const char* name) {
  questionfree(background);
  background = questionnamed(name);
}

void ge_question::addspeaker(const char* name) {
  // A screen holds two speakers at most; a further one is ignored without a message.
  if (speakercount >= 2) return;
  speaker& s = speakers[speakercount];
  s.portrait = questionnamed(name);
  s.active = speakercount == 0 ? 1 : 0;
  // With a second speaker nobody is active at first, so drawlines() shows no lines until
  // entrance() or pickspeaker() names one.
  if (speakercount == 1) speakers[0].active = 0;
  ++speakercount;
}

void ge_question::writeanswer(answer& a, int32_t state) {
  // Indexed by the state: kBlack gives 0, 0, 0, kGreen gives 0, 255, 0 and kGrey gives 128 for all
  // three parts.
  static constexpr int32_t kColours[3] = {0, 0, 128};  // red and blue of each state
  static constexpr int32_t kGreens[3] = {0, 255, 128};
  // Stored even when there is nothing to write, so that render() finds the state unchanged and
  // does not come back to a textless answer each frame.
  a.state = state;
  const char16_t* text = ge_subtitle_gettext(a.index);
  if (!a.text || !text) return;
  // The font's drawing target is shared by all users of the font, so the one found here is put
  // back after the text is written.
  qx_bitmap* target = ge_font::gettarget();
  ge_font::settarget(a.text);
  ge_font_printunicode(0, text, 0, 0, kColours[state], kGreens[state], kColours[state]);
  ge_font::settarget(target);
}

void ge_question::addanswer(int32_t which, const char* key) {
  if (which < 0 || which >= speakercount || speakers[which].count >= 3) return;
  // The slot is taken before the text is looked up. A key without a text therefore still counts,
  // and the answer indexes that ask() and ask2() return keep matching their non-empty keys.
  answer& a = speakers[which].answers[speakers[which].count++];
  a.index = ge_subtitle_find(key);
  // A key the table lacks keeps its line, without a text.
  if (const char16_t* text = ge_subtitle_gettext(a.index)) {
    // Long: the word wrap would break it at the window's width, the measure
    // the data set's check gives every answer.
    a.islong = ge_font_getnblines(0, text, kAnswercells) > 1 ? 1 : 0;
    // The picture holds the whole text on a single line, even when that is wider than the window:
    // 25 cells of 20 pixels make 500, of which a window of 17 cells shows 340.
    const int32_t width = ge_font_gettextcells(0, text) * ge_font_getwidth(0);
    if (width > 0) a.text = qx_bitmap::create("text", width, ge_font_getheight(0), 32);
  }
  windowend = static_cast<float>(textwindow());
  // An answer chosen in an earlier question starts grey; render() compares against the state set
  // here.
  writeanswer(a, inhistory(a.index) ? kGrey : kBlack);
}

// ---- Layout ----

ge_vec2d ge_question::spot(int32_t s) const {
  if (s == 0) return ge_vec2d(sx(250), sy(75));
  // Mirrors speaker 0: the portrait's right edge stands as far from the right border as speaker
  // 0's left edge from the left one, so the portrait must be loaded first.
  return ge_vec2d(qx_screen_getsizex() - sx(250) - sizex(speakers[1].portrait), sy(75));
}

// Has the same height as spot(), which is why move() steps a portrait in x only.
ge_vec2d ge_question::offspot(int32_t s) const {
  if (s == 0) return ge_vec2d(sx(-200), sy(75));
  return ge_vec2d(qx_screen_getsizex() + sx(200) - sizex(speakers[1].portrait), sy(75));
}

// Any index other than 0 and 1 gives 450, midway between the two speakers; entrance() uses -1 for
// this while nobody has been picked.
int32_t ge_question::tailx(int32_t s) const { return sx(s == 0 ? 300 : s == 1 ? 600 : 450); }

int32_t ge_question::liney(int32_t j) const { return panel.y + sy(94 * j); }

// The panel from the bottom edge up to its place, the tail with it at the
// speaker's x. A tail that stood at another speaker's x is wiped there and
// rises again from the bottom with the panel, so that it points from
// whoever speaks.
void ge_question::raisepanel(int32_t s) {
  // The panel restarts at the bottom edge even if it already stood in place, which makes it rise
  // anew for a change of speaker.
  const int32_t h = qx_screen_getsizey();
  panel = ge_vec2d(sx(48), h);
  paneltarget = ge_vec2d(sx(48), sy(475));
  panelmoving = 1;
  // Has to come before tail.x is overwritten below, since the old x tells whether the tail
  // belonged to another speaker. The flag makes display() restore the band where it stood.
  if (tail.x != tailx(s) && tail.y < h - sizey(tailpicture)) {
    tailstale = 1;
    tail.y = h - sizey(tailpicture);
  }
  tail.x = tailx(s);
  tailtarget = ge_vec2d(tail.x, sy(347));
  // A tail already at its height for this speaker stays where it is and is not redrawn as moving.
  tailmoving = tail.y != tailtarget.y ? 1 : 0;
}

// Runs once, from the first update(), when the speakers have been added. It sets the starting
// positions and targets; move() then does the travelling.
void ge_question::entrance() {
  const int32_t h = qx_screen_getsizey();
  tail = ge_vec2d(tailx(0), h - sizey(tailpicture));
  portraitsdirty = 1;
  if (speakercount == 1 && (isnew == 0 || isnew == 1)) {
    raisepanel(0);
    speaker& s = speakers[0];
    s.target = spot(0);
    // For a new question the portrait starts off-screen and slides in; otherwise it starts on its
    // target and only the panel rises.
    s.position = isnew == 1 ? offspot(0) : s.target;
    s.moving = s.position.x != s.target.x ? 1 : 0;
    if (isnew == 0) arrivalhandled = 0;
  } else if (speakercount == 2 && isnew == 1) {
    // Panel and tail wait at the bottom with position equal to target, so neither moves until
    // pickspeaker() calls raisepanel().
    panel = paneltarget = ge_vec2d(sx(48), h);
    tail = tailtarget = ge_vec2d(tailx(-1), h - sizey(tailpicture));
    for (int32_t i = 0; i < 2; ++i) {
      speakers[i].position = offspot(i);
      speakers[i].target = spot(i);
      speakers[i].moving = 1;
      speakers[i].active = 0;
    }
  } else if (speakercount == 2 && isnew == 0) {
    // Without a speaker remembered the first one stands.
    const int32_t last = lastspeaker == 1 ? 1 : 0;
    for (int32_t i = 0; i < 2; ++i) {
      // Only the speaker answered last is on screen at first. The other waits outside until move()
      // sees the panel arrive.
      speakers[i].position = speakers[i].target = i == last ? spot(i) : offspot(i);
      speakers[i].moving = 0;
      speakers[i].active = i == last ? 1 : 0;
    }
    tail = ge_vec2d(tailx(last), h - sizey(tailpicture));
    raisepanel(last);
    arrivalhandled = 0;
    // Tells move() to bring the other portrait in once the panel has arrived.
    reask = 1;
  }
}

// ---- Frames ----

void ge_question::pickspeaker(int32_t button, ge_vec2d p) {
  // Buttons 1 and 2 both count as held. After an answer the choice of speaker is closed.
  if (answered || (button != 1 && button != 2)) return;
  for (int32_t i = 0; i < speakercount; ++i) {
    const speaker& s = speakers[i];
    const int32_t w = sizex(s.portrait), h = sizey(s.portrait);
    if (!(p.x > s.position.x && p.x < s.position.x + w && p.y > s.position.y && p.y < s.position.y + h)) continue;
    for (int32_t k = 0; k < speakercount; ++k) speakers[k].active = k == i ? 1 : 0;
    portraitsdirty = 1;
    speakerchanged = 1;
    // The button is usually held for several frames. lastspeaker is set below, so the later frames
    // skip this and do not start the panel over again.
    if (speakercount == 2 && i != lastspeaker) {
      raisepanel(i);
      arrivalhandled = 0;
      // With reask at 0 the panel's arrival sends no portrait on its way.
      reask = 0;
    }
    lastspeaker = i;
    return;
  }
}

// Slides the window over a long answer while the button is held on its handle. windowstart and
// windowend belong to the whole screen, so one line at a time can scroll.
void ge_question::scroll(int32_t button, ge_vec2d p, int32_t current, int32_t t) {
  if (answered) return;
  speaker& s = speakers[current];
  auto reset = [this] {
    windowstart = 0;
    windowend = static_cast<float>(textwindow());
  };
  // Letting go ends the scrolling and brings the text back to its beginning.
  if (button != 1 && button != 2) {
    reset();
    for (answer& a : s.answers) a.scrolling = 0;
    return;
  }
  for (int32_t j = 0; j < s.count; ++j) {
    answer& a = s.answers[j];
    if (!a.islong) continue;
    const int32_t y = liney(j);
    // The handle begins at 904 in design pixels, right of the area online() accepts, which ends at
    // 48 + 835 = 883. Holding it therefore presses no answer.
    if (p.x > sx(904) && p.x < sx(976) && p.y > y && p.y < y + sy(64)) {
      for (answer& other : s.answers) other.scrolling = 0;
      a.scrolling = 1;
      // The window stops once its end has reached the text's right edge.
      if (static_cast<float>(sizex(a.text)) > windowend) {
        // The step follows the elapsed time: with an unscaled screen and t = 16, (10 * 16) >> 3 is
        // 20, which gives 2 pixels. The float keeps the fractions between frames.
        const float step = static_cast<float>((sx(10) * t) >> 3) * 0.1f;
        windowstart += step;
        windowend += step;
        scrolled = 1;
      }
      return;
    }
    // The pointer left this line's handle with the button still down, so the text jumps back to
    // its beginning.
    if (a.scrolling) {
      a.scrolling = 0;
      reset();
    }
  }
}

bool ge_question::online(ge_vec2d p, int32_t j) const {
  const int32_t y = liney(j);
  return p.x > panel.x && p.x < panel.x + sx(835) && p.y > y && p.y < y + sy(64);
}

// Turns the button into hover, pressed and finally the chosen answer. Holding marks a line, and
// only letting go on a line makes the choice, so the player can still slide to another line or off
// the panel.
void ge_question::choose(int32_t button, int32_t release, ge_vec2d p, int32_t current) {
  if (answered) return;
  speaker& s = speakers[current];
  // The line under the pointer, the button up, shows that it can be chosen.
  const bool up = button != 1 && button != 2;
  // Goes over all three slots; j < s.count keeps the unused ones from lighting up.
  for (int32_t j = 0; j < 3; ++j) {
    answer& a = s.answers[j];
    const int32_t hover = up && !release && j < s.count && a.text && !panelmoving && online(p, j) ? 1 : 0;
    if (hover != a.hover) paneldirty = 1;
    a.hover = hover;
  }
  // Nothing is held and nothing was just let go, so marks left from an earlier press are cleared.
  if (up && !release) {
    for (answer& a : s.answers) a.pressed = 0;
    return;
  }
  for (int32_t j = 0; j < s.count; ++j) {
    if (!online(p, j)) continue;
    // At most one line is marked. On release the mark stays, because later calls return at once
    // when answered is set; questionpressed() reads it after the loop.
    for (int32_t k = 0; k < 3; ++k) s.answers[k].pressed = k == j ? 1 : 0;
    if (!release) return;
    isnew = 0;
    lastspeaker = current;
    addhistory(s.answers[j].index);
    if (speakercount == 2) {
      // The speaker not answered slides out, while the chosen one keeps its place.
      speaker& other = speakers[1 - current];
      other.target = offspot(1 - current);
      other.moving = 1;
    }
    tailtarget = ge_vec2d(tail.x, qx_screen_getsizey());
    tailmoving = 1;
    paneltarget = ge_vec2d(sx(48), qx_screen_getsizey());
    panelmoving = 1;
    answered = 1;
    return;
  }
  // The pointer is on no line: the mark goes, and a release here chooses nothing.
  for (answer& a : s.answers) a.pressed = 0;
}

void ge_question::move(int32_t t) {
  // An element is moving in the frame of its last step too, so that the
  // display restores and draws it at its target.
  const int32_t portraitstep = (sx(40) * t) >> 4, panelstep = (sx(30) * t) >> 4;
  for (int32_t i = 0; i < speakercount; ++i) {
    speaker& s = speakers[i];
    // Compared before the step is taken; compared after it, the flag would drop one frame early
    // and the last position would not be drawn.
    s.moving = s.position.x != s.target.x ? 1 : 0;
    s.position.x = stepto(s.position.x, s.target.x, portraitstep);
  }
  tailmoving = tail.y != tailtarget.y ? 1 : 0;
  tail.y = stepto(tail.y, tailtarget.y, panelstep);
  panelmoving = panel.y != paneltarget.y ? 1 : 0;
  panel.y = stepto(panel.y, paneltarget.y, panelstep);
  // The part below runs once for each arrival of the panel; whoever wants it to run again sets
  // arrivalhandled to 0.
  if (panel.y != paneltarget.y || arrivalhandled) return;
  arrivalhandled = 1;
  if (panel.y >= qx_screen_getsizey()) raisepanel(lastspeaker == 1 ? 1 : 0);
  if (speakercount == 2 && reask && (lastspeaker == 0 || lastspeaker == 1)) {
    speaker& other = speakers[1 - lastspeaker];
    other.target = spot(1 - lastspeaker);
    other.moving = 1;
  }
}

void ge_question::render() {
  for (int32_t i = 0; i < speakercount; ++i)
    for (int32_t j = 0; j < speakers[i].count; ++j) {
      answer& a = speakers[i].answers[j];
      const int32_t grey = inhistory(a.index);
      // Pressed wins over already chosen, so a grey answer still turns green under the button and
      // goes back to grey afterwards.
      const int32_t state = a.pressed ? kGreen : grey ? kGrey : kBlack;
      // The text is written anew only when its state changes, not in each frame.
      if (state == a.state) continue;
      if (a.text) a.text->drawbox(0, 0, a.text->getsizex(), a.text->getsizey(), 255, 255, 255, 255, 0, 255, 255, 255, 255);
      writeanswer(a, state);
      rerendered = 1;
    }
}

// Runs one frame in a fixed order: the speaker is picked first, so that scroll() and choose() work
// on the new one at once, then things move, and render() colours the texts by the marks choose()
// has just set.
void ge_question::update() {
  if (!layoutdone) {
    layoutdone = 1;
    entrance();
    qx_driver_readinput();
    qx_driver_readinput();
    qx_mouse_takebuttons();
  }
  qx_mouse_resetpower();
  scrolled = rerendered = 0;
  ge_gameengine* engine = ge_gameengine::getinstance();
  const int32_t t = qx_driver_gettimer();
  const int32_t button = qx_mouse_getleftbutton();
  const ge_vec2d pointer(qx_mouse_getposx(), qx_mouse_getposy());
  // After an answer the loop ends when the portraits and the tail have come to rest. With one
  // speaker the second slot's moving flag stays 0 and does not hold this up.
  if (engine->isquit() || (answered && !speakers[0].moving && !speakers[1].moving && !tailmoving)) engine->exitloop();
  // A release is seen in the single frame in which the button goes from held to 0, which is why
  // previousbutton is stored last.
  const int32_t release = button == 0 && (previousbutton == 1 || previousbutton == 2) ? 1 : 0;
  if (release) paneldirty = 1;
  pickspeaker(button, pointer);
  int32_t current = 0;
  // Counting down makes the lowest active index win; with nobody active it stays 0.
  for (int32_t i = speakercount - 1; i >= 0; --i)
    if (speakers[i].active) current = i;
  scroll(button, pointer, current, t);
  choose(button, release, pointer, current);
  move(t);
  blinktime += t;
  // The phase flips when the sum reaches 200 or more, and the excess is dropped: 190 + 16 gives
  // 206 and starts again from 0.
  if (blinktime > 199) {
    blinktime = 0;
    blinkphase ^= 1;
    blinktoggled = 1;
  }
  render();
  previousbutton = button;
}

int32_t ge_question::framefor(int32_t s, int32_t j) const {
  // Lines beyond the speaker's answers get the frame for an empty line, so the panel still shows
  // three lines.
  if (s < 0 || s >= speakercount || j < 0 || j >= speakers[s].count) return kFrameB;
  const answer& a = speakers[s].answers[j];
  if (!a.islong) return a.pressed ? kFrameD : a.hover ? kFrameG : kFrameE;
  if (a.scrolling) return kFrameF;
  if (a.pressed) return kFrameA;
  // A long answer at rest alternates between the two frames with the blink; under the pointer it
  // keeps the lit one.
  return a.hover || blinkphase == 1 ? kFrameC : kFrameF;
}

// Wipes a rectangle by copying the same rectangle of the background, so screen and picture
// coordinates must agree.
void ge_question::restore(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (background) qx_screen_drawbitmapblock(x, y, x, y, w, h, background->getbitmap(), 0, 255, 255, 255, 255);
}

void ge_question::drawlines() {
  const int32_t window = textwindow(), lineheight = sy(64);
  for (int32_t i = 0; i < speakercount; ++i) {
    if (!speakers[i].active) continue;
    for (int32_t j = 0; j < 3; ++j) {
      const int32_t y = liney(j);
      questiondraw(frames[framefor(i, j)], ge_vec2d(panel.x, y), 8);
      const answer& a = speakers[i].answers[j];
      // Once an answer is chosen the frames slide away without their texts.
      if (answered || j >= speakers[i].count || !a.text) continue;
      // The visible part, never past the text picture's edges.
      const int32_t x = panel.x + sx(40), ty = y + sy(5);
      const int32_t start = a.scrolling ? static_cast<int32_t>(windowstart) : 0;
      int32_t width = a.scrolling ? static_cast<int32_t>(windowend - windowstart) : window;
      // The last scroll step may carry the window past the text: for a text of 400 pixels and a
      // window of 340, a start of 61 leaves 339.
      if (width > sizex(a.text) - start) width = sizex(a.text) - start;
      const int32_t height = lineheight < sizey(a.text) ? lineheight : sizey(a.text);
      if (width > 0 && height > 0)
        qx_screen_drawbitmapblock(x, ty, start, 0, width, height, a.text->getbitmap(), 8, 255, 255, 255, 255);
    }
  }
}

// Redraws only what changed. The bands are restored first, then come portraits, tail and lines, so
// that the panel covers the foot of the tail.
void ge_question::display() {
  const int32_t w = qx_screen_getsizex(), h = qx_screen_getsizey();
  int32_t portraitsmoving = 0;
  for (int32_t i = 0; i < speakercount; ++i) portraitsmoving |= speakers[i].moving;
  if (!backgrounddrawn) {
    questiondraw(background, ge_vec2d(0, 0), 0);
    backgrounddrawn = 1;
  } else {
    if (portraitsmoving || portraitsdirty) restore(0, sy(75), w, sizey(speakers[0].portrait));
    if (paneldirty || panelmoving || tailmoving) restore(0, sy(475), w, h - sy(475));
    // One band reaches from speaker 0's tail position to the right edge of speaker 1's, so it
    // wipes the tail wherever it stood.
    if (answered || tailstale) restore(sx(300), sy(347), sx(600) - sx(300) + sizex(tailpicture), sizey(tailpicture));
  }
  if (portraitsmoving || portraitsdirty || speakerchanged) {
    portraitsdirty = 0;
    for (int32_t i = 0; i < speakercount; ++i) {
      questiondraw(speakers[i].portrait, speakers[i].position, 0);
      if (speakers[i].active) questiondraw(highlight, speakers[i].position, 8);
    }
  }
  if (tailmoving) questiondraw(tailpicture, tail, 8);
  if (paneldirty || panelmoving || scrolled || rerendered || blinktoggled) drawlines();
  // These flags are cleared only after the drawing has used them; scrolled and rerendered are
  // cleared by update() instead.
  paneldirty = speakerchanged = blinktoggled = tailstale = 0;
}

// ---- The question, start to end ----

namespace {

// Steps 1 and 6 of a question around its frames: the screen made and
// listed at a modal level of its own with the item bar hidden, then taken
// down again. The lock is the caller's to set and restore.
ge_question* questionopen() {
  ge_question* q = ge_question::getinstance();
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_cursor::getinstance()->setlock(1);
  engine->setscreen(1);
  engine->pushlevel();
  engine->exec_resetmoduleflagdisplay(kInventory);
  engine->exec_resetmoduleflagenabled(kInventory);
  if (q) engine->addmodule(q);
  return q;
}

void questionclose() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  // The module is taken off the engine's list before it is deleted, so that the list does not keep
  // a pointer to it.
  engine->removemodule(kName);
  ge_question::deleteinstance();
  engine->exec_setmoduleflagdisplay(kInventory);
  engine->exec_setmoduleflagenabled(kInventory);
  engine->poplevel();
}

// The first pressed-over answer of the speaker, -1 when none.
int32_t questionpressed(const ge_question::speaker& s) {
  for (int32_t j = 0; j < s.count; ++j)
    if (s.answers[j].pressed) return j;
  return -1;
}

}  // namespace

int32_t ge_question::ask(const char* backgroundname, const char* portrait, const char* key1, const char* key2,
                         const char* key3) {
  ge_question* q = questionopen();
  int32_t j = -1;
  if (q) {
    q->setbackground(backgroundname);
    q->addspeaker(portrait);
    for (const char* key : {key1, key2, key3})
      if (nonempty(key)) q->addanswer(0, key);
    ge_gameengine::getinstance()->run();
    // Read before questionclose() deletes the screen that holds the marks.
    j = questionpressed(q->speakers[0]);
  }
  questionclose();
  // Leaves the cursor unlocked whatever its lock was before; ask2() puts the earlier lock back.
  ge_cursor::getinstance()->setlock(0);
  return j;
}

int32_t ge_question::ask2(const char* backgroundname, const char* portrait0, const char* key0a, const char* key0b,
                          const char* key0c, const char* portrait1, const char* key1a, const char* key1b,
                          const char* key1c) {
  // Must be read before questionopen(), which sets the lock to 1.
  const int32_t locked = ge_cursor::getinstance()->getlock();
  ge_question* q = questionopen();
  int32_t k = 0, s = -1, j = -1;
  if (q) {
    q->setbackground(backgroundname);
    q->addspeaker(portrait0);
    for (const char* key : {key0a, key0b, key0c})
      if (nonempty(key)) {
        q->addanswer(0, key);
        ++k;
      }
    q->addspeaker(portrait1);
    for (const char* key : {key1a, key1b, key1c})
      if (nonempty(key)) q->addanswer(1, key);
    ge_gameengine::getinstance()->run();
    j = questionpressed(q->speakers[0]);
    if (j < 0) j = questionpressed(q->speakers[1]);
    for (int32_t i = 1; i >= 0; --i)
      if (q->speakers[i].active) s = i;
  }
  questionclose();
  ge_cursor::getinstance()->setlock(locked);
  // The second speaker's answers are numbered after the first one's: with k = 2, the first answer
  // of speaker 1 gives 1 * 2 + 0 = 2.
  return j < 0 ? -1 : s * k + j;
}
