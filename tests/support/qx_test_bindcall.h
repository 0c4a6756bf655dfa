// qx_test_bindcall: a module's script operations described from its binding
// list, for the tests that call every binding with a null record: each
// entry's name, the kind it is registered as, and the operands a script
// passes after the first argument (registers for what goes by reference, 0
// for values).
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "qx_kesbind.h"

struct qx_test_bindcall {
  std::string name;
  int32_t kind;
  std::string rest;
};

template <class T>
std::string qx_test_bindoperand(size_t i) {
  const std::string n = std::to_string(8 + i);
  if constexpr (std::is_same_v<T, int32_t*>) return "$d" + n;
  else if constexpr (std::is_same_v<T, float*>) return "$f" + n;
  else if constexpr (std::is_pointer_v<T> && std::is_pointer_v<std::remove_pointer_t<T>>) return "$a" + n;
  else return "0";
}

template <auto F>
qx_test_bindcall qx_test_binddescribe(const char* name) {
  using A = typename qx_kesglue::traits<qx_kes_bindscript<F>>::args;
  qx_test_bindcall b{name, qx_kes_bindkind<F>, ""};
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((b.rest += I == 0 ? std::string() : ", " + qx_test_bindoperand<std::tuple_element_t<I, A>>(I)), ...);
  }(std::make_index_sequence<std::tuple_size_v<A>>{});
  return b;
}
