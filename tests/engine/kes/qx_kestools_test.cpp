// The script tools: the error report of script bindings, the standard
// header carried in the file image, compiling and loading scripts, sources
// with includes, and tool messages.
#include "qx_kestools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_file.h"
#include "qx_fileimage.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_kesheader.h"
#include "qx_mem.h"
#include "qx_packfile.h"
#include "qx_plugin.h"
#include "qx_stringarray.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_kestools.h"
#include "qx_winbox.h"
#include "qx_kescompile.h"
#include "qx_kesstate.h"
#include "qx_kestoolsstate.h"

class qx_kestools : public qx_test_kesmachine {};

TEST_F(qx_kestools, report_names_the_running_class_and_the_caller) {
  qx_tkesclass* c = assemble("Hero", "nop\ncallcfunction broken\ncallcfunction broken\nmov $d1, 5\nend $d1\n");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "broken", [] {
    qx_kestools_reporterror("../../sources/qx_bitmap.cpp", 321);
    return -1;
  });
  auto lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  std::vector<std::string> report = {"Kes execution error detected:", "  Error KES namespace:\"Hero\"",
                                     "  Error KES line:2", "  Error C file:\"../../sources/qx_bitmap.cpp\"",
                                     "  Error C line:321"};
  ASSERT_EQ(lines.size(), 10u) << "two bad calls, two full reports";
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), report);
  EXPECT_EQ(lines[7], "  Error KES line:3");
  EXPECT_EQ(qx_kes_getvariabledresult(), 5) << "in debug mode 0 the script goes on";
  EXPECT_EQ(qx_kes_machine.debugstate, 1) << "the debugger is asked to stop";
}

// In debug mode the report stops the run in the debugger before the
// instruction after the failed call.
TEST_F(qx_kestools, report_in_debug_mode_opens_the_debugger_next) {
  qx_tkesclass* c = assemble("Dbg", "nop\ncallcfunction broken\nmov $d1, 5\nend $d1\n");
  ASSERT_NE(c, nullptr);
  qx_kes_registerintfunction(c, "broken", [] {
    qx_kestools_reporterror("qx_bitmap.cpp", 7);
    return 0;
  });
  static std::vector<int32_t> asked;
  asked.clear();
  qx_plugin_callbackinsert("qx_kestools_debuggercb", reinterpret_cast<void (*)()>(+[]() -> int32_t {
                             asked.push_back(qx_plugin_callbackgetintparameter(1));
                             return -2;
                           }));
  qx_sys_setdebugmode(1);
  qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); });
  EXPECT_EQ(asked, std::vector<int32_t>{2});
  EXPECT_EQ(qx_kes_getvariabledresult(), 5) << "the run goes on after the debugger answers run";
}

TEST_F(qx_kestools, report_outside_a_run_has_an_empty_position) {
  auto lines = qx_test_console([] { qx_kestools_reporterror("engine.cpp", 9); });
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1], "  Error KES namespace:\"\"");
  EXPECT_EQ(lines[2], "  Error KES line:0");
}

// ---- The tool layer: the standard header, compiling, loading, includes ----

namespace {

class qx_kestoolslayer : public qx_test_kestools {
 protected:
  // The source text qx_kestools_readkes gives, and what it printed.
  static std::string readkes(const char* file, std::vector<std::string>* printed = nullptr) {
    int32_t size = -1;
    char* buffer = reinterpret_cast<char*>(1);
    std::vector<std::string> lines = qx_test_console([&] { qx_kestools_readkes(file, &size, &buffer); });
    if (printed) *printed = lines;
    std::string text = buffer ? std::string(buffer, static_cast<size_t>(size)) : std::string();
    EXPECT_EQ(buffer == nullptr, size == 0);
    qx_mem_dealloc(buffer, "test", __LINE__);
    return text;
  }
};

}  // namespace

// A script that calls engine operations compiles against the header carried
// in the file image, is bound to the engine and runs.
TEST_F(qx_kestoolslayer, script_calling_the_engine_compiles_against_the_standard_header) {
  write("demo.KES",
        "qx_kestools_printint(\"answer\", 6*7)\n"
        "qx_kestools_print(string::\"say \"\"hi\"\", now\")\n"
        "$d5=qx_str_getsize(\"abcd\")+1\n"
        "return $d5\n");
  qx_tkesclass* c = nullptr;
  std::vector<std::string> lines = qx_test_console([&] { c = qx_kestools_loadkes("demo.KES"); });
  ASSERT_NE(c, nullptr) << (lines.empty() ? "" : lines[0]);
  lines = qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0.0f, 0), 0); });
  // A text written string::"..." arrives without its prefix.
  EXPECT_EQ(lines, (std::vector<std::string>{"answer:42", "say \"hi\", now"}));
  EXPECT_EQ(qx_kes_getvariabledresult(), 5);
  // The compiler tables went with the compilation: nothing of the header is
  // left for the next one.
  EXPECT_EQ(qx_kes_compiler.functionname, nullptr);
}

// The header declares every binding the tools register, each as its list's
// function type says, and nothing else.
TEST_F(qx_kestoolslayer, standard_header_agrees_with_every_binding_list) {
  qx_kes_precompile(nullptr);
  ASSERT_EQ(qx_kestools_loadstandardprecompiledheader(), 1);
  const qx_tkescompiler& k = qx_kes_compiler;
  std::vector<qx_tkesheaderline> lines = qx_kesheader_lines();
  ASSERT_EQ(qx_stringarray_getnbstring(k.functionname), static_cast<int32_t>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_STREQ(qx_stringarray_getstring(k.functionname, static_cast<int32_t>(i)), lines[i].name.c_str());
    EXPECT_EQ(k.function[i].text, lines[i].line);
    EXPECT_EQ(k.function[i].kind, 2) << lines[i].name;
  }
  // A few declarations checked by hand against their signatures.
  auto line = [&](const char* name) {
    int32_t i = qx_stringarray_getstringindex(k.functionname, name);
    return i < 0 ? std::string() : k.function[static_cast<size_t>(i)].text;
  };
  EXPECT_EQ(line("qx_kestools_printfloat"), "declareexternfunction int,qx_kestools_printfloat,string,p0,float,p1");
  EXPECT_EQ(line("qx_kestools_readline"),
            "declareexternfunction int,qx_kestools_readline,int,p0,int,p1,void,p2,rint,p3");
  EXPECT_EQ(line("qx_kestools_readkes"), "declareexternfunction int,qx_kestools_readkes,string,p0,rint,p1,rvoid,p2");
  EXPECT_EQ(line("qx_kestools_compile"), "declareexternfunction void,qx_kestools_compile,string,p0");
}

// Beside the operations the header gives what the engine's own generated
// scripts name: their record types (a typedef each, so size 4, and no name
// twice although two lists name qx_tbitmap), the toolkit's window flags with
// the toolkit's values, and the class types of the toolkit's calls, the
// window's first so that a window variable belongs to it.
TEST_F(qx_kestoolslayer, standard_header_gives_the_generated_scripts_names) {
  qx_kes_precompile(nullptr);
  ASSERT_EQ(qx_kestools_loadstandardprecompiledheader(), 1);
  const qx_tkescompiler& k = qx_kes_compiler;
  for (const char* type : {"qx_tbase", "qx_tfield", "qx_teventbox", "qx_tbitmap", "qx_twbwindow", "qx_twinboxmenu"}) {
    const int32_t t = qx_stringarray_getstringindex(k.typename_, type);
    ASSERT_GE(t, 0) << type;
    EXPECT_EQ(k.type[static_cast<size_t>(t)].size, 4) << type;
  }
  const std::vector<std::string> typedefs = qx_kesheader_typedefs();
  EXPECT_EQ(std::count(typedefs.begin(), typedefs.end(), "typedef qx_tbitmap"), 1);
  struct flag {
    const char* name;
    int32_t value;
  };
  for (const flag& f : {flag{"qx_wbwindow_flagnone", 0}, flag{"qx_wbwindow_flagnoheader", 1},
                        flag{"qx_wbwindow_flaglockposx", 2}, flag{"qx_wbwindow_flaglockposy", 4}}) {
    const int32_t d = qx_stringarray_getstringindex(k.definename, f.name);
    ASSERT_GE(d, 0) << f.name;
    EXPECT_EQ(k.definevalue[static_cast<size_t>(d)], std::to_string(f.value)) << f.name;
  }
  std::vector<std::string> classtypes;
  for (int32_t i = 0; i < qx_stringarray_getnbstring(k.classtypename); ++i)
    classtypes.push_back(std::string(qx_stringarray_getstring(k.classtypename, i)) + "," +
                         k.classtyperecord[static_cast<size_t>(i)]);
  EXPECT_EQ(classtypes, (std::vector<std::string>{"qx_winbox,qx_twbwindow", "qx_keyboard,qx_twbwindow"}));
}

// Compiled (.kex) and packed (.kez) classes load by their extension and are
// bound to the engine; a source that does not compile, or a missing file,
// gives null.
TEST_F(qx_kestoolslayer, loadkes_by_extension) {
  write("p.kes", "qx_kestools_print(\"from a class file\")\nreturn 7\n");
  qx_tkesclass* c = qx_kestools_compile("p.kes");
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(qx_kes_save(c, "p.kex"), 0);
  std::vector<uint8_t> kex = qx_test_readfile(folder.folder + "p.kex");
  ASSERT_EQ(qx_packfile_save("p.kez", "p.kex", kex.data(), 5, static_cast<int32_t>(kex.size())), 0);
  for (const char* file : {"p.kex", "p.KEZ"}) {
    SCOPED_TRACE(file);
    qx_kes_freeall();
    qx_tkesclass* loaded = qx_kestools_loadkes(file);
    ASSERT_NE(loaded, nullptr);
    std::vector<std::string> lines = qx_test_console([&] { qx_kes_execute(loaded, 0, 0, 0.0f, 0); });
    EXPECT_EQ(lines, std::vector<std::string>{"from a class file"});
    EXPECT_EQ(qx_kes_getvariabledresult(), 7);
  }
  write("bad.kes", "mov $d1\n");
  std::vector<std::string> lines = qx_test_console([&] { EXPECT_EQ(qx_kestools_loadkes("bad.kes"), nullptr); });
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Error: 'mov', invalid argument"), lines.end());
  EXPECT_EQ(qx_kestools_compile("missing.kes"), nullptr);
  EXPECT_EQ(qx_kestools_loadkes("missing.kex"), nullptr);
  EXPECT_EQ(qx_kestools_ginstall(nullptr), 0);
}

// Raw lines: up to a line feed, 511 bytes or the end; carriage returns
// dropped, tabs and comments kept.
TEST_F(qx_kestoolslayer, readline_cases) {
  std::string longline(600, 'x');
  write("r.txt", "a\tb ; note\r\n\n" + longline + "\nlast");
  int32_t size = qx_file_getsize("r.txt"), handle = -1;
  qx_file_open("r.txt", &handle, QX_FILE_READ);
  ASSERT_GE(handle, 0);
  std::vector<std::string> got;
  std::vector<int32_t> positions;
  char out[512];
  int32_t position = 0;
  while (qx_kestools_readline(handle, size, out, &position) == 0) {
    got.emplace_back(out);
    positions.push_back(position);
  }
  qx_file_close(handle);
  EXPECT_EQ(got, (std::vector<std::string>{"a\tb ; note", "", std::string(511, 'x'), std::string(89, 'x'), "last"}));
  EXPECT_EQ(positions, (std::vector<int32_t>{12, 13, 524, 614, 618}));
  EXPECT_STREQ(out, "");
}

// The compiler's document of a source holds the file's raw lines, one cell
// each with colour 0 and no picture, as the raw line reader gives them one
// by one: whole files, a size short of the file, and a size past its end
// (the lines of the whole file: the line reader parses only the bytes it
// read, never the rest of its block).
TEST_F(qx_kestoolslayer, loaddocument_holds_the_raw_lines) {
  std::string text = "a\tb ; note\r\n\n" + std::string(1100, 'x') + "\nlast";
  text += std::string("\0mid\0\r\r\n", 8) + "\t\n\n\n";
  write("d.kes", text);
  write("empty.kes", "");
  const int32_t size = qx_file_getsize("d.kes");
  std::vector<std::string> whole;  // the document of the whole file
  for (const auto& [file, given] : std::vector<std::pair<const char*, int32_t>>{
           {"d.kes", size}, {"d.kes", 7}, {"d.kes", 600}, {"d.kes", size + 40}, {"empty.kes", 0}}) {
    SCOPED_TRACE(std::string(file) + " " + std::to_string(given));
    std::vector<std::string> expected;
    int32_t handle = -1;
    qx_file_open(file, &handle, QX_FILE_READ);
    char out[512];
    for (int32_t position = 0; qx_kes_readrawline(handle, given, out, &position) == 0;) expected.emplace_back(out);
    qx_file_close(handle);
    qx_ttexteditor* d = qx_kestools_loaddocument(file, given);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> got;
    for (int32_t i = 0; i < qx_winbox_texteditorgetnbline(d); ++i) {
      char* line = nullptr;
      int32_t colour = -7, bitmap = -7;
      qx_winbox_texteditorgetline(d, &line, &colour, &bitmap, i);
      got.emplace_back(line);
      EXPECT_EQ(colour, 0);
      EXPECT_EQ(bitmap, -1);
      // The rest of the cell is zeros, as a line inserted alone leaves it.
      EXPECT_EQ(std::count(line + got.back().size(), line + 512, 0), 512 - static_cast<long>(got.back().size()));
    }
    EXPECT_EQ(got, expected);
    if (given == size) {
      EXPECT_EQ(got.size(), 9u);
      whole = got;
    }
    if (given > size) {
      EXPECT_EQ(got, whole);
    }
    qx_winbox_texteditorfree(d);
  }
  EXPECT_EQ(qx_kestools_loaddocument("missing.kes", 10), nullptr);
}

// A source file compiled from its bytes gives the class, messages and
// result its document gives: carriage returns, tabs, zero bytes, every kind
// of comment, a line past 511 characters (in two pieces), statement colons,
// string blocks taken verbatim, a last line without its line feed, and
// sources that fail on a given line or at their end.
TEST_F(qx_kestoolslayer, precompilefile_compiles_what_the_document_compiles) {
  // 511 characters of comment, then a statement of its own.
  const std::string longline = "; " + std::string(509, 'q') + "b=b+3";
  const std::vector<std::pair<const char*, std::string>> sources = {
      {"program",
       std::string("declarefunction int,main\r\n$d9=main()\r\nend $d9\r\n") +
       "function main\t; the entry\n" +
       "dim a,int\ndim b,int // two locals\n"
       "a=1 : b=a+2 /* both */ : a=a*b\n" +
       std::string("b=b+1 ; \0zero\n", 14) +
       "# a whole comment line\n"
       "if a,<,b\na=a+5\nelse\nb=b+7\nendif\n" +
       longline + "\nstringblock said\nsay \"hi\" ; kept\t\n" + std::string(300, 'w') +
       "\n:keep: // this too\nendstringblock\n"
       "return(a+b)\nendfunction"},
      {"failing line", "mov $d1,1\r\nnosuchword 1,2\nmov $d2,2\n"},
      {"open block", "declarefunction int,main\nfunction main\nwhile 1,==,1\nreturn 1\n"},
      {"empty", ""},
  };
  for (const auto& [name, text] : sources) {
    SCOPED_TRACE(name);
    write("s.kes", text);
    const int32_t size = qx_file_getsize("s.kes");
    std::vector<std::vector<uint8_t>> saved;
    std::vector<std::vector<std::string>> said;
    std::vector<int32_t> results;
    for (bool fromdocument : {true, false}) {
      qx_tkesclass* c = nullptr;
      int32_t result = -2;
      said.push_back(qx_test_console([&] {
        if (fromdocument) {
          qx_ttexteditor* d = qx_kestools_loaddocument("s.kes", size);
          result = qx_kes_precompile(d);
          qx_winbox_texteditorfree(d);
        } else {
          result = qx_kestools_precompilefile("s.kes", size);
        }
        c = qx_kes_finishprecompilation();
      }));
      results.push_back(result);
      if (!c) {
        saved.emplace_back();
        continue;
      }
      // Operands hold addresses of the heap, which differ between the runs.
      for (int32_t i = 0; i < c->nbinstruction; ++i)
        for (int32_t k = 0; k < c->instruction[i].nboperand; ++k) c->instruction[i].operand[k].voidvalue = 0;
      qx_kes_save(c, "s.kex");
      saved.push_back(qx_test_readfile("s.kex"));
      qx_kes_free(c);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(said[0], said[1]);
    EXPECT_EQ(saved[0], saved[1]);
    EXPECT_EQ(saved[1].empty(), std::string(name) != "program" && std::string(name) != "empty")
        << (said[1].empty() ? std::string() : said[1][0] + " / " + said[1].back());
  }
  EXPECT_EQ(qx_kestools_precompilefile("missing.kes", 10), -1);
}

// Includes: nested files follow their include line; a missing, repeated or
// self-including file is reported as not found and reading goes on; a
// precompiled header is loaded instead of read.
TEST_F(qx_kestoolslayer, readkes_resolves_includes) {
  write("main.kes", "a\ninclude \"one.keh\"\nb\ninclude missing.keh\nc\n");
  write("one.keh", "one\ninclude two.keh\n");
  write("two.keh", "two\n");
  std::vector<std::string> printed;
  EXPECT_EQ(readkes("main.kes", &printed),
            "a\ninclude \"one.keh\"\none\ninclude two.keh\ntwo\nb\ninclude missing.keh\nc\n");
  EXPECT_EQ(printed, (std::vector<std::string>{"Including:\"one.keh\"...", "Including:\"two.keh\"...",
                                               "Including:\"missing.keh\"...", "Warning, include file not found!"}));

  write("self.kes", "s\ninclude SELF.kes\nt\n");
  EXPECT_EQ(readkes("self.kes", &printed), "s\ninclude SELF.kes\nt\n");
  EXPECT_EQ(printed.back(), "Warning, include file not found!");
  write("x.kes", "x\ninclude y.kes\n");
  write("y.kes", "y\ninclude x.kes\n");
  EXPECT_EQ(readkes("x.kes", &printed), "x\ninclude y.kes\ny\ninclude x.kes\n");
  EXPECT_EQ(printed, (std::vector<std::string>{"Including:\"y.kes\"...", "Including:\"x.kes\"...",
                                               "Warning, include file not found!"}));
  // A chain deeper than 32 files stops at the 33rd.
  for (int i = 0; i < 40; ++i)
    write("d" + std::to_string(i) + ".kes", std::to_string(i) + "\ninclude d" + std::to_string(i + 1) + ".kes\n");
  std::string deep = readkes("d0.kes", &printed);
  EXPECT_NE(deep.find("\n31\n"), std::string::npos);
  EXPECT_EQ(deep.find("\n32\n"), std::string::npos);

  qx_kes_precompile(nullptr);
  write("decl.kes", "declareexternfunction int,fromheader,int,a\n");
  qx_ttexteditor* d = qx_winbox_texteditornew();
  qx_winbox_texteditorinsertline(d, "declareexternfunction int,fromheader,int,a", 0, 0, 0);
  qx_kes_precompile(d);
  qx_winbox_texteditorfree(d);
  ASSERT_EQ(qx_kes_saveprecompiledheader("h.kph"), 1);
  qx_kes_freecompiler();
  qx_kes_precompile(nullptr);
  write("useh.kes", "include h.kph\nz\n");
  EXPECT_EQ(readkes("useh.kes", &printed), "include h.kph\nz\n");
  EXPECT_EQ(printed, std::vector<std::string>{"Including:\"h.kph\"..."});
  EXPECT_EQ(qx_kes_getfunctionkind("fromheader"), 2);
  EXPECT_EQ(readkes("none.kes"), "");
}

// The include buffer grows by each file; a header that does not load counts
// as an error until the flag word is set again.
TEST_F(qx_kestoolslayer, includekes_includekph_and_the_error_count) {
  write("i.kes", "line1\r\nline2");
  std::vector<std::string> printed = qx_test_console([&] {
    EXPECT_EQ(qx_kestools_includekes("i.kes"), 12);
    EXPECT_EQ(qx_kestools_includekes("i.kes"), 12);
    EXPECT_EQ(qx_kestools_includekes("gone.kes"), 0);
  });
  EXPECT_EQ(printed, (std::vector<std::string>{"Including:\"i.kes\"...", "Including:\"i.kes\"...",
                                               "Including:\"gone.kes\"..."}));
  write("bad.kph", "not a header");
  printed = qx_test_console([&] {
    EXPECT_EQ(qx_kestools_includekph("gone.kph"), 0);
    EXPECT_EQ(qx_kestools_includekph("bad.kph"), 0);
  });
  EXPECT_EQ(printed, (std::vector<std::string>{"Including:\"gone.kph\"...", "Including:\"bad.kph\"...",
                                               "Error when loading precompiled header:\"bad.kph\""}));
  EXPECT_EQ(qx_kestools_getnberrorfound(), 1);
  qx_kestools_setflag(3);
  EXPECT_EQ(qx_kestools_getnberrorfound(), 0);
}

TEST_F(qx_kestoolslayer, print_family) {
  std::vector<std::string> printed = qx_test_console([] {
    qx_kestools_print("plain");
    qx_kestools_printint("i", -5);
    qx_kestools_printfloat("f", 1.5f);
    qx_kestools_printvoid("v", 0xFFFFFFFFu);
  });
  EXPECT_EQ(printed, (std::vector<std::string>{"plain", "i:-5", "f:1.50000", "v:-1"}));
}
