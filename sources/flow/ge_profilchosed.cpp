/*
 * Draws one frame with a profile's signature and rank picture, then deletes itself. init must run
 * first, since it picks the slot and unpacks the signature that display enlarges into the page's
 * zone.
 */
#include "ge_frontend.hpp"
#include "ge_page.hpp"
#include "ge_profil.hpp"
#include "ge_zerlan.hpp"

ge_profilchosed::ge_profilchosed() {
  setname("ge_profilchosed");
  setpriority(5);
}

ge_profilchosed::~ge_profilchosed() {
  ge_frontend_free(&pic01);
  ge_frontend_free(&picture);
  if (ge_gameengine* engine = ge_gameengine::peekinstance()) engine->removemodule("ge_profilchosed");
}

void ge_profilchosed::init(int32_t slot) {
  ge_frontend_free(&pic01);
  pic01 = ge_frontend_newsignature("pic01");
  profileslot = slot;
  // Any other slot keeps the new picture as it was made, and the record is not indexed out of
  // range.
  if ((slot == 0 || slot == 1) && pic01)
    ge_zerlan::unpacksignature(ge_zerlan::getinstance()->getprofiles()->slot[slot].signature, pic01->getbitmap());
}

void ge_profilchosed::display() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  // A slot other than 0 or 1 has no page: only the rank is drawn.
  const ge_page* page = nullptr;
  if (profileslot == 0) page = ge_frontend_findpage("pages/mainmenupicture.pge");
  if (profileslot == 1) page = ge_frontend_findpage("pages/mainmenupicture2.pge");
  const int32_t score = ge_zerlan::getinstance()->getscore(profileslot);
  const ge_frontendzone zone = ge_frontend_getzone(page, "picture");
  if (page) {
    ge_frontend_free(&picture);
    picture = ge_frontend_newzonepicture("picture", zone.size());
    ge_frontend_drawsignature(pic01, picture, zone.origin());
  }
  // Centred across, with its top edge at half the screen height. An invalid slot scores 0 and so
  // gets the lowest rank.
  if (qx_bitmap* rank = getrankpicture(score))
    ge_frontend_draw(rank, ge_zerlan_scalex(1024) / 2 - rank->getsizex() / 2, ge_zerlan_scaley(384));
  // The screen's last act: the frame stays in the drawing screen.
  deleteinstance();
  // The object is gone by now, so only the local engine pointer, fetched at the start, may be used
  // here.
  engine->exitloop();
}
