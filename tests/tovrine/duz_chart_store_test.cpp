// The chart catalogue over folders of charts written by our chart writer: the
// header-only chart info, mount points compared by path and through links,
// registering and removing folders, the scan (case of the name filter, no
// subfolders, a file that is no chart passed over), the queries and the
// guard of a store used before instance().
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/duz_counting_source.h"
#include "support/temp_root.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzChartStore.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"

using namespace DuzLib;
using duz_test::Q;
using duz_test::ThrownBy;

namespace duz_chart_store_test {

// full.duz: an English dictionary of decoys, then the dictionary of any
//   language with the chart's texts; version 3.12, a card chart, part
//   number 123-45 and both times set.
// basemap.duz: the basemap identity over a card family.
// v<major>_<minor>.duz: the toolchain versions of the table below.
// nodict.duz: a chart without a dictionary.
const char* const kCharts =
    "def chart(name, fields, dicts):\n"
    "    c = K.Chart(segment_size=1 << 20, header_fields=fields)\n"
    "    for d in dicts:\n"
    "        c.add(3, d)\n"
    "    save(c, name)\n"
    "ANY = R.dictionary_payload(['', 'ENG-7', 'Build 42', 'North Sea', 'Skagerrak'], R.LANG_ANY)\n"
    "ENGLISH = R.dictionary_payload(['', 'decoy', 'decoy', 'decoy', 'decoy'], R.LANG_ENGLISH)\n"
    "full = {'SoftwareVersionMajor': 3, 'SoftwareVersionMinor': 12, 'EngineeringRevIndex': 1,\n"
    "        'BuildNumberIndex': 2, 'ChartNameIndex': 3, 'PartNameIndex': 4, 'ProductFamily': 0x00030001,\n"
    "        'PartNumberMajor': 123, 'PartNumberMinor': 45, 'CreationTime': 1600000000123,\n"
    "        'ModificationTime': 1700000000456}\n"
    "chart('full.duz', full, [ENGLISH, ANY])\n"
    "chart('basemap.duz', {'Uuid': '581d6f3a-04c2-4be7-9e21-7db055c8a316', 'ProductFamily': 0x00030001}, [ANY])\n"
    "for major, minor in [(2, 5), (3, 12), (1, 1234), (0, 0)]:\n"
    "    chart('v%d_%d.duz' % (major, minor), {'SoftwareVersionMajor': major, 'SoftwareVersionMinor': minor},"
    " [ANY])\n"
    "chart('nodict.duz', {}, [])\n";

// Names as text, for readable failures; Sorted in order.
std::vector<std::string> Strs(const std::vector<QString>& names) {
  // The order is kept as given, so a comparison through Strs also checks the order of the names.
  // Tests use it directly where only one name is expected or the list is already sorted.
  std::vector<std::string> out;
  for (const QString& name : names) out.push_back(name.toStdString());
  return out;
}
// For the names of one folder, which a directory listing may return in any order. The expected
// lists beside it are written in ascending order, such as a before b.
std::vector<std::string> Sorted(const std::vector<QString>& names) {
  std::vector<std::string> out = Strs(names);
  std::sort(out.begin(), out.end());
  return out;
}

// Runs the chart writer once for the whole suite and lets the tests copy its files into a folder
// of their own. The store is one object for the process, so it carries its mount points from test
// to test unless it is cleared around them.
class ChartCatalogue : public ::testing::Test {
 protected:
  // Writing the charts is done once because the tests only read or copy them. A test that needs a
  // changed file should make it under its own folder, or later tests would see the change.
  static void SetUpTestSuite() {
    charts_ = new duz_test::ChartFolder();
    bool ok = false;
    charts_->Write(kCharts, &ok);
    ASSERT_TRUE(ok);
  }
  static void TearDownTestSuite() {
    delete charts_;
    charts_ = nullptr;
  }

  // Every test starts and ends with an empty catalogue.
  void SetUp() override { DuzChartStore::instance()->clear(); }
  void TearDown() override { DuzChartStore::instance()->clear(); }

  // Static, so that a lambda without captures can call it as well. It reads charts_ and therefore
  // works only between SetUpTestSuite and TearDownTestSuite.
  static QString Chart(const std::string& name) { return Q(charts_->file(name)); }

  // A path under this test's own folder.
  QString Path(const QString& relative) const { return Q(folder_.path()) + "/" + relative; }
  // mkpath also creates missing parents and succeeds on a folder that is already there. The checks
  // in these helpers are EXPECT, since ASSERT cannot be used in a function that returns a value.
  QString MakeDir(const QString& relative) const {
    EXPECT_TRUE(QDir().mkpath(Path(relative)));
    return Path(relative);
  }
  // Copies a written chart to a path under this test's folder.
  QString Put(const std::string& chart, const QString& relative) const {
    // QFile::copy does not overwrite and does not create folders: the target name must be new
    // within the test, and its folder must have been made before.
    EXPECT_TRUE(QFile::copy(Chart(chart), Path(relative))) << relative.toStdString();
    return Path(relative);
  }
  // The file is closed when the local QFile goes out of scope, so the bytes are on disk by the
  // time the caller uses the path.
  QString PutText(const QString& relative, const QByteArray& bytes) const {
    QFile file(Path(relative));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return Path(relative);
  }
  // The existing folder comes first and the name of the new link second, the order of QFile::link.
  QString Link(const QString& target, const QString& relative) const {
    EXPECT_TRUE(QFile::link(target, Path(relative)));
    return Path(relative);
  }

  static duz_test::ChartFolder* charts_;
  // googletest makes a new fixture object for each test, so this member gives each one a fresh
  // folder and names such as "card" can be used again.
  test_support::TempRoot folder_{test_support::kFolderOnly};
};
duz_test::ChartFolder* ChartCatalogue::charts_ = nullptr;

// ---- The chart info of one file ----------------------------------------------------

TEST_F(ChartCatalogue, ChartInfoCarriesTheHeaderAndTheDictionaryOfAnyLanguage) {
  // The texts are found by index in the dictionary: EngineeringRevIndex 1 gives entry 1, "ENG-7".
  // The English dictionary was added first and holds "decoy" at the same places, so taking the
  // first dictionary would fail the checks below.
  const DuzChartInfoPtr info = DuzFile::getChartInfo(Chart("full.duz"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fileName(), Chart("full.duz"));
  // Major 123 and minor 45 are joined by a dash, with the major number filled up with spaces on
  // the left, here three of them. Trimming the text would break this comparison.
  EXPECT_EQ(info->partNumber(), QStringLiteral("   123-45"));
  EXPECT_EQ(info->engineeringRev(), QStringLiteral("ENG-7"));
  EXPECT_EQ(info->toolchainVersionNumber(), QStringLiteral("3.012"));
  EXPECT_EQ(info->productFamily(), DuzProductFamily_ChartCard);
  // Both times are milliseconds since the epoch and too large for 32 bits, so a narrowed value on
  // the way from the header would show here.
  EXPECT_EQ(info->creationTime().MSecsSinceEpoch(), 1600000000123);
  EXPECT_EQ(info->modificationTime().MSecsSinceEpoch(), 1700000000456);
  // The script sets no such text, neither in the header fields nor in the dictionaries, so this
  // name does not come from the chart's own texts.
  EXPECT_EQ(info->cardType(), QStringLiteral("Quorvellin VX"));
  EXPECT_EQ(info->chartName(), QStringLiteral("North Sea"));
  EXPECT_EQ(info->partName(), QStringLiteral("Skagerrak"));
  // This version is the dictionary text at BuildNumberIndex 2. It is unrelated to the major and
  // minor software version, which give the toolchain version above.
  EXPECT_EQ(info->chartVersionNumber(), QStringLiteral("Build 42"));
  EXPECT_EQ(info->chartDataSize(), QFileInfo(Chart("full.duz")).size());
}

// The minor number is filled with zeros to at least three digits but never cut: 5 becomes "005"
// and 12 becomes "012", while 1234 stays whole. Without the zeros, 2.5 and 2.005 could not be told
// apart.
TEST_F(ChartCatalogue, ToolchainVersionIsMajorDotThreeDigitMinor) {
  const struct {
    const char* chart;
    const char* version;
  } cases[] = {{"v2_5.duz", "2.005"}, {"v3_12.duz", "3.012"}, {"v1_1234.duz", "1.1234"}, {"v0_0.duz", "0.000"}};
  for (const auto& c : cases) {
    const DuzChartInfoPtr info = DuzFile::getChartInfo(Chart(c.chart));
    // Fatal on purpose, because the next line dereferences the info.
    ASSERT_TRUE(info) << c.chart;
    EXPECT_EQ(info->toolchainVersionNumber().toStdString(), c.version) << c.chart;
  }
}

TEST_F(ChartCatalogue, TheBasemapIdentityMakesTheFamilyInternalBasemap) {
  // The header of this chart carries the family number 0x00030001, like full.duz, which is
  // reported as a chart card. Only the Uuid differs in kind, so it is the identity that overrides
  // the stored family.
  const DuzChartInfoPtr info = DuzFile::getChartInfo(Chart("basemap.duz"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->productFamily(), DuzProductFamily_InternalBaseMap);
  EXPECT_TRUE(info->isProductInternalBasemap());
}

// A file of the wrong content and a missing file give the same text, so a caller cannot tell them
// apart by it. A chart that merely lacks a dictionary fails with a text of its own.
TEST_F(ChartCatalogue, ChartInfoPassesTheSourcesFailures) {
  const QString text = PutText("notes.duz", QByteArray(400, 'x'));
  EXPECT_EQ(ThrownBy([&] { DuzFile::getChartInfo(text); }), "File/Version error.");
  EXPECT_EQ(ThrownBy([&] { DuzFile::getChartInfo(Path("missing.duz")); }), "File/Version error.");
  EXPECT_EQ(ThrownBy([] { DuzFile::getChartInfo(Chart("nodict.duz")); }), "Dictionary not found");
}

TEST_F(ChartCatalogue, HeaderAndDictionarySelectTheDictionaryOfAnyLanguage) {
  const auto source = QSharedPointer<test_support::DuzCountingSource>::create(
      DuzFileSourceFile::Create(Chart("full.duz")));
  // Starts zeroed, so the version numbers checked below can only have been filled in by the call.
  DuzFileHeaderStruct header{};
  const DuzDictionaryPtr dictionary = DuzFile::getHeaderAndDictionary(source, header);
  ASSERT_TRUE(dictionary);
  EXPECT_EQ(header.SoftwareVersionMajor, 3);
  EXPECT_EQ(header.SoftwareVersionMinor, 12);
  // The script does not set this offset; the chart writer places the dictionary. The test
  // therefore asks only that it is positive and does not fix the file layout.
  EXPECT_GT(header.DictionaryOffset, 0);
  EXPECT_EQ(dictionary->Language(), DictionaryLanguage_Any);
  // Entry 1 tells the two dictionaries apart: "ENG-7" in the one for any language, "decoy" in the
  // English one.
  EXPECT_EQ(dictionary->Lookup(1), QStringLiteral("ENG-7"));
  // The source's current dictionary is the one answered.
  EXPECT_EQ(dictionary, source->GetDictionary());

  // A null source is answered with a null dictionary instead of an exception, and the version in
  // the caller's header stays at its zero.
  DuzFileHeaderStruct untouched{};
  EXPECT_TRUE(DuzFile::getHeaderAndDictionary(DuzFileSourcePtr(), untouched).isNull());
  EXPECT_EQ(untouched.SoftwareVersionMajor, 0);
}

// ---- Chart info values -------------------------------------------------------------

DuzChartInfo Info(const QString& fileName, const QString& rev, DuzProductFamily family = DuzProductFamily_ChartCard,
                  const QString& partNumber = "P-1", const QString& version = "V9") {
  // Built from plain values, so the file names need not exist. The tests vary only the name,
  // revision, family, part number and version; the toolchain version, times, card, chart and part
  // texts and the size 77 are fixed.
  return DuzChartInfo(fileName, partNumber, rev, "1.000", family, DuzDateTime(1), DuzDateTime(2), "card", "chart",
                      "part", version, 77);
}

// The group is the family with its low 16 bits cleared, and a family whose low 16 bits are zero
// counts as internal basemap. So 0x00030002 has group 0x00030000 and is no basemap, while
// 0x00010000 is its own group and is one.
TEST(DuzChartInfo, FamilyGroupAndInternalBasemap) {
  const struct {
    UInt32 family;
    UInt32 group;
    bool basemap;
  } cases[] = {
      {0, 0, true},
      {0x00030001, 0x00030000, false},
      {0x00030002, 0x00030000, false},
      {0x00010000, 0x00010000, true},
      {0x0000FFFF, 0, false},
      {0xFFFF0000, 0xFFFF0000, true},
      {0xFFFFFFFF, 0xFFFF0000, false},
  };
  for (const auto& c : cases) {
    // The table holds raw numbers, among them ones at the edges of the two halves, so they are
    // cast to the enumeration here.
    const DuzChartInfo info = Info("/c/a.duz", "R", static_cast<DuzProductFamily>(c.family));
    EXPECT_EQ(static_cast<UInt32>(info.productFamilyGroup()), c.group) << std::hex << c.family;
    EXPECT_EQ(info.isProductInternalBasemap(), c.basemap) << std::hex << c.family;
  }
}

TEST(DuzChartInfo, TextOfTheInfo) {
  // The mount point part is empty in this text. Leading spaces of the part number are kept, which
  // is why three spaces stand before 12-3: one of the layout and two of the value.
  EXPECT_EQ(Info("/c/a.duz", "R3", DuzProductFamily_ChartCard, "  12-3", "B42").toString(),
            QStringLiteral("MountPoint:  ():: Filename: /c/a.duz  -- Part Number:   12-3 - Engineering Rev: R3"
                           " - Version Number: B42"));
  // Texts holding place markers are taken as they are.
  EXPECT_EQ(Info("/c/%2.duz", "%1", DuzProductFamily_ChartCard, "%5", "%3").toString(),
            QStringLiteral("MountPoint:  ():: Filename: /c/%2.duz  -- Part Number: %5 - Engineering Rev: %1"
                           " - Version Number: %3"));
}

TEST(DuzChartInfo, EqualByEngineeringRevisionAndFileName) {
  // Family, part number and version differ here and the two are still equal. A chart replaced
  // under the same name with the same revision is therefore not seen as another one.
  EXPECT_TRUE(Info("/c/a.duz", "R1") == Info("/c/a.duz", "R1", DuzProductFamily_MapPicker, "other", "other"));
  EXPECT_FALSE(Info("/c/a.duz", "R1") == Info("/c/a.duz", "R2"));
  EXPECT_FALSE(Info("/c/a.duz", "R1") == Info("/c/b.duz", "R1"));
  // The names are compared as text and are not resolved, so a relative name differs from an
  // absolute one.
  EXPECT_FALSE(Info("/c/a.duz", "R1") == Info("c/a.duz", "R1"));
}

// ---- Mount points ------------------------------------------------------------------

TEST_F(ChartCatalogue, MountPointsCompareByPathOrThroughTheirCanonicalFolder) {
  const QString real = MakeDir("real");
  const QString link = Link(real, "link");
  // Asked from Qt instead of taken from real, because the temporary folder may itself lie behind a
  // link and then its path is not canonical.
  const QString canonical = QFileInfo(real).canonicalFilePath();
  const DuzMountPoint mountPoint(real);
  EXPECT_EQ(mountPoint.path(), real);
  EXPECT_EQ(mountPoint.canonicalPath(), canonical);
  EXPECT_EQ(DuzMountPoint(link).canonicalPath(), canonical);

  EXPECT_TRUE(mountPoint.matches(real));
  EXPECT_TRUE(mountPoint.matches(link));
  // The text differs from the registered path but leads to the same canonical folder, which is
  // enough for a match.
  EXPECT_TRUE(mountPoint.matches(real + "/../real"));
  EXPECT_FALSE(mountPoint.matches(MakeDir("other")));
  EXPECT_FALSE(mountPoint.matches(Path("missing")));
  EXPECT_TRUE(mountPoint == DuzMountPoint(link));
  EXPECT_TRUE(DuzMountPoint(link) == mountPoint);
  EXPECT_FALSE(mountPoint == DuzMountPoint(Path("other")));

  // A folder missing when the mount point was made is known by its path alone,
  // also once it exists.
  const DuzMountPoint early(Path("later"));
  // canonicalFilePath is empty for something that does not exist. The mount point takes it when
  // constructed and does not ask again, so it stays empty after the folder is made below.
  EXPECT_TRUE(early.canonicalPath().isEmpty());
  EXPECT_TRUE(early.matches(Path("later")));
  MakeDir("later");
  const QString laterLink = Link(Path("later"), "laterlink");
  EXPECT_FALSE(early.matches(laterLink));
  // Two missing folders both have an empty canonical path. The comparison has to leave empty ones
  // out, or all missing folders would be the same mount point.
  EXPECT_FALSE(early.matches(Path("elsewhere")));
  // Nor does an empty path name it, though neither has a canonical path.
  EXPECT_FALSE(early.matches(QString()));
  EXPECT_FALSE(early == DuzMountPoint(Path("elsewhere")));
}

TEST_F(ChartCatalogue, MountPointContainsTheChartsDirectlyInIt) {
  const QString real = MakeDir("real");
  const QString link = Link(real, "link");
  MakeDir("real/sub");
  const QString chart = Put("full.duz", "real/a.duz");
  Put("full.duz", "real/sub/c.duz");
  const DuzMountPoint mountPoint(real);
  EXPECT_TRUE(mountPoint.containsChart(chart));
  // The folder part of the name is the link, which leads to the same canonical folder, so the
  // chart counts as contained under either name.
  EXPECT_TRUE(mountPoint.containsChart(link + "/a.duz"));
  // By its folder part: a file that does not exist (yet).
  EXPECT_TRUE(mountPoint.containsChart(real + "/new.duz"));
  // Only the immediate parent counts: the file lies in real/sub, not in real. The next check is
  // the other way round, with a chart one level above the mount point.
  EXPECT_FALSE(mountPoint.containsChart(real + "/sub/c.duz"));
  EXPECT_FALSE(mountPoint.containsChart(Put("full.duz", "b.duz")));

  // Neither the missing folder nor the missing file has a canonical path:
  // that names no common folder.
  const DuzMountPoint missing(Path("nowhere"));
  EXPECT_TRUE(missing.containsChart(Path("nowhere/a.duz")));
  EXPECT_FALSE(missing.containsChart(Path("elsewhere/a.duz")));
  EXPECT_FALSE(missing.containsChart(chart));
}

TEST_F(ChartCatalogue, MountPointText) {
  const QString real = MakeDir("real");
  const QString link = Link(real, "link");
  // The canonical path comes first and the path as given follows in brackets. For a missing folder
  // the first part is empty, so the text below begins with the space.
  EXPECT_EQ(DuzMountPoint(link).toString(), QFileInfo(real).canonicalFilePath() + " (" + link + ")");
  EXPECT_EQ(DuzMountPoint("/no/such/%1").toString(), QStringLiteral(" (/no/such/%1)"));
}

// ---- Registering folders -----------------------------------------------------------

TEST_F(ChartCatalogue, AFolderAddedTwiceThroughALinkIsOneMountPointAndRescanned) {
  const auto store = DuzChartStore::instance();
  const QString real = MakeDir("mmc0");
  const QString link = Link(real, "card");
  const QString a = Put("full.duz", "mmc0/a.duz");
  EXPECT_TRUE(store->add(DuzMountPoint(real)));
  EXPECT_EQ(Strs(store->chartFilenames()), Strs({a}));

  // The second add rescans: a chart put there since is found.
  const QString b = Put("v2_5.duz", "mmc0/b.duz");
  // The names expected below still begin with real, not with link: the mount point registered
  // first stays as it is, and the second add only brings its charts up to date.
  EXPECT_TRUE(store->addMountPoint(link));
  EXPECT_EQ(store->mountPointCount(), 1);
  EXPECT_EQ(Sorted(store->chartFilenames()), Strs({a, b}));
  EXPECT_TRUE(store->addMountPoint(real));
  EXPECT_EQ(store->mountPointCount(), 1);
  EXPECT_EQ(store->chartFileCount(), 2);
}

TEST_F(ChartCatalogue, AFolderAddedBeforeItExistsIsScannedOnceItHoldsCharts) {
  const auto store = DuzChartStore::instance();
  const QString folder = Path("mmc1");
  // The result is true for a folder that does not exist, as it is for one already registered. It
  // does not tell whether charts were found; chartFileCount does.
  EXPECT_TRUE(store->addMountPoint(folder));
  EXPECT_EQ(store->mountPointCount(), 1);
  EXPECT_EQ(store->chartFileCount(), 0);

  MakeDir("mmc1");
  const QString chart = Put("full.duz", "mmc1/chart.duz");
  // The stored mount point has no canonical path, as the folder was missing when it was made. It
  // is recognised by its path text, so this add finds it again and the count stays 1.
  EXPECT_TRUE(store->addMountPoint(folder));
  EXPECT_EQ(store->mountPointCount(), 1);
  EXPECT_EQ(Strs(store->chartFilenames()), Strs({chart}));
}

TEST_F(ChartCatalogue, TheScanTakesDuzFilesOfAnyCaseDirectlyInTheFolder) {
  const auto store = DuzChartStore::instance();
  const QString folder = MakeDir("card");
  const QString a = Put("full.duz", "card/a.duz");
  const QString b = Put("v2_5.duz", "card/b.DUZ");
  // A real chart under another ending, and so is the one in the subfolder below. Both could be
  // read, so it is their name and place that keep them out.
  Put("v3_12.duz", "card/notes.txt");
  MakeDir("card/sub");
  Put("v1_1234.duz", "card/sub/c.duz");
  // A folder named like a chart is no chart file.
  MakeDir("card/d.duz");
  EXPECT_TRUE(store->addMountPoint(folder));
  EXPECT_EQ(Sorted(store->chartFilenames()), Strs({a, b}));
  // Shows that the file with the upper-case ending was read itself: it is a copy of v2_5.duz,
  // whose version is 2.005.
  EXPECT_EQ(store->chartInfo(b)->toolchainVersionNumber(), QStringLiteral("2.005"));
}

TEST_F(ChartCatalogue, ChartsAreListedFolderByFolderInTheOrderAdded) {
  const auto store = DuzChartStore::instance();
  // The folder named "second" is added first, so a list sorted by name would put f1 in front and
  // fail. Within one folder the order is left open, hence the sorted comparison of the first two
  // names.
  const QString second = MakeDir("second");
  const QString first = MakeDir("first");
  const QString s1 = Put("full.duz", "second/s1.duz");
  const QString s2 = Put("full.duz", "second/s2.duz");
  const QString f1 = Put("full.duz", "first/f1.duz");
  store->addMountPoint(second);
  store->addMountPoint(first);
  EXPECT_EQ(store->mountPointCount(), 2);
  const std::vector<QString> names = store->chartFilenames();
  // Must stop the test on failure, since three elements are read by index below.
  ASSERT_EQ(names.size(), 3U);
  EXPECT_EQ(Sorted({names[0], names[1]}), Strs({s1, s2}));
  EXPECT_EQ(names[2], f1);
  EXPECT_EQ(store->rescanForDuzFiles(), 3);
  EXPECT_EQ(store->chartFilenames(), names);
}

TEST_F(ChartCatalogue, AFileThatIsNoChartIsPassedOverAndTheFolderStillScanned) {
  const auto store = DuzChartStore::instance();
  const QString folder = MakeDir("card");
  const QString good = Put("full.duz", "card/good.duz");
  Put("nodict.duz", "card/nodict.duz");
  // The file that is no chart must come before a good chart in the folder's
  // own order: named anew until it does.
  QString bad;
  // Tries bad0.duz, bad1.duz and so on, removing the last try first so that only one such file is
  // left. A scan that gave up at the first failure would then never reach good.duz.
  for (int n = 0; n < 1000; ++n) {
    if (!bad.isEmpty()) QFile::remove(bad);
    bad = PutText(QStringLiteral("card/bad%1.duz").arg(n), "not a chart at all");
    QStringList order;
    // QDirIterator does not sort, unlike QDir::entryList by default. Its names begin with the
    // folder path passed in, so they can be compared with the paths from Put and PutText.
    QDirIterator entries(folder, {QStringLiteral("*.duz")}, QDir::Files, QDirIterator::FollowSymlinks);
    while (entries.hasNext()) order.append(entries.next());
    if (order.indexOf(bad) < order.indexOf(good)) break;
  }
  const duz_test::QtMessages log;
  EXPECT_TRUE(store->addMountPoint(folder));
  EXPECT_EQ(Strs(store->chartFilenames()), Strs({good}));
  // One line for each file passed over, naming it.
  EXPECT_EQ(log.Lines().filter(bad).size(), 1);
  EXPECT_EQ(log.Lines().filter(Path("card/nodict.duz")).size(), 1);
  // good.duz is already held and the two files passed over do not count, so a further scan reports
  // nothing new.
  EXPECT_EQ(store->scanForDuzFiles(DuzMountPoint(folder)), 0);
}

TEST_F(ChartCatalogue, ScanCountsOnlyChartsNotYetHeld) {
  const auto store = DuzChartStore::instance();
  const QString folder = MakeDir("card");
  Put("full.duz", "card/a.duz");
  store->addMountPoint(folder);
  EXPECT_EQ(store->scanForDuzFiles(DuzMountPoint(folder)), 0);
  EXPECT_EQ(store->chartFileCount(), 1);
  // A chart put there since is added by a scan of the folder alone.
  const QString b = Put("full.duz", "card/b.duz");
  // The argument is a mount point made on the spot. The scan returns the number of charts it
  // added: a.duz is held already, so only b.duz counts.
  EXPECT_EQ(store->scanForDuzFiles(DuzMountPoint(folder)), 1);
  EXPECT_EQ(store->chartFileCount(), 2);
  EXPECT_EQ(store->chartFilenames().back(), b);
  EXPECT_EQ(store->scanForDuzFiles(DuzMountPoint(Path("missing"))), 0);
  // A rescan starts from an empty list and counts everything it finds, so it gives 2 where a scan
  // of the same folder would now give 0.
  EXPECT_EQ(store->rescanForDuzFiles(), 2);
}

TEST_F(ChartCatalogue, RemoveUnregistersEveryMatchingFolderAndRescans) {
  const auto store = DuzChartStore::instance();
  const QString card = MakeDir("card");
  const QString link = Link(card, "link");
  const QString other = MakeDir("other");
  Put("full.duz", "card/a.duz");
  const QString o = Put("full.duz", "other/o.duz");
  store->addMountPoint(card);
  store->addMountPoint(other);
  ASSERT_EQ(store->chartFileCount(), 2);

  // Not registered: false, and no rescan (a chart put there since stays unseen).
  Put("full.duz", "other/late.duz");
  EXPECT_FALSE(store->remove(DuzMountPoint(Path("unknown"))));
  EXPECT_EQ(store->mountPointCount(), 2);
  EXPECT_EQ(store->chartFileCount(), 2);

  // Through the link: the folder goes and the rest is rescanned.
  EXPECT_TRUE(store->remove(DuzMountPoint(link)));
  EXPECT_EQ(store->mountPointCount(), 1);
  EXPECT_EQ(Sorted(store->chartFilenames()), Strs({Path("other/late.duz"), o}));

  // Every registration of the folder goes at once.
  store->add(DuzMountPoint(other), DuzChartInfoPtr());
  ASSERT_EQ(store->mountPointCount(), 2);
  EXPECT_TRUE(store->remove(DuzMountPoint(other)));
  EXPECT_EQ(store->mountPointCount(), 0);
  EXPECT_EQ(store->chartFileCount(), 0);
}

TEST_F(ChartCatalogue, AddingAMountPointWithAChartInfoAppendsBothWithoutAScan) {
  const auto store = DuzChartStore::instance();
  const QString card = MakeDir("card");
  Put("full.duz", "card/a.duz");
  // The info names a file outside the folder it is added with. The store takes it as given, and
  // neither the file nor its place has to exist.
  const auto info = DuzChartInfoPtr::create(Info("/elsewhere/x.duz", "R1"));
  store->add(DuzMountPoint(card), info);
  EXPECT_EQ(store->mountPointCount(), 1);
  EXPECT_EQ(Strs(store->chartFilenames()), Strs({"/elsewhere/x.duz"}));
  EXPECT_EQ(store->chartInfo("/elsewhere/x.duz"), info);
  // chartInfoExists compares by value: this is a new object with the same file name and revision.
  // A different revision is not found, and a null pointer is answered with false.
  EXPECT_TRUE(store->chartInfoExists(DuzChartInfoPtr::create(Info("/elsewhere/x.duz", "R1"))));
  EXPECT_FALSE(store->chartInfoExists(DuzChartInfoPtr::create(Info("/elsewhere/x.duz", "R2"))));
  EXPECT_FALSE(store->chartInfoExists(DuzChartInfoPtr()));
  // No test either: the same folder again is a second mount point.
  store->add(DuzMountPoint(card), info);
  EXPECT_EQ(store->mountPointCount(), 2);
  EXPECT_EQ(store->chartFileCount(), 2);
  // A null chart info is not kept: every reader takes the entries as charts.
  store->add(DuzMountPoint(card), DuzChartInfoPtr());
  EXPECT_EQ(store->mountPointCount(), 3);
  EXPECT_EQ(store->chartFileCount(), 2);
  EXPECT_EQ(store->chartFilenames().size(), 2U);
  // The next rescan drops what was appended.
  EXPECT_EQ(store->rescanForDuzFiles(), 1);
  EXPECT_EQ(Strs(store->chartFilenames()), Strs({Path("card/a.duz")}));
}

// ---- Queries -----------------------------------------------------------------------

TEST_F(ChartCatalogue, ChartInfoByExactAbsoluteName) {
  const auto store = DuzChartStore::instance();
  const QString card = MakeDir("card");
  const QString a = Put("full.duz", "card/a.duz");
  store->addMountPoint(card);
  ASSERT_TRUE(store->chartInfo(a));
  EXPECT_EQ(store->chartInfo(a)->engineeringRev(), QStringLiteral("ENG-7"));
  // The relative path leads to the same file, but the lookup compares the text of the name.
  // Callers have to ask with the name in the form in which chartFilenames lists it.
  EXPECT_TRUE(store->chartInfo(QDir::current().relativeFilePath(a)).isNull());
  EXPECT_TRUE(store->chartInfo("a.duz").isNull());
  EXPECT_TRUE(store->chartInfo(Path("card/b.duz")).isNull());
  EXPECT_TRUE(store->chartInfo(QString()).isNull());
}

TEST_F(ChartCatalogue, FileNamesOfOneFolderAlsoThroughAnotherPath) {
  const auto store = DuzChartStore::instance();
  const QString card = MakeDir("card");
  const QString link = Link(card, "link");
  const QString other = MakeDir("other");
  const QString a = Put("full.duz", "card/a.duz");
  const QString b = Put("full.duz", "card/b.duz");
  Put("full.duz", "other/o.duz");
  store->addMountPoint(card);
  store->addMountPoint(other);
  EXPECT_EQ(Sorted(store->fileNamesByMountPoint(card)), Strs({a, b}));
  // The folder may be asked for through a link or with a trailing slash, but the names come back
  // under the path it was registered with.
  EXPECT_EQ(Sorted(store->fileNamesByMountPoint(link)), Strs({a, b}));
  EXPECT_EQ(Sorted(store->fileNamesByMountPoint(card + "/")), Strs({a, b}));
  EXPECT_EQ(Strs(store->fileNamesByMountPoint(other)), Strs({Path("other/o.duz")}));
  EXPECT_TRUE(store->fileNamesByMountPoint(Path("missing")).empty());
  // This is the parent of both registered folders. It holds no charts directly, so the charts
  // further down are not listed for it.
  EXPECT_TRUE(store->fileNamesByMountPoint(Q(folder_.path())).empty());
}

TEST_F(ChartCatalogue, TextAndClear) {
  const auto store = DuzChartStore::instance();
  const QString card = MakeDir("card");
  const QString a = Put("full.duz", "card/a.duz");
  store->addMountPoint(card);
  // The text of the store is the text of its charts, with a line break after the chart, also when
  // there is only one.
  EXPECT_EQ(store->toString(), store->chartInfo(a)->toString() + "\n");
  EXPECT_EQ(store->toString(),
            "MountPoint:  ():: Filename: " + a +
                "  -- Part Number:    123-45 - Engineering Rev: ENG-7 - Version Number: Build 42\n");
  store->clear();
  EXPECT_EQ(store->mountPointCount(), 0);
  EXPECT_EQ(store->chartFileCount(), 0);
  EXPECT_TRUE(store->toString().isEmpty());
  // Nothing is registered any more: a rescan finds nothing.
  EXPECT_EQ(store->rescanForDuzFiles(), 0);
}

TEST_F(ChartCatalogue, OneStoreForTheProcess) {
  const auto store = DuzChartStore::instance();
  EXPECT_EQ(DuzChartStore::instance(), store);
  // Once it exists, a store made otherwise passes the guard too.
  DuzChartStore other;
  EXPECT_EQ(other.mountPointCount(), 0);
  EXPECT_NO_THROW(other.clear());
}

// In a process of its own, in which instance() has not been called.
TEST(DuzChartStoreDeathTest, UseBeforeInstanceThrowsTheGuardTexts) {
  // In this style the child process starts the test program anew and runs only this test. A plain
  // fork would inherit a store already made by the other tests, and the guard would let the calls
  // pass.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Checks made in the child reach the parent only through its exit code, 0 if all texts agree and
  // 1 if not. The texts are printed to stderr so that a failure can be traced.
  EXPECT_EXIT(
      {
        DuzChartStore store;
        const std::string clear = ThrownBy([&] { store.clear(); });
        std::vector<std::string> guarded;
        guarded.push_back(ThrownBy([&] { store.mountPointCount(); }));
        guarded.push_back(ThrownBy([&] { store.add(DuzMountPoint("/tmp")); }));
        guarded.push_back(ThrownBy([&] { store.addMountPoint("/tmp"); }));
        guarded.push_back(ThrownBy([&] { store.remove(DuzMountPoint("/tmp")); }));
        guarded.push_back(ThrownBy([&] { store.chartFileCount(); }));
        guarded.push_back(ThrownBy([&] { store.chartFilenames(); }));
        guarded.push_back(ThrownBy([&] { store.fileNamesByMountPoint("/tmp"); }));
        guarded.push_back(ThrownBy([&] { store.chartInfo("/tmp/a.duz"); }));
        guarded.push_back(ThrownBy([&] { store.toString(); }));
        // The operations without the guard work on the store as it is.
        const bool unguarded = store.rescanForDuzFiles() == 0 && !store.chartInfoExists(DuzChartInfoPtr());
        std::fprintf(stderr, "clear: %s\n", clear.c_str());
        bool ok = clear == "Must use instance() to access" && unguarded;
        for (const std::string& text : guarded) {
          std::fprintf(stderr, "guarded: %s\n", text.c_str());
          // These texts end in a full stop while the one from clear() does not, which is why clear
          // is compared on its own above.
          ok = ok && text == "Must use instance() to access.";
        }
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace duz_chart_store_test
