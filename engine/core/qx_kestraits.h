// qx_kestraits: what a module header needs to bind its operations to scripts.
//
// Every module lists its script operations in its header and may specialise
// the traits below for some of them (a name read as written, a null record
// passed on, ...). The binding glue that reads these traits and registers the
// operations (qx_kesbind.h) is included by the module's source file only, and
// the machine itself (qx_kes.h) by nobody outside the script machine's folder
// but the modules that run scripts. This header depends on nothing, so that
// changing the machine rebuilds the machine, not the engine.
#pragma once

#include <cstdint>

// The class record a ginstall registers into (declared by the machine).
struct qx_tkesclass;

// Value classes and variable types: what the 32 bits of a cell mean.
enum : int32_t {
  QX_KES_INT = 0,
  QX_KES_FLOAT = 1,
  QX_KES_VOID = 2,
};

// ---- Binding traits (read by qx_kesbind.h), specialised per entry ----

// Result of a binding refused for a null record (0 unless the entry says -1).
template <auto F>
inline constexpr int32_t qx_kes_bindfailure = 0;
// Result when a required argument after the first is missing.
template <auto F>
inline constexpr int32_t qx_kes_bindlaterfailure = qx_kes_bindfailure<F>;
// Bit n set: parameter n is a name, read as the operand's text as written.
template <auto F>
inline constexpr uint32_t qx_kes_bindnames = 0;
// Bit n set: parameter n (a text by value) is read to its end however long
// (a message shown whole, which cuts what it cannot hold where the reader
// sees it), not cut at 511 characters.
template <auto F>
inline constexpr uint32_t qx_kes_bindwhole = 0;
// True: a null first record is passed on (the operation handles it).
template <auto F>
inline constexpr bool qx_kes_bindnullok = false;
// Bit n set: parameter n (a uint32_t* or int32_t*) is an array address, not
// a value by reference.
template <auto F>
inline constexpr uint32_t qx_kes_bindarrays = 0;
// Index of a file parameter followed by a line parameter that the binding
// fills with the running script's class name + ".kes" and line; -1: none.
template <auto F>
inline constexpr int32_t qx_kes_bindsource = -1;
// True for a record whose script form is fixed in this header, which every
// binding sees: such a record may be bound where it is only declared. Any
// other record is bound only where it is complete, that is where the header
// that declares it, and with it the record's own script form, is included
// (qx_kesbind.h refuses to compile it otherwise).
template <class T>
inline constexpr bool qx_kes_binddeclared = false;
// The machine's class record: modules register into it (ginstall) without
// seeing the machine; its script form is the general one.
template <>
inline constexpr bool qx_kes_binddeclared<qx_tkesclass> = true;
// The back ends' threads and connections, which only the back ends see
// whole, and sounds, which the driver hands to the sound device without the
// sound module's header: the general form too, wherever they are bound.
struct qx_tdriverthread;
struct qx_tdriverconnection;
struct qx_tsound;
template <>
inline constexpr bool qx_kes_binddeclared<qx_tdriverthread> = true;
template <>
inline constexpr bool qx_kes_binddeclared<qx_tdriverconnection> = true;
template <>
inline constexpr bool qx_kes_binddeclared<qx_tsound> = true;
// Text documents are named by several floors (the field, the compiler, the
// toolkit) through forward declarations: their form stands at the end of
// this header, where every binding of the type sees it, whichever headers
// its source includes.
struct qx_ttexteditor;
template <>
inline constexpr bool qx_kes_binddeclared<qx_ttexteditor> = true;
// Bit n set: argument n is required (null reported); all bits set: the
// first argument when it is a record.
template <auto F>
inline constexpr uint32_t qx_kes_bindchecked = 0xFFFFFFFFu;
// Bit n set: the operation frees parameter n (a record) or takes it over
// for a holder of its own. A record another record holds, or that the open
// 3D frame draws, is refused there with a script error naming the holder
// (qx_hold.h), and the operation is not called.
template <auto F>
inline constexpr uint32_t qx_kes_bindconsumes = 0;
// Bit n set: the operation frees the record parameter n hands it (the
// module's free of its record, a handle's close, a block's release). It is
// refused as qx_kes_bindconsumes refuses (a record another holds); a
// second free is refused as any record that is no longer live is, with its
// module's message. The script tests walk every operation marked so.
template <auto F>
inline constexpr uint32_t qx_kes_bindfrees = 0;
#define QX_KES_FREES(fn, mask) \
  template <>                  \
  inline constexpr uint32_t qx_kes_bindfrees<fn> = mask;

// ---- What an operation touches through a pointer a script hands it ----
//
// Every pointer parameter of a registered operation that reaches the
// operation as an address (a buffer, a text by reference, an array) says
// here, beside the module's binding list, how much the operation reads or
// writes through it; a record says it by its type (a live record of its
// module, or a whole record of fixed size: qx_kesbind.h). The binding
// checks the declaration before the call: the bytes lie in one block in
// use (of the heap, or of the driver's memory a script was given), else
// the call is refused with "<operation>() error: no room for N bytes in a
// block in use: 0x..." (or "N bytes to read lie outside a block in use"),
// the script's error report and the entry's failure result, and the script
// goes on. A pointer parameter left undeclared does not compile.
//
// Sizes count the elements of the pointer's type (bytes for a void
// pointer, UTF-16 units for a char16_t one):
//   qx_kes_fixed(n)            n elements
//   qx_kes_count(k)            parameter k's value (none for 0 or less)
//   qx_kes_area(k, l)          parameter k's value times parameter l's
//   qx_kes_text(k)             the text parameter k holds: its characters
//                              and its end (at most a whole text, 512)
//   qx_kes_name()              the longest name the system hands back: a
//                              whole text of 512
//   qx_kes_kept()              nothing: an address the operation keeps,
//                              compares or hands back, never follows
//   qx_kes_record(m, live)     a live record of module m (a handle it gave,
//                              a block in use of it): live answers; any
//                              other address is refused naming the module
//                              ("not a live record of <m>"); none passes on
//   qx_kes_cell(m, k, livein)  a cell in use of the container parameter k
//                              holds (a record of module m): livein
//                              answers; refused as a record otherwise
//   qx_kes_owned(m)            a live record of module m that the operation
//                              itself looks up among m's records before it
//                              follows it, refusing anything else with m's
//                              own message (the heap's frees)
//   qx_kes_extent(f, texts)    what f computes from the arguments, for the
//                              few shapes the forms above do not say (the
//                              texts whose lengths it reads in the mask)
// and, after any of them:
//   .writes()                  written (else only read)
//   .times(n)                  n elements each (a count of pixels, cells)
//   .per(n)                    n elements of the count per element touched
//   .plus(n)                   n elements more (a text's added character)
//   .also(k), .less(k)         a second text's length added, or taken away
//                              (a replacement's text against the pattern's)
//   .at(k)                     starting parameter k's value elements in
//   .from(f)                   starting as many elements in as f computes
//   .most(n)                   never more than n elements
//   .orNull()                  a null address passes on (the operation
//                              takes none on purpose); else a null one with
//                              anything to touch is refused as well
//   .sized()                   a record whose form is any block of its size
//                              (a matrix, a quaternion): its live test takes
//                              the module's own records and a script's own
//                              block of the size (qx_mem_isscriptblock)
enum : int8_t {
  QX_KESTOUCH_NONE = 0,  // undeclared
  QX_KESTOUCH_BYTES = 1,
  QX_KESTOUCH_TEXT = 2,
  QX_KESTOUCH_NAME = 3,
  QX_KESTOUCH_KEPT = 4,
  QX_KESTOUCH_RECORD = 5,
};
constexpr int32_t qx_kes_textsize = 512;  // units of a whole text, its end included

// What a declaration reads of the arguments: each parameter's value (an
// integer, or what a by-reference integer holds; a float's in real), and
// for each text parameter it measures (its mask `texts`) the characters
// before its end and the text itself, whole in its room; and the record or
// address each parameter hands the operation.
struct qx_tkesvalues {
  const int64_t* number;
  const float* real;
  const uint32_t* length;
  const void* const* text;
  const void* const* address;  // what each record or address parameter hands the operation
};

struct qx_tkestouch {
  int8_t form = QX_KESTOUCH_NONE;
  bool write = false;
  bool nullok = false;
  bool anyblock = false;           // a record any script's own block of its size stands for (sized())
  int8_t count = -1, count2 = -1;  // the parameters whose values multiply the size
  int8_t start = -1;               // the parameter whose value is the offset of the first element
  int8_t text = -1, text2 = -1;    // the texts whose lengths add
  int8_t minus = -1;               // the text whose length is taken away
  uint32_t fixed = 0;              // elements, or elements added (texts, counts)
  uint32_t unit = 1;               // elements per counted item
  uint32_t divisor = 1;            // counted items per unit
  uint32_t bound = 0;              // at most these elements; 0: no bound
  uint32_t (*extent)(const qx_tkesvalues&) = nullptr;  // the elements, computed
  int64_t (*offset)(const qx_tkesvalues&) = nullptr;   // the first element's offset, computed
  uint32_t texts = 0;              // the text parameters the declaration measures
  const char* module = nullptr;    // a record's module
  bool (*live)(const void*) = nullptr;  // whether an address is a live record of that module
  int8_t owner = -1;               // a cell's container: the parameter holding it
  bool (*livein)(const void*, const void*) = nullptr;  // whether an address is a cell in use of that container

  constexpr qx_tkestouch writes() const { qx_tkestouch t = *this; t.write = true; return t; }
  constexpr qx_tkestouch orNull() const { qx_tkestouch t = *this; t.nullok = true; return t; }
  constexpr qx_tkestouch sized() const { qx_tkestouch t = *this; t.anyblock = true; return t; }
  constexpr qx_tkestouch times(uint32_t n) const { qx_tkestouch t = *this; t.unit = n; return t; }
  constexpr qx_tkestouch per(uint32_t n) const { qx_tkestouch t = *this; t.divisor = n; return t; }
  constexpr qx_tkestouch plus(uint32_t n) const { qx_tkestouch t = *this; t.fixed += n; return t; }
  constexpr qx_tkestouch at(int8_t k) const { qx_tkestouch t = *this; t.start = k; return t; }
  constexpr qx_tkestouch from(int64_t (*f)(const qx_tkesvalues&)) const {
    qx_tkestouch t = *this;
    t.offset = f;
    return t;
  }
  constexpr qx_tkestouch most(uint32_t n) const { qx_tkestouch t = *this; t.bound = n; return t; }
  constexpr qx_tkestouch also(int8_t k) const {
    qx_tkestouch t = *this;
    t.text2 = k;
    t.texts |= 1u << k;
    return t;
  }
  constexpr qx_tkestouch less(int8_t k) const {
    qx_tkestouch t = *this;
    t.minus = k;
    t.texts |= 1u << k;
    return t;
  }
};

constexpr qx_tkestouch qx_kes_fixed(uint32_t n) {
  qx_tkestouch t;
  t.form = QX_KESTOUCH_BYTES;
  t.fixed = n;
  return t;
}
constexpr qx_tkestouch qx_kes_count(int8_t k) {
  qx_tkestouch t;
  t.form = QX_KESTOUCH_BYTES;
  t.count = k;
  return t;
}
constexpr qx_tkestouch qx_kes_area(int8_t k, int8_t l) {
  qx_tkestouch t = qx_kes_count(k);
  t.count2 = l;
  return t;
}
constexpr qx_tkestouch qx_kes_text(int8_t k) {
  qx_tkestouch t;
  t.form = QX_KESTOUCH_TEXT;
  t.text = k;
  t.texts = 1u << k;
  t.fixed = 1;  // its end
  t.bound = qx_kes_textsize;
  return t;
}
constexpr qx_tkestouch qx_kes_name() {
  qx_tkestouch t;
  t.form = QX_KESTOUCH_NAME;
  t.fixed = qx_kes_textsize;
  return t;
}
constexpr qx_tkestouch qx_kes_record(const char* module, bool (*live)(const void*)) {
  qx_tkestouch t;
  t.form = QX_KESTOUCH_RECORD;
  t.module = module;
  t.live = live;
  return t;
}
constexpr qx_tkestouch qx_kes_owned(const char* module) { return qx_kes_record(module, nullptr); }
constexpr qx_tkestouch qx_kes_cell(const char* module, int8_t k, bool (*livein)(const void*, const void*)) {
  qx_tkestouch t = qx_kes_record(module, nullptr);
  t.owner = k;
  t.livein = livein;
  return t;
}
constexpr qx_tkestouch qx_kes_kept() {
  qx_tkestouch t;
  t.form = QX_KESTOUCH_KEPT;
  return t;
}
constexpr qx_tkestouch qx_kes_extent(uint32_t (*f)(const qx_tkesvalues&), uint32_t texts = 0) {
  qx_tkestouch t;
  t.form = QX_KESTOUCH_BYTES;
  t.extent = f;
  t.texts = texts;
  return t;
}

// The declaration of parameter n of the script form F (qx_kes_bindscript):
// one QX_KES_TOUCH(fn, n, declaration) line beside the module's list.
template <auto F, int32_t N>
inline constexpr qx_tkestouch qx_kes_bindtouch{};
#define QX_KES_TOUCH(fn, n, declaration) \
  template <>                            \
  inline constexpr qx_tkestouch qx_kes_bindtouch<fn, n> = declaration;
// A block a record holds and frees itself that the operation hands a script
// (a bitmap's picture, a sound's samples, a container's cells, a line of a
// document): the result (at -1), or the address the by-reference parameter
// `at` holds after the call; held by the record parameter `by` hands over
// (-1: by the module itself), a record of `module`. The binding marks the
// block holding that address as held (qx_owner.h): a script's heap free or
// reallocation of it is refused naming the holder, and the mark goes with
// the block when its holder frees it. The script tests walk every
// operation declared so.
struct qx_tkesholds {
  int8_t at = -2;  // -2: the operation hands out no block a record holds
  int8_t by = -1;
  const char* module = nullptr;
};
template <auto F>
inline constexpr qx_tkesholds qx_kes_bindholds{};
#define QX_KES_HOLDS(fn, at, by, module) \
  template <>                            \
  inline constexpr qx_tkesholds qx_kes_bindholds<fn> = {at, by, module};
// The registered result kind when the entry has one the type does not say
// (a 32-bit handle registered as void); -1: from the result type.
template <auto F>
inline constexpr int32_t qx_kes_bindresult = -1;
// The function a binding calls when the operation's script form differs from
// its own signature (a wrapper written next to the module's list); the
// entry's other traits are then those of the wrapper. F itself by default.
template <auto F>
inline constexpr auto qx_kes_bindscript = F;
// True for an operation that says each shortage of memory it meets as it
// meets it and goes on (a mode that runs the user's commands for as long as
// it lasts): its binding does not report them again when it returns. A
// shortage that leaves the operation is still reported.
template <auto F>
inline constexpr bool qx_kes_bindsaysshortage = false;

// A file the entry reads by name. A script's call that did not read it says
// so on one error line, "<operation>() error: file not read: <path>: <why>"
// (qx_file_saynotread), counted among the command's errors, so that a text
// console ends with status 1; the result stays the operation's. Calls from
// C++ (the start-up's and the game's searches for optional files) and from
// plug-ins say nothing, nor does a read that ran short of memory (the
// shortage is said instead).
struct qx_tkesbindread {
  int32_t name = -1;    // the parameter holding the file's name; -1: the entry reads no file
  int32_t failure = 0;  // the int result of a failed read (a pointer result fails as null)
  // Why a failed read failed when the file opens with bytes in it: what the
  // bytes are not. Null: such a failure is not the file's (a target that
  // could not be written, which the operation said).
  const char* content = nullptr;
  // The operation's own words for it, preferred to content when not empty.
  const char* (*reason)() = nullptr;
  // The operation answers as if it read (a new empty document, nothing
  // changed) for a file that does not open: said then whatever the result.
  bool unopened = false;
  bool emptyok = false;  // an empty file reads as nothing, which is no failure
};
template <auto F>
inline constexpr qx_tkesbindread qx_kes_bindreads{};

// ---- Record arguments (read by qx_kesbind.h), specialised per record type ----
//
// A record pointer a script hands over is read by qx_kesglue::argument, whose
// general forms qx_kesbind.h defines: a script address, which the operation's
// declaration must then say (qx_kes_bindtouch). A record type whose script
// form says it (the whole record, of its fixed size, in one block in use; or
// a record the engine made and still holds, a live record of its module)
// declares its specialisation in the header that declares the type, after
// the type. Every binding of the type then sees the same form: a
// specialisation that only some source files see gives one template two
// bodies, and the linker keeps either of them for every binding
// (tests/support/qx_bindtraits_check.py refuses a specialisation outside a
// header).
namespace qx_kesglue {

// What an argument form hands the operation (its `kind`): a value the
// binding owns (numbers, texts by value, by-reference cells, function ids),
// a script address the operation's declaration says (or, by reference, a
// cell holding one), a live record of a module, a whole record.
enum : int32_t { VALUE = 0, ADDRESS = 1, ADDRESSCELL = 2, LIVE = 3, WHOLE = 4 };

// A module's name as a template argument (liverecord<T, find, "qx_bitmap">).
template <unsigned N>
struct modulename {
  char text[N];
  constexpr modulename(const char (&s)[N]) {
    for (unsigned i = 0; i < N; ++i) text[i] = s[i];
  }
};

// Argument n of parameter type T: read before the call, passed, written back
// after it.
template <class T, bool Name, bool Array = false>
struct argument;

// The script address of argument n as a T* when all of a T lies in the
// script arena there; null otherwise (defined in qx_kesbind.h).
template <class T>
T* record(int32_t n);

// The script address argument n holds, whatever lies there (defined in
// qx_kesbind.h).
template <class T>
uint32_t word(int32_t n);

// A record read whole: its sizeof(T) bytes lie in one block in use (read,
// and written unless the parameter is const), checked by the binding.
template <class T>
struct wholerecord {
  static constexpr int32_t kind = WHOLE;
  static constexpr uint32_t bytes = sizeof(T);
  T* value = nullptr;
  uint32_t given = 0;
  void read(int32_t n) {
    given = word<T>(n);
    value = reinterpret_cast<T*>(record<char>(n));
  }
  T* pass() { return value; }
  void back(int32_t) {}
};

// A record the engine owns: Find answers the live record at an address, or
// null for anything else (a text, a freed record, an address inside one).
// An address given that is no live record is refused by the binding,
// naming the module ("not a live record of <module>").
template <class T, T* (*Find)(const void*), modulename Module>
struct liverecord {
  static constexpr int32_t kind = LIVE;
  static constexpr const char* module = Module.text;
  T* value = nullptr;
  uint32_t given = 0;
  void read(int32_t n) {
    given = word<T>(n);
    value = given ? Find(record<T>(n)) : nullptr;
  }
  T* pass() { return value; }
  void back(int32_t) {}
};

// A record the engine owns, looked up by its script address alone, for a
// record whose type a binding may see only declared.
template <class T, T* (*Find)(uint32_t), modulename Module>
struct liveaddress {
  static constexpr int32_t kind = LIVE;
  static constexpr const char* module = Module.text;
  T* value = nullptr;
  uint32_t given = 0;
  void read(int32_t n) {
    given = word<T>(n);
    value = given ? Find(given) : nullptr;
  }
  T* pass() { return value; }
  void back(int32_t) {}
};

// A record the engine owns, known by a test of its address (Live), for a
// record a binding may see only declared.
template <class T, bool (*Live)(const T*), modulename Module>
struct livetest {
  static constexpr int32_t kind = LIVE;
  static constexpr const char* module = Module.text;
  T* value = nullptr;
  uint32_t given = 0;
  void read(int32_t n) {
    given = word<T>(n);
    T* p = reinterpret_cast<T*>(record<char>(n));
    value = p && Live(p) ? p : nullptr;
  }
  T* pass() { return value; }
  void back(int32_t) {}
};

}  // namespace qx_kesglue

// A text document a script names is one the toolkit made and has not freed.
bool qx_winbox_texteditorislive(const qx_ttexteditor* document);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_ttexteditor*, Name, false> : livetest<qx_ttexteditor, qx_winbox_texteditorislive, "qx_winbox"> {};
}  // namespace qx_kesglue

// A sound a script names is one the sound module made and has not freed
// (the driver binds sounds too, without the sound module's header).
bool qx_sound_islive(const qx_tsound* sound);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tsound*, Name, false> : livetest<qx_tsound, qx_sound_islive, "qx_sound"> {};
}  // namespace qx_kesglue

// A class a script names is one the machine holds (its class table): any
// other address, such as a block the script wrote or a freed class, reads
// as none, so that no registration or run writes into what is no class.
qx_tkesclass* qx_kes_findclass(uint32_t address);
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tkesclass*, Name, false> : liveaddress<qx_tkesclass, qx_kes_findclass, "qx_kes"> {};
}  // namespace qx_kesglue
