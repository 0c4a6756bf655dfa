// qx_actor's script operations: the registered list against the operations
// the module documents (names, order, result kinds), and what a script
// gets for a record that is not a live one of the installed level.
#include <gtest/gtest.h>

#include <cstdio>

#include <sstream>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_kesbind.h"
#include "qx_model.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_kes.h"
#include "qx_xarray.h"

namespace {

// Turns an operation into its quoted name and a comma, so that QX_ACTOR_GFUNCS, which applies its
// argument to each operation in turn, expands to the initializer of an array.
#define QX_TEST_NAME(fn) #fn,
const char* const kActorListed[] = {QX_ACTOR_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
// Walks the same list with the result kind in place of the name, so entry i here belongs to entry
// i of kActorListed; the comparison below depends on that shared index.
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kActorKinds[] = {QX_ACTOR_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

// The documented operations in their documented order, with their result
// kinds (i, f, p); the two controller makers come with the controllers.
const char* const kDocumented =
    "ginstall i getparentclass p setparentclass i getname p setname i getmodelindex i setmodelindex i "
    "getmodelname p setmodelname i getclass p setclass i getclassname p setclassname i getmodel p getskin p "
    "getfield p setfield i getptrautomat p getuserpointer p setuserpointer i getcurrentsector i "
    "getdisplaystate i setdisplayon i setdisplayoff i link i unlink i enableshadow i disableshadow i "
    "isshadowenabled i getshadowmaterial i setshadowmaterial i getshadowcolor i setshadowcolor i "
    "getshadowrender i setshadowrender i getshadowprecision f setshadowprecision i getshadowzlimit f "
    "setshadowzlimit i createautomat p createplayer p getnbanim i getcurrentanim i getanimcount i resetanimcount i setnextanim i "
    "getlastcount i getblendanimcount i getblendanimnumber i getblendanimfactor f getanimevent i "
    "resetanimevent i enableblendanim i disableblendanim i isblendanim i getfirstpos i setfirstpos i getpos i "
    "setpos i resetpos i move i getfirstang i setfirstang i getang i setang i addang i interpolang i "
    "getheadang i setheadang i setcameratarget i setcamerafollow i getcolcylinder i setcolcylinder i "
    "forcecollision i enablecollision2d i disablecollision2d i iscollision2d i enablecollision3d i "
    "disablecollision3d i iscollision3d i enablecollisionactor i disablecollisionactor i iscollisionactor i "
    "testcol2d i testcol3d i getcol3dnorm i getlastcollision i getcolpos i setcolpos i getcolnorm i "
    "setcolnorm i recalecol2dactor i testcol2dactor i testevent i testeventbox i clonevar i getclonedvar p "
    "freeclonedvar i pushmessage p getnbmessage i getnextmessage p readmessageint i readmessagefloat f "
    "readmessagevoid p writemessageint i writemessagefloat i writemessagevoid i popmessage i freemessage i "
    "playsound i updatesound i stopsound i getsoundstate i getvector3d i transformvector2d i "
    "transformvector3d i getcameradistance f getactordistance2d f getactordistance3d f getactorangdelta i "
    "checkactorvisible f";

// These answer a refused handle with -1, so the common sweep leaves them out and a loop of their
// own checks the value.
const std::vector<std::string> kMinusOne = {"qx_actor_getnbmessage", "qx_actor_popmessage", "qx_actor_freemessage",
                                            "qx_actor_stopsound", "qx_actor_getsoundstate"};

// An installed level of two actors on one model, torn down when it goes out of scope.
struct scriptlevel {
  qx_tbase* base = qx_base_new();
  // The actors refer to the model by index 0, so it goes in ahead of them, and the install comes
  // last, once there is something to install.
  scriptlevel() {
    qx_base_insertmodel(base, "Walker");
    qx_base_insertactor(base, "a0", 0, 0, 0, 0, 0, 0, 0);
    qx_base_insertactor(base, "a1", 0, 5, 0, 0, 0, 0, 0);
    qx_base_install(base);
  }
  // Uninstalled before it is freed, so that the installed level is never one whose memory is gone.
  ~scriptlevel() {
    qx_base_uninstall(base);
    qx_base_free(base);
  }
};

}  // namespace

TEST(qx_actor_script, registered_as_documented) {
  std::vector<std::string> names, kinds;
  std::string word;
  std::istringstream words(kDocumented);
  // The text alternates name and kind: "getmodel p" gives "qx_actor_getmodel" and "p". A kind left
  // out would shift every pair after it.
  while (words >> word) {
    names.push_back("qx_actor_" + word);
    words >> word;
    kinds.push_back(word);
  }
  // Both sizes are asserted, not just expected, because the loop indexes the three lists with one
  // counter and must not run past the shorter.
  ASSERT_EQ(names.size(), 121u);
  ASSERT_EQ(std::size(kActorListed), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(kActorListed[i], names[i]) << i;
    // Only "p" and "f" are told apart; whatever other letter stands in the text counts as an int.
    const int32_t kind = kinds[i] == "p" ? QX_KES_VOID : kinds[i] == "f" ? QX_KES_FLOAT : QX_KES_INT;
    EXPECT_EQ(kActorKinds[i], kind) << names[i];
  }
}

// Null, an actor of a level that is not installed, a freed projectile and
// an address inside a live actor are all refused with the error report and
// the documented failure, nothing written.
TEST(qx_actor_script, records_that_are_not_live_are_refused) {
  // Never installed, so its actor is a real and intact record that still belongs to no running
  // level.
  qx_tbase* foreign = qx_base_new();
  qx_base_insertmodel(foreign, "Other");
  qx_base_insertactor(foreign, "f0", 0, 0, 0, 0, 0, 0, 0);
  scriptlevel l;
  qx_tactor* live = &l.base->actors[0];
  // Inserted and deleted at once: the address lies in the right container but its cell is no
  // longer in use.
  auto* stale = static_cast<qx_tactor*>(qx_xarray_insertcell(l.base->projectiles, 0, __FILE__, __LINE__));
  qx_xarray_deletecurrentcell(l.base->projectiles, stale, __FILE__, __LINE__);
  qx_tactormessage* message = qx_actor_pushmessage(live, 1, 2, 3);
  ASSERT_NE(message, nullptr);
  // The two handles with 4 added point into live records without being the start of one, so a mere
  // range check over the container would let them through.
  const std::vector<qx_addr32> handles = {0, qx_to32(&foreign->actors[0]), qx_to32(stale), qx_to32(live) + 4,
                                          qx_to32(message) + 4};
  // ginstall takes a script class and not an actor, so there is no handle for it to refuse.
  std::vector<std::string> skip = kMinusOne;
  skip.push_back("qx_actor_ginstall");
  qx_test_handlesrefused(qx_actor_ginstall, kActorListed, skip, handles, "qx_actor", qx_to32(live));
  // The five that answer -1.
  for (const std::string& n : kMinusOne) {
    // Five operations times five handles make 25 runs; the trace names the pair that failed.
    for (qx_addr32 h : handles) {
      SCOPED_TRACE(n + " " + std::to_string(h));
      qx_test_kesfresh fresh;
      qx_tkesclass* k = fresh.assemble("Minus", ("callcfunction " + n + ", $a5, 0\nmov $d7, $d0\nend 0\n").c_str());
      ASSERT_NE(k, nullptr);
      qx_actor_ginstall(k);
      // The machine's variables lie three to a number: $dN at 3N, $fN at 3N + 1, $aN at 3N + 2. So
      // 17 is 3 * 5 + 2, the $a5 of the script, and the $d7 read below is 3 * 7.
      qx_kes_setvariablevoid(17, h);
      const std::vector<std::string> said =
          qx_test_afterrefusal(qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); }), "qx_actor");
      // The size is asserted first because the next line reads the fourth entry.
      ASSERT_EQ(said.size(), 5u);
      EXPECT_EQ(said[3], "  Error C file:\"../../sources/qx_actor.cpp\"");
      EXPECT_EQ(qx_kes_getvariableint(3 * 7), -1);
    }
  }
  // Untouched: the live records and the foreign level's actor.
  EXPECT_STREQ(live->name, "a0");
  // Still the one message pushed above: no refused push, pop or free reached the actor's queue.
  EXPECT_EQ(live->messagecount, 1);
  EXPECT_EQ(message->type, 1);
  EXPECT_STREQ(foreign->actors[0].name, "f0");
  qx_base_free(foreign);
  // Seeds of the actor-script fuzz target, which drives the same handles:
  // every operation in turn with small arguments, a run with the level
  // uninstalled halfway, and random calls.
  std::vector<uint8_t> every = {0};
  // Each round adds 25 bytes, the operation's number and 24 argument bytes that run 30, 5, 6, 7,
  // 30, 9 and so on.
  for (int32_t k = 0; k < 119; ++k) {
    every.push_back(static_cast<uint8_t>(k));
    for (int32_t b = 0; b < 24; ++b) every.push_back(static_cast<uint8_t>(b % 4 == 0 ? 30 : 4 + b));
  }
  qx_test_fuzzseed("actor_script", "every", every);
  std::vector<uint8_t> uninstalled = every;
  uninstalled.insert(uninstalled.begin() + static_cast<std::ptrdiff_t>(every.size() / 2), 255);
  qx_test_fuzzseed("actor_script", "uninstalled", uninstalled);
  std::vector<uint8_t> random(6000);
  uint32_t x = 69;
  // A linear congruential generator from a fixed start, so the seed has the same bytes on every
  // run. The unsigned product wraps by definition, and the top byte is taken because the low bits
  // of such a generator repeat quickly.
  for (uint8_t& b : random) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  qx_test_fuzzseed("actor_script", "random", random);
}

// A script drives a live actor: by-reference results come back, a message
// travels through its slots, a class comes only from the machine's list
// (anything else is refused naming the machine, the class kept).
TEST(qx_actor_script, a_script_moves_an_actor_and_reads_its_messages) {
  scriptlevel l;
  qx_tactor* a = &l.base->actors[0];
  qx_test_kesfresh fresh;
  // $a5 is the actor, set from outside. $d8 goes into getnextmessage as -1 and comes back as the
  // message's id, while $d9 and $d10 receive the first two numbers pushed. The setclass call
  // passes the actor itself as a class, which must be refused without stopping the calls after it.
  qx_tkesclass* k = fresh.assemble("Mover",
                                   "callcfunction qx_actor_setpos, $a5, 1.5, 2.5, 3.5\n"
                                   "callcfunction qx_actor_getpos, $a5, $f10, $f11, $f12\n"
                                   "callcfunction qx_actor_pushmessage, $a5, 4, 5, 6\n"
                                   "mov $a6, $a0\n"
                                   "callcfunction qx_actor_writemessagevoid, $a6, 3, $a5\n"
                                   "callcfunction qx_actor_readmessagevoid, $a6, 3\n"
                                   "mov $a7, $a0\n"
                                   "mov $d8, -1\n"
                                   "callcfunction qx_actor_getnextmessage, $a5, $d9, $d10, $d8\n"
                                   "callcfunction qx_actor_setclass, $a5, $a5\n"
                                   "callcfunction qx_actor_setuserpointer, $a5, 77\n"
                                   "callcfunction qx_actor_getuserpointer, $a5\n"
                                   "mov $a8, $a0\n"
                                   "end 0\n");
  ASSERT_NE(k, nullptr);
  qx_actor_ginstall(k);
  qx_kes_setvariablevoid(17, qx_to32(a));
  // Gives the actor a class before the script runs, so that the refused setclass has something it
  // could have overwritten.
  a->kesclass = k;
  const std::vector<std::string> said = qx_test_console([&] { qx_kes_execute(k, 0, 0, 0, 0); });
  char refused[96];
  std::snprintf(refused, sizeof refused, "qx_actor_setclass() error: not a live record of qx_kes: 0x%08x", qx_to32(a));
  // rfind from position 0 asks whether the output starts with the text, so whatever else the
  // report prints is left open.
  EXPECT_EQ(qx_test_joined(said).rfind(refused, 0), 0u) << qx_test_joined(said);
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 10 + 1), 1.5f);
  EXPECT_EQ(qx_kes_getvariablefloat(3 * 12 + 1), 3.5f);
  EXPECT_EQ(qx_kes_getvariablevoid(3 * 7 + 2), qx_to32(a)) << "a pointer slot reads back";
  EXPECT_EQ(qx_kes_getvariableint(3 * 8), 6) << "the id of the oldest";
  EXPECT_EQ(qx_kes_getvariableint(3 * 9), 4);
  EXPECT_EQ(qx_kes_getvariableint(3 * 10), 5);
  EXPECT_EQ(a->kesclass, k) << "an actor is no class";
  EXPECT_EQ(qx_kes_getvariablevoid(3 * 8 + 2), 77u) << "the user pointer as stored";
  // Reading the message and asking for the next one both leave it in the queue.
  EXPECT_EQ(a->messagecount, 1);
}

