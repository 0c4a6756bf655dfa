// The scene description: its presets from the settings, the naming rule,
// the shader resolution against the level editor's name tables, the fill
// operations at their edges (clamps, fifth channels, indices at the count,
// material lookup, bone weights), what free releases, and the 106 script
// operations with the handles they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_importer3d.h"
#include "qx_kesbind.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_files.h"
#include "qx_test_handles.h"
#include "qx_test_importer.h"
#include "qx_test_kes.h"
#include "qx_xarray.h"

namespace {

// The cast is unchecked, so T has to match what the list stores. The attributes list holds the
// text itself in a cell, while the scenes list holds a pointer in a cell and is therefore read
// through a pointer to a pointer.
template <class T>
T* importertestcell(qx_txarray* list, int32_t i) {
  return static_cast<T*>(qx_xarray_getcell(list, i, 0));
}

qx_timporter3dobj* importertestobj(qx_timporter3d* d, int32_t i) {
  return importertestcell<qx_timporter3dobj>(d->objects, i);
}

qx_timporter3dmaterial* importertestmaterial(qx_timporter3d* d, int32_t i) {
  return importertestcell<qx_timporter3dmaterial>(d->materials, i);
}

}  // namespace

TEST(qx_importer3d, presets_come_from_the_settings) {
  // One row is one run of the presets: the two text settings, then the three centring flags and
  // the compression number they must give. Letter case does not matter, and an unknown word such
  // as "middle" or "jpeg" reads 0, the same number as "rgb".
  struct row {
    const char* center;
    const char* compression;
    int32_t xyz, y, pivot, compressionvalue;
  };
  const row rows[] = {{"xyz", "qxtc", 1, 0, 0, 2},    {"PIVOT", "DCT", 0, 0, 1, 3}, {"y", "rgb", 0, 1, 0, 0},
                      {"No", "paletted", 0, 0, 0, 1}, {"middle", "jpeg", 0, 0, 0, 0}, {nullptr, nullptr, 0, 0, 0, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.center ? r.center : "no keys");
    // The values differ from the defaults checked in the last row, so a preset that was not read
    // shows up as a wrong number.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"importer_optimizationlevel", "2"}, {"importer_welding", "1"},          {"importer_weldingsize", "300"},
        {"importer_ngonify", "2"},           {"importer_octree", "1"},           {"importer_scale", "512"},
        {"importer_lightmapsize", "128"},    {"importer_quaternionspeed", "77"}, {"importer_releaselight", "1"},
        {"importer_ambientlight", "9,10,20,30"}, {"morvatin_pack", "3"}};
    if (r.center) keys.emplace_back("importer_center", r.center);
    if (r.compression) keys.emplace_back("importer_texturecompression", r.compression);
    // The row with null texts passes an empty list, dropping the common keys above as well. The
    // settings have to be in place before qx_importer3d_new, because the presets are read while
    // the description is created.
    qx_test_importersettings settings(r.center ? keys : std::vector<std::pair<std::string, std::string>>{});
    qx_timporter3d* d = qx_importer3d_new();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->xyzcenter, r.xyz);
    EXPECT_EQ(d->ycenter, r.y);
    EXPECT_EQ(d->pivotcenter, r.pivot);
    EXPECT_EQ(d->texturecompression, r.compressionvalue);
    if (r.center) {
      EXPECT_EQ(d->optimizationlevel, 2);
      EXPECT_EQ(d->weldingsize, 300);
      EXPECT_EQ(d->scale, 512);
      EXPECT_EQ(d->lightmapsize, 128);
      EXPECT_EQ(d->quaternspeed, 77) << "read under importer_quaternionspeed";
      EXPECT_EQ(d->ambientr, 10) << "element 0 of the colour is its alpha";
      EXPECT_EQ(d->ambientg, 20);
      EXPECT_EQ(d->ambientb, 30);
      EXPECT_EQ(d->crunch, 3);
    } else {
      EXPECT_EQ(d->scale, 0) << "a missing key reads 0";
      EXPECT_EQ(d->crunch, -1) << "no pack level";
    }
    // Not a preset: hierarchisedanimation starts at 0 whether or not there are settings, and the
    // object list exists and is empty, so it can be counted right away.
    EXPECT_EQ(d->hierarchisedanimation, 0);
    EXPECT_EQ(qx_xarray_getnbcell(d->objects), 0);
    qx_importer3d_free(d);
  }
}

TEST(qx_importer3d, scene_settings_name_clamp_and_own) {
  qx_test_importersettings settings({});
  struct row {
    const char *name, *source, *expected;
  };
  // An empty name and the two placeholder names, in either case, give way to the source file's
  // name without folder and extension: "maps/old/tower.axa" gives "tower". The dot in the folder
  // "b.c" must not end the name early, and a real name such as "Castle" keeps its capitals.
  const row rows[] = {{"GMAXSCENE", "maps/old/tower.axa", "tower"},
                      {"blenderscene", "a/b.c/hall.obj", "hall"},
                      {"", "plain.rtg", "plain"},
                      {"Castle", "maps/castle.axa", "Castle"}};
  // One description serves all four rows, so each call also has to replace the name and the source
  // file left by the row before.
  qx_timporter3d* d = qx_importer3d_new();
  for (const row& r : rows) {
    qx_importer3d_scenesetname(d, r.name, r.source);
    EXPECT_STREQ(d->name, r.expected) << r.name;
    EXPECT_STREQ(d->sourcefile, r.source);
  }
  // The limits are 0 and 255 for each part on its own: -5 becomes 0, 300 becomes 255, and 128
  // passes unchanged.
  qx_importer3d_scenesetambientlight(d, -5, 300, 128);
  EXPECT_EQ(d->ambientr, 0);
  EXPECT_EQ(d->ambientg, 255);
  EXPECT_EQ(d->ambientb, 128);
  qx_importer3d_scenesetcrunch(d, 9);
  EXPECT_EQ(d->crunch, 5);
  // The setter's range is 0 to 5, so -3 ends at 0 and not at the -1 that a description without a
  // pack level starts with.
  qx_importer3d_scenesetcrunch(d, -3);
  EXPECT_EQ(d->crunch, 0);
  // The three centring flags do not clear one another.
  qx_importer3d_scenesetxyzcenter(d, 1);
  qx_importer3d_scenesetpivotcenter(d, 1);
  EXPECT_EQ(d->xyzcenter, 1);
  EXPECT_EQ(d->pivotcenter, 1);
  // The counterpart of the clamped setters above: a negative count is neither raised to 0 nor
  // refused.
  qx_importer3d_scenesetradiosityiteration(d, -7);
  EXPECT_EQ(d->radiosityiteration, -7) << "plain setters store unchanged";
  qx_importer3d_scenesettargetfile(d, "out.scn");
  qx_importer3d_scenesettargetworld3dfile(d, "out.wld");
  EXPECT_STREQ(d->targetfile, "out.scn");
  EXPECT_STREQ(d->targetworld3dfile, "out.wld");
  // A second field replaces the first, which the description owned.
  qx_importer3d_scenesetfield(d, qx_field_new());
  // Both fields are handed over without the test keeping a pointer. The description has to free
  // the first one here and the second one in qx_importer3d_free, otherwise they leak.
  qx_importer3d_scenesetfield(d, qx_field_new());
  qx_importer3d_sceneinsertanimsegment(d, "walk.scn", 10, 19);
  auto* seg = importertestcell<qx_timporter3danimsegment>(d->segments, 0);
  EXPECT_STREQ(seg->file, "walk.scn");
  EXPECT_EQ(seg->first, 10);
  EXPECT_EQ(seg->last, 19);
  // 700 characters go in and 511 come out: the text is shortened, not refused.
  qx_importer3d_attributeinsert(d, std::string(700, 'a').c_str());
  EXPECT_EQ(std::string(importertestcell<char>(d->attributes, 0)).size(), 511u) << "texts cut at 511";
  qx_importer3d_free(d);
}

TEST(qx_importer3d, shader_names_resolve_in_five_steps) {
  qx_test_importersettings settings({});
  struct row {
    const char* material;  // the material's name
    int32_t channel;       // its channel count before the insert
    const char* shader;
    const char* expected;
  };
  // The number beside each row is the step expected to decide it. Steps are tried in order, so a
  // row for a later step needs a shader text that the earlier steps cannot match, such as "oak",
  // which is no shader name at all.
  const row rows[] = {
      {"any", 0, "gm", "gm"},                // 1: a short name
      {"any", 0, "GMT", "gmt"},              // 1: case ignored
      {"any", 0, "gourmapadd", "gma"},       // 2: a long name
      {"any", 0, "MapAlpha", "mh"},          // 2: case ignored
      {"any", 0, "mt_glass_2", "mt"},        // 3: the short name before the first "_"
      {"any", 0, "gourmap_x", "f"},          // 3 takes short names only: none, then flat
      {"parallaxmul", 0, "oak", "prxu"},     // 4: the material's long name
      {"ebpa_door", 0, "oak", "ebpa"},       // 4: the material's short-name prefix
      {"parallaxmul", 1, "oak", "f"},        // 4 only on a first channel
      {"stone", 0, "", "f"},                 // 5: flat
      {"gm_wall", 0, "nl", "nl"},            // the channel's own name first
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.material) + " / " + r.shader);
    qx_timporter3d* d = qx_importer3d_new();
    qx_importer3d_materialinsert(d, r.material);
    // Fills the channels before the one under test, so that the insert on the next line lands at
    // index r.channel. With a count of 1 it is the second channel, where the material's name no
    // longer counts.
    for (int32_t k = 0; k < r.channel; k++) qx_importer3d_materialinsertchannel(d, nullptr, "", "gm", 0, 0, 0, 0);
    qx_importer3d_materialinsertchannel(d, nullptr, "", r.shader, 0, 0, 0, 0);
    // The resolved short name is what gets stored, not the text passed in: "gourmapadd" is kept as
    // "gma".
    EXPECT_STREQ(importertestmaterial(d, 0)->channelshader[r.channel], r.expected);
    // Objects and faces never fall back on a name.
    qx_importer3d_objinsert(d, r.material, 0, 0, 0);
    // The object and the face's material both carry the material's name, so a wrong fallback on
    // either would show here. The resolution of the channel's own text is expected to be the same
    // as for a material.
    qx_importer3d_objinsertchannel(d, "", r.shader, 0, 0, 0, 0);
    qx_importer3d_faceinsert(d, 0, 0, 0, 1, 0, 0, 0, 1, 0, r.material);
    qx_importer3d_faceinsertchannel(d, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "", r.shader);
    // True for the two rows that step 4 decides, "parallaxmul" and "ebpa_door" on a first channel.
    // There a material finds a shader through its name, while an object or a face must end at
    // flat. For the other rows the expected name is the same for all three.
    const bool fallback = r.channel == 0 && std::string(r.shader) == "oak";
    EXPECT_STREQ(importertestobj(d, 0)->channelshader[0], fallback ? "f" : r.expected);
    auto* f = importertestcell<qx_timporter3dface>(importertestobj(d, 0)->faces, 0);
    EXPECT_STREQ(f->channelshader[0], fallback ? "f" : r.expected);
    qx_importer3d_free(d);
  }
}

TEST(qx_importer3d, fill_operations_at_their_edges) {
  qx_test_importersettings settings({});
  qx_timporter3d* d = qx_importer3d_new();
  // Nothing to act on yet: every record operation does nothing.
  qx_importer3d_materialsetparent(d, "p");
  qx_importer3d_materialinsertchannel(d, nullptr, "x.tga", "", 1, 1, 1, 1);
  qx_importer3d_vertexinsert(d, 1, 2, 3);
  qx_importer3d_facesetcolor(d, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  qx_importer3d_skinvertexinsert(d, 1, 2, 3);
  EXPECT_EQ(qx_xarray_getnbcell(d->materials), 0);
  EXPECT_EQ(qx_xarray_getnbcell(d->objects), 0);

  // A fifth channel goes nowhere; colours clamp.
  qx_importer3d_materialinsert(d, "Wood");
  // Two names that differ only in case make two materials. The second one is the last, so the
  // channels and setters below go to it, and the first stays untouched for the comparison of
  // zlimit and for the face lookup.
  qx_importer3d_materialinsert(d, "WOOD");
  for (int32_t k = 0; k < 5; k++)
    qx_importer3d_materialinsertchannel(d, nullptr, ("dir/t" + std::to_string(k) + ".tga").c_str(), "", -1, 300,
                                        k, 7);
  qx_timporter3dmaterial* wood = importertestmaterial(d, 1);
  // The fifth insert is dropped and does not overwrite the fourth: the count stops at 4 and index
  // 3 still holds t3.tga.
  EXPECT_EQ(wood->nbchannel, 4);
  EXPECT_STREQ(wood->channelfile[3], "dir/t3.tga") << "a material keeps the path";
  // The colour arguments come in the order alpha, red, green, blue, so -1 is the alpha raised to 0
  // and 300 the red lowered to 255.
  EXPECT_EQ(wood->channela[0], 0);
  EXPECT_EQ(wood->channelr[0], 255);
  // No call here asked for mipmaps: the flag is already 1 on an inserted material.
  EXPECT_EQ(wood->mipmap, 1);
  qx_importer3d_materialsetanimscroll(d, 1, 2, 3);
  // Block animation does not switch scrolling off: both flags read 1 afterwards, and the three
  // numbers of this call land in animspeed, animsizex and animsizey.
  qx_importer3d_materialsetanimblock(d, 4, 5, 6);
  EXPECT_EQ(wood->animscroll, 1);
  EXPECT_EQ(wood->animblock, 1);
  EXPECT_EQ(wood->animspeed, 4);
  EXPECT_EQ(wood->animsizex, 5);
  EXPECT_EQ(wood->animsizey, 6);
  qx_importer3d_materialsetzlimit(d, 99);
  EXPECT_EQ(wood->zlimit, 99);
  EXPECT_EQ(importertestmaterial(d, 0)->zlimit, 0) << "only the last material";

  qx_importer3d_objinsert(d, "Bone", 1, 2, 3);
  for (int32_t k = 0; k < 5; k++) qx_importer3d_vertexinsert(d, static_cast<float>(k), 0, 0);
  // A face given by coordinates brings its own three vertices and shares none. The five inserted
  // above hold indices 0 to 4, so the corners become 5, 6 and 7 and the object ends with 8
  // vertices. Index 6 is corner 1, whose y is 21.
  qx_importer3d_faceinsert(d, 10, 11, 12, 20, 21, 22, 30, 31, 32, "wood");
  qx_timporter3dobj* o = importertestobj(d, 0);
  ASSERT_EQ(qx_xarray_getnbcell(o->vertices), 8);
  auto* f = importertestcell<qx_timporter3dface>(o->faces, 0);
  EXPECT_EQ(f->corner[0].vertex, 5);
  EXPECT_EQ(f->corner[1].vertex, 6);
  EXPECT_EQ(f->corner[2].vertex, 7);
  EXPECT_EQ(importertestcell<qx_timporter3dvertex>(o->vertices, 6)->y, 21.0f);
  // The lookup of "wood" ignores case and stops at the first match, index 0, although "WOOD" at
  // index 1 matches too. Only the material found is marked as used.
  EXPECT_EQ(f->material, 0) << "names differing in case: the first";
  EXPECT_EQ(importertestmaterial(d, 0)->used, 1);
  EXPECT_EQ(importertestmaterial(d, 1)->used, 0);

  // With 8 vertices the valid indices are 0 to 7. One corner outside that range, above or below,
  // refuses the whole face, while 7 itself is accepted in the call with the unknown material.
  qx_importer3d_faceinsertindexed(d, 0, 1, 8, "Wood");
  EXPECT_EQ(qx_xarray_getnbcell(o->faces), 1) << "an index at the count adds nothing";
  qx_importer3d_faceinsertindexed(d, 0, -1, 7, "Wood");
  EXPECT_EQ(qx_xarray_getnbcell(o->faces), 1);
  qx_importer3d_faceinsertindexed(d, 0, 1, 7, "nothing");
  ASSERT_EQ(qx_xarray_getnbcell(o->faces), 2);
  // The new face is now the last one, so the colour, channel and two-sided calls that follow act
  // on it and have to be read from it.
  f = importertestcell<qx_timporter3dface>(o->faces, 1);
  EXPECT_EQ(f->material, 0) << "an unknown name: index 0";
  // Nine numbers are three corners of red, green and blue. -1 and 256 are the first corner's red
  // and green, and 900 is the third corner's blue; each is clamped on its own.
  qx_importer3d_facesetcolor(d, -1, 256, 3, 4, 5, 6, 7, 8, 900);
  EXPECT_EQ(f->corner[0].r, 0);
  EXPECT_EQ(f->corner[0].g, 255);
  EXPECT_EQ(f->corner[2].b, 255);
  // The first pass gives no file and the other four give a path, so a single loop covers both the
  // unset file at index 0 and the fifth channel that is dropped.
  for (int32_t k = 0; k < 5; k++)
    qx_importer3d_faceinsertchannel(d, 1, 2, 3, 4, 5, 6, 255, 1, 2, 3, k ? "C:/maps/rock.face.tga" : "", "gm");
  EXPECT_EQ(f->nbchannel, 4);
  EXPECT_EQ(f->channelfile[0], nullptr) << "an empty file stays unset";
  ASSERT_NE(f->channelfile[1], nullptr);
  // The name ends at its first dot and the extension starts at the last one:
  // "C:/maps/rock.face.tga" loses the folder and the middle part ".face".
  EXPECT_STREQ(f->channelfile[1], "rock.tga") << "name and last extension, no folder";
  // The six coordinates are three u, v pairs, so 5 and 6 belong to the third corner. Index 3 is
  // the channel, the last of the four that fit.
  EXPECT_EQ(f->corner[2].u[3], 5.0f);
  EXPECT_EQ(f->corner[2].v[3], 6.0f);
  qx_importer3d_facesettwosided(d, 1);
  EXPECT_EQ(f->twosided, 1);
  qx_importer3d_objinsertchannel(d, "", "gm", 1, 2, 3, 4);
  qx_importer3d_objinsertchannel(d, "maps/skin.tga", "m", 1, 2, 3, 4);
  // Objects differ from faces in both respects: an empty file is stored as an empty text instead
  // of null, and a path keeps its folder.
  EXPECT_STREQ(o->channelfile[0], "");
  EXPECT_STREQ(o->channelfile[1], "maps/skin.tga");

  // Lights need a radius above 0.
  qx_importer3d_lightinsert(d, "zero", 0, 0, 0, 0.0f, 1, 2, 3);
  qx_importer3d_lightinsert(d, "negative", 0, 0, 0, -4.0f, 1, 2, 3);
  qx_importer3d_lightinsert(d, "lamp", 1, 2, 3, 0.5f, -9, 128, 999);
  // The radii 0 and -4 add no light, so the lamp is at index 0. Its small radius of 0.5 is enough
  // to be accepted.
  ASSERT_EQ(qx_xarray_getnbcell(d->lights), 1);
  auto* l = importertestcell<qx_timporter3dlight>(d->lights, 0);
  EXPECT_STREQ(l->name, "lamp");
  EXPECT_EQ(l->r, 0);
  EXPECT_EQ(l->b, 255);

  // Bone weights name objects, any case; a corner outside 0..2 stores nothing.
  qx_importer3d_skininsert(d, "body");
  // The face adds three vertices to the skin, indices 0 to 2. The vertex call that follows takes
  // the last of them, index 2, while the face call picks a vertex by its corner number.
  qx_importer3d_skinfaceinsert(d, 0, 0, 0, 1, 0, 0, 0, 1, 0, "");
  qx_importer3d_skinvertexinsertweight(d, "BONE", 0.25f);
  // No object has this name, so the weight is dropped. It does not fall back on index 0 as an
  // unknown material does, which is why vertex 2 ends with one weight.
  qx_importer3d_skinvertexinsertweight(d, "nobody", 0.5f);
  qx_importer3d_skinfaceinsertweight(d, 1, "bone", 0.75f);
  qx_importer3d_skinfaceinsertweight(d, 3, "bone", 0.125f);
  auto* s = importertestcell<qx_timporter3dskin>(d->skins, 0);
  auto* v1 = importertestcell<qx_timporter3dvertex>(s->vertices, 1);
  auto* v2 = importertestcell<qx_timporter3dvertex>(s->vertices, 2);
  // The weight list is created with the first weight: a vertex that never received one has a null
  // pointer and not an empty list, so it has to be tested before it is counted.
  EXPECT_EQ(importertestcell<qx_timporter3dvertex>(s->vertices, 0)->weights, nullptr);
  ASSERT_EQ(qx_xarray_getnbcell(v2->weights), 1) << "the last vertex";
  EXPECT_EQ(importertestcell<qx_timporter3dweight>(v2->weights, 0)->weight, 0.25f);
  // The bone is stored as the index of the object, here "Bone" at 0, so the object has to be
  // inserted before the weights that name it.
  EXPECT_EQ(importertestcell<qx_timporter3dweight>(v2->weights, 0)->bone, 0);
  ASSERT_EQ(qx_xarray_getnbcell(v1->weights), 1) << "corner 1's vertex";
  EXPECT_EQ(importertestcell<qx_timporter3dweight>(v1->weights, 0)->weight, 0.75f);
  qx_importer3d_free(d);
}

TEST(qx_importer3d, keys_take_their_rotation) {
  qx_test_importersettings settings({});
  qx_timporter3d* d = qx_importer3d_new();
  qx_importer3d_sceneinsertcameraangle(d, 1, 2, 3, 100, -200, 8191);
  qx_importer3d_sceneinsertcameraquatern(d, 4, 5, 6, 0, 0, 0, 1);
  qx_importer3d_sceneinsertcameratarget(d, 0, 0, 0, 0, 0, 100, 64);
  ASSERT_EQ(qx_xarray_getnbcell(d->camerakeys), 3);
  auto* k = importertestcell<qx_timporter3dkey>(d->camerakeys, 0);
  // Angles are stored for the camera exactly as given, without wrapping or clamping, and the
  // unused fourth number is 0.
  EXPECT_EQ(std::vector<float>({k->x, k->y, k->z, k->r[0], k->r[1], k->r[2], k->r[3]}),
            std::vector<float>({1, 2, 3, 100, -200, 8191, 0}));
  k = importertestcell<qx_timporter3dkey>(d->camerakeys, 1);
  // Camera keys hold angles, so the quaternion is converted. The identity 0, 0, 0, 1 becomes three
  // zero angles, and r[3] is 0 because its 1 must not be copied through.
  EXPECT_EQ(std::vector<float>({k->x, k->r[0], k->r[1], k->r[2], k->r[3]}), std::vector<float>({4, 0, 0, 0, 0}));
  k = importertestcell<qx_timporter3dkey>(d->camerakeys, 2);
  EXPECT_EQ(k->r[2], 64.0f) << "the roll as given";
  EXPECT_EQ(k->r[3], 0.0f);

  qx_importer3d_objinsertanimquatern(d, 1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f) ;  // before any object: nothing
  qx_importer3d_objinsert(d, "o", 0, 0, 0);
  qx_importer3d_objinsertanimquatern(d, 1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f);
  qx_importer3d_objinsertanimmatrix(d, 7, 8, 9, 1, 0, 0, 0, 1, 0, 0, 0, 1);
  qx_importer3d_objinsertanimangle(d, 4, 5, 6, 0, 4096, 0);
  qx_timporter3dobj* o = importertestobj(d, 0);
  // Four calls were made but three keys exist: the one before the object left nothing behind to be
  // picked up later. Unlike camera keys, object keys hold quaternions whichever form they were
  // given in.
  ASSERT_EQ(qx_xarray_getnbcell(o->keys), 3);
  k = importertestcell<qx_timporter3dkey>(o->keys, 0);
  EXPECT_EQ(std::vector<float>({k->x, k->y, k->z, k->r[0], k->r[1], k->r[2], k->r[3]}),
            std::vector<float>({1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f}));
  k = importertestcell<qx_timporter3dkey>(o->keys, 1);
  // The square is compared because a quaternion and its negative describe the same rotation, so
  // r[3] may be 1 or -1.
  EXPECT_NEAR(k->r[3] * k->r[3], 1.0f, 1e-5f) << "the identity matrix: no rotation";
  EXPECT_NEAR(k->r[0], 0.0f, 1e-5f);
  k = importertestcell<qx_timporter3dkey>(o->keys, 2);
  EXPECT_EQ(k->x, 4.0f);
  // 4096 units are 180 degrees, and a quaternion holds the sine of half the angle: sin(90 degrees)
  // is 1 in y. The sign is left open for the same reason as above.
  EXPECT_NEAR(std::abs(k->r[1]), 1.0f, 1e-4f) << "half a turn about y";
  qx_importer3d_free(d);
}

TEST(qx_importer3d, free_releases_what_the_description_owns) {
  qx_test_importersettings settings({});
  // The callback is a lambda without captures, passed as a plain function, so it can reach these
  // two only because they are static. Statics outlive one run of the test, hence the reset below.
  static int32_t told;
  static void* toldwith;
  told = 0;
  toldwith = nullptr;
  int32_t token = 0;
  qx_timporter3d* d = qx_importer3d_new();
  qx_tbitmap* b = qx_bitmap_create("kept", 4, 4, 16);
  ASSERT_NE(b, nullptr);
  // The scene is handed over with no pointer kept, so freeing the description has to free it too.
  qx_importer3d_scenemergescene(d, qx_scn3d_new());
  qx_importer3d_scenemergescene(d, nullptr);
  EXPECT_EQ(qx_xarray_getnbcell(d->scenes), 1) << "a null scene is ignored";
  qx_importer3d_scenesetfield(d, qx_field_new());
  // From here on one record of each nested kind is made, with channels, files and a weight below
  // it, so that the release has to go through every level and a forgotten one is reported as a
  // leak.
  qx_importer3d_materialinsert(d, "m");
  qx_importer3d_materialinsertchannel(d, b, "", "", 0, 0, 0, 0);
  qx_importer3d_skininsert(d, "s");
  qx_importer3d_objinsert(d, "o", 0, 0, 0);
  qx_importer3d_faceinsert(d, 0, 0, 0, 1, 0, 0, 0, 1, 0, "m");
  qx_importer3d_faceinsertchannel(d, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "a/b.tga", "gm");
  qx_importer3d_skinfaceinsert(d, 0, 0, 0, 1, 0, 0, 0, 1, 0, "m");
  qx_importer3d_skinfaceinsertchannel(d, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "a/b.tga", "gm");
  qx_importer3d_skinvertexinsertweight(d, "o", 1.0f);
  // The owner is just an address that the description hands back: the token is compared and never
  // read as a class.
  qx_importer3d_setparentclass(d, &token, [](void* owner) {
    ++told;
    toldwith = owner;
  });
  EXPECT_EQ(qx_importer3d_getparentclass(d), &token);
  EXPECT_EQ(qx_importer3d_find(d), d);
  qx_importer3d_free(d);
  // Exactly one call, with the owner that was registered, and after it the description can no
  // longer be found by its address.
  EXPECT_EQ(told, 1);
  EXPECT_EQ(toldwith, &token);
  EXPECT_EQ(qx_importer3d_find(d), nullptr);
  // The channel bitmap is not the description's (the sanitizer checks the rest).
  EXPECT_STREQ(qx_bitmap_getname(b), "kept");
  // The test created the bitmap and still has to free it, since releasing the channel that used it
  // did not.
  qx_bitmap_free(b);
  // Null is a valid argument for these three: no owner, nothing to free and no scene.
  EXPECT_EQ(qx_importer3d_getparentclass(nullptr), nullptr);
  qx_importer3d_free(nullptr);
  EXPECT_EQ(qx_importer3d_convert(nullptr), nullptr);
}

namespace {
#define QX_TEST_NAME(fn) #fn,
// The list macro applies its argument to each operation, here turning it into its name as text.
// The kinds below come from the same list, so index i means the same operation in both arrays.
const char* const kImporterListed[] = {QX_IMPORTER3D_GFUNCS(QX_TEST_NAME)};
#undef QX_TEST_NAME
#define QX_TEST_KIND(fn) qx_kes_bindkind<fn>,
const int32_t kImporterKinds[] = {QX_IMPORTER3D_GFUNCS(QX_TEST_KIND)};
#undef QX_TEST_KIND
}  // namespace

// 106 operations, three of them answering a pointer; every operation that
// takes a description refuses a freed one, an address inside a live one and
// null with one report, and a script fills a description as code does.
TEST(qx_importer3d_script, operations_registered_and_only_live_descriptions_taken) {
  qx_test_importersettings settings({});
  ASSERT_EQ(std::size(kImporterListed), 106u);
  // The first and the last name pin the ends of the list, which the count alone would not do.
  EXPECT_STREQ(kImporterListed[0], "qx_importer3d_new");
  EXPECT_STREQ(kImporterListed[105], "qx_importer3d_attributeinsert");
  const std::vector<std::string> pointers = {"qx_importer3d_new", "qx_importer3d_getparentclass",
                                             "qx_importer3d_convert"};
  for (size_t i = 0; i < std::size(kImporterListed); ++i) {
    const std::string name = kImporterListed[i];
    const bool pointer = std::find(pointers.begin(), pointers.end(), name) != pointers.end();
    EXPECT_EQ(kImporterKinds[i], pointer ? QX_KES_VOID : QX_KES_INT) << name;
  }

  qx_test_kesfresh fresh;
  // A call leaves its result in $a0, where the next call would replace it, so the new description
  // is moved to $a4 at once. The script passes $a4 three times to setparentclass: as the
  // description, as its owner and as the callback, which must be stored as null.
  qx_tkesclass* c = fresh.assemble("Importer",
                                   "callcfunction qx_importer3d_new\n"
                                   "mov $a4, $a0\n"
                                   "callcfunction qx_importer3d_setparentclass, $a4, $a4, $a4\n"
                                   "callcfunction qx_importer3d_scenesetname, $a4, string::gmaxscene, string::x/y.axa\n"
                                   "callcfunction qx_importer3d_objinsert, $a4, string::box, 1.5, 2.5, 3.5\n"
                                   "callcfunction qx_importer3d_scenesetambientlight, $a4, 1, 2, 999\n"
                                   "callcfunction qx_importer3d_getparentclass, $a4\n"
                                   "mov $a5, $a0\n"
                                   "end 0\n");
  ASSERT_NE(c, nullptr);
  qx_importer3d_ginstall(c);
  EXPECT_TRUE(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }).empty());
  // Variables come three to a register with the pointer in the third place: $a4 is 3 * 4 + 2 = 14
  // and $a5 is 17. The value is a 32-bit handle, so it is widened and looked up before it is used.
  auto* d = qx_importer3d_find(qx_from32(qx_kes_getvariablevoid(3 * 4 + 2)));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(qx_kes_getvariablevoid(3 * 5 + 2), qx_to32(d)) << "the owner set by the script";
  EXPECT_EQ(d->destroy, nullptr) << "code never comes from a script";
  // The same rule as from code: "gmaxscene" gives way to the file name in "x/y.axa". The ambient
  // blue of 999 is clamped to 255 in the same way.
  EXPECT_STREQ(d->name, "y");
  EXPECT_EQ(d->ambientb, 255);
  ASSERT_EQ(qx_xarray_getnbcell(d->objects), 1);
  EXPECT_EQ(importertestobj(d, 0)->y, 2.5f);
  qx_importer3d_free(d);

  // This one has to stay live during the refusals: its address plus 4 then points inside a real
  // description, which an operation must not take for a handle. The count afterwards shows that
  // nothing was written to it.
  qx_timporter3d* kept = qx_importer3d_new();
  qx_timporter3d* freed = qx_importer3d_new();
  qx_importer3d_free(freed);
  qx_test_handlesrefused(qx_importer3d_ginstall, kImporterListed, {"qx_importer3d_new", "qx_importer3d_ginstall"},
                         {qx_to32(freed), qx_to32(kept) + 4, 0}, "qx_importer3d");
  EXPECT_EQ(qx_xarray_getnbcell(kept->objects), 0) << "the live record untouched";
  qx_importer3d_free(kept);
  // Seeds of the call-sequence fuzz target: call sequences of every length.
  for (uint32_t seed = 1; seed <= 4; ++seed)
    qx_test_fuzzseed("importer3d_script", "noise" + std::to_string(seed), qx_test_noise(256u << seed, seed));
}

// The field a description frees, the bitmap the converted scene frees and
// a scene to merge are taken from a script only while live (a field also
// only when no other description holds it); anything else is the null
// report and changes nothing.
TEST(qx_importer3d_script, fields_bitmaps_and_scenes_taken_only_when_live) {
  qx_test_importersettings settings({});
  qx_tfield* livefield = qx_field_new();
  qx_tfield* freedfield = qx_field_new();
  qx_field_free(freedfield);
  qx_tbitmap* livebitmap = qx_bitmap_create("live", 2, 2, 16);
  qx_tbitmap* freedbitmap = qx_bitmap_create("freed", 2, 2, 16);
  qx_bitmap_free(freedbitmap);
  // A second description owning a live field. If another one accepted the same field, both would
  // free it.
  qx_timporter3d* holder = qx_importer3d_new();
  qx_tfield* heldfield = qx_field_new();
  qx_importer3d_scenesetfield(holder, heldfield);
  qx_tscn3d* livescene = qx_scn3d_new();
  qx_tscn3d* freedscene = qx_scn3d_new();
  qx_scn3d_free(freedscene);
  auto at = [](const void* p, int32_t offset = 0) { return qx_to32(p) + static_cast<qx_addr32>(offset); };
  // The values index the calls table below, so the two have to stay in the same order.
  enum taker { FIELD, CHANNEL, MERGE };
  struct row {
    const char* what;
    taker by;
    qx_addr32 handle;
    bool taken;
  };
  // Null differs by operation: a channel may have no bitmap, so 0 is taken there, while a null
  // field or scene is reported. The handles are computed once, so the live field and bitmap have
  // to outlast the rows that use them or an address inside them.
  const row rows[] = {{"live field", FIELD, at(livefield), true},
                      {"freed field", FIELD, at(freedfield), false},
                      {"inside a field", FIELD, at(livefield, 4), false},
                      {"null field", FIELD, 0, false},
                      {"a bitmap as field", FIELD, at(livebitmap), false},
                      {"another description's field", FIELD, at(heldfield), false},
                      {"live bitmap", CHANNEL, at(livebitmap), true},
                      {"no bitmap", CHANNEL, 0, true},
                      {"freed bitmap", CHANNEL, at(freedbitmap), false},
                      {"inside a bitmap", CHANNEL, at(livebitmap, 4), false},
                      {"a field as bitmap", CHANNEL, at(livefield), false},
                      {"live scene", MERGE, at(livescene), true},
                      {"freed scene", MERGE, at(freedscene), false},
                      {"no scene", MERGE, 0, false}};
  const char* const calls[] = {
      "callcfunction qx_importer3d_scenesetfield, $a5, $a6\nend 0\n",
      "callcfunction qx_importer3d_materialinsertchannel, $a5, $a6, string::w.tga, string::gm, 1, 2, 3, 4\nend 0\n",
      "callcfunction qx_importer3d_scenemergescene, $a5, $a6\nend 0\n"};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qx_timporter3d* d = qx_importer3d_new();
    // The channel call needs a material to act on. Without it nothing would be added for a good
    // bitmap either, and a refusal could not be told apart.
    qx_importer3d_materialinsert(d, "m");
    qx_test_kesfresh fresh;
    qx_tkesclass* c = fresh.assemble("Owned", calls[r.by]);
    ASSERT_NE(c, nullptr);
    qx_importer3d_ginstall(c);
    // The handles are put straight into the registers' pointer variables, 3 * 5 + 2 and 3 * 6 + 2,
    // so the script can be given values that no operation would return.
    qx_kes_setvariablevoid(17, qx_to32(d));  // $a5
    qx_kes_setvariablevoid(20, r.handle);    // $a6
    // The script ends with 0 in both cases: a refused handle is reported on the console but does
    // not stop the run.
    const std::vector<std::string> said =
        qx_test_afterrefusal(qx_test_console([&] { EXPECT_EQ(qx_kes_execute(c, 0, 0, 0, 0), 0); }), "qx_");
    if (r.taken) {
      EXPECT_TRUE(said.empty());
    } else {
      ASSERT_EQ(said.size(), 5u);
      EXPECT_EQ(said[3], "  Error C file:\"../../sources/qx_importer3d.cpp\"");
    }
    qx_timporter3dmaterial* m = importertestmaterial(d, 0);
    if (r.by == FIELD) {
      EXPECT_EQ(d->field, r.taken ? livefield : nullptr);
      // Detaches the field before the description is freed below. Otherwise the first row would
      // free livefield, which later rows still use as a live handle.
      d->field = nullptr;  // the test's sheet
    } else if (r.by == CHANNEL) {
      // A refused bitmap drops the whole channel, not just its picture: the count stays 0 although
      // the file and shader were valid.
      EXPECT_EQ(m->nbchannel, r.taken ? 1 : 0);
      EXPECT_EQ(m->channelbitmap[0], r.taken ? qx_bitmap_find(qx_from32(r.handle)) : nullptr);
    } else {
      ASSERT_EQ(qx_xarray_getnbcell(d->scenes), r.taken ? 1 : 0);
      if (r.taken) {
        // The list stores the scene's pointer, not a copy, so the same scene is now owned by the
        // description.
        EXPECT_EQ(*static_cast<qx_tscn3d**>(qx_xarray_getcell(d->scenes, 0, 0)), livescene);
      }
    }
    qx_importer3d_free(d);  // with the scene it merged
  }
  // The refused row neither took the field from its holder nor freed it; it goes when the holder
  // does.
  EXPECT_EQ(holder->field, heldfield);
  qx_importer3d_free(holder);
  EXPECT_EQ(qx_field_find(heldfield), nullptr) << "freed with its description";
  // What is left belongs to the test. The live scene is not freed here, because it went with the
  // description that merged it.
  qx_field_free(livefield);
  qx_bitmap_free(livebitmap);
}
