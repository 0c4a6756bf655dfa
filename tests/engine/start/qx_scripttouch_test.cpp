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
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "qx_automat.h"
#include "qx_base.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_eventbox.h"
#include "qx_field.h"
#include "qx_filememory.h"
#include "qx_grapheditor.h"
#include "qx_hashtable.h"
#include "qx_importer3d.h"
#include "qx_kesheader.h"
#include "qx_kesstate.h"
#include "qx_lowdriver_headless.h"
#include "qx_light.h"
#include "qx_lowmem.h"
#include "qx_material3d.h"
#include "qx_mem.h"
#include "qx_memarray.h"
#include "qx_network.h"
#include "qx_networkstack.h"
#include "qx_path.h"
#include "qx_pathfind.h"
#include "qx_player.h"
#include "qx_plugin.h"
#include "qx_scn3d.h"
#include "qx_scn3dlive.h"
#include "qx_screen.h"
#include "qx_sound.h"
#include "qx_test_dialog.h"
#include "qx_test_engine.h"
#include "qx_test_kes.h"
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
  for (const char* kind : {"live.", "record.", "owned."})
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
    static const std::map<std::string, int32_t> made = {
        {"qx_kes", 1},     {"qx_bitmap", 1}, {"qx_base", 1},   {"qx_scn3d", 1},  {"qx_obj3d", 1},
        {"qx_world3d", 1}, {"qx_eng3d", 1},  {"qx_xarray", 1}, {"qx_winbox", 4}, {"qx_network", 2},
        {"qx_plugin", 1},  {"qx_virtualmem", 1}};
    const auto at = made.find(module);
    return at == made.end() ? 0 : at->second;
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
  void* of(const std::string& form, int32_t kind) {
    const std::string module = twrecordmodule(form);
    if (module == "qx_kes") return own;
    if (module == "qx_bitmap") return bitmaps.emplace_back(qx_bitmap_create("walk", 16, 16, 16));
    if (module == "qx_base") return levels.emplace_back(qx_base_new());
    if (module == "qx_world3d") return worlds.emplace_back(qx_world3d_createemptyworld3d());
    if (module == "qx_eng3d") return zlists.emplace_back(qx_eng3d_newzlist());
    if (module == "qx_xarray") return arrays.emplace_back(qx_xarray_newarray(4, "scripttouch", __LINE__));
    if (module == "qx_scn3d" || module == "qx_obj3d") {
      qx_tscn3d* s = scenes.emplace_back(qx_scn3d_new());
      qx_scn3d_createbox(s, "walk", 0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 4.0f, 0, 2, 255, 255, 255, 255);
      return module == "qx_scn3d" ? static_cast<void*>(s) : static_cast<void*>(s->objects[0]);
    }
    if (module == "qx_winbox" && kind == 0) return windows.emplace_back(qx_winbox_toolwindow("walk", 8, 4, -1, -1));
    if (module == "qx_winbox" && kind == 1) {
      qx_ttreeselect* t = trees.emplace_back(qx_winbox_createtreeselect());
      qx_winbox_addtreeselect(t, 1, "walk", -1);
      return t;
    }
    if (module == "qx_winbox" && kind == 2) {
      static const char lines[] = "walk\nabc\n";
      return documents.emplace_back(qx_winbox_texteditorcreatefrombuffer(lines, sizeof lines - 1));
    }
    if (module == "qx_winbox" && kind == 3) return menus.emplace_back(qx_winbox_createmenu());
    if (module == "qx_network" && kind == 0)
      return connections.emplace_back(qx_network_clientconnect(loopback().c_str()));
    if (module == "qx_network" && kind == 1)
      return stacks.emplace_back(qx_network_stackclientconnect(loopback().c_str()));
    if (module == "qx_plugin")
      return callbacks.emplace_back(qx_plugin_callbackinsert("walk", reinterpret_cast<void (*)()>(+[] {})));
    if (module == "qx_virtualmem") return ranges.emplace_back(qx_virtualmem_scriptnew(4096, 65536, 16));
    return nullptr;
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

// What a one-line script made, left in $a5: a record that is a script's own.
void* twscriptmade(const char* source) {
  qx_tkesclass* c = qx_test_kesasm("Maker", source);
  if (!c) return nullptr;
  qx_kestools_ginstall(c);
  qx_kes_execute(c, 0, 0, 0, 0);
  void* made = qx_from32(qx_kes_getvariablevoid(3 * 5 + 2));
  qx_kes_free(c);
  return made;
}

// A live record of each module whose records a script frees, made as the
// module's own maker makes it.
const std::map<std::string, std::function<void*()>>& twmakers() {
  static const std::map<std::string, std::function<void*()>> makers = {
      {"qx_bitmap", [] { return static_cast<void*>(qx_bitmap_create("free", 16, 16, 16)); }},
      {"qx_base", [] { return static_cast<void*>(qx_base_new()); }},
      {"qx_scn3d", [] { return static_cast<void*>(qx_scn3d_new()); }},
      {"qx_world3d", [] { return static_cast<void*>(qx_world3d_createemptyworld3d()); }},
      {"qx_eng3d", [] { return static_cast<void*>(qx_eng3d_newzlist()); }},
      {"qx_xarray", [] { return static_cast<void*>(qx_xarray_newarray(4, "scripttouch", __LINE__)); }},
      {"qx_treenode", [] { return static_cast<void*>(qx_treenode_new()); }},
      {"qx_videostream", [] { return static_cast<void*>(qx_videostream_new()); }},
      {"qx_sound", [] { return static_cast<void*>(qx_sound_create("free", 22050, 0, 16)); }},
      {"qx_grapheditor", [] { return static_cast<void*>(qx_grapheditor_new()); }},
      {"qx_field", [] { return static_cast<void*>(qx_field_new()); }},
      {"qx_material3d", [] { return static_cast<void*>(qx_material3d_new()); }},
      {"qx_path", [] { return static_cast<void*>(qx_path_new()); }},
      {"qx_pathfind", [] { return static_cast<void*>(qx_pathfind_new()); }},
      {"qx_eventbox", [] { return static_cast<void*>(qx_eventbox_new()); }},
      {"qx_light", [] { return static_cast<void*>(qx_light_new()); }},
      {"qx_hashtable", [] { return static_cast<void*>(qx_hashtable_new8()); }},
      {"qx_importer3d", [] { return static_cast<void*>(qx_importer3d_new()); }},
      {"qx_automat", [] { return static_cast<void*>(qx_automat_new()); }},
      {"qx_player", [] { return static_cast<void*>(qx_player_new()); }},
      {"qx_memarray", [] { return twscriptmade("callcfunction qx_memarray_new, $a5, 16, 4\nend 0\n"); }},
  };
  return makers;
}

}  // namespace

TEST_F(qx_scripttouch, every_free_of_a_record_refuses_a_second_free_with_its_modules_words) {
  // The operations that free a record, and which parameter.
  struct twfree {
    twop op;
    size_t at;
    std::string module;
  };
  std::vector<twfree> frees;
  for (const twop& o : twtable())
    for (size_t i = 0; i < o.params.size(); ++i) {
      const std::string& f = o.params[i].form;
      if (f.size() > 5 && f.compare(f.size() - 5, 5, ".free") == 0) frees.push_back({o, i, twrecordmodule(f)});
    }
  ASSERT_GT(frees.size(), 40u);
  qx_sys_setdebugmode(0);
  const qx_test_dialogsclosed dialogs;
  std::vector<std::string> walked, unwalked;
  for (const twfree& f : frees) {
    SCOPED_TRACE(f.op.name);
    // Records of other kinds, or a free that frees what only its container
    // holds (a scene of a world, a block of a pool), are not made here.
    bool single = !f.module.empty() && twmakers().count(f.module);
    for (size_t i = 0; i < f.op.params.size(); ++i)
      single = single && (i == f.at || twrecordmodule(f.op.params[i].form).empty());
    if (!single) {
      unwalked.push_back(f.op.name + " (" + f.op.params[f.at].form + ")");
      continue;
    }
    std::string call = "callcfunction " + f.op.name;
    for (size_t i = 0; i < f.op.params.size(); ++i) {
      const std::string& t = f.op.params[i].type;
      const char* bank = t == "int" || t == "rint" ? "$d" : t == "float" || t == "rfloat" ? "$f" : "$a";
      call += ", " + std::string(bank) + std::to_string(10 + i);
    }
    std::string error;
    qx_tkesclass* c =
        qx_test_kesasm("Free", (call + "\nmov $d9, 77\n" + call + "\nmov $d8, 77\nend 0\n").c_str(), &error);
    ASSERT_NE(c, nullptr) << error;
    qx_kestools_ginstall(c);
    for (int32_t r = 3 * 8; r < 3 * 40; ++r) qx_kes_setvariablevoid(r, 0);
    void* record = twmakers().at(f.module)();
    ASSERT_NE(record, nullptr);
    qx_kes_setvariablevoid(3 * static_cast<int32_t>(10 + f.at) + 2, qx_to32(record));
    const std::vector<std::string> said = qx_test_printed([&] { qx_kes_execute(c, 0, 0, 0, 0); }, true);
    const std::string text = qx_test_joined(said);
    if (std::count(said.begin(), said.end(), "Kes execution error detected:") == 2 &&
        text.rfind(f.op.name + "() error: not a live record of " + f.module + ": ", 0) == 0) {
      // Another record of the module (a stream's player, not the stream).
      unwalked.push_back(f.op.name + " (another record of " + f.module + ")");
      qx_kes_free(c);
      continue;
    }
    EXPECT_EQ(qx_kes_getvariableint(3 * 9), 77) << text;
    EXPECT_EQ(qx_kes_getvariableint(3 * 8), 77) << "the script goes on after the second free\n" << text;
    EXPECT_EQ(std::count(said.begin(), said.end(), "Kes execution error detected:"), 1) << "the second free only\n"
                                                                                          << text;
    EXPECT_EQ(text.rfind(f.op.name + "() error: not a live record of " + f.module + ": ", 0), 0u) << text;
    qx_kes_free(c);
    walked.push_back(f.op.name);
  }
  std::string list;
  for (const std::string& u : unwalked) list += "  not walked: " + u + "\n";
  std::printf("%zu of %zu frees walked\n%s", walked.size(), frees.size(), list.c_str());
}
