// The S-52 mariner parameters a chart carries (block 792): safety depth,
// shallow, safety and deep contours, distance and time tags and the nominal
// range of lights. Fixed once made; users read the fields.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzTypes.h"

#include <QSharedPointer>

namespace DuzLib {

class DuzEncMarinerSettings {
 public:
  // The defaults: safety depth 30, shallow contour 2, safety and deep
  // contours 30, no tags, lights' nominal range 9.
  DuzEncMarinerSettings() = default;
  // The record's fields, its floats widened.
  explicit DuzEncMarinerSettings(EncMarinerSettingsStruct settingsStruct);
  // Reads the record at the start of a block 792: fields beyond its DataSize
  // read 0, a longer record is read as far as the fields go. Throws "Block is
  // not ENC mariner settings" and "Error reading ENC Mariner setting" (also
  // for a DataSize below 2, which describes no record).
  explicit DuzEncMarinerSettings(DuzBlockPtr block);

  UInt16 m_dataSize = 36;
  UInt16 m_reserved = 0;
  DuzMarinerSettingsFlags m_flags = 0;
  double m_safetyDepth = 30.0;
  double m_shallowContour = 2.0;
  double m_safetyContour = 30.0;
  double m_deepContour = 30.0;
  double m_distanceTags = 0.0;
  double m_timeTags = 0.0;
  double m_lightsNominalRange = 9.0;
};
using DuzEncMarinerSettingsPtr = QSharedPointer<DuzEncMarinerSettings>;

}  // namespace DuzLib
