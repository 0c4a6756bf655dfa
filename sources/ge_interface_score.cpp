// ge_interface_score: ranks and rank titles (see ge_interface_score.hpp).
#include "ge_interface_score.hpp"

#include "ge_profil.hpp"
#include "ge_subtitle.h"

namespace {

// The title key of every rank.
constexpr const char* kTitles[ge_interface_score::NBRANK] = {"50k3dzt8", "jm64w6kk", "1fjhu3ei", "ixjuffad",
                                                            "xpzw0eak"};

}  // namespace

// The rank bands are the rank pictures' bands.
int32_t ge_interface_score::getrank(int32_t score) { return ge_profilhelper::getrank(score); }

const char16_t* ge_interface_score::gettitle(int32_t rank) {
  if (rank < 0 || rank >= NBRANK) return u"";
  const char16_t* text = ge_subtitle_gettext(ge_subtitle_find(kTitles[rank]));
  return text ? text : u"";
}
