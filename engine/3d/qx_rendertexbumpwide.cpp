// qx_render: the AVX2 build of the textured fillers shifting their lookups (environment bump and parallax).
#include "qx_rendertexfill.h"

#define QX_RENDERTEX_KEEP_own(...)
#define QX_RENDERTEX_KEEP_envbump(...) __VA_ARGS__
#define QX_RENDERTEX_KEEP_parallax(...) __VA_ARGS__
QX_RENDER_TEXTURED(QX_RENDERTEX_DEFINEWIDE)
