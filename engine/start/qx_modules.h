// qx_modules: the one list of the engine's modules that bind script
// operations.
//
// X(module, list, tools): the module's name, the binding list its ginstall
// registers (QX_<MODULE>_GFUNCS, or the module's combined list), and 1 when
// registering every engine operation for plug-ins runs its ginstall (some
// modules bind only into the classes that ask for them). The order is the
// script tools' order of registration; a module joins the list at its place
// when it is built. Expanded by qx_kestools_ginstall (before the tools' own
// list), by the standard script header's generator and by the test that
// walks every binding list.
#pragma once

#include "qx_actor.h"
#include "qx_automat.h"
#include "qx_array.h"
#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_baserecord.h"
#include "qx_bitmap.h"
#include "qx_crunch.h"
#include "qx_converter3d.h"
#include "qx_crypt.h"
#include "qx_driver.h"
#include "qx_dsp.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filechunck.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_fog.h"
#include "qx_grapheditor.h"
#include "qx_groundgenerator.h"
#include "qx_hashtable.h"
#include "qx_help.h"
#include "qx_importer3d.h"
#include "qx_joystick.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_kestools.h"
#include "qx_keyboard.h"
#include "qx_light.h"
#include "qx_limnar.h"
#include "qx_list.h"
#include "qx_material3d.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_memarray.h"
#include "qx_model.h"
#include "qx_memsecure.h"
#include "qx_morvatin.h"
#include "qx_mouse.h"
#include "qx_network.h"
#include "qx_obj3d.h"
#include "qx_networkstack.h"
#include "qx_octree.h"
#include "qx_packfile.h"
#include "qx_particle.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_player.h"
#include "qx_plugin.h"
#include "qx_profile.h"
#include "qx_projectile.h"
#include "qx_render.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_screen.h"
#include "qx_shadow3d.h"
#include "qx_skin.h"
#include "qx_sound.h"
#include "qx_soundmixer.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_sys.h"
#include "qx_treenode.h"
#include "qx_unicode.h"
#include "qx_videostream.h"
#include "qx_wbuilder.h"
#include "qx_weapon.h"
#include "qx_virtualmem.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

// The network module registers the stacks' operations after its own.
#define QX_NETWORK_ALLGFUNCS(X) QX_NETWORK_GFUNCS(X) QX_NETWORKSTACK_GFUNCS(X)

#define QX_ENGINE_MODULES(X)                        \
  X(qx_morvatin, QX_MORVATIN_GFUNCS, 1)             \
  X(qx_array, QX_ARRAY_GFUNCS, 1)                   \
  X(qx_bitmap, QX_BITMAP_GFUNCS, 1)                 \
  X(qx_crunch, QX_CRUNCH_GFUNCS, 1)                 \
  X(qx_crypt, QX_CRYPT_GFUNCS, 1)                   \
  X(qx_driver, QX_DRIVER_GFUNCS, 1)                 \
  X(qx_dsp, QX_DSP_GFUNCS, 1)                       \
  X(qx_eng3d, QX_ENG3D_GFUNCS, 1)                   \
  X(qx_render, QX_RENDER_GFUNCS, 1)                 \
  X(qx_file, QX_FILE_GFUNCS, 1)                     \
  X(qx_filechunck, QX_FILECHUNCK_GFUNCS, 1)         \
  X(qx_filememory, QX_FILEMEMORY_GFUNCS, 1)         \
  X(qx_filevirtual, QX_FILEVIRTUAL_GFUNCS, 1)       \
  X(qx_base, QX_BASE_GFUNCS, 1)                     \
  X(qx_actor, QX_ACTOR_GFUNCS, 1)                   \
  X(qx_automat, QX_AUTOMAT_GFUNCS, 1)               \
  X(qx_model, QX_MODEL_GFUNCS, 1)                   \
  X(qx_player, QX_PLAYER_GFUNCS, 1)                 \
  X(qx_projectile, QX_PROJECTILE_GFUNCS, 1)         \
  X(qx_eventbox, QX_EVENTBOX_GFUNCS, 1)             \
  X(qx_light, QX_LIGHT_GFUNCS, 1)                   \
  X(qx_particle, QX_PARTICLE_GFUNCS, 1)             \
  X(qx_videostream, QX_VIDEOSTREAM_GFUNCS, 1)       \
  X(qx_weapon, QX_WEAPON_GFUNCS, 1)                 \
  X(qx_baseed, QX_BASEED_GFUNCS, 1)                 \
  X(qx_wbuilder, QX_WBUILDER_GFUNCS, 1)             \
  X(qx_groundgenerator, QX_GROUNDGENERATOR_GFUNCS, 1) \
  X(qx_kes, QX_KES_GFUNCS, 1)                       \
  X(qx_help, QX_HELP_GFUNCS, 1)                     \
  X(qx_joystick, QX_JOYSTICK_GFUNCS, 1)             \
  X(qx_keyboard, QX_KEYBOARD_GFUNCS, 1)             \
  X(qx_field, QX_FIELD_GFUNCS, 1)                   \
  X(qx_list, QX_LIST_GFUNCS, 1)                     \
  X(qx_limnar, QX_LIMNAR_GFUNCS, 1)                 \
  X(qx_grapheditor, QX_GRAPHEDITOR_GFUNCS, 1)       \
  X(qx_material3d, QX_MATERIAL3D_GFUNCS, 1)         \
  X(qx_lowmem, QX_LOWMEM_GFUNCS, 1)                 \
  X(qx_mem, QX_MEM_GFUNCS, 1)                       \
  X(qx_memarray, QX_MEMARRAY_GFUNCS, 1)             \
  X(qx_memsecure, QX_MEMSECURE_GFUNCS, 1)           \
  X(qx_mouse, QX_MOUSE_GFUNCS, 1)                   \
  X(qx_obj3d, QX_OBJ3D_GFUNCS, 1)                   \
  X(qx_octree, QX_OCTREE_GFUNCS, 1)                 \
  X(qx_packfile, QX_PACKFILE_GFUNCS, 1)             \
  X(qx_path, QX_PATH_GFUNCS, 1)                     \
  X(qx_pathfind, QX_PATHFIND_GFUNCS, 1)             \
  X(qx_screen, QX_SCREEN_GFUNCS, 1)                 \
  X(qx_fog, QX_FOG_GFUNCS, 1)                       \
  X(qx_shadow3d, QX_SHADOW3D_GFUNCS, 1)             \
  X(qx_sound, QX_SOUND_GFUNCS, 1)                   \
  X(qx_soundmixer, QX_SOUNDMIXER_GFUNCS, 1)         \
  X(qx_scn3d, QX_SCN3D_GFUNCS, 1)                   \
  X(qx_str, QX_STR_GFUNCS, 1)                       \
  X(qx_unicode, QX_UNICODE_GFUNCS, 1)               \
  X(qx_sys, QX_SYS_GFUNCS, 1)                       \
  X(qx_profile, QX_PROFILE_GFUNCS, 1)               \
  X(qx_virtualmem, QX_VIRTUALMEM_GFUNCS, 1)         \
  X(qx_winbox, QX_WINBOX_GFUNCS, 1)                 \
  X(qx_world3d, QX_WORLD3D_GFUNCS, 1)               \
  X(qx_skin, QX_SKIN_GFUNCS, 1)                     \
  X(qx_xarray, QX_XARRAY_GFUNCS, 1)                 \
  X(qx_hashtable, QX_HASHTABLE_GFUNCS, 1)           \
  X(qx_treenode, QX_TREENODE_GFUNCS, 1)             \
  X(qx_importer3d, QX_IMPORTER3D_GFUNCS, 1)         \
  X(qx_converter3d, QX_CONVERTER3D_GFUNCS, 1)       \
  X(qx_network, QX_NETWORK_ALLGFUNCS, 1)            \
  X(qx_plugin, QX_PLUGIN_GFUNCS, 1)                 \
  X(qx_stringarray, QX_STRINGARRAY_GFUNCS, 0)

// X(module): the modules that register with a floor below them, each by its
// qx_<module>_register: the script machine's hook; the holder queries of
// scenes, materials, skins, worlds, levels, importer descriptions, the image
// editor, the ground generator and the level editor; the image editor as an
// entry; the level editor's edit mode and help-tree project; the builder's
// table. qx_morvatin_register runs them in this order at install, never a
// static initialiser: C++ runs those in an order that differs between the
// program and each test program, and a registry filled before its own
// initialiser ran would be wiped by it.
#define QX_ENGINE_REGISTRATIONS(X)                                                                        \
  X(qx_kestools) X(qx_scn3dlive) X(qx_material3d) X(qx_skin) X(qx_world3d) X(qx_baserecord) X(qx_importer3d) \
  X(qx_limnar) X(qx_groundgenerator) X(qx_baseed) X(qx_wbuilder)

