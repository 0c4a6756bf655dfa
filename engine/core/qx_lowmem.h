// qx_lowmem: the low-level heap manager, bottom layer of all engine memory.
//
// Large heaps come from the driver's system memory (below 4 GiB) and are cut
// into blocks. Each block is preceded by a 52-byte header holding its list and
// address links (32-bit addresses), its size, an allocation id, the tail of
// the caller's source path and line, and a CRC-32 of the first 48 header bytes.
// Every header change recomputes its CRC; debug mode 1 checks the headers it
// touches and fills fresh and freed data with 0x88, debug mode 2 also checks
// every header on each call. Damage and exhaustion end the program through the
// fatal report, which a test or tool can take over with
// qx_lowmem_setcrccallback. Before qx_lowmem_init (and after qx_lowmem_reset)
// every operation falls back to the driver's memory without headers.
// Uses: qx_driver (system memory, exit, message box), qx_sys (debug mode),
// qx_dsp (CRC, fill, move), qx_winbox (console), qx_mem (install/uninstall).
// No lock: one thread at a time.
#pragma once

#include <cstdint>

// First 20 bytes of every heap.
struct qx_tlowmemheap {
  uint32_t flags;      // bit 0: memory supplied by the caller, never given back;
                       // bit 1: the back end's own memory (a hook's was refused)
  uint32_t size;       // bytes of the whole heap, this header included
  uint32_t highwater;  // largest block end offset ever reached; 72 when new
  uint32_t usedhead;   // address of the newest used block, 0 for none
  uint32_t freehead;   // address of the lowest free block, 0 for none
};

// The 52 bytes in front of every block's data. Links are 32-bit addresses
// (every heap lies in the script address space), 0 for none.
struct qx_tlowmemblock {
  uint32_t listprev;  // previous block in the used or free list
  uint32_t listnext;  // next block in that list
  uint32_t addrprev;  // block just below in the same heap
  uint32_t addrnext;  // block just above in the same heap
  uint32_t state;     // 0 free, 1 used
  uint32_t size;      // bytes of the block, header included; a multiple of 4
  int32_t id;         // allocation counter when the header was stamped
  char file[16];      // last 15 characters of the caller's source path
  int32_t line;       // caller's source line; 0 for the block of a new heap
  uint32_t check;     // CRC-32 of the 48 bytes above
};
static_assert(sizeof(qx_tlowmemheap) == 20, "heap header is 20 bytes");
static_assert(sizeof(qx_tlowmemblock) == 52, "block header is 52 bytes");

// Fatal-report hook: receives the message and the guilty header (or null).
// When set nothing is printed; the program then ends through the driver.
typedef void (*qx_tlowmemcrccallback)(const char* message, qx_tlowmemblock* block);
// Watch callback: called with the header of the allocation whose id is watched.
typedef void (*qx_tlowmemidcallback)(qx_tlowmemblock* block);

// ---- Install ----

// Installs with a first heap of size bytes (shrinking by an eighth per failed
// try); size 0 only clears the state. Also installs qx_mem.
void qx_lowmem_init(uint32_t size);
// Uninstalls qx_mem, gives back every heap not supplied by a caller.
void qx_lowmem_reset();
// Adds caller memory as a heap; it must lie in the script address space.
void qx_lowmem_addcustomheap(void* memory, int32_t size);
qx_tlowmemheap* qx_lowmem_getprimaryheap();
// Heap searched first by allocations; null for none.
void qx_lowmem_setprimaryheap(qx_tlowmemheap* heap);

// ---- Blocks ----

// Verifies the CRC of every header, heap by heap, free list then used list.
void qx_lowmem_checkall(const char* file, int32_t line);
void* qx_lowmem_alloc(uint32_t size, const char* file, int32_t line);
// size + alignment bytes; the result lies 1 to alignment bytes above the
// block start, the pad reading 0x00 then 0xFF up to it. Null for alignment <= 0.
void* qx_lowmem_allocalign(uint32_t size, int32_t alignment, const char* file, int32_t line);
// Best fit in the given heap only; a new heap is added when nothing fits.
void* qx_lowmem_allocheap(qx_tlowmemheap* heap, uint32_t size, const char* file, int32_t line);
void qx_lowmem_dealloc(void* block, const char* file, int32_t line);
void qx_lowmem_deallocalign(void* block, const char* file, int32_t line);
void* qx_lowmem_clearalloc(uint32_t size, const char* file, int32_t line);
void* qx_lowmem_clearallocalign(uint32_t size, int32_t alignment, const char* file, int32_t line);
// Always moves: a new block first, then the old data copied and freed.
void* qx_lowmem_realloc(void* block, uint32_t size, const char* file, int32_t line);
void* qx_lowmem_copyalloc(const void* source, uint32_t size, const char* file, int32_t line);
// Data bytes of the block (size minus 52); 0 when not installed, null or
// outside every heap.
// Failure injection, for tests: the n-th allocation from now (1: the next)
// gives null as if memory had run out, without the fatal report, and with
// repeat every allocation after it too; n = 0 turns it off. Every caller's
// out-of-memory path can so be walked.
void qx_lowmem_setfailure(int32_t n, int32_t repeat);

uint32_t qx_lowmem_getblocksize(const void* block);
// 1 when block is the data of a block in use of an installed heap: inside a
// heap, its header marked used, and its neighbours by address pointing back
// at it. Nothing is read outside the heaps, so any pointer may be asked
// about (a free handed a pointer into a block, or past it, is refused).
int32_t qx_lowmem_isblock(const void* block);
uint32_t qx_lowmem_getblocksizealign(const void* block);
// The data of the block in use holding address (any pointer may be asked
// about): its start, and in *size its data bytes; null (size 0) when the
// address lies in no block in use. Found in the heap's index of its blocks
// in use by address (a search costing the logarithm of their number), never
// by trusting the bytes around the address, so a header a script wrote into
// its own block is not taken. With marked, whether the block is marked
// (qx_lowmem_markblock).
void* qx_lowmem_getblockat(const void* address, uint32_t* size, uint32_t* marked = nullptr);
// Marks the block in use whose data start at block, in the heap's index
// (not in the block): the heap manager's own blocks, whose first word is
// its class word (qx_mem). The mark goes when the block is freed.
void qx_lowmem_markblock(void* block);
// Notes that marks of its owners (qx_owner) lie in the block in use
// holding the address, so that the block's free drops them with it. Whether
// the address lies in a heap (in a block in use or not).
bool qx_lowmem_noteowned(const void* address);

// ---- Statistics ----

int32_t qx_lowmem_getnbheap();
// Heap index and its size; other indexes give size 0 and leave *heap alone.
void qx_lowmem_getheap(int32_t index, qx_tlowmemheap** heap, uint32_t* size);
// Bytes of all heaps held (8,000,000 when not installed).
uint32_t qx_lowmem_gettotal();
uint32_t qx_lowmem_gettotalmax();
// Largest sum ever reached of the heaps' high-water offsets.
uint32_t qx_lowmem_getused();
// Sum of the free blocks' sizes, headers included (8,000,000 when not installed).
uint32_t qx_lowmem_getfree();
// Data bytes of the largest free block (8,000,000 when not installed).
uint32_t qx_lowmem_getmax();
// Sum over used blocks of their size plus 52.
uint32_t qx_lowmem_getblock();
int32_t qx_lowmem_getnumblock();
int32_t qx_lowmem_getnumfreeblock();
// The n-th used block counts from 0 over the heaps in order, newest first
// within a heap. -1 when there is none.
int32_t qx_lowmem_getid(int32_t n);
// Copies the n-th used block's file into text (16 bytes at least); 0, or -1.
int32_t qx_lowmem_getfile(char* text, int32_t n);
int32_t qx_lowmem_getline(int32_t n);
// Ten console lines of memory status.
void qx_lowmem_printstatus();
// Clamps offset and length to the bytes from address to the end of the heap
// holding it; both 0 when none does.
void qx_lowmem_getvalidaddress(const void* address, int32_t* offset, int32_t* length);

// ---- Reports ----

// Calls the callback for the allocation stamped with id (only when installed).
void qx_lowmem_setidcallback(qx_tlowmemidcallback callback, int32_t id);
// The stock watch callback: prints the block and waits for a click.
void qx_lowmem_idcallback(qx_tlowmemblock* block);
// Sets (or clears) the fatal-report hook, also before install.
void qx_lowmem_setcrccallback(qx_tlowmemcrccallback hook);
// The fatal report: hook or console report, then the driver's exit. Returns
// only when both the hook and the exit return; callers then give null.
void qx_lowmem_error(const char* message, qx_tlowmemblock* block);

// Soft scopes, for blocks whose size comes from outside data (a file, a
// peer): while one is open, a request that neither the heaps nor the
// driver's memory can give answers null after one console line ("Not enough
// memory, file:..., line:..., needed:...") instead of the fatal report, so
// that a reader returns its own failure result. Damage found in the heap
// stays fatal. Scopes nest; an end without a begin is ignored. Not script
// operations.
void qx_lowmem_softbegin();
void qx_lowmem_softend();
// Throwing scopes, for operations that fail as a whole and free what they
// made (an importer, and every script binding: qx_lowmem_scriptcallbegin
// opens one): while one is open on this thread and no soft scope is, such a
// request throws std::bad_alloc after the same console line, once the heap
// is consistent again; whoever opened the scope catches it (the binding
// glue makes it the operation's script error, and the script goes on).
// Scopes nest; an end without a begin is ignored.
void qx_lowmem_throwbegin();
void qx_lowmem_throwend();
// The out-of-memory report for a request of needed bytes: fatal, the
// console line inside a soft scope (the caller then answers null), or the
// line and std::bad_alloc inside a throwing scope.
void qx_lowmem_outofmemory(const char* file, int32_t line, uint32_t needed);
// Requests refused for lack of memory without ending the program (soft or
// thrown), and shortages operations noted themselves: a std:: container's
// std::bad_alloc turned into the operation's failure (qx_lowmem_noteshortage).
// The binding glue compares it around a call to tell an operation that ran
// short of memory from one that failed for its own reasons.
uint32_t qx_lowmem_getnbshortage();
void qx_lowmem_noteshortage();

// ---- Frees from scripts ----

// While a script binding runs (the binding glue opens these scopes, which
// nest), a free or reallocation of what is not the start of a block in use
// is refused with the script's error report and the script goes on; the
// same from native code stays the fatal report. A script call is also a
// throwing scope (above). The heap then also checks
// a block handed to its own free before it writes through the header.
void qx_lowmem_scriptcallbegin();
void qx_lowmem_scriptcallend();
// The refusal of a free or reallocation with its message: inside a script
// call one console line and the script error report naming file and line
// (then the caller gives up the free), else the fatal report.
void qx_lowmem_refuse(const char* message, const void* block, const char* file, int32_t line);

// ---- Script operations ----

#include "qx_kestraits.h"

// Registers the operations below into c (into the plug-in registry for null).
int32_t qx_lowmem_ginstall(qx_tkesclass* c);

// Registered by qx_lowmem_ginstall in this order. Blocks and the primary
// heap are pointer results; procedures answer 0.
#define QX_LOWMEM_GFUNCS(X)                                                                                        \
  X(qx_lowmem_ginstall) X(qx_lowmem_init) X(qx_lowmem_reset) X(qx_lowmem_addcustomheap)                            \
  X(qx_lowmem_getprimaryheap) X(qx_lowmem_setprimaryheap) X(qx_lowmem_checkall) X(qx_lowmem_alloc)                 \
  X(qx_lowmem_allocalign) X(qx_lowmem_allocheap) X(qx_lowmem_dealloc) X(qx_lowmem_deallocalign)                    \
  X(qx_lowmem_clearalloc) X(qx_lowmem_clearallocalign) X(qx_lowmem_realloc) X(qx_lowmem_copyalloc)                 \
  X(qx_lowmem_getblocksize) X(qx_lowmem_getblocksizealign) X(qx_lowmem_getnbheap) X(qx_lowmem_getheap)             \
  X(qx_lowmem_gettotal) X(qx_lowmem_gettotalmax) X(qx_lowmem_getused) X(qx_lowmem_getfree) X(qx_lowmem_getmax)     \
  X(qx_lowmem_getblock) X(qx_lowmem_getnumblock) X(qx_lowmem_getnumfreeblock) X(qx_lowmem_getid)                   \
  X(qx_lowmem_setidcallback) X(qx_lowmem_idcallback) X(qx_lowmem_setcrccallback) X(qx_lowmem_getfile)              \
  X(qx_lowmem_getline) X(qx_lowmem_printstatus) X(qx_lowmem_getvalidaddress)

// Operations taking a file and line get the running script's class name +
// ".kes" and line there; the number is the index of the file parameter.
#define QX_LOWMEM_SOURCED(X)                                                                                       \
  X(qx_lowmem_checkall, 0) X(qx_lowmem_alloc, 1) X(qx_lowmem_allocalign, 2) X(qx_lowmem_allocheap, 2)             \
  X(qx_lowmem_dealloc, 1) X(qx_lowmem_deallocalign, 1) X(qx_lowmem_clearalloc, 1) X(qx_lowmem_clearallocalign, 2) \
  X(qx_lowmem_realloc, 2) X(qx_lowmem_copyalloc, 2)
#define QX_LOWMEM_SOURCETRAIT(fn, at) template <> inline constexpr int32_t qx_kes_bindsource<fn> = at;
QX_LOWMEM_SOURCED(QX_LOWMEM_SOURCETRAIT)
#undef QX_LOWMEM_SOURCETRAIT

// A running script's code, variables and records are blocks of this heap:
// the operations that would take the heap away from under it (its install
// anew and its reset, a heap laid into memory the script may free, the
// free lists forgotten, the driver's stop) are refused from scripts, said
// as "<operation>() error: ..." with the script's error report; the heap
// stays as it was and the script goes on.
void qx_lowmem_refusefromscript(const char* operation, const char* file, int32_t line);
// A script's call refused, the heap and the arguments untouched: the
// message on the console, then the script's error report naming file and
// line; the script goes on.
void qx_lowmem_scriptrefuse(const char* message, const char* file, int32_t line);
// The same with the message "<operation>() error: <reason>: 0x<address>".
void qx_lowmem_scriptrefuseat(const char* operation, const char* reason, const void* address, const char* file,
                              int32_t line);
// The bytes a script may reach from an address: to the end of the block in
// use holding it, of the heap (qx_mem_getextent: a pool's cell, a block's
// data) or of the driver's memory a script was given
// (qx_driver_getscriptextent), so that no header or neighbour is reached;
// before the heap manager is installed, to the end of the script address
// space. 0 for null and for any other address.
uint32_t qx_lowmem_scriptroom(const void* address);
// The data of a block in use that the heap manager keeps whole, from first
// to end (qx_mem_getextent): remembered for the calling thread, so that the
// next check of an address in it (qx_lowmem_scripttouch) asks nothing more
// until a block ends.
void qx_lowmem_rememberroom(const void* first, const void* end);
// Whether a script's operation may read (or write) size bytes at address:
// they lie within qx_lowmem_scriptroom of it. Refused as above otherwise,
// with "no room for <size> bytes in a block in use" for a write and "<size>
// bytes to read lie outside a block in use" (or "... outside the script
// address space") for a read. Nothing to touch is no refusal; a null
// address with something to touch is one.
bool qx_lowmem_scripttouch(const char* operation, const void* address, uint64_t size, bool write, const char* file,
                           int32_t line);
// qx_lowmem_scripttouch past the room found last.
bool qx_lowmem_scripttouchfound(const char* operation, const void* address, uint64_t size, bool write,
                                const char* file, int32_t line);
// The room the calling thread's check found last in a block the heap manager
// keeps whole (qx_lowmem_rememberroom): any address from first to end has
// the room to end while the count of blocks ended stays at changes. Read
// where every script call is checked, inline.
struct qx_tlowmemroom {
  uint64_t changes = ~0ull;
  uintptr_t first = 0, end = 0;
};
extern thread_local constinit qx_tlowmemroom qx_lowmem_roomfound;
// Counts the frees and the heaps built, come or gone: what may end a block
// in use.
extern constinit uint64_t qx_lowmem_blocksended;

// A script's calls hand the same block over again and again.
inline bool qx_lowmem_scripttouch(const char* operation, const void* address, uint64_t size, bool write,
                                  const char* file, int32_t line) {
  if (size == 0) return true;
  const uintptr_t a = reinterpret_cast<uintptr_t>(address);
  const qx_tlowmemroom& room = qx_lowmem_roomfound;
  if (room.changes == qx_lowmem_blocksended && a >= room.first && a < room.end && size <= room.end - a) return true;
  return qx_lowmem_scripttouchfound(operation, address, size, write, file, line);
}
// The characters of the text at address, in units of unit bytes, before
// its end (0 for null): its end lies within the room there, or the room
// holds at least most units (a whole text, which an operation reads no
// further than: then most - 1). Refused as above otherwise ("a text without
// its end in a block in use").
bool qx_lowmem_scripttext(const char* operation, const void* address, uint32_t unit, uint32_t most,
                          uint32_t* length, const char* file, int32_t line);
// qx_lowmem_scripttouch for a read (null reads nothing) and for a write.
bool qx_lowmem_scriptreadable(const char* operation, const void* source, uint32_t size, const char* file,
                              int32_t line);
bool qx_lowmem_scriptwritable(const char* operation, void* destination, uint32_t size, const char* file,
                              int32_t line);
// Whether a script may free or move the block: the block in use holding
// the address is the script's own, carrying no mark of an owner (qx_owner:
// a live record of a module, which frees it; a block a record holds; a
// block a record keeps a pointer into), and no record holds it (qx_hold).
// Refused as above naming the owner or the holder otherwise.
bool qx_lowmem_scriptreleasable(const char* operation, const void* block, const char* file, int32_t line);
// The refusal of a script's free of a block that carries the mark of an
// owner (qx_owner.h), naming it: "<operation>() error: a live record of
// <module>, which frees it: 0x<address>"; "held by <module>, which frees
// it"; "kept by <module> until it lets go".
struct qx_towner;
void qx_lowmem_scriptrefuseowner(const char* operation, const qx_towner& owner, const void* block, const char* file,
                                 int32_t line);
// A script's free, aligned free and reallocation: what the heap takes from
// any caller, but for a live record of a module (above).
void qx_lowmem_scriptdealloc(void* block, const char* file, int32_t line);
void qx_lowmem_scriptdeallocalign(void* block, const char* file, int32_t line);
void* qx_lowmem_scriptrealloc(void* block, uint32_t size, const char* file, int32_t line);
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_dealloc> = &qx_lowmem_scriptdealloc;
template <> inline constexpr int32_t qx_kes_bindsource<qx_lowmem_scriptdealloc> = 1;
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_deallocalign> = &qx_lowmem_scriptdeallocalign;
template <> inline constexpr int32_t qx_kes_bindsource<qx_lowmem_scriptdeallocalign> = 1;
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_realloc> = &qx_lowmem_scriptrealloc;
template <> inline constexpr int32_t qx_kes_bindsource<qx_lowmem_scriptrealloc> = 2;
void qx_lowmem_scriptinit(uint32_t size);
void qx_lowmem_scriptreset();
void qx_lowmem_scriptaddcustomheap(void* memory, int32_t size);
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_init> = &qx_lowmem_scriptinit;
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_reset> = &qx_lowmem_scriptreset;
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_addcustomheap> = &qx_lowmem_scriptaddcustomheap;

// What a script hands the heap is checked before the heap acts on it; what
// fails the check is refused (qx_lowmem_scriptrefuse) and the script goes
// on, where a native caller's mistake stays the heap's fatal report:
// - a heap for setprimaryheap and allocheap is one of the heaps (their
//   report's message; none is accepted as the primary heap);
// - a block for getblocksize is a block in use, and for getblocksizealign
//   an aligned pointer into one (0 otherwise);
// - the header idcallback prints is a block's in use.
void qx_lowmem_scriptsetprimaryheap(qx_tlowmemheap* heap);
void* qx_lowmem_scriptallocheap(qx_tlowmemheap* heap, uint32_t size, const char* file, int32_t line);
uint32_t qx_lowmem_scriptgetblocksize(const void* block);
uint32_t qx_lowmem_scriptgetblocksizealign(const void* block);
void qx_lowmem_scriptidcallback(qx_tlowmemblock* block);
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_setprimaryheap> = &qx_lowmem_scriptsetprimaryheap;
template <> inline constexpr bool qx_kes_bindnullok<qx_lowmem_scriptsetprimaryheap> = true;
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_allocheap> = &qx_lowmem_scriptallocheap;
template <> inline constexpr int32_t qx_kes_bindsource<qx_lowmem_scriptallocheap> = 2;
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_getblocksize> = &qx_lowmem_scriptgetblocksize;
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_getblocksizealign> = &qx_lowmem_scriptgetblocksizealign;
template <> inline constexpr auto qx_kes_bindscript<qx_lowmem_idcallback> = &qx_lowmem_scriptidcallback;

// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): the blocks and heaps the heap itself looks up among its
// own before it follows them (refusing anything else with its own
// message); a copy's source, its size; getfile's text, the 16 bytes of a
// header's file field; a clamp of an address reads nothing; the memory a
// custom heap would take is refused before anything reads it.
#define QX_LOWMEM_TOUCHES(X)                                                                                      \
  X(qx_lowmem_scriptaddcustomheap, 0, qx_kes_kept()) X(qx_lowmem_scriptsetprimaryheap, 0, qx_kes_owned("qx_lowmem")) \
  X(qx_lowmem_scriptallocheap, 0, qx_kes_owned("qx_lowmem")) X(qx_lowmem_scriptdealloc, 0, qx_kes_owned("qx_lowmem")) \
  X(qx_lowmem_scriptdeallocalign, 0, qx_kes_owned("qx_lowmem")) X(qx_lowmem_scriptrealloc, 0, qx_kes_owned("qx_lowmem")) \
  X(qx_lowmem_copyalloc, 0, qx_kes_count(1)) X(qx_lowmem_scriptgetblocksize, 0, qx_kes_owned("qx_lowmem"))    \
  X(qx_lowmem_scriptgetblocksizealign, 0, qx_kes_owned("qx_lowmem")) X(qx_lowmem_getheap, 1, qx_kes_kept())   \
  X(qx_lowmem_getfile, 0, qx_kes_fixed(16).writes().orNull()) X(qx_lowmem_getvalidaddress, 0, qx_kes_kept())   \
  X(qx_lowmem_scriptidcallback, 0, qx_kes_owned("qx_lowmem"))
QX_LOWMEM_TOUCHES(QX_KES_TOUCH)
// The record freed (qx_kestraits.h: a second free is refused).
QX_KES_FREES(qx_lowmem_scriptdealloc, 0x1)
QX_KES_FREES(qx_lowmem_scriptdeallocalign, 0x1)
