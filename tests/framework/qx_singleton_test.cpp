// The root allocation class, the singleton template and the platform
// wrapper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ge_gameengine.hpp"
#include "ge_morvatinwrapper.hpp"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_singleton.hpp"
#include "qx_test_files.h"
#include "qx_test_game.h"
#include "qx_test_memory.h"

namespace {

int32_t constructed = 0, destroyed = 0;

class counted : public qx_singleton<counted> {
 public:
  counted() { ++constructed; }
  ~counted() override { ++destroyed; }
  int32_t value = 5;
  char spare[600];  // left to the allocation's zero fill
};

// A class with two bases that both derive from the root.
class twobases : public qx_singleton<twobases>, public ge_gameenginemodule {
 public:
  int32_t own = 1;
};

// Larger than the pooled cells, so it comes from the failing heap.
class big : public qx_object {
 public:
  big() { ++constructed; }
  char bytes[4096];
};

class qx_singleton_f : public qx_test_game {
 protected:
  void SetUp() override {
    qx_test_game::SetUp();
    constructed = destroyed = 0;
  }
};

}  // namespace

TEST_F(qx_singleton_f, created_on_first_use_deleted_by_the_owner) {
  EXPECT_EQ(counted::peekinstance(), nullptr);
  counted* a = counted::getinstance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(counted::getinstance(), a);
  EXPECT_EQ(constructed, 1);
  EXPECT_EQ(a->value, 5);
  for (char c : a->spare) ASSERT_EQ(c, 0) << "the block is zero-filled";
  EXPECT_GE(qx_mem_getblocksize(a), sizeof(counted)) << "an engine block";
  a->value = 9;
  counted::deleteinstance();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(counted::peekinstance(), nullptr);
  counted::deleteinstance();
  EXPECT_EQ(destroyed, 1);
  // The next use makes a fresh instance.
  EXPECT_EQ(counted::getinstance()->value, 5);
  EXPECT_EQ(constructed, 2);
  // Deleting through the object is the owner's other way; the pointer is
  // then the owner's to clear.
  delete counted::instance;
  counted::instance = nullptr;
  EXPECT_EQ(destroyed, 2);
}

TEST_F(qx_singleton_f, two_bases_from_the_root_share_the_operators) {
  twobases* t = twobases::getinstance();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getflags(), 3);
  ge_gameenginemodule* asmodule = t;
  int32_t blocks = qx_lowmem_getnumblock();
  twobases::instance = nullptr;
  delete asmodule;  // through the second base: the whole object goes
  EXPECT_LE(qx_lowmem_getnumblock(), blocks);
  auto* arrays = new ge_gameenginemodule[3];
  EXPECT_EQ(arrays[2].getflags(), 3);
  delete[] arrays;
}

TEST_F(qx_singleton_f, a_refused_allocation_gives_null_and_constructs_nothing) {
  const int32_t pooled = qx_mem_isfreelistused();
  qx_mem_nofreelist();
  qx_lowmem_setfailure(1, 0);
  big* b = new big();
  qx_lowmem_setfailure(0, 0);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(constructed, 0);
  b = new big();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->bytes[4095], 0);
  delete b;
  if (pooled) qx_mem_usefreelist();
}

TEST(ge_morvatinwrapper, screen_number_keeps_the_low_bit) {
  struct {
    int32_t given, stored;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {-1, 1}};
  for (auto& c : cases) {
    ge_morvatinwrapper_setscreen(c.given);
    EXPECT_EQ(ge_morvatinwrapper_getscreen(), c.stored) << c.given;
  }
  ge_morvatinwrapper_setscreen(0);
  EXPECT_EQ(ge_morvatinwrapper_updatescreen(), 0);
}

// The host language from the environment as the C library orders it: the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides,
// by its language part alone.
TEST(ge_morvatinwrapper, system_language_from_the_first_locale_variable_set) {
  struct {
    const char *all, *messages, *lang;
    int32_t host;
  } cases[] = {
      {nullptr, nullptr, nullptr, 0},
      {nullptr, nullptr, "fr_FR.UTF-8", 3},
      {nullptr, nullptr, "de_DE.UTF-8", 4},
      {nullptr, nullptr, "es_ES.UTF-8", 6},
      {nullptr, nullptr, "de", 4},
      {nullptr, nullptr, "fr_CA@euro", 3},
      {nullptr, nullptr, "es.ISO-8859-1", 6},
      {nullptr, nullptr, "en_GB.UTF-8", 0},
      {nullptr, nullptr, "C", 0},
      {nullptr, nullptr, "POSIX", 0},
      {nullptr, nullptr, "fra_FR", 0},
      {nullptr, nullptr, "dex", 0},
      {nullptr, "es_ES.UTF-8", "de_DE.UTF-8", 6},
      {"fr_FR.UTF-8", "es_ES.UTF-8", "de_DE.UTF-8", 3},
      {"C", "es_ES.UTF-8", "de_DE.UTF-8", 0},
      // An empty variable counts as unset.
      {"", "", "de_DE.UTF-8", 4},
      {"", "es_ES", "", 6},
  };
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  qx_test_environment environment({names[0], names[1], names[2]});
  for (const auto& c : cases) {
    const char* values[] = {c.all, c.messages, c.lang};
    for (int i = 0; i < 3; ++i) qx_test_environment::set(names[i], values[i]);
    EXPECT_EQ(ge_morvatinwrapper_getsystemlanguage(), c.host)
        << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
  }
}