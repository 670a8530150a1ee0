/*
 * Identifies chart folders and the charts in them. A mount point keeps its path as given and the
 * canonical path resolved at construction, and its comparisons accept either, so different
 * spellings or symbolic links to one folder match. A chart record carries its descriptive data and
 * is compared by far fewer fields than it holds.
 */
#include "tovrine/DuzChartInfo.h"

#include <QFileInfo>

namespace DuzLib {

namespace {

// A path's canonical form: the resolved path when it exists, else the path.
QString canonicalForm(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? info.canonicalFilePath() : path;
}

// A canonical path made of a folder that did not exist is empty, and so is
// the canonical path of a missing file: two empty ones name no folder.
bool sameCanonical(const QString& a, const QString& b) { return !a.isEmpty() && a == b; }

}  // namespace

// ---- DuzMountPoint ----------------------------------------------------------------

DuzMountPoint::DuzMountPoint(const QString& path)
    : m_path(path), m_canonicalPath(QFileInfo(path).canonicalFilePath()) {}

// The cid plays no part in any comparison here; two mount points with different ones are equal
// when their paths match.
DuzMountPoint::DuzMountPoint(const QString& path, const QByteArray& cid) : DuzMountPoint(path) { m_cid = cid; }

bool DuzMountPoint::operator==(const DuzMountPoint& other) const { return matches(other.m_path); }

// The argument is resolved at each call, the stored side only once. A folder that did not exist at
// construction therefore matches by its literal path alone, even if it appears later.
bool DuzMountPoint::matches(const QString& path) const {
  return path == m_path || sameCanonical(canonicalForm(path), m_canonicalPath);
}

// Compares the file's immediate parent folder, so a chart in a subfolder is not contained.
bool DuzMountPoint::containsChart(const QString& filePath) const {
  const QFileInfo info(filePath);
  return info.path() == m_path || sameCanonical(info.canonicalPath(), m_canonicalPath);
}

QString DuzMountPoint::toString() const { return QStringLiteral("%1 (%2)").arg(m_canonicalPath, m_path); }

// ---- DuzChartInfo -----------------------------------------------------------------

DuzChartInfo::DuzChartInfo(const QString& fileName, const QString& partNumber, const QString& engineeringRev,
                           const QString& toolchainVersionNumber, DuzProductFamily productFamily,
                           DuzDateTime creationTime, DuzDateTime modificationTime, const QString& cardType,
                           const QString& chartName, const QString& partName, const QString& chartVersionNumber,
                           Int64 chartDataSize)
    : m_fileName(fileName),
      m_partNumber(partNumber),
      m_engineeringRev(engineeringRev),
      m_toolchainVersionNumber(toolchainVersionNumber),
      m_productFamily(productFamily),
      m_creationTime(creationTime),
      m_modificationTime(modificationTime),
      m_cardType(cardType),
      m_chartName(chartName),
      m_partName(partName),
      m_chartVersionNumber(chartVersionNumber),
      m_chartDataSize(chartDataSize) {}

// The mount point is left out, so the same file name and revision on two cards compare equal.
bool DuzChartInfo::operator==(const DuzChartInfo& other) const {
  return m_engineeringRev == other.m_engineeringRev && m_fileName == other.m_fileName;
}

DuzProductFamily DuzChartInfo::productFamilyGroup() const {
  return static_cast<DuzProductFamily>(static_cast<UInt32>(m_productFamily) & DuzProductFamily_GroupMask);
}

// True when no bit outside the group mask is set, which includes a family value of zero.
bool DuzChartInfo::isProductInternalBasemap() const {
  return (static_cast<UInt32>(m_productFamily) & ~static_cast<UInt32>(DuzProductFamily_GroupMask)) == 0;
}

// One arg call fills all places in a single pass, so a percent sign with a digit in a path or file
// name is not taken for a placeholder.
QString DuzChartInfo::toString() const {
  return QStringLiteral("MountPoint: %1:: Filename: %2  -- Part Number: %3 - Engineering Rev: %4 - Version Number: %5")
      .arg(m_mountPoint.toString(), m_fileName, m_partNumber, m_engineeringRev, m_chartVersionNumber);
}

}  // namespace DuzLib
