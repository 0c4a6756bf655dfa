// The linker's first link on arbitrary compiled classes: operand texts,
// opcodes, counts and element types from the input; the class links, relinks
// after a second class arrives and leaves, and frees.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qx_fuzz_caps.h"
#include "qx_kes.h"
#include "qx_mem.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_kesstate.h"

namespace {

const char kFile[] = "fuzz/fuzz_keslink";

// One compiled class from the input: each line "opcode text text ...",
// opcodes and element types taken from the first bytes of the line.
qx_tkesclass* build(const char* name, const uint8_t* data, size_t size) {
  // Cleared memory matters: the label pointer and the counts start at zero and grow from there.
  // The caller must pass at least one byte, since data[0] is read below.
  auto* c = static_cast<qx_tkesclass*>(qx_mem_clearalloc(sizeof(qx_tkesclass), kFile, __LINE__));
  qx_str_copy(c->name, name);
  qx_kes_createregisters();
  qx_kes_insertvariable(c, "fuzz::v", data[0] % 5, 0);
  c->labelname = qx_stringarray_new();
  c->operandname = qx_stringarray_new();
  int32_t lines = 1;
  for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
  // One record per line plus a cleared spare: "a\nb" counts 2 lines and gets 3 records.
  c->instruction = static_cast<qx_tkesinstruction*>(
      qx_mem_clearalloc(static_cast<uint32_t>(lines + 1) * sizeof(qx_tkesinstruction), kFile, __LINE__));
  size_t at = 0;
  while (at < size && c->nbinstruction < lines) {
    size_t end = at;
    while (end < size && data[end] != '\n') ++end;
    qx_tkesinstruction& in = c->instruction[c->nbinstruction];
    // An empty line still makes an instruction, with opcode 1; otherwise the first byte gives 0 to
    // 79.
    in.opcode = end > at ? data[at] % 80 : 1;
    char text[512];
    int32_t count = 0;
    qx_tkesoperand ops[8] = {};
    // Texts start right after the opcode byte, so "Aab cd" gives "ab" and "cd", while "A ab" gives
    // an empty text first. At most eight are kept.
    for (size_t p = at + 1; p < end && count < 8;) {
      size_t q = p;
      while (q < end && data[q] != ' ') ++q;
      size_t n = q - p < 511 ? q - p : 511;
      std::memcpy(text, data + p, n);
      text[n] = 0;
      int32_t e = qx_stringarray_insertstring(c->operandname, text);
      // A refused text takes no slot, so operands stay contiguous.
      if (e >= 0) {
        // Ties the name back to its instruction index and operand position.
        qx_stringarray_setuservalue(c->operandname, e, c->nbinstruction);
        qx_stringarray_setuserid(c->operandname, e, count);
        ops[count].name = e;
        // For a text starting with 'a' (97), the element type is 12 and the byte offset 97.
        ops[count].elementtype = data[p] % 17;
        ops[count].byteoffset = data[p];
        ++count;
      }
      p = q + 1;
    }
    if (count) {
      in.operand = static_cast<qx_tkesoperand*>(qx_mem_alloc(static_cast<uint32_t>(count) * sizeof(qx_tkesoperand), kFile, __LINE__));
      std::memcpy(in.operand, ops, static_cast<size_t>(count) * sizeof(qx_tkesoperand));
    }
    in.nboperand = count;
    // The first operand's text also becomes a label name; a label record is added only if the
    // insert succeeds, one per name taken.
    if (count && qx_stringarray_insertstring(c->labelname, qx_stringarray_getstring(c->operandname, ops[0].name)) >= 0) {
      auto* l = static_cast<qx_tkeslabel*>(qx_mem_realloc(c->label, static_cast<uint32_t>(c->nblabel + 1) * sizeof(qx_tkeslabel), kFile, __LINE__));
      c->label = l;
      // Taken before nbinstruction is raised: at instruction 3 the value is 0 to 4. On the last
      // line it can reach the spare record, still inside the array.
      c->label[c->nblabel++] = {data[at] % (c->nbinstruction + 2), 0};
    }
    ++c->nbinstruction;
    at = end + 1;
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > qx_fuzzcap("keslink")) return 0;
  qx_kes_machine.compiling = build("fuzz", data, size);
  qx_kes_finishprecompilation();
  // The same bytes again, under a name that differs only in case.
  qx_kes_machine.compiling = build("Fuzz", data, size);
  qx_tkesclass* second = qx_kes_finishprecompilation();
  char position[512], mnemonic[512], operands[512], source[512];
  for (int32_t k = 0; k < qx_kes_getnbclass(); ++k)
    for (int32_t i = 0; i < qx_kes_getindexedclass(k)->nbinstruction; ++i)
      qx_kes_disassemble(qx_kes_getindexedclass(k), i, position, mnemonic, operands, source);
  qx_kes_free(second);
  qx_kes_freeall();
  return 0;
}
