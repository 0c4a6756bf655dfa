// The class loader on arbitrary bytes: a class file (or a packed one) either
// loads or is refused; a loaded class links, lists and frees without reading
// outside its records.
#include <cstddef>
#include <cstdint>

#include "qx_filememory.h"
#include "qx_fuzz_caps.h"
#include "qx_kes.h"
#include "qx_kesstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > qx_fuzzcap("kesx")) return 0;
  qx_filememory_directinstall("fuzz.kex", data, static_cast<int32_t>(size));
  qx_tkesclass* c = qx_kes_load("fuzz.kex");
  qx_filememory_uninstall("fuzz.kex");
  if (c) {
    char position[512], mnemonic[512], operands[512], source[512];
    for (int32_t i = 0; i < c->nbinstruction && i < 4096; ++i)
      qx_kes_disassemble(c, i, position, mnemonic, operands, source);
    // A second copy of the same classes exercises relinks across groups.
    qx_filememory_directinstall("fuzz.kex", data, static_cast<int32_t>(size));
    qx_tkesclass* again = qx_kes_load("fuzz.kex");
    qx_filememory_uninstall("fuzz.kex");
    qx_kes_freelink(c);
    if (again) qx_kes_free(again);
  }
  qx_kes_machine.calltop = 0;
  qx_kes_machine.datatop = 0;
  qx_kes_freeall();
  return 0;
}
