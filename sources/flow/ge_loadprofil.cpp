/*
 * Runs the profile choice screen, with a signature and a rank picture for each of two slots and
 * buttons for the slots, deletion, language and quitting. The first update builds everything
 * through init; later ones pass the mouse to the buttons, and display draws the result. Pressing a
 * slot's button also moves its signature, through a position that update changes and display
 * reads. Deletion is a mode switched on and off by its button. Apart from quitting, update only
 * keeps button states and that mode: it neither picks nor erases a slot itself.
 */
#include <initializer_list>

#include "ge_button.hpp"
#include "ge_frontend.hpp"
#include "ge_mouse.hpp"
#include "ge_page.hpp"
#include "ge_profil.hpp"
#include "ge_zerlan.hpp"

namespace {

// Names the page both for init, which takes the button and picture zones from it, and for the
// destructor, which switches it off.
constexpr const char* kPage = "pages/chooseprofile.pge";

ge_profiles* profiles() { return ge_zerlan::getinstance()->getprofiles(); }

}  // namespace

ge_loadprofil::ge_loadprofil() {
  setname("loadprofil");
  setpriority(5);
}

ge_loadprofil::~ge_loadprofil() {
  // The buttons go before the pictures they were given, so none is left holding a freed picture.
  for (ge_button** button : {&firstbutton, &secondbutton, &deletebutton, &languagebutton, &quitbutton}) {
    delete *button;
    *button = nullptr;
  }
  for (qx_bitmap** picture : {&pic01, &pic02, &display01, &display02, &firstnormal, &secondnormal, &deletenormal,
                              &deletehover, &firsthover, &secondhover, &firstpressed, &secondpressed,
                              &deletepressed, &languagenormal,
                              &languagehover, &languagepressed, &quitnormal, &quithover, &quitpressed})
    ge_frontend_free(picture);
  ge_gameengine* engine = ge_gameengine::peekinstance();
  if (!engine) return;
  engine->removemodule("loadprofil");
  // The page stays loaded until the flow unloads it; until then it is
  // neither updated nor drawn.
  if (ge_gameenginemodule* page = engine->findmodule(kPage)) page->setflags(0);
}

int32_t ge_loadprofil::isprofileused(int32_t slot) {
  const ge_profiles* p = profiles();
  // Slot -1 asks whether either slot is used; init needs that for the delete button. Any other
  // value outside 0 and 1 counts as unused.
  if (slot == -1) return p->slot[0].used != 0 || p->slot[1].used != 0 ? 1 : 0;
  if (slot == 0 || slot == 1) return p->slot[slot].used != 0 ? 1 : 0;
  return 0;
}

void ge_loadprofil::deleteprofile(int32_t slot) {
  ge_zerlan::getinstance()->eraseprofile(slot);
  // The signature is unpacked from the profile only in init, so the picture already on show has to
  // be blanked here as well.
  if (slot == 0) ge_frontend_whiten(pic01);
  if (slot == 1) ge_frontend_whiten(pic02);
}

void ge_loadprofil::init() {
  ge_page* page = ge_frontend_findpage(kPage);
  pic01 = ge_frontend_newsignature("pic01");
  pic02 = ge_frontend_newsignature("pic02");
  ge_zerlan::unpacksignature(profiles()->slot[0].signature, pic01 ? pic01->getbitmap() : nullptr);
  ge_zerlan::unpacksignature(profiles()->slot[1].signature, pic02 ? pic02->getbitmap() : nullptr);

  // In the order they are made; the quit button has no zone but a place
  // of its own.
  const struct {
    // These point at the members to fill, so that one loop can load the pictures and make the
    // button for each row.
    ge_button** button;
    qx_bitmap** normal;
    qx_bitmap** hover;  // null: none
    qx_bitmap** pressed;
    const char* normalfile;
    const char* hoverfile;
    const char* pressedfile;
    const char* zone;  // null: the quit button
    int32_t fit;       // 1: the zone is fitted to the normal picture
    const char* sound;
  } pieces[] = {
      {&firstbutton, &firstnormal, &firsthover, &firstpressed, "bitmaps/n00_fm03_fe03a.lmd",
       "bitmaps/n00_fm03_fe03b.lmd", "bitmaps/n00_fm03_fe03c.lmd", "firstprofil", 1, "sounds/n00_sf01.snd"},
      {&secondbutton, &secondnormal, &secondhover, &secondpressed, "bitmaps/n00_fm03_fe04a.lmd",
       "bitmaps/n00_fm03_fe04b.lmd", "bitmaps/n00_fm03_fe04c.lmd", "secondprofil", 1, "sounds/n00_sf01.snd"},
      {&languagebutton, &languagenormal, &languagehover, &languagepressed, "bitmaps/n00_fm03_fe07a.lmd",
       "bitmaps/n00_fm03_fe07b.lmd", "bitmaps/n00_fm03_fe07c.lmd", "language", 0, "sounds/n00_sf01.snd"},
      {&deletebutton, &deletenormal, &deletehover, &deletepressed, "bitmaps/n00_fm03_fe05a.lmd",
       "bitmaps/n00_fm03_fe05b.lmd", "bitmaps/n00_fm03_fe05c.lmd", "delete", 0, "sounds/n00_sf03.snd"},
      {&quitbutton, &quitnormal, &quithover, &quitpressed, "bitmaps/n00_fm08_fe04a.lmd", "bitmaps/n00_fm08_fe04b.lmd",
       "bitmaps/n00_fm08_fe04c.lmd", nullptr, 0, "sounds/n00_sf04.snd"},
  };
  for (const auto& p : pieces) {
    *p.normal = ge_frontend_load(p.normalfile);
    if (p.hover) *p.hover = ge_frontend_load(p.hoverfile);
    *p.pressed = ge_frontend_load(p.pressedfile);
    // A row with a zone takes its place from the page. The quit button has none and sits at 922,
    // 33 in design units, scaled to the screen.
    ge_button* button =
        p.zone ? ge_frontend_zonebutton(page, p.zone, *p.normal, *p.pressed, p.fit)
               : ge_frontend_button(ge_vec2d(ge_zerlan_scalex(922), ge_zerlan_scaley(33)), *p.normal, *p.pressed);
    *p.button = button;
    // A button that could not be made is skipped. Its pictures stay in their members and are freed
    // by the destructor.
    if (!button) continue;
    if (p.hover) button->sethoverbitmap(*p.hover);
    button->setsound(p.sound);
    button->slidein();
  }
  if (deletebutton) {
    deletebutton->loaddisabledbitmap("bitmaps/n00_fm03_fe05d.lmd");
    // With both slots empty there is nothing to delete, so the button starts disabled.
    if (!isprofileused(-1)) deletebutton->disable();
  }

  const ge_frontendzone first = ge_frontend_getzone(page, "picturefirstprofil");
  display01 = ge_frontend_newzonepicture("display01", first.size());
  // The zone's corner is only the starting value; followpress moves the position while the slot's
  // button is pressed.
  drawposition1 = first.origin();
  const ge_frontendzone second = ge_frontend_getzone(page, "picturesecondprofil");
  display02 = ge_frontend_newzonepicture("display02", second.size());
  drawposition2 = second.origin();
  deletemode = 0;
}

void ge_loadprofil::followpress(ge_button* button, int32_t* heldflag, ge_vec2d* position) {
  const bool heldown = button->isdown() == 1 && button->getstate() == GE_BUTTON_PRESSED;
  // The flag makes the shift happen once per press and not at each update. In design units, a
  // signature at 300, 200 goes to 290, 220 while the button is held and returns to 300, 200 on
  // release.
  if (heldown && *heldflag == 0) {
    *heldflag = 1;
    *position += ge_vec2d(-ge_zerlan_scalex(10), ge_zerlan_scaley(20));
  } else if (!heldown && (button->getstate() == GE_BUTTON_CLICKED || *heldflag == 1)) {
    *heldflag = 0;
    *position += ge_vec2d(ge_zerlan_scalex(10), -ge_zerlan_scaley(20));
  }
  if (button->getstate() == GE_BUTTON_CLICKED && deletebutton) deletebutton->resetdown();
}

void ge_loadprofil::update() {
  if (!initialised) {
    init();
    initialised = 1;
  }
  ge_mouse* mouse = ge_mouse::getinstance();
  // The quit button gets its input outside the activity test below, so it answers even when that
  // test holds the other buttons back.
  if (quitbutton) {
    quitbutton->input(mouse);
    if (quitbutton->getstate() == GE_BUTTON_CLICKED) {
      ge_gameengine::getinstance()->exitloop();
      quitrequested = 1;
    }
  }
  if (mouse->hasactivity() && !ge_mouse::isinputblocked()) {
    for (ge_button* button : {deletebutton, languagebutton})
      if (button) button->input(mouse);
    if (firstbutton) {
      firstbutton->input(mouse);
      // Must follow the button's input, because it compares the state just computed with the held
      // flag.
      followpress(firstbutton, &firstheld, &drawposition1);
    }
    if (secondbutton) {
      secondbutton->input(mouse);
      followpress(secondbutton, &secondheld, &drawposition2);
    }
    // Each new press flips the mode. A mouse button that is merely held is left out, or a long
    // press would flip it again at every update.
    if (deletebutton && deletebutton->getstate() == GE_BUTTON_PRESSED && mouse->getleftstate() != GE_MOUSE_HELD)
      deletemode = deletemode == 1 ? 0 : 1;
  }
  // The button's look is set again from deletemode at each update, since both its own input and
  // followpress may have changed it.
  if (deletebutton) {
    if (deletemode == 1) deletebutton->setdown();
    else deletebutton->resetdown();
  }
}

void ge_loadprofil::drawslot(int32_t slot, qx_bitmap* signature, qx_bitmap* zone, ge_vec2d position) {
  ge_frontend_drawsignature(signature, zone, position);
  // An empty slot shows no rank. The rank picture keeps a fixed x, but its y follows the
  // signature, so it moves down with it during a press.
  if (isprofileused(slot))
    ge_frontend_draw(getrankpicture(ge_zerlan::getinstance()->getscore(slot)), ge_zerlan_scalex(612),
                     position.y - ge_zerlan_scaley(30));
}

void ge_loadprofil::display() {
  for (ge_button* button : {firstbutton, secondbutton, deletebutton, languagebutton})
    if (button) button->display();
  // Drawn after the buttons, so the signatures lie on top of the slot buttons.
  drawslot(0, pic01, display01, drawposition1);
  drawslot(1, pic02, display02, drawposition2);
  if (quitbutton) quitbutton->display();
}
