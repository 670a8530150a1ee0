#include "lakechart/cl_interface.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_fixed.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_helmo.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_palette.h"
#include "lakechart/cl_postrot.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_text.h"
#include "lakechart/cl_tiles.h"
#include "lakechart/cl_utm.h"

namespace {

constexpr int kBackground = 0x404040;  // (64, 64, 64)
constexpr double kDegreesPerRadian = 57.29564553093965;
constexpr double kHalfMinute = 0.008333333767950535;
// 1 / (1852 × √2): the grid distance compared with a one-minute square's diagonal.
constexpr double kDiagonalOfMinute = 0.00038180711727135394;

// The card folder of a slot path; false when the path is too long to take
// "ScMaster/".
bool card_folder(const char* path, char* folder) {
  if (path == nullptr) {
    std::snprintf(folder, 128, "ScMaster/");
    return true;
  }
  if (std::strlen(path) > static_cast<size_t>(MAX_SLOT_PATH)) return false;
  std::snprintf(folder, 128, "%sScMaster/", path);
  return true;
}

// Points the record at a folder and sets the card up; the zone (0: failed).
int set_up(ClInstance* inst, const char* path) {
  if (!card_folder(path, inst->szPath)) {
    inst->szPath[0] = '\0';
    return 0;
  }
  return SCFToQVInit(inst, nullptr);
}

void utm(double lat, double lon, int zone, int hemisphere, double* e, double* n) {
  double point[2] = {lon, lat};
  char text[8];
  ConvertLatLontoUTM(point, zone, text, hemisphere);
  *e = point[0];
  *n = point[1];
}

// Whole metres, truncated; a value beyond int (or not a number, from a
// position that is none) is held to its range.
int whole_metres(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int>(v);
}

// The centre of a request in the instance's zone, truncated.
void centre_of(const ClInstance* inst, double lat, double lon, int* e, int* n) {
  GeoToBitmapCoord(lat, lon, inst->iZone, e, n);
}

// The frame has failed: the palette as before the call, no valid render.
ClError fail_render(ClInstance* inst, const ClPalette& saved, ClError e) {
  PaletteCopy(&inst->renderBuffer.palette, &saved);
  inst->bValid = FALSE;
  return e;
}

// The view the render buffer holds since the last complete compose, with
// the palette the compose left: a render of the same view by the same
// instance, nothing about the card or the tiles' use changed since (the
// decoded tiles' generation) and no contour track shown, finds its picture
// there and only walks the tiles again for the state the later passes read.
struct ComposedView {
  bool valid;
  const ClInstance* instance;
  const unsigned char* pixels;
  int side, e, n;
  double scale;
  int lakeLevelOffset, highlightLakes, seamless, depthColors, contourLines, highlightDepth, highlightRange;
  int safetyDepths, safetyDepth, overlay, layer;
  std::uint32_t generation;
  ClPalette palette;
  bool same_view(const ComposedView& o) const {
    return valid && o.valid && instance == o.instance && pixels == o.pixels && side == o.side && e == o.e &&
           n == o.n && scale == o.scale && lakeLevelOffset == o.lakeLevelOffset &&
           highlightLakes == o.highlightLakes && seamless == o.seamless && depthColors == o.depthColors &&
           contourLines == o.contourLines && highlightDepth == o.highlightDepth &&
           highlightRange == o.highlightRange && safetyDepths == o.safetyDepths && safetyDepth == o.safetyDepth &&
           overlay == o.overlay && layer == o.layer && generation == o.generation;
  }
};
ComposedView s_composed{};

// The picture the last complete render of the held view left in the
// caller's bitmap, when the turned buffer covered every pixel of it (so that
// nothing of the bitmap's old content shows through), with the palette the
// label passes left and the settings those passes read besides the view.
// A render of the same view into a bitmap of the same size copies it out:
// the tiles are not walked, the buffer not turned, the labels, symbols and
// names not placed again. One picture of the target's size is kept; it goes
// with the held view (another view, another instance, the card or the
// tiles' use changed).
struct KeptFrame {
  bool valid;
  int width, height, rotation, unitType;
  long long polls;  // of the abort callback by the render that drew it
  double scale;
  std::vector<unsigned char> pixels;
  ClPalette palette;
  bool same(int w, int h, int r, int unit) const {
    return valid && width == w && height == h && rotation == r && unitType == unit;
  }
};
KeptFrame s_frame{};

// The caller's abort callback as a render polls it: counted, and in a
// render that follows polls already put to the caller (a kept picture's,
// until the caller said stop) answered as the caller answered them.
struct AbortPolls {
  ClAbortCallback abort;
  void* pData;
  long long polls;
  long long answered;  // the caller said go on before this poll and stop at it; 0: none put
};
// The instance now shows the view of `params`: a buffer of side `s` whose
// centre is (centreE, centreN) at the scale the render settled on, turned by
// `rotation`; its origin is the buffer's upper left corner.
void view_rendered(ClInstance* h, const ClRenderChartParams& params, int s, int centreE, int centreN,
                   int rotation) {
  h->bValid = TRUE;
  const std::int64_t m = static_cast<std::int64_t>(params.dblScale * 256.0);
  const std::int64_t half = ((static_cast<std::int64_t>(s / 2) * m + 128) >> 8);
  h->iOriginEasting = cl_clamp_int(centreE - half);
  h->iOriginNorthing = cl_clamp_int(centreN - half);
  h->lastParams = params;
  h->lastParams.iHeadingRotation = rotation;
  h->dblLastScale = params.dblScale;
}

CL_BOOL counted_abort(ClInstanceHandle h, void* p) {
  auto* a = static_cast<AbortPolls*>(p);
  ++a->polls;
  if (a->polls < a->answered) return FALSE;
  if (a->polls == a->answered) return TRUE;
  return a->abort != nullptr ? a->abort(h, a->pData) : FALSE;
}

}  // namespace

int GridConvergence(double lat, double lon, int zone, int hemisphere) {
  double e1 = 0.0;
  double n1 = 0.0;
  double e2 = 0.0;
  double n2 = 0.0;
  utm(lat, lon - 0.17, zone, hemisphere, &e1, &n1);
  utm(lat, lon + 0.17, zone, hemisphere, &e2, &n2);
  const float c = std::atan(static_cast<float>(n2 - n1) / static_cast<float>(e2 - e1)) *
                  static_cast<float>(kDegreesPerRadian);
  return static_cast<int>(std::lround(c));
}

int ViewRotation(CL_BOOL northUp, int heading, int convergence) {
  int r = northUp != FALSE ? -convergence : heading - convergence;
  if (r > 360) {
    r -= 360;
  } else if (r < 0) {
    r += 360;
  }
  return r;
}

double GridScale(double lat, double lon, double scale, int zone, int hemisphere) {
  const double k = (1.0 / 120.0) / std::cos(lat * 0.017453333333333335);
  double e1 = 0.0;
  double n1 = 0.0;
  double e2 = 0.0;
  double n2 = 0.0;
  utm(lat + kHalfMinute, lon + k, zone, hemisphere, &e1, &n1);
  utm(lat - kHalfMinute, lon - k, zone, hemisphere, &e2, &n2);
  const double d = std::sqrt((e1 - e2) * (e1 - e2) + (n1 - n2) * (n1 - n2));
  return scale * kDiagonalOfMinute * d;
}

int RenderBufferSide(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const std::uint64_t sq = (static_cast<std::uint64_t>(width) * width + static_cast<std::uint64_t>(height) * height) * 256;
  if (sq > UINT32_MAX) return 0;
  return FxSqrt(static_cast<unsigned>(sq)) >> 8;
}

ClInstanceHandle ClCreateInstance(const char* path, const ClCID*) {
  if (path != nullptr && std::strlen(path) > static_cast<size_t>(MAX_SLOT_PATH)) return nullptr;
  auto* inst = static_cast<ClInstance*>(cl_malloc(sizeof(ClInstance)));
  if (inst == nullptr) return nullptr;
  std::memset(inst, 0, sizeof *inst);
  BmInit(&inst->renderBuffer);
  inst->iZone = set_up(inst, path);
  if (inst->iZone == 0) {
    SCFToQVClose();
    BmDestroy(&inst->renderBuffer);
    cl_free(inst);
    return nullptr;
  }
  return inst;
}

void ClCreatePath(ClInstanceHandle h, const char* path, const ClCID*) {
  if (h == nullptr) return;
  h->iZone = set_up(h, path);
  if (h->iZone != 0) return;
  // The caller keeps its handle: the record stays, unusable, until it is
  // destroyed.
  SCFToQVClose();
  BmDestroy(&h->renderBuffer);
  h->bValid = FALSE;
}

void ClDestroyInstance(ClInstanceHandle h) {
  if (h == nullptr) return;
  SCFToQVClose();
  BmDestroy(&h->renderBuffer);
  TextImagesDestroy(&h->textImages);
  cl_free(h);
}

CL_BOOL ClChartCardName(const char* path, char* dst, int len) {
  if (dst != nullptr && len > 0) dst[0] = '\0';
  char folder[128];
  if (!card_folder(path, folder)) return FALSE;
  return SCFGetCardName(folder, dst, len) != 0 ? TRUE : FALSE;
}

ClError ClGetChartPalette(ClInstanceHandle h, ClPalette** ppPalette) {
  if (ppPalette != nullptr) *ppPalette = h != nullptr ? &h->renderBuffer.palette : nullptr;
  return clError_Success;
}

ClError ClRenderChart(ClInstanceHandle h, ClRenderChartParams* params, ClBitmap* bitmap, ClAbortCallback abort,
                      void* pData) {
  if (h == nullptr || h->iZone == 0) return clError_ChartDbAccess;
  // A request without a position or scale would reach the frame's integer
  // arithmetic as a value no int holds: refused before anything changes.
  if (!std::isfinite(params->dblLatitude) || !std::isfinite(params->dblLongitude) ||
      std::fabs(params->dblLatitude) > 90.0 || !(params->dblScale > 0.0) || !std::isfinite(params->dblScale)) {
    return clError_InvalidLatLon;
  }
  BmBitmap& buffer = h->renderBuffer;

  const int c = GridConvergence(params->dblLatitude, params->dblLongitude, h->iZone, s_lUTMZoneHemisphere);
  const int rotation = ViewRotation(params->bIsNorthUp, params->iHeadingRotation, c);
  params->dblScale = GridScale(params->dblLatitude, params->dblLongitude, params->dblScale, h->iZone,
                               s_lUTMZoneHemisphere);

  ClPalette saved;
  if (BmIsValid(&buffer) != FALSE) {
    PaletteCopy(&saved, &buffer.palette);
  } else {
    PaletteClear(&saved);
    int index = 0;
    PaletteColorAdd(&saved, kBackground, &index);
  }

  const int s = RenderBufferSide(bitmap->iWidth, bitmap->iHeight);
  if (s == 0 || bitmap->pData == nullptr) {
    h->bValid = FALSE;
    return clError_ChartMemAlloc;
  }
  if (BmIsValid(&buffer) == FALSE || buffer.iWidth < s || buffer.iHeight < s) {
    h->bValid = FALSE;
    s_composed.valid = false;  // a new buffer holds no view
    BmDestroy(&buffer);
    const std::int64_t room = static_cast<std::int64_t>(ClFreeMemorySize()) - RENDER_HEAP_RESERVE;
    if (room <= 0 || static_cast<std::int64_t>(s) * s > room) return clError_ChartMemAlloc;
    if (BmCreate(&buffer, s, s, nullptr) == FALSE) return clError_ChartMemAlloc;
  }

  int centreE = 0;
  int centreN = 0;
  centre_of(h, params->dblLatitude, params->dblLongitude, &centreE, &centreN);

  ComposedView view{true,
                    h,
                    buffer.pData,
                    s,
                    centreE,
                    centreN,
                    params->dblScale,
                    params->iLakeLevelOffset,
                    params->iHighLightSCLakes,
                    params->iSeamless,
                    params->iWantDepthColors,
                    params->iWantContourLines,
                    params->iHighlightDepth,
                    params->iHighlightDepthRange,
                    params->bShowSafetyDepths != FALSE ? 1 : 0,
                    params->iSafetyDepth,
                    g_bRenderingOverlay,
                    g_eLayerType,
                    DecodedTilesGeneration(),
                    {}};
  const bool held = iHelmoCreateSelectionImage == nullptr && s_composed.same_view(view);
  const int unitType = g_eUnitType;
  AbortPolls polls{abort, pData, 0, 0};
  // The debug block prints the render's own timings: never a kept picture.
  const bool kept = held && Dbug == 0 && s_frame.same(bitmap->iWidth, bitmap->iHeight, rotation, unitType);
  if (kept) {
    // The caller is asked as often as the render would ask it; told to stop,
    // the render runs as it would have and stops at that poll.
    long long k = 0;
    bool stop = false;
    while (abort != nullptr && !stop && k < s_frame.polls) {
      ++k;
      stop = abort(h, pData) != FALSE;
    }
    if (stop) polls.answered = k;
  }
  if (kept && polls.answered == 0) {
    std::memcpy(bitmap->pData, s_frame.pixels.data(), s_frame.pixels.size());
    PaletteCopy(&buffer.palette, &s_frame.palette);
    params->dblScale = s_frame.scale;
    view_rendered(h, *params, s, centreE, centreN, rotation);
    return clError_Success;
  }
  s_frame.valid = false;
  s_composed.valid = false;
  if (!held) {
    PaletteClear(&buffer.palette);
    int background = 0;
    PaletteColorAdd(&buffer.palette, kBackground, &background);
    BmClear(&buffer, background);
  }
  SetComposeBufferHeld(held ? 1 : 0);
  int dbError = 0;
  const int composed = ShoalcraftToQVlinImage(
      h, s, s, centreE, centreN, &params->dblScale, params->iLakeLevelOffset, params->iHighLightSCLakes,
      params->iSeamless, rotation, params->iWantDepthColors, params->iWantContourLines, params->iHighlightDepth,
      params->iHighlightDepthRange, params->bShowSafetyDepths != FALSE ? 1 : 0, params->iSafetyDepth, 0, counted_abort,
      &polls, &dbError);
  SetComposeBufferHeld(0);
  // Anything but a complete compose leaves the buffer holding no view.
  if (dbError != 0) return fail_render(h, saved, clError_ChartDbAccess);
  if (composed == 0) return fail_render(h, saved, clError_ChartRenderAbort);
  if (held) PaletteCopy(&buffer.palette, &s_composed.palette);
  PaletteCopy(&view.palette, &buffer.palette);
  // Held from the state the compose left (it may have dropped the tiles on
  // the way); a view drawn with a contour track is never found again.
  view.generation = DecodedTilesGeneration();
  view.valid = iHelmoCreateSelectionImage == nullptr;
  s_composed = view;

  view_rendered(h, *params, s, centreE, centreN, rotation);

  const bool covered =
      BmRotateCopy(&buffer, s / 2, s / 2, rotation, bitmap->pData, bitmap->iWidth, bitmap->iHeight) != FALSE;

  ClRenderContext ctx;
  std::memset(&ctx, 0, sizeof ctx);
  ctx.pInstance = h;
  PaletteCopy(&ctx.target.palette, &buffer.palette);
  ctx.target.iWidth = bitmap->iWidth;
  ctx.target.iHeight = bitmap->iHeight;
  ctx.target.pData = bitmap->pData;
  ctx.iCenterEasting = centreE;
  ctx.iCenterNorthing = centreN;
  ctx.iRotation = rotation;
  BmInit(&ctx.symbol);
  ctx.textError = clError_Success;
  ctx.bitmapError = clError_Success;

  const ClError textInit = TextImagesInit(&h->textImages, h->szPath, 18);
  const int done = SCFPostRotationProcessing(
      &ctx, s, s, centreE, centreN, h->dblLastScale, params->iLakeLevelOffset, params->iHighLightSCLakes,
      params->iWantDepthColors, params->iWantContourLines, params->iHighlightDepth, params->iHighlightDepthRange,
      params->bShowSafetyDepths != FALSE ? 1 : 0, params->iSafetyDepth, counted_abort, &polls);

  BmDestroy(&ctx.symbol);
  TextImagesDestroy(&h->textImages);
  PaletteCopy(&buffer.palette, &ctx.target.palette);

  ClError result = clError_Success;
  if (done == 0) {
    result = clError_ChartRenderAbort;
  } else if (textInit != clError_Success) {
    result = textInit;
  } else if (ctx.textError != clError_Success) {
    result = ctx.textError;
  } else if (ctx.bitmapError != clError_Success) {
    result = ctx.bitmapError;
  }
  if (result != clError_Success) h->bValid = FALSE;
  if (result == clError_Success && covered && s_composed.valid && Dbug == 0) {
    s_frame.width = bitmap->iWidth;
    s_frame.height = bitmap->iHeight;
    s_frame.rotation = rotation;
    s_frame.unitType = unitType;
    s_frame.polls = polls.polls;
    s_frame.scale = params->dblScale;
    s_frame.pixels.assign(bitmap->pData,
                          bitmap->pData + static_cast<std::size_t>(bitmap->iWidth) * static_cast<std::size_t>(bitmap->iHeight));
    PaletteCopy(&s_frame.palette, &buffer.palette);
    s_frame.valid = true;
  }
  return result;
}

CL_BOOL ClCalcPixelCoord(ClInstanceHandle h, const ClRenderChartParams*, const ClBitmap* bitmap, double lat,
                         double lon, int* px, int* py) {
  *px = 0;
  *py = 0;
  if (h == nullptr || h->bValid == FALSE || h->iZone == 0 || bitmap == nullptr) return FALSE;
  // The frame of the picture itself: the centre and the rotation the last
  // render used (the caller's record holds the heading asked, before the
  // grid convergence was taken off).
  const ClRenderChartParams& last = h->lastParams;
  int e0 = 0;
  int n0 = 0;
  int e = 0;
  int n = 0;
  centre_of(h, last.dblLatitude, last.dblLongitude, &e0, &n0);
  centre_of(h, lat, lon, &e, &n);
  std::int64_t m = static_cast<std::int64_t>(h->dblLastScale * 256.0);
  if (m <= 0) m = 1;
  const std::int64_t cx = bitmap->iWidth / 2;
  const std::int64_t cy = bitmap->iHeight / 2;
  std::int64_t x = cx - ((static_cast<std::int64_t>(e0) - e) * 256) / m;
  std::int64_t y = cy - ((static_cast<std::int64_t>(n0) - n) * 256) / m;
  if (last.iHeadingRotation != 0) {
    const int t = static_cast<int>(((static_cast<std::int64_t>(last.iHeadingRotation) * 256) / 180 * 804) >> 8);
    const std::int64_t co = FxCos(t);
    const std::int64_t si = FxSin(t);
    const std::int64_t X = (x - cx) * 256;
    const std::int64_t Y = (y - cy) * 256;
    const std::int64_t rx = (cx * 256 + 128 + ((X * co) >> 8) - ((Y * si) >> 8)) >> 8;
    const std::int64_t ry = (cy * 256 + 128 + ((X * si) >> 8) + ((Y * co) >> 8)) >> 8;
    x = rx;
    y = ry;
  }
  auto clamp = [](std::int64_t v) { return static_cast<int>(v < -65536 ? -65536 : (v > 65536 ? 65536 : v)); };
  *px = clamp(x);
  *py = clamp(y);
  return TRUE;
}

double ClAdjustToClosestScale(double scale) { return AdjustToClosestScale(scale); }

int GeoToBitmapCoord(double lat, double lon, int zone, int* x, int* y) {
  double easting = 0.0;
  double northing = 0.0;
  int natural = 0;
  Convert_Geodetic_To_UTM(lat, lon, zone, &natural, nullptr, &easting, &northing, s_lUTMZoneHemisphere);
  *x = whole_metres(easting);
  *y = whole_metres(northing);
  return 0;
}

IHELMOCONTOUR* ClSCFPilotInit(ClInstanceHandle h, double lat, double lon, double scale, int maxTrackPoints,
                              double trackPointSpacing, char* pickText, int* pnPickDepth, int* pnazimuthFromStart,
                              int* pndeeperFlag, int* pnuserPicked) {
  if (h == nullptr) return nullptr;
  int e = 0;
  int n = 0;
  GeoToBitmapCoord(lat, lon, h->iZone, &e, &n);
  return SCFiHelmoInit(static_cast<double>(e), static_cast<double>(n), scale, maxTrackPoints, trackPointSpacing,
                       pickText, pnPickDepth, pnazimuthFromStart, pndeeperFlag, pnuserPicked);
}

void ClSetLayerType(int type) { g_eLayerType = type; }

int IsMapWeaverMetric() { return isMetricEncoded != 0 ? TRUE : FALSE; }
