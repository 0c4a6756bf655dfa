// What a script hands an operation through an address, walked from the
// table of what every registered operation touches (the declarations beside
// the binding lists, qx_kesheader.h): each operation with a parameter it
// reads or writes through is called from a script on the whole engine, that
// parameter a block as large as the operation touches with the walk's
// arguments, and one byte smaller. At the exact size the call runs as it
// would and touches nothing past the block's end or before its start; one
// byte short it is refused, said once with the operation and the address,
// nothing is touched, and the script goes on. Then every operation that
// frees a record, from the same table: a live record of its module freed
// twice by a script, the second time refused with its module's words.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "qx_actor.h"
#include "qx_arena.h"
#include "qx_automat.h"
#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_dsp.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_filevirtual.h"
#include "qx_grapheditor.h"
#include "qx_hashtable.h"
#include "qx_importer3d.h"
#include "qx_kes.h"
#include "qx_kesheader.h"
#include "qx_kesstate.h"
#include "qx_lowdriver_headless.h"
#include "qx_light.h"
#include "qx_lowmem.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_memarray.h"
#include "qx_model.h"
#include "qx_mouse.h"
#include "qx_memsecure.h"
#include "qx_network.h"
#include "qx_networkstack.h"
#include "qx_obj3d.h"
#include "qx_octree.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_player.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_screen.h"
#include "qx_skin.h"
#include "qx_sound.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_files.h"
#include "qx_test_kes.h"
#include "qx_test_net.h"
#include "qx_test_video.h"
#include "qx_treenode.h"
#include "qx_videostream.h"
#include "qx_virtualmem.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_world3d.h"
#include "qx_xarray.h"

namespace {

struct twparam {
  std::string type;  // the script type: int, float, string, void, rint, rfloat, rvoid
  std::string form;  // what the operation does with it (qx_kesheader.h, touchtext)
};
struct twop {
  std::string name;
  std::vector<twparam> params;
};

// Whether the operation reads or writes through the parameter: bytes, a
// text, a name, a whole record.
bool twtouched(const std::string& form) {
  for (const char* f : {"bytes.", "text.", "name.", "whole."})
    if (form.rfind(f, 0) == 0) return true;
  return false;
}

// Every registered operation with what it does with each parameter.
std::vector<twop> twtable() {
  std::vector<twop> ops;
  for (const qx_tkesheaderline& l : qx_kesheader_lines()) {
    std::vector<std::string> fields;
    size_t at = 0;
    for (size_t tab; (tab = l.touches.find('\t', at)) != std::string::npos; at = tab + 1)
      fields.push_back(l.touches.substr(at, tab - at));
    fields.push_back(l.touches.substr(at));
    twop o{fields[0], {}};
    for (size_t i = 2; i < fields.size(); ++i) {
      const size_t colon = fields[i].find(':');
      o.params.push_back({fields[i].substr(0, colon), fields[i].substr(colon + 1)});
    }
    ops.push_back(o);
  }
  return ops;
}

// The operations that read or write through a parameter.
std::vector<twop> twoperations() {
  std::vector<twop> ops;
  for (const twop& o : twtable())
    if (std::any_of(o.params.begin(), o.params.end(), [](const twparam& p) { return twtouched(p.form); }))
      ops.push_back(o);
  return ops;
}

// Each operation at a label of its own: "callcfunction <op>, <registers>",
// then a mark that the script went on, then "end 0". Parameter i is in
// register 10 + i of its kind ($d for ints, $f for floats, $a otherwise).
std::string twsource(const std::vector<twop>& ops) {
  // The class's own variables, which its snapshots hold.
  std::string source = "dim walkint, int, 3\ndim walkfloat, float, 1.5\ndim walkvoid, void\n";
  for (size_t n = 0; n < ops.size(); ++n) {
    source += "op" + std::to_string(n) + ":\ncallcfunction " + ops[n].name;
    for (size_t i = 0; i < ops[n].params.size(); ++i) {
      const std::string& t = ops[n].params[i].type;
      const char* bank = t == "int" || t == "rint" ? "$d" : t == "float" || t == "rfloat" ? "$f" : "$a";
      source += ", " + std::string(bank) + std::to_string(10 + i);
    }
    source += "\nmov $d9, 77\nend 0\n";
  }
  return source;
}

constexpr int32_t kGuard = 16;         // bytes before a probed address, which nothing may change
constexpr uint32_t kRoomy = 1u << 18;  // the other addresses' blocks
constexpr uint32_t kMost = 1u << 21;   // the largest probe
const char kText[] = "abc";            // what texts and buffers hold (then zeros)

// A block of the heap whose last size bytes are the probe, kGuard bytes of
// 0xA5 before them, the probe holding the start of kText then zeros.
struct twblock {
  uint8_t* block = nullptr;
  uint8_t* at = nullptr;
  uint32_t size = 0;
  explicit twblock(uint32_t bytes) : size(bytes) {
    block = static_cast<uint8_t*>(qx_lowmem_clearalloc(bytes + kGuard, "scripttouch", __LINE__));
    at = block + qx_lowmem_scriptroom(block) - bytes;
    std::memset(block, 0xA5, static_cast<size_t>(at - block));
    // A block may hold more than was asked for, as it was left.
    std::memset(at, 0, bytes);
    std::memcpy(at, kText, std::min<size_t>(bytes, sizeof kText));
  }
  bool guardkept() const {
    for (const uint8_t* p = block; p < at; ++p)
      if (*p != 0xA5) return false;
    return true;
  }
  void release() {
    // An operation may have freed or kept it (a free of a whole record).
    uint32_t room = 0;
    if (qx_lowmem_getblockat(block, &room) == block) qx_lowmem_dealloc(block, "scripttouch", __LINE__);
  }
};

// A call that keeps asking for input is answered with Escape, and one that
// asks for too long is cut short.
struct twstuck : std::runtime_error {
  twstuck() : std::runtime_error("an operation kept polling for input") {}
};
void twescape(void* state) {
  int32_t& n = *static_cast<int32_t*>(state);
  if (++n > 600) throw twstuck();
  if (n > 100 && n % 2) {
    qx_lowdriver_headless_push(QX_INPUT_KEYDOWN, 1);
    qx_lowdriver_headless_push(QX_INPUT_CHAR, 27);
  } else if (n > 100) {
    qx_lowdriver_headless_push(QX_INPUT_KEYUP, 1);
  }
}

struct twrun {
  bool touchrefused = false;  // refused naming the operation and the probed address
  int32_t reports = 0;        // script error reports
  bool wenton = false;        // the script went on after the call
  bool guardkept = false;
  bool untouched = false;  // the probe's bytes as they were
  bool stuck = false;
  int32_t otherkind = -1;  // a record parameter refused as no record of the kind the operation takes
  std::string said;
};

// The module of a parameter that hands a record over ("live.qx_bitmap",
// "record.qx_light.free": qx_bitmap, qx_light), or "".
std::string twrecordmodule(const std::string& form) {
  for (const char* kind : {"live.", "record.", "sized.", "owned."})
    if (form.rfind(kind, 0) == 0) {
      const size_t start = std::strlen(kind), end = form.find('.', start);
      return form.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
  return "";
}

// The live records of the modules the walk makes, by the module's name in
// the table; made for one call by the module's own maker and let go after
// it. A module with records of several kinds (the toolkit's windows, tree
// selects, documents and menus) makes them in turn: the walk gives a
// parameter the first kind the operation's own check of the module takes.
struct twrecords {
  qx_tkesclass* own = nullptr;  // the walk's class
  std::vector<qx_tbitmap*> bitmaps;
  std::vector<qx_tbase*> levels;
  std::vector<qx_tscn3d*> scenes;
  std::vector<qx_tworld3d*> worlds;
  std::vector<qx_tzlist*> zlists;
  std::vector<qx_txarray*> arrays;
  std::vector<qx_twbwindow*> windows;
  std::vector<qx_ttreeselect*> trees;
  std::vector<qx_ttexteditor*> documents;
  std::vector<qx_twinboxmenu*> menus;
  std::vector<qx_tnetwork*> connections;
  std::vector<qx_tnetworkstack*> stacks;
  std::vector<qx_tcallback*> callbacks;
  std::vector<qx_tvirtualmem*> ranges;
  int listener = -1;     // a listening socket on loopback, which the walk's connections reach
  int32_t port = 0;      // its port
  bool network = false;  // the socket layer started for them
  // The kinds of record of a module the walk makes (0: none).
  static int32_t kinds(const std::string& module) {
    const auto at = makers().find(module);
    return at == makers().end() ? 0 : static_cast<int32_t>(at->second.size());
  }
  static bool makes(const std::string& module) { return kinds(module) > 0; }
  // A connection's address: a listening socket of the walk's on loopback,
  // which the system connects to without an accept, so that no thread
  // waits for the peer.
  std::string loopback() {
    if (!network && !qx_network_getstacks()) {
      qx_network_install();
      network = true;
    }
    if (listener < 0) {
      listener = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t n = sizeof a;
      if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 8) != 0 ||
          getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n) != 0)
        return "";
      port = ntohs(a.sin_port);
    }
    return "127.0.0.1," + std::to_string(port) + ",tcp";
  }
  // A record of the module in form, of the given kind.
  void* of(const std::string& form, int32_t kind) {
    const auto at = makers().find(twrecordmodule(form));
    if (at == makers().end() || kind < 0 || kind >= static_cast<int32_t>(at->second.size())) return nullptr;
    return at->second[static_cast<size_t>(kind)](*this);
  }
  // Each module's makers, one a kind, each keeping what it made for sweep.
  using maker = void* (*)(twrecords&);
  static const std::map<std::string, std::vector<maker>>& makers() {
    static const std::map<std::string, std::vector<maker>> table = {
        {"qx_kes", {[](twrecords& r) -> void* { return r.own; }}},
        {"qx_bitmap",
         {[](twrecords& r) -> void* { return r.bitmaps.emplace_back(qx_bitmap_create("walk", 16, 16, 16)); }}},
        {"qx_base", {[](twrecords& r) -> void* { return r.levels.emplace_back(qx_base_new()); }}},
        {"qx_world3d", {[](twrecords& r) -> void* { return r.worlds.emplace_back(qx_world3d_createemptyworld3d()); }}},
        {"qx_eng3d", {[](twrecords& r) -> void* { return r.zlists.emplace_back(qx_eng3d_newzlist()); }}},
        {"qx_xarray",
         {[](twrecords& r) -> void* { return r.arrays.emplace_back(qx_xarray_newarray(4, "scripttouch", __LINE__)); }}},
        {"qx_scn3d", {[](twrecords& r) -> void* { return r.box(); }}},
        {"qx_obj3d", {[](twrecords& r) -> void* { return r.box()->objects[0]; }}},
        {"qx_winbox",
         {[](twrecords& r) -> void* { return r.windows.emplace_back(qx_winbox_toolwindow("walk", 8, 4, -1, -1)); },
          [](twrecords& r) -> void* {
            qx_ttreeselect* t = r.trees.emplace_back(qx_winbox_createtreeselect());
            qx_winbox_addtreeselect(t, 1, "walk", -1);
            return t;
          },
          [](twrecords& r) -> void* {
            static const char lines[] = "walk\nabc\n";
            return r.documents.emplace_back(qx_winbox_texteditorcreatefrombuffer(lines, sizeof lines - 1));
          },
          [](twrecords& r) -> void* { return r.menus.emplace_back(qx_winbox_createmenu()); }}},
        {"qx_network",
         {[](twrecords& r) -> void* {
            return r.connections.emplace_back(qx_network_clientconnect(r.loopback().c_str()));
          },
          [](twrecords& r) -> void* {
            return r.stacks.emplace_back(qx_network_stackclientconnect(r.loopback().c_str()));
          }}},
        {"qx_plugin",
         {[](twrecords& r) -> void* {
           return r.callbacks.emplace_back(qx_plugin_callbackinsert("walk", reinterpret_cast<void (*)()>(+[] {})));
         }}},
        {"qx_virtualmem",
         {[](twrecords& r) -> void* { return r.ranges.emplace_back(qx_virtualmem_scriptnew(4096, 65536, 16)); }}},
    };
    return table;
  }
  // A scene holding one box, the object a scene's operations take.
  qx_tscn3d* box() {
    qx_tscn3d* s = scenes.emplace_back(qx_scn3d_new());
    qx_scn3d_createbox(s, "walk", 0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 4.0f, 0, 2, 255, 255, 255, 255);
    return s;
  }
  void sweep() {
    for (qx_tbitmap* b : bitmaps)
      if (qx_bitmap_find(b)) qx_bitmap_free(b);
    for (qx_tbase* b : levels)
      if (qx_base_find(b)) qx_base_free(b);
    for (qx_tscn3d* s : scenes)
      if (qx_scn3dlive_findscene(s)) qx_scn3d_free(s);
    for (qx_tworld3d* w : worlds)
      if (qx_world3d_find(w)) qx_world3d_free(w);
    for (qx_tzlist* z : zlists) qx_eng3d_freezlist(z);
    for (qx_txarray* a : arrays) qx_xarray_free(a, "scripttouch", __LINE__);
    // Windows first: their gadgets point into the walk's blocks.
    for (qx_twbwindow* w : windows)
      if (qx_winbox_findwindow(w)) qx_winbox_windowkill(w);
    for (qx_ttreeselect* t : trees)
      if (qx_winbox_treeselectislive(t)) qx_winbox_closetreeselect(t);
    for (qx_ttexteditor* d : documents)
      if (qx_winbox_texteditorislive(d)) qx_winbox_texteditorfree(d);
    for (qx_twinboxmenu* m : menus)
      if (qx_winbox_findmenu(m)) qx_winbox_freemenu(m);
    for (qx_tnetwork* n : connections)
      if (qx_network_find(n)) qx_network_disconnect(n);
    for (qx_tnetworkstack* s : stacks)
      if (qx_network_findstack(s)) qx_network_stackdisconnect(s);
    if (network) qx_network_uninstall();
    if (listener >= 0) close(listener);
    for (qx_tcallback* e : callbacks)
      if (qx_plugin_findcallback(e)) qx_plugin_callbackdelete(e);
    // The registry's own blocks go with its last entry, as the hooks' do.
    if (!callbacks.empty() && qx_plugin_callbackgetnbfunction() == 0) qx_plugin_callbackfree();
    for (qx_tvirtualmem* r : ranges)
      if (qx_virtualmem_find(r)) qx_virtualmem_free(r);
    qx_tkesclass* const kept = own;
    *this = twrecords();
    own = kept;
  }
};

// The walk's arguments for an operation: for each record parameter the
// kind of its module's records it is given, and the integers: a count of 3
// first, then indexes and sizes of 1; or, for a call that touches nothing
// with those, every integer 1 (a type, a kind).
struct twway {
  std::vector<int32_t> kinds;
  int32_t ints = 0;
};
constexpr int32_t kIntsets = 2;
int32_t twint(int32_t set, int32_t nth) { return set == 0 && nth == 0 ? 3 : 1; }

// What a sound stream plays while each call runs: the double buffer's
// halves, as a game's music fills them.
constexpr int32_t kStreamhalf = 64;

// One call of operation n, its parameter probe a block of size bytes.
twrun twcall(qx_tkesclass* c, int32_t n, const twop& op, const twway& way, size_t probe, uint32_t size) {
  twrecords records;
  records.own = c;
  std::vector<twblock> blocks;
  blocks.reserve(op.params.size() + 1);
  for (int32_t r = 3 * 9; r < 3 * 40; ++r) qx_kes_setvariablevoid(r, 0);
  twblock* probed = nullptr;
  int32_t ints = 0;
  std::vector<uint32_t> given(op.params.size(), 0);  // the records handed over
  for (size_t i = 0; i < op.params.size(); ++i) {
    const twparam& p = op.params[i];
    const int32_t reg = 3 * static_cast<int32_t>(10 + i);
    if (p.type == "int" || p.type == "rint") {
      qx_kes_setvariableint(reg, twint(way.ints, ints++));
    } else if (p.type == "float" || p.type == "rfloat") {
      qx_kes_setvariablefloat(reg + 1, 1.0f);
    } else if (i == probe) {
      blocks.emplace_back(size);
      probed = &blocks.back();
      qx_kes_setvariablevoid(reg + 2, qx_to32(probed->at));
    } else if (p.type == "string" || twtouched(p.form)) {
      blocks.emplace_back(kRoomy);
      qx_kes_setvariablevoid(reg + 2, qx_to32(blocks.back().at));
    } else if (p.form == "value") {
      qx_kes_setvariablevoid(reg + 2, 3);  // an unsigned count, or an id
    } else {
      void* record = records.of(p.form, way.kinds[i]);
      given[i] = record ? qx_to32(record) : 0;
      qx_kes_setvariablevoid(reg + 2, given[i]);
    }
  }
  const uint8_t music[2 * kStreamhalf] = {};
  if (qx_driver_issoundenabled()) qx_driver_soundinitdoublebuffer(music, 22050, 0, kStreamhalf, 255, 0);
  const std::vector<uint8_t> before(probed->at, probed->at + size);
  // (An operation reading from an offset names the address it starts at.)
  const uint32_t first = qx_to32(probed->block), last = qx_to32(probed->at) + size + 4096;
  twrun run;
  // The walk frees its probe natively below, past the screen's hold: a
  // back buffer a call set to the probe goes back to the one before.
  void* const screen = qx_screen_getbuffer();
  // Memory files a call installs go with it (their table outlives the
  // test's heap).
  const int32_t memoryfiles = qx_filememory_getnbentry();
  int32_t polls = 0;
  qx_lowdriver_headless_setpollobserver(twescape, &polls);
  const qx_tkesposition position = qx_kes_position;
  std::vector<std::string> lines;
  try {
    lines = qx_test_printed([&] { qx_kes_execute(c, c->label[n].index, 0, 0, 0); }, true);
  } catch (const twstuck&) {
    run.stuck = true;
    qx_txarray* strings = qx_kes_position.stringstack;
    qx_kes_position = position;
    qx_kes_position.stringstack = strings;
  }
  qx_lowdriver_headless_setpollobserver(nullptr, nullptr);
  for (const std::string& l : lines) {
    run.said += l + "\n";
    run.reports += l == "Kes execution error detected:";
    // "<operation>() error: <no room, outside, no end>: 0x<address>", the
    // address in the probe's block.
    const size_t at = l.rfind(": 0x");
    const bool kind = l.find("no room for") != std::string::npos ||
                      l.find("to read lie outside") != std::string::npos ||
                      l.find("a text without its end") != std::string::npos;
    const uint32_t named =
        at == std::string::npos ? 0 : static_cast<uint32_t>(std::strtoul(l.c_str() + at + 2, nullptr, 16));
    run.touchrefused =
        run.touchrefused || (l.rfind(op.name + "() error: ", 0) == 0 && kind && named >= first && named <= last);
    // "<operation>() error: not a live record of <module>: 0x<address>",
    // a record the walk made, of another kind than the operation takes.
    if (l.rfind(op.name + "() error: not a live record of ", 0) == 0 && named)
      for (size_t i = 0; i < given.size(); ++i)
        if (given[i] == named && run.otherkind < 0) run.otherkind = static_cast<int32_t>(i);
  }
  run.wenton = qx_kes_getvariableint(3 * 9) == 77;
  run.guardkept = probed->guardkept();
  run.untouched = std::memcmp(before.data(), probed->at, size) == 0;
  while (qx_filememory_getnbentry() > memoryfiles)
    qx_filememory_uninstall(qx_filememory_getentry(qx_filememory_getnbentry() - 1)->name);
  qx_screen_scriptsetbuffer(screen);
  // The stream goes, and one a call started instead.
  if (qx_driver_issoundenabled()) qx_driver_soundresetdoublebuffer();
  qx_lowmem_checkall(__FILE__, __LINE__);  // nothing written past a block's end
  records.sweep();
  for (twblock& b : blocks) b.release();
  return run;
}

}  // namespace

class qx_scripttouch : public qx_test_engine {};

TEST_F(qx_scripttouch, every_operation_takes_its_exact_block_and_refuses_one_byte_short) {
  const std::vector<twop> ops = twoperations();
  ASSERT_GT(ops.size(), 300u);
  qx_sys_setdebugmode(0);
  // The dialogs some operations open answer closed or cancelled.
  const qx_test_dialogsclosed dialogs;
  // So does the tree select, an outline in the script editor, which only
  // its close box ends.
  const qx_test_hook trees{"qx_winbox_treeselectcb", +[]() -> int32_t { return -1; }};
  std::string error;
  qx_tkesclass* c = qx_test_kesasm("Touch", twsource(ops).c_str(), &error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_EQ(c->nblabel, static_cast<int32_t>(ops.size()));
  qx_kestools_ginstall(c);
  // The sound device open, a stream playing through its double buffer
  // while each call runs.
  struct opensound {
    const bool opened = !qx_driver_issoundenabled() && qx_driver_soundinit() == 0;
    ~opensound() {
      if (opened) qx_driver_soundreset();
    }
  } const sound;
  ASSERT_TRUE(qx_driver_issoundenabled());
  std::vector<std::string> walked, unwalked, nothing;
  for (size_t n = 0; n < ops.size(); ++n) {
    const twop& op = ops[n];
    bool all = true;
    for (size_t at = 0; at < op.params.size(); ++at) {
      if (!twtouched(op.params[at].form)) continue;
      const std::string what = op.name + " argument " + std::to_string(at) + " (" + op.params[at].form + ")";
      SCOPED_TRACE(what);
      twway way{std::vector<int32_t>(op.params.size(), 0), 0};
      auto call = [&](uint32_t size) { return twcall(c, static_cast<int32_t>(n), op, way, at, size); };
      // A record of its module of another kind than the operation takes
      // (a window where a tree select is asked): the module's next kind.
      auto empty = [&] {
        twrun run = call(0);
        while (!run.touchrefused && run.otherkind >= 0 &&
               ++way.kinds[run.otherkind] < twrecords::kinds(twrecordmodule(op.params[run.otherkind].form)))
          run = call(0);
        return run;
      };
      // An empty block refused: the call touches the parameter with these
      // arguments. Else the integers of the next set, kept if it does.
      twrun none = empty();
      for (int32_t set = 1; !none.touchrefused && !none.stuck && set < kIntsets; ++set) {
        const twway first = way;
        way = twway{std::vector<int32_t>(op.params.size(), 0), set};
        const twrun next = empty();
        if (next.touchrefused || next.stuck) none = next;
        else way = first;
      }
      ASSERT_FALSE(none.stuck) << none.said;
      if (!none.touchrefused && none.reports) {
        // Only for a record of a module the walk does not make.
        bool other = false;
        for (const twparam& p : op.params)
          other = other || (!twrecordmodule(p.form).empty() && !twrecords::makes(twrecordmodule(p.form)));
        EXPECT_TRUE(other) << none.said;
        unwalked.push_back(what);
        all = false;
        continue;
      }
      if (!none.touchrefused) {
        nothing.push_back(what);
        all = false;
        continue;
      }
      // The smallest block taken: doubling, then halving the gap.
      uint32_t lo = 0, hi = 1;
      while (hi <= kMost && call(hi).touchrefused) lo = hi, hi *= 2;
      ASSERT_LE(hi, kMost) << "refused at every size";
      while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        (call(mid).touchrefused ? lo : hi) = mid;
      }
      const twrun exact = call(hi);
      EXPECT_FALSE(exact.touchrefused) << exact.said;
      EXPECT_TRUE(exact.wenton) << exact.said;
      EXPECT_TRUE(exact.guardkept) << "written before the address";
      EXPECT_FALSE(exact.stuck);
      const twrun shortby1 = call(hi - 1);
      EXPECT_TRUE(shortby1.touchrefused) << shortby1.said;
      EXPECT_EQ(shortby1.reports, 1) << shortby1.said;
      EXPECT_TRUE(shortby1.wenton) << shortby1.said;
      EXPECT_TRUE(shortby1.untouched);
      EXPECT_TRUE(shortby1.guardkept);
    }
    if (all) walked.push_back(op.name);
  }
  qx_kes_free(c);
  std::string list;
  for (const std::string& u : unwalked) list += "  not walked: " + u + "\n";
  for (const std::string& u : nothing) list += "  nothing touched: " + u + "\n";
  std::printf("%zu of %zu operations walked\n%s", walked.size(), ops.size(), list.c_str());
  // Every operation walked, every parameter it touches: one the walk
  // cannot call (a record of a module it does not make) or whose call
  // touches nothing with every set of the walk's arguments fails here, so
  // that an operation bound later is walked too.
  EXPECT_EQ(walked.size(), ops.size()) << list;
  EXPECT_TRUE(unwalked.empty() && nothing.empty()) << list;
}

namespace {

// What a maker made: the record a script frees, the records holding it
// (handed to the free's other record parameters, by their form), whether
// the record is still live (asked of its module), and what lets go of all
// that is left after the script ran (the record when a free took another of
// its module's kinds, its holders, a peer, a file).
struct twmade {
  void* record = nullptr;
  std::map<std::string, void*> holders;  // "live.qx_world3d": the world
  std::function<bool()> live;
  std::function<void()> after = [] {};
};
struct twkind {
  std::string what;
  std::function<twmade()> make;
};

// The kind of record a form frees: its module ("live.qx_scn3d.free",
// "owned.qx_lowmem.free": qx_scn3d, qx_lowmem), or for a form naming none
// the form itself ("kept").
std::string twfreekey(const std::string& form) {
  const std::string module = twrecordmodule(form);
  return module.empty() ? form.substr(0, form.size() - 5) : module;
}

// A record its module makes alone and frees alone, and the module's test of
// a live one.
template <class T, class L>
twkind twplain(const char* what, T* (*make)(), L live, void (*release)(T*)) {
  return {what, [=] {
            T* r = make();
            auto islive = [=] { return static_cast<bool>(live(r)); };
            return twmade{r, {}, islive, [=] {
                            if (r && islive()) release(r);
                          }};
          }};
}

// A block in use of the engine's heap (a material, a block of its own), and
// one of the heap under it that holds it.
bool twinuse(const void* block) { return qx_mem_isblock(block) != 0; }
bool twlowinuse(const void* block) {
  uint32_t room = 0;
  return qx_lowmem_getblockat(block, &room) != nullptr;
}

// A made block of an allocator's: freed afterwards when a free left it.
twkind twheapblock(const char* what, std::function<void*()> make, bool (*live)(const void*),
                   void (*release)(void*)) {
  return {what, [=] {
            void* b = make();
            return twmade{b, {}, [b, live] { return live(b); }, [b, live, release] {
                            if (live(b)) release(b);
                          }};
          }};
}

// A connected pair on the loopback: the server connect waits for its client
// on a thread of its own, joined before the pair is handed out.
template <class T>
std::pair<T*, T*> twpair(T* (*server)(const char*), T* (*client)(const char*)) {
  const int32_t port = qx_test_freeport(SOCK_STREAM);
  const std::string address = "127.0.0.1," + std::to_string(port) + ",tcp";
  T* s = nullptr;
  T* c = nullptr;
  std::atomic<bool> done{false};
  std::thread waiting([&] {
    s = server(address.c_str());
    done = true;
  });
  qx_test_waitfor([&] { return qx_test_portheld(port, SOCK_STREAM) || done.load(); }, 5000);
  for (int32_t i = 0; i < 20 && !c && !done.load(); ++i) {
    c = client(address.c_str());
    if (!c) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  waiting.join();
  return {s, c};
}

// A driver thread that pauses until it is closed.
std::atomic<qx_tdriverthread*> twthread{nullptr};
void twpauser(int32_t) {
  qx_tdriverthread* t = nullptr;
  while (!(t = twthread.load())) std::this_thread::yield();
  while (qx_driver_threadpause(t) == 0) {
  }
}

void twnofunction() {}

// A cell of a pool in use: not on the pool's stack of free cells.
bool twcellinuse(const qx_tmemarray* pool, const void* cell) {
  for (int32_t i = 0; i < pool->nbfree; ++i)
    if (pool->stack[i] == cell) return false;
  return qx_memarray_iscell(pool, cell) != 0;
}

// A block of a range of virtual memory, made by alloc (or allocalign).
twkind twrangeblock(const char* what, uint32_t alignment) {
  return {what, [=] {
            qx_tvirtualmem* range = qx_virtualmem_scriptnew(0x1000, 4096, 8);
            qx_tvirtualmemblock* block = nullptr;
            if (alignment) qx_virtualmem_allocalign(range, &block, 64, alignment, "scripttouch", __LINE__);
            else qx_virtualmem_alloc(range, &block, 64, "scripttouch", __LINE__);
            return twmade{block,
                          {{"live.qx_virtualmem", range}},
                          [range, block] { return twcellinuse(range->descriptors, block) && block->state == 1; },
                          [range] { qx_virtualmem_free(range); }};
          }};
}

// The kinds of record of each module a script frees, by the kind its free
// names (twfreekey), each made as its module's own maker makes it; a kind
// that lives in a holder is made in it. A module with several kinds (the
// driver's files, libraries, threads and connections) has each tried with
// each of its frees: one of another kind is refused as no record of it.
const std::map<std::string, std::vector<twkind>>& twmakers() {
  static const std::map<std::string, std::vector<twkind>> makers = {
      {"qx_bitmap", {twplain<qx_tbitmap>("bitmap", [] { return qx_bitmap_create("free", 16, 16, 16); },
                                         qx_bitmap_find, qx_bitmap_free)}},
      {"qx_base", {twplain<qx_tbase>("level", qx_base_new, qx_base_find, [](qx_tbase* b) { qx_base_free(b); })}},
      {"qx_scn3d",
       {twplain<qx_tscn3d>("scene", qx_scn3d_new, qx_scn3dlive_findscene, [](qx_tscn3d* s) { qx_scn3d_free(s); }),
        {"skin scene a world holds", [] {
           qx_tworld3d* w = qx_world3d_createemptyworld3d();
           qx_tscn3d* s = qx_scn3d_new();
           qx_world3d_installskinscn3d(w, s, 0);
           auto live = [s] { return qx_scn3dlive_findscene(s) != nullptr; };
           return twmade{s, {{"live.qx_world3d", w}}, live, [w, s, live] {
                           if (live()) qx_world3d_freescn3d(w, s);
                           qx_world3d_free(w);
                         }};
         }}}},
      {"qx_world3d", {twplain<qx_tworld3d>("world", qx_world3d_createemptyworld3d, qx_world3d_find,
                                           [](qx_tworld3d* w) { qx_world3d_free(w); })}},
      {"qx_skin",
       {{"skin", [] {
           qx_tworld3d* w = qx_world3d_createemptyworld3d();
           qx_tskin* s = qx_skin_new();
           auto live = [s] { return qx_skin_find(s) != nullptr; };
           return twmade{s, {{"live.qx_world3d", w}}, live, [w, s, live] {
                           if (live()) qx_skin_free(w, s);
                           qx_world3d_free(w);
                         }};
         }}}},
      {"qx_eng3d",
       {twplain<qx_tzlist>("z list", qx_eng3d_newzlist, qx_eng3d_findzlist,
                           [](qx_tzlist* z) { qx_eng3d_freezlist(z); }),
        twplain<qx_tmatrix>("matrix", qx_eng3d_newmatrix, qx_eng3d_ismatrix, qx_eng3d_freematrix),
        twplain<qx_tmatrix4>("4x4 matrix", qx_eng3d_newmatrix4, qx_eng3d_ismatrix4, qx_eng3d_freematrix4),
        twplain<qx_tquatern>("quaternion", qx_eng3d_quaternnew, qx_eng3d_isquatern, qx_eng3d_quaternfree)}},
      {"qx_xarray", {twplain<qx_txarray>("array", [] { return qx_xarray_newarray(4, "scripttouch", __LINE__); },
                                         qx_xarray_find,
                                         [](qx_txarray* a) { qx_xarray_free(a, "scripttouch", __LINE__); })}},
      {"qx_treenode", {twplain<qx_ttreenode>("tree node", qx_treenode_new, qx_treenode_find,
                                             [](qx_ttreenode* n) { qx_treenode_free(n); })}},
      {"qx_videostream",
       {twplain<qx_tvideostream>("stream", qx_videostream_new, qx_videostream_find,
                                 [](qx_tvideostream* v) { qx_videostream_free(v); }),
        {"stream's player", [] {
           qx_tvideostream* v = qx_test_newvideo(16, 16, 10, 5);
           qx_videostream_open(v, "walk.vid", 0);
           qx_tvideoplayer* p = qx_videostream_newplayer(v, 2);
           auto live = [p] { return qx_videostream_findplayer(p) != nullptr; };
           return twmade{p, {}, live, [v, p, live] {
                           if (live()) qx_videostream_freeplayer(p);
                           qx_videostream_close(v);
                           qx_videostream_free(v);
                           std::remove("walk.vid");
                         }};
         }}}},
      {"qx_sound", {twplain<qx_tsound>("sound", [] { return qx_sound_create("free", 22050, 0, 16); },
                                       qx_sound_islive, [](qx_tsound* s) { qx_sound_free(s); })}},
      {"qx_grapheditor", {twplain<qx_tgrapheditor>("graph", qx_grapheditor_new, qx_grapheditor_find,
                                                   [](qx_tgrapheditor* g) { qx_grapheditor_free(g); })}},
      {"qx_field", {twplain<qx_tfield>("field", qx_field_new, qx_field_find, [](qx_tfield* f) { qx_field_free(f); })}},
      {"qx_material3d", {twplain<qx_tmaterial3d>("material", qx_material3d_new, qx_material3d_islive,
                                                 [](qx_tmaterial3d* m) { qx_material3d_free(m); })}},
      {"qx_path", {twplain<qx_tpath>("path", qx_path_new, qx_path_find, [](qx_tpath* p) { qx_path_free(p); })}},
      {"qx_pathfind", {twplain<qx_tpathfind>("path-finding graph", qx_pathfind_new, qx_pathfind_find,
                                             [](qx_tpathfind* p) { qx_pathfind_free(p); })}},
      {"qx_eventbox", {twplain<qx_teventbox>("event box", qx_eventbox_new, qx_eventbox_find,
                                             [](qx_teventbox* e) { qx_eventbox_free(e); })}},
      {"qx_light", {twplain<qx_tlight>("light", qx_light_new, qx_light_find, [](qx_tlight* l) { qx_light_free(l); })}},
      {"qx_hashtable", {twplain<qx_thashtable>("hash table", qx_hashtable_new8, qx_hashtable_find,
                                               [](qx_thashtable* h) { qx_hashtable_free(h); })}},
      {"qx_importer3d", {twplain<qx_timporter3d>("importer", qx_importer3d_new, qx_importer3d_find,
                                                 [](qx_timporter3d* i) { qx_importer3d_free(i); })}},
      {"qx_automat", {twplain<qx_tautomat>("automaton", qx_automat_new, qx_automat_find,
                                           [](qx_tautomat* a) { qx_automat_free(a); })}},
      {"qx_player", {twplain<qx_tplayer>("player", qx_player_new, qx_player_find,
                                         [](qx_tplayer* p) { qx_player_free(p); })}},
      {"qx_octree", {twplain<qx_toctree>("octree", [] { return qx_octree_new(0, 0, 0, 64, 8, nullptr, nullptr); },
                                         qx_octree_find, qx_octree_free)}},
      {"qx_kes", {twplain<qx_tkesclass>("class", [] { return qx_test_kesasm("Freed", "end 0\n"); },
                                        [](qx_tkesclass* c) { return qx_kes_findclass(qx_to32(c)) != nullptr; },
                                        [](qx_tkesclass* c) { qx_kes_free(c); })}},
      {"qx_memarray",
       {twplain<qx_tmemarray>("pool",
                              [] {
                                qx_tmemarray* pool = nullptr;
                                qx_memarray_scriptnew(&pool, 16, 4);
                                return pool;
                              },
                              qx_memarray_find, qx_memarray_free),
        {"cell of a pool", [] {
           qx_tmemarray* pool = nullptr;
           qx_memarray_scriptnew(&pool, 16, 4);
           void* cell = qx_memarray_alloc(pool);
           return twmade{cell,
                         {{"live.qx_memarray", pool}},
                         [pool, cell] { return twcellinuse(pool, cell); },
                         [pool] { qx_memarray_free(pool); }};
         }}}},
      {"qx_virtualmem",
       {twplain<qx_tvirtualmem>("range", [] { return qx_virtualmem_scriptnew(0x1000, 4096, 8); }, qx_virtualmem_find,
                                qx_virtualmem_free),
        twrangeblock("block of a range", 0), twrangeblock("aligned block of a range", 256)}},
      {"qx_lowmem",
       {twheapblock("block", [] { return qx_lowmem_alloc(64, "scripttouch", __LINE__); }, twlowinuse,
                    [](void* b) { qx_lowmem_dealloc(b, "scripttouch", __LINE__); }),
        twheapblock("aligned block", [] { return qx_lowmem_allocalign(64, 256, "scripttouch", __LINE__); },
                    twlowinuse, [](void* b) { qx_lowmem_deallocalign(b, "scripttouch", __LINE__); })}},
      {"qx_mem", {twheapblock("block", [] { return qx_mem_alloc(64, "scripttouch", __LINE__); }, twinuse,
                              [](void* b) { qx_mem_dealloc(b, "scripttouch", __LINE__); })}},
      {"qx_memsecure",
       {{"block", [] {
           // Its table starts empty (one an earlier heap left is forgotten)
           // and goes with the block.
           qx_memsecure_init();
           void* b = qx_memsecure_alloc(64, "scripttouch", __LINE__);
           return twmade{b, {}, [b] { return twinuse(b); }, [b] {
                           if (twinuse(b)) qx_memsecure_dealloc(b, "scripttouch", __LINE__);
                           qx_memsecure_reset("scripttouch", __LINE__);
                         }};
         }}}},
      {"kept",
       {{"block of the driver's memory", [] {
           // The driver's memory in use, as the arena counts it.
           const size_t before = qx_arena_inuse();
           void* b = qx_driver_scriptmemalloc(64);
           return twmade{b, {}, [before] { return qx_arena_inuse() > before; }, [b, before] {
                           if (qx_arena_inuse() > before) qx_driver_scriptmemdealloc(b);
                         }};
         }}}},
      {"qx_filevirtual",
       {{"virtual file", [] {
           qx_test_writefile("member.txt", qx_test_bytes("member"));
           qx_filevirtual_createopen("walk.dat");
           qx_filevirtual_createaddfile("member.txt", "member.txt");
           qx_filevirtual_createclose();
           qx_tfilevirtual* v = qx_filevirtual_insert("walk.dat", 0);
           auto live = [v] { return qx_filevirtual_find(v) != nullptr; };
           return twmade{v, {}, live, [v, live] {
                           if (live()) qx_filevirtual_delete(v);
                           std::remove("walk.dat");
                           std::remove("member.txt");
                         }};
         }}}},
      {"qx_file",
       {{"asynchronous read", [] {
           qx_test_writefile("async.bin", qx_test_bytes("asynchronous"));
           int32_t h = -1;
           qx_file_open("async.bin", &h, QX_FILE_READ);
           void* into = qx_lowmem_alloc(64, "scripttouch", __LINE__);
           qx_tfileasyncread* r = qx_file_asyncstart(h, 12, into, 4);
           auto live = [r] { return qx_file_isasyncread(r); };
           return twmade{r, {}, live, [r, h, into, live] {
                           if (live()) qx_file_asyncstop(r);
                           qx_file_close(h);
                           qx_lowmem_dealloc(into, "scripttouch", __LINE__);
                           std::remove("async.bin");
                         }};
         }}}},
      {"qx_driver",
       {{"file",
         [] {
           qx_test_writefile("driver.bin", qx_test_bytes("driver"));
           int32_t size = 0;
           void* f = qx_driver_scriptfileopen("driver.bin", 0, &size);
           auto live = [f] { return qx_driver_isscriptfile(f); };
           return twmade{f, {}, live, [f, live] {
                           if (live()) qx_driver_scriptfileclose(f);
                           std::remove("driver.bin");
                         }};
         }},
        {"library",
         [] {
           // A library the build makes, opened by its full name.
           void* l = qx_driver_scriptopenlibrary(qx_test_binarypath("plugins/qx_testplugin.so").c_str());
           auto live = [l] { return qx_driver_isscriptlibrary(l); };
           return twmade{l, {}, live, [l, live] {
                           if (live()) qx_driver_scriptcloselibrary(l);
                         }};
         }},
        {"thread",
         [] {
           twthread = nullptr;
           qx_tdriverthread* t = qx_driver_scriptthreadcreate(twpauser, 7);
           twthread = t;
           // Paused, so that its close ends it at once and joins it.
           if (t) qx_test_waitfor([t] { return qx_driver_threadgetstate(t) == 0; }, 5000);
           auto live = [t] { return qx_driver_isscriptthread(t); };
           return twmade{t, {}, live, [t, live] {
                           if (live()) qx_driver_scriptthreadclose(t);
                         }};
         }},
        {"connection", [] {
           const bool installed = qx_driver_networkisenabled() != 0;
           if (!installed) qx_driver_networkinstall();
           auto [server, client] = twpair(qx_driver_networkserverconnect, qx_driver_networkclientconnect);
           auto live = [client] { return qx_driver_isconnection(client); };
           return twmade{client, {}, live, [installed, server, client, live] {
                           if (client && live()) qx_driver_networkdisconnect(client);
                           if (server) qx_driver_networkdisconnect(server);
                           if (!installed) qx_driver_networkuninstall();
                         }};
         }}}},
      {"qx_network",
       {{"connection",
         [] {
           const bool installed = qx_network_getstacks() != nullptr;
           if (!installed) qx_network_install();
           auto [server, client] = twpair(qx_network_serverconnect, qx_network_clientconnect);
           auto live = [client] { return qx_network_find(client) != nullptr; };
           return twmade{client, {}, live, [installed, server, client, live] {
                           if (client && live()) qx_network_disconnect(client);
                           if (server) qx_network_disconnect(server);
                           if (!installed) qx_network_uninstall();
                         }};
         }},
        {"command stack", [] {
           const bool installed = qx_network_getstacks() != nullptr;
           if (!installed) qx_network_install();
           auto [server, client] = twpair(qx_network_stackserverconnect, qx_network_stackclientconnect);
           auto live = [client] { return qx_network_findstack(client) != nullptr; };
           return twmade{client, {}, live, [installed, server, client, live] {
                           if (client && live()) qx_network_stackdisconnect(client);
                           if (server) qx_network_stackdisconnect(server);
                           if (!installed) qx_network_uninstall();
                         }};
         }}}},
      {"qx_plugin",
       {{"callback",
         [] {
           qx_tcallback* cb = qx_plugin_callbackinsert("qx_walk_freed", twnofunction);
           auto live = [cb] { return qx_plugin_findcallback(cb) != nullptr; };
           return twmade{cb, {}, live, [cb, live] {
                           if (live()) qx_plugin_callbackdelete(cb);
                         }};
         }},
        {"library", [] {
           void* l = qx_plugin_installlibrary(qx_test_binarypath("plugins/qx_testplugin.so").c_str());
           auto live = [l] { return qx_plugin_islibrary(l); };
           return twmade{l, {}, live, [l, live] {
                           if (live()) qx_plugin_uninstalllibrary(l);
                         }};
         }}}},
      {"qx_winbox",
       {twplain<qx_twinboxmenu>("menu", qx_winbox_createmenu, qx_winbox_findmenu, qx_winbox_freemenu),
        twplain<qx_twbwindow>("progress window", [] { return qx_winbox_installprogress(-1, -1); },
                              qx_winbox_findwindow, qx_winbox_uninstallprogress),
        twplain<qx_ttreeselect>("tree select", qx_winbox_createtreeselect, qx_winbox_treeselectislive,
                                qx_winbox_closetreeselect),
        twplain<qx_twbwindow>("window",
                              [] {
                                return qx_winbox_windowcreate(
                                    "Freed",
                                    qx_winbox_windowcreatebitmap("Freed", 60, 40, 0, qx_winbox_getcolor1(),
                                                                 qx_winbox_getcolor2(), qx_winbox_getcolor3()),
                                    nullptr, 0, 100, 60);
                              },
                              qx_winbox_findwindow, qx_winbox_windowkill),
        twplain<qx_ttexteditor>("text document", qx_winbox_texteditornew, qx_winbox_texteditorislive,
                                qx_winbox_texteditorfree)}},
  };
  return makers;
}

// The words a second free of a record of this form is refused with, up to
// the address it names: the binding's for a record it looks up ("not a live
// record of <module>"); the module's own (qx_kes_owned, a block of the
// driver's memory) otherwise, empty here.
std::string twrefusal(const std::string& op, const std::string& form) {
  if (form.rfind("live.", 0) == 0 || form.rfind("record.", 0) == 0 || form.rfind("sized.", 0) == 0)
    return op + "() error: not a live record of " + twrecordmodule(form) + ": 0x";
  return "";
}

// The lines said before each script error report.
std::vector<std::string> twrefusals(const std::vector<std::string>& said) {
  std::vector<std::string> refusals(1);
  for (const std::string& l : said) {
    if (l == "Kes execution error detected:") refusals.emplace_back();
    else if (l.rfind("  Error ", 0) != 0) refusals.back() += l;
  }
  refusals.pop_back();
  return refusals;
}

}  // namespace

TEST_F(qx_scripttouch, every_free_of_a_record_refuses_a_second_free_with_its_modules_words) {
  // The operations that free a record, which parameter, and the forms of
  // the records holding it that it names too (a world's scene: the world).
  struct twfree {
    twop op;
    size_t at;
    std::string key;  // the kind of record freed (twfreekey)
    std::vector<std::string> holders;
  };
  std::vector<twfree> frees;
  for (const twop& o : twtable())
    for (size_t i = 0; i < o.params.size(); ++i) {
      const std::string& f = o.params[i].form;
      if (f.size() <= 5 || f.compare(f.size() - 5, 5, ".free") != 0) continue;
      twfree free{o, i, twfreekey(f), {}};
      for (size_t k = 0; k < o.params.size(); ++k)
        if (k != i && !twrecordmodule(o.params[k].form).empty()) free.holders.push_back(o.params[k].form);
      std::sort(free.holders.begin(), free.holders.end());
      frees.push_back(free);
    }
  ASSERT_GT(frees.size(), 40u);
  qx_sys_setdebugmode(0);
  const qx_test_dialogsclosed dialogs;
  std::vector<std::string> walked, unwalked, kinds;
  std::map<std::string, int32_t> taken;  // each kind made: the frees that took it
  for (const auto& [key, made] : twmakers())
    for (const twkind& k : made) taken[key + " " + k.what] = 0;
  // Twice: what the first round leaves made once for all (a registry, a
  // pool) is counted out of the second, where every call lets go of all it
  // took.
  for (const bool counted : {false, true})
  for (const twfree& f : frees) {
    SCOPED_TRACE(f.op.name + (counted ? ", again" : ""));
    const std::string& form = f.op.params[f.at].form;
    // A record read whole is any block of its size: its free would take a
    // block that took a freed record's place. The module says which are its
    // records.
    EXPECT_NE(form.rfind("whole.", 0), 0u) << "a free of any block of the record's size";
    std::string call = "callcfunction " + f.op.name;
    for (size_t i = 0; i < f.op.params.size(); ++i) {
      const std::string& t = f.op.params[i].type;
      const char* bank = t == "int" || t == "rint" ? "$d" : t == "float" || t == "rfloat" ? "$f" : "$a";
      call += ", " + std::string(bank) + std::to_string(10 + i);
    }
    std::string error;
    // Between the two frees of a record its module keeps (not a block of an
    // allocator's own, owned or kept, which is one of its blocks whoever
    // took it) the script takes a block of the record's size, which may
    // take the freed record's place.
    // A record whose form is any block of its size (a matrix) takes the
    // script's own block of the size that took its place: the second free
    // frees that block, as the form says.
    const bool sized = form.rfind("sized.", 0) == 0;
    const bool keeps = form.rfind("live.", 0) == 0 || form.rfind("record.", 0) == 0 || sized;
    const std::string taking = keeps ? "callcfunction qx_mem_alloc, $d7\nmov $a7, $a0\n" : "";
    qx_tkesclass* c = qx_test_kesasm(
        "Free", (call + "\nmov $d9, 77\n" + taking + call + "\nmov $d8, 77\nend 0\n").c_str(), &error);
    ASSERT_NE(c, nullptr) << error;
    qx_kestools_ginstall(c);
    int32_t freed = 0;
    const auto kindsof = twmakers().find(f.key);
    for (const twkind& kind : kindsof == twmakers().end() ? std::vector<twkind>{} : kindsof->second) {
      SCOPED_TRACE(kind.what);
      const int32_t blocks = qx_lowmem_getnumblock();
      twmade made = kind.make();
      std::vector<std::string> held;
      for (const auto& h : made.holders) held.push_back(h.first);
      // A kind made in other holders than the free names is not its record.
      if (held != f.holders) {
        made.after();
        continue;
      }
      if (!made.record || !made.live()) {
        ADD_FAILURE() << "no live record made";
        made.after();
        continue;
      }
      for (int32_t r = 3 * 8; r < 3 * 40; ++r) qx_kes_setvariablevoid(r, 0);
      qx_kes_setvariablevoid(3 * static_cast<int32_t>(10 + f.at) + 2, qx_to32(made.record));
      qx_kes_setvariableint(3 * 7, qx_mem_isblock(made.record) ? static_cast<int32_t>(qx_mem_getblocksize(made.record))
                                                                 : 64);
      qx_kes_setvariablevoid(3 * 7 + 2, 0);
      for (size_t i = 0; i < f.op.params.size(); ++i)
        if (made.holders.count(f.op.params[i].form))
          qx_kes_setvariablevoid(3 * static_cast<int32_t>(10 + i) + 2, qx_to32(made.holders.at(f.op.params[i].form)));
      const std::vector<std::string> said = qx_test_printed([&] { qx_kes_execute(c, 0, 0, 0, 0); }, true);
      const bool live = made.live();
      // What took a freed record's place is not that record: the module
      // that keeps its records refuses it and the block stays the script's.
      void* const taker = qx_from32(qx_kes_getvariablevoid(3 * 7 + 2));
      const bool tookplace = taker == made.record;
      if (keeps && !(sized && tookplace)) {
        EXPECT_TRUE(qx_mem_isblock(taker)) << "the block taken between the frees was freed";
      }
      if (sized && tookplace) {
        EXPECT_FALSE(qx_mem_isblock(taker)) << "the script's block of the size is freed as one";
      }
      if (qx_mem_isblock(taker)) qx_mem_dealloc(taker, "scripttouch", __LINE__);
      made.after();
      const std::string text = qx_test_joined(said);
      const std::vector<std::string> refusals = twrefusals(said);
      char address[16];
      std::snprintf(address, sizeof address, "%x", qx_to32(made.record));
      const std::string words = twrefusal(f.op.name, form);
      // Both calls end and the script goes on, each time.
      EXPECT_EQ(qx_kes_getvariableint(3 * 9), 77) << text;
      EXPECT_EQ(qx_kes_getvariableint(3 * 8), 77) << "the script goes on after the second free\n" << text;
      qx_lowmem_checkall(__FILE__, __LINE__);
      if (counted) { EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << "what the walk made is let go"; }
      if (refusals.size() == 2 && live) {
        // Another kind of the module's records: refused both times, and
        // kept.
        if (!words.empty()) {
          for (const std::string& r : refusals) EXPECT_EQ(r, words + address) << text;
        }
        continue;
      }
      // The first free takes it: nothing said, the record gone; the second
      // is refused with the form's words, naming the record (or takes the
      // script's block of the size that took its place).
      EXPECT_FALSE(live) << "the first free left the record\n" << text;
      if (sized && tookplace) {
        EXPECT_TRUE(refusals.empty()) << text;
        if (!counted) {
          ++freed;
          ++taken[f.key + " " + kind.what];
        }
        continue;
      }
      ASSERT_EQ(refusals.size(), 1u) << "the second free only\n" << text;
      if (words.empty()) {
        EXPECT_NE(refusals[0], "") << "a refusal said\n" << text;
        if (!counted) kinds.push_back(f.op.name + " " + kind.what + ": " + refusals[0]);
      } else {
        EXPECT_EQ(refusals[0], words + address) << text;
      }
      if (counted) continue;
      ++freed;
      ++taken[f.key + " " + kind.what];
    }
    qx_kes_free(c);
    if (!counted) (freed ? walked : unwalked).push_back(f.op.name + " (" + form + ")");
  }
  std::string list;
  for (const std::string& u : unwalked) list += "  not walked: " + u + "\n";
  for (const auto& [kind, count] : taken)
    if (!count) list += "  freed by no free: " + kind + "\n";
  std::string own;
  for (const std::string& k : kinds) own += "  " + k + "\n";
  std::printf("%zu of %zu frees walked\nrefused in the module's own words:\n%s%s", walked.size(), frees.size(),
              own.c_str(), list.c_str());
  // Every free walked, and every kind made freed by one: a free added
  // without a maker, or a maker no free takes, is listed here.
  EXPECT_EQ(walked.size(), frees.size()) << list;
  EXPECT_EQ(list, "");
}

// ---- Whose a block is: what a script's heap frees take ----

namespace {

// A script's heap frees and reallocations of the block in $a20, each in
// turn: the allocation interface's, the heap's (aligned too) and a pair's
// cells freed.
struct twraw {
  const char* op;
  const char* call;
};
const twraw kTwRawFrees[] = {
    {"qx_mem_dealloc", "callcfunction qx_mem_dealloc, $a20"},
    {"qx_mem_realloc", "callcfunction qx_mem_realloc, $a20, $d21"},
    {"qx_lowmem_dealloc", "callcfunction qx_lowmem_dealloc, $a20"},
    {"qx_lowmem_deallocalign", "callcfunction qx_lowmem_deallocalign, $a20"},
    {"qx_lowmem_realloc", "callcfunction qx_lowmem_realloc, $a20, $d21"},
    {"qx_array_free", "mov $a22, $a20\ncallcfunction qx_array_free, $d22, $a22"},
};
constexpr int32_t kTwRaws = static_cast<int32_t>(std::size(kTwRawFrees));

// The lines running every raw free of $a20 after what comes before, each
// followed by a count that the script went on ($d9).
std::string twrawsource(const std::string& before) {
  std::string source = before + "\nmov $d21, 16\nmov $d9, 0\n";
  for (const twraw& r : kTwRawFrees) source += std::string("mov $d22, 1\n") + r.call + "\nadd $d9, 1\n";
  return source + "end 0\n";
}

// What the raw frees said: each refused (one report), naming the block's
// owner in one of the words given when the block lies in the heap: a live
// record of its module, a block its holder frees (a record that is a cell
// of a container is held by it), a block its keeper keeps.
void twrawrefused(const std::vector<std::string>& said, const void* block, const std::vector<std::string>& words) {
  const std::string text = qx_test_joined(said);
  const std::vector<std::string> refusals = twrefusals(said);
  ASSERT_EQ(static_cast<int32_t>(refusals.size()), kTwRaws) << "every raw free refused\n" << text;
  const bool inheap = qx_lowmem_getblockat(block, nullptr) != nullptr;
  for (int32_t i = 0; i < kTwRaws; ++i) {
    const std::string& r = refusals[static_cast<size_t>(i)];
    EXPECT_EQ(r.rfind(std::string(kTwRawFrees[i].op) + "() error: ", 0) == 0 || r.rfind("Could not ", 0) == 0, true)
        << r;
    bool named = false;
    for (const std::string& w : words) named = named || r.find(w) != std::string::npos;
    if (inheap) {
      EXPECT_TRUE(named) << "the owner named: " << words[0] << "\n" << r;
    }
  }
  EXPECT_EQ(qx_kes_getvariableint(3 * 9), kTwRaws) << "the script goes on after each\n" << text;
}

}  // namespace

TEST_F(qx_scripttouch, every_record_freed_or_moved_raw_is_refused_naming_its_module_and_stays_whole) {
  qx_sys_setdebugmode(0);
  const qx_test_dialogsclosed dialogs;
  std::string error;
  int32_t kinds = 0;
  // Twice: what the first round made once for all (a pool, a registry) is
  // counted out of the second, where the record's own free lets go of all.
  for (const bool counted : {false, true})
    for (const auto& [key, made] : twmakers()) {
      // The heap's own blocks and the driver's are the script's: their raw
      // frees take them (qx_mem and qx_lowmem's own tests).
      if (key == "qx_lowmem" || key == "qx_mem" || key == "kept") continue;
      for (const twkind& kind : made) {
        SCOPED_TRACE(key + " " + kind.what);
        const int32_t blocks = qx_lowmem_getnumblock();
        qx_tkesclass* c = qx_test_kesasm("Raw", twrawsource("").c_str(), &error);
        ASSERT_NE(c, nullptr) << error;
        qx_kestools_ginstall(c);
        twmade m = kind.make();
        ASSERT_TRUE(m.record && m.live()) << "no live record made";
        for (int32_t r = 3 * 8; r < 3 * 40; ++r) qx_kes_setvariablevoid(r, 0);
        qx_kes_setvariablevoid(3 * 20 + 2, qx_to32(m.record));
        const std::vector<std::string> said = qx_test_printed([&] { qx_kes_execute(c, 0, 0, 0, 0); }, true);
        twrawrefused(said, m.record, {"a live record of ", "held by "});
        EXPECT_TRUE(m.live()) << "the record stays";
        qx_lowmem_checkall(__FILE__, __LINE__);
        m.after();  // its own free
        qx_lowmem_checkall(__FILE__, __LINE__);
        qx_kes_free(c);
        if (counted) {
          EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << "its own free let go of all";
        }
        kinds += counted;
      }
    }
  EXPECT_GT(kinds, 40);
}

namespace {

// A block a record holds, handed to a script by a getter: the getter's call
// (its records in $a30 onwards, the block it hands left in $a20) and what
// makes the records, each by its module's maker.
struct twheldmade {
  std::vector<void*> records;  // in $a30, $a31, ...
  std::function<void()> after = [] {};
};
struct twheldrow {
  std::string op;
  std::string call;
  std::function<twheldmade()> make;
};

// A level on an empty world with a model whose skin is a box with one clip,
// an actor of it and a light; installed when asked (the actors' operations
// take the installed level's actors only).
qx_tbase* twlevel(bool install) {
  qx_tbase* b = qx_base_new();
  b->world = qx_world3d_createemptyworld3d();
  qx_world3d_setuserptr(b->world, b);
  qx_base_insertmodel(b, "model");
  qx_tmodel* model = &b->models[0];
  qx_tscn3d* body = qx_scn3d_new();
  qx_scn3d_createbox(body, "body", 0, 0, 0, 4, 4, 4, 0, 2, 255, 255, 255, 255);
  model->skin = qx_skin_new();
  qx_skin_setscn3d(b->world, model->skin, body);
  qx_tscn3d* clip = qx_scn3d_new();
  qx_scn3d_createbox(clip, "body", 0, 0, 0, 4, 4, 4, 0, 2, 255, 255, 255, 255);
  qx_tquatern q{};
  q.qw = 1.0f;
  qx_obj3d_insertquaternanim(qx_scn3d_getnamedobj3d(clip, "body"), 0, &q);
  qx_skin_insertanim(model->skin, clip, "walk");
  qx_scn3d_free(clip);
  qx_base_insertactor(b, "actor", 0, 0, 0, 0, 0, 0, 0);
  qx_base_insertlight(b, "light");
  if (install) qx_base_install(b);
  return b;
}
void twfreelevel(qx_tbase* b) {
  if (qx_base_getcurrent() == b) qx_base_uninstall(b);
  qx_base_free(b);
}

// Each kind of record's maker with one record of the holding module.
template <class T>
twheldmade twheld(T* record, std::function<void()> after) {
  return {{record}, std::move(after)};
}
twheldmade twheldlevel(bool install) {
  qx_tbase* b = twlevel(install);
  return {{b, &b->models[0], qx_base_getcurrent() == b ? &b->actors[0] : nullptr}, [b] { twfreelevel(b); }};
}
twheldmade twheldarray() {
  qx_txarray* x = qx_xarray_newarray(4, "scripttouch", __LINE__);
  qx_xarray_insertcell(x, 0, "scripttouch", __LINE__);
  qx_xarray_insertcell(x, 0, "scripttouch", __LINE__);
  return {{x, qx_xarray_getcell(x, 1, 0), qx_xarray_getcell(x, 0, 0)},
          [x] { qx_xarray_free(x, "scripttouch", __LINE__); }};
}
twheldmade twheldscene() {
  qx_tscn3d* s = qx_scn3d_new();
  qx_scn3d_createbox(s, "box", 0, 0, 0, 4, 4, 4, 0, 2, 255, 255, 255, 255);
  return {{s, s->objects[0]}, [s] { qx_scn3d_free(s); }};
}
// A world of two rooms, the first's door a portal to the second, and a
// user block.
twheldmade twheldworld() {
  qx_tworld3d* w = qx_world3d_new("held");
  for (const char* name : {"room", "hall"}) {
    qx_tscn3d* s = qx_scn3d_new();
    qx_scn3d_setname(s, name);
    qx_scn3d_createbox(s, name, 0, 0, 0, 40, 40, 40, 0, 2, 255, 255, 255, 255);
    qx_scn3d_createbox(s, "door", 40, 0, 0, 4, 4, 4, 0, 2, 255, 255, 255, 255);
    qx_world3d_insertsector(w, s);
  }
  qx_tscn3d* room = w->sectors[0].scene;
  qx_world3d_linksector(qx_world3d_getindexedsector(w, 0), 1,
                        qx_scn3d_getobj3dindex(room, qx_scn3d_getnamedobj3d(room, "door")));
  qx_world3d_setuserdata(w, 16, qx_mem_clearalloc(16, "scripttouch", __LINE__));
  return {{w}, [w] { qx_world3d_free(w); }};
}
twheldmade twheldgraph() {
  qx_tgrapheditor* g = qx_grapheditor_new();
  qx_grapheditor_insertref(g);
  qx_grapheditor_refsettype(qx_grapheditor_getindexedref(g, 0), "type");
  qx_grapheditor_insertnode(g);
  qx_grapheditor_insertnode(g);
  qx_tgrapheditornode* n = qx_grapheditor_getindexednode(g, 0);
  qx_grapheditor_nodesetname(n, "node");
  qx_grapheditor_nodeinsertlink(g, n, 1);
  qx_grapheditor_linksetname(qx_grapheditor_nodegetindexedlink(n, 0), "link");
  return {{g, n}, [g] { qx_grapheditor_free(g); }};
}
twheldmade twheldconnection() {
  const bool installed = qx_network_getstacks() != nullptr;
  if (!installed) qx_network_install();
  auto [server, client] = twpair(qx_network_serverconnect, qx_network_clientconnect);
  return {{client}, [installed, server, client] {
            if (client) qx_network_disconnect(client);
            if (server) qx_network_disconnect(server);
            if (!installed) qx_network_uninstall();
          }};
}
twheldmade twheldstream(bool sound) {
  qx_tvideostream* v = nullptr;
  if (sound) {
    qx_tsound* s = qx_sound_create("held", 8000, 0, 400);
    qx_sound_savewav(s, "held.wav");
    qx_sound_free(s);
    v = qx_videostream_new();
    qx_videostream_open(v, "held.wav", 1);
  } else {
    v = qx_test_newvideo(16, 16, 10, 5);
    qx_videostream_open(v, "held.vid", 0);
  }
  return {{v}, [v] {
            qx_videostream_close(v);
            qx_videostream_free(v);
            std::remove("held.wav");
            std::remove("held.vid");
          }};
}

const std::vector<twheldrow>& twheldrows() {
  static const std::vector<twheldrow> rows = [] {
    std::vector<twheldrow> r = {
        {"qx_bitmap_getpicture", "callcfunction qx_bitmap_getpicture, $a30\nmov $a20, $a0",
         [] {
           qx_tbitmap* b = qx_bitmap_create("held", 16, 16, 16);
           return twheld(b, [b] { qx_bitmap_free(b); });
         }},
        {"qx_bitmap_getptrpalette", "callcfunction qx_bitmap_getptrpalette, $a30\nmov $a20, $a0",
         [] {
           qx_tbitmap* b = qx_bitmap_create("held", 16, 16, 8);
           return twheld(b, [b] { qx_bitmap_free(b); });
         }},
        {"qx_sound_getbuffer", "callcfunction qx_sound_getbuffer, $a30\nmov $a20, $a0",
         [] {
           qx_tsound* s = qx_sound_create("held", 22050, 0, 100);
           return twheld(s, [s] { qx_sound_free(s); });
         }},
        {"qx_filememory_getbuffer", "callcfunction qx_filememory_getbuffer, string::held.bin, $a21, $d23\nmov $a20, $a21",
         [] {
           qx_filememory_directinstall("held.bin", "sixteen bytes...", 16);
           return twheldmade{{}, [] { qx_filememory_uninstall("held.bin"); }};
         }},
        {"qx_world3d_getuserdata", "callcfunction qx_world3d_getuserdata, $a30, $d23, $a21\nmov $a20, $a21",
         twheldworld},
        {"qx_world3d_getindexedsector", "callcfunction qx_world3d_getindexedsector, $a30, 0\nmov $a20, $a0",
         twheldworld},
        {"qx_world3d_getnamedsector", "callcfunction qx_world3d_getnamedsector, $a30, string::room\nmov $a20, $a0",
         twheldworld},
        {"qx_world3d_getportalname", "callcfunction qx_world3d_getportalname, $a30, 0, 0\nmov $a20, $a0",
         twheldworld},
        {"qx_base_getkez", "callcfunction qx_base_getkez, $a30, $d23, $a21\nmov $a20, $a21",
         [] {
           qx_tbase* b = qx_base_new();
           qx_base_setkez(b, 16, qx_mem_clearalloc(16, "scripttouch", __LINE__));
           return twheld(b, [b] { qx_base_free(b); });
         }},
        {"qx_base_getindexedmodel", "callcfunction qx_base_getindexedmodel, $a30, 0\nmov $a20, $a0",
         [] { return twheldlevel(false); }},
        {"qx_base_getnamedmodel", "callcfunction qx_base_getnamedmodel, $a30, string::model\nmov $a20, $a0",
         [] { return twheldlevel(false); }},
        {"qx_base_getindexedactor", "callcfunction qx_base_getindexedactor, $a30, 0\nmov $a20, $a0",
         [] { return twheldlevel(false); }},
        {"qx_base_getnamedactor", "callcfunction qx_base_getnamedactor, $a30, string::actor\nmov $a20, $a0",
         [] { return twheldlevel(false); }},
        {"qx_base_getindexedlight", "callcfunction qx_base_getindexedlight, $a30, 0\nmov $a20, $a0",
         [] { return twheldlevel(false); }},
        {"qx_base_getnamedlight", "callcfunction qx_base_getnamedlight, $a30, string::light\nmov $a20, $a0",
         [] { return twheldlevel(false); }},
        {"qx_actor_getmodel", "callcfunction qx_actor_getmodel, $a32\nmov $a20, $a0", [] { return twheldlevel(true); }},
        {"qx_model_getindexedgroupanim",
         "callcfunction qx_model_insertgroupanim, $a31, string::group, 0\n"
         "callcfunction qx_model_getindexedgroupanim, $a31, 0\nmov $a20, $a0",
         [] { return twheldlevel(false); }},
        {"qx_skin_getanimname", "callcfunction qx_skin_getanimname, $a30, 0\nmov $a20, $a0",
         [] {
           qx_tbase* b = twlevel(false);
           return twheldmade{{b->models[0].skin}, [b] { twfreelevel(b); }};
         }},
        {"qx_automat_insertweapon", "callcfunction qx_automat_insertweapon, $a30, string::more\nmov $a20, $a0",
         [] {
           qx_tautomat* a = qx_automat_new();
           return twheld(a, [a] { qx_automat_free(a); });
         }},
        {"qx_automat_getindexedweapon", "callcfunction qx_automat_getindexedweapon, $a30, 0\nmov $a20, $a0",
         [] {
           qx_tautomat* a = qx_automat_new();
           qx_automat_insertweapon(a, "gun");
           return twheld(a, [a] { qx_automat_free(a); });
         }},
        {"qx_automat_getnamedweapon", "callcfunction qx_automat_getnamedweapon, $a30, string::gun\nmov $a20, $a0",
         [] {
           qx_tautomat* a = qx_automat_new();
           qx_automat_insertweapon(a, "gun");
           return twheld(a, [a] { qx_automat_free(a); });
         }},
        {"qx_winbox_texteditorgetline",
         "callcfunction qx_winbox_texteditorgetline, $a30, $a21, $d23, $d24, 1\nmov $a20, $a21",
         [] {
           static const char lines[] = "one\ntwo\n";
           qx_ttexteditor* d = qx_winbox_texteditorcreatefrombuffer(lines, sizeof lines - 1);
           return twheld(d, [d] { qx_winbox_texteditorfree(d); });
         }},
        {"qx_videostream_getvideopointer", "callcfunction qx_videostream_getvideopointer, $a30\nmov $a20, $a0",
         [] { return twheldstream(false); }},
        {"qx_videostream_getsoundpointer", "callcfunction qx_videostream_getsoundpointer, $a30\nmov $a20, $a0",
         [] { return twheldstream(true); }},
        {"qx_grapheditor_getindexedref", "callcfunction qx_grapheditor_getindexedref, $a30, 0\nmov $a20, $a0",
         twheldgraph},
        {"qx_grapheditor_getnamedref", "callcfunction qx_grapheditor_getnamedref, $a30, string::type\nmov $a20, $a0",
         twheldgraph},
        {"qx_grapheditor_getindexednode", "callcfunction qx_grapheditor_getindexednode, $a30, 1\nmov $a20, $a0",
         twheldgraph},
        {"qx_grapheditor_getnamednode", "callcfunction qx_grapheditor_getnamednode, $a30, string::node\nmov $a20, $a0",
         twheldgraph},
        {"qx_grapheditor_nodegetindexedlink",
         "callcfunction qx_grapheditor_nodegetindexedlink, $a31, 0\nmov $a20, $a0", twheldgraph},
        {"qx_grapheditor_nodegetnamedlink", "callcfunction qx_grapheditor_nodegetnamedlink, $a31, string::link\nmov $a20, $a0",
         twheldgraph},
        {"qx_scn3d_getindexedobj3d", "callcfunction qx_scn3d_getindexedobj3d, $a30, 0\nmov $a20, $a0", twheldscene},
        {"qx_scn3d_getnamedobj3d", "callcfunction qx_scn3d_getnamedobj3d, $a30, string::box\nmov $a20, $a0",
         twheldscene},
        {"qx_obj3d_getmatrix", "callcfunction qx_obj3d_getmatrix, $a31\nmov $a20, $a0", twheldscene},
        {"qx_obj3d_getabsmatrix", "callcfunction qx_obj3d_getabsmatrix, $a31\nmov $a20, $a0", twheldscene},
        {"qx_network_buffergetpointer", "callcfunction qx_network_buffergetpointer, $a30\nmov $a20, $a0",
         twheldconnection},
        {"qx_network_crunchbuffergetpointer", "callcfunction qx_network_crunchbuffergetpointer, $a30\nmov $a20, $a0",
         twheldconnection},
        {"qx_field_getindexedkeyname", "callcfunction qx_field_getindexedkeyname, $a30, 0\nmov $a20, $a0",
         [] {
           qx_tfield* f = qx_field_new();
           qx_field_insertkey(f, "key", "value", "");
           return twheld(f, [f] { qx_field_free(f); });
         }},
        {"qx_field_getindexedkeyvalue", "callcfunction qx_field_getindexedkeyvalue, $a30, 0\nmov $a20, $a0",
         [] {
           qx_tfield* f = qx_field_new();
           qx_field_insertkey(f, "key", "value", "");
           return twheld(f, [f] { qx_field_free(f); });
         }},
        {"qx_field_getnamedkeyvalue", "callcfunction qx_field_getnamedkeyvalue, $a30, string::key\nmov $a20, $a0",
         [] {
           qx_tfield* f = qx_field_new();
           qx_field_insertkey(f, "key", "value", "");
           return twheld(f, [f] { qx_field_free(f); });
         }},
        {"qx_pathfind_getnodename", "callcfunction qx_pathfind_getnodename, $a30, 0\nmov $a20, $a0",
         [] {
           qx_tpathfind* g = qx_pathfind_new();
           qx_pathfind_insertnode(g);
           return twheld(g, [g] { qx_pathfind_free(g); });
         }},
        {"qx_morvatin_getfilebufferpointer", "callcfunction qx_morvatin_getfilebufferpointer\nmov $a20, $a0",
         [] { return twheldmade{}; }},
    };
    // A container's cells: every getter and insertion handing one out.
    for (const char* call :
         {"qx_xarray_getcell, $a30, 0, 0", "qx_xarray_getcellfirst, $a30, 0", "qx_xarray_getcellend, $a30, 0",
          "qx_xarray_getlastcell, $a30, $a31", "qx_xarray_getnextcell, $a30, $a32", "qx_xarray_getptrcell, $a30",
          "qx_xarray_insertblock, $a30, 0, 1", "qx_xarray_insertcell, $a30, 0", "qx_xarray_insertcellfirst, $a30",
          "qx_xarray_insertcellend, $a30", "qx_xarray_insertlastcurrentcell, $a30, $a31",
          "qx_xarray_insertnextcurrentcell, $a30, $a31"}) {
      const std::string c(call);
      r.push_back({c.substr(0, c.find(',')), "callcfunction " + c + "\nmov $a20, $a0", twheldarray});
    }
    return r;
  }();
  return rows;
}

}  // namespace

TEST_F(qx_scripttouch, every_block_a_record_holds_handed_out_is_refused_to_raw_frees_naming_its_holder) {
  qx_sys_setdebugmode(0);
  const qx_test_dialogsclosed dialogs;
  // The operations that hand out a block a record holds, as declared beside
  // the binding lists: each has its row, and each row is one of them.
  std::map<std::string, qx_tkesholds> declared;
  for (const qx_tkesheaderline& l : qx_kesheader_lines())
    if (l.holds.at != -2) declared[l.name] = l.holds;
  std::set<std::string> rows;
  for (const twheldrow& row : twheldrows()) rows.insert(row.op);
  std::string unmatched;
  for (const auto& d : declared)
    if (!rows.count(d.first)) unmatched += "  declared without a row: " + d.first + "\n";
  for (const std::string& r : rows)
    if (!declared.count(r)) unmatched += "  a row of no declared operation: " + r + "\n";
  EXPECT_EQ(unmatched, "");
  for (const bool counted : {false, true})
    for (const twheldrow& row : twheldrows()) {
      SCOPED_TRACE(row.op);
      std::string error;
      const int32_t blocks = qx_lowmem_getnumblock();
      qx_tkesclass* c = qx_test_kesasm("Held", twrawsource(row.call).c_str(), &error);
      ASSERT_NE(c, nullptr) << error;
      qx_kestools_ginstall(c);
      twheldmade m = row.make();
      for (int32_t r = 3 * 8; r < 3 * 40; ++r) qx_kes_setvariablevoid(r, 0);
      for (size_t i = 0; i < m.records.size(); ++i)
        qx_kes_setvariablevoid(3 * static_cast<int32_t>(30 + i) + 2, m.records[i] ? qx_to32(m.records[i]) : 0);
      const std::vector<std::string> said = qx_test_printed([&] { qx_kes_execute(c, 0, 0, 0, 0); }, true);
      const void* handed = qx_from32(qx_kes_getvariablevoid(3 * 20 + 2));
      EXPECT_NE(handed, nullptr) << qx_test_joined(said);
      EXPECT_NE(qx_lowmem_getblockat(handed, nullptr), nullptr) << "a block of the heap";
      const auto d = declared.find(row.op);
      // (A record a holder's query knows, a level's light, is refused as
      // held by that holder before its block is asked.)
      if (handed && d != declared.end())
        twrawrefused(said, handed, {std::string("held by ") + d->second.module, "held by a "});
      qx_lowmem_checkall(__FILE__, __LINE__);
      m.after();  // the holder's own free, and the block's with it
      qx_lowmem_checkall(__FILE__, __LINE__);
      qx_kes_free(c);
      if (counted) {
        EXPECT_EQ(qx_lowmem_getnumblock(), blocks) << "the holder let go of all";
      }
    }
}

namespace {

// A script's block ($a20) a record keeps a pointer into past the call that
// gave it: what makes the keeper keep it (its records in $a21 onwards), the
// keeper's use of it while it keeps it (answers in $d31, $d32), what lets
// it go, and what goes after the block (the keeper's own free).
struct twkeptrow {
  const char* what;
  const char* keeper;  // the module named
  std::string keep, use, letgo, after;
  std::function<void()> check = [] {};  // what the use left, read from the registers
};

const uint8_t kTwKeptBytes[] = "the bytes a stepwise read puts in";

std::vector<twkeptrow> twkeptrows() {
  return {
      {"a stepwise read's destination", "qx_file",
       "callcfunction qx_mem_clearalloc, 64\nmov $a20, $a0\n"
       "callcfunction qx_file_asyncstart, $d30, 32, $a20, 16\nmov $a21, $a0",
       "callcfunction qx_file_asyncread, $a21\nmov $d31, $d0\n"
       "callcfunction qx_dsp_getcrc, $a20, 16\nmov $d32, $d0",
       "callcfunction qx_file_asyncstop, $a21", "",
       [] {
         EXPECT_EQ(qx_kes_getvariableint(3 * 31), 1) << "bytes remain after the first step";
         EXPECT_EQ(static_cast<uint32_t>(qx_kes_getvariableint(3 * 32)), qx_dsp_getcrc(kTwKeptBytes, 16))
             << "the first step's bytes landed in the destination";
       }},
      {"a check box's variable", "qx_winbox",
       "callcfunction qx_mem_clearalloc, 16\nmov $a20, $a0\n"
       "callcfunction qx_winbox_windowcreatebitmap, string::kept, 60, 40, 0, 0, 0, 0\n"
       "callcfunction qx_winbox_windowcreate, string::kept, $a0, 0, 0, 10, 10\nmov $a21, $a0\n"
       "callcfunction qx_winbox_windowcreatecheckboxressource, $a21, string::check, string::c, 2, 2, 0, 7, $a20, 0",
       "callcfunction qx_winbox_windowdisplay, $a21", "callcfunction qx_winbox_windowkill, $a21", ""},
      {"a depth list's node", "qx_eng3d",
       "callcfunction qx_mem_clearalloc, 64\nmov $a20, $a0\n"
       "callcfunction qx_eng3d_newzlist\nmov $a21, $a0\n"
       "callcfunction qx_eng3d_addzlistobject, $a21, 5, $a20",
       "callcfunction qx_eng3d_getzlistobject, $a21, 5\nmov $a31, $a0",
       "callcfunction qx_eng3d_clearzlist, $a21", "callcfunction qx_eng3d_freezlist, $a21",
       [] {
         EXPECT_EQ(qx_kes_getvariablevoid(3 * 31 + 2), qx_kes_getvariablevoid(3 * 20 + 2)) << "the node is listed";
       }},
      {"the screen's buffer", "qx_screen",
       "callcfunction qx_screen_getsize\nmov $d30, $d0\ncallcfunction qx_mem_clearalloc, $d30\nmov $a20, $a0\n"
       "callcfunction qx_screen_getbuffer\nmov $a21, $a0\ncallcfunction qx_screen_setbuffer, $a20",
       "callcfunction qx_screen_clear", "callcfunction qx_screen_setbuffer, $a21", ""},
  };
}

}  // namespace

TEST_F(qx_scripttouch, a_block_a_record_keeps_is_refused_to_frees_until_the_record_lets_it_go) {
  qx_sys_setdebugmode(0);
  const qx_test_dialogsclosed dialogs;
  qx_test_writefile("kept.bin", std::vector<uint8_t>(kTwKeptBytes, kTwKeptBytes + sizeof kTwKeptBytes));
  for (const twkeptrow& row : twkeptrows()) {
    SCOPED_TRACE(row.what);
    int32_t handle = -1;
    qx_file_open("kept.bin", &handle, QX_FILE_READ);
    ASSERT_GE(handle, 0);
    // Kept: every raw free refused naming the keeper; let go: the script's
    // own again, its free taken without a word.
    const std::string raws = twrawsource(row.keep + "\n" + row.use);
    const std::string source = raws.substr(0, raws.rfind("end 0\n")) + row.letgo +
                               "\nmov $d10, 0\ncallcfunction qx_mem_dealloc, $a20\nmov $d10, 1\n" + row.after +
                               "\nend 0\n";
    std::string error;
    qx_tkesclass* c = qx_test_kesasm("Kept", source.c_str(), &error);
    ASSERT_NE(c, nullptr) << error;
    qx_kestools_ginstall(c);
    for (int32_t r = 3 * 8; r < 3 * 40; ++r) qx_kes_setvariablevoid(r, 0);
    qx_kes_setvariableint(3 * 30, handle);
    const std::vector<std::string> said = qx_test_printed([&] { qx_kes_execute(c, 0, 0, 0, 0); }, true);
    const void* block = qx_from32(qx_kes_getvariablevoid(3 * 20 + 2));
    ASSERT_NE(block, nullptr) << qx_test_joined(said);
    twrawrefused(said, block, {std::string("kept by ") + row.keeper + " until it lets go"});
    EXPECT_EQ(qx_kes_getvariableint(3 * 10), 1) << "the free after the record let go went on";
    EXPECT_EQ(qx_mem_isblock(block), 0) << "and took the block";
    row.check();
    qx_kes_free(c);
    qx_file_close(handle);
    qx_lowmem_checkall(__FILE__, __LINE__);
  }
  std::remove("kept.bin");
}

// A pointer a record keeps into a block that went all the same (freed with
// the record that held it: a bitmap's picture) is let go, not followed: a
// block that takes its place is not written.
TEST_F(qx_scripttouch, a_kept_pointer_whose_block_went_is_let_go_and_never_followed) {
  qx_sys_setdebugmode(0);
  qx_test_writefile("kept.bin", std::vector<uint8_t>(kTwKeptBytes, kTwKeptBytes + sizeof kTwKeptBytes));
  struct gone {
    const char* what;
    // Keeps the picture; what runs the keeper's use after it went.
    std::function<std::function<void()>(void* picture)> keep;
  };
  const std::vector<gone> cases = {
      {"a stepwise read's destination",
       [](void* picture) -> std::function<void()> {
         auto* h = new int32_t(-1);
         qx_file_open("kept.bin", h, QX_FILE_READ);
         qx_tfileasyncread* r = qx_file_asyncstart(*h, 32, picture, 16);
         return [r, h] {
           std::vector<std::string> said;
           said = qx_test_printed([&] { EXPECT_EQ(qx_file_asyncread(r), 0) << "the read ends"; }, true);
           EXPECT_NE(qx_test_joined(said).find("qx_file_asyncread() error: its destination was freed"),
                     std::string::npos);
           EXPECT_FALSE(qx_file_isasyncread(r));
           qx_file_close(*h);
           delete h;
         };
       }},
      {"a check box's variable",
       [](void* picture) -> std::function<void()> {
         qx_twbwindow* w = qx_winbox_toolwindow("kept", 60, 40, -1, -1);
         qx_winbox_windowcreatecheckboxressource(w, "check", "c", 2, 2, 0, 7, static_cast<int32_t*>(picture), 0);
         return [w] {
           const qx_twbressource& g = w->gadgets[0];
           qx_mouse_setposx(w->x + w->border + g.x + 2);
           qx_mouse_setposy(w->y + w->titleheight + g.y + 2);
           qx_mouse_setleftbutton(1);
           int32_t x = 0, y = 0;
           qx_winbox_windowtestdynamic(w, &x, &y);
           qx_mouse_setleftbutton(0);
           qx_winbox_windowdisplay(w);
           EXPECT_EQ(w->gadgets[0].intptr, nullptr) << "the gadget let go of it";
           qx_winbox_windowkill(w);
         };
       }},
      {"a depth list's node",
       [](void* picture) -> std::function<void()> {
         qx_tzlist* z = qx_eng3d_newzlist();
         qx_eng3d_addzlistobject(z, 5, static_cast<qx_tlistnode*>(picture));
         return [z] {
           auto* node = static_cast<qx_tlistnode*>(qx_mem_clearalloc(sizeof(qx_tlistnode), "scripttouch", __LINE__));
           qx_eng3d_addzlistobject(z, 5, node);
           EXPECT_EQ(qx_eng3d_getzlistobject(z, 5), node);
           EXPECT_EQ(node->next, nullptr) << "the chain after the gone node is dropped, not followed";
           qx_eng3d_freezlist(z);
           qx_mem_dealloc(node, "scripttouch", __LINE__);
         };
       }},
      {"the screen's buffer",
       [](void* picture) -> std::function<void()> {
         void* own = qx_screen_getbuffer();
         qx_screen_scriptsetbuffer(picture);
         EXPECT_EQ(qx_screen_getbuffer(), picture);
         return [own] {
           EXPECT_EQ(qx_screen_getbuffer(), own) << "the screen draws into its own again";
           qx_screen_clear();
         };
       }},
  };
  for (const gone& g : cases) {
    SCOPED_TRACE(g.what);
    const int32_t size = std::max(qx_screen_getsize(), 64);
    qx_tbitmap* b = qx_bitmap_create("kept", size / 2, 1, 16);
    ASSERT_NE(b, nullptr);
    void* picture = b->picture;
    std::function<void()> use = g.keep(picture);
    qx_bitmap_free(b);  // the picture goes with its record
    // A block of the script's that may take the picture's place: never
    // written by the keeper again.
    auto* taker = static_cast<uint8_t*>(qx_mem_alloc(static_cast<uint32_t>(size), "scripttouch", __LINE__));
    std::memset(taker, 0x5A, static_cast<size_t>(size));
    use();
    for (int32_t i = 0; i < size; ++i)
      if (taker[i] != 0x5A) {
        ADD_FAILURE() << "byte " << i << " of the block written after the kept one went";
        break;
      }
    qx_mem_dealloc(taker, "scripttouch", __LINE__);
    qx_lowmem_checkall(__FILE__, __LINE__);
  }
  std::remove("kept.bin");
}
