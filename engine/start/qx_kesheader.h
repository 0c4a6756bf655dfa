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

#include <algorithm>
#include <array>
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
constexpr const char* parametertype() {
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

// What parameter I of the script form F hands the operation, for the table
// of what each operation touches: the argument's kind (a value, an address
// with its declaration, a live record of a module, a whole record of a
// size) and whether the operation frees it.
struct touch {
  int32_t kind;              // qx_kesglue::VALUE, ADDRESS, ADDRESSCELL, LIVE, WHOLE
  qx_tkestouch declared;     // an address's declaration (qx_kes_bindtouch)
  const char* module;        // a live record's module
  uint32_t bytes;            // a whole record's size
  bool written;              // a whole record the operation may write
  bool frees;                // qx_kes_bindfrees
};

template <auto F, size_t I>
constexpr touch parametertouch() {
  using T = std::tuple_element_t<I, typename qx_kesglue::traits<F>::args>;
  using A = typename qx_kesglue::pick<F, T, I>::type;
  touch t{A::kind, qx_kes_bindtouch<F, static_cast<int32_t>(I)>, nullptr, 0, false,
          ((qx_kes_bindfrees<F> >> I) & 1) != 0};
  if constexpr (A::kind == qx_kesglue::LIVE) t.module = A::module;
  if constexpr (A::kind == qx_kesglue::WHOLE) {
    t.bytes = A::bytes;
    t.written = !std::is_const_v<std::remove_pointer_t<T>>;
  }
  return t;
}

// One binding's declaration as constant data: its result kind and the types
// of the parameters a script passes (null for those the binding fills), and
// what each hands the operation. The text is put together by plain
// functions: a function template building it per binding cost minutes of
// compile time over the whole list.
template <auto Entry>
struct signature {
  static constexpr auto F = qx_kes_bindscript<Entry>;
  static constexpr std::array types = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<const char*, sizeof...(I) + 1>{(filledbybinding<F, I>() ? nullptr : parametertype<F, I>())...,
                                                     nullptr};
  }(std::make_index_sequence<qx_kesglue::traits<F>::count>{});
  static constexpr std::array touches = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<touch, sizeof...(I) + 1>{parametertouch<F, I>()..., touch{}};
  }(std::make_index_sequence<qx_kesglue::traits<F>::count>{});
};

struct entry {
  const char* name;
  int32_t kind;
  const char* const* types;  // one per parameter, then a null end
  size_t count;
  const touch* touches;      // one per parameter
  qx_tkesholds holds;        // a block a record holds that the operation hands out (qx_kes_bindholds)
};

// A parameter's entry in the table of touches: what a script hands there,
// and what the operation does with it.
inline std::string touchtext(const touch& t) {
  const qx_tkestouch& d = t.declared;
  std::string text;
  if (t.kind == qx_kesglue::LIVE) {
    text = std::string("live.") + t.module;
  } else if (t.kind == qx_kesglue::WHOLE) {
    text = std::string("whole.") + (t.written ? "w." : "r.") + std::to_string(t.bytes);
  } else if (d.form == QX_KESTOUCH_BYTES || d.form == QX_KESTOUCH_TEXT || d.form == QX_KESTOUCH_NAME) {
    text = std::string(d.form == QX_KESTOUCH_BYTES ? "bytes" : d.form == QX_KESTOUCH_TEXT ? "text" : "name") +
           (d.write ? ".w" : ".r") + (d.nullok ? ".null" : "");
  } else if (d.form == QX_KESTOUCH_KEPT) {
    text = "kept";
  } else if (d.form == QX_KESTOUCH_RECORD) {
    text = std::string(d.owner >= 0 ? "cell." : d.anyblock ? "sized." : d.live ? "record." : "owned.") + d.module;
  } else {
    text = "value";
  }
  return text + (t.frees ? ".free" : "");
}

// The table line of one operation: its name, its result kind and, for each
// parameter a script passes, its type and what the operation does with it.
inline std::string touchline(const entry& e) {
  std::string line = e.name;
  line += e.kind == QX_KES_FLOAT ? "\tfloat" : e.kind == QX_KES_VOID ? "\tvoid" : "\tint";
  for (size_t i = 0; i < e.count; i++)
    if (e.types[i]) line += std::string("\t") + e.types[i] + ":" + touchtext(e.touches[i]);
  return line;
}

inline std::string declaration(const entry& e) {
  std::string line = "declareexternfunction ";
  line += e.kind == QX_KES_FLOAT ? "float" : e.kind == QX_KES_VOID ? "void" : "int";
  line += ",";
  line += e.name;
  int32_t n = 0;
  for (size_t i = 0; i < e.count; i++)
    if (e.types[i]) line += std::string(",") + e.types[i] + ",p" + std::to_string(n++);
  return line;
}

}  // namespace qx_kesheaderglue

// One binding's declaration and the name it declares.
struct qx_tkesheaderline {
  std::string name;
  std::string line;
  std::string touches;  // the line of the table of touches (qx_makekesheader --touches)
  qx_tkesholds holds;   // what it hands out of a block a record holds (qx_kes_bindholds)
};

// Every declaration of the standard header, in registration order. A module
// the script tools do not bind (third argument 0) adds nothing.
inline std::vector<qx_tkesheaderline> qx_kesheader_lines() {
  static constexpr qx_kesheaderglue::entry table[] = {
#define QX_KESHEADER_ENTRY_1(fn)                                                         \
  {#fn, qx_kes_bindkind<fn>, qx_kesheaderglue::signature<fn>::types.data(),              \
   qx_kesheaderglue::signature<fn>::types.size() - 1, qx_kesheaderglue::signature<fn>::touches.data(),             \
   qx_kes_bindholds<qx_kes_bindscript<fn>>},
#define QX_KESHEADER_ENTRY_0(fn)
#define QX_KESHEADER_MODULE(module, list, tools) list(QX_KESHEADER_ENTRY_##tools)
      QX_ENGINE_MODULES(QX_KESHEADER_MODULE) QX_KESTOOLS_GFUNCS(QX_KESHEADER_ENTRY_1)
#undef QX_KESHEADER_MODULE
#undef QX_KESHEADER_ENTRY_0
#undef QX_KESHEADER_ENTRY_1
  };
  std::vector<qx_tkesheaderline> lines;
  lines.reserve(std::size(table));
  for (const qx_kesheaderglue::entry& e : table)
    lines.push_back({e.name, qx_kesheaderglue::declaration(e), qx_kesheaderglue::touchline(e), e.holds});
  return lines;
}

// The record type names the scripts the engine writes use (the level
// editor's level script, the window editor's generated source), one
// "typedef <name>" line each and each name once: the header gives them
// ahead of the declarations. A name typed twice would fail the header's
// compilation.
inline std::vector<std::string> qx_kesheader_typedefs() {
  std::vector<std::string> lines;
  auto add = [&lines](const char* type) {
    std::string line = std::string("typedef ") + type;
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  };
#define QX_KESHEADER_TYPEDEF(type) add(#type);
  QX_BASEED_LEVELSCRIPT_TYPES(QX_KESHEADER_TYPEDEF) QX_WBEDITOR_KESTYPES(QX_KESHEADER_TYPEDEF)
#undef QX_KESHEADER_TYPEDEF
  return lines;
}

// The toolkit's window flags, "define <name>,<value>" each, with the values
// of the toolkit's own constants.
inline std::vector<std::string> qx_kesheader_defines() {
  std::vector<std::string> lines;
#define QX_KESHEADER_DEFINE(name, value) lines.push_back("define " #name "," + std::to_string(name));
  QX_WBWINDOW_FLAGS(QX_KESHEADER_DEFINE)
#undef QX_KESHEADER_DEFINE
  return lines;
}

// The class types the window editor's generated source calls through,
// "classtype <class>,<record>" each, in the list's order: a variable of a
// record type belongs to the first class type named with it.
inline std::vector<std::string> qx_kesheader_classtypes() {
  std::vector<std::string> lines;
#define QX_KESHEADER_CLASSTYPE(type, record) lines.push_back("classtype " #type "," #record);
  QX_WBEDITOR_KESCLASSTYPES(QX_KESHEADER_CLASSTYPE)
#undef QX_KESHEADER_CLASSTYPE
  return lines;
}
