// ge_levelkit: what every country level does the same way.
//
// A level's constructor plays the whole level: scenes of a page with named
// zones, tested once a frame in the level's own order, whose handlers say
// dialogue lines, show pictures, add mails, build phone calls and start
// minigames. The level classes keep only what is their own (their scenes,
// their tables of zones and lines, their flags); the steps they share live
// here as plain functions and plain records:
//
// - lines: one dialogue line, a two-line chain by one speaker (the
//   portrait slides in before the first and out after the second);
// - mails: the five keys of an inbox record with the sender's picture;
// - calls built in place: the video phone filled with the level's lines and
//   run modally; the ring that announces a call;
// - cut scenes: a table of steps (pictures into a drawing screen, captions
//   typed out, waits, slides) run in order;
// - zone tables: each row a zone of a page member, a click or an item
//   dropped, a condition on the level's flags and the handler; tested as a
//   chain (the first that holds runs, the rest wait for the next pass) or
//   each on its own;
// - scenes: the frame loop, the set-up and tear-down of a scene loaded at
//   the current modal level (form A) or in a modal level of its own with
//   its dialogue page rendered first (form B);
// - attempt scoring: points by failed tries, the tries counted from the
//   value a shared failure counter had when the level started;
// - exit cursors and named cursor shapes on zones; the story byte.
//
// Every page pointer a level keeps is null while its page is not loaded
// (levels unload and reload pages inside handlers); a zone of a null page
// never holds.
//
// Calls: ge_gameengine (frames, pages, pictures, modal levels), ge_game
// (zone tests, dialogue lines, volumes), ge_audio, ge_effect, ge_cursor,
// ge_cursor_global, ge_inventory, ge_message, ge_cellular, ge_zerlan,
// qx_sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>


class ge_gameengine;
class ge_page;

// ---- Dialogue lines ----

// One line: the dialogue page it is said on, the text key, the portrait
// and the background (page and pictures by their names without folder or
// extension), written in the order ge_game::playdialogue takes them.
struct ge_levelkit_line {
  const char* page;
  const char* key;
  const char* portrait;
  const char* background;
};

void ge_levelkit_say(const ge_levelkit_line& line);
// Two lines by the same speaker: the portrait slides in before the first,
// stays, and slides out after the second.
void ge_levelkit_chain(const ge_levelkit_line& first, const ge_levelkit_line& second);
// Line index of an exchange of count lines, whoever says them: the first
// slides its portrait in, the last slides its own out, and the lines
// between are drawn in place, so that the scene never shows between them
// (where a click would seem to act on it).
void ge_levelkit_exchange(const ge_levelkit_line& line, int32_t index, int32_t count);

// ---- Mails ----

// The sender's picture (its file under bitmaps/) and the five keys in the inbox
// record's order: subject, three captions, message.
struct ge_levelkit_mail {
  const char* picture;
  const char* keys[5];
};

// Adds the mail to the level's inbox (made when there is none).
void ge_levelkit_addmail(const ge_levelkit_mail& mail);

// ---- Phone calls built by the level ----

struct ge_levelkit_callline {
  const char* key;
  const char* portrait;  // its file under bitmaps/
  const char* captions[3];
  int32_t badge;
};

// The phone filled with the lines and run in a modal level of its own, the
// cursor locked meanwhile; returns when the phone is hung up (or quit is
// requested), the phone deleted.
void ge_levelkit_call(int32_t mode, const ge_levelkit_callline* lines, int32_t count);
template <size_t N>
void ge_levelkit_call(int32_t mode, const ge_levelkit_callline (&lines)[N]) {
  ge_levelkit_call(mode, lines, static_cast<int32_t>(N));
}
// The phone's ring once at the sound-effects volume, its cache entry
// released, then a wait of that many milliseconds that no click ends.
void ge_levelkit_ring(int32_t ms);

// ---- Sounds ----

// Music (volume of the profile's music, looping) and a looping effect
// (sound-effects volume); the channel, to stop it later.
int32_t ge_levelkit_music(const char* file);
int32_t ge_levelkit_loopsound(const char* file);
// A one-shot effect at the sound-effects volume.
void ge_levelkit_sound(const char* file);
// The ambience play-list: one of the names at random, every shortest to
// longest milliseconds.
void ge_levelkit_ambience(const char* const* names, int32_t count, int32_t shortest, int32_t longest);
template <size_t N>
void ge_levelkit_ambience(const char* const (&names)[N], int32_t shortest, int32_t longest) {
  ge_levelkit_ambience(names, static_cast<int32_t>(N), shortest, longest);
}
// Stops the sound of the channel.
void ge_levelkit_stop(int32_t channel);

// ---- Cut scenes ----

// One step of a cut scene.
struct ge_levelkit_step {
  enum kind : int32_t {
    kView,     // the picture (file) drawn full screen into drawing screen a
    kFlat,     // the picture drawn at (b, c) into drawing screen a
    kPresent,  // the displayed screen shown
    kDisplay,  // drawing screen a becomes the displayed one
    kCaption,  // the key (file) typed at (a, b), c characters a line, in a box
    kWait,     // a ms; b 1 when a click ends it early (0 ms: until a click,
               // which the screen says)
    kSlide,    // the picture slid from (a, b) to (c, d) in e ms with the sound, option f
  };
  kind what;
  const char* file;
  int32_t a, b, c, d, e, f;
  const char* sound;
};

inline constexpr ge_levelkit_step ge_levelkit_view(int32_t screen, const char* file) {
  return {ge_levelkit_step::kView, file, screen, 0, 0, 0, 0, 0, nullptr};
}
inline constexpr ge_levelkit_step ge_levelkit_flat(int32_t screen, const char* file, int32_t x, int32_t y) {
  return {ge_levelkit_step::kFlat, file, screen, x, y, 0, 0, 0, nullptr};
}
inline constexpr ge_levelkit_step ge_levelkit_present() {
  return {ge_levelkit_step::kPresent, nullptr, 0, 0, 0, 0, 0, 0, nullptr};
}
inline constexpr ge_levelkit_step ge_levelkit_display(int32_t screen) {
  return {ge_levelkit_step::kDisplay, nullptr, screen, 0, 0, 0, 0, 0, nullptr};
}
inline constexpr ge_levelkit_step ge_levelkit_caption(const char* key, int32_t x, int32_t y, int32_t width) {
  return {ge_levelkit_step::kCaption, key, x, y, width, 0, 0, 0, nullptr};
}
// A caption placed low on the picture.
inline constexpr ge_levelkit_step ge_levelkit_lowcaption(const char* key) {
  return ge_levelkit_caption(key, 10, 500, 20);
}
inline constexpr ge_levelkit_step ge_levelkit_wait(int32_t ms, int32_t skippable) {
  return {ge_levelkit_step::kWait, nullptr, ms, skippable, 0, 0, 0, 0, nullptr};
}
inline constexpr ge_levelkit_step ge_levelkit_click() { return ge_levelkit_wait(0, 1); }
inline constexpr ge_levelkit_step ge_levelkit_slide(const char* file, int32_t x0, int32_t y0, int32_t x1,
                                                    int32_t y1, int32_t ms, const char* sound,
                                                    int32_t option) {
  return {ge_levelkit_step::kSlide, file, x0, y0, x1, y1, ms, option, sound};
}

// Runs the steps in order; stops as soon as quit is requested.
void ge_levelkit_cutscene(const ge_levelkit_step* steps, int32_t count);
template <size_t N>
void ge_levelkit_cutscene(const ge_levelkit_step (&steps)[N]) {
  ge_levelkit_cutscene(steps, static_cast<int32_t>(N));
}

// ---- Zones ----

// 1 when the zone of the page holds this frame: clicked (item below 0,
// and no item released) or received that item; 0 for a null page.
int32_t ge_levelkit_holds(ge_page* page, const char* zone, int32_t item);

enum : int32_t { GE_LEVELKIT_CLICK = -1 };

// A row of a scene's zone table: the zone of the page member, clicked
// (GE_LEVELKIT_CLICK) or given an item id, the condition on the level
// (null: none) and the handler.
template <class L>
struct ge_levelkit_zone {
  ge_page* L::*page;
  const char* name;
  int32_t item;
  bool (*when)(const L&);
  void (L::*handler)();
};

template <class L>
bool ge_levelkit_zoneholds(L* level, const ge_levelkit_zone<L>& z) {
  return (!z.when || z.when(*level)) && ge_levelkit_holds(level->*z.page, z.name, z.item);
}
// The rows tested in order; the first that holds runs its handler and
// ends the pass. 1 when one ran.
template <class L, size_t N>
int32_t ge_levelkit_chained(L* level, const ge_levelkit_zone<L> (&zones)[N]) {
  for (const ge_levelkit_zone<L>& z : zones)
    if (ge_levelkit_zoneholds(level, z)) {
      (level->*z.handler)();
      return 1;
    }
  return 0;
}
// Every row tested on its own, each handler run when its row holds (a page
// a handler unloads makes the rows after it on that page fail).
template <class L, size_t N>
void ge_levelkit_eachown(L* level, const ge_levelkit_zone<L> (&zones)[N]) {
  for (const ge_levelkit_zone<L>& z : zones)
    if (ge_levelkit_zoneholds(level, z)) (level->*z.handler)();
}

// Disables / enables every named zone of the page (nothing for a null page).
void ge_levelkit_disable(ge_page* page, std::initializer_list<const char*> zones);
void ge_levelkit_enable(ge_page* page, std::initializer_list<const char*> zones);

// ---- Scenes ----

// The frame loop: the leave flag cleared; then the tests, one frame, again,
// until a frame reports the leave flag (a handler called exitloop) or quit
// is requested.
template <class F>
void ge_levelkit_loop(F tests);

// Form A: drawing screen 1 selected, the pages loaded at the current modal
// level (the first is returned, the scene page), the modules redrawn. The
// level then points the cursor at the scene page.
ge_page* ge_levelkit_load(std::initializer_list<const char*> files);
// The end of a form-A scene: the leave flag cleared, the pages unloaded,
// the cursor at no page, the cursor set reset.
void ge_levelkit_unload(std::initializer_list<const char*> files);

// Form B: a scene in a modal level of its own.
struct ge_levelkit_scene {
  const char* dialogue;  // rendered into screen 0 first, without folder or extension
  const char* page;      // the scene page's file under pages/
  const char* props[4];  // further pages loaded with it, null after the last
};
// Raises a modal level, closes the item bar at once, renders the dialogue
// page into screen 0, selects screen 1, loads the scene page and its props
// and points the cursor at the scene page (returned). The level then sets
// its zones, exits, mails and sounds and redraws (ge_levelkit_redraw).
ge_page* ge_levelkit_setup(const ge_levelkit_scene& scene);
// Resets the cursor set, points the cursor at no page, unloads the pages
// and lowers the modal level.
void ge_levelkit_teardown(const ge_levelkit_scene& scene);
// Runs "pages/<name>.pge" to its end into drawing screen 0, then selects
// screen 1 again.
void ge_levelkit_render(const char* name);
void ge_levelkit_redraw();
// Closes the item bar at once (when there is one).
void ge_levelkit_closebar();

// Frames run (the mouse idle counter reset before each) until their times
// add up to more than 699 ms, or a frame reports the leave flag while quit
// is not set; at least one.
void ge_levelkit_shortwait();
// Frames until a click (or quit), the displayed screen saying that it
// waits for one; 1 as ge_gameengine::wait answers.
int32_t ge_levelkit_waitclick();

// ---- Cursors ----

// An animated exit cursor named after the zone (direction 0..7), given to
// the zone; the named form gives the cursor called name to the zone.
void ge_levelkit_exit(ge_page* page, const char* zone, int32_t direction);
void ge_levelkit_exitnamed(ge_page* page, const char* name, int32_t direction, const char* zone);
// The zone takes the cursor shape of that name ("take", "zoom", ...).
void ge_levelkit_zonecursor(ge_page* page, const char* zone, const char* shape);

// ---- Scoring and the story ----

// Points for a puzzle scored by attempts: 500 without a failed try, 300
// for up to last300 failed tries, 100 for more.
int32_t ge_levelkit_attemptpoints(int32_t failed, int32_t last300);
// The tries a shared failure counter counted in this play of the level:
// its value now less its value when the level started (never below 0), so
// that errors of a play the player quit do not lower the replay's score.
int32_t ge_levelkit_failedsince(int32_t now, int32_t atstart);
// Adds the points to the current profile slot.
void ge_levelkit_score(int32_t points);
// The story byte of the current profile slot.
void ge_levelkit_setstory(uint8_t story);

// ---- The level's life ----

ge_gameengine* ge_levelkit_engine();
int32_t ge_levelkit_quit();

// The flow's way into level 1..12: the level's object made and deleted, or a
// test's double run in its place.
void ge_game_runlevel(int32_t level);

// Plays level L as the flow does: the object made (its constructor plays
// the level) and deleted at once, its instance pointer cleared.
template <class L>
void ge_levelkit_play() {
  L::getinstance();
  L::deleteinstance();
}

// ---- Template bodies ----

int32_t ge_levelkit_frame();
void ge_levelkit_resetexit();

template <class F>
void ge_levelkit_loop(F tests) {
  ge_levelkit_resetexit();
  do {
    tests();
  } while (!ge_levelkit_frame() && !ge_levelkit_quit());
}
