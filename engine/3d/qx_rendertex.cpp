// qx_render: the textured fillers' entry points, each running the plain
// build or the AVX2 one (defined in qx_rendertexown*.cpp and
// qx_rendertexbump*.cpp), their global-state twins (the same rows drawn over
// the immediate mode's walk), and the registries of both.
#include "qx_rendertexfill.h"

namespace {

// Which build the face fillers run, chosen once at start.
bool choosewide() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
bool gwide = choosewide();

// The global-state form: the rows, material, alpha and colour of
// qx_render_immediate.
template <rows R, colours C, layouts L, blends B>
void immfill() {
  static_assert(R == rows_own, "only the entries reading their own coordinates have global-state twins");
  const qx_trenderimmediate& m = qx_render_immediate;
  const qx_teng3d& s = qx_eng3d_state;
  if (!qx_render_isready()) return;
  callstate cs{};
  if (!gettexture<L>(recordof(m.material), &cs.tex)) return;
  cs.alpha = m.alpha;
  cs.k[0] = qx_ftoi(m.first.r), cs.k[1] = qx_ftoi(m.first.g), cs.k[2] = qx_ftoi(m.first.b);
  const int32_t from = m.rowmin > s.clipymin ? m.rowmin : s.clipymin;
  int64_t to = static_cast<int64_t>(m.rowmax) - 1;
  if (to > s.clipymax) to = s.clipymax;
  if (to >= s.scanlinerows) to = static_cast<int64_t>(s.scanlinerows) - 1;
  for (int64_t y = from < 0 ? 0 : from; y <= to; ++y) drawrow<R, C, L, B, true>(cs, static_cast<int32_t>(y));
}

// The row's checks on the immediate mode's state; an empty row range first
// (a routing entry leaves that to the entry it routes to).
template <rows R, colours C, layouts L, blends B, class... Checks>
void immentry() {
  if (L != layout_route && qx_render_immediate.rowmin == qx_render_immediate.rowmax) return;
  bool done = false;
  ((done = done || Checks::runimm()), ...);
  if constexpr (L != layout_route)
    if (!done) immfill<R, C, L, B>();
}

// Every twin is defined, whether or not a route reaches it.
#define QX_RENDER_IMMTWINOF(name, shader, r, ...)                                    \
  QX_RENDER_IMMTWIN_##r(template <> [[maybe_unused]] constexpr qx_trenderimmfiller \
                            immtwin<&qx_render_fill##name> = &qx_render_immfill##name;)
QX_RENDER_TEXTURED(QX_RENDER_IMMTWINOF)
#undef QX_RENDER_IMMTWINOF

}  // namespace

#define QX_RENDER_DEFINETEXTURED(name, ...)                                \
  int32_t qx_render_fill##name(qx_teng3dface* face, int32_t channel) {    \
    return gwide ? qx_render_widefill##name(face, channel) : qx_render_plainfill##name(face, channel); \
  }
QX_RENDER_TEXTURED(QX_RENDER_DEFINETEXTURED)
#undef QX_RENDER_DEFINETEXTURED

#define QX_RENDER_DEFINEIMMTEXTURED(name, shader, r, c, l, b, ...) \
  QX_RENDER_IMMTWIN_##r(void qx_render_immfill##name() {            \
    immentry<rows_##r, colour_##c, layout_##l, blend_##b __VA_OPT__(, ) __VA_ARGS__>();  \
  })
QX_RENDER_TEXTURED(QX_RENDER_DEFINEIMMTEXTURED)
#undef QX_RENDER_DEFINEIMMTEXTURED

// ---- Registry ----

namespace {

#define QX_RENDER_UNTEXTUREDENTRY(name, ...) qx_trenderentry{#name, 0, 0, &qx_render_fill##name},
#define QX_RENDER_TEXTUREDENTRY(name, shader, r, c, l, ...)                                                       \
  qx_trenderentry{#name, shader, layout_##l == layout_argb4444 ? 2 : layout_##l == layout_pal ? 0 : 1, \
                  &qx_render_fill##name},
// The untextured fillers' shader numbers are their places in their list.
constexpr auto kentries = [] {
  std::array<qx_trenderentry, 84> a = {QX_RENDER_UNTEXTURED(QX_RENDER_UNTEXTUREDENTRY)
                                           QX_RENDER_TEXTURED(QX_RENDER_TEXTUREDENTRY)};
  for (int32_t i = 0; i < 12; ++i) a[static_cast<size_t>(i)].shader = i;
  return a;
}();
#undef QX_RENDER_UNTEXTUREDENTRY
#undef QX_RENDER_TEXTUREDENTRY
constexpr int32_t kentrycount = static_cast<int32_t>(kentries.size());

}  // namespace

const qx_trenderentry* qx_render_getentries(int32_t* count) {
  if (count) *count = kentrycount;
  return kentries.data();
}

namespace {

// The global-state fillers, in the order of their twins.
#define QX_RENDER_UNTEXTUREDIMMENTRY(name, b, ...) QX_RENDER_IMMTWIN_##b(qx_trenderimmentry{#name, &qx_render_immfill##name}, )
#define QX_RENDER_TEXTUREDIMMENTRY(name, shader, r, ...) \
  QX_RENDER_IMMTWIN_##r(qx_trenderimmentry{#name, &qx_render_immfill##name}, )
constexpr qx_trenderimmentry kimmentries[] = {QX_RENDER_UNTEXTURED(QX_RENDER_UNTEXTUREDIMMENTRY)
                                                  QX_RENDER_TEXTURED(QX_RENDER_TEXTUREDIMMENTRY)};
#undef QX_RENDER_UNTEXTUREDIMMENTRY
#undef QX_RENDER_TEXTUREDIMMENTRY

}  // namespace

const qx_trenderimmentry* qx_render_getimmentries(int32_t* count) {
  if (count) *count = static_cast<int32_t>(sizeof kimmentries / sizeof kimmentries[0]);
  return kimmentries;
}

int32_t qx_render_usewidefillers(int32_t on) {
  gwide = on != 0 && choosewide();
  return gwide ? 1 : 0;
}

const qx_trenderentry* qx_render_findentry(const char* name) {
  if (!name) return nullptr;
  for (const qx_trenderentry& e : kentries)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}
