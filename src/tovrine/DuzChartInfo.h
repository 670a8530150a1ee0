// What the chart catalogue knows of a folder and of a chart file in it.
//
// A mount point is a folder in which chart files may lie, kept with the
// canonical path it had when the mount point was made (empty when the folder
// did not exist then). A chart info is what a chart file's header and
// dictionary say about it, read without opening the chart object
// (DuzFile::getChartInfo).
#pragma once

#include "tovrine/DuzDepth.h"
#include "tovrine/DuzFileStructs.h"
#include "tovrine/DuzTypes.h"

#include <QByteArray>
#include <QSharedPointer>
#include <QString>

namespace DuzLib {

class DuzMountPoint {
 public:
  explicit DuzMountPoint(const QString& path);
  // The folder with the 16 identifying bytes of the card that holds it (all
  // zeros for the internal folder); the bytes are kept, not interpreted.
  DuzMountPoint(const QString& path, const QByteArray& cid);

  // The same folder: the other's path equals ours, or the other path resolves
  // to our canonical path.
  bool operator==(const DuzMountPoint& other) const;
  // The same test for a bare path.
  bool matches(const QString& path) const;
  // The file lies directly in this folder: its folder part equals our path,
  // or its canonical folder equals our canonical path.
  bool containsChart(const QString& filePath) const;
  // "<canonical path> (<path>)".
  QString toString() const;

  const QString& path() const { return m_path; }
  const QString& canonicalPath() const { return m_canonicalPath; }
  const QByteArray& cid() const { return m_cid; }

 private:
  QString m_path;
  QString m_canonicalPath;
  QByteArray m_cid;  // empty for a folder made from its path alone
};

class DuzChartInfo {
 public:
  DuzChartInfo(const QString& fileName, const QString& partNumber, const QString& engineeringRev,
               const QString& toolchainVersionNumber, DuzProductFamily productFamily, DuzDateTime creationTime,
               DuzDateTime modificationTime, const QString& cardType, const QString& chartName,
               const QString& partName, const QString& chartVersionNumber, Int64 chartDataSize);

  // Same engineering revision and same file name.
  bool operator==(const DuzChartInfo& other) const;

  const QString& fileName() const { return m_fileName; }
  const QString& partNumber() const { return m_partNumber; }
  const QString& engineeringRev() const { return m_engineeringRev; }
  const QString& toolchainVersionNumber() const { return m_toolchainVersionNumber; }
  DuzProductFamily productFamily() const { return m_productFamily; }
  DuzDateTime creationTime() const { return m_creationTime; }
  DuzDateTime modificationTime() const { return m_modificationTime; }
  const QString& cardType() const { return m_cardType; }
  const QString& chartName() const { return m_chartName; }
  const QString& partName() const { return m_partName; }
  const QString& chartVersionNumber() const { return m_chartVersionNumber; }
  Int64 chartDataSize() const { return m_chartDataSize; }

  // The family's group: the low 16 bits cleared.
  DuzProductFamily productFamilyGroup() const;
  // The low 16 bits are 0.
  bool isProductInternalBasemap() const;
  QString toString() const;

 private:
  DuzMountPoint m_mountPoint{QString()};  // the catalogue leaves it empty
  QString m_fileName;                     // absolute path, the catalogue's key
  QString m_partNumber;
  QString m_engineeringRev;
  QString m_toolchainVersionNumber;  // "major.mmm"
  DuzProductFamily m_productFamily;
  DuzDateTime m_creationTime;
  DuzDateTime m_modificationTime;
  QString m_cardType;
  QString m_chartName;
  QString m_partName;
  QString m_chartVersionNumber;
  Int64 m_chartDataSize;
};
using DuzChartInfoPtr = QSharedPointer<DuzChartInfo>;

}  // namespace DuzLib
