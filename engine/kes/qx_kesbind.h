// qx_kesbind: script bindings written by the compiler from one list per
// module.
//
// A module declares its script operations once, in its header:
//   #define QX_FILE_GFUNCS(X) X(qx_file_open) X(qx_file_close) ...
// and its ginstall expands the list: QX_KES_BIND(c, QX_FILE_GFUNCS). For each
// entry a binding without arguments is instantiated from the function's type:
// it reads every argument with the machine's argument access, calls the
// function, writes by-reference arguments back and returns the result, which
// the machine spreads over $d0, $f0 and $a0. The entry is registered under its
// own name, as an int, float or void function by its result type. With a null
// class the registration fills the plug-in callback registry.
//
// Argument kinds, from the parameter type:
//   integer of up to 32 bits   int read
//   float                      float read
//   const char*                a text by value (512 bytes; the operand's own
//                              text when the value is no address), or the
//                              operand's text as written for parameters
//                              marked as names (qx_kes_bindnames), or its
//                              address when marked by reference
//                              (qx_kes_bindarrays), or to its end however
//                              long for parameters marked whole
//                              (qx_kes_bindwhole)
//   T* (T not int32_t, uint32_t or float), const T*
//                              an address, of which the operation reads or
//                              writes what the entry declares beside its
//                              list (QX_KES_TOUCH, qx_kestraits.h); a record
//                              type declares its own form in its header (a
//                              live record of its module, or a whole record)
//   int32_t*, uint32_t*, float*, T**
//                              by reference: the argument's value goes in and
//                              what the function leaves there is written back
//                              (an address coming in, T**, is declared too)
//   int32_t (*)(), float (*)(), qx_addr32 (*)()
//                              a function id of the machine (null when the id
//                              names no function of that kind)
// Every parameter that hands the operation an address has a declaration of
// what it touches, and no other has: a binding without one does not
// compile. Before the call, in order: the records handed over, the first
// that is no live record of its module refused with "<operation>() error:
// not a live record of <module>: 0x...", the first required one that is
// missing (a null first record unless the operation takes one on purpose,
// qx_kes_bindnullok; others listed in qx_kes_bindchecked) with the script's
// error report; then what the operation reads and writes through each
// address, which lies in one block in use (of the heap, or of the driver's
// memory a script was given) or is refused with "<operation>() error: no
// room for N bytes in a block in use: 0x..." (a write) or "N bytes to read
// lie outside a block in use" (a read). A refused call answers the entry's
// failure result (qx_kes_bindfailure) without calling the function, and
// the script goes on. A record the operation frees (qx_kes_bindfrees) or
// takes over (qx_kes_bindconsumes) is refused the same way, naming its
// holder, while another record holds it or the open 3D frame draws it
// (qx_hold.h). While a binding runs for a script, a free of what is no block
// in use is the script's error, not the end of the program
// (qx_lowmem_scriptcallbegin), and so is an operation that runs short of
// memory: the heap's refusal, or a std::bad_alloc the operation did not turn
// into its own failure, gives the entry's failure result, a console line
// naming the operation and the script's error report; no exception leaves
// a binding. A pointer result of an entry registered as int
// (qx_kes_bindresult) answers 0. An operation whose script form differs
// from its signature names a wrapper in qx_kes_bindscript; the entry keeps
// the operation's name. An entry that reads a file by name
// (qx_kes_bindreads) says a script's read that failed: which file and why,
// on one error line counted among the command's errors.
// Allocating entries take the running script's class name + ".kes" and line
// as their file and line (qx_kes_bindsource).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "qx_file.h"
#include "qx_hold.h"
#include "qx_kesarg.h"
#include "qx_kesread.h"
#include "qx_kestools.h"
#include "qx_lowmem.h"
#include "qx_owner.h"
#include "qx_plugin.h"

// The traits a module specialises for its entries (qx_kes_bindfailure,
// qx_kes_bindnames, qx_kes_bindwhole, qx_kes_bindnullok, qx_kes_bindarrays, qx_kes_bindresult,
// qx_kes_bindreads)
// are declared in qx_kestraits.h, so a module header can specialise them.

namespace qx_kesglue {

template <class T>
inline constexpr bool isbyref =
    std::is_same_v<T, int32_t*> || std::is_same_v<T, uint32_t*> || std::is_same_v<T, float*> ||
    (std::is_pointer_v<T> && std::is_pointer_v<std::remove_pointer_t<T>>);

template <class T>
inline constexpr bool isfunction = std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>;

template <class T>
inline constexpr bool isrecord = std::is_pointer_v<T> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<T>>>;

// A record may be bound here: complete, or its form fixed in qx_kestraits.h.
template <class T>
concept boundhere = qx_kes_binddeclared<T> || requires { sizeof(T); };

// A script address as a pointer; null outside the script arena.
inline void* address(uint32_t a) { return a && qx_is32range(a, 1) ? qx_from32(a) : nullptr; }

template <class T>
T* record(int32_t n) {
  uint32_t a = 0;
  qx_kes_getargumentvoid(n, &a);
  return a && qx_is32range(a, sizeof(T)) ? static_cast<T*>(qx_from32(a)) : nullptr;
}

template <class T>
uint32_t word(int32_t n) {
  uint32_t a = 0;
  qx_kes_getargumentvoid(n, &a);
  return a;
}

// One argument: read before the call, passed, written back after it (the
// declaration, with its default, is in qx_kestraits.h).
template <class T, bool Name, bool Array>
struct argument {
  static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T>, "no script form for this type");
  // A record's script form is declared in the header that declares the
  // record (qx_kestraits.h): a binding that sees the record complete sees
  // that header, and so the same form as every other binding of the type.
  // Bound while only declared, it would take this general form in one file
  // and the record's own in the next.
  static_assert(!isrecord<T> || boundhere<std::remove_cv_t<std::remove_pointer_t<T>>>,
                "a record bound to scripts must be complete where it is bound: include its header");
  static constexpr int32_t kind = std::is_pointer_v<T> ? ADDRESS : VALUE;
  T value{};
  void read(int32_t n) {
    if constexpr (std::is_same_v<T, float>) {
      qx_kes_getargumentfloat(n, &value);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
      qx_kes_getargumentvoid(n, &value);
    } else if constexpr (std::is_integral_v<T>) {
      static_assert(sizeof(T) <= 4, "script integers are 32 bits");
      int32_t v = 0;
      qx_kes_getargumentint(n, &v);
      value = static_cast<T>(v);
    } else {
      uint32_t a = 0;
      qx_kes_getargumentvoid(n, &a);
      value = static_cast<T>(address(a));
    }
  }
  T pass() { return value; }
  void back(int32_t) {}
};

// A const record takes the record's own form.
template <class R, bool Name, bool Array>
  requires std::is_class_v<R>
struct argument<const R*, Name, Array> : argument<R*, Name, Array> {};

// A text by reference (marked in qx_kes_bindarrays): its script address.
template <bool Name>
struct argument<const char*, Name, true> {
  static constexpr int32_t kind = ADDRESS;
  const char* value = nullptr;
  void read(int32_t n) {
    uint32_t a = 0;
    qx_kes_getargumentvoid(n, &a);
    value = static_cast<const char*>(address(a));
  }
  const char* pass() { return value; }
  void back(int32_t) {}
};

template <bool Name>
struct argument<const char*, Name, false> {
  static constexpr int32_t kind = VALUE;
  char text[512] = {};
  void read(int32_t n) {
    if (Name) qx_kes_getargumentstringonly(n, text);
    else qx_kes_getargumentstring(n, text);
  }
  const char* pass() { return text; }
  void back(int32_t) {}
};

// By reference: the referenced value travels in and out.
template <class P, bool Name>
  requires isbyref<P>
struct argument<P, Name, false> {
  using T = std::remove_pointer_t<P>;
  // A cell holding an address (not a function's) hands the operation that
  // address too: its declaration says what lies there.
  static constexpr int32_t kind = std::is_pointer_v<T> && !isfunction<T> ? ADDRESSCELL : VALUE;
  T value{};
  void read(int32_t n) {
    if constexpr (std::is_same_v<T, float>) {
      qx_kes_getargumentfloat(n, &value);
    } else if constexpr (std::is_same_v<T, int32_t>) {
      qx_kes_getargumentint(n, &value);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
      qx_kes_getargumentvoid(n, &value);
    } else if constexpr (isfunction<T>) {
      value = nullptr;  // code never comes from a script
    } else {
      uint32_t a = 0;
      qx_kes_getargumentvoid(n, &a);
      value = static_cast<T>(address(a));
    }
  }
  P pass() { return &value; }
  void back(int32_t n) {
    if constexpr (std::is_same_v<T, float>) qx_kes_setargumentfloat(n, value);
    else if constexpr (std::is_same_v<T, int32_t>) qx_kes_setargumentint(n, value);
    else if constexpr (std::is_same_v<T, uint32_t>) qx_kes_setargumentvoid(n, value);
    else if constexpr (isfunction<T>) qx_kes_setargumentvoid(n, 0);  // nor goes to one
    else qx_kes_setargumentvoid(n, qx_is32(value) ? qx_to32(value) : 0);
  }
};

// A function passed as a value: its id in the machine's function table.
template <class R, bool Name, bool Array>
struct argument<R (*)(), Name, Array> {
  static constexpr int32_t kind = VALUE;
  R (*value)() = nullptr;
  void read(int32_t n) {
    uint32_t id = 0;
    qx_kes_getargumentvoid(n, &id);
    const qx_tkesfunction* f = qx_kes_getfunction(id);
    constexpr int32_t kind = std::is_same_v<R, float> ? QX_KES_FLOAT : std::is_same_v<R, int32_t> ? QX_KES_INT : QX_KES_VOID;
    if (f && f->type == kind) value = reinterpret_cast<R (*)()>(f->function);
  }
  R (*pass())() { return value; }
  void back(int32_t) {}
};

// Other callbacks (with parameters) have no script form: they pass null.
template <class R, class P0, class... P, bool Name, bool Array>
struct argument<R (*)(P0, P...), Name, Array> {
  static constexpr int32_t kind = VALUE;
  void read(int32_t) {}
  R (*pass())(P0, P...) { return nullptr; }
  void back(int32_t) {}
};

// The running script as the source of an allocation: its class name with
// ".kes" and its current line (the file and line parameters of an entry
// marked by qx_kes_bindsource; the script passes no argument for them).
struct sourcefile {
  static constexpr int32_t kind = VALUE;
  char text[512] = {};
  void read(int32_t) {
    int32_t line = 0;
    qx_kes_getcurrentclass(text, nullptr, nullptr, &line);
    size_t n = std::strlen(text);
    if (n + 4 < sizeof text) std::memcpy(text + n, ".kes", 5);
  }
  const char* pass() { return text; }
  void back(int32_t) {}
};
struct sourceline {
  static constexpr int32_t kind = VALUE;
  int32_t line = 0;
  void read(int32_t) { qx_kes_getcurrentclass(nullptr, nullptr, nullptr, &line); }
  int32_t pass() { return line; }
  void back(int32_t) {}
};

// A text by value read to its end (a parameter marked by qx_kes_bindwhole):
// where the value is the address of a text in a block in use, its
// characters up to its end, or up to the block's; otherwise (a literal, an
// operand's own text, a plug-in's call) as any text by value.
struct wholetext {
  static constexpr int32_t kind = VALUE;
  std::string text;
  void read(int32_t n) {
    uint32_t a = 0;
    if (!qx_kes_ispluginargument()) qx_kes_getargumentvoid(n, &a);
    const char* p = static_cast<const char*>(address(a));
    const uint32_t room = p ? qx_lowmem_scriptroom(p) : 0;
    if (room > 511) {
      text.assign(p, strnlen(p, room));
      return;
    }
    char value[512] = {};
    qx_kes_getargumentstring(n, value);
    text = value;
  }
  const char* pass() { return text.c_str(); }
  void back(int32_t) {}
};

// The argument kind of parameter I of F.
template <auto F, class T, size_t I>
struct pick {
  using type = argument<T, ((qx_kes_bindnames<F> >> I) & 1) != 0, ((qx_kes_bindarrays<F> >> I) & 1) != 0>;
};
template <auto F, class T, size_t I>
  requires(((qx_kes_bindwhole<F> >> I) & 1) != 0)
struct pick<F, T, I> {
  static_assert(std::is_same_v<T, const char*>, "a text read whole is a text by value");
  using type = wholetext;
};
template <auto F, class T, size_t I>
  requires(qx_kes_bindsource<F> >= 0 && I == static_cast<size_t>(qx_kes_bindsource<F>))
struct pick<F, T, I> {
  using type = sourcefile;
};
template <auto F, class T, size_t I>
  requires(qx_kes_bindsource<F> >= 0 && I == static_cast<size_t>(qx_kes_bindsource<F>) + 1)
struct pick<F, T, I> {
  using type = sourceline;
};

// A function result (a callback handed back) never becomes a script value:
// such entries are int functions answering 0.
template <class R>
inline constexpr int32_t resultkind = std::is_same_v<R, float>                   ? QX_KES_FLOAT
                                      : std::is_pointer_v<R> && !isfunction<R> ? QX_KES_VOID
                                                                                : QX_KES_INT;

// A required argument is there: not null (a record given that is no live
// one was refused before).
template <class T>
bool present(T value) {
  if constexpr (isrecord<T> && !isbyref<T>)
    static_assert(boundhere<std::remove_cv_t<std::remove_pointer_t<T>>>,
                  "a record bound to scripts must be complete where it is bound: include its header");
  return static_cast<bool>(value);
}

// ---- What an operation touches through the addresses it is handed ----

// The element a pointer parameter counts in: a byte for void, else its type
// (a UTF-16 unit, a record); a cell holding an address counts in the
// elements of that address.
template <class P>
constexpr uint32_t elementof() {
  using T = std::remove_cv_t<std::remove_pointer_t<P>>;
  if constexpr (std::is_pointer_v<T> && !isfunction<T>) return elementof<T>();
  else if constexpr (std::is_void_v<T>) return 1;
  else return sizeof(T);
}

// The address an argument hands the operation: its own, or the one its
// cell holds.
template <class A>
const void* pointerof(A& arg) {
  if constexpr (A::kind == ADDRESSCELL) return arg.value;
  else if constexpr (A::kind == VALUE) return nullptr;
  else return arg.pass();
}

// The number an argument gives a declaration: an integer, or what a
// by-reference integer holds; and a float.
// (A by-reference value is the binding's own cell; an address is never read
// here.)
template <class A>
int64_t numberof(A& arg) {
  using T = decltype(arg.pass());
  if constexpr (A::kind != VALUE) return 0;
  else if constexpr (std::is_integral_v<T>) return static_cast<int64_t>(arg.pass());
  else if constexpr (std::is_same_v<T, int32_t*> || std::is_same_v<T, uint32_t*>)
    return static_cast<int64_t>(*arg.pass());
  else return 0;
}
template <class A>
float realof(A& arg) {
  using T = decltype(arg.pass());
  if constexpr (A::kind != VALUE) return 0.0f;
  else if constexpr (std::is_same_v<T, float>) return arg.pass();
  else if constexpr (std::is_same_v<T, float*>) return *arg.pass();
  else return 0.0f;
}

// The characters of a text argument a declaration measures: a text by
// value has them, one by address has its end in the room there (else
// refused).
// A text whose own declaration bounds it by nothing (most 0: the operation
// reads it to its end wherever it lies) has its end in its room.
template <class A>
bool measure(const char* operation, A& arg, uint32_t* length, const void** text, uint32_t most, const char* file,
             int32_t line) {
  using T = decltype(arg.pass());
  static_assert(std::is_pointer_v<T>, "a declaration measures a text parameter");
  using unit = std::remove_cv_t<std::remove_pointer_t<T>>;
  static_assert(std::is_same_v<unit, char> || std::is_same_v<unit, char16_t>, "a declaration measures a text");
  if constexpr (A::kind == VALUE) {
    *text = arg.pass();
    *length = static_cast<uint32_t>(strnlen(arg.pass(), 511));
    return true;
  } else {
    *text = pointerof(arg);
    return qx_lowmem_scripttext(operation, *text, elementof<T>(), most, length, file, line);
  }
}

// Whether a declaration holds a computed part (its extent or offset): a
// test of the pointer it holds, whichever function that names.
template <class F>
constexpr bool computed(F f) {
  return f != nullptr;
}

// The elements a declaration touches with these arguments.
inline uint64_t elementsof(const qx_tkestouch& t, const qx_tkesvalues& v) {
  uint64_t n = t.fixed;
  if (computed(t.extent)) {
    n = t.extent(v);
  } else if (t.form == QX_KESTOUCH_TEXT) {
    int64_t characters = v.length[t.text];
    if (t.text2 >= 0) characters += v.length[t.text2];
    if (t.minus >= 0) characters -= v.length[t.minus];
    if (characters < static_cast<int64_t>(v.length[t.text])) characters = v.length[t.text];
    n += static_cast<uint64_t>(characters);
  } else if (t.count >= 0) {
    uint64_t items = v.number[t.count] > 0 ? static_cast<uint64_t>(v.number[t.count]) : 0;
    if (t.count2 >= 0) items *= v.number[t.count2] > 0 ? static_cast<uint64_t>(v.number[t.count2]) : 0;
    n += items / t.divisor * t.unit;
  }
  return t.bound && n > t.bound ? t.bound : n;
}

// Whether the operation may touch what parameter I's declaration says
// through argument arg; refused, said and reported otherwise.
template <auto F, size_t I, class P, class A>
bool touches(const char* operation, A& arg, const qx_tkesvalues& v, const char* file, int32_t line) {
  constexpr qx_tkestouch t = qx_kes_bindtouch<F, static_cast<int32_t>(I)>;
  if constexpr (A::kind == WHOLE) {
    constexpr bool write = !std::is_const_v<std::remove_pointer_t<P>>;
    if (!arg.given) return true;
    return qx_lowmem_scripttouch(operation, arg.value ? static_cast<const void*>(arg.value) : nullptr, A::bytes, write,
                                 file, line);
  } else if constexpr (t.form == QX_KESTOUCH_BYTES || t.form == QX_KESTOUCH_TEXT || t.form == QX_KESTOUCH_NAME) {
    const void* p = pointerof(arg);
    const uint64_t n = elementsof(t, v);
    if (!p && (t.nullok || n == 0)) return true;
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    if constexpr (t.start >= 0)
      at += static_cast<uintptr_t>(v.number[t.start] * static_cast<int64_t>(elementof<P>()));
    if (computed(t.offset)) at += static_cast<uintptr_t>(t.offset(v) * static_cast<int64_t>(elementof<P>()));
    return qx_lowmem_scripttouch(operation, p ? reinterpret_cast<const void*>(at) : nullptr, n * elementof<P>(),
                                 t.write, file, line);
  } else {
    return true;
  }
}

// Every parameter that hands the operation an address is declared, and no
// other: checked where the binding is made, so that no operation binds
// without saying what it touches.
template <auto F, size_t I, class A>
constexpr bool declared() {
  constexpr qx_tkestouch t = qx_kes_bindtouch<F, static_cast<int32_t>(I)>;
  if constexpr (A::kind == ADDRESS || A::kind == ADDRESSCELL)
    return t.form != QX_KESTOUCH_NONE;
  else
    return t.form == QX_KESTOUCH_NONE;
}

// A record handed over that is no live record of its module: by its type,
// or by its parameter's declaration (qx_kes_record).
template <auto F, size_t I, class A, class Args>
bool dead(A& arg, Args& all) {
  constexpr qx_tkestouch t = qx_kes_bindtouch<F, static_cast<int32_t>(I)>;
  if constexpr (A::kind == LIVE) {
    return arg.given && !arg.value;
  } else if constexpr (t.form == QX_KESTOUCH_RECORD && t.owner >= 0) {
    return pointerof(arg) && !t.livein(pointerof(std::get<static_cast<size_t>(t.owner)>(all)), pointerof(arg));
  } else if constexpr (t.form == QX_KESTOUCH_RECORD) {
    return t.live && pointerof(arg) && !t.live(pointerof(arg));
  } else {
    return false;
  }
}
template <auto F, size_t I, class A>
const char* moduleof(A&) {
  if constexpr (A::kind == LIVE) return A::module;
  else return qx_kes_bindtouch<F, static_cast<int32_t>(I)>.module;
}
template <class A>
uint32_t givenof(A& arg) {
  if constexpr (A::kind == LIVE) return arg.given;
  else if constexpr (A::kind == ADDRESS || A::kind == ADDRESSCELL)
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointerof(arg)));
  else return 0;
}

// The holder of a record the operation frees or takes over, when one holds
// it (records and script addresses; other kinds are never held).
template <class T>
qx_tholder holderof(T value) {
  if constexpr (isrecord<T> && !isbyref<T>) return qx_hold_find(value);
  else if constexpr (std::is_same_v<T, uint32_t>) return qx_hold_find(qx_from32(value));
  else if constexpr (std::is_pointer_v<T> && !isbyref<T> && !isfunction<T>) return qx_hold_find(value);
  else return {nullptr, nullptr};
}

// A binding running for a script (not for a plug-in): its wrong frees are
// the script's errors.
struct scriptcall {
  scriptcall() { qx_lowmem_scriptcallbegin(); }
  ~scriptcall() { qx_lowmem_scriptcallend(); }
  scriptcall(const scriptcall&) = delete;
  scriptcall& operator=(const scriptcall&) = delete;
};

template <auto F>
struct traits;
template <auto F>
constexpr int32_t kindof();
template <auto F>
constexpr uint32_t checkedof();
template <class R, class... A, R (*F)(A...)>
struct traits<F> {
  using result = R;
  using args = std::tuple<A...>;
  static constexpr size_t count = sizeof...(A);
};

template <auto F, bool Native>
using resultof =
    std::conditional_t<kindof<F>() == QX_KES_FLOAT, float,
                       std::conditional_t<kindof<F>() == QX_KES_VOID, std::conditional_t<Native, void*, qx_addr32>, int32_t>>;

// The result of F's binding when the call is refused or fails.
template <auto F, bool Native>
resultof<F, Native> failed(int32_t at) {
  if constexpr (kindof<F>() == QX_KES_VOID) return resultof<F, Native>{};
  else return static_cast<resultof<F, Native>>(at == 0 ? qx_kes_bindfailure<F> : qx_kes_bindlaterfailure<F>);
}

template <auto F>
struct outcome;
template <auto F, const char* File, const char* Name, int32_t Line>
outcome<F> run(bool native);

// Whether the operation said its shortage of memory itself, as a save not
// written for want of memory (with its file) since count saves had been:
// the binding does not say it again.
inline bool saidshortage(int32_t count) {
  const qx_tfilefailed* last = qx_file_getnotwritten();
  return last->count != count && std::strcmp(last->reason, "not enough memory") == 0;
}

// What the call of F came to: the operation's own result (none for a void
// operation), or the argument at which the call was refused.
template <auto F>
struct outcome {
  using R = typename traits<F>::result;
  std::conditional_t<std::is_void_v<R>, std::monostate, R> value{};
  int32_t refused = -1;
};

// The operation's result as the binding hands it back: to the machine, or
// to a plug-in (Native: a void result as a native pointer).
template <auto F, bool Native>
resultof<F, Native> converted(const outcome<F>& o) {
  using R = typename traits<F>::result;
  using out = resultof<F, Native>;
  constexpr int32_t kind = kindof<F>();
  if (o.refused >= 0) return failed<F, Native>(o.refused);
  if constexpr (std::is_void_v<R>) {
    return out{};
  } else {
    const R r = o.value;
    if constexpr (kind == QX_KES_VOID && std::is_pointer_v<R>) {
      if constexpr (Native) return const_cast<void*>(static_cast<const void*>(r));
      else return qx_is32(r) ? qx_to32(r) : qx_addr32{0};
    } else if constexpr (kind == QX_KES_VOID) {
      if constexpr (Native) return qx_from32(static_cast<qx_addr32>(r));
      else return static_cast<qx_addr32>(r);
    } else if constexpr (std::is_pointer_v<R>) {
      return 0;  // registered as int: the text operations' bindings answer 0
    } else {
      return static_cast<out>(r);
    }
  }
}

// The binding of F: the value it returns to the machine (or to a plug-in,
// Native: a void result as a native pointer). No exception leaves it: an
// operation that runs short of memory (a request the heap refused without
// ending the program, or a std::bad_alloc the operation did not turn into
// its own failure) fails with its failure result and the script's error,
// and the script goes on. Both callers share the checks and the call (run,
// made once per entry), which cost the most to compile.
template <auto F, const char* File, const char* Name, int32_t Line, bool Native>
resultof<F, Native> call() {
  std::conditional_t<Native, std::monostate, scriptcall> running;
  (void)running;
  const uint32_t shortages = qx_lowmem_getnbshortage();
  const int32_t notwritten = qx_file_getnotwritten()->count;
  try {
    resultof<F, Native> r = converted<F, Native>(run<F, File, Name, Line>(Native));
    if (!qx_kes_bindsaysshortage<F> && qx_lowmem_getnbshortage() != shortages && !saidshortage(notwritten))
      qx_kestools_reportshortage(File, Line, Name);
    return r;
  } catch (const std::bad_alloc&) {
    if (!saidshortage(notwritten)) qx_kestools_reportshortage(File, Line, Name);
    return failed<F, Native>(0);
  }
}

// The checks of a call of F, and the call. For a plug-in (native) a failed
// read by name is not said: the plug-in has the result.
template <auto F, const char* File, const char* Name, int32_t Line>
[[gnu::noinline]] outcome<F> run(bool native) {
  using T = traits<F>;
  using R = typename T::result;
  using out = outcome<F>;
  (void)native;
  return [&]<size_t... I>(std::index_sequence<I...>) -> out {
    std::tuple<typename pick<F, std::tuple_element_t<I, typename T::args>, I>::type...> a;
    (std::get<I>(a).read(static_cast<int32_t>(I)), ...);
    auto failure = [&](auto at) -> out { return out{{}, static_cast<int32_t>(at)}; };
    static_assert((declared<F, I, std::tuple_element_t<I, decltype(a)>>() && ...),
                  "every parameter handing the operation an address declares what it touches (QX_KES_TOUCH), "
                  "and no other does");
    // Records the operation frees or takes over: not while another holds
    // them (a level's cell, which no record check knows, named by its level).
    constexpr uint32_t consumed = qx_kes_bindconsumes<F> | qx_kes_bindfrees<F>;
    if constexpr (consumed != 0) {
      qx_tholder held{nullptr, nullptr};
      int32_t at = -1;
      ((at = at < 0 && ((consumed >> I) & 1) && (held = holderof(std::get<I>(a).pass())).kind
                 ? static_cast<int32_t>(I)
                 : at),
       ...);
      if (at >= 0) {
        qx_kestools_reportheld(File, Line, Name, held.kind, held.holder);
        return failure(at);
      }
    }
    // The records handed over, in order: the first that is no live record
    // of its module is refused naming the module; the first required one
    // that is missing, with the script's error report.
    {
      constexpr uint32_t checked = checkedof<F>();
      int32_t at = -1;
      bool dead = false;
      ((at = at >= 0 ? at
             : (dead = qx_kesglue::dead<F, I>(std::get<I>(a), a)) ||
                       (((checked >> I) & 1) && !present(std::get<I>(a).pass()))
                 ? static_cast<int32_t>(I)
                 : -1),
       ...);
      if (at >= 0 && dead) {
        const char* module = nullptr;
        uint32_t given = 0;
        ((static_cast<int32_t>(I) == at ? (module = moduleof<F, I>(std::get<I>(a)), given = givenof(std::get<I>(a)))
                                        : 0),
         ...);
        qx_kestools_reportnotlive(File, Line, Name, module, given);
        return failure(at);
      }
      if (at >= 0) {
        qx_kestools_reporterror(File, Line);
        return failure(at);
      }
    }
    // What the operation reads and writes through the addresses it is
    // handed: the room for it.
    constexpr bool touching =
        ((std::tuple_element_t<I, decltype(a)>::kind == WHOLE ||
          qx_kes_bindtouch<F, static_cast<int32_t>(I)>.form != QX_KESTOUCH_NONE) ||
         ...);
    if constexpr (touching) {
      constexpr uint32_t texts = (qx_kes_bindtouch<F, static_cast<int32_t>(I)>.texts | ... | 0u);
      std::array<int64_t, T::count> numbers{};
      std::array<float, T::count> reals{};
      std::array<uint32_t, T::count> lengths{};
      std::array<const void*, T::count> textsat{};
      std::array<const void*, T::count> addresses{};
      ((numbers[I] = numberof(std::get<I>(a)), reals[I] = realof(std::get<I>(a)),
        addresses[I] = pointerof(std::get<I>(a))),
       ...);
      int32_t refused = -1;
      auto measured = [&]<size_t K>() -> bool {
        constexpr qx_tkestouch own = qx_kes_bindtouch<F, static_cast<int32_t>(K)>;
        constexpr uint32_t most = own.form == QX_KESTOUCH_TEXT && own.text == static_cast<int8_t>(K) && own.bound == 0
                                      ? 0u
                                      : static_cast<uint32_t>(qx_kes_textsize);
        if constexpr (((texts >> K) & 1) != 0)
          return measure(Name, std::get<K>(a), &lengths[K], &textsat[K], most, File, Line);
        else
          return true;
      };
      ((refused = refused < 0 && !measured.template operator()<I>() ? static_cast<int32_t>(I) : refused), ...);
      if (refused >= 0) return failure(refused);
      const qx_tkesvalues values{numbers.data(), reals.data(), lengths.data(), textsat.data(), addresses.data()};
      ((refused = refused < 0 && !touches<F, I, std::tuple_element_t<I, typename T::args>>(Name, std::get<I>(a), values,
                                                                                            File, Line)
                      ? static_cast<int32_t>(I)
                      : refused),
       ...);
      if (refused >= 0) return failure(refused);
    }
    // An entry that reads a file by name: the name, and the shortages so
    // far (a read that ran short was said as a shortage).
    constexpr int32_t read = qx_kes_bindreads<F>.name;
    if constexpr (read >= 0)
      static_assert(std::is_same_v<std::tuple_element_t<static_cast<size_t>(read), typename T::args>, const char*>,
                    "the name of a file read is a text");
    [[maybe_unused]] const uint32_t shortages = qx_lowmem_getnbshortage();
    // A block a record holds, handed to the script: marked as the holder's.
    constexpr qx_tkesholds holds = qx_kes_bindholds<F>;
    [[maybe_unused]] auto handheld = [&](const void* handed) {
      if constexpr (holds.at != -2) {
        if (native) return;
        const void* holder = nullptr;
        ((static_cast<int32_t>(I) == holds.by ? (holder = pointerof(std::get<I>(a)), 0) : 0), ...);
        qx_owner_markblock(handed, qx_towner{QX_OWNER_HELD, holds.module, holder});
      }
    };
    if constexpr (holds.at >= 0) {
      static_assert(std::tuple_element_t<static_cast<size_t>(holds.at), decltype(a)>::kind == ADDRESSCELL,
                    "a held block handed back by reference is an address cell");
    }
    if constexpr (std::is_void_v<R>) {
      static_assert(holds.at != -1, "a held block handed back as the result needs a result");
      F(std::get<I>(a).pass()...);
      (std::get<I>(a).back(static_cast<int32_t>(I)), ...);
      if constexpr (holds.at >= 0) handheld(pointerof(std::get<static_cast<size_t>(holds.at)>(a)));
      if constexpr (read >= 0)
        if (!native) saidread<F>(Name, std::get<read>(a).pass(), std::monostate{}, shortages);
      return out{};
    } else {
      R r = F(std::get<I>(a).pass()...);
      (std::get<I>(a).back(static_cast<int32_t>(I)), ...);
      if constexpr (holds.at == -1) {
        static_assert(std::is_pointer_v<R>, "a held block handed back as the result is a pointer");
        handheld(r);
      } else if constexpr (holds.at >= 0) {
        handheld(pointerof(std::get<static_cast<size_t>(holds.at)>(a)));
      }
      if constexpr (read >= 0)
        if (!native) saidread<F>(Name, std::get<read>(a).pass(), r, shortages);
      return out{r, -1};
    }
  }(std::make_index_sequence<T::count>{});
}

template <auto F>
constexpr uint32_t checkedof() {
  if constexpr (qx_kes_bindchecked<F> != 0xFFFFFFFFu) {
    return qx_kes_bindchecked<F>;
  } else if constexpr (traits<F>::count > 0) {
    using first = std::tuple_element_t<0, typename traits<F>::args>;
    return isrecord<first> && !isbyref<first> && !qx_kes_bindnullok<F> ? 1u : 0u;
  } else {
    return 0u;
  }
}

// Registers F under its name; the result of the registration.
template <auto F>
constexpr int32_t kindof() {
  return qx_kes_bindresult<F> >= 0 ? qx_kes_bindresult<F> : resultkind<typename traits<F>::result>;
}

template <auto F, const char* File, const char* Name, int32_t Line>
int32_t bind(qx_tkesclass* c) {
  constexpr int32_t kind = kindof<F>();
  if (!c) {
    qx_plugin_callbackinsert(Name, reinterpret_cast<void (*)()>(&call<F, File, Name, Line, true>));
    return -1;
  }
  if constexpr (kind == QX_KES_FLOAT) return qx_kes_registerfloatfunction(c, Name, &call<F, File, Name, Line, false>);
  else if constexpr (kind == QX_KES_VOID)
    return qx_kes_registervoidfunction(c, Name, &call<F, File, Name, Line, false>);
  else return qx_kes_registerintfunction(c, Name, &call<F, File, Name, Line, false>);
}

}  // namespace qx_kesglue

// The kind (0 int, 1 float, 2 void) under which F is registered.
template <auto F>
inline constexpr int32_t qx_kes_bindkind = qx_kesglue::kindof<qx_kes_bindscript<F>>();

// Each entry in a block of its own, with its name as a constant the binding
// can print.
#define QX_KES_BINDONE(fn)                                                                                    \
  {                                                                                                          \
    static constexpr char qx_kes_bindname_[] = #fn;                                                          \
    qx_kes_bindresult_ =                                                                                     \
        qx_kesglue::bind<qx_kes_bindscript<fn>, qx_kes_bindfile_, qx_kes_bindname_, __LINE__>(qx_kes_bindclass_); \
  }

// Registers every entry of the list into the class (or the plug-in registry
// for a null class); the result of the last registration.
#define QX_KES_BIND(c, LIST)                                                    \
  [](qx_tkesclass* qx_kes_bindclass_) {                                        \
    static constexpr char qx_kes_bindfile_[] = QX_SOURCEFILE;                 \
    int32_t qx_kes_bindresult_ = 0;                                            \
    LIST(QX_KES_BINDONE)                                                       \
    return qx_kes_bindresult_;                                                 \
  }(c)
