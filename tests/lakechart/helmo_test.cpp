// The contour-track module over the builder's lake of circular contours:
// picks, track requests, the drawing of a pick on the chart, and PROJ's
// cs2cs turning the handed-out track back into UTM.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../navdata/oracle.h"
#include "helmo_env.h"
#include "render_env.h"
#include "lakechart/cl_enum.h"
#include "lakechart/cl_float.h"
#include "lakechart/cl_interface.h"
#include "lakechart/cl_track.h"
#include "lakechart/cl_utm.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

namespace {

using helmo_test::PickOut;
using HelmoPick = helmo_test::CirclesCard;
using HelmoRequests = helmo_test::CirclesCard;

constexpr double kPi = 3.14159265358979323846;

// The direction (0 or 1) whose eighth pixel lies north of the pick.
int north_direction(const PickOut& o) {
  const double a0 = std::sin(o.azimuth[0] * kPi / 180.0);
  const double a1 = std::sin(o.azimuth[1] * kPi / 180.0);
  return a0 > a1 ? 0 : 1;
}

// ---- Pick ----

TEST_F(HelmoPick, TheDefaultRadiusReachesTwentyPixelsOfTheGrid) {
  // 20 pixels of the caller: a 40-pixel radius of the render, 1 + 40 × 0.5
  // metres; the contour is looked for on pixel rings up to half of it, so
  // 10 m (20 pixels) east of the big contour is the last pick that finds it
  // (east of the circle it bends away from the pick).
  struct Case {
    double east;  // metres east of the big contour on the centre's row
    bool found;
  } cases[] = {{0, true}, {9, true}, {10, true}, {11, false}, {30, false}};
  for (const Case& k : cases) {
    IHELMOCONTOUR* r = pick(c_.e0 + c_.bigR + k.east, c_.n0);
    EXPECT_EQ(r != nullptr, k.found) << k.east << " m east";
    if (r != nullptr) {
      EXPECT_EQ(std::strtol(r->szPickText, nullptr, 10), c_.bigFeet);
    }
  }
  // A smaller radius reaches less: 5 m (10 pixels) needs 9 pixels of the
  // caller (rings to 1 + 9).
  EXPECT_NE(pick(c_.e0 + c_.bigR + 5, c_.n0, nullptr, 100, 10.0, 9.0), nullptr);
  EXPECT_EQ(pick(c_.e0 + c_.bigR + 5, c_.n0, nullptr, 100, 10.0, 8.0), nullptr);
}

TEST_F(HelmoPick, NoContourWithinReachGivesNull) {
  EXPECT_EQ(pick(c_.e0 + 50, c_.n0), nullptr);
  EXPECT_EQ(pick(c_.e0 + 5000, c_.n0), nullptr) << "off the card";
  EXPECT_EQ(ClSCFPilotInit(nullptr, 45.0, -93.0, 20.0, 100, 10.0, nullptr, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(HelmoPick, ThePickHandsOutTheContourAndItsDirections) {
  PickOut o;
  HazardDepth = 5;
  // West of the contour, inside: the boat ramp 4 m outside is enumerated
  // after the contour and must not replace its depth.
  IHELMOCONTOUR* r = pick(c_.e0 + c_.bigR - 5, c_.n0, &o);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(o.depth, c_.bigFeet);
  EXPECT_STREQ(o.text, "20 feet");
  EXPECT_EQ(std::strtol(r->szPickText, nullptr, 10), c_.bigFeet);
  // The ramp's name is among the texts of the pick's circle, after the depth.
  {
    SCFTextEnum* e = nullptr;
    ASSERT_EQ(SCFBeginEnumObjectsText(static_cast<int>(c_.e0 + c_.bigR - 5), static_cast<int>(c_.n0), 21.0, c_.mpp, &e),
              1);
    std::vector<std::string> texts;
    char buf[40];
    while (SCFEnumNextObjectText(e, buf, 32) != 0) texts.push_back(buf);
    SCFEndEnumObjectsText(e);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(std::strtol(texts[0].c_str(), nullptr, 10), c_.bigFeet);
    EXPECT_EQ(texts[1], "Boat ramp");
  }
  EXPECT_EQ(r->iCommand, IHELMO_CMD_SELECTION);
  EXPECT_EQ(r->bPickIncomplete, 0);
  EXPECT_EQ(r->iMaxCrossPoints, IHELMO_MAX_CROSS_POINTS);
  EXPECT_EQ(r->iPickRadius, 40);
  // The pick moved onto a pixel of the contour within reach.
  EXPECT_NEAR(radius_of(r->dpPick.x, r->dpPick.y), c_.bigR, c_.mpp);
  EXPECT_LE(std::hypot(r->dpPick.x - r->dpRequest.x, r->dpPick.y - r->dpRequest.y), 10.5);
  EXPECT_DOUBLE_EQ(r->dpRequest.x, c_.e0 + c_.bigR - 5);
  EXPECT_EQ(r->ptHalfLoop.x, 0);
  EXPECT_EQ(r->ptHalfLoop.y, 0);
  // One direction runs north along the circle, the other south.
  const int north = north_direction(o);
  const int south = 1 - north;
  EXPECT_NEAR(o.azimuth[north], 90, 20);
  EXPECT_NEAR(o.azimuth[south], 270, 20);
  EXPECT_EQ(std::memcmp(o.azimuth, r->aiAzimuthFromStart, sizeof o.azimuth), 0);
  // Going north on the east side of the circle the deeper water (inside)
  // lies to the left (-1), and so does the requested position.
  EXPECT_EQ(o.deeper[north], -1);
  EXPECT_EQ(o.deeper[south], 1);
  EXPECT_EQ(o.user[north], -1);
  EXPECT_EQ(o.user[south], 1);
}

TEST_F(HelmoPick, AtOrAboveTheHazardDepthTheDeeperSideIsPicked) {
  // Requested from outside (east): the user's side is the shallow one
  // unless the contour lies at or above the hazard depth.
  struct Case {
    int hazard;
    bool deeper;
  } cases[] = {{19, false}, {20, true}, {21, true}};
  for (const Case& k : cases) {
    HazardDepth = k.hazard;
    PickOut o;
    IHELMOCONTOUR* r = pick(c_.e0 + c_.bigR + 2, c_.n0 + 3, &o);
    ASSERT_NE(r, nullptr) << k.hazard;
    for (int d = 0; d < 2; ++d) {
      EXPECT_EQ(o.user[d], k.deeper ? o.deeper[d] : -o.deeper[d]) << "hazard " << k.hazard << " direction " << d;
    }
  }
}

TEST_F(HelmoPick, ASmallClosedContourIsSplitHalfWayRound) {
  PickOut o;
  IHELMOCONTOUR* r = pick(c_.e0 - c_.smallR, c_.n0 + 1, &o);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(o.depth, c_.smallFeet);
  ASSERT_FALSE(r->ptHalfLoop.x == 0 && r->ptHalfLoop.y == 0) << "no half-way point";
  const double hx = r->ptHalfLoop.x / 64.0;
  const double hy = r->ptHalfLoop.y / 64.0;
  EXPECT_NEAR(radius_of(hx, hy), c_.smallR, 1.5);
  // Half way round: across the circle from the pick.
  EXPECT_GT(std::hypot(hx - r->dpPick.x, hy - r->dpPick.y), 1.5 * c_.smallR);
  EXPECT_GE(r->iLoopSplit, 1);
}

TEST_F(HelmoPick, ThePilotStartConvertsThePosition) {
  double lat = 0;
  double lon = 0;
  double p[2] = {c_.e0 + c_.bigR - 3, c_.n0 + 0.4};
  ConvertUTMtoLatLon(p, c_.zone, 1);
  lon = p[0];
  lat = p[1];
  PickOut o;
  IHELMOCONTOUR* r = keep(ClSCFPilotInit(reinterpret_cast<ClInstanceHandle>(inst_), lat, lon, 20.0, 50, 12.5, o.text,
                                         &o.depth, o.azimuth, o.deeper, o.user));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(o.depth, c_.bigFeet);
  EXPECT_EQ(r->iMaxTrackPoints, 50);
  EXPECT_DOUBLE_EQ(r->dblTrackPointSpacing, 12.5);
  // Whole metres: the requested position is the truncated easting/northing.
  EXPECT_DOUBLE_EQ(r->dpRequest.x, std::trunc(r->dpRequest.x));
  EXPECT_DOUBLE_EQ(r->dpRequest.y, c_.n0);
  EXPECT_NEAR(r->dpRequest.x, c_.e0 + c_.bigR - 3, 1.0);
  EXPECT_EQ(IsFTCCompatible(), 1);
}

TEST_F(HelmoPick, ADepthBelowTheLakeLevelGivesNull) {
  DepthOffset = -21;
  EXPECT_EQ(pick(c_.e0 + c_.bigR, c_.n0), nullptr);
  DepthOffset = -20;
  PickOut o;
  ASSERT_NE(pick(c_.e0 + c_.bigR, c_.n0, &o), nullptr);
  EXPECT_STREQ(o.text, "0 feet");
  EXPECT_EQ(o.depth, c_.bigFeet);
}

TEST_F(HelmoPick, DepthsAtPointsComeFromTheChartTexts) {
  EXPECT_DOUBLE_EQ(GetDepthAtPoint(DPOINT{c_.e0 + 50, c_.n0}), 25.0);
  EXPECT_DOUBLE_EQ(GetDepthAtPoint(DPOINT{c_.e0 + 150, c_.n0}), 15.0);
  EXPECT_DOUBLE_EQ(GetDepthAtPoint(DPOINT{c_.e0, c_.n0}), 35.0);
  EXPECT_DOUBLE_EQ(GetDepthAtPoint(DPOINT{c_.e0 + c_.bigR, c_.n0}), 20.0);
  EXPECT_DOUBLE_EQ(GetDepthAtPoint(DPOINT{c_.e0 + 9000, c_.n0}), 0.0);
}

// ---- Requests ----

TEST_F(HelmoRequests, AClosedContourGivesAContinuousTrack) {
  IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR - 2, c_.n0, nullptr, 100, 10.0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(IsFTCTrackContinuous(p), 0);
  for (int option : {1, 2}) {
    IHELMOCONTOUR* t = request(p, option, 0.0, 1);
    ASSERT_NE(t, nullptr) << option;
    EXPECT_NE(t, p);
    EXPECT_EQ(t->iCommand, IHELMO_CMD_HIGHLIGHT);
    EXPECT_EQ(t->iDirection, option);
    EXPECT_EQ(IsFTCTrackContinuous(t), 1) << option;
    EXPECT_GT(t->iInCount, 50) << "raw points every 10 m round 628 m";
    EXPECT_LE(t->iInCount, 100);
    int n = 0;
    const int* ll = GetFTCTrack(t, &n);
    ASSERT_NE(ll, nullptr);
    EXPECT_EQ(n, t->nTrackPoints);
    EXPECT_GT(n, 50);
    EXPECT_LE(n, 100);
    EXPECT_EQ(t->pOutPoints, nullptr);
    for (int i = 0; i < t->iInCount; ++i) {
      EXPECT_NEAR(radius_of(t->pInPoints[i].x, t->pInPoints[i].y), c_.bigR, 1.0) << i;
    }
  }
  // The source is left as it was.
  EXPECT_EQ(p->iCommand, IHELMO_CMD_SELECTION);
  EXPECT_EQ(p->iInCount, 0);
  EXPECT_EQ(p->nTrackPoints, 0);
}

TEST_F(HelmoRequests, TheTwoDirectionsRunOppositeWays) {
  IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR, c_.n0 + 1, nullptr, 5, 10.0);
  ASSERT_NE(p, nullptr);
  IHELMOCONTOUR* a = request(p, 1);
  IHELMOCONTOUR* b = request(p, 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_GE(a->iInCount, 3);
  ASSERT_GE(b->iInCount, 3);
  EXPECT_EQ(IsFTCTrackContinuous(a), 0) << "50 m of a 628 m circle";
  const double ya = a->pInPoints[a->iInCount - 1].y - a->pInPoints[0].y;
  const double yb = b->pInPoints[b->iInCount - 1].y - b->pInPoints[0].y;
  EXPECT_GT(std::fabs(ya), 20.0);
  EXPECT_LT(ya * yb, 0.0) << "one north, one south";
  EXPECT_DOUBLE_EQ(a->dpTrackEnd.x, a->pInPoints[a->iInCount - 1].x);
  EXPECT_DOUBLE_EQ(a->dpTrackBeforeEnd.y, a->pInPoints[a->iInCount - 2].y);
}

TEST_F(HelmoRequests, ContinuingAndReversingFromTheTrackEnd) {
  IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR, c_.n0, nullptr, 6, 10.0);
  ASSERT_NE(p, nullptr);
  IHELMOCONTOUR* a = request(p, 1, 3.0);
  ASSERT_NE(a, nullptr);
  ASSERT_GE(a->iInCount, 3);
  const double angleEnd = std::atan2(a->dpTrackEnd.y - c_.n0, a->dpTrackEnd.x - c_.e0);
  const double angleStart = std::atan2(a->pInPoints[0].y - c_.n0, a->pInPoints[0].x - c_.e0);
  const double sense = angleEnd - angleStart;  // signed progress round the circle

  IHELMOCONTOUR* more = request(a, 3);
  ASSERT_NE(more, nullptr);
  ASSERT_GE(more->iInCount, 3);
  EXPECT_LT(std::hypot(more->pInPoints[0].x - a->dpTrackEnd.x, more->pInPoints[0].y - a->dpTrackEnd.y), 3.0);
  const double moreEnd = std::atan2(more->dpTrackEnd.y - c_.n0, more->dpTrackEnd.x - c_.e0);
  EXPECT_GT((moreEnd - angleEnd) * sense, 0.0) << "on the same way round";
  EXPECT_DOUBLE_EQ(more->dblOffset, 3.0) << "the source's offset is kept";

  IHELMOCONTOUR* back = request(a, 4);
  ASSERT_NE(back, nullptr);
  ASSERT_GE(back->iInCount, 3);
  const double backEnd = std::atan2(back->dpTrackEnd.y - c_.n0, back->dpTrackEnd.x - c_.e0);
  EXPECT_LT((backEnd - angleEnd) * sense, 0.0) << "back the way it came";
  EXPECT_DOUBLE_EQ(back->dblOffset, -3.0) << "offset on the other side";
  EXPECT_DOUBLE_EQ(a->dblOffset, 3.0);
}

TEST_F(HelmoRequests, RestartingFromTheRawPointNearestAPosition) {
  IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR, c_.n0, nullptr, 12, 10.0);
  ASSERT_NE(p, nullptr);
  IHELMOCONTOUR* a = request(p, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_GE(a->iInCount, 8);
  const int k = 5;
  double q[2] = {a->pInPoints[k].x + 2.0, a->pInPoints[k].y - 1.0};
  ConvertUTMtoLatLon(q, c_.zone, 1);
  IHELMOCONTOUR* same = request(a, 6, 0.0, 0, q[0], q[1]);
  IHELMOCONTOUR* other = request(a, 7, 0.0, 0, q[0], q[1]);
  ASSERT_NE(same, nullptr);
  ASSERT_NE(other, nullptr);
  for (IHELMOCONTOUR* t : {same, other}) {
    ASSERT_GE(t->iInCount, 3);
    EXPECT_LT(std::hypot(t->pInPoints[0].x - a->pInPoints[k].x, t->pInPoints[0].y - a->pInPoints[k].y), 3.0);
  }
  auto progress = [&](const IHELMOCONTOUR* t) {
    const double a0 = std::atan2(t->pInPoints[0].y - c_.n0, t->pInPoints[0].x - c_.e0);
    const double a1 = std::atan2(t->pInPoints[2].y - c_.n0, t->pInPoints[2].x - c_.e0);
    return a1 - a0;
  };
  EXPECT_GT(progress(same) * progress(a), 0.0) << "same sense";
  EXPECT_LT(progress(other) * progress(a), 0.0) << "opposite sense";
}

TEST_F(HelmoRequests, OptionFiveReOffsetsWithoutReadingTheCard) {
  IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR, c_.n0, nullptr, 100, 10.0);
  ASSERT_NE(p, nullptr);
  IHELMOCONTOUR* a = request(p, 1);
  ASSERT_NE(a, nullptr);
  const int opens = numopen;
  const int reads = numreads;
  IHELMOCONTOUR* moved = request(a, 5, 5.0);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(numopen, opens);
  EXPECT_EQ(numreads, reads);
  ASSERT_EQ(moved->iInCount, a->iInCount);
  EXPECT_EQ(std::memcmp(moved->pInPoints, a->pInPoints, sizeof(DPOINT) * a->iInCount), 0);
  EXPECT_NE(moved->pInPoints, a->pInPoints);
  EXPECT_EQ(moved->nCrossPoints, a->nCrossPoints);
  EXPECT_DOUBLE_EQ(moved->dblOffset, 5.0);
  ASSERT_GT(moved->nTrackPoints, 10);
  // Every point moved 5 m to the same side of the circle.
  double side = 0;
  for (int i = 0; i + 1 < moved->nTrackPoints; ++i) {
    double q[2] = {moved->pTrackLonLat[2 * i] / 1e6, moved->pTrackLonLat[2 * i + 1] / 1e6};
    ConvertLatLontoUTM(q, c_.zone, nullptr, 1);
    const double dr = radius_of(q[0], q[1]) - c_.bigR;
    EXPECT_NEAR(std::fabs(dr), 5.0, 1.0) << i;
    if (side == 0) side = dr;
    EXPECT_GT(dr * side, 0) << i;
  }
}

TEST_F(HelmoRequests, OptionsThatNameNoTrackGiveNull) {
  IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR, c_.n0);
  ASSERT_NE(p, nullptr);
  IHELMOCONTOUR* t = request(p, 1);
  ASSERT_NE(t, nullptr);
  struct Case {
    IHELMOCONTOUR* src;
    int option;
    bool made;
  } cases[] = {{p, -1, false}, {p, 0, false}, {p, 8, false}, {t, 8, false}, {p, 5, false},
               {p, 6, false},  {p, 7, false}, {t, 5, true},  {t, 7, true},  {nullptr, 1, false}};
  for (const Case& k : cases) {
    iHelmoCreateSelectionImage = p;
    IHELMOCONTOUR* r = request(k.src, k.option);
    EXPECT_EQ(r != nullptr, k.made) << "option " << k.option;
    if (k.src != nullptr) {
      EXPECT_EQ(iHelmoCreateSelectionImage, nullptr) << "a request ends the selection image";
    }
  }
}

TEST_F(HelmoRequests, TrackDepthsNeverFallBelowZero) {
  IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR, c_.n0, nullptr, 20, 10.0);
  ASSERT_NE(p, nullptr);
  IHELMOCONTOUR* t = request(p, 1, 0.0, 1);
  ASSERT_NE(t, nullptr);
  ASSERT_GT(t->nTrackPoints, 5);
  for (int i = 0; i < t->nTrackPoints; ++i) {
    const int d = t->pTrackDepths[i];
    EXPECT_TRUE(d == 150 || d == 200 || d == 250) << i << ": " << d;
  }
  for (int offset : {0, -18, -20, -26, 4}) {
    DepthOffset = offset;
    int n = -1;
    const int* out = GetFTCTrackDepths(t, &n);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(n, t->nTrackPoints);
    for (int i = 0; i < n; ++i) {
      const int want = t->pTrackDepths[i] + offset * 10;
      EXPECT_EQ(out[i], want < 0 ? 0 : want) << "offset " << offset << " point " << i;
    }
  }
  // Without depths asked, nothing is handed out.
  IHELMOCONTOUR* plain = request(p, 1);
  ASSERT_NE(plain, nullptr);
  int n = -1;
  EXPECT_EQ(GetFTCTrackDepths(plain, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(GetFTCTrackDepths(nullptr, &n), nullptr);
  EXPECT_EQ(GetFTCTrack(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(IsFTCTrackContinuous(nullptr), 0);
}

TEST_F(HelmoRequests, MaxTrackPointsBelowOneIsRefused) {
  for (int maxPoints : {-1, 0, 1}) {
    IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR, c_.n0, nullptr, maxPoints, 10.0);
    ASSERT_NE(p, nullptr) << maxPoints;
    for (int option : {1, 2, 3, 4}) {
      IHELMOCONTOUR* t = request(p, option);
      EXPECT_EQ(t != nullptr, maxPoints >= 1) << maxPoints << " option " << option;
      if (t != nullptr) {
        EXPECT_LE(t->nTrackPoints, 1);
      }
    }
  }
}

TEST_F(HelmoRequests, ClearingARecordTakesItOutOfTheLists) {
  IHELMOCONTOUR* a = SCFiHelmoInit(c_.e0 + c_.bigR, c_.n0, 20.0, 10, 10.0, nullptr, nullptr, nullptr, nullptr,
                                   nullptr);
  IHELMOCONTOUR* b = pick(c_.e0 + c_.bigR, c_.n0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  activeiHelmos[0] = b;
  activeiHelmos[1] = a;
  activeiHelmos[2] = b;
  numActiveiHelmos = 3;
  iHelmoCreateSelectionImage = a;
  SCFiHelmoClear(a);
  EXPECT_EQ(iHelmoCreateSelectionImage, nullptr);
  EXPECT_EQ(numActiveiHelmos, 2);
  EXPECT_EQ(activeiHelmos[0], b);
  EXPECT_EQ(activeiHelmos[1], b);
  SCFiHelmoClear(nullptr);
  const unsigned char colors[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(SCFiHelmoEnableSelectionImage(nullptr, colors, 1, 0), 0);
  EXPECT_EQ(SCFiHelmoEnableSelectionImage(b, colors, 3, 1), 1);
  EXPECT_EQ(numActiveiHelmos, 0);
  EXPECT_EQ(iHelmoCreateSelectionImage, b);
  EXPECT_EQ(std::memcmp(b->rgbColorA, colors, 4), 0);
  EXPECT_EQ(std::memcmp(b->rgbColorB, colors + 4, 4), 0);
  EXPECT_EQ(b->iWideSize, 3);
  EXPECT_EQ(b->bDashed, 1);
  SCFiHelmoEnableSelectedContourHighlight(b, 0x44332211u, 2);
  EXPECT_EQ(b->iCommand, IHELMO_CMD_HIGHLIGHT);
  const unsigned char low[4] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(std::memcmp(b->rgbColorA, low, 4), 0);
  EXPECT_EQ(b->bHighlightOn, 1);
  EXPECT_EQ(b->iWideSize, 2);
  SCFiHelmoEnableSelectedContourHighlight(nullptr, 0, 0);
  EXPECT_EQ(iHelmoCreateSelectionImage, nullptr);
}

TEST_F(HelmoRequests, DebugTimersRunOnlyWithTheDebugSwitch) {
  // The unit's clock stands still, so a pick adds no time to a timer however
  // slowly the machine runs it: what a timer holds after a pick shows whether
  // the pick began the count afresh. The fixture gives the switch and the
  // timers back; the clock goes back to real time at the end.
  struct RealClockAtEnd {
    ~RealClockAtEnd() { svc_clock::use_real(); }
  } real_clock_at_end;
  svc_clock::use_virtual();
  Dbug = 0;
  iHelmoDebugTimers[IHELMO_TIMER_PICK] = 77;
  ASSERT_NE(pick(c_.e0 + c_.bigR, c_.n0), nullptr);
  EXPECT_EQ(iHelmoDebugTimers[IHELMO_TIMER_PICK], 77u) << "no timing without the switch";
  Dbug = 1;
  ASSERT_NE(pick(c_.e0 + c_.bigR, c_.n0), nullptr);
  EXPECT_EQ(iHelmoDebugTimers[IHELMO_TIMER_PICK], 0u) << "a pick starts the timers again";
}

// ---- Faults: copies when the heap runs short ----

// A record of our own with `n` raw points along a line, on a small heap.
class HelmoShortHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    // A refused request dumps the free list and rests 2 s on the unit's
    // clock: the clock runs virtually and a helper moves it on.
    svc_clock::use_virtual();
    pump_ = std::thread([this] {
      while (!stop_.load()) {
        U64 deadline = 0;
        if (svc_clock::next_sleep_deadline(&deadline) && deadline > svc_clock::mono_ns()) {
          svc_clock::advance_ns(deadline - svc_clock::mono_ns());
        }
        std::this_thread::yield();
      }
    });
    ASSERT_TRUE(heap_.installed());
    UTMZone = 15;
    s_lUTMZoneHemisphere = 1;
    src_ = static_cast<IHELMOCONTOUR*>(cl_malloc(sizeof(IHELMOCONTOUR)));
    ASSERT_NE(src_, nullptr);
    std::memset(src_, 0, sizeof *src_);
    src_->iMaxCrossPoints = IHELMO_MAX_CROSS_POINTS;
    src_->pCrossPoints = static_cast<CL_POINT*>(cl_malloc(sizeof(CL_POINT) * IHELMO_MAX_CROSS_POINTS));
    src_->nCrossPoints = 3;
    src_->iMaxTrackPoints = 20;
    src_->iInCount = 30;
    src_->pInPoints = static_cast<DPOINT*>(cl_malloc(sizeof(DPOINT) * 30));
    ASSERT_NE(src_->pCrossPoints, nullptr);
    ASSERT_NE(src_->pInPoints, nullptr);
    for (int i = 0; i < 30; ++i) src_->pInPoints[i] = DPOINT{500000.0 + 7.0 * i, 5000000.0 + (i % 3)};
    for (int i = 0; i < 3; ++i) src_->pCrossPoints[i] = CL_POINT{i, -i};
  }
  void TearDown() override {
    SCFiHelmoClear(src_);
    stop_ = true;
    pump_.join();
    test_support::end_virtual_clock();
  }
  // Runs `op` with only `budget` bytes of the heap free: every result is a
  // whole record or null, and nothing taken is left behind. Returns whether
  // the record was made.
  template <class Op>
  bool with_budget(int budget, Op op) {
    std::vector<void*> fill;
    for (int size = ClFreeMemorySize() - budget - 8; size >= 8 && ClFreeMemorySize() > budget + 8;) {
      void* b = cl_malloc(static_cast<unsigned>(size));
      if (b == nullptr) {
        size /= 2;
        continue;
      }
      fill.push_back(b);
      size = ClFreeMemorySize() - budget - 8;
    }
    const int before = ClFreeMemorySize();
    IHELMOCONTOUR* r = op();
    const bool made = r != nullptr;
    SCFiHelmoClear(r);
    EXPECT_EQ(ClFreeMemorySize(), before) << "budget " << budget;
    for (void* b : fill) cl_free(b);
    return made;
  }

  std::atomic<bool> stop_{false};
  std::thread pump_;
  test_support::LogCapture log_;
  lakechart_test::InstalledHeap heap_{1u << 18};
  lakecard_tiles_test::CardGlobals globals_;
  IHELMOCONTOUR* src_ = nullptr;
};

TEST_F(HelmoShortHeap, CloneAndRequestCopiesReleaseWhatTheyTookWhenTheHeapRunsShort) {
  struct Copy {
    const char* name;
    IHELMOCONTOUR* (*op)(IHELMOCONTOUR*);
  } copies[] = {
      {"clone", [](IHELMOCONTOUR* s) { return CloneiHelmo(s); }},
      {"re-offset", [](IHELMOCONTOUR* s) { return SCFiHelmoRequestTrack(s, 5, 0, 0, 0, 0, 2.0, 5, 1, 0); }},
  };
  for (const Copy& c : copies) {
    int refused = 0;
    int made = 0;
    for (int budget = 0; budget <= 24000; budget += 40) {
      if (with_budget(budget, [&] { return c.op(src_); })) {
        ++made;
      } else {
        ++refused;
      }
    }
    EXPECT_GT(refused, 0) << c.name;
    EXPECT_GT(made, 0) << c.name;
    EXPECT_TRUE(with_budget(24000, [&] { return c.op(src_); })) << c.name;
  }
  // A clone owns its copies: clearing it leaves the source whole.
  IHELMOCONTOUR* k = CloneiHelmo(src_);
  ASSERT_NE(k, nullptr);
  EXPECT_NE(k->pInPoints, src_->pInPoints);
  EXPECT_NE(k->pCrossPoints, src_->pCrossPoints);
  EXPECT_EQ(k->nCrossPoints, 0);
  EXPECT_EQ(k->iInCount, 30);
  EXPECT_EQ(k->nTrackPoints, 0);
  EXPECT_EQ(k->pTrackLonLat, nullptr);
  SCFiHelmoClear(k);
  EXPECT_DOUBLE_EQ(src_->pInPoints[29].x, 500000.0 + 7.0 * 29);
}

// ---- PROJ's cs2cs turns the track back into UTM ----

// UTM (zone 15) of every point of a track, by cs2cs.
std::vector<DPOINT> track_in_utm(const IHELMOCONTOUR* t) {
  std::string input;
  char line[64];
  for (int i = 0; i < t->nTrackPoints; ++i) {
    std::snprintf(line, sizeof line, "%.6f %.6f\n", t->pTrackLonLat[2 * i] / 1e6, t->pTrackLonLat[2 * i + 1] / 1e6);
    input += line;
  }
  const auto out = navdata_test::run_program(
      {"cs2cs", "-f", "%.4f", "+proj=longlat", "+ellps=WGS84", "+to", "+proj=utm", "+zone=15", "+ellps=WGS84"}, input);
  std::vector<DPOINT> pts;
  if (!out) return pts;
  for (const auto& f : navdata_test::split_lines(*out)) {
    if (f.size() >= 2) pts.push_back(DPOINT{std::stod(f[0]), std::stod(f[1])});
  }
  return pts;
}

TEST_F(HelmoRequests, TheTrackLiesOnTheBuildersCircleInProjsUtm) {
  NAVDATA_REQUIRE_PROGRAM("cs2cs", "proj-bin");
  IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR - 1, c_.n0 + 2, nullptr, 100, 10.0);
  ASSERT_NE(p, nullptr);
  const double tolerance = 1.5 * c_.mpp;
  for (double d : {0.0, 4.0, -3.0}) {
    IHELMOCONTOUR* t = request(p, 1, d);
    ASSERT_NE(t, nullptr);
    const std::vector<DPOINT> utm = track_in_utm(t);
    ASSERT_EQ(static_cast<int>(utm.size()), t->nTrackPoints);
    ASSERT_GT(utm.size(), 50u);
    // Counter-clockwise travel has the outside on its right.
    const DPOINT& a = t->pInPoints[0];
    const DPOINT& b = t->pInPoints[3];
    const double cross = (a.x - c_.e0) * (b.y - c_.n0) - (a.y - c_.n0) * (b.x - c_.e0);
    const double want = c_.bigR + (cross > 0 ? d : -d);
    for (std::size_t i = 0; i < utm.size(); ++i) {
      EXPECT_NEAR(radius_of(utm[i].x, utm[i].y), want, tolerance) << "offset " << d << " point " << i;
    }
  }
}

TEST_F(HelmoRequests, ResampledPointsLieTheTrackLengthOverNApart) {
  NAVDATA_REQUIRE_PROGRAM("cs2cs", "proj-bin");
  IHELMOCONTOUR* p = pick(c_.e0 + c_.bigR, c_.n0, nullptr, 30, 25.0);
  ASSERT_NE(p, nullptr);
  IHELMOCONTOUR* t = request(p, 2);
  ASSERT_NE(t, nullptr);
  double length = 0;
  for (int i = 1; i < t->iInCount; ++i) length += distpd(&t->pInPoints[i - 1], &t->pInPoints[i]);
  const double spacing = length / t->iMaxTrackPoints;
  const std::vector<DPOINT> utm = track_in_utm(t);
  ASSERT_EQ(static_cast<int>(utm.size()), t->nTrackPoints);
  ASSERT_GT(utm.size(), 20u);
  for (std::size_t i = 1; i + 1 < utm.size(); ++i) {
    EXPECT_NEAR(distpd(&utm[i - 1], &utm[i]), spacing, 0.01 * spacing) << i;
  }
}

}  // namespace

// ---- Drawing: the pick on ordinary renders ----

// The circles card in a slot of its own with fonts, opened through the
// library's public calls.
class HelmoDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    ASSERT_TRUE(heap_.installed());
    ASSERT_TRUE(helmo_test::read_circles(&c_)) << "the circles card is missing: build the lakecard_circles target";
    slot_ = dir_.path() + "/slot/";
    fs::create_directories(slot_ + "ScMaster/");
    for (const auto& e : fs::directory_iterator(helmo_test::circles_folder())) {
      // No symbol pictures here: the boat ramp stays off this card.
      if (e.path().filename() == "ccpnts.bin") continue;
      fs::copy_file(e.path(), slot_ + "ScMaster/" + e.path().filename().string());
    }
    lakerender_test::write_fonts(slot_ + "ScMaster/");
    inst_ = ClCreateInstance(slot_.c_str(), nullptr);
    ASSERT_NE(inst_, nullptr);
  }
  void TearDown() override {
    SCFiHelmoClear(pick_);
    ClDestroyInstance(inst_);
  }
  struct Seen {
    int a = 0, b = 0;            // pixels of each colour
    int markRows = 0;            // rows near the pick with 11 A in a row
    double aNorth = 0, bNorth = 0;  // sums of their northings from the centre
    double worst = 0;            // largest distance of one from the circle
  };
  // Renders 240 × 240 pixels at 0.5 m about the pick and finds colours A and B.
  Seen render() {
    lakerender_test::Picture pic(kSide, kSide, 0);
    ClRenderChartParams p = lakerender_test::request_at(centre_.x, centre_.y, c_.mpp);
    p.iWantContourLines = 1;
    EXPECT_EQ(ClRenderChart(inst_, &p, &pic.bitmap, nullptr, nullptr), clError_Success);
    ClPalette* pal = nullptr;
    EXPECT_EQ(ClGetChartPalette(inst_, &pal), clError_Success);
    Seen s;
    if (pal == nullptr) return s;
    for (int y = kSide / 2 - 12; y <= kSide / 2 + 12; ++y) {
      int run = 0;
      int longest = 0;
      for (int x = kSide / 2 - 12; x <= kSide / 2 + 12; ++x) {
        const ClColor& c = pal->colors[pic.pixels[static_cast<std::size_t>(y) * kSide + x]];
        run = c.ucRed == kColors[0] && c.ucGreen == kColors[1] && c.ucBlue == kColors[2] ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      if (longest >= 11) ++s.markRows;
    }
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const ClColor& c = pal->colors[pic.pixels[static_cast<std::size_t>(y) * kSide + x]];
        const bool isA = c.ucRed == kColors[0] && c.ucGreen == kColors[1] && c.ucBlue == kColors[2];
        const bool isB = c.ucRed == kColors[4] && c.ucGreen == kColors[5] && c.ucBlue == kColors[6];
        if (!isA && !isB) continue;
        const double e = centre_.x + (x - kSide / 2) * c_.mpp;
        const double n = centre_.y + (y - kSide / 2) * c_.mpp;
        s.worst = std::fmax(s.worst, std::fabs(std::hypot(e - c_.e0, n - c_.n0) - c_.bigR));
        (isA ? s.a : s.b) += 1;
        (isA ? s.aNorth : s.bNorth) += n - centre_.y;
      }
    }
    return s;
  }

  static constexpr int kSide = 240;
  static constexpr unsigned char kColors[8] = {200, 40, 60, 0, 30, 180, 90, 0};
  lakechart_test::InstalledHeap heap_{24u << 20};
  lakechart_test::FileLayerState files_;
  lakecard_tiles_test::CardGlobals globals_;
  helmo_test::HelmoGlobals helmo_;
  test_support::TempRoot dir_{test_support::kFolderOnly};
  helmo_test::Circles c_;
  std::string slot_;
  ClInstanceHandle inst_ = nullptr;
  IHELMOCONTOUR* pick_ = nullptr;
  DPOINT centre_{};
};

TEST_F(HelmoDrawing, TheSelectionImageShowsBothDirectionsUntilCleared) {
  PickOut o;
  pick_ = SCFiHelmoInit(c_.e0 + c_.bigR - 3, c_.n0, 20.0, 100, 10.0, o.text, &o.depth, o.azimuth, o.deeper, o.user);
  ASSERT_NE(pick_, nullptr);
  centre_ = pick_->dpPick;
  const Seen before = render();
  EXPECT_EQ(before.a + before.b, 0) << "nothing drawn before the selection image is enabled";
  EXPECT_EQ(before.markRows, 0);

  ASSERT_EQ(SCFiHelmoEnableSelectionImage(pick_, kColors, 2, 0), 1);
  const Seen solid = render();
  ASSERT_GT(solid.a, 0);
  ASSERT_GT(solid.b, 0);
  EXPECT_LT(solid.worst, 4.0) << "drawn along the contour";
  // Colour A along direction 1, B along direction 2.
  const bool firstNorth = std::sin(o.azimuth[0] * kPi / 180.0) > 0;
  EXPECT_EQ(solid.aNorth > 0, firstNorth);
  EXPECT_EQ(solid.bNorth > 0, !firstNorth);

  // The end mark at the pick: a square of 11 pixels of A (cut at its
  // tile's edge), with squares and without.
  EXPECT_GE(solid.markRows, 5);
  ASSERT_EQ(SCFiHelmoEnableSelectionImage(pick_, kColors, 0, 0), 1);
  const Seen thin = render();
  EXPECT_GE(thin.markRows, 5);
  EXPECT_LT(thin.a, solid.a) << "no squares";
  EXPECT_LT(thin.b, solid.b) << "no squares";

  ASSERT_EQ(SCFiHelmoEnableSelectionImage(pick_, kColors, 2, 1), 1);
  const Seen dashed = render();
  EXPECT_GT(dashed.b, 0);
  EXPECT_LT(dashed.b, solid.b) << "B's squares only every other run of 8";
  EXPECT_EQ(dashed.a, solid.a) << "A is never dashed";

  SCFiHelmoClear(pick_);
  pick_ = nullptr;
  EXPECT_EQ(iHelmoCreateSelectionImage, nullptr);
  const Seen after = render();
  EXPECT_EQ(after.a + after.b, 0);
}
