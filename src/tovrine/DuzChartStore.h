// The chart catalogue: the folders in which chart files may lie (the internal
// basemap's folder and the card folders) and one chart info per "*.duz" file
// found directly in them. Every add and every effective remove rebuilds the
// whole list of chart infos from the registered folders, so the list is the
// result of the last rescan (but for the two-argument add, which appends
// without one).
//
// One store per process, made by the first instance() call; most operations
// throw "Must use instance() to access." on a store used before that. The
// store takes no lock: its callers use it from one thread at a time, and the
// first instance() call must not race another.
#pragma once

#include "tovrine/DuzChartInfo.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

#include <vector>

namespace DuzLib {

class DuzChartStore {
 public:
  static QSharedPointer<DuzChartStore> instance();

  // Registers the folder unless an equal one is registered, then rescans.
  // Always true.
  bool add(DuzMountPoint mountPoint);
  bool addMountPoint(const QString& path);
  // Unregisters every folder that matches and rescans when one went; true
  // when one went.
  bool remove(DuzMountPoint mountPoint);
  // Appends both as they are, no test and no scan; a null chart info is not kept.
  void add(DuzMountPoint mountPoint, DuzChartInfoPtr chartInfo);
  // Forgets every folder and chart info.
  void clear();
  // Rebuilds the chart infos from every folder in list order; the number found.
  int rescanForDuzFiles();
  // Appends the chart infos of one folder not already held; the number added.
  // A "*.duz" file that cannot be read as a chart is passed over with a log
  // line and the rest of the folder is still scanned.
  int scanForDuzFiles(DuzMountPoint mountPoint);
  int mountPointCount() const;
  int chartFileCount() const;
  // The chart infos' file names, in store order.
  std::vector<QString> chartFilenames() const;
  // The file names of the charts lying directly in the folder, compared as
  // directories (the same directory after links when both exist).
  std::vector<QString> fileNamesByMountPoint(const QString& path) const;
  // The first chart info of exactly this file name, else null.
  DuzChartInfoPtr chartInfo(const QString& fileName) const;
  // A stored chart info equals it (engineering revision and file name); false for null.
  bool chartInfoExists(DuzChartInfoPtr chartInfo) const;
  // Each chart info's toString() and a newline, in store order.
  QString toString() const;

 private:
  // Throws the guard text when instance() has not been called yet.
  static void requireInstance();

  static QSharedPointer<DuzChartStore> m_instance;
  QList<DuzMountPoint> m_mountPoints;             // in the order added
  std::vector<DuzChartInfoPtr> m_chartInfoStore;  // in scan order
};

}  // namespace DuzLib
