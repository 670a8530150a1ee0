// Information at a buoy of an ENC cell made into an in-house chart by our
// converter (tools/enc), asked through the engine interface as the chart
// information task asks it: the approach cell AA400002 of the IHO S-58 test
// data (beside the checkout, ../shared/enc/s58, or under TORVEX_SHARED_DIR;
// the suite is skipped without it). The converter keeps the cell's objects in
// a layer of their own ("ENC"), not in the chart's base layer; the search
// finds the buoy there, and its lines are the titles and value meanings of
// gdal-data's S-57 tables.
#include <gtest/gtest.h>

#include <QImage>

#include <sstream>
#include <string>
#include <vector>

#include "tests/tovrine/duz_interface_support.h"
#include "tests/tovrine/duz_picture_support.h"
#include "tovrine/DuzFindObjects.h"
#include "tovrine/DuzOrvantaInterface.h"

namespace duz_enc_query_test {
namespace {

using namespace duz_interface_support;

constexpr U8 kZeros[16] = {};
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Converts AA400002 into approach/AA400002.duz and prints, as GDAL reads the
// cell, the position of its lateral buoy of record 119 and the lines its
// attributes give ("Title: meaning" from gdal-data's tables).
const char* const kScript = R"PY(
import csv, os, sys
here = sys.argv[1]
sys.path.insert(0, os.path.join(here, '..', 'enc'))
import testdata
shared = testdata.s58_folder()
if shared is None:
    print('absent', '../shared/enc/s58 beside the checkout, or TORVEX_SHARED_DIR/enc/s58')
    sys.exit(0)
import duzgen, enc2duz, s57cell
cell = s57cell.read(testdata.cell_path(shared, 'AA400002'))
desc, report = enc2duz.convert([cell], 'AA400002')
os.makedirs(os.path.join(out, 'approach'), exist_ok=True)
duzgen.write_files(duzgen.build(desc), os.path.join(out, 'approach'))
from osgeo import gdal, ogr
gdal.SetConfigOption('OGR_S57_OPTIONS', 'RETURN_PRIMITIVES=OFF,LNAM_REFS=ON,SPLIT_MULTIPOINT=ON,UPDATES=APPLY')
ds = ogr.Open(testdata.cell_path(shared, 'AA400002'))
buoy = [f for f in ds.GetLayerByName('BOYLAT') if f.GetField('RCID') == 119][0]
g = buoy.GetGeometryRef()
print('buoy %.8f %.8f' % (g.GetY(), g.GetX()))
def rows(name):
    with open(os.path.join(enc2duz.demo.GDAL, name), newline='', encoding='latin-1') as f:
        return list(csv.DictReader(f))
titles = {r['Acronym']: (int(r['Code']), r['Attribute']) for r in rows('s57attributes.csv')}
meanings = {(int(r['Code']), int(r['ID'])): r['Meaning'] for r in rows('s57expectedinput.csv')}
for acronym in ('BOYSHP', 'CATLAM'):
    code, title = titles[acronym]
    print('line %s: %s' % (title, meanings[(code, buoy.GetField(acronym))]))
)PY";

struct Printed {
  bool absent = false;
  double lat = 0, lon = 0;
  std::vector<std::string> lines;
};

Printed Parse(const std::string& text) {
  Printed p;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "absent") p.absent = true;
    if (word == "buoy") in >> p.lat >> p.lon;
    if (word == "line") {
      std::string line;
      std::getline(in, line);
      p.lines.push_back(line.substr(line.find_first_not_of(' ')));
    }
  }
  return p;
}

class EncQuery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    charts_ = new duz_test::ChartFolder();
    bool ok = false;
    printed_ = new std::string(charts_->Write(kScript, &ok));
    ok_ = ok;
  }
  static void TearDownTestSuite() {
    delete charts_;
    delete printed_;
    charts_ = nullptr;
    printed_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ok_) << *printed_;
    seen_ = Parse(*printed_);
    if (seen_.absent) GTEST_SKIP() << "the S-58 test cells are not beside the checkout: " << *printed_;
    ASSERT_EQ(seen_.lines.size(), 2u) << *printed_;
    vInitQt();
    vInitDuzChart();
    vAddMapFilePath(charts_->file("approach").c_str(), kZeros);
    vUpdateDuzChartSource();
    ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 1);
    SetViewSize(kWidth, kHeight);
    vSetDepthUnit(Duz_Meter);
  }

  // The chart drawn once around the buoy at `metresPerPixel`, as the unit
  // draws before the user asks; then the search there of `radius` ground metres.
  BOOLEAN SearchAtTheBuoy(double metresPerPixel, double radius) {
    SetViewPosition(seen_.lat, seen_.lon);
    SetViewRotation(0.0);
    SetViewScale(metresPerPixel);
    vSetDuzViews();
    std::vector<quint16> buffer(static_cast<size_t>(kWidth) * kHeight, 0);
    RenderUntilComplete(buffer, kWidth, kHeight);
    return bProximitySearch(seen_.lat, seen_.lon, radius, metresPerPixel, 0);
  }

  // The attribute lines of item `item` of the last search.
  static std::vector<std::string> Lines(U32 item) {
    U32 count = 0;
    double lat = 0, lon = 0;
    (void)pGetTovrineInfoAtIndex(item, &count, &lat, &lon);
    std::vector<std::string> out;
    for (U32 j = 0; j < count; ++j) {
      U32 length = 0;
      const char* text = bGetTovrineInfoAttrib(item, j, &length);
      out.emplace_back(text, length);
    }
    return out;
  }

  InterfaceGuard guard_;
  VirtualClock clock_;
  Printed seen_;
  static duz_test::ChartFolder* charts_;
  static std::string* printed_;
  static bool ok_;
};
duz_test::ChartFolder* EncQuery::charts_ = nullptr;
std::string* EncQuery::printed_ = nullptr;
bool EncQuery::ok_ = false;

// At the approach scale (about 20 m a pixel, level 12 to 13) and at the
// harbour scale (2 m a pixel): the buoy is the nearest item, at its place,
// with the lines of its attributes.
TEST_F(EncQuery, TheBuoyIsFoundWithItsAttributeLines) {
  for (const double metresPerPixel : {20.0, 2.0}) {
    SCOPED_TRACE(metresPerPixel);
    ASSERT_TRUE(SearchAtTheBuoy(metresPerPixel, 25.0 * metresPerPixel));
    ASSERT_GE(u32GetQueryResultCount(), 1u);
    U32 count = 0;
    double lat = 0, lon = 0;
    (void)pGetTovrineInfoAtIndex(0, &count, &lat, &lon);
    EXPECT_NEAR(lat, seen_.lat, 2e-5);
    EXPECT_NEAR(lon, seen_.lon, 2e-5);
    EXPECT_EQ(Lines(0), seen_.lines);
    U32 length = 0;
    EXPECT_EQ(std::string(bGetTovrineInfoName(0, &length)), "Name: Buoy, lateral");
  }
}

}  // namespace
}  // namespace duz_enc_query_test
