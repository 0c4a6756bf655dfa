// Level editor state: what install gives, that uninstall and install again
// give the same record, and the accessors' own effects.
#include <gtest/gtest.h>

#include <string>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_scn3d.h"
#include "qx_sys.h"
#include "qx_test_engine.h"
#include "qx_xarray.h"

namespace {

class qx_baseed_state : public qx_test_engine {};

// Every field install sets, compared with what the editor must start from.
void expectinstalled(const char* when) {
  SCOPED_TRACE(when);
  const qx_tbaseedstate* s = qx_baseed_getstate();
  EXPECT_EQ(qx_baseed_getptrbase(), nullptr);
  EXPECT_EQ(qx_baseed_getptrworld3d(), nullptr);
  EXPECT_EQ(qx_baseed_getptrscn3d(), nullptr);
  EXPECT_EQ(qx_baseed_gethelpermodel(), nullptr);
  EXPECT_EQ(qx_baseed_geteditmode(), 0);
  EXPECT_EQ(s->viewtop, 19);
  EXPECT_EQ(s->viewleft, 184);
  EXPECT_EQ(s->movespeed, 16.0f);
  EXPECT_EQ(s->camerapos[0], 0.0f);
  EXPECT_EQ(s->camerapos[1], -1000.0f);
  EXPECT_EQ(s->camerapos[2], 2000.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->cameraang[i], 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->cursorpos[i], 0.0f);
  ASSERT_NE(s->selection, nullptr);
  EXPECT_EQ(qx_xarray_getnbcell(s->selection), 0);
  EXPECT_NE(s->cameramatrix, nullptr);
  EXPECT_NE(s->workmatrix, nullptr);
  EXPECT_NE(s->cameramatrix, s->workmatrix);
  EXPECT_EQ(s->viewmodekey, qx_field_getkeyindex(qx_sys_getfield(), "morvatin_viewmode"));
  EXPECT_GE(s->viewmodekey, 0);
  EXPECT_EQ(s->basefilename[0], 0);
  EXPECT_EQ(s->nbfield, 0);
  EXPECT_EQ(s->currentobj3d, 0);
  EXPECT_EQ(s->cursormode, 0);
}

TEST_F(qx_baseed_state, install_and_install_again_give_the_same_record) {
  qx_tbase* level = qx_base_new();
  struct step {
    const char* name;
    void (*before)(qx_tbase* level);
  };
  const step steps[] = {
      {"the engine's install", [](qx_tbase*) {}},
      {"uninstall then install", [](qx_tbase*) {
         qx_baseed_uninstall();
         qx_baseed_install();
       }},
      {"install over an edited state", [](qx_tbase* l) {
         qx_tbaseedstate* s = qx_baseed_getstate();
         qx_baseed_setptrbase(l);
         qx_baseed_seteditmode(5);
         s->movespeed = 135.0f;
         s->camerapos[1] = 7.0f;
         s->cameraang[2] = 9;
         s->cursormode = 1;
         std::strcpy(s->basefilename, "level.bse");
         qx_baseed_uninstall();
         // Uninstall zeroes the record and frees nothing it pointed to.
         EXPECT_EQ(qx_baseed_getptrbase(), nullptr);
         EXPECT_EQ(qx_baseed_getstate()->selection, nullptr);
         qx_baseed_install();
       }},
  };
  for (const step& s : steps) {
    s.before(level);
    expectinstalled(s.name);
  }
  // The level the editor held is still a live level.
  EXPECT_EQ(qx_base_find(level), level);
  qx_base_free(level);
}

TEST_F(qx_baseed_state, setters_store_and_the_scene_setter_resets_the_selection) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  EXPECT_EQ(qx_baseed_seteditmode(5), 5);
  EXPECT_EQ(qx_baseed_geteditmode(), 5);
  qx_baseed_seteditmode(0);

  qx_tscn3d* scene = qx_scn3d_new();
  qx_baseed_setptrscn3d(scene);
  *static_cast<int32_t*>(qx_xarray_insertcell(s->selection, 0, __FILE__, __LINE__)) = 3;
  s->currentobj3d = 2;
  // The same scene again still empties the selection and resets the object.
  qx_baseed_setptrscn3d(scene);
  EXPECT_EQ(qx_baseed_getptrscn3d(), scene);
  EXPECT_EQ(s->currentobj3d, 0);
  EXPECT_EQ(qx_xarray_getnbcell(s->selection), 0);

  qx_baseed_sethelpermodel(scene);
  EXPECT_EQ(qx_baseed_gethelpermodel(), scene);
  qx_baseed_sethelpermodel(nullptr);
  qx_baseed_setptrscn3d(nullptr);
  qx_scn3d_free(scene);

  // Field templates by index: null outside the count.
  EXPECT_EQ(qx_baseed_getnbfield(), 0);
  EXPECT_EQ(qx_baseed_getindexedfield(0), nullptr);
  EXPECT_EQ(qx_baseed_getindexedfield(-1), nullptr);
}

}  // namespace
