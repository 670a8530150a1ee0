// Information at a position through the engine interface: the point search
// (radius, level, scale factors, ten items nearest first, the station kept),
// the item getters with their icon copies and capped text lines, and the
// station state shared with the 24-hour series.
//
// The charts come from our chart writer: a basemap carrying five tide
// stations, and the harbour chart (four stations) with groups of point
// objects east of one centre at 60 N, 10 E, where a ground metre is two Web
// Mercator metres:
//   A (the centre): a tide station item (object index 1) 20 m east, then
//     eleven buoys 30 to 130 m east, 10 m apart;
//   B (5 km east): points 190 and 210 m east;
//   C (10 km east): a tide-and-current item of object index 0 (10 m), a
//     current item of index 2 (30 m), a tide item of index 4 (60 m: only the
//     basemap has five stations) and one of index 7 (80 m: no chart has it);
//   E (15 km east): a tide-and-current item of index 1;
//   F (25 km east): a current item of index 3, a station the harbour chart
//     (four stations) cannot read.
// Offsets are Web Mercator metres.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_interface_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/WebMercator.h"

using namespace DuzLib;

namespace duz_interface_query_test {
namespace {

using duz_interface_support::DuzKeptTideStation;
using duz_interface_support::rGetKeptTideStation;

constexpr double kLat = 60.0;
constexpr double kLon = 10.0;

const char* const kCharts = R"PY(
import duzgen, math

R_EARTH = 6378137.0
CX = R_EARTH * math.radians(10.0)
CY = R_EARTH * math.log(math.tan(math.pi / 4 + math.radians(60.0) / 2))

def at(east):
    return {'type': 'Point', 'crs': 'm', 'coordinates': [CX + east, CY]}

def station(ident, name, current=0xFFFFFFFF):
    return struct.pack('<iIIIddHHIIIIII4x', 64, ident, name, 0xFFFFFFFF, 60.0, 10.0, 0, 0, 0xFFFFFFFF,
                       0xFFFFFFFF, 0xFFFFFFFF, current, 0xFFFFFFFF, 0xFFFFFFFF)

# A current series of an encoding no reader knows (0x7777): the station
# naming it cannot be read.
UNKNOWN = struct.pack('<HHI', 48, 0x7777, 0) + bytes(48)

def tides(names, unreadable=()):
    texts = []
    records = b''
    for i, n in enumerate(names):
        records += station(len(texts), len(texts) + 1, 1 if i in unreadable else 0xFFFFFFFF)
        texts += ['ID%d' % i, n]
    return [{'id': 2305, 'hex': records.hex()},
            {'id': 2304, 'hex': R.dictionary_payload(texts, language=0).hex()},
            {'id': 2306, 'hex': R.dictionary_payload([b'', UNKNOWN], language=0).hex()}]

def write(d, folder):
    os.makedirs(os.path.join(out, folder), exist_ok=True)
    duzgen.write_files(duzgen.build(d), os.path.join(out, folder))

NAME = {'name': 'Name', 'flags': 'Name'}
INDEX = {'name': 'ObjIdx', 'flags': 'ObjectIndex'}
presentation = {'colours': ['LANDA'], 'themes': {'Day': {'LANDA': [1, 2, 3]}},
                'points': [{'icon': 0, 'display_name': 'Buoy'}],
                'icon_tables': [{'theme': 'Day', 'uuid': True, 'icons': [{'size': [3, 2]}]}],
                'vector_options': {'background': 'LANDA'}}
definitions = [
    {'name': 'Buoy', 'point': 0, 'data_credit': 'Surveyed 2024',
     'attributes': [NAME, {'name': 'Colour', 'flags': 'String'}]},
    {'name': 'Plain', 'point': -1, 'attributes': [NAME]},
    {'name': 'Tide', 'type': 7, 'point': -1, 'attributes': [NAME, INDEX, {'name': 'Colour', 'flags': 'String'}]},
    {'name': 'Current', 'type': 8, 'point': -1, 'attributes': [NAME, INDEX]},
    {'name': 'TideCurrent', 'type': 9, 'point': -1, 'attributes': [NAME, INDEX]},
]
def f(definition, name, east, **values):
    values['Name'] = name
    return {'definition': definition, 'values': values, 'geometry': at(east)}

features = [f('Tide', 'Tide One', 20, ObjIdx=1, Colour='white')]
features += [f('Buoy', 'b%02d' % k, 20 + 10 * k, Colour='red') for k in range(11, 0, -1)]
features += [f('Plain', 'near', 5000 + 190), f('Plain', 'far', 5000 + 210)]
features += [f('TideCurrent', 'tc0', 10000 + 10, ObjIdx=0), f('Current', 'cur2', 10000 + 30, ObjIdx=2),
             f('Tide', 'tide4', 10000 + 60, ObjIdx=4), f('Tide', 'tide7', 10000 + 80, ObjIdx=7)]
features += [f('TideCurrent', 'tc1', 15000 + 10, ObjIdx=1)]
features += [f('Current', 'cur3', 25000 + 10, ObjIdx=3)]

write({'name': 'base', 'family': 'basemap', 'levels': [0, 0],
       'extra_blocks': tides(['Base %d' % i for i in range(5)])}, 'base')
write({'name': 'harbour', 'family': 'card', 'levels': [0, 0], 'encoding': 'U32',
       'zorders': [{'name': 'Base', 'zorder': 0.0}], 'presentation': presentation,
       'settings': {'default_theme': 'Day'}, 'definitions': definitions, 'features': features,
       'extra_blocks': tides(['Harbour %d' % i for i in range(4)], unreadable=[3])}, 'harbour')
harbour = {'name': 'harbour', 'family': 'card', 'levels': [0, 0], 'encoding': 'U32',
           'zorders': [{'name': 'Base', 'zorder': 0.0}], 'presentation': presentation,
           'settings': {'default_theme': 'Day'}, 'definitions': definitions, 'features': features}
os.makedirs(os.path.join(out, 'damaged'), exist_ok=True)
duzgen.write_files(duzgen.build(harbour, damage='tile_object_count_too_large'), os.path.join(out, 'damaged'))
print('written')
)PY";

// Degrees of a point `east` Web Mercator metres east of the centre.
double LonEast(double east) {
  return WebMercator::XToLon(WebMercator::LonToX(kLon, false) + east);
}

// Names of the items of the last search, in order.
std::vector<std::string> Names() {
  std::vector<std::string> out;
  if (!m_QueryResult) return {"<none>"};
  for (const DuzQueryItem& item : *m_QueryResult) out.push_back(item.name.toStdString());
  return out;
}

// The kept station's name, or "" without one.
std::string KeptName() {
  const DuzKeptTideStation kept = rGetKeptTideStation();
  return kept.station ? kept.station->m_name.toStdString() : std::string();
}

// A 2 x 2 ARGB32 icon: red top left, a half-transparent colour top right,
// green bottom left, blue bottom right.
DuzQImagePtr FourPixelIcon() {
  auto icon = DuzQImagePtr::create(2, 2, QImage::Format_ARGB32);
  icon->setPixel(0, 0, 0xFFFF0000u);
  icon->setPixel(1, 0, 0x80102030u);
  icon->setPixel(0, 1, 0xFF00FF00u);
  icon->setPixel(1, 1, 0xFF0000FFu);
  return icon;
}

// Items put straight into the result list.
void UseItems(std::vector<DuzQueryItem> items) { m_QueryResult = DuzQueryItemsPtr::create(std::move(items)); }

DuzQueryItem Item(const QString& name, DuzFeatureTypes type = DuzFeatureTypes_General) {
  DuzQueryItem item;
  item.name = name;
  item.featureType = type;
  return item;
}

std::string Bytes(const ICON* slot) {
  const auto* p = static_cast<const unsigned char*>(slot->pBitmap);
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(slot->nWidth * slot->nHeight * 4));
}

// ---- Search through the charts ----

class InterfaceQuery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    charts_ = new duz_test::ChartFolder();
    bool ok = false;
    printed_ = new std::string(charts_->Write(kCharts, &ok));
    ok_ = ok;
  }
  static void TearDownTestSuite() {
    delete charts_;
    delete printed_;
    charts_ = nullptr;
    printed_ = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(ok_) << *printed_; }

  // The chart task's set-up: the engine, the chart folders, the open-chart
  // set (the basemap first, the harbour chart last).
  static void OpenCharts() {
    vInitQt();
    vInitDuzChart();
    vAddMapFilePath(charts_->file("base").c_str(), nullptr);
    vAddMapFilePath(charts_->file("harbour").c_str(), nullptr);
    vUpdateDuzChartSource();
    ASSERT_TRUE(m_pDuzFileWithBackground);
    ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 2);
  }

  // A search `east` Mercator metres east of the centre; `radius` ground metres.
  static BOOLEAN SearchAt(double east, double radius, int shift = 0) {
    return bProximitySearch(kLat, LonEast(east), radius, 1.0, shift);
  }

  duz_interface_support::InterfaceGuard guard_;
  inline static duz_test::ChartFolder* charts_ = nullptr;
  inline static std::string* printed_ = nullptr;
  inline static bool ok_ = false;
};

TEST_F(InterfaceQuery, WithoutAnOpenChartSetTheSearchFindsNothingAndForgetsTheLast) {
  // What a search before left behind: items, an icon and a station.
  DuzQueryItem old = Item("old");
  old.icon = FourPixelIcon();
  UseItems({old});
  const DuzQueryItemsPtr list = m_QueryResult;
  ASSERT_NE(pGetIcon(0), nullptr);
  {
    const std::lock_guard<std::mutex> lock(m_tideStationMutex);
    currentTideStation = DuzTideStationPtr::create();
    eTideStationType = DuzFeatureTypes_TideStation;
  }
  m_pDuzFileWithBackground.reset();

  EXPECT_EQ(bProximitySearch(kLat, kLon, 100.0, 1.0, -18000), FALSE);
  EXPECT_EQ(u32GetQueryResultCount(), 0u);
  // The list is emptied, not released.
  EXPECT_EQ(m_QueryResult, list);
  EXPECT_TRUE(list->empty());
  BOOLEAN tide = TRUE;
  EXPECT_EQ(bFindTideStation(&tide), FALSE);
  EXPECT_EQ(tide, FALSE);
  EXPECT_EQ(m_s32TimeZoneShiftinSeconds, -18000);
  // Every slot released and reset.
  EXPECT_EQ(m_QueryIconIndex, 0);
  for (const ICON& slot : m_QueryIcons) {
    ASSERT_EQ(slot.pBitmap, nullptr);
    ASSERT_EQ(slot.nWidth, 0);
    ASSERT_EQ(slot.nHeight, 0);
    ASSERT_EQ(slot.eCompression, ICON_PNG_IMAGE32);
  }
}

TEST_F(InterfaceQuery, BeforeAnySearchEveryGetterAnswersNothing) {
  m_QueryResult.reset();
  U32 length = 9;
  EXPECT_EQ(u32GetQueryResultCount(), 0u);
  EXPECT_EQ(pGetIcon(0), nullptr);
  U32 attributes = 5;
  double lat = 1.0;
  double lon = 2.0;
  EXPECT_EQ(pGetTovrineInfoAtIndex(0, &attributes, &lat, &lon), nullptr);
  EXPECT_EQ(attributes, 5u);
  EXPECT_EQ(lat, 1.0);
  EXPECT_STREQ(bGetTovrineInfoName(0, &length), "");
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(m_QueryIconIndex, 0);
}

TEST_F(InterfaceQuery, TheChartInformationPathInItsCallOrder) {
  OpenCharts();
  vSetDepthUnit(Duz_Meter);
  vSetSpeedUnit(Duz_Knots);
  // Eleven buoys and a tide station lie within 100 m (200 Mercator metres).
  ASSERT_EQ(SearchAt(0.0, 100.0, 3600), TRUE);
  ASSERT_EQ(u32GetQueryResultCount(), 10u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Tide One", "b01", "b02", "b03", "b04", "b05", "b06", "b07", "b08",
                                               "b09"}));
  EXPECT_EQ(m_s32TimeZoneShiftinSeconds, 3600);

  // Item 0: the tide station (drawn with the engine's station glyph) and its texts.
  U32 attributes = 99;
  double lat = 0.0;
  double lon = 0.0;
  const DuzQueryItem& station = (*m_QueryResult)[0];
  ASSERT_TRUE(station.icon);
  const ICON* glyph = pGetTovrineInfoAtIndex(0, &attributes, &lat, &lon);
  ASSERT_EQ(glyph, &m_QueryIcons[0]);
  EXPECT_EQ(glyph->nWidth, station.icon->width());
  EXPECT_EQ(glyph->nHeight, station.icon->height());
  EXPECT_EQ(attributes, static_cast<U32>((*m_QueryResult)[0].attributes.size()));
  EXPECT_NEAR(lat, kLat, 1e-4);
  EXPECT_NEAR(lon, LonEast(20.0), 1e-4);
  U32 length = 0;
  EXPECT_STREQ(bGetTovrineInfoFeatureType(0, &length), "TIDE STATION");
  EXPECT_EQ(length, 12u);
  EXPECT_STREQ(bGetTovrineInfoName(0, &length), "Station ID: Tide One");
  EXPECT_EQ(length, 20u);
  // A station's attributes are not listed.
  for (U32 j = 0; j < 3; ++j) {
    EXPECT_STREQ(bGetTovrineInfoAttrib(0, j, &length), "");
    EXPECT_EQ(length, 0u);
  }

  // Item 1: the nearest buoy, with its icon, attribute and credit lines.
  const DuzQueryItem& buoy = (*m_QueryResult)[1];
  const ICON* icon = pGetTovrineInfoAtIndex(1, &attributes, &lat, &lon);
  EXPECT_NEAR(lon, LonEast(30.0), 1e-4);
  EXPECT_EQ(lat, buoy.latitude);
  EXPECT_EQ(lon, buoy.longitude);
  ASSERT_EQ(attributes, static_cast<U32>(buoy.attributes.size()));
  ASSERT_GE(attributes, 1u);
  // The buoy's icon: 3 x 2 pixels of the chart's icon table.
  ASSERT_TRUE(buoy.icon);
  ASSERT_EQ(icon, &m_QueryIcons[1]);
  EXPECT_EQ(icon->nWidth, buoy.icon->width());
  EXPECT_EQ(icon->nHeight, buoy.icon->height());
  EXPECT_EQ(m_QueryIconIndex, 2);
  const QImage plain = buoy.icon->convertToFormat(QImage::Format_ARGB32);
  const auto* bytes = static_cast<const unsigned char*>(icon->pBitmap);
  for (int row = 0; row < icon->nHeight; ++row) {
    for (int x = 0; x < icon->nWidth; ++x) {
      const QRgb pixel = plain.pixel(x, icon->nHeight - 1 - row);
      const unsigned char* p = bytes + 4 * (row * icon->nWidth + x);
      EXPECT_EQ(p[0], qRed(pixel)) << row << "," << x;
      EXPECT_EQ(p[1], qGreen(pixel)) << row << "," << x;
      EXPECT_EQ(p[2], qBlue(pixel)) << row << "," << x;
      EXPECT_EQ(p[3], qAlpha(pixel)) << row << "," << x;
    }
  }
  EXPECT_STREQ(bGetTovrineInfoFeatureType(1, &length), "");
  EXPECT_EQ(length, 0u);
  EXPECT_STREQ(bGetTovrineInfoName(1, &length), "Name: b01");
  EXPECT_EQ(length, 9u);
  const DuzQueryItemAttribute& colour = buoy.attributes.back();
  EXPECT_EQ(colour.description.toStdString(), "red");
  const std::string line = colour.title.isEmpty() ? "red" : colour.title.toStdString() + ": red";
  EXPECT_EQ(std::string(bGetTovrineInfoAttrib(1, attributes - 1, &length)), line);
  EXPECT_EQ(length, line.size());
  EXPECT_STREQ(bGetTovrineInfoAttrib(1, attributes, &length), "");
  EXPECT_STREQ(bGetTovrineInfoCredit(1, &length), "Surveyed 2024");
  EXPECT_EQ(length, 13u);
  EXPECT_STREQ(bGetTovrineInfoDescription(1, &length), "");

  // The station the search kept: index 1 of the harbour chart, the last of the set.
  BOOLEAN tide = FALSE;
  EXPECT_EQ(bFindTideStation(&tide), TRUE);
  EXPECT_EQ(tide, TRUE);
  const DuzKeptTideStation kept = rGetKeptTideStation();
  EXPECT_EQ(KeptName(), "Harbour 1");
  EXPECT_EQ(kept.type, DuzFeatureTypes_TideStation);
  EXPECT_EQ(kept.s32FileIndex, 1);
  EXPECT_EQ(kept.s32StationIndex, 1);
  EXPECT_EQ(kept.set, m_pDuzFileWithBackground);
}

TEST_F(InterfaceQuery, TheRadiusIsGroundMetresAtTheLatitude) {
  OpenCharts();
  // 100 m at 60 N are 200 Mercator metres: the point 190 m east is found,
  // the one 210 m east is not.
  ASSERT_EQ(SearchAt(5000.0, 100.0), TRUE);
  EXPECT_EQ(Names(), (std::vector<std::string>{"near"}));
  ASSERT_EQ(SearchAt(5000.0, 110.0), TRUE);
  EXPECT_EQ(Names(), (std::vector<std::string>{"near", "far"}));
  EXPECT_EQ(SearchAt(5000.0, 90.0), FALSE);
  EXPECT_EQ(Names(), std::vector<std::string>{});
}

TEST_F(InterfaceQuery, TheSearchTakesItsLevelFromTheResolutionAndMeasuresAtScaleOne) {
  OpenCharts();
  m_viewOptions->m_symbolScaleFactor = 2.0f;
  m_viewOptions->m_textScaleFactor = 1.5f;
  ASSERT_EQ(bProximitySearch(kLat, kLon, 100.0, 2.5, 0), TRUE);
  // The view keeps the query's scale.
  EXPECT_EQ(m_pDuzView->GetMMPerPixel(), 2.5);
  EXPECT_EQ(m_pDuzView->MaxLevel(), WebMercator::Level(2.5, 192));
  EXPECT_EQ(m_viewOptions->m_symbolScaleFactor, 1.0f);
  EXPECT_EQ(m_viewOptions->m_textScaleFactor, 1.0f);
  EXPECT_TRUE(m_viewOptions->m_scaleFactorChanged);
  ASSERT_TRUE(m_pRenderAssets);
  EXPECT_EQ(m_pRenderAssets->m_viewOptions, m_viewOptions);
  // Already at 1.0: no change to report.
  ASSERT_EQ(bProximitySearch(kLat, kLon, 100.0, 40.0, 0), TRUE);
  EXPECT_FALSE(m_viewOptions->m_scaleFactorChanged);
  EXPECT_EQ(m_pDuzView->GetMMPerPixel(), 40.0);
}

TEST_F(InterfaceQuery, AfterTheChartIsClosedTheSearchFindsNothing) {
  OpenCharts();
  ASSERT_EQ(SearchAt(0.0, 100.0), TRUE);
  vCloseDuzChart();
  EXPECT_EQ(SearchAt(0.0, 100.0), FALSE);
  EXPECT_EQ(u32GetQueryResultCount(), 0u);
  EXPECT_EQ(bFindTideStation(nullptr), FALSE);
}

TEST_F(InterfaceQuery, ASearchFindingNothingForgetsThePreviousStation) {
  OpenCharts();
  ASSERT_EQ(SearchAt(0.0, 100.0), TRUE);
  ASSERT_EQ(bFindTideStation(nullptr), TRUE);
  const DuzQueryItemsPtr list = m_QueryResult;
  EXPECT_EQ(SearchAt(20000.0, 100.0, 60), FALSE);
  EXPECT_EQ(u32GetQueryResultCount(), 0u);
  ASSERT_TRUE(m_QueryResult);
  EXPECT_TRUE(m_QueryResult->empty());
  BOOLEAN tide = TRUE;
  EXPECT_EQ(bFindTideStation(&tide), FALSE);
  EXPECT_EQ(tide, FALSE);
  EXPECT_EQ(KeptName(), "");
  EXPECT_EQ(m_s32TimeZoneShiftinSeconds, 60);
}

TEST_F(InterfaceQuery, TheLastStationItemInResultOrderIsKept) {
  OpenCharts();
  const struct {
    double radius;  // ground metres
    std::vector<std::string> names;
    const char* station;  // "" for none
    DuzFeatureTypes type;
    int fileIndex;
    int stationIndex;
    BOOLEAN tide;
  } cases[] = {
      // Index 7 is in no chart; index 4 only in the basemap (position 0).
      {50.0, {"tc0", "cur2", "tide4", "tide7"}, "Base 4", DuzFeatureTypes_TideStation, 0, 4, TRUE},
      // The current station of index 2 in the harbour chart (position 1).
      {20.0, {"tc0", "cur2"}, "Harbour 2", DuzFeatureTypes_CurrentStation, 1, 2, FALSE},
      // Object index 0 never makes a station.
      {8.0, {"tc0"}, "", DuzFeatureTypes_Unknown, 1, 2, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    ASSERT_EQ(SearchAt(10000.0, c.radius), TRUE);
    EXPECT_EQ(Names(), c.names);
    BOOLEAN tide = 7;
    EXPECT_EQ(bFindTideStation(&tide), c.station[0] != '\0' ? TRUE : FALSE);
    EXPECT_EQ(tide, c.tide);
    const DuzKeptTideStation kept = rGetKeptTideStation();
    EXPECT_EQ(KeptName(), c.station);
    EXPECT_EQ(kept.type, c.type);
    if (c.station[0] != '\0') {
      EXPECT_EQ(kept.s32FileIndex, c.fileIndex);
      EXPECT_EQ(kept.s32StationIndex, c.stationIndex);
    }
  }
}

TEST_F(InterfaceQuery, ATideAndCurrentStationIsATideStationWithoutAFeatureTypeLine) {
  OpenCharts();
  ASSERT_EQ(SearchAt(15000.0, 20.0), TRUE);
  ASSERT_EQ(Names(), (std::vector<std::string>{"tc1"}));
  BOOLEAN tide = FALSE;
  EXPECT_EQ(bFindTideStation(&tide), TRUE);
  EXPECT_EQ(tide, TRUE);
  EXPECT_EQ(KeptName(), "Harbour 1");
  U32 length = 5;
  EXPECT_STREQ(bGetTovrineInfoFeatureType(0, &length), "");
  EXPECT_EQ(length, 0u);
  EXPECT_STREQ(bGetTovrineInfoName(0, &length), "Station ID: tc1");
  EXPECT_EQ(length, 15u);
}

TEST_F(InterfaceQuery, AStationTheChartCannotReadIsNotKept) {
  OpenCharts();
  ASSERT_EQ(SearchAt(0.0, 100.0), TRUE);
  ASSERT_EQ(bFindTideStation(nullptr), TRUE);
  // The item is listed; its station is not, and the search goes on.
  ASSERT_EQ(SearchAt(25000.0, 20.0), TRUE);
  EXPECT_EQ(Names(), (std::vector<std::string>{"cur3"}));
  BOOLEAN tide = TRUE;
  EXPECT_EQ(bFindTideStation(&tide), FALSE);
  EXPECT_EQ(tide, FALSE);
  EXPECT_EQ(KeptName(), "");
  U32 length = 0;
  EXPECT_STREQ(bGetTovrineInfoFeatureType(0, &length), "CURRENT STATION");
}

TEST_F(InterfaceQuery, AChartFailingUnderTheQueryGivesNoItems) {
  vInitQt();
  vInitDuzChart();
  vAddMapFilePath(charts_->file("base").c_str(), nullptr);
  vAddMapFilePath(charts_->file("damaged").c_str(), nullptr);
  vUpdateDuzChartSource();
  ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 2);
  EXPECT_EQ(SearchAt(0.0, 100.0), FALSE);
  EXPECT_EQ(u32GetQueryResultCount(), 0u);
  EXPECT_EQ(bFindTideStation(nullptr), FALSE);
}

// ---- Icon copies ----

class InterfaceQueryItems : public ::testing::Test {
 protected:
  duz_interface_support::InterfaceGuard guard_;
};

TEST_F(InterfaceQueryItems, AnIconIsCopiedBottomRowFirstAsRedGreenBlueAlpha) {
  DuzQueryItem item = Item("buoy");
  item.icon = FourPixelIcon();
  UseItems({item});
  const ICON* slot = pGetIcon(0);
  ASSERT_EQ(slot, &m_QueryIcons[0]);
  EXPECT_EQ(slot->nWidth, 2);
  EXPECT_EQ(slot->nHeight, 2);
  EXPECT_EQ(m_QueryIconIndex, 1);
  const std::string want = {
      '\x00', '\xFF', '\x00', '\xFF', '\x00', '\x00', '\xFF', '\xFF',  // bottom row: green, blue
      '\xFF', '\x00', '\x00', '\xFF', '\x10', '\x20', '\x30', '\x80',  // top row: red, the half-transparent one
  };
  EXPECT_EQ(Bytes(slot), want);
}

TEST_F(InterfaceQueryItems, AnIconOfAnotherFormatIsMadeArgb32First) {
  DuzQueryItem rgb = Item("rgb");
  rgb.icon = DuzQImagePtr::create(1, 2, QImage::Format_RGB888);
  rgb.icon->setPixel(0, 0, qRgb(1, 2, 3));
  rgb.icon->setPixel(0, 1, qRgb(4, 5, 6));
  DuzQueryItem premultiplied = Item("premultiplied");
  premultiplied.icon = DuzQImagePtr::create(1, 1, QImage::Format_ARGB32_Premultiplied);
  // Half-transparent full red, premultiplied: stored as 0x80800000.
  premultiplied.icon->fill(qRgba(255, 0, 0, 128));
  UseItems({rgb, premultiplied});
  const ICON* first = pGetIcon(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Bytes(first), std::string("\x04\x05\x06\xFF\x01\x02\x03\xFF", 8));
  const ICON* second = pGetIcon(1);
  ASSERT_NE(second, nullptr);
  const auto* p = static_cast<const unsigned char*>(second->pBitmap);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[3], 128);
}

TEST_F(InterfaceQueryItems, AnIndexOutsideTheItemsOrWithoutAnIconUsesNoSlot) {
  DuzQueryItem withIcon = Item("icon");
  withIcon.icon = FourPixelIcon();
  DuzQueryItem empty = Item("empty image");
  empty.icon = DuzQImagePtr::create();
  DuzQueryItem none = Item("no icon");
  UseItems({withIcon, empty, none});
  for (const int index : {3, 4, -1, -2147483647 - 1, 1, 2}) {
    EXPECT_EQ(pGetIcon(index), nullptr) << index;
  }
  EXPECT_EQ(m_QueryIconIndex, 0);
  EXPECT_EQ(m_QueryIcons[0].pBitmap, nullptr);
  // The index just below the count does have its slot.
  UseItems({none, withIcon});
  EXPECT_EQ(pGetIcon(1), &m_QueryIcons[0]);
  EXPECT_EQ(pGetIcon(2), nullptr);
  EXPECT_EQ(m_QueryIconIndex, 1);
}

TEST_F(InterfaceQueryItems, TheSameIconTwiceFillsTwoSlotsOfEqualPixels) {
  DuzQueryItem item = Item("buoy");
  item.icon = FourPixelIcon();
  UseItems({item});
  const ICON* first = pGetIcon(0);
  const ICON* second = pGetIcon(0);
  ASSERT_EQ(first, &m_QueryIcons[0]);
  ASSERT_EQ(second, &m_QueryIcons[1]);
  EXPECT_NE(first->pBitmap, second->pBitmap);
  EXPECT_EQ(Bytes(first), Bytes(second));
  EXPECT_EQ(m_QueryIconIndex, 2);
}

TEST_F(InterfaceQueryItems, OnceEverySlotIsUsedNoIconIsGivenUntilTheNextSearch) {
  DuzQueryItem item = Item("buoy");
  item.icon = FourPixelIcon();
  UseItems({item});
  for (int i = 0; i < TOVRINE_QUERY_ICON_SLOTS; ++i) ASSERT_EQ(pGetIcon(0), &m_QueryIcons[i]) << i;
  EXPECT_EQ(pGetIcon(0), nullptr);
  U32 attributes = 0;
  double lat = 0;
  double lon = 0;
  EXPECT_EQ(pGetTovrineInfoAtIndex(0, &attributes, &lat, &lon), nullptr);
  EXPECT_EQ(m_QueryIconIndex, TOVRINE_QUERY_ICON_SLOTS);
  // The last slot still holds its own copy.
  EXPECT_EQ(Bytes(&m_QueryIcons[TOVRINE_QUERY_ICON_SLOTS - 1]), Bytes(&m_QueryIcons[0]));
  // A search frees them all.
  m_pDuzFileWithBackground.reset();
  EXPECT_EQ(bProximitySearch(kLat, kLon, 10.0, 1.0, 0), FALSE);
  EXPECT_EQ(m_QueryIconIndex, 0);
  EXPECT_EQ(m_QueryIcons[TOVRINE_QUERY_ICON_SLOTS - 1].pBitmap, nullptr);
}

TEST_F(InterfaceQueryItems, AtIndexGivesPositionAttributeCountAndIcon) {
  DuzQueryItem item = Item("buoy");
  item.latitude = 50.25;
  item.longitude = -1.5;
  item.attributes = {{"Colour", "red"}, {"Shape", "can"}};
  DuzQueryItem iconic = item;
  iconic.icon = FourPixelIcon();
  UseItems({item, iconic});
  U32 attributes = 0;
  double lat = 0;
  double lon = 0;
  EXPECT_EQ(pGetTovrineInfoAtIndex(0, &attributes, &lat, &lon), nullptr);
  EXPECT_EQ(attributes, 2u);
  EXPECT_EQ(lat, 50.25);
  EXPECT_EQ(lon, -1.5);
  EXPECT_EQ(pGetTovrineInfoAtIndex(1, &attributes, &lat, &lon), &m_QueryIcons[0]);
  // Past the end: nothing written.
  attributes = 77;
  lat = 3.0;
  EXPECT_EQ(pGetTovrineInfoAtIndex(2, &attributes, &lat, &lon), nullptr);
  EXPECT_EQ(attributes, 77u);
  EXPECT_EQ(lat, 3.0);
}

// ---- Text lines ----

struct Capped {
  int length;  // characters of the item's text
  U32 want;    // length of the line
};

TEST_F(InterfaceQueryItems, TheNameLineIsCappedAtTwoHundredFiftyFourCharacters) {
  const struct {
    DuzFeatureTypes type;
    const char* prefix;
  } kinds[] = {{DuzFeatureTypes_General, "Name: "},
               {DuzFeatureTypes_TideStation, "Station ID: "},
               {DuzFeatureTypes_CurrentStation, "Station ID: "},
               {DuzFeatureTypes_TideCurrentStation, "Station ID: "}};
  for (const auto& kind : kinds) {
    const int room = 254 - static_cast<int>(std::strlen(kind.prefix));
    const Capped cases[] = {{1, 0}, {room - 1, 253}, {room, 254}, {room + 1, 254}, {300, 254}};
    for (const Capped& c : cases) {
      SCOPED_TRACE(std::string(kind.prefix) + std::to_string(c.length));
      QString name;
      for (int i = 0; i < c.length; ++i) name += QChar('a' + i % 26);
      UseItems({Item(name, kind.type)});
      U32 length = 0;
      const char* text = bGetTovrineInfoName(0, &length);
      const U32 want = c.want == 0 ? static_cast<U32>(std::strlen(kind.prefix) + 1) : c.want;
      EXPECT_EQ(length, want);
      EXPECT_EQ(std::string(text), (kind.prefix + name.toStdString()).substr(0, want));
      EXPECT_EQ(text[254], '\0');
      EXPECT_EQ(text[255], '\0');
    }
  }
  // The example: 300 characters give the prefix and the first 248.
  const QString name(300, QChar('x'));
  UseItems({Item(name)});
  U32 length = 0;
  EXPECT_EQ(std::string(bGetTovrineInfoName(0, &length)), "Name: " + std::string(248, 'x'));
  EXPECT_EQ(length, 254u);
}

TEST_F(InterfaceQueryItems, TheDescriptionLineIsCappedLikeTheName) {
  const Capped cases[] = {{240, 253}, {241, 254}, {242, 254}, {500, 254}};
  for (const Capped& c : cases) {
    SCOPED_TRACE(c.length);
    DuzQueryItem item = Item("x");
    item.description = QString(c.length, QChar('d'));
    UseItems({item});
    U32 length = 0;
    EXPECT_EQ(std::string(bGetTovrineInfoDescription(0, &length)),
              ("Description: " + std::string(static_cast<size_t>(c.length), 'd')).substr(0, c.want));
    EXPECT_EQ(length, c.want);
  }
}

TEST_F(InterfaceQueryItems, TheCreditLineIsItsFirstTwoHundredFiftyFourCharacters) {
  const Capped cases[] = {{253, 253}, {254, 254}, {255, 254}, {1000, 254}};
  for (const Capped& c : cases) {
    SCOPED_TRACE(c.length);
    DuzQueryItem item = Item("x");
    for (int i = 0; i < c.length; ++i) item.dataCredit += QChar('0' + i % 10);
    UseItems({item});
    U32 length = 0;
    EXPECT_EQ(std::string(bGetTovrineInfoCredit(0, &length)), item.dataCredit.left(static_cast<int>(c.want)).toStdString());
    EXPECT_EQ(length, c.want);
  }
}

TEST_F(InterfaceQueryItems, AnAttributeLineIsTitleAndValueCappedTogether) {
  const QString longTitle(300, QChar('T'));
  const QString nearTitle(250, QChar('t'));
  DuzQueryItem item = Item("buoy");
  item.attributes = {{"Colour", "red"}, {"", "bare value"}, {longTitle, "lost"}, {nearTitle, "abc"},
                     {"Note", QString(248, QChar('n'))}, {"Note", QString(249, QChar('n'))}};
  DuzQueryItem station = Item("station", DuzFeatureTypes_CurrentStation);
  station.attributes = item.attributes;
  UseItems({item, station});
  const struct {
    U32 index;
    std::string text;
  } cases[] = {
      {0, "Colour: red"},
      {1, "bare value"},
      // A title longer than the line keeps its first 254 characters, no more.
      {2, std::string(254, 'T')},
      {3, std::string(250, 't') + ": ab"},
      {4, "Note: " + std::string(248, 'n')},
      {5, "Note: " + std::string(248, 'n')},
      {6, ""},
  };
  for (const auto& c : cases) {
    U32 length = 99;
    const char* text = bGetTovrineInfoAttrib(0, c.index, &length);
    EXPECT_EQ(std::string(text), c.text) << c.index;
    EXPECT_EQ(length, c.text.size()) << c.index;
    EXPECT_EQ(text[255], '\0');
  }
  // A station's attributes give no lines.
  U32 length = 99;
  EXPECT_STREQ(bGetTovrineInfoAttrib(1, 0, &length), "");
  EXPECT_EQ(length, 0u);
}

TEST_F(InterfaceQueryItems, TheFeatureTypeLineNamesTideAndCurrentStationsOnly) {
  const struct {
    DuzFeatureTypes type;
    const char* text;
  } cases[] = {{DuzFeatureTypes_TideStation, "TIDE STATION"},
               {DuzFeatureTypes_CurrentStation, "CURRENT STATION"},
               {DuzFeatureTypes_TideCurrentStation, ""},
               {DuzFeatureTypes_General, ""},
               {DuzFeatureTypes_Unknown, ""}};
  for (const auto& c : cases) {
    UseItems({Item("s", c.type)});
    U32 length = 99;
    EXPECT_STREQ(bGetTovrineInfoFeatureType(0, &length), c.text) << c.type;
    EXPECT_EQ(length, std::strlen(c.text)) << c.type;
  }
}

TEST_F(InterfaceQueryItems, AnIndexPastTheItemsClearsEveryLine) {
  DuzQueryItem item = Item("buoy", DuzFeatureTypes_TideStation);
  item.description = "desc";
  item.dataCredit = "credit";
  item.attributes = {{"a", "b"}};
  UseItems({item});
  U32 length = 0;
  // Fill each buffer first, then ask past the end.
  const char* type = bGetTovrineInfoFeatureType(0, &length);
  const char* name = bGetTovrineInfoName(0, &length);
  const char* description = bGetTovrineInfoDescription(0, &length);
  const char* credit = bGetTovrineInfoCredit(0, &length);
  item.featureType = DuzFeatureTypes_General;
  UseItems({item});
  const char* attribute = bGetTovrineInfoAttrib(0, 0, &length);
  ASSERT_STRNE(type, "");
  ASSERT_STRNE(attribute, "");
  for (const U32 index : {1u, 2u, 0xFFFFFFFFu}) {
    length = 5;
    EXPECT_EQ(bGetTovrineInfoFeatureType(index, &length), type);
    EXPECT_STREQ(type, "");
    EXPECT_EQ(length, 0u);
    length = 5;
    EXPECT_EQ(bGetTovrineInfoName(index, &length), name);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(length, 0u);
    length = 5;
    EXPECT_EQ(bGetTovrineInfoDescription(index, &length), description);
    EXPECT_STREQ(description, "");
    EXPECT_EQ(length, 0u);
    length = 5;
    EXPECT_EQ(bGetTovrineInfoAttrib(index, 0, &length), attribute);
    EXPECT_STREQ(attribute, "");
    EXPECT_EQ(length, 0u);
    length = 5;
    EXPECT_EQ(bGetTovrineInfoCredit(index, &length), credit);
    EXPECT_STREQ(credit, "");
    EXPECT_EQ(length, 0u);
  }
}

TEST_F(InterfaceQueryItems, TextsAreWrittenAsOneByteACharacter) {
  // Latin-1 letters as their byte, others as '?': the length stays the
  // number of characters.
  UseItems({Item(QString::fromUtf8("\xC3\x86r\xC3\xB8 \xE6\x9D\xB1"))});
  U32 length = 0;
  EXPECT_STREQ(bGetTovrineInfoName(0, &length), "Name: \xC6r\xF8 ?");
  EXPECT_EQ(length, 11u);
  UseItems({Item("")});
  EXPECT_STREQ(bGetTovrineInfoName(0, &length), "");
  EXPECT_EQ(length, 0u);
}

}  // namespace
}  // namespace duz_interface_query_test
