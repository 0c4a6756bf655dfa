// ge_question: the question screen.
//
// The modal screen on which the player answers a character: over a
// full-screen background the portrait of one speaker (or of two side by
// side) slides in, a panel of up to three answer lines per speaker rises
// from the bottom edge with a tail pointing at the active speaker, and the
// player presses and lets go on one line. With two speakers the player first
// presses a portrait to pick whom to answer. An answer wider than the panel
// scrolls while the button is held on the handle at the right of its line.
// A fresh screen is made for every question (ask, ask2) and deleted at its
// end.
//
// Class-wide and kept for the whole program: the history of the answers
// chosen (at most 30 locale indexes, written in grey when shown again; the
// oldest replaced in turn), whether the next question enters with its
// animation (newquestion) and the speaker last chosen.
//
// Calls: the module manager, ge_cursor, ge_font, ge_subtitle, ge_zerlan
// (design-screen scaling), qx_bitmap, qx_screen, qx_mouse, qx_driver.
#pragma once

#include <array>
#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_vec2d.hpp"
#include "qx_bitmap.hpp"

class ge_question : public ge_gameenginemodule, public qx_singleton<ge_question> {
 public:
  static constexpr int32_t kHistorysize = 30;
  // The answer's text window in glyph cells of font 0; the data set's
  // place "answer" gives the same, so that its check proves every answer
  // fits on its line.
  static constexpr int32_t kAnswercells = 17;

  // Rendering state of an answer's text picture.
  enum : int32_t { kBlack = 0, kGreen = 1, kGrey = 2 };
  // The answer frames fe15a .. fe15f, and fe15g: a short answer under the
  // pointer (a long one under it holds the lit rim of fe15c).
  enum : int32_t { kFrameA, kFrameB, kFrameC, kFrameD, kFrameE, kFrameF, kFrameG, kFrames };

  struct answer {
    int32_t index = -1;  // locale index; -1 for a key the table lacks
    int32_t islong = 0;  // wider than the panel's text window
    int32_t pressed = 0;
    int32_t hover = 0;  // the pointer over its line, the button up
    int32_t scrolling = 0;
    qx_bitmap* text = nullptr;  // one line of font 0; null without a text
    int32_t state = kBlack;
  };
  struct speaker {
    qx_bitmap* portrait = nullptr;
    int32_t count = 0;
    int32_t active = 0;
    int32_t moving = 0;
    ge_vec2d position, target;
    answer answers[3];
  };

  // Named "ge_question".
  ge_question();
  ~ge_question() override;
  ge_question(const ge_question&) = delete;
  ge_question& operator=(const ge_question&) = delete;

  // One speaker: background and portrait are picture names without folder
  // and extension; empty keys are skipped. The index (0..2) of the chosen
  // answer among the non-empty keys, -1 when the screen ended without one.
  static int32_t ask(const char* background, const char* portrait, const char* key1, const char* key2,
                     const char* key3);
  // Two speakers: speaker x k + answer index, k being the number of speaker
  // 0's non-empty keys; -1 when the screen ended without an answer (even
  // with speaker 1 picked, where the sum would name one of speaker 0's).
  static int32_t ask2(const char* background, const char* portrait0, const char* key0a, const char* key0b,
                      const char* key0c, const char* portrait1, const char* key1a, const char* key1b,
                      const char* key1c);
  // The next question enters with its animation, no speaker remembered.
  static void newquestion();
  // Every entry back to -1 (free), the count to 0.
  static void clearhistory();
  // The locale index into the history (a missing text, -1, never).
  static void addhistory(int32_t index);
  static int32_t inhistory(int32_t index);

  void setbackground(const char* name);
  void addspeaker(const char* portrait);
  void addanswer(int32_t which, const char* key);

  void update() override;
  void display() override;

  int32_t getspeakercount() const { return speakercount; }
  const speaker& getspeaker(int32_t i) const { return speakers[i == 1 ? 1 : 0]; }
  ge_vec2d getpanel() const { return panel; }
  ge_vec2d gettail() const { return tail; }
  int32_t isanswered() const { return answered; }
  // The shown part of a scrolled answer's text picture, pixels.
  float getwindowstart() const { return windowstart; }
  // The frame drawn behind line j of speaker s (kFrameA .. kFrameG).
  int32_t framefor(int32_t s, int32_t j) const;

  // Locale indexes of chosen answers; -1 marks a free entry.
  static inline std::array<int32_t, kHistorysize> history = [] {
    std::array<int32_t, kHistorysize> entries{};
    entries.fill(-1);
    return entries;
  }();
  static inline int32_t historycount = 0;
  static inline int32_t isnew = 0;
  static inline int32_t lastspeaker = -1;

 private:
  void entrance();
  void pickspeaker(int32_t button, ge_vec2d pointer);
  void scroll(int32_t button, ge_vec2d pointer, int32_t current, int32_t t);
  void choose(int32_t button, int32_t release, ge_vec2d pointer, int32_t current);
  void move(int32_t t);
  void render();
  void restore(int32_t x, int32_t y, int32_t w, int32_t h);
  void drawlines();
  // The speaker's on-screen and off-screen spots.
  ge_vec2d spot(int32_t s) const;
  ge_vec2d offspot(int32_t s) const;
  int32_t tailx(int32_t s) const;
  int32_t liney(int32_t j) const;
  // The point lies on answer line j of the panel.
  bool online(ge_vec2d p, int32_t j) const;
  void raisepanel(int32_t s);
  void writeanswer(answer& a, int32_t state);

  qx_bitmap* frames[kFrames] = {};
  qx_bitmap* tailpicture = nullptr;
  qx_bitmap* highlight = nullptr;
  qx_bitmap* background = nullptr;
  speaker speakers[2];
  int32_t speakercount = 0;
  ge_vec2d panel, paneltarget;
  ge_vec2d tail, tailtarget;
  float windowstart = 0, windowend = 0;
  int32_t layoutdone = 0;
  int32_t arrivalhandled = 1;
  int32_t reask = 0;
  int32_t answered = 0;
  int32_t previousbutton = 0;
  int32_t backgrounddrawn = 0;
  int32_t panelmoving = 0;
  int32_t tailmoving = 0;
  int32_t tailstale = 0;  // the tail left another speaker: its band is restored
  int32_t blinktime = 0, blinkphase = 0, blinktoggled = 0;
  int32_t portraitsdirty = 0, speakerchanged = 0, paneldirty = 0;
  int32_t scrolled = 0, rerendered = 0;
};
