// Where a picture of the data set puts what it shows. While the generator
// draws a picture it records, in the picture's pixels:
//
//   thing THING[:STATE] X1 Y1 X2 Y2 [person]
//       the box the drawing of a thing covers (a story picture's placed
//       things, a level picture's objects, the objects of a scene page's
//       zones), named as the lines name it (qx_gamedata_shows.h); person
//       when the thing is a person, or people drawn together
//   face PERSON X1 Y1 X2 Y2 WITHIN
//       a person's face, ears to ears and crown to chin, as much of it as
//       the picture shows (of a person seen from behind, the head), and
//       the drawing the person is part of (a
//       painting, a photo: its kind), or "-" for a person drawn as such
//   person PERSON FRAMING X1 Y1 X2 Y2 BOTTOM WITHIN
//       a person drawn: the framing (bust, closeup, or whole in a pose:
//       standing, seated, running, climbing, ...), the box the
//       drawing covers, where the framing ends the body (the feet of a
//       whole person, the edge a bust or a close-up is cut at), and the
//       drawing the person is part of (a photo, a crowd: its kind), or the
//       person's own ("-")
//   hand PERSON X1 Y1 X2 Y2
//       where one of a person's hands is, what the person holds lying
//       there (none for a close-up)
//   foot THING X1 Y1 X2 Y2
//       a thing that stands (qx_gamedata_footing), drawn as such and not as
//       part of another drawing: its box, its foot the box's bottom
//   top THING X1 Y1 X2 Y2
//       a thing that bears others (a table, a shelf, a plinth, the grass
//       or the water of a place): its box, what stands on it having its
//       foot within
//   ground X1 Y1 X2 Y2 COLOUR
//       what people stand on: a room's floor, the sand, grass or snow of a
//       story picture, a street's pavement; COLOUR "R,G,B" when it is of
//       one colour, else "mixed"
//   surround R,G,B
//       the colour under a transparent surround (what a drawing that
//       ignores the picture's alpha shows there)
//   cover X1 Y1 X2 Y2
//       a picture with a transparent surround: the box of its pixels at
//       least half opaque, what it hides of the screen when it is drawn
//       keyed or blended (drawn as a copy, or without a surround, a
//       picture hides its whole rectangle)
//   opaque X1 Y1 X2 Y2
//       the same pixels more closely, a line for each box that holds them
//       (in bands of eight rows: the columns holding one, gaps narrower
//       than a band joined): the hole a frame or a rim leaves clear
//
// The generator writes these lines, each after the picture's file, beside
// the archive it makes (morvatin.drawn.txt beside morvatin.dat): the checks
// of the lines' boxes and of the people's framing read them. Only what is drawn into the picture's
// own canvas is recorded, never a layer a drawing composes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qx_gamedata_draw.h"

// Starts recording the picture drawn next; its canvas is the first one a
// drawing names with qx_gamedata_wherecanvas.
void qx_gamedata_wherestart();
void qx_gamedata_wherecanvas(const qx_gamedata_canvas& c);
// Ends the recording: its lines, each "WHAT FILE ..." as above.
std::vector<std::string> qx_gamedata_wherestop(const std::string& file);

// What a drawing records into a canvas of its own (a picture laid into the
// one being recorded): its lines, without the file; the recording of the
// picture goes on after it as before.
std::vector<std::string> qx_gamedata_wherenested(const std::function<void()>& draw);
// Lays such lines into the picture recorded, if c is its canvas: moved by
// (dx, dy), clamped to c, what falls outside it left out, a surround
// dropped (the picture's own is what shows around it).
void qx_gamedata_wherelay(const qx_gamedata_canvas& c, const std::vector<std::string>& lines, double dx, double dy);

// How a kind of thing stands in a picture, said once beside each kind:
//   stands  on a floor, a table, a shelf, a plinth, or in a hand
//   bears   stands, and bears others on it (a table, a bookcase, a stall)
//   shelf   fixed to a wall, and bears others on it (a shelf, a niche)
//   fixed   hangs or is fixed to a wall or set in it, or cut into the
//           rock (a painting, a window, a door, a carved front); floats
//           or flies by nature (a boat, a cloud, the moon, a glow); or is
//           a sheet or a device shown to the player close (a map, a note)
//   place   a ground of a place itself (the grass, a road, a lake, a far
//           mountain): what stands with its foot within it stands on it
//   scene   a whole place filling its picture (a hall, a garden)
enum class qx_gamedata_footing { stands, bears, shelf, fixed, place, scene };

// A thing drawn while the object lives: its box is the extent of what its
// drawing blends into the canvas.
class qx_gamedata_wherething {
 public:
  qx_gamedata_wherething(const qx_gamedata_canvas& c, const std::string& kind, qx_gamedata_footing footing);
  ~qx_gamedata_wherething();
  qx_gamedata_wherething(const qx_gamedata_wherething&) = delete;
  qx_gamedata_wherething& operator=(const qx_gamedata_wherething&) = delete;

 private:
  std::string kind_;
  qx_gamedata_footing footing_;
  bool own_ = false;  // drawn as such, not as part of another drawing
  qx_gamedata_extent extent_;
};

// A person's face and framing (as the person's drawing lays them out), a
// ground, on the canvas c; boxes in pixels, right and bottom excluded.
void qx_gamedata_whereface(const qx_gamedata_canvas& c, const std::string& person, double x1, double y1, double x2,
                           double y2);
void qx_gamedata_whereperson(const qx_gamedata_canvas& c, const std::string& person, const std::string& framing,
                             const qx_gamedata_extent& drawn, double bottom);
void qx_gamedata_wherehand(const qx_gamedata_canvas& c, const std::string& person, double x1, double y1, double x2,
                           double y2);
// A ground of one colour, or of several (mixed).
void qx_gamedata_whereground(const qx_gamedata_canvas& c, double x1, double y1, double x2, double y2,
                             qx_gamedata_rgb colour, bool mixed = false);
void qx_gamedata_wheresurround(const qx_gamedata_canvas& c, qx_gamedata_rgb colour);
// The cover and opaque lines of a finished picture with a transparent
// surround.
std::vector<std::string> qx_gamedata_wherecover(const std::string& file, const qx_gamedata_canvas& c);
