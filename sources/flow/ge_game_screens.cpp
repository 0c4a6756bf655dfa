// ge_game: the options and credits screens, each run at a modal level of
// its own.
#include "ge_credits.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_option.hpp"
#include "ge_zerlan.hpp"

// With a current profile the knobs start from its values and are written back afterwards; without
// one both steps are skipped, yet the profiles are still saved.
void ge_game::showoptions() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_option* options = ge_option::getinstance();
  engine->pushlevel();
  options->init();
  engine->addmodule(options);
  engine->setscreen(1);
  ge_zerlan* game = ge_zerlan::getinstance();
  if (ge_profileslot* slot = game->getcurrentprofile()) {
    options->setknob(0, slot->musicvolume);
    options->setknob(1, slot->soundvolume);
    options->setknob(2, slot->option3);
  }
  engine->run();
  engine->removemodule("ge_option");
  engine->poplevel();
  ge_option::deleteinstance();
  if (ge_profileslot* slot = game->getcurrentprofile()) {
    // Free functions read the knobs after the screen is deleted, so their positions must outlive
    // it. The cast keeps the low eight bits: 300 would be stored as 44.
    slot->musicvolume = static_cast<uint8_t>(ge_option_knobvalue(ge_option_getknob(0)));
    slot->soundvolume = static_cast<uint8_t>(ge_option_knobvalue(ge_option_getknob(1)));
    slot->option3 = static_cast<uint8_t>(ge_option_knobvalue(ge_option_getknob(2)));
  }
  game->saveprofiles();
}

void ge_game::showcredits() {
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_credits* credits = ge_credits::getinstance();
  engine->pushlevel();
  credits->init();
  engine->addmodule(credits);
  engine->setscreen(1);
  engine->run();
  // Taken out of the engine by name before its object is deleted below.
  engine->removemodule("ge_credits");
  engine->poplevel();
  ge_credits::deleteinstance();
}
