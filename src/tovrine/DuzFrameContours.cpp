// The frame's contour checker: the chart's contour interval sets, the user's
// interval and the deepest contour of the settings.
#include "tovrine/DuzFrame.h"

#include "tovrine/DuzContourInterval.h"

namespace DuzLib {

DuzContourIntervalSetCheckerPtr DuzFrame::makeContourChecker(DuzContourIntervalSetCollectionPtr collection,
                                                             DuzDepth userInterval, DuzSettingsPtr settings) {
  DuzDepth maxDepth;
  maxDepth.setFeet(settings ? settings->m_maxContourDepthFeet : DuzSettings().m_maxContourDepthFeet);
  return DuzContourIntervalSetCheckerPtr::create(std::move(collection), userInterval, maxDepth);
}

}  // namespace DuzLib
