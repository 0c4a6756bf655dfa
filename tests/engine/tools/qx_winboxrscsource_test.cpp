// The window editor's generated source: the C section compiled against the
// toolkit's header for every type, with and without a menu, for flags 0, 5
// and 8; the Kes section compiled by the engine's script compiler; both
// compiled whatever names were typed or left empty; the
// sections line by line for an empty design; names and texts that need
// escaping, and Kes lines too long for the compiler.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kestools.h"
#include "qx_morvatin.h"
#include "qx_str.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_winboxgui.h"

namespace {

std::string srcfile(const std::string& path) {
  const std::vector<uint8_t> b = qx_test_readfile(path);
  return std::string(b.begin(), b.end());
}

// The C and the Kes section of a saved file.
struct srcsections {
  std::string c, kes;
};
srcsections srcsplit(const std::string& file) {
  const std::string end = "wbeditor_end()\n\n";
  const std::string kesrule = "/* " + std::string(79, '=') + " */\n";
  const size_t c = file.find(end);
  const size_t kes = file.find(kesrule);
  if (c == std::string::npos || kes == std::string::npos || kes < c) return {};
  return {file.substr(c + end.size(), kes - c - end.size()), file.substr(kes)};
}

// What a command printed, and its status.
std::string srcrun(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  *status = pclose(p);
  return out;
}

// Every type once with the editor's defaults (a scroller's step "10
// (fast)", addresses "&value"), as the editor saves them; names as given
// (empty ones left empty).
void srcdesign(qx_twbeditorwindow* w, bool menu, int32_t flags, const char* win = "win", const char* bmp = "bmp",
               const char* bar = "bar") {
  qx_winbox_wbeditorreset(w);
  w->flags = flags;
  qx_str_copy(w->windowname, "Designed");
  qx_str_copy(w->ptrwindowname, win);
  qx_str_copy(w->bitmapname, bmp);
  if (menu) qx_str_copy(w->menuname, bar);
  for (int32_t t = 0; t < QX_WBEDITOR_NBTYPE; ++t) {
    qx_twbeditorresource* r = qx_winbox_wbeditoradd(w, 2 * t, 3 * t);
    r->type = t;
    std::snprintf(r->fields[QX_WBEDITOR_NAME], 512, "Gadget%d", t);
    qx_winbox_wbeditornormalise(r);
  }
}

// The C section inside a function of a program that declares the variables
// the defaults name, checked by the compiler against the toolkit's header;
// the compiler's words when it refuses it.
std::string srccompilec(const std::string& folder, const std::string& section, int* status) {
  std::string includes;
  for (const auto& d : std::filesystem::directory_iterator(qx_test_sourcepath("../engine")))
    if (d.is_directory()) includes += " -I" + d.path().string();
  const std::string program = "#include \"qx_winboxgui.h\"\n#include \"qx_keyboard.h\"\n"
                              "int32_t value, valuemin, valuemax, inertia, alphavalue, redvalue, greenvalue,"
                              " bluevalue;\nchar name[512];\nvoid designed() {\n" +
                              section + "}\n";
  qx_test_writefile(folder + "designed.cpp", qx_test_bytes(program));
  return srcrun("g++ -std=c++20 -fsyntax-only -Wall" + includes + " " + folder + "designed.cpp", status);
}

// The Kes section as a script of its own after the variables the defaults
// name, compiled by the engine's script compiler with the standard header
// alone (which gives the toolkit's classes, its record types and the flag
// names); null and the compiler's words when it refuses it.
qx_tkesclass* srccompilekes(const std::string& folder, const std::string& section, std::string* said) {
  const std::string program =
      "dim value,int\ndim valuemin,int\ndim valuemax,int\ndim inertia,int\ndim alphavalue,int\n"
      "dim redvalue,int\ndim greenvalue,int\ndim bluevalue,int\ndim name,string\n" +
      section + "\nend 0\n";
  qx_test_writefile(folder + "designed.kes", qx_test_bytes(program));
  qx_tkesclass* k = nullptr;
  for (const std::string& l : qx_test_printed([&] { k = qx_kestools_compile((folder + "designed.kes").c_str()); }))
    *said += l + "\n";
  return k;
}

class qx_winboxrscsource : public qx_test_engine {
 protected:
  qx_twbeditorwindow w{};
  void TearDown() override {
    qx_winbox_wbeditorfree(&w);
    qx_test_engine::TearDown();
  }
  srcsections save(const char* name) {
    EXPECT_EQ(qx_winbox_wbeditorsave(&w, name, 0), 0);
    return srcsplit(srcfile(folder.folder + name));
  }
};

// The C section compiled for every type, with and without a menu, for
// flags 0, 5 and 8.
TEST_F(qx_winboxrscsource, c_section_compiles_for_every_type_menu_and_flags) {
  struct srccase {
    bool menu;
    int32_t flags;
    const char* flagstext;
  };
  const srccase cases[] = {{true, 0, "qx_wbwindow_flagnone"},
                           {false, 5, "qx_wbwindow_flagnoheader|qx_wbwindow_flaglockposy"},
                           {true, 8, "8"},
                           {false, 6, "qx_wbwindow_flaglockposx|qx_wbwindow_flaglockposy"}};
  for (const srccase& c : cases) {
    srcdesign(&w, c.menu, c.flags);
    const srcsections s = save("compiled.rsc");
    ASSERT_FALSE(s.c.empty());
    EXPECT_NE(s.c.find(std::string("=qx_winbox_windowcreate(\"Designed\",bmp,") + (c.menu ? "bar," : "0,") +
                       c.flagstext + ",-1,-1);\n"),
              std::string::npos)
        << s.c;
    EXPECT_EQ(s.c.find("  qx_twinboxmenu *bar;\n") != std::string::npos, c.menu);
    EXPECT_NE(s.c.find("  qx_winbox_windowcreatebuttonressource(win,\"Gadget3\",\"Text\",0,6,9,0,0,0);\n"),
              std::string::npos);
    EXPECT_NE(s.c.find("(win,\"Gadget13\",\"\",26,39,&valuemin,&valuemax,10,&value,&inertia,0);\n"),
              std::string::npos)
        << "the step's number without its remark";
    int status = -1;
    const std::string said = srccompilec(folder.folder, s.c, &status);
    EXPECT_EQ(status, 0) << "menu " << c.menu << " flags " << c.flags << "\n" << said << "\n" << s.c;
  }
}

// The Kes section compiled by the engine's script compiler; Kes passes a
// variable's address by naming it, so the defaults' "&" is left out.
TEST_F(qx_winboxrscsource, kes_section_compiles_with_the_script_compiler) {
  for (int32_t flags : {0, 5, 6, 8}) {
    srcdesign(&w, flags % 2 == 0, flags);
    const srcsections s = save("kes.rsc");
    ASSERT_FALSE(s.kes.empty());
    std::string said;
    qx_tkesclass* k = srccompilekes(folder.folder, s.kes, &said);
    EXPECT_NE(k, nullptr) << "flags " << flags << "\n" << said << "\n" << s.kes;
    EXPECT_NE(s.kes.find("  bmp=qx_winbox::windowcreatebitmap(string::\"Designed\",256,128,"), std::string::npos);
    EXPECT_NE(s.kes.find("  win->windowcreatehscrollerressource(string::\"Gadget13\",string::\"\",26,39,valuemin,"
                         "valuemax,10,value,inertia,0)\n"),
              std::string::npos)
        << s.kes;
    if (k) qx_kes_free(k);
  }
}

// Names the design leaves empty get defaults, and names that are no
// identifier (a blank, a leading digit, the loop's x, two alike) are made
// ones: both sections compile whatever was typed, a bitmap field left
// empty passing 0.
TEST_F(qx_winboxrscsource, sections_compile_whatever_names_were_typed) {
  struct namecase {
    const char* name;
    const char* win;
    const char* bmp;
    const char* bar;
    const char* declared;  // the C declarations expected
  } cases[] = {
      {"all empty, as a new design", "", "", "", "  qx_twbwindow *window;\n  qx_tbitmap *windowbitmap;\n"},
      {"not identifiers", "my win", "2d", "x", "  qx_twbwindow *my_win;\n  qx_twinboxmenu *x_;\n  qx_tbitmap *_2d;\n"},
      {"the same thrice", "same", "same", "same",
       "  qx_twbwindow *same;\n  qx_twinboxmenu *same__;\n  qx_tbitmap *same_;\n"},
  };
  for (const namecase& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty menu name is a window without a menu.
    srcdesign(&w, c.bar[0] != 0, 0, c.win, c.bmp, c.bar);
    qx_str_copy(w.resources[QX_WBEDITOR_BUTTON].fields[QX_WBEDITOR_BITMAP], "");
    const srcsections s = save("names.rsc");
    EXPECT_NE(s.c.find(c.declared), std::string::npos) << s.c;
    int status = -1;
    const std::string saidc = srccompilec(folder.folder, s.c, &status);
    EXPECT_EQ(status, 0) << saidc << "\n" << s.c;
    std::string saidkes;
    qx_tkesclass* k = srccompilekes(folder.folder, s.kes, &saidkes);
    EXPECT_NE(k, nullptr) << saidkes << "\n" << s.kes;
    if (k) qx_kes_free(k);
  }
}

// An empty design: both sections whole, line by line.
TEST_F(qx_winboxrscsource, empty_design_line_by_line) {
  qx_winbox_wbeditorreset(&w);
  qx_str_copy(w.windowname, "Empty");
  qx_str_copy(w.ptrwindowname, "win");
  qx_str_copy(w.bitmapname, "bmp");
  const srcsections s = save("empty.rsc");
  const std::string name = qx_morvatin_getname();
  const std::string c = "/* " + std::string(77, '=') + " */\n/* C resource, written by " + name + " */\n/* " +
                        std::string(77, '=') +
                        " */\n\n"
                        "  qx_twbwindow *win;\n  qx_tbitmap *bmp;\n  qx_int x,y;\n\n"
                        "  bmp=qx_winbox_windowcreatebitmap(\"Empty\",256,128,0,qx_winbox_getcolor1(),"
                        "qx_winbox_getcolor2(),qx_winbox_getcolor3());\n"
                        "  win=qx_winbox_windowcreate(\"Empty\",bmp,0,qx_wbwindow_flagnone,-1,-1);\n\n"
                        "\n  x=-1;\n  y=-1;\n  do\n  {\n    qx_keyboard_inkey();\n"
                        "    qx_winbox_windowdisplay(win);\n  }while(qx_winbox_windowtest(win,&x,&y)!=-1);\n\n"
                        "  qx_winbox_windowkill(win);\n\n";
  EXPECT_EQ(s.c, c);
  const std::string kes = "/* " + std::string(79, '=') + " */\n/* Kes resource, written by " + name + " */\n/* " +
                          std::string(79, '=') +
                          " */\n\n"
                          "  dim win,qx_twbwindow:useclass win,qx_winbox\n  dim bmp,qx_tbitmap\n  dim x,int\n"
                          "  dim y,int\n\n"
                          "  bmp=qx_winbox::windowcreatebitmap(string::\"Empty\",256,128,0,qx_winbox::getcolor1(),"
                          "qx_winbox::getcolor2(),qx_winbox::getcolor3())\n"
                          "  win=qx_winbox::windowcreate(string::\"Empty\",bmp,0,qx_wbwindow_flagnone,-1,-1)\n\n"
                          "\n  x=-1\n  y=-1\n  do\n    qx_keyboard::inkey()\n    win->windowdisplay()\n"
                          "  loopwhile(win->windowtest(x,y),!=,-1)\n\n  win->windowkill()\n";
  EXPECT_EQ(s.kes, kes);
}

// Quotes, backslashes and control bytes in names and texts: escaped in C,
// doubled in Kes; a type the editor does not know
// gets no gadget line but its test lines; a Kes line longer than the
// compiler reads is named on the console and written whole.
TEST_F(qx_winboxrscsource, escaping_unknown_types_and_long_lines) {
  qx_winbox_wbeditorreset(&w);
  qx_str_copy(w.windowname, "say \"hi\" \\ now\t1");
  qx_str_copy(w.ptrwindowname, "win");
  qx_str_copy(w.bitmapname, "bmp");
  qx_twbeditorresource* r = qx_winbox_wbeditoradd(&w, 1, 2);
  r->type = QX_WBEDITOR_BUTTON;
  qx_str_copy(r->fields[QX_WBEDITOR_NAME], "a\"b");
  qx_str_copy(r->fields[QX_WBEDITOR_TEXTFIELD], "c\\d");
  qx_winbox_wbeditornormalise(r);
  r = qx_winbox_wbeditoradd(&w, 7, 8);
  r->type = QX_WBEDITOR_VSCROLLER;
  qx_str_copy(r->fields[QX_WBEDITOR_NAME], "Scroll");
  qx_winbox_wbeditornormalise(r);
  r = qx_winbox_wbeditoradd(&w, 3, 4);
  r->type = 40;
  qx_str_copy(r->fields[QX_WBEDITOR_NAME], "Odd");
  r = qx_winbox_wbeditoradd(&w, 5, 6);
  r->type = QX_WBEDITOR_TEXT;
  qx_str_copy(r->fields[QX_WBEDITOR_NAME], std::string(480, 'n').c_str());
  qx_winbox_wbeditornormalise(r);
  srcsections s;
  const std::vector<std::string> said = qx_test_printed([&] { s = save("escaped.rsc"); });
  EXPECT_NE(s.c.find("qx_winbox_windowcreate(\"say \\\"hi\\\" \\\\ now\\0111\",bmp,"), std::string::npos) << s.c;
  EXPECT_NE(s.c.find("  qx_winbox_windowcreatebuttonressource(win,\"a\\\"b\",\"c\\\\d\",0,1,2,0,0,0);\n"),
            std::string::npos);
  EXPECT_NE(s.kes.find("windowcreate(string::\"say \"\"hi\"\" \\ now\t1\",bmp,"), std::string::npos) << s.kes;
  EXPECT_NE(s.kes.find("  win->windowcreatebuttonressource(string::\"a\"\"b\",string::\"c\\d\",0,1,2,0,0,0)\n"),
            std::string::npos);
  EXPECT_NE(s.c.find("  qx_winbox_windowcreatevscrollerressource(win,\"Scroll\",\"\",7,8,&valuemin,&valuemax,"
                     "10,&value,&inertia,0);\n"),
            std::string::npos)
      << "the default step's number, without its remark";
  EXPECT_EQ(s.c.find("\"Odd\",\""), std::string::npos) << "no gadget line";
  EXPECT_NE(s.c.find("    if(qx_winbox_windowtestressource(win,\"Odd\")!=0)\n    {\n    }\n"), std::string::npos);
  EXPECT_NE(s.kes.find("    if(win->windowtestressource(string::\"Odd\"),!=,0)\n    endif\n"), std::string::npos);
  // The long name's gadget line and test line pass 511 characters: two
  // console lines, both lines whole.
  const std::string longname = std::string(480, 'n');
  EXPECT_NE(s.kes.find("  win->windowcreatetextressource(string::\"" + longname + "\",string::\"Text\",5,6,0)\n"),
            std::string::npos);
  ASSERT_EQ(said.size(), 2u);
  for (const std::string& l : said) EXPECT_NE(l.find("Kes line"), std::string::npos) << l;
}

}  // namespace
