// The conversion of a description into a scene: the null material, which
// materials load and which slots they share, texture sequences, pivots and
// keys, morphs built from object names with the description's objects still
// found after them, lights baked or not, scale, polygon merging, and the
// scene, world and segment files it saves. Pictures are written by the
// engine's own TGA writer into the test's folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_importer3d.h"
#include "qx_material3d.h"
#include "qx_obj3d.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_scene.h"
#include "qx_test_importer.h"
#include "qx_test_engine.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

// Settings with every optional step off and no centring.
std::vector<std::pair<std::string, std::string>> convtestkeys() {
  // The fields hold text, so numbers are given as strings too. Scale counts in 256ths: "256"
  // leaves coordinates alone, and the case that sets 512 gets them doubled.
  return {{"importer_optimizationlevel", "0"}, {"importer_welding", "0"},         {"importer_weldingsize", "256"},
          {"importer_ngonify", "0"},           {"importer_octree", "0"},          {"importer_center", "no"},
          {"importer_scale", "256"},           {"importer_texturecompression", "rgb"},
          {"importer_lightraytracing", "0"},   {"importer_lightmap", "0"},        {"importer_lightradiosity", "0"},
          {"importer_cameraspeed", "256"},     {"importer_quaternionspeed", "256"}, {"importer_morphspeed", "256"},
          {"importer_ambientlight", "255,0,0,0"}, {"importer_releaselight", "0"}, {"importer_releasefirstframe", "0"}};
}

// The function returns void because ASSERT needs that; a failed ASSERT leaves this helper, not the
// test that called it. Files go under a relative name, so the test's folder must already exist.
void convtestpicture(const char* file, int32_t size = 8) {
  // The bitmap's own name is "p" whatever the file is called, so a slot that later reads "rock" or
  // "wall0" got its name from the file.
  qx_tbitmap* b = qx_bitmap_create("p", size, size, 16);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(qx_bitmap_savetga(b, file), 0) << file;
  qx_bitmap_free(b);
}

// A triangle object with its pivot at (x, 0, 0), its points around the
// pivot, whose face names the material.
void convtesttriangle(qx_timporter3d* d, const char* name, float x, const char* material, float size = 10.0f) {
  // The face call takes no object: faces, keys and object settings go to the object inserted last,
  // so this order matters. With x = 5 and size = 10 the second corner is 10 from the pivot and at
  // 15 in the world, the two numbers the pivot cases tell apart.
  qx_importer3d_objinsert(d, name, x, 0, 0);
  qx_importer3d_faceinsert(d, 0, 0, 0, size, 0, 0, 0, size, 0, material);
}

// Takes over the description and frees it, so the caller must not touch d afterwards; the scene
// returned is the caller's to free. Pass said to get the lines printed during the conversion.
qx_tscn3d* convtestrun(qx_timporter3d* d, std::vector<std::string>* said = nullptr) {
  qx_tscn3d* s = nullptr;
  // The conversion runs inside the capture, so its messages become lines to compare.
  std::vector<std::string> lines = qx_test_printed([&] { s = qx_importer3d_convert(d); });
  if (said) *said = lines;
  // Freed before the scene is looked at, so every check that follows also needs a scene that
  // stands without its description.
  qx_importer3d_free(d);
  return s;
}

// Matches a whole line exactly, not a part of one; where it stands among the messages and how
// often it came make no difference.
bool convtestsaid(const std::vector<std::string>& said, const std::string& line) {
  for (const std::string& s : said)
    if (s == line) return true;
  return false;
}

// Joins the object names in scene order with single spaces, so one string comparison checks
// number, order and spelling together. A scene without objects gives an empty string.
std::string convtestnames(qx_tscn3d* s) {
  std::string out;
  for (int32_t i = 0; i < qx_scn3d_getnbobj3d(s); i++)
    out += (out.empty() ? "" : " ") + std::string(qx_obj3d_getname(qx_scn3d_getindexedobj3d(s, i)));
  return out;
}

// Lists the name of each slot's bitmap, not of the description's material: a material "used" that
// loads rock.tga shows as "rock". Slot order is kept, so the position in the string is the index
// that faces refer to.
std::string convtestslots(qx_tscn3d* s) {
  std::string out;
  for (int32_t i = 0; i < qx_scn3d_getnbmaterial3d(s); i++)
    out += (out.empty() ? "" : " ") +
           std::string(qx_bitmap_getname(qx_material3d_getbitmap(qx_scn3d_getindexedmaterial3d(s, i))));
  return out;
}

// One conversion and what it must give. The run function builds its own description, packs what it
// observes into one string and frees the scene, so a case leaves no scene behind for the next and
// a failure shows all its values at once.
struct convtestcase {
  const char* name;
  std::function<std::string()> run;
  const char* expected;
};

}  // namespace

// The folder is declared first and so destroyed last, after the settings object. The settings must
// be in place before a case calls qx_importer3d_new, which picks them up.
TEST(qx_importer3d_convert, steps_of_the_conversion) {
  qx_test_folder folder;
  qx_test_importersettings settings(convtestkeys());
  // The base picture and its three frames, numbered from 0, for the sequence case. The name
  // missing.tga used below is deliberately not written.
  convtestpicture("wall.tga");
  convtestpicture("wall0.tga");
  convtestpicture("wall1.tga");
  convtestpicture("wall2.tga");
  // There is a rock.tga but no rock0.tga, which the case of the sequence without frame 0 depends
  // on.
  convtestpicture("rock.tga");
  const convtestcase cases[] = {
      {"no material: Nullmaterial, white channel 0, collision id 1",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         convtesttriangle(d, "a", 0, "");
         qx_tscn3d* s = convtestrun(d);
         qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, 0);
         int32_t a = 0, r = 0, g = 0, b = 0;
         // Asks for face 0, channel 0: the channel must exist and be opaque white although the
         // description gave none.
         qx_obj3d_getfacecolor(o, 0, 0, &a, &r, &g, &b);
         std::string out = std::to_string(a) + "," + std::to_string(r) + "," + std::to_string(g) + "," +
                           std::to_string(b) + " id " + std::to_string(qx_obj3d_getcollisionid(o)) + " slots " +
                           std::to_string(qx_scn3d_getnbmaterial3d(s));
         qx_scn3d_free(s);
         return out;
       },
       "255,255,255,255 id 1 slots 1"},
      {"a material no face names loads nothing",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         qx_importer3d_materialinsert(d, "used");
         qx_importer3d_materialinsertchannel(d, nullptr, "rock.tga", "m", 255, 255, 255, 255);
         qx_importer3d_materialinsert(d, "unused");
         // This file does not exist, so an attempt to load the unused material would print the
         // warning and add " warned" to the result. The bare "rock" shows that no slot was made
         // and no load was tried.
         qx_importer3d_materialinsertchannel(d, nullptr, "missing.tga", "m", 255, 255, 255, 255);
         convtesttriangle(d, "a", 0, "used");
         std::vector<std::string> said;
         qx_tscn3d* s = convtestrun(d, &said);
         std::string out = convtestslots(s) + (convtestsaid(said, "Warning, texture not found!") ? " warned" : "");
         qx_scn3d_free(s);
         return out;
       },
       "rock"},
      {"a missing texture warns and the conversion goes on",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         qx_importer3d_materialinsert(d, "m");
         qx_importer3d_materialinsertchannel(d, nullptr, "missing.tga", "m", 255, 255, 255, 255);
         convtesttriangle(d, "a", 0, "m");
         std::vector<std::string> said;
         qx_tscn3d* s = convtestrun(d, &said);
         // Three facts in one string: the object survived, the missing file was named as a
         // warning, and the closing line told the user that there were errors.
         std::string out = convtestnames(s) +
                           (convtestsaid(said, "Warning, texture not found!") ? " warned" : "") +
                           (convtestsaid(said, "Errors detected, check message log then press close to continue...")
                                ? " errors"
                                : "");
         qx_scn3d_free(s);
         return out;
       },
       "a warned errors"},
      {"slots are shared by file name, folder and extension aside",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         qx_importer3d_materialinsert(d, "one");
         qx_importer3d_materialinsertchannel(d, nullptr, "rock.tga", "m", 255, 255, 255, 255);
         qx_importer3d_materialinsert(d, "two");
         // No folder "elsewhere" is made here, yet nothing needs loading from it:
         // "elsewhere/rock.png" shortens to "rock", which the first material has already put in
         // slot 0.
         qx_importer3d_materialinsertchannel(d, nullptr, "elsewhere/rock.png", "m", 255, 255, 255, 255);
         convtesttriangle(d, "a", 0, "one");
         convtesttriangle(d, "b", 20, "two");
         qx_tscn3d* s = convtestrun(d);
         // The 0 is the slot used by object "b" on face 0, channel 0. It shows that the second
         // material was pointed at the shared slot, not merely that its own slot is absent.
         std::string out = convtestslots(s) + " " +
                           std::to_string(qx_obj3d_getfacematerial(qx_scn3d_getindexedobj3d(s, 1), 0, 0));
         qx_scn3d_free(s);
         return out;
       },
       "rock 0"},
      {"one bitmap in two channels goes in once",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         // A picture handed over in memory instead of a file name. The same pointer goes into
         // three channels of two materials.
         qx_tbitmap* b = qx_bitmap_create("shared", 8, 8, 16);
         qx_importer3d_materialinsert(d, "one");
         qx_importer3d_materialinsertchannel(d, b, "", "m", 255, 255, 255, 255);
         qx_importer3d_materialinsertchannel(d, b, "", "gm", 255, 255, 255, 255);
         qx_importer3d_materialinsert(d, "two");
         qx_importer3d_materialinsertchannel(d, b, "", "m", 255, 255, 255, 255);
         convtesttriangle(d, "a", 0, "one");
         convtesttriangle(d, "b", 20, "two");
         qx_tscn3d* s = convtestrun(d);
         // One slot "shared" serves three channels, while the face still reports 2 channels:
         // sharing a slot must not reduce the channels of a face.
         std::string out =
             convtestslots(s) + " " + std::to_string(qx_obj3d_getfacenbchannel(qx_scn3d_getindexedobj3d(s, 0), 0));
         qx_scn3d_free(s);
         return out;
       },
       "shared 2"},
      {"a texture sequence: the base slot and its frames",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         qx_importer3d_materialinsert(d, "w");
         qx_importer3d_materialinsertchannel(d, nullptr, "wall.tga", "m", 255, 255, 255, 255);
         // The three numbers come back below from a frame's slot: 300 as the animation speed, 2
         // and 3 as its size in x and y.
         qx_importer3d_materialsetanimtexture(d, 300, 2, 3);
         convtesttriangle(d, "a", 0, "w");
         qx_tscn3d* s = convtestrun(d);
         qx_tmaterial3d* base = qx_scn3d_getindexedmaterial3d(s, 0);
         // Slot 0 is the base, followed by the frames in order, so slot 2 is "wall1", the second
         // frame.
         qx_tmaterial3d* frame = qx_scn3d_getindexedmaterial3d(s, 2);
         int32_t x = 0, y = 0;
         qx_material3d_getanimationsize(frame, &x, &y);
         // Some values are joined without a space: "base 11" is type texture 1 and enabled 1, and
         // the final "23" is x = 2 and y = 3.
         std::string out = convtestslots(s) + " base " +
                           std::to_string(qx_material3d_isanimationtypetexture(base)) +
                           std::to_string(qx_material3d_isanimationenabled(base)) + " frame " +
                           std::to_string(qx_material3d_isanimationtypetexture(frame)) + " " +
                           std::to_string(qx_material3d_getanimationspeed(frame)) + " " + std::to_string(x) +
                           std::to_string(y);
         qx_scn3d_free(s);
         return out;
       },
       "wall wall0 wall1 wall2 base 11 frame 1 300 23"},
      {"a texture sequence without frame 0 is switched off",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         qx_importer3d_materialinsert(d, "w");
         qx_importer3d_materialinsertchannel(d, nullptr, "rock.tga", "m", 255, 255, 255, 255);
         // The same request as in the case before, but on a picture with no numbered files. The
         // slot of the picture itself stays, and its animation must read as not enabled.
         qx_importer3d_materialsetanimtexture(d, 300, 2, 3);
         convtesttriangle(d, "a", 0, "w");
         qx_tscn3d* s = convtestrun(d);
         std::string out = convtestslots(s) + " " +
                           std::to_string(qx_material3d_isanimationenabled(qx_scn3d_getindexedmaterial3d(s, 0)));
         qx_scn3d_free(s);
         return out;
       },
       "rock 0"},
  };
  // EXPECT goes on after a mismatch, so one failing case does not hide the others; its name is
  // printed with the difference.
  for (const convtestcase& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(qx_importer3d_convert, objects_pivots_morphs_and_lights) {
  qx_test_folder folder;
  qx_test_importersettings settings(convtestkeys());
  const convtestcase cases[] = {
      {"an object without faces is dropped; the rest stay aligned",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         qx_importer3d_objinsert(d, "empty", 0, 0, 0);
         qx_importer3d_objsetcollisionid(d, 7);
         convtesttriangle(d, "full", 0, "");
         qx_importer3d_objsetcollisionid(d, 9);
         // No object is called "nobody", so this also takes the conversion through a parent that
         // cannot be found; the scene must still come out.
         qx_importer3d_objsetparent(d, "nobody");
         qx_tscn3d* s = convtestrun(d);
         std::string out =
             convtestnames(s) + " " + std::to_string(qx_obj3d_getcollisionid(qx_scn3d_getindexedobj3d(s, 0)));
         qx_scn3d_free(s);
         return out;
       },
       "full 1"},
      {"pivot centre keeps the pivot and the keys",
       [] {
         // The setting is read when the description is made, so it is changed just around
         // qx_importer3d_new. It lives in the engine's common field; putting "no" back at once
         // keeps this choice from reaching the later cases.
         qx_field_setnamedkeyvalue(qx_sys_getfield(), "importer_center", "pivot");
         qx_timporter3d* d = qx_importer3d_new();
         qx_field_setnamedkeyvalue(qx_sys_getfield(), "importer_center", "no");
         convtesttriangle(d, "a", 5, "");
         qx_importer3d_objinsertanimquatern(d, 1, 2, 3, 0, 0, 0, 1);
         qx_importer3d_objinsertanimquatern(d, 4, 5, 6, 0, 0, 0, 1);
         qx_tscn3d* s = convtestrun(d);
         qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, 0);
         float x = 0, y = 0, z = 0;
         // Goes through the face to find the point, as the place of a corner in the object's point
         // list need not equal its number. The source point is relative to the pivot: 10, where
         // the world position is 5 + 10 = 15.
         qx_obj3d_getpointsrc3d(o, qx_obj3d_getpointfaceindex(o, 0, 1), &x, &y, &z);
         std::string out = "corner " + std::to_string(static_cast<int>(x)) + " keys " +
                           std::to_string(qx_obj3d_getnbquaternanim(o));
         qx_scn3d_free(s);
         return out;
       },
       "corner 10 keys 2"},
      {"xyz centre moves the pivot to the box centre and drops the keys",
       [] {
         qx_field_setnamedkeyvalue(qx_sys_getfield(), "importer_center", "xyz");
         qx_timporter3d* d = qx_importer3d_new();
         qx_field_setnamedkeyvalue(qx_sys_getfield(), "importer_center", "no");
         // The corners are at (5, 0), (15, 0) and (5, 10) in the world, so the box runs from 5 to
         // 15 in x and from 0 to 10 in y, and its centre is (10, 5).
         convtesttriangle(d, "a", 5, "");
         qx_importer3d_objinsertanimquatern(d, 1, 2, 3, 0, 0, 0, 1);
         qx_tscn3d* s = convtestrun(d);
         qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, 0);
         float x = 0, y = 0, z = 0;
         qx_obj3d_getpos(o, &x, &y, &z);
         std::string out = std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) +
                           " keys " + std::to_string(qx_obj3d_getnbquaternanim(o));
         qx_scn3d_free(s);
         return out;
       },
       "10,5 keys 0"},
      {"no centring: the pivot at the origin",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         convtesttriangle(d, "a", 5, "");
         qx_tscn3d* s = convtestrun(d);
         // The position starts at 1, not 0, so a call that wrote nothing could not pass for a
         // pivot at the origin.
         float x = 1, y = 1, z = 1, px = 0, py = 0, pz = 0;
         qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, 0);
         qx_obj3d_getpos(o, &x, &y, &z);
         // With the pivot at 0 the point itself carries the whole world position, 5 + 10 = 15. The
         // same corner reads 10 when the pivot is kept.
         qx_obj3d_getpointsrc3d(o, qx_obj3d_getpointfaceindex(o, 0, 1), &px, &py, &pz);
         std::string out = std::to_string(static_cast<int>(x)) + " corner " + std::to_string(static_cast<int>(px));
         qx_scn3d_free(s);
         return out;
       },
       "0 corner 15"},
      {"three morph objects become one with two frames; the face-mapped object after them is still found",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         // The first name is in capitals to show that grouping ignores case. The first object
         // becomes the base and the other two its frames, so three objects give 2 frames. Each
         // gets a key, to show that the base ends with none.
         for (const char* n : {"MRPH0_walk_0", "mrph0_walk_1", "mrph0_walk_2"}) {
           convtesttriangle(d, n, 0, "");
           qx_importer3d_objinsertanimquatern(d, 1, 2, 3, 0, 0, 0, 1);
         }
         // This is object 3 of the description but object 1 of the scene once the two frames are
         // taken out. A step that still used the old number would miss it.
         convtesttriangle(d, "mapped", 40, "");
         // The 9s are marker coordinates, which the face mapping asked for on the next line has to
         // replace.
         qx_importer3d_faceinsertchannel(d, 9, 9, 9, 9, 9, 9, 255, 255, 255, 255, "", "");
         qx_importer3d_objsetfacemap(d, 1);
         qx_tscn3d* s = convtestrun(d);
         // Looked up in small letters although the object keeps the name "MRPH0_walk_0": finding
         // it depends on a search that ignores case.
         qx_tobj3d* base = qx_scn3d_getnamedobj3d(s, "mrph0_walk_0");
         qx_tobj3d* mapped = qx_scn3d_getnamedobj3d(s, "mapped");
         float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
         qx_obj3d_getpointfacecoordmap(mapped, 0, 0, 0, &u0, &v0);
         qx_obj3d_getpointfacecoordmap(mapped, 0, 1, 0, &u1, &v1);
         // "unmapped" appears when all three values read still hold the marker 9, which means the
         // mapping never reached this object.
         std::string out = convtestnames(s) + " frames " + std::to_string(qx_obj3d_getnbmorphanim(base)) +
                           " keys " + std::to_string(qx_obj3d_getnbquaternanim(base)) +
                           (u0 == 9 && u1 == 9 && v0 == 9 ? " unmapped" : " mapped");
         qx_scn3d_free(s);
         return out;
       },
       "MRPH0_walk_0 mapped frames 2 keys 0 mapped"},
      {"a light above twice the welding size bakes an omni light",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         convtesttriangle(d, "floor", 0, "", 100.0f);
         // A black ambient light, so any colour found on the floor comes from the lights
         // themselves.
         qx_importer3d_scenesetambientlight(d, 0, 0, 0);
         // Both lights stand at (10, 10, 5), which is 15 from the floor's corner 0, since 100 +
         // 100 + 25 = 225. The red one has size 200 and the green one size 1, so red must appear
         // there and green must not.
         qx_importer3d_lightinsert(d, "lamp", 10, 10, 5, 200.0f, 255, 0, 0);
         qx_importer3d_lightinsert(d, "spark", 10, 10, 5, 1.0f, 0, 255, 0);
         std::vector<std::string> said;
         qx_tscn3d* s = convtestrun(d, &said);
         qx_tobj3d* o = qx_scn3d_getnamedobj3d(s, "floor");
         int32_t a = 0, r = 0, g = 0, b = 0;
         qx_obj3d_getpointfacecolor(o, 0, 0, &a, &r, &g, &b);
         // Both lights get an object named "light_" plus their name, and the small one is
         // announced too, even though it leaves no colour on the corner.
         std::string out = convtestnames(s) + (r > 0 ? " red" : "") + (g > 0 ? " green" : "") +
                           (convtestsaid(said, "Adding omni: light_spark") ? " told" : "");
         qx_scn3d_free(s);
         return out;
       },
       "floor light_lamp light_spark red told"},
      {"scale 512 doubles the coordinates",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         qx_importer3d_scenesetscale(d, 512);
         convtesttriangle(d, "a", 5, "");
         qx_tscn3d* s = convtestrun(d);
         qx_tobj3d* o = qx_scn3d_getindexedobj3d(s, 0);
         float px = 0, py = 0, pz = 0, x = 0, y = 0, z = 0;
         qx_obj3d_getpos(o, &x, &y, &z);
         qx_obj3d_getpointsrc3d(o, qx_obj3d_getpointfaceindex(o, 0, 1), &px, &py, &pz);
         // Pivot plus relative point is the world position, so the result holds wherever the pivot
         // ends up: (5 + 10) * 2 = 30.
         std::string out = std::to_string(static_cast<int>(x + px));
         qx_scn3d_free(s);
         return out;
       },
       "30"},
      {"ngonify 3 counts and merges nothing",
       [] {
         qx_timporter3d* d = qx_importer3d_new();
         qx_importer3d_scenesetngonify(d, 3);
         convtesttriangle(d, "a", 0, "");
         // A second triangle in the same object, which completes a flat 10 by 10 square with the
         // first along their shared diagonal. It is an obvious pair to merge, so "2 / 2" shows
         // that the value 3 left both alone.
         qx_importer3d_faceinsert(d, 10, 0, 0, 10, 10, 0, 0, 10, 0, "");
         std::vector<std::string> said;
         qx_tscn3d* s = convtestrun(d, &said);
         qx_scn3d_free(s);
         return std::string(convtestsaid(said, "Total faces: 2 / 2") ? "told" : "not told");
       },
       "told"},
  };
  for (const convtestcase& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

// Objects without faces, however many and wherever they stand, make the
// scene the same description without them makes: every object with faces
// keeps its own parameters and parent (description object i is scene
// object i), whether the empty ones are dropped one by one or all at once.
TEST(qx_importer3d_convert, objects_without_faces_leave_the_scene_the_others_make) {
  qx_test_folder folder;
  qx_test_importersettings settings(convtestkeys());
  // Builds the same 60 objects each time; the flag decides whether objects without faces are
  // scattered between them. Anything that differs between the two scenes therefore comes from the
  // empty ones.
  auto describe = [](bool empties) {
    qx_timporter3d* d = qx_importer3d_new();
    for (int32_t i = 0; i < 60; i++) {
      // Runs of 0, 1, 2 and 3 empties come before successive objects, 90 in all, and one more ends
      // the list. This covers removals next to each other as well as one at the very end.
      if (empties)
        for (int32_t e = 0; e < i % 4; e++) {
          qx_importer3d_objinsert(d, ("empty" + std::to_string(i) + "_" + std::to_string(e)).c_str(), 1, 2, 3);
          // Ids from 1000 up and the hidden mark are found on empties alone. If parameters slipped
          // from a dropped object to its neighbour, the two scenes would no longer match.
          qx_importer3d_objsetcollisionid(d, 1000 + e);
          qx_importer3d_objsethidden(d, 1);
        }
      // Position and size change from one object to the next, the size running from 1 to 5, so
      // objects that were swapped would show.
      convtesttriangle(d, ("full" + std::to_string(i)).c_str(), static_cast<float>(i), "", 1.0f + i % 5);
      qx_importer3d_objsetcollisionid(d, i);
      qx_importer3d_objsetlod(d, i % 3);
      // Gives objects 3, 10, 17 and so on to 59 the full object before them as parent. In the
      // description with empties, three of those stand between full2 and full3, so a link kept as
      // an unadjusted number would go wrong.
      if (i % 7 == 3) qx_importer3d_objsetparent(d, ("full" + std::to_string(i - 1)).c_str());
    }
    if (empties) qx_importer3d_objinsert(d, "last empty", 0, 0, 0);
    return d;
  };
  qx_tscn3d* with = convtestrun(describe(true));
  qx_tscn3d* without = convtestrun(describe(false));
  // ASSERT, because the loop below reads 60 objects by index.
  ASSERT_EQ(qx_scn3d_getnbobj3d(with), 60);
  // Compared inside EXPECT_TRUE so that a failure does not print two whole scenes of bytes.
  EXPECT_TRUE(qx_test_scenebytes(with) == qx_test_scenebytes(without));
  int32_t lods = 0;
  // The levels repeat 0, 1, 2, so 60 objects add up to 20 * 3 = 60. Equal bytes alone would also
  // pass if both scenes had lost the levels in the same way.
  for (int32_t i = 0; i < 60; i++) lods += qx_obj3d_getlod(qx_scn3d_getindexedobj3d(with, i));
  EXPECT_EQ(lods, 60) << "each object its own level of detail";
  qx_scn3d_free(with);
  qx_scn3d_free(without);
}

TEST(qx_importer3d_convert, saves_scene_world_and_segments) {
  qx_test_folder folder;
  qx_test_importersettings settings(convtestkeys());
  qx_timporter3d* d = qx_importer3d_new();
  qx_importer3d_scenesetname(d, "Hall", "hall.axa");
  convtesttriangle(d, "sector_a", 0, "");
  // Each key carries its frame number as x, so a key found later tells which original frame it
  // was.
  for (int32_t k = 0; k < 100; k++)
    qx_importer3d_objinsertanimquatern(d, static_cast<float>(k), 0, 0, 0, 0, 0, 1);
  // Overrides the setting "no" for this scene. The keys are needed below, and centring on the
  // pivot keeps them.
  qx_importer3d_scenesetpivotcenter(d, 1);
  qx_importer3d_lightinsert(d, "lamp", 0, 0, 0, 50, 1, 2, 3);
  qx_importer3d_scenesetreleaselight(d, 1);
  qx_importer3d_scenesetreleasefirstframe(d, 1);
  qx_importer3d_scenesetquaternspeed(d, 77);
  qx_importer3d_scenesettargetfile(d, "hall.scn");
  qx_importer3d_scenesettargetworld3dfile(d, "hall.wld");
  // Both ends are included: 10 to 19 gives the 10 keys counted below.
  qx_importer3d_sceneinsertanimsegment(d, "walk.scn", 10, 19);
  qx_importer3d_sceneinsertanimsegment(d, "", 0, 5);
  qx_tfield* sheet = qx_field_new();
  qx_field_insertkey(sheet, "kind", "hall", "");
  qx_importer3d_scenesetfield(d, sheet);
  qx_tscn3d* s = convtestrun(d);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(convtestnames(s), "sector_a") << "the light removed";
  // 100 keys went in; the first frame is released, so 99 remain, and key i now holds original
  // frame i + 1.
  EXPECT_EQ(qx_obj3d_getnbquaternanim(qx_scn3d_getindexedobj3d(s, 0)), 99) << "frame 0 dropped";
  EXPECT_EQ(qx_scn3d_getquaternspeed(s), 77);
  ASSERT_NE(qx_scn3d_getfield(s), nullptr);
  // The pointer is compared but not followed: the description that received the sheet has been
  // freed by now.
  EXPECT_NE(qx_scn3d_getfield(s), sheet) << "a copy";
  EXPECT_STREQ(qx_field_getnamedkeyvalue(qx_scn3d_getfield(s), "kind"), "hall");

  // Loaded back to show that the light was removed before the file was written, not just from the
  // scene returned.
  qx_tscn3d* saved = qx_scn3d_load("hall.scn");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(convtestnames(saved), "sector_a");
  qx_scn3d_free(saved);
  qx_tworld3d* w = qx_world3d_load("hall.wld", nullptr);
  EXPECT_NE(w, nullptr);
  qx_world3d_free(w);
  qx_tscn3d* walk = qx_scn3d_load("walk.scn");
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(qx_obj3d_getnbquaternanim(qx_scn3d_getindexedobj3d(walk, 0)), 10);
  qx_tquatern key{};
  qx_obj3d_getindexedquaternanim(qx_scn3d_getindexedobj3d(walk, 0), 0, &key);
  // Key 10 of the shortened list is original frame 11, so segments are cut after the first frame
  // is dropped. Cutting them before would give 10 here.
  EXPECT_EQ(key.px, 11.0f) << "frames 10 to 19 of the scene as saved (frame 0 dropped before)";
  qx_scn3d_free(walk);
  qx_scn3d_free(s);
}
