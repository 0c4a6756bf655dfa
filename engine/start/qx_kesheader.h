// qx_kesheader: the standard script header's declarations, written from the
// binding lists.
//
// Every operation the script tools bind (qx_kestools_ginstall: each module's
// list in the order of qx_modules.h, then the tools' own) is declared to the
// compiler by one line
//   declareexternfunction <result>,<name>,<type>,p0,<type>,p1,...
// with the result from the kind the binding registers (int, float or void)
// and each parameter's type from the parameter the binding reads: int,
// float, string (a text by value), rint, rfloat or rvoid (by reference), and
// void for records, addresses, arrays and function ids. The file and line
// parameters a binding fills itself are not declared. The header is made
// from these lines at build time, so it cannot drift from the bindings.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "qx_kesbind.h"
#include "qx_modules.h"

namespace qx_kesheaderglue {

// The declared type of parameter I of the script form F.
template <auto F, size_t I>
std::string parametertype() {
  using T = std::tuple_element_t<I, typename qx_kesglue::traits<F>::args>;
  constexpr bool array = ((qx_kes_bindarrays<F> >> I) & 1) != 0;
  if constexpr (std::is_same_v<T, float>) return "float";
  else if constexpr (std::is_same_v<T, const char*>) return array ? "void" : "string";
  else if constexpr (std::is_same_v<T, uint32_t>) return "void";
  else if constexpr (std::is_integral_v<T>) return "int";
  else if constexpr (array) return "void";
  else if constexpr (std::is_same_v<T, int32_t*>) return "rint";
  else if constexpr (std::is_same_v<T, float*>) return "rfloat";
  else if constexpr (qx_kesglue::isbyref<T>) return "rvoid";
  else return "void";
}

// True for the file and line parameters the binding fills itself.
template <auto F, size_t I>
constexpr bool filledbybinding() {
  constexpr int32_t s = qx_kes_bindsource<F>;
  return s >= 0 && (I == static_cast<size_t>(s) || I == static_cast<size_t>(s) + 1);
}

template <auto Entry>
std::string declaration(const char* name) {
  constexpr auto F = qx_kes_bindscript<Entry>;
  constexpr int32_t kind = qx_kes_bindkind<Entry>;
  std::string line = "declareexternfunction ";
  line += kind == QX_KES_FLOAT ? "float" : kind == QX_KES_VOID ? "void" : "int";
  line += ",";
  line += name;
  int32_t n = 0;
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((filledbybinding<F, I>() ? void()
                              : void(line += "," + parametertype<F, I>() + ",p" + std::to_string(n++))),
     ...);
  }(std::make_index_sequence<qx_kesglue::traits<F>::count>{});
  return line;
}

}  // namespace qx_kesheaderglue

// One binding's declaration and the name it declares.
struct qx_tkesheaderline {
  std::string name;
  std::string line;
};

// Every declaration of the standard header, in registration order.
inline std::vector<qx_tkesheaderline> qx_kesheader_lines() {
  std::vector<qx_tkesheaderline> lines;
#define QX_KESHEADER_ENTRY(fn) lines.push_back({#fn, qx_kesheaderglue::declaration<fn>(#fn)});
#define QX_KESHEADER_MODULE(module, list, tools) \
  if (tools) {                                   \
    list(QX_KESHEADER_ENTRY)                     \
  }
  QX_ENGINE_MODULES(QX_KESHEADER_MODULE)
  QX_KESTOOLS_GFUNCS(QX_KESHEADER_ENTRY)
#undef QX_KESHEADER_MODULE
#undef QX_KESHEADER_ENTRY
  return lines;
}
