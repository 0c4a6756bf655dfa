// ge_zerlan: the profile record, its accessors and its save record, and the
// design-coordinate scaling.
#include "ge_zerlan.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "ge_gameengine.hpp"
#include "ge_messagebox.hpp"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_mem.h"
#include "qx_screen.h"
#include "qx_sys.h"
#include "qx_types.h"
#include "qx_winbox.h"

namespace {

constexpr char kSource[] = "sources/ge_zerlan_hpp";

// Offsets of a slot's fields as saved.
enum : int32_t {
  kScore = 0,
  kLevelbits = 2,
  kUsed = 4,
  kSignature = 5,
  kItems = 149,
  kMusic = 156,
  kSound = 157,
  kOption3 = 158,
  kStory = 159,
  kLanguage = 160,
  kSpare = 161,
};
static_assert(kSpare + 1 == GE_PROFILE_SLOTSIZE && 2 * GE_PROFILE_SLOTSIZE + 2 == GE_PROFILE_SIZE);

void writeslot(const ge_profileslot& s, uint8_t* b) {
  qx_wr16(b + kScore, s.score);
  qx_wr16(b + kLevelbits, s.levelbits);
  b[kUsed] = s.used;
  std::memcpy(b + kSignature, s.signature, sizeof s.signature);
  std::memcpy(b + kItems, s.items, sizeof s.items);
  b[kMusic] = s.musicvolume;
  b[kSound] = s.soundvolume;
  b[kOption3] = s.option3;
  b[kStory] = s.story;
  b[kLanguage] = s.language;
  b[kSpare] = s.spare;
}

void readslot(ge_profileslot* s, const uint8_t* b) {
  s->score = qx_rd16(b + kScore);
  s->levelbits = qx_rd16(b + kLevelbits);
  s->used = b[kUsed];
  std::memcpy(s->signature, b + kSignature, sizeof s->signature);
  std::memcpy(s->items, b + kItems, sizeof s->items);
  s->musicvolume = b[kMusic];
  s->soundvolume = b[kSound];
  s->option3 = b[kOption3];
  s->story = b[kStory];
  s->language = b[kLanguage];
  s->spare = b[kSpare];
}

bool isslot(int32_t index) { return index == 0 || index == 1; }

}  // namespace

// ---- The record ----

void ge_profiles_write(const ge_profiles& p, uint8_t* bytes) {
  writeslot(p.slot[0], bytes);
  writeslot(p.slot[1], bytes + GE_PROFILE_SLOTSIZE);
  bytes[2 * GE_PROFILE_SLOTSIZE] = p.language;
  bytes[2 * GE_PROFILE_SLOTSIZE + 1] = p.spare;
}

void ge_profiles_read(ge_profiles* p, const uint8_t* bytes) {
  readslot(&p->slot[0], bytes);
  readslot(&p->slot[1], bytes + GE_PROFILE_SLOTSIZE);
  p->language = bytes[2 * GE_PROFILE_SLOTSIZE];
  p->spare = bytes[2 * GE_PROFILE_SLOTSIZE + 1];
}

void ge_profiles_resetslot(ge_profileslot* s) {
  s->score = 0;
  s->levelbits = 0;
  s->used = 0;
  std::memset(s->signature, 0, sizeof s->signature);
  std::memset(s->items, GE_PROFILE_NOITEM, sizeof s->items);
  s->musicvolume = 128;
  s->soundvolume = 128;
  s->option3 = 255;
  s->story = 0;
}

void ge_profiles_reset(ge_profiles* p) {
  *p = ge_profiles{};
  ge_profiles_resetslot(&p->slot[0]);
  ge_profiles_resetslot(&p->slot[1]);
}

// ---- Accessors ----

ge_profileslot* ge_zerlan::getcurrentprofile() { return isslot(current) ? &profiles.slot[current] : nullptr; }

int32_t ge_zerlan::getscore(int32_t index) const { return isslot(index) ? profiles.slot[index].score : 0; }

void ge_zerlan::setscore(int32_t index, int32_t value) {
  if (isslot(index)) profiles.slot[index].score = static_cast<uint16_t>(value);
}

void ge_zerlan::addscore(int32_t points) {
  if (ge_profileslot* s = getcurrentprofile()) s->score = static_cast<uint16_t>(s->score + points);
}

void ge_zerlan::rememberscore() {
  if (ge_profileslot* s = getcurrentprofile()) levelstartscore = s->score;
}

void ge_zerlan::setlevelbits(uint16_t bits) {
  if (ge_profileslot* s = getcurrentprofile()) s->levelbits = bits;
}

uint16_t ge_zerlan::getlevelbits() {
  ge_profileslot* s = getcurrentprofile();
  return s ? s->levelbits : 0;
}

void ge_zerlan::setstory(uint8_t story) {
  if (ge_profileslot* s = getcurrentprofile()) s->story = story;
}

uint8_t ge_zerlan::getstory() {
  ge_profileslot* s = getcurrentprofile();
  return s ? s->story : 0;
}

void ge_zerlan::setitems(const uint8_t* items) {
  ge_profileslot* s = getcurrentprofile();
  if (s && items) std::memcpy(s->items, items, sizeof s->items);
}

uint8_t* ge_zerlan::getitems() {
  ge_profileslot* s = getcurrentprofile();
  return s ? s->items : nullptr;
}

// ---- The drawn name ----

void ge_zerlan::packsignature(qx_tbitmap* bitmap, uint8_t* signature) {
  if (!signature) return;
  std::memset(signature, 0, GE_PROFILE_SIGNATURESIZE);
  for (int32_t i = 0; i < GE_PROFILE_SIGNATUREX * GE_PROFILE_SIGNATUREY; ++i) {
    // Alpha is ignored; a picture the getter cannot read counts as white.
    int32_t a = 0, r = 255, g = 255, b = 255;
    qx_bitmap_getpixel(bitmap, i % GE_PROFILE_SIGNATUREX, i / GE_PROFILE_SIGNATUREX, &a, &r, &g, &b);
    if (r == 0 && g == 0 && b == 0) signature[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  }
}

void ge_zerlan::unpacksignature(const uint8_t* signature, qx_tbitmap* bitmap) {
  if (!signature) return;
  for (int32_t i = 0; i < GE_PROFILE_SIGNATUREX * GE_PROFILE_SIGNATUREY; ++i) {
    int32_t v = (signature[i / 8] >> (7 - i % 8) & 1) ? 0 : 255;
    qx_bitmap_drawpixel(bitmap, i % GE_PROFILE_SIGNATUREX, i / GE_PROFILE_SIGNATUREX, 255, v, v, v, 8, 255, 255,
                        255, 255);
  }
}

// ---- Erase, load, save ----

void ge_zerlan::eraseprofile(int32_t index) {
  if (isslot(index)) ge_profiles_resetslot(&profiles.slot[index]);
  saveprofiles();
}

void ge_zerlan::loadprofiles() {
  void* block = nullptr;
  int32_t size = 0;
  bool taken = false;
  if (qx_driver_memorycardload(GE_ZERLAN_SAVENAME, &block, &size) == 1 && block) {
    // A record written by something else may be shorter than the profile:
    // it is not taken, and the record in memory stays.
    taken = size >= GE_PROFILE_SIZE;
    if (taken) ge_profiles_read(&profiles, static_cast<const uint8_t*>(block));
  }
  if (block) qx_mem_dealloc(block, kSource, __LINE__);
  if (taken) return;
  // Whatever lies under the record's name and could not be taken (damaged,
  // cut short, not a record, too large to be one) is kept beside it rather
  // than written over by the next save. No file: a first start, nothing to say.
  char kept[512];
  const int32_t moved = qx_driver_memorycardsetaside(GE_ZERLAN_SAVENAME, kept);
  if (moved == 0) return;
  std::string line = "zerlan: the saved profiles could not be read; ";
  if (moved == 1) line += std::string("the file is kept as ") + kept;
  else line += std::string("the file in ") + qx_driver_getsavefolder() + " could not be kept aside";
  ge_zerlan_report((line + "; the game starts with no profile").c_str());
  // The player is told by the flow, where the box has the game's frames
  // and its mouse (tellsetaside).
  setasidewaiting = true;
}

void ge_zerlan::tellsetaside() {
  const ge_gameengine* engine = ge_gameengine::peekinstance();
  if (!setasidewaiting || !engine || engine->isquit() || ge_messagebox_isopen()) return;
  setasidewaiting = false;
  ge_messagebox_ask(GE_ZERLAN_SETASIDE, GE_MESSAGEBOX_NOTICE, 0);
}

void ge_zerlan::saveprofiles() {
  uint8_t bytes[GE_PROFILE_SIZE];
  ge_profiles_write(profiles, bytes);
  if (qx_driver_memorycardsave(GE_ZERLAN_SAVENAME, bytes, GE_PROFILE_SIZE) == 1) return;
  const std::string line = std::string("zerlan: the profiles could not be saved in ") + qx_driver_getsavefolder() +
                           "; what was played since the last save will be lost at the end of the game";
  ge_zerlan_report(line.c_str());
  // The box needs the game's frames; a player who is leaving is not held
  // back by it, and a box already open is not stacked.
  const ge_gameengine* engine = ge_gameengine::peekinstance();
  if (engine && !engine->isquit() && !ge_messagebox_isopen())
    ge_messagebox_ask(GE_ZERLAN_SAVEFAILED, GE_MESSAGEBOX_NOTICE, 0);
}

void ge_zerlan_report(const char* text) {
  qx_winbox_printconsol(text);
  if (qx_sys_getdebugmode() == 0) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
  }
}

// ---- Scaling ----

int32_t ge_zerlan_scalex(int32_t x) {
  // The product wraps at 32 bits (the build wraps signed arithmetic); a
  // negative one has 1023 added before the arithmetic shift, so the
  // division truncates toward zero.
  int32_t product = x * qx_screen_getsizex();
  if (product < 0) product += 1023;
  return product >> 10;
}

int32_t ge_zerlan_scaley(int32_t y) { return y * qx_screen_getsizey() / 768; }
