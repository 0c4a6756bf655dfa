// The level written as a script: the exact lines (written by hand from the
// format) for an empty level and for a level with one object of each kind,
// names that would break the script's quoting or its line length, and
// level names that are no plain file names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qx_actor.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_light.h"
#include "qx_material3d.h"
#include "qx_model.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_str.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"

namespace {

// A float as the engine writes it (five digits cut, in single precision).
std::string F(float v) {
  char t[64];
  qx_str_floattodec(t, v);
  return t;
}

const std::vector<std::string> kHead = {"class baseedimporter", "", "declarefunction nothing,main,qx_tbase,ptr_tbase", "",
                                        "function main,ptr_tbase", "  dim ptr_tfield,qx_tfield"};
const std::vector<std::string> kVars = {"  dim posx,float", "  dim posy,float", "  dim posz,float", "  dim angx,int",
                                        "  dim angy,int",   "  dim angz,int",   "  dim d,int",       ""};
const std::vector<std::string> kTail = {"  return(0)", "endfunction"};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The field lines of an object of the kind whose field is empty.
std::vector<std::string> emptyfield(const std::string& kind, const std::string& var) {
  return {"    qx_field_free(qx_" + kind + "_getfield(" + var + "))",
          "    ptr_tfield=qx_field_new()",
          "    if(qx_field_getnbkey(ptr_tfield),==,0,and,qx_field_getgrapheditor(ptr_tfield),==,0,and,"
          "qx_field_gettexteditor(ptr_tfield),==,0)",
          "      qx_field_free(ptr_tfield)",
          "      qx_" + kind + "_setfield(" + var + ",0)",
          "    else",
          "      qx_" + kind + "_setfield(" + var + ",ptr_tfield)",
          "    endif"};
}

// An input of the level script's fuzz target: records of a kind byte, texts
// (16-bit length, bytes), 4-byte numbers and count bytes, in the order the
// target reads them.
struct fuzzinput {
  std::vector<uint8_t> bytes;
  fuzzinput& byte(uint8_t b) { return bytes.push_back(b), *this; }
  fuzzinput& text(const std::string& t) {
    bytes.push_back(static_cast<uint8_t>(t.size()));
    bytes.push_back(static_cast<uint8_t>(t.size() >> 8));
    bytes.insert(bytes.end(), t.begin(), t.end());
    return *this;
  }
  template <class T>
  fuzzinput& number(T v) {
    static_assert(sizeof(T) == 4);
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + 4);
    return *this;
  }
};

class qx_baseed_levelscript : public qx_test_engine {
 protected:
  qx_tbase* level = nullptr;
  void SetUp() override {
    qx_test_engine::SetUp();
    level = qx_baseed_newbase(nullptr);
    qx_base_setname(level, "town");
    qx_baseed_setptrbase(level);
  }
  void TearDown() override {
    qx_baseed_freeproject();
    qx_test_engine::TearDown();
  }
  // One object of each kind, each property away from its default; the
  // event box's radius as the box keeps it.
  static float populate(qx_tbase* level) {
    qx_base_insertmodel(level, "hero");
    qx_tmodel* m = qx_base_getnamedmodel(level, "hero");
    qx_model_setdynamiclighttype(m, 2);
    qx_model_setflagmirrorcolcylinder(m);
    qx_model_setcolcylinder(m, 180.5f, 40.0f);
    qx_tfield* f = qx_field_new();
    qx_field_insertkey(f, "hp", "10", "int");
    qx_field_setindexedkeyid(f, 0, 0x2a);
    qx_field_setindexedkeycolor(f, 0, 255, 1, 2, 3);
    qx_model_setfield(m, f);
    qx_base_insertactor(level, "guard", 0, 1.5f, -2.0f, 3.25f, 10, 20, 8191);
    qx_tactor* a = qx_base_getindexedactor(level, 0);
    qx_actor_setclassname(a, "guardai");
    qx_base_insertlight(level, "lamp");
    qx_tlight* l = qx_base_getindexedlight(level, 0);
    qx_light_enable(l);
    qx_light_setworld(l);
    qx_light_unsetactor(l);
    qx_light_unsetshadow(l);
    qx_light_setfirstpos(l, 0.0f, 100.0f, -5.5f);
    qx_light_setradius(l, 500.0f);
    qx_light_setcolor(l, 255, 128, 0);
    qx_base_insertshadow(level, "sector1", "table");
    qx_base_insertbitmap(level, qx_bitmap_create("sky", 8, 8, 16));
    qx_tmaterial3d* mat = qx_base_getindexedbitmapmaterial3d(level, 0);
    qx_material3d_disableanimation(mat);
    qx_material3d_setanimationtypewave(mat);
    qx_material3d_setanimationspeed(mat, 3);
    qx_material3d_setanimationsize(mat, 2, 5);
    qx_material3d_setmipmap(mat, 1);
    qx_material3d_setdynamic(mat, 0);
    qx_tpath* p = qx_path_new();
    qx_path_setname(p, "patrol");
    qx_path_setanimationspeed(p, 4);
    qx_path_insertkey(p, 0);
    qx_path_setkey(p, 0, -10.75f, 20.5f, 0.0f, 1, 2, 3);
    qx_base_insertpath(level, p);
    qx_teventbox* e = qx_eventbox_new();
    qx_eventbox_setname(e, "door");
    qx_eventbox_disable(e);
    qx_eventbox_setfirstpos(e, 1.0f, 2.0f, 3.0f);
    qx_eventbox_settype(e, 1);
    // The box keeps its radius and size together: the size set last decides both.
    qx_eventbox_setradius(e, 64.0f);
    qx_eventbox_setsize(e, 10.0f, 20.0f, 30.0f);
    qx_eventbox_setang(e, 0, 4096, -1);
    qx_eventbox_setcollisionid(e, 7);
    qx_base_inserteventbox(level, e);
    return qx_eventbox_getradius(e);
  }
  static std::vector<std::string> script(const std::string& file) {
    std::vector<uint8_t> b = qx_test_readfile(file);
    std::vector<std::string> out(1);
    for (uint8_t c : b) {
      if (c == '\n') out.emplace_back();
      else out.back() += static_cast<char>(c);
    }
    return out;
  }
};

TEST_F(qx_baseed_levelscript, an_empty_level) {
  std::vector<std::string> printed = qx_test_printed(qx_baseed_exportlevel);
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(script("town.cfg"), kHead + kVars + kTail);
}

TEST_F(qx_baseed_levelscript, one_object_of_each_kind) {
  const float radius = populate(level);
  qx_baseed_exportlevel();
  const std::vector<std::string> expect =
      kHead +
      std::vector<std::string>{"  dim ptr_tmodel,qx_tmodel", "  dim ptr_tactor,qx_tactor", "  dim ptr_tlight,qx_tlight",
                               "  dim ptr_tbitmap,qx_tbitmap", "  dim ptr_tmaterial3d,qx_tmaterial3d",
                               "  dim ptr_tpath,qx_tpath", "  dim ptr_teventbox,qx_teventbox"} +
      kVars +
      std::vector<std::string>{
          "  ptr_tmodel=qx_base_getnamedmodel(ptr_tbase,string::\"hero\")",
          "  if(ptr_tmodel,==,0)",
          "    qx_baseed_projectimportasset(string::\"Model:hero\")",
          "  endif",
          "  ptr_tmodel=qx_base_getnamedmodel(ptr_tbase,string::\"hero\")",
          "  if(ptr_tmodel,!=,0)",
          "    qx_model_setdynamiclighttype(ptr_tmodel,2)",
          "    qx_model_setflagmirrorcolcylinder(ptr_tmodel)",
          "    qx_model_unsetflagdynamiccollision(ptr_tmodel)",
          "    qx_model_setcolcylinder(ptr_tmodel," + F(180.5f) + "," + F(40.0f) + ")",
          "    qx_field_free(qx_model_getfield(ptr_tmodel))",
          "    ptr_tfield=qx_field_new()",
          "    qx_field_insertkey(ptr_tfield,string::\"hp\",string::\"10\",string::\"int\")",
          "    qx_field_setindexedkeyid(ptr_tfield,qx_field_getnbkey(ptr_tfield)-1,0x0000002a)",
          "    qx_field_setindexedkeycolor(ptr_tfield,qx_field_getnbkey(ptr_tfield)-1,255,1,2,3)",
          "    if(qx_field_getnbkey(ptr_tfield),==,0,and,qx_field_getgrapheditor(ptr_tfield),==,0,and,"
          "qx_field_gettexteditor(ptr_tfield),==,0)",
          "      qx_field_free(ptr_tfield)",
          "      qx_model_setfield(ptr_tmodel,0)",
          "    else",
          "      qx_model_setfield(ptr_tmodel,ptr_tfield)",
          "    endif",
          "  endif",
          "",
          "  ptr_tactor=qx_base_getnamedactor(ptr_tbase,string::\"guard\")",
          "  if(ptr_tactor,==,0)",
          "    qx_base_insertactor(ptr_tbase,string::\"guard\",0,0.0,0.0,0.0,0,0,0)",
          "  endif",
          "  ptr_tactor=qx_base_getnamedactor(ptr_tbase,string::\"guard\")",
          "  if(ptr_tactor,!=,0)",
          "    qx_actor_setmodelname(ptr_tbase,ptr_tactor,string::\"hero\")",
          "    qx_actor_setclassname(ptr_tactor,string::\"guardai\")",
          "    qx_actor_setfirstpos(ptr_tactor," + F(1.5f) + "," + F(-2.0f) + "," + F(3.25f) + ")",
          "    qx_actor_setfirstang(ptr_tactor,10,20,8191)"} +
      emptyfield("actor", "ptr_tactor") +
      std::vector<std::string>{
          "  endif",
          "",
          "  ptr_tlight=qx_base_getnamedlight(ptr_tbase,string::\"lamp\")",
          "  if(ptr_tlight,==,0)",
          "    qx_base_insertlight(ptr_tbase,string::\"lamp\")",
          "  endif",
          "  ptr_tlight=qx_base_getnamedlight(ptr_tbase,string::\"lamp\")",
          "  if(ptr_tlight,!=,0)",
          "    qx_light_enable(ptr_tlight)",
          "    qx_light_setworld(ptr_tlight)",
          "    qx_light_unsetactor(ptr_tlight)",
          "    qx_light_unsetshadow(ptr_tlight)",
          "    qx_light_setfirstpos(ptr_tlight," + F(0.0f) + "," + F(100.0f) + "," + F(-5.5f) + ")",
          "    qx_light_setradius(ptr_tlight," + F(500.0f) + ")",
          "    qx_light_setcolor(ptr_tlight,255,128,0)",
          "  endif",
          "",
          "  if(qx_base_getshadowindex(ptr_tbase,string::\"sector1\",string::\"table\"),==,-1)",
          "    qx_base_insertshadow(ptr_tbase,string::\"sector1\",string::\"table\")",
          "  endif",
          "",
          "  ptr_tbitmap=qx_base_getnamedbitmap(ptr_tbase,string::\"sky\")",
          "  if(ptr_tbitmap,==,0)",
          "  qx_baseed_projectimportasset(string::\"Bitmap:sky\")",
          "  endif",
          "  ptr_tbitmap=qx_base_getnamedbitmap(ptr_tbase,\"sky\")",
          "  if(ptr_tbitmap,!=,0)",
          "    ptr_tmaterial3d=qx_base_getnamedbitmapmaterial3d(ptr_tbase,\"sky\")",
          "    qx_material3d_disableanimation(ptr_tmaterial3d)",
          "    qx_material3d_setanimationtypewave(ptr_tmaterial3d)",
          "    qx_material3d_setanimationspeed(ptr_tmaterial3d,3)",
          "    qx_material3d_setanimationsize(ptr_tmaterial3d,2,5)",
          "    qx_material3d_setmipmap(ptr_tmaterial3d,1)",
          "    qx_material3d_setdynamic(ptr_tmaterial3d,0)",
          "  endif",
          "",
          "  ptr_tpath=qx_base_getnamedpath(ptr_tbase,\"patrol\")",
          "  if(ptr_tpath,==,0)",
          "    ptr_tpath=qx_path_new()",
          "    qx_path_setname(ptr_tpath,string::\"patrol\")",
          "    qx_base_insertpath(ptr_tbase,ptr_tpath)",
          "  endif",
          "  ptr_tpath=qx_base_getnamedpath(ptr_tbase,\"patrol\")",
          "  if(ptr_tpath,!=,0)",
          "    qx_path_setanimationspeed(ptr_tpath,4)",
          "    if(qx_path_getnbkey(ptr_tpath),==,1)",
          "      d=0",
          "    else",
          "      d=1",
          "    endif",
          "    if(d,==,0)",
          "      qx_path_getkey(ptr_tpath,0,posx,posy,posz,angx,angy,angz)",
          "    if(casttoint(posx),!=,-10)",
          "      d=1",
          "    elseif(casttoint(posy),!=,20)",
          "      d=1",
          "    elseif(casttoint(posz),!=,0)",
          "      d=1",
          "    elseif(angx,!=,1)",
          "      d=1",
          "    elseif(angy,!=,2)",
          "      d=1",
          "    elseif(angz,!=,3)",
          "      d=1",
          "    endif",
          "    endif",
          "    if(d,==,1)",
          "      qx_path_deleteall(ptr_tpath)",
          "      qx_path_insertkey(ptr_tpath,qx_path_getnbkey(ptr_tpath))",
          "      qx_path_setkey(ptr_tpath,qx_path_getnbkey(ptr_tpath)-1," + F(-10.75f) + "," + F(20.5f) + "," + F(0.0f) + ",1,2,3)",
          "    endif",
          "  endif",
          "",
          "  ptr_teventbox=qx_base_getnamedeventbox(ptr_tbase,string::\"door\")",
          "  if(ptr_teventbox,==,0)",
          "    ptr_teventbox=qx_eventbox_new()",
          "    qx_eventbox_setname(ptr_teventbox,string::\"door\")",
          "    qx_base_inserteventbox(ptr_tbase,ptr_teventbox)",
          "  endif",
          "  ptr_teventbox=qx_base_getnamedeventbox(ptr_tbase,string::\"door\")",
          "  if(ptr_teventbox,!=,0)",
          "    qx_eventbox_disable(ptr_teventbox)",
          "    qx_eventbox_setfirstpos(ptr_teventbox," + F(1.0f) + "," + F(2.0f) + "," + F(3.0f) + ")",
          "    qx_eventbox_settype(ptr_teventbox,1)",
          "    qx_eventbox_setradius(ptr_teventbox," + F(radius) + ")",
          "    qx_eventbox_setsize(ptr_teventbox," + F(10.0f) + "," + F(20.0f) + "," + F(30.0f) + ")",
          "    qx_eventbox_setang(ptr_teventbox,0,4096,-1)",
          "    qx_eventbox_setcollisionid(ptr_teventbox,7)"} +
      emptyfield("eventbox", "ptr_teventbox") + std::vector<std::string>{"  endif", ""} + kTail;
  std::vector<std::string> got = script("town.cfg");
  EXPECT_EQ(got, expect);
  // The same level as the fuzz target builds it.
  fuzzinput seed;
  seed.byte(0).text("hero").byte(1).text("hp").text("10").text("int");
  seed.byte(1).text("guard").text("guardai").number(1.5f).number(-2.0f).number(3.25f).number(10).number(20);
  seed.number(8191).byte(0);
  seed.byte(2).text("lamp").number(0.0f).number(100.0f).number(-5.5f).number(500.0f);
  seed.byte(3).text("sector1").text("table").byte(4).text("sky");
  seed.byte(5).text("patrol").byte(1).number(-10.75f).number(20.5f).number(0.0f).number(1).number(2).number(3);
  seed.byte(6).text("door").number(1.0f).number(2.0f).number(3.0f).number(0).number(4096).number(-1).byte(0);
  qx_test_fuzzseed("levelscript", "each_kind", seed.bytes);
  // A second bitmap of the same name takes the first one's place.
  seed.byte(4).text("sky");
  qx_test_fuzzseed("levelscript", "bitmap_twice", seed.bytes);
  for (size_t i = 0; i < std::min(got.size(), expect.size()); ++i)
    if (got[i] != expect[i]) {
      ADD_FAILURE() << "first difference at line " << i << ": " << got[i];
      break;
    }
}

TEST_F(qx_baseed_levelscript, names_that_would_break_the_script) {
  struct namecase {
    std::string name;
    const char* line;      // the actor's lookup line expected; "" when the block is left out
    const char* printed;   // the console line; "" none
  };
  const namecase cases[] = {
      {"say \"hi\", # now", "  ptr_tactor=qx_base_getnamedactor(ptr_tbase,string::\"say \"\"hi\"\", # now\")", ""},
      {"two\r\nlines", "  ptr_tactor=qx_base_getnamedactor(ptr_tbase,string::\"two  lines\")",
       "qx_baseed_exportlevel() warning: line break or tab in a name or value replaced by a blank!"},
      // The compiler reads a tab as a blank: the script is told so.
      {"tab\there", "  ptr_tactor=qx_base_getnamedactor(ptr_tbase,string::\"tab here\")",
       "qx_baseed_exportlevel() warning: line break or tab in a name or value replaced by a blank!"},
      // Other control bytes reach the compiler as they are and are found again.
      {"bel\x01\x1f\x7f", "  ptr_tactor=qx_base_getnamedactor(ptr_tbase,string::\"bel\x01\x1f\x7f\")", ""},
      {std::string(500, 'n'), "", "qx_baseed_exportlevel() error: line too long, object left out!"},
  };
  qx_base_insertmodel(level, "m");
  for (const namecase& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    while (qx_base_getnbactor(level)) qx_base_deleteactor(level, 0);
    qx_base_insertactor(level, c.name.c_str(), 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(qx_base_getnbactor(level), 1);
    std::vector<std::string> printed = qx_test_printed(qx_baseed_exportlevel);
    bool found = false, named = false;
    for (const std::string& l : script("town.cfg")) {
      found |= c.line[0] && l == c.line;
      named |= l.find(c.name.substr(0, 3)) != std::string::npos;
    }
    EXPECT_EQ(found, c.line[0] != 0);
    // A block left out leaves nothing of the object behind.
    EXPECT_EQ(named, c.line[0] != 0);
    EXPECT_EQ(printed, c.printed[0] ? std::vector<std::string>{c.printed} : std::vector<std::string>{});
    // The name as an actor's, a field key's and an event box's for the fuzz target.
    fuzzinput seed;
    seed.byte(1).text(c.name).text(c.name).number(0.0f).number(0.0f).number(0.0f).number(0).number(0).number(0);
    seed.byte(1).text(c.name).text("1").text("int");
    seed.byte(6).text(c.name).number(0.0f).number(0.0f).number(0.0f).number(0).number(0).number(0).byte(0);
    qx_test_fuzzseed("levelscript", "name" + std::to_string(&c - cases), seed.bytes);
  }
}

// The written script compiles with the standard header alone (it names the
// engine's record types and declares none of them). Run on the level it came
// from it finds every object and creates none; run on an empty level it
// rebuilds every object, so that level writes the same script again. The
// level holds no model or bitmap: a missing one is brought in by the asset
// import, whose operation scripts cannot call yet. Its light is set up
// through the light operations on the level's own light.
TEST_F(qx_baseed_levelscript, the_written_script_compiles_and_rebuilds_the_level) {
  populate(level);
  qx_base_deletemodel(level, 0);
  qx_base_deletebitmap(level, 0);
  ASSERT_GT(qx_base_getnblight(level), 0);
  qx_baseed_exportlevel();
  const std::vector<std::string> written = script("town.cfg");
  const auto counts = [](qx_tbase* b) {
    return std::vector<int32_t>{qx_base_getnbmodel(b),  qx_base_getnbactor(b), qx_base_getnblight(b),
                                qx_base_getnbshadow(b), qx_base_getnbbitmap(b), qx_base_getnbpath(b),
                                qx_base_getnbeventbox(b)};
  };
  const std::vector<int32_t> before = counts(level);
  std::vector<std::string> printed = qx_test_printed(qx_baseed_importlevel);
  EXPECT_EQ(printed, std::vector<std::string>{});
  EXPECT_EQ(counts(level), before);
  qx_baseed_exportlevel();
  EXPECT_EQ(script("town.cfg"), written);

  qx_tbase* bare = qx_baseed_newbase(nullptr);
  qx_base_setname(bare, "town");
  qx_baseed_setptrbase(bare);
  printed = qx_test_printed(qx_baseed_importlevel);
  EXPECT_EQ(printed, std::vector<std::string>{});
  EXPECT_EQ(counts(bare), before);
  qx_baseed_exportlevel();
  EXPECT_EQ(script("town.cfg"), written);
  qx_baseed_setptrbase(level);
  qx_base_free(bare);
}

// A path-finding graph is declared for and nothing more: the script has no
// operation for graphs, so it neither finds nor makes one; it compiles (its
// only words are the warnings of variables a script this small leaves
// unused, the graph's among them) and the level keeps its graph.
TEST_F(qx_baseed_levelscript, a_path_finding_graph_is_declared_and_left_alone) {
  qx_tpathfind* graph = qx_pathfind_new();
  qx_pathfind_setname(graph, "streets");
  qx_base_insertpathfind(level, graph);
  qx_baseed_exportlevel();
  EXPECT_EQ(script("town.cfg"), kHead + std::vector<std::string>{"  dim ptr_tfind,qx_tpathfind"} + kVars + kTail);
  const std::vector<std::string> printed = qx_test_printed(qx_baseed_importlevel);
  bool graphunused = false;
  for (const std::string& line : printed) {
    EXPECT_TRUE(line.rfind("Warning: 'endfunction', local variable not used: ", 0) == 0 || line == "Line:17" ||
                line == "endfunction")
        << line;
    graphunused = graphunused || line == "Warning: 'endfunction', local variable not used: ptr_tfind.";
  }
  EXPECT_TRUE(graphunused) << "the graph's variable declared";
  ASSERT_EQ(qx_base_getnbpathfind(level), 1);
  EXPECT_EQ(qx_base_getindexedpathfind(level, 0), graph);
}

// The import runs the level's script on the level being edited, given as
// main's one argument; a missing file or a script that does not compile
// changes nothing.
TEST_F(qx_baseed_levelscript, the_import_runs_the_script_on_the_level) {
  qx_baseed_importlevel();
  EXPECT_EQ(qx_base_getnblight(level), 0);
  qx_test_writefile("town.cfg", qx_test_bytes("class baseedimporter\n\nthis is no script\n"));
  qx_test_printed(qx_baseed_importlevel);
  EXPECT_EQ(qx_base_getnblight(level), 0);
  qx_test_writefile("town.cfg", qx_test_bytes("class baseedimporter\n\ndeclarefunction nothing,main,void,ptr_tbase\n\n"
                                              "function main,ptr_tbase\n  qx_base_insertlight(ptr_tbase,\"made\")\n"
                                              "  return(0)\nendfunction\n"));
  std::vector<std::string> printed = qx_test_printed(qx_baseed_importlevel);
  EXPECT_TRUE(printed.empty()) << printed[0];
  ASSERT_EQ(qx_base_getnblight(level), 1);
  EXPECT_STREQ(qx_light_getname(qx_base_getindexedlight(level, 0)), "made");
}

TEST_F(qx_baseed_levelscript, a_level_name_that_is_no_plain_file_name_is_refused) {
  for (const char* name : {"../town", "dir/town", "dir\\town", "", "a\nb", ".."}) {
    SCOPED_TRACE(name);
    qx_base_setname(level, name);
    std::vector<std::string> printed = qx_test_printed(qx_baseed_exportlevel);
    EXPECT_EQ(printed, std::vector<std::string>{"qx_baseed_levelscript() error: the level's name is not a file name!"});
  }
  EXPECT_EQ(qx_test_listfolder("."), std::vector<std::string>{});
}

}  // namespace

// Random names of every byte but line ends, tabs (written as blanks, the
// table above, so the script finds such a name no more) and zero, up to 600
// characters: whatever the names, the written script
// compiles (objects too long for a line are left out) and, run on the level
// it came from, finds every object written and creates none.
TEST_F(qx_baseed_levelscript, scripts_of_random_names_compile_and_create_nothing) {
  populate(level);
  qx_base_deletemodel(level, 0);
  qx_base_deletebitmap(level, 0);
  uint32_t seed = 20261215;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  auto randomname = [&] {
    std::string name;
    const uint32_t length = next() % 8 == 0 ? 400 + next() % 200 : next() % 40;
    while (name.size() < length) {
      const char c = static_cast<char>(next() % 255 + 1);
      if (c != '\n' && c != '\r' && c != '\t') name += c;
    }
    return name;
  };
  auto counts = [&] {
    return std::vector<int32_t>{qx_base_getnblight(level), qx_base_getnbpath(level), qx_base_getnbeventbox(level)};
  };
  const std::vector<int32_t> before = counts();
  for (int32_t round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    qx_light_setname(qx_base_getindexedlight(level, 0), randomname().c_str());
    qx_path_setname(qx_base_getindexedpath(level, 0), randomname().c_str());
    qx_eventbox_setname(qx_base_getindexedeventbox(level, 0), randomname().c_str());
    qx_baseed_exportlevel();
    // Warnings (variables a left-out object leaves unused) are fine; errors are not.
    for (const std::string& line : qx_test_printed(qx_baseed_importlevel))
      EXPECT_NE(line.rfind("Error", 0), 0u) << line;
    EXPECT_EQ(counts(), before);
  }
}
