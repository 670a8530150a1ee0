// Icons: small constant pictures, stored as 4-bit indexes into the 16-colour
// icon palette (plain, masked, with a transparent index, or nibble run-length
// coded) or as RGBA pictures (IMAGE32 records), drawn upright or turned.
//
// Palette icons are read row by row from the top row down, each row left to
// right, and placed pixel by pixel through a placement function; icon pixel
// (x, y) is counted from the icon's lower-left pixel with y up.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

enum ICON_COMPRESSION : U32 {
  ICON_PADDED_BITMAPS = 0,         // pBitmap: a BITMAP of 4-bit pixels, 8 per 32-bit word; pMask: NULL or the same
  ICON_UNPADDED_BUFFERS = 1,       // packed nibbles, high first, rows from the top without padding; pMask alike
  ICON_TRANSPARENT_COLOR = 2,      // as 1; pMask: one byte, the transparent index (NULL draws nothing)
  ICON_RLE_BUFFERS = 3,            // the nibbles of 1 run-length coded; pMask: NULL or the mask coded alike
  ICON_RLE_TRANSPARENT_COLOR = 4,  // as 3; pMask: one byte, the transparent index (NULL draws nothing)
  ICON_PNG_IMAGE32 = 5,            // pBitmap: IMAGE32 records; pMask NULL
};

typedef struct tag_ICON {
  const void* pBitmap;
  const void* pMask;
  S32 nWidth;
  S32 nHeight;
  ICON_COMPRESSION eCompression;
  // Run-length forms: the bytes of the code in pBitmap (and of a coded mask
  // in pMask); 0 when not recorded (an icon built in by the unit's own
  // generator, whose codes are proved against their pictures).
  U32 u32BitmapBytes = 0;
  U32 u32MaskBytes = 0;
} ICON;

enum G_ICON_ROTATION : U32 {
  G_ICON_ROTATE_0 = 0,
  G_ICON_ROTATE_90 = 1,
  G_ICON_ROTATE_180 = 2,
  G_ICON_ROTATE_270 = 3,
};

// Places icon pixel (nX, nY) relative to the anchor (clipped writes).
typedef void G_ICON_PUT_PIXEL_FUNCTION(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color,
                                       void* vpOther);
// (ax + x, ay + y)
void G_ICON_vRot0PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// (ax + y, ay - x): a quarter turn clockwise about the anchor
void G_ICON_vRot90PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// (ax - x, ay - y)
void G_ICON_vRot180PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// (ax - y, ay + x): a quarter turn counter-clockwise
void G_ICON_vRot270PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther);
// The 90, 180 and 270 degree placements, in that order.
extern G_ICON_PUT_PIXEL_FUNCTION* const g_ICON_apRotatePutPixel[3];

// Upright with the lower-left pixel at the point: IMAGE32 icons through
// G_IMAGE32_vPutOld, palette icons through the decoder.
void G_ICON_vPut(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft);
// The same pixels for the unit's built-in icons, whose pictures never change
// in place: an icon of at most 255 x 255 pixels is decoded once (per thread)
// and drawn from the decoded form while its record (picture pointer, size,
// form) stays the same, a palette icon while the icon palette's colours do.
// A picture rewritten in place is not seen: such icons go through G_ICON_vPut.
void G_ICON_vPutKept(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft);
// The decoded icons a thread keeps: at most this many, and once
// their bytes pass the second bound the cache is emptied before the next.
constexpr U32 G_ICON_DECODED_KEPT = 128;
constexpr U32 G_ICON_DECODED_BYTES = 2u * 1024u * 1024u;
// How many decoded icons the calling thread keeps; forgets them.
U32 G_ICON_u32DecodedIconsForTests();
void G_ICON_vForgetDecodedForTests();
// A palette icon turned by a quarter-turn placement (values outside 1..3
// place upright). An IMAGE32 icon draws nothing here.
void G_ICON_vPutRotated(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor, G_ICON_ROTATION eRotation);
// Turned by an angle in radians. The two kinds turn in OPPOSITE directions
// for the same angle, and callers rely on it:
//  - an IMAGE32 icon is turned exactly, COUNTER-CLOCKWISE for a positive
//    angle (G_IMAGE32_vPutRotatedOld), pptRotateCenter being the picture
//    point placed on the anchor;
//  - a palette icon is turned CLOCKWISE by a whole number of quarter turns
//    about the anchor (the centre is not used): degrees = angle x 180 / pi,
//    k = trunc((45 + degrees) / 90); k = 1, 2, 3 picks the 90, 180, 270
//    degree placement, any other k (negative angles included) upright.
void G_ICON_vPutRotatedAngle(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor, const POINT* pptRotateCenter,
                             double dRotateAngle);
// Decodes a palette icon and calls pPutPixel for every pixel that is not
// transparent. NULL icons, IMAGE32 icons and unknown forms draw nothing.
void G_ICON_vDecompressAndPutIndirect(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                                      G_ICON_PUT_PIXEL_FUNCTION* pPutPixel, void* vpOther);
// nWidth / nHeight; 0 for NULL.
U32 G_ICON_u32GetWidth(const ICON* pIcon);
U32 G_ICON_u32GetHeight(const ICON* pIcon);
// Sets the 16-colour palette of palette icons (platform set-up: colour table
// entry 80).
void G_ICON_vSetIconPalette(const COLOR* pcolorTable);
