// What a feature, a geometry or an object filter consults when it decides
// whether and how it is drawn: the chart's presentation, the view options,
// the engine settings and the zoom level. Built per rendering or query pass.
#pragma once

#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzSettings.h"
#include "tovrine/DuzViewOptions.h"

#include <QSharedPointer>

namespace DuzLib {

class DuzContext {
 public:
  // Keeps the four values, then throws "presentation cannot be null",
  // "viewoptions cannot be null" or "settings cannot be null" for the first
  // that is null, in that order.
  DuzContext(DuzPresentationPtr presentation, DuzViewOptionsPtr viewOptions, DuzSettingsPtr settings, int level);
  ~DuzContext() = default;

  DuzPresentationPtr m_presentation;
  DuzViewOptionsPtr m_viewOptions;
  DuzSettingsPtr m_settings;
  int m_level;
};
using DuzContextPtr = QSharedPointer<DuzLib::DuzContext>;

}  // namespace DuzLib
