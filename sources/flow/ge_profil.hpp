// ge_profil: the profile front end.
//
// ge_profilhelper owns the five rank pictures that the profile choice, the
// chosen-profile summary and the main menu draw beside a signature, and
// picks one from a score.
//
// The three screens are modules the game flow adds over a page it loads
// itself; the flow reads the page's zones to learn what was chosen, and the
// screens add what a page file cannot: buttons laid over the zones (each
// zone resized to cover its button's normal picture, so the page's click
// test follows the button), the drawn signatures and the rank pictures.
//
//   ge_newprofil     "pages/newprofile.pge" / "pages/newprofile2.pge": the
//                    player signs a new profile by drawing with the mouse in
//                    the zone "namedraw"; "ok" writes the slot.
//   ge_loadprofil    "pages/chooseprofile.pge": both slots with their
//                    signatures and ranks, the delete mode and a quit button.
//   ge_profilchosed  "pages/mainmenupicture.pge" / "...2.pge": one frame
//                    composing the chosen profile's signature and rank.
//
// A signature is a 48 x 24 picture: a pixel whose red, green and blue are
// all 0 is ink, any other is paper; the profile record keeps it packed
// (ge_zerlan::packsignature).
//
// A screen owns its pictures and buttons; deleting it frees them and
// removes its module from the module manager. A picture that cannot be
// loaded leaves its place empty and nothing is printed; a page that is
// missing reads as a page without zones.
//
// Calls: the module manager (module list, leave), ge_page (zones),
// ge_button, ge_mouse, ge_zerlan (profile record, signature packing, design
// scaling), ge_question (answer history), qx_bitmap, qx_screen, qx_dsp.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "ge_vec2d.hpp"
#include "qx_bitmap.hpp"
#include "qx_singleton.hpp"

class ge_button;
class ge_mouse;

// ---- Rank pictures ----

class ge_profilhelper {
 public:
  // Loads "bitmaps/n00_fm03_fe06a.lmd" to "...e.lmd".
  ge_profilhelper();
  ~ge_profilhelper();
  ge_profilhelper(const ge_profilhelper&) = delete;
  ge_profilhelper& operator=(const ge_profilhelper&) = delete;

  // The rank of a score: up to 999, 2499, 4499, 6999, then above.
  static int32_t getrank(int32_t score);
  // Its picture; null when that picture could not be loaded.
  qx_bitmap* getrankpicture(int32_t score) const { return rankpictures[getrank(score)]; }

 private:
  static constexpr int32_t kRanks = 5;
  qx_bitmap* rankpictures[kRanks] = {};
};

// ---- New profile ----

class ge_newprofil : public ge_gameenginemodule, public qx_singleton<ge_newprofil> {
 public:
  // Module "newprofil", priority 5.
  ge_newprofil();
  ~ge_newprofil() override;
  ge_newprofil(const ge_newprofil&) = delete;
  ge_newprofil& operator=(const ge_newprofil&) = delete;

  // The slot (0 or 1) the profile is made in; before the first update.
  void setprofileslot(int32_t slot) { profileslot = slot; }
  int32_t getprofileslot() const { return profileslot; }
  // The flow's answers to the zones: "erase" arms or disarms erasing (on a
  // drawing that is not blank); "namedraw" wipes the drawing when erasing
  // is armed, else marks it as not blank.
  void toggleerase();
  void clickdrawing();
  // "ok": writes the new profile into its slot of the record (not saved),
  // clears the answer history, and deletes the screen.
  void createprofile();
  // "back": deletes the screen (the singleton instance).
  void release();

  // Finds the page of the slot, lays the buttons over "erase", "ok" and
  // "back", and makes the blank drawing; run by the first update.
  void init();
  // Draws the stroke from the previous pen point to the pointer.
  int32_t input(ge_mouse* mouse) override;
  void update() override;
  void display() override;

  int32_t iserasearmed() const { return erasearmed; }
  ge_vec2d getzoneorigin() const { return zoneorigin; }
  ge_vec2d getzonesize() const { return zonesize; }
  // The 48 x 24 drawing ("player").
  qx_bitmap* getdrawing() const { return drawing; }
  ge_button* getokbutton() const { return okbutton; }
  ge_button* geterasebutton() const { return erasebutton; }
  ge_button* getbackbutton() const { return backbutton; }

  // 1 after init and after an erase, 0 once the player has held the button
  // inside the drawing zone or clicked it; the flow accepts "ok" only at 0.
  int32_t blank = 0;

 private:
  qx_bitmap* drawing = nullptr;   // "player", 48 x 24, 16 bits
  qx_bitmap* enlarged = nullptr;  // "player1", the zone's size
  ge_vec2d zonesize;
  ge_vec2d zoneorigin;
  ge_vec2d pen;          // relative to the zone origin, screen pixels
  ge_vec2d previouspen;
  int32_t initialised = 0;
  int32_t held = 0;
  int32_t profileslot = 0;
  qx_bitmap* oknormal = nullptr;
  qx_bitmap* erasenormal = nullptr;
  qx_bitmap* okpressed = nullptr;
  qx_bitmap* erasepressed = nullptr;
  ge_button* okbutton = nullptr;
  ge_button* erasebutton = nullptr;
  qx_bitmap* backnormal = nullptr;
  qx_bitmap* backpressed = nullptr;
  ge_button* backbutton = nullptr;
  int32_t erasearmed = 0;
};

// ---- Profile choice ----

class ge_loadprofil : public ge_gameenginemodule, public qx_singleton<ge_loadprofil>, public ge_profilhelper {
 public:
  // Module "loadprofil", priority 5.
  ge_loadprofil();
  ~ge_loadprofil() override;
  ge_loadprofil(const ge_loadprofil&) = delete;
  ge_loadprofil& operator=(const ge_loadprofil&) = delete;

  // 1 once the quit button was clicked (the click also ends the loop).
  int32_t isquitrequested() const { return quitrequested; }
  // 1 when the slot (0, 1; -1 for either) holds a profile.
  static int32_t isprofileused(int32_t slot);
  // Erases the slot in the record (which saves it) and whitens its
  // signature on the screen.
  void deleteprofile(int32_t slot);

  // Finds the page, unpacks both signatures, lays the buttons; run by the
  // first update.
  void init();
  void update() override;
  void display() override;

  ge_vec2d getdrawposition(int32_t slot) const { return slot == 1 ? drawposition2 : drawposition1; }
  ge_button* getfirstbutton() const { return firstbutton; }
  ge_button* getsecondbutton() const { return secondbutton; }
  ge_button* getdeletebutton() const { return deletebutton; }
  ge_button* getlanguagebutton() const { return languagebutton; }
  ge_button* getquitbutton() const { return quitbutton; }

  // 1 while deleting the next chosen profile is armed; the flow reads it
  // after the loop.
  int32_t deletemode = 0;

 private:
  // Moves a slot's signature while its button is held down, and back.
  void followpress(ge_button* button, int32_t* heldflag, ge_vec2d* position);
  void drawslot(int32_t slot, qx_bitmap* signature, qx_bitmap* zone, ge_vec2d position);

  qx_bitmap* pic01 = nullptr;  // 48 x 24 signatures of slots 0 and 1
  qx_bitmap* pic02 = nullptr;
  qx_bitmap* display01 = nullptr;  // enlarged to their zones
  qx_bitmap* display02 = nullptr;
  ge_vec2d drawposition1;
  ge_vec2d drawposition2;
  int32_t initialised = 0;
  qx_bitmap* firstnormal = nullptr;
  qx_bitmap* secondnormal = nullptr;
  qx_bitmap* deletenormal = nullptr;
  qx_bitmap* deletehover = nullptr;
  qx_bitmap* firsthover = nullptr;
  qx_bitmap* secondhover = nullptr;
  qx_bitmap* firstpressed = nullptr;
  qx_bitmap* secondpressed = nullptr;
  qx_bitmap* deletepressed = nullptr;
  ge_button* firstbutton = nullptr;
  ge_button* secondbutton = nullptr;
  ge_button* deletebutton = nullptr;
  qx_bitmap* languagenormal = nullptr;
  qx_bitmap* languagehover = nullptr;
  qx_bitmap* languagepressed = nullptr;
  ge_button* languagebutton = nullptr;
  ge_button* quitbutton = nullptr;
  qx_bitmap* quitnormal = nullptr;
  qx_bitmap* quithover = nullptr;
  qx_bitmap* quitpressed = nullptr;
  int32_t quitrequested = 0;
  int32_t firstheld = 0;
  int32_t secondheld = 0;
};

// ---- Chosen profile ----

class ge_profilchosed : public ge_gameenginemodule, public qx_singleton<ge_profilchosed>, public ge_profilhelper {
 public:
  // Module "ge_profilchosed", priority 5.
  ge_profilchosed();
  ~ge_profilchosed() override;
  ge_profilchosed(const ge_profilchosed&) = delete;
  ge_profilchosed& operator=(const ge_profilchosed&) = delete;

  // The slot shown (0 or 1), its signature unpacked; right after
  // construction.
  void init(int32_t slot);
  void update() override {}
  // Composes the signature into the zone "picture" of the slot's page and
  // the rank picture below the centre, then deletes the screen and ends
  // the frame loop: the frame is left in the drawing screen, unpresented.
  void display() override;

  int32_t getprofileslot() const { return profileslot; }

 private:
  qx_bitmap* pic01 = nullptr;   // 48 x 24
  qx_bitmap* picture = nullptr; // the zone's size, made by display
  int32_t profileslot = 0;
};
