// Script plug-ins: insert, list, launch and close through the toolkit's
// choosers under scripted input (and through their hooks), the script
// chooser behind "Load", and the script face with its bad-index reports.
// Plug-ins come compiled from Kes sources against the standard header and
// from the test assembler.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kesstate.h"
#include "qx_kestools.h"
#include "qx_lowmem.h"
#include "qx_morvatin.h"
#include "qx_morvatin.hpp"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_plugins.h"

namespace {

// A plug-in source: its install and uninstall print "<name> install" and
// "<name> uninstall", its main prints "<name> main" and answers 7; extra
// labels follow.
std::string pluginsource(const std::string& name, const std::string& extra = "") {
  return "label install\nqx_winbox_printconsol(\"" + name + " install\")\nend 0\n" +
         "label uninstall\nqx_winbox_printconsol(\"" + name + " uninstall\")\nend 0\n" +
         "label getname\nend \"" + name + "\"\n" +
         "label main\nqx_winbox_printconsol(\"" + name + " main\")\nend 7\n" + extra;
}

// The same plug-in from the assembler; its "scale" label doubles the
// integer, adds a half to the float and hands back the pointer it got plus
// one, leaving each in its result register.
const char kAssembled[] =
    "install:\ncallcfunction qx_winbox_printconsol, string::Asm install\nend 0\n"
    "uninstall:\ncallcfunction qx_winbox_printconsol, string::Asm uninstall\nend 0\n"
    "getname:\nend string::Asm\n"
    "main:\ncallcfunction qx_winbox_printconsol, string::Asm main\nend 7\n"
    "scale:\nmul $d0, 2\nadd $f0, 0.5\nadd $a0, 1\nret\n";

// What the script chooser's hook answers: the file to choose, and each
// title and filter it was shown.
struct chooser {
  static inline std::string answer;
  static inline std::vector<std::string> seen;
  static int32_t select() {
    seen.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
    seen.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(1)));
    qx_str_copy(static_cast<char*>(qx_plugin_callbackgetvoidparameter(2)), answer.c_str());
    return 0;
  }
};

// The list selector answered by a hook: the rows it was shown, then the
// index it answers (emptying the list as a plug-in that shows it would).
struct lister {
  static inline std::vector<std::vector<std::string>> shown;
  static inline int32_t answer = -1;
  static int32_t select() {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < qx_winbox_getnbselect(); ++i) {
      char text[512];
      qx_winbox_getselect(i, nullptr, text, nullptr);
      rows.emplace_back(text);
    }
    shown.push_back(rows);
    return answer;
  }
};

int32_t consolopened = 0;
int32_t consol() {
  ++consolopened;
  return 0;
}

}  // namespace

// The toolkit on a large screen, the script machine and the script tools
// with the standard header; every plug-in left is removed at the end.
class qx_morvatinplugin : public qx_test_dialog {
 protected:
  qx_test_folder folder;
  std::unique_ptr<qx_test_plugins> plugins;
  void SetUp() override {
    qx_test_dialog::SetUp();
    plugins = std::make_unique<qx_test_plugins>();
    chooser::seen.clear();
    lister::shown.clear();
    consolopened = 0;
  }
  void TearDown() override {
    plugins.reset();
    qx_plugin_callbackfree();
    qx_test_dialog::TearDown();
  }
  // A plug-in compiled from its source file, or null.
  static qx_tkesclass* compiled(const std::string& name, const std::string& extra = "") {
    std::string file = name + ".kes";
    qx_test_writefile(file.c_str(), qx_test_bytes(pluginsource(name, extra).c_str()));
    return qx_kestools_loadkes(file.c_str());
  }
  static qx_tkesclass* assembled() {
    std::string error;
    qx_tkesclass* c = qx_test_kesasm("Asm", kAssembled, &error);
    EXPECT_NE(c, nullptr) << error;
    if (c) qx_kestools_ginstall(c);
    return c;
  }
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < qx_morvatin_getnbplugin(); ++i) {
      qx_kes_execute(qx_morvatin_getindexedplugin(i),
                     qx_kes_getlabeladress(qx_morvatin_getindexedplugin(i), "getname"), 0, 0.0f, 0);
      out.emplace_back(static_cast<const char*>(qx_from32(qx_kes_getvariablearesult())));
    }
    return out;
  }
  // The centred list selector and the "Close plugin" selector; row r of
  // each, 0 at the top.
  static place list() { return unitwindow(177, 96); }
  static place selector() { return unitwindow(319, 205); }
  void chooserow(const place& p, int32_t units, int32_t r) {
    for (int k = 0; k < 2; ++k) {
      click(p.gx(2, 20), p.gy(units, 3 + 12 * r + 5));
      idle(2);
    }
  }
};

// Plug-ins from sources and from the assembler install in order, are found
// by index and by name, launch by the user's pick in the list selector,
// close by the pick in the "Close plugin" selector (the next one moving up)
// and uninstall from the last to the first.
TEST_F(qx_morvatinplugin, install_list_launch_close_and_uninstall_in_order) {
  std::vector<std::string> lines = qx_test_console([&] {
    qx_morvatin_insertplugin(compiled("Tools"));
    qx_morvatin_insertplugin(assembled());
    qx_morvatin_insertplugin(compiled("Extra"));
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"Tools install", "Asm install", "Extra install"}));
  ASSERT_EQ(qx_morvatin_getnbplugin(), 3);
  EXPECT_EQ(names(), (std::vector<std::string>{"Tools", "Asm", "Extra"}));
  EXPECT_EQ(qx_morvatin_getnamedplugin("TOOLS"), qx_morvatin_getindexedplugin(0));
  EXPECT_EQ(qx_morvatin_getnamedplugin("asm"), qx_morvatin_getindexedplugin(1));
  EXPECT_EQ(qx_morvatin_getnamedplugin("Tool"), nullptr);
  EXPECT_EQ(::qx_morvatin::getindexedplugin(2)->gethandle(), qx_morvatin_getindexedplugin(2));

  // Launch: the list shows the names in list order; the second is picked
  // and its "scale" runs with the values given, which come back changed.
  chooserow(list(), 2, 1);
  play();
  int32_t i = 21;
  float f = 1.25f;
  qx_addr32 a = 1000;
  EXPECT_EQ(qx_morvatin_pluginlaunch("scale", &i, &f, &a), 1);
  stop();
  EXPECT_EQ(i, 42);
  EXPECT_FLOAT_EQ(f, 1.75f);
  EXPECT_EQ(a, 1001u);
  EXPECT_EQ(qx_winbox_getnbselect(), 0);

  // Close: the selector sorts the names (Asm, Extra, Tools); Tools goes,
  // then the window is closed.
  chooserow(selector(), 8, 2);
  close(selector());
  play();
  lines = qx_test_console([&] { qx_morvatin_pluginclose(); });
  stop();
  EXPECT_EQ(lines, (std::vector<std::string>{"Tools uninstall"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"Asm", "Extra"}));
  EXPECT_EQ(qx_morvatin_getindexedplugin(0), qx_morvatin_getnamedplugin("asm"));

  // The engine's uninstall order: last to first.
  lines = qx_test_console([&] {
    for (int32_t k = qx_morvatin_getnbplugin() - 1; k >= 0; --k) qx_morvatin_deleteplugin(k);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"Extra uninstall", "Asm uninstall"}));
  EXPECT_EQ(qx_morvatin_getnbplugin(), 0);
  EXPECT_EQ(qx_morvatin_getindexedplugin(0), nullptr);
  EXPECT_EQ(qx_kes_getnbclass(), 0);
}

// Each way a launch ends, through the list selector's hook.
TEST_F(qx_morvatinplugin, launch_runs_the_label_or_answers_0) {
  qx_morvatin_insertplugin(compiled("One"));
  qx_morvatin_insertplugin(assembled());
  qx_test_hook hook("qx_winbox_listselectcb", lister::select);
  play(0);
  struct {
    const char* name;
    int32_t pick;
    const char* function;  // null: absent
    bool pointers;
    int32_t result;
    std::vector<std::string> printed;
    int32_t i;  // the integer afterwards (given 5)
  } cases[] = {
      {"empty name runs main", 0, "", true, 1, {"One main"}, 7},
      {"absent name runs main", 1, nullptr, true, 1, {"Asm main"}, 7},
      {"named label", 1, "scale", true, 1, {}, 10},
      {"no pointers", 1, "scale", false, 1, {}, 5},
      {"missing label runs nothing", 0, "scale", true, 0, {}, 5},
      {"cancelled", -1, "", true, 0, {}, 5},
      {"an index past the list", 2, "", true, 0, {}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lister::shown.clear();
    lister::answer = c.pick;
    int32_t i = 5;
    float f = 0.0f;
    qx_addr32 a = 0;
    int32_t result = -9;
    std::vector<std::string> lines = qx_test_console([&] {
      result = c.pointers ? qx_morvatin_pluginlaunch(c.function, &i, &f, &a)
                          : qx_morvatin_pluginlaunch(c.function, nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(lines, c.printed);
    EXPECT_EQ(i, c.i);
    ASSERT_EQ(lister::shown.size(), 1u);
    EXPECT_EQ(lister::shown[0], (std::vector<std::string>{"One", "Asm"}));
    EXPECT_EQ(qx_winbox_getnbselect(), 0) << "the list is emptied after the pick";
  }
  EXPECT_EQ(::qx_morvatin::pluginlaunch("", nullptr, nullptr, nullptr), 0) << "the hook still cancels";
}

// With no plug-in nothing is shown: launch answers 0, close returns at once.
TEST_F(qx_morvatinplugin, empty_list_shows_no_chooser) {
  play(0);  // any poll fails the test
  EXPECT_EQ(qx_morvatin_pluginlaunch("", nullptr, nullptr, nullptr), 0);
  qx_morvatin_pluginclose();
  EXPECT_EQ(qx_morvatin_getnbplugin(), 0);
}

// The script chooser behind "Load": what it asks, and what each answer
// gives.
TEST_F(qx_morvatinplugin, load_compiles_loads_or_refuses) {
  qx_test_hook file("qx_winbox_fileselectcb", chooser::select);
  qx_test_hook console("qx_winbox_consolcb", consol);
  play(0);
  qx_test_writefile("Plain.KES", qx_test_bytes(pluginsource("Plain").c_str()));
  qx_test_writefile("broken.kes", qx_test_bytes("label install\nwend\n"));
  qx_test_writefile("nolabels.kes", qx_test_bytes("label install\nend 0\nlabel main\nend 0\n"));
  qx_test_writefile("empty.kex", qx_test_bytes(""));
  qx_tkesclass* saved = assembled();
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(qx_kes_save(saved, "asm.kex"), 0);
  qx_kes_free(saved);
  struct {
    const char* name;
    const char* answer;
    int32_t count;  // plug-ins afterwards
    int32_t consoles;
    const char* installed;  // the line its install printed, if any
  } cases[] = {
      {"nothing chosen", "", 0, 0, nullptr},
      {"empty file", "empty.kex", 0, 0, nullptr},
      {"missing file", "absent.kes", 0, 0, nullptr},
      {"source that does not compile: the console shows why", "broken.kes", 0, 1, nullptr},
      {"source without the four labels is freed", "nolabels.kes", 0, 0, nullptr},
      {"source, extension in capitals", "Plain.KES", 1, 0, "Plain install"},
      {"compiled class, bound to the engine", "asm.kex", 2, 0, "Asm install"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chooser::answer = c.answer;
    chooser::seen.clear();
    int32_t classes = qx_kes_getnbclass();
    std::vector<std::string> lines = qx_test_console([&] { ::qx_morvatin::pluginload(); });
    EXPECT_EQ(chooser::seen, (std::vector<std::string>{"Load Kes", "kes,kex,kez"}));
    EXPECT_EQ(qx_morvatin_getnbplugin(), c.count);
    EXPECT_EQ(consolopened, c.consoles);
    if (c.installed) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.installed), lines.end());
    }
    else EXPECT_EQ(qx_kes_getnbclass(), classes) << "no class stays loaded";
    consolopened = 0;
  }
  chooser::answer = "Plain.KES";
  qx_kes* k = ::qx_morvatin::loadkes();
  ASSERT_NE(k, nullptr);
  EXPECT_NE(qx_kes_getlabeladress(k->gethandle(), "getname"), -1);
  qx_kes_freelink(k->gethandle());
}

// Scripts reach every operation: a compiled script inserts a plug-in it
// loads, counts and looks the plug-ins up, launches one with its own
// variables (written back), and gets a script error report for an empty
// class and for each bad index, after which delete does nothing and the
// lookup gives null.
TEST_F(qx_morvatinplugin, script_face_with_bad_index_reports) {
  qx_test_writefile("Tools.kes", qx_test_bytes(pluginsource("Tools").c_str()));
  qx_test_hook hook("qx_winbox_listselectcb", lister::select);
  lister::answer = 0;
  play(0);
  const char* source =
      "dim n,int\ndim i,int\ndim f,float\ndim a,void\ndim r,int\ndim named,void\ndim bad,void\n"
      "qx_morvatin_insertplugin(qx_kestools_loadkes(\"Tools.kes\"))\n"
      "qx_morvatin_insertplugin(0)\n"
      "n=qx_morvatin_getnbplugin()\n"
      "named=qx_morvatin_getnamedplugin(\"TOOLS\")\n"
      "i=20\nf=2.5\na=named\n"
      "r=qx_morvatin_pluginlaunch(\"\",i,f,a)\n"
      "bad=qx_morvatin_getindexedplugin(5)\n"
      "qx_morvatin_deleteplugin(-1)\n"
      "end 0\n";
  qx_test_writefile("face.kes", qx_test_bytes(source));
  qx_tkesclass* face = qx_kestools_loadkes("face.kes");
  ASSERT_NE(face, nullptr);
  std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(face, 0, 0, 0.0f, 0); });
  auto var = [&](const char* name) { return qx_kes_getnamedvariable(face, name); };
  ASSERT_GE(var("n"), 0);
  EXPECT_EQ(qx_kes_getvariableint(var("n")), 1);
  EXPECT_EQ(qx_kes_getvariablevoid(var("named")), qx_to32(qx_morvatin_getindexedplugin(0)));
  EXPECT_EQ(qx_kes_getvariableint(var("r")), 1);
  // main ends 7: every result register holds 7, written back to each.
  EXPECT_EQ(qx_kes_getvariableint(var("i")), 7);
  EXPECT_FLOAT_EQ(qx_kes_getvariablefloat(var("f")), 7.0f);
  EXPECT_EQ(qx_kes_getvariablevoid(var("a")), 7u);
  EXPECT_EQ(qx_kes_getvariablevoid(var("bad")), 0u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Kes execution error detected:"), 3)
      << "the empty class and each bad index";
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Tools main"), lines.end());
  EXPECT_EQ(qx_morvatin_getnbplugin(), 1);
}

// A plug-in's labels that delete the plug-in itself, or uninstall the
// engine, while the plug-in runs: the request is refused with a console
// line and the plug-in goes when it is deleted from outside. With a plug-in
// before it, the same delete removes that one, and the plug-in that moved up
// is still the one its own delete removes.
TEST_F(qx_morvatinplugin, a_running_plugin_is_not_deleted) {
  qx_test_hook hook("qx_winbox_listselectcb", lister::select);
  play(0);
  const std::string deleted = "Warning: qx_morvatin_deleteplugin() plugin is running, not deleted";
  const std::string uninstalled = "Warning: qx_morvatin_uninstall() plugin is running, not uninstalled";
  auto source = [](const char* install, const char* uninstall, const char* main) {
    return std::string("label install\n") + install + "end 0\nlabel uninstall\n" + uninstall +
           "end 0\nlabel getname\nend \"x\"\nlabel main\n" + main + "end 0\n";
  };
  const char* self = "qx_morvatin_deleteplugin(0)\n";
  struct {
    const char* name;
    std::string source;
    bool before;  // a plain plug-in is inserted first
    bool launch;  // main is launched before the delete
    std::vector<std::string> printed;
  } cases[] = {
      {"uninstall deletes itself", source("", self, ""), false, false, {deleted}},
      {"install deletes itself", source(self, "", ""), false, false, {deleted}},
      {"main deletes itself", source("", "", self), false, true, {deleted}},
      {"uninstall uninstalls the engine", source("", "qx_morvatin_uninstall()\n", ""), false, false, {uninstalled}},
      {"uninstall deletes the plug-in before it", source("", self, ""), true, false, {"Tools uninstall"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lister::answer = c.before ? 1 : 0;
    qx_test_writefile("self.kes", qx_test_bytes(c.source.c_str()));
    std::vector<std::string> lines = qx_test_console([&] {
      if (c.before) qx_morvatin_insertplugin(compiled("Tools"));
      qx_morvatin_insertplugin(qx_kestools_loadkes("self.kes"));
      ASSERT_EQ(qx_morvatin_getnbplugin(), c.before ? 2 : 1);
      if (c.launch) {
        EXPECT_EQ(qx_morvatin_pluginlaunch("", nullptr, nullptr, nullptr), 1);
      }
      EXPECT_EQ(qx_morvatin_getnbplugin(), c.before ? 2 : 1);
      qx_morvatin_deleteplugin(qx_morvatin_getnbplugin() - 1);
    });
    lines.erase(std::remove(lines.begin(), lines.end(), "Tools install"), lines.end());
    EXPECT_EQ(lines, c.printed);
    EXPECT_EQ(qx_morvatin_getnbplugin(), 0);
    EXPECT_EQ(qx_kes_getnbclass(), 0);
  }
}
