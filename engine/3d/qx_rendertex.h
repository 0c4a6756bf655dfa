// qx_render's textured fillers: the map, Gouraud-textured, environment-bump
// and parallax families, 72 entry points that differ by policy only. Each is
// one row of the table below and one instantiation of the template in
// qx_rendertex.cpp; nothing else names them.
//
// A row: the entry's name (qx_render_fill<name>), its shader number, where
// its rows come from, where its colour comes from, its texel layout, its
// blend, and the routing checks run in order before anything is drawn.
//
//   rows    own       the drawn channel's u', v'
//           envbump   the last channel's u', v' (environment), the drawn
//                     channel's (bump)
//           parallax  the drawn channel's u', v', the last channel's
//                     (direction); the next channel's texture gives heights
//   colour  face      the channel's colour bytes times the texel
//           gourown   a Gouraud colour from the drawn channel's bytes
//           gourlast  a Gouraud colour from the last channel's bytes
//   layout  pal       256 x 256 palette indices (texture format 0)
//           rgb565    512 x 512 RGB565 words (format 3)
//           argb4444  512 x 512 ARGB4444 words (format 4)
//           route     draws nothing itself: its checks always pass it on
//   blend   opaque (depth written), trans, add, sub, mul, binary (keyed on
//           the texel alpha, depth written per drawn pixel), alpha (the
//           texel alpha times the face alpha)
//   checks  alphazero        a face alpha of 0 draws nothing
//           alphafull<f>     a face alpha of 255 is drawn by f
//           format4<f>       a texture of format 4 is drawn by f (the last
//                            channel's for envbump rows, else the drawn one's)
//           channelguard     nothing unless a channel follows the drawn one
//           always<f>        drawn by f
//
// The palettised and RGB565 entries are the shader table's (the RGB565 ones
// with 16-bit textures); the ARGB4444 entries are reached from their RGB565
// twins only.
#pragma once

#include <cstdint>

#include "qx_render.h"

#define QX_RENDER_TEXTURED(X)                                                                                        \
  /* map: a perspective texture times the channel's colour */                                                          \
  X(map, 12, own, face, pal, opaque)                                                                                   \
  X(map4444, 12, own, face, argb4444, opaque)                                                                          \
  X(map16, 12, own, face, rgb565, opaque, format4<qx_render_fillmap4444>)                                              \
  X(maptrans, 13, own, face, pal, trans, alphazero, alphafull<qx_render_fillmap>)                                      \
  X(maptrans4444, 13, own, face, argb4444, trans, alphazero, alphafull<qx_render_fillmap16>)                           \
  X(maptrans16, 13, own, face, rgb565, trans, format4<qx_render_fillmaptrans4444>, alphazero,                          \
    alphafull<qx_render_fillmap16>)                                                                                    \
  X(mapadd, 14, own, face, pal, add)                                                                                   \
  X(mapadd4444, 14, own, face, argb4444, add)                                                                          \
  X(mapadd16, 14, own, face, rgb565, add, format4<qx_render_fillmapadd4444>)                                           \
  X(mapsub, 15, own, face, pal, sub)                                                                                   \
  X(mapsub4444, 15, own, face, argb4444, sub)                                                                          \
  X(mapsub16, 15, own, face, rgb565, sub, format4<qx_render_fillmapsub4444>)                                           \
  X(mapmul, 16, own, face, pal, mul)                                                                                   \
  X(mapmul4444, 16, own, face, argb4444, mul)                                                                          \
  X(mapmul16, 16, own, face, rgb565, mul, format4<qx_render_fillmapmul4444>)                                           \
  X(mapbinary, 17, own, face, pal, binary)                                                                             \
  X(mapbinary4444, 17, own, face, argb4444, binary)                                                                    \
  X(mapbinary16, 17, own, face, route, opaque, format4<qx_render_fillmapbinary4444>, always<qx_render_fillmap16>)      \
  X(mapalpha, 18, own, face, pal, alpha)                                                                               \
  X(mapalpha4444, 18, own, face, argb4444, alpha)                                                                      \
  X(mapalpha16, 18, own, face, route, alpha, format4<qx_render_fillmapalpha4444>, always<qx_render_fillmaptrans16>)    \
  /* gourmap: the texture times a Gouraud colour */                                                                    \
  X(gourmap, 19, own, gourown, pal, opaque)                                                                            \
  X(gourmap4444, 19, own, gourown, argb4444, opaque)                                                                   \
  X(gourmap16, 19, own, gourown, rgb565, opaque, format4<qx_render_fillgourmap4444>)                                   \
  X(gourmaptrans, 20, own, gourown, pal, trans, alphazero, alphafull<qx_render_fillgourmap>)                           \
  X(gourmaptrans4444, 20, own, gourown, argb4444, trans, alphazero, alphafull<qx_render_fillgourmap16>)                \
  X(gourmaptrans16, 20, own, gourown, rgb565, trans, format4<qx_render_fillgourmaptrans4444>, alphazero,               \
    alphafull<qx_render_fillgourmap16>)                                                                                \
  X(gourmapadd, 21, own, gourown, pal, add)                                                                            \
  X(gourmapadd4444, 21, own, gourown, argb4444, add)                                                                   \
  X(gourmapadd16, 21, own, gourown, rgb565, add, format4<qx_render_fillgourmapadd4444>)                                \
  X(gourmapsub, 22, own, gourown, pal, sub)                                                                            \
  X(gourmapsub4444, 22, own, gourown, argb4444, sub)                                                                   \
  X(gourmapsub16, 22, own, gourown, rgb565, sub, format4<qx_render_fillgourmapsub4444>)                                \
  X(gourmapmul, 23, own, gourown, pal, mul)                                                                            \
  X(gourmapmul4444, 23, own, gourown, argb4444, mul)                                                                   \
  X(gourmapmul16, 23, own, gourown, rgb565, mul, format4<qx_render_fillgourmapmul4444>)                                \
  X(gourmapbinary, 24, own, gourown, pal, binary)                                                                      \
  X(gourmapbinary4444, 24, own, gourown, argb4444, binary)                                                             \
  X(gourmapbinary16, 24, own, gourown, route, opaque, format4<qx_render_fillgourmapbinary4444>,                        \
    always<qx_render_fillgourmap16>)                                                                                   \
  X(gourmapalpha, 25, own, gourown, pal, alpha)                                                                        \
  X(gourmapalpha4444, 25, own, gourown, argb4444, alpha)                                                               \
  X(gourmapalpha16, 25, own, gourown, route, alpha, format4<qx_render_fillgourmapalpha4444>,                           \
    always<qx_render_fillgourmaptrans16>)                                                                              \
  /* envbump: the drawn channel's texels shift the lookup into the last channel's */                                  \
  X(envbumpmap, 26, envbump, gourlast, pal, opaque)                                                                    \
  X(envbumpmap4444, 26, envbump, gourlast, argb4444, opaque)                                                           \
  X(envbumpmap16, 26, envbump, gourlast, rgb565, opaque, format4<qx_render_fillenvbumpmap4444>)                        \
  X(envbumptrans, 27, envbump, gourlast, pal, trans, alphazero, alphafull<qx_render_fillenvbumpmap>)                   \
  X(envbumptrans4444, 27, envbump, gourlast, argb4444, trans, alphazero, alphafull<qx_render_fillenvbumpmap16>)        \
  X(envbumptrans16, 27, envbump, gourlast, rgb565, trans, alphazero, alphafull<qx_render_fillenvbumpmap16>,            \
    format4<qx_render_fillenvbumptrans4444>)                                                                           \
  X(envbumpadd, 28, envbump, gourlast, pal, add)                                                                       \
  X(envbumpadd4444, 28, envbump, gourlast, argb4444, add)                                                              \
  X(envbumpadd16, 28, envbump, gourlast, rgb565, add, format4<qx_render_fillenvbumpadd4444>)                           \
  X(envbumpsub, 29, envbump, gourlast, pal, sub)                                                                       \
  X(envbumpsub4444, 29, envbump, gourlast, argb4444, sub)                                                              \
  X(envbumpsub16, 29, envbump, gourlast, rgb565, sub, format4<qx_render_fillenvbumpsub4444>)                           \
  X(envbumpmul, 30, envbump, gourlast, pal, mul)                                                                       \
  X(envbumpmul4444, 30, envbump, gourlast, argb4444, mul)                                                              \
  X(envbumpmul16, 30, envbump, gourlast, rgb565, mul, format4<qx_render_fillenvbumpmul4444>)                           \
  /* parallax: the next channel's heights shift the lookup along the last channel's coordinates */                     \
  X(parallaxmap, 31, parallax, gourown, pal, opaque, channelguard)                                                     \
  X(parallaxmap4444, 31, parallax, gourown, argb4444, opaque, channelguard)                                            \
  X(parallaxmap16, 31, parallax, gourown, rgb565, opaque, channelguard, format4<qx_render_fillparallaxmap4444>)        \
  X(parallaxtrans, 32, parallax, gourown, pal, trans, alphazero, alphafull<qx_render_fillparallaxmap>, channelguard)   \
  X(parallaxtrans4444, 32, parallax, gourown, argb4444, trans, alphazero, alphafull<qx_render_fillparallaxmap16>,      \
    channelguard)                                                                                                      \
  X(parallaxtrans16, 32, parallax, gourown, rgb565, trans, alphazero, alphafull<qx_render_fillparallaxmap16>,          \
    channelguard, format4<qx_render_fillparallaxtrans4444>)                                                            \
  X(parallaxadd, 33, parallax, gourown, pal, add, channelguard)                                                        \
  X(parallaxadd4444, 33, parallax, gourown, argb4444, add, channelguard)                                               \
  X(parallaxadd16, 33, parallax, gourown, rgb565, add, channelguard, format4<qx_render_fillparallaxadd4444>)           \
  X(parallaxsub, 34, parallax, gourown, pal, sub, channelguard)                                                        \
  X(parallaxsub4444, 34, parallax, gourown, argb4444, sub, channelguard)                                               \
  X(parallaxsub16, 34, parallax, gourown, rgb565, sub, channelguard, format4<qx_render_fillparallaxsub4444>)           \
  X(parallaxmul, 35, parallax, gourown, pal, mul, channelguard)                                                        \
  X(parallaxmul4444, 35, parallax, gourown, argb4444, mul, channelguard)                                               \
  X(parallaxmul16, 35, parallax, gourown, rgb565, mul, channelguard, format4<qx_render_fillparallaxmul4444>)

#define QX_RENDER_DECLARETEXTURED(name, ...) int32_t qx_render_fill##name(qx_teng3dface* face, int32_t channel);
QX_RENDER_TEXTURED(QX_RENDER_DECLARETEXTURED)
#undef QX_RENDER_DECLARETEXTURED

#define QX_RENDER_DECLAREIMMTEXTURED(name, shader, rows, ...) QX_RENDER_IMMTWIN_##rows(void qx_render_immfill##name();)
QX_RENDER_TEXTURED(QX_RENDER_DECLAREIMMTEXTURED)
#undef QX_RENDER_DECLAREIMMTEXTURED

// One main entry of the rasteriser, untextured or textured.
struct qx_trenderentry {
  const char* name;       // the filler's name without qx_render_fill
  int32_t shader;         // its shader number
  int32_t table;          // 0 palettised or untextured, 1 RGB565 entry, 2 ARGB4444 (never in the table)
  qx_trenderfiller fill;
};

// The 84 main entries: the untextured fillers, then the table above in order.
const qx_trenderentry* qx_render_getentries(int32_t* count);
// The entry of a name, or null.
const qx_trenderentry* qx_render_findentry(const char* name);
// The face fillers have a second build for processors with AVX2, taken
// when the processor has it. 0 makes them run the plain build, 1 the AVX2
// one where the processor allows; the build in use after the call (1 AVX2).
int32_t qx_render_usewidefillers(int32_t on);

// A global-state filler: the name of its main twin and its entry point.
struct qx_trenderimmentry {
  const char* name;
  qx_trenderimmfiller fill;
};

// The 53 global-state fillers, in the order of their twins in the main
// entries.
const qx_trenderimmentry* qx_render_getimmentries(int32_t* count);
