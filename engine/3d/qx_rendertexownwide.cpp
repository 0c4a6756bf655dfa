// qx_render: the AVX2 build of the textured fillers reading their own coordinates.
#include "qx_rendertexfill.h"

#define QX_RENDERTEX_KEEP_own(...) __VA_ARGS__
#define QX_RENDERTEX_KEEP_envbump(...)
#define QX_RENDERTEX_KEEP_parallax(...)
QX_RENDER_TEXTURED(QX_RENDERTEX_DEFINEWIDE)
