// ge_zerlan: the main game object and the program's spine.
//
// It holds the profile record (two player slots and the chosen language,
// saved as the save record "zerlan" after every change that matters), runs
// the game from screen set-up to tear-down around the game flow, and gives
// the scaling of the game's 1024 x 768 design coordinates to the screen.
// ge_zerlan_main is the program's entry with its command line.
//
// Calls: qx_driver (start, stop, save records), qx_morvatin (engine install),
// qx_screen, qx_mem, qx_sys, qx_filevirtual (game archive), qx_bitmap (the
// drawn name), the framework's module manager and the game's singletons.
#pragma once

#include <cstdint>
#include <string>

#include "qx_singleton.hpp"

struct qx_tbitmap;

// ---- The profile record ----
//
// 326 bytes as saved: slot 0 (162 bytes), slot 1, the record's language
// code, one spare byte. Every field is little-endian and packed without
// gaps; in memory the fields are plain members, written out and read back
// field by field.

enum : int32_t {
  GE_PROFILE_SLOTSIZE = 162,
  GE_PROFILE_SIZE = 326,
  GE_PROFILE_SIGNATUREX = 48,    // the drawn name: 48 x 24 one-bit pixels
  GE_PROFILE_SIGNATUREY = 24,
  GE_PROFILE_SIGNATURESIZE = 144,
  GE_PROFILE_NBITEM = 7,
  GE_PROFILE_NOITEM = 255,       // an empty place among the held items
};

// Language codes of the record and of each slot; any other value counts as
// none chosen.
enum : uint8_t {
  GE_LANGUAGE_NONE = 0,
  GE_LANGUAGE_FR = 1,
  GE_LANGUAGE_UK = 2,
  GE_LANGUAGE_ES = 3,
  GE_LANGUAGE_DE = 4,
};

// One player slot, offsets as saved.
struct ge_profileslot {
  uint16_t score = 0;                                // 0: wraps modulo 65536
  uint16_t levelbits = 0;                            // 2: done levels, packed by the level table
  uint8_t used = 0;                                  // 4: 1 once a profile was created here
  uint8_t signature[GE_PROFILE_SIGNATURESIZE] = {};  // 5: drawn name, pixel i in bit 7 - i % 8 of byte i / 8
  uint8_t items[GE_PROFILE_NBITEM] = {};             // 149: held item ids, 255 for an empty place
  uint8_t musicvolume = 0;                           // 156: 0..255
  uint8_t soundvolume = 0;                           // 157: sound-effects volume 0..255
  uint8_t option3 = 0;                               // 158: the third option value of the options flow
  uint8_t story = 0;                                 // 159: where the player stands in the story
  uint8_t language = 0;                              // 160: the language the profile plays in
  uint8_t spare = 0;                                 // 161: kept as read
};

struct ge_profiles {
  ge_profileslot slot[2];
  uint8_t language = 0;  // 324: the game's language code
  uint8_t spare = 0;     // 325: saved with whatever it holds
};

// The record as saved, and back. The reader takes the first 326 bytes.
void ge_profiles_write(const ge_profiles& profiles, uint8_t* bytes);
void ge_profiles_read(ge_profiles* profiles, const uint8_t* bytes);
// Fills all fields with their reset values: zero, but in both slots volumes
// 128, third option value 255 and every item place empty.
void ge_profiles_reset(ge_profiles* profiles);
// The reset values of one slot; its language byte and spare byte stay.
void ge_profiles_resetslot(ge_profileslot* slot);

// ---- The main game object ----

class ge_zerlan : public qx_singleton<ge_zerlan> {
 public:
  ge_zerlan() {}
  ~ge_zerlan() override {}

  // The whole game from screen set-up to tear-down; returns when the game
  // flow's main loop does.
  void run();

  // Profile record access. "Slot" is the current slot unless an index is
  // given; an index other than 0 or 1 selects none, so writes do nothing
  // and reads give 0 or null.
  ge_profiles* getprofiles() { return &profiles; }
  ge_profileslot* getcurrentprofile();
  void setcurrentprofile(int32_t index) { current = index; }
  int32_t getcurrentprofileindex() const { return current; }
  uint8_t getlanguage() const { return profiles.language; }
  void setlanguage(uint8_t language) { profiles.language = language; }
  int32_t getscore(int32_t index) const;
  void setscore(int32_t index, int32_t value);
  void addscore(int32_t points);
  void rememberscore();
  int32_t getlevelstartscore() const { return levelstartscore; }
  void setlevelbits(uint16_t bits);
  uint16_t getlevelbits();
  void setstory(uint8_t story);
  uint8_t getstory();
  void setitems(const uint8_t* items);
  uint8_t* getitems();
  // The drawn name: a picture of at least 48 x 24 pixels to 144 bytes (a
  // black pixel sets its bit), and 144 bytes drawn into the top-left 48 x 24
  // pixels (black for a set bit, white for a clear one).
  static void packsignature(qx_tbitmap* bitmap, uint8_t* signature);
  static void unpacksignature(const uint8_t* signature, qx_tbitmap* bitmap);
  // Resets slot 0 or 1 and saves the record (saved with any index).
  void eraseprofile(int32_t index);
  // The saved record over the one in memory; a missing, damaged or short
  // record leaves it as it was. A file that is there but cannot be taken is
  // moved aside (qx_driver_memorycardsetaside) before the next save could
  // write over it, and the console says where it went; the flow tells the
  // player in a notice box (GE_ZERLAN_SETASIDE) through tellsetaside.
  void loadprofiles();
  // The notice of a profile file set aside, when one waits, the game is not
  // leaving and no box is open; shown once for each file set aside.
  void tellsetaside();
  // Writes the record as the save record "zerlan". When it cannot be
  // written the console says so, and so does a notice box (GE_ZERLAN_SAVEFAILED)
  // while the game runs its frames and the player is not leaving: each
  // time, since every failed save loses what the player did.
  void saveprofiles();

 private:
  ge_profiles profiles;
  int32_t current = 0;          // index of the slot in use
  int32_t levelstartscore = 0;  // the score when the current level started
  bool setasidewaiting = false;  // a file was set aside, the player not told yet
};

// The name of the save record.
inline constexpr const char* GE_ZERLAN_SAVENAME = "zerlan";
// The game's name, the title of its window.
inline constexpr const char* GE_ZERLAN_TITLE = "Zerlan";
// The locale key of the notice that the profiles could not be saved.
inline constexpr const char* GE_ZERLAN_SAVEFAILED = "svfail01";
// The locale key of the notice that the saved profiles could not be read and
// were set aside.
inline constexpr const char* GE_ZERLAN_SETASIDE = "svkept01";

// A line for the person running the game: on the console and on standard
// error (where console lines go only in debug mode).
void ge_zerlan_report(const char* text);

// Design coordinates to the screen: x * width / 1024 and y * height / 768 in
// 32-bit arithmetic, truncated toward zero.
int32_t ge_zerlan_scalex(int32_t x);
int32_t ge_zerlan_scaley(int32_t y);

// The program entry with its command line: starts the driver (4 MB heap,
// the line with every blank a comma), installs the engine without a splash,
// runs the game when the install allows it, uninstalls the engine and stops
// the driver. The exit status: 1 after any error the run counted (in a
// text console, of its commands or scripts; a save or load said failed,
// whatever the mode), however the run ends (qx_driver_runstatus). The game runs only while it holds the save folder's
// lock, so that a second copy cannot write over the first one's profiles: a
// second copy says so and ends with 1. 1 too when there was nothing to play:
// no window and no input recording to play instead of a player (the reason
// on standard error), and when the line names a file (its first word) that
// cannot be opened: the game opens no file, and one named by mistake is
// said rather than the game started. Otherwise 0.
int32_t ge_zerlan_main(const char* commandline);

// The editor's start script, beside the program: "zerlan --editor" runs it
// in place of the start-up script init.kes, and its main opens the engine's
// editor mode.
inline constexpr const char* GE_ZERLAN_EDITORSCRIPT = "editor.kes";
// The engine's editor mode on the command line (handed to the mode, which
// opens a file it names by its extension): the engine installed with the
// editor's start script, whose main runs the mode and ends the start, then
// uninstalled; the game does not start. 0 when the mode ran to its Exit
// with no error counted on the way; 1 after one (a save that failed), when
// it ended for want of memory, or when it cannot run (a text console, no window and no input recording, the
// script missing or not running the mode), the reason on standard error.
int32_t ge_zerlan_editormain(const char* commandline);
// The usage that "zerlan --help" prints, line i of ge_zerlan_getusagecount,
// the program named as it was started: the game first, then the console's
// usage and commands, whose ways of starting hold in console mode only and
// say so.
int32_t ge_zerlan_getusagecount();
std::string ge_zerlan_getusageline(int32_t i);
