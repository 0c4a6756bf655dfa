// ge_page: a page of the game, read from a page file.
//
// A page is the illustrated scene the player clicks on: a background
// picture, named rectangular event zones and text labels whose texts come
// from the locale table. Its update marks, on the release of the left
// button, every enabled zone under the mouse as clicked for that frame; the
// level or screen that owns the page asks by zone index or name.
//
// The page file is a chunk file holding a PAGE chunk whose children are
// found by tag (any order, the first of a tag counts, others skipped);
// integers are 32-bit little-endian, texts 512-byte fields; coordinates are
// design units of the 1024 x 768 screen:
//   VERS  version (not used)          NAME  the page name
//   FLAG  page flags (bit 0: leave the frame loop every frame)
//   OFFS  x, y: background offset     BITM  background picture under bitmaps/
//   EVEN  count, then per zone: name, text 1, text 2, cursor shape name,
//         x1, x2, y1, y2 (2,064 bytes a zone)
//   LABE  count, then per label: name, locale key, font, x, y, red, green,
//         blue, wrap width in cells, alignment (1,056 bytes a label)
// Counts beyond what the chunk's bytes can hold are cut to that.
//
// Calls: ge_gameengine, ge_cursor (shape names), ge_subtitle (label keys),
// ge_font (label texts), qx_file, qx_filechunck, qx_filememory, qx_bitmap,
// qx_screen, qx_mouse.
#pragma once

#include <cstdint>

#include "ge_gameengine.hpp"
#include "qx_xarraytemplate.hpp"

enum : int32_t {
  GE_PAGEEVENT_ENABLED = 1,
  GE_PAGEEVENT_CLICKED = 2,
  GE_PAGE_LEAVEEACHFRAME = 1,
};

struct ge_pageevent {
  char name[512];
  char text1[512];
  char text2[512];
  int32_t value;            // -1 after loading
  int32_t x1, x2, y1, y2;   // screen pixels relative to the page offset, edges included
  int32_t cursor;           // cursor shape index, -1 for none
  int32_t state;            // GE_PAGEEVENT_ENABLED, GE_PAGEEVENT_CLICKED
};

struct ge_pagelabel {
  char name[512];
  int32_t text;             // locale entry, -1 when the key was not found
  int32_t font;
  int32_t x, y;             // screen pixels relative to the page offset; y the first line's centre
  int32_t red, green, blue;
  int32_t width;            // wrap width in glyph cells
  int32_t alignment;        // 0 left, 1 centred on x, 2 ending at x
};

// Told when a page file, or the background picture a page names, cannot be
// found (file, what is wrong): a program whose data set must be whole ends
// there. None is set by default: the page then stays blank.
typedef void (*ge_pagemissinghandler)(const char* file, const char* why);
void ge_page_setmissinghandler(ge_pagemissinghandler handler);

class ge_page : public ge_gameenginemodule {
 public:
  ge_page() {}
  ~ge_page() override { free(); }

  void update() override;
  void display() override;
  void suspend() override;
  void resume() override;

  // Reads the page file; a missing or empty file leaves a page without
  // zones, labels or background, which draws nothing and marks no click.
  void load(const char* filename);
  // Frees the zones, the labels and the background.
  void free();

  // ---- Zones by index (from 0, in file order) ----
  // Getters answer 0 (or an empty text) and setters do nothing for an index
  // that names no zone.
  int32_t getnbevent() const;
  ge_pageevent* getevent(int32_t i) const;
  int32_t iseventclicked(int32_t i) const;
  int32_t iseventenabled(int32_t i) const;
  void enableevent(int32_t i);
  void disableevent(int32_t i);
  void seteventcursor(int32_t i, int32_t shape);
  int32_t geteventcursor(int32_t i) const;
  void seteventx1(int32_t i, int32_t value);
  void seteventx2(int32_t i, int32_t value);
  void seteventy1(int32_t i, int32_t value);
  void seteventy2(int32_t i, int32_t value);
  int32_t geteventx1(int32_t i) const;
  int32_t geteventx2(int32_t i) const;
  int32_t geteventy1(int32_t i) const;
  int32_t geteventy2(int32_t i) const;
  int32_t geteventvalue(int32_t i) const;
  const char* geteventtext(int32_t i) const;
  const char* geteventtext2(int32_t i) const;
  // 1 when zone i is enabled and holds the screen point, edges included.
  int32_t isinevent(int32_t i, int32_t x, int32_t y) const;

  // ---- Zones by name (case ignored; the first match) ----
  int32_t findevent(const char* name) const;
  void enablenamedevent(const char* name);
  void disablenamedevent(const char* name);

  // ---- Labels ----
  int32_t getnblabel() const;
  ge_pagelabel* getlabel(int32_t i) const;
  int32_t findlabel(const char* name) const;
  int32_t getlabelx(int32_t i) const;
  int32_t getlabely(int32_t i) const;
  int32_t getlabeltext(int32_t i) const;
  void setlabeltext(int32_t i, int32_t text);

  const char* getpagename() const { return pagename; }
  const char* getbackgroundname() const { return backgroundname; }
  qx_tbitmap* getbackground() const { return background; }
  int32_t getoffsetx() const { return offsetx; }
  int32_t getoffsety() const { return offsety; }
  int32_t getpageflags() const { return pageflags; }

  // The module manager's page operations. loadpage makes a page named after
  // the file, loads it and adds it (whether or not the file could be read);
  // unloadpage removes the named module, frees its data and deletes it;
  // runpage loads, runs the frame loop and unloads.
  static ge_page* loadpage(const char* filename);
  static void unloadpage(const char* name);
  static void runpage(const char* name);

 private:
  bool loadbackground();

  qx_xarraytemplate<ge_pageevent>* events = nullptr;
  qx_xarraytemplate<ge_pagelabel>* labels = nullptr;
  char backgroundname[512] = {};  // "bitmaps/" and the BITM text
  qx_tbitmap* background = nullptr;
  char pagename[512] = {};
  int32_t offsetx = 0, offsety = 0;
  int32_t pageflags = 0;
  int32_t pressed = 0;  // 1 when the left button was down at the last update
  uint32_t screenserial = 0;  // the engine's screen at the last update
};
