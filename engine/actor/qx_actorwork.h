// qx_actorwork: what the actor sources share and nothing else calls.
#pragma once

#include <cstdint>

#include "qx_actorrecord.h"

struct qx_tbase;
struct qx_tmodel;

// The records whose frame is running: an automat's, and a player
// controller's with its automat. A weapon's fire label runs a script in the
// middle of the frame, and the frame goes on with those records once the
// script returns, so a free the script asks for then is refused. One scope
// a frame; frames may nest (a script may run another automat's frame).
class qx_actorframe {
 public:
  explicit qx_actorframe(const void* record, const void* other = nullptr);
  ~qx_actorframe();
  qx_actorframe(const qx_actorframe&) = delete;
  qx_actorframe& operator=(const qx_actorframe&) = delete;

 private:
  int32_t pushed_;
};
bool qx_actor_inframe(const void* record);

// The current level; without one, "<operation>() error: No base installed!"
// on the console and null. The operations that need the level's pool,
// geometry or listener refuse to run then.
qx_tbase* qx_actor_level(const char* operation);
// The model's clip count and the start counter of a clip: the custom-skin
// plug-in's for a model with a custom skin when it registered them, else
// the skin's (0 without a model or skin).
int32_t qx_actor_modelnbanim(qx_tmodel* model);
int32_t qx_actor_modelinitanim(qx_tmodel* model, int32_t clip);
