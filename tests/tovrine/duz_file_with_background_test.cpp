// The open-chart set over charts of our chart writer: the settings rule of
// AddFile and the disabled layers, the basemap and the added charts by path,
// trimming by card folder, theme selection across the members, frame tiles
// of all members, the icon-table lookup and the getters of the lead chart.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRectF>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/tile_filter_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzChartStore.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"

using namespace DuzLib;
using duz_test::Q;
using duz_test::ThrownBy;
using test_support::TileFilterDouble;

namespace duz_file_with_background_test {

const char kDayUuid[] = "6c0d2f11-7a51-4e0c-9b57-1d2f3e4a5b61";
const char kNightUuid[] = "9e8d7c6b-5a49-4382-a1b0-c9d8e7f6a5b4";
const char kCardUuid[] = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const char kOtherUuid[] = "11111111-2222-4333-8444-555555555555";

// Every chart has three vector layers (One 1, Two 2, Three 3) and the base
// layer over a square of land, tiles at levels 0 to 2.
//   base, base_ini, basemap2_ini: the basemap family, without or with its own
//     "<name>.ini"; card, card_ini, test_ini: card and test charts.
//   disable2, disable1: card charts whose ini disables layer 2, layer 1.
//   east (east of 10 E, 60 S to 60 N) and north_east (100 E to 170 E, 10 N
//     to 60 N) for the frame tiles; base covers 170 W to 170 E.
//   theme_a, theme_c: themes Day and Broken without symbol tables;
//   theme_bad: Broken has a point symbol table only, which fails.
//   icon_a (Day's icon table DAY), icon_b (Day: DAY, Night: NIGHT).
//   cards/k1 (icon table CARD), cards/k2: charts in a card folder.
//   sizes: tile sizes 512 (base), 1024 (card), 2048 (east).
//   card categories Rocks, Wrecks; east categories Lights and find-nearest
//     categories Buoys, Lights.
const char* const kCharts = R"PY(
import duzgen

def write(d, folder=''):
    os.makedirs(os.path.join(out, folder), exist_ok=True)
    for n, data in duzgen.build(d).items():
        with open(os.path.join(out, folder, n), 'wb') as f: f.write(data)

def square(w, s, e, n):
    return {'type': 'Polygon', 'coordinates': [[[w, s], [e, s], [e, n], [w, n], [w, s]]]}

def chart(name, family='card', ini=None, cover=(-170, -80, 170, 80), tile=256, folder='', **more):
    layers = [{'id': 'L%d' % i, 'name': n, 'type': 'vector', 'levels': [0, 2], 'zorder': float(i)}
              for i, n in ((1, 'One'), (2, 'Two'), (3, 'Three'))]
    d = {'name': name, 'family': family, 'levels': [0, 2], 'header': {'TileSize': tile},
         'definitions': [{'name': 'Land', 'type': 100, 'area': 0}], 'layers': layers,
         'features': [{'definition': 'Land', 'layer': l['id'], 'geometry': square(*cover)} for l in layers]
                     + [{'definition': 'Land', 'geometry': square(*cover)}]}
    if ini is not None:
        d['settings'] = ini
        d['settings_file'] = name + '.ini'
    d.update(more)
    write(d, folder)

chart('base', family='basemap', tile=512)
chart('base_ini', family='basemap', ini={'default_line_offset': 7})
chart('basemap2_ini', family='basemap', ini={'default_line_offset': 8})
chart('card', tile=1024, categories=['Rocks', 'Wrecks'])
chart('card_ini', ini={'default_line_offset': 9})
chart('test_ini', family='test', ini={'default_line_offset': 10})
chart('disable2', ini={'disabled_layers': 2})
chart('disable1', ini={'disabled_layers': 1})
chart('east', cover=(10, -60, 170, 60), tile=2048, categories=['Lights'], find_nearest_categories=['Buoys', 'Lights'])
chart('north_east', cover=(100, 10, 170, 60))

COLOURS = ['NODTA', 'LANDA']
def themed(name, themes, **more):
    chart(name, presentation=dict({'colours': COLOURS, 'themes': {t: {'LANDA': [i, i, i]} for i, t in enumerate(themes)},
                                   'vector_options': {'background': 'LANDA'}}, **more))
themed('theme_a', ['Day', 'Broken'])
themed('theme_c', ['Day', 'Broken'])
themed('theme_bad', ['Day', 'Broken'], vector_symbols=[
    {'theme': 'Day', 'kind': 'point', 'records': [{'name': 'BOYCAR01', 'svg': 'DaySvgBoy'}]},
    {'theme': 'Day', 'kind': 'line', 'records': []},
    {'theme': 'Day', 'kind': 'area', 'records': []},
    {'theme': 'Broken', 'kind': 'point', 'records': [{'name': 'BOYCAR01', 'svg': 'BrokenSvgBoy'}]}])
themed('icon_a', ['Day'], icon_tables=[{'theme': 'Day', 'uuid': 'DAY', 'icons': [{'size': [2, 2]}]}])
themed('icon_b', ['Day', 'Night'], icon_tables=[{'theme': 'Day', 'uuid': 'DAY', 'icons': [{'size': [2, 2]}]},
                                               {'theme': 'Night', 'uuid': 'NIGHT', 'icons': [{'size': [3, 2]}]}])
def carded(name, **more):
    chart(name, folder='cards', presentation=dict({'colours': COLOURS, 'themes': {'Day': {'LANDA': [5, 5, 5]}},
                                                   'vector_options': {'background': 'LANDA'}}, **more))
carded('k1', icon_tables=[{'theme': 'Day', 'uuid': 'CARD', 'icons': [{'size': [2, 2]}]}])
carded('k2')
)PY";

class OpenChartSet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    charts_ = new duz_test::ChartFolder();
    std::string snippet = kCharts;
    for (const auto& [word, uuid] : std::vector<std::pair<std::string, std::string>>{
             {"'DAY'", kDayUuid}, {"'NIGHT'", kNightUuid}, {"'CARD'", kCardUuid}}) {
      for (size_t at = snippet.find(word); at != std::string::npos; at = snippet.find(word)) {
        snippet.replace(at, word.size(), "'" + uuid + "'");
      }
    }
    bool ok = false;
    const std::string printed = charts_->Write(snippet, &ok);
    ASSERT_TRUE(ok) << printed;
  }
  static void TearDownTestSuite() {
    delete charts_;
    charts_ = nullptr;
  }
  // Every test starts and ends with an empty catalogue.
  void SetUp() override { DuzChartStore::instance()->clear(); }
  void TearDown() override { DuzChartStore::instance()->clear(); }

  static QString Path(const std::string& name) { return Q(charts_->file(name + ".duz")); }
  static QString CardFolder() { return Q(charts_->file("cards")); }
  static DuzFilePtr Open(const std::string& name) { return DuzFile::Create(DuzFileSourceFile::Create(Path(name))); }
  static DuzSettingsPtr SettingsOf(const DuzFilePtr& file) { return file->m_pfileSource->GetDuzSettings(); }
  static QString NameOf(const DuzFilePtr& file) { return QFileInfo(file->m_pfileSource->GetFilename()).baseName(); }
  static std::vector<std::string> Names(const DuzFileWithBackground& set) {
    std::vector<std::string> out;
    for (const DuzFilePtr& file : set.m_duzFiles) out.push_back(NameOf(file).toStdString());
    return out;
  }
  static DuzFileWithBackgroundPtr SetOf(const std::vector<DuzFilePtr>& files) {
    const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
    for (const DuzFilePtr& file : files) set->AddFile(file);
    return set;
  }

  static duz_test::ChartFolder* charts_;
};
duz_test::ChartFolder* OpenChartSet::charts_ = nullptr;

// ---- Creation and the settings rule ----------------------------------------------------

TEST_F(OpenChartSet, ANewSetIsEmptyWithDefaultSettingsAndKnowsItself) {
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  EXPECT_EQ(set->m_self.toStrongRef(), set);
  EXPECT_EQ(set->GetFileCount(), 0);
  ASSERT_TRUE(set->GetDuzSettings());
  EXPECT_FALSE(set->GetDuzSettings()->m_duzIniFound);
  EXPECT_EQ(set->GetDuzSettings()->m_defaultLineOffset, -1);
  EXPECT_TRUE(set->m_uuidToFilePtr.isEmpty());
}

TEST_F(OpenChartSet, TheFirstChartDonatesItsSettingsEvenWithoutAnIni) {
  for (const std::string name : {"base", "card", "base_ini", "card_ini"}) {
    SCOPED_TRACE(name);
    const DuzFilePtr file = Open(name);
    const DuzFileWithBackgroundPtr set = SetOf({file});
    // The very object of the chart's source: shared, not copied.
    EXPECT_EQ(set->GetDuzSettings(), SettingsOf(file));
  }
}

TEST_F(OpenChartSet, SettingsFromAnIniGiveWayOnlyToAChartOfNoBasemapFamilyWithItsOwnIni) {
  struct Case {
    const char* second;
    bool adopted;
  };
  const Case cases[] = {
      {"basemap2_ini", false},  // an internal basemap's own ini is not taken
      {"card", false},          // a card chart without an ini
      {"card_ini", true},       // a card chart (0x00030001) with its own
      {"test_ini", true},       // any family but the basemap's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    const DuzFilePtr first = Open("base_ini");
    const DuzFilePtr second = Open(c.second);
    const DuzFileWithBackgroundPtr set = SetOf({first, second});
    ASSERT_EQ(set->GetFileCount(), 2);
    EXPECT_EQ(set->GetDuzSettings(), c.adopted ? SettingsOf(second) : SettingsOf(first));
  }
  // Defaults (no ini) are always replaced, by a basemap's too.
  const DuzFileWithBackgroundPtr set = SetOf({Open("base"), Open("basemap2_ini")});
  EXPECT_EQ(set->GetDuzSettings()->m_defaultLineOffset, 8);

  // One object: a change through the chart's source is the set's.
  const DuzFilePtr card = Open("card_ini");
  const DuzFileWithBackgroundPtr shared = SetOf({Open("base_ini"), card});
  SettingsOf(card)->m_renderFishing = false;
  EXPECT_FALSE(shared->GetDuzSettings()->m_renderFishing);
}

TEST_F(OpenChartSet, DisabledLayersApplyToEveryMemberAndEarlierOnesAreNotEnabledAgain) {
  const DuzFilePtr base = Open("base_ini");
  const DuzFilePtr two = Open("disable2");
  const DuzFilePtr one = Open("disable1");
  base->setLayerDisabled(3);
  const DuzFileWithBackgroundPtr set = SetOf({base});
  // The new chart's layers are all enabled first.
  EXPECT_TRUE(base->layerEnabled(3));
  set->AddFile(two);
  for (const DuzFilePtr& file : {base, two}) {
    EXPECT_TRUE(file->layerEnabled(1));
    EXPECT_FALSE(file->layerEnabled(2));
    EXPECT_TRUE(file->layerEnabled(3));
  }
  set->AddFile(one);
  EXPECT_EQ(set->GetDuzSettings(), SettingsOf(one));
  const std::vector<std::vector<bool>> enabled = {{false, false, true}, {false, false, true}, {false, true, true}};
  for (size_t m = 0; m < 3; ++m) {
    for (int layer = 1; layer <= 3; ++layer) {
      EXPECT_EQ(set->GetFile(static_cast<int>(m))->layerEnabled(layer), enabled[m][layer - 1])
          << "member " << m << " layer " << layer;
    }
  }
}

TEST_F(OpenChartSet, AChartWithoutSourceKeepsTheSettingsAndANullChartIsNotAdded) {
  const DuzFilePtr base = Open("base_ini");
  const DuzFileWithBackgroundPtr set = SetOf({base});
  set->AddFile(DuzFile::Create());
  EXPECT_EQ(set->GetFileCount(), 2);
  EXPECT_EQ(set->GetDuzSettings(), SettingsOf(base));
  set->AddFile(DuzFilePtr());
  set->AddFile(DuzFilePtr(), DuzTileMapPtr());
  EXPECT_EQ(set->GetFileCount(), 2);
  // The walks over the members still work.
  QMultiMap<float, DuzTileId> distances;
  EXPECT_FALSE(set->GetFrameTiles(QSharedPointer<TileFilterDouble>::create(QRectF(0, 0, 1, 1), 1, QPointF(0.5, 0.5)),
                                  distances)
                   .empty());
  EXPECT_TRUE(set->SelectTheme("Day"));
}

TEST_F(OpenChartSet, InitEmptiesTheMembersAndSettingsButKeepsTheUuidMap) {
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  set->SetBasemap(Path("icon_a"));
  set->AddFile(Open("card_ini"));
  ASSERT_TRUE(set->GetDuzSettings()->m_duzIniFound);
  const auto uuids = set->m_uuidToFilePtr;
  ASSERT_TRUE(uuids.contains(QUuid(kDayUuid)));
  set->init();
  EXPECT_EQ(set->GetFileCount(), 0);
  EXPECT_FALSE(set->GetDuzSettings()->m_duzIniFound);
  EXPECT_EQ(set->m_uuidToFilePtr, uuids);
}

TEST_F(OpenChartSet, DisplayResolutionReachesTheSetAndEveryMembersSource) {
  const DuzFilePtr base = Open("base_ini");
  const DuzFilePtr card = Open("card");
  const DuzFileWithBackgroundPtr set = SetOf({base, card});
  set->SetDisplayPixelsPerMeter(4321);
  EXPECT_EQ(set->GetDisplayPixelsPerMeter(), 4321);
  EXPECT_EQ(SettingsOf(base)->m_displayPixelsPerMeter, 4321);
  EXPECT_EQ(SettingsOf(card)->m_displayPixelsPerMeter, 4321);
}

// ---- Basemap and added charts by path ----------------------------------------------------

TEST_F(OpenChartSet, SetBasemapOpensOncePerPathAndReplacesPositionZeroOnly) {
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  set->SetBasemap(Path("icon_a"));
  ASSERT_EQ(set->GetFileCount(), 1);
  const DuzFilePtr first = set->GetFile(0);
  EXPECT_EQ(set->m_uuidToFilePtr.value(QUuid(kDayUuid)), first);
  set->SetBasemap(Path("icon_a"));
  EXPECT_EQ(set->GetFile(0), first);  // not opened again

  set->SetMap(Path("card"));
  set->SetMap(Path("east"));
  const DuzFilePtr card = set->GetFile(1);
  const DuzFilePtr east = set->GetFile(2);
  set->SetBasemap(Path("base"));
  EXPECT_EQ(Names(*set), (std::vector<std::string>{"base", "card", "east"}));
  EXPECT_EQ(set->GetFile(1), card);
  EXPECT_EQ(set->GetFile(2), east);
  // The replaced basemap's entries stay.
  EXPECT_EQ(set->m_uuidToFilePtr.value(QUuid(kDayUuid)), first);
  // Neither adopts settings nor touches layers.
  EXPECT_FALSE(set->GetDuzSettings()->m_duzIniFound);

  // A path that is no chart: the failure passes and the set is unchanged.
  const QString text = Q(charts_->file("note.duz"));
  {
    QFile note(text);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("not a chart");
  }
  EXPECT_THROW(set->SetBasemap(text), std::exception);
  EXPECT_THROW(set->SetBasemap(Q(charts_->file("missing.duz"))), std::exception);
  EXPECT_EQ(Names(*set), (std::vector<std::string>{"base", "card", "east"}));
}

TEST_F(OpenChartSet, SetMapNeedsABasemapAndDropsWhatCannotBeOpened) {
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  EXPECT_EQ(ThrownBy([&] { set->SetMap(Path("card")); }), "Must specify a basemap first");
  EXPECT_EQ(set->GetFileCount(), 0);

  set->SetBasemap(Path("base"));
  const QString text = Q(charts_->file("setmap_note.duz"));
  {
    QFile note(text);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("not a chart");
  }
  EXPECT_NO_THROW(set->SetMap(text));
  EXPECT_NO_THROW(set->SetMap(Q(charts_->file("missing.duz"))));
  EXPECT_NO_THROW(set->SetMap(CardFolder()));  // a folder without a duz.ini
  EXPECT_EQ(Names(*set), (std::vector<std::string>{"base"}));

  // The same chart may be added twice; its uuids map to the later copy.
  set->SetMap(Path("icon_b"));
  set->SetMap(Path("icon_b"));
  EXPECT_EQ(Names(*set), (std::vector<std::string>{"base", "icon_b", "icon_b"}));
  EXPECT_NE(set->GetFile(1), set->GetFile(2));
  EXPECT_EQ(set->m_uuidToFilePtr.value(QUuid(kNightUuid)), set->GetFile(2));
}

TEST_F(OpenChartSet, RemoveMountPointTakesOutTheCardChartsButNeverTheBasemap) {
  DuzChartStore::instance()->addMountPoint(CardFolder());
  const DuzFileWithBackgroundPtr set = DuzFileWithBackground::Create();
  set->SetBasemap(Path("base"));
  set->SetMap(CardFolder() + "/k1.duz");
  set->SetMap(Path("card"));
  set->SetMap(CardFolder() + "/k2.duz");
  set->SetMap(Path("east"));
  ASSERT_EQ(Names(*set), (std::vector<std::string>{"base", "k1", "card", "k2", "east"}));
  const DuzFilePtr card = set->GetFile(2);
  ASSERT_TRUE(set->m_uuidToFilePtr.contains(QUuid(kCardUuid)));
  set->RemoveMountPoint(CardFolder());
  EXPECT_EQ(Names(*set), (std::vector<std::string>{"base", "card", "east"}));
  EXPECT_EQ(set->GetFile(1), card);
  EXPECT_FALSE(set->m_uuidToFilePtr.contains(QUuid(kCardUuid)));

  // A folder the catalogue does not know removes nothing.
  set->RemoveMountPoint(Q(charts_->path()));
  EXPECT_EQ(set->GetFileCount(), 3);

  // The basemap stays even when it lies in the folder; a chart added twice
  // goes twice.
  const DuzFileWithBackgroundPtr carded = DuzFileWithBackground::Create();
  carded->SetBasemap(CardFolder() + "/k1.duz");
  carded->SetMap(CardFolder() + "/k2.duz");
  carded->SetMap(Path("card"));
  carded->SetMap(CardFolder() + "/k2.duz");
  carded->RemoveMountPoint(CardFolder());
  EXPECT_EQ(Names(*carded), (std::vector<std::string>{"k1", "card"}));
}

// ---- Themes -------------------------------------------------------------------------------

TEST_F(OpenChartSet, SelectThemeStopsAtTheFirstMemberLackingTheTheme) {
  // What a member's presentation holds once Broken is selected in it alone.
  const auto brokenIndex = [](const std::string& name) {
    const DuzFilePtr alone = Open(name);
    EXPECT_TRUE(alone->SelectTheme("Broken"));
    return alone->GetPresentation()->m_themeNameIndex;
  };
  const int brokenA = brokenIndex("theme_a");
  const int brokenC = brokenIndex("theme_c");

  const DuzFileWithBackgroundPtr set = SetOf({Open("theme_a"), Open("theme_bad"), Open("theme_c")});
  const int beforeA = set->GetPresentation(0)->m_themeNameIndex;
  const int beforeC = set->GetPresentation(2)->m_themeNameIndex;
  ASSERT_NE(beforeA, brokenA);
  ASSERT_NE(beforeC, brokenC);
  EXPECT_FALSE(set->SelectTheme("Broken"));
  EXPECT_EQ(set->GetPresentation(0)->m_themeNameIndex, brokenA);  // the basemap switched
  EXPECT_EQ(set->GetPresentation(2)->m_themeNameIndex, beforeC);  // the third was not asked

  const DuzFileWithBackgroundPtr good = SetOf({Open("theme_a"), Open("theme_c")});
  EXPECT_TRUE(good->SelectTheme("Broken"));
  EXPECT_EQ(good->GetPresentation(1)->m_themeNameIndex, brokenC);
  EXPECT_TRUE(DuzFileWithBackground::Create()->SelectTheme("Day"));
}

// ---- Frame tiles --------------------------------------------------------------------------

TEST_F(OpenChartSet, FrameTilesOfAnIdComeFromTheLatestChartThatHasIt) {
  const DuzFilePtr base = Open("base");
  const DuzFilePtr east = Open("east");
  const DuzFilePtr northEast = Open("north_east");
  const DuzFileWithBackgroundPtr set = SetOf({base, east, northEast});
  const auto filter = QSharedPointer<TileFilterDouble>::create(QRectF(0, 0, 1, 1), 2, QPointF(0.5, 0.5));
  QMultiMap<float, DuzTileId> distances;
  const auto tiles = set->GetFrameTiles(filter, distances);

  // (3, 1): all three charts; (2, 1): base and east; (0, 0): base alone.
  // The grouping keeps one chart per id, the latest added that has it.
  const std::vector<std::pair<DuzTileId, DuzFilePtr>> expected = {
      {DuzTileId(3, 1, 2), northEast}, {DuzTileId(2, 1, 2), east}, {DuzTileId(0, 0, 2), base}};
  for (const auto& [id, file] : expected) {
    SCOPED_TRACE(id.ToString().toStdString());
    const auto found = tiles.find(id);
    ASSERT_NE(found, tiles.end());
    // One frame tile per enabled layer with tiles, in that chart's map order.
    QMultiMap<float, DuzTileId> own;
    size_t layers = 0;
    for (const auto& map : file->GetLayeredFrameTiles(filter, own)) {
      for (auto entry = map.cbegin(); entry != map.cend(); ++entry) layers += *entry.key().m_tileId == id ? 1 : 0;
    }
    ASSERT_GT(layers, 0U);
    ASSERT_EQ(found->second.size(), layers);
    for (const DuzFrameTilePtr& tile : found->second) EXPECT_EQ(tile->getFile(), file);
  }

  // Every member added its (distance, id) pairs to the one map, each pair
  // once.
  std::set<std::pair<float, DuzTileId>> pairs;
  for (const DuzFilePtr& file : {base, east, northEast}) {
    QMultiMap<float, DuzTileId> own;
    file->GetLayeredFrameTiles(filter, own);
    for (auto entry = own.cbegin(); entry != own.cend(); ++entry) pairs.emplace(entry.key(), entry.value());
  }
  std::set<std::pair<float, DuzTileId>> together;
  for (auto entry = distances.cbegin(); entry != distances.cend(); ++entry) {
    EXPECT_TRUE(together.emplace(entry.key(), entry.value()).second) << "a pair twice";
  }
  EXPECT_EQ(together, pairs);
  EXPECT_EQ(tiles.size(), 16U);

  // An empty set: nothing, and the distance map untouched.
  QMultiMap<float, DuzTileId> untouched;
  untouched.insert(1.0F, DuzTileId(1, 1, 1));
  EXPECT_TRUE(DuzFileWithBackground::Create()->GetFrameTiles(filter, untouched).empty());
  EXPECT_EQ(untouched.size(), 1);
}

// ---- Icon tables ----------------------------------------------------------------------------

TEST_F(OpenChartSet, IconTableLookupRebuildsTheMapAndLeavesNullForUnknownUuids) {
  const DuzFilePtr a = Open("icon_a");
  const DuzFilePtr b = Open("icon_b");
  const DuzFileWithBackgroundPtr set = SetOf({a, b});
  EXPECT_TRUE(set->m_uuidToFilePtr.isEmpty());  // AddFile registers nothing

  EXPECT_EQ(set->GetFileFromIconTableUuid(QUuid(kDayUuid)), b);  // both hold it: the later
  EXPECT_EQ(set->GetFileFromIconTableUuid(QUuid(kNightUuid)), b);
  EXPECT_EQ(set->m_uuidToFilePtr.value(QUuid(kDayUuid)), b);

  EXPECT_TRUE(set->GetFileFromIconTableUuid(QUuid(kOtherUuid)).isNull());
  ASSERT_TRUE(set->m_uuidToFilePtr.contains(QUuid(kOtherUuid)));
  EXPECT_TRUE(set->m_uuidToFilePtr.value(QUuid(kOtherUuid)).isNull());
  // The null entry does not stop a later search.
  const DuzFilePtr card = Open("icon_a");
  set->m_uuidToFilePtr.insert(QUuid(kDayUuid), DuzFilePtr());
  EXPECT_EQ(set->GetFileFromIconTableUuid(QUuid(kDayUuid)), b);
  // A known entry answers without a search.
  set->m_uuidToFilePtr.insert(QUuid(kNightUuid), card);
  EXPECT_EQ(set->GetFileFromIconTableUuid(QUuid(kNightUuid)), card);
  EXPECT_TRUE(DuzFileWithBackground::Create()->GetFileFromIconTableUuid(QUuid(kDayUuid)).isNull());
}

// ---- Tile size, layers and categories ---------------------------------------------------------

TEST_F(OpenChartSet, TheLeadChartAnswersAndAnEmptySetThrows) {
  const DuzFileWithBackgroundPtr empty = DuzFileWithBackground::Create();
  EXPECT_EQ(ThrownBy([&] { empty->TileSize(); }), "Must specify a basemap first");
  EXPECT_EQ(ThrownBy([&] { empty->GetTileLayers(); }), "No files have been associated");
  EXPECT_EQ(ThrownBy([&] { empty->GetTileLayerNames(); }), "No files have been associated");
  EXPECT_EQ(ThrownBy([&] { empty->GetTileLayerCount(); }), "No files have been associated");
  EXPECT_EQ(ThrownBy([&] { empty->GetLayerIndex("One"); }), "No files have been associated");
  EXPECT_EQ(ThrownBy([&] { empty->GetLayerZOrder("One"); }), "No files have been associated");
  EXPECT_EQ(ThrownBy([&] { empty->GetFeatureCategoryCount(); }), "No files have been associated");
  EXPECT_EQ(ThrownBy([&] { empty->GetFindNearestCategoryMaskByName("Buoys"); }), "No files have been associated");

  const DuzFilePtr base = Open("base");
  const DuzFilePtr card = Open("card");
  const DuzFilePtr east = Open("east");
  const DuzFileWithBackgroundPtr set = SetOf({base});
  EXPECT_EQ(set->TileSize(), 512);
  set->AddFile(card);
  EXPECT_EQ(set->TileSize(), 1024);
  set->AddFile(east);
  EXPECT_EQ(set->TileSize(), 1024);  // position 1, not the last

  card->setZOrder("Two", 7.5F);
  EXPECT_EQ(set->GetLayerZOrder("Two"), 7.5F);
  EXPECT_EQ(set->GetLayerZOrder("Two", 0), 2.0F);
  EXPECT_EQ(set->GetLayerIndex("Three"), 3);
  EXPECT_EQ(set->GetLayerIndex("Nothing", 2), -1);
  EXPECT_EQ(set->GetTileLayerCount(), 4);
  EXPECT_EQ(set->GetTileLayerCount(2), 4);
  EXPECT_EQ(set->GetTileLayerNames(), (std::vector<QString>{"Base Layer", "One", "Three", "Two"}));
  EXPECT_EQ(set->GetTileLayers().zOrder("Two"), 7.5F);
  EXPECT_EQ(set->GetTileLayers(0).zOrder("Two"), 2.0F);
  EXPECT_EQ(set->GetTileLayerNames(1), set->GetTileLayerNames());

  // The categories are the last member's.
  EXPECT_EQ(set->GetFeatureCategoryCount(), 1);
  EXPECT_EQ(set->GetFeatureCategoryAt(0), "Lights");
  EXPECT_EQ(set->GetFeatureCategoryMaskAt(0), 1U);
  EXPECT_EQ(set->GetFeatureCategoryMaskByName("Lights"), 1U);
  EXPECT_EQ(set->GetFeatureCategoryMaskByName("Rocks"), 0U);
  EXPECT_EQ(set->GetFindNearestCategoryCount(), 2);
  EXPECT_EQ(set->GetFindNearestCategoryAt(1), "Lights");
  EXPECT_EQ(set->GetFindNearestCategoryMaskAt(1), 2U);
  EXPECT_EQ(set->GetFindNearestCategoryMaskByName("Buoys"), 1U);
  set->AddFile(card);
  EXPECT_EQ(set->GetFeatureCategoryCount(), 2);
  EXPECT_EQ(set->GetFeatureCategoryAt(1), "Wrecks");
  EXPECT_EQ(set->GetFindNearestCategoryCount(), 0);
  EXPECT_EQ(set->GetPresentation(0), base->GetPresentation());
}

}  // namespace duz_file_with_background_test
