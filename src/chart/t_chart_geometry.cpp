/*
 * Turns vessel and settings items from the database into the numbers that place a chart view: its
 * rotation, the boat's offset from the centre, and a scale step for range or speed. A pane first
 * asks for the offset angle, which then goes into the view as its boat heading before the pixel
 * offset is worked out. Most results are computed afresh, but course-up rotation and the
 * speed-range check depend on what earlier calls saw, kept in the statics below. The count of
 * draws that kept an offset angle lives in database items, one per pane.
 */
#include "chart/t_chart_geometry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "chart/t_chart_state.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"

namespace {

// The course-up angle while navigating, kept after the navigation ends.
std::atomic<S32> s_s32ChartOrientationAngle{0};
// A navigation has been seen since start; never cleared.
std::atomic<BOOLEAN> s_bNavigationHappen{FALSE};
// The first non-zero heading seen, for course up without navigation.
std::atomic<BOOLEAN> s_bInstaneousHeading{FALSE};
// Holds 0 until the first usable heading is latched, so course up without navigation shows north
// up until then.
std::atomic<float> s_fInstaneousHeading{0.0f};
// The speed range of the last three auto-zoom checks, newest first (chart
// task only).
std::array<S32, 3> s32LastSpeedRange{0, 0, 0};

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

// An item's value when it can be read (whatever its validity).
bool read_float(const char (&item)[5], float* value, BOOLEAN* valid = nullptr) {
  return H_DATABASE_bFetchFloat(FOURCC(item), value, valid, nullptr) != FALSE;
}
bool read_valid_float(const char (&item)[5], float* value) {
  // Callers may use the value only on true: an item that can be read but is marked invalid counts
  // as a failure here, unlike in read_float.
  BOOLEAN valid = FALSE;
  return read_float(item, value, &valid) && valid != FALSE;
}

// The difference of two headings, both cut to whole degrees, folded into
// 0 to 180.
S32 folded_difference(float a, float b) {
  // The casts drop the fraction before subtracting, so 359.9 and 0.2 give 359, which folds to 1.
  S32 d = std::abs(static_cast<S32>(a) - static_cast<S32>(b)) % 360;
  return d > 180 ? 360 - d : d;
}

// The speed over ground in miles per hour; 0 when it cannot be read or is
// out of date (no stale speed moves the scale).
float speed_mph() {
  float mps = 0.0f;
  // A speed of 0 falls in range 0, for which the auto-zoom scale is 0, meaning no change.
  if (!read_valid_float("ISOG", &mps)) return 0.0f;
  return static_cast<float>(dGenericConvert(static_cast<double>(mps) * 3.6, U_KPH, U_MPH));
}

// The scale of one axis: 32 for a quotient below 2, else 32 - floor(log2 q).
S32 axis_scale(U64 size, S64 distance) {
  // A distance of 0 becomes 1 so that the division below is defined when boat and waypoint share a
  // coordinate.
  const U64 d = distance == 0 ? 1u : static_cast<U64>(distance < 0 ? -distance : distance);
  const U64 q = (size << 20) / d;
  if (q < 2) return 32;
  S32 log2 = 0;
  for (U64 v = q; v > 1; v >>= 1) ++log2;
  // For 800 pixels and a distance of 100000 the quotient is 8388, its floor log2 is 13, and the
  // scale is 19. A larger distance gives a larger step.
  return 32 - log2;
}

}  // namespace

S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive) {
  U32 orientation = 0;
  const bool haveOrientation = H_DATABASE_bFetchU32(FOURCC("SCOR"), &orientation, nullptr, nullptr) != FALSE;
  float cursorHeading = 0.0f;
  // The cursor heading wins over the orientation setting, even when that setting cannot be read.
  // Returning here also skips the navigation latch below.
  if (bCursorActive != FALSE && read_float("ICHH", &cursorHeading)) return static_cast<S32>(std::lrintf(cursorHeading));

  U32 navigating = 0;
  const bool haveNavigating = H_DATABASE_bFetchU32(FOURCC("INIP"), &navigating, nullptr, nullptr) != FALSE;
  // This runs for any orientation, so a navigation seen in north up still counts once the user
  // changes to course up.
  if (s_bNavigationHappen.load() == FALSE && haveNavigating && navigating != 0) s_bNavigationHappen.store(TRUE);

  if (!haveOrientation) return 0;
  float heading = 0.0f;
  if (orientation == 1) {
    // Heading up prefers the compass heading and accepts only valid items; with neither valid the
    // chart stays north up.
    if (read_valid_float("IHDC", &heading)) return static_cast<S32>(std::lrintf(heading));
    if (read_valid_float("IHDG", &heading)) return static_cast<S32>(std::lrintf(heading));
    return 0;
  }
  if (orientation != 2) return 0;

  if (haveNavigating && navigating != 0) {
    float track = 0.0f;
    // Validity is not asked for here. If the track cannot be read, the last stored one is
    // returned, so the chart does not jump to north.
    if (read_float("ITRK", &track)) s_s32ChartOrientationAngle.store(static_cast<S32>(std::lrintf(track)));
    return s_s32ChartOrientationAngle.load();
  }
  if (s_bNavigationHappen.load() != FALSE) return s_s32ChartOrientationAngle.load();

  const bool headingValid = read_valid_float("IHDG", &heading);
  // A heading within 0.05 of zero is not latched; the test is repeated on later calls until a
  // valid, clearly non-zero one arrives.
  if (s_bInstaneousHeading.load() == FALSE && headingValid && std::fabs(heading) >= 0.05f) {
    float compass = 0.0f;
    s_fInstaneousHeading.store(read_float("IHDC", &compass) ? compass : heading);
    s_bInstaneousHeading.store(TRUE);
  }
  const float fallback =
      t_chart::s_bGrabInstaneousHeading.load() != FALSE ? t_chart::s_fGrabInstaneousHeading.load() : s_fInstaneousHeading.load();
  float speed = 0.0f;
  // The live heading is followed only above roughly 2.16 km/h, about 0.6 m/s. Slower than that, or
  // without a valid speed and heading, the frozen heading keeps the chart from turning.
  if (read_valid_float("ISOG", &speed) && static_cast<double>(speed) * 3.6 > T_CHART_COURSE_UP_MIN_KPH && headingValid) {
    return static_cast<S32>(std::lrintf(heading));
  }
  return static_cast<S32>(std::lrintf(fallback));
}

BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, float fBoatHeading, BOOLEAN bLeftPane,
                                      float* fVesselOffsetAngle) {
  if (bCourseUp != FALSE) return FALSE;
  const bool left = bLeftPane != FALSE;
  const FOURCHARID countItem = left ? FOURCC("OLCC") : FOURCC("OMCC");

  float angle = T_CHART_NO_OFFSET_ANGLE;
  // The "none" value of -380 fails the test against -360, so an unused offset always leads to a
  // new angle.
  const bool haveAngle = read_float(left ? "OLLC" : "OMLC", &angle) && angle > -360.0f;
  float lastHeading = 0.0f;
  const bool havePrevious = read_float(left ? "OLPC" : "OMPC", &lastHeading);
  // The heading must be close both to the one at the last draw and to the kept angle. With 40
  // kept, a heading of 54 keeps it, while 55 differs by 15 and starts anew.
  if (haveAngle && havePrevious && folded_difference(lastHeading, fBoatHeading) < T_CHART_OFFSET_NEW_ANGLE_DEGREES &&
      folded_difference(angle, fBoatHeading) < T_CHART_OFFSET_NEW_ANGLE_DEGREES) {
    S32 count = 0;
    H_DATABASE_bFetchS32(countItem, &count, nullptr, nullptr);
    // The count stops at the largest S32 instead of overflowing, since an angle equal to the
    // heading can be kept without limit.
    if (count < INT32_MAX) ++count;
    H_DATABASE_bUpdateValueS32(countItem, count, P_NORMAL);
    if (count < T_CHART_OFFSET_KEEP_DRAWS || static_cast<S32>(angle) == static_cast<S32>(fBoatHeading)) {
      if (fVesselOffsetAngle != nullptr) *fVesselOffsetAngle = angle;
      return TRUE;
    }
  }
  if (fVesselOffsetAngle != nullptr) *fVesselOffsetAngle = fBoatHeading;
  // Only the draw count is written by this function; the kept angle and the last heading are read
  // here and must be stored by the caller.
  H_DATABASE_bUpdateValueS32(countItem, 0, P_NORMAL);
  return TRUE;
}

BOOLEAN T_CHART_bGetVesselOffsetPixelDistance(NAV_VIEW_INFO* pNVI, float* fOffsetPixelX, float* fOffsetPixelY,
                                              BOOLEAN bLeftPane) {
  if (pNVI == nullptr || fOffsetPixelX == nullptr || fOffsetPixelY == nullptr) return FALSE;
  const S32 W = pNVI->nWindowWidth;
  const S32 H = pNVI->nWindowHeight;
  if (W <= 0 || H <= 0) return FALSE;
  U32 offsetOn = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("SVOS"), &offsetOn, &valid, nullptr) == FALSE || valid == FALSE) return FALSE;
  float fromSpeed = 0.0f;
  float speed = 0.0f;
  if (!read_valid_float("SNOS", &fromSpeed) || !read_valid_float("ISOG", &speed)) return FALSE;
  if (offsetOn != 1) return FALSE;

  const bool left = bLeftPane != FALSE;
  float inUseX = 0.0f;
  float inUseY = 0.0f;
  read_float(left ? "OSXL" : "OSXS", &inUseX);
  read_float(left ? "OSYL" : "OSYS", &inUseY);
  // A non-zero offset in use is what marks the offset as active, and it gives the speed test its
  // hysteresis. With a set speed of 5 m/s, an active offset holds down to about 4.55 m/s.
  const bool inUse = inUseX != 0.0f || inUseY != 0.0f;
  // The offset drops only one mile per hour below the set speed.
  const bool offset = speed >= fromSpeed ||
                      (inUse && (static_cast<double>(fromSpeed) - static_cast<double>(speed)) * T_CHART_MPS_TO_MPH < 1.0);
  // Too slow a speed gives an empty box, so the result is a zero offset with TRUE, not FALSE.
  const double X = offset ? static_cast<double>(W / 3) : 0.0;
  const double Y = offset ? static_cast<double>(H / 3) : 0.0;

  // Headings run clockwise from north, theta counter-clockwise from x. On an unrotated chart
  // heading 0 gives 90, straight up, and heading 90 gives 0, to the right.
  double theta = static_cast<double>(pNVI->nChartRotation) - static_cast<double>(pNVI->fBoatHeading) + 90.0;
  while (theta > 360.0) theta -= 360.0;
  while (theta < 0.0) theta += 360.0;
  // The angle of the box's corner decides whether the ray leaves through a side or through the top
  // or bottom. In an 800 x 480 window it is about 31 degrees.
  const double alpha = std::atan(static_cast<double>(H) / static_cast<double>(W)) / kDegToRad;
  const auto tand = [](double degrees) { return std::tan(degrees * kDegToRad); };

  // Where a ray at theta (counter-clockwise from x, y up) meets the box.
  float ox = 0.0f;
  float oy = 0.0f;
  if (theta < alpha) {
    ox = static_cast<float>(X);
    oy = static_cast<float>(X * tand(theta));
  } else if (theta <= 90.0) {
    ox = static_cast<float>(Y * tand(90.0 - theta));
    oy = static_cast<float>(Y);
  } else if (theta < 180.0 - alpha) {
    ox = static_cast<float>(-Y * tand(theta - 90.0));
    oy = static_cast<float>(Y);
  } else if (theta <= 180.0) {
    ox = static_cast<float>(-X);
    oy = static_cast<float>(X * tand(180.0 - theta));
  } else if (theta < 180.0 + alpha) {
    ox = static_cast<float>(-X);
    oy = static_cast<float>(-X * tand(theta - 180.0));
  } else if (theta <= 270.0) {
    ox = static_cast<float>(-Y * tand(270.0 - theta));
    oy = static_cast<float>(-Y);
  } else if (theta < 360.0 - alpha) {
    ox = static_cast<float>(Y * tand(theta - 270.0));
    oy = static_cast<float>(-Y);
  } else {
    ox = static_cast<float>(X);
    oy = static_cast<float>(-X * tand(360.0 - theta));
  }

  // Turns the point back by the chart's rotation. In an 800 x 480 window with rotation and heading
  // both 90, theta is 90, the box point is (0, 160), and the result is (160, 0), east on the
  // unrotated chart.
  const double r = -static_cast<double>(pNVI->nChartRotation) * kDegToRad;
  *fOffsetPixelX = static_cast<float>(ox * std::cos(r) - oy * std::sin(r));
  *fOffsetPixelY = static_cast<float>(ox * std::sin(r) + oy * std::cos(r));
  return TRUE;
}

S32 T_CHART_sGetAutoRangeScale(const POINT* pptBoatMM, const POINT* pptWaypoint, U32 xSize, U32 ySize) {
  if (pptBoatMM == nullptr || pptWaypoint == nullptr) return 25;
  S64 dx = static_cast<S64>(pptWaypoint->x) - pptBoatMM->x;
  // The short way round: a waypoint just across the date line is near.
  while (dx > NV_X_LIMIT) dx -= NV_X_WRAP;
  while (dx < -NV_X_LIMIT) dx += NV_X_WRAP;
  const S64 dy = static_cast<S64>(pptWaypoint->y) - pptBoatMM->y;
  // The coarser of the two axis scales is taken so that both distances fit.
  S32 s = std::max(axis_scale(xSize, dx), axis_scale(ySize, dy));
  s = std::clamp<S32>(s, 8, 25);
  // After the clamp, 8 and 9 become 10, 10 to 18 gain one step, and 19 to 25 stay. So 18 and 19
  // both give 19.
  if (s <= 9) return 10;
  if (s <= 18) return s + 1;
  return s;
}

S32 T_CHART_s32GetSpeedRange(float fSpeedOverGroundMPH) {
  if (fSpeedOverGroundMPH < 6.0f) return 0;
  if (fSpeedOverGroundMPH <= 20.0f) return 1;
  if (fSpeedOverGroundMPH <= 49.0f) return 2;
  return 3;
}

S32 T_CHART_s32GetAutoZoomScale() {
  static constexpr std::array<S32, 4> kScaleOfRange = {0, 13, 14, 15};
  return kScaleOfRange[static_cast<size_t>(T_CHART_s32GetSpeedRange(speed_mph()))];
}

BOOLEAN T_CHART_bCrossSpeedRange() {
  BOOLEAN autoZoom = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("SAZM"), &autoZoom, nullptr, nullptr) == FALSE || autoZoom == FALSE) {
    return FALSE;
  }
  const S32 r = T_CHART_s32GetSpeedRange(speed_mph());
  std::array<S32, 3>& h = s32LastSpeedRange;
  // With a history of {1, 1, 1}, range 2 gives {2, 1, 1}, then {2, 2, 1}, and the third check
  // returns TRUE. A jump from 0 to 2 settles into the history without a TRUE.
  if (r == h[0] && r == h[1] && std::abs(h[2] - h[0]) == 1) {
    h = {r, r, r};
    return TRUE;
  }
  h = {r, h[0], h[1]};
  return FALSE;
}

// The heading frozen when course up is chosen belongs to the shared chart state and is not cleared
// here.
void T_CHART_vResetGeometry() {
  s_s32ChartOrientationAngle.store(0);
  s_bNavigationHappen.store(FALSE);
  s_bInstaneousHeading.store(FALSE);
  s_fInstaneousHeading.store(0.0f);
  s32LastSpeedRange = {0, 0, 0};
}
