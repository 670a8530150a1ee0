// Contour interval sets: how densely a chart's own depth contours are spaced
// for each band of zoom levels (block 781), and the per-level checker that
// combines them with the user's contour interval to say which contour lines
// are drawn.
//
// Block 781 is chart input. A block that would make the checkers loop, eat
// memory or read past its sets is refused whole with DuzException before
// anything is allocated for it: a set count beyond what the payload holds, a
// spacing of 0 or less (or none), levels outside 0 to 30, no set at all, a set
// without interval records. The chart then draws as one without the block.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzTypes.h"

#include <QIODevice>
#include <QSharedPointer>

#include <set>
#include <vector>

namespace DuzLib {

// One depth range and the spacing of the chart's contours in it.
class DuzContourInterval {
 public:
  DuzContourInterval() = default;
  DuzContourInterval(DuzDepth minDepth, DuzDepth maxDepth, DuzDepth interval);
  // Reads one record stored in recordSize bytes (fields beyond a short record
  // stay invalid). Throws "Error reading DuzContourIntervalStruct".
  DuzContourInterval(QSharedPointer<QIODevice> device, int recordSize);

  DuzDepth m_minDepth;
  DuzDepth m_maxDepth;
  DuzDepth m_interval;
};

// One band of zoom levels with its depth ranges, the shallow range first.
class DuzContourIntervalSet {
 public:
  // The levels a set may cover.
  static constexpr Int32 kLowestLevel = 0;
  static constexpr Int32 kHighestLevel = 30;

  // Reads a set header stored in intervalSetSize bytes and its records of
  // intervalSize bytes each, then puts the shallow range {0, first record's
  // MinDepth, ShallowDepth} in front. Throws the record readers' texts on a
  // short read, and refuses a set whose levels leave 0 to 30, whose record
  // count is below 1 or beyond the bytes left, or whose ShallowDepth or any
  // record's spacing is not above 0.
  DuzContourIntervalSet(QSharedPointer<QIODevice> device, int intervalSetSize, int intervalSize);

  // The next charted contour depth below depth; INT32_MAX past every range.
  DuzDepth nextDeeperContour(DuzDepth depth) const;

  DuzDepthUnits m_units = DuzDepthUnits_Meters;
  Int32 m_minLevel = -1;
  Int32 m_maxLevel = -1;
  DuzDepth m_initialInterval;
  std::vector<DuzContourInterval> m_intervals;
};

// Every set of block 781, in block order.
class DuzContourIntervalSetCollection {
 public:
  // Throws "Not a contour interval block!" for a missing block or another
  // id, the readers' texts on a short record, and refuses a block without a
  // set or with more sets than its payload can hold (see above).
  explicit DuzContourIntervalSetCollection(DuzBlockPtr block);

  std::vector<DuzContourIntervalSet> m_intervalSets;
};
using DuzContourIntervalSetCollectionPtr = QSharedPointer<DuzContourIntervalSetCollection>;

// Orders depths by their raw counts (the invalid depth first).
struct DuzDepthRawLess {
  bool operator()(const DuzDepth& a, const DuzDepth& b) const { return a.ToInt() < b.ToInt(); }
};

// The contours shown at one or more zoom levels: every contour at or below
// m_maxDepth, and above it only the depths in m_shownIntervals.
class DuzContourIntervalChecker {
 public:
  explicit DuzContourIntervalChecker(DuzDepth maxDepth);

  // Whether depth is one of the shown depths (m_maxDepth is not looked at).
  bool shouldDrawContour(DuzDepth depth) const;
  void addInterval(DuzDepth interval);
  void setMaxDepth(DuzDepth depth);

  DuzDepth m_maxDepth;
  std::set<DuzDepth, DuzDepthRawLess> m_shownIntervals;
};
using DuzContourIntervalCheckerPtr = QSharedPointer<DuzContourIntervalChecker>;

// One checker per zoom level (index L serves level L), built from a
// collection, the user's contour interval and the deepest contour walked.
// Never changed after construction.
class DuzContourIntervalSetChecker {
 public:
  // A null or empty collection gives no entries: no contour is drawn.
  DuzContourIntervalSetChecker(DuzContourIntervalSetCollectionPtr intervalSetCollection,
                               DuzDepth userContourInterval, DuzDepth maxContourDepth);

  // Appends the entries of every set of the collection.
  void addContours(DuzContourIntervalSetCollectionPtr intervalSetCollection, const DuzDepth& userContourInterval,
                   const DuzDepth& maxDepth);
  // The checker of one set: the charted contours at least the user's
  // interval apart, and every contour from the first range charted more
  // coarsely than that interval downward.
  DuzContourIntervalCheckerPtr getContours(DuzContourIntervalSet intervalSet, const DuzDepth& userContourInterval,
                                           const DuzDepth& maxDepth) const;
  // Whether a contour of that depth is drawn at that level.
  bool shouldDrawContour(DuzDepth depth, Int32 level) const;

  std::vector<DuzContourIntervalCheckerPtr> m_intervalCheckers;
};
using DuzContourIntervalSetCheckerPtr = QSharedPointer<DuzContourIntervalSetChecker>;

}  // namespace DuzLib
