// Result items of a point query: built from found objects of a chart that
// our chart writer fills with features of every kind of attribute (names,
// descriptions, labels, depths, S-57 attributes with their value lists, a
// point definition with a display name), their name fallback, the held-back
// textual description, copy, equality and the debug text; and their
// positions against PROJ's inverse Web Mercator.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFoundObject.h"
#include "tovrine/DuzLineGeometry.h"
#include "tovrine/DuzQueryItem.h"
#include "tovrine/DuzTileInterface.h"

using namespace DuzLib;

namespace duz_query_item_test {
namespace {

// Feature k of items.duz lies at kPlaces[k], Web Mercator metres.
const double kPlaces[][2] = {
    {1000000.0, 5000000.0},
    {-12345678.9, -3210987.6},
    {19000000.0, 7000000.0},
    {-20000000.0, 15000000.0},
    {250.5, -750.25},
    {3000000.0, -19000000.0},
    {-7654321.0, 123456.0},
    {8765432.1, 2345678.9},
    {-1500000.0, -6000000.0},
    {4444444.0, 4444444.0},
    {0.0, 0.0},
};
// The script repeats these places in PLACES and zips them with defs and values, and Python's zip
// stops at the shortest list. A feature added to one list alone therefore drops out of the chart
// or leaves this count wrong, which the size check in SetUp reports.
constexpr int kFeatureCount = static_cast<int>(std::size(kPlaces));

// Features, in order (the definitions' names in brackets):
//  0 [Plain] no attributes;  1 [Featured] a feature name;
//  2 [Described] a name, then a description;  3 [TwoNames] two names;
//  4 [DescOnly] a description and an empty name;  5 [LabelOnly] a label;
//  6 [Shown] point definition 0, display name "Display Name", icon 2;
//  7 [Light] S-57 object class 75 with S-57 attributes TXTDSC (158), COLOUR
//    (75, a value list), OBJNAM (116), HEIGHT (95, a double), an excluded
//    one (94), a NaN one (96), an empty one (97), then TXTDSC again;
//  8 [Popup] a name that is also the pop-up text;
//  9 [Depths] a raw depth, then a depth in metres, an object index;
// 10 [Credited] a data credit, categories and find-nearest categories.
const char* const kCharts = R"PY(
import duzgen as D
PLACES = [(1000000.0, 5000000.0), (-12345678.9, -3210987.6), (19000000.0, 7000000.0),
          (-20000000.0, 15000000.0), (250.5, -750.25), (3000000.0, -19000000.0), (-7654321.0, 123456.0),
          (8765432.1, 2345678.9), (-1500000.0, -6000000.0), (4444444.0, 4444444.0), (0.0, 0.0)]
def enc(code, name, flags, processing=0):
    return {"name": name, "flags": flags, "enc": True, "code": code, "processing": processing}
defs = [
    {"name": "Plain"},
    {"name": "Featured", "feature_name": "Featured Name"},
    {"name": "Described", "attributes": [{"name": "N", "flags": "Name"}, {"name": "D", "flags": "Description"}]},
    {"name": "TwoNames", "attributes": [{"name": "N1", "flags": "Name"}, {"name": "N2", "flags": "Name"}]},
    {"name": "DescOnly", "attributes": [{"name": "D", "flags": "Description"}, {"name": "N", "flags": "Name"}]},
    {"name": "LabelOnly", "attributes": [{"name": "L", "flags": "TextLabel"}]},
    {"name": "Shown", "point": 0},
    {"name": "Light", "type": 10, "code": 75, "attributes": [
        enc(158, "TXTDSC", "String"), enc(75, "COLOUR", "Integer"), enc(116, "OBJNAM", "String"),
        enc(95, "HEIGHT", "Double"), enc(94, "EXCLUDED", "Integer", 2), enc(96, "NOTHING", "Double"),
        enc(97, "EMPTY", "String"), enc(158, "TXTDSC2", "String")]},
    {"name": "Popup", "attributes": [{"name": "P", "flags": "Name", "processing": 1}]},
    {"name": "Depths", "attributes": [{"name": "R", "flags": "DuzDepth"}, {"name": "M", "flags": "Depth"},
                                      {"name": "I", "flags": "ObjectIndex"}]},
    {"name": "Credited", "data_credit": "Credit text", "categories": ["Ports", "Wrecks"], "find_nearest": ["Rocks"]},
]
values = [{}, {}, {"N": "Alpha", "D": "Desc A"}, {"N1": "First", "N2": "Second"}, {"D": "Only desc", "N": ""},
          {"L": "Lbl"}, {},
          {"TXTDSC": "Held text", "COLOUR": 1, "OBJNAM": "Needles", "HEIGHT": 12.5, "EXCLUDED": 3,
           "NOTHING": float("nan"), "EMPTY": "", "TXTDSC2": "Held later"},
          {"P": "Pop"}, {"R": 12.5, "M": 3.25, "I": 42}, {}]
object_descriptions = [""] * 76
object_descriptions[75] = "Light"
attribute_descriptions = [""] * 159
for code, text in ((75, "Colour"), (95, "Height"), (94, "Excluded"), (96, "Nothing"), (97, "Empty"),
                   (116, "Object name"), (158, "Textual description")):
    attribute_descriptions[code] = text
enums = [{} for _ in range(76)]
enums[75] = {"name": "COLOUR", "description": "Colour", "values": ["", "white", "black"]}
desc = {"name": "items", "family": "test", "header": {"TileSize": 256}, "levels": [0, 0], "encoding": "Delta32",
        "definitions": defs,
        "features": [{"definition": d["name"], "values": v,
                      "geometry": {"type": "Point", "coordinates": list(p), "crs": "m"}}
                     for d, v, p in zip(defs, values, PLACES)],
        "presentation": {"points": [{"icon": 2, "flags": 1, "display_name": "Display Name"}],
                         "enc_dictionaries": {"object_descriptions": object_descriptions,
                                              "attribute_descriptions": attribute_descriptions},
                         "attribute_enums": enums}}
save(D.Builder(desc).build(), "items.duz")
)PY";

// Shares one set of chart files across the suite but opens items.duz anew for each test, so a test
// may drop its file handle without disturbing the next. Found wraps feature k as a search hit, and
// Item turns that hit into the query item under test.
class QueryItemTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the suite's first test, so the chart script is not run again
  // for each test; SetUp then only opens the finished file.
  static void SetUpTestSuite() {
    charts_.Open(kCharts);
  }
  static void TearDownTestSuite() { charts_.Close(); }

  // A fatal assertion here makes GoogleTest skip the test body, so the tests can use file_ and
  // objects_ without checking them again.
  void SetUp() override {
    file_ = DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(charts_->file("items.duz"))));
    ASSERT_TRUE(file_);
    // The chart has level 0 only, and its single tile spans the whole Web Mercator square of about
    // ±20037508 m. All the places lie inside that square, so this one tile yields every feature.
    const DuzTilePtr tile = file_->GetVectorTile(DuzTileId(0, 0, 0), 0);
    ASSERT_TRUE(tile);
    objects_ = tile->GetObjects();
    // Found uses the feature number as an index into this list, so a missing or additional object
    // would shift the features that the tests mean.
    ASSERT_EQ(objects_.size(), static_cast<std::size_t>(kFeatureCount));
  }

  // The found object of feature k at its own point, in single precision as
  // the search holds it, with the given icon.
  FoundObjectPtr Found(int k, DuzQImagePtr icon = {}) const {
    // The checked at() throws for a feature number outside the chart instead of reading past the
    // end.
    const DuzVectorObject& object = objects_.at(static_cast<std::size_t>(k));
    // Confirms that the tile kept the order of the script's feature list; without that, the
    // expectations written per feature number would be compared with the wrong object.
    EXPECT_EQ(object.m_objectStruct.FeatureId, k);
    // The cast gives null for a geometry of another class, and the root then stays at (0, 0), the
    // north-west corner of the world. The position test would show that as a wrong latitude and
    // longitude.
    const auto* points = dynamic_cast<const DuzPointGeometry*>(object.m_geometry.data());
    QPointF root;
    if (points != nullptr && points->size() == 1) {
      // Tile coordinates run from 0 to 256 across the level-0 tile, so dividing by 256 gives root
      // units from 0 to 1. Feature 10 at 0 m lies at pixel 128 and gets root 0.5. The cast to
      // float brings in the rounding that the position test has to tolerate.
      root = QPointF(static_cast<float>(points->at(0).x() / 256), static_cast<float>(points->at(0).y() / 256));
    }
    // The found object gets only a weak reference to the file, so file_ must stay set until the
    // item has been built. AClosedChartLosesItsFile depends on this.
    return FoundObjectPtr::create(object, 0, root, 0.0, DuzTileId(0, 0, 0), file_.toWeakRef(), std::move(icon), 0, 0,
                                  -1);
  }
  // Any query flags would do here, as TheFlagsDoNotChangeTheItem checks for all the features.
  DuzQueryItem Item(int k) const { return DuzQueryItem(Found(k), DuzQueryFlags_ChartInfo); }

  inline static duz_test::SuiteCharts charts_;
  DuzFilePtr file_;
  std::vector<DuzVectorObject> objects_;
};

// Keeps the lines in the item's own order, so comparing the result with a list also checks the
// order of the lines and that there are no others.
std::vector<std::string> Lines(const DuzQueryItem& item) {
  std::vector<std::string> out;
  for (const DuzQueryItemAttribute& a : item.attributes) {
    out.push_back(a.title.toStdString() + ": " + a.description.toStdString());
  }
  return out;
}

// The rows pin which source wins. Of two names the later stays, so feature 3 is "Second" and not
// "First". An empty name does not count, so feature 4 takes its description. A label serves as the
// name when nothing else is given, and a display name goes before the definition's name, which is
// the last resort, as for "Plain". Feature 7 takes its description from entry 75 of the object
// class dictionary.
TEST_F(QueryItemTest, NamesComeFromAttributesThenTheFallbacks) {
  const struct {
    int feature;
    const char* name;
    const char* description;
    const char* label;
  } cases[] = {
      {0, "Plain", "", ""},        {1, "Featured Name", "", ""},      {2, "Alpha", "Desc A", ""},
      {3, "Second", "", ""},       {4, "Only desc", "Only desc", ""}, {5, "Lbl", "", "Lbl"},
      {6, "Display Name", "", ""}, {7, "Needles", "Light", ""},       {8, "Pop", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("feature " + std::to_string(c.feature));
    const DuzQueryItem item = Item(c.feature);
    EXPECT_EQ(item.name.toStdString(), c.name);
    // The result type follows the name through all the fallbacks, so it is compared with the
    // item's own name and not with a column of its own.
    EXPECT_EQ(item.resultType, item.name);
    EXPECT_EQ(item.description.toStdString(), c.description);
    EXPECT_EQ(item.label.toStdString(), c.label);
  }
}

// Names, descriptions, labels, depths, object indexes and credits go into fields of their own.
// Feature 7 is left out because its S-57 attributes do produce lines.
TEST_F(QueryItemTest, PlainFeaturesAddNoLinesForTheirNamesAndTexts) {
  for (const int k : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10}) EXPECT_TRUE(Item(k).attributes.empty()) << k;
}

// COLOUR holds 1, which picks entry 1 of the value list "", "white", "black", while HEIGHT has no
// list and is printed as a number. The titles come from the attribute dictionary at each
// attribute's code, not from the attribute names in the definition.
TEST_F(QueryItemTest, ObjectNameNamesTheItemAndTheTextualDescriptionEndsTheLines) {
  const DuzQueryItem item = Item(7);
  // Excluded, NaN and empty values add nothing; OBJNAM is the name; the
  // later TXTDSC replaces the earlier and comes after every other line.
  EXPECT_EQ(Lines(item),
            (std::vector<std::string>{"Colour: white", "Height: 12.5", "Textual description: Held later"}));
  EXPECT_EQ(item.name, QStringLiteral("Needles"));
  EXPECT_EQ(item.featureType, DuzFeatureTypes_ENC_Point);
  // HEIGHT is a plain S-57 line and does not fill the depth, which keeps its NaN for "no depth".
  EXPECT_TRUE(std::isnan(item.depth));
  EXPECT_EQ(item.objectIndex, -1);
  EXPECT_TRUE(item.popUp.isEmpty());
}

// The attribute of feature 8 is flagged as a name and has processing 1 as well, and its one value
// must reach both fields.
TEST_F(QueryItemTest, APopUpNameSetsBothAndTheDepthsAndIndexAreRead) {
  const DuzQueryItem popup = Item(8);
  EXPECT_EQ(popup.popUp, QStringLiteral("Pop"));
  EXPECT_EQ(popup.name, QStringLiteral("Pop"));
  const DuzQueryItem depths = Item(9);
  // The later depth attribute wins over the raw one before it.
  EXPECT_EQ(depths.depth, 3.25);
  EXPECT_EQ(depths.objectIndex, 42);
  // Depths and an object index offer no name, so the definition's name is used.
  EXPECT_EQ(depths.name, QStringLiteral("Depths"));
}

// The definition "Shown" refers to point definition 0, whose icon is 2. "Plain" refers to none, so
// its index stays -1 and its table id null; the two are set or left unset together.
TEST_F(QueryItemTest, ThePointDefinitionGivesTheIconIndexAndTheQueryIconTable) {
  const DuzQueryItem shown = Item(6);
  EXPECT_EQ(shown.iconIndex, 2);
  EXPECT_EQ(shown.uuid, file_->GetPresentation()->GetQueryIconTableUuid(file_->m_pfileSource));
  const DuzQueryItem plain = Item(0);
  EXPECT_EQ(plain.iconIndex, -1);
  EXPECT_TRUE(plain.uuid.isNull());
}

TEST_F(QueryItemTest, CreditCategoriesAndTheIconComeAlong) {
  const DuzQueryItem credited = Item(10);
  EXPECT_EQ(credited.dataCredit, QStringLiteral("Credit text"));
  // Ports is category bit 0, Wrecks bit 6; Rocks find-nearest bit 15.
  EXPECT_EQ(credited.categories, (1u << 0) | (1u << 6));
  EXPECT_EQ(credited.findNearestCategories, 1u << 15);
  EXPECT_EQ(credited.featureType, DuzFeatureTypes_General);
  EXPECT_TRUE(Item(0).dataCredit.isEmpty());
  const DuzQImagePtr icon = DuzQImagePtr::create(3, 3, QImage::Format_ARGB32);
  const DuzQueryItem withIcon(Found(0, icon), DuzQueryFlags_All);
  // Compares the shared pointers, so the item must hold the very image it was given and not an
  // equal copy.
  EXPECT_EQ(withIcon.icon, icon);
}

// Items built with no flags are the baseline for the other flag values. Two comparisons are needed
// because operator== ignores the position and the object index, which the text prints, while the
// text leaves out the name, description and label.
TEST_F(QueryItemTest, TheFlagsDoNotChangeTheItem) {
  for (int k = 0; k < kFeatureCount; ++k) {
    const DuzQueryItem a(Found(k), DuzQueryFlags_None);
    for (const DuzQueryFlags flags :
         {DuzQueryFlags_ChartInfo, DuzQueryFlags_FindNearest, DuzQueryFlags_CursorSnap, DuzQueryFlags_All}) {
      const DuzQueryItem b(Found(k), flags);
      EXPECT_TRUE(a == b) << k;
      EXPECT_EQ(a.ToString(), b.ToString()) << k;
    }
  }
}

TEST_F(QueryItemTest, AClosedChartLosesItsFile) {
  // Made before the reset because Found takes its weak reference from file_, which must still
  // point to the open chart at that moment.
  const FoundObjectPtr found = Found(2);
  file_.reset();
  // The item is built inside the lambda so that the constructor's exception is caught and its
  // message can be compared.
  EXPECT_EQ(duz_test::ThrownBy([&] { DuzQueryItem item(found, DuzQueryFlags_ChartInfo); }), "file lost");
}

TEST_F(QueryItemTest, PositionsAgreeWithProjsInverseMercator) {
  std::ostringstream input;
  // Seventeen significant digits carry a double through text unchanged, so PROJ starts from the
  // same metres as the chart.
  input.precision(17);
  for (const auto& p : kPlaces) input << p[0] << " " << p[1] << "\n";
  std::string printed;
  // The numbers form printf's format string, so the first place must not be negative: a leading
  // minus would be read as an option. The line breaks pass literally inside the quotes. The -f
  // format makes invproj print decimal degrees, longitude first.
  const std::string command = "printf '" + input.str() + "' | invproj -f %.12f +proj=merc +R=6378137";
  // A shell pipeline returns the status of its last command, so this reports a missing or failing
  // invproj.
  ASSERT_EQ(test_support::command_output(command, &printed), 0) << printed;
  std::istringstream lines(printed);
  for (int k = 0; k < kFeatureCount; ++k) {
    double lon = 0;
    double lat = 0;
    // The output is read in the order of kPlaces, one pair per feature. The assertion stops at a
    // short output, since later pairs would be meaningless.
    ASSERT_TRUE(lines >> lon >> lat) << k;
    const DuzQueryItem item = Item(k);
    // The root points are single precision: 2^-24 of the world is 2.1e-5
    // degrees of longitude.
    EXPECT_NEAR(item.latitude, lat, 3e-5) << k;
    // The tolerance suits latitude too, because Mercator's latitude step per root unit is largest
    // at the equator, where it equals the longitude step, and shrinks towards the poles.
    EXPECT_NEAR(item.longitude, lon, 3e-5) << k;
  }
}

// ---- Default items, copies, equality and text ----------------------------------------

TEST(QueryItemValues, ADefaultItemAndItsText) {
  const DuzQueryItem item;
  EXPECT_TRUE(item.resultType.isEmpty());
  EXPECT_EQ(item.iconIndex, -1);
  EXPECT_TRUE(item.uuid.isNull());
  EXPECT_TRUE(item.icon.isNull());
  EXPECT_TRUE(std::isnan(item.depth));
  EXPECT_EQ(item.featureType, DuzFeatureTypes_Unknown);
  EXPECT_EQ(item.categories, 0u);
  EXPECT_EQ(item.findNearestCategories, 0u);
  EXPECT_EQ(item.objectIndex, -1);
  EXPECT_EQ(item.latitude, 0.0);
  EXPECT_EQ(item.longitude, 0.0);
  EXPECT_TRUE(item.attributes.empty());
  // The text starts with a space because the result type before it is empty, and it ends right
  // after "Attributes:" since there are no lines.
  EXPECT_EQ(item.ToString().toStdString(),
            " (No Icon);  Lat=0.0000000000 Lon=0.0000000000; Depth=nan ObjIdx=-1 Attributes:");
}

TEST(QueryItemValues, TheTextOfAnItemWithLines) {
  DuzQueryItem item;
  // The "%1" here and the "%2" below must come out unchanged. Chained QString::arg calls would
  // take such marks in already inserted text for placeholders and replace them.
  item.resultType = QStringLiteral("Buoy %1");
  // Index 0 is a valid icon. The text says "(Icon)" although no image is set, so it goes by the
  // index and not by the image pointer.
  item.iconIndex = 0;
  item.latitude = 50.123456789012;
  item.longitude = -1.5;
  // The text keeps six significant digits of the depth, giving 12.3457, but ten decimals of the
  // position.
  item.depth = 12.3456789;
  item.objectIndex = 17;
  item.attributes = {{QStringLiteral("Colour"), QStringLiteral("red")}, {QStringLiteral("Light %2"), QString()}};
  EXPECT_EQ(item.ToString().toStdString(),
            "Buoy %1 (Icon);  Lat=50.1234567890 Lon=-1.5000000000; Depth=12.3457 ObjIdx=17 Attributes:"
            " [Colour : red]; [Light %2 : ];");
}

TEST(QueryItemValues, CopiesShareTextsAndTheIconAndOwnTheirLines) {
  DuzQueryItem item;
  item.name = QStringLiteral("Needles");
  item.icon = DuzQImagePtr::create(2, 2, QImage::Format_ARGB32);
  item.attributes = {{QStringLiteral("Colour"), QStringLiteral("white")}};
  DuzQueryItem copy(item);
  EXPECT_TRUE(copy == item);
  EXPECT_EQ(copy.icon, item.icon);
  // Changes the copy only: the original must keep "white", and the two must then no longer be
  // equal.
  copy.attributes.front().description = QStringLiteral("black");
  EXPECT_EQ(item.attributes.front().description, QStringLiteral("white"));
  EXPECT_FALSE(copy == item);
}

// Equal items need not be the same object on the chart: position, object index, image, table id,
// credit, pop-up, type and categories are all ignored. A field added to operator== needs its row
// here changed to false.
TEST(QueryItemValues, EqualityComparesTheShownFieldsOnly) {
  DuzQueryItem base;
  base.resultType = QStringLiteral("Needles");
  base.name = QStringLiteral("Needles");
  base.description = QStringLiteral("Light");
  base.label = QStringLiteral("L");
  base.iconIndex = 3;
  base.attributes = {{QStringLiteral("Colour"), QStringLiteral("white")}};
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(DuzQueryItem&);
    bool equal;
  } cases[] = {
      {"position",
       [](DuzQueryItem& i) {
         i.latitude = 10;
         i.longitude = 20;
       },
       true},
      {"icon", [](DuzQueryItem& i) { i.icon = DuzQImagePtr::create(1, 1, QImage::Format_ARGB32); }, true},
      {"uuid", [](DuzQueryItem& i) { i.uuid = QUuid::createUuidV5(QUuid(), QStringLiteral("x")); }, true},
      {"credit and pop-up",
       [](DuzQueryItem& i) {
         i.dataCredit = QStringLiteral("c");
         i.popUp = QStringLiteral("p");
       },
       true},
      {"type and categories",
       [](DuzQueryItem& i) {
         i.featureType = DuzFeatureTypes_ENC;
         i.categories = 5;
         i.findNearestCategories = 6;
       },
       true},
      {"object index", [](DuzQueryItem& i) { i.objectIndex = 9; }, true},
      {"result type", [](DuzQueryItem& i) { i.resultType = QStringLiteral("x"); }, false},
      {"icon index", [](DuzQueryItem& i) { i.iconIndex = 4; }, false},
      {"depth", [](DuzQueryItem& i) { i.depth = 1.0; }, false},
      {"name", [](DuzQueryItem& i) { i.name = QStringLiteral("x"); }, false},
      {"description", [](DuzQueryItem& i) { i.description = QStringLiteral("x"); }, false},
      {"label", [](DuzQueryItem& i) { i.label = QStringLiteral("x"); }, false},
      {"line title", [](DuzQueryItem& i) { i.attributes.front().title = QStringLiteral("x"); }, false},
      {"line value", [](DuzQueryItem& i) { i.attributes.front().description = QStringLiteral("x"); }, false},
      {"one line more", [](DuzQueryItem& i) { i.attributes.push_back({}); }, false},
      {"no lines", [](DuzQueryItem& i) { i.attributes.clear(); }, false},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh copy, so a difference can come only from that row's change.
    DuzQueryItem other = base;
    c.change(other);
    EXPECT_EQ(other == base, c.equal) << c.what;
    // Checked in both directions so that equality stays symmetric, for instance when only one side
    // has a further line.
    EXPECT_EQ(base == other, c.equal) << c.what;
  }
  // Depths: two NaNs are equal, equal numbers too.
  DuzQueryItem a = base;
  // Both copies still hold the default NaN depth. A bare == on the doubles would call them
  // different, and so would make an item unequal to its own copy.
  DuzQueryItem b = base;
  EXPECT_TRUE(a == b);
  a.depth = b.depth = 2.5;
  EXPECT_TRUE(a == b);
  // One NaN against 2.5 must differ whichever side holds it, so the NaN case may not be decided by
  // looking at one operand.
  b.depth = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(b == a);
}

// Each unequal pair differs in one part only, so a comparison that skipped the title or the value
// would fail here.
TEST(QueryItemValues, AttributeLinesAreEqualByTitleAndValue) {
  const DuzQueryItemAttribute a{QStringLiteral("t"), QStringLiteral("v")};
  EXPECT_TRUE(a == (DuzQueryItemAttribute{QStringLiteral("t"), QStringLiteral("v")}));
  EXPECT_FALSE(a == (DuzQueryItemAttribute{QStringLiteral("t"), QStringLiteral("w")}));
  EXPECT_FALSE(a == (DuzQueryItemAttribute{QStringLiteral("u"), QStringLiteral("v")}));
}

}  // namespace
}  // namespace duz_query_item_test
