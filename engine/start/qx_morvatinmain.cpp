// qx_morvatin: the engine's editor mode: a menu bar over the level editor's
// commands and the engine's tools, the project tree at the left edge and the
// level editor's 3D view filling the rest. The menus and the tree rows'
// actions are tables; one function runs an entry of either.
#include <cstdio>
#include <cstring>
#include <new>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_driver.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_grapheditor.h"
#include "qx_keyboard.h"
#include "qx_kestools.h"
#include "qx_morvatin.h"
#include "qx_morvatinedit.h"
#include "qx_mouse.h"
#include "qx_obj3drec.h"
#include "qx_pathfind.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_unwind.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"

namespace {

qx_tmorvatinedit& S = *qx_morvatin_geteditstate();

constexpr int32_t R = QX_MORVATIN_ROW;
// The smallest screen the mode opens on.
constexpr int32_t kWidth = 1024, kHeight = 768;
constexpr char kSeparator[] = "--------------";
constexpr char kSubmenu[] = "Submenu";

#define OP(n) QX_MORVATIN_OP_##n

// An entry running one operation, with what follows it.
constexpr qx_tmorvatinentry E(const char* item, int32_t op, int32_t a = 0, int32_t b = 0,
                              int32_t after = QX_MORVATIN_AFTER_NONE, int32_t then = -1) {
  return {item, op, a, b, after, then, nullptr, QX_MORVATIN_SPECIAL_NONE};
}
constexpr qx_tmorvatinentry A(const char* item, int32_t op, int32_t after, int32_t a = 0) {
  return {item, op, a, 0, after, -1, nullptr, QX_MORVATIN_SPECIAL_NONE};
}
constexpr qx_tmorvatinentry SEP = {kSeparator, -1, 0, 0, QX_MORVATIN_AFTER_NONE, -1, nullptr, QX_MORVATIN_SPECIAL_NONE};
constexpr qx_tmorvatinentry C(const char* item, const qx_tmorvatinmenu* child) {
  return {item, -1, 0, 0, QX_MORVATIN_AFTER_NONE, -1, child, QX_MORVATIN_SPECIAL_NONE};
}
constexpr qx_tmorvatinentry SP(const char* item, int32_t special) {
  return {item, -1, 0, 0, QX_MORVATIN_AFTER_NONE, -1, nullptr, special};
}

template <size_t N>
constexpr qx_tmorvatinmenu M(const char* title, const qx_tmorvatinentry (&entries)[N]) {
  return {title, entries, static_cast<int32_t>(N)};
}

constexpr int32_t SETLEVEL = QX_MORVATIN_AFTER_SETLEVEL, NOLEVEL = QX_MORVATIN_AFTER_NOLEVEL;
constexpr int32_t SETWORLD = QX_MORVATIN_AFTER_SETWORLD, NOWORLD = QX_MORVATIN_AFTER_NOWORLD;
constexpr int32_t SETSCENE = QX_MORVATIN_AFTER_SETSCENE, NOSCENE = QX_MORVATIN_AFTER_NOSCENE;
constexpr int32_t CONSOL = QX_MORVATIN_AFTER_CONSOL, PRESSCLOSE = QX_MORVATIN_AFTER_PRESSCLOSE;
constexpr int32_t THEN = QX_MORVATIN_AFTER_THEN;

// ---- The menu bar ----

constexpr qx_tmorvatinentry kFile[] = {
    A("New base", OP(qx_baseed_newbase), SETLEVEL),
    E("Set name", OP(qx_baseed_setbasename)),
    A("Load base", OP(qx_baseed_loadbase), SETLEVEL),
    A("Safe load", OP(qx_baseed_safeloadbase), SETLEVEL),
    E("Save base", OP(qx_baseed_savebase)),
    E("Save as base", OP(qx_baseed_saveasbase)),
    E("Merge base", OP(qx_baseed_mergebase)),
    E("Import base", OP(qx_baseed_importassetfromscn3d)),
    E("Insert world3d", OP(qx_baseed_insertworld3d)),
    A("Close base", OP(qx_baseed_closebase), NOLEVEL),
    SEP,
    E("Import texture", OP(qx_baseed_importtexture)),
    E("Optimize anim", OP(qx_baseed_optimizeanim)),
    E("Optimize text", OP(qx_baseed_optimizetexture)),
    SEP,
    E("Edit field", OP(qx_baseed_editbasefield)),
    E("Import field", OP(qx_baseed_importbasefield)),
    E("Export field", OP(qx_baseed_exportbasefield)),
    E("Insert kez", OP(qx_baseed_insertkez)),
    E("Edit texture", OP(qx_baseed_textureeditor)),
    E("Test base", OP(qx_baseed_test)),
    E("Print status", OP(qx_baseed_printstatus)),
    SEP,
    SP("Exit", QX_MORVATIN_SPECIAL_EXIT),
};

constexpr qx_tmorvatinentry kModel[] = {
    E("Insert", OP(qx_baseed_newmodel)),
    E("Delete", OP(qx_baseed_deletemodel), -1),
    E("Property", OP(qx_baseed_modelproperty), -1),
    SEP,
    E("Insert skin", OP(qx_baseed_insertskin), -1),
    E("Delete skin", OP(qx_baseed_deleteskin), -1),
    E("Delete lod", OP(qx_baseed_deleteskinlod), -1),
    SEP,
    E("Insert anim", OP(qx_baseed_insertmodelanim), -1),
    E("Replace anim", OP(qx_baseed_replacemodelanim), -1),
    E("Delete anim", OP(qx_baseed_deletemodelanim), -1),
    E("Rename anim", OP(qx_baseed_renamemodelanim), -1),
    E("Anim property", OP(qx_baseed_modelanimproperty), -1, -1),
    SEP,
    E("Weld object", OP(qx_baseed_weldmodelobject), -1),
    E("Unweld object", OP(qx_baseed_unweldmodelobject), -1),
    SEP,
    E("Insert grpanim", OP(qx_baseed_insertgroupanim), -1),
    E("Delete grpanim", OP(qx_baseed_deletegroupanim), -1),
};
constexpr qx_tmorvatinentry kActor[] = {
    E("Insert", OP(qx_baseed_insertactor)),
    E("Delete", OP(qx_baseed_deleteactor)),
    E("Copy", OP(qx_baseed_copyactor), -1),
    E("Multiple copy", OP(qx_baseed_copymultipleactor), -1),
    E("Property", OP(qx_baseed_actorproperty), -1),
    E("Edit field", OP(qx_baseed_actoreditfield), -1),
};
constexpr qx_tmorvatinentry kLight[] = {
    E("Insert", OP(qx_baseed_insertlight)),
    E("Delete", OP(qx_baseed_deletelight)),
    E("Property", OP(qx_baseed_lightproperty), -1),
    E("Optimize", OP(qx_baseed_optimizelight)),
    E("Scale", OP(qx_baseed_scalelight)),
};
constexpr qx_tmorvatinentry kShadow[] = {
    E("Insert", OP(qx_baseed_insertshadow)),
    E("Delete", OP(qx_baseed_deleteshadow)),
    E("Property", OP(qx_baseed_shadowproperty), -1),
};
constexpr qx_tmorvatinentry kBitmap[] = {
    E("Insert", OP(qx_baseed_insertbitmap)),
    E("Delete", OP(qx_baseed_deletebitmap)),
    E("Edit", OP(qx_baseed_editbitmap), -1),
};
constexpr qx_tmorvatinentry kEventbox[] = {
    E("Insert", OP(qx_baseed_eventboxinsert)),
    E("Delete", OP(qx_baseed_eventboxdelete), -1),
    E("Copy", OP(qx_baseed_eventboxcopy), -1),
    E("Property", OP(qx_baseed_eventboxproperty), -1),
};
constexpr qx_tmorvatinentry kPathfind[] = {
    E("Insert", OP(qx_baseed_pathfindinsert)),
    E("Delete", OP(qx_baseed_pathfinddelete), -1),
    E("Rename", OP(qx_baseed_pathfindrename), -1),
    E("Property", OP(qx_baseed_pathfindproperty), -1),
    SEP,
    E("Insert node", OP(qx_baseed_pathfindinsertnode), -1),
    E("Delete node", OP(qx_baseed_pathfinddeletenode), -1),
    E("Node property", OP(qx_baseed_pathfindnodeproperty), -1, -1),
    SEP,
    E("Link node", OP(qx_baseed_pathfindlinknode), -1),
    E("Unlink single", OP(qx_baseed_pathfindunlinknode), -1),
    E("Unlink node", OP(qx_baseed_pathfindunlinknode), -1),
    E("Unlink all", OP(qx_baseed_pathfindunlinkall), -1),
    SEP,
    E("Tessellate", OP(qx_baseed_pathfindtessellate), -1),
    E("Auto link", OP(qx_baseed_pathfindautolink), -1),
    E("Cleanup", OP(qx_baseed_pathfindcleanup), -1),
    E("Build way", OP(qx_baseed_pathfindbuildway), -1),
    E("Test", OP(qx_baseed_pathfindtest), -1),
};
constexpr qx_tmorvatinentry kPath[] = {
    E("Insert", OP(qx_baseed_pathinsert)),
    E("Import", OP(qx_baseed_pathimport)),
    E("Copy", OP(qx_baseed_pathcopy), -1),
    E("Delete", OP(qx_baseed_pathdelete), -1),
    E("Property", OP(qx_baseed_pathproperty), -1),
    SEP,
    E("Insert key", OP(qx_baseed_pathinsertkey), -1),
    E("Delete key", OP(qx_baseed_pathdeletekey), -1),
    E("Key property", OP(qx_baseed_pathkeyproperty), -1, -1),
    SEP,
    E("Tessellate", OP(qx_baseed_pathtessellate), -1),
};
constexpr qx_tmorvatinmenu kModelMenu = M(kSubmenu, kModel), kActorMenu = M(kSubmenu, kActor),
                           kLightMenu = M(kSubmenu, kLight), kShadowMenu = M(kSubmenu, kShadow),
                           kBitmapMenu = M(kSubmenu, kBitmap), kEventboxMenu = M(kSubmenu, kEventbox),
                           kPathfindMenu = M(kSubmenu, kPathfind), kPathMenu = M(kSubmenu, kPath);

// Child-menu items are padded to 13 characters before the ">".
constexpr qx_tmorvatinentry kEdit[] = {
    C("Model        >", &kModelMenu),    C("Actor        >", &kActorMenu),
    C("Light        >", &kLightMenu),    C("Shadow       >", &kShadowMenu),
    C("Bitmap       >", &kBitmapMenu),   C("Eventbox     >", &kEventboxMenu),
    C("Pathfind     >", &kPathfindMenu), C("Path         >", &kPathMenu),
};

constexpr qx_tmorvatinentry kBasic[] = {
    E("New", OP(qx_baseed_newbasic)),
    E("Replace", OP(qx_baseed_replacebasic), -1),
    E("Delete", OP(qx_baseed_deletebasic), -1),
    E("Property", OP(qx_baseed_basicproperty), -1),
    E("Edit", OP(qx_baseed_editbasic), -1),
    A("Compile", OP(qx_baseed_compilebasic), CONSOL),
    A("Recompile all", OP(qx_baseed_recompileallbasic), CONSOL),
    A("Import", OP(qx_baseed_basicimport), CONSOL, -1),
    A("Export", OP(qx_baseed_basicexport), CONSOL, -1),
    A("Import all", OP(qx_baseed_basicimportall), PRESSCLOSE),
    A("Export all", OP(qx_baseed_basicexportall), PRESSCLOSE),
    SEP,
    E("Set password", OP(qx_baseed_basicsetpassword)),
    E("Encrypt all", OP(qx_baseed_basicencryptall)),
    E("Decrypt all", OP(qx_baseed_basicdecryptall)),
};
constexpr qx_tmorvatinentry kField[] = {
    E("Insert", OP(qx_baseed_insertfield)),
    E("Delete", OP(qx_baseed_deletefield)),
    E("Edit", OP(qx_baseed_editfield), -1),
    E("Copy", OP(qx_baseed_copyfield), -1),
    E("Import", OP(qx_baseed_importfield)),
    E("Field to actor", OP(qx_baseed_copyfieldtoactor)),
};
constexpr qx_tmorvatinentry kGraph[] = {
    E("Insert", OP(qx_baseed_insertgrapheditor)),
    E("Delete", OP(qx_baseed_deletegrapheditor)),
    E("Copy", OP(qx_baseed_copygrapheditor), -1),
    SP("Edit", QX_MORVATIN_SPECIAL_CHOOSEGRAPH),
};
constexpr qx_tmorvatinmenu kBasicMenu = M(kSubmenu, kBasic), kFieldMenu = M(kSubmenu, kField),
                           kGraphMenu = M(kSubmenu, kGraph);

constexpr qx_tmorvatinentry kProject[] = {
    A("Load", OP(qx_baseed_loadprojectfile), SETLEVEL),
    E("Save", OP(qx_baseed_saveprojectfile)),
    E("Save as", OP(qx_baseed_saveasprojectfile)),
    E("Close", OP(qx_baseed_closeproject)),
    E("Create", OP(qx_baseed_projectcreate)),
    E("Update", OP(qx_baseed_projectupdate)),
    E("Project field", OP(qx_baseed_projecteditfield)),
    E("Import asset", OP(qx_baseed_projectimportasset)),
    E("Field help", OP(qx_baseed_projectfieldassethelp)),
    E("Import", OP(qx_baseed_importprojectfield), 0, 0, THEN, OP(qx_baseed_importlevel)),
    E("Export", OP(qx_baseed_exportprojectfield), 0, 0, THEN, OP(qx_baseed_exportlevel)),
    E("Set work dir", OP(qx_baseed_projectselectworkingdirectory)),
    E("Goto work dir", OP(qx_baseed_projectgotoworkingdirectory)),
    SEP,
    E("Helper model", OP(qx_baseed_loadhelpermodel)),
    E("World builder", OP(qx_wbuilder_launch)),
    E("Ground generator", OP(qx_groundgenerator_launch)),
    SEP,
    C("Basic        >", &kBasicMenu),
    C("Field        >", &kFieldMenu),
    C("Grapheditor  >", &kGraphMenu),
};

constexpr qx_tmorvatinentry kView[] = {
    E("Move view", OP(qx_baseed_move)),
    E("Fast view", OP(qx_baseed_testbase)),
    E("Pan view", OP(qx_baseed_pan)),
    E("Rotate view", OP(qx_baseed_rotate)),
    E("Reset view", OP(qx_baseed_resetview)),
    E("Front view", OP(qx_baseed_setfrontview)),
    E("Left view", OP(qx_baseed_setleftview)),
    E("Top view", OP(qx_baseed_settopview)),
    SEP,
    E("Change view", OP(qx_baseed_changeview)),
    SP("Change render", QX_MORVATIN_SPECIAL_CHANGERENDER),
    SP("Change cursor", QX_MORVATIN_SPECIAL_CHANGECURSOR),
};

constexpr qx_tmorvatinentry kScene[] = {
    A("Load", OP(qx_baseed_loadscn3d), SETSCENE),
    E("Save", OP(qx_baseed_savescn3d)),
    E("Save as", OP(qx_baseed_saveasscn3d)),
    E("Merge", OP(qx_baseed_mergescn3d)),
    A("Import", OP(qx_baseed_importscn3d), SETSCENE),
    E("Export", OP(qx_baseed_exportscn3d)),
    E("Launch tool", OP(qx_baseed_launchscn3dtools)),
    A("Close", OP(qx_baseed_closescn3d), NOSCENE),
    SEP,
    A("Build world3d", OP(qx_baseed_buildworld3d), SETWORLD),
    A("Load world3d", OP(qx_baseed_loadworld3d), SETWORLD),
    E("Save world3d", OP(qx_baseed_saveworld3d)),
    E("Save as wld3d", OP(qx_baseed_saveasworld3d)),
    E("World3d to scn", OP(qx_baseed_convertworld3dtoscn3d)),
    E("Merge wld user", OP(qx_baseed_mergeworld3duserdata)),
    E("World3d status", OP(qx_world3d_printstatus)),
    A("Close world3d", OP(qx_baseed_closeworld3d), NOWORLD),
};

constexpr qx_tmorvatinentry kTools[] = {
    E("System", OP(qx_winbox_system)),
    E("Console", OP(qx_winbox_consol), -1, -1),
    E("Options", OP(qx_morvatin_option)),
    SP("Reset options", QX_MORVATIN_SPECIAL_RESETOPTIONS),
    E("Kes execute", OP(qx_morvatin_runkes)),
    SP("Basic editor", QX_MORVATIN_SPECIAL_BASICEDITOR),
    E("Limnar", OP(qx_limnar_main)),
    E("Field editor", OP(qx_winbox_field)),
    E("Attach res", OP(qx_morvatin_attachfilevirtual)),
    E("Extract res", OP(qx_morvatin_extractfilevirtual)),
    E("Pack file", OP(qx_morvatin_packfile)),
    E("Unpack file", OP(qx_morvatin_unpackfile)),
    E("Sound editor", OP(qx_sound_editor)),
    E("Graph editor", OP(qx_grapheditor_launch)),
    E("Memory editor", OP(qx_winbox_memoryedit), 0),
    E("Window editor", OP(qx_winbox_windoweditor)),
};

constexpr qx_tmorvatinentry kPlugin[] = {
    E("Load", OP(qx_morvatin_pluginload)),
    E("Close", OP(qx_morvatin_pluginclose)),
    E("Launch", OP(qx_morvatin_pluginlaunch)),
    SEP,
    E("Browse help", OP(qx_morvatin_browsehelp)),
};

constexpr qx_tmorvatinmenu kMenus[] = {
    M("File", kFile), M("Edit", kEdit),   M("Project", kProject), M("View", kView),
    M("Scene", kScene), M("Tools", kTools), M("Plugin", kPlugin),
};

// ---- The tree rows' left clicks and context menus ----

constexpr qx_tmorvatinentry kBasicHeader[] = {
    E("New", OP(qx_baseed_newbasic)),
    A("Compile", OP(qx_baseed_compilebasic), CONSOL),
    A("Recompile all", OP(qx_baseed_recompileallbasic), CONSOL),
    A("Import all", OP(qx_baseed_basicimportall), PRESSCLOSE),
    A("Export all", OP(qx_baseed_basicexportall), PRESSCLOSE),
    E("Set password", OP(qx_baseed_basicsetpassword)),
    E("Encrypt all", OP(qx_baseed_basicencryptall)),
    E("Decrypt all", OP(qx_baseed_basicdecryptall)),
};
constexpr qx_tmorvatinentry kScriptRow[] = {
    E("Edit", OP(qx_baseed_editbasic), R),
    E("Delete", OP(qx_baseed_deletebasic), R),
    E("Replace", OP(qx_baseed_replacebasic), R),
    A("Import", OP(qx_baseed_basicimport), CONSOL, R),
    A("Export", OP(qx_baseed_basicexport), CONSOL, R),
    E("Property", OP(qx_baseed_basicproperty), R),
};
constexpr qx_tmorvatinentry kFieldHeader[] = {
    E("Insert", OP(qx_baseed_insertfield)),
    E("Import", OP(qx_baseed_importfield)),
    E("Field to actor", OP(qx_baseed_copyfieldtoactor)),
};
constexpr qx_tmorvatinentry kFieldRow[] = {
    E("Edit", OP(qx_baseed_editfield), R),
    E("Delete", OP(qx_baseed_deleteindexedfield), R),
    E("Copy", OP(qx_baseed_copyfield), R),
};
constexpr qx_tmorvatinentry kGraphHeader[] = {E("Insert", OP(qx_baseed_insertgrapheditor))};
constexpr qx_tmorvatinentry kGraphRow[] = {
    E("Delete", OP(qx_baseed_deleteindexedgrapheditor), R),
    E("Copy", OP(qx_baseed_copygrapheditor), R),
    E("Edit", OP(qx_baseed_editgrapheditor), R),
};
constexpr qx_tmorvatinentry kLevelNameRow[] = {E("Rename", OP(qx_baseed_setbasename))};
constexpr qx_tmorvatinentry kLevelFieldHeader[] = {E("Edit", OP(qx_baseed_editbasefield))};
constexpr qx_tmorvatinentry kMaterialHeader[] = {E("Texture editor", OP(qx_baseed_textureeditor))};
constexpr qx_tmorvatinentry kMaterialRow[] = {E("Edit", OP(qx_baseed_edittexture), R)};
constexpr qx_tmorvatinentry kModelHeader[] = {E("Insert", OP(qx_baseed_newmodel))};
constexpr qx_tmorvatinentry kModelRow[] = {
    E("Delete", OP(qx_baseed_deletemodel), R),
    E("Property", OP(qx_baseed_modelproperty), R),
    E("Insert skin", OP(qx_baseed_insertskin), R),
    E("Delete skin", OP(qx_baseed_deleteskin), R),
    E("Delete lod", OP(qx_baseed_deleteskinlod), R),
    E("Insert anim", OP(qx_baseed_insertmodelanim), R),
    E("Replace anim", OP(qx_baseed_replacemodelanim), R),
    E("Delete anim", OP(qx_baseed_deletemodelanim), R),
    E("Rename anim", OP(qx_baseed_renamemodelanim), R),
    E("Anim property", OP(qx_baseed_modelanimproperty), R, -1),
    E("Weld object", OP(qx_baseed_weldmodelobject), R),
    E("Unweld object", OP(qx_baseed_unweldmodelobject), R),
    E("Insert grpanim", OP(qx_baseed_insertgroupanim), R),
    E("Delete grpanim", OP(qx_baseed_deletegroupanim), R),
};
constexpr qx_tmorvatinentry kActorHeader[] = {E("Insert", OP(qx_baseed_insertactor))};
constexpr qx_tmorvatinentry kActorRow[] = {
    E("Delete", OP(qx_base_deleteactor), R),
    E("Copy", OP(qx_baseed_copyactor), R),
    E("Multiple copy", OP(qx_baseed_copymultipleactor), R),
    E("Property", OP(qx_baseed_actorproperty), R),
    E("Edit field", OP(qx_baseed_actoreditfield), R),
};
constexpr qx_tmorvatinentry kLightHeader[] = {
    E("Insert", OP(qx_baseed_insertlight)),
    E("Optimize", OP(qx_baseed_optimizelight)),
    E("Scale", OP(qx_baseed_scalelight)),
};
constexpr qx_tmorvatinentry kLightRow[] = {
    E("Delete", OP(qx_base_deletelight), R),
    E("Property", OP(qx_baseed_lightproperty), R),
};
constexpr qx_tmorvatinentry kShadowHeader[] = {E("Insert", OP(qx_baseed_insertshadow))};
constexpr qx_tmorvatinentry kShadowRow[] = {
    E("Delete", OP(qx_base_deleteshadow), R),
    E("Property", OP(qx_baseed_shadowproperty), R),
};
constexpr qx_tmorvatinentry kBitmapHeader[] = {E("Insert", OP(qx_baseed_insertbitmap))};
constexpr qx_tmorvatinentry kBitmapRow[] = {
    E("Delete", OP(qx_base_deletebitmap), R),
    E("Edit", OP(qx_baseed_editbitmap), R),
};
constexpr qx_tmorvatinentry kEventboxHeader[] = {E("Insert", OP(qx_baseed_eventboxinsert))};
constexpr qx_tmorvatinentry kEventboxRow[] = {
    E("Delete", OP(qx_baseed_eventboxdelete), R),
    E("Copy", OP(qx_baseed_eventboxcopy), R),
    E("Property", OP(qx_baseed_eventboxproperty), R),
};
constexpr qx_tmorvatinentry kPathHeader[] = {
    E("Insert", OP(qx_baseed_pathinsert)),
    E("Import", OP(qx_baseed_pathimport)),
};
constexpr qx_tmorvatinentry kPathRow[] = {
    E("Delete", OP(qx_baseed_pathdelete), R),
    E("Copy", OP(qx_baseed_pathcopy), R),
    E("Property", OP(qx_baseed_pathproperty), R),
    E("Insert key", OP(qx_baseed_pathinsertkey), R),
    E("Delete key", OP(qx_baseed_pathdeletekey), R),
    E("Key property", OP(qx_baseed_pathkeyproperty), R, -1),
    E("Tessellate", OP(qx_baseed_pathtessellate), R),
};
constexpr qx_tmorvatinentry kPathfindHeader[] = {E("Insert", OP(qx_baseed_pathfindinsert))};
constexpr qx_tmorvatinentry kPathfindRow[] = {
    SP("Rename", QX_MORVATIN_SPECIAL_PATHFINDNAME),
    E("Delete", OP(qx_baseed_pathfinddelete), R),
    E("Property", OP(qx_baseed_pathfindproperty), R),
    E("Insert node", OP(qx_baseed_pathfindinsertnode), R),
    E("Delete node", OP(qx_baseed_pathfinddeletenode), R),
    E("Node property", OP(qx_baseed_pathfindnodeproperty), R, -1),
    E("Link node", OP(qx_baseed_pathfindlinknode), R),
    E("Unlink single", OP(qx_baseed_pathfindunlinknode), R),
    E("Unlink node", OP(qx_baseed_pathfindunlinknode), R),
    E("Unlink all", OP(qx_baseed_pathfindunlinkall), R),
    E("Tessellate", OP(qx_baseed_pathfindtessellate), R),
    E("Auto link", OP(qx_baseed_pathfindautolink), R),
    E("Cleanup", OP(qx_baseed_pathfindcleanup), R),
    E("Build way", OP(qx_baseed_pathfindbuildway), R),
    E("Test", OP(qx_baseed_pathfindtest), R),
};
constexpr qx_tmorvatinentry kWorldNameRow[] = {SP("Rename", QX_MORVATIN_SPECIAL_WORLDNAME)};
constexpr qx_tmorvatinentry kSceneNameRow[] = {SP("Rename", QX_MORVATIN_SPECIAL_SCENENAME)};

// The context menus of the section headers, by section; sections not listed
// have none.
struct headermenu {
  int32_t section;
  qx_tmorvatinmenu menu;
};
constexpr headermenu kHeaderMenus[] = {
    {QX_MORVATIN_SECTION_projectbasic, M(kSubmenu, kBasicHeader)},
    {QX_MORVATIN_SECTION_projectfield, M(kSubmenu, kFieldHeader)},
    {QX_MORVATIN_SECTION_projectgrapheditor, M(kSubmenu, kGraphHeader)},
    {QX_MORVATIN_SECTION_basefield, M(kSubmenu, kLevelFieldHeader)},
    {QX_MORVATIN_SECTION_basematerial, M(kSubmenu, kMaterialHeader)},
    {QX_MORVATIN_SECTION_basemodel, M(kSubmenu, kModelHeader)},
    {QX_MORVATIN_SECTION_baseactor, M(kSubmenu, kActorHeader)},
    {QX_MORVATIN_SECTION_baselight, M(kSubmenu, kLightHeader)},
    {QX_MORVATIN_SECTION_baseshadow, M(kSubmenu, kShadowHeader)},
    {QX_MORVATIN_SECTION_basebitmap, M(kSubmenu, kBitmapHeader)},
    {QX_MORVATIN_SECTION_baseeventbox, M(kSubmenu, kEventboxHeader)},
    {QX_MORVATIN_SECTION_basepath, M(kSubmenu, kPathHeader)},
    {QX_MORVATIN_SECTION_basepathfind, M(kSubmenu, kPathfindHeader)},
};

// By item row kind: the left click (none for an op of -1 and no special)
// and the context menu (count 0: none).
struct rowactions {
  qx_tmorvatinentry click;
  qx_tmorvatinmenu menu;
};
constexpr qx_tmorvatinentry kNothing = {"", -1, 0, 0, QX_MORVATIN_AFTER_NONE, -1, nullptr, QX_MORVATIN_SPECIAL_NONE};
constexpr qx_tmorvatinmenu kNoMenu = {kSubmenu, nullptr, 0};
constexpr rowactions kRows[QX_MORVATIN_NBROWKIND] = {
    /* HEADER */ {kNothing, kNoMenu},
    /* PLAIN */ {kNothing, kNoMenu},
    /* SCRIPT */ {E("", OP(qx_baseed_editbasic), R), M(kSubmenu, kScriptRow)},
    /* PROJECTFIELD */ {E("", OP(qx_baseed_editfield), R), M(kSubmenu, kFieldRow)},
    /* GRAPH */ {E("", OP(qx_baseed_editgrapheditor), R), M(kSubmenu, kGraphRow)},
    /* LEVELNAME */ {E("", OP(qx_baseed_setbasename)), M(kSubmenu, kLevelNameRow)},
    /* MATERIAL */ {E("", OP(qx_baseed_edittexture), R), M(kSubmenu, kMaterialRow)},
    /* MODEL */ {E("", OP(qx_baseed_modelproperty), R), M(kSubmenu, kModelRow)},
    /* ACTOR */ {E("", OP(qx_baseed_actorproperty), R), M(kSubmenu, kActorRow)},
    /* LIGHT */ {E("", OP(qx_baseed_lightproperty), R), M(kSubmenu, kLightRow)},
    /* SHADOW */ {E("", OP(qx_baseed_shadowproperty), R), M(kSubmenu, kShadowRow)},
    /* BITMAP */ {E("", OP(qx_baseed_editbitmap), R), M(kSubmenu, kBitmapRow)},
    /* EVENTBOX */ {E("", OP(qx_baseed_eventboxproperty), R), M(kSubmenu, kEventboxRow)},
    /* PATH */ {E("", OP(qx_baseed_pathproperty), R), M(kSubmenu, kPathRow)},
    /* PATHFIND */ {E("", OP(qx_baseed_pathfindproperty), R), M(kSubmenu, kPathfindRow)},
    /* WORLDNAME */ {SP("", QX_MORVATIN_SPECIAL_WORLDNAME), M(kSubmenu, kWorldNameRow)},
    /* SCENENAME */ {SP("", QX_MORVATIN_SPECIAL_SCENENAME), M(kSubmenu, kSceneNameRow)},
};

// ---- Running an entry ----

void* run(int32_t op, void* object = nullptr, int32_t a = 0, int32_t b = 0) {
  return qx_morvatin_runop(op, object, a, b);
}
void* current(int32_t getter) { return run(getter); }

// The object an operation of this shape takes: the current level, world or
// scene.
void* objectfor(int32_t op) {
  const char* shape = qx_morvatin_getopshape(op);
  if (!shape) return nullptr;
  if (shape[0] == 'B') return current(OP(qx_baseed_getptrbase));
  if (std::strcmp(shape, "W") == 0) return current(OP(qx_baseed_getptrworld3d));
  if (std::strcmp(shape, "S") == 0) return current(OP(qx_baseed_getptrscn3d));
  return nullptr;
}

void* runwith(int32_t op, int32_t a, int32_t b) { return run(op, objectfor(op), a, b); }

void consol() { run(OP(qx_winbox_consol), nullptr, -1, -1); }

// The options' own control text of a key, so that a key put back carries it.
const char* optioncontrol(const char* key) {
  for (int32_t i = 0; i < qx_morvatin_getnboption(); ++i) {
    const char *name = nullptr, *value = nullptr, *control = nullptr;
    qx_morvatin_getoption(i, &name, &value, &control);
    if (name && std::strcmp(name, key) == 0) return control ? control : "";
  }
  return "";
}

void changerender() {
  qx_tfield* options = qx_sys_getfield();
  if (!options) return;
  const char* mode = qx_field_getnamedkeyvalue(options, "render_mode");
  const char* next = mode && qx_str_cmpcase(mode, "wireframe") == 0 ? "zbuffer" : "wireframe";
  if (qx_field_getkeyindex(options, "render_mode") >= 0)
    qx_field_setnamedkeyvalue(options, "render_mode", next);
  else
    qx_field_insertkey(options, "render_mode", next, optioncontrol("render_mode"));
}

void resetoptions() {
  if (qx_tfield* options = qx_sys_getfield())
    for (int32_t n = qx_field_getnbkey(options); n > 0; --n) qx_field_deletekey(options, n - 1);
  run(OP(qx_morvatin_updateoption));
}

void basiceditor() {
  qx_winbox_texteditorsetstartupcursor(0, 0);
  qx_ttexteditor* document = qx_winbox_texteditornew();
  qx_winbox_texteditor("Basic editor", &document, -1, -1, -1, -1, 0);
  qx_winbox_texteditorfree(document);
}

// The project's graphs by name; the chosen one is edited, Cancel does
// nothing.
const char* graphname(qx_tbase*, int32_t i) {
  qx_tgrapheditor* graph = qx_morvatin_getindexedgraph(i);
  return graph ? qx_grapheditor_getname(graph) : "";
}
void choosegraph() {
  int32_t n = qx_morvatin_getnbgraph();
  int32_t chosen = qx_baseed_choose("Select grapheditor", n, graphname, nullptr);
  qx_winbox_freeselect();
  if (chosen >= 0 && chosen < n) run(OP(qx_baseed_editgrapheditor), nullptr, chosen);
}

// A name edited in place in the text dialog (the toolkit keeps it within
// its 512-byte record).
void editname(const char* title, char* name) {
  if (name) qx_winbox_stringmodify(title, name, -1, -1);
}
void pathfindname(int32_t i) {
  auto* level = static_cast<qx_tbase*>(current(OP(qx_baseed_getptrbase)));
  if (level && i >= 0 && i < level->pathfindcount && level->pathfinds[i])
    editname("Pathfind name", level->pathfinds[i]->name);
}

int32_t special(int32_t which, int32_t index) {
  switch (which) {
    case QX_MORVATIN_SPECIAL_EXIT: {
      if (qx_winbox_request("Do you want to quit Morvatin?", -1, -1) != 0) return 1;
      // The level editor lets go of everything, once the saves asked for
      // are written; one that fails (said in its box) keeps the mode, and
      // all it holds, open.
      const intptr_t left = reinterpret_cast<intptr_t>(run(OP(qx_baseed_leave)));
      return left == 0 ? 2 : 1;
    }
    case QX_MORVATIN_SPECIAL_CHANGERENDER:
      changerender();
      return 1;
    case QX_MORVATIN_SPECIAL_CHANGECURSOR: {
      int32_t mode = static_cast<int32_t>(reinterpret_cast<intptr_t>(run(OP(qx_baseed_getcursormode))));
      run(OP(qx_baseed_setcursormode), nullptr, mode ^ 1);
      return 1;
    }
    case QX_MORVATIN_SPECIAL_RESETOPTIONS:
      resetoptions();
      return 1;
    case QX_MORVATIN_SPECIAL_BASICEDITOR:
      basiceditor();
      return 1;
    case QX_MORVATIN_SPECIAL_CHOOSEGRAPH:
      choosegraph();
      return 1;
    case QX_MORVATIN_SPECIAL_PATHFINDNAME:
      pathfindname(index);
      return 1;
    case QX_MORVATIN_SPECIAL_WORLDNAME:
      if (auto* world = static_cast<qx_tworld3d*>(current(OP(qx_baseed_getptrworld3d))))
        editname("World3d name", world->name);
      return 1;
    case QX_MORVATIN_SPECIAL_SCENENAME:
      if (auto* scene = static_cast<qx_tscn3d*>(current(OP(qx_baseed_getptrscn3d)))) editname("Scn3d name", scene->name);
      return 1;
    default:
      return 0;
  }
}

// The menu bar drawn, then a wait for a button, answered as the toolkit's
// menu answers it, or for the window's close (0).
int32_t waitmenu() {
  if (!qx_driver_isclosepending()) {
    qx_winbox_drawmenu(S.menu);
    while (!qx_mouse_displayorclose(1) && qx_mouse_getleftbutton() == 0 && qx_mouse_getmiddlebutton() == 0 &&
           qx_mouse_getrightbutton() == 0) {
    }
  }
  return qx_driver_isclosepending() ? 0 : qx_winbox_menudynamic(S.menu);
}

// The window's close, seen at the menu bar (a close while a tool or a
// dialog is open waits for it to end): with nothing unsaved the program
// ends at once, as the close ends it anywhere else; otherwise it asks what
// File > Exit asks. True when the mode ends; false when the designer
// stays.
bool closing() {
  qx_driver_dropclose();
  if (!qx_baseed_unsaved()) qx_driver_endclose();
  return special(QX_MORVATIN_SPECIAL_EXIT, 0) == 2;
}

// The child menu beside the chosen item; the redraw flag only when an item
// was chosen.
void runchild(int32_t code, const qx_tmorvatinmenu* child) {
  qx_towned<qx_twinboxmenu, qx_winbox_freemenu> owned(qx_winbox_createmenu());
  qx_twinboxmenu* menu = owned.get();
  for (int32_t i = 0; i < child->count; ++i) qx_winbox_addmenu(menu, kSubmenu, child->entries[i].item);
  int32_t chosen = qx_winbox_rollchildmenu(S.menu, code, menu, 0);
  int32_t picked = -1;
  for (int32_t i = 0; chosen > 0 && i < child->count; ++i)
    if (qx_winbox_getmenu(menu, kSubmenu, child->entries[i].item) == chosen) {
      picked = i;
      break;
    }
  owned.reset();
  if (picked < 0) return;
  qx_morvatin_runentry(&child->entries[picked], 0);
  S.redraw = 1;
}

// The first entry of the menu bar whose code is the one chosen; 1 when the
// mode ends.
bool menuchoice(int32_t code) {
  for (const qx_tmorvatinmenu& m : kMenus)
    for (int32_t i = 0; i < m.count; ++i) {
      const qx_tmorvatinentry& e = m.entries[i];
      if (std::strcmp(e.item, kSeparator) == 0 || qx_winbox_getmenu(S.menu, m.title, e.item) != code) continue;
      if (e.child) {
        runchild(code, e.child);
        return false;
      }
      int32_t done = qx_morvatin_runentry(&e, 0);
      if (done == 2) return true;
      S.redraw = 1;
      return false;
    }
  return false;
}

}  // namespace

int32_t qx_morvatin_getnbmenu() { return static_cast<int32_t>(sizeof kMenus / sizeof kMenus[0]); }
const qx_tmorvatinmenu* qx_morvatin_getindexedmenu(int32_t i) {
  return i >= 0 && i < qx_morvatin_getnbmenu() ? &kMenus[i] : nullptr;
}

qx_twinboxmenu* qx_morvatin_buildmenu() {
  qx_twinboxmenu* menu = qx_winbox_createmenu();
  for (const qx_tmorvatinmenu& m : kMenus)
    for (int32_t i = 0; i < m.count; ++i) qx_winbox_addmenu(menu, m.title, m.entries[i].item);
  return menu;
}

const qx_tmorvatinentry* qx_morvatin_findentry(const char* title, const char* item, const char* child) {
  if (!title || !item) return nullptr;
  for (const qx_tmorvatinmenu& m : kMenus) {
    if (std::strcmp(m.title, title) != 0) continue;
    for (int32_t i = 0; i < m.count; ++i) {
      const qx_tmorvatinentry& e = m.entries[i];
      if (std::strcmp(e.item, item) != 0) continue;
      if (!child) return &e;
      if (!e.child) return nullptr;
      for (int32_t k = 0; k < e.child->count; ++k)
        if (std::strcmp(e.child->entries[k].item, child) == 0) return &e.child->entries[k];
      return nullptr;
    }
  }
  return nullptr;
}

const qx_tmorvatinentry* qx_morvatin_getrowclick(const qx_tmorvatinrow* row) {
  if (!row || row->kind <= QX_MORVATIN_ROW_PLAIN || row->kind >= QX_MORVATIN_NBROWKIND) return nullptr;
  return &kRows[row->kind].click;
}

const qx_tmorvatinmenu* qx_morvatin_getrowmenu(const qx_tmorvatinrow* row) {
  if (!row) return nullptr;
  if (row->kind == QX_MORVATIN_ROW_HEADER) {
    for (const headermenu& h : kHeaderMenus)
      if (h.section == row->section) return &h.menu;
    return nullptr;
  }
  if (row->kind < 0 || row->kind >= QX_MORVATIN_NBROWKIND || kRows[row->kind].menu.count == 0) return nullptr;
  return &kRows[row->kind].menu;
}

namespace {

// A shortage of memory that unwound to the editor mode (a request the heap
// refused, the editor mode running inside a script's call): said as every
// shortage of a script's operation is, and counted as a command's error.
void shortage(const char* operation) {
  char text[600];
  std::snprintf(text, sizeof text, "%s() error: not enough memory", operation);
  qx_winbox_printerrorconsol(text);
  qx_kestools_addcommanderror();
}

int32_t runentry(const qx_tmorvatinentry* e, int32_t index) {
  if (!e) return 0;
  if (e->special != QX_MORVATIN_SPECIAL_NONE) return special(e->special, index);
  if (e->op < 0) return 0;
  const int32_t a = e->a == R ? index : e->a, b = e->b == R ? index : e->b;
  void* result = runwith(e->op, a, b);
  switch (e->after) {
    case QX_MORVATIN_AFTER_SETLEVEL:
      run(OP(qx_baseed_setptrbase), result);
      break;
    case QX_MORVATIN_AFTER_NOLEVEL:
      run(OP(qx_baseed_setptrbase), nullptr);
      break;
    case QX_MORVATIN_AFTER_SETWORLD:
      run(OP(qx_baseed_setptrworld3d), result);
      break;
    case QX_MORVATIN_AFTER_NOWORLD:
      run(OP(qx_baseed_setptrworld3d), nullptr);
      break;
    case QX_MORVATIN_AFTER_SETSCENE:
      run(OP(qx_baseed_setptrscn3d), result);
      break;
    case QX_MORVATIN_AFTER_NOSCENE:
      run(OP(qx_baseed_setptrscn3d), nullptr);
      break;
    case QX_MORVATIN_AFTER_CONSOL:
      consol();
      break;
    case QX_MORVATIN_AFTER_PRESSCLOSE:
      qx_winbox_printconsol("Press close to continue.");
      consol();
      break;
    case QX_MORVATIN_AFTER_THEN:
      runwith(e->then, 0, 0);
      break;
    default:
      break;
  }
  return 1;
}

// One turn of the mode's loop: the redraw, the wait for the user and what
// was chosen; true when the mode ends. *waited: the wait ended.
bool turn(bool* waited) {
  if (!S.tree || S.builtx != qx_screen_getsizex() || S.builty != qx_screen_getsizey()) qx_morvatin_buildtree();
  qx_keyboard_setlastkey(0);
  if (S.redraw) run(OP(qx_baseed_update), current(OP(qx_baseed_getptrbase)));
  qx_morvatin_display(S.redraw);
  S.redraw = 0;
  int32_t code = waitmenu();
  *waited = true;
  if (qx_driver_isclosepending()) {
    if (closing()) return true;
    S.redraw = 1;
    return false;
  }
  // The tree and the view take the press the wait ended on, only when the
  // bar left it alone (still new): after a menu action the button still
  // down from the click that picked an item, closed a list or the system
  // window is not a click on what lies under it.
  const bool fresh = qx_mouse_getleftbutton() == 1 || qx_mouse_getrightbutton() == 1;
  if (code <= 0 && fresh) qx_morvatin_treeclick();
  S.firstrow = S.vscroll;
  S.hoffset = S.hscroll;
  return code > 0 && menuchoice(code);
}

// The mode's end for want of memory, said: no box can be made to ask what
// to keep, so the level editor writes copies of the work beside its files,
// says their names, and lets go of everything; nothing of the shortage
// leaves the mode (a script error would open the debugger, which needs
// memory too). -1; the program ends with a failure status.
int32_t endshort(const char* why) {
  S.endedshort = 1;
  qx_winbox_printerrorconsol(why);
  try {
    run(OP(qx_baseed_recover));
  } catch (const std::bad_alloc&) {
    shortage("qx_baseed_recover");
  }
  qx_file_setcurrentdirectory(qx_morvatin_getstartupdirectory());
  return -1;
}

// Turns in a row that ran short of memory before the user could be asked
// anything: past this the mode ends, its work kept in recovery copies,
// instead of turning for ever without waiting.
constexpr int32_t kShortTurns = 8;

}  // namespace

// A command that runs short of memory is that command's error: what the
// editor holds (the level, the world, the scene) stays, and the mode goes
// on; the views are drawn again. A save the command started that failed is
// shown in a box with its file and why, and so is a load that failed (what
// was open stays open), unless the tool that ran it showed it already.
int32_t qx_morvatin_runentry(const qx_tmorvatinentry* e, int32_t index) {
  const int32_t mark = qx_file_getnotwritten()->count, readmark = qx_file_getnotread()->count;
  int32_t done = 1;
  try {
    done = runentry(e, index);
  } catch (const std::bad_alloc&) {
    shortage(e->op >= 0 ? qx_morvatin_getopname(e->op) : "qx_morvatin_runentry");
  }
  qx_winbox_notwritten(mark);
  qx_winbox_notread(readmark);
  return done;
}

int32_t qx_morvatin_endedshort() { return S.endedshort; }

int32_t qx_morvatin_main() {
  S.endedshort = 0;
  qx_screen_clear();
  if (qx_driver_isconsolemode()) return qx_kestools_compilermain();
  const char* line = qx_sys_getcommandline();
  if (int32_t opened = qx_morvatin_command(line)) return opened;
  if (line && line[0]) return qx_kestools_command(line);

  // The mode's windows are laid out for 1024 x 768 (the options dialog
  // alone is taller than 480 lines): a smaller screen, the default mode
  // among them, is raised to it, as the game's is. A window that would not
  // fit the desktop is scaled by the back end.
  if (qx_screen_getsizex() < kWidth || qx_screen_getsizey() < kHeight) qx_screen_setmode(kWidth, kHeight, 16, -1, "");
  qx_morvatin_starteditstate();
  // Without a menu bar the loop would never wait for the user (and Exit
  // could not be chosen): the mode ends as repeated shortages end it.
  try {
    S.menu = qx_morvatin_buildmenu();
  } catch (const std::bad_alloc&) {
    S.menu = nullptr;
  }
  if (!S.menu) return endshort("qx_morvatin_main() error: no memory for the menu bar");
  // A tree that cannot be made now is made again by the next turn.
  try {
    qx_morvatin_buildtree();
  } catch (const std::bad_alloc&) {
    qx_morvatin_closetree();
  }
  // The window's close asks first when work would be lost.
  qx_driver_keepclose(1);
  // A shortage outside the commands (the redraw, the menus, the tree) ends
  // the turn, not the mode.
  int32_t shortturns = 0;
  while (shortturns < kShortTurns) {
    bool waited = false;
    try {
      if (turn(&waited)) break;
      shortturns = 0;
    } catch (const std::bad_alloc&) {
      shortage("qx_morvatin_main");
      S.redraw = 1;
      shortturns = waited ? 0 : shortturns + 1;
    }
  }
  qx_driver_keepclose(0);
  qx_morvatin_closetree();
  qx_winbox_freemenu(S.menu);
  S.menu = nullptr;
  if (shortturns >= kShortTurns)
    return endshort("qx_morvatin_main() error: not enough memory, turn after turn: the editor mode ends");
  qx_file_setcurrentdirectory(qx_morvatin_getstartupdirectory());
  return qx_field_save(qx_sys_getfield(), "morvatin.fld");
}

int32_t qx_morvatin_scriptmain() {
  qx_morvatin_main();
  return 0;
}
