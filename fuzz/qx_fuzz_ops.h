// qx_fuzz_ops: a script operation as the script fuzz targets call it,
// through its plug-in registration: its name, its result kind and one
// argument kind per parameter, read off the binding's own signature by the
// target's mapping of parameter types to the handles it can hand over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "qx_kes.h"
#include "qx_kesbind.h"
#include "qx_plugin.h"

template <class Param>
struct qx_fuzzop {
  const char* name;
  int32_t kind;  // the binding's result kind
  std::vector<Param> params;
  qx_tcallback* entry;  // the registration, found once the modules are installed
};

// Kinds::of<T>() is the argument kind a parameter of type T takes.
template <auto F, class Kinds>
auto qx_fuzz_describe(const char* name) {
  using Param = decltype(Kinds::template of<int32_t>());
  using A = typename qx_kesglue::traits<qx_kes_bindscript<F>>::args;
  qx_fuzzop<Param> o{name, qx_kes_bindkind<F>, {}, nullptr};
  [&]<size_t... I>(std::index_sequence<I...>) {
    (o.params.push_back(Kinds::template of<std::tuple_element_t<I, A>>()), ...);
  }(std::make_index_sequence<std::tuple_size_v<A>>{});
  return o;
}

// Finds every operation's registration.
template <class Param>
void qx_fuzz_attach(std::vector<qx_fuzzop<Param>>& ops) {
  for (qx_fuzzop<Param>& op : ops) op.entry = qx_plugin_callbackgetnamedfunction(op.name);
}
