// The kit's image toolkit: reading a rectangle of an image file, scaled into
// a rectangle of a pixel buffer, and turning a buffer into another about two
// centres.
//
// Image files are ours (tools/charts/README.md, "Photo images"): RGB565
// pixels with their size. Rectangles are in pixels with y down (row 0 at the
// top), as the buffers are laid out. Only 2-byte pixels are handled.
#pragma once

#include "vendorkit/ch2_chart.h"

// A pixel buffer: u32Width x u32Height pixels of u32BytesPerPixel bytes,
// row 0 first, u32Size bytes in all.
struct IIT_IMAGE {
  void* pBuffer;
  U32 u32Width;
  U32 u32Height;
  U32 u32BytesPerPixel;
  U32 u32Size;
};

struct IIT_RECT {
  S32 left;
  S32 top;
  S32 width;
  S32 height;
};

struct IIT_IMAGE_INFO {
  U32 u32Width;
  U32 u32Height;
};

// Sides an image file may have at most.
inline constexpr U32 IIT_MAX_SIDE = 8192;

// The size of an image file. VENDOR_ERR_NOT_FOUND when it does not open,
// VENDOR_ERR_FORMAT when it breaks its format.
ERRORCODE iitGetImageInfo(const char* pName, IIT_IMAGE_INFO* pInfo);
// Reads the source rectangle of the file scaled (nearest pixel) onto the
// destination rectangle of the buffer. Both rectangles are clipped: to the
// image and to the buffer; a destination pixel whose source pixel lies
// outside the image, or outside the source rectangle, keeps its value. An
// empty rectangle reads nothing (VENDOR_OK). VENDOR_ERR_NOT_FOUND when the
// file does not open, VENDOR_ERR_FORMAT when it breaks its format (what was
// written before a short read stays), VENDOR_ERR_ARGUMENT for a buffer that
// is not 2 bytes a pixel or smaller than its size says.
ERRORCODE iitReadImage(const char* pName, IIT_IMAGE* pDest, const IIT_RECT* pSrcRect, const IIT_RECT* pDstRect);
// Every destination pixel takes the source pixel that a turn of fAngle
// degrees counter-clockwise (y up, as the kit's rotation context turns the
// chart) brings onto it, the source centre landing on the destination
// centre; a destination pixel that no source pixel reaches keeps its value.
// u32Flags must be 0.
ERRORCODE itlRotateImage(const IIT_IMAGE* pSrc, IIT_IMAGE* pDst, POINT srcCentre, POINT dstCentre, float fAngle,
                         U32 u32Flags);

// ---- The toolkit's working memory ----
// Levels of tile caches the toolkit takes at most.
inline constexpr U32 IIT_MAX_LEVELS = 3;
// Starts the toolkit with its load buffer of u32LoadSize bytes and u32Levels
// tile caches: level k holds pTileNum[k] tiles of pTileSizes[k] x
// pTileSizes[k] pixels at pTileCache[k], each 2 bytes a pixel plus
// IIT_TILE_OVERHEAD bytes. VENDOR_ERR_ARGUMENT for a missing buffer, no
// level or more than IIT_MAX_LEVELS, a zero size or count (nothing kept);
// a second start replaces the first.
inline constexpr U32 IIT_TILE_OVERHEAD = 300;
ERRORCODE iitInitToolkit(void* pLoadBuffer, U32 u32LoadSize, U32 u32Levels, const U32* pTileSizes,
                         const U32* pTileNum, void* const* pTileCache);
// Forgets the working memory (the buffers stay their owner's).
ERRORCODE iitShutdown();
// TRUE while the toolkit is started; the bytes of its load buffer and the
// number of its levels (0 when stopped).
BOOLEAN iitIsStarted();
U32 iitLoadBufferSize();
U32 iitLevels();
