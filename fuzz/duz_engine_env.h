// What the chart engine's fuzz targets share: Qt's messages dropped, and a
// call through which only the engine's own exceptions may pass quietly (any
// other exception ends the run as a finding).
#pragma once

#include <QtGlobal>

#include "tovrine/DuzException.h"

namespace duz_fuzz {

inline void dropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

template <typename F>
void engine(F f) {
  try {
    f();
  } catch (const DuzLib::DuzException&) {
  } catch (const DuzLib::DuzNotImplementedException&) {
  }
}

// The same for the tide readers, whose failures are DuzTideCurrentException
// as well.
template <typename F>
void tide(F f) {
  try {
    f();
  } catch (const DuzLib::DuzException&) {
  } catch (const DuzLib::DuzTideCurrentException&) {
  }
}

}  // namespace duz_fuzz
