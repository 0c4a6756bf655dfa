// The page file reader on arbitrary bytes, through a memory file: every
// zone and label it keeps is read back and the page is updated once.
#include <cstddef>
#include <cstdint>

#include "ge_cursor.hpp"
#include "ge_page.hpp"
#include "qx_filememory.h"
#include "qx_fuzz_caps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("ge_page")) return 0;
  qx_filememory_directinstall("fuzz.pge", data, static_cast<int32_t>(size));
  ge_page* page = new ge_page();
  page->load("fuzz.pge");
  qx_filememory_uninstall("fuzz.pge");
  for (int32_t i = 0; i < page->getnbevent(); ++i) {
    if (page->findevent(page->getevent(i)->name) > i) __builtin_trap();
    page->isinevent(i, page->geteventx1(i), page->geteventy2(i));
  }
  for (int32_t i = 0; i < page->getnblabel(); ++i)
    if (page->findlabel(page->getlabel(i)->name) > i) __builtin_trap();
  page->update();
  delete page;
  ge_cursor::deleteinstance();
  return 0;
}
