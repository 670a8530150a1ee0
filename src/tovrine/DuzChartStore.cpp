/*
 * Finds the charts in the registered folders by reading what each candidate file says about
 * itself, and keeps the results in one flat list. A change to the folders runs through
 * rescanForDuzFiles(), which empties the list and calls scanForDuzFiles() folder by folder; that
 * asks DuzFile::getChartInfo() about each file and drops infos already held. The lookups walk this
 * list without reading chart files, so a file added to or deleted from a folder shows only after
 * the next scan.
 */
#include "tovrine/DuzChartStore.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace DuzLib {

// Holds a reference of its own, so the store and its lists live on when the last caller drops its
// pointer.
QSharedPointer<DuzChartStore> DuzChartStore::m_instance;

QSharedPointer<DuzChartStore> DuzChartStore::instance() {
  if (m_instance.isNull()) m_instance = QSharedPointer<DuzChartStore>::create();
  return m_instance;
}

void DuzChartStore::requireInstance() {
  if (m_instance.isNull()) throw DuzException("Must use instance() to access.");
}

bool DuzChartStore::add(DuzMountPoint mountPoint) {
  requireInstance();
  // The registered folder is the left operand, so the new path is resolved against the canonical
  // path taken at registration. A link to a registered folder therefore counts as known and is not
  // listed twice.
  const bool known = std::any_of(m_mountPoints.crbegin(), m_mountPoints.crend(),
                                 [&](const DuzMountPoint& registered) { return registered == mountPoint; });
  // The rescan below runs for a known folder too, so adding a folder again is a way to refresh the
  // list.
  if (!known) m_mountPoints.append(mountPoint);
  // A folder that does not exist yet is kept and looked at again at every rescan.
  rescanForDuzFiles();
  return true;
}

bool DuzChartStore::addMountPoint(const QString& path) { return add(DuzMountPoint(path)); }

bool DuzChartStore::remove(DuzMountPoint mountPoint) {
  requireInstance();
  // Only paths are compared, not the card's bytes. Several entries can go at once, since the
  // two-argument add may register a folder twice.
  const qsizetype removed = m_mountPoints.removeIf(
      [&](const DuzMountPoint& registered) { return registered.matches(mountPoint.path()); });
  if (removed == 0) return false;
  rescanForDuzFiles();
  return true;
}

void DuzChartStore::add(DuzMountPoint mountPoint, DuzChartInfoPtr chartInfo) {
  // The folder stays registered, but the info lasts only until the next rescan, which keeps
  // nothing except what it finds in the folders itself.
  m_mountPoints.append(mountPoint);
  // Every reader of the list takes its entries as charts: a null one is not kept.
  if (!chartInfo.isNull()) m_chartInfoStore.push_back(chartInfo);
}

void DuzChartStore::clear() {
  if (m_instance.isNull()) throw DuzException("Must use instance() to access");
  m_mountPoints.clear();
  m_chartInfoStore.clear();
}

int DuzChartStore::rescanForDuzFiles() {
  // Must come before the scans: they skip infos already held, so with a full list the count would
  // miss known charts and deleted files would stay listed.
  m_chartInfoStore.clear();
  int count = 0;
  for (const DuzMountPoint& mountPoint : std::as_const(m_mountPoints)) count += scanForDuzFiles(mountPoint);
  return count;
}

int DuzChartStore::scanForDuzFiles(DuzMountPoint mountPoint) {
  if (!QDir(mountPoint.path()).exists()) return 0;
  int count = 0;
  // Files directly in the folder; the name filter ignores case.
  QDirIterator entries(mountPoint.path(), QStringList{QStringLiteral("*.duz")}, QDir::Files,
                       QDirIterator::FollowSymlinks);
  while (entries.hasNext()) {
    const QFileInfo entry = entries.nextFileInfo();
    if (entry.isDir()) continue;
    DuzChartInfoPtr info;
    try {
      info = DuzFile::getChartInfo(entry.absoluteFilePath());
    } catch (const std::exception& e) {
      // One file that is no chart must not hide the charts after it.
      qWarning().noquote() << QStringLiteral("DuzChartStore: %1 passed over: %2")
                                  .arg(entry.absoluteFilePath(), QString::fromLatin1(e.what()));
      continue;
    }
    // Running this again on an unchanged folder adds nothing: three charts give 3, then 0. A file
    // whose engineering revision has changed passes the test and gets an entry beside the old one,
    // which only a full rescan drops.
    if (info.isNull() || chartInfoExists(info)) continue;
    m_chartInfoStore.push_back(info);
    ++count;
  }
  return count;
}

int DuzChartStore::mountPointCount() const {
  requireInstance();
  return static_cast<int>(m_mountPoints.size());
}

int DuzChartStore::chartFileCount() const {
  requireInstance();
  return static_cast<int>(m_chartInfoStore.size());
}

std::vector<QString> DuzChartStore::chartFilenames() const {
  requireInstance();
  std::vector<QString> names;
  names.reserve(m_chartInfoStore.size());
  for (const DuzChartInfoPtr& info : m_chartInfoStore) names.push_back(info->fileName());
  return names;
}

std::vector<QString> DuzChartStore::fileNamesByMountPoint(const QString& path) const {
  requireInstance();
  const QDir folder(path);
  std::vector<QString> names;
  for (const DuzChartInfoPtr& info : m_chartInfoStore) {
    // Only the immediate folder counts: /charts/a/x.duz is listed for /charts/a but not for
    // /charts. The folder need not be registered.
    if (QFileInfo(info->fileName()).absoluteDir() == folder) names.push_back(info->fileName());
  }
  return names;
}

DuzChartInfoPtr DuzChartStore::chartInfo(const QString& fileName) const {
  requireInstance();
  for (const DuzChartInfoPtr& info : m_chartInfoStore) {
    // Case matters, and the stored names are absolute paths, so a relative path finds nothing.
    if (info->fileName() == fileName) return info;
  }
  return {};
}

bool DuzChartStore::chartInfoExists(DuzChartInfoPtr chartInfo) const {
  // Keeps the lambda below from dereferencing null; the stored entries need no such test, as
  // neither way into the list lets a null in.
  if (chartInfo.isNull()) return false;
  return std::any_of(m_chartInfoStore.cbegin(), m_chartInfoStore.cend(),
                     [&](const DuzChartInfoPtr& stored) { return *stored == *chartInfo; });
}

QString DuzChartStore::toString() const {
  requireInstance();
  QString text;
  for (const DuzChartInfoPtr& info : m_chartInfoStore) text += info->toString() + QLatin1Char('\n');
  return text;
}

}  // namespace DuzLib
