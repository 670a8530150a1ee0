/*
 * Composes a chart picture from image tiles and computes the colours of depths.
 * ShoalcraftToQVlinImage sets the lake-level offset, the internal function settles scale, contour
 * lines and grid level, and ShoalcraftToQVlinImage2 walks that level's sub-files, converting each
 * tile's palette before stretching its pixels. Settings travel partly as arguments and partly as
 * globals that the palette conversion reads, so they must be set before a pass starts. A render
 * gives 0 when the abort callback stops it and 1 otherwise.
 */
#include "lakechart/cl_compose.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_grid.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_helmo.h"
#include "lakechart/cl_stretch.h"
#include "lakechart/cl_tilecell.h"
#include "lakechart/cl_tiles.h"

int DepthFactor = 1;
int DepthOffset = 0;
int HighlightDepthRange = 5;
int ShowHazardAreas = 1;
int HazardDepth = 5;
int DisplayContourText = 0;
int g_bRenderingOverlay = 0;
int g_eLayerType = 0;
int InitialImageTileSize = 0;
int iCurrentCellID = -1;
int nImagePasses = 0;
int nTilesStretched = 0;
int nRenderAborts = 0;
long long nImagePassTime = 0;
long long nTileStretchTime = 0;

namespace {

// Compared with the next pass, so buffered tiles are dropped when a render with a record follows
// one without, or the reverse.
bool s_bPreviousHadRecord = false;
bool s_bBufferHeld = false;  // the passes leave the render buffer as it is
int s_iImageMode = INT_MIN;  // none yet

// The render's file statistics start again.
void reset_file_statistics() {
  numopen = 0;
  numseek = 0;
  numreads = 0;
  totread = 0;
  totreadtime = 0;
  actualRead = 0;
  std::memset(readloc, 0, sizeof readloc);
  std::memset(readtim, 0, sizeof readtim);
}

// The render buffer's world rectangle, one metre more on each side.
void set_image_bounds(int width, int height, int centerX, int centerY, double scale) {
  // Half the picture in metres: 640 pixels at 2 metres each give 640, so x runs from centerX − 641
  // to centerX + 641. Results beyond int are clamped.
  const auto xh = static_cast<std::int64_t>(width * 0.5 * scale);
  const auto yh = static_cast<std::int64_t>(height * 0.5 * scale);
  QVImageBounds = MNMXCORL{cl_clamp_int(centerX - 1 - xh), cl_clamp_int(centerY - 1 - yh),
                           cl_clamp_int(centerX + 1 + xh), cl_clamp_int(centerY + 1 + yh)};
}

// Pixels of a tile's screen rectangle inside the buffer.
long long covered_pixels(const ImageTile* t) {
  const long long x0 = t->scrX < 0 ? 0 : t->scrX;
  const long long y0 = t->scrY < 0 ? 0 : t->scrY;
  long long x1 = static_cast<long long>(t->scrX) + t->scrWidth;
  long long y1 = static_cast<long long>(t->scrY) + t->scrHeight;
  if (x1 > ImageWidth) x1 = ImageWidth;
  if (y1 > ImageHeight) y1 = ImageHeight;
  // A tile at scrX −10 and 50 wide counts 40 columns. One wholly outside has its end before its
  // start and counts 0 instead of a negative area.
  return (x1 > x0 ? x1 - x0 : 0) * (y1 > y0 ? y1 - y0 : 0);
}

bool overlay_type2() { return g_bRenderingOverlay != 0 && g_eLayerType == 2; }

int shade(std::int64_t d) {
  std::int64_t v;
  // Factors 1 to 3 multiply the depth by 4, 3 and 2, factor 4 keeps it, and from 5 on it is
  // divided by 2, 3 and so on. A larger factor thus spreads the shades over deeper water.
  if (DepthFactor <= 3) {
    v = d * (5 - DepthFactor);
  } else if (DepthFactor == 4) {
    v = d;
  } else {
    v = d / (DepthFactor - 3);
  }
  v = (v / 2) * 2;
  if (v > 127) v = 127;
  if (v < 0) v = 0;  // above the lake level: as shallow as can be
  // This equals 255 − 2v: v 0 gives 255 (white), 20 gives 215 and 127 gives 1. Red and green fall
  // together while blue stays full, so depth 5 at factor 1 is 0xD7D7FF.
  const int g = static_cast<int>((254 * v - 1) & 0xFF);
  return g << 16 | g << 8 | 0xFF;
}

}  // namespace

int DepthColor(int depthA, int depthB, int highlightDepth, int highlightRange, int depthColors) {
  const std::int64_t a = depthA;
  const std::int64_t b = depthB;
  // A highlight depth of 0 means none. With neither a range nor depth colours, areas are not
  // highlighted here.
  if (highlightDepth != 0 && (highlightRange != 0 || depthColors != 0)) {
    const std::int64_t h = highlightDepth;
    const std::int64_t r = highlightRange;
    // Both comparisons are strict, so ranges that merely touch do not match: for depth 20 and
    // range 5, 24 to 26 is highlighted and 25 to 30 is not.
    if (a < h + r && b > h - r) return HighlightDepthColor;
    // The strict test above cannot match when both depths equal the highlight and the range is 0.
    if (r == 0 && a == h && b == h) return HighlightDepthColor;
  }
  if (overlay_type2()) return OverlayUnpaintedColor;
  if (depthColors == 0) return PlainWaterColor;
  return shade((a + b) / 2);
}

int ColorOfDepth(int depth) { return shade(depth); }

int GetClosestScaleIndex(double scale) {
  if (NumGrids <= 0) return -1;
  // The search expects metres per pixel to fall with the index. For levels of 40, 20 and 10, scale
  // 25 gives index 1 and scale 5 the last, 2.
  if (scale >= GridDefs[0].MetersPerPixel) return 0;
  for (int i = 1; i < NumGrids; ++i) {
    if (scale >= GridDefs[i].MetersPerPixel) return i;
  }
  return NumGrids - 1;
}

double AdjustToClosestScale(double scale) {
  if (NumGrids <= 0 || scale >= GridDefs[0].MetersPerPixel) return scale;
  for (int i = 1; i < NumGrids; ++i) {
    const double a = GridDefs[i].MetersPerPixel;
    if (a <= scale) {
      const double b = GridDefs[i - 1].MetersPerPixel;
      // The nearer neighbour wins and a tie goes to the finer level: between 20 and 10, 16 becomes
      // 20 and 15 becomes 10. Scales beyond the coarsest level are returned unchanged above.
      return scale - a <= b - scale ? a : b;
    }
  }
  return GridDefs[NumGrids - 1].MetersPerPixel;
}

void SetSCFImageMode(int mode) {
  if (mode == s_iImageMode) return;
  s_iImageMode = mode;
  const int asked = mode == 1 ? InitialImageTileSize : (mode == 2 ? InitialImageTileSize / 2 : 0);
  // An existing buffer is just emptied and the count asked for is not used; only without a buffer
  // is one allocated.
  if (ImageTileBuffer != nullptr) {
    ClearImageTileBuffer();
    return;
  }
  AllocateImageTileBuffer(asked);
}

void SCFToQVClose() {
  GetSCFImageTerminate();
  EmptyDecodedTiles();
  InitReadBuffer(1);
  FreeImageTileBuffer();
  EmptySCFTileBuffer();
}

void SetOverlayInProgressSC(int inProgress) { g_bRenderingOverlay = inProgress; }

void SetComposeBufferHeld(int held) {
  // While held, passes still fetch tiles and count coverage, but nothing is stretched into the
  // picture.
  s_bBufferHeld = held != 0;
  SetTileImagesWanted(held != 0 ? 0 : 1);
}

int ShoalcraftToQVlinImage(ClInstanceHandle instance, int width, int height, int centerX, int centerY,
                           double* pScale, int lakeLevelOffset, int highlightLakes, int seamless, int rotation,
                           int depthColors, int contourLines, int highlightDepth, int highlightRange,
                           int safetyDepths, int safetyDepth, int snapToLevel, ClAbortCallback abort, void* pData,
                           int* dbError) {
  // Must be set here: the internal function ignores its lake-level argument, so a direct caller
  // has to set DepthOffset itself.
  DepthOffset = lakeLevelOffset;
  return ShoalcraftToQVlinImage_internal(instance, width, height, centerX, centerY, pScale, lakeLevelOffset,
                                         highlightLakes, seamless, rotation, depthColors, contourLines, highlightDepth,
                                         highlightRange, safetyDepths, safetyDepth, snapToLevel, abort, pData, dbError,
                                         iHelmoCreateSelectionImage);
}

int ShoalcraftToQVlinImage_internal(ClInstanceHandle instance, int width, int height, int centerX, int centerY,
                                    double* pScale, int, int, int, int, int depthColors, int contourLines,
                                    int highlightDepth, int highlightRange, int safetyDepths, int safetyDepth,
                                    int snapToLevel, ClAbortCallback abort, void* pData, int* dbError,
                                    IHELMOCONTOUR* record) {
  int ignored = 0;
  if (dbError == nullptr) dbError = &ignored;
  BeginDecodedTilePass();
  // Never below 1, so shade multiplies by 4 at most.
  DepthFactor = depthColors > 1 ? depthColors : 1;
  *dbError = 0;
  reset_file_statistics();
  ShowHazardAreas = safetyDepths;
  HazardDepth = safetyDepth;
  // The negated test also turns away NaN. Unusable input returns 1 with nothing drawn.
  if (pScale == nullptr || !(*pScale > 0.0) || width <= 0 || height <= 0) return 1;

  double s = *pScale;
  int lines = contourLines;
  bool labels = lines != 0;
  // With the limit at 10, a scale up to 10 keeps the lines as asked, 15 sets them to 5 and 25
  // drops lines and labels. The scale tested is the one asked for, before snapping; the label
  // limit below uses the snapped one.
  if (lines != 0 && s > MAX_CONTOURLINE_SCALE) {
    if (s * 0.5 > MAX_CONTOURLINE_SCALE) {
      lines = 0;
      labels = false;
    } else {
      lines = 5;
    }
  }
  if (snapToLevel != 0) {
    s = AdjustToClosestScale(s);
    *pScale = s;
  }
  if (s > MAX_CONTOURTEXT_SCALE) labels = false;
  DisplayContourText = labels ? 1 : 0;

  int level = 0;
  if (NumGrids > 1) {
    // Level 0 is not tried when there are several grids: for 40, 20 and 10 metres, scale 50 starts
    // at level 1. The finest level is the fallback.
    level = NumGrids - 1;
    for (int i = 1; i < NumGrids; ++i) {
      if (GridDefs[i].MetersPerPixel <= s) {
        level = i;
        break;
      }
    }
  }
  PixelsPerScreen = static_cast<int>(static_cast<long long>(width) * height > INT_MAX
                                         ? INT_MAX
                                         : static_cast<long long>(width) * height);
  long long covered = 0;
  int result = 1;
  do {
    result = ShoalcraftToQVlinImage2(instance, width, height, centerX, centerY, pScale, level, depthColors, lines,
                                     highlightDepth, highlightRange, abort, pData, dbError, record, &covered);
    if (result == 0) break;
    // Further passes use the next lower level while the covered pixels fall short of the screen.
    // Starting at 8, at most levels 8, 7 and 6 are drawn. Coverage adds up over passes and counts
    // overlaps twice.
    --level;
  } while (level > 5 && covered < PixelsPerScreen);
  return result;
}

int ShoalcraftToQVlinImage2(ClInstanceHandle instance, int width, int height, int centerX, int centerY,
                            double* pScale, int level, int depthColors, int contourLines, int highlightDepth,
                            int highlightRange, ClAbortCallback abort, void* pData, int* dbError,
                            IHELMOCONTOUR* record, long long* covered) {
  ++nImagePasses;
  const int passStart = GetClockTicks();
  set_image_bounds(width, height, centerX, centerY, *pScale);
  const bool hasRecord = record != nullptr;
  if (hasRecord != s_bPreviousHadRecord) {
    ClearImageTileBuffer();
    s_bPreviousHadRecord = hasRecord;
  }
  if (hasRecord && ProcessiHelmoCommand(record, pScale, *pScale) != 0) {
    // The command receives pScale, so the bounds are worked out again from the value it may have
    // changed.
    set_image_bounds(width, height, centerX, centerY, *pScale);
  }
  for (int c = 'A'; c <= MaxSubFileID && c <= LAST_SUBFILE_ID; ++c) {
    char letter = static_cast<char>(c);
    if (ImageBoundsInFileBounds(level, &letter, &QVImageBounds) == 0) {
      c = letter;  // past the last sub-file: the loop ends
      continue;
    }
    currentSubFileID = letter;
    CL_POINT tp{0, 0};
    if (GetSCFImageInit(width, height, centerX, centerY, *pScale, level, letter, 0, depthColors, contourLines,
                        highlightDepth, highlightRange, &tp) == 0) {
      continue;
    }
    while (ImageTile* tile = GetSCFImageTile(&tp, level, record, dbError)) {
      // Must come before the stretch, which takes its colours from this palette.
      ConvertQVlinColors(tile->colorCount, tile->palette);
      *covered += covered_pixels(tile);
      iCurrentCellID = tile->cellId;
      if (instance != nullptr && !s_bBufferHeld) {
        const int stretchStart = GetClockTicks();
        StretchQVBits(instance, tile->scrX, tile->scrY, tile->scrWidth, tile->scrHeight, tile->srcX, tile->srcY,
                      tile->srcWidth, tile->srcHeight, tile->pPixels, tile->TileHeight, tile->TileWidth,
                      tile->colorCount, reinterpret_cast<const unsigned char*>(tile->palette));
        ++nTilesStretched;
        nTileStretchTime += GetClockTicksSince(stretchStart);
      }
      // Each tile handed out belongs to this loop. Freeing it before the abort check means the
      // early return leaks nothing.
      cl_free(tile);
      // Asked after each tile, so a render stops at a tile's end. The sub-file in progress is
      // closed and buffered tiles are dropped before 0 is returned.
      if (abort != nullptr && abort(instance, pData) != 0) {
        ++nRenderAborts;
        GetSCFImageTerminate();
        ResetReadBufferState();
        ClearImageTileBuffer();
        nImagePassTime += GetClockTicksSince(passStart);
        return 0;
      }
    }
    GetSCFImageTerminate();
  }
  nImagePassTime += GetClockTicksSince(passStart);
  return 1;
}
