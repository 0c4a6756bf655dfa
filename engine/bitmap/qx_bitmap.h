// qx_bitmap: the engine's picture object and everything a script can do
// with one.
//
// A bitmap is a rectangle of pixels at 8, 16, 24 or 32 bits per pixel that
// always carries a 256-entry palette. Its picture may be held packed in
// memory (pack modes 1 to 9) and is unpacked by the first operation that
// needs pixels, which leaves it raw. Files store a bitmap in the form in
// which it is held.
//
// The module is one header over several sources:
//   qx_bitmap.cpp        the record, its palette, the channel write mask and
//                        the script registration
//   qx_bitmapformat.cpp  the pixel formats and the single-value conversions
//   qx_bitmappack.cpp    packing and unpacking (modes 1 to 5; 6 to 9 through
//                        the codec entry points)
//   qx_bitmappixel.cpp   single-pixel read and write, alpha test, colour count
//   qx_bitmapfile.cpp    the LMND chunk format and the older .lmr files
//   qx_bitmapforeign.cpp IFF, PCX, TGA, BMP and DDS files
//   qx_bitmapgif.cpp     GIF files and their LZW coder
//   qx_bitmapall.cpp     load and save by extension, the plug-in formats
//   qx_bitmapconvert.cpp depth conversion, the ARGB 4:4:4:4 pair, resizing
//   qx_bitmaplimit.cpp   colour limiting
//   qx_bitmapfilter.cpp  filters and raw pixel access
//   qx_bitmapqxtc.cpp    the qxtc block texture codec
//   qx_bitmapdct.cpp     the DCT image codec and its block buffer
//   qx_bitmapcodec.cpp   pack modes 6 to 9
//   qx_bitmapblit.cpp    the rectangle blit (modes written once in
//                        qx_bitmapblend.h for every primitive)
//   qx_bitmapdraw.cpp    the solid box and line
//   qx_bitmapzoom.cpp    the zoomed blit
//   qx_bitmapblitops.cpp whole-bitmap blit, brush line, text, shift, mirrors
//
// Calls: qx_mem, qx_str, qx_file, qx_filechunck, qx_plugin (the extension
// handlers), qx_crunch and its block coder, qx_driver (square root, the
// block buffer's memory), and the script error report of qx_kestools through
// the bindings.
#pragma once

#include <cstdint>

#include "qx_charset.h"
#include "qx_types.h"

// Pixel layout of a raw picture: rows from the top, each row sizex pixels
// from the left, no padding. One pixel is
//   8 bits   an index into the palette
//   16 bits  a little-endian RGB565 word (red 15-11, green 10-5, blue 4-0)
//   24 bits  bytes red, green, blue
//   32 bits  bytes alpha, red, green, blue
// The palette block is 1,536 bytes: 256 entries of bytes alpha, red, green,
// blue, then the 256 entries' RGB565 words (a cache for 16-bit drawing that
// the palette operations rebuild; the alpha byte takes no part).
struct qx_tbitmap {
  char name[512];               // at most 511 characters and a zero
  void* owner;                  // the header-class object wrapping the record, or null
  qx_tdestroycallback destroy;  // called by qx_bitmap_free while owner is set
  int32_t sizex;
  int32_t sizey;
  int32_t bitpixel;             // 8, 16, 24 or 32
  int32_t crunch;               // pack mode: 0 raw, 1 to 9 packed
  int32_t size;                 // picture bytes as held: the raw size, or the packed length
  uint8_t* palette;             // the 1,536-byte palette block, always present
  uint8_t* picture;             // size bytes
};

enum : int32_t {
  QX_BITMAP_PALETTESIZE = 1536,  // bytes of a palette block
  QX_BITMAP_PALETTE565 = 1024,   // offset of the RGB565 words in it
};

// ---- Module ----

// Sets the channel write mask to 15 (every channel).
void qx_bitmap_install();
// The channel write mask: bit 0 alpha, bit 1 red, bit 2 green, bit 3 blue.
// Only qx_bitmap_drawpixel honours it: a channel whose bit is clear keeps
// the destination's value. Any value is stored as given.
int32_t qx_bitmap_getglobalflag();
void qx_bitmap_setglobalflag(int32_t flag);

// ---- Record ----
// A null bitmap is accepted everywhere: getters give 0 or null, the other
// operations do nothing.

// A new raw bitmap, never null: depth up to 8 gives 8, up to 16 gives 16,
// up to 24 gives 24, anything larger 32; sizes below 1 become 1; the name is
// the file-name part of the text (no folder, nothing from the first dot on).
// The picture is zero and the palette is the 3-2-3 colour cube.
qx_tbitmap* qx_bitmap_create(const char* name, int32_t sizex, int32_t sizey, int32_t bitpixel);
// The same for a size read from outside data (not a script operation): a
// picture the heap cannot give answers null with one console line instead
// of ending the program.
qx_tbitmap* qx_bitmap_trycreate(const char* name, int32_t sizex, int32_t sizey, int32_t bitpixel);
// A copy in the same pack mode with its own palette and picture blocks and
// no owner; null for null.
qx_tbitmap* qx_bitmap_copy(qx_tbitmap* bitmap);
// Frees the target's picture and palette and copies every field of the
// source over it, name and owner link included: the source's blocks then
// belong to the target, and the caller frees the source's record block alone
// with qx_mem_dealloc (the source is no longer live from here on). Nothing
// when either is null or both are the same.
void qx_bitmap_merge(qx_tbitmap* target, qx_tbitmap* source);
// Calls the owner's destroy callback when an owner is set, then frees the
// picture, the palette and the record.
void qx_bitmap_free(qx_tbitmap* bitmap);
// The live bitmap at that address (made by create, copy or a load, and
// neither freed nor merged into another since), else null: what a script
// may hand to an owner. A material array's reference records are not live.
qx_tbitmap* qx_bitmap_find(const void* address);
void* qx_bitmap_getparentclass(qx_tbitmap* bitmap);
void qx_bitmap_setparentclass(qx_tbitmap* bitmap, void* owner, qx_tdestroycallback destroy);
// The record's own name text (not a copy).
char* qx_bitmap_getname(qx_tbitmap* bitmap);
// Copies at most 511 characters; the rest of the field is cleared.
void qx_bitmap_setname(qx_tbitmap* bitmap, const char* name);
int32_t qx_bitmap_getsizex(qx_tbitmap* bitmap);
int32_t qx_bitmap_getsizey(qx_tbitmap* bitmap);
int32_t qx_bitmap_getbitpixel(qx_tbitmap* bitmap);
// The pack mode.
int32_t qx_bitmap_getcrunch(qx_tbitmap* bitmap);
// Picture bytes as held.
int32_t qx_bitmap_getsize(qx_tbitmap* bitmap);
// Raw pixels only while the pack mode is 0; unpack first for pixels.
uint8_t* qx_bitmap_getpicture(qx_tbitmap* bitmap);
uint8_t* qx_bitmap_getptrpalette(qx_tbitmap* bitmap);

// ---- Palette ----
// Indices outside 0..255 do nothing. Callers that write entries through
// qx_bitmap_getptrpalette call qx_bitmap_updatepalette afterwards.

void qx_bitmap_getpalette(qx_tbitmap* bitmap, int32_t index, int32_t* alpha, int32_t* red, int32_t* green,
                          int32_t* blue);
// Stores the low byte of each value and the entry's RGB565 word.
void qx_bitmap_setpalette(qx_tbitmap* bitmap, int32_t index, int32_t alpha, int32_t red, int32_t green,
                          int32_t blue);
// Rebuilds the 256 RGB565 words from the entries.
void qx_bitmap_updatepalette(qx_tbitmap* bitmap);
// Copies 1,024 bytes of entries (alpha, red, green, blue) and rebuilds the
// words; the pixels keep their indices. Nothing for null entries.
void qx_bitmap_setallpalette(qx_tbitmap* bitmap, const uint8_t* entries);
// As setpalette, but an 8-bit bitmap keeps its look: its pixels of that
// entry first move to the entry nearest to their old colour (the changed
// entry competing with its new colour). A packed 8-bit bitmap is unpacked
// first.
void qx_bitmap_changepalette(qx_tbitmap* bitmap, int32_t index, int32_t alpha, int32_t red, int32_t green,
                             int32_t blue);
// As setallpalette, but an 8-bit bitmap's pixels are first remapped to the
// new entries nearest to their old colours (nothing moves when the entries
// do not change). A packed 8-bit bitmap is unpacked first.
void qx_bitmap_changeallpalette(qx_tbitmap* bitmap, const uint8_t* entries);
// 1 when the bitmap may carry alpha, decided without unpacking: the depth of
// a mode 6 or 7 picture, 32 bits, or the palette alphas of an 8-bit bitmap
// (anything from 1 to 254, or both 0 and 255).
int32_t qx_bitmap_isalphapresentfast(qx_tbitmap* bitmap);

// ---- Pixel formats (single values, no bitmap) ----
// Channels are 0 to 255. Packing masks nothing it is not told to: a larger
// value spills into the neighbouring bits. Expansion leaves the low bits
// zero (RGB565 0xFFFF reads as 248, 252, 248). The names ending in cpu
// compute exactly what their twins compute.

// RGB 3:3:2 byte: red 7-5, green 4-2, blue 1-0.
int32_t qx_bitmap_pixelconvert24to8(int32_t red, int32_t green, int32_t blue);
void qx_bitmap_pixelconvert8to24(int32_t value, int32_t* red, int32_t* green, int32_t* blue);
// RGB565 word; blue is shifted without a mask.
int32_t qx_bitmap_pixelconvert24to16(int32_t red, int32_t green, int32_t blue);
void qx_bitmap_pixelconvert16to24(int32_t word, int32_t* red, int32_t* green, int32_t* blue);
// RGB565 to the 15-bit form (the lowest green bit is dropped) and back (it
// comes back 0).
int32_t qx_bitmap_pixelconvert16to15(int32_t word);
int32_t qx_bitmap_pixelconvert15to16(int32_t word);
// ARGB 4:4:4:4 word.
int32_t qx_bitmap_pixelconvert32to16(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_bitmap_pixelconvert16to32(int32_t word, int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue);
// Integer BT.601 with the video-range offsets; nothing clamped one way, the
// channels clamped to 0..255 the other.
void qx_bitmap_pixelconvertrgbtoyuv(int32_t red, int32_t green, int32_t blue, int32_t* y, int32_t* u, int32_t* v);
void qx_bitmap_pixelconvertyuvtorgb(int32_t y, int32_t u, int32_t v, int32_t* red, int32_t* green, int32_t* blue);
// YUV byte: Y 7-4, U 3-2, V 1-0.
int32_t qx_bitmap_pixelconvertyuv24to8(int32_t y, int32_t u, int32_t v);
void qx_bitmap_pixelconvertyuv8to24(int32_t value, int32_t* y, int32_t* u, int32_t* v);
// YUV word: Y 15-8 (unmasked), U 7-4, V 3-0.
int32_t qx_bitmap_pixelconvertyuv24to16(int32_t y, int32_t u, int32_t v);
void qx_bitmap_pixelconvertyuv16to24(int32_t word, int32_t* y, int32_t* u, int32_t* v);
int32_t qx_bitmap_pixelconvert24to16cpu(int32_t red, int32_t green, int32_t blue);
void qx_bitmap_pixelconvert16to24cpu(int32_t word, int32_t* red, int32_t* green, int32_t* blue);
int32_t qx_bitmap_pixelconvert32to16cpu(int32_t alpha, int32_t red, int32_t green, int32_t blue);
void qx_bitmap_pixelconvert16to32cpu(int32_t word, int32_t* alpha, int32_t* red, int32_t* green, int32_t* blue);
int32_t qx_bitmap_pixelconvertyuv24to16cpu(int32_t y, int32_t u, int32_t v);
void qx_bitmap_pixelconvertyuv16to24cpu(int32_t word, int32_t* y, int32_t* u, int32_t* v);

// ---- Pack modes ----
//   0 raw            5 LZ77 then Huffman        (modes 1-5: the compressor's
//   1 run lengths    6 block texture stream      methods of the same number
//   2 runs, Huffman  7 DCT stream                over the raw picture; the
//   3 LZ77           8 block image coder         stream has no header)
//   4 Huffman        9 block image coder, packed
// Modes 6 and 7 hold 24- or 32-bit pictures (the depth says whether alpha
// was coded), modes 8 and 9 16-bit ones.

// Puts the bitmap into the mode: 0 unpacks, 1 to 9 pack (nothing when the
// bitmap is already in that mode). Nothing for null or another mode, or when
// the picture cannot be unpacked first.
void qx_bitmap_crunch(qx_tbitmap* bitmap, int32_t mode);
// Restores raw pixels from any mode. 0 when the bitmap is raw afterwards;
// -1 for null, for an unknown mode, or for a packed picture that does not
// decode within its own bytes to exactly its raw size (the bitmap is then
// left as it was). Not a script operation: scripts crunch with mode 0.
int32_t qx_bitmap_unpack(qx_tbitmap* bitmap);
// The codec modes 6 to 9, behind the dispatch above. crunchcodec packs a
// bitmap into one of them; unpackcodec restores raw pixels from one, reading
// no more than the picture's size bytes. Both give 0, or -1 leaving the
// bitmap as it was.
int32_t qx_bitmap_crunchcodec(qx_tbitmap* bitmap, int32_t mode);
int32_t qx_bitmap_unpackcodec(qx_tbitmap* bitmap);

// ---- Pixel access ----
// Both unpack first.

// Reads pixel (x, y), the coordinates clamped into the picture, as alpha,
// red, green and blue (alpha 255 at 16 and 24 bits). Writes nothing for
// null or an unknown depth.
void qx_bitmap_getpixel(qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t* alpha, int32_t* red, int32_t* green,
                        int32_t* blue);
// Combines the colour with pixel (x, y) by the drawing mode (0 to 9, others
// draw as 0) and its four factors and stores the result at the bitmap's
// depth (at 8 bits: the nearest palette entry, the first on ties); the
// channel write mask applies. Nothing outside the picture.
void qx_bitmap_drawpixel(qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t alpha, int32_t red, int32_t green,
                         int32_t blue, int32_t mode, int32_t factora, int32_t factorr, int32_t factorg,
                         int32_t factorb);
// 1 when the picture carries alpha other than a uniform 0 or a uniform 255:
// the palette at 8 bits, every pixel at 32 bits, the depth in modes 6 and 7;
// otherwise 0.
int32_t qx_bitmap_isalphapresent(qx_tbitmap* bitmap);
// Distinct colours: of the 256 palette entries at 8 bits, of the pixels at
// other depths.
int32_t qx_bitmap_getnbcolor(qx_tbitmap* bitmap);

// ---- LMND chunks and .lmd files ----
// Readers print nothing and give null on any failure.

// The first LMND chunk from position start (inside the innermost open chunk
// of the file, else from that file position, up to limit).
qx_tbitmap* qx_bitmap_loadchunck(int32_t handle, int32_t limit, int32_t start);
qx_tbitmap* qx_bitmap_load(const char* name);
// Writes one LMND chunk at the position and returns its length, header
// included; a null bitmap gives an empty chunk of 8 bytes.
int32_t qx_bitmap_savechunck(qx_tbitmap* bitmap, int32_t handle);
// Replaces the file with one LMND chunk of the bitmap as held: 0, or -1 with
// the old file untouched (a file that cannot be written is said on the
// console: "<operation>() error: file not written:", then the path and why;
// so for every picture writer below).
int32_t qx_bitmap_save(qx_tbitmap* bitmap, const char* name);

// ---- .lmr files (8-bit pictures of the old image editor) ----

qx_tbitmap* qx_bitmap_loadlmr(const char* name);
// Writes the bitmap's 8-bit form (the bitmap itself is unchanged): 0, or -1
// with the old file untouched and the console told which file and why,
// among others for a size above 65,536 that the four hexadecimal digits
// cannot hold.
int32_t qx_bitmap_savelmr(qx_tbitmap* bitmap, const char* name);

// ---- Drawing ----
// Every operation ends with the drawing mode (0 to 9; another number draws
// nothing) and four factors for alpha, red, green and blue (below 0 counts
// 0, 193 to 255 one more, above 255 256: 255 is unity). All clip to their
// bitmaps, unpack them first, and draw nothing for a missing bitmap or an
// empty rectangle. An 8-bit destination takes the palette entry nearest to
// each result colour, its alpha included (the lowest index on ties).

// Copies the w x h rectangle at (sx, sy) of the source to (x, y) of the
// destination, row by row from the top, each row from the left; within one
// bitmap, overlapping rectangles read what the call already wrote. Mode 8
// weighs by the plain source alpha and stores the mean of both alphas (the
// source alpha at 8 bits); mode 9 weighs by k(sa, fa) and adds it to the
// alpha. A negative w or h draws nothing.
void qx_bitmap_drawbitmapblock(qx_tbitmap* destination, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                               int32_t height, qx_tbitmap* source, int32_t mode, int32_t factora, int32_t factorr,
                               int32_t factorg, int32_t factorb);
// The whole source at (x, y).
void qx_bitmap_drawbitmap(qx_tbitmap* destination, int32_t x, int32_t y, qx_tbitmap* source, int32_t mode,
                          int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb);
// The source rectangle (sx, sy, swidth, sheight) scaled onto (x, y, width,
// height) by nearest-pixel sampling in 20.12 fixed point, no half-pixel
// offset. Modes 8 and 9 weigh by k(sa, fa), add it to the alpha and leave
// pixels of weight 0 alone. A sample outside the source is not drawn.
void qx_bitmap_drawbitmapzoom(qx_tbitmap* destination, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t sx, int32_t sy, int32_t swidth, int32_t sheight, qx_tbitmap* source,
                              int32_t mode, int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb);
// A box of the colour over columns x .. x + width - 1 and rows y .. y +
// height - 1; a negative size reaches left of or above (x, y), leaving that
// column or row out. The colour is used as given (not clamped). Modes 8 and
// 9 weigh by k(a, fa) and store the alpha (da + k) >> 1; the keyed modes
// draw the whole box or nothing.
void qx_bitmap_drawbox(qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height, int32_t alpha,
                       int32_t red, int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr,
                       int32_t factorg, int32_t factorb);
// A line of the colour, clipped to the bitmap, stepped in n = longest
// side + 1 points of a single-precision running sum: the last point falls
// one step short of the end, and a pixel two points truncate to is drawn
// twice. Per pixel as the box.
void qx_bitmap_drawline(qx_tbitmap* bitmap, float x1, float y1, float x2, float y2, int32_t alpha, int32_t red,
                        int32_t green, int32_t blue, int32_t mode, int32_t factora, int32_t factorr,
                        int32_t factorg, int32_t factorb);
// Stamps the brush, centred, along the clipped line, about a quarter of its
// smaller side apart (the length taken by the driver's fast square root); a
// line of no length gets one stamp.
void qx_bitmap_drawbitmapline(qx_tbitmap* destination, float x1, float y1, float x2, float y2, qx_tbitmap* brush,
                              int32_t mode, int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb);
// The text on one line from (x, y) in a font of the toolkit's table: one
// blit per character from the font's sheet, advancing by the character's
// advance width. Characters below 32 or above 127 (bytes 128 to 255 too)
// are drawn as '.'. Nothing for a font index outside the table, or a font
// whose cells do not fit its sheet.
void qx_bitmap_drawtext(qx_tbitmap* destination, int32_t x, int32_t y, const char* text, int32_t font, int32_t mode,
                        int32_t factora, int32_t factorr, int32_t factorg, int32_t factorb);
// Scrolls the picture by (dx mod sizex, dy mod sizey) with wrap-around: a
// positive dx moves it right, a positive dy down.
void qx_bitmap_shift(qx_tbitmap* bitmap, int32_t dx, int32_t dy);
// Reverses the order of the rows (top to bottom).
void qx_bitmap_hflip(qx_tbitmap* bitmap);
// Reverses the order of the columns (left to right).
void qx_bitmap_vflip(qx_tbitmap* bitmap);

// ---- The toolkit's font table, read by qx_bitmap_drawtext ----

// One font: a sheet of character cells from code 32 on, left to right and
// top to bottom, sheet width / cellx cells per row. The toolkit's own sheets
// hold every code to 255 (the cells of 128 to 159 empty); a sheet of the 96
// ASCII cells alone is a font too.
struct qx_twbfont {
  qx_tbitmap* bitmap;   // the sheet (the toolkit keeps it 8-bit and unpacked)
  int32_t cellx;        // cell width in pixels
  int32_t celly;        // cell height in pixels
  int32_t proportional; // 0 fixed pitch, 1 proportional
  uint8_t width[256];   // advance in pixels of each character code
};
// The code whose cell is drawn for the character c, and whose advance it
// takes: c itself when the character set draws it (qx_charset_isprintable)
// and the sheet holds its cell, else '.'. Every drawer of the fonts asks
// here.
inline int32_t qx_bitmap_fontcode(const qx_twbfont& f, int32_t c) {
  if (!qx_charset_isprintable(c)) return '.';
  if (!f.bitmap || f.cellx <= 0 || f.celly <= 0) return c;
  const int32_t perrow = f.bitmap->sizex / f.cellx;
  if (perrow <= 0) return c;
  return static_cast<int64_t>((c - 32) / perrow + 1) * f.celly <= f.bitmap->sizey ? c : '.';
}
// The toolkit owns the table (it sits above this module) and hands over
// where it keeps it at install: the addresses of its array pointer and of
// its count, read at every call, since the array moves as it grows. Null
// for either leaves no fonts.
void qx_bitmap_setfonttable(qx_twbfont* const* fonts, const int32_t* count);

// ---- Foreign picture files ----
// Readers print nothing and give null on any failure. A picture read is raw,
// has no owner and is named after the file (no folder, no extension); its
// palette entries from the file are opaque. Writers work on a converted copy
// and leave the caller's bitmap as it is; they give 0, or -1 with the old
// file untouched, among others for sizes the format cannot hold.

// IFF "PBM " pictures (8 planes, raw or ByteRun1): 8 bits.
qx_tbitmap* qx_bitmap_loadiff(const char* name);
// PCX version 5, one plane of 8 bits, raw or run-length, with the 256-colour
// palette at the end of the file.
qx_tbitmap* qx_bitmap_loadpcx(const char* name);
// TGA types 1, 2, 9 and 10 at 8, 16, 24 or 32 bits: the file's depth. 16-bit
// pixels become RGB565 with the lowest green bit 0; an 8-bit picture takes
// the colour map, the others the colour cube. Grey pictures (types 3 and 11)
// of 8 bits become 8-bit pictures with a grey ramp.
qx_tbitmap* qx_bitmap_loadtga(const char* name);
// BMP at 8, 16 (RGB555, or RGB565 given as masks), 24 or 32 bits (any
// header from the 40-byte one to V5; plain, or channels given by masks, an
// alpha mask or none), uncompressed, either row order; 16, 24 and 32 bits
// take the colour cube, opaque.
qx_tbitmap* qx_bitmap_loadbmp(const char* name);
// DDS with DXT1 (24 bits), DXT3 or DXT5 (32 bits) top level, named "qxtc".
qx_tbitmap* qx_bitmap_loaddds(const char* name);
// The first picture of a GIF87a or GIF89a file, 8 bits. Damaged picture
// data gives the pixels decoded so far (the rest zero).
qx_tbitmap* qx_bitmap_loadgif(const char* name);
// An uncompressed 32-bit TGA, top row first.
int32_t qx_bitmap_savetga(qx_tbitmap* bitmap, const char* name);
// An uncompressed BMP of the bitmap's depth, bottom row first: 8 bits with
// its palette, 16 bits as RGB565 masks, 24 bits, 32 bits with alpha (a V4
// header and masks), read back by qx_bitmap_loadbmp as it was.
int32_t qx_bitmap_savebmp(qx_tbitmap* bitmap, const char* name);
// A GIF87a file of the 8-bit form with a 256-entry colour table.
int32_t qx_bitmap_savegif(qx_tbitmap* bitmap, const char* name);

// Why the last picture read gave nothing, in words for a person ("its
// contents are not a picture of that kind", "TGA image type 3 at 16 bits is
// not read"...); empty after a picture was read. Every reader and
// qx_bitmap_loadall set it.
const char* qx_bitmap_getloaderror();

// ---- By file extension ----
//
// lmd, lmr, iff and lbm, pcx, tga, gif, bmp and dds are the engine's own.
// Plug-ins add formats through the callback registry under
// "qx_bitmap_extensionload" and "qx_bitmap_extensionsave", one handler per
// name, asked for their extension as qx_plugin_callbackfindextension says.
// Then a load handler gets the file name in parameter 0 and returns a new
// bitmap or null; a save handler gets the bitmap in 0 and the file name in 1.

typedef void* (*qx_tbitmaploadextension)();
typedef int32_t (*qx_tbitmapsaveextension)();

// The reader of the extension, or else the load handler that serves it;
// when neither gives a picture, the same folder and file name with lmd (only
// when that file is not empty), lmr, iff, lbm, pcx, tga, gif, bmp and dds in
// turn. A picture found so is named after the name asked for, except an
// LMND one.
qx_tbitmap* qx_bitmap_loadall(const char* name);
// The writer of tga, gif, bmp, lmr and lmd, or else the save handler that serves
// the extension (0), or else an LMND file under the name as given. -1 and
// nothing written for a null bitmap.
int32_t qx_bitmap_saveall(qx_tbitmap* bitmap, const char* name);
// Registers the handler (replacing the one registered before); nothing for
// null.
void qx_bitmap_insertloadextension(qx_tbitmaploadextension handler);
void qx_bitmap_insertsaveextension(qx_tbitmapsaveextension handler);
// Removes the registration when it holds this handler.
void qx_bitmap_deleteloadextension(qx_tbitmaploadextension handler);
void qx_bitmap_deletesaveextension(qx_tbitmapsaveextension handler);

// ---- Depth conversion and resizing ----
// Each unpacks first and builds the new picture in a new block; a failure
// leaves the bitmap as it was, and a request that changes nothing leaves even
// a packed bitmap untouched.

// To 8, 16, 24 or 32 bits (other values do nothing). Wider depths convert
// each pixel by the pixel-format rules (an index at 16 bits takes its entry's
// RGB565 word; 32 to 16 or 24 drops alpha); 8 bits clusters the colours in
// YUV space into a new palette of up to 256 entries (unused ones are
// (0, 0, 135, 0)). The palette is kept otherwise.
void qx_bitmap_convert(qx_tbitmap* bitmap, int32_t bitpixel);
// Every pixel, as getpixel reads it, becomes an ARGB 4:4:4:4 word at 16 bits
// (a 16-bit bitmap too: the record does not say which 16-bit form it holds).
void qx_bitmap_converttoargb16(qx_tbitmap* bitmap);
// A 16-bit bitmap of ARGB 4:4:4:4 words becomes 32 bits (low nibbles zero);
// nothing at other depths.
void qx_bitmap_convertfromargb16(qx_tbitmap* bitmap);
// Nearest-pixel resampling in 8.8 fixed point; nothing for a size below 1.
void qx_bitmap_changesize(qx_tbitmap* bitmap, int32_t sizex, int32_t sizey);
// A new canvas with the old picture at its top-left, the rest zero; nothing
// for a size below 1.
void qx_bitmap_setsize(qx_tbitmap* bitmap, int32_t sizex, int32_t sizey);
// An 8-bit picture of at most count palette colours (2 to 256; below 2 means
// 2, above 256 does nothing, 256 is convert to 8). Entries from count on
// repeat entry 0.
void qx_bitmap_limitcolor(qx_tbitmap* bitmap, int32_t count);

// ---- Filters and raw pixel access ----
// Every read and write goes through getpixel and drawpixel (mode 0), so the
// channel write mask applies.

// Error-diffusion dithering of the target towards the reference (a copy
// taken before the target lost colours); errors stay within -16..16.
void qx_bitmap_dither(qx_tbitmap* target, qx_tbitmap* reference);
// Quarter turns in place, clockwise and counter-clockwise: sizes swap.
void qx_bitmap_rotateright(qx_tbitmap* bitmap);
void qx_bitmap_rotateleft(qx_tbitmap* bitmap);
// A grey height map from a normal map's blue: (blue - 192) x 4, clamped.
void qx_bitmap_normaltoheightmap(qx_tbitmap* bitmap);
// A normal map from the slopes of the colour vector's length.
void qx_bitmap_heighttonormalmap(qx_tbitmap* bitmap);
// 3 x 3 smoothing (centre weight 8, divisor 16) and the wider 5 x 5 star
// (centre 2, divisor 18).
void qx_bitmap_smooth(qx_tbitmap* bitmap);
void qx_bitmap_smoothmore(qx_tbitmap* bitmap);
// The stored value of a pixel (a 24-bit one as 0xFF000000 | blue << 16 |
// green << 8 | red), or 0 outside the picture; set stores the value's low
// bytes.
int32_t qx_bitmap_getrawpixel(qx_tbitmap* bitmap, int32_t x, int32_t y);
void qx_bitmap_setrawpixel(qx_tbitmap* bitmap, int32_t x, int32_t y, int32_t value);

// ---- qxtc block texture codec ----
// Types: 0 colour blocks (8 bytes per 4 x 4 block), 1 explicit 4-bit alpha
// then colour, 2 interpolated alpha then colour (16 bytes); -1 asks for 2
// when the picture has alpha, else 0. A stream must hold getqxtcsize bytes.

// The stream's bytes; 0 for another type.
int32_t qx_bitmap_getqxtcsize(qx_tbitmap* bitmap, int32_t type);
// Writes the stream and returns the type used; another type, or a picture
// that cannot be unpacked, writes nothing and returns 0.
int32_t qx_bitmap_converttoqxtc(qx_tbitmap* bitmap, uint8_t* stream, int32_t type);
// Converts to 24 bits (type 0) or 32 and decodes the stream into the
// picture at its current size; another type does nothing.
void qx_bitmap_convertfromqxtc(qx_tbitmap* bitmap, const uint8_t* stream, int32_t type);

// ---- DCT image codec ----
// 8 x 8 blocks of 24 Y and 8 U and V coefficients (and 8 alpha ones when
// alpha is coded), one signed byte each: 40 or 48 bytes a block.

// The program-wide block buffer of 64 values (x + 8 y); reads and writes
// outside 0..7 are ignored (a read gives 0).
int32_t qx_bitmap_readdctblock(int32_t x, int32_t y);
void qx_bitmap_writedctblock(int32_t x, int32_t y, int32_t value);
int32_t* qx_bitmap_getdctbuffer();
// Forward transform and quantisation of the buffer in place (table 0
// luminance, other chrominance), leaving coefficients in zig-zag order
// clamped to -128..127; and the inverse, leaving pixels in natural order.
void qx_bitmap_blockconverttodct(int32_t table);
void qx_bitmap_blockconvertfromdct(int32_t table);
// The stream's bytes: 48 a block when the picture has alpha, else 40.
int32_t qx_bitmap_getdctsize(qx_tbitmap* bitmap);
// Writes the stream (getdctsize bytes); 1 when alpha was coded, else 0.
int32_t qx_bitmap_converttodct(qx_tbitmap* bitmap, uint8_t* stream);
// Converts to 32 bits (alpha not 0) or 24 and decodes the stream into the
// picture at its current size.
void qx_bitmap_convertfromdct(qx_tbitmap* bitmap, const uint8_t* stream, int32_t alpha);

// ---- Script operations ----

#include "qx_kestraits.h"

int32_t qx_bitmap_ginstall(qx_tkesclass* c);

// A bitmap from a script is a live one (qx_bitmap_find): bitmaps hold the
// native pointers of their blocks, which every operation follows and free
// releases, so an address that merely lies in the arena (a text, a freed
// record) reads as null.
namespace qx_kesglue {
template <bool Name>
struct argument<qx_tbitmap*, Name, false> : liverecord<qx_tbitmap, qx_bitmap_find, "qx_bitmap"> {};
}  // namespace qx_kesglue
// Free hands its record back, merge empties its source: neither while a
// scene, a material, a world or a level holds it (or the frame draws it).
template <> inline constexpr uint32_t qx_kes_bindfrees<qx_bitmap_free> = 0x1;
template <> inline constexpr uint32_t qx_kes_bindconsumes<qx_bitmap_merge> = 0x2;

// Registered by qx_bitmap_ginstall in this order; the ones returning a
// pointer as void functions, all others as int functions (0 for those
// without a value). A null bitmap (or a null second bitmap or entry block
// where the traits below say so) is reported through the script error
// report and answers 0 or null, or -1 where listed below; the operations
// that take a null bitmap themselves pass it on.
#define QX_BITMAP_GFUNCS(X)                                                                                          \
  X(qx_bitmap_install) X(qx_bitmap_ginstall) X(qx_bitmap_getparentclass) X(qx_bitmap_setparentclass)               \
  X(qx_bitmap_getglobalflag) X(qx_bitmap_setglobalflag) X(qx_bitmap_load) X(qx_bitmap_loadchunck)                  \
  X(qx_bitmap_loadall) X(qx_bitmap_loadlmr) X(qx_bitmap_loadiff) X(qx_bitmap_loadpcx) X(qx_bitmap_loadgif)         \
  X(qx_bitmap_loadtga) X(qx_bitmap_loadbmp) X(qx_bitmap_loaddds) X(qx_bitmap_save) X(qx_bitmap_savechunck)         \
  X(qx_bitmap_saveall) X(qx_bitmap_savelmr) X(qx_bitmap_savegif) X(qx_bitmap_savetga)                             \
  X(qx_bitmap_insertloadextension) X(qx_bitmap_insertsaveextension) X(qx_bitmap_deleteloadextension)              \
  X(qx_bitmap_deletesaveextension) X(qx_bitmap_free) X(qx_bitmap_create) X(qx_bitmap_copy) X(qx_bitmap_merge)      \
  X(qx_bitmap_crunch) X(qx_bitmap_getcrunch) X(qx_bitmap_getname) X(qx_bitmap_setname) X(qx_bitmap_getsizex)       \
  X(qx_bitmap_getsizey) X(qx_bitmap_getsize) X(qx_bitmap_setsize) X(qx_bitmap_changesize)                         \
  X(qx_bitmap_getrawpixel) X(qx_bitmap_setrawpixel) X(qx_bitmap_getpixel) X(qx_bitmap_drawpixel)                  \
  X(qx_bitmap_drawline) X(qx_bitmap_drawbox) X(qx_bitmap_drawbitmap) X(qx_bitmap_drawbitmapblock)                 \
  X(qx_bitmap_drawbitmapzoom) X(qx_bitmap_drawbitmapline) X(qx_bitmap_drawtext) X(qx_bitmap_smooth)               \
  X(qx_bitmap_smoothmore) X(qx_bitmap_heighttonormalmap) X(qx_bitmap_normaltoheightmap) X(qx_bitmap_shift)        \
  X(qx_bitmap_hflip) X(qx_bitmap_vflip) X(qx_bitmap_rotateleft) X(qx_bitmap_rotateright)                          \
  X(qx_bitmap_getpicture) X(qx_bitmap_getptrpalette) X(qx_bitmap_getpalette) X(qx_bitmap_updatepalette)           \
  X(qx_bitmap_setpalette) X(qx_bitmap_setallpalette) X(qx_bitmap_changepalette) X(qx_bitmap_changeallpalette)     \
  X(qx_bitmap_isalphapresent) X(qx_bitmap_isalphapresentfast) X(qx_bitmap_getbitpixel) X(qx_bitmap_convert)       \
  X(qx_bitmap_limitcolor) X(qx_bitmap_dither) X(qx_bitmap_getnbcolor) X(qx_bitmap_pixelconvert24to8)              \
  X(qx_bitmap_pixelconvert8to24) X(qx_bitmap_pixelconvert24to16) X(qx_bitmap_pixelconvert16to24)                 \
  X(qx_bitmap_pixelconvert16to15) X(qx_bitmap_pixelconvert15to16) X(qx_bitmap_pixelconvert32to16)                \
  X(qx_bitmap_pixelconvert16to32) X(qx_bitmap_pixelconvertrgbtoyuv) X(qx_bitmap_pixelconvertyuvtorgb)            \
  X(qx_bitmap_pixelconvertyuv24to8) X(qx_bitmap_pixelconvertyuv8to24) X(qx_bitmap_pixelconvertyuv24to16)         \
  X(qx_bitmap_pixelconvertyuv16to24) X(qx_bitmap_pixelconvert24to16cpu) X(qx_bitmap_pixelconvert16to24cpu)       \
  X(qx_bitmap_pixelconvert32to16cpu) X(qx_bitmap_pixelconvert16to32cpu) X(qx_bitmap_pixelconvertyuv24to16cpu)   \
  X(qx_bitmap_pixelconvertyuv16to24cpu) X(qx_bitmap_converttoargb16) X(qx_bitmap_convertfromargb16)              \
  X(qx_bitmap_getqxtcsize) X(qx_bitmap_converttoqxtc) X(qx_bitmap_convertfromqxtc) X(qx_bitmap_readdctblock)      \
  X(qx_bitmap_writedctblock) X(qx_bitmap_getdctbuffer) X(qx_bitmap_blockconverttodct)                            \
  X(qx_bitmap_blockconvertfromdct) X(qx_bitmap_getdctsize) X(qx_bitmap_converttodct) X(qx_bitmap_convertfromdct)

// A null bitmap answers -1 in these bindings.
#define QX_BITMAP_NULLMINUSONE(X)                                                                                    \
  X(qx_bitmap_save) X(qx_bitmap_savechunck) X(qx_bitmap_savelmr) X(qx_bitmap_savegif) X(qx_bitmap_savetga)        \
  X(qx_bitmap_crunch) X(qx_bitmap_getcrunch) X(qx_bitmap_getsizex) X(qx_bitmap_getsizey) X(qx_bitmap_getsize)     \
  X(qx_bitmap_setsize) X(qx_bitmap_changesize) X(qx_bitmap_getrawpixel) X(qx_bitmap_setrawpixel)                 \
  X(qx_bitmap_getpixel) X(qx_bitmap_drawpixel) X(qx_bitmap_smooth) X(qx_bitmap_smoothmore)                        \
  X(qx_bitmap_heighttonormalmap) X(qx_bitmap_normaltoheightmap) X(qx_bitmap_getpalette)                          \
  X(qx_bitmap_updatepalette) X(qx_bitmap_isalphapresent) X(qx_bitmap_isalphapresentfast) X(qx_bitmap_getbitpixel)
#define QX_BITMAP_FAILMINUSONE(fn) template <> inline constexpr int32_t qx_kes_bindfailure<fn> = -1;
QX_BITMAP_NULLMINUSONE(QX_BITMAP_FAILMINUSONE)
#undef QX_BITMAP_FAILMINUSONE
// The readers of a picture file by name: a script's failed read says the
// file and why (the reader's own words when the file opens).
#define QX_BITMAP_READERS(X) \
  X(qx_bitmap_load) X(qx_bitmap_loadall) X(qx_bitmap_loadlmr) X(qx_bitmap_loadiff) X(qx_bitmap_loadpcx) \
  X(qx_bitmap_loadgif) X(qx_bitmap_loadtga) X(qx_bitmap_loadbmp) X(qx_bitmap_loaddds)
#define QX_BITMAP_READS(fn)                                                                            \
  template <> inline constexpr qx_tkesbindread qx_kes_bindreads<fn> = {                                \
      .name = 0, .content = "damaged or not a picture", .reason = &qx_bitmap_getloaderror};
QX_BITMAP_READERS(QX_BITMAP_READS)
#undef QX_BITMAP_READS
// Free and saveall take a null bitmap themselves.
template <> inline constexpr bool qx_kes_bindnullok<qx_bitmap_free> = true;
template <> inline constexpr bool qx_kes_bindnullok<qx_bitmap_saveall> = true;
// The second record (or entry block) is required too: bit n for argument n.
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_bitmap_merge> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_bitmap_dither> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_bitmap_drawbitmap> = 0x1 | 1u << 3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_bitmap_drawbitmapblock> = 0x1 | 1u << 7;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_bitmap_drawbitmapzoom> = 0x1 | 1u << 9;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_bitmap_drawbitmapline> = 0x1 | 1u << 5;
// What each operation touches through the addresses a script hands it
// (qx_kestraits.h): a whole palette's 1,024 bytes; a codec's stream as many
// bytes as the codec reads or writes for the picture and the type.
uint32_t qx_bitmap_touchtoqxtc(const qx_tkesvalues& v);
uint32_t qx_bitmap_touchfromqxtc(const qx_tkesvalues& v);
uint32_t qx_bitmap_touchtodct(const qx_tkesvalues& v);
uint32_t qx_bitmap_touchfromdct(const qx_tkesvalues& v);
#define QX_BITMAP_TOUCHES(X)                                                                                      \
  X(qx_bitmap_setallpalette, 1, qx_kes_fixed(1024)) X(qx_bitmap_changeallpalette, 1, qx_kes_fixed(1024))         \
  X(qx_bitmap_converttoqxtc, 1, qx_kes_extent(qx_bitmap_touchtoqxtc).writes())                                   \
  X(qx_bitmap_convertfromqxtc, 1, qx_kes_extent(qx_bitmap_touchfromqxtc))                                        \
  X(qx_bitmap_converttodct, 1, qx_kes_extent(qx_bitmap_touchtodct).writes())                                     \
  X(qx_bitmap_convertfromdct, 1, qx_kes_extent(qx_bitmap_touchfromdct))
QX_BITMAP_TOUCHES(QX_KES_TOUCH)
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_bitmap_setallpalette> = 0x3;
template <> inline constexpr uint32_t qx_kes_bindchecked<qx_bitmap_changeallpalette> = 0x3;

// A parent value is kept and handed back, never followed (qx_kestraits.h).
QX_KES_TOUCH(qx_bitmap_setparentclass, 1, qx_kes_kept())

// What a script is handed of the blocks a bitmap holds and frees: its
// picture, its palette.
QX_KES_HOLDS(qx_bitmap_getpicture, -1, 0, "qx_bitmap")
QX_KES_HOLDS(qx_bitmap_getptrpalette, -1, 0, "qx_bitmap")
