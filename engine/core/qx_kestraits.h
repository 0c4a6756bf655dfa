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
// For a record type: the check a required argument of that type passes
// besides not being null (a handle that is still live); null: none.
template <class T>
inline constexpr bool (*qx_kes_bindlive)(const T*) = nullptr;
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
// toolkit) through forward declarations: their check stands here, where
// every binding of the type sees it, whichever headers its source includes.
struct qx_ttexteditor;
bool qx_winbox_texteditorislive(const qx_ttexteditor* document);
template <>
inline constexpr bool (*qx_kes_bindlive<qx_ttexteditor>)(const qx_ttexteditor*) = &qx_winbox_texteditorislive;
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
// general forms qx_kesbind.h defines: an address of the script arena (one
// byte of it checked). A record type whose script form needs more (the whole
// record in the arena, or a record the engine made and still holds) declares
// its specialisation in the header that declares the type, after the type.
// Every binding of the type then sees the same form: a specialisation that
// only some source files see gives one template two bodies, and the linker
// keeps either of them for every binding (tests/support/qx_bindtraits_check.py
// refuses a specialisation outside a header).
namespace qx_kesglue {

// Argument n of parameter type T: read before the call, passed, written back
// after it.
template <class T, bool Name, bool Array = false>
struct argument;

// The script address of argument n as a T* when all of a T lies in the
// script arena there; null otherwise (defined in qx_kesbind.h).
template <class T>
T* record(int32_t n);

// A record read whole: null unless every byte of it lies in the arena.
template <class T>
struct wholerecord {
  T* value = nullptr;
  void read(int32_t n) { value = record<T>(n); }
  T* pass() { return value; }
  void back(int32_t) {}
};

// A record the engine owns: Find answers the live record at an address, or
// null for anything else (a text, a freed record, an address inside one).
template <class T, T* (*Find)(const void*)>
struct liverecord {
  T* value = nullptr;
  void read(int32_t n) { value = Find(record<T>(n)); }
  T* pass() { return value; }
  void back(int32_t) {}
};

}  // namespace qx_kesglue
