// The Kes compiler against Lua 5.4's compiler, each reading the same
// generated program from a file, as a user runs them: the engine reads a
// source through its file API and compiles it (qx_kestools_precompilefile,
// as the tools compile a file); `luac5.4 -p` makes a state, loads the file
// (luaL_loadfile) and drops it. Programs at 10,000, 50,000 and 100,000 lines
// (lines per second; the growth should stay linear): a function of a few
// locals and one statement per line, each an assignment of a left-to-right
// expression; and the same function made of blocks of the whole language
// (if/elseif/else, for/next, select/case, while/wend), which lower into
// several generated lines each. Then programs of many functions (1,000,
// 10,000 and 100,000 lines, 23 lines a function: two arguments, locals,
// if/elseif/else, for, while and a call of the function before); the time
// per line should stay the same at every size. These are also compiled a
// process each, as from a shell: `luac5.4 -p <file>` against this program
// started again with `--compile <file>` (the compiler installed, the file
// compiled, nothing else), each timed by the children's processor time.
// Compiled counting loops run against Lua's. Cases run interleaved,
// repeated, on one processor (the children too), and the summary reads
// medians.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "qx_bench_median.h"
#include "qx_bench_ratio.h"
#include "qx_file.h"
#include "qx_kes.h"
#include "qx_kescompiler.h"
#include "qx_kestoolsstate.h"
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
std::string kesmain(const std::vector<std::string>& body) {
  std::string s = "declarefunction int,main\n$d9=main()\nend $d9\nfunction main\n";
  for (const char* v : {"a", "b", "c", "d", "i"}) s += std::string("dim ") + v + ",int\n";
  for (const std::string& l : body) s += l + "\n";
  return s + "return a\nendfunction\n";
}

std::string kesprogram(int32_t lines) {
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

std::string kesblocks(int32_t lines) {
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

// The functions of a program of about lines lines, 23 to a function.
int32_t functioncount(int32_t lines) { return lines / 23 > 0 ? lines / 23 : 1; }

std::string kesfunctions(int32_t lines) {
  const int32_t n = functioncount(lines);
  std::string d;
  auto add = [&](const std::string& s) { d += s + "\n"; };
  for (int32_t k = 0; k < n; ++k) add("declarefunction int,f" + std::to_string(k) + ",int,a,int,b");
  for (const char* s : {"declarefunction int,main", "$d9=main()", "end $d9", "function main", "dim r,int"}) add(s);
  add("r=f" + std::to_string(n - 1) + "(5,9)");
  for (const char* s : {"return r", "endfunction"}) add(s);
  for (int32_t k = 0; k < n; ++k) {
    add("function f" + std::to_string(k) + ",a,b");
    for (const char* s : {"dim x,int", "dim y,int", "dim i,int"}) add(s);
    add("x=a+" + std::to_string(k % 13));
    for (const char* s : {"y=b+2", "if x,<,y", "x=x+1", "elseif y,==,3,or,x,>,b", "y=y-1", "else", "x=x-y", "endif",
                          "for i,0,>=,3,1", "y=y+i", "next", "while x,>,100", "x=x-7", "wend"})
      add(s);
    if (k > 0) add("x=f" + std::to_string(k - 1) + "(x,y)");
    add("return x");
    add("endfunction");
  }
  return d;
}

std::string luafunctions(int32_t lines) {
  const int32_t n = functioncount(lines);
  std::string s;
  for (int32_t k = 0; k < n; ++k) {
    s += "function f" + std::to_string(k) + "(a, b)\nlocal x, y, i = 0, 0, 0\n";
    s += "x = a + " + std::to_string(k % 13) + "\n";
    s += "y = b + 2\nif x < y then\nx = x + 1\nelseif y == 3 or x > b then\ny = y - 1\nelse\nx = x - y\nend\n"
         "for i = 0, 2 do\ny = y + i\nend\nwhile x > 100 do\nx = x - 7\nend\n";
    if (k > 0) s += "x = f" + std::to_string(k - 1) + "(x, y)\n";
    s += "return x\nend\n";
  }
  s += "return f" + std::to_string(n - 1) + "(5, 9)\n";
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

// The programs, written once into a folder of their own: "<kind>_<lines>"
// with the extension "kes" or "lua".
std::string gfolder;

std::string programfile(const char* kind, int32_t lines, const char* extension) {
  return gfolder + "/" + kind + "_" + std::to_string(lines) + "." + extension;
}

void writeprograms() {
  char folder[] = "/tmp/qx_kescompile_benchXXXXXX";
  if (!mkdtemp(folder)) return;
  gfolder = folder;
  struct kind {
    const char* name;
    std::string (*kes)(int32_t);
    std::string (*lua)(int32_t);
    std::initializer_list<int32_t> sizes;
  };
  for (const kind& k : {kind{"compile", kesprogram, luaprogram, {10000, 50000, 100000}},
                        kind{"compileblocks", kesblocks, luablocks, {10000, 50000, 100000}},
                        kind{"functions", kesfunctions, luafunctions, {1000, 10000, 100000}}})
    for (int32_t lines : k.sizes) {
      std::ofstream(programfile(k.name, lines, "kes"), std::ios::binary) << k.kes(lines);
      std::ofstream(programfile(k.name, lines, "lua"), std::ios::binary) << k.lua(lines);
    }
}

void removeprograms() {
  if (gfolder.empty()) return;
  for (const char* kind : {"compile", "compileblocks", "functions"})
    for (int32_t lines : {1000, 10000, 50000, 100000})
      for (const char* extension : {"kes", "lua"}) std::remove(programfile(kind, lines, extension).c_str());
  rmdir(gfolder.c_str());
}

// Reads the source file through the engine's file API and compiles it, as
// the engine compiles a script it loads; the class, or null.
qx_tkesclass* kesfromfile(const std::string& file) {
  const int32_t size = qx_file_getsize(file.c_str());
  if (size <= 0 || qx_kestools_precompilefile(file.c_str(), size) < 0) return nullptr;
  return qx_kes_finishprecompilation();
}

// Compiles a program, lines long, from its file until the state stops.
void kescompile(benchmark::State& state, const char* kind) {
  install();
  const int32_t lines = static_cast<int32_t>(state.range(0));
  const std::string file = programfile(kind, lines, "kes");
  for (auto _ : state) {
    if (!kesfromfile(file)) state.SkipWithError("compilation failed");
    state.PauseTiming();
    qx_kes_freeall();
    state.ResumeTiming();
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void kes_compile(benchmark::State& state) { kescompile(state, "compile"); }
void kes_compileblocks(benchmark::State& state) { kescompile(state, "compileblocks"); }
void kes_functions(benchmark::State& state) { kescompile(state, "functions"); }

// The processor time of the children that ended so far, in seconds.
double childtime() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs the program with the arguments to its end, output dropped; the
// iteration's time is the child's processor time. False when it could not
// start or did not succeed.
bool runprocess(benchmark::State& state, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const double before = childtime();
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (started != 0 || waitpid(pid, &status, 0) != pid) return false;
  state.SetIterationTime(childtime() - before);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Only the reading of the source file as the compile reads it (its bytes
// whole, through the file API), the share of the file case that is not
// compiling.
void kes_readfunctions(benchmark::State& state) {
  install();
  const std::string file = programfile("functions", static_cast<int32_t>(state.range(0)), "kes");
  const int32_t size = qx_file_getsize(file.c_str());
  std::vector<char> bytes(static_cast<size_t>(size > 0 ? size : 1));
  for (auto _ : state) {
    int32_t handle = -1;
    qx_file_open(file.c_str(), &handle, QX_FILE_READ);
    if (handle < 0 || qx_file_read(handle, bytes.data(), size) != size) state.SkipWithError("the file did not read");
    if (handle >= 0) qx_file_close(handle);
  }
}

std::string gself;  // this program, for the compile-only runs

void kes_process_functions(benchmark::State& state) {
  const std::string file = programfile("functions", static_cast<int32_t>(state.range(0)), "kes");
  for (auto _ : state)
    if (!runprocess(state, {gself, "--compile", file})) state.SkipWithError("the compile run failed");
}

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
BENCHMARK(kes_functions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(kes_readfunctions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(kes_process_functions)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef QX_HAVE_LUA
// What `luac5.4 -p` does with its file: a new state, the file loaded, the
// state closed.
void luacompile(benchmark::State& state, const char* kind) {
  const int32_t lines = static_cast<int32_t>(state.range(0));
  const std::string file = programfile(kind, lines, "lua");
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    if (luaL_loadfile(L, file.c_str()) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void lua_compile(benchmark::State& state) { luacompile(state, "compile"); }
void lua_compileblocks(benchmark::State& state) { luacompile(state, "compileblocks"); }
void lua_functions(benchmark::State& state) { luacompile(state, "functions"); }

void lua_process_functions(benchmark::State& state) {
  const std::string file = programfile("functions", static_cast<int32_t>(state.range(0)), "lua");
  for (auto _ : state)
    if (!runprocess(state, {"luac5.4", "-p", file})) state.SkipWithError("luac5.4 -p failed (is lua5.4 installed?)");
}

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
BENCHMARK(lua_functions)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(lua_process_functions)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

// The compile time of the programs of many functions per line, at each
// size, and the largest as a multiple of the smallest.
void printperline(const qx_bench::cputimes& times) {
  double least = 0, most = 0;
  for (int32_t lines : {1000, 10000, 100000}) {
    auto t = times.seconds.find("kes_functions/" + std::to_string(lines));
    if (t == times.seconds.end()) continue;
    const int32_t n = functioncount(lines);
    const double perline = t->second * 1e3 / (n * 23.0 + 8);  // the case reports milliseconds
    std::printf("functions/%-6d %5d functions: %.3f us a line\n", lines, n, perline);
    if (least == 0 || perline < least) least = perline;
    if (perline > most) most = perline;
  }
  if (least > 0) std::printf("functions: slowest time a line / fastest: %.2f\n", most / least);
  for (int32_t lines : {1000, 10000, 100000}) {
    auto read = times.seconds.find("kes_readfunctions/" + std::to_string(lines));
    auto all = times.seconds.find("kes_functions/" + std::to_string(lines));
    if (read != times.seconds.end() && all != times.seconds.end() && all->second > 0)
      std::printf("functions/%-6d reading the file: %.1f%% of the Kes time\n", lines, 100.0 * read->second / all->second);
  }
}

// "<case> a process each, Kes / luac5.4 -p time ratio" from the children's
// processor times.
void printprocessratios(const qx_bench::cputimes& times) {
  for (int32_t lines : {1000, 10000, 100000}) {
    const std::string c = "process_functions/" + std::to_string(lines) + "/manual_time";
    auto kes = times.realtimes.find("kes_" + c);
    auto lua = times.realtimes.find("lua_" + c);
    if (kes != times.realtimes.end() && lua != times.realtimes.end() && lua->second > 0)
      std::printf("functions/%-6d a process each: %.1f ms / %.1f ms, Kes / luac5.4 -p time ratio: %.2f\n", lines,
                  kes->second, lua->second, kes->second / lua->second);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The compile-only run of the process cases: the compiler and the file.
  if (argc == 3 && std::string(argv[1]) == "--compile") {
    install();
    return kesfromfile(argv[2]) ? 0 : 1;
  }
  gself = argv[0];
  // The growth per line compares cases of one run: all on one processor.
  qx_bench::pinprocessor();
  writeprograms();
  std::vector<char*> args = qx_bench::withdefaults(argc, argv);
  int n = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&n, args.data());
  qx_bench::printload("before");
  qx_bench::cputimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  qx_bench::printload("after");
#ifndef QX_HAVE_LUA
  std::printf("Lua 5.4 not found at build time: the peer's cases were left out\n");
#endif
  qx_bench::printkesluaratios(times, {"compile/10000", "compile/50000", "compile/100000", "loop", "compileblocks/10000",
                                      "compileblocks/50000", "compileblocks/100000", "forloop", "functions/1000",
                                      "functions/10000", "functions/100000"}, 17);
  printprocessratios(times);
  printperline(times);
  removeprograms();
  benchmark::Shutdown();
  return 0;
}
