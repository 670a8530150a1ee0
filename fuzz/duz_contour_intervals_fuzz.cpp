// Contour interval sets (block 781). The input is taken as the payload of a
// contour interval block: the collection is read, and set checkers are built
// from it with a few user intervals and maximum depths and asked for every
// level from -1 to 31; only the engine's exceptions may leave the reader, and
// a block that is taken must give checkers whose answers keep their rules.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QtGlobal>

#include "fuzz_env.h"
#include "tovrine/DuzContourInterval.h"
#include "duz_engine_env.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto block = DuzBlockPtr::create(payload, DuzBlockId_ContourIntervals, DuzBlockFlags_None, -1);
  duz_fuzz::engine([&] {
    const auto collection = DuzContourIntervalSetCollectionPtr::create(block);
    FUZZ_CHECK(!collection->m_intervalSets.empty());
    for (const DuzContourIntervalSet& set : collection->m_intervalSets) {
      FUZZ_CHECK(set.m_minLevel >= 0 && set.m_minLevel <= 30 && set.m_maxLevel >= 0 && set.m_maxLevel <= 30);
      FUZZ_CHECK(set.m_intervals.size() >= 2);
      for (const DuzContourInterval& range : set.m_intervals) FUZZ_CHECK(range.m_interval > 0);
      // The next deeper contour is never shallower than the depth asked.
      for (const Int32 raw : {0, 1, 9999, 10000, 123456, 5000000}) {
        const DuzDepth depth(raw);
        FUZZ_CHECK(set.nextDeeperContour(depth).ToInt() >= raw);
      }
    }
    DuzDepth deepest;
    deepest.setFeet(36000);
    const DuzDepth users[] = {DuzDepth(10000), DuzDepth(50000), DuzDepth(0)};
    const DuzDepth maxima[] = {DuzDepth(2000000), deepest, DuzDepth(0)};
    for (const DuzDepth& user : users) {
      for (const DuzDepth& maxDepth : maxima) {
        // A fine user interval over the deepest walk keeps thousands of
        // depths per set: the shallower maximum keeps a run quick.
        if (user.ToInt() > 0 && user.ToInt() < 50000 && maxDepth.ToInt() > 2000000) continue;
        const DuzContourIntervalSetChecker checker(collection, user, maxDepth);
        FUZZ_CHECK(checker.m_intervalCheckers.size() <= 31 * (collection->m_intervalSets.size() + 1));
        for (Int32 level = -1; level <= 31; ++level) {
          const bool inRange = level >= 0 && static_cast<std::size_t>(level) < checker.m_intervalCheckers.size();
          FUZZ_CHECK(!checker.shouldDrawContour(DuzDepth(-1), level) || inRange);
          FUZZ_CHECK(!checker.shouldDrawContour(DuzDepth(), level));
          // Depth 0 is drawn at every level that has an entry.
          FUZZ_CHECK(checker.shouldDrawContour(DuzDepth(0), level) == inRange);
        }
      }
    }
  });
  return 0;
}
