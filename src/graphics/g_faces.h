// The unit's three compiled-in faces (built at build time from Debian's font
// packages by tools/fonts/build_face.py): face 0 Latin bold, face 1 Latin
// regular, face 2 the Unicode face. Each is a TrueType file with three
// charmaps - code page 0, code page 1 (single-byte, Macintosh platform) and
// the Unicode BMP (Windows platform) - and a 'kern' table.
#pragma once

#include "runtime/types.h"

inline constexpr int G_FACES_COUNT = 3;

// The bytes of face nFace (0..2) and their length in *pnSize; nullptr and 0
// for any other number.
const U8* G_FACES_pu8Data(int nFace, long* pnSize);
