// The Kes machine against Lua 5.4 on three loops: an integer sum, a float
// sum and a call of a native function per iteration. Each pair computes the
// same thing; the program ends with the ratio Kes time / Lua time per loop,
// from the medians of repetitions run interleaved in random order.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qx_bench_median.h"
#include "qx_bench_ratio.h"
#include "qx_kes.h"
#include "qx_test_kesasm.h"

#ifdef QX_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

constexpr int32_t kCount = 10000000;  // iterations of the sum loops
constexpr int32_t kCalls = 1000000;   // iterations of the call loop

// clang-format off
const char kIntLoop[] =
    "dim s,int\n"
    "dim i,int\n"
    "mov s,0\n"
    "mov i,1\n"
    "loop:\n"
    "add s,i\n"
    "add i,1\n"
    "iflowequ i,10000000,loop\n"
    "end s\n";

const char kFloatLoop[] =
    "dim s,float\n"
    "dim x,float\n"
    "dim i,int\n"
    "mov s,0.0\n"
    "mov x,0.0\n"
    "mov i,0\n"
    "loop:\n"
    "add x,0.5\n"
    "add s,x\n"
    "add i,1\n"
    "iflow i,10000000,loop\n"
    "end s\n";

const char kCallLoop[] =
    "dim s,int\n"
    "dim i,int\n"
    "mov s,0\n"
    "mov i,1\n"
    "loop:\n"
    "callcfunction benchadd,s,i\n"
    "mov s,$d0\n"
    "add i,1\n"
    "iflowequ i,1000000,loop\n"
    "end s\n";
// clang-format on

// The native function both machines call: the sum of two ints.
int32_t benchadd() {
  int32_t a = 0, b = 0;
  qx_kes_getargumentint(0, &a);
  qx_kes_getargumentint(1, &b);
  return a + b;
}

// Expected results: int sums wrap at 32 bits in Kes.
int32_t wrappedsum(int64_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n * (n + 1) / 2)); }

qx_tkesclass* load(const char* source) {
  static bool installed = false;
  if (!installed) {
    qx_kes_install();
    installed = true;
  }
  std::string error;
  qx_tkesclass* c = qx_test_kesasm("bench", source, &error);
  if (!c) {
    std::fprintf(stderr, "assembly failed: %s\n", error.c_str());
    std::exit(1);
  }
  qx_kes_registerintfunction(c, "benchadd", benchadd);
  return c;
}

void kes_intloop(benchmark::State& state) {
  qx_tkesclass* c = load(kIntLoop);
  for (auto _ : state) {
    qx_kes_execute(c, 0, 0, 0.0f, 0);
    if (qx_kes_getvariabledresult() != wrappedsum(kCount)) state.SkipWithError("wrong sum");
  }
  qx_kes_free(c);
}

void kes_floatloop(benchmark::State& state) {
  qx_tkesclass* c = load(kFloatLoop);
  for (auto _ : state) {
    qx_kes_execute(c, 0, 0, 0.0f, 0);
    benchmark::DoNotOptimize(qx_kes_getvariablefresult());
  }
  qx_kes_free(c);
}

void kes_callloop(benchmark::State& state) {
  qx_tkesclass* c = load(kCallLoop);
  for (auto _ : state) {
    qx_kes_execute(c, 0, 0, 0.0f, 0);
    if (qx_kes_getvariabledresult() != wrappedsum(kCalls)) state.SkipWithError("wrong sum");
  }
  qx_kes_free(c);
}

BENCHMARK(kes_intloop)->Unit(benchmark::kMillisecond);
BENCHMARK(kes_floatloop)->Unit(benchmark::kMillisecond);
BENCHMARK(kes_callloop)->Unit(benchmark::kMillisecond);

#ifdef QX_HAVE_LUA
int luaadd(lua_State* L) {
  lua_Integer a = luaL_checkinteger(L, 1), b = luaL_checkinteger(L, 2);
  lua_pushinteger(L, a + b);
  return 1;
}

// Runs a chunk that returns a function, then times calls of that function.
void lualoop(benchmark::State& state, const char* chunk) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "benchadd", luaadd);
  if (luaL_dostring(L, chunk) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_call(L, 0, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  lua_close(L);
}

void lua_intloop(benchmark::State& state) {
  lualoop(state, "return function() local s = 0 for i = 1, 10000000 do s = s + i end return s end");
}
void lua_floatloop(benchmark::State& state) {
  lualoop(state,
          "return function() local s, x = 0.0, 0.0 for i = 1, 10000000 do x = x + 0.5 s = s + x end return s end");
}
void lua_callloop(benchmark::State& state) {
  lualoop(state,
          "return function() local f, s = benchadd, 0 for i = 1, 1000000 do s = f(s, i) end return s end");
}

BENCHMARK(lua_intloop)->Unit(benchmark::kMillisecond);
BENCHMARK(lua_floatloop)->Unit(benchmark::kMillisecond);
BENCHMARK(lua_callloop)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  // Repetitions interleaved in random order, medians compared.
  qx_bench::printload("before");
  std::vector<char*> args = qx_bench::withdefaults(argc, argv);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  qx_bench::cputimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  qx_bench::printload("after");
  qx_bench::printkesluaratios(times, {"intloop", "floatloop", "callloop"}, 10);
  benchmark::Shutdown();
  return 0;
}
