// qx_crunchimage: the compressor's 8 x 8 block coder for 16-bit pictures.
//
// A picture of RGB565 words (little-endian, rows top to bottom, no padding)
// is cut into 8 x 8 blocks, rows of blocks from the top, blocks of a row from
// the left; pixels right of the last full block column or below the last full
// block row are not coded. Each block is one of seven kinds, chosen by the
// first candidate whose error stays within a threshold set by the quality:
//
//   code     kind       block data
//   00       copy       1 byte: (dy + 8) << 4 | (dx + 8), the reference's
//                       8 x 8 area moved by dx, dy (-8..7)
//   01       solid      colour
//   10       quadrant   endpoints P, Q; 1 index byte (4 x 4 quadrants)
//   11 00    cell       P, Q; 4 index bytes (2 x 2 cells)
//   11 01    gradient   four corner colours, filled bilinearly
//   11 10    sub-block  per 4 x 4 quadrant: P, Q and 4 index bytes
//   11 11    palette    up to 16 colours (the list ends at a repeat of the
//                       first), then 32 bytes of 4-bit indices
//
// Colours in a stream are 2 bytes, high byte first. Four-colour palettes are
// P, (2P + Q + 1) / 3, (P + 2Q + 1) / 3, Q per expanded channel; 2-bit
// indices sit four to a byte, the first in the top bits. Codes sit four to a
// control byte, the first in the top bits; the stream starts with a control
// byte and the next one is taken from the stream, between block data, when
// a code is needed and the current one is used up.
//
// The packed form is a 4-byte little-endian length of the block stream and
// the stream packed with the compressor's method 5.
//
// A stream may come from a file, so the decoders trust nothing in it: every
// read is bounded by the bytes given, a copy must lie inside the reference
// picture and a palette index inside its list. A stream that breaks any of
// these fails the whole frame and moves no pointer.
//
// Calls: qx_crunch (method 5), qx_mem, and in debug mode qx_sys and the
// console (one line of block counts per picture).
#pragma once

#include <cstdint>

#include "qx_crunch.h"

// The error of block b against block a, both 8 x 8 pixels of bytes red,
// green, blue (192 bytes, rows of 8 pixels). Per row, three running
// differences (b - a, the channels masked to their RGB565 bits) are summed
// from left to right; as soon as one passes the threshold in size the answer
// is 0x7FFFFFFF (rejected). Otherwise it is the sum over the rows of the
// sizes of the final running differences, so errors that cancel along a row
// are accepted.
int32_t qx_crunch_compareblocks(const uint8_t* a, const uint8_t* b, int32_t threshold);

// Codes the width x height picture against the reference picture (the same
// size and layout) with the quality (the threshold unit; 0 asks for exact
// matches) into the destination, which holds qx_crunch_getsize(width x
// height x 2) bytes, and sets *size to the stream's length. 0, or -1 for
// bad sizes or a shortage of memory.
int32_t qx_crunch_encodeblocks(const uint8_t* source, const uint8_t* reference, uint8_t* destination, int32_t width,
                               int32_t height, int32_t* size, int32_t quality);

// Decodes a stream of sourcesize bytes into the width x height picture at
// *destination (which holds width x height x 2 bytes; pixels outside the full
// blocks are not touched). Copies read the reference picture. Returns width x
// height and advances *source past what was read and *destination past the
// picture; -1 for a bad stream, with nothing moved (the picture may hold the
// blocks decoded before the fault).
int32_t qx_crunch_decodeblocks(const uint8_t** source, int32_t sourcesize, const uint8_t* reference,
                               uint8_t** destination, int32_t width, int32_t height);

// Codes the picture as encodeblocks does, then writes the stream's length
// (4 bytes, little-endian) and the stream packed with method 5. *size is
// the source's byte count on entry (width x height x 2) and the packed
// length on return; the destination holds qx_crunch_getsize(*size) bytes.
// 0, or -1.
int32_t qx_crunch_packblocks(const uint8_t* source, const uint8_t* reference, uint8_t* destination, int32_t width,
                             int32_t height, int32_t* size, int32_t quality);

// The inverse of packblocks with the caller's Huffman context and a work
// buffer of worksize bytes for the unpacked block stream. A flag of 0 reads
// nothing and returns 0 (a frame without a picture). Otherwise returns width
// x height and advances both pointers, or -1 for a bad stream (a length that
// the work buffer cannot hold or that the packed bytes do not give).
int32_t qx_crunch_unpackblockswithcontext(qx_tcrunchhuffmancontext* context, uint8_t* work, int32_t worksize,
                                          const uint8_t** source, int32_t sourcesize, const uint8_t* reference,
                                          uint8_t** destination, int32_t width, int32_t height, int32_t flag);

// The same with a context and a work buffer made and freed per call: as
// long as the stream's length word (at most qx_crunch_getsize(width x height
// x 2) bytes), which must not exceed what its packed bytes can stand for.
// -1 too when the heap cannot give the buffer (with a console line).
int32_t qx_crunch_unpackblocks(const uint8_t** source, int32_t sourcesize, const uint8_t* reference,
                               uint8_t** destination, int32_t width, int32_t height, int32_t flag);
