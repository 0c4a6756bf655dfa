// ge_game: the game flow.
//
// One lazily created singleton whose main loop walks the player from the
// logos and the language through the main menu into a new or resumed game,
// then runs the country levels one after another with the world map between
// them, saving the profile after each; a confirmed quit box or the end of
// the last level leads back to the main menu (after the profile is read
// again from disk), and leaving the main menu returns to the main game
// object.
//
// It also offers what screens and levels call all the time: the per-frame
// hook (the quit box on Escape or joystick button 9, the ambience
// play-list, the cursor), the hotspot and item-drop tests, the volumes of
// the current profile slot, the choice page, saving and departing, and the
// options and credits screens. The language, profile and main-menu flows,
// the dialogue, phone and story flows, the minigame launchers and the travel
// flows are members too; each lives in the source file of its flow.
//
// Calls: the module manager (frames, pages, pictures, fonts, modal levels),
// ge_zerlan (the profile record), ge_level (the country table), ge_cursor
// and ge_cursor_global, ge_subtitle (locale texts), ge_audio, the message
// box, the item bar and the pocket device hub, qx_keyboard and qx_joystick (the quit keys), qx_filememory,
// qx_sound and qx_lowmem.
#pragma once

#include <cstdint>

#include "qx_singleton.hpp"

class ge_gameengine;
class ge_page;

// ---- Program-wide flags of the flow ----

// 1 while a game runs (from leaving the main menu until the game ends), 0 in
// the menus: the frame hook opens the quit box only then.
extern int32_t ge_game_quitallowed;
// 1 while a story part runs (opening sequence, level-5 prologue, briefing);
// selects the quit box's text. Reset after every level and at every
// main-menu pass.
extern int32_t ge_game_storypart;

// ---- Phone-scene flags (levels, minigames and the video phone) ----

// The pending video-phone scene: 0 none, else 2..14; reset after every level.
extern int32_t ge_game_callscene;
// Scenes 2 to 5 already taken; one storage each.
extern int32_t ge_game_callscene2done;
extern int32_t ge_game_callscene3done;
extern int32_t ge_game_callscene4done;
extern int32_t ge_game_callscene5done;
// 1 when the video phone may only be closed, not used; owned by the flow.
extern int32_t ge_game_callcloseonly;
// Whether a scene is one of those that can only be closed: the calls a
// minigame makes, the phone drawn on the screen shown (screen 0).
bool ge_game_iscloseonlyscene(int32_t scene);
// The screens' name for the same flag: a reference to ge_game_callcloseonly,
// never a second variable.
extern int32_t& ge_game_callmessage;
// Which stock reply a call with no scene pending gets: 0, 1 or 2, in turn.
extern int32_t ge_game_callidlecount;

// Dialogue portrait framing of the next line.
enum : int32_t {
  GE_DIALOGUE_INPLACE = 0,   // drawn in place, neither sliding in nor out
  GE_DIALOGUE_SLIDEOUT = 2,  // slides out only
  GE_DIALOGUE_SLIDEIN = 3,   // slides in only
  GE_DIALOGUE_BOTH = 4,      // slides in and out (the default)
};

class ge_game : public qx_singleton<ge_game> {
 public:
  // Takes (or makes) the module manager and registers framehook as its
  // per-frame callback.
  ge_game();
  ~ge_game() override;
  ge_game(const ge_game&) = delete;
  ge_game& operator=(const ge_game&) = delete;

  // ---- The main loop and its steps ----

  // The whole game; returns when the player leaves the main menu.
  void mainloop();
  // Fonts 0 and 1, the game's cursor shapes and the country table.
  void loadresources();
  // The two logo pictures, 2000 ms each (a click ends a wait early).
  void showlogos();
  // The locale texts of the engine's current language.
  void loadlocales();
  // The locale texts of the language code given, added to the table.
  static void loadlocale(const char* code);
  // The module manager's per-frame callback: the quit box, the play-list and
  // the cursor.
  static void framehook(ge_gameengine* engine);

  // ---- Small services ----

  // The item bar of a game, made and initialised when there is none: run at
  // every modal level, updated before the scene's pages and drawn over
  // them.
  static void prepareitembar();
  // The item bar and the item list deleted.
  static void deleteitembar();

  void setdialoguemode(int32_t mode) { dialoguemode = mode; }
  int32_t getdialoguemode() const { return dialoguemode; }
  void setflag() { flag = 1; }
  int32_t getflag() const { return flag; }
  // Does nothing; levels and the item bar call it.
  void emptyhook() {}
  // The current slot's sound-effects / music volume, 0..255 (0 without a
  // current slot).
  static int32_t getsoundvolume();
  static int32_t getmusicvolume();
  // 1 when no item of the item bar is dragged or dropped and the named zone
  // of the page was clicked this frame.
  int32_t hotspotclicked(ge_page* page, const char* zone);
  // 1 when an item was released this frame, the named zone was clicked this
  // frame and the released item is the given one.
  int32_t itemdroppedonzone(ge_page* page, const char* zone, int32_t item);
  // Runs the page (a modal level of its own) until its named zone (1) or a
  // zone "quit1".."quit4" (0) is clicked; 0 also when quit is requested.
  int32_t showchoicepage(const char* zone, const char* page);
  void showoptions();
  void showcredits();
  // 1 when the named zone of the page was clicked in this frame (0 for a
  // null page or a zone it lacks).
  static int32_t zoneclicked(const ge_page* page, const char* zone);
  // The engine's language code of a language byte (1 "fr", 2 "uk", 3 "es",
  // 4 "de"); null for none.
  static const char* languagecode(int32_t language);
  // The host's language as a language byte: French, German and Spanish
  // hosts keep theirs, any other plays in English.
  static uint8_t hostlanguage();
  // Level-done flags and held items into the current slot, the record saved;
  // with noscore 0 the score screen follows and the score becomes the new
  // level-start score.
  void savegame(int32_t noscore);
  // Levels 2..12: the travelling story byte, then savegame(1); other values
  // do nothing.
  void departfor(int32_t level);

  // ---- Language, profile and main-menu flows ----

  // Sets the engine language and the record's language byte; saves.
  void chooselanguage();
  // The chosen slot 0 or 1 (made current), -1 when the player left.
  int32_t chooseprofile();
  // 0 to play with the current slot, 1 when the player leaves the game.
  int32_t mainmenu();
  void showchosenprofile(int32_t slot);
  void showtitlescreen();
  // 1 when a new profile was made in the slot (made current), 0 for "back".
  int32_t newprofile(int32_t slot);
  // The e-mail inbox's result: 0 back to the pocket device, 1 closed, -1
  // otherwise.
  int32_t showmessages();

  // ---- Dialogues and phone scenes (ge_game_calls.cpp) ----

  // One line of a face-to-face dialogue: the portrait over the background
  // (picture names without folder or extension), the line of the locale key
  // typed out, a click awaited; the dialogue mode says whether the portrait
  // slides in before and out after (then the page "pages/<page>.pge" runs),
  // and is set back to 4.
  void playdialogue(const char* page, const char* key, const char* portrait, const char* background);
  // The video phone filled with the pending scene's conversation and run;
  // the phone's result (-1, 0 back, 1 closed).
  int32_t playphonescene();
  // Frames without the modules until a click, quit, or ms milliseconds of
  // frame time; with 0, until a click or quit, the click hint shown.
  void waitforclick(int32_t ms);

  // ---- Story, travel and level steps (their own source files) ----

  // The opening sequence of a new game: pictures, captions typed out and
  // clicked through, music; afterwards the cursor is shown and unlocked,
  // the item bar shown and enabled, and no music or ambience plays.
  void openingsequence();
  // A background (screen 0), then up to four pictures each with its caption
  // typed out and clicked through; an empty picture name skips its pair,
  // the first pair is always shown.
  void showcaptionsequence(const char* background, const char* picture1, const char* key1, const char* picture2,
                           const char* key2, const char* picture3, const char* key3, const char* picture4,
                           const char* key4);
  // One of four variants of a text (French, English, German, Spanish) by
  // the record's language byte, drawn centred low on screen 0.
  void showlanguagecaption(const char* french, const char* english, const char* german, const char* spanish);
  // The level-start score, the done flags and the held items restored from
  // the current slot; the level the player was travelling to (2..12) once
  // its briefing is gone on from, else 0. A finished game plays its ending
  // again (0).
  int32_t resumegame();
  // The world map between levels (from-pocket flag 0) or from the pocket
  // device (1), with the dossiers, treasures and departures chosen on it:
  // the level departed for (2..12), -2 when the player went back to the
  // pocket device, 0 when it was closed or a dossier or treasure page ended
  // it, the last action when quit was requested.
  int32_t showworldmap(int32_t frompocket);
  // The world map between levels.
  int32_t travel();

  // ---- World map: dossiers, briefings and treasures it opens ----

  // A country's dossier (travelling 1 in travel mode): 0 shows the map again.
  int32_t showdossieregypte(uint8_t travelling);
  int32_t showdossierfrance(uint8_t travelling);
  int32_t showdossierrussie(uint8_t travelling);
  int32_t showdossierallemagne(uint8_t travelling);
  int32_t showdossierinde(uint8_t travelling);
  int32_t showdossierespagne(uint8_t travelling);
  int32_t showdossiertanzanie(uint8_t travelling);
  int32_t showdossieritalie(uint8_t travelling);
  int32_t showdossierjapon(uint8_t travelling);
  int32_t showdossierperou(uint8_t travelling);
  int32_t showdossierusa(uint8_t travelling);
  // The briefing of level index + 2: 0 for back.
  int32_t showbriefing(int32_t index);
  // One treasure's page (0..7): 0 shows the map again.
  int32_t showtreasure(uint8_t travelling, int32_t index);

  // ---- The pocket device and the screens it leads to ----

  // The pocket device hub and the screens chosen from it, until the player
  // closes it; the screen under it is put back, the item bar shown and
  // enabled and the cursor unlocked.
  void openipocket();
  // The treasure screen: -1 when the player went back to the pocket device.
  int32_t showtreasures();

  // ---- The question screen (levels' multiple-choice dialogues) ----

  // ge_question::ask and ask2 with the same arguments; their answer.
  int32_t askquestion(const char* background, const char* portrait, const char* key1, const char* key2,
                      const char* key3);
  int32_t askquestion2(const char* background, const char* portrait0, const char* key0a, const char* key0b,
                       const char* key0c, const char* portrait1, const char* key1a, const char* key1b,
                       const char* key1c);

  // ---- Minigame launchers (ge_game_minigames.cpp) ----

  // Each runs its minigame for a level with the game data of its puzzle:
  // the cursor locked, a modal level pushed, the item bar hidden and
  // disabled; afterwards the item bar shown and enabled, the cursor
  // unlocked, the level popped. 1 when won, else 0; playporte and
  // playlabyrinthe 2 when the player left; playn07mg01 0 when the player
  // took the way back.
  int32_t playcombinerobjets();
  int32_t playlabyrinthe();
  int32_t playn07mg01();
  int32_t playempreintes();
  int32_t playporte();
  int32_t playlabycode();

  // Set by the profile choice when the player opened the language choice
  // from it; consumed there.
  int32_t languagechanged = 0;

 private:
  // Steps of the main loop.
  void menupass();
  // Plays level n: its object made (its constructor plays the level) and
  // deleted; nothing for n outside 1..12.
  void playlevel(int32_t level);
  // After every level: the level's traces cleared (play-list, channels,
  // inbox, question history, call scene, story part).
  void afterlevel();
  // Steps 5 to 8: the game from leaving the main menu until it ends.
  void playgame();
  // The singletons of a game deleted and the profile read again.
  void cleanup();

  ge_gameengine* engine = nullptr;
  int32_t dialoguemode = GE_DIALOGUE_BOTH;
  int32_t flag = 0;            // set by setflag; nothing reads it
  int32_t previousbutton = 0;  // joystick button 9 in the previous frame
};

