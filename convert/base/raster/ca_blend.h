// The blend codes of the render device (1 to 30; 0 means no blending and
// is the device's own business) as per-pixel operations on 32-bit B, G,
// R, A pixels. The source comes premultiplied by its alpha; the
// destination bytes are taken as they stand. Codes outside 1..30 are
// source-over.
//
//  1 clear        9 destination-out  17 overlay       25 exclusion
//  2 source      10 source-atop      18 darken        26 contrast
//  3 destination 11 destination-atop 19 lighten       27 bitwise AND
//  4 source-over 12 xor              20 colour-dodge  28 bitwise OR
//  5 dest-over   13 plus             21 colour-burn   29 bitwise XOR
//  6 source-in   14 minus            22 hard-light    30 multiply
//  7 dest-in     15 multiply         23 soft-light
//  8 source-out  16 screen           24 difference
#pragma once

#include <cstdint>

enum CA_BlendCode {
  CA_BLEND_NONE = 0,
  CA_BLEND_CLEAR = 1,
  CA_BLEND_SOURCE_OVER = 4,
  CA_BLEND_MINUS = 14,
  CA_BLEND_CONTRAST = 26,
  CA_BLEND_AND = 27,
  CA_BLEND_OR = 28,
  CA_BLEND_XOR = 29,
  CA_BLEND_MULTIPLY2 = 30,
  CA_BLEND_LAST = 30,
};

// One pixel: dest is B, G, R, A; the source channels are premultiplied;
// cover 0..255 scales the source.
void CA_BlendPixel(int code, uint8_t* dest, uint8_t b, uint8_t g, uint8_t r, uint8_t a, uint8_t cover);

// count pixels of a straight-alpha B, G, R, A source row onto dest, each
// source colour premultiplied by its alpha ((v x a + 255) >> 8), full
// cover.
void CA_BlendRow(int code, uint8_t* dest, const uint8_t* source, int count);
