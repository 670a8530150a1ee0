// The chart catalogue over a card folder: the input is up to eight files cut
// at the eight bytes "#next#\n\n", written into one folder as "0.duz",
// "1.DUZ", "2.duz" ... (every third name upper case). The folder is
// registered, scanned and asked. No exception leaves the catalogue (a file
// that is no chart is passed over); the charts it lists are files of the
// folder, each listed once and found by its name; each chart info is the one
// the header-only read gives for the file.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzChartStore.h"
#include "tovrine/DuzFile.h"

using namespace DuzLib;
using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

namespace {

constexpr int kMaxFiles = 8;

std::string& folder() {
  static std::string path;
  return path;
}

std::string fileName(int i) {
  return folder() + "/" + std::to_string(i) + (i % 3 == 1 ? ".DUZ" : ".duz");
}

void removeFiles() {
  for (int i = 0; i < kMaxFiles; ++i) std::remove(fileName(i).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);
  folder() = fuzz_env::make_temp_folder("fuzz_duz_catalogue_");
  std::atexit([] {
    removeFiles();
    std::remove(folder().c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  removeFiles();
  std::set<QString> written;
  qsizetype from = 0;
  for (int i = 0; i < kMaxFiles && from <= input.size(); ++i) {
    const qsizetype cut = input.indexOf("#next#\n\n", from);
    const qsizetype end = cut < 0 || i == kMaxFiles - 1 ? input.size() : cut;
    if (FILE* f = std::fopen(fileName(i).c_str(), "wb")) {
      if (end > from) std::fwrite(input.constData() + from, 1, static_cast<std::size_t>(end - from), f);
      std::fclose(f);
    }
    written.insert(QString::fromStdString(fileName(i)));
    if (cut < 0) break;
    from = cut + 8;
  }

  const QString mountPoint = QString::fromStdString(folder());
  const QSharedPointer<DuzChartStore> store = DuzChartStore::instance();
  store->clear();
  FUZZ_CHECK(store->addMountPoint(mountPoint));
  FUZZ_CHECK(store->mountPointCount() == 1);
  const std::vector<QString> names = store->chartFilenames();
  FUZZ_CHECK(static_cast<int>(names.size()) == store->chartFileCount());
  FUZZ_CHECK(store->fileNamesByMountPoint(mountPoint) == names);
  FUZZ_CHECK(std::set<QString>(names.begin(), names.end()).size() == names.size());
  for (const QString& name : names) {
    FUZZ_CHECK(written.count(name) == 1);
    const DuzChartInfoPtr info = store->chartInfo(name);
    FUZZ_CHECK(info && info->fileName() == name);
    DuzChartInfoPtr again;
    engine([&] { again = DuzFile::getChartInfo(name); });
    FUZZ_CHECK(again && *again == *info && again->toolchainVersionNumber() == info->toolchainVersionNumber() &&
               again->productFamily() == info->productFamily() && again->partName() == info->partName());
    info->toString();
  }
  // A file the catalogue passed over is no chart for the header-only read either.
  for (const QString& name : written) {
    if (store->chartInfo(name)) continue;
    DuzChartInfoPtr info;
    engine([&] { info = DuzFile::getChartInfo(name); });
    FUZZ_CHECK(info.isNull());
  }
  store->toString();
  FUZZ_CHECK(store->rescanForDuzFiles() == static_cast<int>(names.size()));
  FUZZ_CHECK(store->remove(DuzMountPoint(mountPoint)) && store->chartFileCount() == 0);
  return 0;
}
