// qx_automat: the behaviour controller of one actor of the running level.
// An automat is a state machine that lets a non-player character sleep,
// stroll, notice enemies, chase and fight them and obey orders sent as actor
// messages; a player controller (qx_player) may take its actor over.
//
// This header holds the record, its lifecycle and binding to an actor, the
// global family table (which families are enemies of which), the weapon
// list, the sounds and the table of behaviour animation slots.
//
// Automats are live from qx_automat_new to qx_automat_free; a script's
// automat address is accepted only while it is one of them.
//
// Sources:
//   qx_automat.cpp        record, binding, families, flags, accessors, bindings
//   qx_automatmotion.cpp  angles, turning, jumps, inertia, perception
//   qx_automatweapon.cpp  weapons, sounds, animation slots and their update,
//                         aiming, shooting and the close-combat blow
//   qx_automatway.cpp     the way over a path-finding graph
//   qx_automatprocess.cpp the frame and the fifteen state handlers
//   qx_automatmessage.cpp the orders: the message drain and its handlers
//
// Calls: qx_actor (the bound actor, its next animation), qx_model (group
// animations by name and at random), qx_weapon (cells and their owners),
// qx_player (the attached controller is freed with the automat), qx_array,
// qx_mem, qx_str, qx_sys (random numbers).
#pragma once

#include <cstdint>

#include "qx_kestraits.h"
#include "qx_types.h"

struct qx_tactor;
struct qx_tactormessage;
struct qx_tplayer;
struct qx_tweapon;
struct qx_tpathfind;

// Flag bits.
enum : int32_t {
  QX_AUTOMAT_ENABLED = 1,
  QX_AUTOMAT_AGGRESSIVE = 2,
  QX_AUTOMAT_LOOKTARGET = 4,
  QX_AUTOMAT_CRAWL = 8,
  QX_AUTOMAT_WAYPENDING = 16,
  QX_AUTOMAT_TILTX = 32,  // angle x follows the ground
  QX_AUTOMAT_TILTZ = 64,  // angle z follows the ground
};

// Relation bits of the family table, entry [a][b]: what family a does
// about family b.
enum : int32_t {
  QX_FAMILY_RETALIATE = 1,  // a hitting automat of b becomes the target
  QX_FAMILY_ENEMY = 2,      // automats of b are noticed as enemies
};

// The speeds, in their order.
enum : int32_t {
  QX_AUTOMAT_WALK, QX_AUTOMAT_WALKDOWN, QX_AUTOMAT_WALKLEFT, QX_AUTOMAT_WALKRIGHT,
  QX_AUTOMAT_RUN, QX_AUTOMAT_RUNDOWN, QX_AUTOMAT_RUNLEFT, QX_AUTOMAT_RUNRIGHT,
  QX_AUTOMAT_CRAWLSPEED, QX_AUTOMAT_CRAWLDOWN, QX_AUTOMAT_CRAWLLEFT, QX_AUTOMAT_CRAWLRIGHT,
  QX_AUTOMAT_SWIM, QX_AUTOMAT_FLY, QX_AUTOMAT_NBSPEED
};

// The sounds, in their order.
enum : int32_t {
  QX_AUTOMAT_SURPRISE, QX_AUTOMAT_FIGHTSOUND, QX_AUTOMAT_FIRE, QX_AUTOMAT_TALK, QX_AUTOMAT_RUNTALK,
  QX_AUTOMAT_HAPPY, QX_AUTOMAT_HIT, QX_AUTOMAT_DEAD, QX_AUTOMAT_NBSOUND
};

// Behaviour animation slots: the name each is looked up under in the
// actor's model and the slot it takes when the model has none so named.
// Slot 38 (turning right) is supplied as "turnright".
#define QX_AUTOMAT_SLOTS(X)                                                                                      \
  X(WAIT, "wait", -1) X(WAITWEAPON, "waitweapon", 0) X(WALKSLOT, "walk", 0) X(WALKDOWNSLOT, "walkdown", 2)       \
  X(WALKLEFTSLOT, "walkleft", 2) X(WALKRIGHTSLOT, "walkright", 2) X(WALKUPLEFT, "walkupleft", 2)                 \
  X(WALKDOWNLEFT, "walkdownleft", 3) X(WALKUPRIGHT, "walkupright", 2) X(WALKDOWNRIGHT, "walkdownright", 3)       \
  X(WALKWEAPON, "walkweapon", 2) X(WALKDOWNWEAPON, "walkdownweapon", 10) X(WALKLEFTWEAPON, "walkleftweapon", 10) \
  X(WALKRIGHTWEAPON, "walkrightweapon", 10) X(WALKUPLEFTWEAPON, "walkupleftweapon", 10)                          \
  X(WALKDOWNLEFTWEAPON, "walkdownleftweapon", 11) X(WALKUPRIGHTWEAPON, "walkuprightweapon", 10)                   \
  X(WALKDOWNRIGHTWEAPON, "walkdownrightweapon", 11) X(JUMPSTART, "jumpstart", 19) X(JUMP, "jump", 0)            \
  X(JUMPEND, "jumpend", 19) X(RUNSLOT, "run", 2) X(RUNDOWNSLOT, "rundown", 21) X(RUNLEFTSLOT, "runleft", 21)     \
  X(RUNRIGHTSLOT, "runright", 21) X(RUNUPLEFT, "runupleft", 21) X(RUNDOWNLEFT, "rundownleft", 22)                \
  X(RUNUPRIGHT, "runupright", 21) X(RUNDOWNRIGHT, "rundownright", 22) X(RUNWEAPON, "runweapon", 21)              \
  X(RUNDOWNWEAPON, "rundownweapon", 29) X(RUNLEFTWEAPON, "runleftweapon", 29)                                    \
  X(RUNRIGHTWEAPON, "runrightweapon", 29) X(RUNUPLEFTWEAPON, "runupleftweapon", 29)                              \
  X(RUNDOWNLEFTWEAPON, "rundownleftweapon", 30) X(RUNUPRIGHTWEAPON, "runuprightweapon", 29)                      \
  X(RUNDOWNRIGHTWEAPON, "rundownrightweapon", 30) X(TURNLEFT, "turnleft", 2) X(TURNRIGHT, "turnright", 2)        \
  X(TURNLEFTWEAPON, "turnleftweapon", 10) X(TURNRIGHTWEAPON, "turnrightweapon", 10) X(FIGHT, "fight", 0)         \
  X(PROTECT, "protect", 0) X(HITSLOT, "hit", 0) X(CRAWLSLOT, "crawl", 0) X(CRAWLDOWNSLOT, "crawldown", 44)       \
  X(CRAWLLEFTSLOT, "crawlleft", 44) X(CRAWLRIGHTSLOT, "crawlright", 44) X(CRAWLUPLEFT, "crawlupleft", 44)        \
  X(CRAWLDOWNLEFT, "crawldownleft", 45) X(CRAWLUPRIGHT, "crawlupright", 44)                                      \
  X(CRAWLDOWNRIGHT, "crawldownright", 45) X(CRAWLWAIT, "crawlwait", 0) X(CRAWLWEAPON, "crawlweapon", 44)         \
  X(CRAWLDOWNWEAPON, "crawldownweapon", 45) X(CRAWLLEFTWEAPON, "crawlleftweapon", 46)                            \
  X(CRAWLRIGHTWEAPON, "crawlrightweapon", 47) X(CRAWLUPLEFTWEAPON, "crawlupleftweapon", 48)                      \
  X(CRAWLDOWNLEFTWEAPON, "crawldownleftweapon", 49) X(CRAWLUPRIGHTWEAPON, "crawluprightweapon", 50)              \
  X(CRAWLDOWNRIGHTWEAPON, "crawldownrightweapon", 51) X(CRAWLWAITWEAPON, "crawlwaitweapon", 52)                  \
  X(SWIM, "swim", 0) X(DEATH, "death", 0) X(DEAD, "dead", 0)

#define QX_AUTOMAT_SLOTENUM(id, name, fallback) QX_SLOT_##id,
enum : int32_t { QX_AUTOMAT_SLOTS(QX_AUTOMAT_SLOTENUM) QX_AUTOMAT_NBSLOT };
#undef QX_AUTOMAT_SLOTENUM

struct qx_tautomat {
  qx_tactor* actor;             // the bound actor
  qx_tplayer* player;           // attached player controller, owned
  int32_t flags;                // QX_AUTOMAT_* bits
  void* owner;                  // the script-side wrapper
  qx_tdestroycallback destroy;  // called with the owner when the link is released
  int32_t state;                // 0..14, index of the state handler
  int32_t currentgroupanim;     // group animation of the model now running
  int32_t nextgroupanim;        // group animation asked for
  int32_t userpointer;          // free for scripts
  float firstlife, life;        // at or below 0 the automat dies
  int32_t family;               // row and column in the family table
  qx_tautomat* target;          // the enemy dealt with
  float targetdist2d, targetdist3d;
  int32_t ax, ay, az;           // own angles, copied into the actor's every frame
  int32_t targetpitch, targetpitchdelta, targetheading, targetheadingdelta;
  int32_t wantax, wantay, wantaz;
  float headheight;             // eye offset added to the actor's y (up is -y)
  float headstandardheight, headcrawlheight;
  float visibilityradius;
  float speed[QX_AUTOMAT_NBSPEED];
  float runlimit;               // target distance from which it runs
  float power;                  // damage of one blow
  int32_t collisionid;
  float colsphere, colcylinder, colposition;
  int32_t weaponcount;
  qx_tweapon* weapons;          // inline records
  int32_t currentweapon;
  qx_tpathfind* pathfind;
  int32_t waystart, wayend;
  float speedrot;               // angle units per millisecond
  float jumpsize, gravity;
  float fightdistance, detectmin, detectmax;
  int32_t visionanglemax;
  float lostdistance;
  int32_t fireanglemax;
  float velocityx, velocityz;   // per millisecond, cleared every frame
  float forcex, forcez;         // this frame's push, cleared every frame
  float inertiax, inertiaz;
  float jumplevel, verticalspeed, lastjumplevel;
  int32_t jumptime;             // milliseconds in the air
  int32_t groupanim[QX_AUTOMAT_NBSLOT];
  int32_t soundvolume, soundpitch;
  float sounddistance;
  char sounds[QX_AUTOMAT_NBSOUND][512];
};

// ---- Record and binding (qx_automat.cpp) ----

// A new record with its defaults, disabled and unbound.
qx_tautomat* qx_automat_new();
// Frees the weapons, the player controller, the actor's link to it, the
// owner link and the record. The family table stays: the level frees it
// after all its automats (qx_automat_freefamily).
void qx_automat_free(qx_tautomat* automat);
// The live automat at that address, else null.
qx_tautomat* qx_automat_find(const void* address);
void* qx_automat_getparentclass(qx_tautomat* automat);
void qx_automat_setparentclass(qx_tautomat* automat, void* owner, qx_tdestroycallback destroy);
qx_tactor* qx_automat_getptractor(qx_tautomat* automat);
// Binds the automat to the actor: angles from the actor, animation slots
// from its model, state 0, the rest animation asked for. The actor's earlier
// automat is unbound (not freed), and so is the automat's earlier actor.
// Only actors of the current level's array take an automat (a projectile
// does not); a null actor only unbinds.
void qx_automat_setptractor(qx_tautomat* automat, qx_tactor* actor);
qx_tplayer* qx_automat_getptrplayer(qx_tautomat* automat);
// Clears the player pointer of the live automat that holds this player.
void qx_automat_releaseplayer(const qx_tplayer* player);

int32_t qx_automat_isenabled(qx_tautomat* automat);
void qx_automat_enable(qx_tautomat* automat);
void qx_automat_disable(qx_tautomat* automat);
// Only a living automat sleeps and wakes.
void qx_automat_sleep(qx_tautomat* automat);
void qx_automat_unsleep(qx_tautomat* automat);
int32_t qx_automat_issleeping(qx_tautomat* automat);
int32_t qx_automat_getstate(qx_tautomat* automat);
// Unchecked: a state outside 0..14 runs no handler.
void qx_automat_setstate(qx_tautomat* automat, int32_t state);
// The id of the actor messages automats take.
int32_t qx_automat_getmessageid();
void qx_automat_setmessageid(int32_t id);

// ---- Family table ----

// A new family, without relations either way; its index.
int32_t qx_automat_insertfamily();
void qx_automat_freefamily();
// The entry, 0 outside the table.
int32_t qx_automat_getfamilyflag(int32_t row, int32_t column);
// Ignored outside the table.
void qx_automat_setfamilyflag(int32_t row, int32_t column, int32_t flags);
// The number of families.
int32_t qx_automat_getnbfamily();
int32_t qx_automat_getfamily(qx_tautomat* automat);
void qx_automat_setfamily(qx_tautomat* automat, int32_t family);

// ---- Plain fields: name, field, type ----

#define QX_AUTOMAT_INTFIELDS(X)                                                                                  \
  X(collisionid, collisionid) X(visionanglemax, visionanglemax) X(fireanglemax, fireanglemax)                   \
  X(soundvolume, soundvolume) X(soundpitch, soundpitch) X(nextgroupanim, nextgroupanim)
#define QX_AUTOMAT_FLOATFIELDS(X)                                                                                \
  X(life, life) X(headheight, headheight) X(headstandardheight, headstandardheight)                             \
  X(headcrawlheight, headcrawlheight) X(visibilityradius, visibilityradius) X(speedwalk, speed[0])              \
  X(speedwalkdown, speed[1]) X(speedwalkleft, speed[2]) X(speedwalkright, speed[3]) X(speedrun, speed[4])       \
  X(speedrundown, speed[5]) X(speedrunleft, speed[6]) X(speedrunright, speed[7]) X(speedcrawl, speed[8])        \
  X(speedcrawldown, speed[9]) X(speedcrawlleft, speed[10]) X(speedcrawlright, speed[11])                        \
  X(speedswim, speed[12]) X(speedfly, speed[13]) X(runlimit, runlimit) X(power, power)                          \
  X(colcylinder, colcylinder) X(colsphere, colsphere) X(colposition, colposition) X(speedrot, speedrot)         \
  X(jumpsize, jumpsize) X(gravity, gravity) X(distancetargetfight, fightdistance)                               \
  X(distancetargetdetectmin, detectmin) X(distancetargetdetectmax, detectmax)                                   \
  X(distancetargetlost, lostdistance) X(sounddistance, sounddistance)

#define QX_AUTOMAT_DECLAREINT(name, field)                  \
  int32_t qx_automat_get##name(qx_tautomat* automat); \
  void qx_automat_set##name(qx_tautomat* automat, int32_t value);
#define QX_AUTOMAT_DECLAREFLOAT(name, field)              \
  float qx_automat_get##name(qx_tautomat* automat); \
  void qx_automat_set##name(qx_tautomat* automat, float value);
QX_AUTOMAT_INTFIELDS(QX_AUTOMAT_DECLAREINT)
QX_AUTOMAT_FLOATFIELDS(QX_AUTOMAT_DECLAREFLOAT)
#undef QX_AUTOMAT_DECLAREINT
#undef QX_AUTOMAT_DECLAREFLOAT

// A script address kept as an int.
int32_t qx_automat_getuserpointer(qx_tautomat* automat);
void qx_automat_setuserpointer(qx_tautomat* automat, int32_t value);
float qx_automat_getfirstlife(qx_tautomat* automat);
// Sets the life too.
void qx_automat_setfirstlife(qx_tautomat* automat, float life);
qx_tautomat* qx_automat_gettarget(qx_tautomat* automat);
void qx_automat_settarget(qx_tautomat* automat, qx_tautomat* target);
qx_tpathfind* qx_automat_getpathfind(qx_tautomat* automat);
void qx_automat_setpathfind(qx_tautomat* automat, qx_tpathfind* graph);
int32_t qx_automat_getcurrentgroupanim(qx_tautomat* automat);
float qx_automat_getlastjumplevel(qx_tautomat* automat);
void qx_automat_resetlastjumplevel(qx_tautomat* automat);

// ---- Flags: 0 or 1, but aggressive answers its bit's value 2 ----

int32_t qx_automat_getflagagressive(qx_tautomat* automat);
void qx_automat_setflagagressive(qx_tautomat* automat);
void qx_automat_resetflagagressive(qx_tautomat* automat);
void qx_automat_looktarget(qx_tautomat* automat);
void qx_automat_dontlooktarget(qx_tautomat* automat);
int32_t qx_automat_islookingtarget(qx_tautomat* automat);
int32_t qx_automat_getcrawl(qx_tautomat* automat);
void qx_automat_setcrawl(qx_tautomat* automat, int32_t on);
void qx_automat_setperpendicularangx(qx_tautomat* automat, int32_t on);
int32_t qx_automat_getperpendicularangx(qx_tautomat* automat);
void qx_automat_setperpendicularangz(qx_tautomat* automat, int32_t on);
int32_t qx_automat_getperpendicularangz(qx_tautomat* automat);

// ---- Damage ----

// Takes damage from the attacker (an automat or null); flag nonzero: the
// hit shows (hurt state, "hit" sound). Nothing once the life is gone.
void qx_automat_killlife(qx_tautomat* automat, qx_tautomat* attacker, float damage, int32_t flag);
// Plays one of the automat's sounds at its actor (an empty name: nothing).
void qx_automat_playsound(qx_tautomat* automat, int32_t which);

// ---- Angles, turning, jumps, inertia, perception (qx_automatmotion.cpp) ----

void qx_automat_getang(qx_tautomat* automat, int32_t* x, int32_t* y, int32_t* z);
// The automat's angles, its wanted angles and its actor's.
void qx_automat_setang(qx_tautomat* automat, int32_t x, int32_t y, int32_t z);
// Brings the automat's and the actor's headings into one turn (both kept)
// and answers the automat's minus the actor's.
int32_t qx_automat_getdeltaanglook(qx_tautomat* automat);
// Turns a vector of the automat's frame by its heading (a null automat
// gives zeros).
void qx_automat_transformvector2d(qx_tautomat* automat, float* x, float* z);
void qx_automat_transformvector3d(qx_tautomat* automat, float* x, float* y, float* z);
// Turns each angle by step toward its wanted value the short way round,
// never past it; 1 when all three have arrived.
int32_t qx_automat_interpolang(qx_tautomat* automat, int32_t x, int32_t y, int32_t z, int32_t step);
// Launches the automat into the air (not while airborne): the speed along
// the heading, the vertical speed upward.
void qx_automat_project(qx_tautomat* automat, float speed, float verticalspeed, int32_t heading);
void qx_automat_resetinertiapos(qx_tautomat* automat);
// The jump starts again from the actor's height.
void qx_automat_resetjump(qx_tautomat* automat);
// This frame's force: the speed forward along the automat's heading.
void qx_automat_push(qx_tautomat* automat, float speed);
// A frame of motion on the ground (inertia toward the force, the move, the
// collision test, the ground tilt into the wanted angles) and in the air
// (inertia dying away, no force).
void qx_automat_groundmotion(qx_tautomat* automat);
void qx_automat_airbornemotion(qx_tautomat* automat);
// Keeps the target measured, drops it when dead or lost; without one,
// takes the first living enemy in sight.
void qx_automat_perceive(qx_tautomat* automat);
// The target while it is live and bound to an actor; else it is dropped
// and the answer is null.
qx_tautomat* qx_automat_livetarget(qx_tautomat* automat);
// A chance scaled by the frame time: true when the frame's milliseconds
// exceed a new random number (31 bits, kept in *r when asked) shifted right
// by k, about ms / 2^(31 - k) per frame.
bool qx_automat_chance(int32_t k, int32_t* r = nullptr);
// One step toward the wanted angles at the turning speed; true on arrival.
bool qx_automat_turnstep(qx_tautomat* automat);
// The heading from the actor to the point.
int32_t qx_automat_headingto(qx_tautomat* automat, float x, float z);
// The heading turned by the frame's turning step, right or left by r's
// lowest bit (the actor turns with it).
void qx_automat_randomturn(qx_tautomat* automat, int32_t r);
// The jump or fall of a frame in the air; lands into chasing or waiting.
void qx_automat_airbornestep(qx_tautomat* automat);

// ---- The way over a path-finding graph (qx_automatway.cpp) ----

// The automat's own graph while it is one of the running level's, else null.
qx_tpathfind* qx_automat_graph(qx_tautomat* automat);
// The nodes nearest the goal (way end) and the own position (way start);
// true when both exist, differ, and lie nearer to their points together
// than distance.
bool qx_automat_waysearch(qx_tautomat* automat, qx_tpathfind* graph, float gx, float gy, float gz, float ox,
                          float oy, float oz, float distance);
// The node to walk to, with its radius.
int32_t qx_automat_nextwaynode(qx_tautomat* automat, qx_tpathfind* graph, float* radius);
// The actor's last move went within the radius of the node.
bool qx_automat_nodepassed(qx_tautomat* automat, qx_tpathfind* graph, int32_t node, float radius);
// Past the node: the next one to walk to.
int32_t qx_automat_wayadvance(qx_tautomat* automat, qx_tpathfind* graph, int32_t node);
// The heading from the actor to the node.
int32_t qx_automat_headingtonode(qx_tautomat* automat, qx_tpathfind* graph, int32_t node);

// ---- Weapons, sounds, animation slots (qx_automatweapon.cpp) ----

// Appends a weapon so named (at most 511 characters), belonging to the
// automat. Every weapon's owner link is released first: the array moves.
qx_tweapon* qx_automat_insertweapon(qx_tautomat* automat, const char* name);
// Ignored outside 0..count-1; the current index is left as it is.
void qx_automat_deleteweapon(qx_tautomat* automat, int32_t index);
void qx_automat_freeweapon(qx_tautomat* automat);
int32_t qx_automat_getnbweapon(qx_tautomat* automat);
qx_tweapon* qx_automat_getindexedweapon(qx_tautomat* automat, int32_t index);
// The first weapon so named, ignoring case.
qx_tweapon* qx_automat_getnamedweapon(qx_tautomat* automat, const char* name);
// Its index in the automat's array; 0 when it is not one of them.
int32_t qx_automat_getweaponindex(qx_tautomat* automat, qx_tweapon* weapon);
int32_t qx_automat_getcurrentweapon(qx_tautomat* automat);
// Ignored outside 0..count-1.
void qx_automat_setcurrentweapon(qx_tautomat* automat, int32_t index);
// The current weapon when it is in the array, else null.
qx_tweapon* qx_automat_currentweapon(qx_tautomat* automat);
// It has a current weapon with ammunition.
bool qx_automat_isarmed(qx_tautomat* automat);

// Each copies at most 511 characters.
void qx_automat_setsoundsurprise(qx_tautomat* automat, const char* name);
void qx_automat_setsoundfight(qx_tautomat* automat, const char* name);
void qx_automat_setsoundfire(qx_tautomat* automat, const char* name);
void qx_automat_setsoundtalk(qx_tautomat* automat, const char* name);
void qx_automat_setsoundruntalk(qx_tautomat* automat, const char* name);
void qx_automat_setsoundhappy(qx_tautomat* automat, const char* name);
void qx_automat_setsoundhit(qx_tautomat* automat, const char* name);
void qx_automat_setsounddead(qx_tautomat* automat, const char* name);

// Fills the slots from the actor's model by name (qx_automat_setptractor).
void qx_automat_fillgroupanim(qx_tautomat* automat);
// The rest slot's group for the automat's situation (crawling, armed).
int32_t qx_automat_restgroupanim(qx_tautomat* automat);
// The walk slot's group (crawling, armed); the gait slot's group, running
// or walking, by the automat's heading against its actor's.
int32_t qx_automat_walkgroupanim(qx_tautomat* automat);
int32_t qx_automat_gaitgroupanim(qx_tautomat* automat, bool run);
// At the target, when armed and facing it within the fire angle, with a
// clear sight line: face (turns the heading onto the target first), the
// shot with its spread, the "fire" sound one time in four, or in two for
// an order.
void qx_automat_shoot(qx_tautomat* automat, bool face, bool order);
// The close-combat blow at the animation's event key within reach.
void qx_automat_blow(qx_tautomat* automat);
// Hands a newly asked group to the actor, or at an animation's end one time
// in four another member of the same group.
void qx_automat_updategroupanim(qx_tautomat* automat);
// 0 outside 0..64.
int32_t qx_automat_getgroupanim(qx_tautomat* automat, int32_t slot);
// Ignored outside 0..64, or for a group outside -1..count-1 of the model.
void qx_automat_setgroupanim(qx_tautomat* automat, int32_t slot, int32_t group);

// ---- Frame and state machine (qx_automatprocess.cpp) ----

// One frame of the automat: contacts, ground or fall, perception, the
// orders, the state's handler, the animation, the angles and the move.
void qx_automat_process(qx_tautomat* automat);

// The state handlers in state order.
#define QX_AUTOMAT_STATES(X)                                                                             \
  X(sleeping) X(waiting) X(strolling) X(strollturning) X(airborne) X(chasing) X(chaseturning)           \
  X(wayfollowing) X(wayturning) X(fighting) X(protecting) X(hurt) X(dying) X(dead) X(held)
#define QX_AUTOMAT_DECLARESTATE(name) void qx_automat_state##name(qx_tautomat* automat);
QX_AUTOMAT_STATES(QX_AUTOMAT_DECLARESTATE)
#undef QX_AUTOMAT_DECLARESTATE

// ---- Orders (qx_automatmessage.cpp) ----

// Runs the queued orders of the message id, oldest first; 1 when an order
// holds the automat this frame (or a message of another id blocks the
// queue), so that its state handler does not run.
int32_t qx_automat_drainmessages(qx_tautomat* automat);

// The message handlers by message type; each answers 0 when it removed its
// message, 1 while its order goes on.
#define QX_AUTOMAT_MESSAGES(X)                                                                           \
  X(disable) X(sleepswitch) X(pause) X(playanim) X(damage) X(attack) X(gotoactor) X(gotopoint)          \
  X(followpath) X(turnto) X(lookat) X(fightfor)
#define QX_AUTOMAT_DECLAREMSG(name) int32_t qx_automat_msg##name(qx_tautomat* automat, qx_tactormessage* message);
QX_AUTOMAT_MESSAGES(QX_AUTOMAT_DECLAREMSG)
#undef QX_AUTOMAT_DECLAREMSG
using qx_automat_msghandler = int32_t (*)(qx_tautomat*, qx_tactormessage*);

// ---- Script operations ----

int32_t qx_automat_ginstall(qx_tkesclass* c);

#define QX_AUTOMAT_ACCESSORS(X)                                                                                  \
  X(qx_automat_getuserpointer) X(qx_automat_setuserpointer) X(qx_automat_getfirstlife)                           \
  X(qx_automat_setfirstlife) X(qx_automat_getlife) X(qx_automat_setlife) X(qx_automat_gettarget)                 \
  X(qx_automat_settarget) X(qx_automat_getheadheight) X(qx_automat_setheadheight)                                \
  X(qx_automat_getheadstandardheight) X(qx_automat_setheadstandardheight) X(qx_automat_getheadcrawlheight)       \
  X(qx_automat_setheadcrawlheight) X(qx_automat_getvisibilityradius) X(qx_automat_setvisibilityradius)           \
  X(qx_automat_getspeedwalk) X(qx_automat_getspeedwalkdown) X(qx_automat_getspeedwalkleft)                       \
  X(qx_automat_getspeedwalkright) X(qx_automat_setspeedwalk) X(qx_automat_setspeedwalkdown)                      \
  X(qx_automat_setspeedwalkleft) X(qx_automat_setspeedwalkright) X(qx_automat_getspeedrun)                       \
  X(qx_automat_getspeedrundown) X(qx_automat_getspeedrunleft) X(qx_automat_getspeedrunright)                     \
  X(qx_automat_setspeedrun) X(qx_automat_setspeedrundown) X(qx_automat_setspeedrunleft)                          \
  X(qx_automat_setspeedrunright) X(qx_automat_getspeedcrawl) X(qx_automat_getspeedcrawldown)                     \
  X(qx_automat_getspeedcrawlleft) X(qx_automat_getspeedcrawlright) X(qx_automat_setspeedcrawl)                   \
  X(qx_automat_setspeedcrawldown) X(qx_automat_setspeedcrawlleft) X(qx_automat_setspeedcrawlright)               \
  X(qx_automat_getspeedswim) X(qx_automat_getspeedfly) X(qx_automat_setspeedswim) X(qx_automat_setspeedfly)      \
  X(qx_automat_getrunlimit) X(qx_automat_setrunlimit) X(qx_automat_getpower) X(qx_automat_setpower)              \
  X(qx_automat_getcollisionid) X(qx_automat_setcollisionid) X(qx_automat_getcolcylinder)                         \
  X(qx_automat_setcolcylinder) X(qx_automat_getcolsphere) X(qx_automat_setcolsphere)                             \
  X(qx_automat_getcolposition) X(qx_automat_setcolposition) X(qx_automat_getpathfind)                            \
  X(qx_automat_setpathfind) X(qx_automat_getspeedrot) X(qx_automat_setspeedrot) X(qx_automat_getjumpsize)        \
  X(qx_automat_setjumpsize) X(qx_automat_getgravity) X(qx_automat_setgravity)                                    \
  X(qx_automat_getdistancetargetfight) X(qx_automat_setdistancetargetfight)                                      \
  X(qx_automat_getdistancetargetdetectmin) X(qx_automat_setdistancetargetdetectmin)                              \
  X(qx_automat_getdistancetargetdetectmax) X(qx_automat_setdistancetargetdetectmax)                              \
  X(qx_automat_getvisionanglemax) X(qx_automat_setvisionanglemax) X(qx_automat_getdistancetargetlost)            \
  X(qx_automat_setdistancetargetlost) X(qx_automat_getfireanglemax) X(qx_automat_setfireanglemax)                \
  X(qx_automat_getsoundvolume) X(qx_automat_setsoundvolume) X(qx_automat_getsoundpitch)                          \
  X(qx_automat_setsoundpitch) X(qx_automat_getsounddistance) X(qx_automat_setsounddistance)                      \
  X(qx_automat_getnextgroupanim) X(qx_automat_setnextgroupanim) X(qx_automat_getcurrentgroupanim)                \
  X(qx_automat_getlastjumplevel) X(qx_automat_resetlastjumplevel)

// Registered by qx_automat_ginstall in this order (153).
#define QX_AUTOMAT_GFUNCS(X)                                                                                     \
  X(qx_automat_ginstall) X(qx_automat_new) X(qx_automat_free) X(qx_automat_getparentclass)                       \
  X(qx_automat_setparentclass) X(qx_automat_getptractor) X(qx_automat_setptractor) X(qx_automat_getptrplayer)    \
  X(qx_automat_isenabled) X(qx_automat_enable) X(qx_automat_disable) X(qx_automat_sleep) X(qx_automat_unsleep)   \
  X(qx_automat_issleeping) X(qx_automat_getstate) X(qx_automat_setstate) X(qx_automat_getmessageid)              \
  X(qx_automat_setmessageid) X(qx_automat_insertfamily) X(qx_automat_freefamily) X(qx_automat_getfamilyflag)     \
  X(qx_automat_setfamilyflag) X(qx_automat_getfamily) X(qx_automat_setfamily)                                    \
  QX_AUTOMAT_ACCESSORS(X) X(qx_automat_getflagagressive) X(qx_automat_setflagagressive)                          \
  X(qx_automat_resetflagagressive) X(qx_automat_looktarget) X(qx_automat_dontlooktarget)                         \
  X(qx_automat_islookingtarget) X(qx_automat_getcrawl) X(qx_automat_setcrawl)                                    \
  X(qx_automat_setperpendicularangx) X(qx_automat_getperpendicularangx) X(qx_automat_setperpendicularangz)       \
  X(qx_automat_getperpendicularangz) X(qx_automat_killlife) X(qx_automat_getang) X(qx_automat_setang)     \
  X(qx_automat_getdeltaanglook) X(qx_automat_transformvector2d) X(qx_automat_transformvector3d)                  \
  X(qx_automat_interpolang) X(qx_automat_project) X(qx_automat_resetinertiapos) X(qx_automat_resetjump)          \
  X(qx_automat_insertweapon) X(qx_automat_deleteweapon)                       \
  X(qx_automat_freeweapon) X(qx_automat_getnbweapon) X(qx_automat_getindexedweapon)                              \
  X(qx_automat_getnamedweapon) X(qx_automat_getweaponindex) X(qx_automat_getcurrentweapon)                       \
  X(qx_automat_setcurrentweapon) X(qx_automat_setsoundsurprise) X(qx_automat_setsoundfight)                      \
  X(qx_automat_setsoundfire) X(qx_automat_setsoundtalk) X(qx_automat_setsoundruntalk)                            \
  X(qx_automat_setsoundhappy) X(qx_automat_setsoundhit) X(qx_automat_setsounddead)                               \
  X(qx_automat_updategroupanim) X(qx_automat_getgroupanim) X(qx_automat_setgroupanim)

// User pointers are script addresses kept as ints.
template <> inline constexpr int32_t qx_kes_bindresult<qx_automat_getuserpointer> = QX_KES_VOID;

// The attacker is needed too.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_automat_killlife> = 0x3;

// An automat handed over by a script counts only while it is live.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tautomat*, Name, false> : liverecord<qx_tautomat, qx_automat_find, "qx_automat"> {};
}  // namespace qx_kesglue

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_automat_setparentclass, 1, qx_kes_kept())
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_automat_free, 0x1)

// An automaton's weapons, cells of the array it holds and frees.
QX_KES_HOLDS(qx_automat_getindexedweapon, -1, 0, "qx_automat")
QX_KES_HOLDS(qx_automat_getnamedweapon, -1, 0, "qx_automat")
QX_KES_HOLDS(qx_automat_insertweapon, -1, 0, "qx_automat")
