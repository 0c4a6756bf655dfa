// qx_morvatinrender: the engine's render options, where the 3D pipeline and
// every tool that draws a 3D view read them (the level editor, the builder).
#pragma once

#include <cstdint>

// Installs the 3D pipeline from the settings field's "render_" options,
// starting from the caller's flag word (0 for the editor views, 0x40 to ask
// for the 3D plug-in): render_mode "wireframe" adds 2, else "notexture" 4;
// render_multichannel "0" adds 8; render_highquality other than "0" adds
// 0x10; render_hardwarerender 0 drops 0x40. The face buffer, the far clip
// of a whole-screen clip box, the field of view and the background colour
// come from their keys (the pipeline clamps them). The caller uninstalls
// the pipeline when its drawing is done.
void qx_morvatin_installeng3d(int32_t flags);
// The pipeline install the render options call (flags, face buffer size),
// for tests that record it; null (the default) is qx_eng3d_install.
typedef void (*qx_tmorvatininstall3d)(int32_t flags, int32_t faces);
void qx_morvatin_seteng3dinstall(qx_tmorvatininstall3d install);
