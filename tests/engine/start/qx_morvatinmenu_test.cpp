// The editor mode's menu bar as data: every (title, item) and every child
// item against the operations it runs with their arguments (the calls
// recorded instead of run), the bar's order with its separators, and the
// entries that are not one operation: "Change render", "Change cursor",
// "Reset options", "Basic editor", the graph chooser, Exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_grapheditor.h"
#include "qx_mem.h"
#include "qx_morvatin.h"
#include "qx_morvatinedit.h"
#include "qx_packfile.h"
#include "qx_plugin.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_winboxgui.h"

namespace {

// Stand-ins the recorder hands out for the level editor's objects and for
// what an operation returns; only their addresses are used.
int32_t menulevel, menuworld, menuscene, menuresult;

std::string menupointer(void* p) {
  if (p == &menulevel) return "level";
  if (p == &menuworld) return "world";
  if (p == &menuscene) return "scene";
  if (p == &menuresult) return "result";
  return p ? "?" : "none";
}

// The calls made, one text each: name(arguments as the shape takes them).
std::vector<std::string> menucalls;
// What the level editor's leave answers: 0 left, -1 a save failed.
int32_t menuleave = 0;

// Writes one call as text. The shape asked of the menu code decides which of o, a and b the
// operation takes, and the rest are left out. With shape "BI", o at menulevel and a at -1,
// qx_baseed_deletemodel becomes "qx_baseed_deletemodel(level,-1)".
std::string menucall(int32_t op, void* o, int32_t a, int32_t b) {
  const std::string shape = qx_morvatin_getopshape(op);
  // Stays empty for a shape that no branch below names, so such a call reads as a bare "name()",
  // as in "qx_baseed_resetview()".
  std::string args;
  // These four shapes differ in the object they are given but share one text, because menupointer
  // already tells level, world, scene and result apart.
  if (shape == "P" || shape == "B" || shape == "W" || shape == "S") args = menupointer(o);
  else if (shape == "BI") args = menupointer(o) + "," + std::to_string(a);
  else if (shape == "BII") args = menupointer(o) + "," + std::to_string(a) + "," + std::to_string(b);
  else if (shape == "BP") args = menupointer(o) + ",none";
  else if (shape == "I") args = std::to_string(a);
  else if (shape == "II") args = std::to_string(a) + "," + std::to_string(b);
  else if (shape == "N" || shape == "TOOL") args = "none";
  else if (shape == "FIELD") args = "none,\"Field editor\",none,-1,-1";
  else if (shape == "RUNKES") args = "\"main\",none,none,none";
  else if (shape == "LAUNCH") args = "\"\",none,none,none";
  // The format has to match op() below character for character, with no space after a comma,
  // because the two texts are compared as plain strings.
  return std::string(qx_morvatin_getopname(op)) + "(" + args + ")";
}

// The level editor's current objects are answered without being recorded;
// every other call is recorded and answers the result stand-in (the cursor
// mode reads 1).
void* menurecord(int32_t op, void* o, int32_t a, int32_t b) {
  // The three getters of current objects return before anything is pushed, so an entry that looks
  // up its level first still shows just the operations it runs. The remaining operations are
  // pushed to menucalls in the order they arrive, which is what lets a case check order.
  switch (op) {
    case QX_MORVATIN_OP_qx_baseed_getptrbase:
      return &menulevel;
    case QX_MORVATIN_OP_qx_baseed_getptrworld3d:
      return &menuworld;
    case QX_MORVATIN_OP_qx_baseed_getptrscn3d:
      return &menuscene;
    // Recorded as well as answered, unlike the getters above, because the "Change cursor" case
    // expects the read. The answer 1 is what makes the call after it setcursormode(0).
    case QX_MORVATIN_OP_qx_baseed_getcursormode:
      menucalls.push_back(menucall(op, o, a, b));
      // The recorder has one return type for all operations, so a number travels inside the
      // pointer. Going through intptr_t keeps its value and sign, which matters for the -1 of the
      // leave answer below.
      return reinterpret_cast<void*>(intptr_t{1});
    case QX_MORVATIN_OP_qx_baseed_leave:  // left (0), or stayed for a failed save (-1)
      menucalls.push_back(menucall(op, o, a, b));
      return reinterpret_cast<void*>(intptr_t{menuleave});
    default:
      menucalls.push_back(menucall(op, o, a, b));
      // A non-null address of its own, so that an entry which stores what a load or a new returned
      // shows "result" in the setptr call after it. "Load base" thus records loadbase(level), then
      // setptrbase(result).
      return &menuresult;
  }
}

// One row of the expected menu. The first three fields are the key given to qx_morvatin_findentry
// and calls is what running that entry must record.
struct menucase {
  const char* title;
  const char* item;
  const char* child;  // null: the bar's own item
  // Compared as a whole vector, so a missing call, an extra one or two calls in the wrong order
  // fail the row.
  std::vector<std::string> calls;
};

// The same word menupointer gives for menulevel; the two must change together.
const char* const L = "level";
// Builds an expected call in the form menucall writes. The arguments are passed as one finished
// text, such as "level,-1,-1", and an empty text stands for an operation without arguments.
std::string op(const char* name, const char* args) { return std::string(name) + "(" + args + ")"; }

// The menu bar, title by title, item by item; separators are checked by
// the order test below.
const std::vector<menucase> kMenuCases = {
    {"File", "New base", nullptr, {op("qx_baseed_newbase", L), op("qx_baseed_setptrbase", "result")}},
    {"File", "Set name", nullptr, {op("qx_baseed_setbasename", L)}},
    {"File", "Load base", nullptr, {op("qx_baseed_loadbase", L), op("qx_baseed_setptrbase", "result")}},
    {"File", "Safe load", nullptr, {op("qx_baseed_safeloadbase", L), op("qx_baseed_setptrbase", "result")}},
    {"File", "Save base", nullptr, {op("qx_baseed_savebase", L)}},
    {"File", "Save as base", nullptr, {op("qx_baseed_saveasbase", L)}},
    {"File", "Merge base", nullptr, {op("qx_baseed_mergebase", L)}},
    {"File", "Import base", nullptr, {op("qx_baseed_importassetfromscn3d", "level,none")}},
    {"File", "Insert world3d", nullptr, {op("qx_baseed_insertworld3d", L)}},
    {"File", "Close base", nullptr, {op("qx_baseed_closebase", L), op("qx_baseed_setptrbase", "none")}},
    {"File", "Import texture", nullptr, {op("qx_baseed_importtexture", L)}},
    {"File", "Optimize anim", nullptr, {op("qx_baseed_optimizeanim", L)}},
    {"File", "Optimize text", nullptr, {op("qx_baseed_optimizetexture", L)}},
    {"File", "Edit field", nullptr, {op("qx_baseed_editbasefield", L)}},
    {"File", "Import field", nullptr, {op("qx_baseed_importbasefield", L)}},
    {"File", "Export field", nullptr, {op("qx_baseed_exportbasefield", L)}},
    {"File", "Insert kez", nullptr, {op("qx_baseed_insertkez", L)}},
    {"File", "Edit texture", nullptr, {op("qx_baseed_textureeditor", L)}},
    {"File", "Test base", nullptr, {op("qx_baseed_test", L)}},
    {"File", "Print status", nullptr, {op("qx_baseed_printstatus", L)}},

    {"Edit", "Model        >", "Insert", {op("qx_baseed_newmodel", L)}},
    {"Edit", "Model        >", "Delete", {op("qx_baseed_deletemodel", "level,-1")}},
    {"Edit", "Model        >", "Property", {op("qx_baseed_modelproperty", "level,-1")}},
    {"Edit", "Model        >", "Insert skin", {op("qx_baseed_insertskin", "level,-1")}},
    {"Edit", "Model        >", "Delete skin", {op("qx_baseed_deleteskin", "level,-1")}},
    {"Edit", "Model        >", "Delete lod", {op("qx_baseed_deleteskinlod", "level,-1")}},
    {"Edit", "Model        >", "Insert anim", {op("qx_baseed_insertmodelanim", "level,-1")}},
    {"Edit", "Model        >", "Replace anim", {op("qx_baseed_replacemodelanim", "level,-1")}},
    {"Edit", "Model        >", "Delete anim", {op("qx_baseed_deletemodelanim", "level,-1")}},
    {"Edit", "Model        >", "Rename anim", {op("qx_baseed_renamemodelanim", "level,-1")}},
    {"Edit", "Model        >", "Anim property", {op("qx_baseed_modelanimproperty", "level,-1,-1")}},
    {"Edit", "Model        >", "Weld object", {op("qx_baseed_weldmodelobject", "level,-1")}},
    {"Edit", "Model        >", "Unweld object", {op("qx_baseed_unweldmodelobject", "level,-1")}},
    {"Edit", "Model        >", "Insert grpanim", {op("qx_baseed_insertgroupanim", "level,-1")}},
    {"Edit", "Model        >", "Delete grpanim", {op("qx_baseed_deletegroupanim", "level,-1")}},
    {"Edit", "Actor        >", "Insert", {op("qx_baseed_insertactor", L)}},
    {"Edit", "Actor        >", "Delete", {op("qx_baseed_deleteactor", L)}},
    {"Edit", "Actor        >", "Copy", {op("qx_baseed_copyactor", "level,-1")}},
    {"Edit", "Actor        >", "Multiple copy", {op("qx_baseed_copymultipleactor", "level,-1")}},
    {"Edit", "Actor        >", "Property", {op("qx_baseed_actorproperty", "level,-1")}},
    {"Edit", "Actor        >", "Edit field", {op("qx_baseed_actoreditfield", "level,-1")}},
    {"Edit", "Light        >", "Insert", {op("qx_baseed_insertlight", L)}},
    {"Edit", "Light        >", "Delete", {op("qx_baseed_deletelight", L)}},
    {"Edit", "Light        >", "Property", {op("qx_baseed_lightproperty", "level,-1")}},
    {"Edit", "Light        >", "Optimize", {op("qx_baseed_optimizelight", L)}},
    {"Edit", "Light        >", "Scale", {op("qx_baseed_scalelight", L)}},
    {"Edit", "Shadow       >", "Insert", {op("qx_baseed_insertshadow", L)}},
    {"Edit", "Shadow       >", "Delete", {op("qx_baseed_deleteshadow", L)}},
    {"Edit", "Shadow       >", "Property", {op("qx_baseed_shadowproperty", "level,-1")}},
    {"Edit", "Bitmap       >", "Insert", {op("qx_baseed_insertbitmap", L)}},
    {"Edit", "Bitmap       >", "Delete", {op("qx_baseed_deletebitmap", L)}},
    {"Edit", "Bitmap       >", "Edit", {op("qx_baseed_editbitmap", "level,-1")}},
    {"Edit", "Eventbox     >", "Insert", {op("qx_baseed_eventboxinsert", L)}},
    {"Edit", "Eventbox     >", "Delete", {op("qx_baseed_eventboxdelete", "level,-1")}},
    {"Edit", "Eventbox     >", "Copy", {op("qx_baseed_eventboxcopy", "level,-1")}},
    {"Edit", "Eventbox     >", "Property", {op("qx_baseed_eventboxproperty", "level,-1")}},
    {"Edit", "Pathfind     >", "Insert", {op("qx_baseed_pathfindinsert", L)}},
    {"Edit", "Pathfind     >", "Delete", {op("qx_baseed_pathfinddelete", "level,-1")}},
    {"Edit", "Pathfind     >", "Rename", {op("qx_baseed_pathfindrename", "level,-1")}},
    {"Edit", "Pathfind     >", "Property", {op("qx_baseed_pathfindproperty", "level,-1")}},
    {"Edit", "Pathfind     >", "Insert node", {op("qx_baseed_pathfindinsertnode", "level,-1")}},
    {"Edit", "Pathfind     >", "Delete node", {op("qx_baseed_pathfinddeletenode", "level,-1")}},
    {"Edit", "Pathfind     >", "Node property", {op("qx_baseed_pathfindnodeproperty", "level,-1,-1")}},
    {"Edit", "Pathfind     >", "Link node", {op("qx_baseed_pathfindlinknode", "level,-1")}},
    {"Edit", "Pathfind     >", "Unlink single", {op("qx_baseed_pathfindunlinknode", "level,-1")}},
    {"Edit", "Pathfind     >", "Unlink node", {op("qx_baseed_pathfindunlinknode", "level,-1")}},
    {"Edit", "Pathfind     >", "Unlink all", {op("qx_baseed_pathfindunlinkall", "level,-1")}},
    {"Edit", "Pathfind     >", "Tessellate", {op("qx_baseed_pathfindtessellate", "level,-1")}},
    {"Edit", "Pathfind     >", "Auto link", {op("qx_baseed_pathfindautolink", "level,-1")}},
    {"Edit", "Pathfind     >", "Cleanup", {op("qx_baseed_pathfindcleanup", "level,-1")}},
    {"Edit", "Pathfind     >", "Build way", {op("qx_baseed_pathfindbuildway", "level,-1")}},
    {"Edit", "Pathfind     >", "Test", {op("qx_baseed_pathfindtest", "level,-1")}},
    {"Edit", "Path         >", "Insert", {op("qx_baseed_pathinsert", L)}},
    {"Edit", "Path         >", "Import", {op("qx_baseed_pathimport", L)}},
    {"Edit", "Path         >", "Copy", {op("qx_baseed_pathcopy", "level,-1")}},
    {"Edit", "Path         >", "Delete", {op("qx_baseed_pathdelete", "level,-1")}},
    {"Edit", "Path         >", "Property", {op("qx_baseed_pathproperty", "level,-1")}},
    {"Edit", "Path         >", "Insert key", {op("qx_baseed_pathinsertkey", "level,-1")}},
    {"Edit", "Path         >", "Delete key", {op("qx_baseed_pathdeletekey", "level,-1")}},
    {"Edit", "Path         >", "Key property", {op("qx_baseed_pathkeyproperty", "level,-1,-1")}},
    {"Edit", "Path         >", "Tessellate", {op("qx_baseed_pathtessellate", "level,-1")}},

    {"Project", "Load", nullptr, {op("qx_baseed_loadprojectfile", L), op("qx_baseed_setptrbase", "result")}},
    {"Project", "Save", nullptr, {op("qx_baseed_saveprojectfile", "")}},
    {"Project", "Save as", nullptr, {op("qx_baseed_saveasprojectfile", "")}},
    {"Project", "Close", nullptr, {op("qx_baseed_closeproject", L)}},
    {"Project", "Create", nullptr, {op("qx_baseed_projectcreate", "")}},
    {"Project", "Update", nullptr, {op("qx_baseed_projectupdate", "")}},
    {"Project", "Project field", nullptr, {op("qx_baseed_projecteditfield", "")}},
    {"Project", "Import asset", nullptr, {op("qx_baseed_projectimportasset", "none")}},
    {"Project", "Field help", nullptr, {op("qx_baseed_projectfieldassethelp", "")}},
    {"Project", "Import", nullptr, {op("qx_baseed_importprojectfield", ""), op("qx_baseed_importlevel", "")}},
    {"Project", "Export", nullptr, {op("qx_baseed_exportprojectfield", ""), op("qx_baseed_exportlevel", "")}},
    {"Project", "Set work dir", nullptr, {op("qx_baseed_projectselectworkingdirectory", "")}},
    {"Project", "Goto work dir", nullptr, {op("qx_baseed_projectgotoworkingdirectory", "")}},
    {"Project", "Helper model", nullptr, {op("qx_baseed_loadhelpermodel", "")}},
    {"Project", "World builder", nullptr, {op("qx_wbuilder_launch", L)}},
    {"Project", "Ground generator", nullptr, {op("qx_groundgenerator_launch", "")}},
    {"Project", "Basic        >", "New", {op("qx_baseed_newbasic", "")}},
    {"Project", "Basic        >", "Replace", {op("qx_baseed_replacebasic", "-1")}},
    {"Project", "Basic        >", "Delete", {op("qx_baseed_deletebasic", "-1")}},
    {"Project", "Basic        >", "Property", {op("qx_baseed_basicproperty", "-1")}},
    {"Project", "Basic        >", "Edit", {op("qx_baseed_editbasic", "-1")}},
    {"Project", "Basic        >", "Compile", {op("qx_baseed_compilebasic", L), op("qx_winbox_consol", "-1,-1")}},
    {"Project", "Basic        >", "Recompile all",
     {op("qx_baseed_recompileallbasic", L), op("qx_winbox_consol", "-1,-1")}},
    {"Project", "Basic        >", "Import", {op("qx_baseed_basicimport", "-1"), op("qx_winbox_consol", "-1,-1")}},
    {"Project", "Basic        >", "Export", {op("qx_baseed_basicexport", "-1"), op("qx_winbox_consol", "-1,-1")}},
    {"Project", "Basic        >", "Import all", {op("qx_baseed_basicimportall", ""), op("qx_winbox_consol", "-1,-1")}},
    {"Project", "Basic        >", "Export all", {op("qx_baseed_basicexportall", ""), op("qx_winbox_consol", "-1,-1")}},
    {"Project", "Basic        >", "Set password", {op("qx_baseed_basicsetpassword", "none")}},
    {"Project", "Basic        >", "Encrypt all", {op("qx_baseed_basicencryptall", "")}},
    {"Project", "Basic        >", "Decrypt all", {op("qx_baseed_basicdecryptall", "")}},
    {"Project", "Field        >", "Insert", {op("qx_baseed_insertfield", "")}},
    {"Project", "Field        >", "Delete", {op("qx_baseed_deletefield", "")}},
    {"Project", "Field        >", "Edit", {op("qx_baseed_editfield", "level,-1")}},
    {"Project", "Field        >", "Copy", {op("qx_baseed_copyfield", "-1")}},
    {"Project", "Field        >", "Import", {op("qx_baseed_importfield", L)}},
    {"Project", "Field        >", "Field to actor", {op("qx_baseed_copyfieldtoactor", L)}},
    {"Project", "Grapheditor  >", "Insert", {op("qx_baseed_insertgrapheditor", "")}},
    {"Project", "Grapheditor  >", "Delete", {op("qx_baseed_deletegrapheditor", "")}},
    {"Project", "Grapheditor  >", "Copy", {op("qx_baseed_copygrapheditor", "-1")}},

    {"View", "Move view", nullptr, {op("qx_baseed_move", L)}},
    {"View", "Fast view", nullptr, {op("qx_baseed_testbase", L)}},
    {"View", "Pan view", nullptr, {op("qx_baseed_pan", L)}},
    {"View", "Rotate view", nullptr, {op("qx_baseed_rotate", L)}},
    {"View", "Reset view", nullptr, {op("qx_baseed_resetview", "")}},
    {"View", "Front view", nullptr, {op("qx_baseed_setfrontview", "")}},
    {"View", "Left view", nullptr, {op("qx_baseed_setleftview", "")}},
    {"View", "Top view", nullptr, {op("qx_baseed_settopview", "")}},
    {"View", "Change view", nullptr, {op("qx_baseed_changeview", "")}},
    {"View", "Change cursor", nullptr, {op("qx_baseed_getcursormode", ""), op("qx_baseed_setcursormode", "0")}},

    {"Scene", "Load", nullptr, {op("qx_baseed_loadscn3d", "scene"), op("qx_baseed_setptrscn3d", "result")}},
    {"Scene", "Save", nullptr, {op("qx_baseed_savescn3d", "scene")}},
    {"Scene", "Save as", nullptr, {op("qx_baseed_saveasscn3d", "scene")}},
    {"Scene", "Merge", nullptr, {op("qx_baseed_mergescn3d", "scene")}},
    {"Scene", "Import", nullptr, {op("qx_baseed_importscn3d", "scene"), op("qx_baseed_setptrscn3d", "result")}},
    {"Scene", "Export", nullptr, {op("qx_baseed_exportscn3d", "scene")}},
    {"Scene", "Launch tool", nullptr, {op("qx_baseed_launchscn3dtools", "scene")}},
    {"Scene", "Close", nullptr, {op("qx_baseed_closescn3d", "scene"), op("qx_baseed_setptrscn3d", "none")}},
    {"Scene", "Build world3d", nullptr,
     {op("qx_baseed_buildworld3d", "world"), op("qx_baseed_setptrworld3d", "result")}},
    {"Scene", "Load world3d", nullptr, {op("qx_baseed_loadworld3d", "world"), op("qx_baseed_setptrworld3d", "result")}},
    {"Scene", "Save world3d", nullptr, {op("qx_baseed_saveworld3d", "world")}},
    {"Scene", "Save as wld3d", nullptr, {op("qx_baseed_saveasworld3d", "world")}},
    {"Scene", "World3d to scn", nullptr, {op("qx_baseed_convertworld3dtoscn3d", "world")}},
    {"Scene", "Merge wld user", nullptr, {op("qx_baseed_mergeworld3duserdata", "world")}},
    {"Scene", "World3d status", nullptr, {op("qx_world3d_printstatus", "world")}},
    {"Scene", "Close world3d", nullptr, {op("qx_baseed_closeworld3d", "world"), op("qx_baseed_setptrworld3d", "none")}},

    {"Tools", "System", nullptr, {op("qx_winbox_system", "")}},
    {"Tools", "Console", nullptr, {op("qx_winbox_consol", "-1,-1")}},
    {"Tools", "Options", nullptr, {op("qx_morvatin_option", "")}},
    {"Tools", "Kes execute", nullptr, {op("qx_morvatin_runkes", "\"main\",none,none,none")}},
    {"Tools", "Limnar", nullptr, {op("qx_limnar_main", "none")}},
    {"Tools", "Field editor", nullptr, {op("qx_winbox_field", "none,\"Field editor\",none,-1,-1")}},
    {"Tools", "Attach res", nullptr, {op("qx_morvatin_attachfilevirtual", "")}},
    {"Tools", "Extract res", nullptr, {op("qx_morvatin_extractfilevirtual", "")}},
    {"Tools", "Pack file", nullptr, {op("qx_morvatin_packfile", "")}},
    {"Tools", "Unpack file", nullptr, {op("qx_morvatin_unpackfile", "")}},
    {"Tools", "Sound editor", nullptr, {op("qx_sound_editor", "none")}},
    {"Tools", "Graph editor", nullptr, {op("qx_grapheditor_launch", "none")}},
    {"Tools", "Memory editor", nullptr, {op("qx_winbox_memoryedit", "none")}},
    {"Tools", "Window editor", nullptr, {op("qx_winbox_windoweditor", "")}},

    {"Plugin", "Load", nullptr, {op("qx_morvatin_pluginload", "")}},
    {"Plugin", "Close", nullptr, {op("qx_morvatin_pluginclose", "")}},
    {"Plugin", "Launch", nullptr, {op("qx_morvatin_pluginlaunch", "\"\",none,none,none")}},
    {"Plugin", "Browse help", nullptr, {op("qx_morvatin_browsehelp", "")}},
};

// Runs each test with the recorder in place, so that entries write to menucalls instead of opening
// windows or changing files. Tests that need the real operations take the recorder off themselves
// as their first step.
class qx_morvatinmenu : public qx_test_engine {
 protected:
  void SetUp() override {
    qx_test_engine::SetUp();
    // menucalls is a global that outlives a single test, so it has to be emptied here. The Exit
    // test reads it without going through runs() and would otherwise see calls left by an earlier
    // test.
    menucalls.clear();
    qx_morvatin_setoprecorder(menurecord);
  }
  void TearDown() override {
    // The recorder is process-wide state; left in place, it would go on swallowing operations in
    // tests that follow this fixture. Taking it off a second time, after a test that already did
    // so, changes nothing.
    qx_morvatin_setoprecorder(nullptr);
    qx_test_engine::TearDown();
  }
  // The calls of one entry and the console lines it printed.
  static std::vector<std::string> runs(const qx_tmorvatinentry* e, std::vector<std::string>* printed = nullptr) {
    // Starts from an empty list, so that the result belongs to this entry alone even when a test
    // runs several entries or the same one twice.
    menucalls.clear();
    // The answer of qx_morvatin_runentry is dropped here. Tests that need it, such as the one for
    // Exit, call the function directly.
    std::vector<std::string> lines = qx_test_printed([&] { qx_morvatin_runentry(e, 0); });
    if (printed) *printed = lines;
    // Returned by value, so a result already taken is not changed by the next run clearing the
    // global.
    return menucalls;
  }
};

// Walks the table and runs every row through the same lookup and recorder. A row is wrong if the
// entry is not found, if the recorded calls differ, or if the console line for the two bulk script
// commands appears where it should not.
TEST_F(qx_morvatinmenu, every_item_runs_its_operation_with_its_arguments) {
  for (const menucase& c : kMenuCases) {
    // Puts the path of the entry into a failure message, for example "Edit / Light        > /
    // Scale". Without it a mismatch inside the loop would not say which row it came from.
    SCOPED_TRACE(std::string(c.title) + " / " + c.item + (c.child ? std::string(" / ") + c.child : ""));
    const qx_tmorvatinentry* e = qx_morvatin_findentry(c.title, c.item, c.child);
    // An assert rather than an expect, because the entry is run right after. A row that is not
    // found therefore ends the test, and the rows after it are not checked in that run.
    ASSERT_NE(e, nullptr);
    std::vector<std::string> printed;
    EXPECT_EQ(runs(e, &printed), c.calls);
    // The operations are recorded and not run, so this line has to come from the entry's own code.
    // It is expected once for "Import all" and "Export all" under Basic and zero times elsewhere,
    // including plain "Import" and "Export", which also open the console.
    bool pressclose = c.child && std::string(c.item) == "Basic        >" &&
                      (std::string(c.child) == "Import all" || std::string(c.child) == "Export all");
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "Press close to continue."), pressclose ? 1 : 0);
  }
}

// The titles and items in order, separators included; every item of the
// bar (but for the separators and the entries checked by their own tests)
// has its case above.
TEST_F(qx_morvatinmenu, bar_order_and_child_items) {
  // The position in this list matters as well as the names: it is compared with the menu index,
  // and that index is the upper part of the codes checked at the end of the test.
  const std::vector<std::string> titles = {"File", "Edit", "Project", "View", "Scene", "Tools", "Plugin"};
  // Has to hold before the loop, which uses the menu index to read titles; a bar with more menus
  // would read past the end of that vector.
  ASSERT_EQ(qx_morvatin_getnbmenu(), static_cast<int32_t>(titles.size()));
  // Matched by item name alone, whatever the title. An ordinary item given one of these names in
  // another menu would be skipped here too, and its row would then be missing from covered.
  const std::vector<std::string> special = {"Exit", "Change render", "Reset options", "Basic editor"};
  // Counts the entries that were looked up in kMenuCases: child items and plain bar items
  // together, without separators and without those that have a test of their own.
  int32_t covered = 0;
  for (int32_t t = 0; t < qx_morvatin_getnbmenu(); ++t) {
    const qx_tmorvatinmenu* m = qx_morvatin_getindexedmenu(t);
    EXPECT_EQ(m->title, titles[t]);
    for (int32_t i = 0; i < m->count; ++i) {
      const qx_tmorvatinentry& e = m->entries[i];
      std::string item = e.item;
      // Separators are ordinary entries of the tables with fourteen dashes as their text, so they
      // take up an index and have to be stepped over by text.
      if (item == "--------------") continue;
      if (e.child) {
        // Names of different length are filled with spaces so that the arrows line up: "Model"
        // takes eight spaces and "Grapheditor" two, both giving 13 characters before the arrow.
        // The padding is part of the name, so lookups must spell it the same way.
        EXPECT_EQ(item.size(), 14u) << item << ": padded to 13 before the '>'";
        EXPECT_EQ(item.back(), '>');
        EXPECT_EQ(e.child->title, std::string("Submenu"));
        for (int32_t k = 0; k < e.child->count; ++k) {
          std::string child = e.child->entries[k].item;
          // The graph chooser's "Edit" is left out because what it runs depends on the user's
          // pick; grapheditor_edit_lets_the_user_choose covers it. The item is compared too, so
          // "Edit" under Basic, Bitmap or Field still needs a row.
          if (child == "--------------" || (item == "Grapheditor  >" && child == "Edit")) continue;
          bool found = false;
          // The title takes part in the match because item names repeat between menus, and the
          // child because names such as "Insert" repeat between submenus.
          for (const menucase& c : kMenuCases)
            found = found || (c.title == titles[t] && item == c.item && c.child && child == c.child);
          EXPECT_TRUE(found) << item << " / " << child;
          // Counted even when no row was found, so one missing row gives the message above and
          // also a wrong total below.
          ++covered;
        }
        // The item that opens a submenu has no row of its own; its children stand for it.
        continue;
      }
      if (std::find(special.begin(), special.end(), item) != special.end()) continue;
      bool found = false;
      // Requires a row without a child, so a submenu row cannot stand in for a plain item of the
      // same name.
      for (const menucase& c : kMenuCases) found = found || (c.title == titles[t] && item == c.item && !c.child);
      EXPECT_TRUE(found) << titles[t] << " / " << item;
      ++covered;
    }
  }
  // Closes the check in the other direction. The loop shows that entries have rows; equal totals
  // show that no row is left over or entered twice. Adding a menu item therefore needs a new row,
  // and removing one needs its row removed.
  EXPECT_EQ(covered, static_cast<int32_t>(kMenuCases.size()));

  // Separators where the tables have them.
  auto items = [](const char* title) {
    std::vector<std::string> out;
    // Looks the menu up by title instead of index and gathers its texts with separators kept, so
    // that a position in the result is the index in the menu's table. An unknown title gives an
    // empty vector.
    for (int32_t t = 0; t < qx_morvatin_getnbmenu(); ++t)
      if (std::string(qx_morvatin_getindexedmenu(t)->title) == title)
        for (int32_t i = 0; i < qx_morvatin_getindexedmenu(t)->count; ++i)
          out.push_back(qx_morvatin_getindexedmenu(t)->entries[i].item);
    return out;
  };
  const std::string sep = "--------------";
  std::vector<std::string> file = items("File");
  // Ten items, "New base" to "Close base", hold indexes 0 to 9, so the first separator is at 10.
  // Three more items put the next one at 14, and seven more put the last at 22. An item added
  // above any of them shifts these numbers.
  EXPECT_EQ(file[10], sep);
  EXPECT_EQ(file[14], sep);
  EXPECT_EQ(file[22], sep);
  EXPECT_EQ(file.back(), "Exit");
  std::vector<std::string> project = items("Project");
  // The thirteen items from "Load" to "Goto work dir" come before it, then "Helper model", "World
  // builder" and "Ground generator" hold 14 to 16.
  EXPECT_EQ(project[13], sep);
  EXPECT_EQ(project[17], sep);
  EXPECT_EQ(items("View")[8], sep);
  EXPECT_EQ(items("Scene")[8], sep);
  EXPECT_EQ(items("Plugin")[3], sep);

  // The bar the loop shows holds the same codes: title index x 256 + item.
  qx_twinboxmenu* bar = qx_morvatin_buildmenu();
  // The item part counts from one and includes separators. "Exit" follows the separator at index
  // 22, so its index is 23 and its code is 24. In the last check "Browse help" follows the
  // separator at index 3, so its index is 4 and its code is 6 * 256 + 5 = 1541.
  EXPECT_EQ(qx_winbox_getmenu(bar, "File", "Exit"), 0 * 256 + 24);
  EXPECT_EQ(qx_winbox_getmenu(bar, "Edit", "Path         >"), 1 * 256 + 8);
  EXPECT_EQ(qx_winbox_getmenu(bar, "Plugin", "Browse help"), 6 * 256 + 5);
  // The built bar belongs to the caller, so the test has to release it once the codes are read.
  qx_winbox_freemenu(bar);
}

// "Change render": "wireframe" in any case gives "zbuffer", anything else
// "wireframe"; the next 3D drawing reads it.
TEST_F(qx_morvatinmenu, change_render_flips_the_render_mode) {
  const qx_tmorvatinentry* e = qx_morvatin_findentry("View", "Change render", nullptr);
  ASSERT_NE(e, nullptr);
  // The same field the menu entry changes, so the test can set the starting mode and read the
  // outcome directly.
  qx_tfield* options = qx_sys_getfield();
  // Pairs of the mode before and the mode after. "notexture" shows that the entry is no plain swap
  // of two values, and "WireFrame" that upper and lower case are ignored.
  struct rendercase {
    const char* before;
    const char* after;
  } cases[] = {{"zbuffer", "wireframe"}, {"notexture", "wireframe"}, {"WireFrame", "zbuffer"}, {"wireframe", "zbuffer"}};
  for (const rendercase& c : cases) {
    qx_field_setnamedkeyvalue(options, "render_mode", c.before);
    // The entry edits the options field itself, so nothing is recorded; the change is seen in the
    // key alone.
    EXPECT_EQ(runs(e), std::vector<std::string>{}) << c.before;
    EXPECT_STREQ(qx_field_getnamedkeyvalue(options, "render_mode"), c.after) << c.before;
  }
  // A field that lost the key gets it back.
  qx_field_deletekey(options, qx_field_getkeyindex(options, "render_mode"));
  runs(e);
  EXPECT_STREQ(qx_field_getnamedkeyvalue(options, "render_mode"), "wireframe");
}

// "Reset options": every key gone, then the option loader puts the table
// back (recorded here, so the field stays empty).
TEST_F(qx_morvatinmenu, reset_options_empties_the_field_before_the_update) {
  qx_tfield* options = qx_sys_getfield();
  // Without options to begin with, the count of zero after the reset would prove nothing.
  ASSERT_GT(qx_field_getnbkey(options), 0);
  // Just the loader is recorded. The emptying is done by the entry's own code, which is why it
  // takes effect even with the recorder in place.
  EXPECT_EQ(runs(qx_morvatin_findentry("Tools", "Reset options", nullptr)),
            std::vector<std::string>{op("qx_morvatin_updateoption", "")});
  EXPECT_EQ(qx_field_getnbkey(options), 0);
  // The recorder comes off so that the loader now does its work, and the field emptied above can
  // be seen to fill again.
  qx_morvatin_setoprecorder(nullptr);
  qx_morvatin_updateoption();
  // A key index above -1 means that the key exists. One known key is enough to show that the
  // defaults came back, and the test does not depend on how many there are.
  EXPECT_GT(qx_field_getkeyindex(qx_sys_getfield(), "render_mode"), -1);
}

// The script editor on an empty document titled "Basic editor", at the
// default place and size, with the start-up cursor at the top.
std::string basiceditortitle;
// Starting values that differ from the expected 0 lines and width -1, so a callback that was not
// reached fails the test instead of passing by chance.
int32_t basiceditorlines = -1, basiceditorwidth = 0;
// Takes the place of the script editor's window. It copies what the entry passed, by parameter
// position (0 the title, 1 the document, 4 the width), and returns at once, so no window waits for
// a user.
int32_t basiceditor() {
  basiceditortitle = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
  auto* document = static_cast<qx_ttexteditor*>(qx_plugin_callbackgetvoidparameter(1));
  // Counted here, during the call, and kept as a number, so the test does not need the document
  // after the editor has returned.
  basiceditorlines = qx_winbox_texteditorgetnbline(document);
  basiceditorwidth = qx_plugin_callbackgetintparameter(4);
  return 0;
}

TEST_F(qx_morvatinmenu, basic_editor_opens_an_empty_document) {
  qx_winbox_texteditorsetstartupcursor(7, 9);
  qx_test_hook hook("qx_winbox_texteditorcb", reinterpret_cast<void (*)()>(basiceditor));
  // The editor is opened directly and not as a recorded operation, so the list stays empty and the
  // evidence comes from the values the callback copied.
  EXPECT_EQ(runs(qx_morvatin_findentry("Tools", "Basic editor", nullptr)), std::vector<std::string>{});
  EXPECT_EQ(basiceditortitle, "Basic editor");
  EXPECT_EQ(basiceditorlines, 0);
  EXPECT_EQ(basiceditorwidth, -1);
  // A value the cursor is not expected to have, so that a getter which writes nothing would be
  // noticed.
  int32_t column = -5, line = -5;
  qx_winbox_texteditorgetstartupcursor(&column, &line);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(line, 0);
}

// Project -> Grapheditor -> Edit lists the graphs and edits the chosen one;
// Cancel edits nothing.
int32_t graphchoice = -1;
// A copy of the rows as they stood while the list was open. The entry empties the list after the
// pick, so they could not be read once it has returned.
std::vector<std::string> graphrows;
// Stands in for the user at the selection list: notes the rows on offer and answers graphchoice,
// either the index of a row or -1 for Cancel.
int32_t graphselect() {
  graphrows = qx_test_selectrows();
  return graphchoice;
}

TEST_F(qx_morvatinmenu, grapheditor_edit_lets_the_user_choose) {
  const qx_tmorvatinentry* e = qx_morvatin_findentry("Project", "Grapheditor  >", "Edit");
  ASSERT_NE(e, nullptr);
  qx_test_hook hook("qx_winbox_selectcb", reinterpret_cast<void (*)()>(graphselect));
  qx_tbaseedstate* editor = qx_baseed_getstate();
  // Room for exactly two pointers, one for each name below. A third name needs a larger block, or
  // the loop would write past its end.
  editor->grapheditor = static_cast<qx_tgrapheditor**>(qx_mem_clearalloc(2 * sizeof(qx_tgrapheditor*), __FILE__, __LINE__));
  for (const char* name : {"doors", "lifts"}) {
    // nbgrapheditor serves as the index of the next free slot and as the count. It is raised after
    // the name is set, so both lines work on the same graph.
    editor->grapheditor[editor->nbgrapheditor] = qx_grapheditor_new();
    qx_grapheditor_setname(editor->grapheditor[editor->nbgrapheditor++], name);
  }
  graphchoice = -1;
  EXPECT_EQ(runs(e), std::vector<std::string>{}) << "Cancel edits nothing";
  // Checked in the Cancel run: the rows have to be offered, in the order of the array, even when
  // nothing is then chosen.
  EXPECT_EQ(graphrows, (std::vector<std::string>{"doors", "lifts"}));
  // Rows count from zero, so 1 picks "lifts", and the recorded call carries the same number as its
  // argument.
  graphchoice = 1;
  EXPECT_EQ(runs(e), std::vector<std::string>{op("qx_baseed_editgrapheditor", "1")});
  EXPECT_EQ(qx_winbox_getnbselect(), 0) << "the list is emptied after the pick";
  qx_baseed_freeproject();
}

// A save a menu command starts that fails is shown in a box with the file
// and why, once; a command whose save works shows none. The level editor
// runs itself here (no stand-in), its file selectors answered.
std::vector<std::string> savedboxes;
// Keeps the text of each message box, in order, and answers 0. Because texts are appended, a
// message shown twice appears as two entries and fails the comparison with a single expected one.
int32_t savedbox() {
  savedboxes.emplace_back(static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0)));
  return 0;
}

TEST_F(qx_morvatinmenu, a_failed_save_of_a_command_is_shown_in_a_box) {
  // Undoes what SetUp installed. With the recorder in place nothing would be saved, so there would
  // be no failure to report.
  qx_morvatin_setoprecorder(nullptr);
  qx_test_hook files("qx_winbox_fileselectcb", qx_test_filehook::answer);
  qx_test_hook request("qx_winbox_requestcb", savedbox);
  char here[512];
  // Needed because the box shows the full path. The expected text joins this folder and the file
  // name with nothing between them, so the folder has to end with its separator.
  qx_file_getcurrentdirectory(here);
  // "Save as base" needs a level to write, so a new one is made current. No world is set up, which
  // is what the last case relies on.
  qx_baseed_setptrbase(qx_baseed_newbase(nullptr));
  struct savecase {
    const char* title;
    const char* item;
    const char* file;  // answered to its selector
    // True where the path goes through the folder "nowhere", which the test does not create, and
    // something is there to be written. The world case has the same kind of path but is false.
    bool fails;
  } cases[] = {
      {"File", "Save as base", "nowhere/level.bse", true},
      {"File", "Save as base", "level.bse", false},
      {"Project", "Save as", "nowhere/game.prj", true},
      {"Scene", "Save as wld3d", "nowhere/world.wld", false},  // no world edited: nothing saved
  };
  for (const savecase& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.file);
    // The queued answers and the collected boxes are globals, so both are emptied for each case; a
    // path left unused by one command would otherwise answer the next selector.
    qx_test_filehook::clear();
    qx_test_filehook::paths.push_back(c.file);
    savedboxes.clear();
    qx_morvatin_runentry(qx_morvatin_findentry(c.title, c.item, nullptr), 0);
    // For the first case this is "The file could not be written:", then the current folder
    // followed by "nowhere/level.bse", then "No such file or directory.", each on its own line. A
    // case that works expects an empty list.
    const std::vector<std::string> want =
        c.fails ? std::vector<std::string>{"The file could not be written:\n" + std::string(here) + c.file +
                                           "\nNo such file or directory."}
                : std::vector<std::string>{};
    EXPECT_EQ(savedboxes, want);
  }
  // Closing comes before the current pointer is cleared, since the level to close is fetched
  // through that pointer.
  qx_baseed_closebase(qx_baseed_getptrbase());
  qx_baseed_setptrbase(nullptr);
  qx_baseed_freeproject();
}

// A load a menu command starts that fails is shown in a box with the file
// and why, once, and leaves what was open as it was: the level being edited
// (its light unsaved, its packed program), the project and the plug-ins. A
// load that works shows none and takes what it read.
int32_t menuconsol() { return 0; }

TEST_F(qx_morvatinmenu, a_failed_load_of_a_command_is_shown_in_a_box_and_keeps_the_work) {
  qx_morvatin_setoprecorder(nullptr);
  qx_test_hook files("qx_winbox_fileselectcb", qx_test_filehook::answer);
  qx_test_hook request("qx_winbox_requestcb", savedbox);
  qx_test_hook consol("qx_winbox_consolcb", menuconsol);
  char here[512];
  qx_file_getcurrentdirectory(here);
  // Files that fail in different ways: one with no bytes, and several with ordinary text under the
  // ending each loader expects. The names "missing.bse", "missing.dat" and "missing.kes" are used
  // below without being created, to give the third kind of failure.
  qx_test_writefile("empty.bse", {});
  qx_test_writefile("text.bse", qx_test_bytes("a level? no, a line of text\n"));
  qx_test_writefile("text.prj", qx_test_bytes("a line of text\n"));
  qx_test_writefile("text.scn", qx_test_bytes("a line of text\n"));
  qx_test_writefile("text.kes", qx_test_bytes("a line of text\n"));
  // A script that compiles but has no label install. It separates "not a plug-in" from "does not
  // compile", which text.kes covers; plugin.kes has the labels and loads.
  qx_test_writefile("main.kes", qx_test_bytes("label main\nend 0\n"));
  qx_test_writefile("plugin.kes", qx_test_bytes("label install\nlabel uninstall\nlabel getname\nlabel main\nend 0\n"));
  qx_tbase* good = qx_baseed_newbase(nullptr);
  // The good files are written by the engine's own savers, so the cases that must work follow the
  // current format without bytes spelled out here. An assert, because those cases mean nothing if
  // the file was not written.
  ASSERT_EQ(qx_base_save(good, "good.bse"), 0);
  qx_base_free(good);
  const std::vector<uint8_t> program = qx_test_bytes("the program the level has");
  ASSERT_EQ(qx_packfile_save("good.kez", "base.kex", program.data(), 0, static_cast<int32_t>(program.size())), 0);
  // The whole packed file is kept for comparison, since "Insert kez" is expected to store the file
  // as it stands in the level and not the program unpacked from it.
  const std::vector<uint8_t> packedbytes = qx_test_readfile("good.kez");
  const std::string packed(packedbytes.begin(), packedbytes.end());
  // Names the one thing a successful load may replace. The checks after the run use it to decide
  // what has to be unchanged: LEVEL swaps the current level, PROGRAM changes the bytes inside it
  // and PLUGIN adds one plug-in.
  enum takes { NONE, LEVEL, PROGRAM, PLUGIN };
  struct loadcase {
    const char* title;
    const char* item;
    const char* file;  // answered to its selector
    const char* why;   // the reason shown; null: it loads
    takes taken;       // what a load that works replaces
  } cases[] = {
      {"File", "Load base", "empty.bse", "Empty file", NONE},
      {"File", "Load base", "text.bse", "Damaged or not a level file", NONE},
      {"File", "Load base", "missing.bse", "No such file or directory", NONE},
      {"File", "Safe load", "text.bse", "Damaged or not a level file", NONE},
      {"File", "Merge base", "text.bse", "Damaged or not a level file", NONE},
      {"File", "Insert kez", "text.bse", "Damaged or not a packed file", NONE},
      {"File", "Insert kez", "empty.bse", "Empty file", NONE},
      {"Project", "Load", "text.prj", "Not a project file", NONE},
      {"Project", "Helper model", "text.scn", "Damaged or not a scene file", NONE},
      {"Scene", "Load", "text.scn", "Damaged or not a scene file", NONE},
      {"Tools", "Kes execute", "text.kes", "Does not compile, or damaged", NONE},
      {"Tools", "Kes execute", "empty.bse", "Empty file", NONE},
      {"Tools", "Extract res", "missing.dat", "No such file or directory", NONE},
      {"Tools", "Unpack file", "text.bse", "Damaged or not a packed file", NONE},
      {"Plugin", "Load", "text.kes", "Does not compile", NONE},
      {"Plugin", "Load", "missing.kes", "No such file or directory", NONE},
      {"Plugin", "Load", "main.kes", "Not a plug-in (no label install)", NONE},
      {"File", "Load base", "good.bse", nullptr, LEVEL},
      {"File", "Insert kez", "good.kez", nullptr, PROGRAM},
      {"Plugin", "Load", "plugin.kes", nullptr, PLUGIN},
  };
  // Reads the program packed in a level as a string built from pointer and size, so zero bytes
  // inside it are kept and compared too.
  auto stored = [](qx_tbase* level) {
    int32_t size = 0;
    void* bytes = nullptr;
    qx_base_getkez(level, &size, &bytes);
    return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
  };
  for (const loadcase& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.file);
    // A new level for each case, so damage done by one command cannot hide in, or spoil, the next
    // one.
    qx_tbase* level = qx_baseed_newbase(nullptr);
    // Exists in memory alone. If a failed load replaced or emptied the level, this light would be
    // gone, and no file could bring it back.
    qx_base_insertlight(level, "unsaved");
    // Three bytes without a closing zero, which is why the size is passed along. The expected
    // "old" below is compared with exactly these bytes.
    qx_base_setkez(level, 3, qx_mem_copyalloc("old", 3, __FILE__, __LINE__));
    qx_baseed_setptrbase(level);
    qx_baseed_getstate()->projectfield = qx_field_new();
    // The address is kept to show later that the very same project field is still in use, not one
    // that was freed and rebuilt.
    qx_tfield* project = qx_baseed_getstate()->projectfield;
    // Plug-ins are counted relative to this number, so ones already loaded do not disturb the
    // check or the clean-up at the end of the case.
    const int32_t plugins = qx_morvatin_getnbplugin();
    qx_test_filehook::clear();
    qx_test_filehook::paths.push_back(c.file);
    savedboxes.clear();
    qx_morvatin_runentry(qx_morvatin_findentry(c.title, c.item, nullptr), 0);
    // The reason is given in the table without its full stop, which is added here. "Load base"
    // with empty.bse expects the heading, the full path and "Empty file." on three lines.
    const std::vector<std::string> want =
        c.why ? std::vector<std::string>{"The file could not be read:\n" + std::string(here) + c.file + "\n" + c.why +
                                         "."}
              : std::vector<std::string>{};
    EXPECT_EQ(savedboxes, want);
    // Both sides are truth values: the pointer has to be the same in every case but the one marked
    // LEVEL, where it has to differ.
    EXPECT_EQ(qx_baseed_getptrbase() == level, c.taken != LEVEL) << "the level being edited stays";
    // After a successful "Load base" the old level has been replaced, so the local pointer is not
    // followed any more.
    if (c.taken != LEVEL) {
      EXPECT_EQ(qx_base_getnblight(level), 1);
      // A successful "Insert kez" leaves the light alone and changes just these bytes; a failed
      // one has to leave "old" in place.
      EXPECT_EQ(stored(level), c.taken == PROGRAM ? packed : "old");
    }
    // Expected even when the load works, because none of the three successful cases opens a
    // project.
    EXPECT_EQ(qx_baseed_getstate()->projectfield, project) << "the project stays";
    EXPECT_EQ(qx_morvatin_getnbplugin(), plugins + (c.taken == PLUGIN ? 1 : 0));
    while (qx_morvatin_getnbplugin() > plugins) qx_morvatin_deleteplugin(qx_morvatin_getnbplugin() - 1);
    qx_baseed_freeproject();
    // The file names in the table are relative, and the expected messages start with this folder.
    // A command that changed the current directory would break both for the next case.
    qx_file_setcurrentdirectory(here);
  }
}

// Exit asks; Cancel goes on (1: redraw); Ok has the level editor leave,
// which ends the mode (2) unless a save it was asked for failed: then the
// mode goes on (1) with everything it holds.
int32_t exitanswer = 0;
std::string exitquestion;
// Stands in for the question box: keeps the question so that its wording can be checked, and gives
// the answer set by the test, -1 for Cancel or 0 for Ok.
int32_t exitrequest() {
  exitquestion = static_cast<const char*>(qx_plugin_callbackgetvoidparameter(0));
  return exitanswer;
}

TEST_F(qx_morvatinmenu, exit_asks_before_ending) {
  const qx_tmorvatinentry* e = qx_morvatin_findentry("File", "Exit", nullptr);
  // The box is answered through this callback while the fixture's recorder stays on, so the
  // question is real but leaving the level editor is only recorded.
  qx_test_hook hook("qx_winbox_requestcb", reinterpret_cast<void (*)()>(exitrequest));
  exitanswer = -1;
  EXPECT_EQ(qx_morvatin_runentry(e, 0), 1);
  EXPECT_EQ(exitquestion, "Do you want to quit Morvatin?");
  // After Cancel the level editor must not even be asked to leave, since asking could already
  // start its saves.
  EXPECT_TRUE(menucalls.empty());
  exitanswer = 0;
  // The failed leave comes first. As the same entry then ends the mode on the second try, this
  // also shows that a refused exit can be repeated.
  for (const int32_t leave : {-1, 0}) {
    SCOPED_TRACE(leave);
    menucalls.clear();
    menuleave = leave;
    // The answer of the recorded leave passes through to the result: -1 gives 1 and the mode goes
    // on, 0 gives 2 and it ends.
    EXPECT_EQ(qx_morvatin_runentry(e, 0), leave == 0 ? 2 : 1);
    EXPECT_EQ(menucalls, std::vector<std::string>{"qx_baseed_leave()"});
  }
  // A global that SetUp does not reset, so it is put back to the answer "left" for tests that run
  // later.
  menuleave = 0;
}

// An operation of a module not built yet says so on the console and runs
// nothing.
}  // namespace
