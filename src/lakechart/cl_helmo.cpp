/*
 * Picks a depth contour near a position and turns the line walked along it into an offset track of
 * longitude/latitude points. SCFiHelmoInit and SCFiHelmoRequestTrack each build a record and
 * render a virtual image with it attached; ProcessiHelmoCommand, run from that render, performs
 * the pick or walk and moves iCommand on. A request then passes the raw points through
 * finish_track. The pick comes first, since its record is the source of later requests, and a
 * record given out is released with SCFiHelmoClear. The code temporarily changes globals such as
 * DepthOffset and QVImageBounds, so two requests must not overlap.
 */
#include "lakechart/cl_helmo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_enum.h"
#include "lakechart/cl_float.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_grid.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_tilecell.h"
#include "lakechart/cl_track.h"
#include "lakechart/cl_utm.h"
#include "lakechart/cl_walk.h"
#include "runtime/h_tick.h"

IHELMOCONTOUR* iHelmoCreateSelectionImage = nullptr;
IHELMOCONTOUR* activeiHelmos[IHELMO_MAX_ACTIVE] = {};
int numActiveiHelmos = 0;
int iHelmoLastCommand = 0;

namespace {

constexpr double kHalfPi = 1.570796326794896;
// Side of the virtual images a pick and a track request render.
constexpr int kPickImage = 2048;
constexpr int kTrackImage = 1024;
// Target metres a pixel of a pick and of a depth look-up.
constexpr double kPickScale = 0.5;
constexpr double kDepthScale = 1.0;

// Commands 1 and 5 to 8 search for a label before they walk. Command 3 walks from a place already
// found, and 2 and 4 only draw.
bool is_pick(int command) { return command == 1 || (command >= 5 && command <= 8); }

// `n` elements from the library's heap; null for none or on shortage.
template <class T>
T* heap_array(std::int64_t n) {
  // The upper bound keeps the byte count within 32 bits, so the cast below cannot wrap to a small
  // block. For a 4-byte int the limit is 1073741823 elements.
  if (n <= 0 || n > static_cast<std::int64_t>(UINT32_MAX / sizeof(T))) return nullptr;
  return static_cast<T*>(cl_malloc(static_cast<unsigned>(n * static_cast<std::int64_t>(sizeof(T)))));
}

void release(void* p) {
  if (p != nullptr) cl_free(p);
}

MNMXCORL around(const CL_POINT& c, std::int64_t d) {
  // The 64-bit `d` makes each sum 64-bit, so a centre near the end of the int range is clamped
  // instead of overflowing.
  return MNMXCORL{cl_clamp_int(c.x - d), cl_clamp_int(c.y - d), cl_clamp_int(c.x + d), cl_clamp_int(c.y + d)};
}

void widen(MNMXCORL* b, std::int64_t dx, std::int64_t dy) {
  *b = MNMXCORL{cl_clamp_int(b->xmn - dx), cl_clamp_int(b->ymn - dy), cl_clamp_int(b->xmx + dx),
                cl_clamp_int(b->ymx + dy)};
}

// Metres to int after a truncating conversion, held to the int range.
int trunc_int(double v) {
  // The test is negated so that NaN, for which every comparison is false, also ends here and never
  // reaches the cast.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return static_cast<int>(v);
}

// The index tests come first because GridDefs may only be read after them. GridDefsValid is not
// consulted here, unlike in iHelmoGridScale.
bool valid_grid(int g) { return g >= 0 && g < NumGrids && g < MAX_GRIDS && GridDefs[g].MetersPerPixel > 0.0; }

// A zeroed record from the heap, or null.
IHELMOCONTOUR* new_record() {
  auto* r = static_cast<IHELMOCONTOUR*>(cl_malloc(sizeof(IHELMOCONTOUR)));
  // The zeroes matter for cleanup: a record given up half built has null array pointers, which
  // release skips.
  if (r != nullptr) std::memset(r, 0, sizeof *r);
  return r;
}

// A copy of the source's fields without any of its arrays, with an empty
// crossing list of the source's capacity; null when memory is short.
IHELMOCONTOUR* bare_copy(const IHELMOCONTOUR* src) {
  IHELMOCONTOUR* r = new_record();
  if (r == nullptr) return nullptr;
  *r = *src;
  // The structure copy above also copied the source's pointers. They must be dropped before
  // anything can clear this record, or the source's arrays would be freed through it. iInCount
  // keeps the source's value, so each caller has to make it agree with the pInPoints it supplies.
  r->pCrossPoints = nullptr;
  r->pTrackLonLat = nullptr;
  r->pTrackDepths = nullptr;
  r->pTrackDepthsOut = nullptr;
  r->pInPoints = nullptr;
  r->pOutPoints = nullptr;
  r->nTrackPoints = 0;
  r->iOutCount = 0;
  r->nCrossPoints = 0;
  if (r->iMaxCrossPoints < 1) r->iMaxCrossPoints = IHELMO_MAX_CROSS_POINTS;
  r->pCrossPoints = heap_array<CL_POINT>(r->iMaxCrossPoints);
  if (r->pCrossPoints == nullptr) {
    cl_free(r);
    return nullptr;
  }
  return r;
}

// A copy that walks a new track: an empty raw-point array of the track's size.
IHELMOCONTOUR* walk_copy(const IHELMOCONTOUR* src) {
  IHELMOCONTOUR* r = bare_copy(src);
  if (r == nullptr) return nullptr;
  // With no raw points counted, a render that never reaches the walk leaves an empty track rather
  // than the source's old count over a new, unfilled array.
  r->iInCount = 0;
  r->pInPoints = heap_array<DPOINT>(r->iMaxTrackPoints);
  if (r->pInPoints == nullptr) {
    SCFiHelmoClear(r);
    return nullptr;
  }
  return r;
}

// The object texts around `centre`, their kind: 1 a contour depth, 2 a
// depth band, 0 anything else (the texts of objects that follow them).
struct TextWalk {
  SCFTextEnum* e = nullptr;
  TextWalk(const CL_POINT& centre, double radius, double scale) {
    if (SCFBeginEnumObjectsText(centre.x, centre.y, radius, scale, &e) == 0) e = nullptr;
  }
  ~TextWalk() { SCFEndEnumObjectsText(e); }
  // A copy would end the same enumeration a second time in its destructor.
  TextWalk(const TextWalk&) = delete;
  TextWalk& operator=(const TextWalk&) = delete;
  // 1 with the next text in buf (maxLen characters and a NUL) and its kind.
  int next(char* buf, int maxLen, int* kind) {
    if (e == nullptr) return 0;
    // The flag is read before the call, so the kind describes the text about to be fetched: only a
    // text fetched while firstCall is set takes textState, and later ones report 0.
    const int first = e->firstCall;
    if (SCFEnumNextObjectText(e, buf, maxLen) == 0) return 0;
    *kind = first != 0 ? e->textState : 0;
    return 1;
  }
};

// The contour label nearest to P within r metres at scale s: the pick takes
// its text, grid, cell, pixel and colour (the last label found wins).
bool find_label(IHELMOCONTOUR* r, const CL_POINT& p, double radius, double s) {
  TextWalk texts(p, radius, s);
  bool found = false;
  char buf[IHELMO_PICK_TEXT + 1];
  int kind = 0;
  while (texts.next(buf, IHELMO_PICK_TEXT, &kind) != 0) {
    // Only a label's text is the picked text: the objects enumerated after
    // it would otherwise replace the depth with their names.
    if (kind != 1) continue;
    // Copies the full 32 bytes whatever the text's length, so a text that fills them brings no
    // terminator; SCFiHelmoInit writes one after its render.
    std::memcpy(r->szPickText, buf, IHELMO_PICK_TEXT);
    r->iGridIndex = texts.e->level;
    r->iPickCellID = texts.e->depthCell;
    r->iPickPixelX = texts.e->depthPixel.x;
    r->iPickPixelY = texts.e->depthPixel.y;
    r->rgbContour[0] = texts.e->code[2];  // the tile's bytes are blue, green, red
    r->rgbContour[1] = texts.e->code[1];
    r->rgbContour[2] = texts.e->code[0];
    r->rgbContour[3] = texts.e->code[3];
    found = true;
  }
  return found;
}

int pick_depth(const IHELMOCONTOUR* r) {
  // Text that does not begin with a number gives 0. The clamp matters where long is wider than
  // int.
  const long v = std::strtol(r->szPickText, nullptr, 10);
  return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

// After the pick walk of a new pick: the azimuth of each direction, the side
// the bottom falls to and the side of the requested position.
void direction_outputs(IHELMOCONTOUR* r) {
  const DPOINT* dirs[2] = {&r->dpDirection1, &r->dpDirection2};
  const double toRequest = getazmd(&r->dpPick, &r->dpRequest);
  // The distance from the contour at which the depth on either side is sampled.
  const double probe = 2.0 * MAX_CONTOURTEXT_SCALE;
  const int depth = pick_depth(r);
  for (int k = 0; k < 2; ++k) {
    r->aiAzimuthFromStart[k] = GetAZMInDegrees(&r->dpPick, dirs[k]);
    const double h = getazmd(&r->dpPick, dirs[k]);
    r->aiUserPicked[k] = DeltaAZ(h, toRequest) >= 0 ? -1 : 1;
    DPOINT right;
    DPOINT left;
    dnewpt(&right, dirs[k], h - kHalfPi, probe);
    dnewpt(&left, dirs[k], h + kHalfPi, probe);
    // -1 stands for the left side and 1 for the right. With 12 on the right and 18 on the left the
    // flag is -1; equal depths give 1.
    r->aiDeeperFlag[k] = GetDepthAtPoint(right) < GetDepthAtPoint(left) ? -1 : 1;
    // When the hazard depth reaches the picked depth, the side of the requested position gives way
    // to the deeper side. A pick of 10 with HazardDepth 10 is overridden, one of 11 is not.
    if (HazardDepth >= depth) r->aiUserPicked[k] = r->aiDeeperFlag[k];
  }
}

void end_track_walk(IHELMOCONTOUR* r) {
  // With two points or fewer the end points keep what the record was copied with, and bContinuous
  // stays at the 0 set before the walk.
  if (r->iInCount <= 2) return;
  const DPOINT& last = r->pInPoints[r->iInCount - 1];
  r->dpTrackEnd = last;
  r->dpTrackBeforeEnd = r->pInPoints[r->iInCount - 2];
  // The track counts as closed when its end lies less than two spacings from its start: with
  // points 5 m apart, less than 10 m.
  r->bContinuous = distpd(&last, &r->pInPoints[0]) < 2.0 * r->dblTrackPointSpacing ? 1 : 0;
}

// Renders a virtual image of `side` pixels around `centre` at `scale` with
// the record attached and the lake-level offset off.
void render_for(IHELMOCONTOUR* r, const DPOINT& centre, int side, double scale) {
  double s = scale;
  // A zero, negative or NaN scale renders nothing, so the command never runs and a new pick stays
  // marked incomplete.
  if (!(s > 0.0)) return;
  ShoalcraftToQVlinImage_internal(nullptr, side, side, ININT(centre.x), ININT(centre.y), &s, 0, 0, 0, 0,
                                  ShowDepthColors, ShowContourLines, HighlightDepth, HighlightDepthRange,
                                  ShowHazardAreas, HazardDepth, 0, nullptr, nullptr, nullptr, r);
}

// The raw track point nearest to `p` (the first on a tie).
int nearest_raw(const IHELMOCONTOUR* r, const DPOINT& p) {
  int best = 0;
  // Needs at least one raw point; SCFiHelmoRequestTrack refuses options 5 to 7 without any before
  // it gets here.
  double bestD = distpd(&r->pInPoints[0], &p);
  for (int i = 1; i < r->iInCount; ++i) {
    const double d = distpd(&r->pInPoints[i], &p);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  }
  return best;
}

// The track of a request from its raw points: offset, resampled, with the
// depths when asked and in longitude/latitude. FALSE when memory is short.
bool finish_track(IHELMOCONTOUR* r, int wantDepths) {
  U32 t = iHelmoTimerStart();
  OffsetTrackPoints(r);
  // Raw points without an output array are taken as a shortage of memory, while no raw points at
  // all is a valid, empty track.
  if (r->iInCount > 0 && r->pOutPoints == nullptr) return false;
  int n = 0;
  if (r->iOutCount > 0) {
    // The array is passed by address because resampling may replace it. From here on `n`, not
    // iOutCount, is its length.
    n = ReSampleToOriginalSpacing(r->iOutCount, &r->pOutPoints, r->iMaxTrackPoints);
    if (n <= 0) return false;
  }
  r->nTrackPoints = n;
  iHelmoAddTime(IHELMO_TIMER_REQUEST_TRACK, t);
  t = iHelmoTimerStart();
  if (n > 0) {
    r->pTrackLonLat = heap_array<int>(2 * static_cast<std::int64_t>(n));
    if (r->pTrackLonLat == nullptr) return false;
    if (wantDepths != 0) {
      r->pTrackDepths = heap_array<int>(n);
      r->pTrackDepthsOut = heap_array<int>(n);
      // Arrays already allocated stay attached to the record on failure, and the caller releases
      // them by clearing it.
      if (r->pTrackDepths == nullptr || r->pTrackDepthsOut == nullptr) return false;
      // Feet become whole tenths, the rest cut off: 12.5 is stored as 125. The lake-level offset
      // is zero during a request, so these are depths without it.
      for (int i = 0; i < n; ++i) r->pTrackDepths[i] = trunc_int(GetDepthAtPoint(r->pOutPoints[i]) * 10.0);
    }
    const int hemisphere = ScfQv_lGetUtmZoneHemisphere();
    for (int i = 0; i < n; ++i) {
      double p[2] = {r->pOutPoints[i].x, r->pOutPoints[i].y};
      ConvertUTMtoLatLon(p, UTMZone, hemisphere);
      // The conversion replaces the UTM pair in place with longitude first. A longitude of -93.5
      // is stored as -93500000.
      r->pTrackLonLat[2 * i] = trunc_int(p[0] * 1000000.0);
      r->pTrackLonLat[2 * i + 1] = trunc_int(p[1] * 1000000.0);
    }
  }
  // Only the offset points are dropped. The raw points stay with the record, because options 5 to
  // 7 of a later request start from them.
  release(r->pOutPoints);
  r->pOutPoints = nullptr;
  r->iOutCount = 0;
  iHelmoAddTime(IHELMO_TIMER_REQUEST_OUTPUT, t);
  return true;
}

}  // namespace

U32 iHelmoTimerStart() { return Dbug != 0 ? H_TICK_u32ReadFreeRunningTimerInMilliSeconds() : 0; }

void iHelmoAddTime(int timer, U32 start) {
  if (Dbug == 0 || timer < 0 || timer >= IHELMO_DEBUG_TIMERS) return;
  // The unsigned difference survives one wrap of the tick counter: a start of 4294967290 and an
  // end of 10 add 16.
  iHelmoDebugTimers[timer] += H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - start;
}

double iHelmoGridScale(double target, int* grid) {
  int ignored = 0;
  if (grid == nullptr) grid = &ignored;
  const int n = NumGrids < MAX_GRIDS ? NumGrids : MAX_GRIDS;
  int lastValid = -1;
  for (int i = 0; i < n; ++i) {
    if (GridDefsValid[i] != 1) continue;
    const double m = GridDefs[i].MetersPerPixel;
    // The scan relies on grids ordered from coarse to fine. For a target of 0.5 and grids of 2.0,
    // 0.7 and 0.25, it stops at 0.25 but returns 0.7, which is 0.2 away instead of 0.25. With 0.4
    // in place of 0.25 it returns 0.4. An equal distance takes the finer grid.
    if (m <= target) {
      if (i == 0) {
        *grid = 0;
        return target;
      }
      if (lastValid >= 0) {
        const double coarse = GridDefs[lastValid].MetersPerPixel;
        if (coarse - target < target - m) {
          *grid = lastValid;
          return coarse;
        }
      }
      *grid = i;
      return m;
    }
    lastValid = i;
  }
  *grid = lastValid >= 0 ? lastValid : 0;
  return GridDefs[*grid].MetersPerPixel;
}

IHELMOCONTOUR* SCFiHelmoInit(double easting, double northing, double pickRadius, int maxTrackPoints,
                             double trackPointSpacing, char* pickText, int* pnPickDepth, int* pnazimuthFromStart,
                             int* pndeeperFlag, int* pnuserPicked) {
  // Refuses NaN, infinities and positions too large to round to an int for the render.
  if (!std::isfinite(easting) || !std::isfinite(northing) || std::fabs(easting) > 1e9 || std::fabs(northing) > 1e9) {
    return nullptr;
  }
  const double s = iHelmoGridScale(kPickScale, nullptr);
  IHELMOCONTOUR* r = new_record();
  if (r == nullptr) return nullptr;
  r->iCommand = 1;
  r->dpPick = DPOINT{easting, northing};
  r->iMaxCrossPoints = IHELMO_MAX_CROSS_POINTS;
  r->pCrossPoints = heap_array<CL_POINT>(IHELMO_MAX_CROSS_POINTS);
  if (r->pCrossPoints == nullptr) {
    cl_free(r);
    return nullptr;
  }
  const double radius = 2.0 * pickRadius;
  // The caller's radius is doubled and bounded before the cast: 20 becomes 40, while zero,
  // negative and NaN values become 0.
  r->iPickRadius = radius > 0.0 ? (radius < 1e6 ? static_cast<int>(radius) : 1000000) : 0;
  r->dblTrackPointSpacing = trackPointSpacing;
  r->iMaxTrackPoints = maxTrackPoints;
  // Incomplete until a walk finishes: a render that never reaches the
  // command leaves no pick behind.
  r->bPickIncomplete = 1;
  if (Dbug != 0) std::memset(iHelmoDebugTimers, 0, sizeof iHelmoDebugTimers);

  const int savedOffset = DepthOffset;
  // The label and side depths are read without the lake-level offset. It is restored after the
  // render and then added once, in the check and the text below.
  DepthOffset = 0;
  render_for(r, r->dpPick, kPickImage, s);
  DepthOffset = savedOffset;

  r->szPickText[IHELMO_PICK_TEXT - 1] = '\0';
  if (r->bPickIncomplete != 0) {
    SCFiHelmoClear(r);
    return nullptr;
  }
  const int depth = pick_depth(r);
  // Added in 64 bits so that the sum cannot overflow. A depth of 3 with an offset of -5 is
  // refused.
  if (static_cast<std::int64_t>(depth) + DepthOffset < 0) {
    SCFiHelmoClear(r);
    return nullptr;
  }
  // The outputs are written only from here on, so a null return leaves the caller's variables
  // untouched.
  if (pnPickDepth != nullptr) *pnPickDepth = depth;
  // The caller's buffer must hold IHELMO_PICK_TEXT characters.
  if (pickText != nullptr) {
    std::snprintf(pickText, IHELMO_PICK_TEXT, "%d feet", static_cast<int>(depth + static_cast<std::int64_t>(DepthOffset)));
  }
  if (pnazimuthFromStart != nullptr) std::memcpy(pnazimuthFromStart, r->aiAzimuthFromStart, sizeof r->aiAzimuthFromStart);
  if (pndeeperFlag != nullptr) std::memcpy(pndeeperFlag, r->aiDeeperFlag, sizeof r->aiDeeperFlag);
  if (pnuserPicked != nullptr) std::memcpy(pnuserPicked, r->aiUserPicked, sizeof r->aiUserPicked);
  return r;
}

int ProcessiHelmoCommand(IHELMOCONTOUR* r, double*, double scale) {
  if (r == nullptr) return 0;
  // Runs at most twice: commands 5 to 8 first find their place on the contour, then become command
  // 3 and go round again to walk from it.
  for (;;) {
    const int cmd = r->iCommand;
    // The comparison is with the last command of any record, not of this one. It comes before the
    // drawing commands return, so a change to drawing also clears the tiles, as does the step from
    // 5 to 3 within one call.
    if (cmd != iHelmoLastCommand) {
      ClearImageTileBuffer();
      iHelmoLastCommand = cmd;
    }
    const bool pick = is_pick(cmd);
    if (!pick && cmd != 3) return 0;  // drawing happens per tile
    if (cmd == 5 || cmd == 6) {
      r->nCrossPoints = 0;
      r->dpPick = r->dpTrackEnd;
      // Turning back swaps left and right, so the offset changes sign to match. This is why
      // SCFiHelmoRequestTrack does not store its own offset for this command.
      if (cmd == 6) r->dblOffset = -r->dblOffset;
    }
    // The asked position has to be kept now, because dpPick is overwritten below with the contour
    // pixel. direction_outputs compares the two to tell which side was asked for.
    r->dpRequest = r->dpPick;
    CL_POINT p;
    DPOINTtoCL_POINT(&p, &r->dpPick);
    const U32 t = iHelmoTimerStart();
    const MNMXCORL entry = QVImageBounds;
    // With a scale of 0.5 and iPickRadius 40 the radius is 21 and the reach 22, so the search
    // bounds enclose the whole circle. The limit of 1e9 keeps the cast in range.
    const double radius = 1.0 + scale * r->iPickRadius;
    const std::int64_t reach = static_cast<std::int64_t>(std::fmin(std::fmax(radius + 0.5, 0.0), 1e9)) + 1;
    double s = 0.0;
    MNMXCORL walkBounds{};
    if (pick) {
      s = iHelmoGridScale(kPickScale, nullptr);
      r->bPickIncomplete = 1;
      r->ptHalfLoop = CL_POINT{0, 0};
      // The bounds are narrowed for the label search alone and put back before any exit.
      QVImageBounds = around(p, reach);
      const bool found = find_label(r, p, radius, s);
      ClearImageTileBuffer();
      QVImageBounds = entry;
      // The label's level becomes an index into GridDefs below, so it is checked first.
      if (!found || !valid_grid(r->iGridIndex)) return 0;
      if (cmd == 1) {
        // A first pick walks within its own reach plus one grid cell on each side. The follow-on
        // picks instead widen the bounds in force on entry.
        walkBounds = around(p, reach);
        widen(&walkBounds, GridDefs[r->iGridIndex].GridWidth, GridDefs[r->iGridIndex].GridHeight);
      } else {
        walkBounds = entry;
        widen(&walkBounds, GridDefs[r->iGridIndex].GridWidth, GridDefs[r->iGridIndex].GridHeight);
      }
    } else {
      // The walk fills an array it does not allocate, so one must be attached with room for the
      // first point. walk_copy provides it.
      if (!valid_grid(r->iGridIndex) || r->pInPoints == nullptr || r->iMaxTrackPoints < 1) return 0;
      s = GridDefs[r->iGridIndex].MetersPerPixel;
      SetGridVals(r->iGridIndex);
      r->iInCount = 1;
      r->pInPoints[0] = r->dpPick;
      r->iLoopSplit = 0;
      r->bContinuous = 0;
      // At 0.5 metres a pixel this reaches 205001 each way, far beyond a pick, since a track may
      // run a long distance.
      walkBounds = around(p, static_cast<std::int64_t>(std::fmin(s * 10000 + 0.5, 1e9)) + 1 + 200000);
    }
    if (!(s > 0.0)) return 0;

    ImageTile* tile = nullptr;
    {
      // This enumeration stays open while the tile is fetched and walked, and the end of the block
      // closes it.
      TextWalk second(p, radius, s);
      char none[1];
      int kind = 0;
      second.next(none, 0, &kind);
      QVImageBounds = walkBounds;
      CleariHelmoTileBuffer();
      int status = 0;
      tile = GetSCFImageTileFromScaleAndID(r->iGridIndex, r->iPickCellID, r, &status, 1);
      if (tile != nullptr) {
        // Moves the pick from the asked position onto the contour pixel itself, before the walk
        // starts from it.
        TilePointToWorldPoint2(&r->dpPick, r->iPickPixelX, r->iPickPixelY, tile);
        iHelmoWalkContour(r, tile, s);
      }
    }
    iHelmoAddTime(pick ? IHELMO_TIMER_PICK : IHELMO_TIMER_TRACK, t);
    if (tile == nullptr) {
      QVImageBounds = entry;
      return 0;
    }
    if (pick && cmd != 1) {
      // Go on along the previous track: the direction whose eighth pixel
      // lies on the wanted side of the point before the track's end.
      r->nCrossPoints = 0;
      const double d1 = distpd(&r->dpDirection1, &r->dpTrackBeforeEnd);
      const double d2 = distpd(&r->dpDirection2, &r->dpTrackBeforeEnd);
      int direction = 1;
      // Commands 6 and 7 go towards dpTrackBeforeEnd, 5 and 8 away from it. For command 5 with d1
      // = 2 and d2 = 14, direction 2 is taken, as direction 1 leads back over the old track. A tie
      // keeps direction 1.
      if ((cmd == 6 || cmd == 7) && d1 > d2) direction = 2;
      if ((cmd == 5 || cmd == 8) && d1 < d2) direction = 2;
      r->iDirection = direction;
      r->iCommand = 3;
      continue;
    }
    if (cmd == 1) {
      direction_outputs(r);
      ClearImageTileBuffer();
    } else {
      end_track_walk(r);
    }
    // Moves the record on to the matching drawing command: 1 becomes 2 and 3 becomes 4.
    ++r->iCommand;
    return 1;
  }
}

IHELMOCONTOUR* SCFiHelmoRequestTrack(IHELMOCONTOUR* src, int option, double lon, double lat, double, double,
                                     double offset, int knotRange, int smoothLevel, int wantDepths) {
  if (src == nullptr) return nullptr;
  // Stops the ordinary drawing of a record even if the request then fails.
  iHelmoCreateSelectionImage = nullptr;
  // Options 0 and below name no direction of the pick.
  if (option < 1 || option > 7) return nullptr;
  // The walk writes its first raw point into an array of this many points.
  if (src->iMaxTrackPoints < 1) return nullptr;
  const bool hasRaw = src->pInPoints != nullptr && src->iInCount > 0;
  if (option >= 5 && !hasRaw) return nullptr;
  const U32 t = iHelmoTimerStart();
  // Every exit after this point has to put the offset back.
  const int savedOffset = DepthOffset;
  DepthOffset = 0;

  IHELMOCONTOUR* r = nullptr;
  bool render = false;
  bool store = true;
  DPOINT centre{};
  if (option <= 4) {
    r = walk_copy(src);
    if (r != nullptr) {
      render = true;
      if (option <= 2) {
        r->iCommand = 3;
        r->iDirection = option;
        centre = r->dpPick;
      } else {
        r->iCommand = option == 3 ? 5 : 6;
        centre = r->dpTrackEnd;
        // Continuing and turning back use the offset and smoothing inherited from the source, so
        // the values passed by the caller are ignored.
        store = false;
      }
    }
  } else if (option == 5) {
    r = bare_copy(src);
    if (r != nullptr) {
      int n = src->pCrossPoints != nullptr && src->nCrossPoints > 0 ? src->nCrossPoints : 0;
      if (n > r->iMaxCrossPoints) n = r->iMaxCrossPoints;
      if (n > 0) std::memcpy(r->pCrossPoints, src->pCrossPoints, sizeof(CL_POINT) * static_cast<std::size_t>(n));
      r->nCrossPoints = n;
      // Sized to the points present, not to iMaxTrackPoints. That is enough because this option
      // does not walk; it only offsets the copied points again.
      r->pInPoints = heap_array<DPOINT>(src->iInCount);
      if (r->pInPoints == nullptr) {
        SCFiHelmoClear(r);
        r = nullptr;
      } else {
        std::memcpy(r->pInPoints, src->pInPoints, sizeof(DPOINT) * static_cast<std::size_t>(src->iInCount));
      }
    }
  } else {
    double q[2] = {lon, lat};
    ConvertLatLontoUTM(q, UTMZone, nullptr, ScfQv_lGetUtmZoneHemisphere());
    const int k = nearest_raw(src, DPOINT{q[0], q[1]});
    double h = 0.0;
    // The heading of the old track at the nearest point comes from the segment after it, or from
    // the one before it at the last point. A single point leaves 0.
    if (k + 1 < src->iInCount) {
      h = getazmd(&src->pInPoints[k], &src->pInPoints[k + 1]);
    } else if (k > 0) {
      h = getazmd(&src->pInPoints[k - 1], &src->pInPoints[k]);
    }
    r = walk_copy(src);
    if (r != nullptr) {
      r->iCommand = option == 6 ? 7 : 8;
      r->dpPick = src->pInPoints[k];
      const double m = valid_grid(r->iGridIndex) ? GridDefs[r->iGridIndex].MetersPerPixel : 0.0;
      // Sets a marker four pixels ahead along the old track, 2 m at 0.5 metres a pixel. Command 7
      // heads towards it and keeps the sense, command 8 heads away and reverses it.
      dnewpt(&r->dpTrackBeforeEnd, &r->dpPick, h, 4.0 * m);
      centre = r->dpPick;
      render = true;
    }
  }
  if (r == nullptr) {
    DepthOffset = savedOffset;
    return nullptr;
  }
  if (render) {
    const U32 tr = iHelmoTimerStart();
    // Without a valid grid nothing is walked, and finish_track gets the empty raw list.
    if (valid_grid(r->iGridIndex)) {
      const double m = GridDefs[r->iGridIndex].MetersPerPixel;
      MetersPerPixel = m;
      SetGridVals(r->iGridIndex);
      render_for(r, centre, kTrackImage, m);
    }
    iHelmoAddTime(IHELMO_TIMER_REQUEST_RENDER, tr);
  }
  if (store) {
    r->dblOffset = offset;
    r->iKnotRange = knotRange;
    r->iSmoothLevel = smoothLevel;
  }
  // Must run before the offset is restored, as the depths are stored without it and
  // GetFTCTrackDepths adds it later.
  const bool done = finish_track(r, wantDepths);
  DepthOffset = savedOffset;
  if (!done) {
    SCFiHelmoClear(r);
    return nullptr;
  }
  iHelmoAddTime(IHELMO_TIMER_REQUEST, t);
  return r;
}

int SCFiHelmoEnableSelectionImage(IHELMOCONTOUR* r, const unsigned char* colors, int wideSize, int dashed) {
  if (r == nullptr) return 0;
  // Null colours keep those already in the record.
  if (colors != nullptr) {
    std::memcpy(r->rgbColorA, colors, 4);
    std::memcpy(r->rgbColorB, colors + 4, 4);
  }
  r->iWideSize = wideSize;
  r->bDashed = dashed;
  r->iCommand = 2;
  iHelmoCreateSelectionImage = r;
  numActiveiHelmos = 0;
  return 1;
}

void SCFiHelmoEnableSelectedContourHighlight(IHELMOCONTOUR* r, U32 color, int wideSize) {
  // Registered before the null test, so passing null is the way to stop the drawing.
  iHelmoCreateSelectionImage = r;
  if (r == nullptr) return;
  r->iCommand = 4;
  // A colour of 0xFF102030 gives R 0x30, G 0x20, B 0x10 and A 0xFF.
  for (int i = 0; i < 4; ++i) r->rgbColorA[i] = static_cast<unsigned char>(color >> (8 * i));
  r->bHighlightOn = 1;
  r->iWideSize = wideSize;
}

void SCFiHelmoClear(IHELMOCONTOUR* r) {
  if (r == nullptr) return;
  // Taken out of use before it is freed, so that later renders do not draw from released memory.
  if (iHelmoCreateSelectionImage == r) iHelmoCreateSelectionImage = nullptr;
  release(r->pCrossPoints);
  release(r->pInPoints);
  release(r->pOutPoints);
  release(r->pTrackLonLat);
  release(r->pTrackDepths);
  release(r->pTrackDepthsOut);
  for (int i = 0; i < numActiveiHelmos && i < IHELMO_MAX_ACTIVE; ++i) {
    if (activeiHelmos[i] != r) continue;
    // Closes the gap and keeps the order: removing the second of A, B, C leaves A, C.
    for (int j = i + 1; j < numActiveiHelmos && j < IHELMO_MAX_ACTIVE; ++j) activeiHelmos[j - 1] = activeiHelmos[j];
    --numActiveiHelmos;
    break;
  }
  cl_free(r);
}

IHELMOCONTOUR* CloneiHelmo(const IHELMOCONTOUR* src) {
  if (src == nullptr) return nullptr;
  IHELMOCONTOUR* r = bare_copy(src);
  if (r == nullptr) return nullptr;
  // The raw points are the clone's own, so that each record can be cleared.
  r->iInCount = src->pInPoints != nullptr && src->iInCount > 0 ? src->iInCount : 0;
  if (r->iInCount > 0) {
    // Holds exactly the copied points although iMaxTrackPoints may be larger, so a walk must not
    // append to it. New walks get a full-size array from walk_copy.
    r->pInPoints = heap_array<DPOINT>(r->iInCount);
    if (r->pInPoints == nullptr) {
      SCFiHelmoClear(r);
      return nullptr;
    }
    std::memcpy(r->pInPoints, src->pInPoints, sizeof(DPOINT) * static_cast<std::size_t>(r->iInCount));
  }
  return r;
}

int* GetFTCTrack(IHELMOCONTOUR* r, int* count) {
  if (r == nullptr) {
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  // The count is in points, so the array holds twice as many ints. It belongs to the record and is
  // gone once that is cleared.
  if (count != nullptr) *count = r->nTrackPoints;
  return r->pTrackLonLat;
}

int* GetFTCTrackDepths(IHELMOCONTOUR* r, int* count) {
  if (count != nullptr) *count = 0;
  // A track asked without depths has none to hand out.
  if (r == nullptr || r->pTrackDepths == nullptr || r->pTrackDepthsOut == nullptr) return nullptr;
  // The current offset is applied afresh on each call and the stored depths stay unchanged. With
  // 125 stored, an offset of -3 feet gives 95, and one of -20 gives 0 instead of -75.
  const std::int64_t offset = static_cast<std::int64_t>(DepthOffset) * 10;
  for (int i = 0; i < r->nTrackPoints; ++i) {
    const std::int64_t d = r->pTrackDepths[i] + offset;
    r->pTrackDepthsOut[i] = d < 0 ? 0 : (d > INT32_MAX ? INT32_MAX : static_cast<int>(d));
  }
  if (count != nullptr) *count = r->nTrackPoints;
  return r->pTrackDepthsOut;
}

int IsFTCTrackContinuous(const IHELMOCONTOUR* r) { return r != nullptr ? r->bContinuous : 0; }

int IsFTCCompatible() { return isFTCChip; }

double GetDepthAtPoint(DPOINT point) {
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return 0.0;
  const double m = iHelmoGridScale(kDepthScale, nullptr);
  if (!(m > 0.0)) return 0.0;
  // Saved because this also runs in the middle of a pick, whose own bounds must still hold
  // afterwards.
  const MNMXCORL saved = QVImageBounds;
  CL_POINT c{ININT(point.x), ININT(point.y)};
  QVImageBounds = around(c, static_cast<std::int64_t>(std::fmin(m + 0.5, 1e9)) + 1);
  double value = 0.0;
  {
    TextWalk texts(c, m, m);
    char buf[34];
    int kind = 0;
    // A contour label gives a provisional depth and the search goes on, while a depth band settles
    // it. "10 to 20" gives 15, and a band without " to " gives its first number. If no band turns
    // up, the last contour label counts.
    while (texts.next(buf, 33, &kind) != 0) {
      if (kind == 1) {
        value = static_cast<double>(std::strtol(buf, nullptr, 10));
      } else if (kind == 2) {
        const char* to = std::strstr(buf, " to ");
        const double a = static_cast<double>(std::strtol(buf, nullptr, 10));
        value = to != nullptr ? (a + static_cast<double>(std::strtol(to + 4, nullptr, 10))) / 2.0 : a;
        break;
      }
    }
  }
  QVImageBounds = saved;
  return value;
}

int iHelmoSelectionMode(const IHELMOCONTOUR* r) { return r != nullptr ? r->iCommand : 0; }

CL_RGBQUAD iHelmoSelectionColor(const IHELMOCONTOUR* r) {
  if (r == nullptr) return CL_RGBQUAD{0, 0, 0, 0};
  // The record keeps red first and the palette entry is filled in the opposite order, hence the
  // reversed indexes.
  return CL_RGBQUAD{r->rgbContour[2], r->rgbContour[1], r->rgbContour[0], 0};
}
