// General run-length codec with an escape byte chosen per buffer: the byte
// value that occurs least often in the input (the lowest of several).
//
// The stream: the marker byte, then items until the end:
//   literal     1 byte   any byte other than the marker stands for itself
//   marker run  2 bytes  marker, n (0 to 2): n + 1 copies of the marker
//   short run   3 bytes  marker, n (3 to 127), symbol: n + 1 copies
//   long run    4 bytes  marker, 0x80 | n >> 8, n & 0xFF, symbol: n + 1
//                        copies, n from 128 to 32767
// Runs are at most 32768 bytes; a longer run is split. Unrelated to the
// nibble code of the icons (graphics/u_rle_nibble.h).
#pragma once

#include "runtime/types.h"

// The longest run one item holds.
inline constexpr unsigned int U_RLE_MAX_RUN = 32768;

// The output room the compressor needs for `insize` bytes: a literal marker
// byte costs two bytes, and the marker is the rarest value.
constexpr unsigned int U_RLE_u32CompressBound(unsigned int insize) { return insize + insize / 256 + 1; }

// Compresses `insize` bytes into `out`, which has U_RLE_u32CompressBound
// (insize) bytes of room. The number of bytes written; 0 for empty input.
int U_RLE_Compress(const unsigned char* in, unsigned char* out, unsigned int insize);

// Decodes the `insize` bytes of a stream into `out`, which has `outsize`
// bytes of room. Reads nothing past the input and writes nothing past the
// room: the number of bytes decoded, or -1 when the stream is cut inside an
// item or decodes to more than `outsize` bytes (what fitted is written).
// An empty stream (not even a marker) decodes to 0 bytes.
int U_RLE_Uncompress(const unsigned char* in, unsigned char* out, unsigned int insize, unsigned int outsize);
