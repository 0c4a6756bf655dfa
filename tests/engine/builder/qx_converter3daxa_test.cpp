// AXA scene scripts: the reader's commands at their edges (case, missing
// arguments, switches, quotes, where it starts and stops, target files kept
// inside the script's folder), the writer's lines against the independent
// Python reference, and a scene written and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_converter3d.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_importer3d.h"
#include "qx_kesbind.h"
#include "qx_material3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_importer.h"
#include "qx_test_python.h"
#include "qx_test_scn3d.h"
#include "qx_xarray.h"

namespace {

// The cast is unchecked, so T must be what the list really holds: objects, materials, faces,
// vertices, keys and segments here, and plain char for the attribute lines, which are kept as
// text.
template <class T>
T* axatestcell(qx_txarray* list, int32_t i) {
  return static_cast<T*>(qx_xarray_getcell(list, i, 0));
}

std::string axatestint(int32_t v) { return std::to_string(v); }

// One script and the text its description must reduce to. The check picks the few fields that
// matter and joins them into one string, so that a case needs a single comparison. The runner also
// looks into the expected text: a "[]" in it stands for a dropped target and changes how many
// console lines are demanded.
struct axatestcase {
  const char* name;
  const char* script;
  std::function<std::string(qx_timporter3d*)> check;
  const char* expected;
};

qx_timporter3dobj* axatestobj(qx_timporter3d* d, int32_t i) { return axatestcell<qx_timporter3dobj>(d->objects, i); }
qx_timporter3dmaterial* axatestmaterial(qx_timporter3d* d, int32_t i) {
  return axatestcell<qx_timporter3dmaterial>(d->materials, i);
}

}  // namespace

TEST(qx_converter3d_axa, the_reader_commands_at_their_edges) {
  qx_test_folder folder;
  qx_test_importersettings settings(qx_test_importerplain());
  const axatestcase cases[] = {
      {"lines before axa_start do nothing; a second axa_start starts nothing; axa_end stops",
       "object(\"early\",0,0,0)\naxa_start()\nobject(\"one\",1,2,3)\naxa_start()\nobject(\"two\",0,0,0)\n"
       "axa_end()\nobject(\"late\",0,0,0)\n",
       [](qx_timporter3d* d) {
         // Both names in one list show that the second axa_start kept the description already
         // begun; a new one would have lost "one". "early" and "late" are missing because they
         // stand outside the start and end.
         std::string out;
         for (int32_t i = 0; i < qx_xarray_getnbcell(d->objects); i++) out += axatestobj(d, i)->name + std::string(" ");
         return out;
       },
       "one two "},
      {"commands ignore the case of their word; the radiosity spelling",
       "axa_start()\nSCENE_WELDING(7)\nScene_RadiosityItreration(5)\nscene_crunch(9)\n",
       [](qx_timporter3d* d) {
         // The crunch of 9 comes back as 5 although the reader hands its number on unchanged, as
         // the recorded calls below show with 31 for 0x1F. The change is therefore made by the
         // description's operation, not by the reader.
         return axatestint(d->welding) + " " + axatestint(d->radiosityiteration) + " " + axatestint(d->crunch);
       },
       "7 5 5"},
      {"the ambient light takes its second to fourth arguments",
       "axa_start()\nscene_ambientlight(9,10,20,30)\n",
       [](qx_timporter3d* d) {
         // The leading 9 must appear nowhere: the colour is arguments two to four, so 9,10,20,30
         // gives 10,20,30.
         return axatestint(d->ambientr) + "," + axatestint(d->ambientg) + "," + axatestint(d->ambientb);
       },
       "10,20,30"},
      {"the writer's three-argument ambient line reads 0, 0, 0",
       "axa_start()\nscene_ambientlight(9,10,20,30)\nscene_ambientlight(0,0,0)\n",
       [](qx_timporter3d* d) {
         // With three arguments the fourth is missing and reads as 0. The first line sets 10,20,30
         // beforehand, so the zeros must come from the second line and cannot be values left from
         // the start.
         return axatestint(d->ambientr) + "," + axatestint(d->ambientg) + "," + axatestint(d->ambientb);
       },
       "0,0,0"},
      {"a face_color line with and without its leading comma",
       "axa_start()\nobject(\"o\",0,0,0)\nface(0,0,0,1,0,0,0,1,0,0,0,0,\"m\")\nface_color(,1,2,3,4,5,6,7,8,9)\n"
       "face(0,0,0,1,0,0,0,1,0,0,0,0,\"m\")\nface_color(1,2,3,4,5,6,7,8,9)\n",
       [](qx_timporter3d* d) {
         std::string out;
         for (int32_t f = 0; f < 2; f++) {
           auto* face = axatestcell<qx_timporter3dface>(axatestobj(d, 0)->faces, f);
           // One digit from each corner shows a shifted reading: arguments 1, 5 and 9 are the red
           // of corner 0, the green of corner 1 and the blue of corner 2, hence "159". If the
           // empty argument before the leading comma were counted, the first face would give
           // "048".
           out += axatestint(face->corner[0].r) + axatestint(face->corner[1].g) + axatestint(face->corner[2].b) + " ";
         }
         return out;
       },
       "159 159 "},
      {"an animation switch of 0 changes nothing",
       "axa_start()\nmaterial(\"m\")\nmaterial_animscroll(0,256,0,0)\nmaterial_animwave(1,256,3,4)\n",
       [](qx_timporter3d* d) {
         // The scroll line has switch 0 and sizes 0, 0; the wave line has switch 1 and sizes 3, 4.
         // The text "01 256 34" is scroll off, wave on, the speed, then both sizes.
         auto* m = axatestmaterial(d, 0);
         return axatestint(m->animscroll) + axatestint(m->animwave) + " " + axatestint(m->animspeed) + " " +
                axatestint(m->animsizex) + axatestint(m->animsizey);
       },
       "01 256 34"},
      {"a face of ten arguments has no material name; a vertex without its parenthesis loses its last value",
       "axa_start()\nmaterial(\"m\")\nobject(\"o\",0,0,0)\nface(0,0,0,1,0,0,0,1,0,\"m\")\nvertex(1,2,3\n",
       [](qx_timporter3d* d) {
         // The material name is the thirteenth argument of a face, so a name in tenth place is not
         // seen and the material stays unused. The face adds three vertices of its own, which
         // makes the separate vertex number 3. Its y is 2, but its last value, cut off by the
         // missing parenthesis, reads as 0: together "0 20".
         auto* v = axatestcell<qx_timporter3dvertex>(axatestobj(d, 0)->vertices, 3);
         return axatestint(axatestmaterial(d, 0)->used) + " " + axatestint(static_cast<int32_t>(v->y)) +
                axatestint(static_cast<int32_t>(v->z));
       },
       "0 20"},
      {"quotes doubled inside a text; commas and blanks kept inside quotes; hexadecimal and truncated numbers",
       "axa_start()\nmaterial(\"say \"\"hi\"\", you\")\nobject(\"o\",0,0,0)\nobject_collisionid(0x10)\n"
       "object_lod(2.9)\nscene_insertcameraangle(1,2,3,4.7,-5.2,6)\n",
       [](qx_timporter3d* d) {
         // Numbers are cut towards zero: 2.9 gives 2, 4.7 gives 4 and -5.2 gives -5. The casts
         // here would hide a fraction kept in the key, but the table of recorded calls shows that
         // 4 and -5 are what the operation receives.
         auto* k = axatestcell<qx_timporter3dkey>(d->camerakeys, 0);
         return std::string(axatestmaterial(d, 0)->name) + " " + axatestint(axatestobj(d, 0)->collisionid) + " " +
                axatestint(axatestobj(d, 0)->lod) + " " + axatestint(static_cast<int32_t>(k->r[0])) +
                axatestint(static_cast<int32_t>(k->r[1]));
       },
       "say \"hi\", you 16 2 4-5"},
      {"the scene is named after the script for an exporter's placeholder name; attributes keep the line",
       "axa_start()\nscene(\"gmaxscene\")\nattribute(\"key\",1)\nskin(\"ignored\")\n",
       [](qx_timporter3d* d) {
         // "reader" is the script's own file name without its extension, so this case depends on
         // the name under which the loop writes every script.
         return std::string(d->name) + " | " + axatestcell<char>(d->attributes, 0) + " | " +
                axatestint(qx_xarray_getnbcell(d->skins));
       },
       "reader | attribute(\"key\",1) | 0"},
      {"target files stay inside the script's folder",
       "axa_start()\nscene_targetfile(\"../up.scn\")\nscene_targetworld3dfile(\"/abs/w.wld\")\n"
       "scene_insertanimsegment(\"sub/..\\\\..\\\\x.scn\",1,2)\nscene_insertanimsegment(\"anim/walk.scn\",1,2)\n",
       [](qx_timporter3d* d) {
         // A dropped target leaves an empty name, not a missing entry: the refused segment still
         // takes cell 0 and "anim/walk.scn" stays in cell 1. The refused paths climb with forward
         // slashes, climb with backslashes after a harmless first folder, or are absolute.
         return std::string("[") + d->targetfile + "][" + d->targetworld3dfile + "][" +
                axatestcell<qx_timporter3danimsegment>(d->segments, 0)->file + "][" +
                axatestcell<qx_timporter3danimsegment>(d->segments, 1)->file + "]";
       },
       "[][][][anim/walk.scn]"},
      {"kept targets",
       "axa_start()\nscene_targetfile(\"out/hall.scn\")\nscene_targetworld3dfile(\"hall.wld\")\n",
       [](qx_timporter3d* d) { return std::string(d->targetfile) + " " + d->targetworld3dfile; },
       "out/hall.scn hall.wld"},
  };
  // The scripts share one file name, so each round replaces the script of the round before.
  for (const axatestcase& c : cases) {
    SCOPED_TRACE(c.name);
    qx_test_writefile("reader.axa", qx_test_bytes(c.script));
    // The index in the seed's name is the distance of c from the start of the array, which works
    // only while c is a reference into cases and not a copy.
    qx_test_fuzzseed("axa", "case" + std::to_string(&c - cases), qx_test_bytes(c.script));
    qx_timporter3d* d = nullptr;
    const std::vector<std::string> said = qx_test_printed([&] { d = qx_converter3d_preimportaxa("reader.axa"); });
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(c.check(d), c.expected);
    // The one case with "[]" in its text drops three targets: the scene file, the world file and
    // the first segment. Every other case must print nothing. A new case that drops another number
    // of targets needs this rule changed.
    const bool dropped = std::string(c.expected).find("[]") != std::string::npos;
    EXPECT_EQ(said.size(), dropped ? 3u : 0u) << "one line per target dropped";
    qx_importer3d_free(d);
  }
  // No description without a file, with an empty one or without axa_start.
  EXPECT_EQ(qx_converter3d_preimportaxa("missing.axa"), nullptr);
  qx_test_writefile("empty.axa", {});
  EXPECT_EQ(qx_converter3d_preimportaxa("empty.axa"), nullptr);
  // The object line is well formed, but without axa_start no description is ever made, so there is
  // nothing to return.
  qx_test_writefile("nostart.axa", qx_test_bytes("object(\"o\",0,0,0)\n"));
  EXPECT_EQ(qx_converter3d_preimportaxa("nostart.axa"), nullptr);
  EXPECT_EQ(qx_converter3d_importaxa("missing.axa"), nullptr);
}

namespace {

// The recording stand-in for the description: each call as the text
// "name(arguments)", its description "d", another pointer "p" or "0",
// texts quoted, floats as %g.
std::vector<std::string>& axarecorded() {
  // The recording functions are plain function pointers without any context, so they share this
  // one list. It grows over all readings; whoever starts a reading clears it first.
  static std::vector<std::string> calls;
  return calls;
}
// Only the address counts. The recording operations print or return it and do not look behind it,
// so a single char can pose as a description as long as no real operation is given it.
char axastandin;  // what the stand-in's new answers

// Each operation of the list becomes a pair of its address and its name. The cast to one common
// pointer type lets functions of different signatures share the table; the pointers are compared
// only and must not be called through that type.
#define QX_TEST_NAMED(fn) {reinterpret_cast<void (*)()>(&::fn), #fn},
const std::vector<std::pair<void (*)(), std::string>> kAxaNamed = {QX_IMPORTER3D_GFUNCS(QX_TEST_NAMED)};
#undef QX_TEST_NAMED

// The order of the branches matters: const char* is a pointer too and would print as "p" if the
// pointer branch came first. A null text prints as "\"\"", just like an empty one, so the tables
// cannot tell these two apart.
template <class T>
std::string axaargument(T v) {
  if constexpr (std::is_same_v<T, const char*>) {
    return std::string("\"") + (v ? v : "") + "\"";
  } else if constexpr (std::is_same_v<T, float>) {
    char t[32];
    // %g keeps six significant digits, so floats in the tables must be short ones: 2.5 stays "2.5"
    // and 1e38 becomes "1e+38".
    std::snprintf(t, sizeof t, "%g", v);
    return t;
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<const void*>(v) == &axastandin ? "d" : v ? "p" : "0";
  } else {
    return std::to_string(v);
  }
}

template <auto F>
struct axarecord;
// With the operation itself as template argument, each one gets its own static function of exactly
// the same signature, which can therefore take its place in the table of operations. The function
// knows which operation it stands for through F alone.
template <class R, class... A, R (*F)(A...)>
struct axarecord<F> {
  static R call(A... a) {
    std::string line;
    for (const auto& [f, name] : kAxaNamed)
      if (f == reinterpret_cast<void (*)()>(F)) line = name;
    line += "(";
    ((line += axaargument(a) + ","), ...);
    // Every argument is followed by a comma and the last comma is taken off again. Without
    // arguments the line still ends in "(", which the test leaves alone, giving
    // "qx_importer3d_new()".
    if (line.back() == ',') line.pop_back();
    axarecorded().push_back(line + ")");
    if constexpr (std::is_same_v<R, qx_timporter3d*>) return reinterpret_cast<qx_timporter3d*>(&axastandin);
    else if constexpr (!std::is_void_v<R>) return R{};
  }
};

#define QX_TEST_RECORDED(fn) &axarecord<&::fn>::call,
// The table is filled by position, so the fields of qx_timporter3doperations must stand in the
// order of the list. The compiler notices a swap only where the signatures differ; two setters of
// the same signature could change places silently, and the recorded names would then reveal it.
constexpr qx_timporter3doperations kAxaRecording = {QX_IMPORTER3D_GFUNCS(QX_TEST_RECORDED)};
#undef QX_TEST_RECORDED

// The calls one line makes after axa_start.
std::vector<std::string> axacalls(const std::string& line) {
  // The line under test is the second of the file; axa_start before it creates the description
  // that shows as "d" in the calls.
  qx_test_writefile("reader.axa", qx_test_bytes(("axa_start()\n" + line + "\n").c_str()));
  axarecorded().clear();
  EXPECT_EQ(reinterpret_cast<void*>(qx_converter3d_readaxa("reader.axa", &kAxaRecording)), &axastandin);
  std::vector<std::string> calls = axarecorded();
  EXPECT_FALSE(calls.empty());
  // The first call has to be the creation of the description and is taken off, so the tables list
  // only what the line itself causes. The test for an empty list keeps front and erase from
  // touching an element that does not exist.
  if (!calls.empty()) {
    EXPECT_EQ(calls.front(), "qx_importer3d_new()");
    calls.erase(calls.begin());
  }
  return calls;
}

}  // namespace

// Every command of a script against the description's operations it
// calls, with the arguments it reads, through a recording stand-in.
TEST(qx_converter3d_axa, every_command_calls_its_operation) {
  qx_test_folder folder;
  using calls = std::vector<std::string>;
  // An empty want means that the line is read but calls nothing. Animation switches are tested and
  // not passed on: 0 suppresses the call, while 1 and 2 both allow it. The face row shows
  // arguments ten to twelve being skipped before the name, and the merge row gives a null scene
  // because the file does not exist.
  const struct {
    const char* line;
    calls want;
  } rows[] = {
      {"scene(\"hall\")", {"qx_importer3d_scenesetname(d,\"hall\",\"reader.axa\")"}},
      {"scene_targetfile(\"out/a.scn\")", {"qx_importer3d_scenesettargetfile(d,\"out/a.scn\")"}},
      {"scene_targetworld3dfile(\"a.wld\")", {"qx_importer3d_scenesettargetworld3dfile(d,\"a.wld\")"}},
      {"scene_ambientlight(9,10,20,30)", {"qx_importer3d_scenesetambientlight(d,10,20,30)"}},
      {"scene_insertanimsegment(\"walk.scn\",10,19)", {"qx_importer3d_sceneinsertanimsegment(d,\"walk.scn\",10,19)"}},
      {"scene_mergescene(\"missing.scn\")", {"qx_importer3d_scenemergescene(d,0)"}},
      {"scene_insertcameraangle(1,2.5,3,4.7,-5.2,6)", {"qx_importer3d_sceneinsertcameraangle(d,1,2.5,3,4,-5,6)"}},
      {"scene_insertcameratarget(1,2,3,4,5,6,7.9)", {"qx_importer3d_sceneinsertcameratarget(d,1,2,3,4,5,6,7)"}},
      {"scene_insertcameraquatern(1,2,3,0.5,0.25,0,1)",
       {"qx_importer3d_sceneinsertcameraquatern(d,1,2,3,0.5,0.25,0,1)"}},
      {"material(\"stone\")", {"qx_importer3d_materialinsert(d,\"stone\")"}},
      {"material_channel(\"stone.tga\",\"gm\",1,2,3,4)",
       {"qx_importer3d_materialinsertchannel(d,0,\"stone.tga\",\"gm\",1,2,3,4)"}},
      {"material_parent(\"rock\")", {"qx_importer3d_materialsetparent(d,\"rock\")"}},
      {"material_animblock(1,256,3,4)", {"qx_importer3d_materialsetanimblock(d,256,3,4)"}},
      {"material_animscroll(0,256,3,4)", {}},
      {"material_animwave(2,8,1,1)", {"qx_importer3d_materialsetanimwave(d,8,1,1)"}},
      {"material_animtexture(1,5,6,7)", {"qx_importer3d_materialsetanimtexture(d,5,6,7)"}},
      {"object(\"box\",1.5,2,-3)", {"qx_importer3d_objinsert(d,\"box\",1.5,2,-3)"}},
      {"object_insertchannel(\"b.tga\",\"gm\",5,6,7,8)",
       {"qx_importer3d_objinsertchannel(d,\"b.tga\",\"gm\",5,6,7,8)"}},
      {"object_parent(\"root\")", {"qx_importer3d_objsetparent(d,\"root\")"}},
      {"object_animquatern(1,2,3,0,0,0,1)", {"qx_importer3d_objinsertanimquatern(d,1,2,3,0,0,0,1)"}},
      {"object_animmatrix(1,2,3,1,0,0,0,1,0,0,0,1)",
       {"qx_importer3d_objinsertanimmatrix(d,1,2,3,1,0,0,0,1,0,0,0,1)"}},
      {"object_animangle(1,2,3,4,5,6)", {"qx_importer3d_objinsertanimangle(d,1,2,3,4,5,6)"}},
      {"vertex(1,2,3.5)", {"qx_importer3d_vertexinsert(d,1,2,3.5)"}},
      {"face(1,2,3,4,5,6,7,8,9,10,11,12,\"m\")", {"qx_importer3d_faceinsert(d,1,2,3,4,5,6,7,8,9,\"m\")"}},
      {"face_indexed(0,1,2,\"m\")", {"qx_importer3d_faceinsertindexed(d,0,1,2,\"m\")"}},
      {"face_color(1,2,3,4,5,6,7,8,9)", {"qx_importer3d_facesetcolor(d,1,2,3,4,5,6,7,8,9)"}},
      {"face_channel(0,0.5,1,0.5,1,1,255,1,2,3,\"t.tga\",\"gm\")",
       {"qx_importer3d_faceinsertchannel(d,0,0.5,1,0.5,1,1,255,1,2,3,\"t.tga\",\"gm\")"}},
      {"face_twosided(1)", {"qx_importer3d_facesettwosided(d,1)"}},
      {"light(\"omni\",1,2,3,40,255,128,0)", {"qx_importer3d_lightinsert(d,\"omni\",1,2,3,40,255,128,0)"}},
      {"attribute(\"key\",1)", {"qx_importer3d_attributeinsert(d,\"attribute(\"key\",1)\")"}},
      {"axa_start()", {}},
      {"axa_usefield(1)", {}},
  };
  for (const auto& r : rows) EXPECT_EQ(axacalls(r.line), r.want) << r.line;
  // The skin words are accepted without any call; only the creation of the description, already
  // taken off, was recorded.
  for (const char* word : {"skin", "skin_vertex", "skin_vertexweight", "skin_face", "skin_faceindexed",
                           "skin_faceweight", "skin_facecolor", "skin_facechannel", "skin_facesettwosided"})
    EXPECT_EQ(axacalls(std::string(word) + "(\"a\",1,2,3)"), calls{}) << word;
  // The one-integer settings: the operation named after the part after
  // the prefix (the radiosity spelling kept in the word only); hexadecimal
  // and truncated numbers.
  const struct {
    // The expected operation is built from its name's beginning and the word, so a setting whose
    // operation is named otherwise needs an exception like the radiosity one below.
    const char* prefix;
    const char* operation;
    std::vector<const char*> words;
  } settings[] = {
      {"scene_", "qx_importer3d_sceneset",
       {"optimizationlevel", "welding", "ngonify", "octree", "weldingsize", "xyzcenter", "ycenter", "pivotcenter",
        "texturecompression", "lightraytracing", "lightmap", "multiplicativelightmap", "lightradiosity",
        "fastradiosity", "scale", "lightmapsize", "lightmapintensity", "radiosityitreration", "radiosityradius",
        "radiosityattenuation", "cameraspeed", "quaternspeed", "morphspeed", "releaselight", "releasefirstframe",
        "crunch", "hierarchisedanimation"}},
      {"material_", "qx_importer3d_materialset",
       {"collisionid", "hidden", "lod", "zlimit", "twosided", "smoothlight", "simplelight", "sprite", "facemap",
        "cubemap", "spheremap", "refmap", "envlight", "envmap", "mirrormap", "mipmap", "dynamic"}},
      {"object_", "qx_importer3d_objset",
       {"collisionid", "hidden", "lod", "zlimit", "explode", "twosided", "smoothlight", "simplelight", "sprite",
        "facemap", "cubemap", "spheremap", "refmap", "envlight", "envmap", "mirrormap"}},
  };
  for (const auto& group : settings)
    for (const char* word : group.words) {
      std::string name = word;
      // The script's word carries the swapped letters and the operation does not, so only the
      // expected name is corrected; the line written to the script keeps the word as listed.
      if (name == "radiosityitreration") name = "radiosityiteration";
      const std::string op = group.operation + name;
      EXPECT_EQ(axacalls(group.prefix + std::string(word) + "(0x1F)"), calls{op + "(d,31)"});
      EXPECT_EQ(axacalls(group.prefix + std::string(word) + "(2.9)"), calls{op + "(d,2)"});
    }
  // Before axa_start a command reaches its operation without a description
  // (which ignores it); after axa_end nothing is read.
  qx_test_writefile("reader.axa", qx_test_bytes("vertex(1,2,3)\naxa_start()\naxa_end()\nvertex(1,2,3)\n"));
  // This reading does not go through axacalls, so the list has to be cleared here. The vertex
  // before the start is recorded with description 0 and comes ahead of the creation; the one after
  // axa_end leaves no trace.
  axarecorded().clear();
  qx_converter3d_readaxa("reader.axa", &kAxaRecording);
  EXPECT_EQ(axarecorded(), (calls{"qx_importer3d_vertexinsert(0,1,2,3)", "qx_importer3d_new()"}));
}

// A number that does not fit what the reader makes of it refuses its line:
// the operation is not called and the console names the line; the numbers
// at the edges of the ranges still read.
TEST(qx_converter3d_axa, numbers_out_of_range_refuse_their_line) {
  qx_test_folder folder;
  using calls = std::vector<std::string>;
  // The rows stand in pairs around the limits. 2147483520 is the largest float below 2 to the
  // power 31, since floats there lie 128 apart, so it is the highest angle that still fits an
  // integer. object_lod takes 2147483647 exactly, which a float could not hold. Hexadecimal may
  // use all 32 bits, so 0xFFFFFFFF reads as -1, and one more is refused. A single bad number, even
  // the last, refuses the whole line.
  const struct {
    const char* line;
    calls want;  // empty: refused
  } rows[] = {
      {"scene_insertcameraangle(1,2,3,1e11,0,0)", {}},
      {"scene_insertcameraangle(1,2,3,0,-3e9,0)", {}},
      {"scene_insertcameraangle(1,2,3,2147483520,-2147483648,0)",
       {"qx_importer3d_sceneinsertcameraangle(d,1,2,3,2147483520,-2147483648,0)"}},
      {"scene_insertcameratarget(1,2,3,4,5,6,1e10)", {}},
      {"vertex(1e39,0,0)", {}},
      {"vertex(1e38,0,0)", {"qx_importer3d_vertexinsert(d,1e+38,0,0)"}},
      {"object_lod(2147483648)", {}},
      {"object_lod(2147483647)", {"qx_importer3d_objsetlod(d,2147483647)"}},
      {"object_lod(-2147483648)", {"qx_importer3d_objsetlod(d,-2147483648)"}},
      {"object_lod(-2147483649)", {}},
      {"object_lod(3000000000.5)", {}},
      {"material_collisionid(0xFFFFFFFF)", {"qx_importer3d_materialsetcollisionid(d,-1)"}},
      {"material_collisionid(0x100000000)", {}},
      {"face_color(1,2,3,4,5,6,7,8,99999999999)", {}},
      {"object_animangle(1,2,3,4,5,99999999999)", {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    // The fixed vertex puts the tested line third in the file, which is the number the expected
    // message names. Adding a line here means changing that message too.
    qx_test_writefile("reader.axa", qx_test_bytes(("axa_start()\nvertex(0,0,0)\n" + std::string(r.line) + "\n").c_str()));
    axarecorded().clear();
    const std::vector<std::string> said =
        qx_test_printed([] { qx_converter3d_readaxa("reader.axa", &kAxaRecording); });
    calls got = axarecorded();
    // This must stop the test when fewer than two calls were recorded, as the erase below removes
    // two elements without looking.
    ASSERT_GE(got.size(), 2u);
    got.erase(got.begin(), got.begin() + 2);  // new, and the vertex of line 2
    EXPECT_EQ(got, r.want);
    // A refused line prints exactly two lines, the message and the script line as written; an
    // accepted one prints nothing.
    if (r.want.empty())
      EXPECT_EQ(said, (calls{"qx_converter3d_preimportaxa() error: number out of range in line 3, line ignored:",
                             r.line}));
    else
      EXPECT_EQ(said, calls{});
  }
}

namespace {

// A scene of two slots and two objects: a quad of two channels with
// distinct corner and channel colours, and a triangle; names with quotes.
qx_tscn3d* axatestscene() {
  // The caller owns the scene and frees it. The values are chosen so that no two places look
  // alike, and the test that reads the scene back repeats them as literals, so changes here must
  // be carried over there.
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_setname(s, "the \"hall\"");
  qx_scn3d_insertmaterial3d(s, qx_bitmap_create("stone", 8, 8, 16));
  qx_scn3d_insertmaterial3d(s, qx_bitmap_create("moss", 8, 8, 16));
  int32_t o = qx_test_scn3dobject(s, "floor \"a\"", 1.5f, -2.0f, 0.25f);
  qx_test_scn3dface(s, o, {{0, 0, 0, 0, 0}, {4, 0, 0, 64, 0}, {4, 4, 0, 64, 32}, {0, 4, 0, 0, 32}},
                    {1, 19, 255, 2});
  qx_tobj3d* quad = qx_scn3d_getindexedobj3d(s, o);
  // Corner c has red 10c, green 20 + c and blue 30 + c: corner 2 is 20, 22, 32 and corner 3 is 30,
  // 23, 33. A mixed-up corner or component therefore shows in the value itself.
  for (int32_t c = 0; c < 4; c++) qx_obj3d_setpointfacecolor(quad, 0, c, 255, 10 * c, 20 + c, 30 + c);
  qx_obj3d_setfacecolor(quad, 0, 0, 201, 202, 203, 204);
  qx_obj3d_setfacecolor(quad, 0, 1, 101, 102, 103, 104);
  qx_obj3d_setfacematerial(quad, 0, 1, 0);
  qx_obj3d_setfacerender(quad, 0, 1, 13);
  qx_obj3d_setfaceflag(quad, 0, 1);
  qx_obj3d_setcollisionid(quad, 0x1234);
  qx_obj3d_setlod(quad, 3);
  o = qx_test_scn3dobject(s, "post", 0, 0, 8);
  qx_test_scn3dface(s, o, {{0, 0, 0, 0, 0}, {1, 0, 0, 16, 0}, {0, 1, 0, 0, 16}});
  return s;
}

// The scene as the writer's getters answer, for the reference.
std::string axatestjson(qx_tscn3d* s) {
  // The stream prints floats with six significant digits. The scene's coordinates, such as 1.5 and
  // 0.25, pass exactly; longer ones would reach the reference rounded and could differ from the
  // writer's own lines.
  std::ostringstream j;
  // Only the quote is escaped, which is enough for the names of this scene. A name with a
  // backslash or a control character would not be valid JSON this way.
  auto text = [](const char* t) {
    std::string out = "\"";
    for (const char* p = t; *p; ++p) out += *p == '"' ? std::string("\\\"") : std::string(1, *p);
    return out + "\"";
  };
  j << "{\"name\": " << text(qx_scn3d_getname(s)) << ", \"slots\": [";
  for (int32_t i = 0; i < qx_scn3d_getnbmaterial3d(s); i++)
    j << (i ? "," : "") << text(qx_bitmap_getname(qx_material3d_getbitmap(qx_scn3d_getindexedmaterial3d(s, i))));
  j << "], \"objects\": [";
  for (int32_t i = 0; i < qx_scn3d_getnbobj3d(s); i++) {
    qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, i);
    float x, y, z;
    qx_obj3d_getpos(o, &x, &y, &z);
    j << (i ? "," : "") << "{\"name\": " << text(qx_obj3d_getname(o)) << ", \"pos\": [" << x << "," << y << ","
      << z << "], \"params\": {\"collisionid\": " << qx_obj3d_getcollisionid(o)
      << ", \"hidden\": " << qx_obj3d_ishided(o) << ", \"lod\": " << qx_obj3d_getlod(o)
      << ", \"zlimit\": " << qx_obj3d_getzlimit(o) << ", \"smoothlight\": " << qx_obj3d_getsmoothlight(o)
      << ", \"simplelight\": " << qx_obj3d_getsimplelight(o) << ", \"sprite\": " << qx_obj3d_issprite(o)
      << ", \"refmap\": " << qx_obj3d_getrefmap(o) << ", \"envlight\": " << qx_obj3d_getenvlight(o)
      << ", \"envmap\": " << qx_obj3d_getenvmap(o) << ", \"mirrormap\": " << qx_obj3d_getmirrormap(o)
      << "}, \"points\": [";
    for (int32_t p = 0; p < qx_obj3d_getnbpoint(o); p++) {
      qx_obj3d_getpointsrc3d(o, p, &x, &y, &z);
      j << (p ? "," : "") << "[" << x << "," << y << "," << z << "]";
    }
    j << "], \"faces\": [";
    for (int32_t f = 0; f < qx_obj3d_getnbface(o); f++) {
      // The same corner count runs the corner indices, the colours and the coordinates of each
      // channel, so these three lists of a face match entry by entry.
      const int32_t n = qx_obj3d_getnbpointface(o, f);
      j << (f ? "," : "") << "{\"flags\": " << qx_obj3d_getfaceflag(o, f) << ", \"corners\": [";
      for (int32_t c = 0; c < n; c++) j << (c ? "," : "") << qx_obj3d_getpointfaceindex(o, f, c);
      j << "], \"colours\": [";
      for (int32_t c = 0; c < n; c++) {
        int32_t a, r, g, b;
        // The getter also gives the alpha of the corner, but the reference is handed only red,
        // green and blue; a channel's colour below keeps all four.
        qx_obj3d_getpointfacecolor(o, f, c, &a, &r, &g, &b);
        j << (c ? "," : "") << "[" << r << "," << g << "," << b << "]";
      }
      j << "], \"channels\": [";
      for (int32_t k = 0; k < qx_obj3d_getfacenbchannel(o, f); k++) {
        int32_t a, r, g, b;
        qx_obj3d_getfacecolor(o, f, k, &a, &r, &g, &b);
        j << (k ? "," : "") << "{\"argb\": [" << a << "," << r << "," << g << "," << b
          << "], \"slot\": " << qx_obj3d_getfacematerial(o, f, k) << ", \"render\": " << qx_obj3d_getfacerender(o, f, k)
          << ", \"uv\": [";
        for (int32_t c = 0; c < n; c++) {
          float u, v;
          // The corner comes before the channel here, unlike in the calls above, where the channel
          // follows the face directly.
          qx_obj3d_getpointfacecoordmap(o, f, c, k, &u, &v);
          j << (c ? "," : "") << "[" << u << "," << v << "]";
        }
        j << "]}";
      }
      j << "]}";
    }
    j << "]}";
  }
  j << "]}";
  return j.str();
}

}  // namespace

TEST(qx_converter3d_axa, the_writer_writes_the_reference_lines) {
  qx_test_folder folder;
  qx_tscn3d* s = axatestscene();
  qx_converter3d_exportaxa(s, "hall.axa");
  const std::vector<uint8_t> written = qx_test_readfile("hall.axa");
  bool ok = false;
  // The reference module lives in the tests' support folder, so that folder is put on Python's
  // search path before the import. The scene arrives as JSON on standard input and the expected
  // file comes back as text.
  const std::string script =
      "import sys\nsys.path.insert(0, " + std::string("'") + qx_test_sourcepath("support") +
      "')\nimport qx_importer_reference as r, json\nsys.stdout.write(r.axa_lines(json.load(sys.stdin)))\n";
  const std::string expected = qx_test_python(script, axatestjson(s), &ok);
  ASSERT_TRUE(ok) << expected;
  // The comparison is of the whole file, so line ends, blanks and number formats count as much as
  // the values.
  EXPECT_EQ(std::string(written.begin(), written.end()), expected);
  qx_test_fuzzseed("axa", "written", written);
  // Without a scene nothing is written; a file that cannot be replaced stays.
  EXPECT_EQ(qx_converter3d_exportaxa(nullptr, "none.axa"), -1);
  EXPECT_TRUE(qx_test_readfile("none.axa").empty());
  int32_t result = 0;
  // The folder does not exist, so the file cannot be created. The second console line carries the
  // system's own text for that error.
  const std::vector<std::string> said =
      qx_test_printed([&] { result = qx_converter3d_exportaxa(s, "nofolder/x.axa"); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(said, (std::vector<std::string>{"qx_converter3d_exportaxa() error: file not written:",
                                            "nofolder/x.axa: No such file or directory"}));
  qx_scn3d_free(s);
}

// Here the description is checked first, as it shows what the file says, and then the converted
// scene.
TEST(qx_converter3d_axa, a_scene_written_and_read_back) {
  qx_test_folder folder;
  qx_test_importersettings settings(qx_test_importerplain());
  qx_tscn3d* s = axatestscene();
  qx_converter3d_exportaxa(s, "back.axa");
  qx_timporter3d* d = qx_converter3d_preimportaxa("back.axa");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "the \"hall\"");
  ASSERT_EQ(qx_xarray_getnbcell(d->materials), 2);
  EXPECT_STREQ(axatestmaterial(d, 1)->name, "moss");
  // The file name is the slot's bitmap name with ".tga" added; the bitmap was created in memory
  // and has no such file.
  EXPECT_STREQ(axatestmaterial(d, 1)->channelfile[0], "moss.tga");
  ASSERT_EQ(qx_xarray_getnbcell(d->objects), 2);
  qx_timporter3dobj* quad = axatestobj(d, 0);
  EXPECT_STREQ(quad->name, "floor \"a\"");
  EXPECT_EQ(quad->x, 1.5f);
  EXPECT_EQ(quad->y, -2.0f);
  EXPECT_EQ(quad->collisionid, 0x1234);
  EXPECT_EQ(quad->lod, 3);
  ASSERT_EQ(qx_xarray_getnbcell(quad->vertices), 4);
  // The vertex has y 4 although its object stands at y -2, so points are written relative to their
  // object and not in world positions, which would give 2 here.
  EXPECT_EQ(axatestcell<qx_timporter3dvertex>(quad->vertices, 2)->y, 4.0f);
  ASSERT_EQ(qx_xarray_getnbcell(quad->faces), 2) << "a quad comes back as two triangles";
  auto* second = axatestcell<qx_timporter3dface>(quad->faces, 1);
  // The quad 0, 1, 2, 3 is split into the triangles 0, 1, 2 and 0, 2, 3. The corners 1 and 2 of
  // the second triangle are thus the quad's corners 2 and 3, and the colours and coordinates
  // expected below follow from that.
  EXPECT_EQ(second->corner[1].vertex, 2);
  EXPECT_EQ(second->corner[2].vertex, 3);
  // Corner colours of corners 0, 2 and 3; the channel colours as set.
  EXPECT_EQ(second->corner[1].r, 20);
  EXPECT_EQ(second->corner[2].g, 23);
  ASSERT_EQ(second->nbchannel, 2);
  EXPECT_EQ(second->channela[0], 201);
  EXPECT_EQ(second->channelb[1], 104);
  EXPECT_STREQ(second->channelshader[1], "mt") << "the long name written, the short one kept";
  EXPECT_EQ(second->corner[1].u[0], 64.0f);
  EXPECT_EQ(second->twosided, 1);
  qx_importer3d_free(d);

  // Converted, the scene has both objects again with their world positions.
  qx_tscn3d* back = qx_converter3d_importaxa("back.axa");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(qx_scn3d_getnbobj3d(back), 2);
  qx_scn3d_free(back);
  qx_scn3d_free(s);
}

namespace {
// The names and the kinds come from the same list, so entry i of both arrays describes the same
// operation and the test can walk them with one index.
#define QX_TEST_NAME(fn) #fn,
const char* const kConverterListed[] = {QX_CONVERTER3D_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kConverterKinds[] = {QX_CONVERTER3D_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND

// Writes the scene over a file in a child whose files may not grow past a
// few hundred bytes; 0 when the writer answered -1 and the old file is
// still whole afterwards.
int axatestfailedsave(int32_t (*write)(qx_tscn3d*, const char*), const char* file) {
  qx_tscn3d* s = axatestscene();
  const int32_t result = write(s, file);
  qx_scn3d_free(s);
  return result == -1 && qx_test_readfile(file) == qx_test_bytes("old content\n") ? 0 : 1;
}
}  // namespace

// Seven operations, the writers answering an int and the readers a pointer;
// the writers report a missing scene and write nothing; a save that cannot
// be completed keeps the old file and says so once.
TEST(qx_converter3d_script, operations_registered_and_failed_saves_keep_the_old_file) {
  // The count is fixed on purpose: an operation added to the list fails here until its result kind
  // is considered below.
  ASSERT_EQ(std::size(kConverterListed), 7u);
  const std::vector<std::string> ints = {"qx_converter3d_ginstall", "qx_converter3d_exportaxa",
                                         "qx_converter3d_exportobj"};
  for (size_t i = 0; i < std::size(kConverterListed); ++i) {
    const std::string name = kConverterListed[i];
    const bool isint = std::find(ints.begin(), ints.end(), name) != ints.end();
    EXPECT_EQ(kConverterKinds[i], isint ? QX_KES_INT : QX_KES_VOID) << name;
  }
  qx_test_folder folder;
  // The scene is freed at once because only its address is wanted, as a handle that no longer
  // names a scene; it is tried beside 0.
  qx_tscn3d* freed = qx_scn3d_new();
  qx_scn3d_free(freed);
  qx_test_handlesrefused(qx_converter3d_ginstall, kConverterListed,
                         {"qx_converter3d_ginstall", "qx_converter3d_preimportaxa", "qx_converter3d_importaxa",
                          "qx_converter3d_importobj", "qx_converter3d_importrtg"},
                         {0, qx_to32(freed)}, "qx_converter3daxa", 0,
                         {"qx_converter3d_exportaxa", "qx_converter3d_exportobj"});

  for (const char* file : {"old.axa", "old.obj"}) {
    SCOPED_TRACE(file);
    qx_test_writefile(file, qx_test_bytes("old content\n"));
    // The function for the child captures nothing, so the file name reaches it through a static
    // variable, set anew in each round.
    static const char* name;
    name = file;
    // 300 bytes leave room for the 12 bytes of the old content but not for the written scene, so
    // the save breaks off in the middle. The child can report only a number, so it folds the
    // writer's result, the kept file and the exact console lines into 0 or 1.
    const int status = qx_test_withfilelimit(300, [] {
      const bool axa = std::string(name).find(".axa") != std::string::npos;
      std::vector<std::string> said;
      // 0 means that the old file was kept. Starting at 1 makes a writer that was not run count as
      // a failure.
      int kept = 1;
      said = qx_test_printed(
          [&] { kept = axatestfailedsave(axa ? qx_converter3d_exportaxa : qx_converter3d_exportobj, name); });
      const std::string operation = axa ? "qx_converter3d_exportaxa" : "qx_converter3d_exportobj";
      return kept == 0 && said == std::vector<std::string>{operation + "() error: file not written:",
                                                           std::string(name) + ": File too large"}
                 ? 0
                 : 1;
    });
    EXPECT_EQ(status, 0);
    // The file is read once more after the child has ended, so whatever was still written on its
    // way out would show as well.
    EXPECT_EQ(qx_test_readfile(file), qx_test_bytes("old content\n"));
  }
}

// The rules of the independent reference against the engine's: shader names
// over every render name, prefixes and unknown words, on first and later
// channels; scene names.
TEST(qx_importer3d_reference, shader_and_naming_rules_agree) {
  qx_test_importersettings settings({});
  // The list serves as shader names and as material names. Its 9 words and 9 names, each plain and
  // with a tail, make 27, so the loops compare 27 x 27 x 2 = 1458 rows.
  std::vector<std::string> words = {"", "x", "oak", "_", "gm_", "mt_glass_2", "GOURMAP_x", "ebpa_door", "Map"};
  for (const char* w : {"nl", "f", "gm", "gmt", "prxu", "flat", "gourmapadd", "envbumpmul", "parallaxmap"}) {
    words.push_back(w);
    words.push_back(std::string(w) + "_tail");
  }
  // Both streams grow in step: each row of input has one line of answer in ours, in the same
  // order, and the script prints one line per row.
  std::ostringstream input, ours;
  for (const std::string& shader : words)
    for (const std::string& material : words)
      for (int first = 0; first < 2; first++) {
        input << shader << "\t" << material << "\t" << first << "\n";
        char text[512];
        // For a later channel the material name is left out with a null pointer, and the script
        // does the same with None. The material still stands in the input row, so every row keeps
        // its three columns.
        qx_baseed_getindexedrendershortname(
            qx_importer3d_resolveshader(shader.c_str(), first ? material.c_str() : nullptr), text);
        ours << text << "\n";
      }
  for (const char* n : {"gmaxscene|a/b/tower.axa", "BlenderScene|c:\\x\\y.z.obj", "|plain", "Castle|x/y.axa"}) {
    const std::string row = n;
    const std::string name = row.substr(0, row.find('|')), source = row.substr(row.find('|') + 1);
    // The word "name" in the first column marks a naming row for the script. It must therefore not
    // be added to the list of shader words, or those rows would be taken for scene names.
    input << "name\t" << name << "\t" << source << "\n";
    qx_timporter3d* d = qx_importer3d_new();
    qx_importer3d_scenesetname(d, name.c_str(), source.c_str());
    ours << d->name << "\n";
    qx_importer3d_free(d);
  }
  bool ok = false;
  // The script skips blank lines, which removes only the piece after the last newline: even a row
  // of two empty names still holds its tabs and its digit.
  const std::string script =
      "import sys\nsys.path.insert(0, '" + qx_test_sourcepath("support") +
      "')\nimport qx_importer_reference as r\n"
      "for line in sys.stdin.read().split('\\n'):\n"
      "    if not line: continue\n"
      "    a, b, c = line.split('\\t')\n"
      "    print(r.scene_name(b, c) if a == 'name' else r.resolve_shader(a, b if c == '1' else None))\n";
  const std::string reference = qx_test_python(script, input.str(), &ok);
  ASSERT_TRUE(ok) << reference;
  EXPECT_EQ(ours.str(), reference);
}
