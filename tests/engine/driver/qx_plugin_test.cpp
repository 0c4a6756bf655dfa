// The plug-in registry: name matching, hook slots, the parameter block and
// plug-in argument mode around runs.
#include <gtest/gtest.h>

#include <cstring>

#include "qx_driver.h"
#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_plugin.h"

namespace {

template <class F>
void (*callbackfn(F f))() { return reinterpret_cast<void (*)()>(f); }

// Far from any frame time the driver itself reports.
int32_t one() { return -1001; }
int32_t two() { return -1002; }
int32_t three() { return -1003; }

// A registry that starts empty and is freed whatever the test does.
struct registry : testing::Test {
  void SetUp() override { qx_plugin_install(); }
  void TearDown() override { qx_plugin_callbackfree(); }
};

qx_tcallback* timerslot() { return qx_plugin_gethook(QX_HOOK_DRIVER + 27); }

}  // namespace

using qx_plugin = registry;

TEST_F(qx_plugin, hook_names_match_ignoring_case_entries_by_first_character) {
  ASSERT_STREQ(qx_plugin_gethookname(QX_HOOK_DRIVER + 27), "qx_driver_gettimercb");
  // The driver's own frame time, whatever earlier runs left it at.
  const int32_t unhooked = qx_driver_gettimer();
  qx_tcallback* a = qx_plugin_callbackinsert("qx_driver_gettimercb", callbackfn(one));
  EXPECT_EQ(timerslot(), a);
  EXPECT_EQ(qx_driver_gettimer(), -1001);

  // Same first character, other case: the same entry, replaced in place.
  qx_tcallback* b = qx_plugin_callbackinsert("qX_DRIVER_GETTIMERCB", callbackfn(two));
  EXPECT_EQ(b, a);
  EXPECT_EQ(qx_plugin_callbackgetnbfunction(), 1);
  EXPECT_EQ(qx_plugin_callbackgetindex(a), 0);
  EXPECT_EQ(qx_driver_gettimer(), -1002);

  // Another first character: a second entry, and the slot follows it.
  qx_tcallback* c = qx_plugin_callbackinsert("Qx_driver_gettimercb", callbackfn(three));
  EXPECT_NE(c, a);
  EXPECT_EQ(qx_plugin_callbackgetnbfunction(), 2);
  EXPECT_EQ(timerslot(), c);
  EXPECT_EQ(qx_plugin_callbackgetnamedfunction("qx_driver_GETTIMERcb"), a);
  EXPECT_EQ(qx_plugin_callbackgetnamedfunction("QX_driver_gettimercb"), c);

  EXPECT_EQ(qx_plugin_callbackinsert("qx_driver_sleepcb", nullptr), nullptr);
  EXPECT_EQ(qx_plugin_callbackgetnbfunction(), 2);

  qx_plugin_callbackdelete(c);
  EXPECT_EQ(timerslot(), nullptr);
  EXPECT_EQ(qx_plugin_callbackgetindex(c), -1);
  EXPECT_EQ(qx_driver_gettimer(), unhooked);
  // An ordinary name fills no slot.
  qx_plugin_callbackinsert("qx_externplugin_ginstallcb", callbackfn(one));
  for (int32_t i = 0; i < QX_HOOK_COUNT; ++i) EXPECT_EQ(qx_plugin_gethook(i), nullptr) << i;
}

TEST_F(qx_plugin, walking_and_removing_names) {
  qx_tcallback* a = qx_plugin_callbackinsert("alpha", callbackfn(one));
  qx_tcallback* b = qx_plugin_callbackinsert("qx_driver_gettimercb", callbackfn(two));
  qx_tcallback* c = qx_plugin_callbackinsert("gamma", callbackfn(three));
  char name[512];
  void (*f)() = nullptr;
  EXPECT_EQ(qx_plugin_callbackgetindexedfunction(1, name, &f), b);
  EXPECT_STREQ(name, "qx_driver_gettimercb");
  EXPECT_EQ(f, callbackfn(two));
  EXPECT_EQ(qx_plugin_callbackgetnextfunction(b, name, &f), c);
  EXPECT_STREQ(name, "gamma");
  EXPECT_EQ(qx_plugin_callbackgetlastfunction(b, name, &f), a);
  EXPECT_EQ(qx_plugin_callbackgetlastfunction(a, name, &f), nullptr);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(qx_plugin_callbackgetnextfunction(c, name, &f), nullptr);
  EXPECT_EQ(qx_plugin_callbackgetindexedfunction(3, name, &f), nullptr);
  EXPECT_EQ(qx_plugin_callbackgetnextfunction(nullptr, name, &f), nullptr);

  // A removed name is found no more, but the entry and its slot stay.
  qx_plugin_callbackremovename(b);
  EXPECT_EQ(qx_plugin_callbackgetname(b), nullptr);
  EXPECT_EQ(qx_plugin_callbackgetnamedfunction("qx_driver_gettimercb"), nullptr);
  EXPECT_EQ(qx_plugin_callbackgetindexedfunction(1, name, &f), b);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(qx_driver_gettimer(), -1002);
  EXPECT_EQ(qx_plugin_callbackgetnbfunction(), 3);
  EXPECT_EQ(qx_plugin_callbackrunintfunction(c), -1003);
  EXPECT_EQ(qx_plugin_callbackrunintfunction(nullptr), 0);
}

TEST_F(qx_plugin, parameter_words) {
  struct { int32_t index; bool inside; } cases[] = {{-1, false}, {0, true}, {15, true}, {16, false}};
  for (auto c : cases) {
    qx_plugin_callbacksetintparameter(c.index, 1234);
    EXPECT_EQ(qx_plugin_callbackgetintparameter(c.index), c.inside ? 1234 : 0) << c.index;
    qx_plugin_callbacksetfloatparameter(c.index, 2.5f);
    EXPECT_EQ(qx_plugin_callbackgetfloatparameter(c.index), c.inside ? 2.5f : 0.0f) << c.index;
    // A float reads back bit for bit through the int accessor.
    EXPECT_EQ(qx_plugin_callbackgetintparameter(c.index), c.inside ? 0x40200000 : 0) << c.index;
    int local = 0;
    qx_plugin_callbacksetvoidparameter(c.index, &local);
    EXPECT_EQ(qx_plugin_callbackgetvoidparameter(c.index), c.inside ? &local : nullptr) << c.index;
  }
  qx_plugin_callbacksetintparameter(3, -7);
  EXPECT_EQ(qx_plugin_callbackgetintparameter(3), -7);
}

namespace {
qx_tcallback* Inner = nullptr;
int32_t ModeInInner = -1, ModeAfterInner = -1;
int32_t inner() {
  ModeInInner = qx_kes_ispluginargument();
  int32_t v = 0;
  qx_kes_getargumentint(1, &v);  // argument n is parameter word n
  return v;
}
int32_t outer() {
  int32_t r = qx_plugin_callbackrunintfunction(Inner);
  ModeAfterInner = qx_kes_ispluginargument();
  return r;
}
}  // namespace

TEST_F(qx_plugin, nested_runs_keep_plugin_argument_mode) {
  Inner = qx_plugin_callbackinsert("inner", callbackfn(inner));
  qx_tcallback* o = qx_plugin_callbackinsert("outer", callbackfn(outer));
  qx_plugin_callbacksetintparameter(1, 7);
  EXPECT_EQ(qx_kes_ispluginargument(), 0);
  EXPECT_EQ(qx_plugin_callbackrunintfunction(o), 7);
  EXPECT_EQ(ModeInInner, 1);
  EXPECT_EQ(ModeAfterInner, 1);
  EXPECT_EQ(qx_kes_ispluginargument(), 0);
}

// Registering every engine operation for plug-ins reaches each built module:
// a plug-in finds operations of the memory, text, file, machine, network and
// registry modules by their script names, and can run one of them.
TEST_F(qx_plugin, every_module_registers_its_operations_for_plugins) {
  qx_kestools_registerplugincallback();
  const char* names[] = {"qx_array_create",   "qx_crunch_pack",      "qx_crypt_encrypt",  "qx_driver_getfasttimer",
                         "qx_dsp_getcrc",    "qx_file_open",        "qx_filechunck_readint8", "qx_filememory_directcreate",
                         "qx_filevirtual_install", "qx_kes_getnbclass", "qx_field_new",     "qx_list_add",
                         "qx_lowmem_getnbheap", "qx_mem_alloc",      "qx_memarray_new",   "qx_memsecure_alloc",
                         "qx_packfile_load", "qx_str_getsize",      "qx_unicode_getsize", "qx_sys_getrandom",
                         "qx_virtualmem_alloc", "qx_winbox_printconsol", "qx_xarray_newarray", "qx_hashtable_new8",
                         "qx_treenode_new",  "qx_network_manage",   "qx_plugin_callbackgetnamedfunction"};
  for (const char* name : names) EXPECT_NE(qx_plugin_callbackgetnamedfunction(name), nullptr) << name;
  qx_tcallback* random = qx_plugin_callbackgetnamedfunction("qx_sys_getrandom");
  ASSERT_NE(random, nullptr);
  EXPECT_NE(qx_plugin_callbackrunintfunction(random), qx_plugin_callbackrunintfunction(random));
}
