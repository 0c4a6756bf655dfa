// qx_owner: whose each block of the heap is, kept beside the heap's index of
// its blocks.
//
// A block a script allocated is its own: the heap's frees and reallocations
// take it. Every other block a script can name carries a mark here, at an
// address in it, from the module that owns or keeps it:
// - a record: a live record of a module, marked by whatever maker makes it
//   (through the module's live set, qx_liveset.h) and unmarked by its free;
//   its module frees it, after its owner's callback and its holders;
// - held: a block a live record holds and frees itself (a bitmap's picture,
//   a sound's samples, a container's cells), marked when a getter hands it
//   to a script (qx_kestraits.h: qx_kes_bindholds);
// - kept: a script's block a live record keeps a pointer into past the
//   call that gave it (a stepwise read's destination, a gadget's variable),
//   marked while the record keeps it; the record asks for its mark before
//   each use of the pointer.
// A script's heap free or reallocation takes only a block that carries no
// mark (qx_lowmem_scriptreleasable); one that does is refused naming who
// frees it. A mark covers the block in use holding its address (the heap's
// block, or the allocation interface's cell there) and goes with that block
// when it is freed, whoever frees it: a record whose block is freed is no
// longer live, and nothing of it is left over for the next block there.
// Marks at addresses outside every heap (records made before the heap is
// installed) stay until they are taken away.
//
// Records are made and asked about from any thread: every call locks.
#pragma once

#include <cstdint>
#include <vector>

enum : int32_t {
  QX_OWNER_NONE = 0,
  QX_OWNER_RECORD = 1,  // a live record of the module
  QX_OWNER_HELD = 2,    // a block the record holds and frees
  QX_OWNER_KEPT = 3,    // a block the record keeps a pointer into
};

struct qx_towner {
  int32_t kind = QX_OWNER_NONE;
  const char* module = nullptr;  // the record's module, or the module of the record holding the block
  const void* of = nullptr;      // a record: its module's set (one per kind of record); else the record holding it
};

// Marks the address. Marking the same again changes nothing. False when
// memory is short: nothing is marked (a maker then frees its record and
// fails as for any shortage).
bool qx_owner_mark(const void* address, const qx_towner& owner);
// Marks the start of the block in use holding the address (the heap's
// block, or the allocation interface's cell): one mark for every address a
// getter hands out of one block. Nothing (true) for an address in no block
// of a heap, whose free would leave a mark behind. False when memory is
// short, nothing marked.
bool qx_owner_markblock(const void* address, const qx_towner& owner);
// Takes that mark away from the block holding the address.
void qx_owner_unmarkblock(const void* address, int32_t kind, const void* of);
// Takes away the mark of that kind and `of` at the address, if any.
void qx_owner_unmark(const void* address, int32_t kind, const void* of);
// Takes away every mark of that kind and `of` (a holder letting go of all
// it keeps at once); a walk of every mark.
void qx_owner_unmarkall(int32_t kind, const void* of);
// Whether that mark lies at the address.
bool qx_owner_has(const void* address, int32_t kind, const void* of);
// The mark on the block in use holding the address: a record's before a
// held block's before a kept one's; kind NONE when the block carries none
// (or the address lies in no block in use).
qx_towner qx_owner_ofblock(const void* address);
// The same of the bytes [first, first + size), wherever they lie (a block
// of the driver's memory a script was given).
qx_towner qx_owner_findin(const void* first, uint64_t size);
// The records marked with that set, in the order of their addresses.
std::vector<const void*> qx_owner_records(const void* set);

// ---- For the heap ----

// The marks in [first, first + size) go: the block there was freed.
void qx_owner_dropin(const void* first, uint64_t size);
// The marks laid in the heaps go: the heaps went (an install anew, a reset).
void qx_owner_dropheaps();
// Marks now (tests: what a walk leaves behind).
int32_t qx_owner_count();
