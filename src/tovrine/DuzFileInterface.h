// The abstract face of the open-chart set: the operations the engine reaches
// through a virtual call, in their fixed slot order.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzQuadTreeInterface.h"
#include "tovrine/DuzQueryItem.h"
#include "tovrine/DuzRenderAssets.h"

#include <QSet>
#include <QString>

namespace DuzLib {

class DuzFileInterface {
 public:
  // Selects the theme in every member; false when one of them lacks it.
  virtual bool SelectTheme(const QString& themeName) = 0;
  // The point query around a latitude and longitude; `radius` in root units.
  virtual DuzQueryItemsPtr Query(double radius, int level, DuzLocation& location, int layer, int resultItemsLimit,
                                 DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes,
                                 DuzRenderAssetsPtr renderAssets) = 0;
  // The point query around a point in Web Mercator metres.
  virtual DuzQueryItemsPtr Query(double radius, int level, DuzMMPointF& centerMM, int layer, int resultItemsLimit,
                                 DuzQueryFlags queryFlags, UInt32 categoryMask, QSet<int> validFeatureTypes,
                                 DuzRenderAssetsPtr renderAssets) = 0;
  // Appends an opened chart to the set.
  virtual void AddFile(DuzFilePtr file) = 0;
  virtual ~DuzFileInterface() = default;
};

}  // namespace DuzLib
