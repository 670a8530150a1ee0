// Two coverage types the engine declares and refuses: a geographic extent
// and the header of a coverage file. Every operation throws
// DuzNotImplementedException, the constructors included, so no object of
// either type can exist.
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzTypes.h"

#include <QUuid>

namespace DuzLib {

class DuzCoverage {
 public:
  DuzCoverage();
  DuzCoverage(double minX, double minY, double maxX, double maxY);

  double MinX();
  double MinY();
  double MaxX();
  double MaxY();
  DuzMMPointF UpperLeft();
  DuzMMPointF LowerRight();
  bool AddLocation(DuzLocation& location);
  bool Contains(DuzLocation& location);
  bool Intersects(DuzCoverage& other);

  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
};

class DuzCoverageFileHeader {
 public:
  // The coverage file's identity: a fixed UUID of this engine's own.
  static const QUuid SIGNATURE;

  // Fills the fields, then throws "Chart creation not supported by DuzLib".
  DuzCoverageFileHeader(Int32 majorVersion, Int32 minorVersion, Int32 buildVersion, Int32 revisionVersion);

  // False at the first byte that differs from SIGNATURE; a matching
  // signature throws "Chart creation not supported by DuzLib".
  bool isValid() const;

  Int32 size() const { return kStoredSize; }
  const QUuid& signature() const { return m_signature; }
  Int32 fileHeaderSize() const { return m_fileHeaderSize; }
  Int32 versionMajor() const { return m_versionMajor; }
  Int32 versionMinor() const { return m_versionMinor; }
  Int32 versionBuild() const { return m_versionBuild; }
  Int32 versionRevision() const { return m_versionRevision; }
  Int32 reserved() const { return m_reserved; }

 private:
  // The signature and six 32-bit fields.
  static constexpr Int32 kStoredSize = 40;

  QUuid m_signature;
  Int32 m_fileHeaderSize = 0;
  Int32 m_versionMajor = 0;
  Int32 m_versionMinor = 0;
  Int32 m_versionBuild = 0;
  Int32 m_versionRevision = 0;
  Int32 m_reserved = 0;
};

}  // namespace DuzLib
