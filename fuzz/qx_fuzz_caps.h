// The longest input each fuzz target reads, in one table: the targets skip
// anything longer (a long input only slows a run down: what matters in a
// reader is reached by short ones), and the tests that write a target's
// seeds fail on a seed past its cap, which the fuzzer would never run.
// A cap covers the largest seed the tests write with room to grow (a 1.6 MB
// terrain, an 8 MB picture file); the scripted-call targets read a few
// hundred calls, the keystroke and link targets a few thousand bytes. A
// target without a row reads any length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct qx_fuzzcaprow {
  std::string_view target;  // fuzz_<target>
  size_t bytes;
};

inline constexpr size_t kqx_fuzzkb = 1024, kqx_fuzzmb = 1024 * 1024;

inline constexpr qx_fuzzcaprow qx_fuzzcaps[] = {
    // Files of the engine's own formats and the game's.
    {"base", 4 * kqx_fuzzmb},
    {"field", 4 * kqx_fuzzmb},
    {"filechunck", 4 * kqx_fuzzmb},
    {"filevirtual", 4 * kqx_fuzzmb},
    {"ge_page", 4 * kqx_fuzzmb},
    {"ge_subtitle", 4 * kqx_fuzzmb},
    {"grapheditor", 4 * kqx_fuzzmb},
    {"grnd", 4 * kqx_fuzzmb},
    {"kes_pch", 4 * kqx_fuzzmb},
    {"kesx", 4 * kqx_fuzzmb},
    {"level_entities", 4 * kqx_fuzzmb},
    {"material3d", 4 * kqx_fuzzmb},
    {"memorycard", 4 * kqx_fuzzmb},
    {"net_receive", 4 * kqx_fuzzmb},
    {"octree", 4 * kqx_fuzzmb},
    {"packfile", 4 * kqx_fuzzmb},
    {"prjt", 4 * kqx_fuzzmb},
    {"projectcfg", 4 * kqx_fuzzmb},
    {"scn3d", 4 * kqx_fuzzmb},
    {"skin", 4 * kqx_fuzzmb},
    {"soun", 4 * kqx_fuzzmb},
    {"stringarray", 4 * kqx_fuzzmb},
    {"videostream_qxvd", 4 * kqx_fuzzmb},
    {"wav", 4 * kqx_fuzzmb},
    {"wbui", 4 * kqx_fuzzmb},
    {"world3d", 4 * kqx_fuzzmb},
    // Pictures: small files of huge declared pictures (8 MB of runs) among
    // the seeds; the declared picture has its own cap (fuzz_picture_cap.h).
    {"bitmap_loadbmp", 16 * kqx_fuzzmb},
    {"bitmap_loadchunck", 16 * kqx_fuzzmb},
    {"bitmap_loaddds", 16 * kqx_fuzzmb},
    {"bitmap_loadgif", 16 * kqx_fuzzmb},
    {"bitmap_loadiff", 16 * kqx_fuzzmb},
    {"bitmap_loadlmr", 16 * kqx_fuzzmb},
    {"bitmap_loadpcx", 16 * kqx_fuzzmb},
    {"bitmap_loadtga", 16 * kqx_fuzzmb},
    {"bitmap_unpackcodec", 64 * kqx_fuzzkb},
    {"crunch_decodeblocks", 64 * kqx_fuzzkb},
    {"crunch_pack", 256 * kqx_fuzzkb},
    // Texts: importers, documents, window resources, scripts of levels and
    // input, the game's profile.
    {"axa", 4 * kqx_fuzzmb},
    {"baseed_importnames", 64 * kqx_fuzzkb},
    {"etxt", 64 * kqx_fuzzkb},  // packed: 1024 times its size unpacked
    {"inputscript", 64 * kqx_fuzzkb},
    {"levelscript", 64 * kqx_fuzzkb},
    {"obj", 4 * kqx_fuzzmb},
    {"rsc", 4 * kqx_fuzzmb},
    {"rtg", 4 * kqx_fuzzmb},
    {"texteditor_text", 4 * kqx_fuzzmb},
    {"zerlan_profile", 64 * kqx_fuzzkb},
    // Scripted calls, keystrokes, links.
    {"actor_script", 16 * kqx_fuzzkb},
    {"automat_script", 16 * kqx_fuzzkb},
    {"importer3d_script", 16 * kqx_fuzzkb},
    {"render_script", 16 * kqx_fuzzkb},
    {"scene_script", 16 * kqx_fuzzkb},
    {"skin_script", 16 * kqx_fuzzkb},
    {"keslink", 4 * kqx_fuzzkb},
    {"texteditor_keys", 4 * kqx_fuzzkb},
};

// The cap of fuzz_<target>; SIZE_MAX for a target without one.
constexpr size_t qx_fuzzcap(std::string_view target) {
  for (const qx_fuzzcaprow& row : qx_fuzzcaps)
    if (row.target == target) return row.bytes;
  return SIZE_MAX;
}
