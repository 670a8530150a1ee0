/*
 * Reads contour interval tables from a chart block and works out, for each zoom level, which depth
 * contours to draw at the user's spacing. The collection checks the block and then builds its sets
 * one after another from a single device, each set taking its header and then its records, so the
 * order of reading matters. DuzContourIntervalSetChecker turns the sets into a vector indexed by
 * level, in which the levels of one set share a checker. A drawing decision is then a lookup in
 * that vector and does not return to the sets.
 */
#include "tovrine/DuzContourInterval.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzTideStructs.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace DuzLib {

namespace {

// Whether count records of size bytes each fit in what the device has left.
bool fitsInDevice(QIODevice& device, Int64 count, Int64 size) {
  // Dividing the bytes left avoids a product of count and size that could overflow, and the size
  // is tested first so that it is never zero here. With 100 bytes left and records of 12, 8 fit
  // and 9 do not. A count of 0 passes, so callers reject it themselves.
  return count >= 0 && size > 0 && count <= device.bytesAvailable() / size;
}

}  // namespace

// ---- One range ----------------------------------------------------------------------

DuzContourInterval::DuzContourInterval(DuzDepth minDepth, DuzDepth maxDepth, DuzDepth interval)
    : m_minDepth(minDepth), m_maxDepth(maxDepth), m_interval(interval) {}

// The values are taken as read; the set's constructor checks the spacing before it keeps the
// range.
DuzContourInterval::DuzContourInterval(QSharedPointer<QIODevice> device, int recordSize) {
  const DuzContourIntervalStruct record(device, recordSize);
  m_minDepth = record.MinDepth;
  m_maxDepth = record.MaxDepth;
  m_interval = record.Interval;
}

// ---- One set ------------------------------------------------------------------------

DuzContourIntervalSet::DuzContourIntervalSet(QSharedPointer<QIODevice> device, int intervalSetSize,
                                             int intervalSize) {
  const DuzContourIntervalSetHeaderStruct header(device, intervalSetSize);
  m_units = static_cast<DuzDepthUnits>(header.Units);
  m_minLevel = header.MinLevel;
  m_maxLevel = header.MaxLevel;
  m_initialInterval = header.ShallowDepth;

  // Everything the walks rely on is checked before the records are taken.
  if (m_minLevel < kLowestLevel || m_minLevel > kHighestLevel || m_maxLevel < kLowestLevel ||
      m_maxLevel > kHighestLevel) {
    throw DuzException("Contour interval set levels outside 0 to 30");
  }
  if (!(m_initialInterval > 0)) throw DuzException("Contour interval spacing not above 0");
  if (header.Count < 1) throw DuzException("Contour interval set without intervals");
  if (!fitsInDevice(*device, header.Count, intervalSize)) throw DuzException("Contour intervals beyond the block");

  // One place more than the header counts, for the shallow range put in front of the records.
  m_intervals.reserve(static_cast<std::size_t>(header.Count) + 1);
  m_intervals.emplace_back();  // the shallow range, filled once the first record is known
  for (Int32 i = 0; i < header.Count; ++i) {
    DuzContourInterval interval(device, intervalSize);
    if (!(interval.m_interval > 0)) throw DuzException("Contour interval spacing not above 0");
    m_intervals.push_back(interval);
  }
  // Index 1 exists because a count below 1 was refused. If the first record starts at 10 and the
  // shallow spacing is 2, this range runs from 0 to 10 in steps of 2.
  m_intervals.front() = DuzContourInterval(DuzDepth(0), m_intervals[1].m_minDepth, m_initialInterval);
}

DuzDepth DuzContourIntervalSet::nextDeeperContour(DuzDepth depth) const {
  if (depth < m_initialInterval) return m_initialInterval;
  for (const DuzContourInterval& range : m_intervals) {
    // Takes the first range that holds the depth or lies wholly below it, so a depth in a gap uses
    // the next deeper range. A depth shared by two ranges, such as 10 in 0 to 10 and 10 to 50,
    // uses the first one's spacing.
    if (depth < range.m_minDepth || (range.m_minDepth <= depth && depth <= range.m_maxDepth)) {
      // A range built by hand may lack a spacing; nothing deeper is charted in it.
      if (!(range.m_interval > 0)) return DuzDepth::MaxDepth();
      // A depth already on a contour moves one whole spacing on: 20 at a spacing of 10 gives 2 *
      // 10 + 10 = 30. The result is not cut off at the range's end.
      return (depth / range.m_interval) * range.m_interval + range.m_interval;
    }
  }
  return DuzDepth::MaxDepth();
}

// ---- The collection -----------------------------------------------------------------

DuzContourIntervalSetCollection::DuzContourIntervalSetCollection(DuzBlockPtr block) {
  if (block.isNull() || block->Header().CompactBlockHeader.BlockId != DuzBlockId_ContourIntervals) {
    throw DuzException("Not a contour interval block!");
  }
  const QSharedPointer<QIODevice> device = block->Buffer();
  const DuzContourIntervalSetCollectionHeaderStruct header(device);
  if (header.Count < 1) throw DuzException("Contour interval block holds no set");
  // Limits the count before reserve turns it into memory. This covers the set headers alone; each
  // set compares its own records with the bytes then left, as their number stands in its header.
  if (!fitsInDevice(*device, header.Count, header.DuzContourIntervalSetHeaderSize) ||
      header.DuzIntervalSize <= 0) {
    throw DuzException("Contour interval sets beyond the block");
  }
  m_intervalSets.reserve(static_cast<std::size_t>(header.Count));
  for (Int32 i = 0; i < header.Count; ++i) {
    m_intervalSets.emplace_back(device, header.DuzContourIntervalSetHeaderSize, header.DuzIntervalSize);
  }
}

// ---- One level's checker ------------------------------------------------------------

DuzContourIntervalChecker::DuzContourIntervalChecker(DuzDepth maxDepth) : m_maxDepth(maxDepth) {}

// Matches exact depths only. The maximum depth is applied by DuzContourIntervalSetChecker before
// it asks here.
bool DuzContourIntervalChecker::shouldDrawContour(DuzDepth depth) const {
  return m_shownIntervals.count(depth) != 0;
}

// The value is the depth of a contour to show, not a spacing.
void DuzContourIntervalChecker::addInterval(DuzDepth interval) { m_shownIntervals.insert(interval); }

void DuzContourIntervalChecker::setMaxDepth(DuzDepth depth) { m_maxDepth = depth; }

// ---- The per-level checker ----------------------------------------------------------

DuzContourIntervalSetChecker::DuzContourIntervalSetChecker(DuzContourIntervalSetCollectionPtr intervalSetCollection,
                                                           DuzDepth userContourInterval, DuzDepth maxContourDepth) {
  addContours(std::move(intervalSetCollection), userContourInterval, maxContourDepth);
}

void DuzContourIntervalSetChecker::addContours(DuzContourIntervalSetCollectionPtr intervalSetCollection,
                                               const DuzDepth& userContourInterval, const DuzDepth& maxDepth) {
  // Without a set there is no first level to start from: no entries.
  if (intervalSetCollection.isNull() || intervalSetCollection->m_intervalSets.empty()) return;
  // With a maximum depth of 0 each depth from 0 down passes the first test in shouldDrawContour,
  // so no list of depths is needed.
  const auto drawAll = [] { return DuzContourIntervalCheckerPtr::create(DuzDepth(0)); };

  DuzContourIntervalCheckerPtr current = drawAll();
  const Int32 firstLevel = intervalSetCollection->m_intervalSets.front().m_minLevel;
  // Fills the levels above the first set so that index and level agree: a first set starting at
  // level 5 puts 5 entries, 0 to 4, in front.
  for (Int32 level = 0; level < firstLevel; ++level) m_intervalCheckers.push_back(current);

  for (const DuzContourIntervalSet& set : intervalSetCollection->m_intervalSets) {
    // A plain signed comparison of the raw counts, the invalid rule aside.
    if (userContourInterval.ToInt() < set.m_initialInterval.ToInt()) {
      current = drawAll();
    } else {
      current = getContours(set, userContourInterval, maxDepth);
    }
    // Entries are appended, not placed by index, so index and level agree only if the vector was
    // empty at first and the sets follow each other without gap or overlap, as 5 to 8 and then 9
    // to 12.
    for (Int32 level = set.m_minLevel; level <= set.m_maxLevel; ++level) m_intervalCheckers.push_back(current);
  }
}

// Thins the charted contours to at least the user's spacing. For a user spacing of 10 and ranges 0
// to 20 by 4 and 20 to 100 by 20, it keeps 0 and 12, then stops at 20 with everything from there
// on drawn.
DuzContourIntervalCheckerPtr DuzContourIntervalSetChecker::getContours(DuzContourIntervalSet intervalSet,
                                                                       const DuzDepth& userContourInterval,
                                                                       const DuzDepth& maxDepth) const {
  auto checker = DuzContourIntervalCheckerPtr::create(DuzDepth(0));
  checker->addInterval(DuzDepth(0));
  DuzDepth depth(0);
  DuzDepth lastUsed(0);

  for (const DuzContourInterval& range : intervalSet.m_intervals) {
    if (range.m_interval > userContourInterval) {
      // This range is already coarser than the user asks for, so thinning ends where it begins.
      depth = range.m_minDepth;
      break;
    }
    const Int64 spacing = range.m_interval.ToInt();
    if (spacing <= 0) continue;  // only a range built by hand lacks a spacing
    while (depth < range.m_maxDepth && depth < maxDepth) {
      // lastUsed carries over from range to range, so the spacing also holds across their borders.
      const DuzDepth next = lastUsed + userContourInterval;
      if (depth >= next) {
        checker->addInterval(depth);
        lastUsed = depth;
      }
      // Step by the spacing, going at once to the first step that is kept or
      // ends the range: the steps in between would neither be kept nor stop
      // the walk, and a fine spacing over a deep range is many of them.
      Int64 stop = std::min<Int64>(range.m_maxDepth.ToInt(), maxDepth.ToInt());
      const DuzDepth target = lastUsed + userContourInterval;
      if (target.IsValid()) stop = std::min<Int64>(stop, target.ToInt());
      const Int64 from = depth.ToInt();
      // Rounds up to whole steps, and takes at least one so that the loop advances. From 0 to a
      // stop of 10 by 4 this is 13 / 4 = 3 steps, landing on 12.
      const Int64 steps = std::max<Int64>(1, (stop - from + spacing - 1) / spacing);
      // Worked out in 64 bits and then capped, so the result fits the 32-bit depth.
      const Int64 to = std::min<Int64>(from + steps * spacing, std::numeric_limits<Int32>::max());
      depth = DuzDepth(static_cast<int>(to));
    }
  }
  checker->setMaxDepth(depth);
  return checker;
}

bool DuzContourIntervalSetChecker::shouldDrawContour(DuzDepth depth, Int32 level) const {
  // A level without an entry draws nothing, which includes all levels when no set was given.
  if (level < 0 || static_cast<std::size_t>(level) >= m_intervalCheckers.size()) return false;
  const DuzContourIntervalChecker& checker = *m_intervalCheckers[static_cast<std::size_t>(level)];
  // In the example at getContours, 12 is drawn from the list and 20 or deeper by this test, while
  // 8 and 16 are left out.
  if (depth >= checker.m_maxDepth) return true;
  return checker.shouldDrawContour(depth);
}

}  // namespace DuzLib
