// The Kes compiler against Lua 5.4's parser (luaL_loadbuffer) on the same
// generated programs at 10,000, 50,000 and 100,000 lines (lines per second;
// the growth should stay linear), and compiled counting loops against
// Lua's. The programs: a function of a few locals and one statement per
// line, each an assignment of a left-to-right expression; and the same
// function made of blocks of the whole language (if/elseif/else, for/next,
// select/case, while/wend), which lower into several generated lines each.
// Each is written once for each language.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_sys.h"
#include "qx_winbox.h"

#ifdef QX_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

// Statement i of the generated program: the same arithmetic in both
// languages (Lua parenthesised to keep the left-to-right order).
std::string kesline(int32_t i) {
  const char* v[4] = {"a", "b", "c", "d"};
  return std::string(v[i % 4]) + "=" + v[(i + 1) % 4] + "+" + std::to_string(i % 97) + "*" + v[(i + 2) % 4] + "-" +
         v[(i + 3) % 4];
}

std::string lualine(int32_t i) {
  const char* v[4] = {"a", "b", "c", "d"};
  return std::string(v[i % 4]) + "=((" + v[(i + 1) % 4] + "+" + std::to_string(i % 97) + ")*" + v[(i + 2) % 4] +
         ")-" + v[(i + 3) % 4];
}

// A Kes program: the function main of the int locals a, b, c, d and i, the
// body, and a return of a.
qx_ttexteditor* kesmain(const std::vector<std::string>& body) {
  qx_ttexteditor* d = qx_winbox_texteditornew();
  auto add = [&](const std::string& s) { qx_winbox_texteditorinsertline(d, s.c_str(), 0, 0, qx_winbox_texteditorgetnbline(d)); };
  for (const char* s : {"declarefunction int,main", "$d9=main()", "end $d9", "function main"}) add(s);
  for (const char* v : {"a", "b", "c", "d", "i"}) add(std::string("dim ") + v + ",int");
  for (const std::string& s : body) add(s);
  add("return a");
  add("endfunction");
  return d;
}

qx_ttexteditor* kesprogram(int32_t lines) {
  std::vector<std::string> body;
  for (int32_t i = 0; i < lines; ++i) body.push_back(kesline(i));
  return kesmain(body);
}

std::string luaprogram(int32_t lines) {
  std::string s = "local function main()\nlocal a, b, c, d = 0, 0, 0, 0\n";
  for (int32_t i = 0; i < lines; ++i) s += lualine(i) + "\n";
  s += "return a\nend\nreturn main()\n";
  return s;
}

// One block of statements, the same 20 lines in both languages (Lua has no
// select: an if chain on the value stands for it); the block's while is
// closed after them, and Lua's block is a do block of its own.
const char* const kKesBlock[] = {
    "if a,<,b",   "a=a+1",   "elseif b,==,3,or,c,>,d", "b=b-1",    "else",       "c=c+2", "endif",
    "for i,0,>=,3,1", "d=d+i", "next",  "select a",  "case 1",  "b=b+1",   "case 2",  "c=c+1",
    "default",    "d=d+1",   "endselect", "while c,>,100", "c=c-7",
};
const char* const kLuaBlock[] = {
    "if a < b then", "a = a + 1", "elseif b == 3 or c > d then", "b = b - 1", "else", "c = c + 2", "end",
    "for i = 0, 2 do", "d = d + i", "end", "local s = a", "if s == 1 then", "b = b + 1", "elseif s == 2 then",
    "c = c + 1", "else", "d = d + 1", "end", "while c > 100 do", "c = c - 7",
};
static_assert(std::size(kKesBlock) == 20 && std::size(kLuaBlock) == 20, "one block, the same lines");

qx_ttexteditor* kesblocks(int32_t lines) {
  std::vector<std::string> body;
  for (int32_t i = 0; i < lines; i += 21) {
    body.insert(body.end(), std::begin(kKesBlock), std::end(kKesBlock));
    body.emplace_back("wend");
  }
  return kesmain(body);
}

std::string luablocks(int32_t lines) {
  std::string s = "local function main()\nlocal a, b, c, d = 0, 0, 0, 0\n";
  for (int32_t i = 0; i < lines; i += 21) {
    // A do block per statement block keeps Lua's locals under its limit.
    s += "do\n";
    for (const char* l : kLuaBlock) s += std::string(l) + "\n";
    s += "end\nend\n";
  }
  s += "return a\nend\nreturn main()\n";
  return s;
}

void install() {
  static bool done = false;
  if (done) return;
  qx_winbox_consolinstall();
  qx_kes_install();
  // Outside debug mode: no copy of the source is kept for the debugger.
  qx_sys_setdebugmode(0);
  done = true;
}

// Compiles a program, lines long, until the state stops.
void kescompile(benchmark::State& state, qx_ttexteditor* (*program)(int32_t)) {
  install();
  const int32_t lines = static_cast<int32_t>(state.range(0));
  qx_ttexteditor* d = program(lines);
  for (auto _ : state) {
    qx_kes_precompile(d);
    qx_tkesclass* c = qx_kes_finishprecompilation();
    if (!c) state.SkipWithError("compilation failed");
    state.PauseTiming();
    qx_kes_freeall();
    state.ResumeTiming();
  }
  qx_winbox_texteditorfree(d);
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void kes_compile(benchmark::State& state) { kescompile(state, kesprogram); }
void kes_compileblocks(benchmark::State& state) { kescompile(state, kesblocks); }

// Compiles the lines once and runs the class until the state stops.
void kesrun(benchmark::State& state, std::initializer_list<const char*> lines) {
  install();
  qx_ttexteditor* d = qx_winbox_texteditornew();
  for (const char* s : lines) qx_winbox_texteditorinsertline(d, s, 0, 0, qx_winbox_texteditorgetnbline(d));
  qx_kes_precompile(d);
  qx_tkesclass* c = qx_kes_finishprecompilation();
  qx_winbox_texteditorfree(d);
  if (!c) {
    state.SkipWithError("compilation failed");
    return;
  }
  for (auto _ : state) {
    qx_kes_execute(c, 0, 0, 0.0f, 0);
    benchmark::DoNotOptimize(qx_kes_getvariabledresult());
  }
  qx_kes_freeall();
}

// The counting loop: label, add, compare-and-jump, as the compiler emits it.
void kes_loop(benchmark::State& state) {
  kesrun(state, {"declarefunction int,count", "$d9=count()", "end $d9", "function count", "dim s,int", "dim i,int",
                 "s=0", "i=1", "label again", "s=s+i", "i+=1", "iflowequ i,10000000,again", "return s", "endfunction"});
}

// A for loop as the statement lowers it, against Lua's numeric for.
void kes_forloop(benchmark::State& state) {
  kesrun(state, {"declarefunction int,count", "$d9=count()", "end $d9", "function count", "dim s,int", "dim i,int",
                 "s=0", "for(i,1,<=,10000000,1)", "s=s+i", "next", "return s", "endfunction"});
}

BENCHMARK(kes_compile)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(kes_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(kes_compileblocks)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(kes_forloop)->Unit(benchmark::kMillisecond);

#ifdef QX_HAVE_LUA
void luacompile(benchmark::State& state, std::string (*program)(int32_t)) {
  const int32_t lines = static_cast<int32_t>(state.range(0));
  std::string text = program(lines);
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    if (luaL_loadbuffer(L, text.data(), text.size(), "bench") != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void lua_compile(benchmark::State& state) { luacompile(state, luaprogram); }
void lua_compileblocks(benchmark::State& state) { luacompile(state, luablocks); }

void lua_loop(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_dostring(L, "return function() local s = 0 for i = 1, 10000000 do s = s + i end return s end") != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_call(L, 0, 1);
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  lua_close(L);
}

BENCHMARK(lua_compile)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(lua_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(lua_compileblocks)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(lua_loop)->Name("lua_forloop")->Unit(benchmark::kMillisecond);
#endif

// Keeps each run's CPU time (the median when repeated) for the ratios.
class ratioreporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[r.run_name.str()] = r.GetAdjustedCPUTime();
      else if (r.run_type == Run::RT_Iteration && !medians.count(r.run_name.str()))
        seconds[r.run_name.str()] = r.GetAdjustedCPUTime();
    }
    for (const auto& m : medians) seconds[m.first] = m.second;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ratioreporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* run : {"compile/10000", "compile/50000", "compile/100000", "loop", "compileblocks/10000",
                          "compileblocks/50000", "compileblocks/100000", "forloop"}) {
    auto kes = reporter.seconds.find(std::string("kes_") + run);
    auto lua = reporter.seconds.find(std::string("lua_") + run);
    if (kes != reporter.seconds.end() && lua != reporter.seconds.end())
      std::printf("%-15s Kes / Lua 5.4 time ratio: %.2f\n", run, kes->second / lua->second);
  }
  benchmark::Shutdown();
  return 0;
}
