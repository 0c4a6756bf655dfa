// qx_hold: who holds a record, for the records scripts hand back.
//
// A record that another record holds (a scene in a world's sector or in a
// skin; a world, path, path-finding graph or event box in a level; a bitmap
// in a scene's slot, a material or a level; a skin in a level's model)
// belongs to its holder until the holder lets it go: the holder frees it
// with itself or in its own remove. A script that freed such a record, or
// handed it to a second holder, would leave the first one following freed
// memory. So the script bindings of the operations that free or take a
// record ask here first (qx_kes_bindconsumes) and refuse the call with a
// script error naming the holder.
//
// Each holder module answers for its own live records: it has one query,
// added at install from the engine's module list, that looks through its
// records for one holding the address. The answers come from what the records hold now,
// never from a second list to keep in step at every insert, load, copy and
// free.
//
// The 3D frame is a holder too: from the outermost begin of a frame to its
// end the queued faces point into the materials of what was displayed, so
// each display notes its record (a scene, a world, a skin, a level) while a
// frame is open, and a free of it, or of what holds it, waits for the end.
//
// Uses nothing but the standard library. Single-threaded, as the script
// machine and the 3D pipeline are.
#pragma once

#include <cstdint>

struct qx_tholder {
  const char* kind;    // what holds it ("world", "skin", "level", ...; "frame"), null for nothing
  const void* holder;  // the holding record; null for the frame
};

// A holder module's answer: which of its live records holds the record at
// that address ({null, null} when none). The address is compared, never
// read through.
using qx_tholdquery = qx_tholder (*)(const void* record);

// Adds a holder module's query (the same query twice is kept once).
void qx_hold_addquery(qx_tholdquery query);

// The holder of the record: the first query that answers, else the frame
// when the record, or a record holding it, was displayed in the open frame;
// {null, null} when nothing holds it.
qx_tholder qx_hold_find(const void* record);

// A holder of the record other than the one given ({null, null} when none;
// the frame is not asked): what a holder asks before it frees a record it
// shares (a sector scene's slot bitmap, which its world's material list
// holds and frees).
qx_tholder qx_hold_findbeside(const void* record, const void* holder);

// ---- The frame (called by the 3D pipeline and the displays) ----

// The outermost begin and end of a 3D frame.
void qx_hold_openframe();
void qx_hold_closeframe();
// Notes a record displayed while a frame is open (nothing otherwise).
void qx_hold_drawn(const void* record);
