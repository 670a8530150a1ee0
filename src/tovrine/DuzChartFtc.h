// Follow the contour: one depth contour of the vector charts turned into
// geometry a steering consumer can follow.
//
// The object is made over a contour follower that already stands on the
// vertex of the contour nearest to a picked position. It
// - collects the contour on both sides of that vertex (the left list walking
//   backwards, the right list forwards, at most 800 m and 300 points each,
//   turns below 5 degrees thinned) and tells whether the contour closes;
// - gives the two highlight contours: both lists moved sideways by an offset,
//   with the knots of the moved lines removed (half a ring each for a ring);
// - gives the path: at most 450 m of the contour walked from the follower's
//   current vertex in the current direction, moved sideways, cleaned of knots
//   and resampled every 8 m, at most 60 points; on request the path is
//   extended ahead of a position, keeping the part not yet passed.
//
// Planar geometry is in Web Mercator metres; lengths along the contour are
// great-circle metres on a sphere of 6371000 m. Headings are angles from
// east counter-clockwise in radians, in [0, 2 pi); a positive offset moves a
// point to the right of its own direction of travel. Diagnostic lines go to
// standard output. No lock: the flat interface's calls drive it in the
// caller's thread.
#pragma once

#include "tovrine/DuzPointTypes.h"

#include <QSharedPointer>
#include <QVector>

namespace DuzLib {
class DuzContourFollower;
using DuzContourFollowerPtr = QSharedPointer<DuzLib::DuzContourFollower>;
}  // namespace DuzLib

namespace Tovrine {

// The kind of a path point.
enum DuzChartFtcPointType {
  KIMFTCORIGINALPOINT = 0,        // a contour vertex, not moved
  KIMFTCOFFSETORIGINALPOINT = 1,  // the moved copy of a vertex (first point, or the bisector point at a bend)
  KIMFTCOFFSETPOINT = 2,          // a segment end moved along the segment's normal (bend or last vertex)
  KIMFTCKNOTPOINT = 3,            // replaced by the crossing point of a removed knot
  KIMFTCSMOOTHPOINT = 4,          // made by resampling
};

struct DuzChartFtcPoint {
  DuzLib::DuzMMPointF originalPoint;  // the contour vertex the point derives from
  DuzLib::DuzMMPointF offsetPoint;    // the point moved sideways (originalPoint when unmoved)
  DuzChartFtcPointType ePointType = KIMFTCORIGINALPOINT;
};

// A contour or a path, in order.
using DuzChartContour = QVector<DuzChartFtcPoint>;
// Great-circle metres of each accepted step; entry i belongs to point i of
// the matching contour (0.0 for the starting vertex).
using DuzChartContourdOffsetInMetertance = QVector<double>;
// One heading per segment of a contour.
using DuzChartContourHeading = QVector<double>;

class DuzChartFtc {
 public:
  // Collects the left and right lists over the follower (none without one);
  // direction 1, flags false, ring length 0.
  explicit DuzChartFtc(DuzLib::DuzContourFollowerPtr ContourFollower);
  virtual ~DuzChartFtc();
  DuzChartFtc(const DuzChartFtc&) = delete;
  DuzChartFtc& operator=(const DuzChartFtc&) = delete;

  // The contour's depth in feet; 0.0 without a follower.
  double dGetContourDepth() const;
  DuzChartContour& rGetHighlightContourLeft() { return m_HighlightContourLeft; }
  DuzChartContour& rGetHighlightContourRight() { return m_HighlightContourRight; }
  // Rebuilds both highlight contours at the offset: the left list moved by
  // -dOffset, the right list by +dOffset, so both lie on the same side of the
  // contour; for a ring each takes only its half of the ring.
  void vUpdateHighlightContour(double dOffset);
  // Recomputes the path (s32FtcOption: 1 forwards, 2 backwards, 3 and 6
  // extend ahead of (dLat, dLon), 4 turn round at (dLat, dLon), 5 offset the
  // last picked contour again without walking, other: restart from the
  // follower's current vertex) and returns it.
  DuzChartContour& rGetFTCContour(int s32FtcOption, double dLat, double dLon, double dOffset);
  // The number of picked points after the one whose offsetPoint lies nearest
  // to the position (0 when that is the last point or there is none).
  void vFindExtendPoint(double dLat, double dLon, int& OutPicksToRetain);

  // Appends the contour moved sideways by dOffsetInMeter and cleaned of
  // knots; below 0.01 in magnitude `out` becomes a copy of `in` instead. An
  // input giving fewer than 3 moved points leaves `out` unchanged.
  static void vOffsetContour(const DuzChartContour& in, DuzChartContour& out, double dOffsetInMeter);
  // Appends `in` without its knots, looking at most knotRemovalRange
  // segments ahead; nothing for fewer than 3 points.
  static void vRemoveContourKnots(const DuzChartContour& in, DuzChartContour& out, double OffsetDist,
                                  int knotRemovalRange);
  // Whether the segment fromPt-fromEP (heading fromAz) crosses toPt-toEP
  // (heading toAz), ends included. Whenever the lines meet, the meeting
  // point is written to pOutIntersectPt, also when it lies off the segments.
  static bool bIsLineIntersect(DuzLib::DuzMMPointF fromPt, DuzLib::DuzMMPointF fromEP, double fromAz,
                               DuzLib::DuzMMPointF toPt, DuzLib::DuzMMPointF toEP, double toAz,
                               DuzLib::DuzMMPointF* pOutIntersectPt);
  // Appends {oldPoint, newPoint, ePointType} unless the last point's
  // offsetPoint lies within 0.2 of newPoint in both x and y.
  static void vAddOffsetContourPoint(DuzLib::DuzMMPointF oldPoint, DuzLib::DuzMMPointF newPoint,
                                     DuzChartContour& contour, DuzChartFtcPointType ePointType);
  // Appends `in` resampled every TrackPointSpacing metres, at most 60
  // points; moves points of `in` onto the new ones as it goes.
  static void vReSampleToOriginalSpacing(DuzChartContour& in, DuzChartContour& out, double TrackPointSpacing);
  static void vAddOriginalPoint(DuzChartContour& contour, DuzLib::DuzMMPointF Point);
  static double dGetHeading(DuzLib::DuzMMPointF Point1, DuzLib::DuzMMPointF Point2);
  static double dRoundHeading(double Heading1);
  // Heading2 - Heading1 wrapped into [-pi, pi].
  static double dDeltaHeading(double Heading1, double Heading2);
  static int s32GetSign(const double* val);
  static DuzLib::DuzMMPointF dGetOffsetPoint(DuzLib::DuzMMPointF OldPoint, double HeadingM, double dOffsetInMeter);
  static double dGetDistanceBetweenPoints(DuzLib::DuzMMPointF Point1, DuzLib::DuzMMPointF Point2);
  // Great-circle metres between two positions in degrees.
  static double dCalCulatedOffsetInMetertance(double dLat1, double dLon1, double dLat2, double dLon2);

  DuzLib::DuzContourFollowerPtr m_duzContourFollower;
  DuzChartContour m_HighlightContourLeft;
  DuzChartContour m_HighlightContourRight;
  DuzChartContour m_PickedFTCContour;
  int m_s32TraveldContourPoints = 0;
  DuzChartContour m_FTCContour;
  DuzChartContour m_OriginalContourLeft;
  DuzChartContour m_OriginalContourRight;
  DuzChartContourdOffsetInMetertance m_OriginalContourdOffsetInMetertanceLeft;
  DuzChartContourdOffsetInMetertance m_OriginalContourdOffsetInMetertanceRight;
  int m_s32FtcDirection = 1;
  int m_s32LastFtcDirection = 1;
  bool m_bIsRing = false;
  bool m_bIsLoop = false;
  double m_dRingdOffsetInMetertance = 0.0;

 private:
  // One side of the collection (backward = the left list).
  void vCollect(bool backward);
};

}  // namespace Tovrine
