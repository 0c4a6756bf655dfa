// qx_morvatin: the operations of other modules that the editor mode runs,
// called through one table so that their calls can be recorded.
#include <cstring>
#include <type_traits>

#include "qx_base.h"
#include "qx_baseed.h"
#include "qx_bitmap.h"
#include "qx_field.h"
#include "qx_grapheditor.h"
#include "qx_groundgenerator.h"
#include "qx_limnar.h"
#include "qx_morvatin.h"
#include "qx_morvatinedit.h"
#include "qx_sound.h"
#include "qx_str.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"
#include "qx_wbuilder.h"
#include "qx_world3d.h"

namespace {

// The result of any operation as a pointer: an int is carried in it.
template <class F>
void* result(F f) {
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    f();
    return nullptr;
  } else if constexpr (std::is_pointer_v<R>) {
    // The static_cast takes const and non-const results alike; the const_cast then drops the
    // qualifier so that every branch shares one return type.
    return const_cast<void*>(static_cast<const void*>(f()));
  } else {
    // An int result of 5 comes back as the pointer value 5, so the caller has to cast it back and
    // not dereference it. A result of 0 looks the same as the nullptr of a void operation.
    return reinterpret_cast<void*>(static_cast<intptr_t>(f()));
  }
}

// The tools hand back what they ended with; the editor mode keeps nothing
// of it.
void release(qx_tbitmap* p) { qx_bitmap_free(p); }
void release(qx_tfield* p) { qx_field_free(p); }
void release(qx_tsound* p) { qx_sound_free(p); }
void release(qx_tgrapheditor* p) { qx_grapheditor_free(p); }
// The overload is chosen by the tool's return type, so a tool that ends with another type needs
// its own release declared above this template.
template <class T>
void* freed(T* p) {
  if (p) release(p);
  return nullptr;
}

// A one-pointer operation called with the object as its pointer type.
template <class R, class T>
R callp(R (*f)(T*), void* o) {
  // T is deduced from the operation's signature and the cast is unchecked, so o must really point
  // to what that operation takes.
  return f(static_cast<T*>(o));
}

// These macros use o, a and b by name, so they only expand where those are in scope, as in the
// lambda of QX_OP_BUILT.
#define QX_CALL_V(n) result([&] { return n(); })
#define QX_CALL_P(n) result([&] { return callp(n, o); })
#define QX_CALL_B(n) result([&] { return n(static_cast<qx_tbase*>(o)); })
#define QX_CALL_BI(n) result([&] { return n(static_cast<qx_tbase*>(o), a); })
#define QX_CALL_BII(n) result([&] { return n(static_cast<qx_tbase*>(o), a, b); })
#define QX_CALL_BP(n) result([&] { return n(static_cast<qx_tbase*>(o), nullptr); })
#define QX_CALL_I(n) result([&] { return n(a); })
#define QX_CALL_II(n) result([&] { return n(a, b); })
#define QX_CALL_N(n) result([&] { return callp(n, nullptr); })
#define QX_CALL_TOOL(n) freed(n(nullptr))
#define QX_CALL_W(n) result([&] { return n(static_cast<qx_tworld3d*>(o)); })
#define QX_CALL_S(n) result([&] { return n(static_cast<qx_tscn3d*>(o)); })
#define QX_CALL_FIELD(n) freed(n(nullptr, "Field editor", nullptr, -1, -1))
#define QX_CALL_RUNKES(n) result([&] { return n("main", nullptr, nullptr, nullptr); })
#define QX_CALL_LAUNCH(n) result([&] { return n("", nullptr, nullptr, nullptr); })

typedef void* (*call)(void* o, int32_t a, int32_t b);

struct op {
  const char* name;
  const char* shape;
  call run;
};

// The shape is pasted into a macro name: shape BI selects QX_CALL_BI, which passes o and a, and is
// also kept as the text "BI".
#define QX_OP_BUILT(n, s)                                   \
  {#n, #s, [](void* o, int32_t a, int32_t b) -> void* {    \
     (void)o, (void)a, (void)b;                             \
     return QX_CALL_##s(n);                                 \
   }},
const op ops[] = {QX_MORVATIN_EDITOROPS(QX_OP_BUILT)};
#undef QX_OP_BUILT
// This checks the count, not the order, and callers select an operation by its position in the
// list.
static_assert(sizeof ops / sizeof ops[0] == QX_MORVATIN_NBOP, "one entry per operation");

qx_tmorvatinoprecorder recorder = nullptr;

bool inside(int32_t i) { return i >= 0 && i < QX_MORVATIN_NBOP; }

}  // namespace

const char* qx_morvatin_getopname(int32_t i) { return inside(i) ? ops[i].name : nullptr; }
const char* qx_morvatin_getopshape(int32_t i) { return inside(i) ? ops[i].shape : nullptr; }

void qx_morvatin_setoprecorder(qx_tmorvatinoprecorder r) { recorder = r; }

void* qx_morvatin_runop(int32_t i, void* object, int32_t a, int32_t b) {
  if (!inside(i)) return nullptr;
  // A recorder replaces the call: the operation is not run here, and the recorder's return value
  // goes to the caller.
  if (recorder) return recorder(i, object, a, b);
  return ops[i].run(object, a, b);
}
