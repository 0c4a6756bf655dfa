// ge_zerlan: the program entry and the game's run from screen set-up to
// tear-down.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "ge_audio.hpp"
#include "ge_cursor.hpp"
#include "ge_cursor_global.hpp"
#include "ge_effect.hpp"
#include "ge_game.hpp"
#include "ge_gameengine.hpp"
#include "ge_interfacedata.hpp"
#include "ge_level.hpp"
#include "ge_minigame_labyrinthe.hpp"
#include "ge_mouse.hpp"
#include "ge_page.hpp"
#include "ge_question.hpp"
#include "ge_tresor.hpp"
#include "ge_zerlan.hpp"
#include "qx_driver.h"
#include "qx_fileimage.h"
#include "qx_kestools.h"
#include "qx_filevirtual.h"
#include "qx_file.h"
#include "qx_lowmem.h"
#include "qx_mem.h"
#include "qx_morvatin.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"

namespace {

constexpr char kArchive[] = "morvatin.dat";

// The run's exit status when the game could not be played (its data set
// damaged or missing).
int32_t RunStatus = 0;
// The input recording to replay was refused (its reason said).
bool InputRefused = false;

// Deletes the singleton when it exists and clears its pointer.
template <class T>
void release() {
  if (T::peekinstance()) T::deleteinstance();
}

// The line goes to standard error whatever the debug mode: the driver tells
// of the recordings while it starts, before the game sets its quiet mode.
void sayerror(const std::string& line) {
  qx_winbox_printconsol(line.c_str());
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// What the driver says of the input recordings. Without a display, a
// recording that ran out without its close leaves nobody to answer the
// game: the run ends there, as a failure, rather than never.
void inputreport(int32_t what, const char* text) {
  sayerror(std::string("zerlan: ") + text);
  if (what == QX_DRIVER_REPLAYREFUSED) InputRefused = true;
  if (what == QX_DRIVER_INPUTRANOUT && std::strcmp(qx_driver_getbackendname(), "headless") == 0) {
    sayerror("zerlan: nothing more to play without a display: the game ends");
    std::exit(1);
  }
}

// What is wrong with the game archive of size bytes, or null. The archive
// is one chunk file "FVRT" whose header gives its whole size: a file cut
// short, or one whose header is damaged, says so before a member is read
// from the wrong place.
const char* archiveproblem(int32_t size) {
  int32_t handle = -1;
  qx_file_open(kArchive, &handle, QX_FILE_READ);
  if (handle < 0) return "it cannot be opened";
  char magic[4] = {};
  int32_t chunk = 0;
  const bool read = qx_file_read(handle, magic, 4) == 4 && qx_file_readint32(handle, &chunk) == 4;
  qx_file_close(handle);
  if (!read || std::memcmp(magic, "FVRT", 4) != 0) return "it is not a game archive (no FVRT header)";
  if (chunk != size) return "its header gives another size than the file has (cut short or damaged)";
  return nullptr;
}

// A page or picture of the data set the game needs and cannot find: a
// black screen would tell nobody anything.
void datamissing(const char* file, const char* why) {
  sayerror(std::string("zerlan: ") + (file ? file : "?") + ": " + (why ? why : "missing") +
           " (the game's data: morvatin.dat beside the program, or its files there)");
  std::exit(1);
}

// What the command line names: its first word (what a console would open
// or run).
std::string namedonline(const char* commandline) {
  const std::string line = commandline ? commandline : "";
  const size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  const size_t end = line.find(' ', start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Why the named file cannot be opened and read, or null when it can. Asked
// before the driver starts: a name is the user's, from where the program
// was started.
const char* unopenable(const std::string& name) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(name, error);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "a folder, not a file";
  std::ifstream in(name, std::ios::binary);
  return in ? nullptr : "it cannot be read";
}

// The usage's lines: the console's help with its ways of starting marked
// as the console's, the game's own first.
std::vector<std::string> usagelines() {
  std::vector<std::string> lines;
  char line[512];
  const std::string mode = "QX_DRIVER=console ";
  for (int32_t i = 0, n = qx_kestools_gethelpcount(); i < n; ++i) {
    qx_kestools_gethelpline(i, line, sizeof line);
    std::string text = line;
    // "Usage N: name ...": started so, the program plays the game unless
    // it runs as a console.
    const bool way = text.rfind("Usage ", 0) == 0 && text.size() > 8 && text[7] == ':';
    if (way && text[6] == '1') {
      const size_t arrow = text.find(" -> ");
      const std::string name = text.substr(9, arrow == std::string::npos ? 0 : arrow - 9);
      lines.push_back("Usage 0: " + name +
                      " -> Play the game (in a window; without a display, from the input recording that "
                      "QX_INPUT_REPLAY names).");
    }
    if (way) text.insert(9, mode);
    lines.push_back(text);
    // The editor mode follows the console's ways: it opens a window.
    if (way && text[6] == '3')
      lines.push_back(std::string("Usage 4: ") + qx_kestools_getprogramname() +
                      " --editor -> Open the editor mode in a window (runs " + GE_ZERLAN_EDITORSCRIPT +
                      " beside the program).");
  }
  return lines;
}

}  // namespace

int32_t ge_zerlan_getusagecount() { return static_cast<int32_t>(usagelines().size()); }

std::string ge_zerlan_getusageline(int32_t i) {
  const std::vector<std::string> lines = usagelines();
  return i >= 0 && i < static_cast<int32_t>(lines.size()) ? lines[static_cast<size_t>(i)] : std::string();
}

void ge_zerlan::run() {
  // The game's quiet mode first: the memory report goes into the console
  // (and the log when it is on), and to the terminal only in a debug mode.
  qx_sys_setdebugmode(0);
  qx_lowmem_printstatus();
  qx_screen_setmode(1024, 768, 16, -1, "");
  qx_mem_nofreelist();
  // Without the archive every game file is read from the disk under the
  // same names. An archive that is there but cannot be mounted would leave
  // the game without its pages (a black screen): it is said and the game
  // does not start.
  if (const int32_t size = qx_file_getsize(kArchive); size != 0) {
    const char* problem = archiveproblem(size);
    if (!problem) {
      qx_tfilevirtual* archive = qx_filevirtual_insert(kArchive, 0);
      if (!archive || qx_filevirtual_getnbfile(archive) <= 0) problem = "its member table is damaged";
      if (archive && problem) qx_filevirtual_delete(archive);
    }
    if (problem) {
      sayerror(std::string("zerlan: the game archive ") + qx_driver_getprogramfolder() + "/" + kArchive +
               " cannot be read: " + problem);
      RunStatus = 1;
      return;
    }
  }
  ge_page_setmissinghandler(datamissing);

  ge_profiles_reset(&profiles);
  loadprofiles();
  // With no profile made yet the flow asks for the language again.
  if (!profiles.slot[0].used && !profiles.slot[1].used) profiles.language = GE_LANGUAGE_NONE;

  // The long-lived singletons, in this order; each is made only when no
  // earlier use made it. The item bar and its item list are made by the
  // flow when a game starts.
  ge_gameengine* engine = ge_gameengine::getinstance();
  ge_mouse* mouse = ge_mouse::getinstance();
  ge_effect::getinstance();
  ge_level::getinstance();
  ge_game* flow = ge_game::getinstance();
  if (engine && mouse) {
    engine->addmodule(mouse);
    // Updated at every modal level.
    mouse->setgroup(0x7FFFFFFF);
  }

  if (flow) flow->mainloop();

  // Tear-down in this order, each only when it exists; the screens and
  // levels of the game join the list when they are built. The sound manager
  // goes last, after the flow whose frames use it. The minigames the flow
  // keeps between runs go first, while the module manager they leave
  // still exists.
  release<ge_minigamelabyrinthe>();
  ge_game::deleteitembar();
  release<ge_level>();
  release<ge_cursor>();
  release<ge_cursor_global>();
  release<ge_effect>();
  release<ge_tresor>();
  release<ge_mouse>();
  release<ge_question>();
  release<ge_interfacedata>();
  release<ge_gameengine>();
  release<ge_game>();
  release<ge_audio>();

  ge_page_setmissinghandler(nullptr);
  if (qx_tfilevirtual* archive = qx_filevirtual_getnamedfilevirtual(kArchive)) qx_filevirtual_delete(archive);
  qx_lowmem_printstatus();
}

namespace {

// The driver started on the command line and the engine handed its file
// image; the program folder is current from here on.
void startdriver(const char* commandline) {
  // One 512-byte text (longer lines are cut), every blank a comma; quotes
  // have no special meaning.
  char text[512] = {0};
  if (commandline) std::strncat(text, commandline, sizeof text - 1);
  for (char* c = text; *c; ++c)
    if (*c == ' ') *c = ',';

  qx_twindowparams start = {nullptr, nullptr, commandline, 1, GE_ZERLAN_TITLE};
  RunStatus = 0;
  InputRefused = false;
  qx_driver_setinputreport(inputreport);
  qx_tpluginhosttable* host = qx_driver_start(-1, text, 0x400000, nullptr, nullptr, nullptr, nullptr, &start);
  qx_driver_setexternplugin(host);
  qx_morvatin_setfileimage(qx_fileimage_getbuffer(), qx_fileimage_getsize());
}

void stopdriver() {
  qx_driver_stop(qx_driver_getexternplugin(), 0);
  qx_driver_setinputreport(nullptr);
  // The driver's stop frees the back buffer and the mode list through the
  // screen's link: the screen is detached after it.
  qx_screen_uninstall();
}

// Whether the editor mode can run here: it needs somebody to answer it (a
// window, or an input recording to play instead) and its start script,
// named with its folder. When it cannot, the reason is said.
bool editorcanrun(const std::string& script) {
  std::string why;
  std::error_code error;
  if (qx_driver_isconsolemode()) {
    why = "the editor mode needs a window, and a text console (QX_DRIVER=console) has none";
  } else if (std::strcmp(qx_driver_getbackendname(), "headless") == 0 && !qx_driver_isreplaying()) {
    // A refused recording has said why already.
    if (InputRefused) return false;
    why = "no display and no input recording (QX_INPUT_REPLAY): nobody to use the editor mode";
  } else if (std::filesystem::file_size(GE_ZERLAN_EDITORSCRIPT, error) == 0 || error) {
    why = "the editor's start script is missing or empty: " + script;
  } else {
    return true;
  }
  ge_zerlan_report(("zerlan: " + why).c_str());
  return false;
}

}  // namespace

int32_t ge_zerlan_editormain(const char* commandline) {
  startdriver(commandline);
  const std::string script = std::string(qx_driver_getprogramfolder()) + "/" + GE_ZERLAN_EDITORSCRIPT;
  int32_t status = 1;
  if (editorcanrun(script)) {
    // The script's main runs the editor mode and ends the start with 0; an
    // engine that comes up ready instead did not run it (the script does
    // not load, or its main went on): the game is not started either. A
    // mode that ended for want of memory (its work kept in recovery copies)
    // fails the run.
    qx_morvatin_setstartupscript(GE_ZERLAN_EDITORSCRIPT);
    if (qx_morvatin_install(QX_MORVATIN_NOSPLASH) == 0)
      status = qx_morvatin_endedshort() ? 1 : 0;
    else
      ge_zerlan_report(("zerlan: " + script + " did not run the editor mode (see the console above)").c_str());
    qx_morvatin_setstartupscript(nullptr);
    qx_morvatin_uninstall();
  }
  // A save or load that failed on the way fails the run, as every way the
  // program ends does after an error.
  if (qx_driver_runstatus()) status = 1;
  stopdriver();
  return status;
}

// Besides what the header says, 1 also for a copy that cannot take the lock
// in a save folder it can write, a recording refused or run out without its
// close when there is no window, and a damaged or incomplete data set.
int32_t ge_zerlan_main(const char* commandline) {
  // The game opens no file; a console opens the one named. Looked at from
  // where the program was started, before the driver moves to its folder.
  const std::string named = namedonline(commandline);
  const char* problem = named.empty() ? nullptr : named[0] == '-' ? "unknown option" : unopenable(named);
  startdriver(commandline);
  int32_t status = 0;
  if (qx_morvatin_install(QX_MORVATIN_NOSPLASH)) {
    // A text console (QX_DRIVER=console) runs the engine's console entry
    // instead of the game: the command line opened by its extension or run
    // through the script command shell, which reads the commands typed
    // after its prompt when the line is empty.
    // Without a display only an input recording can play the game; with
    // neither there is nobody to answer its first question, and nothing is
    // made in the save folder.
    // Two copies of the game on one save folder would each write back the
    // record they hold over what the other saved: the second one stays out,
    // and so does a copy that cannot take the lock on a folder it can write
    // (something other than a file in the lock's place). A folder that
    // cannot be written holds no save to protect: the game still runs (and
    // says when a save fails).
    int32_t lock = 1;
    if (qx_driver_isconsolemode()) {
      // Scripts are run from shells and makefiles: any error fails the run
      // (below).
      qx_kestools_compilermain();
    } else if (problem) {
      // Named by mistake, or meant for a console: said, rather than the
      // game started as if nothing had been asked.
      const std::string line =
          named[0] == '-'
              ? "zerlan: unknown option: " + named + " (--help tells the usage)"
              : "zerlan: " + named + " cannot be opened: " + problem +
                    " (the game opens no file; a console runs it: QX_DRIVER=console zerlan " + named + ")";
      ge_zerlan_report(line.c_str());
      status = 1;
    } else if (std::strcmp(qx_driver_getbackendname(), "headless") == 0 && !qx_driver_isreplaying()) {
      // A refused recording has said why already.
      if (!InputRefused)
        ge_zerlan_report("zerlan: no display and no input recording (QX_INPUT_REPLAY): nothing to play");
      status = 1;
    } else if ((lock = qx_driver_locksavefolder()) == 0) {
      const std::string line = std::string("zerlan: another copy of the game is running with the save folder ") +
                               qx_driver_getsavefolder() + "; only one may run at a time";
      ge_zerlan_report(line.c_str());
      status = 1;
    } else if (lock == -2) {
      const std::string line = std::string("zerlan: the lock of the save folder cannot be taken: ") +
                               qx_driver_getsavefolder() + "/morvatin.lock is " + qx_driver_getsavelockproblem() +
                               "; remove it (only one copy of the game may run on a save folder)";
      ge_zerlan_report(line.c_str());
      status = 1;
    } else {
      ge_zerlan::getinstance()->run();
      release<ge_zerlan>();
      status = RunStatus;
    }
  }
  // Every way the run ends gives 1 after an error it counted (a save or
  // load said failed, a script error): qx_driver_exit and the window's
  // close as well (qx_driver_runstatus).
  if (qx_driver_runstatus()) status = 1;
  qx_morvatin_uninstall();
  stopdriver();
  qx_driver_unlocksavefolder();
  return status;
}
