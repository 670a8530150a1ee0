// Follow the contour: collecting, offsetting, knot removal, the path and its
// resampling. See DuzChartFtc.h.
#include "tovrine/DuzChartFtc.h"

#include "tovrine/DuzContourFollower.h"
#include "tovrine/WebMercator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace Tovrine {

using DuzLib::DuzMMPointF;
using DuzLib::WebMercator;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.570796326794896;
constexpr double kEarthRadius = 6371000.0;
constexpr double kDegreesToRadians = 0.017453292519943295;
// Turns below 5 degrees are thinned, at most this many vertices in a row.
constexpr double kThinningTurn = 0.0872664626;
// After five thinned vertices the sixth is kept however small its turn, so a long gentle bend
// still leaves points in the list.
constexpr int kMaxThinnedInARow = 5;
constexpr int kMaxListPoints = 300;
constexpr double kSideBudget = 800.0;
constexpr double kPathBudget = 450.0;
constexpr double kPathSpacing = 8.0;
// One below the 60 points the header promises, because vReSampleToOriginalSpacing appends one more
// point after its loop.
constexpr int kResampleLimit = 59;
// Serves as an angle in radians, as a cosine or tangent difference and as a planar distance in
// bIsLineIntersect, so a change shifts all of these tests at once.
constexpr double kCrossingTolerance = 1e-7;

// Exact comparison: only bit-identical coordinates count as the same vertex, and two vertices a
// hair apart make a real step with a heading.
bool Same(const DuzMMPointF& a, const DuzMMPointF& b) { return a.x == b.x && a.y == b.y; }

// Great-circle metres between two Web Mercator points.
double StepLength(const DuzMMPointF& from, const DuzMMPointF& to) {
  // The 800 m and 450 m budgets are ground lengths, while Web Mercator stretches with latitude
  // (about twofold at 60 degrees), so the points go back to degrees before they are measured.
  return DuzChartFtc::dCalCulatedOffsetInMetertance(WebMercator::YToLat(from.y), WebMercator::XToLon(from.x),
                                                    WebMercator::YToLat(to.y), WebMercator::XToLon(to.x));
}

}  // namespace

DuzChartFtc::DuzChartFtc(DuzLib::DuzContourFollowerPtr ContourFollower)
    : m_duzContourFollower(std::move(ContourFollower)) {
  // Only a follower that stands on a contour has anything to collect.
  if (!m_duzContourFollower || !m_duzContourFollower->m_found) return;
  // The left side has to be collected first: the forward walk finds a ring by comparing its
  // vertices with the left list, and the loop test counts the left steps.
  if (m_OriginalContourLeft.isEmpty()) vCollect(true);
  if (m_OriginalContourRight.isEmpty()) vCollect(false);
}

DuzChartFtc::~DuzChartFtc() = default;

// Walks from the starting vertex to one side and fills that side's points and step lengths in
// parallel. The walk ends at 300 points, at a dead end, at the length budget or on closing the
// loop. A thinned vertex changes neither lastAccepted nor previousHeading, so the next step is
// measured as a chord from the last kept point and small turns add up until they reach the
// threshold.
void DuzChartFtc::vCollect(bool backward) {
  DuzLib::DuzContourFollower* follower = m_duzContourFollower.data();
  if (follower == nullptr) return;
  DuzChartContour& list = backward ? m_OriginalContourLeft : m_OriginalContourRight;
  DuzChartContourdOffsetInMetertance& steps =
      backward ? m_OriginalContourdOffsetInMetertanceLeft : m_OriginalContourdOffsetInMetertanceRight;
  const DuzMMPointF start = follower->m_startingPoint;
  // The follower clears its flag at a dead end and raises it again only on a
  // new search: each walk starts from the vertex found at creation, so the
  // backward walk's dead end must not end the forward walk before it starts.
  follower->m_found = true;
  vAddOriginalPoint(list, start);
  // The start gets a zero step so that entry i of the steps stays with point i of the list;
  // takeHalf in vUpdateHighlightContour indexes both together.
  steps.append(0.0);
  int count = 1;
  int skipped = 0;
  double previousHeading = 0.0;
  double running = 0.0;
  DuzMMPointF lastAccepted = start;
  while (list.size() < kMaxListPoints) {
    const DuzMMPointF vertex = backward ? follower->GetPreviousPoint() : follower->GetNextPoint();
    if (!follower->m_found) {
      std::printf("can't find points");
      break;
    }
    // A junction between chains or tiles hands the same position out twice:
    // a step of no length has no heading and would bend the offset line, and
    // at the start it is no return to the start. It is passed over.
    if (Same(vertex, lastAccepted)) continue;
    const double d = StepLength(lastAccepted, vertex);
    // Tested before the vertex is added, so a side never exceeds the budget: with 790 m walked, a
    // step of 15 m ends the walk and its vertex is left out.
    if (running + d > kSideBudget) break;
    if (Same(vertex, start)) {
      // The count includes the zero entry of the start, so more than 2 means that at least two
      // real steps lie on the left side. The forward walk tests the left list here too, not its
      // own.
      const int leftSteps = static_cast<int>(m_OriginalContourdOffsetInMetertanceLeft.size());
      if (leftSteps > 2) {
        m_bIsLoop = true;
        break;
      }
      if (leftSteps == 1) continue;
    }
    const double heading = dGetHeading(list.last().originalPoint, vertex);
    // The first step has no earlier heading to compare with, hence the size test; without it the
    // initial 0.0 would thin a first step that happens to run east.
    if (list.size() > 1 && std::fabs(dDeltaHeading(previousHeading, heading)) < kThinningTurn &&
        skipped < kMaxThinnedInARow) {
      std::printf("filter point %f %f\n", heading, previousHeading);
      ++skipped;
      continue;
    }
    vAddOriginalPoint(list, vertex);
    steps.append(d);
    running += d;
    ++count;
    skipped = 0;
    previousHeading = heading;
    lastAccepted = vertex;
    if (backward) {
      std::printf("contour points %d, %f, %f, dOffsetInMetertance to previous point %f, all dOffsetInMetertance %f\n",
                  count, vertex.x, vertex.y, d, running);
    } else if (!m_bIsRing) {
      // A forward vertex that is also in the left list shows that both walks have met. The ring
      // length is then the forward length so far plus all left steps, for example 300 + 700 = 1000
      // m. Only the first match sets it. The walk itself goes on, so the right list can run past
      // the meeting point and vUpdateHighlightContour has to cut it.
      for (const DuzChartFtcPoint& left : m_OriginalContourLeft) {
        if (!Same(left.originalPoint, vertex)) continue;
        double leftLength = 0.0;
        for (double step : m_OriginalContourdOffsetInMetertanceLeft) leftLength += step;
        m_bIsRing = true;
        m_dRingdOffsetInMetertance = running + leftLength;
        std::printf("****************************************************\n");
        std::printf("Its a ring! need split, total dOffsetInMetertance %f %f, %f\n", m_dRingdOffsetInMetertance,
                    leftLength, running);
        break;
      }
    }
  }
  // The next walk measures its first step from m_startingPoint, so the follower must stand there
  // again and not at the far end of this walk.
  follower->ResetToStart();
}

double DuzChartFtc::dGetContourDepth() const {
  if (!m_duzContourFollower) return 0.0;
  return m_duzContourFollower->m_depth.Feet();
}

void DuzChartFtc::vUpdateHighlightContour(double dOffset) {
  // vOffsetContour appends to its output or leaves it alone, so without clearing, the earlier
  // highlight would remain in front of the new one.
  m_HighlightContourLeft.clear();
  m_HighlightContourRight.clear();
  DuzChartContour left;
  DuzChartContour right;
  if (!m_bIsRing) {
    left = m_OriginalContourLeft;
    right = m_OriginalContourRight;
  } else {
    // Each half takes points from the start until its length passes half the
    // ring, so the two halves do not overlap.
    const double half = m_dRingdOffsetInMetertance / 2.0;
    auto takeHalf = [half](const DuzChartContour& list, const DuzChartContourdOffsetInMetertance& steps,
                           DuzChartContour& out) {
      double sum = 0.0;
      // The point whose step passes the half is still taken: for a ring of 1000 m and steps of 0,
      // 200, 200 and 200 m, the sum reaches 600 at the fourth point and four points are kept.
      for (int i = 0; i < list.size(); ++i) {
        vAddOriginalPoint(out, list[i].originalPoint);
        if (i < steps.size()) sum += steps[i];
        if (sum > half) break;
      }
    };
    takeHalf(m_OriginalContourLeft, m_OriginalContourdOffsetInMetertanceLeft, left);
    takeHalf(m_OriginalContourRight, m_OriginalContourdOffsetInMetertanceRight, right);
  }
  vOffsetContour(left, m_HighlightContourLeft, -dOffset);
  vOffsetContour(right, m_HighlightContourRight, dOffset);
}

// Works in two stages. First m_PickedFTCContour is rebuilt as unmoved contour vertices, by keeping
// its unpassed end or by restarting at the follower's vertex, and then walking on. Then that list
// is moved sideways and resampled into m_FTCContour. Option 5 skips the first stage. The returned
// reference is to the member, so the next call changes what the caller holds.
DuzChartContour& DuzChartFtc::rGetFTCContour(int s32FtcOption, double dLat, double dLon, double dOffset) {
  DuzLib::DuzContourFollower* follower = m_duzContourFollower.data();
  int keep = 0;
  bool extension = false;
  switch (s32FtcOption) {
    case 1:
      m_s32FtcDirection = 1;
      break;
    case 2:
      m_s32FtcDirection = -1;
      break;
    case 3:
    case 6:
      extension = true;
      // Must run while the picked list is still whole. If nothing is left ahead of the position,
      // keep is 0 and the path restarts from the follower's current vertex as for the other
      // options.
      vFindExtendPoint(dLat, dLon, keep);
      break;
    case 4:
      m_s32FtcDirection = -m_s32FtcDirection;
      if (follower != nullptr) follower->ResetTo(DuzLib::DuzLocation{dLat, dLon});
      break;
    default:
      break;
  }

  if (s32FtcOption != 5) {
    m_s32TraveldContourPoints = 0;
    m_FTCContour.clear();
    double running = 0.0;
    DuzMMPointF lastAccepted;
    if (extension && keep > 0) {
      // The points not yet passed move to the front.
      m_PickedFTCContour = m_PickedFTCContour.mid(m_PickedFTCContour.size() - keep);
      // The kept part counts towards the 450 m, so its length is summed again here and the walk
      // only adds what is still missing.
      for (int i = 1; i < m_PickedFTCContour.size(); ++i) {
        const DuzMMPointF& a = m_PickedFTCContour[i - 1].originalPoint;
        const DuzMMPointF& b = m_PickedFTCContour[i].originalPoint;
        if (!Same(a, b)) running += StepLength(a, b);
      }
      lastAccepted = m_PickedFTCContour.last().originalPoint;
    } else {
      m_PickedFTCContour.clear();
      if (follower != nullptr) {
        lastAccepted = follower->GetCurrentPoint();
        ++m_s32TraveldContourPoints;
        vAddOriginalPoint(m_PickedFTCContour, lastAccepted);
      }
    }

    if (follower != nullptr && !m_PickedFTCContour.isEmpty()) {
      // Each walk judges its own steps (an earlier walk's dead end does not
      // end this one); only a failed move to a position (option 4) stands.
      if (s32FtcOption != 4) follower->m_found = true;
      m_s32LastFtcDirection = m_s32FtcDirection;
      double previousHeading = 0.0;
      int skipped = 0;
      while (m_PickedFTCContour.size() < kMaxListPoints) {
        const DuzMMPointF vertex = m_s32FtcDirection >= 1 ? follower->GetNextPoint() : follower->GetPreviousPoint();
        // Counts every move asked of the follower, including thinned and repeated vertices and the
        // move that fails, so it can be larger than the picked list.
        ++m_s32TraveldContourPoints;
        if (!follower->m_found) {
          std::printf("can't find points");
          break;
        }
        // The same position again (a junction) has no heading: passed over.
        if (Same(vertex, lastAccepted)) continue;
        // Kept apart from running until the vertex is accepted: a thinned vertex must not use up
        // budget, since the next chord is measured from lastAccepted and covers that stretch
        // again.
        const double candidate = running + StepLength(lastAccepted, vertex);
        if (candidate > kPathBudget) break;
        // Back at the first point of the list, the walk has gone round a closed contour; going on
        // would lay the path over itself.
        if (Same(vertex, m_PickedFTCContour.first().originalPoint)) {
          if (m_PickedFTCContour.size() > 2) break;
          if (m_PickedFTCContour.size() == 1) continue;
        }
        const double heading = dGetHeading(m_PickedFTCContour.last().originalPoint, vertex);
        if (m_PickedFTCContour.size() > 1 && std::fabs(dDeltaHeading(previousHeading, heading)) < kThinningTurn &&
            skipped < kMaxThinnedInARow) {
          std::printf("filter point %f %f\n", heading, previousHeading);
          ++skipped;
          continue;
        }
        vAddOriginalPoint(m_PickedFTCContour, vertex);
        running = candidate;
        previousHeading = heading;
        lastAccepted = vertex;
        skipped = 0;
      }
    }
  } else {
    m_FTCContour.clear();
  }

  // Resampling moves the points of its input, so it works on this local list. The picked contour
  // stays unmoved, which lets option 5 apply another offset and vFindExtendPoint measure against
  // the contour itself.
  DuzChartContour offset;
  vOffsetContour(m_PickedFTCContour, offset, dOffset);
  std::printf("original contour size %d\n", static_cast<int>(m_PickedFTCContour.size()));
  std::printf("offset contour size %d\n", static_cast<int>(offset.size()));
  vReSampleToOriginalSpacing(offset, m_FTCContour, kPathSpacing);
  std::printf("ftc contour size %d\n", static_cast<int>(m_FTCContour.size()));
  return m_FTCContour;
}

void DuzChartFtc::vFindExtendPoint(double dLat, double dLon, int& OutPicksToRetain) {
  const DuzMMPointF position{WebMercator::LonToX(dLon, true), WebMercator::LatToY(dLat)};
  // Larger than any distance on the Web Mercator plane, which is about 40 million metres wide, so
  // the first point replaces it. With equal distances the earlier point wins and more of the path
  // is kept.
  double nearest = 999999999.0;
  int index = -1;
  for (int i = 0; i < m_PickedFTCContour.size(); ++i) {
    const double distance = dGetDistanceBetweenPoints(m_PickedFTCContour[i].offsetPoint, position);
    if (distance < nearest) {
      nearest = distance;
      index = i;
    }
  }
  std::printf("find closest point on contour line distance %f, index %d, type %d\n", nearest, index,
              index >= 0 ? static_cast<int>(m_PickedFTCContour[index].ePointType) : -1);
  OutPicksToRetain = index >= 0 ? static_cast<int>(m_PickedFTCContour.size()) - 1 - index : 0;
}

// Each vertex is moved along the normals of its segments or along the bisector of its bend, and
// the raw line then goes through vRemoveContourKnots. The heading minus a quarter turn is the
// right-hand normal, so a negative offset moves to the left.
void DuzChartFtc::vOffsetContour(const DuzChartContour& in, DuzChartContour& out, double dOffsetInMeter) {
  if (in.isEmpty()) return;
  const double d = dOffsetInMeter;
  if (std::fabs(d) < 0.01) {
    out = in;
    return;
  }
  const int n = static_cast<int>(in.size());
  DuzChartContour working;
  // A single point has no first segment: its heading is taken as east, and
  // knot removal discards the one moved point anyway.
  double h = n > 1 ? dGetHeading(in[0].originalPoint, in[1].originalPoint) : 0.0;
  vAddOffsetContourPoint(in[0].originalPoint, dGetOffsetPoint(in[0].originalPoint, h - kHalfPi, d), working,
                         KIMFTCOFFSETORIGINALPOINT);
  for (int i = 1; i + 1 < n; ++i) {
    const DuzMMPointF p = in[i].originalPoint;
    const double next = dGetHeading(p, in[i + 1].originalPoint);
    const double w = dDeltaHeading(h, next);
    const double bisector = dRoundHeading(h + (w + kPi) / 2.0);
    // A left turn has positive w, and a positive offset lies on the right, which is then the outer
    // side. Going east, turning left by 90 degrees with an offset of 10 gives (0, -10), (7.1,
    // -7.1) and (10, 0) around the vertex. On a straight run the three points coincide and
    // vAddOffsetContourPoint keeps one.
    if (s32GetSign(&w) == s32GetSign(&d)) {
      // The moved line runs round the outside of the bend: one point on each
      // segment's normal and the bisector point between them.
      vAddOffsetContourPoint(p, dGetOffsetPoint(p, h - kHalfPi, d), working, KIMFTCOFFSETPOINT);
      vAddOffsetContourPoint(p, dGetOffsetPoint(p, bisector, -d), working, KIMFTCOFFSETORIGINALPOINT);
      vAddOffsetContourPoint(p, dGetOffsetPoint(p, next - kHalfPi, d), working, KIMFTCOFFSETPOINT);
    } else {
      // Inside the bend the bisector point is kept at the offset distance.
      const double s = std::sin((kPi - std::fabs(w)) / 2.0);
      double f = d;
      // s is at most 1, so d / s is never shorter than d and f keeps the plain offset. At a 90
      // degree bend s is 0.71 and d / s would be 14.1 for an offset of 10, so f stays 10.
      if (s != 0.0 && std::fabs(d / s) <= std::fabs(d)) f = d / s;
      vAddOffsetContourPoint(p, dGetOffsetPoint(p, bisector, -f), working, KIMFTCOFFSETORIGINALPOINT);
    }
    h = next;
  }
  if (n > 1) {
    const DuzMMPointF p = in[n - 1].originalPoint;
    vAddOffsetContourPoint(p, dGetOffsetPoint(p, h - kHalfPi, d), working, KIMFTCOFFSETPOINT);
  }
  // A larger offset folds more of the line over itself, so the search reaches further: 55 segments
  // for an offset of 10.
  const int range = static_cast<int>(std::fabs(d) * 4 + 15);
  vRemoveContourKnots(working, out, d, range);
  std::printf("before remove knots %d, after %d\n", static_cast<int>(working.size()), static_cast<int>(out.size()));
}

// Takes the newest output segment and looks ahead for input segments that cross it. At a crossing,
// the end of the output segment is pulled back to the crossing point and the points of the knot
// are left out. The index grows on each pass, so the loop ends at the last input point.
void DuzChartFtc::vRemoveContourKnots(const DuzChartContour& in, DuzChartContour& out, double OffsetDist,
                                      int knotRemovalRange) {
  const int n = static_cast<int>(in.size());
  if (n < 3) return;
  DuzChartContourHeading headings;
  headings.reserve(n - 1);
  for (int j = 0; j + 1 < n; ++j) headings.append(dGetHeading(in[j].offsetPoint, in[j + 1].offsetPoint));

  out.append(in[0]);
  out.append(in[1]);
  DuzMMPointF end = in[1].offsetPoint;
  double heading = headings[0];
  int scanStart = 1;
  int nextDefault = 2;
  for (;;) {
    int next = nextDefault;
    const int last = std::min(scanStart + knotRemovalRange, n - 1);
    const DuzMMPointF from = out[out.size() - 2].offsetPoint;
    // Starts two points on, because the segment right after the current one shares its end and
    // would always count as a crossing. There is no break: the farthest crossing in range wins, so
    // knots nested inside a larger one go with it.
    for (int j = scanStart + 2; j < last; ++j) {
      DuzMMPointF crossing;
      if (!bIsLineIntersect(from, end, heading, in[j - 1].offsetPoint, in[j].offsetPoint, headings[j - 1], &crossing)) {
        continue;
      }
      out.last().offsetPoint = crossing;
      out.last().ePointType = KIMFTCKNOTPOINT;
      const double delta = dDeltaHeading(heading, headings[j - 1]);
      // The sign of next carries the case. A positive j continues at the far end of the crossed
      // segment: a crossing with segment 4-5 gives j = 5 and drops points 2 to 4 when the scan
      // began at 1. A negative j continues at the segment's near end, and its heading is turned by
      // pi because the line then runs against it.
      next = s32GetSign(&delta) == s32GetSign(&OffsetDist) ? -j : j;
    }
    if (next < 0) {
      const int index = -next - 1;
      out.append(in[index]);
      end = in[index].offsetPoint;
      heading = dRoundHeading(headings[index] + kPi);
      nextDefault = -next + 1;
    } else {
      out.append(in[next]);
      end = in[next].offsetPoint;
      heading = headings[next - 1];
      nextDefault = next + 1;
    }
    if (next == 0 || std::abs(next) >= n - 1) break;
    scanStart = std::abs(next);
  }
}

// Solves for the meeting point relative to fromPt, using the headings as slopes, so each heading
// must belong to its pair of points. The output may be written even when the result is false; use
// it only after true.
bool DuzChartFtc::bIsLineIntersect(DuzMMPointF fromPt, DuzMMPointF fromEP, double fromAz, DuzMMPointF toPt,
                                   DuzMMPointF toEP, double toAz, DuzMMPointF* pOutIntersectPt) {
  const double tol = kCrossingTolerance;
  const double dx = toPt.x - fromPt.x;
  const double dy = toPt.y - fromPt.y;
  const double apart = std::fabs(fromAz - toAz);
  if (apart < tol || std::fabs(apart - kPi) < tol) return false;  // parallel or opposite
  const bool fromVertical = std::fabs(std::cos(fromAz)) < tol;
  const bool toVertical = std::fabs(std::cos(toAz)) < tol;
  double x = 0.0;
  double y = 0.0;
  if (!fromVertical && !toVertical) {
    const double tanFrom = std::tan(fromAz);
    const double tanTo = std::tan(toAz);
    // Also catches nearly equal headings on either side of east, such as 0 and just under 2 pi,
    // which the test on their difference lets through.
    if (std::fabs(tanFrom - tanTo) < tol) return false;
    // From x * tanFrom = dy + (x - dx) * tanTo. For a line from (0, 0) at 45 degrees and one from
    // (4, 0) at 135 degrees, x is 4 / 2 = 2 and y is 2.
    x = (dy - tanTo * dx) / (tanFrom - tanTo);
    y = x * tanFrom;
  } else if (fromVertical && !toVertical) {
    x = 0.0;
    y = dy - dx * std::tan(toAz);
  } else if (toVertical && !fromVertical) {
    x = dx;
    y = std::tan(fromAz) * dx;
  } else {
    // Two vertical lines: on one x they overlap (no single crossing); apart
    // they never meet.
    if (std::fabs(dx) > tol) std::printf("intersect calculation wrong\n");
    return false;
  }
  const DuzMMPointF p{fromPt.x + x, fromPt.y + y};
  if (pOutIntersectPt != nullptr) *pOutIntersectPt = p;
  const double fromLength = dGetDistanceBetweenPoints(fromPt, fromEP);
  const double toLength = dGetDistanceBetweenPoints(toPt, toEP);
  // The point already lies on both lines, so being no farther from either end than the segment is
  // long means lying between the ends. At 12 from the start of a segment of length 10 it is
  // outside.
  return dGetDistanceBetweenPoints(p, fromPt) <= fromLength && dGetDistanceBetweenPoints(p, fromEP) <= fromLength &&
         dGetDistanceBetweenPoints(p, toPt) <= toLength && dGetDistanceBetweenPoints(p, toEP) <= toLength;
}

void DuzChartFtc::vAddOffsetContourPoint(DuzMMPointF oldPoint, DuzMMPointF newPoint, DuzChartContour& contour,
                                         DuzChartFtcPointType ePointType) {
  if (!contour.isEmpty()) {
    const DuzMMPointF& last = contour.last().offsetPoint;
    // Nearly coincident points would give segments with a meaningless heading. At an offset of 10,
    // a bend of 1 degree moves the normals' points only 0.17 apart, so they merge into one.
    if (std::fabs(last.x - newPoint.x) <= 0.2 && std::fabs(last.y - newPoint.y) <= 0.2) return;
  }
  contour.append(DuzChartFtcPoint{oldPoint, newPoint, ePointType});
}

// Walks along the input and places each new point where the straight-line distance from the last
// output point reaches the spacing. A remaining tail shorter than the spacing gives no point.
void DuzChartFtc::vReSampleToOriginalSpacing(DuzChartContour& in, DuzChartContour& out, double TrackPointSpacing) {
  if (in.isEmpty()) return;
  out.append(in[0]);
  if (in.size() == 1) return;
  const int n = static_cast<int>(in.size());
  int i = 1;
  double before = 0.0;
  while (out.size() < kResampleLimit) {
    const double e = dGetDistanceBetweenPoints(out.last().offsetPoint, in[i].offsetPoint);
    if (e < TrackPointSpacing) {
      ++i;
      if (i >= n) return;
      before = e;
      continue;
    }
    const DuzMMPointF p = in[i - 1].offsetPoint;
    // before and e are the distances of the segment's two ends from the last output point, and the
    // new point is interpolated between them. On a straight line with ends at 5 and 15 and a
    // spacing of 8, the length is 10 * 3 / 10 = 3, which lands at 8.
    const double length = dGetDistanceBetweenPoints(p, in[i].offsetPoint) * (TrackPointSpacing - before) / (e - before);
    const DuzMMPointF placed = dGetOffsetPoint(p, dGetHeading(p, in[i].offsetPoint), length);
    const int had = static_cast<int>(out.size());
    vAddOffsetContourPoint(in[i - 1].originalPoint, placed, out, KIMFTCSMOOTHPOINT);
    // A spacing too small to place a point apart from the last one would
    // never get on: stop there.
    if (out.size() == had) return;
    // The rest of the segment now starts at the placed point, so a long segment is cut repeatedly
    // without moving i on.
    in[i - 1].offsetPoint = placed;
    before = 0.0;
  }
  out.append(in[i - 1]);
}

void DuzChartFtc::vAddOriginalPoint(DuzChartContour& contour, DuzMMPointF Point) {
  contour.append(DuzChartFtcPoint{Point, Point, KIMFTCORIGINALPOINT});
}

// Two equal points give 0.0, the same as due east, so the walks pass over repeated positions
// before asking for a heading.
double DuzChartFtc::dGetHeading(DuzMMPointF Point1, DuzMMPointF Point2) {
  return dRoundHeading(std::atan2(Point2.y - Point1.y, Point2.x - Point1.x));
}

// fmod keeps the sign of its argument, hence the added full turn for negative angles: -90 degrees
// becomes 270, and 450 becomes 90.
double DuzChartFtc::dRoundHeading(double Heading1) {
  if (Heading1 < 0.0) return std::fmod(Heading1, kTwoPi) + kTwoPi;
  if (Heading1 > 0.0) return std::fmod(Heading1, kTwoPi);
  return Heading1;
}

// One correction is enough because both headings come from within a single turn. From 350 to 10
// degrees the difference is -340, corrected to 20, a left turn.
double DuzChartFtc::dDeltaHeading(double Heading1, double Heading2) {
  double delta = Heading2 - Heading1;
  if (delta < -kPi) delta += kTwoPi;
  if (delta > kPi) delta -= kTwoPi;
  return delta;
}

// Zero counts as positive and there is no zero result, so a straight vertex in vOffsetContour
// takes the outer branch for a positive offset and the inner one for a negative offset.
int DuzChartFtc::s32GetSign(const double* val) { return *val < 0.0 ? -1 : 1; }

DuzMMPointF DuzChartFtc::dGetOffsetPoint(DuzMMPointF OldPoint, double HeadingM, double dOffsetInMeter) {
  return DuzMMPointF{OldPoint.x + dOffsetInMeter * std::cos(HeadingM),
                     OldPoint.y + dOffsetInMeter * std::sin(HeadingM)};
}

// Planar Web Mercator length, not ground metres; it must not be mixed with the budgets, which use
// StepLength.
double DuzChartFtc::dGetDistanceBetweenPoints(DuzMMPointF Point1, DuzMMPointF Point2) {
  return std::hypot(Point2.x - Point1.x, Point2.y - Point1.y);
}

// Spherical law of cosines. One degree of latitude gives about 111195 m. The cosine of the
// longitude difference makes the order of the points irrelevant and needs no special case at the
// 180 degree meridian, where a difference of 358 degrees acts like 2.
double DuzChartFtc::dCalCulatedOffsetInMetertance(double dLat1, double dLon1, double dLat2, double dLon2) {
  if (std::fabs(dLat1 - dLat2) < 1e-8 && std::fabs(dLon1 - dLon2) < 1e-8) return 0.0;
  const double phi1 = dLat1 * kDegreesToRadians;
  const double phi2 = dLat2 * kDegreesToRadians;
  const double lambda = (dLon1 - dLon2) * kDegreesToRadians;
  double c = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(lambda);
  // The rounded cosine of two close positions can pass 1: acos would give NaN.
  c = std::clamp(c, -1.0, 1.0);
  return std::acos(c) * kEarthRadius;
}

}  // namespace Tovrine
