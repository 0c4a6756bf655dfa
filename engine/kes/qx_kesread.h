// qx_kesread: a read of a file by name that failed, said with the file and
// why as the operation's entry declares it (qx_kes_bindreads): after a
// script's call of the entry (qx_kesbind.h), and after a tool's own call of
// the operation, so that the tool's load is said in the same words and
// noted for the box the tool shows (qx_file_getnotread).
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <variant>

#include "qx_file.h"
#include "qx_kestraits.h"
#include "qx_lowmem.h"

namespace qx_kesglue {

// What the bytes of a file that opened were not: the operation's own words
// when it has some, else the entry's.
inline const char* contentreason(const char* (*reason)(), const char* content) {
  const char* why = reason ? reason() : nullptr;
  return why && why[0] ? why : content;
}

// After a call of an operation that reads a file by name: the failed read
// said with the file and why.
template <auto F, class R>
void saidread(const char* operation, const char* path, [[maybe_unused]] const R& result, uint32_t shortages) {
  constexpr qx_tkesbindread reads = qx_kes_bindreads<F>;
  bool failed = false;
  if constexpr (std::is_pointer_v<R>) failed = result == nullptr;
  else if constexpr (std::is_integral_v<R>) failed = result == static_cast<R>(reads.failure);
  if (!failed && !reads.unopened) return;
  qx_file_reportread(operation, path, failed ? 1 : 0, reads.emptyok ? 1 : 0, contentreason(reads.reason, reads.content),
                     shortages);
}

}  // namespace qx_kesglue

// F called with the arguments, a failed read said under the operation's
// name (the text of F's name, as its entry is named): F's result.
template <auto F, class... A>
auto qx_kes_readsaid(const char* operation, A... args) {
  constexpr qx_tkesbindread reads = qx_kes_bindreads<F>;
  static_assert(reads.name >= 0 && reads.name < static_cast<int32_t>(sizeof...(A)), "F reads a file by name");
  const char* path = std::get<static_cast<size_t>(reads.name)>(std::tuple<A...>(args...));
  const uint32_t shortages = qx_lowmem_getnbshortage();
  using R = decltype(F(args...));
  if constexpr (std::is_void_v<R>) {
    F(args...);
    qx_kesglue::saidread<F>(operation, path, std::monostate{}, shortages);
  } else {
    R r = F(args...);
    qx_kesglue::saidread<F>(operation, path, r, shortages);
    return r;
  }
}
// The same, F named once.
#define QX_KES_READSAID(f, ...) qx_kes_readsaid<f>(#f, __VA_ARGS__)
